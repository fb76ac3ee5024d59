#pragma once
// Rules over a parsed order that every screen applies: where each kitchen station's part of the order stands, the
// label that says where the order goes, and whether a cardholder's name matches the customer's. The status and
// payment rules are members of `Order` (order.h). None of them keeps state or changes the order.

#include "core/domain/order.h"

#include <QList>
#include <QString>

namespace tavrin {

// Where one kitchen station's part of an order stands.
struct StationRow {
  QString station;
  QString status;
  bool operator==(const StationRow&) const = default;
};

namespace kitchen_summary {

// One row per station of the order's lines, sorted by station name; lines whose station is "none" have no row.
QList<StationRow> stationRows(const Order& order);

}  // namespace kitchen_summary

namespace order_models {

// Where the order goes: "Delivery", "Online collection", "Table 12", "Kiosk · Take away", "Eat in", ...
QString orderPlace(const Order& order);
// Whether two person names share no word (titles and one-letter words aside); false when either has no words.
bool cardNameDiffers(const QString& a, const QString& b);

}  // namespace order_models

}  // namespace tavrin
