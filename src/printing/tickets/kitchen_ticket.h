#pragma once
// The tickets that tell the kitchen what to make and the counter what to hand over: the kitchen ticket of an
// order for one station, the collection ticket that goes with a pick-up order, the cancellation ticket that stops
// the kitchen making an order, and the ticket of a table round that a till prints by itself.
//
// The kitchen ticket follows a ticket design when there is one, read with this file's own rules (the callout is
// always size 2, blank space is not capped, lines are never wrapped here, mixed orders mark every line eat-in or
// take-away), and otherwise a fixed standard layout. A design that cannot be read, or that gives nothing to
// print, falls back to the standard layout: a broken design never stops a kitchen ticket. No builder fails on
// missing order data; absent texts print as empty or drop their line.

#include "core/domain/json.h"
#include "core/domain/order.h"
#include "printing/receipt.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

namespace tavrin {

// One line of a table round, as the table store gives it.
struct RoundLine {
  QString name{};
  // The options as the till displays them.
  QStringList options{};
  std::int64_t qty = 1;
};

namespace kitchen_ticket {

// The kitchen ticket of `order` for `station` (empty: every line). `blocks` is a design or none; without one,
// the built-in design is used when `brand` contains "ombrel" (any case) or `venue` is "zurezidovi". `source`
// names where the order came from (the device's name); `venue` is the device's printer design name. A "space"
// block gives at most kMostBlankLines blank lines; `clamped` (when given) is set when one asked for more.
inline constexpr int kMostBlankLines = 20;
Receipt buildKitchenTicket(const Order& order, const std::optional<Json>& blocks, const QString& brand,
                           const QString& source, const QString& station,
                           const QString& venue = QStringLiteral("zurezidovi"), bool* clamped = nullptr);

// The pick-up ticket that goes with a collection order: its number boxed, the customer, an allergy warning,
// every line and the total.
Receipt buildCollectionTicket(const Order& order, const QString& brand);

// The ticket that cancels an order at one station (empty: every line).
Receipt buildCancellationTicket(const Order& order, const QString& station);

// The ticket of one round of a table tab. `table` is the table's name as the till shows it ("Counter" for a
// counter tab); `servedBy` may be none.
Receipt buildLocalRoundTicket(const QStringList& allergens, const QString& brand, const std::vector<RoundLine>& lines,
                              int round, const std::optional<QString>& servedBy, const QString& table,
                              const QString& station = {});

// What the ticket says the order is: "TABLE 12", "EAT IN", "TAKEAWAY", "DELIVERY" or "COLLECTION".
QString typeLabel(const Order& order);

}  // namespace kitchen_ticket
}  // namespace tavrin
