// The floor plan and the table bill:
//  - one redraw of the floor plan's grid (the store's one look at the floor, the entries, every tile's look, the
//    item model brought in line) over 150 table definitions, 200 open tabs and 20 merge groups, unchanged since the
//    last: the time, and the rows the model told the screen about over 100 such redraws (none is right);
//  - 60 tables laid out again when the screen crosses the compact width (every tile changes): the time and the rows
//    told;
//  - a 40-round, 600-line bill's figures and its rows' groups;
//  - a store notify until the floor plan's next frame, drawn offscreen at 1280 x 800 over the same 200 tabs;
//  - the close screen's getters (figures, header, docket, ledger rows, shares) over a 200-payment ledger;
//  - a 100-line guest copy and a 100-line printed bill built as printing builds them (never while drawing).

#include "bench_till.h"
#include "qml_test_services.h"
#include "floor/bill_rules.h"
#include "floor/guest_copies.h"
#include "floor/table_close_state.h"
#include "floor/tables_screen_state.h"

#include <QElapsedTimer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QtQml/qqmlextensionplugin.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

// Measures the floor plan, the bill rules and the close screen over a till whose cloud answers are
// scripted. FloorBench fills the table store, builds the screen state on it and counts the rows
// its grid model reports; the redraw, layout and frame benches read that count or the same
// signals. CloseBench puts a close screen on a small FloorBench and waits for its ledger before
// anything is timed. The 600-line bill and the guest copy need no till, only plain values. The
// frame bench loads the real QML screen from the resources, which is why the QML plugins are
// imported here.
Q_IMPORT_QML_PLUGIN(Tavrin_CorePlugin)
Q_IMPORT_QML_PLUGIN(Tavrin_TillFramePlugin)
Q_IMPORT_QML_PLUGIN(Tavrin_FloorPlugin)

using namespace tavrin;
using namespace tavrin::test;
using namespace tavrin::floorplan;

namespace {

// Works on its own copy, so the caller's order stays. With an even count it takes the upper of the
// two middle values: 1, 2, 3, 4 gives 3, and 60 frames give the 31st smallest. An empty list gives
// 0.
double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// The till is declared before the floor, so the screen state that refers to its services is
// destroyed first. The signal handlers hold `this`, so the object has to stay where it was built.
struct FloorBench {
  Till till;
  std::unique_ptr<TablesScreenState> floor;
  int told = 0;

  // Tables are numbered from 1 in both loops, so 150 definitions with 200 open tabs leave tabs 151
  // to 200 without a definition. Groups are pairs from the bottom up: 20 groups join 1 with 2, up
  // to 39 with 40.
  FloorBench(int defined, int open, int groups) {
    Json defs = Json::array();
    for (int i = 1; i <= defined; ++i)
      defs.push_back(Json{{"number", std::to_string(i)}, {"room", i % 2 ? "Main" : "Terrace"}, {"seats", 4}});
    till.cloud.respond("GET", "/api/device/table-defs", ScriptedResponse::json(defs));
    till.cloud.respond("POST", "/api/device/tables", ScriptedResponse::make(503));
    TablesState& tables = till.start();
    await(tables.rereadTableDefs());
    for (int i = 1; i <= open; ++i) {
      const TableTab tab = await(tables.openTable(QString::number(i)));
      (void)tab;
    }
    for (int g = 0; g < groups; ++g)
      tables.linkTables({QString::number(2 * g + 1), QString::number(2 * g + 2)});
    FloorServices s{tables, *till.session, till.log, till.clock, till.graph.brand};
    floor = std::make_unique<TablesScreenState>(s, false, false);
    // The first fill comes before the handlers are connected, so its rows are not counted in
    // `told`.
    floor->rebuild();
    FloorGrid& grid = floor->grid();
    // Counts rows, not signals: a change from row 3 to row 5 adds 3, and a row reported twice
    // counts twice.
    QObject::connect(&grid, &QAbstractItemModel::dataChanged, [this](const QModelIndex& a, const QModelIndex& b) {
      told += b.row() - a.row() + 1;
    });
    QObject::connect(&grid, &QAbstractItemModel::rowsInserted,
                     [this](const QModelIndex&, int first, int last) { told += last - first + 1; });
    QObject::connect(&grid, &QAbstractItemModel::rowsRemoved,
                     [this](const QModelIndex&, int first, int last) { told += last - first + 1; });
  }
};

void floorRedraw(benchmark::State& state) {
  FloorBench bench(150, 200, 20);
  for (auto _ : state) bench.floor->rebuild();
  // The timed loop runs as often as the library decides, so the count restarts here and covers
  // exactly 100 redraws.
  bench.told = 0;
  for (int i = 0; i < 100; ++i) bench.floor->rebuild();
  state.counters["tiles"] = bench.floor->grid().rowCount();
  state.counters["rows_told_over_100_unchanged"] = bench.told;
}
BENCHMARK(floorRedraw)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// The width flips on each pass, starting with the narrow one, so no pass repeats the layout before
// it.
void floorRelaidOut(benchmark::State& state) {
  FloorBench bench(60, 40, 5);
  bool narrow = false;
  int told = 0;
  int runs = 0;
  for (auto _ : state) {
    narrow = !narrow;
    bench.told = 0;
    // Set after the count is cleared and before the rebuild, so rows reported by either call
    // belong to this pass.
    bench.floor->setScreenWidth(narrow ? 559 : 1280);
    bench.floor->rebuild();
    told += bench.told;
    ++runs;
  }
  state.counters["tiles"] = bench.floor->grid().rowCount();
  state.counters["rows_told_per_relayout"] = runs ? double(told) / runs : 0;
}
BENCHMARK(floorRelaidOut)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void billOf600Lines(benchmark::State& state) {
  QList<RoundView> rounds;
  for (int r = 0; r < 40; ++r) {
    RoundView round;
    round.clientOrderId = QStringLiteral("pos-%1").arg(r);
    round.synced = true;
    round.status = QStringLiteral("sent");
    for (int l = 0; l < 15; ++l) {
      BillLine line;
      line.name = QStringLiteral("Dish %1").arg(l);
      line.qty = 1 + l % 3;
      line.subtotal = 4.5 * line.qty;
      if (l % 4 == 0) line.person = QStringLiteral("Person 2");
      round.lines << line;
    }
    rounds << round;
  }
  TableTab tab;
  tab.id = QStringLiteral("tab-7");
  tab.tableNumber = QStringLiteral("7");
  tab.total = 4000;
  BillTerms terms;
  terms.sessionRate = 0.125;
  terms.sessionServices = {QStringLiteral("dine-in")};
  for (auto _ : state) {
    const BillFigures f = billFigures(tab, rounds, terms);
    benchmark::DoNotOptimize(f);
    for (const RoundView& r : rounds) benchmark::DoNotOptimize(groupedLines(r));
  }
}
BENCHMARK(billOf600Lines)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

// Each pass changes the store, lets the event loop run until a frame is swapped, and reports the
// time from the store's first `changed` signal as the manual time.
void floorNotifyToFrame(benchmark::State& state) {
  FloorBench bench(150, 200, 20);
  QQuickView view;
  view.engine()->addImportPath(QStringLiteral("qrc:/"));
  attachTestServices(*view.engine());
  QQmlComponent component(view.engine(), QUrl(QStringLiteral("qrc:/Tavrin/Floor/TablesScreen.qml")));
  // The state goes in as an initial property, so the screen's bindings find it when they are first
  // evaluated.
  std::unique_ptr<QObject> screen(
      component.createWithInitialProperties({{"state", QVariant::fromValue<QObject*>(bench.floor.get())}}));
  auto* item = qobject_cast<QQuickItem*>(screen.get());
  // Null both when the component could not be created and when its root is not an item.
  if (!item) {
    state.SkipWithError(component.errorString().toStdString().c_str());
    return;
  }
  view.resize(1280, 800);
  // This sets only the visual parent; `screen` still owns the item. The view did not load it as
  // its own root, so its size is set by hand.
  item->setParentItem(view.contentItem());
  item->setSize(view.size());
  view.show();
  auto untilDrawn = [&view](const QElapsedTimer& since) {
    bool drawn = false;
    const auto c = QObject::connect(&view, &QQuickWindow::frameSwapped, [&] { drawn = true; });
    waitUntil([&] { return drawn; }, 10000);
    QObject::disconnect(c);
    return double(since.nsecsElapsed()) / 1e6;
  };
  QElapsedTimer first;
  first.start();
  // The first frame is drawn before the loop, which keeps its one-time setup out of the figures.
  view.update();
  untilDrawn(first);
  TablesState& tables = *bench.till.tables;
  std::vector<double> times, rebuilt, frameWork, changedIn;
  // When the grid took the new tiles, and how long the frame's own work (synchronising and drawing) took.
  QElapsedTimer since, frame;
  // -1 means the grid has reported no change yet in this pass; only the first report is kept.
  double tookAt = -1;
  const auto took = QObject::connect(&bench.floor->grid(), &QAbstractItemModel::dataChanged, [&] {
    if (tookAt < 0) tookAt = double(since.nsecsElapsed()) / 1e6;
  });
  // Direct, so the timer starts at the signal itself. With a threaded render loop a queued call
  // would arrive late, as the GUI thread is blocked while synchronising.
  const auto began = QObject::connect(&view, &QQuickWindow::beforeSynchronizing, &view, [&] { frame.start(); },
                                      Qt::DirectConnection);
  const auto ended = QObject::connect(&view, &QQuickWindow::frameSwapped, [&] {
    if (frame.isValid()) frameWork.push_back(double(frame.nsecsElapsed()) / 1e6);
  });
  // Timed from the store's notify (its own write before it is not the floor's).
  bool notified = false;
  // Parting the tables takes two store calls, and a later notify must not restart the clock.
  const auto heard = QObject::connect(&tables, &TablesState::changed, [&] {
    if (notified) return;
    notified = true;
    since.start();
  });
  bool linked = false;
  for (auto _ : state) {
    // Two free tables joined or parted: the store tells its listeners, two tiles change.
    linked = !linked;
    tookAt = -1;
    frameWork.clear();
    notified = false;
    QElapsedTimer op;
    op.start();
    if (linked) tables.linkTables({QStringLiteral("199"), QStringLiteral("200")});
    else {
      tables.unlinkTable(QStringLiteral("199"));
      tables.unlinkTable(QStringLiteral("200"));
    }
    changedIn.push_back(double(op.nsecsElapsed()) / 1e6);
    times.push_back(untilDrawn(since));
    // The library expects seconds: 16 ms is passed as 0.016.
    state.SetIterationTime(times.back() / 1000);
    rebuilt.push_back(tookAt);
  }
  // The handlers refer to locals that are destroyed before the view and the bench, so they are
  // disconnected first.
  QObject::disconnect(took);
  QObject::disconnect(heard);
  QObject::disconnect(began);
  QObject::disconnect(ended);
  state.counters["median_ms"] = median(times);
  state.counters["median_to_tiles_ms"] = median(rebuilt);
  state.counters["median_store_write_ms"] = median(changedIn);
  // The list is cleared on each pass, so this is the final pass's last frame, not a median.
  state.counters["last_frame_work_ms"] = frameWork.empty() ? 0 : frameWork.back();
  state.counters["worst_ms"] = times.empty() ? 0 : *std::max_element(times.begin(), times.end());
}
BENCHMARK(floorNotifyToFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(60);

// Table 7 with a 200-payment ledger of 100 lines, on its close screen.
struct CloseBench {
  // Declared before the screen, which uses its services and so must be destroyed first.
  FloorBench floor{10, 10, 0};
  std::unique_ptr<TableCloseScreenState> screen;

  // Payment 12, for example, is cash on order o5, 3.25 with a 0.5 tip, taken by Bo for person 1.
  CloseBench() {
    Json payments = Json::array();
    for (int i = 0; i < 200; ++i)
      payments.push_back(Json{{"id", "p" + std::to_string(i)},
                              {"orderId", "o" + std::to_string(i % 7)},
                              {"method", i % 3 ? "card" : "cash"},
                              {"amount", 1.25 + i % 5},
                              {"tip", i % 4 ? 0.0 : 0.5},
                              {"at", "2026-03-02T12:05:00"},
                              {"takenBy", i % 2 ? "Ann" : "Bo"},
                              {"person", std::to_string(1 + i % 4)}});
    Json lines = Json::array();
    for (int i = 0; i < 100; ++i)
      lines.push_back(Json{{"name", "Dish " + std::to_string(i)},
                           {"qty", 1 + i % 3},
                           {"subtotal", 4.5 * (1 + i % 3)},
                           {"options", Json::array({"Large"})}});
    // The ledger is captured by value because the handler outlives this constructor. It is set
    // before the screen is made, so the screen's read of the payments finds it.
    floor.till.cloud.setResponder([ledger = Json{{"payments", payments}, {"paid", 500}, {"servedBy", "Ann"},
                                                 {"lines", lines}}](const RecordedRequest& r)
                                      -> std::optional<ScriptedResponse> {
      if (r.method == "GET" && r.path.endsWith("/payments")) return ScriptedResponse::json(ledger);
      return std::nullopt;
    });
    TablesState& tables = *floor.till.tables;
    TableTab seven = tables.tabs().value(6);
    seven.total = 120;
    seven.paidAmount = 500;
    FloorServices s{tables, *floor.till.session, floor.till.log, floor.till.clock, floor.till.graph.brand};
    screen = std::make_unique<TableCloseScreenState>(s, seven);
    // Without this wait the getters could be timed over a ledger that has not arrived.
    waitUntil([&] { return !screen->loading(); });
  }
};

void closeScreenGetters(benchmark::State& state) {
  CloseBench bench;
  TableCloseScreenState& screen = *bench.screen;
  for (auto _ : state) {
    benchmark::DoNotOptimize(screen.closeFigures());
    benchmark::DoNotOptimize(screen.header());
    benchmark::DoNotOptimize(screen.docket());
    benchmark::DoNotOptimize(screen.ledgerRows());
    benchmark::DoNotOptimize(screen.shares());
    benchmark::DoNotOptimize(screen.figuresView());
  }
  state.counters["ledger_rows"] = double(screen.ledgerRows().size());
}
BENCHMARK(closeScreenGetters)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

void printedBillOf100Lines(benchmark::State& state) {
  CloseBench bench;
  for (auto _ : state) benchmark::DoNotOptimize(bench.screen->billReceipt());
  state.counters["receipt_lines"] = double(bench.screen->billReceipt().lines().size());
}
BENCHMARK(printedBillOf100Lines)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// The amount is the sum of the lines alone: quantities add up to 199, so it is 895.5. Service
// charge and tip are set apart from it.
void guestCopyOf100Lines(benchmark::State& state) {
  GuestCopy copy;
  for (int i = 0; i < 100; ++i) {
    checkout::BillLine l;
    l.name = QStringLiteral("Dish %1").arg(i);
    l.qty = 1 + i % 3;
    l.subtotal = 4.5 * l.qty;
    l.options = {QStringLiteral("Large")};
    copy.lines << l;
    copy.amount += l.subtotal;
  }
  copy.method = QStringLiteral("card");
  copy.serviceCharge = 12.5;
  copy.tip = 2;
  copy.saleRef = QStringLiteral("S1");
  ShopPaper shop;
  shop.branchName = QStringLiteral("The Crown");
  shop.address = QStringLiteral("1 High Street");
  shop.postcode = QStringLiteral("AB1 2CD");
  shop.vatRegistered = true;
  shop.vatNumber = QStringLiteral("GB123456789");
  shop.vatRate = 20;
  shop.serviceRate = 12.5;
  shop.deviceName = QStringLiteral("Front till");
  // A fixed time keeps the slip the same on each pass and each run.
  const QDateTime now(QDate(2026, 3, 2), QTime(12, 30));
  for (auto _ : state) benchmark::DoNotOptimize(guestSlip(copy, shop, QStringLiteral("7"), QStringLiteral("GBP"), now));
  state.counters["receipt_lines"] = double(guestSlip(copy, shop, QStringLiteral("7"), QStringLiteral("GBP"), now).lines().size());
}
BENCHMARK(guestCopyOf100Lines)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace
