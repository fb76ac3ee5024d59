// The table store:
//  - draining 1,000 queued orders (and 100, to show the cost per order stays flat) against a cloud on 127.0.0.1
//    that answers each post in 5 ms: the whole drain, and the SQLite statements run per order;
//  - the tab list over 100 local tabs and 100 tabs of the records (or 100 room documents, when the hub is the
//    floor's source) with 2,000 orders of the day, followed by 100 look-ups of linked tables, as the floor plan
//    asks them on one redraw;
//  - keeping a draft while 150 journal entries and 20 drafts are kept: the user-interface thread's part (p99) and
//    the time until the preferences file on disk holds it.

#include "core/domain/brand.h"
#include "core/platform/clock.h"
#include "core/platform/dev_log.h"
#include "core/platform/native_channel.h"
#include "core/platform/preferences.h"
#include "core/platform/secure_store.h"
#include "core/storage/callout.h"
#include "core/storage/local_store.h"
#include "core/storage/printed_registry.h"
#include "lan/lan_session.h"
#include "net/zone_client.h"
#include "printing/printer_settings.h"
#include "printing/receipt_printer.h"
#include "tables/tables_state.h"
#include "session/device_session.h"
#include "session/self_update.h"
#include "support/await.h"
#include "support/fake_http_server.h"
#include "support/graph/service_graph.h"
#include "support/test_env.h"
#include "bench_till.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>

using namespace tavrin;
using namespace tavrin::test;

namespace {

Json order(int i) {
  Json items = Json::array();
  for (int k = 0; k < 4; ++k)
    items.push_back(Json{{"foodItemId", "m" + std::to_string(k)}, {"name", "Dish"}, {"unitPrice", 6.5}, {"quantity", 1}});
  return Json{{"items", items},
              {"orderType", "collection"},
              {"source", "pos"},
              {"paymentMethod", "pay_at_counter"},
              {"clientOrderId", "pos-1772449200000-" + std::to_string(100000 + i)},
              {"totalAmount", 26.0},
              {"branchRungAt", "crown"},
              {"callout", std::to_string(100 + i % 900)}};
}

int statements = 0;
int countStatement(unsigned, void*, void*, void*) {
  ++statements;
  return 0;
}

void drain(benchmark::State& state) {
  const int queued = int(state.range(0));
  double perOrder = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Till till;
    for (int i = 0; i < queued; ++i) till.store.enqueue("order", jr::qs(order(i)["clientOrderId"]), order(i));
    till.cloud.respond("POST", "/api/device/orders", ScriptedResponse::json({{"_id", "c"}}, 201).delay(5));
    statements = 0;
    sqlite3_trace_v2(till.store.db().getHandle(), SQLITE_TRACE_STMT, countStatement, nullptr);
    QElapsedTimer timer;
    timer.start();
    state.ResumeTiming();
    TablesState& tables = till.start();
    waitUntil([&] { return tables.outboxCount() == 0 && !tables.draining(); }, 600000);
    state.PauseTiming();
    state.counters["drain_s"] = double(timer.elapsed()) / 1000.0;
    // The start-up's own reading of the book and queue is counted in, so this is an upper bound.
    perOrder = double(statements) / queued;
    sqlite3_trace_v2(till.store.db().getHandle(), 0, nullptr, nullptr);
    state.ResumeTiming();
  }
  state.counters["statements_per_order"] = perOrder;
}
BENCHMARK(drain)->Arg(100)->Arg(1000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// 100 local tabs and 2,000 orders of the day; with `fromRoom`, 100 room documents make the hub the floor's
// source, else 100 tabs of the records are merged in.
void floor(benchmark::State& state, bool fromRoom) {
  Till till;
  TablesState& tables = till.start();
  QList<Order> day;
  for (int i = 0; i < 2000; ++i)
    day.push_back(Order::fromJson(Json{{"_id", "o" + std::to_string(i)},
                                       {"clientOrderId", "pos-" + std::to_string(i)},
                                       {"tableNumber", std::to_string(i % 300)},
                                       {"status", "preparing"},
                                       {"totalAmount", 12.5},
                                       {"createdAt", "2026-03-02T11:00:00"},
                                       {"items", Json::array({Json{{"name", "Dish"}, {"quantity", 1}, {"subtotal", 12.5}}})}}));
  await(tables.ringForReady(day));
  till.cloud.respond("POST", "/api/device/tables", ScriptedResponse::make(503));
  for (int i = 0; i < 100; ++i) {
    TableTab opened = await(tables.openTable(QString::number(i)));
    (void)opened;
  }
  if (fromRoom) {
    Json room = Json::array();
    for (int i = 100; i < 200; ++i)
      room.push_back(Json{{"clientSessionId", "tab-" + std::to_string(i)},
                          {"tableNumber", std::to_string(i)},
                          {"status", "open"},
                          {"openedAtMs", 1772449200000},
                          {"paidAmount", 0},
                          {"rounds", Json::array({Json{{"total", 25.0}, {"lines", Json::array({Json{{"subtotal", 25.0}}})}}})}});
    tables.onLanEvent(Json{{"type", "tabs"}, {"tabs", room}}, nullptr);
  } else {
    Json cloudTabs = Json::array();
    for (int i = 200; i < 300; ++i)
      cloudTabs.push_back(Json{{"_id", "c" + std::to_string(i)}, {"tableNumber", std::to_string(i)}, {"totalAmount", 30}});
    till.cloud.respond("GET", "/api/device/tables", ScriptedResponse::json(cloudTabs));
    await(tables.refresh());
  }
  tables.linkTables({"1", "2"});
  for (auto _ : state) {
    QList<TableTab> shown = tables.tabs();
    benchmark::DoNotOptimize(shown);
    for (int i = 0; i < 100; ++i) benchmark::DoNotOptimize(tables.mergedWith(QString::number(i)));
  }
  state.counters["tabs"] = double(tables.tabs().size());
}
void floorFromRecords(benchmark::State& state) { floor(state, false); }
void floorFromRoom(benchmark::State& state) { floor(state, true); }
BENCHMARK(floorFromRecords)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(floorFromRoom)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void keepADraft(benchmark::State& state) {
  Till till;
  TablesState& tables = till.start();
  for (int i = 0; i < 150; ++i) tables.drafts().journalAdd(OrderPayload::fromJson(order(i)));
  const MenuItem dish = MenuItem::fromJson(Json{{"_id", "m1"}, {"name", "Dish"}, {"price", 6.5}});
  QList<PosLine> lines;
  for (int k = 0; k < 6; ++k) lines.push_back(PosLine{.item = dish, .qty = 1 + k});
  for (int d = 0; d < 20; ++d) tables.saveDraft(QStringLiteral("tab-%1").arg(d), lines);
  till.prefs.flush();
  std::vector<double> uiMs;
  std::vector<double> diskMs;
  int n = 0;
  for (auto _ : state) {
    lines[0].qty = 1 + (++n % 9);
    QElapsedTimer timer;
    timer.start();
    tables.saveDraft(QStringLiteral("tab-7"), lines);
    uiMs.push_back(double(timer.nsecsElapsed()) / 1e6);
    waitUntil([&] { return !till.prefs.dirty(); }, 5000);
    diskMs.push_back(double(timer.nsecsElapsed()) / 1e6);
  }
  std::sort(uiMs.begin(), uiMs.end());
  std::sort(diskMs.begin(), diskMs.end());
  const auto at = [](const std::vector<double>& v, double q) { return v.empty() ? 0.0 : v[std::size_t(q * (v.size() - 1))]; };
  state.counters["ui_p50_ms"] = at(uiMs, 0.5);
  state.counters["ui_p99_ms"] = at(uiMs, 0.99);
  state.counters["disk_p50_ms"] = at(diskMs, 0.5);
  state.counters["disk_p99_ms"] = at(diskMs, 0.99);
  state.counters["prefs_kb"] = double(QFile(till.prefs.path()).size()) / 1024.0;
}
BENCHMARK(keepADraft)->Iterations(200)->Unit(benchmark::kMillisecond);

}  // namespace
