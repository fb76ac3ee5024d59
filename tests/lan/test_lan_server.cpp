// The hub's server on its own, over a host that keeps nothing on disk: a proved link is sent the host's list, its
// orders reach the host together at the end of a turn and are answered on the link they came from, its other
// messages are handed over with the link's name, and a type the host does not take is logged once.

#include "core/platform/clock.h"
#include "hub_test_client.h"
#include "lan/lan_server.h"
#include "support/await.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <memory>

using namespace tavrin;
using namespace tavrin::test;

namespace {

const QString kServerKey = QStringLiteral("shop-secret-key");

class FixedList : public lan::OrderListSlices {
 public:
  explicit FixedList(std::string whole) : whole_(std::move(whole)) {}
  bool writeSlice(std::size_t) override {
    text = whole_;
    return true;
  }

 private:
  std::string whole_;
};

// Answers every order with an acknowledgement of callout "7", and keeps what it was handed.
class RecordingHost : public lan::LanServerHost {
 public:
  QString menuVersion() const override { return QStringLiteral("m1"); }
  QStringList soldOut() const override { return {QStringLiteral("chips")}; }
  lan::StatusCounts counts() const override { return {}; }
  std::optional<Json> takenAlready(const QString& id) override {
    if (!taken.contains(id)) return std::nullopt;
    return Json{{"type", "ack"}, {"clientOrderId", id.toStdString()}, {"again", true}};
  }
  void prepare(Json& payload) override { payload["prepared"] = true; }
  void takeOrders(std::vector<lan::ArrivedOrder>& batch,
                  const std::function<void(std::size_t, const Json&)>& answer) override {
    turns.push_back(batch.size());
    for (std::size_t i = 0; i < batch.size(); ++i) {
      taken << batch[i].id;
      payloads.push_back(batch[i].payload);
      answer(i, Json{{"type", "ack"}, {"clientOrderId", batch[i].id.toStdString()}, {"callout", "7"}});
    }
  }
  bool message(QWebSocket*, const QString& type, const Json& m, const QString& from) override {
    if (type != QLatin1String("status")) return false;
    handed.push_back({type, m, from});
    return true;
  }
  void joined(QWebSocket*) override { ++joins; }
  std::unique_ptr<lan::OrderListSlices> startList() override {
    return std::make_unique<FixedList>(R"({"type":"orders","orders":[{"n":1}]})");
  }

  struct Handed {
    QString type;
    Json message;
    QString from;
  };
  QStringList taken;
  std::vector<Json> payloads;
  std::vector<std::size_t> turns;
  std::vector<Handed> handed;
  int joins = 0;
};

class LanServerTest : public ::testing::Test {
 protected:
  LanServerTest() {
    lan::LanServerSettings s;
    s.wsPort = 0;
    s.listenAddress = QHostAddress::LocalHost;
    s.beaconTargets = QStringList{};
    server = std::make_unique<lan::LanServer>(
        "Main St", QStringLiteral("b1"), kServerKey, [this](const QString& l) { lines << l; }, host, clock, s);
    server->start();
  }
  ~LanServerTest() override { server->stop(); }

  FakeClock clock{QDateTime(QDate(2026, 1, 15), QTime(12, 0))};
  RecordingHost host;
  QStringList lines;
  std::unique_ptr<lan::LanServer> server;
};

TEST_F(LanServerTest, AProvedLinkIsServedFromTheHost) {
  HubTestClient c(server->port());
  ASSERT_TRUE(c.open());
  EXPECT_EQ(c.welcome()["menuVersion"], "m1");
  // The host's list on joining, then the host told.
  const auto list = c.hello(kServerKey, "b1", "dev-pass", "Pass");
  ASSERT_TRUE(list);
  EXPECT_EQ((*list)["type"], "orders");
  EXPECT_EQ((*list)["orders"][0]["n"], 1);
  EXPECT_EQ(host.joins, 1);

  // Two orders in one go reach the host in one turn and are answered each on this link.
  c.sendJson(Json{{"type", "order"}, {"clientOrderId", "o1"}, {"payload", {{"items", Json::array()}}}});
  c.sendJson(Json{{"type", "order"}, {"clientOrderId", "o2"}, {"payload", {{"items", Json::array()}}}});
  ASSERT_TRUE(c.waitFor("ack", 3000, [](const Json& m) { return m.value("clientOrderId", "") == "o2"; }));
  EXPECT_EQ(c.countOf("ack"), 2);
  EXPECT_EQ(host.taken, (QStringList{"o1", "o2"}));
  ASSERT_EQ(host.payloads.size(), 2u);
  EXPECT_EQ(host.payloads[0]["prepared"], true);
  // An order the host holds already is answered at once, without a turn of its own.
  const std::size_t turns = host.turns.size();
  c.sendJson(Json{{"type", "order"}, {"clientOrderId", "o1"}, {"payload", Json::object()}});
  ASSERT_TRUE(c.waitFor("ack", 3000, [](const Json& m) { return m.value("again", false); }));
  EXPECT_EQ(host.turns.size(), turns);

  // Another message goes to the host with the link's name; one the host does not take is logged once.
  c.sendJson(Json{{"type", "status"}, {"orderId", "o1"}, {"status", "ready"}, {"station", "grill"}});
  c.sendJson(Json{{"type", "launch"}});
  c.sendJson(Json{{"type", "launch"}});
  c.sendJson(Json{{"type", "beat"}});
  ASSERT_TRUE(c.waitFor("beat"));
  ASSERT_EQ(host.handed.size(), 1u);
  EXPECT_EQ(host.handed[0].from, "Pass");
  EXPECT_EQ(host.handed[0].message["station"], "grill");
  EXPECT_EQ(lines.filter(QStringLiteral("type this hub does not take")).size(), 1);

  // A broadcast reaches the admitted link.
  server->broadcast(Json{{"type", "tabs"}, {"tabs", Json::array()}});
  EXPECT_TRUE(c.waitFor("tabs"));
}

TEST_F(LanServerTest, ALinkThatHasNotProvedIsNotHandedToTheHost) {
  HubTestClient c(server->port());
  ASSERT_TRUE(c.open());
  c.sendJson(Json{{"type", "order"}, {"clientOrderId", "o1"}, {"payload", Json::object()}});
  c.sendJson(Json{{"type", "status"}, {"orderId", "o1"}, {"status", "ready"}});
  c.sendJson(Json{{"type", "beat"}});
  ASSERT_TRUE(c.waitFor("beat"));
  EXPECT_TRUE(host.taken.isEmpty());
  EXPECT_TRUE(host.handed.empty());
  EXPECT_EQ(host.joins, 0);
}

}  // namespace
