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

class DevLog;
class NativeChannels;
class PrinterSettings;

struct ReceiptPrintOptions {
  bool asText = false;                // text mode instead of the raster
  std::optional<QByteArray> drawn = std::nullopt;  // bytes drawn elsewhere, sent as they are
  bool ownRoll = false;               // let the own head draw the lines itself first
  std::optional<int> width = std::nullopt;         // the roll's width in dots; none: the head's dots setting
};

class ReceiptPrinter {
 public:
  static constexpr const char* kChannel = "tavrin/printer";

  // The services outlive this object. The head settings are read on every print.
  ReceiptPrinter(const NativeChannels& channels, const PrinterSettings& settings, DevLog& log);

  // Prints on the own roll; never fails.
  QCoro::Task<PrintResult> print(Receipt receipt, ReceiptPrintOptions options = {});
  // Whether the own roll is a serial print head; asked once for the life of this object (a missing handler
  // counts as no, any other failure is asked again next time).
  QCoro::Task<bool> serialRoll();
  // Whether the own roll answers its probe with "ok" true; false on any failure.
  QCoro::Task<bool> available() const;
  // Sends ready-made bytes to the own roll; true when the native side answered nothing or a map whose "ok" is
  // not false.
  QCoro::Task<bool> printRaw(QByteArray bytes) const;

  // The map that describes one line to a head that draws the lines itself.
  static QVariantMap lineToMap(const ReceiptLine& line);

 private:
  PrintResult viaBitmap(const Receipt& receipt, int dots, int density) const;

  const NativeChannels& channels_;
  const PrinterSettings& settings_;
  DevLog& log_;
  std::optional<bool> serial_;  // the serial-head answer, once known
};

}  // namespace tavrin
