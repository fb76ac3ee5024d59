// The menu repository: a version check that downloads a 1,000-item bootstrap (about 3 MB of JSON), reads it, shows
// it and writes the menu cache. Reported: the time of the whole check, and the longest time the UI thread was held
// meanwhile (measured by a 1 ms probe timer: the largest gap between two of its ticks, less the 1 ms). The cloud is
// a small blocking HTTP server on its own thread, so the UI thread carries only the device's own work.
#include "core/domain/brand.h"
#include "core/platform/dev_log.h"
#include "core/platform/preferences.h"
#include "core/platform/secure_store.h"
#include "net/zone_client.h"
#include "services/menu_cache_store.h"
#include "services/menu_repo.h"
#include "session/device_session.h"
#include "support/graph/service_graph.h"
#include "support/test_env.h"
#include "bench_blocking_cloud.h"

#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QTimer>
#include <benchmark/benchmark.h>


using namespace tavrin;

namespace {

Json bootstrap(int items) {
  Json list = Json::array();
  for (int i = 0; i < items; ++i) {
    Json values = Json::array();
    for (int k = 0; k < 12; ++k)
      values.push_back({{"value", "Extra " + std::to_string(k)}, {"price", 0.5}, {"translations", {{"de", {{"value", "Extra"}}}}}});
    list.push_back({{"_id", "item" + std::to_string(i)},
                    {"name", "Dish number " + std::to_string(i) + " with a long name"},
                    {"description", std::string(1300, 'd')},
                    {"price", 4.5 + i % 10},
                    {"takeawayPrice", 4.0 + i % 10},
                    {"categoryId", "cat" + std::to_string(i % 30)},
                    {"image", "https://cdn.test/pictures/" + std::to_string(i) + ".jpg"},
                    {"labels", {"hot", "new"}},
                    {"allergens", {"milk", "egg", "gluten"}},
                    {"ingredients", {"flour", "water", "salt", "yeast"}},
                    {"translations", {{"de", {{"name", "Gericht " + std::to_string(i)}, {"description", std::string(300, 'g')}}}}},
                    {"options", {{{"name", "Size"}, {"displayType", "radio"}, {"required", true},
                                  {"values", {{{"value", "Small"}, {"price", 0}}, {{"value", "Large"}, {"price", 1.5}}}}},
                                 {{"name", "Extras"}, {"values", values}}}},
                    {"channelOrders", {{"till", i}}},
                    {"sortOrder", i}});
  }
  Json categories = Json::array();
  for (int i = 0; i < 30; ++i) categories.push_back({{"_id", "cat" + std::to_string(i)}, {"name", "Category " + std::to_string(i)}, {"sortOrder", i}});
  Json staff = Json::array();
  for (int i = 0; i < 20; ++i) staff.push_back({{"_id", "s" + std::to_string(i)}, {"name", "Staff " + std::to_string(i)}, {"role", "staff"}});
  return {{"menuVersion", "s1-1767225600000-a"}, {"branchKey", "bk-1"}, {"imageVersion", "img-1"},
          {"branch", {{"tradingDayStartHour", 4}}}, {"menu", {{"categories", categories}, {"items", list}}},
          {"staff", staff}};
}

}  // namespace

static void BM_MenuBootstrap1000Items(benchmark::State& state) {
  const QByteArray body = QByteArray::fromStdString(bootstrap(1000).dump());
  bench::BlockingCloud cloud(body);
  test::TempDataDir data;
  FakeClock clock;
  Preferences prefs(data.prefsFile());
  DevLog log(prefs, clock, QString());
  MemorySecureStore secrets;
  QCoro::waitFor(secrets.write(QStringLiteral("app.deviceToken"), QStringLiteral("dev_tok_0123456789abcdef")));
  QCoro::waitFor(secrets.write(QStringLiteral("app.branchKey"), QStringLiteral("bk-1")));
  prefs.setString("app.role", QStringLiteral("pos"));
  test::ServiceGraph graph(test::GraphRoots{clock, secrets, [&]() -> Preferences& { return prefs; },
                                            [&]() -> DevLog& { return log; }});
  ZoneClient& http = graph.http;
  MenuCacheStore cache(data.support());
  SessionOptions options;
  options.defaultCloudBase = cloud.base();
  options.heartbeatMs = 3'600'000;
  options.hub.watchIntervalMs = 3'600'000;
  SessionLinks links;
  links.menu = &cache;
  const std::unique_ptr<DeviceSession> paired = graph.newSession(options, links);
  DeviceSession& session = *paired;
  QCoro::waitFor(session.load());
  MenuRepo repo(MenuRepoServices{session, cache, prefs, log, http});
  test::waitUntil([&] { return http.network().underWay() == 0; });  // the session's own start-up requests settle

  // The probe: the longest gap between two ticks of a 1 ms timer is the longest the UI thread was held.
  QElapsedTimer probeClock;
  qint64 lastTick = 0;
  qint64 longestGap = 0;
  QTimer probe;
  probe.setTimerType(Qt::PreciseTimer);
  QObject::connect(&probe, &QTimer::timeout, [&] {
    const qint64 now = probeClock.nsecsElapsed();
    longestGap = std::max(longestGap, now - lastTick);
    lastTick = now;
  });

  double worstHeldMs = 0;
  for (auto _ : state) {
    probeClock.start();
    lastTick = 0;
    longestGap = 0;
    probe.start(1);
    QCoro::waitFor(repo.forceRefresh());
    probe.stop();
    if (repo.items().size() != 1000 || repo.offline()) state.SkipWithError("the menu was not applied");
    worstHeldMs = std::max(worstHeldMs, std::max(0.0, double(longestGap) / 1e6 - 1.0));
  }
  state.counters["ui_held_ms_worst"] = worstHeldMs;
  state.counters["bootstrap_MB"] = double(body.size()) / 1e6;
  state.counters["cache_MB"] = double(QFileInfo(cache.path()).size()) / 1e6;
}
BENCHMARK(BM_MenuBootstrap1000Items)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();
