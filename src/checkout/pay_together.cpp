/*
 * Turns a list of orders settled together into what one checkout and one receipt need: display
 * lines, a title, an amount split back over the orders, a merged order and the ids to report. The
 * functions work from their arguments alone and do not call each other, so they can be used in any
 * order. What ties them together is list position: entry i of the shares and of the ids belongs to
 * order i. The last function words the question put to staff before a paid order is cancelled.
 */
#include "checkout/pay_together.h"

#include "core/domain/format.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace tavrin::checkout::pay_together {

// Lines keep the order of the orders and of their items. Nothing is merged, so the same dish in
// two orders gives two lines.
QList<BillLine> billLinesOf(const QList<Order>& orders) {
  QList<BillLine> out;
  for (const Order& o : orders) {
    for (const OrderItem& item : o.items) {
      BillLine l;
      l.eatIn = item.eatIn;
      l.name = item.name;
      // Only labels that begin with "+" or "✎" become notes; the options are filled separately
      // from pricedLabels().
      for (const QString& t : item.optionLabels)
        if (t.startsWith(QLatin1Char('+')) || t.startsWith(QStringLiteral("✎"))) l.notes << t;
      l.options = item.pricedLabels();
      // Clamped before narrowing, because a quantity of 3,000,000,000 does not fit an int; it
      // becomes 1,000,000. The subtotal is copied as it stands, so the clamp does not change any
      // money.
      l.qty = int(std::clamp<std::int64_t>(item.quantity, -1'000'000, 1'000'000));
      l.seat = int(std::clamp<std::int64_t>(item.seat, -1'000'000, 1'000'000));
      l.subtotal = item.subtotal;
      out << l;
    }
  }
  return out;
}

QString billTitleOf(const QList<Order>& orders) {
  if (orders.size() == 1) return QStringLiteral("Order #") + orders.first().shortRef();
  QStringList refs;
  for (const Order& o : orders) refs << QStringLiteral("#") + o.shortRef();
  return QStringLiteral("Orders ") + refs.join(QStringLiteral(" + "));
}

// Works in whole pence so that the shares add up exactly: 10.00 over three orders of equal total
// gives 3.33, 3.33 and 3.34.
QList<double> shareOver(const QList<Order>& orders, double amount) {
  QList<double> out;
  if (orders.isEmpty()) return out;
  const std::int64_t p = pence(amount);
  // Still one entry per order, so a caller can index the result by order.
  if (p < 1) {
    for (int i = 0; i < orders.size(); ++i) out << 0.0;
    return out;
  }
  double total = 0;
  for (const Order& o : orders) total += o.total;
  std::int64_t left = p;
  for (int i = 0; i < orders.size(); ++i) {
    std::int64_t share;
    if (i == orders.size() - 1) {
      share = left;
    } else {
      const double raw = total > 0 ? orders[i].total * double(p) / total : double(p) / double(orders.size());
      // Casting NaN or an out-of-range double to an integer is undefined, hence the finite check
      // and the inner clamp before the cast. The outer clamp stops rounding up from overspending:
      // 2 pence over four equal orders is 0.5 each, rounded to 1, 1, then 0 because nothing is
      // left, and 0 for the last.
      share = std::clamp<std::int64_t>(std::isfinite(raw) ? std::int64_t(std::clamp(std::round(raw), -9.0e15, 9.0e15)) : 0, 0, left);
    }
    left -= share;
    out << double(share) / 100.0;
  }
  return out;
}

Order billOrderOf(const QList<Order>& orders) {
  // A single order comes back whole. A merged one carries only the fields set below; the others
  // keep the defaults of Order.
  if (orders.size() == 1) return orders.first();
  if (orders.isEmpty()) return Order{};
  const Order& first = orders.first();
  Order o;
  o.id = first.id;
  o.orderNumber = first.orderNumber;
  o.status = first.status;
  o.orderType = first.orderType;
  o.currency = first.currency;
  o.details.edit().customerName = first.details->customerName;
  o.details.edit().customerPhone = first.details->customerPhone;
  o.source = first.source;
  o.deviceName = first.deviceName;
  o.takenBy = first.takenBy;
  o.details.edit().sitting = first.details->sitting;
  o.clientOrderId = first.clientOrderId;
  static const QRegularExpression letters(QStringLiteral("[A-Za-z]+$"));
  QString table = first.tableNumber.value_or(QString());
  // Drops a trailing letter suffix, so "12A" becomes "12". A name made only of letters becomes
  // empty, and a missing table number becomes an empty string, not an absent value.
  table.remove(letters);
  o.tableNumber = table;
  // Summed as hundredths first and rounded once, so 12.345 and 7.655 make 20.00.
  double total = 0, service = 0;
  bool allPaid = true;
  for (const Order& each : orders) {
    total += each.total * 100.0;
    service += each.serviceCharge * 100.0;
    o.items += each.items;
    o.payments += each.payments;
    // The merged order spans the whole group: the earliest creation time and the latest payment
    // time.
    if (each.createdAt && (!o.createdAt || *each.createdAt < *o.createdAt)) o.createdAt = each.createdAt;
    if (each.paidAt && (!o.paidAt || *each.paidAt > *o.paidAt)) o.paidAt = each.paidAt;
    // The first order with a non-empty method decides, so a card order followed by a cash order
    // shows card.
    if (!o.paymentMethod && each.paymentMethod && !each.paymentMethod->isEmpty()) o.paymentMethod = each.paymentMethod;
    if (each.paymentStatus != QLatin1String("paid")) allPaid = false;
  }
  // Takes hundredths, not pounds. A sum that is not finite gives 0.
  auto money = [](double hundredths) {
    return std::isfinite(hundredths) ? std::round(std::clamp(hundredths, -9.0e15, 9.0e15)) / 100.0 : 0.0;
  };
  o.total = money(total);
  o.serviceCharge = money(service);
  o.paymentStatus = allPaid ? QStringLiteral("paid") : QStringLiteral("unpaid");
  return o;
}

QStringList orderIdsOf(const QList<Order>& orders) {
  QStringList ids;
  for (const Order& o : orders) ids << (o.clientOrderId && !o.clientOrderId->isEmpty() ? *o.clientOrderId : o.id);
  return ids;
}

}  // namespace tavrin::checkout::pay_together

namespace tavrin::checkout {

MoneyBackQuestion moneyBackQuestion(const Order& order, const QString& currency) {
  const QString code = currency.isEmpty() ? QStringLiteral("GBP") : currency;
  const QString total = format::money(order.total, code);
  MoneyBackQuestion q;
  // A case-insensitive substring test, so "Card" counts as well. A missing method gets the cash
  // wording.
  q.byCard = order.paymentMethod && order.paymentMethod->toLower().contains(QLatin1String("card"));
  q.title = QStringLiteral("#") + order.shortRef() + QStringLiteral(" was paid");
  if (q.byCard)
    q.text = QStringLiteral("It was paid by card (") + total +
             QStringLiteral("). Cancelling does not refund the card — do that from Payments on the card reader.\n\n"
                            "Is the money staying with the shop?");
  else
    q.text = QStringLiteral("Was the ") + total +
             QStringLiteral(" given back to the customer?\n\nIf it is still in the drawer, choose \"Money kept\" and "
                            "it stays in today's takings.");
  return q;
}

}  // namespace tavrin::checkout
