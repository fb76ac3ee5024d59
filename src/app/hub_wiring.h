#pragma once
// The shop hub inside the application: the device session as the hub and its links read it, and the hosting that
// runs the hub on the till the session says hosts it.

#include "lan/lan_session.h"
#include "session/session_links.h"

#include <QPointer>
#include <memory>

namespace tavrin {

class AppContext;
class DeviceSession;

namespace lan {
class LanCloudSenders;
class LanHosting;
}  // namespace lan

// The device session's values for the hub; says `changed` whenever the session does.
class SessionForLan : public lan::LanSession {
  Q_OBJECT

 public:
  explicit SessionForLan(DeviceSession& session, QObject* parent = nullptr);
  QString branchName() const override;
  QString branchId() const override;
  QString branchKey() const override;
  QString deviceId() const override;
  QString deviceName() const override;
  QString role() const override;
  QString station() const override;
  bool hostsHub() const override;
  bool mayDial() const override;
  std::optional<QString> masterUrl() const override;
  std::optional<QString> standbyUrl() const override;

 private:
  DeviceSession& session_;
};

// Hands a new branch key to whichever hub link runs now.
class CurrentHubClient : public HubClientLink {
 public:
  explicit CurrentHubClient(lan::LanRegistry& registry) : registry_(registry) {}
  void setBranch(const QString& branchKey, const QString& branchId) override;

 private:
  lan::LanRegistry& registry_;
};

// Everything of the hub that the application keeps for its whole run.
struct HubWiring {
  HubWiring(AppContext& app, DeviceSession& session);
  ~HubWiring();

  lan::LanRegistry registry;
  SessionForLan sessionView;
  CurrentHubClient client;
  std::unique_ptr<lan::LanCloudSenders> cloud;
  std::unique_ptr<lan::LanHosting> hosting;
};

}  // namespace tavrin
