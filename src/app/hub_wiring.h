#pragma once
// The shop hub inside the application: the process-wide registry of the hub links and the hub this till runs,
// the branch keys handed to the current link, the till's item switches, and the senders through which a hub that
// a till's live order feed hosts reaches the cloud (they outlive every feed, so a delivery under way when a role
// app ends finishes safely).

#include "lan/lan_session.h"
#include "services/menu_hub_route.h"
#include "session/session_links.h"

#include <QPointer>
#include <memory>

namespace tavrin {

class AppContext;
class DeviceSession;

namespace lan {
class LanCloudSenders;
}  // namespace lan

// Hands a new branch key to the hub this till runs and to whichever hub link runs now.
class CurrentHubClient : public HubClientLink {
 public:
  explicit CurrentHubClient(lan::LanRegistry& registry) : registry_(registry) {}
  void setBranch(const QString& branchKey, const QString& branchId) override;

 private:
  lan::LanRegistry& registry_;
};

// The till's item switches as the menu repository hands them to the hub: to the hub this till runs, else over the
// connected hub link.
class MenuHubOverLan : public MenuHubRoute {
 public:
  explicit MenuHubOverLan(lan::LanRegistry& registry) : registry_(registry) {}
  bool markOnHub(const QString& itemId, bool off) override;
  bool sendOnLink(const Json& message) override;

 private:
  lan::LanRegistry& registry_;
};

// Everything of the hub that the application keeps for its whole run.
struct HubWiring {
  HubWiring(AppContext& app, DeviceSession& session);
  ~HubWiring();

  lan::LanRegistry registry;
  CurrentHubClient client;
  MenuHubOverLan menuRoute;
  std::unique_ptr<lan::LanCloudSenders> cloud;
};

}  // namespace tavrin
