// The order-status board and signage:
//  - the board's state (`CdState`) taking a hub list of 1,000 orders: into an empty board, and onto a board that
//    holds them with 150 of them moved on (the UI thread's whole part: the frame's orders read, the merge, the 45 s
//    and 4 h rules, the two lists, the fresh marks, the on-screen text and the two column models); the same with
//    the board's rules alone; and the device API's answer of 1,000 orders read as the worker reads it;
//  - the notifications over 100 identical polls of the device API's 1,000-order list (0 after the first), with the
//    time of each poll (request over loopback, the read on a worker, the merge) and the longest the UI thread was
//    held (a 1 ms probe timer);
//  - a 24-hour soak on the fake clock: an order every 30 s moving through the kitchen, the hub's list every 10 s to
//    the board, the kitchen display's rebuild every 15 s over the feed's last 8 hours with its cancelled tickets met
//    and pulled, signage's call polled every 10 s over loopback with a new call every 2 minutes: resident memory
//    at 1, 9 (the feed's 8 hours full), 16 and 24 hours (the fake device API's record of requests let go every
//    hour), and the sets that must stay flat (the kitchen's cancelled tickets met and pulled,
//    the board's fresh timers, signage's signatures seen), their largest in the first and in the last 6 hours;
//  - frames at 1920 x 1080 offscreen, stepped 16 ms at a time by an animation driver of the benchmark's own (so
//    every animation frame is drawn, however slow the machine): the board's 350 ms hero animation as a new number
//    becomes ready (20 times), and signage's 900 ms cross-fade from one dish advert to the next under a pulsing call
//    card (10 times): each frame's work (the animation step, then polish, synchronisation and drawing, from the
//    window's update request to the frame swapped), p50, p99 and worst, and apart the first frame after each change
//    and the animation's frames after it. The basic render loop draws on the UI thread, so each frame's work is all
//    on it.
#include "bench_memory.h"
#include "qml_test_services.h"
#include "ui_probe.h"
#include "core/platform/preferences.h"
#include "roles/kds/rules/kds_rules.h"
#include "roles/signage/signage_role_app.h"
#include "roles/status_board/board_role_app.h"
#include "support/await.h"
#include "support/shell/shell_bench.h"
#include "support/test_env.h"

#include "stepped_frames.h"

#include <QAnimationDriver>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QSGRendererInterface>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

Q_IMPORT_QML_PLUGIN(Tavrin_CorePlugin)
Q_IMPORT_QML_PLUGIN(Tavrin_ShellPlugin)
Q_IMPORT_QML_PLUGIN(Tavrin_ScreensPlugin)
Q_IMPORT_QML_PLUGIN(Tavrin_SolinPlugin)
Q_IMPORT_QML_PLUGIN(Tavrin_StatusBoardPlugin)
Q_IMPORT_QML_PLUGIN(Tavrin_SignagePlugin)

using namespace tavrin;
using namespace tavrin::test;
using namespace tavrin::bench;

namespace {


const QDateTime kNoon(QDate(2026, 3, 2), QTime(12, 0));

QString iso(const QDateTime& t) { return t.toString(Qt::ISODate); }

// Order `i` of a busy board: its call number, a status spread over the kitchen's steps, created in the last 2 h.
Json boardOrder(int i, const QDateTime& now, int moved = 0) {
  static const char* const kSteps[] = {"received", "accepted", "preparing", "ready", "ready"};
  const char* status = kSteps[(i + moved) % 5];
  const QDateTime created = now.addSecs(-((i * 7) % 7200));
  Json o{{"_id", "id-" + std::to_string(i)},
         {"orderNumber", "CROW-" + std::to_string(100 + i)},
         {"status", status},
         {"createdAt", jr::ss(iso(created))}};
  if (std::string(status) == "ready") o["readyAt"] = jr::ss(iso(created.addSecs(600)));
  return o;
}

// The hub's list of `n` orders; with `moved`, 150 of them a step further on (50 of those delivered).
Json hubList(int n, const QDateTime& now, bool moved) {
  Json list = Json::array();
  for (int i = 0; i < n; ++i) {
    Json o = boardOrder(i, now);
    if (moved && i % 20 < 3) o["status"] = i % 20 == 0 ? "delivered" : "ready";
    list.push_back(std::move(o));
  }
  return Json{{"type", "orders"}, {"orders", list}};
}

// The shell's bench (a device session over a fake cloud on 127.0.0.1, the role gate) with the board and signage
// role apps registered, and a window at 1920 x 1080 to show their pages in.
struct Screens {
  QQuickView view;
  ShellBench* shell = nullptr;
  std::unique_ptr<QQuickItem> page;

  Screens() {
    view.engine()->addImportPath(QStringLiteral("qrc:/"));
    attachTestServices(*view.engine());
    shell = qobject_cast<ShellBench*>(
        view.engine()->rootContext()->contextProperty(QStringLiteral("TestShell")).value<QObject*>());
    shell->clock.set(kNoon);
    registerBoardRoleApp(shell->roleApps, [this](DeviceSession&) {
      return BoardRoleServices{shell->graph.http, shell->clock, *shell->log, nullptr, &shell->graph.channels,
                               boardTimings()};
    });
    SignageOptions so;
    so.bootstrapEveryMs = 3'600'000;  // the benchmark asks itself
    so.callsEveryMs = 3'600'000;
    registerSignageRoleApp(shell->roleApps, [this](DeviceSession&) {
      return SignageServices{*shell->prefs, *shell->log, shell->clock, shell->graph.http, nullptr,
                             &shell->graph.channels, nullptr};
    }, so);
    shell->gate->start();
  }
  ~Screens() { page.reset(); }

  static CdTimings boardTimings() {
    CdTimings t;
    t.pollMs = 3'600'000;  // the benchmark polls itself
    t.connectedPollMs = 3'600'000;
    t.listenBeacon = false;
    t.hub.beaconPort = 0;
    return t;
  }
  BoardRoleApp* board() const { return qobject_cast<BoardRoleApp*>(shell->gate->app()); }
  SignageRoleApp* signage() const { return qobject_cast<SignageRoleApp*>(shell->gate->app()); }

  // The role app's page over `app`, filling the window.
  bool show(const char* address, QObject* app) {
    QQmlComponent component(view.engine(), QUrl(QString::fromLatin1(address)));
    page.reset(qobject_cast<QQuickItem*>(
        component.createWithInitialProperties({{"app", QVariant::fromValue<QObject*>(app)}})));
    if (!page) return false;
    view.setContent(QUrl(), nullptr, page.get());
    view.resize(1920, 1080);
    page->setSize(QSizeF(1920, 1080));
    view.show();
    return true;
  }
  QQuickItem* find(const QString& name) const { return findIn(view.contentItem(), name); }
  static QQuickItem* findIn(QQuickItem* item, const QString& name) {
    if (!item) return nullptr;
    if (item->objectName() == name) return item;
    for (QQuickItem* child : item->childItems())
      if (QQuickItem* found = findIn(child, name)) return found;
    return nullptr;
  }
};

// Every frame, and apart the first frame after each change (which makes what the change brought: a chip, a
// picture's layer) and the frames of the animation after it.
void frameCounters(benchmark::State& state, const std::vector<double>& frames, int perChange, QQuickWindow& window) {
  std::vector<double> firsts, rest;
  for (std::size_t i = 0; i < frames.size(); ++i) (i % std::size_t(perChange) == 0 ? firsts : rest).push_back(frames[i]);
  state.counters["first_frame_ms_p50"] = percentile(firsts, 0.50);
  state.counters["first_frame_ms_worst"] = worst(firsts);
  state.counters["animation_frame_ms_p50"] = percentile(rest, 0.50);
  state.counters["animation_frame_ms_p99"] = percentile(rest, 0.99);
  state.counters["animation_frame_ms_worst"] = worst(rest);
  bench::frameCounters(state, frames, window);
}

// A full-screen picture of its own for each advert, as a camera would give it.
QString writePicture(const QTemporaryDir& dir, int i) {
  QImage image(1920, 1080, QImage::Format_RGB32);
  QPainter painter(&image);
  QLinearGradient g(0, 0, 1920, 1080);
  g.setColorAt(0, QColor::fromHsv((i * 97) % 360, 180, 200));
  g.setColorAt(1, QColor::fromHsv((i * 97 + 140) % 360, 200, 90));
  painter.fillRect(image.rect(), g);
  for (int k = 0; k < 40; ++k)
    painter.fillRect(QRect((k * 211 + i * 37) % 1800, (k * 131) % 1000, 120, 80), QColor::fromHsv((k * 23) % 360, 90, 240));
  painter.end();
  const QString path = dir.filePath(QStringLiteral("advert-%1.png").arg(i));
  image.save(path);
  return QUrl::fromLocalFile(path).toString();
}

// --- the board's state -------------------------------------------------------------------------------------------

void BM_CdMergeAndRegroup1000(benchmark::State& state) {
  Screens s;
  const Json first = hubList(1000, kNoon, false);
  const Json moved = hubList(1000, kNoon, true);
  std::vector<double> intoEmpty, onto;
  int told = 0;
  std::size_t preparing = 0, ready = 0;
  for (auto _ : state) {
    CdState board(CdServices{s.shell->graph.http, s.shell->clock, *s.shell->log, nullptr, nullptr},
                  Screens::boardTimings());
    QObject::connect(&board, &CdState::changed, [&] { ++told; });
    QElapsedTimer t;
    t.start();
    board.onHubMessage(first);
    intoEmpty.push_back(msSince(t));
    t.start();
    board.onHubMessage(moved);
    onto.push_back(msSince(t));
    preparing = board.preparing().size();
    ready = board.ready().size();
    board.dispose();
  }
  state.counters["into_empty_ms_p50"] = percentile(intoEmpty, 0.5);
  state.counters["onto_1000_ms_p50"] = percentile(onto, 0.5);
  state.counters["onto_1000_ms_worst"] = worst(onto);
  state.counters["preparing"] = double(preparing);
  state.counters["ready"] = double(ready);
  state.counters["told_per_iteration"] = double(told) / double(state.iterations());
}
BENCHMARK(BM_CdMergeAndRegroup1000)->Unit(benchmark::kMillisecond)->Iterations(30);

// The board's rules alone over the same lists, already read.
void BM_BoardRulesMergeAndGroup1000(benchmark::State& state) {
  const std::vector<BoardOrder> first = *board::readHubOrders(hubList(1000, kNoon, false));
  const std::vector<BoardOrder> moved = *board::readHubOrders(hubList(1000, kNoon, true));
  for (auto _ : state) {
    board::OrderTable table;
    QSet<QString> known;
    bool primed = false;
    for (const auto* list : {&first, &moved}) {
      QSet<QString> seen;
      board::merge(table, *list, seen);
      board::dropAbsent(table, seen, kNoon);
      board::pruneOld(table, kNoon);
      const board::Groups groups = board::group(table);
      const QStringList fresh = board::freshlyReady(groups.ready, known, primed);
      known = board::callNumbers(groups.ready);
      primed = true;
      benchmark::DoNotOptimize(board::onScreen(groups.preparing, groups.ready, QSet<QString>(fresh.begin(), fresh.end())));
    }
  }
}
BENCHMARK(BM_BoardRulesMergeAndGroup1000)->Unit(benchmark::kMillisecond);

// The device API's answer of 1,000 orders, read as the worker reads it.
void BM_BoardListRead1000(benchmark::State& state) {
  const QByteArray body = QByteArray::fromStdString(hubList(1000, kNoon, false)["orders"].dump());
  for (auto _ : state) benchmark::DoNotOptimize(board::readList(body));
  state.counters["body_kib"] = double(body.size()) / 1024.0;
}
BENCHMARK(BM_BoardListRead1000)->Unit(benchmark::kMillisecond);

// 100 identical polls of the device API's 1,000-order list: what the board tells its listeners after the first.
void BM_CdHundredIdenticalPolls(benchmark::State& state) {
  Screens s;
  const QString list = QString::fromStdString(hubList(1000, kNoon, false)["orders"].dump());
  s.shell->answer("GET", "/api/device/orders", 200, list);
  if (!s.shell->pairAs(QStringLiteral("status-board")) || !waitUntil([&] { return s.board() && s.board()->board(); })) {
    state.SkipWithError("the board did not start");
    return;
  }
  CdState& board = *s.board()->board();
  waitUntil([&] { return !board.busy() && !board.orders().empty(); }, 10000);
  int told = 0;
  QObject::connect(&board, &CdState::changed, [&] { ++told; });
  std::vector<double> polls;
  double held = 0;
  for (auto _ : state) {
    told = 0;
    UiProbe probe;
    for (int i = 0; i < 100; ++i) {
      QElapsedTimer t;
      t.start();
      await(board.refresh());
      polls.push_back(msSince(t));
    }
    held = std::max(held, probe.heldMs());
  }
  state.counters["told_after_first"] = double(told);
  state.counters["poll_ms_p50"] = percentile(polls, 0.5);
  state.counters["poll_ms_p99"] = percentile(polls, 0.99);
  state.counters["ui_held_ms_max"] = held;
  state.counters["orders"] = double(board.orders().size());
}
BENCHMARK(BM_CdHundredIdenticalPolls)->Unit(benchmark::kMillisecond)->Iterations(1);

// --- 24 hours on the fake clock ----------------------------------------------------------------------------------

void BM_TwentyFourHourSoak(benchmark::State& state) {
  Screens s;
  Json noCall{{"mine", nullptr}};
  s.shell->answer("GET", "/api/device/bootstrap", 200, R"({"branch":{"name":"The Crown"},"menu":{"items":[]}})");
  s.shell->answer("GET", "/api/device/signage-board", 200, QString::fromStdString(noCall.dump()));
  if (!s.shell->pairAs(QStringLiteral("signage")) || !waitUntil([&] { return s.signage() && s.signage()->state(); })) {
    state.SkipWithError("signage did not start");
    return;
  }
  SignageState& signage = *s.signage()->state();
  CdTimings bt = Screens::boardTimings();
  bt.freshMs = 0;  // a fresh mark ends at the next turn of the loop: the day's 15 s pass between two steps
  CdState board(CdServices{s.shell->graph.http, s.shell->clock, *s.shell->log, nullptr, nullptr}, bt);
  kds::CancelledTickets tickets;
  kds::ShowRules rules;
  rules.station = QStringLiteral("grill");

  struct Flat {
    qsizetype cancelSeen = 0, cleared = 0, seenCalls = 0;
    int freshTimers = 0;
  } firstSix, lastSix;
  long rssStart = 0, rssHour = 0, rssNine = 0, rssSixteen = 0, rssEnd = 0;
  int polls = 0;
  for (auto _ : state) {
    s.shell->clock.set(kNoon);
    rssStart = bench::rssKiB();
    QList<Order> feed;  // the kitchen feed's last 8 hours
    const int steps = 24 * 360;  // every 10 s
    for (int step = 0; step < steps; ++step) {
      const QDateTime now = s.shell->clock.now();
      // A new order every 30 s; each moves on with the minutes: preparing at 2, ready at 8, collected at 12; one in
      // ten is cancelled at 5.
      if (step % 3 == 0) {
        Order o;
        const int n = step / 3;
        o.id = QStringLiteral("o-%1").arg(n);
        o.orderNumber = QStringLiteral("CROW-%1").arg(n % 999 + 1);
        o.status = QStringLiteral("received");
        o.createdAt = now;
        OrderItem line;
        line.name = QStringLiteral("Burger");
        line.quantity = 1;
        line.station = QStringLiteral("grill");
        o.items << line;
        feed << o;
      }
      Json hub = Json::array();
      for (Order& o : feed) {
        const qint64 age = o.createdAt->secsTo(now);
        const bool cancelled = o.id.mid(2).toInt() % 10 == 7;
        if (cancelled && age >= 300) o.status = QStringLiteral("cancelled");
        else if (age >= 720) o.status = QStringLiteral("delivered");
        else if (age >= 480) o.status = QStringLiteral("ready");
        else if (age >= 120) o.status = QStringLiteral("preparing");
        if (age < 900)
          hub.push_back(Json{{"_id", jr::ss(o.id)}, {"orderNumber", jr::ss(o.orderNumber)},
                             {"status", jr::ss(o.status)}, {"createdAt", jr::ss(iso(*o.createdAt))},
                             {"readyAt", jr::ss(iso(o.createdAt->addSecs(480)))}});
      }
      while (!feed.isEmpty() && feed.first().createdAt->secsTo(now) > 8 * 3600) feed.removeFirst();
      board.onHubMessage(Json{{"type", "orders"}, {"orders", hub}});
      const int freshTimers = board.freshTimerCount();  // the numbers just ready, before their marks end
      // The kitchen's rebuild every 15 s; a cancelled ticket is pulled a minute after it was first met.
      if (step % 3 != 1) {
        const QList<Order> shown = kds::shownOrders(feed, rules, now, tickets);
        for (const Order& o : shown)
          if (o.status == QLatin1String("cancelled")) {
            const std::optional<QDateTime> met = tickets.firstMet(o.id);
            if (met && met->secsTo(now) >= 60) tickets.clear(o.id, now);
          }
      }
      // Signage's poll every 10 s; its call changes every 2 minutes (preparing, then ready at the minute).
      const int call = step / 12;
      const bool callReady = step % 12 >= 6;
      const Json answer{{"mine", {{"orderNumber", "CROW-" + std::to_string(call % 999 + 1)},
                                  {"status", callReady ? "ready" : "preparing"},
                                  {"ready", callReady},
                                  {"readyAt", jr::ss(iso(now))},
                                  {"itemIds", Json::array()}}},
                        {"blinkSeconds", 60},
                        {"waiting", call % 4}};
      s.shell->answer("GET", "/api/device/signage-board", 200, QString::fromStdString(answer.dump()));
      await(signage.refreshCalls());
      ++polls;
      nextTurn();
      Flat& f = step < 6 * 360 ? firstSix : lastSix;
      if (step < 6 * 360 || step >= 18 * 360) {
        f.cancelSeen = std::max(f.cancelSeen, tickets.seenCount());
        f.cleared = std::max(f.cleared, tickets.clearedCount());
        f.seenCalls = std::max(f.seenCalls, signage.seenCallsHeld());
        f.freshTimers = std::max(f.freshTimers, freshTimers);
      }
      if (step % 360 == 0) {
        // The fake device API's own record of the hour's requests goes: what stays is the screens' own.
        s.shell->resetCloud();
        if (step == 360) rssHour = bench::rssKiB();
        if (step == 9 * 360) rssNine = bench::rssKiB();
        if (step == 16 * 360) rssSixteen = bench::rssKiB();
      }
      s.shell->clock.advance(10'000);
    }
    rssEnd = bench::rssKiB();
  }
  board.dispose();
  state.counters["rss_kib_start"] = double(rssStart);
  state.counters["rss_kib_1h"] = double(rssHour);
  state.counters["rss_kib_9h"] = double(rssNine);
  state.counters["rss_kib_16h"] = double(rssSixteen);
  state.counters["rss_kib_24h"] = double(rssEnd);
  state.counters["cancel_seen_first6h"] = double(firstSix.cancelSeen);
  state.counters["cancel_seen_last6h"] = double(lastSix.cancelSeen);
  state.counters["cleared_first6h"] = double(firstSix.cleared);
  state.counters["cleared_last6h"] = double(lastSix.cleared);
  state.counters["seen_calls_first6h"] = double(firstSix.seenCalls);
  state.counters["seen_calls_last6h"] = double(lastSix.seenCalls);
  state.counters["fresh_timers_first6h"] = double(firstSix.freshTimers);
  state.counters["fresh_timers_last6h"] = double(lastSix.freshTimers);
  state.counters["board_orders_end"] = double(board.orders().size());
  state.counters["calls_seen"] = double(signage.callsSeen());
  state.counters["signage_polls"] = double(polls);
}
BENCHMARK(BM_TwentyFourHourSoak)->Unit(benchmark::kMillisecond)->Iterations(1);

// --- frames ------------------------------------------------------------------------------------------------------

// The classic board with 8 numbers in progress and 6 ready; 20 times a number becomes ready, the new hero, and the
// hero before it turns into a red chip, each change drawn frame by frame over 400 ms.
void BM_BoardHeroFrames(benchmark::State& state) {
  Screens s;
  Json list = Json::array();
  for (int i = 0; i < 14; ++i) {
    Json o = boardOrder(i, kNoon.addSecs(-600));
    o["status"] = i < 8 ? "preparing" : "ready";
    o["readyAt"] = jr::ss(iso(kNoon.addSecs(i)));
    list.push_back(std::move(o));
  }
  s.shell->answer("GET", "/api/device/orders", 200, QString::fromStdString(list.dump()));
  if (!s.shell->pairAs(QStringLiteral("status-board")) || !waitUntil([&] { return s.board() && s.board()->board(); })) {
    state.SkipWithError("the board did not start");
    return;
  }
  CdState& board = *s.board()->board();
  waitUntil([&] { return !board.busy() && !board.orders().empty(); }, 10000);
  SteppedAnimations driver;
  driver.install();
  if (!s.show(BoardRoleApp::kPage, s.board())) {
    state.SkipWithError("no board page");
    return;
  }
  FrameWork work(s.view);
  for (int i = 0; i < 10; ++i) work.step(driver, 16);  // the first frames: the chips made
  work.frames.clear();
  for (auto _ : state) {
    for (int change = 0; change < 20; ++change) {
      const QDateTime now = s.shell->clock.now();
      Json hub = Json::array();
      for (int i = 0; i < 14 + change + 1; ++i) {
        Json o = boardOrder(i, kNoon.addSecs(-600));
        o["status"] = i < 8 ? "preparing" : "ready";
        o["readyAt"] = jr::ss(iso(kNoon.addSecs(i)));
        if (i >= 14) o["createdAt"] = jr::ss(iso(now.addSecs(-30)));
        hub.push_back(std::move(o));
      }
      board.onHubMessage(Json{{"type", "orders"}, {"orders", hub}});
      for (int f = 0; f < 25; ++f) work.step(driver, 16);
      s.shell->clock.advance(1000);
    }
  }
  frameCounters(state, work.frames, 25, s.view);
  state.counters["ready_chips"] = double(board.ready().size());
  driver.uninstall();
}
BENCHMARK(BM_BoardHeroFrames)->Unit(benchmark::kMillisecond)->Iterations(1);

// Signage with three dish adverts (full-screen pictures) and a held call, ready a few seconds ago and pulsing,
// whose dishes have no picture, so the adverts go on rotating under it: 10 times the next advert cross-fades in,
// drawn frame by frame over its 900 ms and a little more.
void BM_SignageCrossFadeFrames(benchmark::State& state) {
  Screens s;
  QTemporaryDir pictures;
  Json items = Json::array();
  for (int i = 0; i < 3; ++i)
    items.push_back(Json{{"_id", "d" + std::to_string(i)}, {"name", "Dish number " + std::to_string(i)},
                         {"price", 6.5 + i}, {"image", jr::ss(writePicture(pictures, i))}, {"isFeatured", true}});
  const Json bootstrap{{"branch", {{"name", "The Crown"}, {"currency", "GBP"}}}, {"menu", {{"items", items}}}};
  const Json call{{"mine", {{"orderNumber", "CROW-42"}, {"status", "ready"}, {"ready", true},
                            {"readyAt", jr::ss(iso(kNoon.addSecs(-5)))}, {"itemIds", {"x1"}}}},
                  {"blinkSeconds", 3600},
                  {"waiting", 3}};
  s.shell->answer("GET", "/api/device/bootstrap", 200, QString::fromStdString(bootstrap.dump()));
  s.shell->answer("GET", "/api/device/signage-board", 200, QString::fromStdString(call.dump()));
  if (!s.shell->pairAs(QStringLiteral("signage")) || !waitUntil([&] { return s.signage() && s.signage()->state(); })) {
    state.SkipWithError("signage did not start");
    return;
  }
  SignageState& signage = *s.signage()->state();
  waitUntil([&] { return signage.advertSlides().size() == 3 && signage.holdsCall() && !signage.loading(); }, 10000);
  SteppedAnimations driver;
  driver.install();
  if (!s.show(SignageRoleApp::kPage, s.signage())) {
    state.SkipWithError("no signage page");
    return;
  }
  FrameWork work(s.view);
  QQuickItem* screen = nullptr;
  waitUntil([&] { return (screen = s.find(QStringLiteral("signageScreen"))) != nullptr; }, 10000);
  QQuickItem* card = s.find(QStringLiteral("signageCallCard"));
  if (!screen || !card) {
    state.SkipWithError("no signage screen");
    return;
  }
  // Every picture loaded once (each advert shown and faded in) before the frames are counted.
  for (int i = 0; i < 3; ++i) {
    QMetaObject::invokeMethod(screen, "next");
    for (int f = 0; f < 60; ++f) work.step(driver, 16);
    waitUntil([&] {
      QList<QQuickItem*> all{s.view.contentItem()};
      for (qsizetype k = 0; k < all.size(); ++k) {
        if (all[k]->inherits("QQuickImage") && !all[k]->property("source").toUrl().isEmpty() &&
            all[k]->property("status").toInt() == 2)
          return false;  // still loading
        all += all[k]->childItems();
      }
      return true;
    }, 10000);
  }
  work.frames.clear();
  bool pulsed = true;
  for (auto _ : state) {
    for (int change = 0; change < 10; ++change) {
      QMetaObject::invokeMethod(screen, "next");
      for (int f = 0; f < 60; ++f) work.step(driver, 16);
      pulsed = pulsed && card->property("pulsing").toBool();
    }
  }
  frameCounters(state, work.frames, 60, s.view);
  state.counters["card_pulsing"] = pulsed ? 1 : 0;
  state.counters["slides"] = double(signage.advertSlides().size());
  driver.uninstall();
}
BENCHMARK(BM_SignageCrossFadeFrames)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
