/*
 * Prints the receipt for one order by trying printers in turn. The receipt is built once and
 * offered to the Star unit, then to the till's own roll, and last to the counter printer. Each
 * step runs only when the one before it did not take the receipt.
 */
#include "roles/terminal/feed/order_slip.h"

#include "core/platform/clock.h"
#include "core/platform/dev_log.h"
#include "printing/receipt_printer.h"
#include "printing/star_printing.h"
#include "printing/station_printers.h"
#include "roles/terminal/feed/order_receipt.h"

namespace tavrin {

namespace {
const QString kPrint = QStringLiteral("print");
}

QCoro::Task<> printOrderSlip(OrderSlipContext c, Order order, QString servedBy) {
  const Receipt receipt =
      co_await receiptForOrder(c.session, c.brand, order, c.cardReader, c.clock.now(), OrderReceiptArgs{false, servedBy});
  const QString ref = order.shortRef();
  c.log.add(kPrint, QStringLiteral("receipt for #") + ref,
            QStringLiteral("%1 line(s), ").arg(order.items.size()) + order.paymentMethod.value_or(QString()));
  if (co_await c.star.printReceipt(receipt)) {
    c.log.add(kPrint, QStringLiteral("receipt went to the till's own Star unit"));
    co_return;
  }
  ReceiptPrintOptions options;
  options.width = c.printers ? c.printers->ownRollWidth() : std::optional<int>();
  options.ownRoll = true;
  const PrintResult r = co_await c.ownRoll.print(receipt, options);
  switch (r.outcome) {
    case PrintOutcome::printed:
      co_return;
    // Only a definite notSent moves on to another printer, since nothing can have come out on the
    // roll.
    case PrintOutcome::notSent:
      if (c.printers && !c.printers->printers().empty())
        co_await c.printers->printFor(QStringLiteral("counter"), receipt);
      else
        c.log.add(kPrint, QStringLiteral("nothing reached the roll and no printer is known here"), r.message,
                  LogLevel::warn);
      co_return;
    // The paper may already be out, so another attempt could give a second receipt.
    case PrintOutcome::unconfirmed:
      c.log.add(kPrint, QStringLiteral("not reprinting #") + ref, r.message, LogLevel::warn);
      co_return;
  }
}

}  // namespace tavrin
