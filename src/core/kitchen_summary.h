#pragma once
// How many of each thing the kitchen still has to make across a set of orders, grouped by menu category and sorted
// the way the menu is laid out; sides, drinks and sauce pots chosen with meals count as things to make of their own.
//
// The summary is computed afresh from the orders and the whole menu every time; nothing is cached.

#include "core/menu.h"
#include "core/order.h"
#include "core/order_rules.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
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

// Whether a chosen value turns the group's offer down: empty, "none", "no" or "no <group>" (trimmed, any case).
bool _refusal(const QString& group, const QString& value);

// Whether a choice is left off the kitchen display: a refusal given to a meal, meal-drink, side-pot or size group
// (the first menu group of that name, trimmed and in any case, decides).
bool quietOnThePass(const QString& group, const QString& value, const QList<MenuItem>& menuItems);

}  // namespace kitchen_summary

// The kitchen summary for screens: its owner hands it the orders being shown and the menu, and the strip and the
// rail draw from it. It recomputes on every change.
// It does not watch the menu itself: its owner must call setMenu (or setMenuJson) again whenever the menu changes,
// until a menu repository that it can watch takes that over.
class KitchenSummaryState : public QObject {
  Q_OBJECT
  QML_ELEMENT
  // Each group as {"category", "lines": [{"name", "qty"}], "total"}, in display order.
  Q_PROPERTY(QVariantList groups READ groups NOTIFY changed)
  Q_PROPERTY(int total READ total NOTIFY changed)
  Q_PROPERTY(bool hasGroups READ hasGroups NOTIFY changed)

 public:
  explicit KitchenSummaryState(QObject* parent = nullptr);

  void setOrders(QList<Order> orders);
  void setMenu(QList<Category> categories, QList<MenuItem> items);

  // The same from JSON text: a list of order maps, and a menu map with "categories" and "items". A record that does
  // not parse is left out (and logged); text that is not JSON of the right shape changes nothing and gives false.
  Q_INVOKABLE bool setOrdersJson(const QString& text);
  Q_INVOKABLE bool setMenuJson(const QString& text);

  const QList<kitchen_summary::SummaryGroup>& summary() const { return groups_; }
  QVariantList groups() const { return groupsVariant_; }
  int total() const { return total_; }
  bool hasGroups() const { return !groups_.isEmpty(); }

 Q_SIGNALS:
  void changed();

 private:
  void rebuild();

  QList<Order> orders_;
  QList<Category> categories_;
  QList<MenuItem> items_;
  QList<kitchen_summary::SummaryGroup> groups_;
  QVariantList groupsVariant_;
  int total_ = 0;
};

}  // namespace tavrin
