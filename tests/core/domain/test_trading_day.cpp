// The trading day: it turns at 04:00, and the nights the clocks change are whole days too.
#include "core/domain/trading_day.h"

#include <gtest/gtest.h>

using namespace tavrin;

namespace {

QDateTime at(int day, int hour, int minute = 0) { return QDateTime(QDate(2025, 3, day), QTime(hour, minute)); }

}  // namespace

TEST(TradingDay, TurnsAtFourInTheMorning) {
  struct Case {
    QDateTime now;
    const char* key;
    QDateTime start;
  } cases[] = {
      {at(7, 3, 59), "2025-03-06", at(6, 4)},
      {at(7, 4, 0), "2025-03-07", at(7, 4)},
      {at(7, 0, 0), "2025-03-06", at(6, 4)},
      {at(7, 23, 59), "2025-03-07", at(7, 4)},
      {QDateTime(QDate(2025, 1, 1), QTime(2, 0)), "2024-12-31", QDateTime(QDate(2024, 12, 31), QTime(4, 0))},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(trading_day::dayKey(c.now).toStdString(), c.key) << c.now.toString(Qt::ISODate).toStdString();
    EXPECT_EQ(trading_day::dayStart(c.now), c.start) << c.now.toString(Qt::ISODate).toStdString();
  }
}

TEST(TradingDay, ADayKeyReadsBackAsItWasWritten) {
  // Every year in four digits, so that a key read back as an ISO date names the same day.
  for (const char* key : {"0224-02-29", "0987-06-05", "0001-01-01", "1000-01-01", "2024-02-29", "9999-12-31"}) {
    const QDate day = QDate::fromString(QString::fromLatin1(key), Qt::ISODate);
    ASSERT_TRUE(day.isValid()) << key;
    EXPECT_EQ(trading_day::keyOf(day).toStdString(), key);
  }
  EXPECT_EQ(trading_day::dayKey(QDateTime(QDate(987, 6, 5), QTime(12, 0))).toStdString(), "0987-06-05");
}

TEST(TradingDay, IsTodayFollowsTheTradingDay) {
  const QDateTime threeThisMorning = at(7, 3);
  EXPECT_TRUE(trading_day::isToday(threeThisMorning, at(7, 2)));
  const QDateTime now = at(7, 5);
  EXPECT_FALSE(trading_day::isToday(threeThisMorning, now));
  EXPECT_TRUE(trading_day::isToday(at(7, 4), now));
  EXPECT_TRUE(trading_day::isToday(at(8, 3, 59), now));
  EXPECT_FALSE(trading_day::isToday(at(8, 4), now));
  EXPECT_TRUE(trading_day::isToday(at(7, 12).toUTC(), now));
  EXPECT_FALSE(trading_day::isToday(std::nullopt, now));
  EXPECT_FALSE(trading_day::isToday(QDateTime(), now));
}

TEST(TradingDay, TheNightsTheClocksChangeAreWholeDays) {
  // The tests run in Europe/Berlin: clocks go forward at 02:00 on 30 March 2025 and back at 03:00 on 26 October.
  const QDateTime springNight(QDate(2025, 3, 30), QTime(1, 30));
  EXPECT_EQ(trading_day::dayKey(springNight), "2025-03-29");
  EXPECT_EQ(trading_day::dayKey(springNight.addSecs(3600)), "2025-03-29");  // 03:30 after the jump
  EXPECT_EQ(trading_day::dayEnd(springNight), QDateTime(QDate(2025, 3, 30), QTime(4, 0)));
  // The 23-hour day and the 25-hour day both end at 04:00 of the next date.
  EXPECT_EQ(trading_day::dayStart(springNight).secsTo(trading_day::dayEnd(springNight)), 23 * 3600);
  const QDateTime autumnNight(QDate(2025, 10, 26), QTime(2, 30));
  EXPECT_EQ(trading_day::dayStart(autumnNight).secsTo(trading_day::dayEnd(autumnNight)), 25 * 3600);
  EXPECT_TRUE(trading_day::isToday(QDateTime(QDate(2025, 10, 26), QTime(3, 59)), autumnNight));
  EXPECT_FALSE(trading_day::isToday(QDateTime(QDate(2025, 10, 26), QTime(4, 0)), autumnNight));
}
