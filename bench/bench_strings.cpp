// Screen texts: Strings.fill as the kiosk's screens call it, once per shown text.
#include "core/texts/screen_strings.h"

#include <benchmark/benchmark.h>

using namespace tavrin;

// One placeholder, English: "{n} items".
static void BM_StringsFillOne(benchmark::State& state) {
  const Strings strings(QStringLiteral("en"));
  const QString key = QStringLiteral("n_items");
  const FillValues values = {{QStringLiteral("n"), 12}};
  for (auto _ : state) benchmark::DoNotOptimize(strings.fill(key, values));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StringsFillOne);

// Two placeholders with Arabic digits: "{n} included, then {price} each".
static void BM_StringsFillArabicTwo(benchmark::State& state) {
  const Strings strings(QStringLiteral("ar"));
  const QString key = QStringLiteral("included_then_each");
  const FillValues values = {{QStringLiteral("n"), 2}, {QStringLiteral("price"), QStringLiteral("£0.50")}};
  for (auto _ : state) benchmark::DoNotOptimize(strings.fill(key, values));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StringsFillArabicTwo);

// A plain lookup, for comparison.
static void BM_StringsCall(benchmark::State& state) {
  const Strings strings(QStringLiteral("de"));
  const QString key = QStringLiteral("pay_refused_try_another");
  for (auto _ : state) benchmark::DoNotOptimize(strings(key));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StringsCall);
