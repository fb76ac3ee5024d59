/*
 * Turns a ticket's lines and, for a paid sale, its checkout result into the two structures the
 * slip builder takes, and prints the finished slip. `partsOf` builds the items through `slipItems`
 * and adds up their subtotals; `optionsOf` adds the legal, VAT and payment details from the same
 * inputs. `printSlip` tries one printer after another, going on only while nothing is known to
 * have reached paper, and reports to the hub when a paid slip has printed.
 */
#include "register/register_slip.h"

#include "core/domain/dish_name.h"
#include "core/domain/order.h"
#include "core/platform/clock.h"
#include "core/platform/dev_log.h"
#include "printing/receipt_printer.h"
#include "printing/star_printing.h"
#include "printing/station_printers.h"
#include "feed/receipt_mark.h"
#include "session/device_session.h"

#include <QRegularExpression>

namespace tavrin::register_slip {

namespace {
const QString kPrint = QStringLiteral("print");
}

// Options carry the price of the line's own serve mode; extras, removals and the note are listed
// at 0. The subtotal comes from the line's unit price, not from these entries: 2 at 8.50 gives
// 17.00.
QList<SlipItem> slipItems(const QList<PosLine>& lines) {
  // Blanks around the plus are optional, so "Chips + Drink" and "chips+drink" both mark a meal.
  // Static, so the pattern is built once.
  static const QRegularExpression chipsDrink(QStringLiteral("chips\\s*\\+\\s*drink"),
                                             QRegularExpression::CaseInsensitiveOption);
  QList<SlipItem> out;
  for (const PosLine& l : lines) {
    QList<dish_name::Choice> pairs;
    for (const ChosenOption& o : l.selections) pairs.append({o.group, o.value});
    SlipItem item;
    item.name = dish_name::dishName(l.item.name, pairs);
    for (const ChosenOption& o : l.selections)
      if (o.group.contains(QLatin1String("make it a meal"), Qt::CaseInsensitive) || chipsDrink.match(o.value).hasMatch())
        item.meal = true;
    const std::optional<QString> filling = dish_name::fillingGroupOf(l.item.name);
    for (const ChosenOption& o : l.selections) {
      // The filling is left out of the options because the dish's name is built from the same
      // choices. The group is lowered before comparing, so `fillingGroupOf` has to answer in lower
      // case.
      if (filling && o.group.trimmed().toLower() == *filling) continue;
      item.options.append(SlipOption{o.value, l.eatIn ? o.price : o.takeawayPrice});
    }
    for (const QString& extra : l.extras) item.options.append(SlipOption{QStringLiteral("+ ") + extra, 0});
    for (const QString& gone : l.removed) item.options.append(SlipOption{QStringLiteral("NO ") + gone.toUpper(), 0});
    const QString note = l.note.trimmed();
    if (!note.isEmpty()) item.options.append(SlipOption{QStringLiteral("✎ ") + note, 0});
    item.qty = l.qty;
    item.subtotal = l.unitPrice() * l.qty;
    out.append(std::move(item));
  }
  return out;
}

QString paidByOf(const std::optional<checkout::CheckoutResult>& result) {
  if (!result) return {};
  // Cash must exceed 0.004, so a rounding remainder in a floating-point amount does not turn a
  // card sale into a mixed one. A card sale with 5.00 in cash reads "CASH + CARD".
  if (result->cashTaken > 0.004 && result->method == QLatin1String("card")) return QStringLiteral("CASH + CARD");
  return result->method;
}

SlipParts partsOf(const DeviceSession& session, const QString& onPaper, const SlipInputs& in) {
  const DeviceFields& f = session.fields();
  SlipParts parts;
  parts.addressLine = f.branchAddress;
  parts.shopName = session.branchName();
  parts.phone = f.branchPhone;
  parts.postcode = f.branchPostcode;
  parts.printedName = onPaper;
  // Without an order number the slip keeps the default callout.
  if (in.number) parts.callout = shortRefOf(*in.number);
  parts.server = session.deviceName().isEmpty() ? QStringLiteral("Till") : session.deviceName();
  parts.place = in.eatIn ? QStringLiteral("EAT IN") : QStringLiteral("TAKE AWAY");
  parts.items = slipItems(in.lines);
  parts.money = customer_slip::moneyIn(session.currency().isEmpty() ? QStringLiteral("GBP") : session.currency());
  parts.date = customer_slip::slipDate(in.now);
  // Lines of 20.00 with service 2.00, tip 1.00 and discount 3.00 total 20.00. Without a result the
  // total is the lines alone.
  double total = 0;
  for (const SlipItem& item : parts.items) total += item.subtotal;
  // A paid slip totals what was charged: the lines, the service and the tip, less the discount.
  if (in.result) total += in.result->service + in.result->tip - in.result->discount;
  parts.total = total;
  return parts;
}

SlipOptions optionsOf(const DeviceSession& session, const SlipInputs& in) {
  const DeviceFields& f = session.fields();
  SlipOptions o;
  o.branchEmail = f.branchEmail;
  o.branchWebsite = f.branchWebsite;
  o.legalName = f.legalName;
  o.legalAddress = f.legalAddress;
  o.serviceRate = session.serviceChargeRate();
  o.paid = in.paid;
  o.paidBy = paidByOf(in.result);
  o.vatRegistered = session.vatRegistered();
  o.vatNumber = f.vatNumber;
  // A takeaway slip is given a VAT rate of 0, whatever the session's rate.
  o.vatRate = in.eatIn ? session.vatRate() : 0;
  if (in.result) {
    o.serviceCharge = in.result->service;
    o.cashTaken = in.result->cashTaken;
    o.changeGiven = in.result->change;
    o.cards = slipCardsOf(in.result->cardSlips);
    o.tip = in.result->tip;
    o.discount = in.result->discount > 0 ? in.result->discount : 0;
    // A missing or blank reason leaves the label at its default.
    if (in.result->discountReason && !in.result->discountReason->trimmed().isEmpty())
      o.discountLabel = in.result->discountReason->trimmed();
  }
  return o;
}

// The context holds references, so the printers, the log and the clock must outlive this task,
// which waits at each printer. The order matters: Star, then the own roll, then the counter's
// printers.
QCoro::Task<Printed> printSlip(PrintContext c, Receipt slip, bool paid, QString saleRef) {
  // Called just on the paths where a printer took the slip; it does nothing for an unpaid bill or
  // without a hub. The time is read at that moment, not when printing began.
  auto mark = [&] {
    if (paid && c.lan) markReceiptPrinted(*c.lan, c.clock.now(), {}, false, saleRef);
  };
  const bool onStar = co_await c.star.printReceipt(slip);
  if (onStar) {
    c.log.add(kPrint, QStringLiteral("receipt printed on the till's own Star unit"));
    mark();
    co_return Printed::star;
  }
  ReceiptPrintOptions options;
  options.ownRoll = true;
  if (c.printers) options.width = c.printers->ownRollWidth();
  const PrintResult r = co_await c.ownRoll.print(slip, options);
  switch (r.outcome) {
    case PrintOutcome::printed:
      mark();
      co_return Printed::roll;
    // Ends here without trying the counter: the roll may hold the slip already, and a second
    // printer could give the customer two. It is not marked printed either, as nobody knows yet.
    case PrintOutcome::unconfirmed:
      c.log.add(kPrint, QStringLiteral("not reprinting — the roll may already have it"), r.message, LogLevel::warn);
      if (c.warn)
        c.warn(QStringLiteral("The printer did not confirm — check the paper before reprinting (") + r.message +
               QStringLiteral(")"));
      co_return Printed::unconfirmed;
    // Nothing reached the paper, so another printer may take the slip without printing it twice.
    case PrintOutcome::notSent: break;
  }
  if (!c.printers || c.printers->printers().empty()) {
    c.log.add(kPrint, QStringLiteral("nothing reached the roll and no network printer"), r.message, LogLevel::warn);
    // The operator gets the roll's own message, or a general one when it gave none.
    if (c.notPrinted) c.notPrinted(r.message.isEmpty() ? QStringLiteral("no printer on this device") : r.message);
    co_return Printed::nowhere;
  }
  c.log.add(kPrint, QStringLiteral("nothing reached the roll — trying the counter"),
            QString::number(c.printers->printers().size()) + QStringLiteral(" printer(s) known here"));
  const QString counter = QStringLiteral("counter");
  // A slip no printer took is not marked printed.
  const bool took = co_await c.printers->printFor(counter, slip);
  if (!took) {
    if (c.notPrinted) c.notPrinted(QStringLiteral("no printer took it"));
    co_return Printed::nowhere;
  }
  mark();
  co_return Printed::counter;
}

}  // namespace tavrin::register_slip
