#include "app/hub_wiring.h"

#include "app/app_context.h"
#include "lan/lan_cloud.h"
#include "lan/lan_hub.h"
#include "lan/lan_room.h"
#include "lan/master_client.h"
#include "session/device_session.h"

namespace tavrin {

void CurrentHubClient::setBranch(const QString& branchKey, const QString& branchId) {
  if (auto* hub = registry_.runningHub()) hub->setBranchKey(branchKey);
  if (auto* client = registry_.currentClient()) client->setBranch(branchKey, branchId);
  // A standby's link to the acting hub refused for want of the key dials again at once, not at the next tick.
  if (auto* peer = registry_.peerLink()) peer->setBranch(branchKey, branchId);
}

bool MenuHubOverLan::markOnHub(const QString& itemId, bool off) {
  auto* hub = registry_.runningHub();
  return hub && hub->markSoldOut(itemId, off);
}

bool MenuHubOverLan::sendOnLink(const Json& message) {
  auto* link = registry_.currentClient();
  if (!link || !link->isOpen()) return false;
  link->send(message);
  return true;
}

HubWiring::HubWiring(AppContext& app, DeviceSession& session)
    : client(registry), menuRoute(registry) {
  // The registry's pairing check and device id are handed over by start-up once the session has loaded (read
  // here, before the load, the id would always be empty).
  cloud = std::make_unique<lan::LanCloudSenders>(
      app.http(), lan::LanCloudSenders::Settings{
                      [s = &session] { return s->config().writeBase(); },
                      [s = &session] {
                        lan::LanCloudSenders::Headers headers{{"content-type", "application/json"}};
                        if (auto token = s->fields().deviceToken) headers.append({"x-device-token", token->toUtf8()});
                        return headers;
                      },
                      [this](const QString& id) {
                        auto* hub = registry.runningHub();
                        return hub && hub->room() ? hub->room()->calloutOf(id) : QString();
                      }});
  session.attachHubClient(&client);
}

HubWiring::~HubWiring() = default;

}  // namespace tavrin
