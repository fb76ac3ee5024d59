#pragma once
// The search for printers that the printer screen and the stand-alone set-up's printer page both run: the Star
// bridge's search for the Star printers this device can reach (USB, Bluetooth) and the knock on the raw printing
// port of every address of the shop network (`PrinterScan`), both at once, each landing what it found as soon as it
// ends.

#include "starxpand/starxpand.h"

#include <QList>
#include <QStringList>
#include <functional>
#include <qcoro/qcorotask.h>

namespace tavrin {

class PrinterScan;

struct PrinterSearchParts {
  StarXpand* bridge = nullptr;        // none: no Star search
  const PrinterScan* scan = nullptr;  // none: no network search
  int port = 9100;                    // the port the network search knocks on
};

// What one of the two searches found: Star printers, or the addresses that took a connection.
struct PrinterHits {
  QList<StarXpandPrinter> stars;
  QStringList addresses;
};

// Runs both searches at once. `landed` is called once for each of them, with what it found (nothing when it failed
// or has no part), in the order they end; the task completes when both have landed. Never throws.
QCoro::Task<> searchPrinters(PrinterSearchParts parts, std::function<void(const PrinterHits&)> landed);

}  // namespace tavrin
