#pragma once
// What a role app that runs the live order feed hands its feed and its menu (the till and the kitchen display), and
// the makers of both.

#include "feed/feed_links.h"
#include "feed/terminal_state.h"

#include <QPointer>

#include <memory>

namespace tavrin {

class MenuCacheStore;
class MenuHubRoute;
class MenuRepo;
class PicturePrefetch;

// What the role app hands its feed and its menu; all of it belongs to the application and outlives the role app.
struct FeedRoleServices {
  FeedServices feed;
  StationPrinters& printers;
  MenuCacheStore& menuCache;
  PicturePrefetch* pictures = nullptr;
  MenuHubRoute* menuHub = nullptr;
  Bell* bell = nullptr;
  EventStreamMaker events{};
  DeviceAgent* agent = nullptr;
  lan::LanRegistry* lan = nullptr;
  FeedHubHost hubHost{};  // what a hub this device hosts needs
  FeedOptions options = {};
};

namespace feed_role {

// The role's live order feed over `services`, with its links (the bell made into `bell`) and printers; not loaded.
std::unique_ptr<TerminalState> makeFeed(const FeedRoleServices& services, std::unique_ptr<AppBell>& bell);
// The role's menu repository over `services`; not loaded.
std::unique_ptr<MenuRepo> makeMenu(const FeedRoleServices& services, DeviceSession& session);
// A menu the hub relays goes to `menu`, and so does the hub's going.
void routeHubMenu(TerminalState& feed, MenuRepo* menu, QPointer<DevLog> log);

}  // namespace feed_role

}  // namespace tavrin
