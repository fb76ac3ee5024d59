// The manager console's bulk answers and its life cycle:
//  - 2,000 menu items (about 3 MB): the whole load, the longest the UI thread was held meanwhile (a 1 ms probe
//    timer's largest gap, less the 1 ms), the read on its own (it runs on a worker), and one search keystroke;
//  - Today over 5,000 orders of which 800 are today's: the same two figures and the read on its own;
//  - 100 openings and closings of the whole console: resident memory after the first 10 and after all 100.
// The answers come from memory, so the UI thread carries only the console's own work.
#include "bench_memory.h"
#include "qml_test_services.h"
#include "roles/manager/manager_rules.h"
#include "roles/manager/manager_session.h"
#include "roles/manager/menu_items_state.h"
#include "roles/manager/today_state.h"
#include "support/graph/service_graph.h"
#include "support/shell/shell_bench.h"
#include "support/test_env.h"

#include "core/platform/dev_log.h"
#include "core/platform/preferences.h"
#include "core/platform/secure_store.h"

#include <QElapsedTimer>
#include <QFile>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>
#include <benchmark/benchmark.h>

// Measures the manager console against canned JSON held in memory. The load benchmarks fill a
// Session's MemoryHttp, hand the session to a view and let loadWithProbe run the load while it
// times the event loop. The ReadOnWorker benchmarks parse and read the same generated bodies with
// no session or event loop, so their cost can be set against the whole load. The console benchmark
// takes another path: it creates and destroys the QML app on a shared ShellBench and samples
// process memory. The imports here link in the static QML plugins, which the engine could not find
// otherwise.
Q_IMPORT_QML_PLUGIN(Tavrin_CorePlugin)
Q_IMPORT_QML_PLUGIN(Tavrin_ManagerPlugin)
Q_IMPORT_QML_PLUGIN(Tavrin_ShellPlugin)

using namespace tavrin;
using namespace tavrin::test;

namespace {

// Answers GETs from memory by path.
class MemoryHttp : public HttpClient {
 public:
  // Keyed by path alone: method, host and query are ignored, so requests that differ only in those
  // get the same bytes. A path without an entry is answered 404.
  QHash<QString, QByteArray> bodies;
  QCoro::Task<HttpResponse> send(HttpRequest request) override {
    HttpResponse r;
    const auto it = bodies.find(request.url.path());
    r.status = it == bodies.end() ? 404 : 200;
    if (it != bodies.end()) r.body = *it;
    co_return r;
  }
};

// At 2000 items the 1150-character descriptions alone make 2.3 MB of the body. Every third name
// starts with "apple tart" (667 of 2000), which is the text the search benchmark types, and every
// eleventh item is inactive.
QByteArray itemsBody(int count) {
  Json items = Json::array();
  for (int i = 0; i < count; ++i) {
    Json options = Json::array();
    for (int g = 0; g < 4; ++g) options.push_back({{"optionId", "group" + std::to_string(g)}, {"required", g == 0}});
    items.push_back({{"_id", "item" + std::to_string(i)},
                     {"name", (i % 3 ? "Flat white " : "apple tart ") + std::to_string(i)},
                     {"description", std::string(1150, 'd')},
                     {"price", 3.2 + i % 7},
                     {"takeawayPrice", 3.0},
                     {"ingredients", {"espresso", "milk", "foam"}},
                     {"options", options},
                     {"image", "https://img.example/menu/" + std::to_string(i) + ".jpg"},
                     {"isActive", i % 11 != 0}});
  }
  return QByteArray::fromStdString(items.dump());
}

// The last `today` orders carry the later date: 5000 and 800 put it on indexes 4200 to 4999, 160
// of them cancelled. BM_Today5000ReadOnWorker passes the same date to todayOf, so the two must
// change together.
QByteArray ordersBody(int count, int today) {
  Json orders = Json::array();
  for (int i = 0; i < count; ++i) {
    const bool isToday = i >= count - today;
    orders.push_back({{"_id", "o" + std::to_string(i)},
                      {"orderNumber", "POS-" + std::to_string(i)},
                      {"createdAt", isToday ? "2026-01-15T10:00:00" : "2026-01-10T10:00:00"},
                      {"status", i % 5 ? "ready" : "cancelled"},
                      {"orderType", "dine_in"},
                      {"tableNumber", std::to_string(i % 30)},
                      {"takenBy", "Sam"},
                      {"totalAmount", 12.5 + i % 9},
                      {"currency", "GBP"},
                      {"items", {{{"name", "Flat white"}, {"quantity", 2}, {"lineTotal", 6.4}}}}});
  }
  return QByteArray::fromStdString(orders.dump());
}

// Member order matters: destruction runs bottom up, so the manager session goes before the graph,
// and the graph before the clock, preferences and log it refers to. The graph's lambdas capture
// this, so a Session must stay where it was built.
struct Session {
  Session() {
    log.load();
    session = graph.newManager([] { return QStringLiteral("http://127.0.0.1:1"); }, &http);
  }
  TempDataDir data;
  FakeClock clock;
  Preferences prefs{data.prefsFile()};
  DevLog log{prefs, clock, QString()};
  MemorySecureStore secrets;
  MemoryHttp http;
  ServiceGraph graph{GraphRoots{clock, secrets, [this]() -> Preferences& { return prefs; },
                                [this]() -> DevLog& { return log; }}};
  std::unique_ptr<ManagerSession> session;
};

// Runs `load` on `view` until it has answered; the longest the UI thread was held meanwhile, in ms.
double loadWithProbe(ManagerView& view) {
  QElapsedTimer clock;
  // The clock starts just before the probe, so counting from zero makes the first gap include the
  // time view.load() itself holds the thread.
  qint64 last = 0;
  qint64 longest = 0;
  QTimer probe;
  probe.setTimerType(Qt::PreciseTimer);
  // A busy thread cannot deliver ticks, so a hold shows up as a late one: ticks at 1 ms and 9 ms
  // leave a gap of 8 ms, returned as 7.
  QObject::connect(&probe, &QTimer::timeout, [&] {
    const qint64 now = clock.nsecsElapsed();
    longest = std::max(longest, now - last);
    last = now;
  });
  bool done = false;
  // Connected before load() so that an answer arriving during the call is not missed. The lambda
  // writes to a local, so it has to be disconnected before returning, as the view lives on.
  const auto c = QObject::connect(&view, &ManagerView::loaded, [&] { done = true; });
  clock.start();
  probe.start(1);
  view.load();
  waitUntil([&] { return done; }, 60000);
  // One more tick after the answer was applied.
  const qint64 end = clock.nsecsElapsed() + 3'000'000;
  // A hold enters `longest` only at the tick that follows it, so stopping the probe at once could
  // lose the work done around `loaded`. This wait also counts towards the iteration time of the
  // load benchmarks.
  waitUntil([&] { return clock.nsecsElapsed() > end; }, 1000);
  probe.stop();
  QObject::disconnect(c);
  return std::max<double>(0, double(longest) / 1e6 - 1.0);
}

}  // namespace

static void BM_MenuItems2000Load(benchmark::State& state) {
  Session s;
  s.http.bodies.insert(QStringLiteral("/api/admin/menu/items"), itemsBody(2000));
  s.http.bodies.insert(QStringLiteral("/api/admin/menu/options"), "[]");
  MenuItemsState menu;
  menu.setSession(s.session.get());
  double gap = 0;
  // Keeps the worst hold of all iterations, not their mean.
  for (auto _ : state) gap = std::max(gap, loadWithProbe(menu));
  state.counters["items"] = menu.count();
  state.counters["body_mb"] = double(s.http.bodies.value(QStringLiteral("/api/admin/menu/items")).size()) / 1e6;
  state.counters["ui_held_ms"] = gap;
}
// The fixed count keeps that maximum comparable between runs, since more iterations mean more
// chances of a long gap.
BENCHMARK(BM_MenuItems2000Load)->Unit(benchmark::kMillisecond)->Iterations(10);

static void BM_MenuItems2000ReadOnWorker(benchmark::State& state) {
  const QByteArray body = itemsBody(2000);
  for (auto _ : state) {
    const auto json = jr::parse(std::string_view(body.constData(), size_t(body.size())));
    benchmark::DoNotOptimize(manager_rules::readItems(*json, QStringLiteral("GBP")));
  }
}
BENCHMARK(BM_MenuItems2000ReadOnWorker)->Unit(benchmark::kMillisecond)->Iterations(10);

static void BM_MenuSearchKeystroke(benchmark::State& state) {
  Session s;
  s.http.bodies.insert(QStringLiteral("/api/admin/menu/items"), itemsBody(2000));
  s.http.bodies.insert(QStringLiteral("/api/admin/menu/options"), "[]");
  MenuItemsState menu;
  menu.setSession(s.session.get());
  // Fills the list before timing starts; the returned gap is not needed here.
  loadWithProbe(menu);
  bool longer = false;
  for (auto _ : state) {
    // The text alternates so that each pass is a real change of the search, not a repeat of the
    // value already set.
    menu.setSearch(longer ? QStringLiteral("apple t") : QStringLiteral("apple "));
    longer = !longer;
  }
  state.counters["shown"] = double(menu.shown().size());
}
BENCHMARK(BM_MenuSearchKeystroke)->Unit(benchmark::kMicrosecond);

static void BM_Today5000Orders(benchmark::State& state) {
  Session s;
  s.http.bodies.insert(QStringLiteral("/api/staff/orders"), ordersBody(5000, 800));
  TodayState today;
  today.setSession(s.session.get());
  double gap = 0;
  for (auto _ : state) gap = std::max(gap, loadWithProbe(today));
  // What the screen reads once per change.
  QElapsedTimer rows;
  // Timed once, after the loop, so rows_ms is a single reading and stays out of the benchmark's
  // own time.
  rows.start();
  benchmark::DoNotOptimize(today.rows());
  state.counters["rows_ms"] = double(rows.nsecsElapsed()) / 1e6;
  state.counters["today"] = today.orders();
  state.counters["ui_held_ms"] = gap;
}
BENCHMARK(BM_Today5000Orders)->Unit(benchmark::kMillisecond)->Iterations(10);

static void BM_Today5000ReadOnWorker(benchmark::State& state) {
  const QByteArray body = ordersBody(5000, 800);
  for (auto _ : state) {
    const auto json = jr::parse(std::string_view(body.constData(), size_t(body.size())));
    benchmark::DoNotOptimize(manager_rules::todayOf(*json, QDate(2026, 1, 15), QStringLiteral("GBP")));
  }
}
BENCHMARK(BM_Today5000ReadOnWorker)->Unit(benchmark::kMillisecond)->Iterations(10);

static void BM_ConsoleOpenClose100(benchmark::State& state) {
  QQuickView view;
  view.engine()->addImportPath(QStringLiteral("qrc:/"));
  attachTestServices(*view.engine());
  auto* bench = qobject_cast<ShellBench*>(view.engine()->rootContext()->contextProperty(QStringLiteral("TestShell")).value<QObject*>());
  bench->signInManager();
  for (const char* path : {"/api/staff/orders", "/api/admin/menu/options", "/api/admin/menu/items", "/api/staff/table-defs",
                           "/api/admin/staff", "/api/admin/devices"})
    bench->answer(QStringLiteral("GET"), QString::fromLatin1(path), 200, QStringLiteral("[]"));
  view.resize(1024, 768);
  view.show();
  QQmlComponent component(view.engine());
  component.setData("import Tavrin.Manager\nManagerApp {}\n", QUrl(QStringLiteral("qrc:/bench-console.qml")));
  long afterTen = 0;
  int cycles = 0;
  for (auto _ : state) {
    for (int i = 0; i < 100; ++i) {
      std::unique_ptr<QQuickItem> app(qobject_cast<QQuickItem*>(component.create()));
      // This sets only the visual parent; the unique_ptr still owns the item and deletes it at
      // reset().
      app->setParentItem(view.contentItem());
      const int before = bench->cloud.requestCount();
      waitUntil([&] { return bench->cloud.requestCount() >= before + 6; }, 10000);
      app.reset();
      // No event loop runs between closing and the next opening, so objects released with
      // deleteLater are flushed here. Otherwise they could still be counted as resident memory.
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      // The first ten openings serve as warm-up for caches, so growth is read over the other 90: a
      // rise of 9000 KiB would mean 100 KiB per cycle.
      if (++cycles == 10) afterTen = bench::rssKiB();
    }
  }
  state.counters["rss_kib_after_10"] = double(afterTen);
  state.counters["rss_kib_after_100"] = double(bench::rssKiB());
}
// One iteration already holds the 100 cycles; a second would make rss_kib_after_100 report memory
// after 200.
BENCHMARK(BM_ConsoleOpenClose100)->Unit(benchmark::kMillisecond)->Iterations(1);
