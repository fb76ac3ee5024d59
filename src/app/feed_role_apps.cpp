/*
 * Runs an order feed and its menu for as long as a role app is started, under two role kinds that
 * share one class. Starting builds the menu, then the optional bell, then the feed, and ties hub
 * menu messages from the feed back to the menu before either begins to load. Stopping disposes of
 * both and frees them in reverse order, because the feed is given a raw pointer to the bell.
 */
#include "app/feed_role_apps.h"

#include "app/app_context.h"
#include "app/hub_wiring.h"
#include "core/platform/dev_log.h"
#include "core/ui/shared_elements.h"
#include "net/zone_client.h"
#include "roles/terminal/feed/feed_links.h"
#include "roles/terminal/feed/terminal_state.h"
#include "services/cloud_events.h"
#include "services/detached.h"
#include "services/menu_repo.h"
#include "services/picture_files.h"
#include "session/device_session.h"

namespace tavrin {

FeedRoleApp::FeedRoleApp(AppContext& app, DeviceSession& session, QString key, RoleEntry entry, QObject* parent)
    : PlaceholderRoleApp(session, std::move(key), std::move(entry), parent), app_(app) {}

// Covers an app destroyed while still running; after an earlier stop the pointers are null and
// this does nothing.
FeedRoleApp::~FeedRoleApp() { onStop(); }

QObject* FeedRoleApp::feedObject() const { return feed_.get(); }

void FeedRoleApp::onStart() {
  // A repeated start keeps the running feed; after a stop the pointer is null, so a new start
  // builds everything again.
  if (feed_) return;
  AppContext& app = app_;
  DeviceSession& s = session();
  const QPointer<DevLog> log(&app.log());

  // The menu, which the shop hub may relay to this device.
  menu_ = std::make_unique<MenuRepo>(MenuRepoServices{s, app.menuCache(), app.prefs(), app.log(), app.http(),
                                                      &app.pictureFiles(), app.menuHubRoute()});

  FeedLinks links;
  if (Bell* bell = app.elements().bell()) {
    bell_ = std::make_unique<AppBell>(*bell);
    links.bell = bell_.get();
  }
  // The address is read from the session at each call, and is an empty string once the session is
  // gone.
  links.events = [&app, session = QPointer<DeviceSession>(&s)](EventCallback onEvent, ConnectionCallback onConnection) {
    return std::make_unique<CloudEvents>(
        app.zone(), app.log(), [session] { return session ? session->config().apiBase() : QString(); },
        std::move(onEvent), std::move(onConnection));
  };
  links.agent = &app.agent();
  if (app.hub()) links.lan = &app.hub()->registry;

  feed_ = std::make_unique<TerminalState>(FeedServices{app.prefs(), app.log(), app.clock(), app.http(), app.printed(),
                                                       app.feedMemory(), app.channels(), app.printerSettings(),
                                                       app.starPrinting(), app.hubTicket(), app.printTemplates(),
                                                       app.brand()},
                                          links);
  feed_->setPrinters(&app.printers());
  // The hooks hold the menu weakly, so a call after the menu is destroyed does nothing.
  QPointer<MenuRepo> menu(menu_.get());
  feed_->setHubMenuHook([menu, log](const Json& message) {
    if (menu) runDetached(menu->applyFromHub(message), log, QStringLiteral("menu"), QStringLiteral("a menu from the hub"));
  });
  feed_->setHubGoneHook([menu] {
    if (menu) menu->hubGone();
  });
  runDetached(menu_->load(), log, QStringLiteral("menu"), QStringLiteral("loading the menu"));
  runDetached(feed_->load(s), log, QStringLiteral("order"), QStringLiteral("loading the order feed"));
}

void FeedRoleApp::onStop() {
  // Both are disposed of before either is destroyed, while the objects they use still exist.
  if (feed_) feed_->dispose();
  if (menu_) menu_->dispose();
  feed_.reset();
  menu_.reset();
  bell_.reset();
}

void registerFeedRoleApps(RoleAppFactory& factory, AppContext& app) {
  // Keeps a reference to the application context, which must outlive the factory's use of this
  // maker.
  auto maker = [&app](DeviceSession& session, const QString& key, const RoleEntry& entry) -> std::unique_ptr<RoleApp> {
    return std::make_unique<FeedRoleApp>(app, session, key, entry);
  };
  factory.set(QStringLiteral("TerminalRoleApp"), maker);
  factory.set(QStringLiteral("KdsRoleApp"), maker);
}

}  // namespace tavrin
