#pragma once
// Orders for the board's tests, built field by field.

#include "core/domain/order.h"

#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>

#include <initializer_list>

namespace tavrin::test {

// Noon on a Thursday in the test's zone.
inline QDateTime boardNoon() { return QDateTime(QDate(2026, 1, 15), QTime(12, 0)); }

// An order with one line per station, each station at its status; the overall status is the first station's.
inline Order boardOrder(const QString& id, std::initializer_list<QPair<QString, QString>> stations,
                        std::optional<QDateTime> created = boardNoon().addSecs(-60)) {
  Order o;
  o.id = id;
  o.orderNumber = QStringLiteral("T-") + id;
  o.source = QStringLiteral("pos");
  o.createdAt = created;
  for (const auto& [station, status] : stations) {
    OrderItem item;
    item.name = QStringLiteral("Dish at ") + station;
    item.quantity = 1;
    item.station = station;
    o.items << item;
    o.stationStatus.insert(station.toLower(), status);
    if (o.status.isEmpty()) o.status = status;
  }
  if (o.status.isEmpty()) o.status = QStringLiteral("received");
  return o;
}

}  // namespace tavrin::test
