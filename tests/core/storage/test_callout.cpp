// Callout numbers per trading day: ranges, the day's turn, overlapping issues and a store that cannot write.
#include "core/storage/callout.h"

#include "core/domain/trading_day.h"
#include "core/platform/dev_log.h"
#include "core/platform/preferences.h"
#include "support/test_env.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <gtest/gtest.h>

using namespace tavrin;

namespace {

QDateTime at(int day, int hour, int minute = 0) { return QDateTime(QDate(2025, 3, day), QTime(hour, minute)); }

class CalloutTest : public test::DataTest {
 protected:
  Callout& callout() {
    if (!callout_) callout_ = std::make_unique<Callout>(prefs(), clock, log());
    return *callout_;
  }
  std::optional<QString> issue(bool standby = false) { return QCoro::waitFor(callout().issue(standby)); }
  // As a restart would: the next use reads the file again.
  void restart() {
    callout_.reset();
    reopen();
  }

 private:
  std::unique_ptr<Callout> callout_;
};

}  // namespace

TEST_F(CalloutTest, NumbersRunPerDayAndStartAgainOnANewDay) {
  clock.set(at(7, 10));
  auto& prefs = this->prefs();
  prefs.setString(Callout::kDayKey, QStringLiteral("2025-03-06"));
  prefs.setInt(Callout::kNextKey, 517);
  EXPECT_EQ(issue(), QStringLiteral("100"));
  EXPECT_EQ(issue(), QStringLiteral("101"));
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
  auto& prefs = this->prefs();
  for (const auto& c : cases) {
    const char* dayKey = c.standby ? Callout::kStandbyDayKey : Callout::kDayKey;
    const char* nextKey = c.standby ? Callout::kStandbyNextKey : Callout::kNextKey;
    prefs.setString(dayKey, trading_day::dayKey(clock.now()));
    prefs.setInt(nextKey, c.stored);
    EXPECT_EQ(issue(c.standby), QString::fromLatin1(c.issued)) << c.stored;
    EXPECT_EQ(prefs.getInt(nextKey), c.next) << c.stored;
  }
  // A stored next number of the wrong kind counts as none.
  prefs.setString(Callout::kNextKey, QStringLiteral("250"));
  EXPECT_EQ(issue(), QStringLiteral("100"));
}

TEST_F(CalloutTest, StandbyAndNormalRangesAdvanceIndependently) {
  clock.set(at(7, 10));
  EXPECT_EQ(issue(false), QStringLiteral("100"));
  EXPECT_EQ(issue(true), QStringLiteral("1000"));
  EXPECT_EQ(issue(true), QStringLiteral("1001"));
  EXPECT_EQ(prefs().getInt(Callout::kNextKey), 101);
  EXPECT_EQ(issue(false), QStringLiteral("101"));
  EXPECT_EQ(prefs().getInt(Callout::kStandbyNextKey), 1002);
}

TEST_F(CalloutTest, OverlappingIssuesNeverShareANumberAndSurviveARestart) {
  clock.set(at(7, 10));
  std::vector<QCoro::Task<std::optional<QString>>> tasks;
  for (int i = 0; i < 5; ++i) tasks.push_back(callout().issue());
  QSet<QString> seen;
  for (auto& t : tasks) {
    auto n = QCoro::waitFor(t);
    ASSERT_TRUE(n.has_value());
    seen.insert(*n);
  }
  EXPECT_EQ(seen, (QSet<QString>{"100", "101", "102", "103", "104"}));

  // The successor is on disk before a number is handed out (read from the file, not through the store).
  QFile file(data.prefsFile());
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray onDisk = file.readAll();
  auto stored = jr::parse(std::string_view(onDisk.constData(), static_cast<size_t>(onDisk.size())));
  ASSERT_TRUE(stored);
  EXPECT_EQ((*stored)[Callout::kNextKey], 105);
  restart();
  EXPECT_EQ(issue(), QStringLiteral("105"));
}

TEST_F(CalloutTest, AStoreThatCannotBeWrittenGivesNoNumber) {
  clock.set(at(7, 10));
  EXPECT_EQ(issue(), QStringLiteral("100"));
  // A folder in place of the file: the store can no longer write.
  const QString path = data.prefsFile();
  restart();
  ASSERT_TRUE(QFile::remove(path));
  ASSERT_TRUE(QDir().mkpath(path));
  EXPECT_EQ(issue(), std::nullopt);
  ASSERT_TRUE(QDir(path).removeRecursively());
  EXPECT_TRUE(issue().has_value());
}
