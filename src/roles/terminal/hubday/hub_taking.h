#pragma once
// One payment of the shop hub's book as the hub sends it (`Taking`), the "takings" message read whole or not at
// all, and the search over payments and the orders they paid. Plain code over plain values.

#include "core/domain/json.h"
#include "core/domain/order.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace tavrin::hubday {

struct Taking {
  QString id;
  std::optional<QDateTime> at;  // local time
  double amount = 0;
  QString method;
  QString provider;
  QString zettleRef;
  QString providerRef;
  QString card;
  QString label;
  QString staff;
  QString device;
  // "orders" (trimmed, blanks dropped), then "orderId", "clientOrderId" and "cid"; repeats stay.
  QStringList orders;
  double refunded = 0;
  QStringList refundIds;  // the refund ids of its refunds, empty for those without one
  QList<QDateTime> receipts;  // local times, in the hub's order

  // Throws JsonError when "orders", "refunds" or "receipts" is not a list, or "amount" or a refund's "amount" is
  // not a number.
  static Taking fromJson(const Json& m);

  bool isFree() const;
  bool isZettle() const { return provider == QLatin1String("zettle") && !zettleRef.isEmpty(); }
  bool isDojo() const { return provider == QLatin1String("dojo"); }
  // `amount` less what was refunded (and `unshown`, refunds made here that the hub does not show yet).
  double remaining(double unshown = 0) const { return amount - refunded - unshown; }
  // The thresholds hold for the amounts as written (20 less 19.996 is 0.004), not for their binary error.
  bool fullyRefunded(double unshown = 0) const { return remaining(unshown) <= 0.004 + 1e-9; }
  bool refundedSome(double unshown = 0) const { return refunded + unshown > 0.004 + 1e-9; }
};

// The payments of a "takings" message, in its order (entries that are not maps skipped); none when the message is
// not to be used at all ("takings" not a list, or a payment of the wrong shape).
std::optional<std::vector<Taking>> takingsOf(const Json& message);

// The order numbers in a label: the first run of digits, with or without "#"; empty for none.
QString labelNumber(const QString& label);

// The day's orders as the payments find them: by reference, by number, by amount in pence, and each order's
// searchable words (number, place, item names and option labels) lower-cased once.
class OrderIndex {
 public:
  OrderIndex() = default;
  explicit OrderIndex(const QList<Order>& orders);
  bool empty() const { return orders_.isEmpty(); }
  const QList<Order>& orders() const { return orders_; }
  // The positions of the orders a payment paid for, in the orders' order (see `ordersOfPayment`).
  QList<qsizetype> ordersOf(const Taking& taking, bool within30Minutes) const;
  // Whether one of the orders the payment paid for has `search` among its words.
  bool anyMatches(const Taking& taking, const QString& search) const;

 private:
  QList<Order> orders_;
  QHash<QString, QList<qsizetype>> byRef_;
  QHash<QString, QList<qsizetype>> byNumber_;
  QHash<qint64, QList<qsizetype>> byPence_;
  QStringList words_;
};

// The orders of `orders` a payment paid for: by reference (its orders and its own id), by the number in its label,
// or by an amount that differs less than 0.01. `within30Minutes` adds, for the amount match, that the payment and
// the order were made less than 30 minutes apart (the detail sheet; the search has no time condition).
QList<Order> ordersOfPayment(const Taking& taking, const QList<Order>& orders, bool within30Minutes);

// Whether a payment passes a search (trimmed and lower-cased): its card, amount with two decimals, label, time,
// provider, device, staff, id, provider reference or order references; else, with orders, one of the orders it
// paid for by number, place, item name or option label.
bool paymentMatches(const Taking& taking, const QString& search, const OrderIndex& orders);

// hh:mm of a local time; empty for none.
QString hm(const std::optional<QDateTime>& time);

}  // namespace tavrin::hubday
