#pragma once
// The device's own roll: the printer built into a point-of-sale terminal, reached through the named channel
// "tavrin/printer" that the device's native side answers. Depending on what that side offers, the roll takes
// character bytes for a serial head, a list of lines that its own firmware draws, or ESC/POS raster bytes.
//
// Where nothing answers the channel (this platform), every call meets a missing handler, and `print` ends with
// a plain "not sent" so that the callers go on to the network printers and the spooler. The outcome
// `unconfirmed` is given only once bytes were handed to the roll and no confirmation came back: the ticket may
// be on paper, so nothing else may print it.

#include "printing/receipt.h"

#include <QByteArray>
#include <QVariantMap>
#include <qcoro/qcorotask.h>

#include <optional>

namespace tavrin {

struct ReceiptPrintOptions {
  bool asText = false;                // text mode instead of the raster
  std::optional<QByteArray> drawn = std::nullopt;  // bytes drawn elsewhere, sent as they are
  bool ownRoll = false;               // let the own head draw the lines itself first
  std::optional<int> width = std::nullopt;         // the roll's width in dots; none: the head's dots setting
};

class ReceiptPrinter {
 public:
  static constexpr const char* kChannel = "tavrin/printer";

  // Prints on the own roll; never fails.
  static QCoro::Task<PrintResult> print(Receipt receipt, ReceiptPrintOptions options = {});
  // Whether the own roll is a serial print head; asked once per process (a missing handler counts as no).
  static QCoro::Task<bool> serialRoll();
  // Whether the own roll answers its probe with "ok" true; false on any failure.
  static QCoro::Task<bool> available();
  // Sends ready-made bytes to the own roll; true when the native side answered nothing or a map whose "ok" is
  // not false.
  static QCoro::Task<bool> printRaw(QByteArray bytes);

  // The map that describes one line to a head that draws the lines itself.
  static QVariantMap lineToMap(const ReceiptLine& line);
  // Forgets the cached serial-head answer (tests).
  static void forgetSerialRoll();
};

}  // namespace tavrin
