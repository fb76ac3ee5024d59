// The table bill's rules: figures, split relations, rows, take-off labels and what paying decides.
#include "floor/bill_rules.h"

#include "checkout/checkout_host.h"
#include "core/domain/format.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace tavrin::floorplan {

namespace {

// Takes the checkout's own rounding, so the bill and the checkout cannot round the same amount
// differently.
double round2(double x) { return checkout::round2(x); }

}  // namespace

// NaN and the infinities become 0, because a single NaN would spread through every later sum and
// make each comparison with it false.
double finiteOr0(double x) { return std::isfinite(x) ? x : 0; }

// --- the figures ----------------------------------------------------------------------------------------------------

double tableDiscountAmount(const std::optional<Json>& discount, double lines) {
  // Only a JSON object can carry a discount; an unset value or any other kind counts as no
  // discount.
  if (!discount || !discount->is_object()) return 0;
  if (const Json* pct = jr::field(*discount, "pct"); pct && pct->is_number()) {
    const double p = finiteOr0(pct->get<double>());
    // A percentage above 0 wins even when an amount is there too: 10 on lines of 45.50 gives 4.55.
    // At 0 or below, the amount is tried next. The outer max matters when the lines sum to less
    // than 0, which would otherwise give a negative discount.
    if (p > 0) return std::max(round2(lines * p / 100), 0.0);
  }
  if (const Json* amount = jr::field(*discount, "amount"); amount && amount->is_number())
    return std::max(finiteOr0(amount->get<double>()), 0.0);
  return 0;
}

// An unset serviceStillOn does not switch service off; only an explicit false does.
bool serviceOff(const BillTerms& terms) {
  return terms.split.serviceOff || terms.serviceStillOn == std::optional<bool>(false);
}

// The steps depend on their order: the lines give the discount, both give the net, and only then
// are service and waiver applied. The tab's own total is what is still due, so it is added to the
// paid amount wherever the whole bill is wanted.
BillFigures billFigures(const TableTab& tab, const QList<RoundView>& rounds, const BillTerms& terms) {
  BillFigures f;
  for (const RoundView& r : rounds)
    for (const BillLine& l : r.lines) f.lines += finiteOr0(l.subtotal);
  const double sessionRate = std::max(finiteOr0(terms.sessionRate), 0.0);
  if (terms.sessionServices.contains(QStringLiteral("dine-in")) && !serviceOff(terms)) f.rate = sessionRate;
  // When the store says outright that service is still on, the rate applies even if the split
  // terms have it off or the session does not list dine-in.
  if (terms.serviceStillOn == std::optional<bool>(true) && sessionRate > 0) f.rate = sessionRate;
  f.waived = std::max(finiteOr0(terms.serviceWaived), 0.0);
  // The two discounts never add up. A split discount of 5 beside a table discount of 10% on 40,
  // which is 4, takes 5 off.
  f.discount = std::max(std::max(finiteOr0(terms.split.discount), 0.0), tableDiscountAmount(terms.tableDiscount, f.lines));
  f.net = std::max(f.lines - f.discount, 0.0);
  // Only lines that cost something count as plates, so a free line of three adds none. A priced
  // line with a quantity of 0 or less still counts as one.
  for (const RoundView& r : rounds)
    for (const BillLine& l : r.lines)
      if (finiteOr0(l.subtotal) > 0.001) f.units += std::max(l.qty, 1);
  f.paidPlates = int(terms.paidPlates.plates.size());
  // Without the test for at least one unit, a bill with no priced plates would pass as fully paid,
  // since 0 >= 0.
  f.allPlatesPaid = f.units >= 1 && f.paidPlates >= f.units;
  const double paid = finiteOr0(tab.paidAmount);
  const double due = finiteOr0(tab.total);
  // With all plates paid, the net becomes the money taken, whatever the lines say. Otherwise
  // service goes on after the discount and the waiver comes off last: 100 at 12.5% with 2 waived
  // gives 110.50. At a rate of 0 the waiver has no effect.
  if (f.allPlatesPaid) f.net = paid;
  else if (f.rate > 0 && f.net > 0.001) f.net = std::max(round2(f.net * (1 + f.rate / 100) - f.waived), 0.0);
  // A net of 0, as on a bill without lines, falls back on the tab's own figures: 20 due and 10
  // paid make a total of 30.
  f.total = f.net > 0 ? f.net : round2(due + paid);
  // Held at 0 when more was paid than the net: 45 paid on 40 leaves nothing to pay, not -5.
  // Without a net, the tab's due stands unchanged.
  if (f.allPlatesPaid) f.remaining = 0;
  else if (f.net > 0) f.remaining = std::max(round2(f.net - paid), 0.0);
  else f.remaining = due;
  return f;
}

// --- split tables ---------------------------------------------------------------------------------------------------

bool isSplitPart(const QString& tableNumber) {
  // Both anchors matter: "12" and "A12" are not parts. The pattern is static, so it is built once
  // and not for each table.
  static const QRegularExpression part(QStringLiteral("^\\d+[A-Za-z]+$"));
  return part.match(tableNumber.trimmed()).hasMatch();
}

std::optional<TableTab> splitChildOf(const TableTab& tab, const QList<TableTab>& tabs) {
  const QString number = tab.tableNumber.trimmed();
  // An empty number must stop here: the pattern below would shrink to letters alone and match a
  // table called "BAR". A part is never searched for parts of its own.
  if (number.isEmpty() || isSplitPart(number)) return std::nullopt;
  // The number is taken as it stands: "1+" or "(" are characters of the number, not of the pattern.
  const QRegularExpression child(QStringLiteral("^") + QRegularExpression::escape(number) + QStringLiteral("[A-Za-z]+$"),
                                 QRegularExpression::CaseInsensitiveOption);
  // Closed tabs are passed over, so a settled part no longer counts. For table "12" the pattern
  // finds "12a" but not "121A".
  for (const TableTab& t : tabs)
    if (t.status != QLatin1String("closed") && child.match(t.tableNumber.trimmed()).hasMatch()) return t;
  return std::nullopt;
}

// --- the rounds' rows -------------------------------------------------------------------------------------------------

QList<LineGroup> groupedLines(const RoundView& round) {
  QList<LineGroup> groups;
  // Groups hold positions in round.lines, not copies, so they are valid only for this round with
  // its lines unchanged.
  for (int i = 0; i < round.lines.size(); ++i) {
    const QString label = round.lines[i].person;
    auto at = std::find_if(groups.begin(), groups.end(), [&](const LineGroup& g) { return g.label == label; });
    if (at == groups.end()) groups.push_back(LineGroup{label, {i}});
    else at->lines.push_back(i);
  }
  // Labels compare as text, so "10" comes before "2". The test for emptiness comes first to keep
  // the unlabelled group on top.
  std::stable_sort(groups.begin(), groups.end(), [](const LineGroup& a, const LineGroup& b) {
    if (a.label.isEmpty() != b.label.isEmpty()) return a.label.isEmpty();
    return a.label < b.label;
  });
  return groups;
}

QString roundHeader(const QList<RoundView>& rounds, int index, const QString& tableNumber) {
  // The index counts from 0 while the header shows it from 1; an index out of range gives an empty
  // text.
  if (index < 0 || index >= rounds.size()) return {};
  const RoundView& r = rounds[index];
  QString text = QStringLiteral("Round ") + QString::number(index + 1);
  // One merged round is enough for each header to name a table, so that the rounds can be told
  // apart; a round not merged in shows the bill's own number.
  const bool merged = std::any_of(rounds.begin(), rounds.end(), [](const RoundView& x) { return !x.mergedFrom.isEmpty(); });
  if (merged)
    text += QStringLiteral(" (Table ") + (r.mergedFrom.isEmpty() ? tableNumber : r.mergedFrom) + QLatin1Char(')');
  if (r.at && r.at->isValid()) text += QStringLiteral(" · ") + format::hhmm(*r.at);
  if (!r.status.isEmpty()) text += QStringLiteral(" · ") + r.status;
  return text;
}

bool canTakeOff(const RoundView& round) {
  return !round.clientOrderId.isEmpty() && round.status != QLatin1String("cancelled") &&
         round.status != QLatin1String("refunded");
}

// The list names the statuses before the kitchen starts. Any other status, an empty or unknown one
// included, counts as started, so in doubt the stricter rule applies.
bool kitchenStarted(const RoundView& round) {
  static const QStringList notYet = {QStringLiteral("received"), QStringLiteral("accepted"), QStringLiteral("queued"),
                                     QStringLiteral("sent"), QStringLiteral("pending")};
  return !notYet.contains(round.status);
}

QString paymentLabel(const TablePayment& payment) {
  static const QStringList known = {QStringLiteral("cash"), QStringLiteral("card"), QStringLiteral("card_online"),
                                    QStringLiteral("online")};
  // The match is case-sensitive: "card" becomes "CARD Payment", while "Card" is shown as it came.
  QString text = known.contains(payment.method) ? payment.method.toUpper() + QStringLiteral(" Payment") : payment.method;
  if (payment.at && payment.at->isValid()) text += QStringLiteral(" · ") + format::hhmm(*payment.at);
  return text;
}

QString paymentAmount(const TablePayment& payment, const QString& currency) {
  const double a = finiteOr0(payment.amount);
  const QString symbol = format::currencySymbol(currency);
  // The sign shows the effect on the bill: a payment lowers it, a negative one raises it. The
  // negative amount is negated so that the text does not carry two signs.
  if (a >= 0) return QStringLiteral("- ") + symbol + format::decimals2(a);
  return QStringLiteral("+ ") + symbol + format::decimals2(-a);
}

QString takeOffButton(int count) {
  return count >= 2 ? QStringLiteral("Take off ") + QString::number(count) : QStringLiteral("Take off");
}

QString takenOffText(int count, const QString& name) {
  return QStringLiteral("Taken off: ") + (count >= 2 ? QString::number(count) + QStringLiteral(" × ") : QString()) + name;
}

// --- paying -----------------------------------------------------------------------------------------------------------

int unsentRounds(const QList<RoundView>& rounds) {
  return int(std::count_if(rounds.begin(), rounds.end(), [](const RoundView& r) { return !r.synced; }));
}

// A listed payment counts even when the paid amount is 0, as after a payment and its reversal.
bool partPaid(const TableTab& tab) { return finiteOr0(tab.paidAmount) > 0.001 || !tab.payments.isEmpty(); }

bool closesEmpty(const TableTab& tab, const QList<RoundView>& rounds) {
  // The margin of 0.001 absorbs leftovers of binary sums; a total below 0 also closes.
  return rounds.isEmpty() || finiteOr0(tab.total) <= 0.001;
}

std::optional<QString> splitModeFor(const std::optional<QString>& answer) {
  static const QStringList words = {QStringLiteral("add-payment"), QStringLiteral("cash"), QStringLiteral("card"),
                                    QStringLiteral("equal"), QStringLiteral("item"), QStringLiteral("custom")};
  // The answers "add-payment", "cash" and "card" all become "whole"; the tender they name is not
  // in the result, so a caller that needs it must read the answer itself.
  if (!answer || !words.contains(*answer)) return std::nullopt;
  if (*answer == QLatin1String("equal") || *answer == QLatin1String("item") || *answer == QLatin1String("custom"))
    return *answer;
  return QStringLiteral("whole");
}

HubSnapshot snapshotOf(const TableBill& bill) {
  HubSnapshot s;
  // Rounds without an order id are left out, as there is nothing to compare them by.
  for (const RoundView& r : bill.rounds)
    if (!r.clientOrderId.isEmpty()) s.orderIds.insert(r.clientOrderId);
  s.due = finiteOr0(bill.tab.total);
  return s;
}

HubVerdict hubVerdict(const HubSnapshot& before, const TableBill& now) {
  // Unsent rounds are tested first, so they are reported even when the amount or the orders
  // changed as well.
  if (unsentRounds(now.rounds) > 0) return HubVerdict::unsent;
  const HubSnapshot after = snapshotOf(now);
  // Half a penny is the limit: 20.00 against 20.004 is the same, against 20.01 changed. Comparing
  // the ids also catches one order replaced by another at the same price.
  if (std::fabs(after.due - before.due) >= 0.005 || after.orderIds != before.orderIds) return HubVerdict::changed;
  return HubVerdict::same;
}

QList<checkout::BillLine> checkoutLinesOf(const QList<RoundView>& rounds) {
  QList<checkout::BillLine> out;
  for (const RoundView& r : rounds)
    for (const BillLine& l : r.lines) {
      checkout::BillLine line;
      line.eatIn = l.eatIn;
      line.name = l.name;
      line.options = l.options;
      // Such options are copied into the notes and stay among the options too, so a reader of both
      // meets them twice.
      for (const QString& o : l.options)
        if (o.startsWith(QLatin1Char('+')) || o.startsWith(QStringLiteral("✎"))) line.notes << o;
      line.qty = l.qty;
      line.seat = l.seat;
      line.subtotal = finiteOr0(l.subtotal);
      out << line;
    }
  return out;
}

QString servedBy(const QList<RoundView>& rounds, const std::optional<QString>& currentStaff) {
  QStringList names;
  // Names are compared after trimming but with their case, so two spellings that differ in case
  // are both listed.
  for (const RoundView& r : rounds)
    if (const QString n = r.staff.trimmed(); !n.isEmpty() && !names.contains(n)) names << n;
  if (!names.isEmpty()) return names.join(QStringLiteral(", "));
  return currentStaff.value_or(QString()).trimmed();
}

checkout::CheckoutInputs checkoutInputsFor(const TableBill& bill, const BillTerms& terms, const QString& served,
                                           const PayRequest& request) {
  const TableTab& tab = bill.tab;
  checkout::CheckoutInputs in;
  in.lines = checkoutLinesOf(bill.rounds);
  in.currency = tab.currency;
  in.eatIn = true;
  // The split terms win here: service off there is off whatever the store says. A store that says
  // nothing leaves service allowed.
  in.serviceAllowed = terms.split.serviceOff ? false : terms.serviceStillOn.value_or(true);
  in.paidBefore = std::max(finiteOr0(tab.paidAmount), 0.0);
  in.title = QStringLiteral("Table ") + tab.tableNumber;
  in.startMode = request.mode;
  for (const TablePayment& p : tab.payments)
    in.earlierPayments << checkout::EarlierPayment{finiteOr0(p.amount), p.at, p.method};
  if (!served.isEmpty()) in.servedBy = served;
  in.tableNumber = tab.tableNumber;
  // The bill counts as opened at the time of the first round in the list, which may be unset; the
  // rounds are not searched for the earliest.
  if (!bill.rounds.isEmpty()) in.openedAt = bill.rounds.front().at;
  in.serviceWaived = std::max(finiteOr0(terms.serviceWaived), 0.0);
  in.tabId = tab.id;
  in.presetTender = request.presetTender;
  in.tendered = std::max(finiteOr0(request.tendered), 0.0);
  in.tip = std::max(finiteOr0(request.tip), 0.0);
  // Made an array up front, so that no paid plates gives an empty array and not null.
  in.paidPlates = Json::array();
  for (const Json& p : terms.paidPlates.plates) in.paidPlates.push_back(p);
  in.paidPlatesAmount = std::max(finiteOr0(terms.paidPlates.amount), 0.0);
  in.splitDiscount = std::max(finiteOr0(terms.split.discount), 0.0);
  in.splitDiscountReason = terms.split.reason;
  in.tableDiscount = terms.tableDiscount;
  in.allowSplitOut = request.allowSplitOut;
  return in;
}

double serviceShareOf(const QList<RoundView>& rounds, double service) {
  double value = 0;
  for (const RoundView& r : rounds)
    for (const BillLine& l : r.lines) value += finiteOr0(l.subtotal);
  // The share is a fraction of the lines' value, not an amount: 5 of service on lines of 40 gives
  // 0.125. Lines that come to nothing give 0, which also avoids dividing by 0.
  return value > 0.001 ? finiteOr0(service) / value : 0;
}

std::optional<Json> platesForSplit(const QList<RoundView>& rounds, const Json& plates) {
  struct Flat {
    int line;
    QString order;
  };
  std::vector<Flat> index;
  // A plate's "i" counts through the lines of all rounds, so this table leads back to a round and
  // a position. With rounds of 2 and 3 lines, "i" = 3 is position 1 of the second round.
  for (const RoundView& r : rounds)
    for (int i = 0; i < r.lines.size(); ++i) index.push_back(Flat{i, r.clientOrderId});
  if (!plates.is_array()) return std::nullopt;
  Json out = Json::array();
  for (const Json& p : plates) {
    if (!p.is_object()) return std::nullopt;
    const Json* i = jr::field(p, "i");
    if (!i || !i->is_number()) return std::nullopt;
    const double v = i->get<double>();
    // Checked while still a double, since casting a negative or oversized value to an index would
    // be undefined. One bad entry refuses the whole list, so no split is made from only some of
    // the ticked plates.
    if (!std::isfinite(v) || v < 0 || v != std::trunc(v) || v >= double(index.size())) return std::nullopt;
    const Flat& at = index[std::size_t(v)];
    if (at.order.isEmpty()) return std::nullopt;
    // The copy keeps the entry's other fields; only "o" and "x" are set.
    Json copy = p;
    copy["o"] = jr::ss(at.order);
    copy["x"] = at.line;
    out.push_back(std::move(copy));
  }
  return out;
}

Recording recordingOf(const checkout::CheckoutResult& result, const QList<RoundView>& rounds) {
  const checkout::TableSettlement settled = checkout::tableSettlementOf(result);
  Recording r;
  // Method and tip are set before the branches, so a tab kept open carries them as well; readers
  // must go by kind.
  r.method = settled.method;
  r.tip = std::max(finiteOr0(settled.tip), 0.0);
  if (result.partial) {
    r.amount = finiteOr0(result.partAmount);
    if (r.amount <= 0) return r;  // kept open with nothing paid now
    r.kind = Recording::Kind::part;
    if (result.person) r.person = QString::number(*result.person);
    // The service of this payment is divided by the lines of all the rounds, not just those it
    // covers.
    r.serviceShare = serviceShareOf(rounds, result.service);
    return r;
  }
  // A close leaves amount at 0; what it records is the service, the discount and its reason.
  r.kind = Recording::Kind::close;
  r.service = finiteOr0(settled.service);
  r.discount = finiteOr0(settled.discount);
  r.discountReason = settled.discountReason;
  return r;
}

}  // namespace tavrin::floorplan
