// The kiosk's state against a fake device API and a fake shop hub on 127.0.0.1:
//  - placing an order, per road: the hub acknowledges; the hub declines, then acknowledges on the second ask (the
//    600 ms pause between asks included); no hub, the cloud answers 201; the cloud does not answer within the
//    time-out (shortened to 250 ms here) and the order goes into the offline queue;
//  - writing the offline queue with 1, 50 and 200 entries in it (until the preferences file holds it);
//  - a flush of 200 queued orders against a cloud that answers at once.

#include "core/platform/clock.h"
#include "core/platform/dev_log.h"
#include "core/platform/preferences.h"
#include "core/platform/secure_store.h"
#include "lan/fake_hub.h"
#include "lan/lan_session.h"
#include "lan/master_client.h"
#include "roles/kiosk/state/kiosk_state.h"
#include "session/device_session.h"
#include "support/await.h"
#include "support/fake_http_server.h"
#include "support/graph/service_graph.h"
#include "support/test_env.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <memory>

using namespace tavrin;
using namespace tavrin::test;

namespace {

MenuItem wrap() {
  MenuItem m;
  m.id = QStringLiteral("w1");
  m.name = QStringLiteral("Chicken Wrap");
  m.price = 6.5;
  m.takeawayPrice = 6.5;
  return m;
}

// A paired kiosk over a temporary folder, a fake device API and (when asked) a fake hub.
struct Kiosk {
  // Declaration order matters here: the preferences need the folder, the log needs preferences and
  // clock, and the graph holds references to the members above it. Its lambdas capture this, so
  // the struct has to stay where it was built.
  QTemporaryDir dir;
  FakeClock clock{QDateTime(QDate(2026, 3, 2), QTime(12, 0))};
  Preferences prefs{dir.filePath("preferences.json")};
  DevLog log{prefs, clock, QString()};
  MemorySecureStore secrets;
  ServiceGraph graph{GraphRoots{clock, secrets, [this]() -> Preferences& { return prefs; },
                                [this]() -> DevLog& { return log; }}};
  FakeHttpServer cloud;
  std::unique_ptr<FakeHub> hub;
  lan::LanRegistry registry;
  std::unique_ptr<DeviceSession> session;
  std::unique_ptr<kiosk::KioskState> state;
  // The hub's answer to an order frame, by the times that order was asked.
  std::function<Json(int ask)> hubAnswer = [](int) { return Json{{"type", "ack"}, {"callout", "7"}}; };
  // Keyed by clientOrderId. A new id starts at 0 and is raised before use, so the first ask is 1
  // and a repeated ask for the same order is 2.
  std::map<QString, int> asks;

  // Sets up in a fixed order: the hub first, because its port goes into the profile; then the
  // cloud's answers, because pairing asks for them; then the kiosk state, which loads from the
  // paired session.
  explicit Kiosk(bool withHub, kiosk::KioskOptions options = {}) {
    if (withHub) {
      hub = std::make_unique<FakeHub>();
      hub->welcome["branchId"] = "crown";
      // hubAnswer is looked up when a frame arrives, so a benchmark may replace it after
      // construction. The order's id is copied into the answer to tie it to the order that asked.
      hub->onFrame = [this](std::size_t link, const Json& frame) {
        if (jr::textOr(frame, {"type"}) != QLatin1String("order")) return;
        const QString cid = jr::textOr(frame, {"clientOrderId"});
        Json answer = hubAnswer(++asks[cid]);
        answer["clientOrderId"] = jr::ss(cid);
        hub->send(link, answer);
      };
    }
    SessionOptions so;
    so.defaultCloudBase = cloud.baseUrl();
    // An hour, as is the hub watch below, so that neither periodic job falls within a measurement.
    so.heartbeatMs = 3'600'000;
    so.hub.watchIntervalMs = 3'600'000;
    so.hub.addresses = [] { return QStringList{}; };
    session = graph.newSession(so, SessionLinks{});
    await(session->load());
    Json profile = Json::parse(R"({"device": {"_id": "k", "role": "kiosk", "name": "Kiosk", "realtime": "client"},
                                   "branch": {"name": "Crown", "subdomain": "crown", "currency": "GBP"}})");
    if (hub) profile["master"] = Json{{"host", "127.0.0.1"}, {"port", hub->port()}};
    cloud.respond("POST", "/api/device/claim", ScriptedResponse::json({{"token", "dev_tok_bench_kiosk_01"}}));
    cloud.respond("GET", "/api/device/me", ScriptedResponse::json(profile));
    cloud.respond("POST", "/api/device/orders", ScriptedResponse::json({{"order", {{"orderNumber", "C-1"}}}}, 201));
    await(session->pair("123456"));
    await(session->rememberBranchKey(QStringLiteral("shop-secret-key")));
    // Filled in after pairing, which gives the session its device id, and before the state can ask
    // for a hub link that uses this registry.
    registry.deviceId = session->deviceId();
    kiosk::KioskServices services{prefs, log, clock, graph.http};
    services.hubLink = [this](Json identity, lan::MasterClient::MessageFn onMessage, lan::MasterClient::BusyFn busy) {
      lan::MasterClientTimings t;
      t.beaconPort = 0;
      return std::make_unique<lan::MasterClient>(identity, std::move(onMessage), [](bool) {}, log, clock, registry,
                                                 &graph.channels, std::move(busy), t);
    };
    state = std::make_unique<kiosk::KioskState>(services, options);
    await(state->load(*session));
    state->setMenu({wrap()}, {}, {});
    // Without this wait the first order could be placed before the hub has greeted the kiosk, and
    // the wrong road would be timed.
    if (hub) waitUntil([&] { return state->hub() && state->hub()->greeted(); }, 10000);
    // Lets the requests and any flush begun by loading finish, so that they do not add to the
    // first iteration.
    waitUntil([&] { return graph.http.network().underWay() == 0 && !state->orders().flushing(); });
  }
  // Both go while hubAnswer and asks still exist. Left to the members' reverse order, those two
  // would be destroyed first, although the hub's frame handler uses them.
  ~Kiosk() {
    state.reset();
    session.reset();
  }
  // The time covers adding the wrap to the basket as well as the placing, up to the moment the
  // result is known.
  void placeOne() {
    state->add(wrap(), 1, {});
    const kiosk::PlacementResult r = await(state->placeOrder(QStringLiteral("Sam")));
    benchmark::DoNotOptimize(r);
  }
};

void BM_PlaceHubAck(benchmark::State& st) {
  Kiosk k(true);
  for (auto _ : st) k.placeOne();
  // An order that fell back to the cloud would give a plausible time for the wrong road, so a
  // single such request marks the run as failed.
  if (!k.cloud.requestsTo("POST", "/api/device/orders").isEmpty()) st.SkipWithError("an order went to the cloud");
}
// Most of a placing is spent waiting on sockets, which uses hardly any processor time, so
// wall-clock time is what gets reported.
BENCHMARK(BM_PlaceHubAck)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PlaceHubNackThenAck(benchmark::State& st) {
  Kiosk k(true);
  // Asks are counted per order, so each new order is declined once and then acknowledged.
  k.hubAnswer = [](int ask) { return ask == 1 ? Json{{"type", "nack"}} : Json{{"type", "ack"}, {"callout", "7"}}; };
  for (auto _ : st) k.placeOne();
  if (!k.cloud.requestsTo("POST", "/api/device/orders").isEmpty()) st.SkipWithError("an order went to the cloud");
}
// Fixed at ten, because the pauses between asks alone take 6 seconds over ten orders.
BENCHMARK(BM_PlaceHubNackThenAck)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

void BM_PlaceNoHubCloud201(benchmark::State& st) {
  Kiosk k(false);
  for (auto _ : st) k.placeOne();
}
BENCHMARK(BM_PlaceNoHubCloud201)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PlaceCloudTimeOutIntoQueue(benchmark::State& st) {
  kiosk::KioskOptions options;
  options.orderTimeoutMs = 250;
  Kiosk k(false, options);
  // The answer is held for 2000 ms against a time-out of 250 ms, so the kiosk gives up long before
  // it comes.
  k.cloud.respond("POST", "/api/device/orders", ScriptedResponse::json({{"order", Json::object()}}, 201).delay(2000));
  for (auto _ : st) k.placeOne();
  st.counters["queued"] = k.state->queuedCount();
}
BENCHMARK(BM_PlaceCloudTimeOutIntoQueue)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

// Adding i to 1000000 keeps the number at seven digits, so entries with different ids have the
// same length; the byte count in BM_QueueWrite relies on that.
Json queuedOrder(int i) {
  Json items = Json::array();
  for (int n = 0; n < 3; ++n)
    items.push_back(Json{{"foodItemId", "w1"}, {"name", "Chicken Wrap"}, {"unitPrice", 6.5}, {"quantity", 1},
                         {"selectedOptions", Json::array({{{"optionName", "Sauce"}, {"value", "Garlic"}, {"price", 0}}})}});
  return Json{{"items", items},           {"orderType", "collection"}, {"source", "kiosk"},
              {"deviceName", "Kiosk"},    {"paymentMethod", "pay_at_counter"}, {"comment", "TAKEAWAY"},
              {"guest", {{"name", "Sam"}}}, {"clientOrderId", "kiosk-1772452800000-" + std::to_string(1000000 + i)},
              {"tradingDay", "20260302"}};
}

// The queue written with `range(0)` entries in it (one appended to `range(0) - 1`), until the file holds it.
void BM_QueueWrite(benchmark::State& st) {
  Kiosk k(false);
  const int size = int(st.range(0));
  int n = 0;
  for (auto _ : st) {
    st.PauseTiming();
    // The last pass left its own entry behind, so the list is written anew with size - 1 entries;
    // for size 1 it is empty.
    Json list = Json::array();
    for (int i = 0; i < size - 1; ++i) list.push_back(queuedOrder(i));
    k.state->context().writeList(kiosk::KioskOrders::kQueueKey, list);
    // Waits for the prepared list to reach the file, or its write would run into the timed append.
    await(k.prefs.written());
    st.ResumeTiming();
    // Numbers from 100000 up cannot meet the prepared entries, which stop at 198, so the appended
    // order always has an id of its own.
    await(k.state->orders().appendToQueue(queuedOrder(100000 + n++)));
  }
  // One entry's compact JSON times the number of entries: an estimate that leaves out the list's
  // brackets and commas.
  st.counters["bytes"] = double(queuedOrder(0).dump().size()) * size;
}
BENCHMARK(BM_QueueWrite)->Arg(1)->Arg(50)->Arg(200)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Flush200(benchmark::State& st) {
  Kiosk k(false);
  for (auto _ : st) {
    st.PauseTiming();
    Json list = Json::array();
    for (int i = 0; i < 200; ++i) list.push_back(queuedOrder(i));
    // Each flush empties the queue, so the 200 entries are put back, untimed, before the next.
    k.state->context().writeList(kiosk::KioskOrders::kQueueKey, list);
    await(k.prefs.written());
    st.ResumeTiming();
    await(k.state->flushQueue());
    // A flush that stops early would look fast, so anything left in the queue marks the run as
    // failed.
    if (k.state->queuedCount() != 0) st.SkipWithError("the flush left orders behind");
  }
}
BENCHMARK(BM_Flush200)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace
