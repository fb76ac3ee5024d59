// The makers of the live order feed and the menu of a role app that runs the feed.
#include "feed/feed_role.h"

#include "core/platform/dev_log.h"
#include "core/platform/tasks.h"
#include "services/menu_repo.h"
#include "session/device_session.h"

namespace tavrin {

namespace feed_role {

// The caller owns the bell and the links hold only a raw pointer to it, so `bell` must live as
// long as the feed uses it. Without a bell in the services, `bell` is left as it was.
std::unique_ptr<TerminalState> makeFeed(const FeedRoleServices& s, std::unique_ptr<AppBell>& bell) {
  FeedLinks links;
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
  // The hooks live in the feed and may be called after the repository is destroyed; the QPointer
  // is then null and they do nothing.
  QPointer<MenuRepo> menu(repo);
  // The menu is applied as a detached task, so the hook returns without waiting for it.
  feed.setHubMenuHook([menu, log](const Json& message) {
    if (menu)
      runDetached(menu->applyFromHub(message), log, QStringLiteral("menu"), QStringLiteral("a menu from the hub"));
  });
  feed.setHubGoneHook([menu] {
    if (menu) menu->hubGone();
  });
}

}  // namespace feed_role

}  // namespace tavrin
