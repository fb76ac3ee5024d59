#pragma once
// Prints the customer receipt of an order on the till's own printers, in a fixed order of preference: the paired
// Star printer, the device's own roll, then the counter's station printers. Never fails for a printer that does
// not answer; the outcome goes to the device log. A receipt handed to the own roll without a confirmation is never
// printed anywhere else.

#include "core/domain/order.h"

#include <QString>
#include <qcoro/qcorotask.h>

namespace tavrin {

class BrandState;
class CardReaderLedger;
class Clock;
class DeviceSession;
class DevLog;
class ReceiptPrinter;
class StarPrinting;
class StationPrinters;

// What a screen hands over to print a receipt; every one outlives the print.
struct OrderSlipContext {
  const DeviceSession& session;
  const BrandState& brand;
  StationPrinters* printers;  // none: no station printers
  ReceiptPrinter& ownRoll;
  const StarPrinting& star;
  DevLog& log;
  const Clock& clock;
  CardReaderLedger* cardReader = nullptr;
};

QCoro::Task<> printOrderSlip(OrderSlipContext context, Order order, QString servedBy = {});

}  // namespace tavrin
