// The kiosk's menu: a menu check that downloads a 2,000-item bootstrap from a device API on its own threads, reads
// it on a worker, applies it and writes the menu cache (reported: the whole check and the longest time the UI
// thread was held meanwhile, by a 1 ms probe timer's largest gap less the 1 ms; the target is a frame, 16 ms); and
// the pictures fetched ahead: 300 pictures at 50 ms each (reported: the wall time and the most fetches at once).
#include "bench_blocking_cloud.h"
#include "core/platform/dev_log.h"
#include "core/platform/preferences.h"
#include "core/platform/secure_store.h"
#include "net/http_client.h"
#include "roles/kiosk/menu/kiosk_menu_sync.h"
#include "services/picture_files.h"
#include "session/device_session.h"
#include "support/graph/service_graph.h"
#include "support/test_env.h"

#include <QCoro/QCoroTask>
#include <QCoro/QCoroTimer>
#include <QElapsedTimer>
#include <QTimer>
#include <benchmark/benchmark.h>

using namespace tavrin;

namespace {

// Builds the JSON body that the device API serves in every benchmark here. Each item carries about
// 1,600 characters of description text plus two option groups, so the size grows almost linearly
// with `items`. With `pictures` false no item has an image.
Json kioskBootstrap(int items, bool pictures) {
  Json list = Json::array();
  for (int i = 0; i < items; ++i) {
    Json values = Json::array();
    for (int k = 0; k < 12; ++k)
      values.push_back({{"value", "Extra " + std::to_string(k)}, {"price", 0.5}, {"translations", {{"de", {{"value", "Extra"}}}}}});
    Json item{{"_id", "item" + std::to_string(i)},
              {"name", "Dish number " + std::to_string(i) + " with a long name"},
              {"description", std::string(1300, 'd')},
              {"price", 4.5 + i % 10},
              {"takeawayPrice", 4.0 + i % 10},
              {"categoryId", "cat" + std::to_string(i % 30)},
              {"labels", {"hot", "new"}},
              {"allergens", {"milk", "egg", "gluten"}},
              {"translations", {{"de", {{"name", "Gericht " + std::to_string(i)}, {"description", std::string(300, 'g')}}}}},
              {"options", {{{"name", "Size"}, {"displayType", "radio"}, {"required", true},
                            {"values", {{{"value", "Small"}, {"price", 0}}, {{"value", "Large"}, {"price", 1.5}}}}},
                           {{"name", "Extras"}, {"values", values}}}},
              {"channelOrders", {{"kiosk", items - i}}},
              {"sortOrder", i}};
    // Every seventh item, starting with item 0, is disabled for the branch. The benchmarks'
    // expected counts depend on this: 286 of 2,000 items and 50 of 350 drop out of the applied
    // menu.
    if (i % 7 == 0) item["branchDisabled"] = true;
    // Each item has an address of its own, so the number of pictures equals the number of items
    // that carry one.
    if (pictures) item["image"] = "https://cdn.test/pictures/" + std::to_string(i) + ".jpg";
    list.push_back(std::move(item));
  }
  Json categories = Json::array();
  for (int i = 0; i < 30; ++i)
    categories.push_back({{"_id", "cat" + std::to_string(i)}, {"name", "Category " + std::to_string(i)}, {"sortOrder", i}});
  Json staff = Json::array();
  for (int i = 0; i < 20; ++i) staff.push_back({{"_id", "s" + std::to_string(i)}, {"name", "Staff " + std::to_string(i)}});
  // The branch key here is the same `bk-1` that `Kiosk` stores before loading its session; change
  // the two together.
  return {{"device", {{"name", "Kiosk 1"}}},
          {"branch", {{"name", "The Crown"}, {"subdomain", "crown"}, {"vat", {{"registered", true}}}}},
          {"menuVersion", "s1-1767225600000-a"}, {"branchKey", "bk-1"}, {"imageVersion", "img-1"},
          {"menu", {{"categories", categories}, {"items", list}}}, {"staff", staff}};
}

// Fetches that take `ms` each, counting how many run at once.
class SlowPictures : public PicturePrefetch {
 public:
  explicit SlowPictures(int ms) : ms_(ms) {}
  QCoro::Task<bool> fetch(QString) override {
    // Counted before the first suspension, so calls that overlap are seen together in `peak`. The
    // counters are plain ints and are touched again after the sleep, so fetches must stay on one
    // thread and this object must outlive them.
    ++inFlight;
    peak = std::max(peak, inFlight);
    co_await QCoro::sleepFor(std::chrono::milliseconds(ms_));
    --inFlight;
    ++done;
    co_return true;
  }
  int inFlight = 0;
  int peak = 0;
  int done = 0;

 private:
  int ms_;
};

// A paired kiosk over a device API on its own threads.
struct Kiosk {
  explicit Kiosk(const QByteArray& body) : cloud(body) {
    // The token, branch key and role are all stored before the session is created and loaded.
    QCoro::waitFor(secrets.write(QStringLiteral("app.deviceToken"), QStringLiteral("dev_tok_0123456789abcdef")));
    QCoro::waitFor(secrets.write(QStringLiteral("app.branchKey"), QStringLiteral("bk-1")));
    prefs.setString("app.role", QStringLiteral("kiosk"));
    SessionOptions options;
    options.defaultCloudBase = cloud.base();
    // Both intervals are one hour, far longer than a run of a few iterations, which keeps periodic
    // traffic out of the timings.
    options.heartbeatMs = 3'600'000;
    options.hub.watchIntervalMs = 3'600'000;
    session = graph.newSession(options);
    QCoro::waitFor(session->load());
    // Requests started by the load are allowed to finish first, so they don't share the network
    // with the measured work.
    test::waitUntil([&] { return graph.http.network().underWay() == 0; });
  }
  // Every sync made here works on the same preferences, so one can read the menu another has
  // cached. It gets the session as a raw pointer and must be gone before this struct is.
  std::unique_ptr<KioskMenuSync> sync(PicturePrefetch& pictures) {
    return std::make_unique<KioskMenuSync>(KioskMenuServices{graph.http, prefs, log, pictures, session.get()});
  }

  // Declaration order matters: `prefs` needs the folder, `log` needs `prefs`, and the session
  // comes from the graph, so it is last and destroyed first. The graph's lambdas capture `this`,
  // so a `Kiosk` must stay where it was built.
  bench::BlockingCloud cloud;
  test::TempDataDir data;
  FakeClock clock;
  Preferences prefs{data.prefsFile()};
  DevLog log{prefs, clock, QString()};
  MemorySecureStore secrets;
  test::ServiceGraph graph{test::GraphRoots{clock, secrets, [this]() -> Preferences& { return prefs; },
                                            [this]() -> DevLog& { return log; }}};
  std::unique_ptr<DeviceSession> session;
};

}  // namespace

static void BM_KioskBootstrap2000Items(benchmark::State& state) {
  const QByteArray body = QByteArray::fromStdString(kioskBootstrap(2000, false).dump());
  Kiosk kiosk(body);
  SlowPictures none(0);

  QElapsedTimer probeClock;
  qint64 lastTick = 0;
  qint64 longestGap = 0;
  QTimer probe;
  probe.setTimerType(Qt::PreciseTimer);
  // The timer fires on the thread that runs the event loop, so work that blocks that thread delays
  // the tick and shows up as a long gap.
  QObject::connect(&probe, &QTimer::timeout, [&] {
    const qint64 now = probeClock.nsecsElapsed();
    longestGap = std::max(longestGap, now - lastTick);
    lastTick = now;
  });

  double worstHeldMs = 0;
  std::vector<double> held;
  for (auto _ : state) {
    state.PauseTiming();
    auto sync = kiosk.sync(none);  // a fresh kiosk menu: the check reads the whole bootstrap
    state.ResumeTiming();
    probeClock.start();
    // The clock has just restarted at zero, so the first gap runs from the start of the check to
    // the first tick.
    lastTick = 0;
    longestGap = 0;
    probe.start(1);
    // The wait runs an event loop on this thread, which is what lets the probe tick while the
    // check is suspended.
    QCoro::waitFor(sync->refreshMenuIfChanged());
    probe.stop();
    // Multiples of 7 from 0 to 1,995 make 286 disabled items, leaving 1,714 when the menu has been
    // applied.
    if (sync->items().size() != 2000 - 286) state.SkipWithError("the menu was not applied");
    // One millisecond of each gap is the timer's own interval: ticks at 3 ms and 15 ms give a gap
    // of 12 and a held time of 11. Gaps under 1 ms count as zero.
    const double ms = std::max(0.0, double(longestGap) / 1e6 - 1.0);
    held.push_back(ms);
    worstHeldMs = std::max(worstHeldMs, ms);
    state.PauseTiming();
    // Disposal is awaited before the object is destroyed, and all of it happens with timing
    // paused.
    QCoro::waitFor(sync->dispose());
    sync.reset();
    test::nextTurn();
    state.ResumeTiming();
  }
  std::sort(held.begin(), held.end());
  state.counters["ui_held_ms_worst"] = worstHeldMs;
  // With ten sorted samples this takes index 5, the sixth smallest, not the mean of the middle
  // two.
  state.counters["ui_held_ms_p50"] = held.empty() ? 0 : held[held.size() / 2];
  state.counters["bootstrap_MB"] = double(body.size()) / 1e6;
  state.counters["cache_MB"] = double(kiosk.prefs.getString(kiosk::kBootstrapKey).value_or(QString()).size()) / 1e6;
}
// Real time is used because the download and the reading happen on other threads, whose work this
// thread's CPU time would leave out.
BENCHMARK(BM_KioskBootstrap2000Items)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

// The floor under the figure above: the same bootstrap downloaded through the same client and dropped, nothing read.
static void BM_KioskBootstrapDownloadAlone(benchmark::State& state) {
  const QByteArray body = QByteArray::fromStdString(kioskBootstrap(2000, false).dump());
  Kiosk kiosk(body);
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
  std::vector<double> held;
  for (auto _ : state) {
    HttpRequest request;
    // The request goes straight to the shared HTTP client with no `KioskMenuSync` involved, so
    // nothing is parsed, applied or cached.
    request.url = QUrl(kiosk.cloud.base() + QStringLiteral("/api/device/bootstrap"));
    probeClock.start();
    lastTick = 0;
    longestGap = 0;
    probe.start(1);
    HttpResponse answer = QCoro::waitFor(kiosk.graph.http.send(request));
    probe.stop();
    if (answer.body.size() != body.size()) state.SkipWithError("the bootstrap did not arrive whole");
    held.push_back(std::max(0.0, double(longestGap) / 1e6 - 1.0));
  }
  std::sort(held.begin(), held.end());
  // The samples are sorted by now, so the last one is the largest.
  state.counters["ui_held_ms_worst"] = held.empty() ? 0 : held.back();
  state.counters["ui_held_ms_p50"] = held.empty() ? 0 : held[held.size() / 2];
}
BENCHMARK(BM_KioskBootstrapDownloadAlone)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

static void BM_KioskPrecache300Pictures(benchmark::State& state) {
  const QByteArray body = QByteArray::fromStdString(kioskBootstrap(350, true).dump());
  Kiosk kiosk(body);
  SlowPictures slow(50);
  auto sync = kiosk.sync(slow);
  SlowPictures none(0);
  {
    // A second sync downloads the menu into the shared preferences using instant pictures, so the
    // 50 ms fetches are left to the timed loop. Its own precaching must end before it is disposed,
    // or it would run on into the setup.
    auto loader = kiosk.sync(none);
    QCoro::waitFor(loader->refreshMenuIfChanged());
    test::waitUntil([&] { return !loader->precaching(); }, 60000);
    QCoro::waitFor(loader->dispose());
  }
  // Reads the menu the loader left in the cache, so `sync` has its items without a check of its
  // own.
  QCoro::waitFor(sync->loadCached());
  // Of 350 items, 50 are disabled (0, 7, up to 343), which leaves the 300 pictures in the
  // benchmark's name.
  const int pictures = int(sync->items().size());
  int peak = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // Clears the record of the version already fetched ahead, so each iteration starts the whole
    // set again.
    kiosk.prefs.remove(kiosk::kPrecachedVersionKey);
    slow.peak = 0;
    slow.done = 0;
    state.ResumeTiming();
    // One at a time, 300 fetches of 50 ms would take 15 s; six at once would take 50 rounds, or
    // about 2.5 s.
    QCoro::waitFor(sync->precacheAllImages());
    peak = std::max(peak, slow.peak);
    if (slow.done != pictures) state.SkipWithError("not every picture was fetched");
  }
  state.counters["pictures"] = pictures;
  state.counters["peak_at_once"] = peak;
  QCoro::waitFor(sync->dispose());
}
BENCHMARK(BM_KioskPrecache300Pictures)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
