#pragma once
// The day stepper's rules: which trading day "today" is, how far back a chosen day lies and what it is called.
// Days are local calendar dates; only year, month and day count.

#include <QDate>
#include <QDateTime>
#include <QString>
#include <optional>

namespace tavrin::day_rules {

// How far back the stepper may go.
inline constexpr int kMaxDaysBack = 31;

// Today's trading day: the local date of `now`, or the calendar day before it while the hour is below `startHour`
// (the calendar day, not the moment 24 hours back, which on the night the clocks change is another date).
QDate todayOf(const QDateTime& now, int startHour);
// Whole days from `day` to `today` (negative when `day` lies after it).
int daysBack(const QDate& day, const QDate& today);
// "Today" for none, today or a later day; "Yesterday" one day back; else "Mon 2 Mar".
QString label(const std::optional<QDate>& day, const QDateTime& now, int startHour);

}  // namespace tavrin::day_rules
