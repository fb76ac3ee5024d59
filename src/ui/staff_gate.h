#pragma once
// Proving who someone is: the PIN sheet (`askStaffPin`), manager approval (`askManager`, `managerOnShift`) and
// shift sign-in and sign-out (`signInShift`, `signOutShift`). Each takes the calling screen's item: the sheets
// open over its window, the till's table store and the menu repository are found in its screen tree, and when it
// goes while a sheet is open the answer is "nothing".
//
// A manager approval that is dismissed, refused or whose screen went is false, so the guarded action stays undone.
// QML reaches all of this through the `Staff` singleton.

#include "core/domain/menu.h"
#include "ui/qml_answer.h"

#include <QJSValue>
#include <QObject>
#include <QQuickItem>
#include <QVariant>
#include <QPointer>
#include <QVariant>
#include <functional>
#include <optional>
#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

class QQmlEngine;
class QJSEngine;

namespace tavrin {

class SharedElements;

namespace staff_gate {

// Opens the PIN sheet for `member`; true when they verified (or changed) their PIN, none when the sheet was
// dismissed or the screen went.
QCoro::Task<std::optional<bool>> askStaffPin(SharedElements& elements, QPointer<QQuickItem> caller,
                                             QString deviceToken, int digits, StaffMember member,
                                             std::function<void(const QString&)> onNewHash, bool change = false,
                                             std::function<void(const QString&)> onVerified = {});
// True when a manager approved.
QCoro::Task<bool> askManager(SharedElements& elements, QPointer<QQuickItem> caller, QString title,
                             bool always = false);
bool managerOnShift(SharedElements& elements, QQuickItem* caller);
// The current staff name of the caller's table store, or "".
QString onShiftName(QQuickItem* caller);
// The name of the member who signed in, or none.
QCoro::Task<std::optional<QString>> signInShift(SharedElements& elements, QPointer<QQuickItem> caller);
QCoro::Task<> signOutShift(SharedElements& elements, QPointer<QQuickItem> caller);
// Manager mode, as Settings › This till › Manager mode opens it: a manager's approval ("Manager tools"), then the
// manager console over the caller's screen until it closes.
inline constexpr const char* kManagerTools = "Manager tools";
QCoro::Task<> openManagerMode(SharedElements& elements, QPointer<QQuickItem> caller);

}  // namespace staff_gate

// For screens: `Staff.askManager(item, "Who is opening Report?", false).then(ok => ...)`.
// A member is a plain object with "_id", "name", "role" and, when set, "pinHash".
class StaffQml : public QObject {
  Q_OBJECT
  QML_NAMED_ELEMENT(Staff)
  QML_SINGLETON

 public:
  StaffQml(SharedElements& elements, QQmlEngine* engine, QObject* parent = nullptr);
  static StaffQml* create(QQmlEngine* engine, QJSEngine*);

  Q_INVOKABLE bool isBoss(const QVariant& member) const;
  Q_INVOKABLE int digitsFor(const QVariant& member) const;
  Q_INVOKABLE bool isDefault(const QVariant& member) const;

  // Options: "digits" (default the member's), "change" (false), "onNewHash" and "onVerified" (functions).
  // Resolves with true, or undefined when dismissed.
  Q_INVOKABLE QmlAnswer* askStaffPin(QQuickItem* caller, const QVariant& member,
                                         const QVariantMap& options = {});
  // Resolves with true or false.
  Q_INVOKABLE QmlAnswer* askManager(QQuickItem* caller, const QString& title, bool always = false);
  Q_INVOKABLE bool managerOnShift(QQuickItem* caller);
  // Resolves with the name, or undefined.
  Q_INVOKABLE QmlAnswer* signInShift(QQuickItem* caller);
  Q_INVOKABLE QmlAnswer* signOutShift(QQuickItem* caller);
  // The manager sign-in over the caller's screen; resolves with whether a manager is signed in afterwards.
  Q_INVOKABLE QmlAnswer* signInManager(QQuickItem* caller, const QString& title, const QString& subtitle);
  // The manager console over the caller's screen; resolves when it closes.
  Q_INVOKABLE QmlAnswer* openManagerConsole(QQuickItem* caller);
  // Manager mode (`staff_gate::openManagerMode`); resolves when the console closes or the approval was refused.
  Q_INVOKABLE QmlAnswer* openManagerMode(QQuickItem* caller);

 private:
  SharedElements& elements_;
  QQmlEngine* engine_;
};

}  // namespace tavrin
