/*
 * Builds a role app's order feed and menu, ties them together and takes them down again. Starting
 * makes the menu, then the feed, hooks the feed's hub messages to the menu, and only then loads
 * both, so no relayed menu can arrive before its hook is set. Stopping disposes both before
 * freeing either.
 */
#include "roles/terminal/feed_role_app.h"

#include "core/platform/dev_log.h"
#include "core/platform/preferences.h"
#include "core/platform/tasks.h"
#include "services/menu_repo.h"
#include "session/device_session.h"

namespace tavrin {

FeedRoleApp::FeedRoleApp(FeedRoleServices services, DeviceSession& session, QString key, RoleEntry entry,
                         QObject* parent)
    : PlaceholderRoleApp(session, std::move(key), std::move(entry), parent), s_(std::move(services)) {}

// After an earlier stop all three pointers are null, so this second run does nothing.
FeedRoleApp::~FeedRoleApp() { onStop(); }

QObject* FeedRoleApp::feedObject() const { return feed_.get(); }

void FeedRoleApp::onStart() {
  // A repeated start keeps the running feed; a stop clears `feed_`, so the next start builds
  // everything anew.
  if (feed_) return;
  DeviceSession& session = this->session();
  const QPointer<DevLog> log(&s_.feed.log);

  // The menu, which the shop hub may relay to this device.
  menu_ = feed_role::makeMenu(s_, session);
  feed_ = feed_role::makeFeed(s_, bell_);
  feed_role::routeHubMenu(*feed_, menu_.get(), log);
  runDetached(menu_->load(), log, QStringLiteral("menu"), QStringLiteral("loading the menu"));
  runDetached(feed_->load(session), log, QStringLiteral("order"), QStringLiteral("loading the order feed"));
}

void FeedRoleApp::onStop() {
  if (feed_) feed_->dispose();
  if (menu_) menu_->dispose();
  feed_.reset();
  menu_.reset();
  // The feed's links hold a plain pointer to this bell, so it must go after the feed.
  bell_.reset();
}

namespace feed_role {

std::unique_ptr<TerminalState> makeFeed(const FeedRoleServices& s, std::unique_ptr<AppBell>& bell) {
  FeedLinks links;
  // Without a bell service `bell` is left untouched; otherwise the caller owns the new bell and
  // must keep it as long as the feed.
  if (s.bell) {
    bell = std::make_unique<AppBell>(*s.bell);
    links.bell = bell.get();
  }
  links.events = s.events;
  links.agent = s.agent;
  links.lan = s.lan;
  links.hubHost = s.hubHost;
  auto feed = std::make_unique<TerminalState>(s.feed, links, s.options);
  feed->setPrinters(&s.printers);
  return feed;
}

std::unique_ptr<MenuRepo> makeMenu(const FeedRoleServices& s, DeviceSession& session) {
  return std::make_unique<MenuRepo>(
      MenuRepoServices{session, s.menuCache, s.feed.prefs, s.feed.log, s.feed.http, s.pictures, s.menuHub});
}

void routeHubMenu(TerminalState& feed, MenuRepo* repo, QPointer<DevLog> log) {
  // The feed keeps these hooks, so they hold the menu weakly and do nothing once it is gone.
  QPointer<MenuRepo> menu(repo);
  feed.setHubMenuHook([menu, log](const Json& message) {
    if (menu)
      runDetached(menu->applyFromHub(message), log, QStringLiteral("menu"), QStringLiteral("a menu from the hub"));
  });
  feed.setHubGoneHook([menu] {
    if (menu) menu->hubGone();
  });
}

}  // namespace feed_role

void registerFeedRoleApps(RoleAppFactory& factory, std::function<FeedRoleServices(DeviceSession&)> services) {
  // Holds `services` by value, because the maker is called after this function has returned.
  auto maker = [services](DeviceSession& session, const QString& key,
                          const RoleEntry& entry) -> std::unique_ptr<RoleApp> {
    return std::make_unique<FeedRoleApp>(services(session), session, key, entry);
  };
  factory.set(QStringLiteral("KdsRoleApp"), maker);
}

}  // namespace tavrin
