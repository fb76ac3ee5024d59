#pragma once
// The waiter's layout rules as the screens call them (`WaiterRules.headerKeysShown(width, n)`).

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace tavrin {

class WaiterRulesQml : public QObject {
  Q_OBJECT
  QML_NAMED_ELEMENT(WaiterRules)
  QML_SINGLETON

 public:
  using QObject::QObject;
  Q_INVOKABLE int headerKeysShown(double width, int given) const;
  Q_INVOKABLE bool headerBadgeLabel(double width) const;
  Q_INVOKABLE double textFactor(double shortestSide) const;
};

}  // namespace tavrin
