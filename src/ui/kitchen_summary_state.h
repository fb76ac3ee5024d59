#pragma once
// The kitchen summary for screens: its owner hands it the orders being shown and the menu, and the strip and the
// rail draw from it.

#include "core/domain/kitchen_summary.h"

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace tavrin {

// It recomputes on every change.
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
