// The hub's callout numbers and its trading day.

#include "lan/lan_callout.h"

#include "core/platform/clock.h"
#include "lan/lan_store.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tavrin;
using namespace tavrin::lan;

namespace {

class CalloutTest : public ::testing::Test {
 protected:
  CalloutTest() : store(LanStore::open(dir.filePath("room"), clock)) {}
  QTemporaryDir dir;
  FakeClock clock{QDateTime(QDate(2026, 1, 15), QTime(12, 0))};
  std::unique_ptr<LanStore> store;
};

TEST_F(CalloutTest, CountsFromOneHundredAndWrapsAfter999) {
  LanCallout c(*store, clock);
  EXPECT_EQ(c.issue(), "100");
  EXPECT_EQ(c.issue(), "101");
  store->writeCallout("2026-01-15", 999);
  LanCallout again(*store, clock);
  EXPECT_EQ(again.issue(), "999");
  EXPECT_EQ(again.issue(), "100");
}

TEST_F(CalloutTest, TheDayTurnsAtFour) {
  EXPECT_EQ(LanCallout::dayKey(QDateTime(QDate(2026, 1, 15), QTime(3, 59))), "2026-01-14");
  EXPECT_EQ(LanCallout::dayKey(QDateTime(QDate(2026, 1, 15), QTime(4, 0))), "2026-01-15");
  EXPECT_EQ(LanCallout::tradingDayStart(QDateTime(QDate(2026, 1, 15), QTime(3, 59))),
            QDateTime(QDate(2026, 1, 14), QTime(4, 0)).toMSecsSinceEpoch());
  EXPECT_EQ(LanCallout::tradingDayStart(QDateTime(QDate(2026, 1, 15), QTime(4, 0))),
            QDateTime(QDate(2026, 1, 15), QTime(4, 0)).toMSecsSinceEpoch());

  clock.set(QDateTime(QDate(2026, 1, 15), QTime(3, 59)));
  LanCallout c(*store, clock);
  EXPECT_EQ(c.issue(), "100");
  EXPECT_EQ(c.issue(), "101");
  clock.set(QDateTime(QDate(2026, 1, 15), QTime(4, 0)));
  EXPECT_EQ(c.issue(), "100");
  EXPECT_EQ(store->readCallout(), std::make_pair(QString("2026-01-15"), 101));
}

TEST_F(CalloutTest, ARestartGoesOnFromTheStoredNumber) {
  struct Case {
    QString day;
    int next;
    const char* first;
  };
  const Case cases[] = {
      {"2026-01-15", 437, "437"}, {"2026-01-15", 5, "100"}, {"2026-01-15", 12000, "999"}, {"2026-01-14", 437, "100"}};
  for (const Case& c : cases) {
    store->writeCallout(c.day, c.next);
    LanCallout callout(*store, clock);
    EXPECT_EQ(callout.issue(), c.first) << c.day.toStdString() << " " << c.next;
  }
}

TEST_F(CalloutTest, NoOrderSinceFourBeforeARestartStartsAtOneHundred) {
  clock.set(QDateTime(QDate(2026, 1, 15), QTime(2, 0)));
  {
    LanCallout c(*store, clock);
    c.issue();
    c.issue();
  }
  clock.set(QDateTime(QDate(2026, 1, 15), QTime(9, 0)));
  LanCallout c(*store, clock);
  EXPECT_EQ(c.issue(), "100");
}

TEST_F(CalloutTest, ANumberWhoseWriteFailedIsNotHandedOutAgain) {
  LanCallout c(*store, clock);
  EXPECT_EQ(c.issue(), "100");
  store->db().exec("CREATE TRIGGER boom BEFORE UPDATE ON callout BEGIN SELECT RAISE(ABORT, 'disk full'); END");
  EXPECT_THROW(store->inOne([&] { c.issue(); }), std::exception);
  store->db().exec("DROP TRIGGER boom");
  EXPECT_EQ(c.issue(), "102");
}

}  // namespace
