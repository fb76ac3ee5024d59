#pragma once
// The day's orders as the hub and the cloud send them in batches: merging each batch into one map without losing
// a later status or a payment, which order an add-on order was added to, grouping orders under the first order of
// their add-on chain, and the orders to pay together with one of them.

#include "core/domain/order.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace tavrin::day_orders {

// Which order each add-on order was added to, by key. One map serves every table store of the process: it only
// grows, and nothing keeps it.
class AddOnLinks {
 public:
  void note(const QString& key, const QString& addTo) { addedTo_.insert(key, addTo); }
  std::optional<QString> addedTo(const QString& key) const {
    auto it = addedTo_.constFind(key);
    if (it == addedTo_.constEnd()) return std::nullopt;
    return *it;
  }
  int size() const { return int(addedTo_.size()); }

 private:
  QHash<QString, QString> addedTo_;
};

// "received" 0, "accepted" 1, "preparing" 2, "ready" 3, "out_for_delivery" 4, "delivered", "cancelled" and
// "refunded" 5, anything else 0.
int rankOf(const QString& status);
// The client order id trimmed when not empty, else the id.
QString keyOf(const Order& order);
// The client order id as it stands when present, else the id (grouping and paying together).
QString plainKeyOf(const Order& order);
// The order it was added to: its own "addTo", else what the links remember for its key or plain key.
std::optional<QString> linkOf(const Order& order, const AddOnLinks& links);

// Merges a batch into the map by key: a copy of lower rank keeps the held one (taking over its payment when it
// brings one the held copy lacks, or a refund); a paid copy passes its payment to a newer unpaid one unless that
// is a refund. Then every order made before `cutoff` leaves the map; orders without a time stay.
void mergeInto(QHash<QString, Order>& map, const QList<Order>& orders, const QDateTime& cutoff, AddOnLinks& links);

// The day's orders held as shared, unchanging records. An order taken as it came points into the batch it came in
// (the batch stays held, unchanged, by the records that point into it), so the day and whoever else keeps the same
// list (the feed's board) hold one record of each order; an order the merge changes (a payment taken over, the
// records' id kept) is a record of its own, and one equal to the record held keeps the held one. An order the
// batch does not list, held in an earlier batch, is given a record of its own, so no earlier batch stays held
// for a few of its orders.
struct DayRecord {
  std::shared_ptr<const Order> order;
  bool inBatch = false;  // points into the batch it came in
  const Order& operator*() const { return *order; }
  const Order* operator->() const { return order.get(); }
};
using SharedDay = QHash<QString, DayRecord>;
// The same merge as above, over shared records.
void mergeInto(SharedDay& map, const QList<Order>& orders, const QDateTime& cutoff, AddOnLinks& links);
// Whether two records say the same in every field.
bool sameOrder(const Order& a, const Order& b);

// The orders grouped under the first order of their add-on chain (at most 10 steps up): groups in the order their
// roots first came up, each root first, then the rest oldest first (an order without a time before the others).
QList<QList<Order>> groupAddOns(const QList<Order>& orders, const AddOnLinks& links);
// How many groups `groupAddOns` makes of the orders, without making them.
qsizetype groupCount(const QList<Order>& orders, const AddOnLinks& links);
// The same over orders held elsewhere (none of them null).
qsizetype groupCount(const QList<const Order*>& orders, const AddOnLinks& links);

// The orders to pay together with `order`: its chain's unpaid collection orders and the order itself, oldest
// first (an order without a time counts as `now`); never empty. `known`: every order that may belong to it, in
// the order they are looked up (the first of each key counts).
QList<Order> payTogether(const Order& order, const QList<Order>& known, const AddOnLinks& links, const QDateTime& now);

}  // namespace tavrin::day_orders
