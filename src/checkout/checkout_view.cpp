// What the checkout screen shows, made once per change (checkout_view.h): the bill panel, the total, service and
// extras cards, the pad's box and received strip, the split bodies, the "This share" panel and the bottom bars.

#include "core/platform/clock.h"
#include "checkout/checkout_core.h"
#include "checkout/checkout_host.h"
#include "checkout/checkout_rules.h"
#include "checkout/checkout_state.h"

#include <QDate>
#include <QJsonDocument>

namespace tavrin::checkout {

namespace {

ViewRow row(const QString& label, const QString& value, bool bold = false) { return ViewRow{label, value, bold}; }

}  // namespace

// Reads the state and writes nothing back. The figures used in several places (`remaining`,
// `paid`, `grand`, `discount`, `factor`) are fetched from the bill once here, so the bill panel,
// the total card, the pad and the bottom bars can't disagree within one view. Amounts turn into
// text through `m` at the point where they are stored.
CheckoutView CheckoutState::view() const {
  const CheckoutCore& c = *core_;
  const Bill& b = c.bill;
  const BillState& s = b.s;
  auto m = [&c](double v) { return c.m(v); };
  const bool eatIn = s.orderType == QLatin1String("eatin");
  const bool item = s.mode == QLatin1String("item");
  const double remaining = b.remainingBalance();
  const double paid = b.paidTotal();
  const double grand = b.grand();
  const double discount = b.discount();
  const double factor = b.factor();
  const QString reason = s.discountReason.value_or(QStringLiteral("Discount"));
  CheckoutView v;
  v.title = c.in.title;
  v.titleText = QStringLiteral("OR#: ") + c.in.title;
  v.orderLabel = eatIn ? QStringLiteral("Eat In") : QStringLiteral("Take Out");
  v.eatIn = eatIn;
  // The first name that isn't empty wins: branch, then device, then the fixed text, so `venue` is
  // never blank for want of a setting.
  v.venue = !c.device.branchName.isEmpty()   ? c.device.branchName
            : !c.device.deviceName.isEmpty() ? c.device.deviceName
                                             : QStringLiteral("Tavrin");
  v.mode = s.mode;
  v.people = s.people;
  v.peopleIsChip = s.people <= 8;
  v.finished = c.finished;

  // Mode tabs.
  const QList<QPair<QString, QString>> tabs{{QStringLiteral("whole"), QStringLiteral("Whole bill")},
                                            {QStringLiteral("seat"), QStringLiteral("By person")},
                                            {QStringLiteral("equal"), QStringLiteral("Split")},
                                            {QStringLiteral("item"), QStringLiteral("By item")},
                                            {QStringLiteral("custom"), QStringLiteral("Custom")}};
  // All five tabs are listed each time. Only "seat" can come out as not offered, and it stays in
  // the list with `offered` false rather than being dropped.
  for (const auto& [key, label] : tabs)
    v.modes << ViewModeTab{key, label, key != QLatin1String("seat") || b.seatTabOffered(), key == s.mode};

  // Bill panel.
  for (const BillLine& l : c.in.lines) {
    QStringList shown;
    // Blank options and those that begin with the kitchen-note mark stay off the bill panel.
    for (const QString& o : l.options)
      if (!o.trimmed().isEmpty() && !o.startsWith(QStringLiteral("✎"))) shown << o;
    v.lines << ViewBillLine{l.qty, l.name, shown, m(l.subtotal)};
  }
  QList<ViewRow>& panel = v.panelRows;
  panel << row(QStringLiteral("Sub-Total :"), m(b.subtotal()));
  // The 0.001 margin, a tenth of a penny, keeps floating-point residue from producing a discount
  // row of nothing.
  if (discount > 0.001)
    panel << row(s.discountReason ? *s.discountReason : QStringLiteral("Discount :"), QStringLiteral("-") + m(discount));
  if (b.serviceApplies())
    panel << row(QStringLiteral("Service ") + wholePercent(s.serviceRate) + QStringLiteral("% :"), m(b.serviceReported()));
  if (s.tipTaken > 0.001) panel << row(QStringLiteral("Tip :"), m(s.tipTaken));
  if (b.vatLine() > 0)
    panel << row(QStringLiteral("VAT ") + wholePercent(b.terms().vatRate) + QStringLiteral("% incl. :"), m(b.vatLine()));
  panel << row(QStringLiteral("Grand Total :"), m(grand), true);
  // The pad may hold nothing, so both rows are floored at 0. With 42.50 remaining, typing 50 gives
  // a change of 7.50; typing 20 gives -22.50, which shows as 0.
  const double typed = b.padValue();
  panel << row(QStringLiteral("Tendered :"), m(typed > 0 ? typed : 0));
  panel << row(QStringLiteral("Change :"), m(std::max(typed - remaining, 0.0)));

  // Money taken so far (bill panel) and the received strip (pad).
  QList<ViewRow>& taken = v.taken;
  QList<ViewReceived>& received = v.received;
  // The three loops below fill `taken` and `received` side by side, in the same order: earlier
  // payments, then shares, then legs. Only the earlier payments carry `here` as false. The time is
  // added just when the payment has one, converted to the device's local time.
  for (const EarlierPayment& e : c.in.earlierPayments) {
    const QString label = methodLabel(e.method);
    taken << row(label + (e.at ? QStringLiteral(" ") + e.at->toLocalTime().toString(QStringLiteral("HH:mm")) : QString()) +
                     QStringLiteral(" :"),
                 m(e.amount));
    received << ViewReceived{label, m(e.amount), false};
  }
  for (int k : s.paidShares) {
    // `paidShares` holds seat numbers in "seat" mode but guest indexes counted from 0 otherwise.
    // Key 2 is therefore Person 2 by seat and Person 3 in the equal split.
    const int n = s.mode == QLatin1String("seat") ? k : k + 1;
    // The amount recorded for the share comes first. Without one, the equal split falls back on
    // the share as worked out now, while a seat shows 0.
    const auto a = s.shareAmounts.find(k);
    const double amount = a != s.shareAmounts.end() ? a->second : (s.mode == QLatin1String("seat") ? 0 : b.equalDue(k));
    taken << row(QStringLiteral("Person %1 :").arg(n), m(amount));
    received << ViewReceived{QStringLiteral("Person %1").arg(n), m(amount), true};
  }
  for (const Leg& l : s.legs) {
    taken << row(methodLabel(l.method) + QStringLiteral(" :"), m(l.amount));
    received << ViewReceived{methodLabel(l.method), m(l.amount), true};
  }
  // Must follow all three loops, because the row appears only when one of them has added
  // something.
  if (!taken.isEmpty()) taken << row(QStringLiteral("Still owed :"), m(remaining), true);
  v.cashier = QStringLiteral("Cashier: ") + c.device.deviceName;
  v.date = QStringLiteral("Date: ") + c.sv.clock.now().date().toString(QStringLiteral("yyyy-MM-dd"));
  v.printing = c.printingBill;

  // Total card.
  v.subtotalLabel = c.in.paidBefore > 0.001 ? QStringLiteral("Menu Subtotal") : QStringLiteral("Subtotal");
  v.subtotal = m(b.subtotal());
  v.discountOn = discount > 0.001;
  v.discountLabel = reason;
  // The discount texts are filled in even when there is no discount; `discountOn` tells the screen
  // whether to show them.
  v.discountText = QStringLiteral("−") + m(discount);
  v.discountButton = QStringLiteral("−") + m(discount) + QStringLiteral(" · ") + reason;
  v.extrasOn = b.manualTotal() > 0.001;
  v.extrasText = m(b.manualTotal());
  v.serviceApplies = b.serviceApplies();
  v.serviceLabel = QStringLiteral("Service ") + wholePercent(s.serviceRate) + QStringLiteral("%");
  v.serviceText = m(b.serviceReported());
  v.paidSoFar = paid > 0.001;
  v.grandText = m(grand);
  v.paidText = QStringLiteral("- ") + m(paid);
  v.remainingText = m(remaining);

  // Service card and the pad's service button.
  v.serviceRate = s.serviceRate;
  v.serviceOn = s.serviceOn;
  // This card follows the switch, `serviceOn`, whereas the total card's row follows the bill's
  // `serviceApplies()`. Keep the two apart when changing either.
  v.serviceCardTitle =
      s.serviceOn ? QStringLiteral("Adding ") + wholePercent(s.serviceRate) + QStringLiteral("%  ·  ") + m(b.serviceCharge())
                  : QStringLiteral("No service charge");
  v.serviceCardSubtitle =
      s.serviceOn ? QStringLiteral("Switch off to remove it if the guest declines") : QStringLiteral("Removed — not charged");
  const bool serviceButton = s.serviceRate > 0 && eatIn;
  ViewServiceButton& svc = v.serviceButton;
  svc.shown = serviceButton;
  if (serviceButton) {
    // With no guest returned, the button speaks for the whole bill. With one, it speaks for that
    // person alone and the label changes to match.
    const std::optional<int> g = b.serviceGuest();
    const QString r = wholePercent(s.serviceRate);
    if (!g) {
      svc.label = b.serviceApplies()
                                         ? QStringLiteral("Service ") + r + QStringLiteral("% · ") + m(b.serviceCharge())
                                         : QStringLiteral("Service ") + r + QStringLiteral("% — off");
      svc.filled = b.serviceApplies();
      svc.struck = !b.serviceApplies();
    } else {
      const bool equal = s.mode == QLatin1String("equal");
      const int n = equal ? *g + 1 : *g;
      // Waivers are kept in two sets because the keys differ: guest indexes from 0 in the equal
      // split, seat numbers otherwise. Looking in the wrong set would report another person's
      // waiver.
      const bool off = equal ? s.waivedGuests.count(*g) > 0 : s.waivedSeats.count(*g) > 0;
      svc.label = off ? QStringLiteral("Service off · Person %1").arg(n)
                      : QStringLiteral("Take service off Person %1").arg(n);
      svc.filled = !off;
      svc.struck = false;
    }
  }

  // The pad's box.
  const double due = item ? (s.tickedUnits.empty() ? 0 : b.selShare()) + (s.tickedUnits.empty() ? 0 : s.tip)
                          : remaining + s.tip;
  // `due` includes the tip. In item mode it covers just the ticked plates, and is 0 with none
  // ticked. With 18.00 remaining and a 2.00 tip, `due` is 20.00: typing 25 gives 5.00 change,
  // while typing 20 exactly gives none, the margin absorbing any residue.
  const bool change = typed > due + 0.001;
  ViewBox& box = v.box;
  box.change = change;
  box.label = change ? QStringLiteral("CHANGE")
                                 : s.tip > 0.004 ? QStringLiteral("INCL. ") + m(s.tip) + QStringLiteral(" TIP")
                                                 : QString();
  box.text = item && s.tickedUnits.empty() ? QStringLiteral("—") : change ? m(typed - due) : m(due);
  // The placeholder looks like a typed zero, so `padEmpty` is passed along to tell them apart.
  v.padText = s.pad.isEmpty() ? QStringLiteral("0.00") : s.pad;
  v.padEmpty = s.pad.isEmpty();
  // 0.004 lies below half a penny, so a tip that would round to 0.00 counts as no tip.
  v.tipOn = s.tip > 0.004;

  // Bottom bars.
  v.chargeText = QStringLiteral("Charge ") + m(remaining);
  // Needs both a payment and a balance: with nothing paid there is no part payment to keep, and
  // with nothing due the bill is settled.
  v.keepOpenShown = paid > 0.001 && remaining > 0.001;
  v.keepOpenText = QStringLiteral("Paid ") + m(b.takenHere()) +
                                      QStringLiteral(" · Keep Table Open (Due ") + m(remaining) + QStringLiteral(")");

  // Equal split.
  for (int i = 0; i < s.people; ++i) {
    const bool isPaid = b.shareIsPaid(i);
    const auto a = s.shareAmounts.find(i);
    const double share = b.equalDue(i);
    // A recorded share shows what was really taken, even if the equal share has moved since. The
    // "Take" text below uses the current share.
    QString sub = m(a != s.shareAmounts.end() ? a->second : share);
    if (s.waivedGuests.count(i)) sub += QStringLiteral(" · no service");
    // `s.guest` serves both person splits with different numbering, so the mode is checked too.
    // Otherwise a picked seat 2 would also mark index 2, Person 3, here.
    v.guests << ViewGuest{i, QStringLiteral("Person %1").arg(i + 1), sub, isPaid, QStringLiteral("Take ") + m(share),
                          s.guest == i && !isPaid && s.mode == QLatin1String("equal")};
  }

  // By person.
  const auto all = b.seats();
  for (int seat : b.seatPeople()) {
    QStringList own;
    // A person can be listed without lines of their own; the lookup then finds nothing and the
    // text stays empty.
    if (const auto it = all.find(seat); it != all.end())
      for (int i : it->second) own << QString::number(c.in.lines[i].qty) + QStringLiteral("× ") + c.in.lines[i].name;
    const bool isPaid = b.shareIsPaid(seat);
    v.seats << ViewSeat{seat,
                        QStringLiteral("Person %1").arg(seat),
                        own.join(QStringLiteral(", ")),
                        isPaid,
                        QStringLiteral("Take ") + m(b.seatDue(seat)),
                        !isPaid && s.waivedSeats.count(seat) > 0,
                        s.guest == seat && !isPaid && s.mode == QLatin1String("seat")};
  }
  v.seatEmptyText =
      QStringLiteral("Nothing on this bill was put to a person when it was ordered, so there is nothing to split by. "
                     "Try equally or by item.");
  // Seat 0 holds the shared lines. The note needs both such lines and at least one person to
  // divide them between.
  v.sharedNote =
      all.count(0) && !b.seatPeople().empty()
          ? QStringLiteral("Shared items are divided between the %1 people above.").arg(b.seatPeople().size())
          : QString();

  // By item.
  double paidFood = 0, tickedFood = 0;
  // `k`, the plate's position in `units()`, is the key that `paidUnits` and `tickedUnits` hold, so
  // this loop must walk the list in its own order.
  for (int k = 0; k < int(b.units().size()); ++k) {
    const Plate& p = b.units()[std::size_t(k)];
    const BillLine& l = c.in.lines[p.line];
    const bool isPaid = s.paidUnits.count(k) > 0;
    const bool ticked = std::find(s.tickedUnits.begin(), s.tickedUnits.end(), k) != s.tickedUnits.end();
    const double sub = b.unitSub(k);
    // The sums stay before `factor`, which is applied once at the end. Two paid plates of 10.00
    // with a factor of 1.1 take 22.00 off the remaining bar, and each shows 11.00 in its row.
    if (isPaid) paidFood += sub;
    if (ticked) tickedFood += sub;
    // A paid plate is also shown as ticked, though it adds to `tickedFood` only if it is in
    // `tickedUnits`.
    v.plates << ViewPlate{k, QStringLiteral("1× ") + unitName(l, p.unit), chosenOn(l), m(sub * factor), isPaid,
                          isPaid || ticked};
  }
  v.remainingBar = QStringLiteral("Remaining ") + m(b.splittableGrand() - paidFood * factor);
  v.tickedText = s.tickedUnits.empty() ? QString() : m(tickedFood * factor);

  // This share.
  ViewShare& share = v.share;
  const int n = int(s.tickedUnits.size());
  share.count = n == 1 ? QStringLiteral("1 item") : QStringLiteral("%1 items").arg(n);
  // Sorts a copy, so the panel lists plates in bill order while the state keeps the order of
  // ticking. Ticks of 5, 1, 3 are listed as 1, 3, 5.
  std::vector<int> ordered = s.tickedUnits;
  std::sort(ordered.begin(), ordered.end());
  double food = 0, off = 0;
  for (int k : ordered) {
    const Plate& p = b.units()[std::size_t(k)];
    const BillLine& l = c.in.lines[p.line];
    food += b.unitSub(k);
    off += b.unitOff(k);
    share.lines << ViewShareLine{unitName(l, p.unit), chosenOn(l),
                                 b.unitOff(k) > 0.004 ? reason + QStringLiteral(" −") + m(b.unitOff(k)) : QString(),
                                 m(b.unitSub(k))};
  }
  const double d = round2(off);
  const double price = round2(b.selPrice());
  const double selShare = b.selShare();
  share.rows << row(QStringLiteral("Food"), m(food));
  if (d > 0.004) share.rows << row(reason, QStringLiteral("−") + m(d));
  share.serviceShown = s.serviceRate > 0;
  share.serviceLabel = QStringLiteral("Service ") + wholePercent(s.serviceRate) + QStringLiteral("%");
  // Service is what the price holds beyond the discounted food. Food of 40.00, 4.00 off and a
  // price of 39.60 give 39.60 - 40.00 + 4.00 = 3.60. The floor stops rounding from showing a
  // negative charge.
  share.serviceAmount = m(std::max(round2(price - food + d), 0.0));
  // The button names what a press would do, so it reads opposite to the present state.
  share.serviceButton = b.serviceApplies() ? QStringLiteral("Take off") : QStringLiteral("Put back");
  share.serviceOn = b.serviceApplies();
  share.serviceEnabled = eatIn;
  // The gap between the ticked plates' price and what is asked for them. A price of 39.60 with
  // 29.60 to take shows "- " and 10.00; a gap under half a penny leaves the text empty.
  const double already = round2(price - selShare);
  share.already = already > 0.004 ? QStringLiteral("- ") + m(already) : QString();
  share.toTake = m(selShare);

  // Custom amounts.
  for (double a : {5.0, 10.0, 15.0, 20.0, 50.0}) v.customChips << ViewChip{a, m(a)};
  v.customText = c.customText;

  // Extras to price.
  for (int i = 0; i < c.in.lines.size(); ++i) {
    const BillLine& l = c.in.lines[i];
    if (l.notes.isEmpty()) continue;
    const auto e = s.extras.find(i);
    v.extras << ViewExtra{i, QString::number(l.qty) + QStringLiteral("× ") + l.name, l.notes,
                          e != s.extras.end() ? QString::number(e->second, 'f', 2) : QString()};
  }
  v.tableText = c.tableText;
  return v;
}

// Before there is a result this gives an invalid `QVariant`, which QML sees as undefined;
// afterwards it is the result as a map.
QVariant CheckoutState::resultForScreens() const {
  const std::optional<CheckoutResult>& r = core_->result;
  if (!r) return QVariant();
  return resultToMap(*r);
}

}  // namespace tavrin::checkout
