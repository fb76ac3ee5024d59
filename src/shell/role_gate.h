#pragma once
// The role gate: turns the device session into what is on screen and keeps three device-wide effects in step
// with it.
//
// What is shown: the role app of the device's role when the device is paired (a known role), the unknown-role page
// for a role this build does not know, and the unpaired frame otherwise. A role app stays for as long as its key
// stays the same; when the key changes (role, hub flag, realtime mode), on unpairing or on an unknown role, the
// running role app is stopped and dropped, and a new one, with new state objects, takes its place. Exactly one of
// the three is shown at any moment.
//
// The effects: the system chrome (full screen and orientation) when the role changes, the kiosk screen lock when
// the role or the lock setting changes, and printer sharing at every change of the session.
//
// One gate lives for the whole process; `start()` is called when the root first shows it (the device session
// has loaded by then), and from then on it follows the session's change notifications. Like a rebuild of the
// screen, the gate acts on the next turn of the event loop after a notification, once for all the notifications
// of that turn: a role app is never made or dropped in the middle of one of the session's own operations.

#include "core/platform/task_scope.h"
#include "shell/launch_links.h"
#include "shell/role_app.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <memory>
#include <optional>

namespace tavrin {

class DevLog;
class DeviceSession;
class FailureHooks;

struct GateEffects {
  KioskLockControl* kioskLock = nullptr;  // none: this platform's (never locks)
  PrinterSharing* printerSharing = nullptr;
  SystemChrome* chrome = nullptr;  // none: the desktop's (requests remembered only)
};

class RoleGate : public QObject {
  Q_OBJECT
  // "unpaired", "unknown", "app" or "broken" (a role app that could not be made).
  Q_PROPERTY(QString view READ view NOTIFY shownChanged)
  Q_PROPERTY(QObject* app READ appObject NOTIFY shownChanged)
  Q_PROPERTY(QString key READ key NOTIFY shownChanged)
  Q_PROPERTY(QString unknownRole READ unknownRole NOTIFY shownChanged)
  Q_PROPERTY(QString failure READ failure NOTIFY shownChanged)
  Q_PROPERTY(bool locked READ locked NOTIFY lockChanged)
  Q_PROPERTY(QUrl unpairedPage READ unpairedPage CONSTANT)
  Q_PROPERTY(QUrl unknownPage READ unknownPage CONSTANT)
  Q_PROPERTY(bool started READ started NOTIFY shownChanged)

 public:
  static constexpr const char* kUnpairedPage = "qrc:/Tavrin/Screens/UnpairedFrame.qml";
  static constexpr const char* kUnknownPage = "qrc:/Tavrin/Screens/UnknownRolePage.qml";

  RoleGate(DeviceSession& session, DevLog& log, const RoleAppFactory& factory, GateEffects effects = {},
           QPointer<FailureHooks> hooks = {}, QObject* parent = nullptr);
  ~RoleGate() override;

  // The gate's first showing: applies the chrome, starts applying the lock and printer sharing, decides what is
  // shown, and follows the session from then on. Later calls do nothing.
  Q_INVOKABLE void start();
  bool started() const { return started_; }

  const QString& view() const { return view_; }
  RoleApp* app() const { return app_.get(); }
  QObject* appObject() const { return app_.get(); }
  QString key() const { return app_ ? app_->key() : QString(); }
  const QString& unknownRole() const { return unknownRole_; }
  const QString& failure() const { return failure_; }
  bool locked() const;
  QUrl unpairedPage() const { return QUrl(QString::fromLatin1(kUnpairedPage)); }
  QUrl unknownPage() const { return QUrl(QString::fromLatin1(kUnknownPage)); }

  // The gate's own record of what it applied.
  const std::optional<QString>& appliedRole() const { return appliedRole_; }
  bool portraitLocked() const { return portraitLocked_; }
  const std::optional<bool>& appliedKioskLock() const { return appliedKioskLock_; }

 Q_SIGNALS:
  void shownChanged();
  void lockChanged();

 private:
  // A notification of the session: the gate acts on the next turn of the event loop.
  void scheduleRefresh();
  void sessionChanged();
  void applyChrome();
  QCoro::Task<> applyLock();
  void applySharing();
  // True when it changed what is shown (and said so).
  bool decide();
  // Stops and drops the running role app (none: nothing).
  void dropApp();

  DeviceSession& session_;
  DevLog& log_;
  const RoleAppFactory& factory_;
  KioskLockControl ownLock_;
  SystemChrome ownChrome_;
  KioskLockControl& lock_;
  PrinterSharing* sharing_;
  SystemChrome& chrome_;
  QPointer<FailureHooks> hooks_;

  bool started_ = false;
  bool refreshPending_ = false;
  QString view_ = QStringLiteral("unpaired");
  std::unique_ptr<RoleApp> app_;
  QString unknownRole_;
  QString failure_;
  std::optional<QString> appliedRole_;
  bool portraitLocked_ = false;
  std::optional<bool> appliedKioskLock_;
  // What its tasks wait through; the last member, so that it closes before the others go.
  TaskScope scope_;
};

}  // namespace tavrin
