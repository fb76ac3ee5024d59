#pragma once
// The diagnostics' bench: a till paired against the fake cloud (the till's own bench), its diagnostics over the
// graph's printing services with a printer search that knocks on 127.0.0.1 only, a printer share on a free
// loopback port, the runner's raw-printer channel over a recording spooler, and the printer screen's questions
// answered from a script.

#include "till_env.h"

#include "printing/printer_scan.h"
#include "printing/printer_share.h"
#include "roles/terminal/diagnostics/device_printer_state.h"
#include "roles/terminal/diagnostics/printer_asks.h"
#include "roles/terminal/diagnostics/till_diagnostics.h"
#include "support/fake_spooler.h"

#include <deque>
#include <memory>

namespace tavrin::test {

// Every question answered from what the test put here; each one asked is counted.
class ScriptedPrinterAsks : public PrinterAsks {
 public:
  bool replace = true;
  int replaceAsked = 0;
  std::optional<bool> width = true;
  int widthAsked = 0;
  std::optional<AddressAnswer> address_;
  int addressAsked = 0;
  std::optional<int> pick;  // the index of the name picked
  QList<QStringList> namesOffered;
  // Runs while a question is open (a test closes the screen meanwhile).
  std::function<void()> whileAsked;

  QCoro::Task<bool> confirmReplace() override;
  QCoro::Task<std::optional<bool>> paperWidth() override;
  QCoro::Task<std::optional<AddressAnswer>> address() override;
  QCoro::Task<std::optional<QString>> installed(QStringList names) override;
};

class DiagnosticsTest : public TillTest {
 protected:
  DiagnosticsTest();
  ~DiagnosticsTest() override;

  // Pairs the till (with `profile`) and makes its diagnostics; `adjust` changes the services first.
  void open(const Json& profile = tillProfile(),
            const std::function<void(DiagnosticsServices&)>& adjust = nullptr);
  // A printer screen's state over the diagnostics, its notices recorded ("! " in front of a red one), loaded.
  DevicePrinterState& printerScreen();
  // The printers configured, as "host:port wide local synced" lines.
  QStringList configured() const;

  std::unique_ptr<PrinterScan> scan;
  std::unique_ptr<PrinterShare> share;
  std::shared_ptr<FakeSpooler> spooler;
  DiagnosticsOptions options;
  QStringList scanAddresses{QStringLiteral("127.0.0.1")};
  std::unique_ptr<TillDiagnostics> diagnostics;
  ScriptedPrinterAsks asks;
  QStringList notices;
  std::unique_ptr<DevicePrinterState> printer;
};

}  // namespace tavrin::test
