// Callout numbers per trading day and the registry of printed orders.
#include "core/callout.h"
#include "core/preferences.h"
#include "core/printed_registry.h"
#include "support/test_env.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <gtest/gtest.h>

using namespace tavrin;
using tavrin::test::DataTest;

namespace {

// Gives a local time in March 2025, so the cases below need to name only the day and the hour.
QDateTime at(int day, int hour, int minute = 0) { return QDateTime(QDate(2025, 3, day), QTime(hour, minute)); }

// Waits until the coroutine has finished, so a test can treat issuing a number as a plain call.
std::optional<QString> issue(bool standby = false) { return QCoro::waitFor(Callout::issue(standby)); }

// Drops the process-wide store as a restart would; the next use reads the file again.
void restart() {
  // Writes out what is pending before the store is dropped, or the next use would read an older
  // file. If the write fails, the assertion leaves this function and the store stays in place.
  ASSERT_TRUE(Preferences::instance().flush());
  Preferences::resetInstance();
}

}  // namespace

class CalloutTest : public DataTest {};

TEST_F(CalloutTest, TradingDayTurnsAtFourInTheMorning) {
  // The key is the date on which the trading day began, not the calendar date. 03:59 on the 7th
  // still belongs to the day that started on the 6th at 04:00, and 02:00 on New Year's Day belongs
  // to the last day of the old year.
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
    clock.set(c.now);
    EXPECT_EQ(Callout::dayKey().toStdString(), c.key) << c.now.toString(Qt::ISODate).toStdString();
    EXPECT_EQ(Callout::dayStart(), c.start) << c.now.toString(Qt::ISODate).toStdString();
  }
  // A year before 1000 is written as it comes.
  clock.set(QDateTime(QDate(987, 6, 5), QTime(12, 0)));
  EXPECT_EQ(Callout::dayKey().toStdString(), "987-06-05");
}

TEST_F(CalloutTest, IsTodayFollowsTheTradingDay) {
  const QDateTime threeThisMorning = at(7, 3);
  clock.set(at(7, 2));
  // At 02:00 on the 7th both times belong to the trading day of the 6th. At 05:00 the day has
  // turned, and the same 03:00 is yesterday.
  EXPECT_TRUE(Callout::isToday(threeThisMorning));
  clock.set(at(7, 5));
  EXPECT_FALSE(Callout::isToday(threeThisMorning));
  EXPECT_TRUE(Callout::isToday(at(7, 4)));
  // The day is a window from 04:00 to just before the next 04:00, so a time later than the clock
  // still counts as today.
  EXPECT_TRUE(Callout::isToday(at(8, 3, 59)));
  EXPECT_FALSE(Callout::isToday(at(8, 4)));
  // The same moment given in UTC must fall on the same trading day, whatever zone the test machine
  // uses.
  EXPECT_TRUE(Callout::isToday(at(7, 12).toUTC()));
  // A missing time and an invalid one both count as not today.
  EXPECT_FALSE(Callout::isToday(std::nullopt));
  EXPECT_FALSE(Callout::isToday(QDateTime()));
}

TEST_F(CalloutTest, NumbersRunPerDayAndStartAgainOnANewDay) {
  clock.set(at(7, 10));
  auto& prefs = Preferences::instance();
  prefs.setString(Callout::kDayKey, QStringLiteral("2025-03-06"));
  // The stored day is the 6th, so this number is out of date and must be ignored. Numbering starts
  // at 100, not at 517.
  prefs.setInt(Callout::kNextKey, 517);
  EXPECT_EQ(issue(), QStringLiteral("100"));
  EXPECT_EQ(issue(), QStringLiteral("101"));
  // Issuing a number also moves the stored day forward, which is what lets the second call go on
  // with 101.
  EXPECT_EQ(prefs.getString(Callout::kDayKey), QStringLiteral("2025-03-07"));
  EXPECT_EQ(prefs.getInt(Callout::kNextKey), 102);

  // Still the same trading day at 03:59 next morning; a new one at 04:00.
  clock.set(at(8, 3, 59));
  EXPECT_EQ(issue(), QStringLiteral("102"));
  clock.set(at(8, 4));
  EXPECT_EQ(issue(), QStringLiteral("100"));
}

TEST_F(CalloutTest, StoredNextNumberAtTheTopOrOutsideTheRange) {
  clock.set(at(7, 10));
  // Normal numbers run from 100 to 999 and standby numbers from 1000 to 9999. The top number is
  // still issued, and its successor wraps to the bottom: 999 is followed by 100. A stored number
  // outside its own range, such as 1000 for a normal order, starts again at the bottom.
  struct Case {
    bool standby;
    std::int64_t stored;
    const char* issued;
    std::int64_t next;
  } cases[] = {
      {false, 999, "999", 100},   {false, 5, "100", 101},       {false, 1000, "100", 101},
      {false, 100, "100", 101},   {true, 9999, "9999", 1000},   {true, 999, "1000", 1001},
      {true, 10000, "1000", 1001}, {true, 4321, "4321", 4322},
  };
  auto& prefs = Preferences::instance();
  for (const auto& c : cases) {
    const char* dayKey = c.standby ? Callout::kStandbyDayKey : Callout::kDayKey;
    const char* nextKey = c.standby ? Callout::kStandbyNextKey : Callout::kNextKey;
    // Marks the stored number as today's. With another day's key it would be ignored and the case
    // would prove nothing.
    prefs.setString(dayKey, Callout::dayKey());
    prefs.setInt(nextKey, c.stored);
    EXPECT_EQ(issue(c.standby), QString::fromLatin1(c.issued)) << c.stored;
    EXPECT_EQ(prefs.getInt(nextKey), c.next) << c.stored;
  }
  // A stored next number of the wrong kind counts as none.
  prefs.setString(Callout::kNextKey, QStringLiteral("250"));
  // The text "250" is not converted to a number. The day key is still today's from the loop above,
  // so it is the wrong kind alone that brings back 100.
  EXPECT_EQ(issue(), QStringLiteral("100"));
}

TEST_F(CalloutTest, StandbyAndNormalRangesAdvanceIndependently) {
  clock.set(at(7, 10));
  EXPECT_EQ(issue(false), QStringLiteral("100"));
  EXPECT_EQ(issue(true), QStringLiteral("1000"));
  EXPECT_EQ(issue(true), QStringLiteral("1001"));
  // Two standby numbers were issued in between, and the normal counter has not moved.
  EXPECT_EQ(Preferences::instance().getInt(Callout::kNextKey), 101);
  EXPECT_EQ(issue(false), QStringLiteral("101"));
  EXPECT_EQ(Preferences::instance().getInt(Callout::kStandbyNextKey), 1002);
}

TEST_F(CalloutTest, OverlappingIssuesNeverShareANumberAndSurviveARestart) {
  clock.set(at(7, 10));
  std::vector<QCoro::Task<std::optional<QString>>> tasks;
  // All five are started before the first one is awaited, so their work can overlap.
  for (int i = 0; i < 5; ++i) tasks.push_back(Callout::issue());
  QSet<QString> seen;
  for (auto& t : tasks) {
    auto n = QCoro::waitFor(t);
    ASSERT_TRUE(n.has_value());
    seen.insert(*n);
  }
  // A set drops duplicates, so five different entries prove that no two calls got the same number.
  EXPECT_EQ(seen, (QSet<QString>{"100", "101", "102", "103", "104"}));

  // The successor is on disk before a number is handed out (read from the file, not through the store).
  QFile file(Preferences::filePath());
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray onDisk = file.readAll();
  auto stored = jr::parse(std::string_view(onDisk.constData(), static_cast<size_t>(onDisk.size())));
  ASSERT_TRUE(stored);
  EXPECT_EQ((*stored)[Callout::kNextKey], 105);
  // Dropped without a flush, unlike in restart(): the numbers must already be in the file by
  // themselves.
  Preferences::resetInstance();
  EXPECT_EQ(issue(), QStringLiteral("105"));
}

TEST_F(CalloutTest, AStoreThatCannotBeWrittenGivesNoNumber) {
  clock.set(at(7, 10));
  EXPECT_EQ(issue(), QStringLiteral("100"));
  // A folder in place of the file: the store can no longer write.
  const QString path = Preferences::filePath();
  // The store is dropped first, so the next use has to start from the path that is now being
  // blocked.
  Preferences::resetInstance();
  ASSERT_TRUE(QFile::remove(path));
  ASSERT_TRUE(QDir().mkpath(path));
  // No number is better than one whose successor could not be stored, since that number could be
  // given out twice.
  EXPECT_EQ(issue(), std::nullopt);
  ASSERT_TRUE(QDir(path).removeRecursively());
  // The old file was deleted, so the test asks only that a number comes back, not which one.
  EXPECT_TRUE(issue().has_value());
}

class PrintedRegistryTest : public DataTest {};

TEST_F(PrintedRegistryTest, RemembersAcrossRestartsAndStoresTheNewest500) {
  // Adds 501 identifiers. All are known in memory, but the stored list keeps 500, so order-0 is
  // lost at the restart.
  for (int i = 0; i < 501; ++i) PrintedRegistry::add(QStringLiteral("order-%1").arg(i));
  EXPECT_TRUE(PrintedRegistry::contains(QStringLiteral("order-0")));
  EXPECT_TRUE(PrintedRegistry::contains(QStringLiteral("order-500")));
  const auto stored = Preferences::instance().getStringList(PrintedRegistry::kKey);
  ASSERT_TRUE(stored);
  ASSERT_EQ(stored->size(), 500);
  EXPECT_EQ(stored->first(), QStringLiteral("order-1"));
  EXPECT_EQ(stored->last(), QStringLiteral("order-500"));

  restart();
  EXPECT_FALSE(PrintedRegistry::contains(QStringLiteral("order-0")));
  EXPECT_TRUE(PrintedRegistry::contains(QStringLiteral("order-1")));
  EXPECT_TRUE(PrintedRegistry::contains(QStringLiteral("order-500")));
}

TEST_F(PrintedRegistryTest, AFirstAddAfterARestartKeepsWhatWasStored) {
  PrintedRegistry::add(QStringLiteral("a"));
  PrintedRegistry::add(QStringLiteral("b"));
  restart();
  // Added before anything was read: the stored identifiers must not be overwritten.
  PrintedRegistry::add(QStringLiteral("c"));
  const auto stored = Preferences::instance().getStringList(PrintedRegistry::kKey);
  ASSERT_TRUE(stored);
  // The new identifier stands ahead of the stored ones here, and none of the three is lost.
  EXPECT_EQ(*stored, (QStringList{"c", "a", "b"}));

  // Adding a known identifier keeps its place.
  PrintedRegistry::add(QStringLiteral("a"));
  EXPECT_EQ(*Preferences::instance().getStringList(PrintedRegistry::kKey), (QStringList{"c", "a", "b"}));
  restart();
  // Waits for the stored list to be loaded, so the lookups below can find it.
  QCoro::waitFor(PrintedRegistry::ensureLoaded());
  for (const char* id : {"a", "b", "c"}) EXPECT_TRUE(PrintedRegistry::contains(QString::fromLatin1(id))) << id;
}

TEST_F(PrintedRegistryTest, EmptyIdentifiersAreNeverKnown) {
  PrintedRegistry::add(QString());
  EXPECT_FALSE(PrintedRegistry::contains(QString()));
  EXPECT_FALSE(PrintedRegistry::contains(std::nullopt));
  // Nothing was written for the empty identifier, not even an empty list.
  EXPECT_FALSE(Preferences::instance().contains(PrintedRegistry::kKey));
  PrintedRegistry::add(QStringLiteral("cancel:pos-1"));
  EXPECT_TRUE(PrintedRegistry::contains(QStringLiteral("cancel:pos-1")));
  EXPECT_FALSE(PrintedRegistry::contains(QStringLiteral("pos-1")));
}

TEST_F(PrintedRegistryTest, AStoredListOfTheWrongKindIsIgnored) {
  // The number in the list makes all of it unusable, so "x" is not known either, and the next add
  // stores a list with only "y".
  Preferences::instance().setJson(PrintedRegistry::kKey, Json::parse(R"([1, "x"])"));
  restart();
  EXPECT_FALSE(PrintedRegistry::contains(QStringLiteral("x")));
  PrintedRegistry::add(QStringLiteral("y"));
  EXPECT_EQ(*Preferences::instance().getStringList(PrintedRegistry::kKey), QStringList{"y"});
}
