/*
 * Derives the kitchen summary, its QML form and the grand total from the last orders and the last
 * menu it was given. Each setter replaces its own part and recomputes everything from both, so
 * orders and menu may arrive in either order. The JSON entry points read record by record and end
 * in the same setters.
 */
#include "core/ui/kitchen_summary_state.h"

#include "core/platform/dev_log.h"

#include <algorithm>
#include <limits>

namespace tavrin {

namespace {

// Narrows a 64-bit count to what a QML int holds, by saturating and not wrapping: 3000000000
// becomes 2147483647.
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

bool KitchenSummaryState::setOrdersJson(const QString& text) {
  const QByteArray utf8 = text.toUtf8();
  // The view points into `utf8`, so the bytes need a named variable that lives through the parse.
  auto list = jr::parse(std::string_view(utf8.constData(), static_cast<size_t>(utf8.size())));
  if (!list || !list->is_array()) return false;
  QList<Order> orders;
  for (const Json& m : *list) {
    // The try sits inside the loop, so a bad record costs only itself and the ones after it are
    // still read.
    try {
      orders.append(Order::fromJson(m));
    } catch (const std::exception& e) {
      if (log_)
        log_->add(QStringLiteral("orders"), QStringLiteral("An order could not be read for the kitchen summary."),
                  QString::fromUtf8(e.what()), LogLevel::warn);
    }
  }
  setOrders(std::move(orders));
  return true;
}

bool KitchenSummaryState::setMenuJson(const QString& text) {
  const QByteArray utf8 = text.toUtf8();
  auto menu = jr::parse(std::string_view(utf8.constData(), static_cast<size_t>(utf8.size())));
  if (!menu || !menu->is_object()) return false;
  QList<Category> categories;
  QList<MenuItem> items;
  auto readAll = [this](const Json& m, const char* key, auto& out, auto read) {
    const Json* l = jr::field(m, key);
    // A missing or wrongly typed list reads as empty, and `setMenu` then replaces the earlier list
    // with it.
    if (!l || !l->is_array()) return;
    for (const Json& e : *l) {
      try {
        out.append(read(e));
      } catch (const std::exception& ex) {
        if (log_)
          log_->add(QStringLiteral("menu"), QStringLiteral("A menu record could not be read for the kitchen summary."),
                    QString::fromUtf8(ex.what()), LogLevel::warn);
      }
    }
  };
  readAll(*menu, "categories", categories, [](const Json& e) { return Category::fromJson(e); });
  readAll(*menu, "items", items, [](const Json& e) { return MenuItem::fromJson(e); });
  // Both lists go in together, so the screens get one change signal and never see new categories
  // with old items.
  setMenu(std::move(categories), std::move(items));
  return true;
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
    // Adds the group's own total, not the clamped one shown, so clamping happens once, on the
    // final sum.
    total += g.total;
  }
  total_ = _clampInt(total);
  // Emitted last, when the groups, their QML form and the total agree, and also when the result is
  // the same as before.
  Q_EMIT changed();
}

}  // namespace tavrin
