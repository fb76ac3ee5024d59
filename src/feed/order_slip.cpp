/*
 * Prints one receipt by trying printers in turn, where each answer decides whether the next may be
 * tried. printOrderSlip builds the receipt once and hands the same one to each printer, so a
 * fallback prints the same text. Each way out, apart from a print the roll accepts, leaves its own
 * line in the log or goes to the station printers.
 */
#include "feed/order_slip.h"

#include "core/platform/clock.h"
#include "core/platform/dev_log.h"
#include "printing/receipt_printer.h"
#include "printing/star_printing.h"
#include "printing/station_printers.h"
#include "feed/order_receipt.h"

namespace tavrin {

namespace {
const QString kPrint = QStringLiteral("print");
}

QCoro::Task<> printOrderSlip(OrderSlipContext c, Order order, QString servedBy) {
  // Arguments made before the wait (docs/layout.md, "Coroutines", rule 2).
  const OrderReceiptArgs args{false, servedBy};
  const QDateTime now = c.clock.now();
  const Receipt receipt = co_await receiptForOrder(c.session, c.brand, order, c.cardReader, now, args);
  const QString ref = order.shortRef();
  c.log.add(kPrint, QStringLiteral("receipt for #") + ref,
            QStringLiteral("%1 line(s), ").arg(order.items.size()) + order.paymentMethod.value_or(QString()));
  if (co_await c.star.printReceipt(receipt)) {
    c.log.add(kPrint, QStringLiteral("receipt went to the till's own Star unit"));
    co_return;
  }
  ReceiptPrintOptions options;
  // Without station printers the width stays unset, and the roll's print call gets no width from
  // here.
  options.width = c.printers ? c.printers->ownRollWidth() : std::optional<int>();
  options.ownRoll = true;
  const PrintResult r = co_await c.ownRoll.print(receipt, options);
  // Only this outcome means that no paper can have come out, so only here may another printer take
  // the receipt without risking a second copy.
  if (r.outcome == PrintOutcome::notSent) {
    if (c.printers && !c.printers->printers().empty()) {
      const QString counter = QStringLiteral("counter");
      co_await c.printers->printFor(counter, receipt);
    } else {
      c.log.add(kPrint, QStringLiteral("nothing reached the roll and no printer is known here"), r.message,
                LogLevel::warn);
    }
  } else if (r.outcome == PrintOutcome::unconfirmed) {
    // The roll may have printed it: nothing else prints it.
    c.log.add(kPrint, QStringLiteral("not reprinting #") + ref, r.message, LogLevel::warn);
  }
}

}  // namespace tavrin
