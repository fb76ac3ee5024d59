#pragma once
// The kitchen display as far as it is built: it runs the live order feed (and the menu that the shop hub may
// relay to it) from the moment the role gate starts it until the gate replaces it, and shows the role's
// placeholder page until its screens are built. The feed prints kitchen tickets from the hub's and the cloud's
// orders, rings for new ones, and takes the back office's print jobs. `FeedRoleServices` is what the till's role
// app takes for its feed and menu too.

#include "roles/terminal/feed/feed_links.h"
#include "roles/terminal/feed/terminal_state.h"
#include "shell/role_app.h"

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

class FeedRoleApp : public PlaceholderRoleApp {
  Q_OBJECT
  Q_PROPERTY(QObject* feed READ feedObject CONSTANT)

 public:
  FeedRoleApp(FeedRoleServices services, DeviceSession& session, QString key, RoleEntry entry,
              QObject* parent = nullptr);
  ~FeedRoleApp() override;

  TerminalState* feed() const { return feed_.get(); }
  QObject* feedObject() const;
  MenuRepo* menu() const { return menu_.get(); }

 protected:
  void onStart() override;
  void onStop() override;

 private:
  FeedRoleServices s_;
  std::unique_ptr<AppBell> bell_;
  std::unique_ptr<MenuRepo> menu_;
  std::unique_ptr<TerminalState> feed_;
};

// Registers the kitchen display ("KdsRoleApp") with the role gate's factory; `services` gives what each new role
// app gets (the session's addresses are read at each call).
void registerFeedRoleApps(RoleAppFactory& factory, std::function<FeedRoleServices(DeviceSession&)> services);

}  // namespace tavrin
