#include "tables/domain/day_orders.h"

#include <QSet>

#include <algorithm>
#include <functional>
#include <limits>
#include <vector>

namespace tavrin::day_orders {

namespace {

constexpr int kMaxSteps = 10;

template <class T, class Same>
bool sameLists(const QList<T>& a, const QList<T>& b, Same same) {
  return a.size() == b.size() && std::equal(a.cbegin(), a.cend(), b.cbegin(), same);
}

bool samePayment(const OrderPayment& a, const OrderPayment& b) {
  return a.amount == b.amount && a.at == b.at && a.card == b.card && a.method == b.method;
}

bool sameStep(const StatusStep& a, const StatusStep& b) { return a.at == b.at && a.by == b.by && a.status == b.status; }

bool isRefund(const Order& o) { return o.paymentStatus.contains(QLatin1String("refund")); }

// Oldest first; an order without a time takes `missing`.
bool olderThan(const Order& a, const Order& b, const QDateTime& missing) {
  const QDateTime ta = a.createdAt.value_or(missing);
  const QDateTime tb = b.createdAt.value_or(missing);
  return ta < tb;
}

}  // namespace

int rankOf(const QString& status) {
  if (status == QLatin1String("received")) return 0;
  if (status == QLatin1String("accepted")) return 1;
  if (status == QLatin1String("preparing")) return 2;
  if (status == QLatin1String("ready")) return 3;
  if (status == QLatin1String("out_for_delivery")) return 4;
  if (status == QLatin1String("delivered") || status == QLatin1String("cancelled") ||
      status == QLatin1String("refunded"))
    return 5;
  return 0;
}

QString keyOf(const Order& o) {
  const QString cid = o.clientOrderId.value_or(QString()).trimmed();
  return cid.isEmpty() ? o.id : cid;
}

QString plainKeyOf(const Order& o) { return o.clientOrderId ? *o.clientOrderId : o.id; }

std::optional<QString> linkOf(const Order& o, const AddOnLinks& links) {
  if (o.details->addTo && !o.details->addTo->isEmpty()) return o.details->addTo;
  if (auto l = links.addedTo(keyOf(o))) return l;
  return links.addedTo(plainKeyOf(o));
}

void mergeInto(QHash<QString, Order>& map, const QList<Order>& orders, const QDateTime& cutoff, AddOnLinks& links) {
  for (const Order& incoming : orders) {
    const QString key = keyOf(incoming);
    if (key.isEmpty()) continue;
    if (incoming.details->addTo && !incoming.details->addTo->isEmpty()) links.note(key, *incoming.details->addTo);
    auto it = map.find(key);
    if (it == map.end()) {
      map.insert(key, incoming);
      continue;
    }
    const Order& held = *it;
    if (rankOf(incoming.status) < rankOf(held.status)) {
      if ((incoming.isPaid() && !held.isPaid()) || (isRefund(incoming) && !isRefund(held)))
        *it = held.withPaymentFrom(incoming);
      continue;
    }
    // The hub's copy of an order goes by its client id alone: the records' own id, once known, stays (a collect
    // tells the records under it, and the screens keep the order's row).
    const QString heldId = held.id;
    if (held.isPaid() && !incoming.isPaid() && !isRefund(incoming)) *it = incoming.withPaymentFrom(held);
    else *it = incoming;
    if (incoming.id == key && heldId != key && !heldId.isEmpty()) it->id = heldId;
  }
  for (auto it = map.begin(); it != map.end();) {
    if (it->createdAt && *it->createdAt < cutoff) it = map.erase(it);
    else ++it;
  }
}

bool sameOrder(const Order& a, const Order& b) {
  return a.id == b.id && a.orderNumber == b.orderNumber && a.status == b.status && a.orderType == b.orderType &&
         a.tableNumber == b.tableNumber && a.total == b.total && a.serviceCharge == b.serviceCharge &&
         a.currency == b.currency && a.items == b.items && a.createdAt == b.createdAt && a.source == b.source &&
         a.deviceName == b.deviceName && a.note == b.note && a.takenBy == b.takenBy && a.paidAt == b.paidAt &&
         sameLists(a.payments, b.payments, samePayment) && a.cardRefundable == b.cardRefundable &&
         a.freeReward == b.freeReward && sameLists(a.history, b.history, sameStep) &&
         a.paymentMethod == b.paymentMethod && a.paymentStatus == b.paymentStatus &&
         a.stationStatus == b.stationStatus && a.clientOrderId == b.clientOrderId && a.printed == b.printed &&
         a.allergens == b.allergens && (a.details.sameRecord(b.details) || *a.details == *b.details);
}

void mergeInto(SharedDay& map, const QList<Order>& orders, const QDateTime& cutoff, AddOnLinks& links) {
  // One holder of the batch for every record that points into it; the list is shared, never copied.
  std::shared_ptr<const QList<Order>> batch;
  auto fromBatch = [&](qsizetype i) {
    if (!batch) batch = std::make_shared<const QList<Order>>(orders);
    return DayRecord{std::shared_ptr<const Order>(batch, &batch->at(i)), true};
  };
  // Whether a record stands in this batch (the batch, when made, shares the list's entries).
  const auto inThisBatch = [&orders](const Order* record) {
    const std::less<const Order*> before;
    const Order* first = orders.constData();
    return !orders.isEmpty() && !before(record, first) && before(record, first + orders.size());
  };
  auto ownRecord = [](const DayRecord& held, Order&& made) {
    if (sameOrder(*held, made)) return held;
    return DayRecord{std::make_shared<const Order>(std::move(made)), false};
  };
  for (qsizetype i = 0; i < orders.size(); ++i) {
    const Order& incoming = orders.at(i);
    const QString key = keyOf(incoming);
    if (key.isEmpty()) continue;
    if (incoming.details->addTo && !incoming.details->addTo->isEmpty()) links.note(key, *incoming.details->addTo);
    auto it = map.find(key);
    if (it == map.end()) {
      map.insert(key, fromBatch(i));
      continue;
    }
    const DayRecord held = *it;
    if (rankOf(incoming.status) < rankOf(held->status)) {
      if ((incoming.isPaid() && !held->isPaid()) || (isRefund(incoming) && !isRefund(*held)))
        *it = ownRecord(held, held->withPaymentFrom(incoming));
      continue;
    }
    // As in the merge above: the hub's copy goes by its client id alone, and the records' own id, once known, stays.
    const QString& heldId = held->id;
    const bool takesPayment = held->isPaid() && !incoming.isPaid() && !isRefund(incoming);
    const bool keepsId = incoming.id == key && heldId != key && !heldId.isEmpty();
    if (!takesPayment && !keepsId) {
      // The very record held (a list read again unchanged) stays as it is.
      if (held.order.get() != &incoming) *it = fromBatch(i);
      continue;
    }
    Order made = takesPayment ? incoming.withPaymentFrom(*held) : incoming;
    if (keepsId) made.id = heldId;
    *it = ownRecord(held, std::move(made));
  }
  for (auto it = map.begin(); it != map.end();) {
    if ((*it)->createdAt && *(*it)->createdAt < cutoff) {
      it = map.erase(it);
      continue;
    }
    // Held in an earlier batch (one this batch does not list, or one whose held copy outranks this batch's): a
    // record of its own, so that no earlier batch stays held for a few of its orders.
    if (it->inBatch && !inThisBatch(it->order.get())) *it = DayRecord{std::make_shared<const Order>(**it), false};
    ++it;
  }
}

namespace {

// Where each of `orders` is held.
QList<const Order*> refsOf(const QList<Order>& orders) {
  QList<const Order*> out;
  out.reserve(orders.size());
  for (const Order& o : orders) out.push_back(&o);
  return out;
}

// `plainKeyOf` without a copy of the text.
const QString& plainKeyRef(const Order& o) { return o.clientOrderId ? *o.clientOrderId : o.id; }

// The first order of each order's add-on chain (at most 10 steps up), by the order's key. The orders are looked up
// in a list of them sorted by key, not in a table: the groups of a busy day's collected orders are counted at
// every read of the board, and a table of every order (with the set of their roots) took most of what such a
// read let the memory rise by.
class ChainRoots {
 public:
  ChainRoots(const QList<const Order*>& orders, const AddOnLinks& links)
      : links_(links), byKey_(orders.cbegin(), orders.cend()) {
    // Orders of one key stay in the order they came: the last of them is the one found, as a table would keep it.
    std::stable_sort(byKey_.begin(), byKey_.end(),
                     [](const Order* a, const Order* b) { return plainKeyRef(*a) < plainKeyRef(*b); });
  }
  QString rootOf(const Order& o) const {
    QString root = plainKeyOf(o);
    std::optional<QString> link = linkOf(o, links_);
    for (int steps = 0; link && steps < kMaxSteps; ++steps) {
      const Order* up = find(*link);
      if (!up) break;
      root = plainKeyOf(*up);
      link = linkOf(*up, links_);
    }
    return root;
  }
  // The orders sorted by key.
  const std::vector<const Order*>& byKey() const { return byKey_; }

 private:
  const Order* find(const QString& key) const {
    const auto after = std::upper_bound(byKey_.cbegin(), byKey_.cend(), key,
                                        [](const QString& k, const Order* o) { return k < plainKeyRef(*o); });
    if (after == byKey_.cbegin() || plainKeyRef(**(after - 1)) != key) return nullptr;
    return *(after - 1);
  }

  const AddOnLinks& links_;
  std::vector<const Order*> byKey_;
};

}  // namespace

qsizetype groupCount(const QList<Order>& orders, const AddOnLinks& links) { return groupCount(refsOf(orders), links); }

qsizetype groupCount(const QList<const Order*>& orders, const AddOnLinks& links) {
  const ChainRoots chains(orders, links);
  const bool linked =
      std::any_of(orders.cbegin(), orders.cend(), [&](const Order* o) { return linkOf(*o, links).has_value(); });
  if (!linked) {
    // Every order is the root of its own group: the groups are the different keys.
    const std::vector<const Order*>& sorted = chains.byKey();
    qsizetype count = 0;
    for (std::size_t i = 0; i < sorted.size(); ++i)
      count += i == 0 || plainKeyRef(*sorted[i]) != plainKeyRef(*sorted[i - 1]);
    return count;
  }
  std::vector<QString> roots;
  roots.reserve(std::size_t(orders.size()));
  for (const Order* o : orders) roots.push_back(chains.rootOf(*o));
  std::sort(roots.begin(), roots.end());
  return qsizetype(std::unique(roots.begin(), roots.end()) - roots.begin());
}

QList<QList<Order>> groupAddOns(const QList<Order>& orders, const AddOnLinks& links) {
  const ChainRoots chains(refsOf(orders), links);
  auto rootOf = [&](const Order& o) { return chains.rootOf(o); };
  QList<QString> roots;
  QHash<QString, QList<Order>> groups;
  for (const Order& o : orders) {
    const QString root = rootOf(o);
    if (!groups.contains(root)) roots.push_back(root);
    groups[root].push_back(o);
  }
  const QDateTime beforeAll = QDateTime::fromMSecsSinceEpoch(std::numeric_limits<qint64>::min() / 2);
  QList<QList<Order>> out;
  for (const QString& root : roots) {
    QList<Order> g = groups.value(root);
    std::stable_sort(g.begin(), g.end(), [&](const Order& a, const Order& b) {
      const bool ra = plainKeyOf(a) == root;
      const bool rb = plainKeyOf(b) == root;
      if (ra != rb) return ra;
      return olderThan(a, b, beforeAll);
    });
    out.push_back(std::move(g));
  }
  return out;
}

QList<Order> payTogether(const Order& order, const QList<Order>& known, const AddOnLinks& links, const QDateTime& now) {
  QHash<QString, const Order*> index;
  QList<const Order*> indexed;  // in look-up order
  for (const Order& o : known) {
    const QString key = plainKeyOf(o);
    if (index.contains(key)) continue;
    index.insert(key, &o);
    indexed.push_back(&o);
  }
  const Order* root = &order;
  for (int steps = 0; steps < kMaxSteps; ++steps) {
    const std::optional<QString> link = linkOf(*root, links);
    if (!link) break;
    const Order* up = index.value(*link, nullptr);
    if (!up) break;
    root = up;
  }
  QSet<QString> keys{plainKeyOf(*root)};
  QList<const Order*> family{root};
  for (bool added = true; added;) {
    added = false;
    for (const Order* o : indexed) {
      const QString key = plainKeyOf(*o);
      if (keys.contains(key)) continue;
      const std::optional<QString> link = linkOf(*o, links);
      if (link && keys.contains(*link)) {
        keys.insert(key);
        family.push_back(o);
        added = true;
      }
    }
  }
  if (!keys.contains(plainKeyOf(order))) family.push_back(&order);
  QList<Order> out;
  const QString own = plainKeyOf(order);
  for (const Order* o : family) {
    if (!o->isUnpaid()) continue;
    if (plainKeyOf(*o) != own && o->orderType != QLatin1String("collection")) continue;
    out.push_back(*o);
  }
  std::stable_sort(out.begin(), out.end(), [&](const Order& a, const Order& b) { return olderThan(a, b, now); });
  if (out.isEmpty()) out.push_back(order);
  return out;
}

}  // namespace tavrin::day_orders
