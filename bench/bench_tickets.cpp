// Building a kitchen ticket from an order and drawing it as the raster a printer receives, the way the order feed
// does for every new order. The order has 13 lines (options, extras, removals, notes, allergens), which makes a
// ticket of 40 lines in the standard layout.
#include "core/domain/order.h"
#include "printing/escpos.h"
#include "printing/tickets/kitchen_ticket.h"

#include <benchmark/benchmark.h>

using namespace tavrin;

namespace {

// Each kind of detail hangs on a remainder of the index, so every run gets the same mix. Sizes go
// to the seven even indexes, onion removals to 1, 5 and 9, allergens to 2, 7 and 12, and notes to
// 3 and 11.
Order busyOrder() {
  Json items = Json::array();
  for (int i = 0; i < 13; ++i) {
    Json item{{"name", "Dish number " + std::to_string(i + 1)},
              {"quantity", 1 + i % 3},
              {"subtotal", 9.5},
              {"station", "kitchen"},
              {"seat", 1 + i % 4}};
    if (i % 2 == 0)
      item["selectedOptions"] = Json::array({Json{{"optionName", "Size"}, {"value", "Large"}}});
    // An index with remainder 1 by 4 is odd, so this assignment can't replace a size set on an
    // even one.
    if (i % 4 == 1) item["selectedOptions"] = Json::array({Json{{"optionName", "no"}, {"value", "Onion"}}});
    if (i % 5 == 2) item["allergens"] = Json::array({"Gluten", "Milk"});
    if (i % 8 == 3) item["comment"] = "no salt please";
    items.push_back(item);
  }
  return Order::fromJson(Json{{"orderNumber", "pos-1741165620000-K7Q2"},
                              {"orderType", "table"},
                              {"tableNumber", "12"},
                              {"takenBy", "Maria Lopez"},
                              {"createdAt", "2025-03-05T19:07:00"},
                              {"items", items}});
}

void BM_KitchenTicketBuildAndRaster(benchmark::State& state) {
  // Made before the timed loop, so parsing the JSON doesn't count towards the ticket's time.
  const Order order = busyOrder();
  std::size_t lines = 0;
  std::size_t bytes = 0;
  for (auto _ : state) {
    const Receipt ticket = kitchen_ticket::buildKitchenTicket(order, std::nullopt, "Ombrel Cafe", "Till", "", "other");
    const QByteArray raster = EscPos::render(ticket, 576, 0);
    lines = ticket.lines().size();
    bytes = std::size_t(raster.size());
    benchmark::DoNotOptimize(raster.constData());
  }
  // Set once after the loop from the last pass; the order doesn't change between passes.
  state.counters["ticket_lines"] = double(lines);
  state.counters["raster_bytes"] = double(bytes);
}
BENCHMARK(BM_KitchenTicketBuildAndRaster)->Unit(benchmark::kMillisecond)->Repetitions(15)->ReportAggregatesOnly(true);

// Times the build without the raster, so the gap to the benchmark above is the cost of drawing.
// This one reports microseconds and that one milliseconds, so convert before subtracting.
void BM_KitchenTicketBuildOnly(benchmark::State& state) {
  const Order order = busyOrder();
  for (auto _ : state) {
    const Receipt ticket = kitchen_ticket::buildKitchenTicket(order, std::nullopt, "Ombrel Cafe", "Till", "", "other");
    benchmark::DoNotOptimize(ticket.lines().data());
  }
}
BENCHMARK(BM_KitchenTicketBuildOnly)->Unit(benchmark::kMicrosecond)->Repetitions(15)->ReportAggregatesOnly(true);

}  // namespace
