#pragma once
// The kiosk state's test bench: a paired kiosk session against a fake device API (the cloud, the card machine and
// the voucher, loyalty and partner services behind it) on 127.0.0.1, a fake shop hub on 127.0.0.1 the kiosk's own
// hub link dials when a test asks for it, and a state over all of it with its time-outs shortened.

#include "core/domain/json.h"
#include "core/domain/menu.h"
#include "core/platform/clock.h"
#include "core/platform/dev_log.h"
#include "core/platform/preferences.h"
#include "core/platform/secure_store.h"
#include "lan/lan_session.h"
#include "lan/master_client.h"
#include "roles/kiosk/state/kiosk_state.h"
#include "session/device_session.h"
#include "support/await.h"
#include "support/fake_http_server.h"
#include "support/graph/service_graph.h"
#include "support/test_env.h"
#include "fake_hub.h"

#include <QList>

#include <memory>
#include <optional>

namespace tavrin::test {

inline const QString kKioskToken = QStringLiteral("dev_tok_kiosk_0123456789");

// A kiosk's profile; `hubPort`: the shop hub it dials; `payFirst`: customers pay before the kitchen sees the order.
Json kioskProfile(std::optional<int> hubPort = std::nullopt, bool payFirst = false, const QString& terminal = QStringLiteral(" tm-1 "));

// A menu item.
MenuItem dish(const QString& id, const QString& name, double price, const QString& categoryId = QStringLiteral("c1"));

class KioskTest : public DataTest, public ServiceGraph {
 protected:
  KioskTest();
  ~KioskTest() override;

  // Pairs the session with `profile` (the device API answers the profile reads with it).
  void pair(const Json& profile = kioskProfile());
  // Makes and loads the state over the paired session, with a menu of two dishes.
  kiosk::KioskState& start();
  // The state goes and a new one is loaded on the same preferences, as after a restart.
  kiosk::KioskState& restart();
  // A hub on 127.0.0.1 that answers each order frame as `hubAnswer` says; pair with its port, then `start`, then
  // `hubUp`.
  void startHub();
  bool hubUp();
  // How the hub answers an order frame: the frame's client order id given, the answer to send (none: silence).
  std::function<std::optional<Json>(const QString& cid)> hubAnswer;
  QList<QString> hubOrders;  // client order ids of the order frames the hub received

  // Orders the device API received, as bodies.
  QList<Json> postedOrders() const;
  // The offline queue as stored.
  Json storedQueue();
  // The kiosk's requests to a route.
  int requests(const QString& method, const QString& path) const {
    return int(cloud.requestsTo(method, path).size());
  }
  // The orders told through `placed`.
  QList<kiosk::PlacedOrder> placed;
  // The slips owed by an earlier run, as printed at start.
  QList<kiosk::PlacedOrder> owedPrinted;
  // No request under way.
  bool idle();

  FakeHttpServer cloud;
  MemorySecureStore secrets;
  std::unique_ptr<DeviceSession> session;
  lan::LanRegistry lanRegistry;
  std::unique_ptr<FakeHub> hub;
  kiosk::KioskOptions options;
  lan::MasterClientTimings hubTimings;
  std::unique_ptr<kiosk::KioskState> state;
  QList<MenuItem> menu;
  QList<Category> categories;
};

}  // namespace tavrin::test
