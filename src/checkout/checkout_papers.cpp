// The sale summary after every payment, and the papers: the bill before payment and the receipt of the whole bill
// or of one payment, from the shop's design when it has one, else the built-in customer slip.

#include "core/domain/format.h"
#include "core/domain/order.h"
#include "core/platform/clock.h"
#include "printing/station_printers.h"
#include "printing/tickets/customer_slip.h"
#include "printing/tickets/print_templates.h"
#include "printing/tickets/ticket_template.h"
#include "checkout/checkout_core.h"
#include "checkout/checkout_dialogs.h"
#include "checkout/checkout_rules.h"
#include "feed/receipt_mark.h"
#include "ui/screen_text.h"

#include <memory>

namespace tavrin::checkout {

namespace {

// Bills and receipts are both sent to this station.
const QString kCounter = QStringLiteral("counter");

// The words under a line carry 0 as their amount; the money of the line is in its subtotal alone.
SlipItem slipLine(const BillLine& l) {
  SlipItem item;
  item.name = l.name;
  for (const QString& w : wordsOf(l)) item.options.push_back(SlipOption{w, 0});
  item.qty = l.qty;
  item.subtotal = l.subtotal;
  return item;
}

// The same line in the form a shop's design takes: each word becomes a pair whose first half is
// empty.
TemplateLine designLine(const BillLine& l) {
  TemplateLine t;
  t.name = l.name;
  t.quantity = l.qty;
  t.subtotal = l.subtotal;
  t.eatIn = true;
  for (const QString& w : wordsOf(l)) t.optionPairs.push_back(OptionPair{QString(), w});
  return t;
}

// True for payments that cover an amount and not particular dishes. They are printed as a single
// labelled line, whereas "plates" payments list their own bill lines.
bool partLeg(const std::optional<CheckoutPaper>& leg) {
  return leg && (leg->kind == QLatin1String("share") || leg->kind == QLatin1String("part"));
}

}  // namespace

// Shows the summary and suspends until it is closed, then returns its answer. The unique_ptr owns
// the summary during the wait, so it is freed if the coroutine ends there; after a normal close,
// ownership passes to deleteLater.
QCoro::Task<bool> Papers::showSummary(double change) {
  auto summary = std::make_unique<SaleSummary>(c_, change);
  SaleSummary* shown = summary.get();
  c_.liveSummary = shown;
  c_.ask.show(QStringLiteral("summary"), shown);
  const bool answer = co_await c_.scope(shown->closedAnswer());
  c_.ask.hide(QStringLiteral("summary"));
  // Its own button may still be on the stack: it goes on the next turn of the loop.
  summary.release()->deleteLater();
  co_return answer;
}

// The flag is raised before the wait and lowered after it, with changed() called each time. Errors
// are caught inside, so a failed print still reaches the lines that lower the flag.
QCoro::Task<> Papers::printBill() {
  c_.printingBill = true;
  c_.changed();
  if (c_.sv.printers) {
    try {
      const bool took = co_await c_.scope(c_.sv.printers->printFor(kCounter, billReceipt()));
      Q_UNUSED(took);
    } catch (const std::exception& e) {
      c_.say(QStringLiteral("Could not print the bill: ") + screenTextOf(e), true);
    }
  }
  c_.printingBill = false;
  c_.changed();
}

// Shares the printingBill flag with printBill, so the screen sees one busy state for both papers.
QCoro::Task<> Papers::printReceipt(double change) {
  c_.printingBill = true;
  c_.changed();
  // Remembered before the wait, because a further payment may change lastPaper while the printer
  // works. An index is kept, not a reference, since the list may grow; it is checked against the
  // size before use.
  const std::optional<int> paper = c_.bill.s.lastPaper;
  // Stays false when there are no printers at all, so that case also ends in the message that
  // nothing was printed.
  bool took = false;
  try {
    if (c_.sv.printers) {
      // The receipt is composed before the wait starts, so it shows the bill as it stood when
      // printing was asked for.
      const bool answer = co_await c_.scope(c_.sv.printers->printFor(kCounter, receipt(change)));
      took = answer;
    }
    if (took) {
      // Marked printed only when a printer took it.
      if (paper && *paper < c_.bill.s.papers.size()) c_.bill.s.papers[*paper].printed = true;
      if (c_.sv.registry)
        markReceiptPrinted(*c_.sv.registry, c_.sv.clock.now(), {}, false, c_.saleRef());
    } else {
      c_.say(QStringLiteral("The receipt did not print — no printer took it. Check the printer and press Receipt again."),
             true);
    }
  } catch (const std::exception& e) {
    c_.say(QStringLiteral("Could not print: ") + screenTextOf(e), true);
  }
  c_.printingBill = false;
  c_.changed();
}

QCoro::Task<> Papers::emailReceipt() {
  Question q{QStringLiteral("email"), {{"title", QStringLiteral("Email the receipt")}}};
  const std::optional<QVariant> answer = co_await c_.scope(c_.ask.ask(std::move(q)));
  // Going back from the question ends quietly, and so does an address that is blank after
  // trimming.
  if (!answer) co_return;
  const QString address = answer->toString().trimmed().left(254);
  if (address.isEmpty()) co_return;
  // This till has no way to send mail: say so, rather than promise a receipt that never comes.
  c_.say(QStringLiteral("This till cannot e-mail receipts yet — nothing was sent to ") + address +
             QStringLiteral(". Print the receipt for the guest instead."),
         false, true);
  // The log line leaves out the address that was typed.
  c_.log(QStringLiteral("A receipt e-mail was asked for but this till sends no e-mail"));
}

// No payment word, no money paid and no single payment: this is how fromDesign is asked for the
// unpaid whole bill. The built-in slip takes over when it returns nothing.
Receipt Papers::billReceipt() const {
  if (std::optional<Receipt> r = fromDesign(QString(), 0, 0, std::nullopt)) return *r;
  return billBuiltIn();
}

// The last paper decides what is printed. With none, or one of kind "whole", the receipt covers
// the whole bill; otherwise it covers just that payment.
Receipt Papers::receipt(double change) const {
  const std::optional<CheckoutPaper> p = c_.bill.lastPaper();
  const BillState& s = c_.bill.s;
  std::optional<Receipt> r;
  if (!p || p->kind == QLatin1String("whole")) {
    // A card bill with some cash in it is "split": 20.00 in cash and the rest by card gives byCard
    // with cashTaken 20.00. Up to 0.004 of cash counts as none.
    const QString payment = s.byCard && s.cashTaken > 0.004 ? QStringLiteral("split")
                            : s.byCard                      ? QStringLiteral("card")
                                                            : QStringLiteral("cash");
    r = fromDesign(payment, change, s.cashTaken, std::nullopt);
  } else {
    // For cash, what the guest handed over is the payment plus the change: a share of 18.50 with
    // 1.50 change shows 20.00 paid. Other methods show 0.
    r = fromDesign(p->method, change, p->method == QLatin1String("cash") ? p->amount + change : 0, p);
  }
  if (r) return *r;
  return receiptBuiltIn(change);
}

// Returns nothing when there is no template store, no design was picked or the design cannot be
// built, and the caller then prints the built-in slip. An unset leg means the whole bill.
std::optional<Receipt> Papers::fromDesign(const QString& payment, double change, double paid,
                                          const std::optional<CheckoutPaper>& leg) const {
  if (!c_.sv.templates) return std::nullopt;
  const DeviceFields& f = c_.device;
  const std::optional<Json> design = c_.sv.templates->pick(f.ownPrinterTemplate, QStringLiteral("customer"));
  if (!design) return std::nullopt;
  const Bill& b = c_.bill;
  const bool part = partLeg(leg);
  const bool plates = leg && leg->kind == QLatin1String("plates");
  const bool eatIn = b.s.orderType == QLatin1String("eatin");
  const QString table = c_.table();
  BillFieldArgs a;
  a.address = f.branchAddress;
  a.time = c_.sv.clock.now();
  a.brand = f.branchName.isEmpty() ? QStringLiteral("Tavrin") : f.branchName;
  a.currency = c_.in.currency;
  a.source = f.deviceName;
  a.table = table;
  if (!leg)
    a.service = b.serviceApplies() ? b.serviceReported() : 0;
  else if (plates)
    a.service = leg->service;
  // For a share or part payment the subtotal is the amount itself, so it agrees with the total.
  // For plates it is the sum of their lines before service and discount: lines of 12.00 and 8.00
  // give 20.00.
  if (!leg) {
    a.subtotal = b.subtotal();
  } else if (part) {
    a.subtotal = leg->amount;
  } else {
    double sum = 0;
    for (const BillLine& l : leg->lines) sum += l.subtotal;
    a.subtotal = sum;
  }
  // Taken from the payment as recorded, not added up again from the fields above. The tip is not
  // included; it has its own field.
  a.total = leg ? leg->amount : b.grand();
  a.type = eatIn ? (table.isEmpty() ? QStringLiteral("EAT IN") : QStringLiteral("TABLE ") + table)
                 : QStringLiteral("TAKEAWAY");
  a.waiter = c_.in.servedBy.value_or(QString());
  a.orderNumber = c_.in.orderNumber.value_or(QString());
  if (!leg)
    a.discount = b.discount();
  else if (plates)
    a.discount = leg->discount;
  a.paid = paid;
  a.change = change;
  a.payment = payment;
  a.tip = leg ? 0 : b.s.tipTaken;
  a.vatRegistered = eatIn && f.vatRegistered;
  a.vatNumber = f.vatNumber;
  a.vatRate = f.vatRate;
  QList<TemplateLine> lines;
  // A share has no dishes of its own, so its label and amount stand in as one line of quantity 1.
  if (part) {
    TemplateLine t;
    t.name = leg->label;
    t.quantity = 1;
    t.subtotal = leg->amount;
    lines << t;
  } else {
    for (const BillLine& l : leg ? leg->lines : c_.in.lines) lines << designLine(l);
  }
  try {
    return ticket_template::buildFromFields(*design, ticket_template::billFields(a), c_.in.currency, lines);
  } catch (const std::exception&) {
    // A design that throws must not cost the guest the paper, so the error ends here and the
    // built-in slip is used.
    return std::nullopt;
  }
}

namespace {

// The parts that bill and receipt have in common; the callers add the lines and the total. The
// server's name falls back to the device's name, then to "Till".
SlipParts commonParts(const CheckoutCore& c, const QDateTime& now) {
  const DeviceFields& f = c.device;
  SlipParts p;
  p.addressLine = f.branchAddress;
  p.shopName = f.branchName;
  p.phone = f.branchPhone;
  p.postcode = f.branchPostcode;
  p.printedName = c.sv.device.nameOnPaper();
  const QString served = c.in.servedBy.value_or(QString());
  p.server = !served.isEmpty() ? served : !f.deviceName.isEmpty() ? f.deviceName : QStringLiteral("Till");
  const QString t = c.tableText.trimmed();
  if (c.bill.s.orderType != QLatin1String("eatin"))
    p.place = QStringLiteral("TAKE AWAY");
  else
    p.place = t.isEmpty() || t == QLatin1String("Counter") ? QStringLiteral("EAT IN") : QStringLiteral("Table ") + t;
  p.money = customer_slip::moneyIn(c.in.currency);
  p.date = customer_slip::slipDate(now);
  return p;
}

SlipOptions commonOptions(const CheckoutCore& c) {
  SlipOptions o;
  o.branchEmail = c.device.branchEmail;
  o.branchWebsite = c.device.branchWebsite;
  o.receiptNo = c.in.orderNumber ? shortRefOf(*c.in.orderNumber) : QString();
  return o;
}

SlipCard slipOf(const CardSlip& s) {
  // The fields are filled by position, so this order has to follow the order in SlipCard.
  return SlipCard{s.aid, s.amount, s.authCode, s.brand, s.entry, s.last4, s.reference, s.tvr};
}

}  // namespace

// Built from the whole bill whatever has been paid so far; nothing here marks the slip as paid.
Receipt Papers::billBuiltIn() const {
  const Bill& b = c_.bill;
  SlipParts p = commonParts(c_, c_.sv.clock.now());
  for (const BillLine& l : c_.in.lines) p.items << slipLine(l);
  p.total = b.grand();
  SlipOptions o = commonOptions(c_);
  o.serviceCharge = b.serviceApplies() ? b.serviceReported() : 0;
  o.serviceRate = c_.device.serviceChargeRate;
  // A leftover of up to 0.004 is rounding, not a discount, and is passed as 0.
  o.discount = b.discount() > 0.004 ? b.discount() : 0;
  return customer_slip::buildCustomerSlip(p, o);
}

Receipt Papers::receiptBuiltIn(double change) const {
  const Bill& b = c_.bill;
  const BillState& s = b.s;
  const DeviceFields& f = c_.device;
  SlipParts p = commonParts(c_, c_.sv.clock.now());
  SlipOptions o = commonOptions(c_);
  o.paid = true;
  o.changeGiven = change;
  o.legalName = f.legalName;
  o.legalAddress = f.legalAddress;
  o.vatRegistered = f.vatRegistered;
  o.vatNumber = f.vatNumber;
  // The rate is 0 unless the order is eat-in, for the whole bill and for a single payment alike.
  o.vatRate = s.orderType == QLatin1String("eatin") ? f.vatRate : 0;
  const std::optional<CheckoutPaper> leg = b.lastPaper();
  if (!leg || leg->kind == QLatin1String("whole")) {
    for (const BillLine& l : c_.in.lines) p.items << slipLine(l);
    // Unlike the design's total, this one includes the tip: a bill of 40.00 with a 4.00 tip gives
    // 44.00, and the tip is also passed separately below.
    p.total = b.grand() + s.tipTaken;
    o.serviceCharge = b.serviceApplies() ? b.serviceReported() : 0;
    o.serviceRate = f.serviceChargeRate;
    o.discount = b.discount() > 0.004 ? b.discount() : 0;
    o.tip = s.tipTaken;
    o.paidBy = s.byCard && s.cashTaken > 0.004 ? QStringLiteral("CASH + CARD")
               : s.byCard                      ? QStringLiteral("card")
                                               : QStringLiteral("cash");
    o.cashTaken = s.cashTaken;
    for (const CardSlip& cs : s.cardSlips) o.cards << slipOf(cs);
  } else {
    // Plates list their own dishes with the service and discount recorded for them; other payments
    // print one line with their label.
    if (leg->kind == QLatin1String("plates")) {
      for (const BillLine& l : leg->lines) p.items << slipLine(l);
      o.serviceCharge = leg->service;
      o.discount = leg->discount;
    } else {
      BillLine one;
      one.name = leg->label;
      one.qty = 1;
      one.subtotal = leg->amount;
      p.items << slipLine(one);
    }
    p.total = leg->amount;
    o.paidBy = leg->method;
    // The cash handed over, worked out as in receipt(): the amount plus the change, or 0 when the
    // payment was not cash.
    o.cashTaken = leg->method == QLatin1String("cash") ? leg->amount + change : 0;
    // Only the slips of this payment are printed, not those of the other cards on the bill.
    for (const CardSlip& cs : leg->cardSlips) o.cards << slipOf(cs);
  }
  return customer_slip::buildCustomerSlip(p, o);
}

}  // namespace tavrin::checkout
