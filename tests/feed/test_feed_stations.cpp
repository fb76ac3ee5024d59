// Two kitchen displays of different stations on one real shop hub on 127.0.0.1: the grill's feed bumps its part of
// an order through its status queue, and the bar's display (its hub link) bumps its own. Each station's status goes
// through the hub to every display, the bar's lines stay waiting while the grill's are ready, and all of it is
// still so after the hub restarts.

#include "feed_env.h"

#include "lan/lan_hub.h"
#include "lan/master_client.h"
#include "lan/scripted_cloud.h"
#include "support/held_port.h"

using namespace tavrin;
using namespace tavrin::test;

namespace {

class FeedStations : public FeedTest {
 protected:
  ~FeedStations() override {
    bar.reset();
    till.reset();
    feed.reset();
    if (hub) await(hub->stop());
  }
  void startHub(quint16 port) {
    lan::LanHub::Settings s;
    s.room.wsPort = port;
    s.room.listenAddress = QHostAddress::LocalHost;
    s.room.beaconTargets = QStringList{};
    hub = std::make_unique<lan::LanHub>("The Crown", QString("b1"), kBranchKey, data.support() + "/room",
                                        [this](const QString& line) { hubLines << line; }, nullptr, nullptr,
                                        std::vector<lan_printer::StationPrinter>{}, hubCloud, clock, &hubRegistry, s);
    await(hub->start());
  }
  // A screen of the shop on the hub: the till that rings, and the bar's kitchen display.
  std::unique_ptr<lan::MasterClient> screen(const Json& identity, lan::LanRegistry& registry,
                                            lan::MasterClient::MessageFn onMessage = nullptr) {
    lan::MasterClient::Timings t;
    t.failedRedialMs = 100;
    t.cleanRedialMs = 50;
    auto client = std::make_unique<lan::MasterClient>(identity, std::move(onMessage), nullptr, log(), clock, registry,
                                                      nullptr, nullptr, t);
    client->setBranch(kBranchKey, "b1");
    await(client->start(QString("ws://127.0.0.1:%1").arg(hub->port()), std::nullopt, false));
    EXPECT_TRUE(await(client->waitConnected()));
    return client;
  }
  void startBar() {
    bar = screen(Json{{"name", "Bar"}, {"role", "kitchen"}, {"station", "bar"}}, barRegistry, [this](const Json& m) {
      if (m.value("type", "") == "orders") barList = m["orders"];
    });
  }
  bool linkedToHub() {
    await(feed->syncLanClient());
    return waitUntil([&] { return feed->hubClient() && feed->hubClient()->greeted(); });
  }
  // The grill's feed shows the order.
  std::optional<Order> shown(const QString& cid) {
    for (const Order& o : feed->orders())
      if (o.clientOrderId == cid) return o;
    return std::nullopt;
  }
  // The order as the bar's display was last shown it, and as the hub holds it.
  Json onTheBar(const QString& cid) const { return find(barList, cid); }
  Json atTheHub(const QString& cid) const { return find(hub->room()->everything(), cid); }
  static Json find(const Json& list, const QString& cid) {
    if (list.is_array())
      for (const Json& e : list)
        if (e.value("clientOrderId", "") == cid.toStdString()) return e;
    return Json();
  }
  static std::string stationsOf(const Json& order) {
    return order.is_object() ? order.value("stationStatus", Json::object()).dump() : std::string("none");
  }

  ScriptedCloud hubCloud;
  lan::LanRegistry hubRegistry;
  lan::LanRegistry tillRegistry;
  lan::LanRegistry barRegistry;
  std::unique_ptr<lan::LanHub> hub;
  std::unique_ptr<lan::MasterClient> till;
  std::unique_ptr<lan::MasterClient> bar;
  Json barList;
  QStringList hubLines;
};

TEST_F(FeedStations, ABumpAtTheGrillLeavesTheBarsLinesWaitingOnEveryDisplayAndAfterTheHubRestarts) {
  withKitchenPrinter = false;
  feedOptions.hubTimings.failedRedialMs = 100;
  feedOptions.hubTimings.cleanRedialMs = 50;
  const HeldPort held;
  ASSERT_TRUE(held.held());
  const quint16 port = held.port();
  startHub(port);
  pairAs(deviceProfile("kitchen", "Grill", "grill", port));
  start();
  ASSERT_TRUE(linkedToHub());
  startBar();
  till = screen(Json{{"name", "Till 2"}, {"role", "pos"}, {"station", ""}}, tillRegistry);
  const Json payload{{"orderType", "table"},
                     {"tableNumber", "4"},
                     {"source", "pos"},
                     {"items", Json::array({{{"name", "Burger"}, {"quantity", 1}, {"station", "grill"}},
                                            {{"name", "Pint"}, {"quantity", 1}, {"station", "bar"}}})}};
  ASSERT_TRUE(await(till->submitOrder(payload, "pos-1")));
  ASSERT_TRUE(waitUntil([&] { return shown("pos-1").has_value() && onTheBar("pos-1").is_object(); }));

  // The grill bumps its part: ready at the grill only, on both displays; the order and the bar wait.
  await(feed->setStatus(*shown("pos-1"), "ready", StatusChange{.station = QStringLiteral("grill")}));
  ASSERT_TRUE(waitUntil([&] { return stationsOf(onTheBar("pos-1")) == R"({"grill":"ready"})"; }))
      << stationsOf(onTheBar("pos-1"));
  EXPECT_EQ(onTheBar("pos-1")["status"], "received");
  ASSERT_TRUE(waitUntil([&] { return shown("pos-1")->stationStatus.value("grill") == "ready"; }));
  EXPECT_FALSE(shown("pos-1")->stationStatus.contains("bar"));
  EXPECT_NE(shown("pos-1")->status, "ready");

  // The bar starts on its part.
  lan::StatusFlags barFlags;
  barFlags.station = QStringLiteral("bar");
  bar->sendStatus("pos-1", "preparing", barFlags);
  ASSERT_TRUE(waitUntil([&] { return shown("pos-1")->stationStatus.value("bar") == "preparing"; }));
  EXPECT_EQ(stationsOf(atTheHub("pos-1")), R"({"grill":"ready","bar":"preparing"})");

  // The hub restarts: each station's status is rebuilt from its journal and shown again on both displays.
  till.reset();
  await(hub->stop());
  hub.reset();
  barList = Json();
  startHub(port);
  EXPECT_EQ(stationsOf(atTheHub("pos-1")), R"({"grill":"ready","bar":"preparing"})");
  ASSERT_TRUE(waitUntil([&] { return stationsOf(onTheBar("pos-1")) == R"({"grill":"ready","bar":"preparing"})"; },
                        5000))
      << stationsOf(onTheBar("pos-1"));
  ASSERT_TRUE(waitUntil([&] { return feed->hubClient() && feed->hubClient()->greeted(); }, 5000));

  // The grill takes its bump back: its status goes back, the bar's stays.
  await(feed->setStatus(*shown("pos-1"), "preparing",
                        StatusChange{.station = QStringLiteral("grill"), .undo = true}));
  ASSERT_TRUE(waitUntil([&] { return stationsOf(atTheHub("pos-1")) == R"({"grill":"preparing","bar":"preparing"})"; }))
      << stationsOf(atTheHub("pos-1"));
  // Both stations at "preparing": so is the order.
  EXPECT_EQ(atTheHub("pos-1")["status"], "preparing");
  ASSERT_TRUE(waitUntil([&] { return shown("pos-1")->stationStatus.value("grill") == "preparing"; }));

  // The bar finishes and the grill again: the order is ready everywhere.
  bar->sendStatus("pos-1", "ready", barFlags);
  await(feed->setStatus(*shown("pos-1"), "ready", StatusChange{.station = QStringLiteral("grill")}));
  ASSERT_TRUE(waitUntil([&] { return onTheBar("pos-1").value("status", "") == "ready"; }));
  ASSERT_TRUE(waitUntil([&] { return shown("pos-1")->status == "ready"; }));
}

}  // namespace
