// The day stepper's rules: today's trading day, day counts and labels, also on the nights the clocks change
// (the tests run in Europe/Berlin).
#include "ui/day_rules.h"

#include <gtest/gtest.h>

using namespace tavrin;

namespace {
QDateTime at(int y, int m, int d, int h, int min = 0) { return QDateTime(QDate(y, m, d), QTime(h, min)); }
}  // namespace

TEST(DayRulesTest, TodayOfTheTradingDay) {
  struct Case {
    QDateTime now;
    int startHour;
    QDate want;
  } cases[] = {
      {at(2026, 1, 15, 2, 30), 4, QDate(2026, 1, 14)},   // before the start hour: the day before
      {at(2026, 1, 15, 4, 0), 4, QDate(2026, 1, 15)},    // at the start hour exactly: today
      {at(2026, 1, 15, 0, 10), 0, QDate(2026, 1, 15)},   // start hour 0: the calendar day
      {at(2026, 3, 1, 1, 0), 4, QDate(2026, 2, 28)},     // across a month end
      {at(2024, 3, 1, 1, 0), 4, QDate(2024, 2, 29)},     // leap year
      {at(2026, 1, 1, 3, 59), 4, QDate(2025, 12, 31)},   // across a year end
      // The night the clocks go forward (29 March 2026, 02:00 → 03:00): 24 hours back from midnight of the 30th
      // would be 23:00 on the 28th; the trading day is the 29th.
      {at(2026, 3, 30, 2, 30), 4, QDate(2026, 3, 29)},
      {at(2026, 3, 29, 3, 30), 4, QDate(2026, 3, 28)},
      // The night they go back (25 October 2026).
      {at(2026, 10, 26, 1, 0), 4, QDate(2026, 10, 25)},
  };
  for (const auto& c : cases)
    EXPECT_EQ(day_rules::todayOf(c.now, c.startHour), c.want) << c.now.toString(Qt::ISODate).toStdString();
}

TEST(DayRulesTest, Labels) {
  const QDateTime now = at(2026, 3, 4, 2, 30);  // trading day 3 March (Tuesday)
  struct Case {
    std::optional<QDate> day;
    QString want;
  } cases[] = {
      {std::nullopt, "Today"},
      {QDate(2026, 3, 3), "Today"},
      {QDate(2026, 3, 4), "Today"},        // later than today's trading day
      {QDate(2026, 4, 1), "Today"},
      {QDate(2026, 3, 2), "Yesterday"},
      {QDate(2026, 3, 1), "Sun 1 Mar"},
      {QDate(2026, 2, 28), "Sat 28 Feb"},
      {QDate(2025, 12, 1), "Mon 1 Dec"},
      {QDate(), "Today"},
  };
  for (const auto& c : cases) EXPECT_EQ(day_rules::label(c.day, now, 4), c.want);
}

TEST(DayRulesTest, DaysBackCountCalendarDaysAcrossClockChanges) {
  // From the day before the clocks go forward to the day after is 2 days, though only 47 hours pass.
  EXPECT_EQ(day_rules::daysBack(QDate(2026, 3, 28), QDate(2026, 3, 30)), 2);
  EXPECT_EQ(day_rules::label(QDate(2026, 3, 29), at(2026, 3, 30, 12), 4), "Yesterday");
  EXPECT_EQ(day_rules::label(QDate(2026, 10, 24), at(2026, 10, 25, 12), 4), "Yesterday");
  EXPECT_EQ(day_rules::daysBack(QDate(2026, 1, 1), QDate(2026, 2, 1)), 31);
  EXPECT_EQ(day_rules::daysBack(QDate(2026, 2, 2), QDate(2026, 2, 1)), -1);
}
