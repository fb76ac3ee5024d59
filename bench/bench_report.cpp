// The day report and the cash drawer:
//  - this till's load over a day book of 20,000 sales and a journal of 5,000 orders: the whole load, and the longest
//    the UI thread was held meanwhile (a 1 ms probe timer's largest gap, less the 1 ms);
//  - the hub's book over a map: 2,000 takings and 1,000 orders answered by a hub on loopback, the same way, and the
//    adding up and the laying over on their own;
//  - `CashDrawer.record` with 2,000 entries in the shift: the UI thread's time per call (the file is written by the
//    preferences writer) and the preferences file's size;
//  - the day slip and the Z slip built.

#include "bench_held.h"
#include "core/domain/day_adder.h"
#include "core/platform/preferences.h"
#include "core/platform/secure_store.h"
#include "core/storage/local_store.h"
#include "lan/fake_hub.h"
#include "lan/lan_wire.h"
#include "lan/lan_session.h"
#include "lan/master_client.h"
#include "roles/terminal/cash/cash_drawer.h"
#include "roles/terminal/cash/cash_report.h"
#include "roles/terminal/report/day_report_slip.h"
#include "roles/terminal/report/report_rules.h"
#include "roles/terminal/report/report_state.h"
#include "support/await.h"
#include "support/graph/service_graph.h"
#include "support/test_env.h"

#include <QElapsedTimer>
#include <SQLiteCpp/Transaction.h>
#include <QFileInfo>
#include <QTimer>
#include <benchmark/benchmark.h>

using namespace tavrin;

namespace {

const QDateTime kNoon(QDate(2026, 3, 2), QTime(12, 0));

// The median and the worst of the runs' longest holds (the worst also catches the machine's own pauses).
void count(benchmark::State& state, std::vector<double> held) {
  if (held.empty()) return;
  std::sort(held.begin(), held.end());
  state.counters["ui_held_ms_median"] = held[held.size() / 2];
  state.counters["ui_held_ms_worst"] = held.back();
}

Json saleRow(int i, const QDateTime& at) {
  return Json{{"ref", "sale-" + std::to_string(i)},
              {"at", at.toString(Qt::ISODateWithMs).toStdString()},
              {"openedAt", at.addSecs(-1800).toString(Qt::ISODateWithMs).toStdString()},
              {"orderType", "eat_in"},
              {"staff", i % 3 ? "Ada" : "Bo"},
              {"total", 23.4},
              {"service", 1.2},
              {"discount", i % 17 == 0 ? 2.0 : 0.0},
              {"discountReason", "Regular"},
              {"tip", 0.5},
              {"payments", Json::array({{{"method", i % 2 ? "card" : "cash"}, {"amount", 23.4}}})},
              {"items", Json::array({{{"name", "Soup"}, {"qty", 1}, {"subtotal", 6.0}},
                                     {{"name", "Steak pie"}, {"qty", 1}, {"subtotal", 14.2}},
                                     {{"name", "Cola"}, {"qty", 2}, {"subtotal", 3.2}}})}};
}

Json journalEntry(int i, const QDateTime& at) {
  return Json{{"cid", "pos-" + std::to_string(i)},
              {"at", at.toString(Qt::ISODateWithMs).toStdString()},
              {"payload", {{"orderType", "takeaway"}, {"takenBy", "Ada"}, {"alreadyPaid", i % 4 != 0},
                           {"items", Json::array({{{"name", "Soup"}, {"quantity", 1}},
                                                  {{"name", "Cola"}, {"quantity", 2}, {"price", 1.6},
                                                   {"selectedOptions", Json::array({{{"price", 0.2}}})}}})}}}};
}

struct Bench {
  Bench() {
    clock.set(kNoon);
    prefs = std::make_unique<Preferences>(data.prefsFile());
    log = std::make_unique<DevLog>(*prefs, clock, QString());
    graph = std::make_unique<test::ServiceGraph>(test::GraphRoots{clock, secrets, [this]() -> Preferences& { return *prefs; },
                                                                  [this]() -> DevLog& { return *log; }});
    graph->makeServices();
  }
  ~Bench() { graph->dropServices(); }

  report::ReportServices services() {
    report::ReportServices s{clock, *log, graph->http, graph->printers.get()};
    s.currency = [] { return QStringLiteral("GBP"); };
    s.startHour = [] { return 4; };
    s.writeBase = [] { return QStringLiteral("http://127.0.0.1:9"); };
    s.apiBase = [] { return QStringLiteral("http://127.0.0.1:9"); };
    s.headers = [] { return HttpHeaders{}; };
    return s;
  }

  test::TempDataDir data;
  FakeClock clock;
  MemorySecureStore secrets;
  std::unique_ptr<Preferences> prefs;
  std::unique_ptr<DevLog> log;
  std::unique_ptr<test::ServiceGraph> graph;
};

void BM_ThisTillsLoad20000SalesAnd5000Orders(benchmark::State& state) {
  Bench b;
  LocalStore store(b.data.support() + "/tavrin.db", *b.prefs, *b.log, b.clock);
  const QDateTime start(QDate(2026, 3, 2), QTime(4, 0));
  {
    SQLite::Transaction tx(store.db());
    for (int i = 0; i < 20000; ++i) {
      const QDateTime at = start.addMSecs(qint64(i) * 3500);
      store.logSale(QString::fromStdString("sale-" + std::to_string(i)), at.toMSecsSinceEpoch(), saleRow(i, at));
    }
    tx.commit();
  }
  // The journal's entries are handed over as the table store hands them, made afresh for each load outside the
  // measure (a copy of 5,000 entries is the stand-in's own cost; the till's journal keeps its newest 150).
  const auto journalOf = [&] {
    std::vector<Json> journal;
    for (int i = 0; i < 5000; ++i) journal.push_back(journalEntry(i, start.addSecs(qint64(i) * 14)));
    return journal;
  };
  std::vector<Json> pool = journalOf();

  report::ReportServices s = b.services();
  s.dayBook = [&] { return store.path(); };
  s.journal = [&](const QDateTime&, const QDateTime&) { return std::exchange(pool, {}); };
  s.menu = [] { return std::vector<std::pair<QString, double>>{{"Soup", 6.0}, {"Cola", 1.6}}; };
  report::ReportOptions options;
  options.loadAtStart = false;
  report::ReportState report(std::move(s), options);
  report.setWholeShop(false);
  test::waitUntil([&] { return !report.busy(); }, 60000);
  pool = journalOf();

  std::vector<double> held;
  for (auto _ : state) {
    state.PauseTiming();
    pool = journalOf();
    state.ResumeTiming();
    held.push_back(bench::heldWhile([&] { test::await(report.loadNow()); }));
    if (!report.report() || (*report.report())["orders"] != 5000) state.SkipWithError("the day was not added up");
  }
  count(state, held);
}
BENCHMARK(BM_ThisTillsLoad20000SalesAnd5000Orders)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

std::pair<Json, Json> hubDay() {
  Json takings = Json::array();
  for (int i = 0; i < 2000; ++i)
    takings.push_back(Json{{"id", "p" + std::to_string(i)},
                           {"at", kNoon.addSecs(-i * 10).toString(Qt::ISODate).toStdString()},
                           {"amount", 12.5}, {"method", i % 3 ? "card" : "cash"}, {"tip", i % 5 ? 0.0 : 1.0},
                           {"label", "Table 4"}, {"staff", "Ada"}, {"device", "Front till"},
                           {"refunds", i % 50 ? Json::array() : Json::array({{{"amount", 2.5}}})}});
  Json orders = Json::array();
  for (int i = 0; i < 1000; ++i)
    orders.push_back(Json{{"clientOrderId", "pos-" + std::to_string(i)}, {"status", i % 40 ? "delivered" : "cancelled"},
                          {"totalAmount", 25.0}, {"paymentStatus", i % 9 ? "paid" : "unpaid"},
                          {"takenBy", i % 2 ? "Ada" : "Bo"}, {"serviceCharge", 1.0},
                          {"createdAt", kNoon.addSecs(-i * 20).toString(Qt::ISODate).toStdString()},
                          {"items", Json::array({{{"name", "Soup"}, {"quantity", 2}, {"subtotal", 12.0}},
                                                 {{"name", "Pie"}, {"quantity", 1}, {"unitPrice", 13.0}}})}});
  return {takings, orders};
}

void BM_HubBookOver2000TakingsAnd1000Orders(benchmark::State& state) {
  Bench b;
  b.clock.set(QDateTime::currentDateTime());
  const auto [takings, orders] = hubDay();
  // The hub's answers written out once: the hub is another device, and its writing is not this till's work.
  const QString takingsText = QString::fromStdString(Json{{"type", "takings"}, {"takings", takings}}.dump());
  const QString ordersText = QString::fromStdString(Json{{"type", "dayOrders"}, {"orders", orders}}.dump());
  test::FakeHub hub;
  hub.onFrame = [&](std::size_t link, const Json& f) {
    if (f["type"] == "takingsGet") hub.links.at(link)->sendTextMessage(takingsText);
    if (f["type"] == "dayOrdersGet") hub.links.at(link)->sendTextMessage(ordersText);
  };
  lan::LanRegistry registry;
  lan::MasterClientTimings t;
  t.beaconPort = 0;
  lan::MasterClient link(Json{{"name", "Front till"}}, nullptr, nullptr, *b.log, b.clock, registry, nullptr, nullptr, t);
  link.setBranch("shop-secret-key", "b1");
  test::await(link.start(hub.url(), std::nullopt, false));
  test::waitUntil([&] { return link.greeted(); });

  // The shop's day comes from no one (the port is closed): an empty day, then the hub's book over it.
  report::ReportServices s = b.services();
  s.hubClients = [&] { return std::vector<lan::MasterClient*>{&link}; };
  report::ReportOptions options;
  options.loadAtStart = false;
  options.writeTimeoutMs = 200;
  options.apiTimeoutMs = 200;
  report::ReportState report(std::move(s), options);
  std::vector<double> held;
  for (auto _ : state) {
    held.push_back(bench::heldWhile([&] { test::await(report.loadNow()); }));
    if (!report.report() || (*report.report())["moneyFrom"] != "hub") state.SkipWithError("the hub's book was not laid over");
  }
  count(state, held);
  test::await(link.stop());
}
BENCHMARK(BM_HubBookOver2000TakingsAnd1000Orders)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

// What the hub link does on the UI thread with the answer of 2,000 takings, where it arrives: the frame read, and
// the copy the question keeps of it.
void BM_HubLinkFrameOf2000Takings(benchmark::State& state) {
  const auto [takings, orderList] = hubDay();
  const QByteArray text = QByteArray::fromStdString(Json{{"type", "takings"}, {"takings", takings}}.dump());
  for (auto _ : state) {
    const lan::Frame frame = lan::readFrame(text, lan::FrameLimits{std::numeric_limits<qsizetype>::max(), 256});
    const Json kept = frame.message;
    benchmark::DoNotOptimize(kept);
  }
  state.counters["frame_KB"] = double(text.size()) / 1024.0;
}
BENCHMARK(BM_HubLinkFrameOf2000Takings)->Unit(benchmark::kMillisecond);

// The adding up of the takings (on a worker).
void BM_HubBookAddingUp2000Takings(benchmark::State& state) {
  const auto [takings, orderList] = hubDay();
  for (auto _ : state) benchmark::DoNotOptimize(lan::addUpTakings(takings, kNoon, {}));
}
BENCHMARK(BM_HubBookAddingUp2000Takings)->Unit(benchmark::kMillisecond);

// The laying over (on a worker).
void BM_HubBookLayingOver(benchmark::State& state) {
  const auto [takings, orderList] = hubDay();
  const std::vector<Json> orders(orderList.begin(), orderList.end());
  const Json base = addUpDay(Json::array(), kNoon, 4);
  const lan::HubBookTotal total = lan::addUpTakings(takings, kNoon, {});
  for (auto _ : state) benchmark::DoNotOptimize(report::applyHubBook(base, total, orders, 4, false));
}
BENCHMARK(BM_HubBookLayingOver)->Unit(benchmark::kMillisecond);

void BM_CashDrawerRecordWith2000Entries(benchmark::State& state) {
  Bench b;
  cash::CashDrawer drawer(cash::CashDrawer::Services{*b.prefs, *b.log, b.clock, nullptr});
  drawer.load();
  test::await(drawer.open("Ada", 100));
  for (int i = 0; i < 2000; ++i) test::await(drawer.record(cash::CashMove::payin, 1.25, "top-up", "Ada"));
  for (auto _ : state) {
    QCoro::Task<> call = drawer.record(cash::CashMove::payout, 0.75, "milk", "Ada");  // the UI thread's part
    state.PauseTiming();
    test::await(std::move(call));  // on disk
    state.ResumeTiming();
  }
  state.counters["entries"] = double(drawer.entries().size());
  state.counters["prefs_KB"] = double(QFileInfo(b.prefs->path()).size()) / 1024.0;
}
BENCHMARK(BM_CashDrawerRecordWith2000Entries)->Unit(benchmark::kMicrosecond)->Iterations(200);

void BM_DaySlip(benchmark::State& state) {
  Json map = addUpDay(Json::array(), kNoon, 4);
  Json tenders = Json::array();
  for (const char* m : {"card", "cash", "voucher", "gift_card"}) tenders.push_back(Json{{"method", m}, {"amount", 120.5}, {"count", 7}});
  map["tenders"] = tenders;
  map["owed"] = 12.5;
  map["owedCount"] = 2;
  map["mode"] = "bank";
  map["bank"] = Json{{"cardNet", 120.5}, {"cardRefunds", 3.0}, {"cardGross", 123.5}, {"cardTips", 4.0}};
  for (auto _ : state) benchmark::DoNotOptimize(report::dayReportSlip(map, "The Crown", "GBP", "Front till", kNoon));
}
BENCHMARK(BM_DaySlip)->Unit(benchmark::kMicrosecond);

void BM_ZSlip(benchmark::State& state) {
  Json entries = Json::array();
  for (int i = 0; i < 300; ++i)
    entries.push_back(Json{{"kind", i % 3 ? "sale" : "payout"}, {"amount", 2.5}, {"at", "2026-03-02T12:00:00.000"},
                           {"reason", "milk"}, {"staff", "Ada"}});
  const Json cashUp{{"openedAt", "2026-03-02T09:00:00.000"}, {"openedBy", "Ada"}, {"closedAt", "2026-03-02T22:00:00.000"},
                    {"closedBy", "Bo"}, {"float", 100.0}, {"sales", 500.0}, {"paidOut", 250.0}, {"noSales", 3},
                    {"expected", 350.0}, {"counted", 349.0}, {"variance", -1.0}, {"note", "A coin short"},
                    {"entries", entries}};
  for (auto _ : state) benchmark::DoNotOptimize(cash::cashReport(cashUp, "The Crown", "GBP", "Front till", true));
}
BENCHMARK(BM_ZSlip)->Unit(benchmark::kMicrosecond);

}  // namespace

