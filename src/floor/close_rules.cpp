// The close screen's ledger, figures, labels and settled method, and the printed bill's amounts and layouts' values.
#include "floor/close_rules.h"

#include "checkout/checkout_types.h"
#include "core/domain/format.h"
#include "floor/bill_rules.h"

#include <QSet>

#include <algorithm>
#include <cmath>

namespace tavrin::floorplan {

namespace {

// A number of the object, 0 when it is missing or of another kind.
double numberIn(const Json& obj, const char* key, double fallback = 0) {
  const Json* v = jr::field(obj, key);
  if (!v || !v->is_number()) return fallback;
  // The fallback covers only a missing field or another kind; a number that is not finite gives 0
  // instead.
  return finiteOr0(v->get<double>());
}

QString textIn(const Json& obj, const char* key) {
  const Json* v = jr::field(obj, key);
  return v ? jr::textOf(*v) : QString();
}

// Null stands for both a missing field and one that is not an array, so callers need a single test
// before looping.
const Json* listIn(const Json& obj, const char* key) {
  const Json* v = jr::field(obj, key);
  return v && v->is_array() ? v : nullptr;
}

}  // namespace

Ledger readLedger(const Json& answer) {
  Ledger l;
  // An answer that is not an object gives an empty ledger, and closeFigures and settledMethod then
  // go by the tab's own payments.
  if (!answer.is_object()) return l;
  if (const Json* payments = listIn(answer, "payments"))
    for (const Json& p : *payments) {
      // A malformed entry is skipped alone, so the other payments still show.
      if (!p.is_object()) continue;
      LedgerPayment row;
      row.id = textIn(p, "id");
      row.orderId = textIn(p, "orderId");
      row.method = textIn(p, "method");
      row.amount = numberIn(p, "amount");
      row.tip = numberIn(p, "tip");
      if (const Json* at = jr::field(p, "at"); at && at->is_string()) row.at = jr::parseTime(jr::textOf(*at));
      row.takenBy = textIn(p, "takenBy");
      row.person = textIn(p, "person");
      // The presence of the field marks the payment as voided; its value is not read. The row
      // stays in the list with its reason.
      row.voided = jr::field(p, "voidedAt") != nullptr;
      row.voidReason = textIn(p, "voidReason");
      l.payments << row;
    }
  // The paid sum is taken as the answer states it and not added up from the rows, which include
  // voided ones.
  l.paid = numberIn(answer, "paid");
  l.servedBy = textIn(answer, "servedBy");
  if (const Json* lines = listIn(answer, "lines"))
    for (const Json& x : *lines) {
      if (!x.is_object()) continue;
      LedgerLine line;
      line.name = textIn(x, "name");
      // The clamp comes before the cast because turning a double outside int's range into an int
      // is undefined. A fraction is cut, so 2.7 becomes 2; without a number the line keeps its
      // default quantity.
      if (const Json* qty = jr::field(x, "qty"); qty && qty->is_number())
        line.qty = int(std::clamp(std::trunc(finiteOr0(qty->get<double>())), -999'999.0, 999'999.0));
      line.subtotal = numberIn(x, "subtotal");
      if (const Json* options = listIn(x, "options"))
        for (const Json& o : *options)
          if (const QString text = jr::textOf(o); !text.isEmpty()) line.options << text;
      l.lines << line;
    }
  return l;
}

CloseFigures closeFigures(const TableTab& tab, const Ledger& ledger) {
  CloseFigures f;
  const double paidAmount = finiteOr0(tab.paidAmount);
  // The tab's total is what is still due, so the whole bill is due plus paid: 20 and 10 make 30.
  f.bill = finiteOr0(tab.total) + paidAmount;
  // Any ledger row, even a voided one, makes the ledger's paid sum the one used. Otherwise the
  // tab's payments are added up, negative ones lowering the sum, though not below 0.
  if (!ledger.payments.isEmpty()) {
    f.paid = ledger.paid;
  } else {
    for (const TablePayment& p : tab.payments) f.paid += finiteOr0(p.amount);
    f.paid = std::max(f.paid, 0.0);
  }
  // The tab's paid amount steps in when no payment sum is above 0. With a bill of 30, a ledger
  // saying 12 leaves 18 even if the tab says 10.
  f.paidShown = f.paid > 0 ? f.paid : paidAmount;
  f.remaining = std::max(f.bill - f.paidShown, 0.0);
  // Within a penny, and no closer than sums of binary amounts can say (10.01 − 10.00 is a hair below 0.01).
  f.settled = f.remaining + 1e-9 < 0.01;
  return f;
}

QString methodLabel(const QString& method) {
  if (method == QLatin1String("cash")) return QStringLiteral("Cash");
  if (method == QLatin1String("card") || method == QLatin1String("card_online")) return QStringLiteral("Card");
  if (method == QLatin1String("online")) return QStringLiteral("Online");
  // An empty method still gets a word, so the row is not left without a label; an unknown one is
  // shown as it came.
  if (method.isEmpty()) return QStringLiteral("Payment");
  return method;
}

QString detailLine(const LedgerPayment& payment, const QString& currency) {
  QStringList parts;
  if (!payment.person.isEmpty()) parts << QStringLiteral("Person ") + payment.person;
  if (!payment.takenBy.isEmpty()) parts << payment.takenBy;
  if (payment.tip > 0) parts << QStringLiteral("tip ") + format::money(payment.tip, currency);
  return parts.join(QStringLiteral(" · "));
}

QString ledgerTime(const LedgerPayment& payment) {
  if (!payment.at || !payment.at->isValid()) return QStringLiteral("—");
  return format::hhmm(*payment.at);
}

QString settledMethod(const Ledger& ledger, const TableTab& tab) {
  QStringList methods;
  if (!ledger.payments.isEmpty()) {
    // Voided payments do not decide the method. When every row is voided, none is left and the
    // result is "cash"; the tab's payments are not consulted.
    for (const LedgerPayment& p : ledger.payments)
      if (!p.voided) methods << p.method;
  } else {
    for (const TablePayment& p : tab.payments) methods << p.method;
  }
  QStringList kinds;
  for (const QString& m : methods) {
    const QString lower = m.toLower();
    if (lower.isEmpty()) continue;
    // Matched as part of the lower-cased name, so "Card" and "card_online" are one kind. A name
    // that matches none of the words counts as cash.
    const QString kind = lower.contains(QLatin1String("card")) || lower.contains(QLatin1String("zettle")) ||
                                 lower.contains(QLatin1String("dojo"))
                             ? QStringLiteral("card")
                             : QStringLiteral("cash");
    if (!kinds.contains(kind)) kinds << kind;
  }
  // Kinds are counted, not payments: two card payments give "card", one card and one cash give
  // "split".
  if (kinds.size() >= 2) return QStringLiteral("split");
  if (kinds.size() == 1) return kinds.front();
  return QStringLiteral("cash");
}

// The clamp keeps the divisor between 1 and 8, so 0 people cannot divide by 0 and 10 share as 8.
// The share is not rounded: 30 between 8 is 3.75, but 10 between 3 keeps its long fraction.
double shareOf(double remaining, int people) { return finiteOr0(remaining) / std::clamp(people, 1, 8); }

// --- the printed bill ---------------------------------------------------------------------------------------------

PrintedBillAmounts printedBillAmounts(const QList<LedgerLine>& lines, double rate, const TableTab& tab) {
  PrintedBillAmounts a;
  for (const LedgerLine& l : lines) a.lines += finiteOr0(l.subtotal);
  rate = finiteOr0(rate);
  if (rate > 0) a.service = checkout::round2(a.lines * rate / 100);
  // What the tab's whole bill has over its lines caps the service. Lines of 100 at 12.5% give
  // 12.50, but a bill of 110 leaves room for 10, so the paper totals 110. With no excess above
  // 0.004 the service stays at the full 12.50.
  const double excess = finiteOr0(tab.total) + finiteOr0(tab.paidAmount) - a.lines;
  if (a.service > 0 && excess > 0.004) a.service = std::min(a.service, excess);
  a.total = checkout::round2(a.lines + a.service);
  // A trace of service is passed on as 0, so the layouts are not handed a charge that would read
  // 0.00.
  a.servicePassed = a.service > 0.004 ? a.service : 0;
  return a;
}

QString printedServedBy(const Ledger& ledger, const std::optional<QString>& currentStaff) {
  if (!ledger.servedBy.isEmpty()) return ledger.servedBy;
  return currentStaff.value_or(QString());
}

BillFieldArgs designFieldsOf(const TableTab& tab, const PrintedBillAmounts& amounts, const QString& servedBy,
                             const QString& branchName, const QString& address, const QString& deviceName,
                             const QDateTime& now) {
  BillFieldArgs b;
  b.address = address;
  b.time = now;
  // A fixed name stands in for a branch without one, so the brand is not left blank.
  b.brand = branchName.isEmpty() ? QStringLiteral("Tavrin") : branchName;
  b.currency = tab.currency;
  b.source = deviceName;
  b.table = tab.tableNumber;
  b.service = amounts.servicePassed;
  b.subtotal = amounts.lines;
  b.total = amounts.total;
  b.type = QStringLiteral("TABLE ") + tab.tableNumber;
  b.waiter = servedBy;
  return b;
}

QList<TemplateLine> designLinesOf(const QList<LedgerLine>& lines) {
  QList<TemplateLine> out;
  for (const LedgerLine& l : lines) {
    TemplateLine t;
    t.name = l.name;
    t.quantity = l.qty;
    t.subtotal = l.subtotal;
    t.eatIn = true;
    // The ledger keeps an option as one text, so the first half of the pair stays empty.
    for (const QString& o : l.options) t.optionPairs << OptionPair{QString(), o};
    out << t;
  }
  return out;
}

SlipParts builtInBillParts(const TableTab& tab, const QList<LedgerLine>& lines, const PrintedBillAmounts& amounts,
                           const QString& servedBy, const PrintedBillShop& shop, const QDateTime& now) {
  SlipParts p;
  p.addressLine = shop.address;
  p.shopName = shop.branchName;
  p.phone = shop.phone;
  p.postcode = shop.postcode;
  p.printedName = shop.onPaper;
  // The server falls back step by step, from who served to the device's name to "Till", so it is
  // never empty.
  p.server = !servedBy.isEmpty() ? servedBy : !shop.deviceName.isEmpty() ? shop.deviceName : QStringLiteral("Till");
  p.place = QStringLiteral("Table ") + tab.tableNumber;
  for (const LedgerLine& l : lines) {
    SlipItem item;
    item.name = l.name;
    // The ledger has no figure for an option, only its text, so the second value is 0.
    for (const QString& o : l.options) item.options << SlipOption{o, 0};
    item.qty = l.qty;
    item.subtotal = l.subtotal;
    p.items << item;
  }
  p.money = customer_slip::moneyIn(tab.currency);
  p.date = customer_slip::slipDate(now);
  p.total = amounts.total;
  return p;
}

SlipOptions builtInBillOptions(const PrintedBillAmounts& amounts, const PrintedBillShop& shop) {
  SlipOptions o;
  o.branchEmail = shop.email;
  o.branchWebsite = shop.website;
  o.serviceCharge = amounts.servicePassed;
  o.serviceRate = finiteOr0(shop.rate);
  // Stays false even after a part payment: neither argument says what has been paid.
  o.paid = false;
  return o;
}

}  // namespace tavrin::floorplan
