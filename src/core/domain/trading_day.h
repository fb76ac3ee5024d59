#pragma once
// The trading day: a shop's day runs from its start hour (04:00 unless a rule says otherwise) to the same hour
// the next morning, so the small hours belong to the day before. Callout numbers, the kitchen's day, the hub's day
// book and reports all count by it.

#include <QDate>
#include <QDateTime>
#include <QString>

#include <optional>

namespace tavrin::trading_day {

inline constexpr int kStartHour = 4;

// The date of the trading day that `t` (local time) falls in. Before the start hour the previous calendar date is
// taken, not the moment 24 hours back: on the night the clocks go forward those differ.
QDate dayOf(const QDateTime& t, int startHour = kStartHour);
// The trading day of `now` as YYYY-MM-DD.
QString dayKey(const QDateTime& now, int startHour = kStartHour);
// YYYY-MM-DD of a date, the year always in four digits (0224-02-29).
QString keyOf(const QDate& day);
// The start hour on the trading day's date.
QDateTime dayStart(const QDateTime& now, int startHour = kStartHour);
// The start hour on the next calendar date (the end of the day, whatever the clocks did in between).
QDateTime dayEnd(const QDateTime& now, int startHour = kStartHour);
// Whether `t` lies in the trading day of `now`; false for none or an invalid time.
bool isToday(const std::optional<QDateTime>& t, const QDateTime& now, int startHour = kStartHour);

}  // namespace tavrin::trading_day
