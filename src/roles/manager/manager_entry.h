#pragma once
// The ways into the manager console:
// - `ManagerLogin`: the manager sign-in of the whole application (`SharedElements::setManagerSignIn`): the manager
//   gate, the set-up screen and the till's layout save open `ManagerLoginScreen` through it; it closes after a
//   sign-in, and each caller then looks at the session;
// - `manager_entry::openManagerMode`: a manager's approval ("Manager tools"), then the console over the caller's
//   screen until it closes (QML: `ManagerEntry.openManagerMode(item)`).
// Both pages are full-window pages over the caller's window, made from this module's QML.

#include "ui/screen_links.h"
#include "ui/staff_gate.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

#include "ui/qml_answer.h"

#include <QQuickItem>

class QQmlEngine;
class QJSEngine;

namespace tavrin {

class ManagerSession;
class SharedElements;

class ManagerLogin : public ManagerSignIn {
  Q_OBJECT

 public:
  explicit ManagerLogin(ManagerSession& session, QObject* parent = nullptr);
  bool signedIn() const override;
  QCoro::Task<> signIn(QPointer<QQuickItem> caller, QString title, QString subtitle) override;
  QCoro::Task<> openConsole(QPointer<QQuickItem> caller) override;

 private:
  QPointer<ManagerSession> session_;
};

namespace manager_entry {

inline constexpr const char* kReason = staff_gate::kManagerTools;

// The sign-in page over the caller's window; completes when it closes.
QCoro::Task<> showLogin(QPointer<QQuickItem> caller, QString title, QString subtitle);
// The console over the caller's window; completes when it closes.
QCoro::Task<> showConsole(QPointer<QQuickItem> caller);
// Asks for a manager's approval, then shows the console while the caller is still shown.
QCoro::Task<> openManagerMode(SharedElements& elements, QPointer<QQuickItem> caller);

}  // namespace manager_entry

class ManagerEntryQml : public QObject {
  Q_OBJECT
  QML_NAMED_ELEMENT(ManagerEntry)
  QML_SINGLETON

 public:
  ManagerEntryQml(SharedElements& elements, QQmlEngine* engine, QObject* parent = nullptr);
  static ManagerEntryQml* create(QQmlEngine* engine, QJSEngine*);

  // Resolves when the console closes (at once when the approval was refused).
  Q_INVOKABLE QmlAnswer* openManagerMode(QQuickItem* caller);

 private:
  SharedElements& elements_;
  QQmlEngine* engine_;
};

}  // namespace tavrin
