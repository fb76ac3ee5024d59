#pragma once
// What the journey sheet and a collection card show, as maps for the screens, built once per opening (the sheet)
// or per rebuild (the shelf) from the rules. Plain functions.

#include "core/domain/order.h"

#include <QDateTime>
#include <QList>
#include <QVariantMap>

namespace tavrin::journey {

// The sheet: "ref", "typeLine", "items", "removed", "payRows", "customer", "total", "totalWords", "steps", "bar",
// "actions" (element names), "freeReward".
QVariantMap sheetView(const Order& order, const QDateTime& now, bool tablesEnabled, bool settlementQueued);
// The bar alone: "plain" or a list of {"weight", "colour", "tip"} as "segments".
QVariantMap barView(const Order& order, const QDateTime& now);
// A card: "key", "title", "placedBy", "minutes", "late", "lines", "pickup", "warnings", "statusChip", "statusGreen",
// "payChip", "payAmber", "total", "actions", "more".
QVariantMap cardView(const QList<Order>& orders, bool collected, bool tablesEnabled, bool canAccept,
                     const QDateTime& now);

}  // namespace tavrin::journey
