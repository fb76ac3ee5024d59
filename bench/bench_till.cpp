// The till shell:
//  - the home screen's layout (`home_places::settle`) and a move (`home_places::put`) with 15 tiles that all overlap
//    on a 1920 x 1080 screen (every tile saved on the same spot, so each one searches for a free place);
//  - an order the hub till's hub takes, when the LAN order queue already holds 1,000 orders: its board copy, the
//    merge into a board of as many orders, and the queue written whole to the preferences file; and the write
//    alone.

#include "bench_graph.h"
#include "core/platform/clock.h"
#include "core/platform/dev_log.h"
#include "core/platform/preferences.h"
#include "core/platform/secure_store.h"
#include "feed/terminal_state.h"
#include "home/home_places.h"
#include "support/await.h"
#include "support/graph/service_graph.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace tavrin;
using namespace tavrin::test;

namespace {

const QSizeF kArea(1920, 1080);

std::vector<HomeBox> fifteen() {
  std::vector<HomeBox> boxes;
  for (int i = 0; i < 15; ++i)
    boxes.push_back(HomeBox{QString("tile%1").arg(i), QPointF(200 + 90 * i, 300), 100, QSizeF(1.25, 1.33)});
  return boxes;
}

HomePlaceMap allOnOneSpot(const std::vector<HomeBox>& boxes) {
  HomePlaceMap places;
  for (const HomeBox& b : boxes) places.set(b.id, HomePlace{0.5, 0.5, 0.1});
  return places;
}

void BM_HomeSettleFifteenOverlapping(benchmark::State& state) {
  const auto boxes = fifteen();
  const auto places = allOnOneSpot(boxes);
  for (auto _ : state) benchmark::DoNotOptimize(home_places::settle(kArea, boxes, places));
}
BENCHMARK(BM_HomeSettleFifteenOverlapping)->Unit(benchmark::kMicrosecond);

void BM_HomePutFifteenOverlapping(benchmark::State& state) {
  const auto boxes = fifteen();
  const auto places = allOnOneSpot(boxes);
  for (auto _ : state) benchmark::DoNotOptimize(home_places::put(kArea, boxes, places, "tile3", QPointF(900, 500)));
}
BENCHMARK(BM_HomePutFifteenOverlapping)->Unit(benchmark::kMicrosecond);

Json payload(int i) {
  Json items = Json::array();
  for (int k = 0; k < 4; ++k)
    items.push_back(Json{{"name", "Burger " + std::to_string(k)}, {"quantity", 1}, {"unitPrice", 6.5},
                         {"station", "kitchen"}});
  return Json{{"clientOrderId", "pos-1700000000000-" + std::to_string(i)},
              {"orderType", "collection"},
              {"source", "pos"},
              {"alreadyPaid", true},
              {"items", items}};
}

struct Bench : GraphBench {
  std::unique_ptr<TerminalState> feed;
  Bench() {
    graph.makeServices();
    feed = std::make_unique<TerminalState>(graph.feedServices());
    await(feed->setPrinterEnabled(false));
  }
};

void BM_LanQueueAppendAtAThousand(benchmark::State& state) {
  Bench b;
  for (int i = 0; i < 1000; ++i) b.feed->onLanOrder(payload(i), QString("pos-1700000000000-%1").arg(i));
  QCoreApplication::processEvents();
  int next = 1000;
  for (auto _ : state) {
    b.feed->onLanOrder(payload(next), QString("pos-1700000000000-%1").arg(next));
    QCoreApplication::processEvents();  // the queue's write
    ++next;
  }
  state.counters["queued"] = double(b.feed->lanQueue().size());
  state.counters["file_kib"] = double(QFileInfo(b.dir.filePath("preferences.json")).size()) / 1024;
}
BENCHMARK(BM_LanQueueAppendAtAThousand)->Unit(benchmark::kMillisecond)->Iterations(30);

void BM_LanQueueWriteAtAThousand(benchmark::State& state) {
  Bench b;
  for (int i = 0; i < 1000; ++i) b.feed->onLanOrder(payload(i), QString("pos-1700000000000-%1").arg(i));
  QCoreApplication::processEvents();
  Json list = *b.prefs.getJson(TerminalState::kLanQueueKey);
  for (auto _ : state) {
    b.prefs.setJson(TerminalState::kLanQueueKey, list);
    b.prefs.flush();
  }
}
BENCHMARK(BM_LanQueueWriteAtAThousand)->Unit(benchmark::kMillisecond)->Iterations(30);

}  // namespace
