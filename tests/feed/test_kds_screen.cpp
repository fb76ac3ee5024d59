// The kitchen display over its own live order feed, against a scripted shop hub and a fake cloud on 127.0.0.1: a
// bump and its take-back reach the hub as the station's status, the undo bar counts down on the clock, the "all"
// view goes back to live a minute after the last touch, the hub's lists keep the feed off the cloud until they
// stop, and a menu the hub sends reaches the running kitchen's menu and no earlier one's.

#include "feed_env.h"

#include "../lan/fake_hub.h"
#include "roles/kds/kds_role_app.h"
#include "services/menu_cache_store.h"
#include "services/menu_repo.h"

using namespace tavrin;
using namespace tavrin::test;

namespace {

// An order with a grill line and a bar line, created five minutes before the bench's noon.
Json twoStations(const QString& id) {
  Json row = orderRow(id, "received", {}, QStringLiteral("cid-") + id, QStringLiteral("grill"));
  row["items"].push_back(Json{{"name", "Lager"}, {"quantity", 2}, {"subtotal", 9}, {"station", "bar"}});
  return row;
}

class KdsScreen : public FeedTest {
 protected:
  KdsScreen() { clock.set(QDateTime(QDate(2026, 3, 2), QTime(12, 0))); }
  ~KdsScreen() override {
    if (app) {
      EXPECT_TRUE(printsDone());
      app->stop();
    }
    app.reset();
  }

  // The kitchen prints an order that comes after its first list (the hub's list may come after the cloud's empty
  // one); that print finishes without the feed on the bench's printing services and preferences, which go at the
  // end of the test: it has to have ended before the kitchen stops.
  bool printsDone() {
    auto* kitchen = qobject_cast<FeedRoleApp*>(app.get());
    return !kitchen || !kitchen->feed() || waitUntil([&] { return kitchen->feed()->printQueueIdle(); });
  }

  std::unique_ptr<RoleApp> make() {
    if (!menuCache) menuCache = std::make_unique<MenuCacheStore>(data.support());
    KdsScreenTimings timings;
    timings.tickMs = 3'600'000;
    timings.backToLiveMs = 20;  // wakes often: the clock decides when the minute is up
    timings.undoTickMs = 3'600'000;
    registerFeedRoleApps(
        factory,
        [this](DeviceSession&) {
          FeedRoleServices s{.feed = feedServices(), .printers = *printers, .menuCache = *menuCache};
          s.options = feedOptions;
          s.lan = &lanRegistry;
          return s;
        },
        timings);
    const RoleEntry* entry = role_table::find(QStringLiteral("kitchen"));
    return factory.make(*session, role_table::keyFor(*entry, false, "client"), *entry);
  }
  // A kitchen display of the grill, linked to the scripted hub, showing `orders` from the hub's list.
  FeedRoleApp& startKitchen(const Json& orders = Json::array({twoStations("o1")})) {
    feedOptions = options();
    cloud.respond("GET", "/api/device/orders", ScriptedResponse::json(Json::array()));
    pairAs(deviceProfile("kitchen", "Pass", "grill", hub.port()));
    app = make();
    app->start();
    auto* kitchen = qobject_cast<FeedRoleApp*>(app.get());
    EXPECT_TRUE(kitchen && kitchen->screen());
    EXPECT_TRUE(waitUntil([&] { return kitchen->feed()->hubClient() && kitchen->feed()->hubClient()->greeted(); }));
    link = std::size_t(hub.connections() - 1);
    hub.send(link, Json{{"type", "orders"}, {"orders", orders}});
    EXPECT_TRUE(waitUntil([&] { return kitchen->feed()->orderCount() == int(orders.size()); }));
    return *kitchen;
  }
  int orderReads() const { return int(cloud.requestsTo("GET", "/api/device/orders").size()); }

  FakeHub hub;
  std::size_t link = 0;
  RoleAppFactory factory;
  std::unique_ptr<MenuCacheStore> menuCache;
  std::unique_ptr<RoleApp> app;
};

TEST_F(KdsScreen, ABumpSendsTheStationsStatusAndTheTakeBackCarriesTheUndoMark) {
  FeedRoleApp& kitchen = startKitchen();
  KdsScreenState& screen = *kitchen.screen();
  ASSERT_EQ(screen.cards().keys(), QStringList{"o1"});
  // Two stations and no entry of its own: the grill sees it new.
  EXPECT_EQ(screen.cards().rowOf("o1").value("statusLabel").toString(), QStringLiteral("NEW"));
  EXPECT_EQ(screen.cards().rowOf("o1").value("nextLabel").toString(), QStringLiteral("START"));

  screen.bump("o1", "preparing");
  ASSERT_TRUE(waitUntil([&] { return hub.framesOf(link, "status").size() == 1; }));
  const Json bump = hub.framesOf(link, "status").at(0);
  EXPECT_EQ(bump.value("orderId", ""), "cid-o1");
  EXPECT_EQ(bump.value("status", ""), "preparing");
  EXPECT_EQ(bump.value("station", ""), "grill");
  EXPECT_FALSE(bump.contains("undo"));
  EXPECT_TRUE(screen.undoShown());
  EXPECT_EQ(screen.undoText(), QStringLiteral("#o1 marked started"));

  screen.takeBack();
  ASSERT_TRUE(waitUntil([&] { return hub.framesOf(link, "status").size() == 2; }));
  const Json back = hub.framesOf(link, "status").at(1);
  EXPECT_EQ(back.value("status", ""), "received");
  EXPECT_EQ(back.value("station", ""), "grill");
  EXPECT_EQ(back.value("undo", false), true);
  EXPECT_FALSE(screen.undoShown());
  // Nothing more to take back.
  screen.takeBack();
  ASSERT_TRUE(hub.barrier());
  EXPECT_EQ(hub.framesOf(link, "status").size(), 2u);
}

TEST_F(KdsScreen, TheUndoLabelCountsDownOnTheClockAndTheBarGoesAfterAMinute) {
  FeedRoleApp& kitchen = startKitchen(Json::array({twoStations("o1"), twoStations("o2")}));
  KdsScreenState& screen = *kitchen.screen();
  screen.bump("o1", "preparing");
  EXPECT_EQ(screen.undoLabel(), QStringLiteral("UNDO  60s"));
  EXPECT_TRUE(screen.undoTicking());
  clock.advance(1000);
  screen.undoTick();
  EXPECT_EQ(screen.undoLabel(), QStringLiteral("UNDO  59s"));
  // A second bump takes the bar over, counting from 60 again.
  clock.advance(10'000);
  screen.bump("o2", "preparing");
  EXPECT_EQ(screen.undoText(), QStringLiteral("#o2 marked started"));
  EXPECT_EQ(screen.undoLabel(), QStringLiteral("UNDO  60s"));
  clock.advance(59'999);
  screen.undoTick();
  EXPECT_EQ(screen.undoLabel(), QStringLiteral("UNDO  1s"));
  clock.advance(1);
  screen.undoTick();
  EXPECT_FALSE(screen.undoShown());
  EXPECT_FALSE(screen.undoTicking());
}

TEST_F(KdsScreen, TheAllViewGoesBackToLiveAMinuteAfterTheLastTouch) {
  FeedRoleApp& kitchen = startKitchen();
  KdsScreenState& screen = *kitchen.screen();
  EXPECT_EQ(screen.modeLabel(), QStringLiteral("LIVE"));
  screen.setAll(true);
  EXPECT_EQ(kitchen.feed()->view(), QStringLiteral("all"));
  EXPECT_EQ(screen.modeLabel(), QStringLiteral("ALL (1)"));
  clock.advance(59'000);
  screen.backToLive();
  EXPECT_TRUE(screen.all());
  screen.poke();  // a touch at 59 s: another minute from here
  clock.advance(59'000);
  screen.backToLive();
  EXPECT_TRUE(screen.all());
  // The timer itself wakes and finds the minute up.
  clock.advance(1'000);
  ASSERT_TRUE(waitUntil([&] { return !screen.all(); }));
  EXPECT_EQ(screen.modeLabel(), QStringLiteral("LIVE"));
  EXPECT_EQ(kitchen.feed()->view(), QStringLiteral("active"));
  EXPECT_FALSE(screen.backToLiveRunning());
}

TEST_F(KdsScreen, TheHubsListsKeepTheFeedOffTheCloudUntilTheyStop) {
  FeedRoleApp& kitchen = startKitchen();
  // The feed reads the board once as it starts, before the hub's first list: that read is on its way to the cloud
  // and is counted before the clock moves (the reads below wait for nothing until the room goes quiet).
  ASSERT_TRUE(waitUntil([&] { return orderReads() == 1; }));
  const int before = orderReads();
  // The hub answers the link's beat every 10 s; its last list came at noon. Every 3 s the feed is asked to read.
  int reads = 0;
  for (int s = 3; s <= 90; s += 3) {
    clock.advance(3000);
    if (s % 10 < 3) hub.send(link, Json{{"type", "beat"}});
    await(kitchen.feed()->refresh());
    const int now = orderReads() - before;
    if (s <= 60)
      EXPECT_EQ(now, 0) << "at " << s << " s";
    else
      EXPECT_EQ(now, ++reads) << "at " << s << " s";
  }
  // A list from the hub: quiet again.
  hub.send(link, Json{{"type", "orders"}, {"orders", Json::array({twoStations("o1")})}});
  ASSERT_TRUE(waitUntil([&] { return !kitchen.feed()->roomHasGoneQuiet(); }));
  const int after = orderReads();
  await(kitchen.feed()->refresh());
  EXPECT_EQ(orderReads(), after);
}

TEST_F(KdsScreen, AMenuFromTheHubReachesTheRunningKitchensMenuOnly) {
  const auto menu = [](const char* version) {
    return Json{{"type", "menu"},
                {"menuVersion", version},
                {"imageVersion", "1"},
                {"menu", {{"categories", Json::array()}, {"items", Json::array({{{"_id", "i1"}, {"name", "Chips"}, {"price", 3}}})}}},
                {"staff", Json::array({{{"_id", "s1"}, {"name", "Ana"}, {"role", "staff"}}})}};
  };
  FeedRoleApp& first = startKitchen();
  const std::size_t firstLink = link;
  hub.send(firstLink, menu("v1"));
  ASSERT_TRUE(waitUntil([&] { return first.menu()->menuVersion() == QLatin1String("v1"); }));
  QPointer<MenuRepo> firstMenu(first.menu());

  // The role gate replaces the kitchen: the first menu goes with its feed, and the new kitchen takes the hub's next
  // menu on its own link.
  ASSERT_TRUE(printsDone());
  app->stop();
  EXPECT_TRUE(firstMenu.isNull());
  ASSERT_TRUE(waitUntil([&] { return hub.links.at(firstLink)->state() == QAbstractSocket::UnconnectedState; }));
  app = make();
  app->start();
  auto* second = qobject_cast<FeedRoleApp*>(app.get());
  ASSERT_TRUE(second);
  ASSERT_TRUE(waitUntil([&] { return hub.connections() == int(firstLink) + 2 && second->feed()->hubClient() &&
                                     second->feed()->hubClient()->greeted(); }));
  hub.send(firstLink + 1, menu("v2"));
  ASSERT_TRUE(waitUntil([&] { return second->menu()->menuVersion() == QLatin1String("v2"); }));
  // The kitchen answers as it hands the menu on, while the menu is still being read: the answer is on its way to
  // the hub, on the link the menu came on and on no other.
  ASSERT_TRUE(waitUntil([&] { return !hub.framesOf(firstLink + 1, "menuAck").empty(); }));
  ASSERT_TRUE(hub.barrier());
  ASSERT_EQ(hub.framesOf(firstLink + 1, "menuAck").size(), 1u);
  EXPECT_EQ(hub.framesOf(firstLink + 1, "menuAck").at(0).value("version", ""), "v2");
  EXPECT_EQ(hub.framesOf(firstLink, "menuAck").size(), 1u);
  EXPECT_EQ(hub.connections(), int(firstLink) + 2);
  // The menu it saved in its first life, read as it started again, does not cover the hub's newer one.
  EXPECT_EQ(second->menu()->menuVersion(), QStringLiteral("v2"));
}

TEST_F(KdsScreen, TheGateOpensAtOnceWithoutSignInAndOtherwiseOnlyForAnAcceptedMember) {
  FeedRoleApp& kitchen = startKitchen();
  // Sign-in is on by default: the gate waits for a member.
  EXPECT_FALSE(kitchen.gateOpen());
  kitchen.signIn(QStringLiteral("Ana"));
  EXPECT_TRUE(kitchen.gateOpen());
  EXPECT_EQ(kitchen.signedInName(), QStringLiteral("Ana"));
  // Nobody signs in over an accepted member: there is no sign-out on the pass.
  kitchen.signIn(QStringLiteral("Bo"));
  EXPECT_EQ(kitchen.signedInName(), QStringLiteral("Ana"));
}

TEST_F(KdsScreen, TheTickMovesTheAgesOnAndTheLaneSettingLaysTheCardsOutAgain) {
  FeedRoleApp& kitchen = startKitchen();
  KdsScreenState& screen = *kitchen.screen();
  EXPECT_EQ(screen.cards().rowOf("o1").value("age").toString(), QStringLiteral("5m"));
  clock.advance(3 * 60'000);
  screen.tick();
  EXPECT_EQ(screen.cards().rowOf("o1").value("age").toString(), QStringLiteral("8m"));
  EXPECT_EQ(screen.cards().rowOf("o1").value("ageColor").toString(), QStringLiteral("#FBBF24"));
  // The menu's lane step: automatic at 1280 gives four lanes by the rail; three chosen lanes follow at once.
  screen.setWidth(1280);
  EXPECT_EQ(screen.lanes(), 4);
  screen.act("lanes");
  EXPECT_EQ(session->kdsLanesHere(), 3);
  EXPECT_EQ(screen.lanes(), 3);
  EXPECT_EQ(screen.lanesEntry(), QStringLiteral("Tickets on screen: 3"));
}

TEST_F(KdsScreen, ACardsPrintGoesToThisDevicesRollAndSaysSo) {
  FeedRoleApp& kitchen = startKitchen();
  const auto before = roll.jobs.size();
  EXPECT_EQ(kitchen.screen()->printTicket("o1"), QStringLiteral("Printing #o1…"));
  ASSERT_TRUE(waitUntil([&] { return roll.jobs.size() > before; }));
  // An order the feed no longer has prints nothing.
  EXPECT_EQ(kitchen.screen()->printTicket("gone"), QString());
}

TEST_F(KdsScreen, AfterTheAppEndsItsScreenStopsAndNothingReachesIt) {
  FeedRoleApp& kitchen = startKitchen();
  QPointer<KdsScreenState> screen(kitchen.screen());
  screen->setAll(true);
  ASSERT_TRUE(printsDone());
  app->stop();
  EXPECT_TRUE(screen.isNull());
  EXPECT_FALSE(kitchen.feed());
  EXPECT_FALSE(kitchen.menu());
}

}  // namespace
