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

namespace tavrin {

SettingsDevice::SettingsDevice(SettingsContext& context, QObject* parent) : SettingsSection(context, parent) {
  follow(&s().session);
  follow(s().manager);
  follow(s().menu);
  connect(&ctx_, &SettingsContext::lanAddressChanged, this, &SettingsSection::changed);
}

QString SettingsDevice::name() const { return settings_rules::orDash(s().session.deviceName()); }
QString SettingsDevice::job() const { return settings_rules::orDash(s().session.role()); }
QString SettingsDevice::branch() const { return settings_rules::orDash(s().session.branchName()); }
QString SettingsDevice::station() const { return s().session.station(); }
QString SettingsDevice::runsTheRoom() const { return settings_rules::runsTheRoom(s().session.realtime()); }
QString SettingsDevice::address() const { return ctx_.lanAddress().value_or(QString()); }
bool SettingsDevice::menuOffline() const { return s().menu && s().menu->offline(); }
bool SettingsDevice::menuBusy() const { return refreshing_ || (s().menu && s().menu->loading()); }

void SettingsDevice::copyAddress() {
  if (ctx_.lanAddress()) ctx_.copy(QStringLiteral("Address"), *ctx_.lanAddress());
}

void SettingsDevice::openManagerMode() {
  SettingsAsks* asks = ctx_.asks();
  if (!asks) return;
  run(asks->managerMode(), QStringLiteral("manager mode"));
}

void SettingsDevice::copyBook() {
  const std::optional<QString> path = s().store ? s().store->exportBook() : std::nullopt;
  ctx_.say(path ? QStringLiteral("Copied to ") + *path : QStringLiteral("This device has nowhere to write it."),
           kBookNoticeMs);
}

void SettingsDevice::handBack() {
  run(handBackNow(), QStringLiteral("hand the device back"));
}

QCoro::Task<> SettingsDevice::handBackNow() {
  SettingsAsks* asks = ctx_.asks();
  if (!asks) co_return;
  if (ctx_.managerSignedIn())
    co_await asks->confirmUnpair();
  else
    co_await asks->managerSignIn();
}

void SettingsDevice::updateMenu() {
  run(updateMenuNow(), QStringLiteral("menu update"));
}

QCoro::Task<> SettingsDevice::updateMenuNow() {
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
