// The sheet's and the card's maps.

#include "journey/journey_views.h"

#include "core/domain/format.h"
#include "core/domain/order_rules.h"
#include "journey/journey_rules.h"

#include <QVariantList>

namespace tavrin::journey {

namespace {

// The keys are the names the screen reads. They are taken as Latin-1, so they must stay plain
// letters; the values may hold any text.
QVariantMap map2(const char* k1, const QVariant& v1, const char* k2, const QVariant& v2) {
  QVariantMap m;
  m.insert(QString::fromLatin1(k1), v1);
  m.insert(QString::fromLatin1(k2), v2);
  return m;
}

// Each row carries the same five keys, with empty lists where there are no extras or removals, so
// the screen need not test for a key. The quantity is already text with its sign, such as "2× ".
QVariantList itemRows(const Order& order) {
  QVariantList out;
  for (const OrderItem& item : order.items) {
    QVariantMap row;
    row.insert(QStringLiteral("qty"), QString::number(item.quantity) + QStringLiteral("× "));
    row.insert(QStringLiteral("name"), item.name);
    row.insert(QStringLiteral("amount"), format::money(item.subtotal, order.currency));
    QStringList extras;
    for (const QString& label : item.pricedLabels()) extras << QStringLiteral("+ ") + label;
    row.insert(QStringLiteral("extras"), extras);
    row.insert(QStringLiteral("removed"), item.removedLabels);
    out.push_back(row);
  }
  return out;
}

// One line per removal, such as "−1× Chips — Out of stock — Ada". An empty reason or name takes
// its dash with it.
QStringList removedRows(const Order& order) {
  QStringList out;
  for (const RemovedLine& r : order.details->removedLines) {
    QString row = QStringLiteral("−") + QString::number(r.qty) + QStringLiteral("× ") + r.name;
    if (!r.reason.isEmpty()) row += QStringLiteral(" — ") + r.reason;
    if (!r.by.isEmpty()) row += QStringLiteral(" — ") + r.by;
    out << row;
  }
  return out;
}

QVariantMap customerOf(const Order& order) {
  const QString name = order.details->customerName.trimmed();
  const QString phone = order.details->customerPhone.trimmed();
  const QString mail = order.details->customerEmail.trimmed();
  // An empty map means there is no customer to show. A card name alone is not enough: a name,
  // phone or mail must be there. The source must be exactly "online", a narrower test than
  // fromOutside().
  if (order.source != QLatin1String("online") || (name.isEmpty() && phone.isEmpty() && mail.isEmpty())) return {};
  const QString card = order.details->cardName.trimmed();
  QVariantMap m;
  m.insert(QStringLiteral("name"), name);
  m.insert(QStringLiteral("phone"), phone);
  m.insert(QStringLiteral("email"), mail);
  m.insert(QStringLiteral("card"), card.isEmpty() ? QString() : QStringLiteral("Card: ") + card);
  m.insert(QStringLiteral("differs"), order_models::cardNameDiffers(name, card));
  return m;
}

// timeline() has already sorted the steps, so the one before in the list is also the one before in
// time, and the gap in the line is not negative. The first row has no previous step and shows no
// gap.
QVariantList stepRows(const Order& order) {
  const QList<StatusStep> steps = timeline(order);
  QVariantList out;
  for (qsizetype i = 0; i < steps.size(); ++i) {
    const StatusStep& s = steps[i];
    std::optional<StatusStep> previous;
    if (i > 0) previous = steps[i - 1];
    QVariantMap row;
    row.insert(QStringLiteral("words"), stageWords(s.status));
    row.insert(QStringLiteral("icon"), icon(s.status));
    row.insert(QStringLiteral("colour"), color(s.status));
    row.insert(QStringLiteral("line"), stepLine(previous, s));
    row.insert(QStringLiteral("last"), i == steps.size() - 1);
    out.push_back(row);
  }
  return out;
}

QVariantList cardLines(const QList<Order>& orders) {
  QVariantList out;
  for (qsizetype i = 0; i < orders.size(); ++i) {
    // From the second order on, a heading line parts its items from those above; the first order's
    // items start the list without one.
    if (i > 0) out.push_back(map2("heading", true, "text", QStringLiteral("Added · #") + orders[i].shortRef()));
    for (const OrderItem& item : orders[i].items)
      out.push_back(map2("heading", false, "text", QString::number(item.quantity) + QStringLiteral("× ") + item.name));
  }
  return out;
}

}  // namespace

// "plain" tells the screen there is no span to draw, as for an order whose history is empty. The
// weights match the spans index by index, so neither list may be filtered alone between the two
// calls.
QVariantMap barView(const Order& order, const QDateTime& now) {
  const QList<Segment> segs = segments(order, now);
  const QList<int> w = weights(segs);
  QVariantList out;
  for (qsizetype i = 0; i < segs.size(); ++i) {
    QVariantMap s;
    s.insert(QStringLiteral("weight"), w[i]);
    s.insert(QStringLiteral("colour"), segColor(segs[i].status));
    s.insert(QStringLiteral("tip"), segTip(segs[i]));
    out.push_back(s);
  }
  return map2("plain", segs.isEmpty(), "segments", out);
}

// Of all these entries only the bar depends on `now`; the rest changes with the order and the two
// flags. An order without history can show one "received" step beside a plain bar, since the
// creation time stands in for the steps but not for the spans.
QVariantMap sheetView(const Order& order, const QDateTime& now, bool tablesEnabled, bool settlementQueued) {
  QVariantMap m;
  m.insert(QStringLiteral("id"), order.id);
  m.insert(QStringLiteral("ref"), QStringLiteral("#") + order.shortRef());
  m.insert(QStringLiteral("typeLine"), typeLine(order));
  m.insert(QStringLiteral("items"), itemRows(order));
  m.insert(QStringLiteral("removed"), removedRows(order));
  QVariantList pays;
  for (const PayRow& r : payRows(order)) pays.push_back(map2("words", r.words, "amount", r.amount));
  m.insert(QStringLiteral("payRows"), pays);
  m.insert(QStringLiteral("customer"), customerOf(order));
  m.insert(QStringLiteral("total"), format::money(order.total, order.currency));
  m.insert(QStringLiteral("totalWords"), totalWords(order));
  m.insert(QStringLiteral("steps"), stepRows(order));
  m.insert(QStringLiteral("bar"), barView(order, now));
  m.insert(QStringLiteral("actions"), actionBar(order, tablesEnabled, settlementQueued));
  return m;
}

QVariantMap cardView(const QList<Order>& orders, bool collected, bool tablesEnabled, bool canAccept,
                     const QDateTime& now) {
  QVariantMap m;
  // Must come before front(), which needs at least one order.
  if (orders.isEmpty()) return m;
  // The first order gives the card its key, placedBy, wait, pickup and currency, while the chips,
  // lines, total and actions come from the whole group. The total is thus shown in the first
  // order's currency, whatever the others carry.
  const Order& first = orders.front();
  m.insert(QStringLiteral("key"), first.id);
  m.insert(QStringLiteral("title"), refs(orders));
  m.insert(QStringLiteral("placedBy"), first.placedBy());
  const std::optional<std::int64_t> w = waited(orders, now);
  // Whole minutes, rounded down: 119 seconds read "1 min". With no creation time the text is
  // empty, unlike "0 min" for an order just made.
  m.insert(QStringLiteral("minutes"), w ? QString::number(*w / 60) + QStringLiteral(" min") : QString());
  m.insert(QStringLiteral("late"), late(orders, now));
  m.insert(QStringLiteral("lines"), cardLines(orders));
  m.insert(QStringLiteral("pickup"), pickupLine(first));
  QStringList warnings;
  // The same test as for "paidOnMachine" in cardActions(), so on a card not yet collected the
  // warning and its button come up together. Change one and the other must follow.
  for (const Order& o : orders)
    if (o.isUnpaid() && hasCardUnconfirmed(o)) warnings << cardUnconfirmedLine(o);
  m.insert(QStringLiteral("warnings"), warnings);
  // The raw status is kept because the green test below compares it with "ready", while the chip's
  // text is in capitals.
  const QString status = groupStatus(orders);
  m.insert(QStringLiteral("statusChip"), statusChip(status));
  m.insert(QStringLiteral("statusGreen"), status == QLatin1String("ready"));
  m.insert(QStringLiteral("payChip"), payChip(orders));
  m.insert(QStringLiteral("payAmber"), anyUnpaid(orders));
  m.insert(QStringLiteral("total"), format::money(cardTotal(orders), first.currency));
  m.insert(QStringLiteral("actions"), cardActions(orders, collected, tablesEnabled, canAccept));
  QVariantList more;
  for (const MenuItemOf& item : moreMenu(orders)) more.push_back(map2("label", item.label, "value", item.value));
  m.insert(QStringLiteral("more"), more);
  return m;
}

}  // namespace tavrin::journey
