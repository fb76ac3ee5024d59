// The till's settings:
//  - the settings screen over a till with a roster of 200, 60 screens reported by the hub and 2,000 orders in the
//    feed (each screen's order count): the UI thread's part of opening it (made, laid out) and the time until its
//    first frame is drawn, then the same for each switch to another section;
//  - a run of 200 new tables against a fake cloud on loopback that answers each in 5 ms: the whole run and the
//    longest the UI thread was held meanwhile (a 1 ms probe timer's largest gap, less the 1 ms).
#include "core/platform/dev_log.h"
#include "feed/terminal_state.h"
#include "qml_test_services.h"
#include "roles/terminal/settings/floor_settings_state.h"
#include "roles/terminal/terminal_role_app.h"
#include "support/await.h"
#include "support/shell/shell_bench.h"
#include "till_bench.h"
#include "bench_till_screen.h"
#include "ui/qml_services.h"

#include <QElapsedTimer>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

Q_IMPORT_QML_PLUGIN(Tavrin_CorePlugin)
Q_IMPORT_QML_PLUGIN(Tavrin_ShellPlugin)
Q_IMPORT_QML_PLUGIN(Tavrin_SettingsPlugin)

using namespace tavrin;
using namespace tavrin::test;

namespace {

// The roster is the load here and the menu is a single item in a single category. Every tenth
// member is a manager: with 200, members 0, 10 and so on to 190, which makes 20.
QVariantMap menuWithStaff(int staff) {
  QVariantList people;
  for (int i = 0; i < staff; ++i)
    people << QVariantMap{{"_id", QStringLiteral("s%1").arg(i)},
                          {"name", QStringLiteral("Member %1").arg(i)},
                          {"role", i % 10 ? "staff" : "manager"}};
  const QVariantMap item{{"_id", "i1"}, {"name", "Pie"}, {"price", 4}, {"categoryId", "c1"}};
  const QVariantMap category{{"_id", "c1"}, {"name", "Mains"}};
  return {{"menuVersion", "v1"},
          {"menu", QVariantMap{{"categories", QVariantList{category}}, {"items", QVariantList{item}}}},
          {"staff", people}};
}

// A till over the shell's bench with the roster, the hub's screens and the feed's orders in.
struct TillWithSettings : TillOnScreen {
  TillWithSettings() {
    till->offerMenu(menuWithStaff(200));
    Json screens = Json::array();
    // These names carry outer blanks and a capital, while the orders below say "screen 7" for "
    // Screen 7 ", so the two match only where case and outer blanks are ignored. The 2,000 orders
    // go round the 60 names: screens 0 to 19 get 34 each, the others 33.
    for (int i = 0; i < 60; ++i)
      screens.push_back({{"name", " Screen " + std::to_string(i) + " "}, {"role", i % 2 ? "kitchen" : "pos"},
                         {"station", "grill"}});
    app->feed()->onHubMessage(Json{{"type", "room"}, {"screens", screens}});
    QList<Order> orders;
    const QString today = QDateTime::currentDateTime().toString(Qt::ISODate);
    for (int i = 0; i < 2000; ++i)
      orders << Order::fromJson(Json{{"_id", "o" + std::to_string(i)},
                                     {"clientOrderId", "c" + std::to_string(i)},
                                     {"status", "received"},
                                     {"createdAt", today.toStdString()},
                                     {"deviceName", "screen " + std::to_string(i % 60)},
                                     {"items", Json::array()}});
    // Waited for here, so that the feed has taken the orders before a benchmark starts its clocks.
    await(app->feed()->applyOrders(orders));
  }
};

}  // namespace

static void BM_SettingsOpenAndSectionSwitches(benchmark::State& state) {
  TillWithSettings t;
  std::vector<double> opening, openFrame, switching, switchFrame;
  for (auto _ : state) {
    // A qrc file is loaded synchronously by this constructor, before the clock starts, so the
    // opening times cover making the screen but not compiling its QML.
    QQmlComponent component(t.view.engine(), QUrl(QStringLiteral("qrc:/Tavrin/Settings/SettingsScreen.qml")));
    QElapsedTimer clock;
    clock.start();
    QVariantMap props{{"app", QVariant::fromValue<QObject*>(t.app)}};
    std::unique_ptr<QObject> made(component.createWithInitialProperties(props));
    auto* screen = qobject_cast<QQuickItem*>(made.get());
    // Gives the item a place in the window's scene, without which it would not be drawn. Ownership
    // stays with `made`, which deletes the screen at the end of each iteration.
    screen->setParentItem(t.view.contentItem());
    screen->setSize(t.view.size());
    screen->polish();
    // Delivers what was posted while the screen was made, so that this work counts as part of the
    // opening and is not left for the frame.
    QCoreApplication::sendPostedEvents();
    opening.push_back(double(clock.nsecsElapsed()) / 1e6);
    // The clock is not restarted, so the frame's time includes the opening measured above.
    openFrame.push_back(t.untilDrawn(clock));
    QObject* settings = screen->property("settings").value<QObject*>();
    // No section follows itself, so each step after the first is a real change. Ten iterations
    // give 60 switches against 10 openings.
    for (int section : {1, 2, 3, 4, 5, 0}) {
      QElapsedTimer s;
      s.start();
      settings->setProperty("section", section);
      QCoreApplication::sendPostedEvents();
      switching.push_back(double(s.nsecsElapsed()) / 1e6);
      switchFrame.push_back(t.untilDrawn(s));
    }
  }
  // Takes a copy because sorting reorders it. An even count gives the upper of the two middle
  // values: of 10 openings the sixth smallest, of 60 switches the 31st.
  auto median = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
  };
  auto most = [](const std::vector<double>& v) { return v.empty() ? 0.0 : *std::max_element(v.begin(), v.end()); };
  state.counters["open_ui_ms"] = median(opening);
  state.counters["open_first_frame_ms"] = median(openFrame);
  state.counters["switch_ui_ms_p50"] = median(switching);
  state.counters["switch_ui_ms_max"] = most(switching);
  state.counters["switch_frame_ms_p50"] = median(switchFrame);
  state.counters["switch_frame_ms_max"] = most(switchFrame);
  // Shows how many orders the feed really held, without which the times could not be compared
  // between runs.
  state.counters["feed_orders"] = double(t.app->feed()->orderCount());
}
BENCHMARK(BM_SettingsOpenAndSectionSwitches)->Unit(benchmark::kMillisecond)->Iterations(10);

namespace {

// The run dialog answered at once with "1" to "200".
class RunAsks : public SettingsAsks {
 public:
  // Apart from `addTables`, the questions come back empty or refused. None of these coroutines
  // awaits anything, so no time spent in a dialog enters the run.
  QCoro::Task<std::optional<int>> choose(QString, QVariantList) override { co_return std::nullopt; }
  QCoro::Task<std::optional<PinChangeAnswer>> changePin(QString, int) override { co_return std::nullopt; }
  QCoro::Task<std::optional<QString>> sensorKey() override { co_return std::nullopt; }
  QCoro::Task<std::optional<QString>> text(QString, QString, QString) override { co_return std::nullopt; }
  QCoro::Task<std::optional<TableEditAnswer>> editTable(QVariantMap, QStringList) override { co_return std::nullopt; }
  QCoro::Task<std::optional<TableRunAnswer>> addTables(QStringList) override {
    co_return TableRunAnswer{QStringLiteral("1"), QStringLiteral("200"), QStringLiteral("4"), QString()};
  }
  QCoro::Task<std::optional<NewPersonAnswer>> addPerson(QString, QString) override { co_return std::nullopt; }
  QCoro::Task<bool> confirm(QString, QString, QString) override { co_return false; }
  QCoro::Task<bool> confirmUnpair() override { co_return false; }
  QCoro::Task<> managerSignIn() override { co_return; }
  QCoro::Task<bool> askManager(QString) override { co_return false; }
  QCoro::Task<std::optional<QString>> managerPin(StaffMember, std::function<void(const QString&)>) override {
    co_return std::nullopt;
  }
  QCoro::Task<> managerMode() override { co_return; }
  QCoro::Task<TerminalPick> pickTerminal(TerminalPicker*) override { co_return TerminalPick::none(); }
  QCoro::Task<> cardMachine() override { co_return; }
};

}  // namespace

static void BM_RunOf200Tables(benchmark::State& state) {
  ShellBench bench;
  bench.load();
  bench.pairAs(QStringLiteral("pos"));
  bench.signInManager();
  // The delay gives a yardstick: 200 posts sent strictly one after another would need at least 200
  // x 5 ms = 1 s, so a shorter run means that posts overlapped.
  bench.cloud.respond("POST", "/api/staff/table-defs", ScriptedResponse::json({{"ok", true}}).delay(5));
  // The list stays empty whatever was posted, so the tables of one iteration are not there to
  // clash with the same names in the next.
  bench.cloud.respond("GET", "/api/device/table-defs", ScriptedResponse::json(Json::array()));
  auto services = std::make_shared<SettingsServices>(*bench.session, bench.graph.http, *bench.log, *bench.prefs,
                                                     bench.clock);
  services->manager = bench.manager.get();
  RunAsks asks;
  double longest = 0;
  double total = 0;
  int posted = 0;
  for (auto _ : state) {
    FloorSettingsState floor;
    floor.attach(services, &asks);
    // The first load must be over before the clock starts, or it would count towards the run.
    waitUntil([&] { return !floor.loading(); }, 10000);
    // The cloud's record of requests grows over all iterations, so only the difference belongs to
    // this one: 600 after the third run less 400 before it is 200. The counter keeps the last
    // iteration's figure.
    const int before = int(bench.cloud.requestsTo("POST", "/api/staff/table-defs").size());
    QElapsedTimer clock;
    clock.start();
    double held = 0;
    {
      // The probe lives only in this block, so neither the load before it nor the counting after
      // it is taken for a hold. Its reading is copied out before it goes.
      UiProbe probe;
      await(floor.addTablesNow());
      held = probe.heldMs();
    }
    // Keeps the slowest run and not a sum: runs of 1,100, 1,200 and 1,050 ms report 1,200.
    total = std::max(total, double(clock.nsecsElapsed()) / 1e6);
    longest = std::max(longest, held);
    posted = int(bench.cloud.requestsTo("POST", "/api/staff/table-defs").size()) - before;
  }
  state.counters["tables_posted"] = posted;
  state.counters["run_ms_max"] = total;
  state.counters["ui_held_ms"] = longest;
}
// The library's own time per iteration also includes the load before the run, so `run_ms_max` is
// the figure for the run itself.
BENCHMARK(BM_RunOf200Tables)->Unit(benchmark::kMillisecond)->Iterations(3);
