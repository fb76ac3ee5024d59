// The feed following a real shop hub on 127.0.0.1: an order taken at the hub prints once on the kitchen display,
// the newer status wins whichever of the hub and the cloud sent it, and a status change made while the hub link
// is down reaches the hub when the link is back.

#include "feed_env.h"

#include "lan/lan_hub.h"
#include "lan/master_client.h"
#include "lan/scripted_cloud.h"
#include "support/held_port.h"

using namespace tavrin;
using namespace tavrin::test;

namespace {

class FeedHub : public FeedTest {
 protected:
  ~FeedHub() override {
    till.reset();
    feed.reset();
    if (hub) await(hub->stop());
  }
  void startHub(quint16 port = 0, lan::LanHub::OrderHook hook = nullptr) {
    lan::LanHub::Settings s;
    s.room.wsPort = port;
    s.room.listenAddress = QHostAddress::LocalHost;
    s.room.beaconTargets = QStringList{};
    hub = std::make_unique<lan::LanHub>("The Crown", QString("b1"), kBranchKey, data.support() + "/room",
                                        [this](const QString& line) { hubLines << line; }, hook, nullptr,
                                        std::vector<lan_printer::StationPrinter>{}, hubCloud, clock, &hubRegistry, s);
    await(hub->start());
  }
  // A till that hands orders to the hub.
  void startTill() {
    lan::MasterClient::Timings t;
    t.failedRedialMs = 100;
    till = std::make_unique<lan::MasterClient>(Json{{"name", "Till 2"}, {"role", "pos"}, {"station", ""}}, nullptr,
                                               nullptr, log(), clock, tillRegistry, nullptr, nullptr, t);
    till->setBranch(kBranchKey, "b1");
    await(till->start(QString("ws://127.0.0.1:%1").arg(hub->port()), std::nullopt, false));
    ASSERT_TRUE(await(till->waitConnected()));
  }
  bool take(const QString& cid) {
    Json payload{{"orderType", "collection"}, {"source", "pos"}, {"alreadyPaid", true},
                 {"items", Json::array({{{"name", "Chips"}, {"quantity", 1}, {"station", "kitchen"}}})}};
    return await(till->submitOrder(payload, cid));
  }
  // The feed's hub link is up and has said who this is.
  bool linkedToHub() {
    await(feed->syncLanClient());
    return waitUntil([&] { return feed->hubClient() && feed->hubClient()->greeted(); });
  }
  // A till hands the hub an order; true once the feed shows it.
  bool tillTakes(const QString& cid) {
    if (!till) startTill();
    return till && take(cid) && waitUntil([&] { return shown(cid).has_value(); });
  }
  std::optional<Order> shown(const QString& cid) {
    for (const Order& o : feed->orders())
      if (o.clientOrderId == cid) return o;
    return std::nullopt;
  }

  ScriptedCloud hubCloud;
  lan::LanRegistry hubRegistry;
  lan::LanRegistry tillRegistry;
  std::unique_ptr<lan::LanHub> hub;
  std::unique_ptr<lan::MasterClient> till;
  QStringList hubLines;
};

TEST_F(FeedHub, AnOrderTakenAtTheHubPrintsOnceOnTheKitchenDisplay) {
  roll.answer = ScriptedRoll::Answer::refused;
  startHub();
  pairAs(deviceProfile("kitchen", "Pass", "", hub->port()));
  start();
  ASSERT_TRUE(linkedToHub());
  // The hub's first list is the feed's first: nothing there yet.
  ASSERT_TRUE(tillTakes("pos-1"));
  ASSERT_TRUE(kitchen.waitForFinished(1));
  ASSERT_TRUE(printsSettled());
  // The cloud later lists the same order under its own id: no second ticket.
  clock.advance(61'000);
  board(Json::array({orderRow("c1", "received", "CROW-1", "pos-1")}));
  readBoard();
  ASSERT_TRUE(printsSettled());
  ASSERT_TRUE(kitchen.settle());
  EXPECT_EQ(kitchen.jobs().size(), 1);
  EXPECT_EQ(bell.rings.size(), 1);
}

// The hub prints every order it takes on the shop's network printers, those the cloud gives every device. A kitchen
// display linked to the hub leaves those to it (the ticket would be on paper twice) and prints only on a printer of
// its own; the order is done with either way, and is not tried again.
struct LinkedKitchenPrinter {
  const char* name;
  bool fromTheCloud;
  int tickets;
};

class KitchenBesideTheHub : public FeedHub, public ::testing::WithParamInterface<LinkedKitchenPrinter> {};

TEST_P(KitchenBesideTheHub, PrintsOnlyOnAPrinterOfItsOwn) {
  const LinkedKitchenPrinter c = GetParam();
  roll.answer = ScriptedRoll::Answer::refused;
  withKitchenPrinter = !c.fromTheCloud;
  startHub();
  pairAs(deviceProfile("kitchen", "Pass", "", hub->port()));
  if (c.fromTheCloud)
    printers->applyServer(Json::array({Json{{"station", "kitchen"}, {"host", jr::ss(kitchen.host())},
                                            {"port", kitchen.port()}, {"roles", {"kitchen"}}}}));
  ASSERT_EQ(printers->printers().size(), 1u);
  ASSERT_EQ(printers->printers().front().synced(), c.fromTheCloud);
  start();
  ASSERT_TRUE(linkedToHub());
  ASSERT_TRUE(tillTakes("pos-1"));
  ASSERT_TRUE(waitUntil([&] { return logged("Order ticket did NOT print for #"); }));
  ASSERT_TRUE(printsSettled());
  // Later ticks try nothing again.
  clock.advance(61'000);
  readBoard();
  ASSERT_TRUE(printsSettled());
  ASSERT_TRUE(kitchen.settle());
  EXPECT_EQ(int(kitchen.jobs().size()), c.tickets);
  EXPECT_TRUE(memory->retries().isEmpty());
  EXPECT_EQ(logged("left to the shop hub's printers"), c.tickets == 0);
}

INSTANTIATE_TEST_SUITE_P(Feed, KitchenBesideTheHub,
                         ::testing::Values(LinkedKitchenPrinter{"TheShopsPrinterIsTheHubs", true, 0},
                                           LinkedKitchenPrinter{"APrinterOfItsOwnPrints", false, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FeedHub, ACloudReadAnsweredAfterTheHubsListDoesNotTakeTheHubsOrdersOffTheBoard) {
  withKitchenPrinter = false;
  startHub();
  pairAs(deviceProfile("kitchen", "Pass", "", hub->port()));
  // The first cloud read is slow: the hub's lists, one with a new order, arrive before its answer.
  start(Json::array(), 1500);
  ASSERT_TRUE(linkedToHub());
  ASSERT_TRUE(tillTakes("pos-1"));
  ASSERT_EQ(logCount("Order board loaded — 0 live orders"), 0);
  // The late answer is dropped or applied in the same turn as its log line.
  ASSERT_TRUE(waitUntil([&] { return logCount("Order board loaded — 0 live orders") == 1; }));
  EXPECT_TRUE(shown("pos-1").has_value());
}

TEST_F(FeedHub, TheNewerStatusWinsAcrossTheCloudAndTheHub) {
  withKitchenPrinter = false;
  startHub();
  pairAs(deviceProfile("kitchen", "Pass", "", hub->port()));
  start();
  ASSERT_TRUE(linkedToHub());
  ASSERT_TRUE(tillTakes("pos-1"));
  // Bumped on the kitchen display: the hub takes it and sends the list back with "ready".
  await(feed->setStatus(*shown("pos-1"), "ready"));
  ASSERT_TRUE(waitUntil([&] { return shown("pos-1") && shown("pos-1")->status == "ready"; }));
  // The cloud's copy is behind: it still says "preparing". The board keeps "ready".
  clock.advance(61'000);
  board(Json::array({orderRow("c1", "preparing", "CROW-1", "pos-1")}));
  readBoard();
  ASSERT_TRUE(shown("pos-1"));
  EXPECT_EQ(shown("pos-1")->status, "ready");
  EXPECT_EQ(shown("pos-1")->id, "pos-1");  // the kept copy is the hub's
  // A later "delivered" from the cloud replaces it.
  board(Json::array({orderRow("c1", "delivered", "CROW-1", "pos-1")}));
  readBoard();
  EXPECT_EQ(shown("pos-1")->status, "delivered");
}

TEST_F(FeedHub, AStatusChangeMadeWhileTheHubLinkIsDownReachesTheHubWhenItReturns) {
  withKitchenPrinter = false;
  feedOptions.hubTimings.failedRedialMs = 100;
  feedOptions.hubTimings.cleanRedialMs = 50;
  // The hub comes back on its port, held here meanwhile so that nobody else takes it.
  const HeldPort held;
  ASSERT_TRUE(held.held());
  const quint16 port = held.port();
  startHub(port);
  pairAs(deviceProfile("kitchen", "Pass", "", port));
  start();
  ASSERT_TRUE(linkedToHub());
  ASSERT_TRUE(tillTakes("pos-1"));
  const Order order = *shown("pos-1");

  till.reset();
  await(hub->stop());
  hub.reset();
  ASSERT_TRUE(waitUntil([&] { return !feed->lanConnected(); }));
  await(feed->setStatus(order, "ready"));
  EXPECT_EQ(feed->hubStatusQueue().size(), 1u);

  startHub(port);
  ASSERT_TRUE(waitUntil([&] { return feed->hubStatusQueue().empty(); }, 5000));
  ASSERT_TRUE(waitUntil([&] {
    for (const Json& e : hub->orders())
      if (e.value("clientOrderId", "") == "pos-1") return e.value("status", "") == "ready";
    return false;
  }));
  // The queued hub change survives nothing twice: a further reconnect sends nothing again.
  EXPECT_TRUE(feed->hubStatusQueue().empty());
}

}  // namespace
