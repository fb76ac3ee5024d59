// A hub restarted on a busy store: hub.db holding 30 trading days of 500 orders each (every order with its callout
// and two status rows, a payment for every other order, the day's tabs), then the time from opening the store to
// the room having restored the current day (its orders, statuses, tabs, takings link-up) and listening, together
// with the outbox reading back its cloud ids.
//
//   QT_QPA_PLATFORM=offscreen build/bench/bench_hub_restore

#include "core/platform/clock.h"
#include "lan/lan_callout.h"
#include "lan/lan_outbox.h"
#include "lan/lan_room.h"
#include "lan/lan_store.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

using namespace tavrin;
using namespace tavrin::lan;

namespace {

// Answers every send as unreachable without any network call, so the measured time never depends
// on a connection.
class NoCloud : public LanCloud {
 public:
  QCoro::Task<SendOutcome> sendOrder(QString, Json) override { co_return SendOutcome::unreachable("away"); }
  QCoro::Task<SendOutcome> sendStatus(QString, QString, QString) override {
    co_return SendOutcome::unreachable("away");
  }
  QCoro::Task<SendOutcome> sendDisabled(QString, bool) override { co_return SendOutcome::unreachable("away"); }
};

// The ids built here must match those BusyStore builds for the same day and i: order 7 of day 2 is
// "d2-7" with saleRef "S2-7". Three items at 7.5 give the total of 22.5.
Json payload(int day, int i) {
  Json items = Json::array();
  for (int k = 0; k < 3; ++k)
    items.push_back({{"foodItemId", "m" + std::to_string(k)},
                     {"name", "Chicken doner wrap"},
                     {"quantity", 1},
                     {"price", 7.5},
                     {"station", "kitchen"},
                     {"selectedOptions", Json::array({{{"groupName", "Sauces"}, {"value", "Garlic"}},
                                                      {{"groupName", "Salad"}, {"value", "Lettuce"}}})}});
  return {{"clientOrderId", "d" + std::to_string(day) + "-" + std::to_string(i)},
          {"tableNumber", std::to_string(i % 20)},
          {"totalAmount", 22.5},
          {"saleRef", "S" + std::to_string(day) + "-" + std::to_string(i)},
          {"items", items}};
}

struct BusyStore {
  QTemporaryDir dir;
  FakeClock clock{QDateTime(QDate(2026, 1, 30), QTime(21, 0))};
  BusyStore() {
    auto store = LanStore::open(dir.filePath("room"), clock);
    for (int day = 0; day < 30; ++day) {
      // Day 0 is 1 January and day 29 is 30 January. Orders fall a minute apart from 11:01 to
      // 19:20, so none crosses midnight.
      clock.set(QDateTime(QDate(2026, 1, 1).addDays(day), QTime(11, 0)));
      LanCallout callouts(*store, clock);
      store->inOne([&] {
        for (int i = 0; i < 500; ++i) {
          clock.advance(60'000);
          const QString cid = QStringLiteral("d%1-%2").arg(day).arg(i);
          store->writeOrder(cid, payload(day, i));
          store->writeMeta(cid, Json{{"callout", callouts.issue().toStdString()}});
          store->queueCreate(cid);
          store->writeMeta(cid, Json{{"status", "preparing"}});
          store->writeMeta(cid, Json{{"status", "delivered"}});
          // Even i only, which gives 250 payments a day. The id is the order's saleRef with "-1"
          // added, such as "S2-8-1".
          if (i % 2 == 0)
            store->writeTaking("S" + QString::number(day) + "-" + QString::number(i) + "-1", clock.nowMs(),
                               Json{{"id", ("S" + std::to_string(day) + "-" + std::to_string(i) + "-1")},
                                    {"amount", 22.5},
                                    {"method", "card"}});
        }
      });
    }
    // Tables 0 to 19 are the same ones payload hands out through i % 20. The clock still stands on
    // the last day here.
    for (int t = 0; t < 20; ++t)
      store->saveTab(QString("tab-%1").arg(t),
                     Json{{"clientSessionId", "tab-" + std::to_string(t)}, {"tableNumber", std::to_string(t)}});
    // The loop leaves the clock at 19:20. The room is later opened at 21:00 on the last filled
    // day, which is why exactly 500 orders are expected back.
    clock.set(QDateTime(QDate(2026, 1, 30), QTime(21, 0)));
  }
};

void RestoreTheDay(benchmark::State& state) {
  // Static, so the slow filling happens once and outside the timed span. The constructor's own
  // store is closed by then, and each pass opens the files afresh.
  static BusyStore busy;
  NoCloud cloud;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    // Shared with the outbox, while the room only borrows a reference. Declared before both, it is
    // destroyed after them.
    std::shared_ptr<LanStore> store(LanStore::open(busy.dir.filePath("room"), busy.clock).release());
    auto outbox = LanOutbox::create(store, busy.clock, nullptr, cloud);
    outbox->start();
    outbox->stop();
    LanRoomSettings settings;
    settings.wsPort = 0;
    settings.listenAddress = QHostAddress::LocalHost;
    settings.beaconTargets = QStringList{};
    LanRoom room("Main St", QString("b1"), "key", nullptr, nullptr, *store, busy.clock, settings);
    // Runs the event loop until start has finished, so the time read next covers the whole
    // restore.
    QCoro::waitFor(room.start());
    // Read before the size check and the stop, which keeps both out of the result.
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(seconds);
    // SkipWithError doesn't leave the loop body, so the room is still stopped below.
    if (room.orders().size() != 500) state.SkipWithError("the day was not restored whole");
    QCoro::waitFor(room.stop());
  }
  state.counters["orders_restored"] = 500;
}
// UseManualTime makes the report use the seconds given to SetIterationTime.
BENCHMARK(RestoreTheDay)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
