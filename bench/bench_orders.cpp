// Reading orders and formatting money.
//   QT_QPA_PLATFORM=offscreen build/bench/bench_orders
// Targets: 1,000 typical orders (10 lines with 3 options each, one JSON array) read in under 20 ms; money text at
// 1,000,000 calls per second or more.
#include "core/domain/format.h"
#include "core/domain/order.h"
#include "core/platform/dev_log.h"
#include "core/platform/preferences.h"
#include "core/storage/printed_registry.h"
#include "support/test_env.h"

#include <benchmark/benchmark.h>

#include <string>

using namespace tavrin;

namespace {

// Builds the input that the order benchmarks share. The text and numbers come from the two loop
// indexes or are constants, so each run reads the same data and timings stay comparable. Changing
// a field here changes the work measured in the three order benchmarks at once.
Json typicalOrders(int count) {
  Json orders = Json::array();
  for (int n = 0; n < count; ++n) {
    Json items = Json::array();
    for (int i = 0; i < 10; ++i) {
      // Quantities cycle through 1, 2 and 3, and the subtotal leaves the option prices out. For i
      // = 2 that is 3 at 6.5, a subtotal of 19.5. Two lines in ten, i = 3 and 7 aside, are not the
      // pattern for eatIn: it is false at i = 0, 4 and 8.
      items.push_back(Json{
          {"name", "Item " + std::to_string(i)},
          {"quantity", 1 + i % 3},
          {"unitPrice", 4.5 + i},
          {"subtotal", (4.5 + i) * (1 + i % 3)},
          {"station", i % 2 ? "grill" : "bar"},
          {"eatIn", i % 4 != 0},
          {"selectedOptions", Json::array({Json{{"optionName", "Size"}, {"value", "Large"}, {"price", 1.5}},
                                           Json{{"optionName", "extra"}, {"value", "Cheese"}, {"price", 0.5},
                                                {"quantity", 2}},
                                           Json{{"optionName", "no"}, {"value", "Onion"}}})},
          {"allergens", Json::array({"Milk", "Gluten"})},
      });
    }
    // The two identifiers stay unique for each n, while the order number runs from 100 to 999 and
    // starts again at n = 900, and tables repeat after 30. The total is a constant, not a sum of
    // the lines.
    orders.push_back(Json{
        {"_id", "65f0c0ffee" + std::to_string(n)},
        {"clientOrderId", "pos-1768478400000-" + std::to_string(1000000000 + n)},
        {"orderNumber", std::to_string(100 + n % 900)},
        {"status", "preparing"},
        {"orderType", "table"},
        {"tableNumber", std::to_string(1 + n % 30)},
        {"source", "pos"},
        {"deviceName", "Till 1"},
        {"takenBy", "Sam"},
        {"createdAt", "2026-01-15T12:00:00.000Z"},
        {"totalAmount", 123.45},
        {"currency", "GBP"},
        {"customerDetails", Json{{"name", "Ann Lee"}, {"phone", "07700900123"}}},
        {"items", std::move(items)},
        {"payments", Json::array({Json{{"isSuccess", true},
                                       {"amount", 123.45},
                                       {"method", "card"},
                                       {"provider", "dojo"},
                                       {"providerRef", "pi_123"},
                                       {"at", "2026-01-15T12:05:00.000Z"},
                                       {"response", Json{{"cardNumber", "************1234"}, {"cardType", "Visa"}}}}})},
        {"paymentStatus", "paid"},
        {"stationStatus", Json{{"grill", "preparing"}, {"bar", "ready"}}},
        {"statusHistory", Json::array({Json{{"status", "received"}, {"at", "2026-01-15T12:00:00.000Z"}},
                                       Json{{"status", "preparing"}, {"at", "2026-01-15T12:01:00.000Z"}}})},
    });
  }
  return orders;
}

// Times Order::fromJson alone: building, dumping and parsing the array happen once, before the
// loop.
void BM_ReadOrders(benchmark::State& state) {
  // Decoded from text, as a reply body is.
  const Json orders = Json::parse(typicalOrders(static_cast<int>(state.range(0))).dump());
  for (auto _ : state) {
    QList<Order> out;
    // One allocation up front keeps list growth, and the moves it would cause, out of the figure.
    out.reserve(static_cast<qsizetype>(orders.size()));
    for (const Json& o : orders) out.push_back(Order::fromJson(o));
    benchmark::DoNotOptimize(out);
    // Letting the orders go is not part of reading them.
    state.PauseTiming();
    // Emptied while the clock is stopped, so the destructor at the end of the round has no orders
    // left to free.
    out = {};
    state.ResumeTiming();
  }
  // Counts orders, not rounds, so the reported rate is orders per second.
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ReadOrders)->Arg(1000)->Unit(benchmark::kMillisecond);

// The same with the JSON text decoded first, as a reply body arrives.
void BM_DecodeAndReadOrders(benchmark::State& state) {
  // Only the text is prepared outside the loop. Parsing falls inside it, and so does freeing both
  // the parsed JSON and the orders, since this loop never pauses the clock.
  const std::string text = typicalOrders(static_cast<int>(state.range(0))).dump();
  for (auto _ : state) {
    const Json orders = Json::parse(text);
    QList<Order> out;
    out.reserve(static_cast<qsizetype>(orders.size()));
    for (const Json& o : orders) out.push_back(Order::fromJson(o));
    benchmark::DoNotOptimize(out);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  // Adds a throughput in bytes of JSON text beside the one in orders.
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_DecodeAndReadOrders)->Arg(1000)->Unit(benchmark::kMillisecond);

// 300 orders that the server marks printed, read as a batch: the readers write nothing, and the printed
// identifiers of the whole batch reach the registry (and the disk) in one write.
void BM_ReadPrintedOrdersAndRegisterOnce(benchmark::State& state) {
  test::TempDataDir data;
  FakeClock clock;
  Preferences prefs(data.prefsFile());
  DevLog log(prefs, clock, QString());
  Json orders = Json::parse(typicalOrders(300).dump());
  // Marked once before timing; the rounds only read this array, so the flag holds for all of them.
  for (auto& o : orders) o["printed"] = true;
  for (auto _ : state) {
    state.PauseTiming();
    // A fresh registry each round, so every round stores the whole batch.
    prefs.remove(PrintedRegistry::kKey);
    // Flushed with the clock stopped, so that writing out the removal is not charged to the timed
    // part.
    prefs.flush();
    // Made after the key is removed, so it cannot start with the identifiers of the round before.
    PrintedRegistry registry(prefs, log);
    state.ResumeTiming();
    QList<Order> out;
    QStringList printed;
    out.reserve(static_cast<qsizetype>(orders.size()));
    for (const Json& o : orders) {
      printed << Order::printedIds(o);
      out.push_back(Order::fromJson(o));
    }
    // Called once after the loop with the identifiers of all 300 orders; a call for each order
    // would measure a different pattern of writes.
    registry.addAll(printed);
    benchmark::DoNotOptimize(out);
    state.PauseTiming();
    out = {};
    state.ResumeTiming();
  }
  // The 300 must match the count given to typicalOrders above, or the rate is wrong.
  state.SetItemsProcessed(state.iterations() * 300);
}
BENCHMARK(BM_ReadPrintedOrdersAndRegisterOnce)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_Money(benchmark::State& state) {
  const QString gbp = QStringLiteral("GBP");
  double amounts[64];
  // Runs from -200.125 to 642.185 in steps of 13.37, so the first 15 amounts are negative and the
  // formatter meets both signs and different lengths.
  for (int i = 0; i < 64; ++i) amounts[i] = i * 13.37 - 200.125;
  std::size_t i = 0;
  for (auto _ : state) {
    // The mask wraps the index to 0 after 63, which works because the array length is a power of
    // two. Changing the length means changing the mask too.
    QString text = format::money(amounts[i++ & 63], gbp);
    benchmark::DoNotOptimize(text);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Money);

}  // namespace
