// The live order feed:
//  - applying a 300-order list to a feed that already holds 1,000 orders, on the UI thread (the decoding and
//    reading of the list, which runs on a worker, measured on its own);
//  - a new order taken at a shop hub on 127.0.0.1 until the last byte of its kitchen ticket reaches a ready
//    network printer on 127.0.0.1 (median);
//  - the process's resident memory after 10,000 synthetic orders over ten trading days.

#include "bench_graph.h"
#include "bench_memory.h"
#include "core/domain/brand.h"
#include "core/platform/clock.h"
#include "core/platform/dev_log.h"
#include "core/platform/native_channel.h"
#include "core/platform/preferences.h"
#include "core/platform/secure_store.h"
#include "core/storage/printed_registry.h"
#include "lan/lan_hub.h"
#include "lan/lan_outbox.h"
#include "lan/lan_session.h"
#include "lan/master_client.h"
#include "net/zone_client.h"
#include "printing/printer_settings.h"
#include "printing/raw_printer.h"
#include "printing/receipt_printer.h"
#include "printing/star_printing.h"
#include "printing/station_printers.h"
#include "printing/tickets/hub_ticket.h"
#include "printing/tickets/print_templates.h"
#include "feed/feed_memory.h"
#include "feed/feed_rows.h"
#include "feed/terminal_state.h"
#include "session/device_session.h"
#include "session/self_update.h"
#include "starxpand/starxpand.h"
#include "support/await.h"
#include "support/fake_http_server.h"
#include "support/fake_tcp_printer.h"
#include "support/graph/service_graph.h"
#include "support/test_env.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <chrono>

using namespace tavrin;
using namespace tavrin::test;

namespace {

Json row(int i, const char* status = "accepted") {
  Json r = Json::object();
  r["_id"] = "c" + std::to_string(i);
  r["orderNumber"] = "CROW-" + std::to_string(i);
  r["clientOrderId"] = "pos-1700000000000-" + std::to_string(i);
  r["status"] = status;
  r["orderType"] = "collection";
  r["source"] = "pos";
  r["paymentStatus"] = "paid";
  r["paymentMethod"] = "card";
  r["total"] = 24.5;
  r["createdAt"] = "2026-03-02T11:00:00";
  r["customerName"] = "Sam Smith";
  Json items = Json::array();
  for (int k = 0; k < 4; ++k)
    items.push_back(Json{{"name", "Burger " + std::to_string(k)},
                         {"quantity", 1},
                         {"subtotal", 6.5},
                         {"station", "kitchen"},
                         {"options", Json::array({{{"group", "Sauce"}, {"value", "Mayo"}, {"price", 0.5}}})}});
  r["items"] = std::move(items);
  r["statusHistory"] = Json::array({{{"status", "received"}, {"at", "2026-03-02T11:00:00"}},
                                    {{"status", status}, {"at", "2026-03-02T11:01:00"}}});
  return r;
}

QByteArray body(int from, int count) {
  Json list = Json::array();
  for (int i = from; i < from + count; ++i) list.push_back(row(i));
  return QByteArray::fromStdString(list.dump());
}

QList<Order> parsed(int from, int count) {
  QList<Order> out;
  for (const BoardRow& r : feed::readBoard(body(from, count)).rows)
    if (r.order) out.push_back(*r.order);
  return out;
}

// The graph with its services made.
ServiceGraph& withServices(ServiceGraph& graph) {
  graph.makeServices();
  return graph;
}

// A feed with its services over a temporary folder, no session (nothing is printed or sent).
struct Bench : GraphBench {
  TerminalState feed{withServices(graph).feedServices()};
};

void BM_ApplyThreeHundredToAThousand(benchmark::State& state) {
  Bench b;
  const QList<Order> thousand = parsed(0, 1000);
  // 250 of the 300 are already on the board, 50 are new.
  const QList<Order> three = parsed(750, 300);
  await(b.feed.applyOrders(thousand));
  for (auto _ : state) {
    await(b.feed.applyOrders(three));
    state.PauseTiming();
    await(b.feed.applyOrders(thousand));
    QCoreApplication::processEvents();  // the gathered memory write
    state.ResumeTiming();
  }
  state.counters["orders_shown"] = b.feed.orderCount();
}
BENCHMARK(BM_ApplyThreeHundredToAThousand)->Unit(benchmark::kMillisecond)->Iterations(30);

void BM_DecodeAndReadThreeHundredOnTheWorker(benchmark::State& state) {
  const QByteArray text = body(0, 300);
  for (auto _ : state) benchmark::DoNotOptimize(feed::readBoard(text));
  state.counters["bytes"] = double(text.size());
}
BENCHMARK(BM_DecodeAndReadThreeHundredOnTheWorker)->Unit(benchmark::kMillisecond);

// Orders through the feed over `range(0)` trading days, 1,000 a day (ten days: 10,000 orders), in lists of 300
// that overlap as the cloud's lists do. The resident memory after the second day and at the end.
void BM_MemoryOverTradingDays(benchmark::State& state) {
  const int days = int(state.range(0));
  for (auto _ : state) {
    Bench b;
    await(b.feed.setPrinterEnabled(false));  // memory, not printing, is measured here
    long secondDay = 0;
    for (int day = 0; day < days; ++day) {
      for (int batch = 0; batch < 4; ++batch) {
        const int from = day * 1000 + batch * 250;
        await(b.feed.applyOrders(parsed(from, 300)));
      }
      QCoreApplication::processEvents();
      if (day == 1) secondDay = bench::rssKiB();
      b.clock.advance(24LL * 3600 * 1000);
    }
    state.counters["orders"] = days * 1000;
    state.counters["rss_kib_day2"] = double(secondDay);
    state.counters["rss_kib_end"] = double(bench::rssKiB());
    state.counters["seen_keys"] = b.graph.memory->seenCount();
    state.counters["kept_copies"] = b.feed.newestCopyCount();
  }
}
BENCHMARK(BM_MemoryOverTradingDays)->Arg(10)->Arg(30)->Unit(benchmark::kMillisecond)->Iterations(1);

// --- hub to kitchen printer ----------------------------------------------------------------------------------------

class QuietCloud : public lan::LanCloud {
 public:
  QCoro::Task<lan::SendOutcome> sendOrder(QString cid, Json) override {
    co_return lan::SendOutcome::delivered("c-" + cid);
  }
  QCoro::Task<lan::SendOutcome> sendStatus(QString, QString, QString) override {
    co_return lan::SendOutcome::delivered();
  }
  QCoro::Task<lan::SendOutcome> sendDisabled(QString, bool) override { co_return lan::SendOutcome::delivered(); }
};

void BM_HubOrderToKitchenPrinter(benchmark::State& state) {
  Bench b;
  FakeHttpServer cloud;
  FakeTcpPrinter kitchen;
  QuietCloud hubCloud;
  lan::LanRegistry hubRegistry;
  lan::LanRegistry feedRegistry;
  lan::LanRegistry tillRegistry;
  lan::LanHub::Settings hs;
  hs.room.wsPort = 0;
  hs.room.listenAddress = QHostAddress::LocalHost;
  hs.room.beaconTargets = QStringList{};
  lan::LanHub hub("The Crown", QString("b1"), "key", b.dir.filePath("room"), nullptr, nullptr, nullptr, {}, hubCloud,
                  b.clock, &hubRegistry, hs);
  await(hub.start());

  // A paired kitchen display following the hub, with the kitchen's network printer.
  SessionOptions so;
  so.defaultCloudBase = cloud.baseUrl();
  so.heartbeatMs = 3'600'000;
  so.hub.watchIntervalMs = 3'600'000;
  so.hub.addresses = [] { return QStringList{}; };
  const std::unique_ptr<DeviceSession> paired = b.graph.newSession(so);
  DeviceSession& session = *paired;
  await(session.load());
  Json profile = Json::parse(R"({"device":{"_id":"d1","role":"kitchen","name":"Pass","realtime":"client"},
                                 "branch":{"name":"The Crown","subdomain":"b1"}})");
  profile["master"] = Json{{"host", "127.0.0.1"}, {"port", hub.port()}};
  cloud.respond("POST", "/api/device/claim", ScriptedResponse::json({{"token", "dev_tok_0123456789abcdef"}}));
  cloud.respond("GET", "/api/device/me", ScriptedResponse::json(profile));
  cloud.respond("GET", "/api/device/orders", ScriptedResponse::json(Json::array()));
  await(session.pair("123456"));
  await(session.rememberBranchKey("key"));

  StationPrinters& printers = *b.graph.printers;
  printers.add(StationPrinter("kitchen", kitchen.host(), true, {.port = int(kitchen.port())}));
  FeedLinks links;
  links.lan = &feedRegistry;
  FeedOptions options;
  options.tickMs = 3'600'000;
  TerminalState feed(b.graph.feedServices(), links, options);
  feed.setPrinters(&printers);
  await(feed.load(session));
  await(feed.syncLanClient());
  waitUntil([&] { return feed.hubClient() && feed.hubClient()->isOpen() && feed.primed(); }, 5000);

  lan::MasterClient till(Json{{"name", "Till 2"}, {"role", "pos"}, {"station", ""}}, nullptr, nullptr, b.log, b.clock,
                         tillRegistry);
  till.setBranch("key", "b1");
  await(till.start(QString("ws://127.0.0.1:%1").arg(hub.port()), std::nullopt, false));
  await(till.waitConnected());
  waitUntil([&] { return till.greeted() && feed.hubClient() && feed.hubClient()->greeted(); }, 5000);

  int n = 0;
  std::vector<double> ms;
  for (auto _ : state) {
    const int before = int(kitchen.jobs().size());
    const auto t0 = std::chrono::steady_clock::now();
    Json payload{{"orderType", "collection"}, {"source", "pos"}, {"alreadyPaid", true},
                 {"items", Json::array({{{"name", "Chips"}, {"quantity", 1}, {"station", "kitchen"}}})}};
    await(till.submitOrder(payload, QString("pos-bench-%1").arg(n++)));
    if (!waitUntil([&] { return int(kitchen.jobs().size()) > before; }, 5000)) {
      state.SkipWithError("the kitchen printer got nothing");
      break;
    }
    // The job is the newest connection that carried more than status queries; wait for its last byte.
    int index = -1;
    const QList<QByteArray> all = kitchen.connections();
    for (int i = int(all.size()) - 1; i >= 0 && index < 0; --i)
      if (!FakeTcpPrinter::onlyStatusQueries(all[i])) index = i;
    waitUntil([&] { return kitchen.finished() >= index + 1; }, 5000);
    const auto last = kitchen.lastByteAt(index);
    const double took = std::chrono::duration<double, std::milli>(last - t0).count();
    ms.push_back(took);
    state.SetIterationTime(took / 1000.0);
  }
  std::sort(ms.begin(), ms.end());
  if (!ms.empty()) state.counters["median_ms"] = ms[ms.size() / 2];
  await(till.stop());
  feed.dispose();
  await(hub.stop());
}
BENCHMARK(BM_HubOrderToKitchenPrinter)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(25);

}  // namespace
