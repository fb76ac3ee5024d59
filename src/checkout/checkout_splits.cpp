// Taking less than the whole bill: one guest's or seat's share, ticked plates, a custom amount, a part payment from
// the pad; and moving ticked plates to a table of their own. Also the pad's CASH and CARD keys, which route to them.

#include "checkout/checkout_core.h"
#include "checkout/checkout_rules.h"

#include <algorithm>
#include <cmath>

namespace tavrin::checkout {

namespace {
const QString kCash = QStringLiteral("cash");
const QString kCard = QStringLiteral("card");
}  // namespace

// Routes a tender key by the bill's mode: ticked plates go to payKey, a picked guest whose share
// is still unpaid to payPortion, and the rest to chargeWhole. The drawer opens here before the
// last two; for plates, paySelected opens it when there is change. The key is taken by value so
// that the coroutine keeps its own copy across the waits.
QCoro::Task<> Splits::chargeKey(QString key) {
  BillState& s = c_.bill.s;
  if (s.mode == QLatin1String("item")) {
    co_await payKey(key);
    co_return;
  }
  if (key == kCash) c_.tenders->openDrawer();
  const bool split = s.mode == QLatin1String("equal") || s.mode == QLatin1String("seat");
  if (split && s.guest && !c_.bill.shareIsPaid(*s.guest)) {
    const int who = *s.guest;
    const double due = s.mode == QLatin1String("seat") ? c_.bill.seatDue(who) : c_.bill.equalDue(who);
    const double typed = c_.bill.padValue();
    // Nothing typed: the guest pays the share and the tip that waits.
    const double handed = typed > 0.001 ? typed : due + s.tip;
    s.pad.clear();
    c_.changed();
    // The share is not booked above its due, but the whole sum handed over goes along so that
    // payPortion can work out tip and change. Due 12.00, tip 2.00 and 20.00 in cash leave 6.00
    // change.
    co_await payPortion(who, std::min(due, handed), handed, key);
    co_return;
  }
  co_await c_.tenders->chargeWhole(key);
}

QCoro::Task<> Splits::payKey(QString key) {
  BillState& s = c_.bill.s;
  if (s.tickedUnits.empty()) {
    c_.say(QStringLiteral("Tick the plates this guest had first"));
    co_return;
  }
  const double share = c_.bill.selShare();
  const double typed = c_.bill.padValue();
  // Nothing typed stands for the exact sum, so just a typed sum that falls short of share and tip
  // is turned away, before anything is recorded.
  if (key == kCash && typed > 0.001 && typed < share + s.tip - 0.004) {
    c_.say(c_.m(typed) + QStringLiteral(" is less than this share (") + c_.m(share + s.tip) + QLatin1Char(')'));
    co_return;
  }
  // A typed sum above the share is put to staff before the card is charged. No answer stops here;
  // yes makes the surplus the tip (20.00 on a share of 18.00 sets 2.00, replacing a tip that
  // waited); no charges the share with the waiting tip as it stands.
  if (key == kCard && typed > share + 0.004) {
    const std::optional<bool> asTip = co_await c_.scope(c_.tenders->confirmCardTip(share, typed));
    if (!asTip) co_return;
    if (*asTip) c_.bill.s.tip = round2(typed - share);
    c_.bill.s.pad.clear();
    c_.changed();
    co_await paySelected(kCard, 0);
    co_return;
  }
  // A card passes 0, because the sum handed over matters for cash alone.
  co_await paySelected(key, key == kCash ? typed : 0);
}

QCoro::Task<> Splits::payPortion(int key, double amount, double handed, std::optional<QString> method) {
  // A tip that waits goes with this share when what is handed over covers both.
  const double waiting = c_.bill.s.tip;
  // With a share of 12.00 and a waiting tip of 2.00, handing over 14.00 takes the tip; 13.00
  // leaves it waiting and, in cash, gives 1.00 back.
  const double tip = waiting > 0.004 && handed >= amount + waiting - 0.001 ? waiting : 0;
  const std::optional<QString> tender = co_await c_.scope(c_.tenders->askMethod(amount + tip, method));
  if (!tender) co_return;
  BillState& s = c_.bill.s;
  const double change = *tender == kCash && handed > amount + tip + 0.001 ? handed - amount - tip : 0;
  if (change > 0) {
    s.cashTaken += change;
    s.change += change;
  }
  // A seat's key is used as the person's number itself, while equal shares count from 0.
  const int person = s.mode == QLatin1String("seat") ? key : key + 1;
  c_.log(QStringLiteral("Took ") + c_.m(amount + tip) + QStringLiteral(" by ") + *tender + QStringLiteral(" from person ") +
         QString::number(person) + (tip > 0 ? QStringLiteral(" (") + c_.m(tip) + QStringLiteral(" tip)") : QString()));
  if (!c_.bill.shareIsPaid(key)) s.paidShares.push_back(key);
  s.lastShare = person;
  s.shareAmounts[key] = amount;
  s.shareMethods[key] = *tender;
  if (tip > 0) {
    s.shareTips[key] = tip;
    s.tipTaken += tip;
    s.tip = 0;
  }
  if (*tender == kCard) s.byCard = true;
  c_.changed();
  c_.bill.noteLeg(QStringLiteral("share"), *tender, amount, change,
                  QStringLiteral("Person ") + QString::number(person) + QStringLiteral(" share"));
  c_.finisher->shareTaken(*tender, amount, person, {}, tip);
  if (*tender == kCard) c_.finisher->bookAhead(change);
  // The share is recorded and passed on before this wait, so the answer to the summary cannot undo
  // it and is ignored.
  const bool confirmed = co_await c_.scope(c_.papers->showSummary(change));
  Q_UNUSED(confirmed);
  if (c_.bill.remainingBalance() <= 0.005) c_.finisher->finish();
}

QCoro::Task<> Splits::paySelected(QString tender, double handed) {
  BillState& s = c_.bill.s;
  if (s.tickedUnits.empty()) co_return;
  if (c_.bill.splitsOut()) {
    splitOut(tender, handed);
    co_return;
  }
  const double share = c_.bill.selShare();
  // A tip that waits goes with the ticked plates (the pad's keys count it in what is due).
  const double tip = s.tip > 0.004 ? s.tip : 0;
  const std::optional<QString> method = co_await c_.scope(c_.tenders->askMethod(share + tip, tender));
  if (!method) co_return;
  BillState& st = c_.bill.s;
  const double change = *method == kCash && handed > share + tip + 0.001 ? handed - share - tip : 0;
  if (change > 0) {
    st.cashTaken += change;
    st.change += change;
    c_.tenders->openDrawer();
  }
  // Copied because tickedUnits is cleared below, while noteLeg and shareTaken still need the
  // plates.
  const std::vector<int> plates = st.tickedUnits;
  c_.log(QStringLiteral("Took ") + c_.m(share + tip) + QStringLiteral(" by ") + *method + QStringLiteral(" for ") +
         QString::number(plates.size()) + QStringLiteral(" plate(s)") +
         (tip > 0 ? QStringLiteral(" (") + c_.m(tip) + QStringLiteral(" tip)") : QString()));
  st.paidUnits.insert(plates.begin(), plates.end());
  st.plateLegs.push_back(Leg{share, *method, tip});
  if (tip > 0) {
    st.tipTaken += tip;
    st.tip = 0;
  }
  st.tickedUnits.clear();
  st.pad.clear();
  if (*method == kCard) st.byCard = true;
  c_.changed();
  c_.bill.noteLeg(QStringLiteral("plates"), *method, share, change, {}, plates);
  c_.finisher->shareTaken(*method, share, std::nullopt, plates, tip);
  if (st.allowance) c_.discounts->keepTableDiscount();
  if (*method == kCard) c_.finisher->bookAhead(change);
  const bool confirmed = co_await c_.scope(c_.papers->showSummary(change));
  Q_UNUSED(confirmed);
  const Bill& b = c_.bill;
  // Any one of the three is enough, so a bill whose units are all paid finishes even when the
  // remaining balance is still above half a penny.
  if (b.allPricedPlatesPaid() || b.s.paidUnits.size() == b.units().size() || b.remainingBalance() <= 0.005)
    c_.finisher->finish();
}

QCoro::Task<> Splits::payCustomAmount(double x) {
  // The negated comparison refuses NaN as well; infinity gets past it and is caught by isfinite.
  if (!(x > 0.001) || !std::isfinite(x)) co_return;
  const double balance = c_.bill.remainingBalance();
  x = std::min(x, balance);
  if (x <= 0.001) co_return;
  // With 3 people and 10.00 open, 9.98 becomes 10.00, so that no stray pennies stay on the bill.
  if (balance - x <= pennySlack(c_.bill.s.people)) x = balance;
  // The amount that settles the bill takes the tip that waits with it.
  const double tip = x >= balance && c_.bill.s.tip > 0.004 ? c_.bill.s.tip : 0;
  const std::optional<QString> tender = co_await c_.scope(c_.tenders->askMethod(x + tip, std::nullopt));
  if (!tender) co_return;
  // Cleared once a tender is chosen, so backing out of the question keeps the typed amount.
  c_.customText.clear();
  c_.changed();
  co_await takePartial(*tender, x, tip);
}

// Takes a sum whose tender is already decided, so no method is asked. In plate mode an amount
// within a penny of the ticked share pays those plates; other sums go to takePartial as a plain
// part of the bill.
QCoro::Task<> Splits::partPayment(QString tender, double amount) {
  BillState& s = c_.bill.s;
  if (s.mode == QLatin1String("item") && !s.tickedUnits.empty() && std::fabs(amount - c_.bill.selShare()) < 0.01) {
    const std::vector<int> plates = s.tickedUnits;
    s.paidUnits.insert(plates.begin(), plates.end());
    // This leg carries no tip; one that waits stays in s.tip.
    s.plateLegs.push_back(Leg{amount, tender});
    s.tickedUnits.clear();
    s.pad.clear();
    if (tender == kCard) s.byCard = true;
    c_.changed();
    c_.bill.noteLeg(QStringLiteral("plates"), tender, amount, 0, {}, plates);
    c_.finisher->shareTaken(tender, amount, std::nullopt, plates);
    if (s.allowance) c_.discounts->keepTableDiscount();
    if (tender == kCard) c_.finisher->bookAhead(0);
    const bool confirmed = co_await c_.scope(c_.papers->showSummary(0));
    Q_UNUSED(confirmed);
    if (c_.bill.allPricedPlatesPaid() || c_.bill.remainingBalance() <= 0.005) c_.finisher->finish();
    co_return;
  }
  if (s.mode == QLatin1String("item")) {
    s.pad.clear();
  } else {
    // bankSplit runs while the mode still names the split; from then on the bill is handled in
    // whole mode.
    c_.bill.bankSplit();
    s.mode = QStringLiteral("whole");
    s.pad.clear();
  }
  c_.changed();
  co_await takePartial(tender, amount);
}

// Shared end of custom amounts and part payments. The amount is booked as given, with no change
// and no comparison with the balance. A tip taken here is cleared from the bill, so the next
// payment does not take it again.
QCoro::Task<> Splits::takePartial(QString tender, double amount, double tip) {
  BillState& s = c_.bill.s;
  s.legs.push_back(Leg{amount, tender, tip});
  if (tip > 0) {
    s.tipTaken += tip;
    s.tip = 0;
  }
  if (tender == kCard) s.byCard = true;
  c_.changed();
  c_.bill.noteLeg(QStringLiteral("part"), tender, amount, 0, QStringLiteral("Part payment"));
  c_.finisher->shareTaken(tender, amount, std::nullopt, {}, tip);
  if (tender == kCard) c_.finisher->bookAhead(0);
  const bool confirmed = co_await c_.scope(c_.papers->showSummary(0));
  Q_UNUSED(confirmed);
  if (c_.bill.remainingBalance() <= 0.005) c_.finisher->finish();
}

// Hands the ticked plates over in a result and closes the checkout. No leg is booked and the
// bill's own state stays as it is, so tender, cash handed over, tip and discount travel in the
// result.
void Splits::splitOut(std::optional<QString> tender, double tendered) {
  if (!c_.bill.splitsOut() || c_.finished) return;
  const BillState& s = c_.bill.s;
  double off = 0;
  for (int k : s.tickedUnits) off += c_.bill.unitOff(k);
  CheckoutResult r;
  r.method = QStringLiteral("split");
  r.orderType = QStringLiteral("takeaway");
  r.partial = true;
  r.saleRef = QString();
  r.splitPlates = c_.bill.plateMaps(s.tickedUnits);
  r.splitTender = tender;
  r.splitTendered = tender == kCash && tendered > 0.004 ? tendered : 0;
  r.splitTip = s.tip;
  r.splitDiscount = round2(off);
  r.tableDiscountLeft = c_.bill.tableDiscountNow(s.tickedUnits);
  r.splitDiscountReason = s.discountReason;
  // Set just where the bill has a service rate to turn off, so a bill without one is not reported
  // as having it waived.
  r.splitServiceOff = s.serviceRate > 0 && !s.serviceOn;
  // Set before closing, so that a further call stops at the check on top.
  c_.finished = true;
  c_.close(std::move(r));
}

QCoro::Task<> Splits::askPeopleCount() {
  Question q{QStringLiteral("people"), {{"title", QStringLiteral("How many people?")}, {"count", c_.bill.s.people}}};
  const std::optional<QVariant> answer = co_await c_.scope(c_.ask.ask(std::move(q)));
  if (!answer) co_return;
  bool ok = false;
  const int n = answer->toString().trimmed().toInt(&ok);
  // Text that is not a whole number keeps the present count, while a dismissed question has
  // already returned above.
  c_.bill.setPeople(ok ? n : c_.bill.s.people);
  c_.changed();
}

}  // namespace tavrin::checkout
