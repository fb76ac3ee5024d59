/*
 * Follows the device session and keeps the shown role app, the system chrome, the kiosk lock and
 * printer sharing in step with it. Session notifications are gathered into one queued refresh,
 * which compares the session with what was last applied, redoes the chrome and the lock only where
 * needed, and then decides what to show. The decision replaces the role app when its key differs
 * and signals a change only if the view, the app or the unknown role changed.
 */
#include "shell/role_gate.h"

#include "core/platform/dev_log.h"
#include "session/device_session.h"
#include "shell/failure_hooks.h"

namespace tavrin {

namespace {
const QString kShell = QStringLiteral("shell");
}

// Where an effect is not supplied, the reference binds to the gate's own member. Those members are
// declared ahead of the references, so they already exist at this point.
RoleGate::RoleGate(DeviceSession& session, DevLog& log, const RoleAppFactory& factory, GateEffects effects,
                   QPointer<FailureHooks> hooks, QObject* parent)
    : QObject(parent),
      session_(session),
      log_(log),
      factory_(factory),
      lock_(effects.kioskLock ? *effects.kioskLock : ownLock_),
      sharing_(effects.printerSharing),
      chrome_(effects.chrome ? *effects.chrome : ownChrome_),
      hooks_(std::move(hooks)) {}

RoleGate::~RoleGate() { dropApp(); }

bool RoleGate::locked() const { return lock_.locked(); }

void RoleGate::start() {
  if (started_) return;
  started_ = true;
  applyChrome();
  runCaught(applyLock(), hooks_);
  applySharing();
  // Connected only after the first application of the effects, so a refresh finds the applied role
  // and lock setting already recorded.
  connect(&session_, &DeviceSession::changed, this, &RoleGate::scheduleRefresh);
  // Started: told once, with the first decision when it changed what is shown.
  if (!decide()) Q_EMIT shownChanged();
}

// Three notifications in one turn queue a single sessionChanged(), which then reads the session's
// latest values.
void RoleGate::scheduleRefresh() {
  if (refreshPending_) return;
  refreshPending_ = true;
  QMetaObject::invokeMethod(this, &RoleGate::sessionChanged, Qt::QueuedConnection);
}

void RoleGate::sessionChanged() {
  // Cleared before the work, so a change of the session made during this refresh queues another
  // one instead of being lost.
  refreshPending_ = false;
  try {
    applySharing();
    // Worked out before applyChrome(), which records the new role; compared afterwards, the roles
    // would be equal and the lock would miss the change.
    const bool roleChanged = !appliedRole_ || *appliedRole_ != session_.role();
    if (roleChanged) applyChrome();
    if (roleChanged || !appliedKioskLock_ || *appliedKioskLock_ != session_.kioskLock())
      runCaught(applyLock(), hooks_);
    decide();
  } catch (const std::exception& e) {
    // Nothing leaves the session's notification.
    if (hooks_) hooks_->escaped(QString::fromUtf8(e.what()));
  }
}

void RoleGate::applyChrome() {
  const QString role = session_.role();
  appliedRole_ = role;
  const bool fullScreen = session_.isPaired() && role_table::isFullScreenRole(role);
  if (role == QLatin1String("mobile-till")) {
    // Remembers that the gate itself asked for portrait, so that leaving "mobile-till" frees the
    // orientation once and other role changes leave it alone.
    portraitLocked_ = true;
    chrome_.portraitOnly();
  } else if (portraitLocked_) {
    portraitLocked_ = false;
    chrome_.allOrientations();
  }
  chrome_.setImmersive(fullScreen);
}

// The session is read and the setting recorded before the first wait, so a later refresh compares
// against this request even while the lock is still being worked on. A role that cannot be locked
// is released even with the setting on. The waits go through the scope, which closes before the
// gate's other members are destroyed.
QCoro::Task<> RoleGate::applyLock() {
  const bool lockable = session_.isPaired() && role_table::isFullScreenRole(session_.role());
  const bool wanted = session_.kioskLock();
  appliedKioskLock_ = wanted;
  KioskLockControl& lock = lock_;
  co_await scope_(lock.init());
  if (lockable && wanted) {
    co_await scope_(lock.engage());
  } else {
    co_await scope_(lock.release());
  }
  Q_EMIT lockChanged();
}

void RoleGate::applySharing() {
  if (sharing_) sharing_->apply(session_.sharePrinter());
}

void RoleGate::dropApp() {
  if (!app_) return;
  // The member is emptied first, so anything that asks the gate for its app while the old one
  // stops gets null.
  std::unique_ptr<RoleApp> old = std::move(app_);
  old->stop();
  log_.add(kShell, QStringLiteral("role app stopped"), old->key());
  // Its page may still read it until the new page has replaced it.
  old.release()->deleteLater();
}

// For example, a till running as pos_pos_false_client stays through any session change that keeps
// that key; becoming the hub makes it pos_pos_true_client, and the app is replaced.
bool RoleGate::decide() {
  const QString before = view_;
  QObject* appBefore = app_.get();
  const QString unknownBefore = unknownRole_;

  const RoleEntry* entry = session_.isPaired() ? role_table::find(session_.role()) : nullptr;
  if (session_.isPaired() && entry) {
    const QString key = role_table::keyFor(*entry, session_.isMaster(), session_.realtime());
    // A view of "broken" never passes this test, so a role app that failed to start is tried again
    // at the next refresh.
    if (!(app_ && app_->key() == key && view_ == QLatin1String("app"))) {
      dropApp();
      unknownRole_.clear();
      failure_.clear();
      try {
        app_ = factory_.make(session_, key, *entry);
        app_->start();
        view_ = QStringLiteral("app");
        log_.add(kShell, QStringLiteral("role app started"), key);
      } catch (const std::exception& e) {
        // Covers a failure in making as well as in starting: a half-started app is destroyed here
        // and the error text becomes the failure shown.
        app_.reset();
        view_ = QStringLiteral("broken");
        failure_ = QString::fromUtf8(e.what());
        if (hooks_) hooks_->escaped(failure_);
      }
    }
  } else if (session_.isPaired()) {
    dropApp();
    failure_.clear();
    view_ = QStringLiteral("unknown");
    unknownRole_ = session_.role();
  } else {
    dropApp();
    failure_.clear();
    unknownRole_.clear();
    view_ = QStringLiteral("unpaired");
  }
  // Comparing addresses is enough to notice a replaced app: the old one is deleted later, so the
  // new one cannot have been given its address.
  if (view_ == before && app_.get() == appBefore && unknownRole_ == unknownBefore) return false;
  Q_EMIT shownChanged();
  return true;
}

}  // namespace tavrin
