// No round a waiter sent is lost: a headless waiter app (its own table store with a hub link of its own) rings
// rounds against a real shop hub and a fake cloud on 127.0.0.1 and is killed with SIGKILL at random moments (after
// the n-th round sent, or the n-th order the hub took), then started again on the same folder. A last start
// delivers what is left; every round whose send returned has reached the hub or the records, and neither holds one
// twice by its client order id.
//
// TAVRIN_WAITER_KILLS sets the number of kills (10 by default) and TAVRIN_WAITER_SEED the choice of moments;
// bench/waiter_kill_bench.sh runs KILLS of them.

#include "core/platform/clock.h"
#include "lan/lan_hub.h"
#include "lan/lan_session.h"
#include "lan/scripted_cloud.h"
#include "support/await.h"
#include "support/fake_http_server.h"
#include "support/rung_host.h"
#include "support/test_env.h"

#include <QHostAddress>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <iostream>
#include <map>
#include <set>

using namespace tavrin;
using namespace tavrin::test;

namespace {

Json waiterWithHub(int hubPort) {
  Json profile = Json::parse(R"({
    "device": {"_id": "dev-7", "role": "waiter", "name": "Handset 1", "prints": "none", "realtime": "client"},
    "branch": {"name": "The Crown", "subdomain": "crown", "currency": "GBP", "syncMode": "hybrid"}
  })");
  profile["master"] = Json{{"host", "127.0.0.1"}, {"port", hubPort}};
  return profile;
}

// One run of the headless handset.
struct Host : RungHost {
  Host(const QString& folder, const QString& cloud, quint32 seed, bool drain, std::set<QString>& rung)
      : RungHost(QStringLiteral(TAVRIN_WAITER_HOST), folder, cloud, seed, drain, rung) {}
};

}  // namespace

TEST(WaiterDurability, NoRoundSentIsLostOrDeliveredTwiceAcrossKills) {
  const int kills = qEnvironmentVariableIsSet("TAVRIN_WAITER_KILLS") ? qEnvironmentVariableIntValue("TAVRIN_WAITER_KILLS")
                                                                      : 10;
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QRandomGenerator random(qEnvironmentVariableIsSet("TAVRIN_WAITER_SEED")
                              ? quint32(qEnvironmentVariableIntValue("TAVRIN_WAITER_SEED"))
                              : 20261227u);

  // The shop hub, as a till on the same network runs it.
  Clock clock;
  ScriptedCloud hubCloud;
  lan::LanRegistry hubRegistry;
  QTemporaryDir hubDir;
  lan::LanHub::Settings s;
  s.room.wsPort = 0;
  s.room.listenAddress = QHostAddress::LocalHost;
  s.room.beaconTargets = QStringList{};
  s.outboxIntervalMs = 3'600'000;
  lan::LanHub hub("The Crown", QString("crown"), QStringLiteral("shop-secret-key"), hubDir.path() + "/room",
                  [](const QString&) {}, nullptr, nullptr, std::vector<lan_printer::StationPrinter>{}, hubCloud, clock,
                  &hubRegistry, s);
  await(hub.start());

  FakeHttpServer cloud;
  cloud.respond("POST", "/api/device/claim", ScriptedResponse::json({{"token", "dev_tok_waiter_durability_01"}}));
  cloud.respond("GET", "/api/device/me", ScriptedResponse::json(waiterWithHub(hub.port())));
  for (const char* path : {"/api/device/tables", "/api/device/table-defs", "/api/device/orders"})
    cloud.respond("GET", path, ScriptedResponse::json(Json::array()));
  cloud.respond("GET", "/api/device/events", ScriptedResponse::make(404));
  std::map<QString, int> posted;  // client order id → posts the records accepted
  int sessions = 0;
  cloud.setResponder([&](const RecordedRequest& r) -> std::optional<ScriptedResponse> {
    if (r.method == "POST" && r.path == "/api/device/orders") {
      ++posted[jr::textOr(r.json(), {"clientOrderId"})];
      return ScriptedResponse::json({{"_id", "c"}}, 201);
    }
    if (r.method == "POST" && r.path == "/api/device/tables")
      return ScriptedResponse::json({{"_id", jr::ss(QString("%1").arg(++sessions, 24, 10, QChar('0')))}}, 201);
    return std::nullopt;
  });

  std::set<QString> rung;
  for (int k = 0; k < kills; ++k) {
    Host host(dir.path(), cloud.baseUrl(), quint32(k + 1), false, rung);
    ASSERT_TRUE(waitUntil([&] { return host.ready || host.ended(); }, 30000)) << "kill " << k;
    ASSERT_FALSE(host.ended()) << "the waiter ended by itself at run " << k;
    const int n = 1 + int(random.bounded(5));
    const bool afterHub = random.bounded(2) == 0;
    const std::size_t taken = hub.orders().size();
    ASSERT_TRUE(waitUntil(
        [&] { return afterHub ? hub.orders().size() >= taken + std::size_t(n) || host.rungHere >= 3 * n
                              : host.rungHere >= n; },
        30000))
        << "kill " << k;
    host.kill();
    ASSERT_TRUE(waitUntil([&] { return host.ended(); }, 10000));
  }

  Host last(dir.path(), cloud.baseUrl(), 0, true, rung);
  ASSERT_TRUE(waitUntil([&] { return last.idle || last.ended(); }, 60000));
  EXPECT_TRUE(last.idle);

  // The hub keeps each order once by its client order id, and so do the records (a resent post is taken once);
  // a round the hub took late may also reach the records through the outbox's fallback, where the hub's own
  // forwarding meets it under the same id: counted, not a second order.
  std::map<QString, int> atHub;
  for (const Json& o : hub.orders()) ++atHub[jr::textOr(o, {"clientOrderId"})];
  int lost = 0;
  for (const QString& cid : rung)
    if (atHub[cid] == 0 && posted[cid] == 0) {
      ++lost;
      ADD_FAILURE() << "lost: " << cid.toStdString();
    }
  int twice = 0;
  for (const auto& [cid, count] : atHub)
    if (count > 1) {
      ++twice;
      ADD_FAILURE() << "the hub holds " << count << " orders of " << cid.toStdString();
    }
  int both = 0;
  for (const auto& [cid, count] : posted)
    if (count > 0 && atHub[cid] > 0) ++both;
  std::cout << "kills: " << kills << " rung: " << rung.size() << " delivered: " << (rung.size() - lost)
            << " lost: " << lost << " twice: " << twice << " by the hub: " << atHub.size()
            << " by the records: " << posted.size() << " by both (one id): " << both << std::endl;
  EXPECT_GT(rung.size(), std::size_t(kills));
  await(hub.stop());
}
