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

class Preferences;

class StarPrinting {
 public:
  static constexpr const char* kIdentifierKey = "star.printer.identifier";
  static constexpr const char* kModelKey = "star.printer.model";
  static constexpr const char* kInterfaceKey = "star.printer.interface";

  // `prefs` and `star` outlive this object.
  StarPrinting(Preferences& prefs, const StarXpand& star) : prefs_(prefs), star_(star) {}

  // The paired printer, read from the preferences on every call; none when no identifier is stored or a stored
  // name matches no value. A missing model reads as "unknown", a missing interface as "bluetooth".
  QCoro::Task<std::optional<StarXpandPrinter>> saved() const;
  // Pairs the printer: identifier, model name and interface name, in that order, on disk when this completes.
  // Throws when the preferences cannot be written.
  QCoro::Task<void> remember(StarXpandPrinter printer);
  // Forgets the paired printer. Throws when the preferences cannot be written.
  QCoro::Task<void> forget();

  // 48 columns unless the model takes only 58 mm paper; a model without a paper list counts as wide.
  static bool isWide(const StarXpandPrinter& printer);

  // Prints on the paired printer; false when none is paired, the ticket is empty, or the channel did not print
  // it. Never throws; logs nothing (its callers log and fall back).
  QCoro::Task<bool> printReceipt(Receipt receipt) const;

  // The pairing test page. Failures reach the caller (the printer screen shows them).
  QCoro::Task<bool> testPrint(StarXpandPrinter printer, QString from) const;

  // The Star document of a ticket at 48 columns when `wide`, else 32.
  static StarXpandDocument document(const Receipt& receipt, bool wide);

 private:
  Preferences& prefs_;
  const StarXpand& star_;
};

}  // namespace tavrin
