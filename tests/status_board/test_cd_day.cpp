// The board left on for a day on the fake clock, the hub's list every 30 s with an order every 30 s moving through
// the kitchen: its table holds only what the hub still lists, and each number's fresh mark and timer end when the
// mark does, so neither grows with the hours.

#include "board_env.h"

using namespace tavrin;
using namespace tavrin::test;

namespace {

TEST_F(BoardTest, ADayOfOrdersLeavesNoTimersAndNoOrdersBehind) {
  timings.freshMs = 0;  // a mark ends at the next turn of the loop, long before the next list comes
  make();
  int mostTimers = 0, mostOrders = 0, becameReady = 0;
  QSet<QString> readyBefore;
  QStringList orderNumbers;
  for (int step = 0; step < 24 * 120; ++step) {
    const QDateTime now = clock.now();
    // Orders created in the last quarter of an hour, each preparing at 2 minutes, ready at 8, collected at 12.
    Json list = Json::array();
    for (int n = std::max(0, step - 30); n <= step; ++n) {
      const QDateTime created = now.addSecs(-30 * qint64(step - n));
      const qint64 age = created.secsTo(now);
      const char* status = age >= 720 ? "delivered" : age >= 480 ? "ready" : age >= 120 ? "preparing" : "received";
      list.push_back(boardRow(QStringLiteral("CROW-%1").arg(n % 999 + 1), status, created.toString(Qt::ISODate),
                              created.addSecs(480).toString(Qt::ISODate)));
    }
    state->onHubMessage(Json{{"type", "orders"}, {"orders", list}});
    mostTimers = std::max(mostTimers, state->freshTimerCount());
    mostOrders = std::max(mostOrders, state->orders().size());
    for (const BoardOrder& o : state->ready())
      if (!readyBefore.contains(o.callNumber())) ++becameReady;
    readyBefore = board::callNumbers(state->ready());
    ASSERT_TRUE(waitUntil([&] { return state->freshTimerCount() == 0; })) << "step " << step;
    clock.advance(30'000);
  }
  EXPECT_GT(becameReady, 2800) << "the numbers did turn ready";
  EXPECT_LE(mostTimers, 1) << "one number turns ready per list";
  EXPECT_LE(mostOrders, 31);
  EXPECT_TRUE(state->freshReady().isEmpty());
}

}  // namespace
