/*
 * Turns orders and screen sizes into the words, ranks and numbers that the waiter's screens show.
 * The functions work from their arguments alone and keep no state, so they can be called in any
 * order. Some build on others: the banner on the single ready line, the sort on the status rank,
 * the card title on the title-casing.
 */
#include "roles/waiter/waiter_rules.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tavrin::waiter {

namespace {

// A missing table number and an empty one read alike, so callers need a single test.
QString tableOf(const Order& order) { return order.tableNumber.value_or(QString()); }

QString stationWord(const QString& station) {
  if (station == QLatin1String("bar")) return QStringLiteral("drinks");
  if (station == QLatin1String("kitchen")) return QStringLiteral("food");
  // Any other station shows under its own name: "grill" gives "grill up".
  return station;
}

}  // namespace

QString readyLine(const Order& order) {
  const QString table = tableOf(order);
  const QString place = !table.isEmpty() ? QStringLiteral("Table ") + table : QStringLiteral("#") + order.shortRef();
  // The status of the whole order goes first: once it is "ready", single stations are no longer
  // named.
  if (order.status == QLatin1String("ready")) return QStringLiteral("READY — ") + place + QStringLiteral(" is up");
  QStringList words;
  for (const QString& station : order.stationsReady()) words.append(stationWord(station));
  return QStringLiteral("READY — ") + place + QStringLiteral(" · ") + words.join(QStringLiteral(" & ")) +
         QStringLiteral(" up");
}

QString readyBanner(const QList<Order>& alerts) {
  if (alerts.isEmpty()) return {};
  if (alerts.size() == 1) return readyLine(alerts.front());
  return QString::number(alerts.size()) + QStringLiteral(" of your orders are ready");
}

double textFactor(double shortestSide) {
  // Written as a negation so that a NaN side also gives 1.0.
  if (!(shortestSide >= 600)) return 1.0;
  if (shortestSide < 834) return 1.15;
  return 1.2;
}

double scaledSize(double size, double factor) { return size * factor; }

// Three given keys show as two at 400 px and as three at 560 px; a negative count becomes 0.
int headerKeysShown(double w, int given) { return std::clamp(given, 0, w >= 560 ? 4 : 2); }

bool headerBadgeLabel(double w) { return w >= 480; }

bool isMine(const Order& order, const QString& me) {
  const QString name = me.trimmed();
  // Without this test a blank name would match the orders that nobody is noted as having taken.
  if (name.isEmpty()) return false;
  return order.takenBy.value_or(QString()).trimmed() == name;
}

int statusRank(const QString& status) {
  if (status == QLatin1String("ready")) return 0;
  if (status == QLatin1String("preparing")) return 1;
  if (status == QLatin1String("accepted") || status == QLatin1String("received")) return 2;
  return 3;
}

QList<Order> sortActive(QList<Order> orders) {
  const auto created = [](const Order& o) -> qint64 { return o.createdAt ? o.createdAt->toMSecsSinceEpoch() : 0; };
  // Stable, so orders equal in rank and time keep their incoming order. Preparing 12:05, ready
  // 12:00, preparing 12:10 becomes ready 12:00, preparing 12:10, preparing 12:05.
  std::stable_sort(orders.begin(), orders.end(), [&](const Order& a, const Order& b) {
    const int ra = statusRank(a.status);
    const int rb = statusRank(b.status);
    if (ra != rb) return ra < rb;
    return created(a) > created(b);
  });
  return orders;
}

int ageMinutes(const Order& order, const QDateTime& now) {
  if (!order.createdAt || !order.createdAt->isValid() || !now.isValid()) return 0;
  const qint64 seconds = order.createdAt->secsTo(now);
  // A creation time ahead of `now`, as when two clocks differ, counts as just created.
  if (seconds <= 0) return 0;
  // Part minutes are dropped: 599 s is 9 and still grey, 600 s is 10 and amber. The cap comes
  // before the narrowing to int.
  return int(std::min<qint64>(seconds / 60, std::numeric_limits<int>::max()));
}

AgeTone ageTone(int minutes) {
  // Tested from the highest limit down, as 18 minutes would also pass the amber test.
  if (minutes >= 18) return AgeTone::red;
  if (minutes >= 10) return AgeTone::amber;
  return AgeTone::grey;
}

QString titleCase(const QString& text) {
  if (text.isEmpty()) return text;
  return text.left(1).toUpper() + text.mid(1);
}

QString cardTitle(const Order& order) {
  const QString table = tableOf(order);
  if (!table.isEmpty()) return QStringLiteral("Table ") + table;
  return titleCase(order.orderType);
}

QString summary(const QList<OrderItem>& lines) {
  QStringList parts;
  parts.reserve(lines.size());
  for (const OrderItem& line : lines) {
    QString text = QString::number(line.quantity) + QStringLiteral("× ") + line.name;
    if (!line.optionLabels.isEmpty()) {
      // When no priced labels come back, the plain option labels stand in, so the brackets are
      // never empty.
      const QStringList priced = line.pricedLabels();
      text += QStringLiteral(" (") + (priced.isEmpty() ? line.optionLabels : priced).join(QStringLiteral(", ")) +
              QStringLiteral(")");
    }
    parts.append(std::move(text));
  }
  return parts.join(QStringLiteral("  ·  "));
}

QString collectLabel(const QList<Order>& active, const QString& orderId) {
  QString label;
  for (const Order& o : active) {
    if (o.id != orderId) continue;
    const QString table = tableOf(o);
    label += !table.isEmpty() ? QStringLiteral("Table ") + table : o.shortRef();
  }
  // Empty when the identifier is not in `active`, so take the label while the order is still
  // listed; otherwise the confirmation is "Collected" alone.
  return label;
}

QString collectedText(const QString& label) {
  return label.isEmpty() ? QStringLiteral("Collected") : QStringLiteral("Collected · ") + label;
}

}  // namespace tavrin::waiter
