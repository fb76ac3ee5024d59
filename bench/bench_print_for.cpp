// StationPrinters.printFor to a ready network printer on loopback: from the call to the last byte of the ticket
// arriving at the printer. The path covers the status probe (its own connection, DLE EOT 4 and DLE EOT 1 with
// their answers, each read to its end after a short settle), drawing the raster, the send on a second connection
// and the log lines. The time-outs are the application's own.
//
//   QT_QPA_PLATFORM=offscreen build/bench/bench_print_for
#include "core/platform/clock.h"
#include "core/platform/dev_log.h"
#include "core/platform/native_channel.h"
#include "core/platform/preferences.h"
#include "printing/escpos.h"
#include "printing/printer_settings.h"
#include "printing/raw_printer.h"
#include "printing/receipt_printer.h"
#include "printing/star_printing.h"
#include "printing/station_printers.h"
#include "starxpand/starxpand.h"
#include "support/fake_tcp_printer.h"
#include "support/test_env.h"

#include <benchmark/benchmark.h>
#include <qcoro/qcorotask.h>

#include <chrono>

using namespace tavrin;

namespace {

Receipt kitchenTicket(int items) {
  std::vector<ReceiptLine> lines{
      ReceiptLine{.text = QStringLiteral("TABLE 12"), .align = LineAlign::center, .bold = true, .scale = 2, .boxed = true},
      ReceiptLine{.text = QStringLiteral("Kitchen · 12:41 · Sam"), .align = LineAlign::center},
      ReceiptLine::rule()};
  for (int i = 1; i <= items; ++i) {
    lines.push_back(ReceiptLine{.text = QStringLiteral("%1 x Chicken burger meal").arg(i % 3 + 1), .bold = true,
                                .scale = 2, .group = i});
    lines.push_back(ReceiptLine{.text = QStringLiteral("   + Extra cheese, no onion"), .group = i});
  }
  lines.push_back(ReceiptLine::rule());
  lines.push_back(ReceiptLine::spacer(2));
  return Receipt(std::move(lines));
}

void printForReadyPrinter(benchmark::State& state, int items) {
  test::TempDataDir data;
  FakeClock clock;
  Preferences prefs(data.prefsFile());
  DevLog log(prefs, clock, QString());
  NativeChannels channels;
  FixedPrinterSettings settings;
  RawPrinter rawPrinter(channels, log);
  ReceiptPrinter roll(channels, settings, log);
  StarXpand star(channels);
  StarPrinting starPrinting(prefs, star);
  StationPrinters printers(prefs, log, settings, roll, starPrinting, rawPrinter);
  test::FakeTcpPrinter printer;
  printers.load();
  printers.add(StationPrinter(QStringLiteral("Kitchen"), printer.host(), true, {.port = printer.port()}));
  const Receipt ticket = kitchenTicket(items);
  const qint64 ticketBytes = EscPos::render(ticket, 576, 0).size();

  for (auto _ : state) {
    const int before = printer.finished();
    const auto start = std::chrono::steady_clock::now();
    const bool took = QCoro::waitFor(printers.printFor(QStringLiteral("kitchen"), ticket));
    // The probe and the ticket: two connections, both closed by the till.
    if (!took || !printer.waitForFinished(before + 2, 5000)) {
      state.SkipWithError("the printer did not get the ticket");
      break;
    }
    const int job = int(printer.connections().size()) - 1;
    if (printer.connections().at(job).size() != ticketBytes) {
      state.SkipWithError("the ticket arrived incomplete");
      break;
    }
    state.SetIterationTime(std::chrono::duration<double>(printer.lastByteAt(job) - start).count());
  }
  state.counters["ticket_bytes"] = double(ticketBytes);
}

}  // namespace

// A short kitchen ticket (3 items, 8 lines).
static void BM_PrintForReadyPrinter_Short(benchmark::State& state) { printForReadyPrinter(state, 3); }
BENCHMARK(BM_PrintForReadyPrinter_Short)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

// A long one (20 items, 45 lines).
static void BM_PrintForReadyPrinter_Long(benchmark::State& state) { printForReadyPrinter(state, 20); }
BENCHMARK(BM_PrintForReadyPrinter_Long)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The raster alone, for comparison: the part of printFor that is not network.
static void BM_RenderKitchenTicket_Long(benchmark::State& state) {
  const Receipt ticket = kitchenTicket(20);
  for (auto _ : state) benchmark::DoNotOptimize(EscPos::render(ticket, 576, 0));
}
BENCHMARK(BM_RenderKitchenTicket_Long)->Unit(benchmark::kMillisecond);
