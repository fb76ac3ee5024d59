#pragma once
// The kitchen tickets a till printed itself that no printer took: kept with why they did not print, so that staff
// can print them again from where they stand. Kept in memory only: after a restart the orders are on the board.

#include "printing/receipt.h"

#include <QList>
#include <QString>
#include <qcoro/qcorotask.h>

#include <optional>

namespace tavrin {

class ReceiptPrinter;
class StationPrinters;

class KitchenReprints {
 public:
  // A ticket for `station` (none: the device's own roll) that did not print, and the printer's words.
  void failed(std::optional<QString> station, Receipt ticket, QString why);
  bool empty() const { return tickets_.isEmpty(); }
  int count() const { return int(tickets_.size()); }
  // Why the newest one did not print; empty when none waits.
  QString why() const { return tickets_.isEmpty() ? QString() : tickets_.back().why; }
  void clear() { tickets_.clear(); }
  // Prints each again where it was meant to go; those that still do not print stay. True when none is left.
  // `printers` may have gone by the time a ticket is sent (none: station tickets stay).
  QCoro::Task<bool> printAgain(StationPrinters* printers, ReceiptPrinter& ownRoll);

 private:
  struct Ticket {
    std::optional<QString> station;
    Receipt receipt;
    QString why;
  };
  QList<Ticket> tickets_;
  bool printing_ = false;
};

}  // namespace tavrin
