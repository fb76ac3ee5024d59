/*
 * Answers questions about one parsed order from its own fields: which statuses may follow, when
 * and by whom a step was reached, whether money is due, which stations are done and how to word
 * its destination. The helpers in the unnamed namespace hold what several answers share, above all
 * the table of next statuses and the list of stations drawn from the lines. A step without a
 * history entry is inferred from the order's status, its station states and its creation time.
 * Nothing is cached, so each call reads the fields as they stand.
 */
#include "core/domain/order_rules.h"
#include "core/domain/order_status.h"

#include <QSet>

#include <algorithm>

namespace tavrin {

namespace {

using namespace order_status;

// The single table of allowed moves. An order out for delivery can no longer be cancelled, and a
// status not named here, such as delivered or refunded, gives an empty list and is therefore
// final.
QStringList _next(const QString& status, bool delivery) {
  if (status == kReceived || status == kAccepted) return {kPreparing, kCancelled};
  if (status == kPreparing) return {kReady, kCancelled};
  if (status == kReady) return {delivery ? kOutForDelivery : kDelivered, kCancelled};
  if (status == kOutForDelivery) return {kDelivered};
  return {};
}

bool _anyStation(const Order& o, std::initializer_list<const QString*> statuses) {
  for (const QString& s : o.stationStatus)
    for (const QString* wanted : statuses)
      if (s == *wanted) return true;
  return false;
}

bool _statusIn(const Order& o, std::initializer_list<const QString*> statuses) {
  return std::any_of(statuses.begin(), statuses.end(), [&](const QString* s) { return o.status == *s; });
}

// Stands in for a step time that was never recorded, so an inferred step still carries a time.
QDateTime _createdOrNow(const Order& o, const QDateTime& now) { return o.createdAt ? *o.createdAt : now; }

// The stations of the order's lines, each once, in the order they first appear; an empty station is "kitchen".
QStringList _stations(const Order& o, bool skipNone) {
  QStringList out;
  for (const OrderItem& item : o.items) {
    // Tested before an empty station is renamed, so a line without a station is kept as "kitchen".
    if (skipNone && item.station.compare(QLatin1String("none"), Qt::CaseInsensitive) == 0) continue;
    const QString station = item.station.isEmpty() ? QStringLiteral("kitchen") : item.station;
    if (!out.contains(station)) out.push_back(station);
  }
  return out;
}

// Without lines to count, the order type or a note of exactly "EAT IN" decides; otherwise the
// flags on the lines do. Two lines of three eaten in give "Eat in + Take away".
QString _eatInLabel(const Order& o) {
  if (o.items.isEmpty()) {
    const bool eatIn = o.orderType == QLatin1String("table") || (o.note && *o.note == QLatin1String("EAT IN"));
    return eatIn ? QStringLiteral("Eat in") : QStringLiteral("Take away");
  }
  const auto eatIn = std::count_if(o.items.cbegin(), o.items.cend(), [](const OrderItem& i) { return i.eatIn; });
  if (eatIn == o.items.size()) return QStringLiteral("Eat in");
  if (eatIn == 0) return QStringLiteral("Take away");
  return QStringLiteral("Eat in + Take away");
}

// Reduces a name to the set of words worth comparing. Everything outside a-z becomes a space and
// so splits words: "Mrs A. O'Brien" gives only "brien", as "mrs" is a title and "a" and "o" are
// too short.
QSet<QString> _nameWords(const QString& name) {
  QString cleaned = name.toLower();
  for (QChar& c : cleaned)
    if (!(c >= QLatin1Char('a') && c <= QLatin1Char('z'))) c = QLatin1Char(' ');
  static const QSet<QString> titles{QStringLiteral("mr"), QStringLiteral("mrs"), QStringLiteral("ms"),
                                    QStringLiteral("miss"), QStringLiteral("dr")};
  QSet<QString> words;
  for (const QString& w : cleaned.split(QLatin1Char(' '), Qt::SkipEmptyParts))
    if (w.size() >= 2 && !titles.contains(w)) words.insert(w);
  return words;
}

}  // namespace

QStringList Order::nextStatuses() const { return _next(status, orderType == QLatin1String("delivery")); }

// There is no order to look at here, so ready leads to delivered and never to out for delivery.
QStringList Order::nextFrom(const QString& status) { return _next(status, false); }

// A history entry wins, the first one if a status occurs twice. Inferred steps carry the creation
// time or `now`, not the moment they happened.
std::optional<OrderStep> Order::step(const QString& wanted, const QDateTime& now) const {
  for (const StatusStep& s : history)
    if (s.status == wanted) return OrderStep{s.at, s.by};
  const std::optional<QString> staffOrDevice = takenBy ? takenBy : deviceName;
  if ((wanted == kAccepted || wanted == kReceived) && createdAt) return OrderStep{*createdAt, staffOrDevice};
  // A later status proves the earlier step, and one station that far is enough even while the
  // order's own status lags behind.
  if (wanted == kPreparing && (_statusIn(*this, {&kPreparing, &kReady, &kDelivered}) ||
                               _anyStation(*this, {&kPreparing, &kReady, &kDelivered})))
    return OrderStep{_createdOrNow(*this, now), staffOrDevice ? staffOrDevice : QStringLiteral("Kitchen")};
  if (wanted == kReady &&
      (_statusIn(*this, {&kReady, &kDelivered}) || _anyStation(*this, {&kReady, &kDelivered})))
    return OrderStep{_createdOrNow(*this, now), QStringLiteral("KDS")};
  if (wanted == kDelivered) {
    // Here every station must agree. The empty check is needed because all_of is true for an empty
    // range, which would make an order without station states count as delivered.
    const bool allDelivered =
        !stationStatus.isEmpty() &&
        std::all_of(stationStatus.cbegin(), stationStatus.cend(), [](const QString& s) { return s == kDelivered; });
    if (status == kDelivered || allDelivered) return OrderStep{_createdOrNow(*this, now), QStringLiteral("Pass")};
  }
  return std::nullopt;
}

// A payment time alone counts as paid, unless the payment status contains "refund".
bool Order::isPaid() const {
  return paymentStatus == QLatin1String("paid") || (paidAt && !paymentStatus.contains(QLatin1String("refund")));
}

// Not the plain opposite of `isPaid`: a cancelled or refunded order is neither paid nor unpaid
// when no payment shows.
bool Order::isUnpaid() const { return !isPaid() && status != kCancelled && status != kRefunded; }

bool Order::needsConfirming() const {
  return orderType == QLatin1String("collection") && source != QLatin1String("pos") &&
         source != QLatin1String("waiter") && (!takenBy || takenBy->trimmed().isEmpty()) &&
         paymentStatus != QLatin1String("paid");
}

// A blank `takenBy` counts as none, and the source then decides.
QString Order::placedBy() const {
  if (takenBy) {
    const QString staff = takenBy->trimmed();
    if (!staff.isEmpty()) return staff;
  }
  if (source == QLatin1String("kiosk")) return QStringLiteral("Self order");
  if (source == QLatin1String("online")) return QStringLiteral("Online");
  return QStringLiteral("Counter");
}

QStringList Order::stationsReady() const {
  QStringList out;
  for (const QString& station : _stations(*this, false))
    if (stationStatus.value(station) == kReady) out.push_back(station);
  std::sort(out.begin(), out.end());
  return out;
}

bool Order::partlyReady() const { return status != kReady && status != kDelivered && !stationsReady().isEmpty(); }

namespace kitchen_summary {

QList<StationRow> stationRows(const Order& order) {
  QStringList stations = _stations(order, true);
  std::sort(stations.begin(), stations.end());
  QList<StationRow> rows;
  rows.reserve(stations.size());
  for (const QString& station : stations) {
    // A station's own state comes first. Without one, the order's status can stand for the station
    // only if it is the sole one. With "bar" and "grill" on an order in preparation and only
    // "grill" recorded as ready, "bar" shows as received.
    auto it = order.stationStatus.constFind(station.toLower());
    QString status = it != order.stationStatus.constEnd() ? *it
                     : stations.size() > 1                ? kReceived
                                                          : order.status;
    rows.push_back(StationRow{station, std::move(status)});
  }
  return rows;
}

}  // namespace kitchen_summary

namespace order_models {

// The first match wins, so delivery and online orders ignore the table, and a real table beats the
// kiosk wording. "Counter" and "?" are not real tables. "12" becomes "Table 12", while "Table 12"
// stays as it is.
QString orderPlace(const Order& order) {
  const QString table = order.tableNumber ? order.tableNumber->trimmed() : QString();
  if (order.orderType == QLatin1String("delivery")) return QStringLiteral("Delivery");
  if (order.source == QLatin1String("online")) return QStringLiteral("Online collection");
  if (!table.isEmpty() && table != QLatin1String("Counter") && table != QLatin1String("?"))
    return table.toLower().startsWith(QLatin1String("table")) ? table : QStringLiteral("Table ") + table;
  if (order.source == QLatin1String("kiosk")) {
    const QString note = order.note ? order.note->toUpper() : QString();
    if (note.contains(QLatin1String("EAT IN"))) return QStringLiteral("Kiosk · Eat in");
    if (note.contains(QLatin1String("TAKE"))) return QStringLiteral("Kiosk · Take away");
    return QStringLiteral("Kiosk · ") + _eatInLabel(order);
  }
  if (table == QLatin1String("?")) return QStringLiteral("Eat in · table not set");
  return _eatInLabel(order);
}

// One shared word is enough for a match: "Mr J Smith" and "Anna Smith" do not differ, since both
// hold "smith".
bool cardNameDiffers(const QString& a, const QString& b) {
  const QSet<QString> wa = _nameWords(a);
  const QSet<QString> wb = _nameWords(b);
  if (wa.isEmpty() || wb.isEmpty()) return false;
  return !wa.intersects(wb);
}

}  // namespace order_models

}  // namespace tavrin
