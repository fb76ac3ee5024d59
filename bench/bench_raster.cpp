// Raster tickets: drawing a kitchen ticket at 576 dots and packing it into GS v 0 bytes.
//   QT_QPA_PLATFORM=offscreen build/bench/bench_raster
// Counters: image_bytes (the RGBA picture drawn for one ticket), out_bytes (the printer bytes) and maxrss_kb (the
// process's peak resident memory after the run).
#include "printing/escpos.h"
#include "printing/ticket_raster.h"

#include <benchmark/benchmark.h>
#include <sys/resource.h>

using namespace tavrin;

namespace {

// A ticket like the kitchen's: a band, a heading, item rows with options and notes, rules and totals.
Receipt ticket(int lines) {
  // Three heading lines come first, then blocks of four per item, then filler, a rule and the
  // total. For 150 lines, 36 blocks bring the list to 147, one spacer makes 148, and the last two
  // lines complete it.
  std::vector<ReceiptLine> out;
  out.push_back(ReceiptLine{.text = QStringLiteral("A-142"), .boxed = true});
  out.push_back(ReceiptLine{.text = QStringLiteral("Table 12 · Eat in"), .align = LineAlign::center, .bold = true,
                            .scale = 2});
  out.push_back(ReceiptLine::rule());
  int item = 0;
  while (static_cast<int>(out.size()) < lines - 3) {
    ++item;
    // The first item has number 1, which gives "2x" and "£9.50". All four lines of a block carry
    // the same group number.
    out.push_back(ReceiptLine{.text = QStringLiteral("%1x Chicken burger with extra cheese").arg(item % 3 + 1),
                              .bold = true,
                              .right = QStringLiteral("£%1.50").arg(item + 8),
                              .group = item});
    out.push_back(ReceiptLine{.text = QStringLiteral("  + Bacon, + Onion rings"), .group = item});
    out.push_back(ReceiptLine{.text = QStringLiteral("  ✎ no sesame, sauce on the side"), .group = item});
    out.push_back(ReceiptLine{.text = QStringLiteral("  − Pickles"), .struck = true, .group = item});
  }
  while (static_cast<int>(out.size()) < lines - 2) out.push_back(ReceiptLine::spacer());
  out.push_back(ReceiptLine::rule());
  out.push_back(ReceiptLine{.text = QStringLiteral("Total"), .bold = true, .scale = 2, .right = QStringLiteral("£96.00")});
  // Blocks of four do not fit every count, so this sets the length to exactly the one asked for,
  // padding with spacers or cutting from the end.
  out.resize(static_cast<std::size_t>(lines), ReceiptLine::spacer());
  return Receipt(std::move(out));
}

// Called after the timing loop, so working out the height and reading the usage cost the benchmark
// nothing.
void report(benchmark::State& state, const Receipt& receipt, int width, qsizetype outBytes) {
  const int height = TicketRaster::height(receipt, width);
  rusage usage{};
  // The peak belongs to the whole process and never falls, so a benchmark that runs later also
  // shows the peak of those before it. Run one alone with a filter to see its own.
  getrusage(RUSAGE_SELF, &usage);
  state.counters["height"] = height;
  // Computed from the size at four bytes a dot, not read from a picture. Converting the width
  // first keeps the product out of int arithmetic.
  state.counters["image_bytes"] = double(width) * height * 4;
  state.counters["out_bytes"] = double(outBytes);
  state.counters["maxrss_kb"] = double(usage.ru_maxrss);
}

// Covers the whole path from receipt to printer bytes; the two benchmarks below time drawing and
// packing apart.
void BM_RenderRaster(benchmark::State& state) {
  const Receipt receipt = ticket(static_cast<int>(state.range(0)));
  const int width = 576;
  qsizetype bytes = 0;
  for (auto _ : state) {
    const QByteArray out = EscPos::render(receipt, width, 0);
    bytes = out.size();
    benchmark::DoNotOptimize(out.constData());
  }
  report(state, receipt, width, bytes);
}
BENCHMARK(BM_RenderRaster)->Arg(40)->Arg(150)->Unit(benchmark::kMillisecond);

void BM_DrawOnly(benchmark::State& state) {
  const Receipt receipt = ticket(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    const QImage image = TicketRaster::draw(receipt, 576);
    benchmark::DoNotOptimize(image.constBits());
  }
  // Drawing makes no printer bytes, hence the 0.
  report(state, receipt, 576, 0);
}
BENCHMARK(BM_DrawOnly)->Arg(40)->Arg(150)->Unit(benchmark::kMillisecond);

void BM_PackOnly(benchmark::State& state) {
  const Receipt receipt = ticket(static_cast<int>(state.range(0)));
  // Drawn once before the loop, so only the packing is timed and each round packs the same
  // picture.
  const QImage image = TicketRaster::draw(receipt, 576);
  const int shift = static_cast<int>(state.range(1));
  qsizetype bytes = 0;
  for (auto _ : state) {
    const QByteArray out = EscPos::toGsv0(image, shift);
    bytes = out.size();
    benchmark::DoNotOptimize(out.constData());
  }
  report(state, receipt, 576, bytes);
}
// The pairs are line count and shift: the same 150-line ticket is packed with shift 0 and with
// shift 10, so the two results show what the shift costs.
BENCHMARK(BM_PackOnly)->Args({150, 0})->Args({150, 10})->Unit(benchmark::kMillisecond);

}  // namespace
