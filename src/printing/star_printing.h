#pragma once
// The device's paired Star receipt printer: remembered in the preferences, printed on through the "starxpand"
// channel. A `Receipt` becomes a Star document of styled text (48 columns on 76, 80 and 112 mm paper, 32 on
// 58 mm); QR lines do not travel. Where no native side answers the channel, printing answers false and the
// caller goes on to its other printers.

#include "printing/receipt.h"
#include "starxpand/starxpand.h"

#include <QCoro/QCoroTask>
#include <optional>

namespace tavrin {

class StarPrinting {
 public:
  static constexpr const char* kIdentifierKey = "star.printer.identifier";
  static constexpr const char* kModelKey = "star.printer.model";
  static constexpr const char* kInterfaceKey = "star.printer.interface";

  // The paired printer, read from the preferences on every call; none when no identifier is stored or a stored
  // name matches no value. A missing model reads as "unknown", a missing interface as "bluetooth".
  static QCoro::Task<std::optional<StarXpandPrinter>> saved();
  // Pairs the printer: identifier, model name and interface name, in that order, on disk when this completes.
  static QCoro::Task<void> remember(StarXpandPrinter printer);
  // Forgets the paired printer.
  static QCoro::Task<void> forget();

  // 48 columns unless the model takes only 58 mm paper; a model without a paper list counts as wide.
  static bool isWide(const StarXpandPrinter& printer);

  // Prints on the paired printer; false when none is paired, the ticket is empty, or the channel did not print
  // it. Never throws; logs nothing (its callers log and fall back).
  static QCoro::Task<bool> printReceipt(Receipt receipt);

  // The pairing test page. Failures reach the caller (the printer screen shows them).
  static QCoro::Task<bool> testPrint(StarXpandPrinter printer, QString from);

  // The Star document of a ticket at 48 columns when `wide`, else 32.
  static StarXpandDocument document(const Receipt& receipt, bool wide);
};

}  // namespace tavrin
