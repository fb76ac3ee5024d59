#pragma once
// What the Hub tab prints, as plain code: the day list of the hub's orders with the day's totals and the money
// the hub took, and the order a payment's receipt stands on when the day holds none of the orders it paid.

#include "core/domain/order.h"
#include "lan/hub_book.h"
#include "printing/receipt.h"
#include "roles/terminal/hubday/hub_day_rules.h"
#include "roles/terminal/hubday/hub_taking.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace tavrin::hubday {

struct DayListFacts {
  QString branchName;
  QString deviceName;
  QString currency = QStringLiteral("GBP");
  QDateTime now;
  QList<Order> orders;  // earliest first
  DayTotals totals;
  std::optional<lan::HubBookTotal> book;  // none: the hub did not answer, and the money block is left out
};
Receipt dayListSlip(const DayListFacts& facts);
// A line's way of payment: "CANCELLED", "UNPAID", "card", "cash" or the lower-cased method.
QString wayOfPayment(const Order& order);

// The orders a payment's receipt prints: those of the day it paid (by reference or the number in its label),
// earliest first; else one order made of the payment itself, in the shop's currency.
QList<Order> paymentReceiptOrders(const Taking& taking, const QList<Order>& dayOrders, const QString& currency,
                                  const QDateTime& now);

}  // namespace tavrin::hubday
