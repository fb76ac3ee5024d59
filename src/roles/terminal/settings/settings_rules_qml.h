#pragma once
// The settings' rules that their dialogs apply as the user types (QML: `SettingsRules`).

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace tavrin {

class SettingsRulesQml : public QObject {
  Q_OBJECT
  QML_NAMED_ELEMENT(SettingsRules)
  QML_SINGLETON

 public:
  using QObject::QObject;

  Q_INVOKABLE bool pinFormComplete(const QString& current, const QString& next, const QString& repeat, int digits) const;
  Q_INVOKABLE bool pinsDiffer(const QString& next, const QString& repeat) const;
  Q_INVOKABLE QString addPersonLine(bool manager, const QString& bossPin, const QString& staffPin) const;
};

}  // namespace tavrin
