// The kiosk state's life and its basket: the load steps in their order (the menu's and the slips' through their
// hooks), what `dispose` stops, the basket's lines and log lines, the visit's settings and starting fresh.

#include "kiosk_env.h"

#include <QSignalSpy>

using namespace tavrin;
using namespace tavrin::test;

namespace {

// Adds no set-up of its own, because the tests need different beginnings: two build the state by
// hand to pass their own hooks or hub link, and two use the bench's start().
class KioskLifeTest : public KioskTest {};

// Every hook and the hub link write to one list, so a single comparison proves both the order of
// the load steps and that none ran twice.
TEST_F(KioskLifeTest, LoadingRunsItsStepsInOrderAndDisposeStopsWhatItStarted) {
  startHub();
  pair(kioskProfile(hub->port()));
  // Left over under the old key; loading has to remove it.
  prefs().setString(kiosk::KioskState::kOldBootstrapKey, QStringLiteral("{}"));
  QStringList steps;
  kiosk::KioskServices services{prefs(), log(), clock, http};
  // Stands in for the kiosk's own link factory to note when it is called, yet returns a real
  // client, so the greeting and the messages below pass over a real socket.
  services.hubLink = [&](Json identity, lan::MasterClient::MessageFn onMessage, lan::MasterClient::BusyFn busy) {
    steps << QStringLiteral("hub link");
    EXPECT_EQ(identity["role"], "kiosk");
    EXPECT_EQ(identity["station"], "");
    return std::make_unique<lan::MasterClient>(identity, std::move(onMessage), [](bool) {}, log(), clock, lanRegistry,
                                               &channels, std::move(busy), hubTimings);
  };
  state = std::make_unique<kiosk::KioskState>(services, options);
  kiosk::KioskMenuHooks hooks;
  hooks.applyCached = [&]() -> QCoro::Task<> {
    steps << QStringLiteral("cached bootstrap");
    co_return;
  };
  hooks.startPrecache = [&] { steps << QStringLiteral("precache"); };
  hooks.registerPrintHandler = [&] { steps << QStringLiteral("print handler"); };
  hooks.startOnline = [&] { steps << QStringLiteral("online"); };
  hooks.stop = [&] { steps << QStringLiteral("stop"); };
  hooks.onHubMessage = [&](const Json& m) { steps << QStringLiteral("hub says ") + jr::textOr(m, {"type"}); };
  // The hooks have to be in place before load, which is what calls them.
  state->setMenuHooks(hooks);
  await(state->load(*session));
  EXPECT_FALSE(prefs().contains(kiosk::KioskState::kOldBootstrapKey));
  EXPECT_EQ(state->deviceToken(), kKioskToken);
  ASSERT_TRUE(hubUp());
  hub->send(0, Json{{"type", "menu.changed"}});
  // The message comes over the socket in its own time; the full list is compared only once it is
  // there.
  ASSERT_TRUE(waitUntil([&] { return steps.contains(QStringLiteral("hub says menu.changed")); }));
  EXPECT_EQ(steps, (QStringList{"cached bootstrap", "precache", "print handler", "online", "hub link",
                                "hub says menu.changed"}));
  // Being paired takes a menu as well as a token, so the kiosk does not count as ready before it
  // has something to sell.
  EXPECT_FALSE(state->isPaired());  // no menu yet
  state->setMenu(menu, categories);
  EXPECT_TRUE(state->isPaired());

  state->dispose();
  EXPECT_EQ(steps.last(), QStringLiteral("stop"));
  EXPECT_TRUE(state->disposed());
  EXPECT_FALSE(state->hub());
  // Nothing runs afterwards: a placement ends at its first wait.
  QSignalSpy changes(state.get(), &kiosk::KioskState::changed);
  state->add(menu[0], 1, {});
  EXPECT_EQ(changes.size(), 0);
}

// The cloud names another hub (the standby acts as the shop's hub now): the kiosk's link follows it.
TEST_F(KioskLifeTest, TheHubLinkFollowsTheHubTheCloudNamesNext) {
  // The first hub must be listening before pair, since its port goes into the profile.
  startHub();
  FakeHub next;
  pair(kioskProfile(hub->port()));
  start();
  ASSERT_TRUE(hubUp());
  hub->close();
  // The open connection is closed as well as the hub, so the link really loses its greeting and
  // cannot simply reconnect.
  hub->last()->close();
  ASSERT_TRUE(waitUntil([&] { return !state->hub()->greeted(); }));
  cloud.respond("GET", "/api/device/me", ScriptedResponse::json(kioskProfile(next.port())));
  // Two steps are needed: this brings the new address into the session, and followHub then makes
  // the link act on it.
  await(session->refreshMaster());
  state->orders().followHub();
  // A connection alone is not enough; the hello shows that the kiosk introduced itself to the new
  // hub.
  ASSERT_TRUE(waitUntil([&] { return next.connections() > 0 && !next.framesOf(0, "hello").empty(); }, 10000));
  EXPECT_TRUE(hubUp());
}

TEST_F(KioskLifeTest, AnUnpairedKioskStartsNothingOnline) {
  pair();
  kiosk::KioskServices services{prefs(), log(), clock, http};
  int links = 0;
  services.hubLink = [&](Json, lan::MasterClient::MessageFn, lan::MasterClient::BusyFn) {
    ++links;
    // An empty link is enough here, as the factory must not be called at all.
    return std::unique_ptr<lan::MasterClient>();
  };
  // Unpaired before the state is made, so load finds no token and has to skip the online start and
  // the hub link.
  await(session->unpair());
  state = std::make_unique<kiosk::KioskState>(services, options);
  bool online = false;
  kiosk::KioskMenuHooks hooks;
  hooks.startOnline = [&] { online = true; };
  state->setMenuHooks(hooks);
  await(state->load(*session));
  EXPECT_FALSE(online);
  EXPECT_EQ(links, 0);
  EXPECT_FALSE(state->deviceToken());
}

// The steps run on one basket, each from the last one's result: 13.00, plus 7.00 with sauce is
// 20.00, plus 6.50 is 26.50, less the sauce line is 19.50.
TEST_F(KioskLifeTest, TheBasketMergesLinesLogsWhatItDoesAndStartsFresh) {
  pair();
  start();
  struct Step {
    const char* name;
    std::function<void()> act;
    int lines;
    int count;
    double total;
  } steps[] = {
      {"two wraps", [&] { state->add(menu[0], 2, {}); }, 1, 2, 13.0},
      {"a wrap with garlic sauce", [&] { state->add(menu[0], 1, {kiosk::SelectedOption{"Sauce", "Garlic", 0.5}}); }, 2, 3,
       20.0},
      {"another plain wrap", [&] { state->add(menu[0], 1, {}); }, 2, 4, 26.5},
      {"a key that is not there", [&] { state->setQuantity(QStringLiteral("zz#"), 3); }, 2, 4, 26.5},
      {"the sauce line to nothing", [&] { state->setQuantity(QStringLiteral("w1#Sauce:Garlic"), 0); }, 1, 3, 19.5},
  };
  for (const Step& s : steps) {
    s.act();
    EXPECT_EQ(state->lines().size(), s.lines) << s.name;
    EXPECT_EQ(state->cartCount(), s.count) << s.name;
    EXPECT_DOUBLE_EQ(state->cartTotal(), s.total) << s.name;
  }
  EXPECT_TRUE(logged(QStringLiteral("added 1 x Chicken Wrap")));
  EXPECT_EQ(logLine(QStringLiteral("added 1 x Chicken Wrap"))->detail, QStringLiteral("unit=6.5"));

  // A line added eating in keeps its price after the switch to taking away.
  MenuItem dearer = dish("x1", "Platter", 10);
  dearer.takeawayPrice = 8;
  state->setDineMode(kiosk::DineMode::eatIn);
  state->add(dearer, 1, {});
  state->setDineMode(kiosk::DineMode::takeaway);
  // The price is fixed when the line is added: 10 for eating in, not the 8 that taking away would
  // cost now.
  EXPECT_DOUBLE_EQ(state->lines().last().basePrice, 10.0);

  state->setLocale(QStringLiteral("tr"));
  state->setLowered(true);
  state->toggleAllergen(QStringLiteral("Milk"));
  state->toggleAllergen(QStringLiteral("Egg"));
  // The second toggle takes Milk off again, so only Egg is left.
  state->toggleAllergen(QStringLiteral("Milk"));
  EXPECT_EQ(state->avoidAllergens(), QStringList{QStringLiteral("Egg")});
  state->startFresh();
  EXPECT_TRUE(state->lines().isEmpty());
  // The two lines are the plain wraps and the platter.
  EXPECT_EQ(logLine(QStringLiteral("basket cleared"))->detail, QStringLiteral("2 line(s) dropped"));
  EXPECT_EQ(state->locale(), QStringLiteral("en"));
  EXPECT_FALSE(state->lowered());
  EXPECT_TRUE(state->avoidAllergens().isEmpty());
  EXPECT_EQ(state->dineMode(), kiosk::DineMode::takeaway);
  // Clearing an empty basket says nothing.
  const int cleared = logCount(QStringLiteral("basket cleared"));
  state->clearCart();
  EXPECT_EQ(logCount(QStringLiteral("basket cleared")), cleared);
}

}  // namespace
