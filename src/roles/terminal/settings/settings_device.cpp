/*
 * Answers the rows about this device by reading the session, the menu and the screen's context on
 * each call, so it keeps no copies that could go stale. The actions start coroutines through run
 * with a label. Copying the book and refreshing the menu each hold a busy flag, and changed is
 * emitted when it is set and again when it is cleared, so the row follows it.
 */
#include "roles/terminal/settings/settings_device.h"

#include "core/platform/dev_log.h"
#include "core/storage/local_store.h"
#include "feed/terminal_state.h"
#include "payments/payment_gateway.h"
#include "roles/manager/manager_session.h"
#include "roles/terminal/settings/settings_rules.h"
#include "services/menu_repo.h"
#include "session/device_session.h"
#include "shell/customer_display.h"
#include "solin/solin_session.h"
#include "tables/tables_state.h"
#include "ui/menu_arrange.h"
#include "ui/till_customise.h"

#include <QFuture>
#include <QtConcurrent/QtConcurrentRun>

namespace tavrin {

SettingsDevice::SettingsDevice(SettingsContext& context, QObject* parent) : SettingsSection(context, parent) {
  follow(&s().session);
  follow(s().manager);
  follow(s().menu);
  // The address lives in the context and not in one of the followed objects, so its own signal has
  // to refresh the row.
  connect(&ctx_, &SettingsContext::lanAddressChanged, this, &SettingsSection::changed);
}

QString SettingsDevice::name() const { return settings_rules::orDash(s().session.deviceName()); }
QString SettingsDevice::job() const { return settings_rules::orDash(s().session.role()); }
QString SettingsDevice::branch() const { return settings_rules::orDash(s().session.branchName()); }
// Not passed through orDash like the rows above: a dash would keep on screen a row that an empty
// string hides.
QString SettingsDevice::station() const { return s().session.station(); }
QString SettingsDevice::runsTheRoom() const { return settings_rules::runsTheRoom(s().session.realtime()); }
QString SettingsDevice::address() const { return ctx_.lanAddress().value_or(QString()); }
bool SettingsDevice::menuOffline() const { return s().menu && s().menu->offline(); }
// Busy has two sources: a refresh started here and a load the menu repository is running itself.
bool SettingsDevice::menuBusy() const { return refreshing_ || (s().menu && s().menu->loading()); }

void SettingsDevice::copyAddress() {
  if (ctx_.lanAddress()) ctx_.copy(QStringLiteral("Address"), *ctx_.lanAddress());
}

void SettingsDevice::openManagerMode() {
  SettingsAsks* asks = ctx_.asks();
  if (!asks) return;
  run(asks->managerMode(), QStringLiteral("manager mode"));
}

namespace {

// A copy of the book written on a worker: where it went, or why it could not be written.
struct BookCopy {
  QString target;
  // Empty means the copy succeeded, so a failure must not be left without a text.
  QString failure;
};

// Both paths are moved into the task, so the worker has strings of its own and does not touch the
// section. A standard exception becomes a text in the result, which the caller tests instead of
// catching.
QFuture<BookCopy> copyOnWorker(QString path, QString target) {
  return QtConcurrent::run([path = std::move(path), target = std::move(target)] {
    BookCopy out{target, {}};
    try {
      LocalStore::copyBook(path, target);
    } catch (const std::exception& e) {
      out.failure = QString::fromUtf8(e.what());
      // An exception with an empty what() would otherwise read as a success in copyBookNow.
      if (out.failure.isEmpty()) out.failure = QStringLiteral("the copy failed");
    }
    return out;
  });
}

const QString kNowhere = QStringLiteral("This device has nowhere to write it.");

}  // namespace

void SettingsDevice::copyBook() { run(copyBookNow(), QStringLiteral("copying the book")); }

QCoro::Task<> SettingsDevice::copyBookNow() {
  // The flag is tested here and set before the first co_await, so a second tap during a copy ends
  // without starting another.
  if (copying_) co_return;
  LocalStore* store = s().store;
  std::optional<QString> target;
  if (store) target = store->bookCopyPath();
  if (!target) {
    ctx_.say(kNowhere, kBookNoticeMs);
    co_return;
  }
  // The whole database is copied: on a worker, through a connection of its own, while the till goes on.
  copying_ = true;
  Q_EMIT changed();
  QFuture<BookCopy> copying = copyOnWorker(store->path(), *target);
  const BookCopy done = co_await scope_(copying);
  copying_ = false;
  Q_EMIT changed();
  if (!done.failure.isEmpty()) {
    // The log gets the actual reason, while the screen shows the same sentence as when there is no
    // target path.
    s().log.add(QStringLiteral("app"), QStringLiteral("The device database could not be exported."), done.failure,
                LogLevel::warn);
    ctx_.say(kNowhere, kBookNoticeMs);
    co_return;
  }
  ctx_.say(QStringLiteral("Copied to ") + done.target, kBookNoticeMs);
}

void SettingsDevice::handBack() {
  run(handBackNow(), QStringLiteral("hand the device back"));
}

QCoro::Task<> SettingsDevice::handBackNow() {
  SettingsAsks* asks = ctx_.asks();
  if (!asks) co_return;
  // The answer of confirmUnpair is dropped because true reports an unpairing that has already
  // happened.
  if (ctx_.managerSignedIn())
    co_await asks->confirmUnpair();
  else
    co_await asks->managerSignIn();
}

void SettingsDevice::updateMenu() {
  run(updateMenuNow(), QStringLiteral("menu update"));
}

QCoro::Task<> SettingsDevice::updateMenuNow() {
  // The menu belongs to the till and may go during the refresh, so it is held weakly and tested
  // again before offline() is read.
  QPointer<MenuRepo> menu = s().menu;
  if (!menu || menuBusy()) co_return;
  refreshing_ = true;
  Q_EMIT changed();
  co_await scope_(menu->forceRefresh());
  refreshing_ = false;
  Q_EMIT changed();
  const bool offline = menu && menu->offline();
  ctx_.say(offline ? QStringLiteral("Offline — using saved menu") : QStringLiteral("Menu updated"), kMenuNoticeMs);
}

}  // namespace tavrin
