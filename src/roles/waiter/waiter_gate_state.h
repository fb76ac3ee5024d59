#pragma once
// Who is serving: the waiter app's first screen shows the home at once when the shop does not ask staff to sign
// in, or while someone is serving; otherwise the picker of the menu's staff list. A tap on a member asks for their
// PIN; once the sheet says yes (and the gate is still here) the member becomes the one serving. An answer that
// comes after the gate has gone changes nothing.

#include "core/domain/menu.h"
#include "core/platform/task_scope.h"

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

namespace tavrin {

class DeviceSession;
class DevLog;
class TablesState;

class WaiterGateState : public QObject {
  Q_OBJECT
  QML_ANONYMOUS
  Q_PROPERTY(bool showHome READ showHome NOTIFY gateChanged)
  Q_PROPERTY(QVariantList staff READ staff NOTIFY gateChanged)
  Q_PROPERTY(bool rosterEmpty READ rosterEmpty NOTIFY gateChanged)
  Q_PROPERTY(bool asking READ asking NOTIFY gateChanged)

 public:
  // Asks `member` for their PIN over `screen`: true when it was proved, none when dismissed or the screen went.
  using AskPin = std::function<QCoro::Task<std::optional<bool>>(QPointer<QQuickItem> screen, StaffMember member)>;

  // The menu's staff list, read again whenever `menu` (a change-notifying object) tells of a change.
  using Roster = std::function<QList<StaffMember>()>;

  WaiterGateState(DeviceSession* session, TablesState* tables, QObject* menu, Roster roster, DevLog& log,
                  AskPin askPin, QObject* parent = nullptr);
  ~WaiterGateState() override;

  bool showHome() const;
  // [{name, role, badge}] in the list's order; the badge is the name's first character upper-cased, "?" for none.
  QVariantList staff() const;
  bool rosterEmpty() const;
  bool asking() const { return asking_; }
  const QList<StaffMember>& members() const { return members_; }

  // The picker's screen, over which the PIN sheet opens.
  Q_INVOKABLE void setScreen(QQuickItem* screen) { screen_ = screen; }
  Q_INVOKABLE void pick(int row);
  void dispose();
  // The staff list read again.
  Q_INVOKABLE void follow();

  static QString badgeOf(const QString& name);

 Q_SIGNALS:
  void gateChanged();

 private:
  QCoro::Task<> askFor(StaffMember member);

  QPointer<DeviceSession> session_;
  QPointer<TablesState> tables_;
  QPointer<QObject> menu_;
  Roster roster_;
  DevLog& log_;
  AskPin askPin_;
  QPointer<QQuickItem> screen_;
  QList<StaffMember> members_;
  bool asking_ = false;
  TaskScope scope_;
};

}  // namespace tavrin
