// The floor plan and the table bill:
//  - one redraw of the floor plan's grid (the store's one look at the floor, the entries, every tile's look, the
//    item model brought in line) over 150 table definitions, 200 open tabs and 20 merge groups, unchanged since the
//    last: the time, and the rows the model told the screen about over 100 such redraws (none is right);
//  - 60 tables laid out again when the screen crosses the compact width (every tile changes): the time and the rows
//    told;
//  - a 40-round, 600-line bill's figures and its rows' groups.

#include "bench_till.h"
#include "roles/terminal/floor/bill_rules.h"
#include "roles/terminal/floor/tables_screen_state.h"

#include <benchmark/benchmark.h>

using namespace tavrin;
using namespace tavrin::test;
using namespace tavrin::floorplan;

namespace {

struct FloorBench {
  Till till;
  std::unique_ptr<TablesScreenState> floor;
  int told = 0;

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
    floor->rebuild();
    FloorGrid& grid = floor->grid();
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
  bench.told = 0;
  for (int i = 0; i < 100; ++i) bench.floor->rebuild();
  state.counters["tiles"] = bench.floor->grid().rowCount();
  state.counters["rows_told_over_100_unchanged"] = bench.told;
}
BENCHMARK(floorRedraw)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void floorRelaidOut(benchmark::State& state) {
  FloorBench bench(60, 40, 5);
  bool narrow = false;
  int told = 0;
  int runs = 0;
  for (auto _ : state) {
    narrow = !narrow;
    bench.told = 0;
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

}  // namespace
