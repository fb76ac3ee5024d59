/*
 * Turns orders and a menu into the grouped list of what is still to make, in a form QML can read.
 * Either setter replaces its inputs and rebuilds everything, so the groups, their variant copy and
 * the total are in step when `changed` goes out.
 */
#include "ui/kitchen_summary_state.h"

#include <algorithm>
#include <limits>

namespace tavrin {

namespace {

// Saturates instead of wrapping: 3000000000 becomes 2147483647.
int _clampInt(std::int64_t v) {
  return static_cast<int>(std::clamp<std::int64_t>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

}  // namespace

KitchenSummaryState::KitchenSummaryState(QObject* parent) : QObject(parent) {}

void KitchenSummaryState::setOrders(QList<Order> orders) {
  orders_ = std::move(orders);
  rebuild();
}

void KitchenSummaryState::setMenu(QList<Category> categories, QList<MenuItem> items) {
  categories_ = std::move(categories);
  items_ = std::move(items);
  rebuild();
}

void KitchenSummaryState::rebuild() {
  groups_ = kitchen_summary::stillToMake(orders_, categories_, items_);
  groupsVariant_.clear();
  std::int64_t total = 0;
  for (const auto& g : groups_) {
    QVariantList lines;
    for (const auto& l : g.lines) {
      lines.append(QVariantMap{{QStringLiteral("name"), l.name}, {QStringLiteral("qty"), _clampInt(l.qty)}});
    }
    groupsVariant_.append(QVariantMap{{QStringLiteral("category"), g.category},
                                      {QStringLiteral("lines"), lines},
                                      {QStringLiteral("total"), _clampInt(g.total)}});
    // Sums the unclamped group totals in 64 bits, so the grand total is clamped once, at the end.
    total += g.total;
  }
  total_ = _clampInt(total);
  Q_EMIT changed();
}

}  // namespace tavrin
