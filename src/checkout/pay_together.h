#pragma once
// Orders that belong together (one sitting, one collection) paid in one checkout and printed as one bill: their
// bill lines, the bill's title, an amount of the checkout result shared over them, and one order standing for all
// of them on the printed receipt. Plain code over plain values.

#include "core/domain/order.h"
#include "checkout/checkout_types.h"

#include <QList>
#include <QString>

namespace tavrin::checkout::pay_together {

QList<BillLine> billLinesOf(const QList<Order>& orders);
// "Order #41", or "Orders #41 + #42".
QString billTitleOf(const QList<Order>& orders);
// The amount in whole pence over the orders in proportion to their totals (equally when they add up to 0), the
// remainder to the last; all 0 when the amount is under a penny or negative.
QList<double> shareOver(const QList<Order>& orders, double amount);
// The order itself when there is one; for several one order with the first order's identity, every order's lines
// and payments, totals summed in pence first and then written as money.
Order billOrderOf(const QList<Order>& orders);
// Each order's client order id, else its id.
QStringList orderIdsOf(const QList<Order>& orders);

}  // namespace tavrin::checkout::pay_together

namespace tavrin::checkout {

// The question asked before a paid order is cancelled: was the money given back?
struct MoneyBackQuestion {
  QString title;
  QString text;
  bool byCard = false;  // only "Back" and "Money kept" are offered
};
MoneyBackQuestion moneyBackQuestion(const Order& order, const QString& currency);

}  // namespace tavrin::checkout
