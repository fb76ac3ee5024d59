// The register over a 2,000-product, 150-category menu (four ingredients each, every tenth with option groups):
//  - one full refresh of the grid (the page products, or a search over the whole menu, with the counts on the
//    ticket and the allergy flags of an order with Milk): the refresh a tap or a keystroke runs; and the first
//    refresh after a new menu, which also works out the visible categories (once per menu);
//  - the fast-tap decision with the default options over every product: decisions per second;
//  - a change of the ticket kept as its draft while 50 drafts are kept: the user-interface thread's part (the change,
//    the draft and the grid's refresh; p50 and p99) and the time until the preferences file on disk holds it.

#include "bench_till.h"

#include "register/register_state.h"
#include "register/rules/tap_rules.h"
#include "services/menu_cache_store.h"
#include "services/menu_repo.h"
#include "shell/customer_display.h"
#include "ui/shared_elements.h"

#include <QElapsedTimer>
#include <QFile>
#include <benchmark/benchmark.h>

#include <algorithm>

using namespace tavrin;
using namespace tavrin::test;

namespace {

Json bigMenu(const std::string& version) {
  Json categories = Json::array();
  for (int c = 0; c < 150; ++c)
    categories.push_back(Json{{"_id", "c" + std::to_string(c)}, {"name", "Category " + std::to_string(c)},
                              {"group", c % 3 == 0 ? "drink" : "food"}, {"posSlot", c < 10 ? "top" : ""}});
  Json items = Json::array();
  for (int i = 0; i < 2000; ++i) {
    Json item = Json{{"_id", "i" + std::to_string(i)},
                     {"name", "Product " + std::to_string(i) + (i % 7 == 0 ? " cheese toastie" : " salad")},
                     {"categoryId", "c" + std::to_string(i % 150)},
                     {"price", 3.5 + i % 10},
                     {"ingredients", Json::array({"Bread", i % 5 == 0 ? "Cheddar cheese" : "Tomato", "Lettuce", "Onion"})}};
    if (i % 10 == 0)
      item["options"] = Json::parse(R"([{"name":"Size","displayType":"radio","required":true,"defaultValue":"Regular",
          "values":[{"value":"Regular"},{"value":"Large","price":1}]},
          {"name":"Sauces","values":[{"value":"Ketchup"},{"value":"Mayo"}]}])");
    items.push_back(std::move(item));
  }
  return Json{{"type", "menu"}, {"menuVersion", version}, {"menu", {{"categories", categories}, {"items", items}}}};
}

struct Register {
  Till till;
  TablesState& tables = till.start();
  MenuCacheStore cache{till.dir.path()};
  MenuRepo menu{MenuRepoServices{*till.session, cache, till.prefs, till.log, till.graph.http}};
  SharedElements elements{ElementServices{till.prefs, till.log, till.clock, till.graph.http, till.graph.channels,
                                          till.graph.brand}};
  CustomerDisplay display{till.prefs, nullptr, nullptr};
  std::unique_ptr<RegisterState> reg;

  Register() {
    Json message = bigMenu("s1700000000-1000000000-a");
    await(menu.applyFromHub(message));
    tables.setMenu(&menu);
    RegisterServices services{*till.session, tables, menu, till.prefs, till.log, till.clock,
                              *elements.tillCustomise(), *elements.menuArrange(), till.graph.brand,
                              *till.graph.receiptPrinter, *till.graph.starPrinting, till.graph.printers.get(),
                              &display};
    reg = std::make_unique<RegisterState>(services, RegisterInputs{});
    reg->core().counterAllergens = {QStringLiteral("Milk")};
    for (int i = 0; i < 6; ++i) reg->core().appendLine(PosLine{.item = menu.items()[i * 10], .qty = 1});
  }
  ~Register() {
    reg.reset();
    menu.dispose();
  }
};

void report(benchmark::State& state, std::vector<double> ms) {
  std::sort(ms.begin(), ms.end());
  const auto at = [&](double q) { return ms.empty() ? 0.0 : ms[std::size_t(q * double(ms.size() - 1))]; };
  state.counters["p50_ms"] = at(0.5);
  state.counters["p99_ms"] = at(0.99);
}

void refresh(benchmark::State& state, bool search) {
  Register r;
  if (search) {
    r.reg->openSearch();
    r.reg->setSearch(QStringLiteral("product"));
  } else {
    r.reg->openPage(QStringLiteral("c7"));
  }
  std::vector<double> ms;
  for (auto _ : state) {
    QElapsedTimer timer;
    timer.start();
    r.reg->notifyChanged();
    ms.push_back(double(timer.nsecsElapsed()) / 1e6);
  }
  state.counters["tiles"] = double(r.reg->browse().grid().rowCount());
  report(state, std::move(ms));
}
void pageRefresh(benchmark::State& state) { refresh(state, false); }
void searchRefresh(benchmark::State& state) { refresh(state, true); }
BENCHMARK(pageRefresh)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(searchRefresh)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// The first refresh after a new menu: the visible categories are worked out again with it.
void refreshAfterANewMenu(benchmark::State& state) {
  Register r;
  r.reg->openSearch();
  r.reg->setSearch(QStringLiteral("product"));
  std::vector<double> ms;
  int n = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Json message = bigMenu("s1700000000-" + std::to_string(1000000001 + n++) + "-a");
    await(r.menu.applyFromHub(message));
    state.ResumeTiming();
    QElapsedTimer timer;
    timer.start();
    r.reg->notifyChanged();
    ms.push_back(double(timer.nsecsElapsed()) / 1e6);
  }
  report(state, std::move(ms));
}
BENCHMARK(refreshAfterANewMenu)->Unit(benchmark::kMillisecond)->Iterations(20);

void fastTapDecisions(benchmark::State& state) {
  Register r;
  const QList<MenuItem>& items = r.menu.items();
  std::int64_t decided = 0;
  for (auto _ : state) {
    for (const MenuItem& item : items) {
      benchmark::DoNotOptimize(reg::fastTapDecision(false, false, true, true, item));
      benchmark::DoNotOptimize(reg::defaultsFor(item));
    }
    decided += items.size();
  }
  state.SetItemsProcessed(decided);
}
BENCHMARK(fastTapDecisions)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void keepTheTicketAsADraft(benchmark::State& state) {
  Register r;
  for (int d = 0; d < 49; ++d) r.tables.saveDraft(QStringLiteral("tab-%1").arg(d), r.reg->core().lines);
  r.reg->ticket().parkDraft();
  r.till.prefs.flush();
  std::vector<double> uiMs;
  std::vector<double> diskMs;
  int n = 0;
  for (auto _ : state) {
    QElapsedTimer timer;
    timer.start();
    r.reg->ticket().change([&] { r.reg->core().lines[0].qty = 1 + (++n % 9); });
    uiMs.push_back(double(timer.nsecsElapsed()) / 1e6);
    waitUntil([&] { return !r.till.prefs.dirty(); }, 5000);
    diskMs.push_back(double(timer.nsecsElapsed()) / 1e6);
  }
  std::sort(diskMs.begin(), diskMs.end());
  state.counters["disk_p50_ms"] = diskMs.empty() ? 0.0 : diskMs[diskMs.size() / 2];
  state.counters["disk_p99_ms"] = diskMs.empty() ? 0.0 : diskMs[std::size_t(0.99 * double(diskMs.size() - 1))];
  state.counters["prefs_kb"] = double(QFile(r.till.prefs.path()).size()) / 1024.0;
  report(state, std::move(uiMs));
}
BENCHMARK(keepTheTicketAsADraft)->Iterations(200)->Unit(benchmark::kMillisecond);

}  // namespace
