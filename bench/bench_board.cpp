// The Orders tab:
//  - the board's rows for 200 active orders of three stations each (the choice and sort, the three lanes with heat,
//    advance targets and stamps, the list rows) worked out, and the same handed to the lanes' models as the 20 s
//    tick does when nothing but the clock moved;
//  - today's history of 1,000 orders (the staff chips and the rows with the orders paid together);
//  - a busy day on a real till drawn offscreen at 1280 x 800, each frame asking for the next as soon as it is drawn
//    (so a gap between frames is the work done between them): 300 live orders on the board, once the views have made
//    their tiles (the longest gap until then apart), and 20 status changes a second for three seconds, each
//    delivered by the feed: the UI thread's part of each change (the feed's merge and the board's rebuild), each
//    frame's own work (from the sync, and whole from the animations' step), the longest between two frames and the
//    longest the UI thread was held within it, the longest the UI thread was held (a 1 ms probe timer), and from a
//    change on the shown board to the next frame; and a feed notify with 200 orders on a board just opened until
//    the next frame (its first tiles made); and, as the floor, the longest between two frames in three seconds of
//    the same frames with nothing delivered (and the same within it);
//  - a rush on the same till: 300 new orders arriving in one read while the Orders tab shows 100, a new frame asked
//    for as soon as each is drawn (the board's own tiles on screen), their kitchen tickets printed to a ready
//    network printer on 127.0.0.1: the quiet interval between frames just before the read (median), the longest gap
//    between frames in the 3 s after it, and their ratio, a pair per rush; and the UI thread's own part: the read's
//    turn (the list applied and the change told) and the CPU time the UI thread used in those 3 s;
//  - the live room map drawn at 1920 x 1080 with 20 kiosks, 30 screens and 40 pulses (one frame, median and worst),
//    and its frames in the 4 s after all 50 screens joined, while every chip flashes; and the map open while 10,000
//    orders arrive (what it keeps, resident memory).
#include "bench_memory.h"
#include "bench_till_screen.h"
#include "core/domain/order_rules.h"
#include "feed/terminal_state.h"
#include "roles/terminal/board/board_rules.h"
#include "roles/terminal/board/board_view.h"
#include "roles/terminal/board/live_map_state.h"
#include "roles/terminal/board/live_map_view.h"
#include "roles/terminal/board/orders_screen_state.h"
#include "printing/station_printers.h"
#include "support/await.h"
#include "support/fake_tcp_printer.h"

#include <QCoreApplication>
#include <QEvent>
#include <QImage>
#include <QPainter>
#include <QQmlIncubationController>
#include <QtQml/qqmlextensionplugin.h>
#include <benchmark/benchmark.h>

#include <ctime>  // the UI thread's CPU time
#include <algorithm>
#include <optional>
#include <vector>

Q_IMPORT_QML_PLUGIN(Tavrin_CorePlugin)
Q_IMPORT_QML_PLUGIN(Tavrin_ShellPlugin)
Q_IMPORT_QML_PLUGIN(Tavrin_TillFramePlugin)
Q_IMPORT_QML_PLUGIN(Tavrin_BoardPlugin)
Q_IMPORT_QML_PLUGIN(Tavrin_JourneyPlugin)  // the history rows draw the journey bar

using namespace tavrin;
using namespace tavrin::test;

namespace {

// The CPU time the calling thread has used so far: what the UI thread did, whatever else ran on the machine.
double threadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

const char* const kStages[] = {"received", "accepted", "preparing", "ready"};
const char* const kStations[] = {"bar", "grill", "kitchen"};

// Order `i` of a busy day: three stations at stages spread over the board, created over the last hour.
Order busyOrder(int i, const QDateTime& now, int step = 0) {
  Order o;
  o.id = QStringLiteral("o-%1").arg(i);
  o.orderNumber = QStringLiteral("CROW-%1").arg(100 + i);
  o.source = QStringLiteral("pos");
  o.orderType = QStringLiteral("collection");
  o.createdAt = now.addSecs(-((i * 37) % 3600));
  o.takenBy = QStringLiteral("Server %1").arg(i % 5);
  o.total = 4.5 + i % 17;
  o.note = i % 4 ? QStringLiteral("no onions on the burger") : QStringLiteral("take away");
  if (i % 9 == 0) o.allergens = {QStringLiteral("Milk")};
  for (int s = 0; s < 3; ++s) {
    OrderItem item;
    item.name = QStringLiteral("Dish %1 of %2").arg(s).arg(i);
    item.quantity = 1 + (i + s) % 3;
    item.station = QString::fromLatin1(kStations[s]);
    item.optionLabels = {QStringLiteral("Large")};
    item.pricedOptions = {{QStringLiteral("Large"), 0.5}};
    o.items << item;
    o.stationStatus.insert(item.station, QString::fromLatin1(kStages[std::min(3, (i + s + step) % 4)]));
  }
  o.status = o.stationStatus.value(QStringLiteral("kitchen"));
  o.history = {{*o.createdAt, std::nullopt, QStringLiteral("received")},
               {o.createdAt->addSecs(120), std::nullopt, QStringLiteral("preparing")}};
  return o;
}

QList<Order> busyDay(int n, const QDateTime& now) {
  QList<Order> list;
  for (int i = 0; i < n; ++i) list << busyOrder(i, now);
  return list;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0.0 : v[v.size() / 2];
}
double most(const std::vector<double>& v) { return v.empty() ? 0.0 : *std::max_element(v.begin(), v.end()); }
double p99(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0.0 : v[v.size() * 99 / 100];
}

// The frames a window draws while it is watched: each frame's whole work (from the animations' step through the
// polish, the sync and the render to the swap), the longest time between two frames, and the longest the UI thread
// was held within that gap (a 1 ms probe timer, less its 1 ms; a frame's own work counts as held), which tells how
// much of the longest gap was the UI thread's work and how much of it the UI thread sat waiting for the next frame.
class FrameWatch {
 public:
  explicit FrameWatch(QQuickWindow& window) {
    clock_.start();
    started_ = QObject::connect(&window, &QQuickWindow::afterAnimating, &window, [this] { frame_.start(); },
                                Qt::DirectConnection);
    swapped_ = QObject::connect(&window, &QQuickWindow::frameSwapped, [this] {
      hold();
      if (frame_.isValid()) work_.push_back(double(frame_.nsecsElapsed()) / 1e6);
      frame_.invalidate();
      if (between_.isValid()) {
        const double gap = double(between_.nsecsElapsed()) / 1e6;
        if (gap > longest_) {
          longest_ = gap;
          heldInLongest_ = heldInGap_;
        }
      }
      between_.start();
      heldInGap_ = 0;
    });
    probe_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&probe_, &QTimer::timeout, [this] { hold(); });
    last_ = clock_.nsecsElapsed();
    probe_.start(1);
  }
  ~FrameWatch() {
    QObject::disconnect(started_);
    QObject::disconnect(swapped_);
  }
  FrameWatch(const FrameWatch&) = delete;
  FrameWatch& operator=(const FrameWatch&) = delete;

  const std::vector<double>& work() const { return work_; }
  double longestGap() const { return longest_; }
  double heldInLongestGap() const { return heldInLongest_; }

 private:
  void hold() {
    const qint64 now = clock_.nsecsElapsed();
    heldInGap_ = std::max(heldInGap_, double(now - last_) / 1e6 - 1.0);
    last_ = now;
  }

  QElapsedTimer clock_, frame_, between_;
  QTimer probe_;
  QMetaObject::Connection started_, swapped_;
  std::vector<double> work_;
  qint64 last_ = 0;
  double heldInGap_ = 0, longest_ = 0, heldInLongest_ = 0;
};

// Frames one after another while it lives: each frame drawn asks at once for the next, and the request goes to the
// window as its update request straight away. The offscreen platform would hold every request 5 ms before handing
// it on (an idle delay no device's display has), and a window asked for nothing draws only on its animations'
// 16 ms tick; with either in the way, a gap between frames is mostly the platform's timers and not the work done.
// Asked this way, a gap between two frames is the UI thread's work between them: the frame itself and whatever was
// delivered before it (on a device, what decides whether a frame of the display is missed).
class FramePump {
 public:
  explicit FramePump(QQuickWindow& window) : window_(window) {
    // The next frame is asked for on a timer of no delay rather than by a posted event: the timers that are due
    // (the feed's changes, the animations' step, the views making their items) take their turn before it, as they
    // would between two frames of a display, instead of waiting behind a stream of posted requests.
    next_.setSingleShot(true);
    next_.setInterval(0);
    next_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&next_, &QTimer::timeout, &window, [this] {
      window_.update();  // marks the window as wanting a frame (and asks the platform, which answers later)
      QEvent request(QEvent::UpdateRequest);
      QCoreApplication::sendEvent(&window_, &request);
    });
    drawn_ = QObject::connect(&window, &QQuickWindow::frameSwapped, &window, [this] { next_.start(); });
    next_.start();
  }
  ~FramePump() { QObject::disconnect(drawn_); }
  FramePump(const FramePump&) = delete;
  FramePump& operator=(const FramePump&) = delete;

 private:
  QQuickWindow& window_;
  QTimer next_;
  QMetaObject::Connection drawn_;
};

// The board's rows for 200 orders, from the chosen list to the lanes and the list layout.
static void BM_BoardRowsOf200Orders(benchmark::State& state) {
  const QDateTime now = QDateTime::currentDateTime();
  const QList<Order> feed = busyDay(200, now);
  std::size_t rows = 0;
  for (auto _ : state) {
    // A first build: nothing worked out before.
    board::OrderViews views;
    const QList<Order> chosen = orders::chooseOrders({}, feed, QStringLiteral("active"), now, 4);
    rows = 0;
    for (std::size_t lane = 0; lane < orders::lanes().size(); ++lane)
      rows += board::tileRows(chosen, lane, now, views).size();
    rows += board::listRows(chosen, now, views).size();
    benchmark::DoNotOptimize(rows);
  }
  state.counters["rows"] = double(rows);
}
BENCHMARK(BM_BoardRowsOf200Orders)->Unit(benchmark::kMillisecond)->Iterations(100);

// The 20 s tick when only the clock moved: the rows worked out again and handed to the lanes' models, which change
// only the tiles whose wait or heat moved.
static void BM_TickRecomputeOf200Orders(benchmark::State& state) {
  QDateTime now = QDateTime::currentDateTime();
  const QList<Order> chosen = orders::chooseOrders({}, busyDay(200, now), QStringLiteral("active"), now, 4);
  std::vector<std::unique_ptr<board::BoardRowsModel>> lanes;
  for (std::size_t i = 0; i < orders::lanes().size(); ++i)
    lanes.push_back(std::make_unique<board::BoardRowsModel>(board::tileRoles()));
  board::BoardRowsModel list(board::listRoles());
  board::OrderViews views;
  for (std::size_t i = 0; i < lanes.size(); ++i) lanes[i]->sync(board::tileRows(chosen, i, now, views));
  for (auto _ : state) {
    now = now.addSecs(20);
    for (std::size_t i = 0; i < lanes.size(); ++i) lanes[i]->sync(board::tileRows(chosen, i, now, views));
    list.sync(board::listRows(chosen, now, views));
  }
}
BENCHMARK(BM_TickRecomputeOf200Orders)->Unit(benchmark::kMillisecond)->Iterations(100);

// Today's history of 1,000 orders, a quarter of them paid together in fours.
static void BM_HistoryOf1000Orders(benchmark::State& state) {
  const QDateTime now = QDateTime::currentDateTime();
  QList<Order> day = busyDay(1000, now);
  for (int i = 0; i < day.size(); ++i) {
    day[i].status = QStringLiteral("delivered");
    if (i % 4 == 0) continue;
    day[i].tableNumber = QString::number(i / 4);
    day[i].paymentStatus = QStringLiteral("paid");
    day[i].paidAt = now.addSecs(-(i / 4) * 60);
  }
  std::size_t rows = 0;
  for (auto _ : state) {
    board::OrderViews views;  // a first build
    const QVariantList chips = board::staffChips(day, std::nullopt, QStringLiteral("GBP"));
    rows = board::historyRows(orders::listedOrders(day, std::nullopt), QStringLiteral("GBP"), views).size();
    benchmark::DoNotOptimize(chips);
  }
  state.counters["rows"] = double(rows);
}
BENCHMARK(BM_HistoryOf1000Orders)->Unit(benchmark::kMillisecond)->Iterations(50);

// A busy day on the till's Orders tab drawn offscreen.
static void BM_BusyDayOnTheBoard(benchmark::State& state) {
  TillOnScreen t;
  TerminalState* feed = t.app->feed();
  QObject* tabState = t.app->tabState(QStringLiteral("Orders"));
  auto* board = qobject_cast<board::OrdersScreenState*>(tabState);
  if (!board) {
    state.SkipWithError("no board");
    return;
  }
  // The 300 orders put on the board at once are new to this till: with auto-print on it would print their kitchen
  // tickets one after another all through the measured seconds. The status changes print nothing.
  await(feed->setPrinterEnabled(false));
  std::vector<double> perChange, frames, gaps, notify, toFrame, quietGaps, frameWork, quietWork, openingGaps;
  double held = 0, longest = 0, heldInLongest = 0, quietHeldInLongest = 0;
  // The orders carry their times in UTC, as the feed reads them from the hub and the cloud. Every round brings the
  // same orders, made at the same times: the feed keeps what it already holds of an order it is handed again, and
  // an order whose creation time moved on would move its tile to another place in its lane, as no order does.
  const QDateTime now = QDateTime::currentDateTimeUtc();
  for (auto _ : state) {
    QList<Order> list = busyDay(300, now);
    std::unique_ptr<QObject> screen = t.screen(QStringLiteral("qrc:/Tavrin/Board/OrdersScreen.qml"),
                                               {{"app", QVariant::fromValue<QObject*>(t.app)},
                                                {"tabState", QVariant::fromValue<QObject*>(tabState)}});
    // The first list: 200 orders, a notify until the next frame.
    {
      QElapsedTimer since;
      since.start();
      await(feed->applyOrders(list.mid(0, 200)));
      Q_EMIT feed->changed();
      // The board lays a list of many new orders out over a few turns: the frame after it shows them.
      waitUntil([&] { return !board->workingOut(); }, 10000);
      notify.push_back(t.untilDrawn(since));
    }
    await(feed->applyOrders(list));
    Q_EMIT feed->changed();
    waitUntil([&] { return !board->workingOut(); }, 10000);
    QElapsedTimer first;
    first.start();
    t.untilDrawn(first);

    // From here on the window draws one frame after another (see FramePump), for the busy seconds and for the
    // floor alike.
    FramePump pump(t.view);
    // The views make the tiles just off screen after the first frame, a batch of about 10 ms between two frames
    // (the window's own share of the UI thread for making items): the longest gap until they are all made is the
    // opening's, apart; the busy seconds begin on the settled board.
    {
      QElapsedTimer openingBetween;
      const auto opening = QObject::connect(&t.view, &QQuickWindow::frameSwapped, [&] {
        if (openingBetween.isValid()) openingGaps.push_back(double(openingBetween.nsecsElapsed()) / 1e6);
        openingBetween.start();
      });
      QQmlIncubationController* making = t.view.incubationController();
      waitUntil([&] { return !making || making->incubatingObjectCount() == 0; }, 10000);
      QObject::disconnect(opening);
    }
    int changed = 0;
    QElapsedTimer frame, between, sinceChange;
    const auto began = QObject::connect(&t.view, &QQuickWindow::beforeSynchronizing, &t.view,
                                        [&] { frame.start(); }, Qt::DirectConnection);
    const auto ended = QObject::connect(&t.view, &QQuickWindow::frameSwapped, [&] {
      if (frame.isValid()) frames.push_back(double(frame.nsecsElapsed()) / 1e6);
      if (between.isValid()) gaps.push_back(double(between.nsecsElapsed()) / 1e6);
      between.start();
      if (sinceChange.isValid()) toFrame.push_back(double(sinceChange.nsecsElapsed()) / 1e6);
      sinceChange.invalidate();
    });
    // 20 status changes a second for three seconds: each one order's stations a step on, delivered by the feed.
    // The lists the feed is handed are made before the seconds begin, as the feed's read parses a list off the UI
    // thread and hands it on whole: making one here (a copy of 300 orders) would be the benchmark's work in a gap.
    constexpr int kChanges = 60;
    std::vector<QList<Order>> changes;
    changes.reserve(kChanges);
    for (int c = 0; c < kChanges; ++c) {
      const int i = (c * 53) % int(list.size());
      list[i] = busyOrder(i, now, 1 + c / int(list.size()));
      changes.push_back(list);
    }
    QTimer feeder;
    feeder.setTimerType(Qt::PreciseTimer);
    QObject::connect(&feeder, &QTimer::timeout, [&] {
      if (changed >= kChanges) return;
      QElapsedTimer change;
      change.start();
      if (!sinceChange.isValid()) sinceChange.start();
      runDetached(feed->applyOrders(changes[std::size_t(changed)]), [](const QString&) {});
      Q_EMIT feed->changed();  // as the feed's read does once the list is applied
      perChange.push_back(double(change.nsecsElapsed()) / 1e6);
      ++changed;
      t.view.update();
    });
    {
      UiProbe probe;
      FrameWatch watch(t.view);
      feeder.start(50);
      waitUntil([&] { return changed >= kChanges; }, 30000);
      feeder.stop();
      held = std::max(held, probe.heldMs());
      frameWork.insert(frameWork.end(), watch.work().begin(), watch.work().end());
      if (watch.longestGap() > longest) {
        longest = watch.longestGap();
        heldInLongest = watch.heldInLongestGap();
      }
    }
    QObject::disconnect(began);
    QObject::disconnect(ended);
    // The floor, after each round's changes: the same three seconds of frames, and the same 50 ms timer asking
    // for one, with nothing delivered.
    {
      QElapsedTimer quietBetween;
      const auto quietFrames = QObject::connect(&t.view, &QQuickWindow::frameSwapped, [&] {
        if (quietBetween.isValid()) quietGaps.push_back(double(quietBetween.nsecsElapsed()) / 1e6);
        quietBetween.start();
      });
      FrameWatch quietWatch(t.view);
      int asked = 0;
      QTimer asker;
      asker.setTimerType(Qt::PreciseTimer);
      QObject::connect(&asker, &QTimer::timeout, [&] {
        ++asked;
        t.view.update();
      });
      asker.start(50);
      waitUntil([&] { return asked >= 60; }, 30000);
      asker.stop();
      QObject::disconnect(quietFrames);
      quietWork.insert(quietWork.end(), quietWatch.work().begin(), quietWatch.work().end());
      quietHeldInLongest = std::max(quietHeldInLongest, quietWatch.heldInLongestGap());
    }

    screen.reset();
    await(feed->applyOrders({}));
  }
  state.counters["orders"] = double(board->shownCount());
  state.counters["change_ui_ms_p50"] = median(perChange);
  state.counters["change_ui_ms_p99"] = p99(perChange);
  state.counters["change_ui_ms_max"] = most(perChange);
  state.counters["frame_ms_p50"] = median(frames);
  state.counters["frame_ms_max"] = most(frames);
  state.counters["between_frames_ms_max"] = most(gaps);
  state.counters["between_frames_ms_p99"] = p99(gaps);
  state.counters["between_frames_floor_ms_max"] = most(quietGaps);
  state.counters["between_frames_floor_ms_p99"] = p99(quietGaps);
  state.counters["floor_frames"] = double(quietGaps.size());
  state.counters["opening_between_frames_ms_max"] = most(openingGaps);
  state.counters["frames"] = double(frames.size());
  // Each frame's whole work (polish included), and the longest the UI thread was held within the longest gap.
  state.counters["frame_work_ms_p50"] = median(frameWork);
  state.counters["frame_work_ms_max"] = most(frameWork);
  state.counters["longest_gap_held_ms"] = heldInLongest;
  state.counters["floor_frame_work_ms_max"] = most(quietWork);
  state.counters["floor_longest_gap_held_ms"] = quietHeldInLongest;
  state.counters["ui_held_ms_max"] = held;
  state.counters["notify_200_to_frame_ms_p50"] = median(notify);
  state.counters["change_to_frame_ms_p50"] = median(toFrame);
  state.counters["change_to_frame_ms_max"] = most(toFrame);
}
BENCHMARK(BM_BusyDayOnTheBoard)->Unit(benchmark::kMillisecond)->Iterations(3);

// 300 new orders in one read on the shown Orders tab, against the quiet frames just before it.
static void BM_RushOfThreeHundred(benchmark::State& state) {
  TillOnScreen t;
  FakeTcpPrinter kitchen;
  t.shell->graph.printers->add(
      StationPrinter(QStringLiteral("kitchen"), kitchen.host(), true, {.port = int(kitchen.port())}));
  TerminalState* feed = t.app->feed();
  QObject* tabState = t.app->tabState(QStringLiteral("Orders"));
  await(feed->setPrinterEnabled(true));
  const QDateTime now = QDateTime::currentDateTime();
  QList<Order> list = busyDay(100, now);
  std::unique_ptr<QObject> screen = t.screen(QStringLiteral("qrc:/Tavrin/Board/OrdersScreen.qml"),
                                             {{"app", QVariant::fromValue<QObject*>(t.app)},
                                              {"tabState", QVariant::fromValue<QObject*>(tabState)}});
  // The first list only marks what is already there: nothing of it prints.
  await(feed->applyOrders(list));
  Q_EMIT feed->changed();
  QElapsedTimer first;
  first.start();
  t.untilDrawn(first);

  // Frames one after another: each one drawn asks for the next.
  QElapsedTimer between;
  std::vector<double> gaps;
  bool recording = false;
  const auto drawn = QObject::connect(&t.view, &QQuickWindow::frameSwapped, [&] {
    if (recording && between.isValid()) gaps.push_back(double(between.nsecsElapsed()) / 1e6);
    between.start();
    t.view.update();
  });
  t.view.update();

  std::vector<double> quiet, longest, ratio, ticketsIn3s, readTurn, uiCpu;
  int next = 100;
  int sent = 0;
  for (auto _ : state) {
    // The rush: 300 orders new to the till in one list, as one read brings them (parsed before it is handed on,
    // and made here before the frames are counted, so the making of the orders is not the board's gap).
    QList<Order> rush = list;
    for (int i = 0; i < 300; ++i) {
      Order o = busyOrder(next + i, now);
      o.createdAt = now;
      o.status = QStringLiteral("accepted");
      for (auto it = o.stationStatus.begin(); it != o.stationStatus.end(); ++it) *it = QStringLiteral("accepted");
      rush << o;
    }
    next += 300;

    // The quiet interval: 60 frames with nothing arriving.
    gaps.clear();
    recording = true;
    waitUntil([&] { return gaps.size() >= 60; }, 10000);
    quiet.push_back(median(gaps));
    list = std::move(rush);
    gaps.clear();
    QElapsedTimer since;
    since.start();
    const double cpuBefore = threadCpuMs();
    runDetached(feed->applyOrders(list), [](const QString&) {});
    Q_EMIT feed->changed();  // as the feed's read does once the list is applied
    readTurn.push_back(double(since.nsecsElapsed()) / 1e6);
    waitUntil([&] { return since.elapsed() >= 3000; }, 10000);
    uiCpu.push_back(threadCpuMs() - cpuBefore);
    longest.push_back(most(gaps));
    ratio.push_back(longest.back() / quiet.back());
    recording = false;
    ticketsIn3s.push_back(double(int(kitchen.jobs().size()) - sent));
    // The tickets printed to their end before the next pair; the rush's orders leave the board.
    sent += 300;
    waitUntil([&] { return int(kitchen.jobs().size()) >= sent; }, 120000);
    list = list.mid(0, 100);
    await(feed->applyOrders(list));
    Q_EMIT feed->changed();
  }
  QObject::disconnect(drawn);
  state.counters["quiet_ms_p50"] = median(quiet);
  state.counters["longest_gap_ms_p50"] = median(longest);
  state.counters["longest_gap_ms_max"] = most(longest);
  state.counters["ratio_p50"] = median(ratio);
  state.counters["tickets_in_3s_p50"] = median(ticketsIn3s);
  state.counters["read_turn_ms_p50"] = median(readTurn);
  state.counters["ui_cpu_ms_in_3s_p50"] = median(uiCpu);
}
BENCHMARK(BM_RushOfThreeHundred)->Unit(benchmark::kMillisecond)->Iterations(15);

// The live room map drawn at 1920 x 1080: 20 kiosks, 30 screens (the cloud's room) and 40 pulses in flight.
static void BM_LiveMapPaint(benchmark::State& state) {
  TillOnScreen t;
  Json attached = Json::array();
  for (int i = 0; i < 20; ++i) attached.push_back({{"name", "Kiosk " + std::to_string(i)}, {"role", "kiosk"}});
  for (int i = 0; i < 30; ++i) attached.push_back({{"name", "Screen " + std::to_string(i)}, {"role", "kitchen"}});
  const Json room{{"roomFresh", true}, {"attached", attached}};
  t.shell->answer("GET", "/api/device/room", 200, QString::fromStdString(room.dump()));
  auto* map = qobject_cast<board::LiveMapState*>(t.app->roomMap());
  if (!map) {
    state.SkipWithError("no map");
    return;
  }
  map->opened();
  waitUntil([&] { return map->room().size() == 50; }, 10000);
  board::LiveMapView view;
  view.setSize(QSizeF(1920, 1080));
  view.setMapState(map);
  QImage image(1920, 1080, QImage::Format_ARGB32_Premultiplied);
  auto frame = [&] {
    QPainter painter(&image);
    QElapsedTimer timer;
    timer.start();
    view.paint(&painter);
    return double(timer.nsecsElapsed()) / 1e6;
  };
  // The 50 screens have just joined: their chips flash for 4 s, each drawn on every frame.
  std::vector<double> flashing;
  for (int i = 0; i < 30; ++i) flashing.push_back(frame());
  t.shell->advanceClock(5000);  // the flashes are over (the till runs on the shell's fake clock)
  // 20 new paid orders: 60 pulses, of which the 40 that have started are drawn.
  const QDateTime now = QDateTime::currentDateTime();
  QList<Order> list;
  for (int i = 0; i < 20; ++i) {
    Order o = busyOrder(1000 + i, now);
    o.paymentStatus = QStringLiteral("paid");
    list << o;
  }
  await(t.app->feed()->applyOrders(list));
  Q_EMIT t.app->feed()->changed();
  std::vector<double> times;
  for (auto _ : state) times.push_back(frame());
  map->closed();
  state.counters["pulses"] = double(map->pulses().size());
  state.counters["paint_ms_p50"] = median(times);
  state.counters["paint_ms_max"] = most(times);
  state.counters["paint_flashing_ms_p50"] = median(flashing);
}
BENCHMARK(BM_LiveMapPaint)->Unit(benchmark::kMillisecond)->Iterations(200);

// The live room map open while 10,000 orders arrive, 100 at a time with 2.5 s between (each batch's pulses over
// before the next): what it keeps and the process's resident memory after 1,000, 5,000 and 10,000; the same with
// the map closed (`/0`) shows what the feed itself grows by.
static void BM_LiveMapOver10000Arrivals(benchmark::State& state) {
  TillOnScreen t;
  auto* map = qobject_cast<board::LiveMapState*>(t.app->roomMap());
  if (!map) {
    state.SkipWithError("no map");
    return;
  }
  long rss1k = 0, rss5k = 0, rss10k = 0;
  int seen5k = 0, pulsesMost = 0;
  const bool open = state.range(0) == 1;
  for (auto _ : state) {
    if (open) map->opened();
    const QDateTime now = QDateTime::currentDateTime();
    for (int batch = 0; batch < 100; ++batch) {
      QList<Order> list;
      for (int i = 0; i < 100; ++i) {
        Order o = busyOrder(batch * 100 + i, now);
        o.clientOrderId = QStringLiteral("c-%1").arg(batch * 100 + i);
        list << o;
      }
      await(t.app->feed()->applyOrders(list));
      Q_EMIT t.app->feed()->changed();
      pulsesMost = std::max(pulsesMost, int(map->pulses().size()));
      t.shell->advanceClock(2500);
      map->onFrame();
      if (batch == 9) rss1k = bench::rssKiB();
      if (batch == 49) {
        rss5k = bench::rssKiB();
        seen5k = map->seenCount();
      }
    }
    rss10k = bench::rssKiB();
    if (open) map->closed();
  }
  state.counters["seen_at_5k"] = seen5k;
  state.counters["seen_at_10k"] = map->seenCount();
  state.counters["pulses_most"] = pulsesMost;
  state.counters["pulses_left"] = double(map->pulses().size());
  state.counters["rss_kib_1k"] = double(rss1k);
  state.counters["rss_kib_5k"] = double(rss5k);
  state.counters["rss_kib_10k"] = double(rss10k);
}
BENCHMARK(BM_LiveMapOver10000Arrivals)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
