// The Hub tab and its Payments view:
//  - a day of 1,000 hub orders (by sitting, three rounds a sitting): the 2-second tick when nothing changed
//    (merge, changes noted, grouping, totals, no model rebuilt), and the full rebuild a new answer brings (the
//    merge, grouping by sitting, totals and every model), both on the UI thread;
//  - a "dayOrders" answer of 2 MB read into orders on a worker: the whole read, and the longest the UI thread was
//    held meanwhile (a 1 ms probe timer's largest gap, less the 1 ms);
//  - the Payments search over 1,000 payments and the 1,000 orders they paid, a keystroke at a time;
//  - the printed day list of 500 orders;
//  - a 24-hour soak on the fake clock: the tick every 2 s, a new answer every 30 s with stages moving on, the hub
//    link dropped and made again every 5 minutes, the trading day turning over at 04:00: resident memory at the
//    start and the end, the most links listened to at once, and the most order statuses remembered.

#include "bench_held.h"
#include "bench_memory.h"
#include "core/domain/json.h"
#include "core/platform/clock.h"
#include "core/platform/dev_log.h"
#include "core/platform/preferences.h"
#include "lan/lan_session.h"
#include "lan/master_client.h"
#include "roles/terminal/hubday/hub_day_state.h"
#include "roles/terminal/hubday/hub_payments.h"
#include "roles/terminal/hubday/hub_slips.h"
#include "support/test_env.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

using namespace tavrin;

namespace {

const QDateTime kNoon(QDate(2026, 3, 2), QTime(12, 0));
const char* const kStatuses[] = {"received", "preparing", "ready", "completed"};

// The n-th order of a day from 06:00 on `day`: three rounds a sitting at a table, every seventh a takeaway,
// `lines` lines each; `step` moves its stage on.
Json hubOrder(int n, const QDate& day, int lines = 3, int step = 0) {
  const QDateTime at(day, QTime(6, 0).addSecs(n * 50));
  Json items = Json::array();
  for (int l = 0; l < lines; ++l)
    items.push_back(Json{{"name", l % 2 ? "Sourdough toast with butter" : "Flat white"}, {"quantity", 1 + l % 2},
                         {"subtotal", 3.2 + l}, {"station", l % 2 ? "kitchen" : "bar"}});
  Json o{{"clientOrderId", "c-" + std::to_string(n)},
         {"orderNumber", "CROW-" + std::to_string(100 + n)},
         {"status", kStatuses[(n + step) % 4]},
         {"totalAmount", 6.4 + lines * 3.7},
         {"source", "pos"},
         {"deviceName", n % 2 ? "Front till" : "Bar till"},
         {"createdAt", jr::ss(at.toString(Qt::ISODate))},
         {"paymentStatus", n % 5 == 0 ? "unpaid" : "paid"},
         {"paymentMethod", n % 3 == 0 ? "cash" : "card"},
         {"items", std::move(items)}};
  if (n % 7 == 0) {
    o["orderType"] = "takeaway";
    o["customerName"] = "Sam " + std::to_string(n);
  } else {
    o["tableNumber"] = std::to_string(1 + (n / 3) % 40);
    o["sitting"] = "sit-" + std::to_string(n / 3);
  }
  return o;
}

Json dayAnswer(int orders, const QDate& day, int lines = 3, int step = 0) {
  Json list = Json::array();
  for (int i = 0; i < orders; ++i) list.push_back(hubOrder(i, day, lines, step));
  return Json{{"type", "dayOrders"}, {"orders", std::move(list)}};
}

// A till's services for the tab: no printers, a live feed that holds nothing, the links the bench gives.
struct Tab {
  Tab() {
    clock.set(kNoon);
    prefs = std::make_unique<Preferences>(data.prefsFile());
    log = std::make_unique<DevLog>(*prefs, clock, QString());
  }

  hubday::HubDayState& make() {
    hubday::HubDayServices s{clock, *log, nullptr};
    s.currency = [] { return QStringLiteral("GBP"); };
    s.branchName = [] { return QStringLiteral("The Crown"); };
    s.deviceName = [] { return QStringLiteral("Front till"); };
    s.startHour = [] { return 4; };
    s.hubClients = [this] { return links; };
    s.currentClient = [this]() -> lan::MasterClient* { return links.empty() ? nullptr : links.front(); };
    s.liveOrders = [] { return QList<Order>(); };
    s.liveConnected = [] { return true; };
    s.lastApplied = [] { return std::optional<QDateTime>(); };
    s.roomScreens = [] { return QStringList(); };
    hubday::HubDayOptions o;
    o.tick = false;
    state = std::make_unique<hubday::HubDayState>(std::move(s), o);
    QObject::connect(state.get(), &hubday::HubDayState::dayRead, [this] { ++reads; });
    return *state;
  }

  // Gives the tab an answer and runs the event loop until it has been read.
  void answer(const Json& m) {
    const int before = reads;
    state->onDay(m);
    test::waitUntil([&] { return reads > before; }, 60000);
  }

  test::TempDataDir data;
  FakeClock clock;
  std::unique_ptr<Preferences> prefs;
  std::unique_ptr<DevLog> log;
  std::vector<lan::MasterClient*> links;
  std::unique_ptr<hubday::HubDayState> state;
  int reads = 0;
};

void BM_HubTab_TickNothingChanged(benchmark::State& st) {
  Tab tab;
  tab.make();
  tab.answer(dayAnswer(int(st.range(0)), kNoon.date()));
  for (auto _ : st) tab.state->tick();
  st.counters["orders"] = double(tab.state->day().size());
}
BENCHMARK(BM_HubTab_TickNothingChanged)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_HubTab_RebuildAfterAnAnswer(benchmark::State& st) {
  Tab tab;
  tab.make();
  tab.answer(dayAnswer(int(st.range(0)), kNoon.date()));
  for (auto _ : st) tab.state->rebuild(true);
  st.counters["orders"] = double(tab.state->day().size());
  st.counters["list_rows"] = double(tab.state->list().rowCount());
}
BENCHMARK(BM_HubTab_RebuildAfterAnAnswer)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_HubTab_ReadA2MbDayOnAWorker(benchmark::State& st) {
  Tab tab;
  tab.make();
  // Orders of twelve lines until the answer is 2 MB.
  int orders = 100;
  Json m = dayAnswer(orders, kNoon.date(), 12);
  const std::size_t size = m.dump().size();
  orders = int(double(orders) * 2.0e6 / double(size)) + 1;
  m = dayAnswer(orders, kNoon.date(), 12);
  std::vector<double> held, taken, rebuilt;
  int step = 0;
  for (auto _ : st) {
    st.PauseTiming();
    Json next = dayAnswer(orders, kNoon.date(), 12, ++step);
    st.ResumeTiming();
    held.push_back(bench::heldWhile([&] {
      // The answer handed over (on the UI thread), then read on the worker and shown.
      QElapsedTimer took;
      took.start();
      const int before = tab.reads;
      tab.state->onDay(next);
      taken.push_back(double(took.nsecsElapsed()) / 1e6);
      test::waitUntil([&] { return tab.reads > before; }, 60000);
    }));
    st.PauseTiming();
    QElapsedTimer took;
    took.start();
    tab.state->rebuild(true);
    rebuilt.push_back(double(took.nsecsElapsed()) / 1e6);
    st.ResumeTiming();
  }
  std::sort(held.begin(), held.end());
  std::sort(taken.begin(), taken.end());
  std::sort(rebuilt.begin(), rebuilt.end());
  st.counters["ui_handover_ms_median"] = taken[taken.size() / 2];
  st.counters["ui_rebuild_ms_median"] = rebuilt[rebuilt.size() / 2];
  st.counters["bytes"] = double(m.dump().size());
  st.counters["orders"] = double(tab.state->day().size());
  st.counters["ui_held_ms_median"] = held[held.size() / 2];
  st.counters["ui_held_ms_worst"] = held.back();
}
BENCHMARK(BM_HubTab_ReadA2MbDayOnAWorker)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_HubPayments_SearchAKeystroke(benchmark::State& st) {
  test::TempDataDir data;
  FakeClock clock;
  Preferences prefs(data.prefsFile());
  DevLog log(prefs, clock, QString());
  const int n = int(st.range(0));
  QList<Order> orders;
  Json takings = Json::array();
  for (int i = 0; i < n; ++i) {
    orders.push_back(Order::fromJson(hubOrder(i, kNoon.date())));
    takings.push_back(Json{{"id", "pay-" + std::to_string(i)},
                           {"at", jr::ss(QDateTime(kNoon.date(), QTime(6, 0).addSecs(i * 50 + 30)).toString(Qt::ISODate))},
                           {"amount", 17.5 + i % 9},
                           {"method", i % 3 ? "card" : "cash"},
                           {"provider", "dojo"},
                           {"providerRef", "tx-" + std::to_string(i)},
                           {"card", std::to_string(1000 + (i * 37) % 9000)},
                           {"label", "Table " + std::to_string(1 + i % 40)},
                           {"staff", i % 2 ? "Ana" : "Bo"},
                           {"device", "Front till"},
                           {"orders", Json::array({"c-" + std::to_string(i)})}});
  }
  hubday::HubPaymentsServices s{log};
  s.currency = [] { return QStringLiteral("GBP"); };
  hubday::HubPayments payments(s, std::nullopt, orders);
  payments.heard(Json{{"type", "takings"}, {"takings", takings}});
  // Typing a card's last four, then an order number, then clearing it.
  const QStringList keys = {"8", "82", "821", "8210", "", "c", "cr", "cro", "crow", "crow-", "crow-5", "crow-55", ""};
  qsizetype k = 0;
  for (auto _ : st) payments.setSearch(keys[k++ % keys.size()]);
  st.counters["payments"] = double(n);
  st.counters["orders"] = double(orders.size());
}
BENCHMARK(BM_HubPayments_SearchAKeystroke)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_HubTab_DayList(benchmark::State& st) {
  hubday::DayListFacts f;
  f.branchName = QStringLiteral("The Crown");
  f.deviceName = QStringLiteral("Front till");
  f.now = kNoon;
  for (int i = 0; i < int(st.range(0)); ++i) f.orders.push_back(Order::fromJson(hubOrder(i, kNoon.date())));
  f.totals = hubday::dayTotals(f.orders);
  std::size_t lines = 0;
  for (auto _ : st) {
    const Receipt r = hubday::dayListSlip(f);
    lines = r.lines().size();
    benchmark::DoNotOptimize(lines);
  }
  st.counters["orders"] = double(f.orders.size());
  st.counters["lines"] = double(lines);
}
BENCHMARK(BM_HubTab_DayList)->Arg(500)->Unit(benchmark::kMillisecond);

void BM_HubTab_Soak24Hours(benchmark::State& st) {
  for (auto _ : st) {
    Tab tab;
    tab.clock.set(QDateTime(kNoon.date(), QTime(3, 0)));
    lan::LanRegistry registry;
    lan::MasterClientTimings t;
    t.beaconPort = 0;
    std::vector<std::unique_ptr<lan::MasterClient>> made;
    const auto newLink = [&] {
      made.clear();  // the link before has dropped and gone
      made.push_back(std::make_unique<lan::MasterClient>(Json{{"name", "Front till"}}, nullptr, nullptr, *tab.log,
                                                         tab.clock, registry, nullptr, nullptr, t));
      tab.links = {made.back().get()};
    };
    newLink();
    tab.make();
    long rssStart = 0;
    int most = 0;
    qsizetype seenMost = 0;
    const int ticks = 24 * 60 * 30;  // a tick every 2 s
    for (int i = 0; i < ticks; ++i) {
      tab.clock.advance(2000);
      if (i % 150 == 0) newLink();
      if (i % 15 == 0) {
        const QString today = tab.state->todayKey();
        tab.answer(dayAnswer(200, QDate::fromString(today, Qt::ISODate), 3, i / 15));
      }
      tab.state->tick();
      QCoreApplication::processEvents();
      if (i == 1800) rssStart = bench::rssKiB();  // an hour in, once the first day is held
      most = std::max(most, tab.state->heardLinks());
      seenMost = std::max(seenMost, tab.state->seen().last.size());
    }
    st.counters["rss_kib_hour_1"] = double(rssStart);
    st.counters["rss_kib_hour_24"] = double(bench::rssKiB());
    st.counters["links_listened_most"] = most;
    st.counters["statuses_kept_most"] = double(seenMost);
  }
}
BENCHMARK(BM_HubTab_Soak24Hours)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
