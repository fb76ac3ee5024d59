#pragma once
// The customer slip of a counter ticket: a paid receipt after a counter charge, or an unpaid bill from the
// invoice key. The slip's lines name a dish built to order after its filling and list its options, extras,
// removals and note; a paid slip carries the service, the discount and the tip of the sale, so that its total is
// what was charged. Printing goes to the paired Star printer, else the device's own roll, else the counter's
// station printers; a slip the roll took without confirming is never printed again.

#include "printing/tickets/customer_slip.h"
#include "register/register_links.h"
#include "tables/domain/pos_line.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace tavrin {

class BrandState;
class Clock;
class DeviceSession;
class DevLog;
class ReceiptPrinter;
class StarPrinting;
class StationPrinters;
namespace lan {
class LanRegistry;
}

namespace register_slip {

// One slip line per ticket line.
QList<SlipItem> slipItems(const QList<PosLine>& lines);

struct SlipInputs {
  QList<PosLine> lines;
  bool paid = false;
  bool eatIn = false;
  std::optional<QString> number;     // the order's number ("pos-…-41" prints "41")
  std::optional<checkout::CheckoutResult> result;  // the sale, for a paid slip
  QDateTime now;
};

// What the slip builder is given.
SlipParts partsOf(const DeviceSession& session, const QString& onPaper, const SlipInputs& in);
SlipOptions optionsOf(const DeviceSession& session, const SlipInputs& in);
// "CASH + CARD" for a card payment with cash taken too, else the method; "" without a result.
QString paidByOf(const std::optional<checkout::CheckoutResult>& result);

// Where the slip went.
enum class Printed { star, roll, counter, nowhere, unconfirmed };

struct PrintContext {
  const StarPrinting& star;
  ReceiptPrinter& ownRoll;
  StationPrinters* printers;  // none: no station printers
  DevLog& log;
  lan::LanRegistry* lan;      // none: no hub link
  const Clock& clock;
  // Told when the roll did not confirm: the text for the operator.
  std::function<void(const QString&)> warn;
  // Told why, when the slip reached no printer.
  std::function<void(const QString&)> notPrinted;
};

// Prints the slip; a paid slip that printed is marked printed with the hub under the sale's reference.
QCoro::Task<Printed> printSlip(PrintContext context, Receipt slip, bool paid, QString saleRef);

}  // namespace register_slip
}  // namespace tavrin
