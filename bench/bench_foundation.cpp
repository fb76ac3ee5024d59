// Device log, preferences and local store: the costs paid on the UI thread.
#include "bench_memory.h"
#include "core/domain/json.h"
#include "core/platform/dev_log.h"
#include "core/storage/local_store.h"
#include "core/platform/preferences.h"
#include "support/test_env.h"

#include <QFile>
#include <QTimer>
#include <SQLiteCpp/Statement.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>

using namespace tavrin;

// DevLog.add with the file written once a second: adds run in bursts on the UI thread while the one-second timer
// writes the batch. Each iteration adds one line; the file write of the whole run is included by flushing at the
// end.
static void BM_DevLogAdd(benchmark::State& state) {
  test::TempDataDir data;
  FakeClock clock;
  Preferences prefs(data.prefsFile());
  DevLog log(prefs, clock, data.paths().documentsFile(QString::fromLatin1(DevLog::kFileName)));
  log.load();
  const QString tag = QStringLiteral("print");
  const QString msg = QStringLiteral("Kitchen ticket printed on Kitchen 1.");
  const std::optional<QString> detail = QStringLiteral("192.168.1.40:9100");
  std::int64_t n = 0;
  for (auto _ : state) {
    log.add(tag, msg, detail);
    if ((++n & 0xfff) == 0) QCoreApplication::processEvents();  // lets the write timer fire when due
  }
  log.flushPending();
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DevLogAdd)->MinTime(2.0);

// Saving a 300 KB preferences file: temporary file, flush to disk, rename.
static void BM_PreferencesSave300KB(benchmark::State& state) {
  test::TempDataDir data;
  Preferences prefs(data.prefsFile());
  Json menu = Json::array();
  while (menu.dump().size() < 300'000)
    menu.push_back({{"id", "item-" + std::to_string(menu.size())}, {"name", "Chicken burger meal"}, {"price", 8.5},
                    {"options", {"Chips", "Coke", "No onion"}}});
  prefs.setJson("menu.cache", menu);
  prefs.flush();
  int i = 0;
  for (auto _ : state) {
    prefs.setInt("counter", ++i);
    if (!prefs.flush()) state.SkipWithError("save failed");
  }
  state.counters["bytes"] = static_cast<double>(QFileInfo(data.prefsFile()).size());
}
BENCHMARK(BM_PreferencesSave300KB)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

static Json tab(int i) {
  return {{"ref", "tab-" + std::to_string(i)}, {"table", std::to_string(i % 40)},
          {"rounds", Json::array({{{"lines", Json::array({{{"name", "Burger"}, {"qty", 2}, {"price", 9.5}}})}}})},
          {"total", 19.0}};
}

static void BM_LocalStorePutAll200Tabs(benchmark::State& state) {
  test::TempDataDir data;
  std::vector<std::pair<QString, Json>> rows;
  for (int i = 0; i < 200; ++i) rows.emplace_back(QStringLiteral("tab-%1").arg(i), tab(i));
  FakeClock clock;
  Preferences prefs(data.prefsFile());
  DevLog log(prefs, clock, QString());
  LocalStore store(data.paths().supportFile(QStringLiteral("tavrin.db")), prefs, log, clock);
  for (auto _ : state) store.putAll(QStringLiteral("tab"), rows);
}
BENCHMARK(BM_LocalStorePutAll200Tabs)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

static void BM_LocalStoreLogSaleAndPrune2000(benchmark::State& state) {
  test::TempDataDir data;
  FakeClock clock;
  Preferences prefs(data.prefsFile());
  DevLog log(prefs, clock, QString());
  LocalStore store(data.paths().supportFile(QStringLiteral("tavrin.db")), prefs, log, clock);
  const std::int64_t now = QDateTime::currentMSecsSinceEpoch();
  for (int i = 0; i < 2000; ++i)
    store.logSale(QStringLiteral("sale-%1").arg(i), now - std::int64_t(i) * 60'000, tab(i));
  int n = 0;
  for (auto _ : state) {
    ++n;
    store.logSale(QStringLiteral("new-%1").arg(n), now, tab(n));
    store.pruneSales();
  }
}
BENCHMARK(BM_LocalStoreLogSaleAndPrune2000)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// Salvaging a damaged tavrin.db at start-up: 50 unsent orders and 3,000 sales, one page of sales overwritten. From
// opening the store (which finds the damage, moves the file aside and copies what it can) to its return.
static void BM_LocalStoreSalvage3050Rows(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    test::TempDataDir data;
    FakeClock clock;
    Preferences prefs(data.prefsFile());
    DevLog log(prefs, clock, QString());
    const QString path = data.paths().supportFile(QStringLiteral("tavrin.db"));
    int page = 0, pageSize = 0;
    {
      LocalStore store(path, prefs, log, clock);
      for (int i = 0; i < 50; ++i) store.enqueue(QStringLiteral("order"), QStringLiteral("pos-%1").arg(i), tab(i));
      const std::int64_t now = QDateTime::currentMSecsSinceEpoch();
      for (int i = 0; i < 3000; ++i) store.logSale(QStringLiteral("sale-%1").arg(i), now, tab(i));
      {
        SQLite::Statement leaf(store.db(), "SELECT pageno FROM dbstat WHERE name = 'sales' AND pagetype = 'leaf' "
                                           "ORDER BY pageno LIMIT 1 OFFSET 10");
        if (leaf.executeStep()) page = leaf.getColumn(0).getInt();
        SQLite::Statement size(store.db(), "PRAGMA page_size");
        if (size.executeStep()) pageSize = size.getColumn(0).getInt();
      }
      store.db().exec("PRAGMA wal_checkpoint(TRUNCATE)");
    }
    {
      QFile f(path);
      if (!f.open(QIODevice::ReadWrite) || !f.seek(qint64(page - 1) * pageSize)) {
        state.SkipWithError("the file could not be damaged");
        return;
      }
      f.write(QByteArray(pageSize, '\xa5'));
    }
    state.ResumeTiming();
    LocalStore salvaged(path, prefs, log, clock);
    state.PauseTiming();
    state.counters["saved"] = salvaged.lastSalvage() ? salvaged.lastSalvage()->saved : 0;
    state.ResumeTiming();
  }
}
BENCHMARK(BM_LocalStoreSalvage3050Rows)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(3);

// A peer's answer of 50 MB of "[" (nesting without end) read as a peer's answer (refused on its size) and as a
// bulk body (refused on its depth after one scan): the time per read, and how far resident memory grew over the
// text itself.
static void BM_JsonBombRefused(benchmark::State& state) {
  const std::string bomb(50u * 1024 * 1024, '[');
  const jr::ParseLimits limits = state.range(0) == 0 ? jr::kPeerLimits : jr::kFileLimits;
  const long before = tavrin::bench::rssKiB();
  long peak = before;
  bool refused = true;
  for (auto _ : state) {
    const jr::Parsed parsed = jr::read(bomb, limits);
    refused = refused && !parsed.json && parsed.refusal != jr::Refusal::none;
    peak = std::max(peak, tavrin::bench::rssKiB());
  }
  if (!refused) state.SkipWithError("the text was read");
  state.SetLabel(state.range(0) == 0 ? "peer answer" : "bulk body");
  state.counters["grew_mb"] = double(peak - before) / 1024.0;
}
BENCHMARK(BM_JsonBombRefused)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);
