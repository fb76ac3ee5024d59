#pragma once
// The kitchen summary for screens: its owner hands it the orders being shown and the menu, and the strip and the
// rail draw from it.

#include "core/domain/kitchen_summary.h"

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace tavrin {

class DevLog;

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
  // Records that do not read are logged here; without a log they are only left out.
  void setLog(DevLog* log) { log_ = log; }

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
  DevLog* log_ = nullptr;
};

}  // namespace tavrin
