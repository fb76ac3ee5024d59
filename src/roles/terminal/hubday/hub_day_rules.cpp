/*
 * Turns plain order values into the keys, groups, totals and short texts that the Hub tab shows
 * and prints. The order key ties it together: the hub's answer and the live feed are merged on it,
 * status changes are remembered under it, and an order without a sitting is grouped by it. The
 * functions hold no state of their own; the one memory, the statuses seen so far, belongs to the
 * caller and is passed in. Cancelled and refunded orders are recognised in one place, so the day's
 * totals and the sheet leave out the same orders.
 */
#include "roles/terminal/hubday/hub_day_rules.h"

#include "core/domain/order_rules.h"
#include "core/domain/trading_day.h"

#include <QSet>

#include <algorithm>

namespace tavrin::hubday {

namespace {

const QString kCancelled = QStringLiteral("cancelled");
const QString kRefunded = QStringLiteral("refunded");
const QString kDelivered = QStringLiteral("delivered");

// Lower-cases only the text, so the search must already be lower case: "chi" finds "Chips", while
// "Chi" would find nothing.
bool has(const QString& text, const QString& search) { return text.toLower().contains(search); }
bool has(const std::optional<QString>& text, const QString& search) { return text && has(*text, search); }

}  // namespace

// Converted to local time first, because the 04:00 turn is a local hour: 02:30 on the 5th still
// belongs to the 4th.
QString todayKey(const QDateTime& now) { return trading_day::dayKey(now.toLocalTime(), kTabDayHour); }

QString wantKey(const std::optional<QDate>& day, const QDateTime& now) {
  return day ? trading_day::keyOf(*day) : todayKey(now);
}

// The first non-empty identifier wins, so two copies of an order match in withDay only if they
// agree on that one. An empty client order id is passed over; otherwise all such orders would
// share one key.
QString orderKey(const Order& o) {
  if (o.clientOrderId && !o.clientOrderId->isEmpty()) return *o.clientOrderId;
  if (!o.id.isEmpty()) return o.id;
  return o.orderNumber;
}

QList<Order> withDay(const std::optional<QList<Order>>& hubDay, bool dayPicked, bool linkOpen, const QList<Order>& live) {
  if (dayPicked) return hubDay.value_or(QList<Order>());
  if (!hubDay) return linkOpen ? QList<Order>() : live;
  QList<Order> out;
  // Holds positions in out rather than pointers, since appending may move the elements.
  QHash<QString, qsizetype> at;
  for (const Order& o : *hubDay) {
    const QString key = orderKey(o);
    if (auto it = at.constFind(key); it != at.cend()) {
      // Overwrites in place: an answer of A, B and a later copy of A gives the later A first, then
      // B.
      out[*it] = o;
    } else {
      at.insert(key, out.size());
      out.push_back(o);
    }
  }
  for (const Order& l : live) {
    auto it = at.constFind(orderKey(l));
    if (it == at.cend()) continue;
    Order& hub = out[*it];
    // The live copy normally wins, but one that is still unpaid must not undo a payment the hub
    // already knows of; the order would show as owed again.
    if (hub.isPaid() && !l.isPaid()) continue;
    hub = l;
  }
  return out;
}

// Run over successive states of the day. An order first seen as "accepted" only enters last; if it
// is "ready" in a call at 12:10, changedAt becomes 12:10 and stays so while later calls still find
// "ready".
void noteChanges(const QList<Order>& orders, const QDateTime& now, SeenStatuses& seen) {
  // Every current key is in seen.last after the loop, so a larger seen.last means it holds
  // forgotten orders, and equal sizes let the sweep be skipped.
  QSet<QString> current;
  current.reserve(orders.size());
  for (const Order& o : orders) {
    const QString key = orderKey(o);
    current.insert(key);
    auto it = seen.last.find(key);
    if (it != seen.last.end()) {
      if (*it == o.status) continue;
      seen.changedAt.insert(key, now);
      *it = o.status;
    } else {
      seen.last.insert(key, o.status);
    }
  }
  // Only the current day's orders are remembered.
  if (seen.last.size() > current.size())
    for (auto it = seen.last.begin(); it != seen.last.end();)
      it = current.contains(it.key()) ? std::next(it) : seen.last.erase(it);
  // changedAt holds only orders whose status has changed, so its size proves nothing and it is
  // swept on each call.
  for (auto it = seen.changedAt.begin(); it != seen.changedAt.end();)
    it = current.contains(it.key()) ? std::next(it) : seen.changedAt.erase(it);
}

QList<QList<Order>> bySitting(const QList<Order>& orders) {
  QList<QList<Order>> groups;
  QHash<QString, qsizetype> at;
  for (const Order& o : orders) {
    // The prefixes keep a sitting from merging with a lone order whose key happens to be the same
    // text.
    const QString key = o.details->sitting ? QStringLiteral("s:") + *o.details->sitting : QStringLiteral("o:") + orderKey(o);
    if (auto it = at.constFind(key); it != at.cend()) {
      groups[*it].push_back(o);
    } else {
      at.insert(key, groups.size());
      groups.push_back({o});
    }
  }
  // A missing time becomes the smallest possible number, which puts such orders first and gives
  // the sort one consistent scale. Equal times keep their incoming order, as the sort is stable.
  const auto when = [](const Order& o) { return o.createdAt ? o.createdAt->toMSecsSinceEpoch() : INT64_MIN; };
  for (QList<Order>& g : groups)
    std::stable_sort(g.begin(), g.end(), [&](const Order& a, const Order& b) { return when(a) < when(b); });
  return groups;
}

bool crossedOut(const Order& o) {
  return o.status == kCancelled || o.status == kRefunded || o.paymentStatus == kRefunded;
}

// Each order that is not crossed out lands in exactly one of owed, card, cash or other, so those
// four add up to total, apart from rounding. Paid orders of 20.00 by card and 10.00 in cash, an
// unpaid 5.00 and a cancelled 8.00 give 3 sales, total 35.00, owed 5.00 and cancelledAmount 8.00.
DayTotals dayTotals(const QList<Order>& orders) {
  DayTotals t;
  for (const Order& o : orders) {
    if (crossedOut(o)) {
      ++t.cancelled;
      t.cancelledAmount += o.total;
      continue;
    }
    ++t.sales;
    t.service += o.serviceCharge;
    t.total += o.total;
    if (o.paymentStatus != QLatin1String("paid")) {
      ++t.owedCount;
      t.owed += o.total;
      continue;
    }
    const QString method = o.paymentMethod.value_or(QString()).toLower();
    // Any method containing "card" counts as card, whereas cash must match exactly. A missing
    // method falls to other.
    if (method.contains(QLatin1String("card")))
      t.card += o.total;
    else if (method == QLatin1String("cash"))
      t.cash += o.total;
    else
      t.other += o.total;
  }
  return t;
}

QString num(const Order& o) { return shortRefOf(o.orderNumber); }

QString colourOf(const QString& status) {
  if (status == QLatin1String("ready")) return QStringLiteral("#2E7D57");
  if (status == QLatin1String("preparing")) return QStringLiteral("#B0731A");
  if (status == kDelivered) return QStringLiteral("#9A9285");
  if (status == kCancelled || status == kRefunded) return QStringLiteral("#A6402E");
  // Every status not named above, "accepted" among them, shares this colour.
  return QStringLiteral("#274863");
}

QString road(const Order& o, const std::function<QString(const QString&)>& roads) {
  // Without a client order id there is nothing to ask by, so the lookup is not called.
  if (!o.clientOrderId || o.clientOrderId->isEmpty() || !roads) return {};
  return roads(*o.clientOrderId);
}

QString tender(const Order& o) {
  if (!o.isPaid()) return {};
  // The first payment's method is used only when paymentMethod is absent; one that is present but
  // empty does not fall back to it.
  QString method = o.paymentMethod.value_or(o.payments.isEmpty() ? QString() : o.payments.first().method).toLower();
  if (method.contains(QLatin1String("card"))) return QStringLiteral("card");
  if (method == QLatin1String("cash")) return QStringLiteral("cash");
  if (method == QLatin1String("pay_at_counter")) return {};
  if (method.isEmpty()) return QStringLiteral("card");
  return method;
}

PayState payState(const Order& o) {
  // Tested before paid, so a refund is never hidden behind "paid". The test is for part of the
  // word: "partial_refund" becomes "PARTIAL_REFUND" and loud, while the paid flag still follows
  // isPaid.
  if (o.paymentStatus.contains(QLatin1String("refund"))) return {o.paymentStatus.toUpper(), o.isPaid(), true};
  if (o.isPaid()) return {QStringLiteral("paid"), true, false};
  return {o.paymentStatus, false, false};
}

QString who(const std::optional<QString>& by) {
  if (!by) return {};
  QString text = by->trimmed();
  if (text.isEmpty()) return {};
  // The prefix goes before the length is measured: "device:Kitchen tablet" leaves 14 characters
  // and becomes "Kitchen tabl…". It also goes before the hub test, so a hub name behind the prefix
  // stays whole.
  if (text.startsWith(QLatin1String("device:"))) text = text.mid(7).trimmed();
  if (text.startsWith(QLatin1String("hub"))) return text;
  if (text.size() > 12) return text.left(12) + QStringLiteral("…");
  return text;
}

QString deviceOf(const Order& o) {
  const QString name = o.deviceName.value_or(QString()).trimmed();
  return name.isEmpty() ? o.source : name;
}

QString timeText(const std::optional<QDateTime>& moment) {
  if (!moment || !moment->isValid()) return QStringLiteral("·");
  return moment->toLocalTime().toString(QStringLiteral("HH:mm:ss"));
}

std::optional<OrderStep> stageStep(const Order& o, const QString& status, const QDateTime& now) {
  std::optional<OrderStep> step = o.step(status, now);
  // An order with only a "received" step thus still shows its first stage as reached.
  if (!step && status == QLatin1String("accepted")) step = o.step(QStringLiteral("received"), now);
  return step;
}

bool hubDropped(const Order& o, const QDateTime& now) {
  const std::optional<OrderStep> step = o.step(kDelivered, now);
  // Tests the name as stored, without the trimming and prefix removal that who does, so
  // "device:hub" does not count as the hub.
  return step && step->by && step->by->startsWith(QLatin1String("hub"));
}

std::int64_t itemCount(const Order& o) {
  std::int64_t n = 0;
  for (const OrderItem& i : o.items) n += i.quantity;
  return n;
}

// The "+N more" counts lines, while the item figure adds up quantities: 2 Chips, 1 Cola and 2 Tea
// give "+2 more" and "5 items". An order without lines reads "— · 0 items".
QString linesSummary(const Order& o, bool singular) {
  const std::int64_t n = itemCount(o);
  const QString name = o.items.isEmpty() ? QStringLiteral("—") : o.items.first().name;
  if (o.items.size() <= 1)
    return name + QStringLiteral(" · ") + QString::number(n) +
           (singular && n == 1 ? QStringLiteral(" item") : QStringLiteral(" items"));
  return name + QStringLiteral("  +") + QString::number(o.items.size() - 1) + QStringLiteral(" more · ") +
         QString::number(n) + QStringLiteral(" items");
}

bool matches(const Order& o, const QString& search) {
  // An empty search matches every order.
  if (search.isEmpty()) return true;
  if (has(o.orderNumber, search) || has(num(o), search) || has(o.clientOrderId, search) ||
      has(order_models::orderPlace(o), search) || has(o.deviceName, search) || has(o.takenBy, search))
    return true;
  for (const OrderItem& i : o.items) {
    if (has(i.name, search)) return true;
    for (const QString& label : i.optionLabels)
      if (has(label, search)) return true;
  }
  return false;
}

QString sittingTable(const std::optional<QString>& tableNumber) {
  QString table = tableNumber.value_or(QString());
  // Walks back over letters only and stops at the first other character, so letters in front of a
  // digit stay.
  qsizetype end = table.size();
  while (end > 0 && table.at(end - 1).isLetter()) --end;
  return QStringLiteral("Table ") + table.left(end);
}

QString devicesOf(const QList<Order>& group) {
  QStringList names;
  for (const Order& o : group) {
    const QString d = deviceOf(o);
    // A device is counted once, and orders that name neither a device nor a source are not
    // counted.
    if (!d.isEmpty() && !names.contains(d)) names << d;
  }
  if (names.size() == 1) return names.first();
  return QString::number(names.size()) + QStringLiteral(" devices");
}

// Expects a non-empty group; with none, 0 paid of 0 would read "PAID".
QString sittingPayState(const QList<Order>& group) {
  int paid = 0;
  for (const Order& o : group)
    if (o.paymentStatus == QLatin1String("paid")) ++paid;
  if (paid == group.size()) return QStringLiteral("PAID");
  if (paid == 0) return QStringLiteral("UNPAID");
  return QStringLiteral("PART PAID");
}

QString sittingColour(const QList<Order>& group) {
  // Searched from the end, so in a group from bySitting the newest order still in progress
  // decides. For delivered, preparing, delivered the colour is that of "preparing".
  for (auto it = group.crbegin(); it != group.crend(); ++it)
    if (it->status != kDelivered && it->status != kCancelled && it->status != kRefunded) return colourOf(it->status);
  return colourOf(kDelivered);
}

// Keeps the letters that sittingTable removes: "12B" stays "Table 12B".
QString sheetPlace(const std::optional<QString>& tableNumber) {
  const QString t = tableNumber.value_or(QString()).trimmed();
  if (t.isEmpty() || t == QLatin1String("Counter") || t == QLatin1String("?")) return QStringLiteral("Counter");
  return QStringLiteral("Table ") + t;
}

QList<Order> newestFirst(QList<Order> orders) {
  std::stable_sort(orders.begin(), orders.end(), [](const Order& a, const Order& b) {
    // An order with a time goes before one without, and two without count as equal, so the stable
    // sort leaves them in their given order at the end.
    if (!a.createdAt || !b.createdAt) return a.createdAt.has_value() && !b.createdAt.has_value();
    return *a.createdAt > *b.createdAt;
  });
  return orders;
}

QList<Order> earliestFirst(QList<Order> orders) {
  // Either time missing counts as equal: an order without one keeps its place among those around it.
  std::stable_sort(orders.begin(), orders.end(), [](const Order& a, const Order& b) {
    return a.createdAt && b.createdAt && *a.createdAt < *b.createdAt;
  });
  return orders;
}

}  // namespace tavrin::hubday
