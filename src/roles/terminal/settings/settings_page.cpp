/*
 * Gathers the objects a settings page needs and attaches them to its context once. The setters and
 * componentComplete all call attachFromQml, which returns until the page is complete and both a
 * screen and a source of services are there, so QML may set the properties in any order. A page
 * opened from another settings page shares that page's services; otherwise they are gathered from
 * the running till.
 */
#include "roles/terminal/settings/settings_page.h"

#include "core/platform/dev_log.h"
#include "lan/lan_hub.h"
#include "payments/payment_gateway.h"
#include "roles/manager/manager_session.h"
#include "roles/terminal/settings/qml_settings_asks.h"
#include "roles/terminal/terminal_role_app.h"
#include "roles/terminal/till_sales.h"
#include "session/device_session.h"
#include "services/menu_repo.h"
#include "shell/customer_display.h"
#include "shell/shell.h"
#include "solin/mode/solin_backup.h"
#include "solin/screens/solin_link.h"
#include "solin/solin_session.h"
#include "ui/menu_arrange.h"
#include "ui/qml_services.h"
#include "ui/screen_links.h"
#include "ui/shared_elements.h"
#include "ui/till_customise.h"

#include <QQmlEngine>

namespace tavrin {

SettingsServicesPtr settingsServicesOf(TerminalRoleApp& app, QObject* shell, QQmlEngine& engine) {
  const FeedServices& feed = app.services().feed.feed;
  SharedElements& elements = qml_services::elementsOf(engine);
  // The references are fixed at construction. The rest is filled in here while the object can
  // still be changed, because callers receive it as a pointer to const.
  auto s = std::make_shared<SettingsServices>(app.session(), feed.http, feed.log, feed.prefs, feed.clock);
  s->manager = app.manager();
  s->feed = app.feed();
  s->tables = app.tables();
  s->menu = app.menu();
  s->menuLink = qobject_cast<MenuRepoLink*>(app.menuLinkObject());
  // With any other kind of payments object the gateway stays null, and the payments section then
  // reports no active reader.
  if (auto* slot = qobject_cast<RecoveringCardSlot*>(app.payments())) s->gateway = slot->gateway();
  if (SolinLink* link = SolinLink::of(&engine)) {
    s->solin = link->services().session;
    s->backup = link->services().backup;
  }
  if (auto* sh = qobject_cast<Shell*>(shell)) s->customerDisplay = sh->parts().customerDisplay;
  s->customise = elements.tillCustomise();
  s->arrange = elements.menuArrange();
  s->pins = &elements.staffPin();
  s->store = app.services().sales.store;
  s->lanAddress = [] { return lan::LanHub::lanAddress(); };
  s->build = app.build();
  return s;
}

SettingsPageState::SettingsPageState(QObject* parent) : QObject(parent) {}

// Defined here, where QmlSettingsAsks is a complete type; the header only declares it, and the
// unique_ptr needs the full type to delete it.
SettingsPageState::~SettingsPageState() = default;

void SettingsPageState::setApp(QObject* app) {
  app_ = app;
  attachFromQml();
}

void SettingsPageState::setShell(QObject* shell) {
  shell_ = shell;
  attachFromQml();
}

void SettingsPageState::setSettings(QObject* settings) {
  settings_ = settings;
  attachFromQml();
}

void SettingsPageState::setScreen(QQuickItem* screen) {
  screen_ = screen;
  attachFromQml();
}

void SettingsPageState::componentComplete() {
  complete_ = true;
  attachFromQml();
}

// Null until this page is attached, which a page borrowing from it takes as not ready yet.
SettingsServicesPtr SettingsPageState::services() const { return context_ ? context_->services() : nullptr; }

void SettingsPageState::attachFromQml() {
  // Once a context exists, later property changes end here, so they do not swap the services under
  // a page in use.
  if (!complete_ || context_ || !screen_) return;
  QQmlEngine* engine = qmlEngine(this);
  if (!engine) engine = qmlEngine(screen_);
  SettingsServicesPtr services;
  // A lending settings page takes precedence over the till, even when both are set.
  if (auto* page = qobject_cast<SettingsPageState*>(settings_.data())) {
    services = page->services();
  } else if (auto* till = qobject_cast<TerminalRoleApp*>(app_.data()); till && engine && till->running()) {
    services = settingsServicesOf(*till, shell_, *engine);
  }
  if (!services) return;
  // Owned by the page because the context keeps only a raw pointer to it.
  qmlAsks_ = std::make_unique<QmlSettingsAsks>(screen_.data(), &services->session);
  attach(std::move(services), qmlAsks_.get());
}

void SettingsPageState::attach(SettingsServicesPtr services, SettingsAsks* asks) {
  if (context_) return;
  context_ = new SettingsContext(std::move(services), asks, this);
  connect(context_, &SettingsContext::notice, this, &SettingsPageState::notice);
  // The subclass builds first, so that whatever reacts to attached finds its objects in place.
  onAttached();
  Q_EMIT attached();
}

}  // namespace tavrin
