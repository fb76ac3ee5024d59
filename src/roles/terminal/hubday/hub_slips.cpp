/*
 * Builds what goes on paper for a day at the hub. The day list is laid out from top to bottom as
 * receipt lines out of facts the caller has already gathered, with wayOfPayment giving the last
 * word of each order's line. For a single payment, paymentReceiptOrders picks the day's orders it
 * paid, or makes up one order from the payment so that there is still something to print.
 */
#include "roles/terminal/hubday/hub_slips.h"

#include "core/domain/format.h"
#include "core/domain/order_rules.h"

namespace tavrin::hubday {

namespace {
QString two(int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); }
}  // namespace

// The status is looked at before the money, so an order that was paid and then refunded reads
// CANCELLED. The first payment's method stands in only when the order has no method of its own,
// and a method merely containing "card" is shortened to it.
QString wayOfPayment(const Order& o) {
  if (o.status == QLatin1String("cancelled") || o.status == QLatin1String("refunded")) return QStringLiteral("CANCELLED");
  if (!o.isPaid()) return QStringLiteral("UNPAID");
  const QString method =
      o.paymentMethod.value_or(o.payments.isEmpty() ? QString() : o.payments.first().method).toLower();
  if (method.contains(QLatin1String("card"))) return QStringLiteral("card");
  return method;
}

Receipt dayListSlip(const DayListFacts& f) {
  const auto money = [&](double v) { return format::money(v, f.currency); };
  const QDateTime now = f.now.toLocalTime();
  std::vector<ReceiptLine> lines;
  lines.push_back({.text = f.branchName, .align = LineAlign::center, .bold = true, .scale = 2});
  lines.push_back({.text = QStringLiteral("SALES TODAY — HUB"), .align = LineAlign::center, .bold = true});
  lines.push_back({.text = QStringLiteral("Printed ") + two(now.date().day()) + QLatin1Char('/') + two(now.date().month()) +
                           QLatin1Char(' ') + now.toString(QStringLiteral("HH:mm")) + QStringLiteral(" · ") + f.deviceName,
                   .align = LineAlign::center});
  lines.push_back(ReceiptLine::rule());
  for (const Order& o : f.orders) {
    const QString time = o.createdAt ? o.createdAt->toLocalTime().toString(QStringLiteral("HH:mm")) : QStringLiteral("--:--");
    lines.push_back({.text = time + QStringLiteral(" #") + num(o) + QLatin1Char(' ') + order_models::orderPlace(o) +
                             QLatin1Char(' ') + wayOfPayment(o),
                     .right = money(o.total)});
  }
  lines.push_back(ReceiptLine::rule());
  const DayTotals& t = f.totals;
  lines.push_back({.text = QStringLiteral("Card"), .right = money(t.card)});
  lines.push_back({.text = QStringLiteral("Cash"), .right = money(t.cash)});
  // Below half a penny the amount would show as nothing, so rounding dust from adding doubles gets
  // no line.
  if (t.other > 0.005) lines.push_back({.text = QStringLiteral("Other"), .right = money(t.other)});
  if (t.owedCount > 0)
    lines.push_back({.text = QStringLiteral("Unpaid (") + QString::number(t.owedCount) + QLatin1Char(')'), .right = money(t.owed)});
  lines.push_back(ReceiptLine::rule());
  lines.push_back({.text = QStringLiteral("TOTAL"), .bold = true, .scale = 2, .right = money(t.total)});
  lines.push_back({.text = QStringLiteral("Sales"), .bold = true, .right = QString::number(t.sales)});
  if (t.cancelled > 0)
    lines.push_back({.text = QStringLiteral("Cancelled (") + QString::number(t.cancelled) + QStringLiteral(", not counted)"),
                     .right = money(t.cancelledAmount)});
  lines.push_back(ReceiptLine::rule());
  // This block sets the money in the hub's book beside the totals of the orders above; the two
  // need not agree.
  if (f.book) {
    const lan::HubBookTotal& b = *f.book;
    lines.push_back({.text = QStringLiteral("MONEY TAKEN"), .bold = true});
    lines.push_back({.text = QStringLiteral("Card (") + QString::number(b.cardCount) + QLatin1Char(')'), .right = money(b.card)});
    lines.push_back({.text = QStringLiteral("Cash (") + QString::number(b.cashCount) + QLatin1Char(')'), .right = money(b.cash)});
    if (b.refunded > 0.004) lines.push_back({.text = QStringLiteral("Given back (already off)"), .right = money(b.refunded)});
    lines.push_back({.text = QStringLiteral("TAKEN"), .bold = true, .scale = 2, .right = money(b.taken())});
    if (t.service > 0.005) lines.push_back({.text = QStringLiteral("of which service charge"), .right = money(t.service)});
    // What was taken beyond the paid part of the orders: a total of 110 with 10 owed leaves 100,
    // so 105 taken prints 5. A shortfall comes out negative and gets no line.
    const double over = b.taken() - (t.total - t.owed);
    if (over > 0.005) lines.push_back({.text = QStringLiteral("Overage / tips"), .right = money(over)});
    lines.push_back(ReceiptLine::rule());
  }
  return Receipt(std::move(lines));
}

// Matches by reference or number only, never by amount, so another order of the same price can't
// end up on the receipt. The result is never empty.
QList<Order> paymentReceiptOrders(const Taking& t, const QList<Order>& day, const QString& currency,
                                  const QDateTime& now) {
  QStringList refs;
  // Blank references are dropped, or they would match an order whose id is empty.
  for (const QString& r : t.orders)
    if (!r.trimmed().isEmpty()) refs << r.trimmed();
  const QString number = labelNumber(t.label);
  QList<Order> taken;
  for (const Order& o : day) {
    const bool byRef = (o.clientOrderId && refs.contains(*o.clientOrderId)) || refs.contains(o.id);
    // Either the full order number or the short one the day list prints will do. With no digits in
    // the label this test is off, so orders without a number don't match.
    const bool byNumber = !number.isEmpty() && (o.orderNumber == number || num(o) == number);
    if (byRef || byNumber) taken.push_back(o);
  }
  if (!taken.isEmpty()) return earliestFirst(taken);
  Order o;
  // The first order reference is kept as the id when there is one, so the receipt still points at
  // the order that was paid; the payment's own id is the fallback.
  o.id = t.orders.isEmpty() ? t.id : t.orders.first();
  o.clientOrderId = o.id;
  o.orderNumber = !number.isEmpty() ? number : !t.label.isEmpty() ? t.label : QStringLiteral("Sale");
  o.status = QStringLiteral("delivered");
  o.orderType = QStringLiteral("takeaway");
  o.total = t.amount;
  // With no service charge, the single line below carries the whole amount and adds up to the
  // total.
  o.serviceCharge = 0;
  o.currency = currency;
  o.details.edit().customerName = t.label.isEmpty() ? QStringLiteral("Guest") : t.label;
  OrderItem line;
  line.name = t.label.isEmpty() ? QStringLiteral("Counter Sale") : t.label;
  line.quantity = 1;
  line.subtotal = t.amount;
  line.station = QStringLiteral("kitchen");
  line.eatIn = true;
  line.seat = 0;
  o.items = {line};
  o.createdAt = t.at.value_or(now);
  o.source = QStringLiteral("pos");
  if (!t.device.isEmpty()) o.deviceName = t.device;
  if (!t.staff.isEmpty()) o.takenBy = t.staff;
  o.paymentStatus = QStringLiteral("unpaid");
  return {o};
}

}  // namespace tavrin::hubday
