/*
 * Builds and takes down the bench that the diagnostics tests run on. A test changes the options or
 * the spooler first, then calls open(), which pairs the till and wires the search, the share and
 * the services into the diagnostics; printerScreen() needs the result of that. The screen puts its
 * questions to the scripted answers and its notices end up in a list.
 */
#include "diagnostics_env.h"

#include "runner/raw_printer_channel.h"

#include <QCoroTimer>

namespace tavrin::test {

// The answer is read after whileAsked has run, so that callback can still change it.
QCoro::Task<bool> ScriptedPrinterAsks::confirmReplace() {
  ++replaceAsked;
  if (whileAsked) {
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    whileAsked();
  }
  co_return replace;
}

QCoro::Task<std::optional<bool>> ScriptedPrinterAsks::paperWidth() {
  ++widthAsked;
  co_return width;
}

QCoro::Task<std::optional<AddressAnswer>> ScriptedPrinterAsks::address() {
  ++addressAsked;
  if (whileAsked) {
    // A dialog is open across turns of the event loop: what happens meanwhile happens after the question is put.
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    whileAsked();
  }
  co_return address_;
}

// The names are recorded even when nothing is picked. No pick, or an index outside the list,
// counts as no answer.
QCoro::Task<std::optional<QString>> ScriptedPrinterAsks::installed(QStringList names) {
  namesOffered << names;
  if (!pick || *pick < 0 || *pick >= names.size()) co_return std::nullopt;
  co_return names.at(*pick);
}

// Set here and not in open(), so a test can still change them before open() passes them on.
DiagnosticsTest::DiagnosticsTest() {
  options.cloudTimeoutMs = 2000;
  options.sensorsTimeoutMs = 2000;
  spooler = std::make_shared<FakeSpooler>();
}

// Users go before what they use: the screen is attached to the diagnostics, which hold a pointer
// to the share, which refers to the base fixture's graph.
DiagnosticsTest::~DiagnosticsTest() {
  printer.reset();
  diagnostics.reset();
  share.reset();
}

void DiagnosticsTest::open(const Json& profile, const std::function<void(DiagnosticsServices&)>& adjust) {
  pair(profile);
  runner::installRawPrinterChannel(graph.channels, spooler);
  PrinterScanNetwork network;
  // Read at each call, so a test may change scanAddresses after open().
  network.addresses = [this] { return scanAddresses; };
  network.knockTimeoutMs = 400;
  scan = std::make_unique<PrinterScan>(log(), network);
  PrinterShareOptions shareOptions;
  shareOptions.port = 0;
  shareOptions.listenAddress = QHostAddress::LocalHost;
  share = std::make_unique<PrinterShare>(log(), *graph.raw, *graph.printers, shareOptions);
  DiagnosticsServices s{*session, graph.http, log(), clock, *graph.printers};
  s.printerSettings = graph.printerSettings.get();
  s.parts.star = graph.starPrinting.get();
  s.parts.bridge = graph.star.get();
  s.parts.scan = scan.get();
  s.parts.share = share.get();
  s.parts.spooler = graph.raw.get();
  s.parts.options = options;
  if (adjust) adjust(s);
  diagnostics = std::make_unique<TillDiagnostics>(std::move(s));
}

DevicePrinterState& DiagnosticsTest::printerScreen() {
  printer = std::make_unique<DevicePrinterState>();
  QObject::connect(printer.get(), &DevicePrinterState::notice,
                   [this](const QString& text, bool bad) { notices << (bad ? QStringLiteral("! ") : QString()) + text; });
  printer->attach(*diagnostics, &asks);
  DevicePrinterState* p = printer.get();
  // EXPECT, because ASSERT cannot be used in a function that returns a value.
  EXPECT_TRUE(waitUntil([p] { return !p->loading(); }));
  return *printer;
}

QStringList DiagnosticsTest::configured() const {
  QStringList out;
  // Each flag brings its own leading space, so an absent one leaves no gap: "till:9100 80mm
  // synced".
  for (const StationPrinter& p : graph.printers->printers())
    out << QStringLiteral("%1:%2 %3%4%5")
               .arg(p.host())
               .arg(p.port())
               .arg(p.wide() ? QStringLiteral("80mm") : QStringLiteral("58mm"))
               .arg(p.local() ? QStringLiteral(" local") : QString())
               .arg(p.synced() ? QStringLiteral(" synced") : QString());
  return out;
}

}  // namespace tavrin::test
