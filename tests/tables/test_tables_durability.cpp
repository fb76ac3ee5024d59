// Nothing the table store accepted is lost: a headless store on a data folder rings rounds, counter sales and
// takeaways against a fake cloud and a fake shop hub on 127.0.0.1, and is killed with SIGKILL at random moments
// (right after an order was rung and saved, while its outbox posts to the cloud, while it hands an order to the
// hub), then started again on the same folder. At the end a last start delivers what is left, and every order
// whose call returned must have reached the hub or the records. Orders delivered twice are counted, not failed.
//
// TAVRIN_TABLES_KILLS sets the number of kills (20 by default) and TAVRIN_TABLES_SEED the choice of moments;
// bench/tables_kill_bench.sh runs 100.

#include "lan/fake_hub.h"
#include "support/fake_http_server.h"
#include "support/rung_host.h"
#include "support/test_env.h"

#include <QRandomGenerator>
#include <QTemporaryDir>

#include <iostream>
#include <map>
#include <set>

using namespace tavrin;
using namespace tavrin::test;

namespace {

Json profileWithHub(int hubPort) {
  Json profile = Json::parse(R"({
    "device": {"_id": "dev-9", "role": "pos", "name": "Back till", "prints": "none", "realtime": "client"},
    "branch": {"name": "The Crown", "subdomain": "crown", "currency": "GBP", "syncMode": "hybrid"}
  })");
  profile["master"] = Json{{"host", "127.0.0.1"}, {"port", hubPort}};
  return profile;
}

// One run of the headless store.
struct Host : RungHost {
  Host(const QString& folder, const QString& cloud, quint32 seed, bool drain, std::set<QString>& rung)
      : RungHost(QStringLiteral(TAVRIN_TABLES_HOST), folder, cloud, seed, drain, rung) {}
};

}  // namespace

TEST(TablesDurability, NoOrderRungIsLostAcrossKills) {
  const int kills = qEnvironmentVariableIsSet("TAVRIN_TABLES_KILLS") ? qEnvironmentVariableIntValue("TAVRIN_TABLES_KILLS")
                                                                      : 20;
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QRandomGenerator random(qEnvironmentVariableIsSet("TAVRIN_TABLES_SEED") ? quint32(qEnvironmentVariableIntValue("TAVRIN_TABLES_SEED"))
                                                                          : 20260302u);
  std::map<QString, int> delivered;  // client order id → deliveries (hub acknowledgements and accepted posts)

  FakeHub hub;
  hub.welcome["branchId"] = "crown";
  int hubOrders = 0;
  hub.onFrame = [&](std::size_t link, const Json& frame) {
    if (jr::textOr(frame, {"type"}) != "order") return;
    ++hubOrders;
    const QString cid = jr::textOr(frame, {"clientOrderId"});
    // Now and then the hub declines, and the order goes to the records instead.
    if (random.bounded(5) == 0) {
      hub.send(link, Json{{"type", "nack"}, {"clientOrderId", jr::ss(cid)}});
      return;
    }
    ++delivered[cid];
    hub.send(link, Json{{"type", "ack"}, {"clientOrderId", jr::ss(cid)}, {"callout", jr::ss(QString::number(hubOrders))}});
  };

  FakeHttpServer cloud;
  cloud.respond("POST", "/api/device/claim", ScriptedResponse::json({{"token", "dev_tok_durability_0123"}}));
  cloud.respond("GET", "/api/device/me", ScriptedResponse::json(profileWithHub(hub.port())));
  for (const char* path : {"/api/device/tables", "/api/device/table-defs", "/api/device/orders"})
    cloud.respond("GET", path, ScriptedResponse::json(Json::array()));
  cloud.respond("GET", "/api/device/events", ScriptedResponse::make(404));
  int sessions = 0;
  int cloudPosts = 0;
  cloud.setResponder([&](const RecordedRequest& r) -> std::optional<ScriptedResponse> {
    if (r.method == "POST" && r.path == "/api/device/orders") {
      ++cloudPosts;
      ++delivered[jr::textOr(r.json(), {"clientOrderId"})];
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
    ASSERT_FALSE(host.ended()) << "the store ended by itself at run " << k;
    // A random moment: after the n-th order rung here, the n-th post to the cloud or the n-th hand-over.
    const int n = 1 + int(random.bounded(6));
    const int kind = int(random.bounded(3));
    const int posts = cloudPosts;
    const int handed = hubOrders;
    ASSERT_TRUE(waitUntil(
        [&] {
          if (kind == 0) return host.rungHere >= n;
          if (kind == 1) return cloudPosts >= posts + n || host.rungHere >= 3 * n;
          return hubOrders >= handed + n;
        },
        30000))
        << "kill " << k;
    host.kill();
    ASSERT_TRUE(waitUntil([&] { return host.ended(); }, 10000));
  }

  // A last start delivers what is left.
  Host last(dir.path(), cloud.baseUrl(), 0, true, rung);
  ASSERT_TRUE(waitUntil([&] { return last.idle || last.ended(); }, 60000));
  EXPECT_TRUE(last.idle);

  int lost = 0;
  for (const QString& cid : rung)
    if (delivered[cid] == 0) {
      ++lost;
      ADD_FAILURE() << "lost: " << cid.toStdString();
    }
  int duplicates = 0;
  for (const auto& [cid, count] : delivered)
    if (count > 1) ++duplicates;
  std::cout << "kills: " << kills << " rung: " << rung.size() << " delivered: " << (rung.size() - lost)
            << " lost: " << lost << " duplicates: " << duplicates << std::endl;
  EXPECT_EQ(lost, 0);
  EXPECT_GT(rung.size(), std::size_t(kills));
}
