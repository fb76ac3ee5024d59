#pragma once
// The dialogs and sheets open on screen: each popup of the application's own (`AppSheet` and the dialogs built on
// it, the notice, the ticket sheet, the console's pages) reports itself shown or gone, so a screen that must know
// whether something covers it reads one count instead of inspecting the overlay's children.

#include <QObject>
#include <QSet>
#include <QtQml/qqmlregistration.h>

namespace tavrin {

class OpenDialogs : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON
  Q_PROPERTY(int count READ count NOTIFY countChanged)

 public:
  explicit OpenDialogs(QObject* parent = nullptr) : QObject(parent) {}
  int count() const { return int(open_.size()); }
  // `popup` is shown (`shown`) or hidden; a popup that goes while shown counts as hidden.
  Q_INVOKABLE void track(QObject* popup, bool shown);

 Q_SIGNALS:
  void countChanged();

 private:
  void forget(QObject* popup);

  QSet<QObject*> open_;
};

}  // namespace tavrin
