// What the checkout screen shows, as one map rebuilt once per change: the bill panel, the total, service and extras
// cards, the pad's box and received strip, the split bodies, the "This share" panel and the bottom bars.

#include "core/platform/clock.h"
#include "checkout/checkout_core.h"
#include "checkout/checkout_host.h"
#include "checkout/checkout_rules.h"
#include "checkout/checkout_state.h"

#include <QDate>
#include <QJsonDocument>

namespace tavrin::checkout {

namespace {

using VMap = QVariantMap;
using VList = QVariantList;

VMap row(const QString& label, const QString& value, bool bold = false) {
  return {{QStringLiteral("label"), label}, {QStringLiteral("value"), value}, {QStringLiteral("bold"), bold}};
}


}  // namespace

QVariantMap CheckoutState::view() const {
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
  VMap v;
  v[QStringLiteral("title")] = c.in.title;
  v[QStringLiteral("titleText")] = QStringLiteral("OR#: ") + c.in.title;
  v[QStringLiteral("orderLabel")] = eatIn ? QStringLiteral("Eat In") : QStringLiteral("Take Out");
  v[QStringLiteral("eatIn")] = eatIn;
  v[QStringLiteral("venue")] = !c.device.branchName.isEmpty() ? c.device.branchName
                               : !c.device.deviceName.isEmpty() ? c.device.deviceName
                                                                : QStringLiteral("Tavrin");
  v[QStringLiteral("mode")] = s.mode;
  v[QStringLiteral("people")] = s.people;
  v[QStringLiteral("peopleIsChip")] = s.people <= 8;
  v[QStringLiteral("finished")] = c.finished;

  // Mode tabs.
  VList modes;
  const QList<QPair<QString, QString>> tabs{{QStringLiteral("whole"), QStringLiteral("Whole bill")},
                                            {QStringLiteral("seat"), QStringLiteral("By person")},
                                            {QStringLiteral("equal"), QStringLiteral("Split")},
                                            {QStringLiteral("item"), QStringLiteral("By item")},
                                            {QStringLiteral("custom"), QStringLiteral("Custom")}};
  for (const auto& [key, label] : tabs)
    modes << VMap{{"key", key},
                  {"label", label},
                  {"offered", key != QLatin1String("seat") || b.seatTabOffered()},
                  {"current", key == s.mode}};
  v[QStringLiteral("modes")] = modes;

  // Bill panel.
  VList lines;
  for (const BillLine& l : c.in.lines) {
    QStringList shown;
    for (const QString& o : l.options)
      if (!o.trimmed().isEmpty() && !o.startsWith(QStringLiteral("✎"))) shown << o;
    lines << VMap{{"qty", l.qty}, {"name", l.name}, {"options", shown}, {"amount", m(l.subtotal)}};
  }
  v[QStringLiteral("lines")] = lines;
  VList panel;
  panel << row(QStringLiteral("Sub-Total :"), m(b.subtotal()));
  if (discount > 0.001)
    panel << row(s.discountReason ? *s.discountReason : QStringLiteral("Discount :"), QStringLiteral("-") + m(discount));
  if (b.serviceApplies())
    panel << row(QStringLiteral("Service ") + wholePercent(s.serviceRate) + QStringLiteral("% :"), m(b.serviceReported()));
  if (s.tipTaken > 0.001) panel << row(QStringLiteral("Tip :"), m(s.tipTaken));
  if (b.vatLine() > 0)
    panel << row(QStringLiteral("VAT ") + wholePercent(b.terms().vatRate) + QStringLiteral("% incl. :"), m(b.vatLine()));
  panel << row(QStringLiteral("Grand Total :"), m(grand), true);
  const double typed = b.padValue();
  panel << row(QStringLiteral("Tendered :"), m(typed > 0 ? typed : 0));
  panel << row(QStringLiteral("Change :"), m(std::max(typed - remaining, 0.0)));
  v[QStringLiteral("panelRows")] = panel;

  // Money taken so far (bill panel) and the received strip (pad).
  VList taken, received;
  for (const EarlierPayment& e : c.in.earlierPayments) {
    const QString label = methodLabel(e.method);
    taken << row(label + (e.at ? QStringLiteral(" ") + e.at->toLocalTime().toString(QStringLiteral("HH:mm")) : QString()) +
                     QStringLiteral(" :"),
                 m(e.amount));
    received << VMap{{"label", label}, {"amount", m(e.amount)}, {"here", false}};
  }
  for (int k : s.paidShares) {
    const int n = s.mode == QLatin1String("seat") ? k : k + 1;
    const auto a = s.shareAmounts.find(k);
    const double amount = a != s.shareAmounts.end() ? a->second : (s.mode == QLatin1String("seat") ? 0 : b.equalDue(k));
    taken << row(QStringLiteral("Person %1 :").arg(n), m(amount));
    received << VMap{{"label", QStringLiteral("Person %1").arg(n)}, {"amount", m(amount)}, {"here", true}};
  }
  for (const Leg& l : s.legs) {
    taken << row(methodLabel(l.method) + QStringLiteral(" :"), m(l.amount));
    received << VMap{{"label", methodLabel(l.method)}, {"amount", m(l.amount)}, {"here", true}};
  }
  if (!taken.isEmpty()) taken << row(QStringLiteral("Still owed :"), m(remaining), true);
  v[QStringLiteral("taken")] = taken;
  v[QStringLiteral("received")] = received;
  v[QStringLiteral("cashier")] = QStringLiteral("Cashier: ") + c.device.deviceName;
  v[QStringLiteral("date")] = QStringLiteral("Date: ") + c.sv.clock.now().date().toString(QStringLiteral("yyyy-MM-dd"));
  v[QStringLiteral("printing")] = c.printingBill;

  // Total card.
  v[QStringLiteral("subtotalLabel")] = c.in.paidBefore > 0.001 ? QStringLiteral("Menu Subtotal") : QStringLiteral("Subtotal");
  v[QStringLiteral("subtotal")] = m(b.subtotal());
  v[QStringLiteral("discountOn")] = discount > 0.001;
  v[QStringLiteral("discountLabel")] = reason;
  v[QStringLiteral("discountText")] = QStringLiteral("−") + m(discount);
  v[QStringLiteral("discountButton")] = QStringLiteral("−") + m(discount) + QStringLiteral(" · ") + reason;
  v[QStringLiteral("extrasOn")] = b.manualTotal() > 0.001;
  v[QStringLiteral("extrasText")] = m(b.manualTotal());
  v[QStringLiteral("serviceApplies")] = b.serviceApplies();
  v[QStringLiteral("serviceLabel")] = QStringLiteral("Service ") + wholePercent(s.serviceRate) + QStringLiteral("%");
  v[QStringLiteral("serviceText")] = m(b.serviceReported());
  v[QStringLiteral("paidSoFar")] = paid > 0.001;
  v[QStringLiteral("grandText")] = m(grand);
  v[QStringLiteral("paidText")] = QStringLiteral("- ") + m(paid);
  v[QStringLiteral("remainingText")] = m(remaining);

  // Service card and the pad's service button.
  v[QStringLiteral("serviceRate")] = s.serviceRate;
  v[QStringLiteral("serviceOn")] = s.serviceOn;
  v[QStringLiteral("serviceCardTitle")] =
      s.serviceOn ? QStringLiteral("Adding ") + wholePercent(s.serviceRate) + QStringLiteral("%  ·  ") + m(b.serviceCharge())
                  : QStringLiteral("No service charge");
  v[QStringLiteral("serviceCardSubtitle")] =
      s.serviceOn ? QStringLiteral("Switch off to remove it if the guest declines") : QStringLiteral("Removed — not charged");
  const bool serviceButton = s.serviceRate > 0 && eatIn;
  VMap svc{{"shown", serviceButton}};
  if (serviceButton) {
    const std::optional<int> g = b.serviceGuest();
    const QString r = wholePercent(s.serviceRate);
    if (!g) {
      svc[QStringLiteral("label")] = b.serviceApplies()
                                         ? QStringLiteral("Service ") + r + QStringLiteral("% · ") + m(b.serviceCharge())
                                         : QStringLiteral("Service ") + r + QStringLiteral("% — off");
      svc[QStringLiteral("filled")] = b.serviceApplies();
      svc[QStringLiteral("struck")] = !b.serviceApplies();
    } else {
      const bool equal = s.mode == QLatin1String("equal");
      const int n = equal ? *g + 1 : *g;
      const bool off = equal ? s.waivedGuests.count(*g) > 0 : s.waivedSeats.count(*g) > 0;
      svc[QStringLiteral("label")] = off ? QStringLiteral("Service off · Person %1").arg(n)
                                         : QStringLiteral("Take service off Person %1").arg(n);
      svc[QStringLiteral("filled")] = !off;
      svc[QStringLiteral("struck")] = false;
    }
  }
  v[QStringLiteral("serviceButton")] = svc;

  // The pad's box.
  const double due = item ? (s.tickedUnits.empty() ? 0 : b.selShare()) + (s.tickedUnits.empty() ? 0 : s.tip)
                          : remaining + s.tip;
  const bool change = typed > due + 0.001;
  VMap box;
  box[QStringLiteral("change")] = change;
  box[QStringLiteral("label")] = change ? QStringLiteral("CHANGE")
                                 : s.tip > 0.004 ? QStringLiteral("INCL. ") + m(s.tip) + QStringLiteral(" TIP")
                                                 : QString();
  box[QStringLiteral("text")] = item && s.tickedUnits.empty() ? QStringLiteral("—") : change ? m(typed - due) : m(due);
  v[QStringLiteral("box")] = box;
  v[QStringLiteral("padText")] = s.pad.isEmpty() ? QStringLiteral("0.00") : s.pad;
  v[QStringLiteral("padEmpty")] = s.pad.isEmpty();
  v[QStringLiteral("tipOn")] = s.tip > 0.004;

  // Bottom bars.
  v[QStringLiteral("chargeText")] = QStringLiteral("Charge ") + m(remaining);
  v[QStringLiteral("keepOpenShown")] = paid > 0.001 && remaining > 0.001;
  v[QStringLiteral("keepOpenText")] = QStringLiteral("Paid ") + m(b.takenHere()) +
                                      QStringLiteral(" · Keep Table Open (Due ") + m(remaining) + QStringLiteral(")");

  // Equal split.
  VList guests;
  for (int i = 0; i < s.people; ++i) {
    const bool isPaid = b.shareIsPaid(i);
    const auto a = s.shareAmounts.find(i);
    const double share = b.equalDue(i);
    QString sub = m(a != s.shareAmounts.end() ? a->second : share);
    if (s.waivedGuests.count(i)) sub += QStringLiteral(" · no service");
    guests << VMap{{"key", i},
                   {"title", QStringLiteral("Person %1").arg(i + 1)},
                   {"subtitle", sub},
                   {"paid", isPaid},
                   {"take", QStringLiteral("Take ") + m(share)},
                   {"picked", s.guest == i && !isPaid && s.mode == QLatin1String("equal")}};
  }
  v[QStringLiteral("guests")] = guests;

  // By person.
  VList seats;
  const auto all = b.seats();
  for (int seat : b.seatPeople()) {
    QStringList own;
    if (const auto it = all.find(seat); it != all.end())
      for (int i : it->second) own << QString::number(c.in.lines[i].qty) + QStringLiteral("× ") + c.in.lines[i].name;
    const bool isPaid = b.shareIsPaid(seat);
    seats << VMap{{"key", seat},
                  {"title", QStringLiteral("Person %1").arg(seat)},
                  {"lines", own.join(QStringLiteral(", "))},
                  {"paid", isPaid},
                  {"take", QStringLiteral("Take ") + m(b.seatDue(seat))},
                  {"noService", !isPaid && s.waivedSeats.count(seat) > 0},
                  {"picked", s.guest == seat && !isPaid && s.mode == QLatin1String("seat")}};
  }
  v[QStringLiteral("seats")] = seats;
  v[QStringLiteral("seatEmptyText")] =
      QStringLiteral("Nothing on this bill was put to a person when it was ordered, so there is nothing to split by. "
                     "Try equally or by item.");
  v[QStringLiteral("sharedNote")] =
      all.count(0) && !b.seatPeople().empty()
          ? QStringLiteral("Shared items are divided between the %1 people above.").arg(b.seatPeople().size())
          : QString();

  // By item.
  VList plates;
  double paidFood = 0, tickedFood = 0;
  for (int k = 0; k < int(b.units().size()); ++k) {
    const Plate& p = b.units()[std::size_t(k)];
    const BillLine& l = c.in.lines[p.line];
    const bool isPaid = s.paidUnits.count(k) > 0;
    const bool ticked = std::find(s.tickedUnits.begin(), s.tickedUnits.end(), k) != s.tickedUnits.end();
    const double sub = b.unitSub(k);
    if (isPaid) paidFood += sub;
    if (ticked) tickedFood += sub;
    plates << VMap{{"key", k},
                   {"title", QStringLiteral("1× ") + unitName(l, p.unit)},
                   {"subtitle", chosenOn(l)},
                   {"amount", m(sub * factor)},
                   {"paid", isPaid},
                   {"ticked", isPaid || ticked}};
  }
  v[QStringLiteral("plates")] = plates;
  v[QStringLiteral("remainingBar")] = QStringLiteral("Remaining ") + m(b.splittableGrand() - paidFood * factor);
  v[QStringLiteral("tickedText")] = s.tickedUnits.empty() ? QString() : m(tickedFood * factor);

  // This share.
  VMap share;
  const int n = int(s.tickedUnits.size());
  share[QStringLiteral("count")] = n == 1 ? QStringLiteral("1 item") : QStringLiteral("%1 items").arg(n);
  std::vector<int> ordered = s.tickedUnits;
  std::sort(ordered.begin(), ordered.end());
  VList shareLines;
  double food = 0, off = 0;
  for (int k : ordered) {
    const Plate& p = b.units()[std::size_t(k)];
    const BillLine& l = c.in.lines[p.line];
    food += b.unitSub(k);
    off += b.unitOff(k);
    shareLines << VMap{{"name", unitName(l, p.unit)},
                       {"chosen", chosenOn(l)},
                       {"off", b.unitOff(k) > 0.004 ? reason + QStringLiteral(" −") + m(b.unitOff(k)) : QString()},
                       {"amount", m(b.unitSub(k))}};
  }
  share[QStringLiteral("lines")] = shareLines;
  const double d = round2(off);
  const double price = round2(b.selPrice());
  const double selShare = b.selShare();
  VList shareRows;
  shareRows << row(QStringLiteral("Food"), m(food));
  if (d > 0.004) shareRows << row(reason, QStringLiteral("−") + m(d));
  share[QStringLiteral("serviceShown")] = s.serviceRate > 0;
  share[QStringLiteral("serviceLabel")] = QStringLiteral("Service ") + wholePercent(s.serviceRate) + QStringLiteral("%");
  share[QStringLiteral("serviceAmount")] = m(std::max(round2(price - food + d), 0.0));
  share[QStringLiteral("serviceButton")] = b.serviceApplies() ? QStringLiteral("Take off") : QStringLiteral("Put back");
  share[QStringLiteral("serviceOn")] = b.serviceApplies();
  share[QStringLiteral("serviceEnabled")] = eatIn;
  const double already = round2(price - selShare);
  share[QStringLiteral("already")] = already > 0.004 ? QStringLiteral("- ") + m(already) : QString();
  share[QStringLiteral("toTake")] = m(selShare);
  share[QStringLiteral("rows")] = shareRows;
  v[QStringLiteral("share")] = share;

  // Custom amounts.
  VList chips;
  for (double a : {5.0, 10.0, 15.0, 20.0, 50.0}) chips << VMap{{"amount", a}, {"label", m(a)}};
  v[QStringLiteral("customChips")] = chips;
  v[QStringLiteral("customText")] = c.customText;

  // Extras to price.
  VList extras;
  for (int i = 0; i < c.in.lines.size(); ++i) {
    const BillLine& l = c.in.lines[i];
    if (l.notes.isEmpty()) continue;
    const auto e = s.extras.find(i);
    extras << VMap{{"line", i},
                   {"title", QString::number(l.qty) + QStringLiteral("× ") + l.name},
                   {"notes", l.notes},
                   {"value", e != s.extras.end() ? QString::number(e->second, 'f', 2) : QString()}};
  }
  v[QStringLiteral("extras")] = extras;
  v[QStringLiteral("tableText")] = c.tableText;
  return v;
}

QVariant CheckoutState::resultForScreens() const {
  const std::optional<CheckoutResult>& r = core_->result;
  if (!r) return QVariant();
  return resultToMap(*r);
}

}  // namespace tavrin::checkout
