// The kitchen summary over a busy kitchen display.
//   QT_QPA_PLATFORM=offscreen build/bench/bench_kitchen
// Target: stillToMake over 200 open orders of 10 lines each with an 800-item menu in under 5 ms.
#include "core/domain/kitchen_summary.h"

#include <benchmark/benchmark.h>

#include <string>

using namespace tavrin;

namespace {

// 40 categories of 20 items; every fourth item carries a meal question, a meal drink and a sauce pot group.
void buildMenu(QList<Category>& categories, QList<MenuItem>& items) {
  for (int c = 0; c < 40; ++c) {
    categories.append(Category::fromJson(
        Json{{"_id", "cat-" + std::to_string(c)}, {"name", "Category " + std::to_string(c)}, {"sortOrder", 40 - c}}));
  }
  for (int i = 0; i < 800; ++i) {
    Json item{{"_id", "item-" + std::to_string(i)},
              {"name", "Menu item " + std::to_string(i)},
              {"categoryId", "cat-" + std::to_string(i % 40)},
              {"price", 5.5}};
    Json options = Json::array();
    options.push_back({{"name", "Size"}, {"role", "size"}, {"values", {{{"value", "Regular"}}, {{"value", "Large"}}}}});
    if (i % 4 == 0) {
      options.push_back({{"name", "Make it a meal"}, {"values", {{{"value", "Yes"}}, {{"value", "No"}}}}});
      options.push_back({{"name", "Meal drink"}, {"role", "mealDrink"},
                         {"values", {{{"value", "Cola"}}, {{"value", "Lemonade"}}, {{"value", "Water"}}}}});
      options.push_back({{"name", "Sauce pots"}, {"values", {{{"value", "Garlic"}}, {{"value", "Chilli"}}}}});
    }
    item["options"] = options;
    items.append(MenuItem::fromJson(item));
  }
}

// 200 open orders of 10 lines, some on two stations with one finished, meal lines with their choices, and a few
// names that are not on the menu.
QList<Order> buildOrders() {
  QList<Order> orders;
  const char* statuses[] = {"received", "accepted", "preparing"};
  for (int o = 0; o < 200; ++o) {
    Json lines = Json::array();
    for (int l = 0; l < 10; ++l) {
      const int item = (o * 37 + l * 53) % 800;
      Json line{{"name", l == 9 ? "Special " + std::to_string(o % 7) : "Menu item " + std::to_string(item)},
                {"quantity", 1 + (l % 3)},
                {"station", l % 2 ? "grill" : "bar"}};
      Json chosen = Json::array();
      chosen.push_back({{"optionName", "Size"}, {"value", l % 2 ? "Large" : "Regular"}});
      if (item % 4 == 0) {
        chosen.push_back({{"optionName", "Make it a meal"}, {"value", l % 3 ? "Yes" : "No"}});
        chosen.push_back({{"optionName", "Meal drink"}, {"value", l % 2 ? "Cola" : "Water"}});
        chosen.push_back({{"optionName", "Sauce pots"}, {"value", l % 5 ? "Garlic" : "none"}});
      }
      line["selectedOptions"] = chosen;
      lines.push_back(line);
    }
    Json order{{"_id", "order-" + std::to_string(o)}, {"status", statuses[o % 3]}, {"items", lines}};
    if (o % 5 == 0) order["stationStatus"] = {{"bar", "ready"}};
    orders.append(Order::fromJson(order));
  }
  return orders;
}

}  // namespace

static void BM_StillToMake(benchmark::State& state) {
  QList<Category> categories;
  QList<MenuItem> items;
  buildMenu(categories, items);
  const QList<Order> orders = buildOrders();
  std::int64_t groups = 0;
  for (auto _ : state) {
    auto summary = kitchen_summary::stillToMake(orders, categories, items);
    groups = summary.size();
    benchmark::DoNotOptimize(summary);
  }
  state.counters["groups"] = static_cast<double>(groups);
}
BENCHMARK(BM_StillToMake)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The two halves of the work, for finding where time goes: indexing the menu, and counting the orders.
static void BM_MenuOnly(benchmark::State& state) {
  QList<Category> categories;
  QList<MenuItem> items;
  buildMenu(categories, items);
  for (auto _ : state) benchmark::DoNotOptimize(kitchen_summary::stillToMake({}, categories, items));
}
BENCHMARK(BM_MenuOnly)->Unit(benchmark::kMillisecond);

static void BM_OrdersOnly(benchmark::State& state) {
  const QList<Order> orders = buildOrders();
  for (auto _ : state) benchmark::DoNotOptimize(kitchen_summary::stillToMake(orders, {}, {}));
}
BENCHMARK(BM_OrdersOnly)->Unit(benchmark::kMillisecond);
