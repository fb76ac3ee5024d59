#include "app/hub_wiring.h"

#include "app/app_context.h"
#include "lan/lan_cloud.h"
#include "lan/lan_hosting.h"
#include "lan/lan_hub.h"
#include "lan/lan_room.h"
#include "lan/master_client.h"
#include "printing/receipt_printer.h"
#include "printing/station_printers.h"
#include "session/device_session.h"

namespace tavrin {

SessionForLan::SessionForLan(DeviceSession& session, QObject* parent) : lan::LanSession(parent), session_(session) {
  connect(&session_, &DeviceSession::changed, this, &lan::LanSession::changed);
}

QString SessionForLan::branchName() const { return session_.fields().branchName; }
QString SessionForLan::branchId() const { return session_.fields().branchSubdomain; }
QString SessionForLan::branchKey() const { return session_.fields().branchKey; }
QString SessionForLan::deviceId() const { return session_.fields().deviceId; }
QString SessionForLan::deviceName() const { return session_.fields().deviceName; }
QString SessionForLan::role() const { return session_.fields().role; }
QString SessionForLan::station() const { return session_.fields().station; }
bool SessionForLan::hostsHub() const { return session_.isPaired() && session_.shouldHostMaster(); }
bool SessionForLan::mayDial() const { return session_.isPaired() && !session_.isSolin(); }
std::optional<QString> SessionForLan::masterUrl() const { return session_.masterUrl(); }
std::optional<QString> SessionForLan::standbyUrl() const { return session_.standbyUrl(); }

void CurrentHubClient::setBranch(const QString& branchKey, const QString& branchId) {
  if (auto* client = registry_.currentClient()) client->setBranch(branchKey, branchId);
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

namespace {

// The hub prints its own kitchen tickets on the shop's network printers.
std::vector<lan_printer::StationPrinter> networkPrinters(const StationPrinters& printers) {
  std::vector<lan_printer::StationPrinter> out;
  for (const auto& p : printers.printers()) {
    if (p.local() || p.integrated() || p.host().trimmed().isEmpty()) continue;
    lan_printer::StationPrinter hubPrinter{p.host(), p.port(), {}};
    for (const QString& role : p.roles()) hubPrinter.stations.insert(role);
    out.push_back(std::move(hubPrinter));
  }
  return out;
}

}  // namespace

HubWiring::HubWiring(AppContext& app, DeviceSession& session)
    : sessionView(session), client(registry), menuRoute(registry) {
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
  lan::LanHosting::Setup setup;
  setup.storeDirectory = app.paths().supportFile(QStringLiteral("room"));
  setup.ownRoll = [roll = &app.receiptPrinter()](QByteArray bytes) { return roll->printRaw(std::move(bytes)); };
  setup.printers = [printers = &app.printers()] { return networkPrinters(*printers); };
  hosting = std::make_unique<lan::LanHosting>(sessionView, registry, app.log(), app.clock(), *cloud, std::move(setup));
  session.attachHubClient(&client);
}

HubWiring::~HubWiring() = default;

}  // namespace tavrin
