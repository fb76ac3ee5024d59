#pragma once
// How many of each thing the kitchen still has to make across a set of orders, grouped by menu category and sorted
// the way the menu is laid out; sides, drinks and sauce pots chosen with meals count as things to make of their own.
//
// The summary is computed afresh from the orders and the whole menu every time; nothing is cached.

#include "core/domain/menu.h"
#include "core/domain/order.h"
#include "core/domain/order_rules.h"

#include <QList>
#include <QString>
#include <cstdint>

namespace tavrin {

namespace kitchen_summary {

struct SummaryLine {
  QString name;
  std::int64_t qty = 0;
  bool operator==(const SummaryLine&) const = default;
};

struct SummaryGroup {
  QString category;  // a menu category name, a side group name or "OTHER"
  QList<SummaryLine> lines;
  std::int64_t total = 0;
};

// Sort keys of groups that are no menu category.
inline constexpr std::int64_t kSideGroupKey = 524288;
inline constexpr std::int64_t kOtherKey = 1048576;

// The groups of things still to make: lines whose station has not finished them ("received", "accepted" or
// "preparing"), with the meal, meal-drink and side-pot choices on them that are not refusals.
QList<SummaryGroup> stillToMake(const QList<Order>& orders, const QList<Category>& categories,
                                const QList<MenuItem>& menuItems);

// Whether a choice is left off the kitchen display: a refusal (an empty value, "none", "no" or "no <group>",
// trimmed and in any case) given to a meal, meal-drink, side-pot or size group
// (the first menu group of that name, trimmed and in any case, decides).
bool quietOnThePass(const QString& group, const QString& value, const QList<MenuItem>& menuItems);

}  // namespace kitchen_summary

}  // namespace tavrin
