// A counter sale on a stand-alone till (its own shop answered in this process, as the application answers it):
// from the checkout's cash key until the last byte of the sale's kitchen ticket reaches a ready network printer on
// 127.0.0.1, with the time until the sale's row is in the day book beside it; and in turn with each sale, the floor:
// a kitchen ticket of the same size handed straight to the same printer (its status probe, raster and send). Medians
// and worst of 25 pairs, and the median of each pair's ratio.
#include "solin_till.h"

#include "printing/receipt.h"
#include "printing/station_printers.h"
#include "support/fake_tcp_printer.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

using namespace tavrin;
using namespace tavrin::test;

namespace {

// The stand-alone till's bench, kept outside a test run.
class CounterTill : public SolinTillTest {
 public:
  CounterTill() {
    // The table store's waits as the application has them.
    const TablesOptions shipped;
    tablesOptions.counterWatchMs = shipped.counterWatchMs;
    tablesOptions.counterLookMs = shipped.counterLookMs;
    installShop({{"Burger", 9.0, "kitchen"}, {"Chips", 3.0, "kitchen"}});
    pairBy([this] { await(session->pair(shop->deviceToken())); });
    graph.printers->add(StationPrinter(QStringLiteral("kitchen"), kitchen.host(), true, {.port = int(kitchen.port())}));
    // The customer's slip goes to a printer of its own.
    graph.printers->add(StationPrinter(QStringLiteral("counter"), counter.host(), true, {.port = int(counter.port())}));
    till = newTill();
    waitUntil([&] { return till->menu()->items().size() == 2 && till->tables()->loaded(); }, 10000);
    reg = till->sales()->registers().openFor(&screen, RegisterInputs{});
    reg->setAsks(&registerStaff);
  }
  void TestBody() override {}
  void measure(benchmark::State& state);

  FakeTcpPrinter kitchen;
  FakeTcpPrinter counter;
};

double ms(std::chrono::steady_clock::time_point from, std::chrono::steady_clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

void CounterTill::measure(benchmark::State& state) {
  CounterTill& t = *this;
  if (!t.session->isSolin() || t.reg == nullptr) {
    state.SkipWithError("the stand-alone till did not start");
    return;
  }
  const Receipt floorTicket(std::vector<ReceiptLine>{
      ReceiptLine{.text = QStringLiteral("COUNTER"), .align = LineAlign::center, .bold = true, .scale = 2, .boxed = true},
      ReceiptLine::rule(), ReceiptLine{.text = QStringLiteral("1 x Burger"), .bold = true, .scale = 2},
      ReceiptLine::rule(), ReceiptLine::spacer(2)});
  std::vector<double> ticket, row, floor, ratio;
  for (auto _ : state) {
    const int sold = int(t.sold().size());
    const int jobs = int(t.kitchen.jobs().size());
    await(t.reg->ticket().add(t.item(QStringLiteral("Burger"))));
    QCoro::Task<> charging = t.reg->sending().charge();
    checkout::CheckoutState* co = t.open();
    if (co == nullptr) {
      state.SkipWithError("the charge opened no checkout");
      break;
    }
    const auto t0 = std::chrono::steady_clock::now();
    co->cashKey();
    std::chrono::steady_clock::time_point rowAt{};
    const bool printed = waitUntil(
        [&] {
          if (rowAt == std::chrono::steady_clock::time_point{} && int(t.sold().size()) > sold)
            rowAt = std::chrono::steady_clock::now();
          return int(t.kitchen.jobs().size()) > jobs;
        },
        10000);
    if (!printed) {
      state.SkipWithError("the kitchen printer got nothing");
      break;
    }
    // The sale's job: the first connection after the jobs before it that carried more than status queries.
    int index = -1;
    const QList<QByteArray> all = t.kitchen.connections();
    for (int i = 0, seen = 0; i < int(all.size()) && index < 0; ++i)
      if (!FakeTcpPrinter::onlyStatusQueries(all[i]) && seen++ == jobs) index = i;
    if (index < 0) {
      state.SkipWithError("the kitchen ticket's connection was not found");
      break;
    }
    t.kitchen.settle();
    await(std::move(charging));
    waitUntil([&] { return int(t.sold().size()) > sold && t.reg->core().lines.isEmpty(); }, 10000);
    if (rowAt == std::chrono::steady_clock::time_point{}) rowAt = std::chrono::steady_clock::now();
    const double took = ms(t0, t.kitchen.lastByteAt(index));
    ticket.push_back(took);
    row.push_back(ms(t0, rowAt));
    state.SetIterationTime(took / 1000.0);

    // The floor: the same printer given a ticket straight.
    const int before = int(t.kitchen.jobs().size());
    const auto f0 = std::chrono::steady_clock::now();
    const bool straight = await(t.graph.printers->printFor(QStringLiteral("kitchen"), floorTicket));
    if (!straight || !waitUntil([&] { return int(t.kitchen.jobs().size()) > before; }, 5000) || !t.kitchen.settle()) {
      state.SkipWithError("the floor's ticket did not print");
      break;
    }
    int job = -1;
    const QList<QByteArray> now = t.kitchen.connections();
    for (int i = 0, seen = 0; i < int(now.size()) && job < 0; ++i)
      if (!FakeTcpPrinter::onlyStatusQueries(now[i]) && seen++ == before) job = i;
    floor.push_back(ms(f0, t.kitchen.lastByteAt(job)));
    ratio.push_back(ticket.back() / floor.back());
  }
  std::sort(ticket.begin(), ticket.end());
  std::sort(row.begin(), row.end());
  t.kitchen.settle();
  state.counters["printer_jobs"] = double(t.kitchen.jobs().size());
  if (!ticket.empty()) {
    state.counters["ticket_median_ms"] = ticket[ticket.size() / 2];
    state.counters["ticket_worst_ms"] = ticket.back();
    state.counters["row_median_ms"] = row[row.size() / 2];
    std::sort(floor.begin(), floor.end());
    std::sort(ratio.begin(), ratio.end());
    if (!floor.empty()) state.counters["floor_median_ms"] = floor[floor.size() / 2];
    if (!ratio.empty()) state.counters["ratio_median"] = ratio[ratio.size() / 2];
  }
}
void BM_CashKeyToKitchenTicket(benchmark::State& state) {
  CounterTill t;
  t.measure(state);
}
BENCHMARK(BM_CashKeyToKitchenTicket)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(25);

}  // namespace
