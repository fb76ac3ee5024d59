#pragma once
// What the shared screen elements need of the subsystems around them, each behind a small interface:
//
// - `SessionView`: what they read of the device session (process-wide; absent values before the session is made);
// - `TableStoreLink`: the till's table store, found in the calling screen's tree under the name "tableStore"
//   (the till and waiter roles have one; other roles do not);
// - `MenuRepoLink`: the menu repository's staff list and its refresh, found under the name "menuRepo";
// - `ManagerSignIn`: the manager console's sign-in, process-wide.
//
// A screen tree names them either as a property of an item above the caller or as a context property of a
// context above it. Where one is absent, each element takes the fallback its rules give.

#include "core/domain/menu.h"
#include "core/platform/notify_groups.h"
#include "ui/picture_address.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class QQuickItem;

namespace tavrin {

class SessionView : public QObject {
  Q_OBJECT

 public:
  using QObject::QObject;
  // "" when the device has no token.
  virtual QString deviceToken() const = 0;
  virtual QString branchSubdomain() const = 0;
  // Empty: no escape from the kiosk lock.
  virtual QString kioskUnlockHash() const = 0;
  virtual bool lanOnly() const = 0;
  // "ws://host:port" of the shop hub, or none.
  virtual std::optional<QString> masterUrl() const = 0;
  virtual QString writeBase() const = 0;
  virtual pictures::HubServer hubServer() const = 0;

 Q_SIGNALS:
  void changed();
};

// Its properties notify per group (`staffChanged`, `hubChanged`, and a store's own groups), each told after a
// `changed` that changed one of its values; `changed` says that anything of the store changed.
class TableStoreLink : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString currentStaff READ currentStaffText NOTIFY staffChanged)
  Q_PROPERTY(QStringList onShift READ onShift NOTIFY staffChanged)
  Q_PROPERTY(bool hubConnected READ hubConnected NOTIFY hubChanged)
  Q_PROPERTY(int heldForHub READ heldForHub NOTIFY hubChanged)

 public:
  explicit TableStoreLink(QObject* parent = nullptr);
  ~TableStoreLink() override;
  virtual std::optional<QString> currentStaff() const = 0;
  QString currentStaffText() const { return currentStaff().value_or(QString()); }
  virtual QStringList onShift() const = 0;
  virtual bool hubConnected() const = 0;
  virtual int heldForHub() const = 0;
  // Makes the name (or nobody) the current staff; a new name joins the on-shift list.
  virtual void setStaff(std::optional<QString> name) = 0;
  // Takes the name off the shift.
  virtual void endShiftFor(const QString& name) = 0;

 Q_SIGNALS:
  void staffChanged();
  void hubChanged();
  void changed();

 private:
  // Made at the first `changed`, once the store is whole.
  std::unique_ptr<NotifyGroups> groups_;
};

class MenuRepoLink : public QObject {
  Q_OBJECT

 public:
  using QObject::QObject;
  // The branch's staff, in the order delivered.
  virtual QList<StaffMember> staff() const = 0;
  // Stores a member's new PIN hash in the staff list held in memory (none: back on the starting PIN).
  virtual void setPinHash(const QString& staffId, std::optional<QString> hash) = 0;
  // Fetches the menu again whatever its version.
  virtual QCoro::Task<> forceRefresh() = 0;
};

class ManagerSignIn : public QObject {
  Q_OBJECT

 public:
  using QObject::QObject;
  // A manager is signed in on this device (the manager API's token is held).
  virtual bool signedIn() const = 0;
  // Opens the manager sign-in page over the caller's screen and completes when it closes.
  virtual QCoro::Task<> signIn(QPointer<QQuickItem> caller, QString title, QString subtitle) = 0;
  // Opens the manager console over the caller's screen (no approval asked) and completes when it closes.
  virtual QCoro::Task<> openConsole(QPointer<QQuickItem> caller) { co_return; }
};

namespace screen_tree {

// The object named `name` in the screen tree above `item` (an item's property, else a context property), when it
// is of type T.
QObject* findObject(const QQuickItem* item, const char* name);
template <typename T>
T* find(const QQuickItem* item, const char* name) {
  return qobject_cast<T*>(findObject(item, name));
}

inline TableStoreLink* tableStore(const QQuickItem* item) { return find<TableStoreLink>(item, "tableStore"); }

// `found` (an object of the screen tree) as an invokable hands it back to QML. An object C++ owns is marked so
// explicitly: QML would otherwise take an object an invokable returns as its own, and its collector would delete it
// once no screen holds it.
QObject* handedToQml(QObject* found);
inline MenuRepoLink* menuRepo(const QQuickItem* item) { return find<MenuRepoLink>(item, "menuRepo"); }

}  // namespace screen_tree

}  // namespace tavrin
