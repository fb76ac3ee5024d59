// The till's diagnostics:
//  - the log screen's list over a device log of 1,200 lines: one change of filter (a channel and a search text)
//    worked out again; and 200 lines a second logged for three seconds with the screen open on a till (the
//    longest the UI thread was held, by a 1 ms probe timer, and the longest between two frames drawn);
//  - the Cold tab with 200 sensors of 288 readings each: the answer decoded and read (the worker's part), the UI
//    thread's part of taking it (leaving out what this device heard, the tiles' list and the banner), a whole read
//    against a loopback cloud (the longest the UI thread was held), and the tab's first frame with every graph in
//    view painted;
//  - the test receipt drawn at 576 dots (median).
#include "core/platform/dev_log.h"
#include "printing/escpos.h"
#include "qml_test_services.h"
#include "roles/terminal/diagnostics/cold_checks_state.h"
#include "roles/terminal/diagnostics/cold_rules.h"
#include "roles/terminal/diagnostics/cold_sensor_model.h"
#include "roles/terminal/diagnostics/dev_log_model.h"
#include "roles/terminal/diagnostics/printer_rules.h"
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
#include <memory>
#include <vector>

Q_IMPORT_QML_PLUGIN(Tavrin_CorePlugin)
Q_IMPORT_QML_PLUGIN(Tavrin_ShellPlugin)
Q_IMPORT_QML_PLUGIN(Tavrin_DiagnosticsPlugin)

using namespace tavrin;
using namespace tavrin::test;

namespace {

const char* const kChannels[] = {"till", "net", "lan", "order", "sync", "print", "device", "hub"};

void fillLog(DevLog& log, int lines) {
  for (int i = 0; i < lines; ++i)
    log.add(QString::fromLatin1(kChannels[i % 8]),
            QStringLiteral("line %1: the hub link answered the order %2 from Screen %3").arg(i).arg(i * 7).arg(i % 13),
            i % 3 ? std::optional<QString>(QStringLiteral("detail %1").arg(i)) : std::nullopt,
            i % 17 ? LogLevel::info : LogLevel::warn);
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0.0 : v[v.size() / 2];
}
double most(const std::vector<double>& v) { return v.empty() ? 0.0 : *std::max_element(v.begin(), v.end()); }

// The items shown under `item` whose name begins with `prefix`.
int countShown(QQuickItem* item, const QString& prefix) {
  if (!item || !item->isVisible()) return 0;
  int n = item->objectName().startsWith(prefix) ? 1 : 0;
  for (QQuickItem* child : item->childItems()) n += countShown(child, prefix);
  return n;
}

Json coldAnswer(int sensors, int readings) {
  Json list = Json::array();
  const QString at = QDateTime::currentDateTime().addSecs(-120).toString(Qt::ISODate);
  for (int i = 0; i < sensors; ++i) {
    Json history = Json::array();
    for (int r = 0; r < readings; ++r) history.push_back(3.0 + 0.01 * ((r * 37 + i) % 200));
    list.push_back({{"mac", "aa:bb:cc:dd:" + std::to_string(i)},
                    {"name", "Fridge " + std::to_string(sensors - i)},
                    {"kind", i % 4 ? "fridge" : "freezer"},
                    {"temperature", i % 4 ? 3.5 : -18.0},
                    {"humidity", 40},
                    {"battery", 80},
                    {"state", i % 9 ? "ok" : "warn"},
                    {"history", history},
                    {"at", at.toStdString()}});
  }
  return Json{{"configured", true}, {"sensors", list}};
}

}  // namespace

static void BM_LogRefilterOf1200Lines(benchmark::State& state) {
  TempDataDir data;
  FakeClock clock;
  Preferences prefs(data.prefsFile());
  DevLog log(prefs, clock, QString());
  fillLog(log, DevLog::kRingSize);
  DevLogModel model(log);
  const std::pair<const char*, const char*> filters[] = {
      {"lan", "HUB"}, {"all", "order 7"}, {"print", ""}, {"all", "screen 1"}, {"all", ""}, {"net", "answered"}};
  std::size_t i = 0;
  std::vector<double> times;
  std::vector<std::vector<double>> byFilter(std::size(filters));
  int shown = 0;
  for (auto _ : state) {
    const std::size_t f = i++ % std::size(filters);
    const auto& [channel, query] = filters[f];
    QElapsedTimer t;
    t.start();
    model.setFilter(QString::fromLatin1(channel), QString::fromLatin1(query));
    times.push_back(double(t.nsecsElapsed()) / 1e6);
    byFilter[f].push_back(times.back());
    shown = std::max(shown, model.count());
  }
  // The slowest kind of filter, by its median.
  double slowest = 0;
  for (const auto& v : byFilter) slowest = std::max(slowest, median(v));
  state.counters["refilter_ms_slowest_filter_p50"] = slowest;
  std::vector<double> sorted = times;
  std::sort(sorted.begin(), sorted.end());
  state.counters["refilter_ms_p50"] = median(times);
  state.counters["refilter_ms_p99"] = sorted[sorted.size() * 99 / 100];
  state.counters["refilter_ms_max"] = most(times);
  state.counters["log_lines"] = model.total();
}
BENCHMARK(BM_LogRefilterOf1200Lines)->Unit(benchmark::kMicrosecond)->Iterations(600);

static void BM_LogScreenWith200LinesASecond(benchmark::State& state) {
  TillOnScreen t;
  fillLog(*t.shell->log, DevLog::kRingSize);
  std::vector<double> perLine, frames;
  double held = 0;
  int rows = 0;
  for (auto _ : state) {
    std::unique_ptr<QObject> screen =
        t.screen(QStringLiteral("qrc:/Tavrin/Diagnostics/DevLogScreen.qml"), {{"app", QVariant::fromValue<QObject*>(t.app)}});
    QElapsedTimer since;
    since.start();
    t.untilDrawn(since);
    // Each frame's own work on the UI thread: from the scene's synchronising to the frame handed over.
    QElapsedTimer frame;
    const auto began = QObject::connect(&t.view, &QQuickWindow::beforeSynchronizing, &t.view,
                                        [&] { frame.start(); }, Qt::DirectConnection);
    const auto ended = QObject::connect(&t.view, &QQuickWindow::frameSwapped, [&] {
      if (frame.isValid()) frames.push_back(double(frame.nsecsElapsed()) / 1e6);
    });
    // Three seconds of 200 lines a second, each a turn of its own: the line logged, the list and its rows told.
    int logged = 0;
    QTimer feeder;
    feeder.setTimerType(Qt::PreciseTimer);
    QObject::connect(&feeder, &QTimer::timeout, [&] {
      QElapsedTimer line;
      line.start();
      t.shell->log->add(QStringLiteral("order"), QStringLiteral("order #%1 sent to the hub").arg(logged));
      perLine.push_back(double(line.nsecsElapsed()) / 1e6);
      ++logged;
    });
    UiProbe probe;
    feeder.start(5);
    waitUntil([&] { return logged >= 600; }, 20000);
    feeder.stop();
    rows = countShown(qobject_cast<QQuickItem*>(screen.get()), QStringLiteral("devLog.row_"));
    held = std::max(held, probe.heldMs());
    QObject::disconnect(began);
    QObject::disconnect(ended);
  }
  std::vector<double> sorted = frames;
  std::sort(sorted.begin(), sorted.end());
  state.counters["line_ms_p50"] = median(perLine);
  state.counters["line_ms_max"] = most(perLine);
  state.counters["frame_ms_p50"] = median(frames);
  state.counters["frame_ms_p99"] = sorted.empty() ? 0.0 : sorted[sorted.size() * 99 / 100];
  state.counters["frame_ms_max"] = most(frames);
  state.counters["frames"] = double(frames.size());
  state.counters["ui_held_ms_max"] = held;
  state.counters["rows_made"] = rows;
}
BENCHMARK(BM_LogScreenWith200LinesASecond)->Unit(benchmark::kMillisecond)->Iterations(3);

static void BM_ColdAnswerOf200SensorsRead(benchmark::State& state) {
  const std::string body = coldAnswer(200, 288).dump();
  std::vector<double> worker, ui;
  for (auto _ : state) {
    QElapsedTimer t;
    t.start();
    const auto json = jr::parse(body, jr::kPeerLimits);
    cold_rules::ColdAnswer answer = cold_rules::answerFrom(*json);
    worker.push_back(double(t.nsecsElapsed()) / 1e6);
    // What the UI thread does with it: the sensors heard here left out, the tiles' list, the banner.
    ColdSensorModel model;
    QElapsedTimer u;
    u.start();
    model.set(cold_rules::withoutHeard(std::move(answer.sensors), {}), QDateTime::currentDateTime());
    int out = 0;
    for (const auto& s : model.sensors()) out += s.bad();
    benchmark::DoNotOptimize(cold_rules::banner(out, 0));
    ui.push_back(double(u.nsecsElapsed()) / 1e6);
  }
  state.counters["answer_kb"] = double(body.size()) / 1024;
  state.counters["decode_and_read_ms_p50"] = median(worker);
  state.counters["ui_part_ms_p50"] = median(ui);
  state.counters["ui_part_ms_max"] = most(ui);
}
BENCHMARK(BM_ColdAnswerOf200SensorsRead)->Unit(benchmark::kMillisecond)->Iterations(20);

static void BM_ColdTabReadAndPainted(benchmark::State& state) {
  TillOnScreen t;
  t.view.resize(1920, 1080);
  const Json answer = coldAnswer(200, 288);
  t.shell->answer("GET", "/api/device/sensors", 200, QString::fromStdString(answer.dump()));
  std::vector<cold_rules::ColdSensor> sensors = cold_rules::answerFrom(answer).sensors;
  std::vector<double> update, drawn, read;
  double held = 0;
  int tiles = 0;
  for (auto _ : state) {
    auto cold = std::make_unique<ColdChecksState>(*t.app->diagnostics());
    std::unique_ptr<QObject> screen = t.screen(QStringLiteral("qrc:/Tavrin/Diagnostics/ChecksScreen.qml"),
                                               {{"app", QVariant::fromValue<QObject*>(t.app)},
                                                {"tabState", QVariant::fromValue<QObject*>(cold.get())}});
    waitUntil([&] { return !cold->waiting(); }, 20000);  // the read the opening started
    QElapsedTimer since;
    since.start();
    t.untilDrawn(since);
    // A whole read against the loopback cloud (which answers on this thread too), with the probe on.
    {
      UiProbe probe;
      QElapsedTimer r;
      r.start();
      await(cold->loadNow());
      read.push_back(double(r.nsecsElapsed()) / 1e6);
      held = std::max(held, probe.heldMs());
    }
    // The UI thread's part of taking a read: the tiles' list replaced (the rows in view told at once), then the
    // frame with every graph in view painted.
    for (int pass = 0; pass < 4; ++pass) {
      std::vector<cold_rules::ColdSensor> next = sensors;
      for (auto& s : next) s.history.back() += 0.1 * (pass + 1);  // every graph changes
      QElapsedTimer u;
      u.start();
      cold->sensors().set(std::move(next), QDateTime::currentDateTime());
      QCoreApplication::sendPostedEvents();
      update.push_back(double(u.nsecsElapsed()) / 1e6);
      drawn.push_back(t.untilDrawn(u));
    }
    tiles = countShown(qobject_cast<QQuickItem*>(screen.get()), QStringLiteral("cold.tile_"));
    screen.reset();
    cold.reset();
  }
  state.counters["update_ms_p50"] = median(update);
  state.counters["update_ms_max"] = most(update);
  state.counters["update_and_paint_ms_p50"] = median(drawn);
  state.counters["update_and_paint_ms_max"] = most(drawn);
  state.counters["tiles_made"] = tiles;
  state.counters["whole_read_ms_p50"] = median(read);
  state.counters["whole_read_ui_held_ms"] = held;
}
BENCHMARK(BM_ColdTabReadAndPainted)->Unit(benchmark::kMillisecond)->Iterations(5);

static void BM_TestReceiptAt576Dots(benchmark::State& state) {
  printer_rules::TestFacts facts;
  facts.branch = QStringLiteral("The Crown");
  facts.device = QStringLiteral("Front till");
  facts.printer = QStringLiteral("Printer on Till 2");
  facts.address = QStringLiteral("192.168.1.50:9100");
  facts.at = QDateTime(QDate(2026, 3, 7), QTime(14, 5));
  std::vector<double> times;
  qsizetype bytes = 0;
  for (auto _ : state) {
    QElapsedTimer t;
    t.start();
    const QByteArray raster = EscPos::render(printer_rules::testReceipt(facts), 576, 0);
    times.push_back(double(t.nsecsElapsed()) / 1e6);
    bytes = raster.size();
  }
  state.counters["render_ms_p50"] = median(times);
  state.counters["bytes"] = double(bytes);
}
BENCHMARK(BM_TestReceiptAt576Dots)->Unit(benchmark::kMillisecond)->Iterations(30);
