#pragma once
// What the floor's three screen states share: their services, the dialogs their questions go through (the
// services' asker, else a set of the screen's own that its QML draws), the short messages they show, and the
// tasks they start that nobody awaits (a failure is logged on "till" and goes no further), and the scope their
// tasks wait through (see "Coroutines" in docs/layout.md). `dispose` ends the state's work for good: the till that made
// it is going, and every task of the screen ends at its next wait.

#include "checkout/checkout_dialogs.h"
#include "core/platform/task_scope.h"
#include "floor/floor_services.h"

#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace tavrin::floorplan {

class FloorScreen : public QObject {
  Q_OBJECT
  Q_PROPERTY(QObject* dialogs READ dialogsObject CONSTANT)

 public:
  FloorScreen(FloorServices services, QObject* parent = nullptr);
  ~FloorScreen() override;

  // The screen's own dialogs; none when the services' asker answers.
  QObject* dialogsObject() { return ownAsker_.get(); }
  bool disposed() const { return disposed_; }
  virtual void dispose();

 Q_SIGNALS:
  // A short message at the bottom of the screen, red when `error`.
  void toast(const QString& text, bool error);

 protected:
  checkout::CheckoutAsker& asker();
  FloorPages& pages() { return s_.pages ? *s_.pages : noPages(); }
  QCoro::Task<std::optional<QVariant>> ask(QString kind, QVariantMap data);
  void say(const QString& text, bool error = false);
  void run(QCoro::Task<> task, const char* what);

  FloorServices s_;
  bool disposed_ = false;
  // What the screen hears from the store and the session, let go by `dispose`; kept as connections, since either
  // may have gone before the screen is disposed.
  QList<QMetaObject::Connection> heard_;

 private:
  std::unique_ptr<checkout::QmlCheckoutAsker> ownAsker_;

 protected:
  // Last: the screen's waits end with it, or when it is disposed. A step that must land without the screen (the
  // money a checkout took, a copy being printed, plates going back) runs in a task of its own that this one
  // awaits through the scope.
  TaskScope scope_;
};

}  // namespace tavrin::floorplan
