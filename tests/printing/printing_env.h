#pragma once
// The printing services of one device for the printing tests, over the fixture's temporary preferences and
// device log: native channels without handlers (as on this platform, until a test installs one), fixed head
// settings, and a printer list whose network time-outs are short.

#include "core/platform/dev_log.h"
#include "core/platform/native_channel.h"
#include "core/platform/preferences.h"
#include "printing/printer_settings.h"
#include "printing/raw_printer.h"
#include "printing/receipt_printer.h"
#include "printing/star_printing.h"
#include "printing/station_printers.h"
#include "runner/raw_printer_channel.h"
#include "starxpand/starxpand.h"
#include "support/fake_spooler.h"
#include "support/test_env.h"

#include <memory>
#include <optional>

namespace tavrin::test {

class PrintingTest : public DataTest {
 protected:
  // Short enough to keep refusals quick, long enough for a loaded machine on loopback.
  static PrinterTimeouts shortTimeouts() {
    return {.connectMs = 2000, .writeMs = 500, .statusConnectMs = 1000, .paperAnswerMs = 200, .statusAnswerMs = 150,
            .settleMs = 40};
  }

  // A printer list over this fixture's services, with other time-outs.
  std::unique_ptr<StationPrinters> makePrinters(PrinterTimeouts timeouts = shortTimeouts()) {
    return std::make_unique<StationPrinters>(prefs(), log(), settings, roll, starPrinting, rawPrinter, timeouts);
  }

  // The runner's channel over a recording spooler with these printers.
  std::shared_ptr<FakeSpooler> installSpooler(QStringList names) {
    auto fake = std::make_shared<FakeSpooler>();
    fake->printerNames = std::move(names);
    runner::installRawPrinterChannel(channels, fake);
    return fake;
  }

  // The device log's lines on "print" with this message (and level, when given).
  int countLog(const QString& message, std::optional<LogLevel> level = std::nullopt) {
    int n = 0;
    for (const auto& line : log().lines())
      if (line.tag == QLatin1String("print") && line.message == message && (!level || line.level == *level)) ++n;
    return n;
  }
  std::optional<LogLine> findLog(const QString& message) {
    for (const auto& line : log().lines())
      if (line.tag == QLatin1String("print") && line.message == message) return line;
    return std::nullopt;
  }

  NativeChannels channels;
  FixedPrinterSettings settings;
  RawPrinter rawPrinter{channels, log()};
  ReceiptPrinter roll{channels, settings, log()};
  StarXpand star{channels};
  StarPrinting starPrinting{prefs(), star};
  StationPrinters printers{prefs(), log(), settings, roll, starPrinting, rawPrinter, shortTimeouts()};
};

}  // namespace tavrin::test
