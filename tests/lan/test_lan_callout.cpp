// The hub's callout numbers and its trading day.

#include "lan/lan_callout.h"

#include "core/platform/clock.h"
#include "lan/lan_store.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tavrin;
using namespace tavrin::lan;

namespace {

// Checks that LanCallout gives numbers from 100 to 999 within a trading day that turns at 04:00,
// and that its counter carries on through LanStore. Each test starts with a store in its own
// temporary folder and a fake clock at noon on 15 January 2026. Tests seed the stored day and
// number with writeCallout, then build a new LanCallout on the same store to stand for a restart.
class CalloutTest : public ::testing::Test {
 protected:
  CalloutTest() : store(LanStore::open(dir.filePath("room"), clock)) {}
  // Declared before store because members are initialised in this order and store's initialiser
  // reads both dir and clock; on teardown store goes first, while its folder still exists.
  QTemporaryDir dir;
  FakeClock clock{QDateTime(QDate(2026, 1, 15), QTime(12, 0))};
  std::unique_ptr<LanStore> store;
};

TEST_F(CalloutTest, CountsFromOneHundredAndWrapsAfter999) {
  LanCallout c(*store, clock);
  EXPECT_EQ(c.issue(), "100");
  EXPECT_EQ(c.issue(), "101");
  // The stored number is the next to give, not the last given, so 999 is still issued before the
  // wrap to 100.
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
  // The same object lives across 04:00, so the day change has to be noticed when a number is
  // issued, not just at construction.
  clock.set(QDateTime(QDate(2026, 1, 15), QTime(4, 0)));
  EXPECT_EQ(c.issue(), "100");
  EXPECT_EQ(store->readCallout(), std::make_pair(QString("2026-01-15"), 101));
}

// Numbers another hub of the shop gave today move this one's counter past them, never back; a day turned starts
// the counter afresh first; and the counter followed is kept for a restart.
TEST_F(CalloutTest, ANumberAnotherHubGaveMovesTheCounterPastItAndNeverBack) {
  struct Case {
    const char* what;
    int issuedHere;  // numbers this hub gave first
    int followed;
    const char* next;
  };
  const Case cases[] = {
      {"a later number", 0, 130, "131"},
      {"one behind the next", 5, 102, "105"},
      {"the next itself", 3, 103, "104"},
      {"the last of the range", 0, 999, "100"},
      {"below the range", 2, 99, "102"},
      {"above the range", 2, 1000, "102"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases share one store, so each puts the counter back to 100 first; five numbers issued
    // here then leave 105 as the next.
    store->writeCallout("2026-01-15", 100);
    LanCallout callout(*store, clock);
    for (int i = 0; i < c.issuedHere; ++i) callout.issue();
    callout.follow(c.followed);
    // Asking a second instance shows that the result came from the store and not from the first
    // one's memory.
    LanCallout restarted(*store, clock);
    EXPECT_EQ(restarted.issue(), c.next);
  }
  // Yesterday's counter is no floor: a number followed today starts from today's.
  store->writeCallout("2026-01-14", 800);
  LanCallout callout(*store, clock);
  callout.follow(120);
  EXPECT_EQ(callout.issue(), "121");
}

TEST_F(CalloutTest, ARestartGoesOnFromTheStoredNumber) {
  struct Case {
    QString day;
    int next;
    const char* first;
  };
  // A stored number outside the range is pulled to its nearer end: 5 gives 100 and 12000 gives
  // 999. One from an earlier day is dropped.
  const Case cases[] = {
      {"2026-01-15", 437, "437"}, {"2026-01-15", 5, "100"}, {"2026-01-15", 12000, "999"}, {"2026-01-14", 437, "100"}};
  for (const Case& c : cases) {
    store->writeCallout(c.day, c.next);
    LanCallout callout(*store, clock);
    EXPECT_EQ(callout.issue(), c.first) << c.day.toStdString() << " " << c.next;
  }
}

TEST_F(CalloutTest, NoOrderSinceFourBeforeARestartStartsAtOneHundred) {
  // 02:00 still belongs to the trading day of the 14th, so the two numbers issued here don't count
  // at 09:00.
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
  // The trigger makes every update of the callout table fail, which stands in for a full disk.
  store->db().exec("CREATE TRIGGER boom BEFORE UPDATE ON callout BEGIN SELECT RAISE(ABORT, 'disk full'); END");
  EXPECT_THROW(store->inOne([&] { c.issue(); }), std::exception);
  store->db().exec("DROP TRIGGER boom");
  // The failed call used up 101, so the sequence has a gap rather than a possible repeat.
  EXPECT_EQ(c.issue(), "102");
}

}  // namespace
