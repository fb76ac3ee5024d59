// The feed on a till that hosts the shop hub: the hub started with the feed (and tried again after a failed start),
// followed on loopback, told the cloud about; each order the hub takes shown, queued, mirrored to the standby and
// delivered; the standby's peer link and its takeover; the reconciliation that recovers orders from a screen's
// journal. Everything on 127.0.0.1: a fake cloud, the feed's own hub, screens and a standby as real hub links.

#include "feed_env.h"

#include "lan/lan_cloud.h"
#include "lan/lan_hub.h"
#include "lan/lan_room.h"
#include "lan/lan_store.h"
#include "lan/master_client.h"
#include "lan/scripted_cloud.h"
#include "payments/hub_takings.h"
#include "support/held_port.h"

#include <QTcpServer>

using namespace tavrin;
using namespace tavrin::test;

namespace {

Json payload(double unitPrice = 2.5, const QString& cid = {}) {
  return Json{{"clientOrderId", jr::ss(cid)},
              {"orderType", "collection"},
              {"source", "pos"},
              {"alreadyPaid", true},
              {"items", Json::array({{{"name", "Chips"}, {"quantity", 2}, {"unitPrice", unitPrice},
                                      {"station", "kitchen"}}})}};
}

Json queueEntry(const QString& cid) { return Json{{"cid", jr::ss(cid)}, {"payload", payload(2.5, cid)}}; }

// A device on the hub's link: it records what the hub sends and may answer it.
struct Screen {
  std::unique_ptr<lan::MasterClient> link;
  std::vector<Json> heard;
  std::function<void(const Json&, lan::MasterClient&)> answer;
  std::vector<Json> of(const QString& type) const {
    std::vector<Json> out;
    for (const Json& m : heard)
      if (jr::textOr(m, {"type"}) == type) out.push_back(m);
    return out;
  }
};

class FeedHosting : public FeedTest {
 protected:
  FeedHosting() {
    feedOptions.hubSettings.room.wsPort = 0;
    feedOptions.hubSettings.room.listenAddress = QHostAddress::LocalHost;
    feedOptions.hubSettings.room.beaconTargets = QStringList{};
    feedOptions.hubSettings.outboxIntervalMs = 3'600'000;
    feedOptions.lanAddress = [] { return std::optional<QString>(QStringLiteral("192.0.2.7")); };
    feedOptions.reconcileDelayMs = 3'600'000;  // the tests run the reconciliation themselves
    feedOptions.recapWaitMs = 2000;
    feedLinks = [this](FeedLinks& links) {
      links.hubHost = FeedHubHost{data.support() + "/room", senders.get(), receiptPrinter.get(), raw.get()};
    };
    cloud.respond("POST", "/api/device/orders", ScriptedResponse::json({{"_id", "c-1"}}, 201));
    cloud.respond("POST", "/api/device/me/lan", ScriptedResponse::make(200));
    cloud.respond("POST", "/api/device/me/printers", ScriptedResponse::make(200));
  }
  ~FeedHosting() override {
    screens.clear();
    feed.reset();
    if (acting) await(acting->stop());
  }

  Json hostingProfile(std::optional<int> masterPort = std::nullopt) {
    Json p = deviceProfile("pos", "Front till", "", masterPort);
    p["device"]["realtime"] = "hostWs";
    return p;
  }
  void pairHosting(std::optional<int> masterPort = std::nullopt, const std::function<void(Json&)>& edit = {}) {
    Json profile = hostingProfile(masterPort);
    if (edit) edit(profile);
    pairAs(profile);
    senders = std::make_unique<lan::LanCloudSenders>(
        http, lan::LanCloudSenders::Settings{
                  [this] { return session->config().writeBase(); },
                  [] { return lan::LanCloudSenders::Headers{{"x-device-token", kToken.toUtf8()}}; },
                  [this](const QString& id) {
                    auto* hub = lanRegistry.runningHub();
                    return hub && hub->room() ? hub->room()->calloutOf(id) : QString();
                  }});
  }
  bool hubUp() { return waitUntil([&] { return feed && feed->masterRunning(); }); }
  quint16 hubPort() { return quint16(feed->hub()->port()); }

  Screen& screen(const QString& name, const QString& role = QStringLiteral("pos"), std::optional<quint16> port = {},
                 bool hubFlag = false) {
    auto s = std::make_unique<Screen>();
    Screen* raw = s.get();
    Json identity{{"name", jr::ss(name)}, {"role", jr::ss(role)}, {"station", ""}};
    if (hubFlag) identity["hub"] = true;
    lan::MasterClient::Timings t;
    t.failedRedialMs = 100;
    t.beaconPort = 0;
    raw->link = std::make_unique<lan::MasterClient>(
        identity,
        [raw](const Json& m) {
          raw->heard.push_back(m);
          if (raw->answer) raw->answer(m, *raw->link);
        },
        nullptr, log(), clock, screenRegistry, nullptr, nullptr, t);
    raw->link->setBranch(kBranchKey, "b1");
    await(raw->link->start(QString("ws://127.0.0.1:%1").arg(port.value_or(hubPort())), std::nullopt, false));
    EXPECT_TRUE(await(raw->link->waitConnected()));
    // Admitted: the room answers a proved hello with its order list.
    EXPECT_TRUE(waitUntil([raw] { return !raw->of("orders").empty(); }));
    screens.push_back(std::move(s));
    return *raw;
  }

  std::optional<Order> shown(const QString& cid) {
    for (const Order& o : feed->orders())
      if (o.clientOrderId == cid) return o;
    return std::nullopt;
  }
  QList<RecordedRequest> posted(const QString& cid) {
    QList<RecordedRequest> out;
    for (const RecordedRequest& r : cloud.requestsTo("POST", "/api/device/orders"))
      if (jr::textOr(r.json(), {"clientOrderId"}) == cid) out << r;
    return out;
  }
  void storeQueue(const std::vector<QString>& cids) {
    Json list = Json::array();
    for (const QString& cid : cids) list.push_back(queueEntry(cid));
    prefs().setJson(TerminalState::kLanQueueKey, list);
  }

  std::unique_ptr<lan::LanCloudSenders> senders;
  lan::LanRegistry screenRegistry;
  std::vector<std::unique_ptr<Screen>> screens;
  ScriptedCloud actingCloud;
  lan::LanRegistry actingRegistry;
  std::unique_ptr<lan::LanHub> acting;
  static Json numberedPayload(const QString& cid, const char* callout) {
    Json p = payload(2.5, cid);
    p["callout"] = callout;
    return p;
  }
  // The acting hub tells its standbys of an order it took. Told until the standby has it: the acting hub counts the
  // standby's link among its peer hubs only once it has read its hello, which a slow run may not have done yet.
  bool mirrored(const Json& order) {
    const QString cid = jr::textOr(order, {"clientOrderId"});
    return waitUntil([&] {
      if (feed->mirrored().contains(cid.toStdString())) return true;
      acting->tellPeerHubs(Json{{"type", "mirror"}, {"clientOrderId", jr::ss(cid)}, {"payload", order}});
      return false;
    });
  }
  // The shop's acting hub, on another till: a hub of its own on 127.0.0.1 that prints nothing (on `port`, as when it
  // is started again, or on any free one).
  void startActingHub(quint16 port = 0) {
    lan::LanHub::Settings s;
    s.room.wsPort = port;
    s.room.listenAddress = QHostAddress::LocalHost;
    s.room.beaconTargets = QStringList{};
    acting = std::make_unique<lan::LanHub>("The Crown", QString("b1"), kBranchKey, data.support() + "/acting",
                                           [](const QString&) {}, nullptr, nullptr,
                                           std::vector<lan_printer::StationPrinter>{}, actingCloud, clock,
                                           &actingRegistry, s);
    await(acting->start());
  }
  // This till's link is greeted by its own hub, as the front till.
  bool onOwnHub() const {
    if (!feed->hubClient() || !feed->hubClient()->greeted()) return false;
    for (const lan::RoomPeer& p : feed->hub()->clients())
      if (p.name == "Front till" && p.role == "pos" && p.proved) return true;
    return false;
  }
  // A cash payment of now.
  Json payment(const char* id) const {
    return Json{{"id", id}, {"at", jr::ss(clock.now().toUTC().toString(Qt::ISODateWithMs))}, {"amount", 18.5},
                {"method", "cash"}};
  }
  // The payments of today a hub's day book holds.
  static QStringList booked(const lan::LanHub& hub) {
    QStringList out;
    const Json answer = hub.room()->day().takingsAnswer(std::nullopt);
    for (const Json& t : answer["takings"]) out << jr::textOr(t, {"id"});
    out.sort();
    return out;
  }
};

TEST_F(FeedHosting, AHostingTillRunsTheHubFollowsItOnLoopbackAndTellsTheCloud) {
  withKitchenPrinter = false;
  pairHosting();
  start();
  ASSERT_TRUE(hubUp());
  EXPECT_EQ(lanRegistry.runningHub(), feed->hub());
  ASSERT_TRUE(cloud.waitForRequests(1) && waitUntil([&] { return !cloud.requestsTo("POST", "/api/device/me/lan").isEmpty(); }));
  const Json lanReport = cloud.requestsTo("POST", "/api/device/me/lan").last().json();
  EXPECT_EQ(lanReport.value("host", ""), "192.0.2.7");
  EXPECT_EQ(lanReport.value("port", 0), hubPort());
  EXPECT_EQ(lanReport.value("stuck", -1), 0);
  EXPECT_FALSE(lanReport.contains("stuckHead"));

  // From the first working tick on, the till follows its own hub on the loopback address, without the beacon.
  feed->onTick();
  ASSERT_TRUE(waitUntil([&] { return feed->hubClient() && feed->hubClient()->greeted(); }));
  EXPECT_EQ(feed->hubClient()->currentAddress(), QString("ws://127.0.0.1:%1").arg(hubPort()));
  EXPECT_FALSE(feed->hubClient()->beaconListening());
  // Once its hello is read, its own link does not count (before that the link has no name yet).
  ASSERT_TRUE(waitUntil([&] {
    const auto peers = feed->hub()->clients();
    return peers.size() == 1 && peers[0].proved;
  }));
  EXPECT_EQ(feed->masterClients(), 0);

  // A new menu goes to the room, and the log says to how many screens.
  Screen& kds = screen("Pass", "kitchen");
  ASSERT_TRUE(waitUntil([&] { return feed->masterClients() == 1 && feed->hub()->clients().size() == 2; }));
  feed->pushMenuToRoom(Json{{"menuVersion", "v2"}, {"imageVersion", "1"}, {"menu", {{"items", Json::array()}}},
                            {"staff", Json::array()}});
  EXPECT_TRUE(waitUntil([&] { return !kds.of("menu").empty(); }));
  ASSERT_TRUE(logLine("pushed the menu to the room"));
  EXPECT_EQ(logLine("pushed the menu to the room")->detail.value_or(""), "2 screen(s)");
}

TEST_F(FeedHosting, AnOrderTheHubTakesIsShownPrintedOnceQueuedMirroredAndDelivered) {
  roll.answer = ScriptedRoll::Answer::refused;
  pairHosting();
  start();
  ASSERT_TRUE(hubUp());
  Screen& standby = screen("Back till", "hub", std::nullopt, true);
  Screen& till = screen("Till 2");
  // Once delivered, the cloud lists the order too.
  board(Json::array({orderRow("c-1", "received", "B1-100", "pos-1")}));
  ASSERT_TRUE(await(till.link->submitOrder(payload(2.5, "pos-1"), "pos-1")));

  ASSERT_TRUE(waitUntil([&] { return shown("pos-1").has_value(); }));
  const Order copy = *shown("pos-1");
  EXPECT_EQ(copy.id, "lan-pos-1");
  EXPECT_EQ(copy.status, "received");
  EXPECT_EQ(copy.deviceName.value_or(""), "Front till");
  const QString callout = feed->hub()->room()->calloutOf("pos-1");
  ASSERT_FALSE(callout.isEmpty());
  EXPECT_EQ(copy.orderNumber, "B1-" + callout);  // the hub's number, not one made from the clock
  EXPECT_DOUBLE_EQ(copy.items.value(0).subtotal, 5.0);

  // Delivered twice under the same client order id: by the hub's outbox and by the queue, each with the hub's
  // number (the records keep whichever comes first).
  ASSERT_TRUE(waitUntil([&] { return posted("pos-1").size() == 2 && feed->lanQueue().empty(); }));
  for (const RecordedRequest& r : posted("pos-1")) EXPECT_EQ(jr::textOr(r.json(), {"callout"}), callout) << r.json().dump();
  EXPECT_TRUE(prefs().contains("app.lanDrainedAt"));
  ASSERT_TRUE(waitUntil([&] { return !standby.of("forwarded").empty(); }));
  ASSERT_EQ(standby.of("mirror").size(), 1u);
  EXPECT_EQ(standby.of("mirror")[0].value("clientOrderId", ""), "pos-1");
  Json mirrored = payload(2.5, "pos-1");
  mirrored["callout"] = jr::ss(callout);
  EXPECT_EQ(standby.of("mirror")[0]["payload"], mirrored);
  EXPECT_EQ(standby.of("forwarded")[0].value("clientOrderId", ""), "pos-1");

  // The hub printed it as it took it; the feed does not print it again.
  ASSERT_TRUE(kitchen.waitForFinished(1));
  ASSERT_TRUE(printsSettled());
  EXPECT_TRUE(registry->contains(QString("pos-1")));
  feed->onLanOrder(payload(2.5, "pos-1"), "pos-1");  // the same order again: no second row, no second entry
  ASSERT_TRUE(cloud.waitForRequests(cloud.requestCount()));
  EXPECT_EQ(std::count_if(feed->boardRows().begin(), feed->boardRows().end(),
                          [](const BoardRow& r) { return jr::textOr(*r.row, {"clientOrderId"}) == "pos-1"; }),
            1);
  EXPECT_TRUE(feed->lanQueue().empty());
  EXPECT_EQ(kitchen.jobs().size(), 1);
}

// The till killed between its hub journalling an order (and printing it, and the outbox taking it up) and its own
// LAN queue reaching the disk: only the hub's journal holds the order. The next start hands it to the feed again,
// which shows it, does not print it a second time and delivers it; once the queue holding it is on disk the hub
// journals that this till keeps it, and a later start leaves it alone.
TEST_F(FeedHosting, AnOrderOnlyTheHubsJournalKeptIsHandedToTheFeedAgainOnTheNextStartOnce) {
  {
    auto store = lan::LanStore::open(data.support() + "/room", clock);
    store->inOne([&] {
      store->writeOrder("pos-9", payload(2.5, "pos-9"), Json{{"callout", "100"}, {"ticket", "due"}, {"from", "Till 2"}});
      store->writeMeta("pos-9", Json{{"ticket", "printed"}});
      store->writeMeta("pos-9", Json{{"cloudId", "c-9"}});
    });
  }
  // The queue goes up when the test asks, so that the board's copy stays until then.
  prefs().setString("app.lanDrainedAt", clock.now().addSecs(-60).toString(Qt::ISODate));
  pairHosting(std::nullopt, [](Json& profile) { profile["branch"]["cloudSync"] = "hourly"; });
  start();
  ASSERT_TRUE(hubUp());
  ASSERT_TRUE(waitUntil([&] { return shown("pos-9").has_value() && registry->contains(QString("pos-9")); }));
  EXPECT_EQ(shown("pos-9")->orderNumber, "B1-100");
  ASSERT_EQ(feed->lanQueue().size(), 1u);
  EXPECT_EQ(feed->lanQueue().front().value("cid", ""), "pos-9");
  const auto held = [&] {
    for (const lan::JournalRow& row : feed->hub()->store()->since(0))
      if (row.cid == "pos-9" && row.meta && jr::trueOnly(*row.meta, {"held"})) return true;
    return false;
  };
  ASSERT_TRUE(waitUntil(held));
  await(feed->drainLanQueue(true));
  EXPECT_EQ(posted("pos-9").size(), 1);
  ASSERT_TRUE(printsSettled());
  EXPECT_TRUE(kitchen.jobs().isEmpty());  // the hub printed it before it stopped

  restart(Json::array(), true);
  ASSERT_TRUE(hubUp());
  EXPECT_TRUE(feed->lanQueue().empty());
}

TEST_F(FeedHosting, ABumpAtOneStationOnTheHostingTillMovesOnlyThatStationAtTheHub) {
  roll.answer = ScriptedRoll::Answer::refused;
  pairHosting();
  start();
  ASSERT_TRUE(hubUp());
  Screen& till = screen("Till 2");
  Json order = payload(2.5, "pos-1");
  order["items"].push_back(Json{{"name", "Pint"}, {"quantity", 1}, {"unitPrice", 4.0}, {"station", "bar"}});
  ASSERT_TRUE(await(till.link->submitOrder(order, "pos-1")));
  ASSERT_TRUE(waitUntil([&] { return shown("pos-1").has_value(); }));

  await(feed->setStatus(*shown("pos-1"), "ready", StatusChange{.station = QStringLiteral("kitchen")}));
  auto atTheHub = [&] {
    for (const Json& e : feed->hub()->room()->everything())
      if (e.value("clientOrderId", "") == "pos-1") return e;
    return Json();
  };
  ASSERT_TRUE(atTheHub().is_object());
  EXPECT_EQ(atTheHub().value("stationStatus", Json::object()).dump(), R"({"kitchen":"ready"})");
  EXPECT_NE(atTheHub().value("status", ""), "ready");  // the bar's pint is still to come
  // The screens are shown the same.
  ASSERT_TRUE(waitUntil([&] {
    const auto lists = till.of("orders");
    if (lists.empty()) return false;
    for (const Json& e : lists.back()["orders"])
      if (e.value("clientOrderId", "") == "pos-1")
        return e.value("stationStatus", Json::object()).value("kitchen", "") == "ready" &&
               e.value("status", "") != "ready";
    return false;
  }));
}

struct QueueAnswer {
  int status;
  int left;  // entries still queued after a drain that met this answer first
};

TEST_F(FeedHosting, TheLanQueueRemovesWhatTheCloudTookOrRefusedAndKeepsWhatItCannotTakeNow) {
  withKitchenPrinter = false;
  storeQueue({"o1", "o2", "o3", "o4"});
  pairAs(deviceProfile("pos", "Front till"));
  start();
  ASSERT_EQ(feed->lanQueue().size(), 4u);
  // 409 and 201 remove; 503 stops with the entry at the head.
  cloud.queue("POST", "/api/device/orders", ScriptedResponse::make(409));
  cloud.queue("POST", "/api/device/orders", ScriptedResponse::make(201));
  cloud.queue("POST", "/api/device/orders", ScriptedResponse::make(503));
  await(feed->drainLanQueue());
  ASSERT_EQ(feed->lanQueue().size(), 2u);
  EXPECT_EQ(feed->lanQueue().front().value("cid", ""), "o3");
  EXPECT_FALSE(prefs().contains("app.lanDrainedAt"));
  // 401 and 403 say the device is not let in now: the entry stays and the drain stops.
  for (int refused : {401, 403}) {
    cloud.queue("POST", "/api/device/orders", ScriptedResponse::make(refused));
    await(feed->drainLanQueue());
    EXPECT_EQ(feed->lanQueue().size(), 2u) << refused;
  }
  // Another refusal drops the entry with a log line; a drain that empties the queue remembers when.
  cloud.queue("POST", "/api/device/orders", ScriptedResponse::make(422));
  await(feed->drainLanQueue());
  EXPECT_TRUE(feed->lanQueue().empty());
  EXPECT_TRUE(prefs().contains("app.lanDrainedAt"));
  EXPECT_EQ(logCount("The cloud refused an order the hub took — dropped from the LAN queue"), 2);  // 409, 422
  EXPECT_EQ(cloud.requestsTo("POST", "/api/device/orders").size(), 7);
  EXPECT_TRUE(prefs().getJson(TerminalState::kLanQueueKey)->empty());
}

TEST_F(FeedHosting, AnHourlyShopDeliversTheQueueOnceAnHourUnlessForcedOrTwoHundredWait) {
  withKitchenPrinter = false;
  storeQueue({"o1", "o2"});
  prefs().setString("app.lanDrainedAt", clock.now().addSecs(-1800).toString(Qt::ISODate));
  Json profile = deviceProfile("pos", "Front till");
  profile["branch"]["cloudSync"] = "hourly";
  pairAs(profile);
  start();
  await(feed->drainLanQueue());
  EXPECT_TRUE(cloud.requestsTo("POST", "/api/device/orders").isEmpty());
  await(feed->drainLanQueue(true));
  EXPECT_EQ(cloud.requestsTo("POST", "/api/device/orders").size(), 2);

  std::vector<QString> many;
  for (int i = 0; i < 200; ++i) many.push_back(QString("m%1").arg(i));
  storeQueue(many);
  restart(Json::array());
  await(feed->drainLanQueue());
  EXPECT_TRUE(feed->lanQueue().empty());
}

TEST_F(FeedHosting, StoredQueuesAndMirrorsThatDoNotReadGiveTheirDefaults) {
  withKitchenPrinter = false;
  prefs().setString(TerminalState::kLanQueueKey, "x");
  prefs().setJson("terminal.peerMirror", Json::parse(R"({"a":{"items":[]},"b":5,"c":[1]})"));
  pairAs(deviceProfile("pos", "Front till"));
  start();
  EXPECT_TRUE(feed->lanQueue().empty());
  EXPECT_EQ(feed->mirrored(), Json::parse(R"({"a":{"items":[]}})"));
  prefs().setJson(TerminalState::kLanQueueKey, Json::parse(R"([1, {"cid":"o1","payload":{}}, "x"])"));
  prefs().setJson("terminal.peerMirror", Json::array({1}));
  restart(Json::array());
  EXPECT_EQ(feed->lanQueue().size(), 1u);
  EXPECT_TRUE(feed->mirrored().empty());
}

TEST_F(FeedHosting, AStandbyMirrorsTheActingHubAndTakesOverWhenNoMasterIsNamed) {
  withKitchenPrinter = false;
  startActingHub();
  const int actingPort = acting->port();
  pairHosting(actingPort);
  start();
  ASSERT_TRUE(hubUp());
  // One peer link to the acting hub, introduced as a hub.
  ASSERT_TRUE(waitUntil([&] { return feed->peerLink() && feed->peerLink()->greeted(); }));
  EXPECT_EQ(feed->peerLink()->signedIdentity().value("role", ""), "hub");
  EXPECT_TRUE(feed->peerLink()->signedIdentity().value("hub", false));
  await(feed->syncPeerLink());
  // Beside it, the till's own link follows the acting hub.
  const auto roles = [&] {
    QStringList out;
    for (const lan::RoomPeer& p : acting->clients())
      if (p.proved) out << p.role;
    out.sort();
    return out;
  };
  ASSERT_TRUE(waitUntil([&] { return roles() == QStringList{"hub", "pos"}; }));

  // What the acting hub tells its standbys.
  auto tell = [&](const Json& m) { acting->tellPeerHubs(m); };
  tell(Json{{"type", "mirror"}, {"clientOrderId", "a"}, {"payload", payload(1)}});
  tell(Json{{"type", "mirror"}, {"clientOrderId", "a"}, {"payload", payload(9)}});  // the first payload stays
  tell(Json{{"type", "mirror"}, {"clientOrderId", ""}, {"payload", payload()}});    // no id: ignored
  tell(Json{{"type", "mirror"}, {"clientOrderId", "x"}, {"payload", 5}});           // no payload: ignored
  tell(Json{{"type", "mirror"}, {"clientOrderId", "b"}, {"payload", payload(2, "b")}});
  tell(Json{{"type", "forwarded"}, {"clientOrderId", "a"}});
  ASSERT_TRUE(waitUntil([&] { return feed->mirrored().size() == 1 && feed->mirrored().contains("b"); }));
  EXPECT_EQ(prefs().getJson("terminal.peerMirror").value_or(Json()), Json({{"b", payload(2, "b")}}));

  // The role app changes: the mirror comes back with the new feed.
  restart(Json::array());
  ASSERT_TRUE(hubUp());
  EXPECT_TRUE(feed->mirrored().contains("b"));

  // The cloud stops naming a master: the peer link goes, the mirror joins the LAN queue and is delivered.
  cloud.respond("GET", "/api/device/me", ScriptedResponse::json(hostingProfile()));
  await(session->refreshMaster());
  ASSERT_FALSE(session->masterUrl());
  await(feed->syncPeerLink());
  EXPECT_FALSE(feed->peerLink());
  EXPECT_TRUE(feed->mirrored().empty());
  ASSERT_TRUE(waitUntil([&] { return posted("b").size() == 1 && feed->lanQueue().empty(); }));
  EXPECT_EQ(posted("b")[0].json()["items"][0].value("unitPrice", 0.0), 2.0);
}

// A screen that reaches a hub till standing by (the acting hub went, came back and found the other till named) sends
// its orders there until it hears where the acting hub is. While the standby reaches the acting hub, it hands each on
// to it, so that every order is in the day the shop follows; once it cannot, it takes them itself.
TEST_F(FeedHosting, AStandbyHandsScreensOrdersOnWhileItReachesTheActingHubAndTakesThemOnceItCannot) {
  feedOptions.hubTimings.failedRedialMs = 100;
  startActingHub();
  pairHosting(acting->port());
  start();
  ASSERT_TRUE(hubUp());
  ASSERT_TRUE(waitUntil([&] { return feed->peerLink() && feed->peerLink()->greeted(); }));
  Screen& kiosk = screen("Kiosk", "kiosk");
  ASSERT_TRUE(await(kiosk.link->submitOrder(payload(3.0, "k-1"), "k-1")));
  EXPECT_EQ(kiosk.link->takeCallout("k-1"), "100");
  EXPECT_EQ(acting->room()->calloutOf("k-1"), "100");
  EXPECT_EQ(feed->hub()->room()->calloutOf("k-1"), "");
  // A table a handset opens here is opened at the acting hub, and kept here as the acting hub lists it.
  Screen& handset = screen("Handset", "waiter");
  handset.link->send(Json{{"type", "tab"}, {"tab", {{"clientSessionId", "t-7"}, {"tableNumber", "7"}}}});
  const auto seated = [](const std::vector<Json>& tabs) {
    return std::any_of(tabs.begin(), tabs.end(), [](const Json& t) { return t.value("tableNumber", "") == "7"; });
  };
  ASSERT_TRUE(waitUntil([&] { return seated(acting->roomTabs()); }));
  ASSERT_TRUE(waitUntil([&] { return seated(feed->hub()->roomTabs()); }));
  // What another hub hands on is taken here, never handed on again: two tills that each think the other acts would
  // send it to and fro.
  Screen& otherHub = screen("Other hub", "hub", std::nullopt, true);
  ASSERT_TRUE(await(otherHub.link->submitOrder(payload(3.0, "h-1"), "h-1")));
  EXPECT_EQ(otherHub.link->takeCallout("h-1"), "101");
  EXPECT_EQ(acting->room()->calloutOf("h-1"), "");

  await(acting->stop());
  ASSERT_TRUE(waitUntil([&] { return !feed->peerLink() || !feed->peerLink()->greeted(); }));
  // Sent again for want of the answer: the order the acting hub has is answered, not taken again.
  ASSERT_TRUE(await(kiosk.link->submitOrder(payload(3.0, "k-1"), "k-1")));
  EXPECT_EQ(kiosk.link->takeCallout("k-1"), "100");
  ASSERT_TRUE(await(kiosk.link->submitOrder(payload(3.0, "k-2"), "k-2")));
  EXPECT_EQ(kiosk.link->takeCallout("k-2"), "102");
  // Printed here: the other hub's order and the new one.
  ASSERT_TRUE(waitUntil([&] { return kitchen.jobs().size() >= 2; }));
  EXPECT_EQ(kitchen.jobs().size(), 2);
}

// The acting hub took an order, mirrored it here and went before its screen heard the acknowledgement: the screen
// sends it here after the takeover. It is answered as taken under the acting hub's number, neither numbered nor
// printed again, while the next new order is numbered after it and printed.
TEST_F(FeedHosting, AnOrderTheActingHubMirroredBeforeItWentIsAnsweredWithItsNumberAndNotPrintedAgain) {
  startActingHub();
  pairHosting(acting->port());
  start();
  ASSERT_TRUE(hubUp());
  ASSERT_TRUE(waitUntil([&] { return feed->peerLink() && feed->peerLink()->greeted(); }));
  const Json numbered = numberedPayload("a-1", "130");
  ASSERT_TRUE(mirrored(numbered));
  await(acting->stop());
  Screen& kiosk = screen("Kiosk", "kiosk");

  // Still standing by, and again once this till acts (the mirror is then in the LAN queue).
  for (const bool acts : {false, true}) {
    SCOPED_TRACE(acts ? "acting" : "standing by");
    if (acts) {
      cloud.respond("GET", "/api/device/me", ScriptedResponse::json(hostingProfile()));
      await(session->refreshMaster());
      ASSERT_FALSE(session->masterUrl());
      await(feed->syncPeerLink());
      ASSERT_TRUE(feed->lanQueueCids().contains("a-1") || !posted("a-1").empty());
    }
    ASSERT_TRUE(await(kiosk.link->submitOrder(numbered, "a-1")));
    EXPECT_EQ(kiosk.link->takeCallout("a-1"), "130");
  }
  EXPECT_EQ(feed->hub()->room()->calloutOf("a-1"), "");  // not journalled here

  ASSERT_TRUE(await(kiosk.link->submitOrder(payload(3.0, "k-1"), "k-1")));
  EXPECT_EQ(kiosk.link->takeCallout("k-1"), "131");
  // One printer's tickets go in the order they were asked for: one for the new order only.
  ASSERT_TRUE(waitUntil([&] { return !kitchen.jobs().isEmpty(); }));
  EXPECT_EQ(kitchen.jobs().size(), 1);
}

// A hosting till started again does not take the part it stored before the cloud has said which till acts: the
// acting hub may have gone to the other till while it was down. Its hub stands by, keeps the orders mirrored to it
// and delivers none, until the profile names no master; a profile that cannot be read leaves the stored part.
TEST_F(FeedHosting, AHostingTillStartedAgainStandsByUntilTheCloudSaysItActs) {
  withKitchenPrinter = false;
  sessionEdit = [](SessionOptions& so) { so.startupProfileTimeoutMs = 3'600'000; };
  pairHosting();
  start();
  ASSERT_TRUE(hubUp());
  ASSERT_FALSE(feed->hub()->standingBy());
  prefs().setJson("terminal.peerMirror", Json{{"m", payload(2.5, "m")}});

  // The profile of the new start has not come yet.
  cloud.respond("GET", "/api/device/me", ScriptedResponse::json(hostingProfile()).delay(3'600'000));
  restart(Json::array(), true);
  ASSERT_TRUE(hubUp());
  EXPECT_FALSE(session->roleHeard());
  await(feed->syncPeerLink());
  EXPECT_TRUE(feed->hub()->standingBy());
  EXPECT_TRUE(feed->mirrored().contains("m"));
  EXPECT_TRUE(posted("m").isEmpty());

  // The cloud names no master: this till acts, and the orders mirrored to it are delivered.
  cloud.respond("GET", "/api/device/me", ScriptedResponse::json(hostingProfile()));
  await(session->refreshMaster());
  EXPECT_TRUE(session->roleHeard());
  await(feed->syncPeerLink());
  EXPECT_FALSE(feed->hub()->standingBy());
  ASSERT_TRUE(waitUntil([&] { return posted("m").size() == 1 && feed->mirrored().empty(); }));

  // Started again while the cloud cannot answer: the part stored holds.
  cloud.respond("GET", "/api/device/me", ScriptedResponse::make(503));
  restart(Json::array(), true);
  ASSERT_TRUE(hubUp());
  ASSERT_TRUE(waitUntil([&] { return session->roleHeard(); }));
  await(feed->syncPeerLink());
  EXPECT_FALSE(feed->hub()->standingBy());
}

// The standby's hub keeps the acting hub's open tabs, its orders and today's day book as its own, through a restart:
// after a takeover a table seated there is seated here, one closed there is not, an order collected there is
// collected here, and each payment is in this day book once.
TEST_F(FeedHosting, AStandbyKeepsTheActingHubsTablesAndPaymentsAndHasThemAfterTheTakeover) {
  withKitchenPrinter = false;
  startActingHub();
  const auto tab = [](const char* id, const char* table, const char* status) {
    return Json{{"clientSessionId", id}, {"tableNumber", table}, {"status", status}, {"method", "cash"},
                {"openedAtMs", 1}, {"rounds", Json::array()}};
  };
  const auto pay = [&](const char* id, double amount) {
    bool known = false;
    acting->room()->day().handle("taken", Json{{"payment", {{"id", id}, {"amount", amount}, {"method", "cash"}}}},
                                 "Till 2", known);
  };
  acting->pushTab(tab("t-4", "4", "open"));
  pay("sale-1-cash", 12.5);
  pairHosting(acting->port());
  start();
  ASSERT_TRUE(hubUp());
  const auto tables = [&] {
    QStringList out;
    for (const Json& d : feed->hub()->roomTabs()) out << jr::textOr(d, {"tableNumber"});
    out.sort();
    return out;
  };
  const auto payments = [&](const Json& takings) {
    QStringList out;
    if (takings.is_array())
      for (const Json& t : takings) out << jr::textOr(t, {"id"});
    out.sort();
    return out;
  };
  const auto ownPayments = [&] { return payments(feed->hub()->room()->day().takingsAnswer(std::nullopt)["takings"]); };
  const QStringList both{"sale-1-cash", "sale-2-cash"};
  // An order of the day as this hub holds it: its status, or empty when it holds none.
  const auto statusHere = [&](const char* cid) {
    const Json answer = feed->hub()->room()->day().dayOrdersAnswer(std::nullopt);
    for (const Json& o : answer["orders"])
      if (jr::textOr(o, {"clientOrderId"}) == QLatin1String(cid)) return jr::textOr(o, {"status"});
    return QString();
  };

  // What the acting hub held when the standby joined, and what changed there after.
  ASSERT_TRUE(waitUntil([&] { return tables() == QStringList{"4"} && ownPayments() == QStringList{"sale-1-cash"}; }));
  acting->pushTab(tab("t-4", "4", "closed"));
  acting->pushTab(tab("t-5", "5", "open"));
  pay("sale-2-cash", 7.25);
  ASSERT_TRUE(waitUntil([&] { return tables() == QStringList{"5"} && ownPayments() == both; }));
  // An order the acting hub took, collected there: so it is here, though no board of the records lists it.
  ASSERT_TRUE(acting->submitLocal(payload(2.5, "o-1"), "o-1"));
  acting->setStatus("o-1", "delivered");
  ASSERT_TRUE(waitUntil([&] { return statusHere("o-1") == "delivered"; }));

  // Kept through a restart of the role app.
  restart(Json::array());
  ASSERT_TRUE(hubUp());
  EXPECT_EQ(tables(), QStringList{"5"});
  EXPECT_EQ(ownPayments(), both);
  ASSERT_TRUE(waitUntil([&] { return statusHere("o-1") == "delivered"; }));

  // The takeover: a screen that joins this hub is seated as the acting hub had it, and its day book has both
  // payments, once each.
  cloud.respond("GET", "/api/device/me", ScriptedResponse::json(hostingProfile()));
  await(session->refreshMaster());
  ASSERT_FALSE(session->masterUrl());
  await(feed->syncPeerLink());
  ASSERT_FALSE(feed->peerLink());
  Screen& till = screen("Till 2");
  ASSERT_TRUE(waitUntil([&] { return !till.of("tabs").empty(); }));
  ASSERT_EQ(till.of("tabs").back()["tabs"].size(), 1u);
  EXPECT_EQ(till.of("tabs").back()["tabs"][0].value("tableNumber", ""), "5");
  till.link->send(Json{{"type", "takingsGet"}});
  ASSERT_TRUE(waitUntil([&] { return !till.of("takings").empty(); }));
  EXPECT_EQ(payments(till.of("takings").back()["takings"]), both);
  EXPECT_EQ(statusHere("o-1"), "delivered");
}

// A standby till rings through the acting hub, so that one hub numbers the shop's orders; when the acting hub does
// not answer, it falls back to its own hub, which numbers after the last order the acting hub told it of; once no
// master is named, it follows its own hub.
TEST_F(FeedHosting, AStandbyTillFollowsTheActingHubFallsBackToItsOwnAndNumbersAfterIt) {
  withKitchenPrinter = false;
  feedOptions.hubTimings.failedRedialMs = 100;
  startActingHub();
  const QString actingAddress = QString("ws://127.0.0.1:%1").arg(acting->port());
  pairHosting(acting->port());
  start();
  ASSERT_TRUE(hubUp());
  feed->onTick();
  ASSERT_TRUE(waitUntil([&] { return feed->hubClient() && feed->hubClient()->greeted(); }));
  EXPECT_EQ(feed->hubClient()->currentAddress(), actingAddress);
  ASSERT_TRUE(waitUntil([&] { return feed->peerLink() && feed->peerLink()->greeted(); }));

  // The acting hub numbered an order 130: a number this till's hub does not give again.
  ASSERT_TRUE(mirrored(numberedPayload("a", "130")));

  // The acting hub goes: the till's link falls back to its own hub.
  await(acting->stop());
  ASSERT_TRUE(waitUntil([&] { return onOwnHub(); }, 10000));
  EXPECT_EQ(feed->hubClient()->currentAddress(), actingAddress);  // the fallback is not made current
  // An order rung now is numbered by this till's hub, after the acting hub's last.
  Screen& till = screen("Till 2");
  await(till.link->submitOrder(payload(2.5, "pos-1"), "pos-1"));
  EXPECT_EQ(till.link->takeCallout("pos-1"), "131");

  // No master named: the till follows its own hub.
  cloud.respond("GET", "/api/device/me", ScriptedResponse::json(hostingProfile()));
  await(session->refreshMaster());
  ASSERT_FALSE(session->masterUrl());
  feed->onTick();
  ASSERT_TRUE(waitUntil([&] { return feed->hubClient()->currentAddress() == QString("ws://127.0.0.1:%1").arg(hubPort()); }));
}

// A till that acted and is then named the standby keeps its own link, not its peer link to the acting hub, as the
// process's current one: its payments go where its orders go. When the acting hub goes and the till's link falls
// back to its own hub, a payment taken then is booked in its own hub's day, which a takeover counts; it is not held
// back for the peer link, which would hand it to whichever hub that link reaches next, to be kept there as a
// payment another hub handed on and never reach this day book.
TEST_F(FeedHosting, AStandbyTillsPaymentsGoByItsOwnLinkAndAreInItsOwnDayBookOnceItFellBackToIt) {
  withKitchenPrinter = false;
  feedOptions.hubTimings.failedRedialMs = 100;
  pairHosting();
  start();
  ASSERT_TRUE(hubUp());
  feed->onTick();
  ASSERT_TRUE(waitUntil([&] { return feed->hubClient() && feed->hubClient()->greeted(); }));
  HubTakings takings(nullptr, lanRegistry, log(), HubTakingsOptions{100});

  // The cloud names another till the acting hub: this till's link follows it, and its peer link joins it.
  startActingHub();
  const QString actingAddress = QString("ws://127.0.0.1:%1").arg(acting->port());
  cloud.respond("GET", "/api/device/me", ScriptedResponse::json(hostingProfile(acting->port())));
  await(session->refreshMaster());
  ASSERT_TRUE(session->masterUrl());
  feed->onTick();
  ASSERT_TRUE(waitUntil([&] { return feed->peerLink() && feed->peerLink()->greeted(); }));
  ASSERT_TRUE(waitUntil(
      [&] { return feed->hubClient()->greeted() && feed->hubClient()->currentAddress() == actingAddress; }));
  ASSERT_TRUE(feed->hub()->standingBy());
  EXPECT_EQ(lanRegistry.peerLink(), feed->peerLink());
  EXPECT_EQ(lanRegistry.currentClient(), feed->hubClient());
  // A payment taken now is booked at the acting hub, and this till's hub keeps it as the acting hub tells it.
  takings.send(payment("sale-1-0"));
  ASSERT_TRUE(waitUntil([&] { return takings.waiting() == 0; }));
  EXPECT_EQ(booked(*acting), QStringList{"sale-1-0"});
  ASSERT_TRUE(waitUntil([&] { return booked(*feed->hub()) == QStringList{"sale-1-0"}; }));

  // The acting hub goes: the peer link reaches no hub, and the till's link falls back to its own.
  await(acting->stop());
  ASSERT_TRUE(waitUntil([&] { return !feed->peerLink() || !feed->peerLink()->greeted(); }));
  ASSERT_TRUE(waitUntil([&] { return onOwnHub(); }, 10000));
  takings.send(payment("sale-2-0"));
  ASSERT_TRUE(waitUntil([&] { return takings.waiting() == 0; }));
  const QStringList both{"sale-1-0", "sale-2-0"};
  EXPECT_EQ(booked(*feed->hub()), both);

  // The takeover: this till's day book counts both.
  cloud.respond("GET", "/api/device/me", ScriptedResponse::json(hostingProfile()));
  await(session->refreshMaster());
  ASSERT_FALSE(session->masterUrl());
  await(feed->syncPeerLink());
  ASSERT_FALSE(feed->hub()->standingBy());
  EXPECT_EQ(booked(*feed->hub()), both);
}

// The acting hub is away for a moment, not long enough for the cloud to name the standby: a screen that fell back to
// the standby pays there, and the standby's hub, reaching no acting hub, books it itself. When the acting hub is back
// and the standby hears its day book without that payment, it hands the payment on, so the day book of the hub that
// acts has it.
TEST_F(FeedHosting, APaymentAStandbyBookedWhileTheActingHubWasAwayIsHandedOnOnceItIsBack) {
  withKitchenPrinter = false;
  feedOptions.hubTimings.failedRedialMs = 100;
  startActingHub();
  const quint16 actingPort = quint16(acting->port());
  pairHosting(actingPort);
  start();
  ASSERT_TRUE(hubUp());
  ASSERT_TRUE(waitUntil([&] { return feed->peerLink() && feed->peerLink()->greeted(); }));
  Screen& till = screen("Till 2");
  await(acting->stop());
  ASSERT_TRUE(waitUntil([&] { return !feed->peerLink()->greeted(); }));
  till.link->send(Json{{"type", "taken"}, {"payment", payment("sale-1-0")}});
  ASSERT_TRUE(waitUntil([&] { return booked(*feed->hub()) == QStringList{"sale-1-0"}; }));

  acting.reset();
  startActingHub(actingPort);
  ASSERT_TRUE(waitUntil([&] { return booked(*acting) == QStringList{"sale-1-0"}; }, 10000));
  // The acting hub's word of it comes back: the standby keeps it, once.
  EXPECT_EQ(booked(*feed->hub()), QStringList{"sale-1-0"});
}

// A standby whose peer link said its hello before the shop's key came is refused by the acting hub and would wait
// out the five minutes a screen that cannot prove itself waits: when the key comes, the link proves itself at once,
// hears the acting hub's orders, and this till's hub numbers after them.
TEST_F(FeedHosting, AStandbyWhosePeerLinkWasRefusedBeforeTheShopsKeyCameLinksOnceItComes) {
  withKitchenPrinter = false;
  withBranchKey = false;
  startActingHub();
  ASSERT_TRUE(acting->submitLocal(payload(2.5, "a-1"), "a-1"));
  ASSERT_EQ(acting->room()->calloutOf("a-1"), "100");
  pairHosting(acting->port());
  start();
  ASSERT_TRUE(hubUp());
  const auto peerProved = [&] {
    for (const lan::RoomPeer& p : acting->clients())
      if (p.proved && p.role == "hub") return true;
    return false;
  };
  ASSERT_TRUE(waitUntil([&] { return feed->peerLink() && feed->peerLink()->lastRedialMs() == 300000; }));
  EXPECT_FALSE(peerProved());

  await(session->rememberBranchKey(kBranchKey));
  // As the app hands the key to the hub it runs and to the links it knows of, the peer link among them: it dials
  // again at once, before the feed's next tick.
  feed->hub()->setBranchKey(kBranchKey);
  ASSERT_EQ(lanRegistry.peerLink(), feed->peerLink());
  lanRegistry.peerLink()->setBranch(kBranchKey, "b1");
  ASSERT_TRUE(waitUntil(peerProved, 10000));
  // The acting hub numbers another order: the standby's hub hears it in the acting hub's list.
  ASSERT_TRUE(acting->submitLocal(payload(2.5, "a-2"), "a-2"));
  ASSERT_EQ(acting->room()->calloutOf("a-2"), "101");
  ASSERT_TRUE(waitUntil([&] {
    const Json answer = feed->hub()->room()->day().dayOrdersAnswer(std::nullopt);
    for (const Json& o : answer["orders"])
      if (jr::textOr(o, {"clientOrderId"}) == QLatin1String("a-2")) return true;
    return false;
  }));
  // This till's own next order: the screens' orders go to the acting hub while this one reaches it.
  ASSERT_TRUE(feed->hub()->submitLocal(payload(2.5, "pos-1"), "pos-1"));
  EXPECT_EQ(feed->hub()->room()->calloutOf("pos-1"), "102");
}

TEST_F(FeedHosting, AReconciliationRecoversTheOrdersAScreenSentThatThisTillDoesNotKnow) {
  withKitchenPrinter = false;
  pairHosting();
  start();
  ASSERT_TRUE(hubUp());
  registry->add("pos-8");  // printed here already: known
  Screen& till = screen("Till 2");
  till.answer = [](const Json& m, lan::MasterClient& link) {
    const QString type = jr::textOr(m, {"type"});
    if (type == "recap")
      link.send(Json{{"type", "recapList"}, {"offset", m.value("offset", 0)},
                     {"cids", Json::array({"pos-8", "pos-9"})}, {"exhausted", true}});
    else if (type == "recapFetch")
      link.send(Json{{"type", "recapPayloads"},
                     {"orders", Json::array({5, Json{{"clientOrderId", ""}},
                                             Json{{"clientOrderId", "pos-9"}, {"orderType", "collection"}}})}});
  };
  await(feed->reconcileAfterTakeover());
  ASSERT_EQ(till.of("recap").size(), 1u);
  EXPECT_EQ(till.of("recap")[0].value("offset", -1), 0);
  EXPECT_EQ(till.of("recap")[0].value("count", -1), 10);
  ASSERT_EQ(till.of("recapFetch").size(), 1u);
  EXPECT_EQ(till.of("recapFetch")[0]["cids"], Json::array({"pos-9"}));
  ASSERT_TRUE(waitUntil([&] { return posted("pos-9").size() == 1 && feed->lanQueue().empty(); }));
  EXPECT_FALSE(feed->reconciling());
  EXPECT_TRUE(logLine("recovered orders from a screen after the takeover"));
}

// A screen that leaves while the reconciliation waits for its answer ends that wait at once: no wait is left under
// the address of a socket that is gone.
TEST_F(FeedHosting, AScreenThatLeavesDuringAReconciliationEndsTheWaitForItsAnswer) {
  withKitchenPrinter = false;
  feedOptions.recapWaitMs = 3'600'000;  // only the screen's leaving can end the wait
  pairHosting();
  start();
  ASSERT_TRUE(hubUp());
  Screen& till = screen("Till 2");  // it hears the question and gives no answer
  QCoro::Task<> running = feed->reconcileAfterTakeover();
  ASSERT_TRUE(waitUntil([&] { return till.of("recap").size() == 1; }));
  EXPECT_TRUE(feed->reconciling());
  await(till.link->stop());
  ASSERT_TRUE(waitUntil([&] { return !feed->reconciling(); }));
  await(std::move(running));
  EXPECT_EQ(till.of("recapFetch").size(), 0u);
}

TEST_F(FeedHosting, APrinterReportIsSentOncePerChangeAndAgainAfterAFailure) {
  pairAs(deviceProfile("pos", "Front till"));
  start();
  cloud.queue("POST", "/api/device/me/printers", ScriptedResponse::make(500));
  await(feed->publishPrinters());
  EXPECT_TRUE(feed->publishedPrinters().isEmpty());
  await(feed->publishPrinters());
  await(feed->publishPrinters());
  const auto sent = cloud.requestsTo("POST", "/api/device/me/printers");
  ASSERT_EQ(sent.size(), 2);
  EXPECT_EQ(sent[1].json()["printers"][0].value("station", ""), "kitchen");
  EXPECT_EQ(sent[1].json()["queues"], Json::array());
  printers->add(StationPrinter(QStringLiteral("bar"), "127.0.0.1", true, {.port = 9}));
  await(feed->publishPrinters());
  EXPECT_EQ(cloud.requestsTo("POST", "/api/device/me/printers").size(), 3);
}

TEST_F(FeedHosting, AHubThatDidNotStartIsLoggedAndTriedAgainAfterItsBackOff) {
  withKitchenPrinter = false;
  // The port is held here throughout: once the listener that takes it has gone, it is free for the hub alone.
  HeldPort port;
  ASSERT_TRUE(port.held());
  QTcpServer taken;
  ASSERT_TRUE(taken.listen(QHostAddress::LocalHost, port.port()));
  feedOptions.hubSettings.room.wsPort = port.port();
  pairHosting();
  start();
  ASSERT_TRUE(waitUntil([&] { return logCount("the shop hub did not start") == 1; }));
  EXPECT_EQ(logLine("the shop hub did not start")->level, LogLevel::error);
  EXPECT_FALSE(feed->masterRunning());
  taken.close();
  // Too soon: the tick does not try again.
  const int before = int(cloud.requestsTo("POST", "/api/device/me/lan").size());
  feed->onTick();
  ASSERT_TRUE(waitUntil([&] { return int(cloud.requestsTo("POST", "/api/device/me/lan").size()) > before; }));
  EXPECT_FALSE(feed->masterRunning());
  clock.advance(10'000);
  feed->onTick();
  ASSERT_TRUE(hubUp());
  EXPECT_EQ(logCount("the shop hub did not start"), 1);
}

TEST_F(FeedHosting, HubMessagesWithEntriesOfTheWrongKindAreSkippedAndLoggedOnce) {
  withKitchenPrinter = false;
  pairAs(deviceProfile("kitchen", "Pass"));
  start();
  int menus = 0;
  feed->setHubMenuHook([&](const Json&) { ++menus; });
  feed->onHubMessage(Json::parse(R"({"type":"room","screens":[5,{"name":"Till 2","role":"pos"},{"name":""}]})"));
  EXPECT_EQ(feed->roomScreens().size(), 1);
  feed->onHubMessage(Json::parse(R"({"type":"room","screens":["x"]})"));
  feed->onHubMessage(Json::parse(R"({"type":"menu","menu":7,"menuVersion":"v1"})"));
  EXPECT_EQ(menus, 0);
  feed->onHubMessage(Json::parse(R"({"type":"orders","orders":[1,2]})"));
  feed->onHubMessage(Json::parse(R"({"type":"orders","orders":["x"]})"));
  EXPECT_EQ(logCount("The hub's room list holds entries that are not screens — skipped"), 1);
  EXPECT_EQ(logCount("The hub sent a menu that is not a menu — skipped"), 1);
  EXPECT_EQ(logCount("The hub's order list holds entries that are not orders — skipped"), 1);
}

}  // namespace
