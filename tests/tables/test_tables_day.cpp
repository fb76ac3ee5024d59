// The day's orders and the ready bell; drafts and their recovery after a restart; the journal; staff on shift;
// guests and allergens.

#include "tables_env.h"

#include "services/menu_cache_store.h"
#include "tables/stored_json.h"
#include "services/menu_repo.h"

using namespace tavrin;
using namespace tavrin::test;

namespace {

const MenuItem kSoup = menuItem("m1", "Soup", 6.0);

class Day : public TablesTest {
 protected:
  Order ready(const QString& id, const QString& who, const QString& status = "ready") {
    return Order::fromJson(dayOrder(id, status, who));
  }
  // A started till whose user Ann has one order ready, "o1", as the records list it.
  void annHasOneReady() {
    pair();
    start();
    tables->setStaff(QString("Ann"));
    cloud.respond("GET", "/api/device/orders", ScriptedResponse::json(Json::array({dayOrder("o1", "ready", "Ann")})));
    await(tables->checkReadyForMe());
    ASSERT_EQ(tables->activeOrders().size(), 1);
  }
};

}  // namespace

TEST_F(Day, AReadyOrderOfTheUserRingsTwiceThenThriceEveryThreeMinutesAtMostThreeTimes) {
  pair();
  start();
  tables->setStaff(QString("Ann"));
  // The first batch only primes: what is ready when the store first looks never rings.
  ring({ready("o0", "Ann")});
  EXPECT_EQ(bellRings(), 0);
  ring({ready("o0", "Ann"), ready("o1", "Ann"), ready("o2", "Bob"), ready("o3", "Ann", "preparing")});
  EXPECT_EQ(bellRings(), 2);
  ASSERT_EQ(tables->readyAlert().size(), 1);
  EXPECT_EQ(tables->readyAlert()[0].id, "o1");
  EXPECT_EQ(tables->mine().size(), 3);  // o0, o1, o3 (all open and taken by Ann)

  const QList<Order> same{ready("o1", "Ann")};
  ring(same);
  EXPECT_EQ(bellRings(), 2);  // not yet three minutes
  clock.advance(180'000);
  ring(same);
  EXPECT_EQ(bellRings(), 5);  // a repeat rings three times
  clock.advance(180'000);
  ring(same);
  EXPECT_EQ(bellRings(), 8);
  clock.advance(180'000);
  ring(same);
  EXPECT_EQ(bellRings(), 8);  // three rings in all
  tables->clearReadyAlert();
  EXPECT_TRUE(tables->readyAlert().isEmpty());
}

// The hub's copy of an order (under its client id alone) and the records' copy (under their id) are one order:
// whichever comes first, it rings once, a cleared alert stays cleared while both say ready, the lists hold it
// once under the records' id, and its collect goes to the records under that id.
TEST_F(Day, TheHubsAndTheRecordsCopiesOfAReadyOrderRingOnceAndAreCollectedUnderTheRecordsId) {
  for (const bool hubFirst : {true, false}) {
    SCOPED_TRACE(hubFirst ? "the hub's copy first" : "the records' copy first");
    if (hubFirst) {
      pair();
      start();
    } else {
      restart();
    }
    tables->setStaff(QString("Ann"));
    const int rangBefore = bellRings();
    ring({});
    Json hubJson = dayOrder("x", "ready", "Ann", "4");
    hubJson.erase("_id");
    hubJson["clientOrderId"] = "pos-o1";
    const Order hubCopy = Order::fromJson(hubJson);
    const Order records = Order::fromJson(dayOrder("o1", "ready", "Ann", "4"));
    ring({hubFirst ? hubCopy : records});
    ASSERT_EQ(tables->readyAlert().size(), 1);
    EXPECT_EQ(bellRings() - rangBefore, 2);
    tables->clearReadyAlert();
    for (int i = 0; i < 2; ++i) {
      ring({hubFirst ? records : hubCopy});
      ring({hubFirst ? hubCopy : records});
    }
    EXPECT_TRUE(tables->readyAlert().isEmpty()) << "a cleared alert came back";
    EXPECT_EQ(bellRings() - rangBefore, 2);
    ASSERT_EQ(tables->activeOrders().size(), 1);
    EXPECT_EQ(tables->activeOrders()[0].id, "o1");
    cloud.respond("PATCH", "/api/device/orders/o1/status", ScriptedResponse::json(Json{{"ok", true}}));
    await(tables->acknowledgeReady(tables->activeOrders()[0].id));
    EXPECT_EQ(cloud.requestsTo("PATCH", "/api/device/orders/o1/status").size(), hubFirst ? 1 : 2);
  }
}

TEST_F(Day, CollectingAReadyOrderTellsTheRecordsAndSaysTheirRefusal) {
  annHasOneReady();
  if (HasFatalFailure()) return;
  cloud.respond("PATCH", "/api/device/orders/o1/status", ScriptedResponse::make(404));
  try {
    await(tables->acknowledgeReady("o1"));
    FAIL() << "a refused collection must fail";
  } catch (const TablesError& e) {
    EXPECT_EQ(e.text(), "Collect failed (404)");
  }
  EXPECT_EQ(cloud.requestsTo("PATCH", "/api/device/orders/o1/status")[0].json().dump(), R"({"status":"delivered"})");
  cloud.respond("PATCH", "/api/device/orders/o1/status",
                ScriptedResponse::make(409, R"({"message":"already collected"})", "application/json"));
  EXPECT_THROW(await(tables->acknowledgeReady("o1")), TablesError);
}

// The records' live orders no longer name a collected order: the day holds it as delivered, and no list made from
// the day afterwards shows it as ready again.
TEST_F(Day, ACollectedOrderStaysOffTheReadyListsOnceTheRecordsTookIt) {
  annHasOneReady();
  if (HasFatalFailure()) return;
  cloud.respond("GET", "/api/device/orders", ScriptedResponse::json(Json::array()));
  cloud.respond("PATCH", "/api/device/orders/o1/status", ScriptedResponse::json(Json{{"ok", true}}));
  await(tables->acknowledgeReady("o1"));
  EXPECT_TRUE(tables->activeOrders().isEmpty()) << "the collected order is ready again after the records' live list";
  await(tables->checkReadyForMe());
  EXPECT_TRUE(tables->activeOrders().isEmpty()) << "the collected order is ready again after a later look";
}

TEST_F(Day, TheHubsGoneListTakesOrdersOffTheDay) {
  pair();
  start();
  ring({ready("o1", ""), ready("o2", "", "received")});
  ASSERT_EQ(tables->activeOrders().size(), 2);
  tables->onLanEvent(Json{{"type", "orders"}, {"gone", Json::array({"pos-o1"})}, {"orders", Json::array()}}, nullptr);
  ASSERT_EQ(tables->activeOrders().size(), 1);
  EXPECT_EQ(tables->activeOrders()[0].id, "o2");
}

// --- drafts --------------------------------------------------------------------------------------------------------------

namespace {

class Drafts : public Day {
 protected:
  // A menu loaded from its cache file (the staff list with it), as the role app hands it to the store.
  void withMenu() {
    QFile file(data.support() + "/" + MenuCacheStore::kFileName);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray::fromStdString(Json{{"menuVersion", "v1"},
                                              {"imageVersion", ""},
                                              {"menu", {{"categories", Json::array()},
                                                        {"items", Json::array({Json{{"_id", "m1"},
                                                                                    {"name", "Soup"},
                                                                                    {"price", 6.0}}})}}},
                                              {"staff", Json::array({Json{{"_id", "s1"}, {"name", "Ann"},
                                                                          {"role", "staff"}}})}}
                                             .dump()));
    file.close();
    cache = std::make_unique<MenuCacheStore>(data.support());
    menu = std::make_unique<MenuRepo>(MenuRepoServices{*session, *cache, prefs(), log(), http});
    configure = [this](TablesState& t) { t.setMenu(menu.get()); };
  }
  void storeDrafts(std::int64_t savedAgoMs) {
    const Json stored{{"tab-1", Json::array({line(kSoup, 2).toDraftJson()})}};
    prefs().setString(TableDrafts::kDraftsKey, QString::fromStdString(stored.dump()));
    prefs().setInt(TableDrafts::kDraftsAtKey, clock.nowMs() - savedAgoMs);
  }
  std::unique_ptr<MenuCacheStore> cache;
  std::unique_ptr<MenuRepo> menu;
};

}  // namespace

// Custom items need no menu to come back (a new shop sells nothing else); a ticket with a menu line waits for the
// menu, and a line whose item has left it is left out and said in the log.
TEST_F(Drafts, CustomLinesComeBackWithoutTheMenuAndALineWhoseItemWentIsLeftOutAndLogged) {
  pair();
  withMenu();
  PosLine cake{.item = MenuItem::custom(QStringLiteral("Cake"), QStringLiteral("kitchen"), 4)};
  cake.note = QStringLiteral("candles");
  const Json stored{{"tab-1", Json::array({cake.toDraftJson()})},
                    {"tab-2", Json::array({cake.toDraftJson(), line(menuItem("m9", "Pie", 5.0)).toDraftJson(),
                                           line(kSoup).toDraftJson()})}};
  prefs().setString(TableDrafts::kDraftsKey, QString::fromStdString(stored.dump()));
  prefs().setInt(TableDrafts::kDraftsAtKey, clock.nowMs());
  start();
  ASSERT_TRUE(tables->hasRecovered("tab-1")) << "custom lines come back at once";
  EXPECT_EQ(tables->recoveredFor("tab-1")->at(0).item.name, "Cake");
  EXPECT_EQ(tables->recoveredFor("tab-1")->at(0).note, "candles");
  EXPECT_FALSE(tables->hasRecovered("tab-2")) << "a ticket with menu lines waits for the menu";
  await(menu->load());
  ASSERT_TRUE(waitUntil([&] { return tables->hasRecovered("tab-2"); }));
  const QList<PosLine> back = *tables->recoveredFor("tab-2");
  ASSERT_EQ(back.size(), 2);
  EXPECT_EQ(back[0].item.name, "Cake");
  EXPECT_EQ(back[1].item.id, "m1");
  EXPECT_TRUE(logged("A kept ticket line was left out — its item is no longer on the menu"));
}

TEST_F(Drafts, DraftsKeptForUnderThreeDaysAreOfferedBackOnceTheMenuIsThere) {
  pair();
  withMenu();
  storeDrafts((2 * 24 + 23) * 3'600'000LL);
  start();
  EXPECT_FALSE(tables->hasRecovered("tab-1"));  // no menu yet
  int notified = 0;
  QObject::connect(tables.get(), &TableStoreLink::changed, [&] { ++notified; });
  await(menu->load());
  ASSERT_TRUE(waitUntil([&] { return tables->hasRecovered("tab-1"); }));
  EXPECT_GT(notified, 0);
  EXPECT_TRUE(tables->claimRecoveryQuestion("tab-1"));
  EXPECT_FALSE(tables->claimRecoveryQuestion("tab-1"));  // one screen asks at a time
  tables->releaseRecoveryQuestion("tab-1");
  const QList<PosLine> live{line(kSoup, 1)};
  tables->saveDraft("tab-1", live);
  // The recovered lines win in storage until they are answered.
  EXPECT_EQ(::tavrin::tables::readStored(prefs(), TableDrafts::kDraftsKey).value()["tab-1"][0]["qty"], 2);
  const auto back = tables->acceptRecovered("tab-1");
  ASSERT_TRUE(back);
  EXPECT_EQ(back->at(0).qty, 2);
  EXPECT_EQ(tables->draftFor("tab-1")->at(0).qty, 2);
  EXPECT_FALSE(tables->claimRecoveryQuestion("tab-1"));
  const QList<PosLine> counter{line(kSoup, 3)};
  tables->saveDraft(TableDrafts::kCounterKey, counter);
  expectGolden("drafts_stored", ::tavrin::tables::readStored(prefs(), TableDrafts::kDraftsKey).value());
  tables->saveDraft("tab-1", {});
  EXPECT_FALSE(::tavrin::tables::readStored(prefs(), TableDrafts::kDraftsKey).value().contains("tab-1"));
}

TEST_F(Drafts, DraftsThreeDaysOldAreDeletedUnread) {
  pair();
  storeDrafts(3 * 24 * 3'600'000LL);
  start();
  EXPECT_FALSE(prefs().contains(TableDrafts::kDraftsKey));
  EXPECT_FALSE(tables->hasRecovered("tab-1"));
}

// A ticket's identity goes with its lines: asked again with the same lines it is the same (also once the store
// started again), and it is new for other lines, for the key's next ticket once its draft was removed (its sale
// recorded), and for another key; one kept with drafts three days old goes with them.
TEST_F(Drafts, ATicketsIdentityStaysWhileItsLinesDoAndIsNewForAnyOtherBasket) {
  pair();
  withMenu();
  start();
  await(menu->load());
  const QList<PosLine> one{line(kSoup, 1)};
  const QList<PosLine> two{line(kSoup, 2)};
  enum class Step { ask, restart, removeDraft };
  struct Case {
    const char* what;
    Step step;
    QString key;
    QList<PosLine> lines;
    bool same;  // the identity given is the one given last
  };
  const Case cases[] = {
      {"first asked", Step::ask, "tab-1", one, false},
      {"asked again with the same lines", Step::ask, "tab-1", one, true},
      {"a line changed", Step::ask, "tab-1", two, false},
      {"changed back", Step::ask, "tab-1", one, false},
      {"after a restart, the same lines", Step::restart, "tab-1", one, true},
      {"the next ticket once the draft went", Step::removeDraft, "tab-1", one, false},
      {"another key with the same lines", Step::ask, "tab-2", one, false},
  };
  QStringList given;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.step == Step::restart) {
      restart();
      ASSERT_TRUE(waitUntil([&] { return tables->hasRecovered(c.key); }));
      ASSERT_TRUE(tables->acceptRecovered(c.key));
    }
    if (c.step == Step::removeDraft) tables->saveDraft(c.key, {});
    if (c.step != Step::removeDraft) tables->saveDraft(c.key, c.lines);
    const QString id = await(tables->basketFor(c.key, c.lines));
    ASSERT_FALSE(id.isEmpty());
    if (c.same) {
      EXPECT_EQ(id, given.back());
    } else {
      EXPECT_FALSE(given.contains(id)) << "an identity given before was given for another basket";
    }
    given << id;
  }
}

TEST_F(Drafts, AnIdentityKeptWithDraftsThreeDaysOldGoesWithThem) {
  pair();
  storeDrafts(3 * 24 * 3'600'000LL);
  prefs().setJson(TableDrafts::kBasketsKey,
                  Json{{"tab-1", {{"id", "old"}, {"lines", Json::array({line(kSoup, 2).toDraftJson()}).dump()}}}});
  start();
  EXPECT_FALSE(prefs().contains(TableDrafts::kBasketsKey));
  EXPECT_NE(await(tables->basketFor("tab-1", {line(kSoup, 2)})), QStringLiteral("old"));
}

TEST_F(Drafts, AServingNameNotAmongTheShopsStaffIsForgottenOnceTheStaffListLoads) {
  pair();
  withMenu();
  prefs().setString(TableDrafts::kCurrentStaffKey, "Zed");
  start();
  EXPECT_EQ(tables->currentStaff(), QString("Zed"));
  await(menu->load());
  ASSERT_TRUE(waitUntil([&] { return !tables->currentStaff(); }));
  EXPECT_FALSE(prefs().contains(TableDrafts::kCurrentStaffKey));
}

TEST_F(Drafts, TheShiftTheJournalAndEachSeatsAllergens) {
  pair();
  start();
  tables->setStaff(QString("Ann"));
  tables->setStaff(QString("Bob"));
  tables->setStaff(QString("  "));  // serves, but does not join the shift
  EXPECT_EQ(tables->onShift(), QStringList({"Ann", "Bob"}));
  tables->setStaff(QString("Bob"));
  tables->endShiftFor("Bob");
  EXPECT_EQ(tables->currentStaff(), QString("Ann"));
  tables->setStaff(std::nullopt);
  EXPECT_FALSE(prefs().contains(TableDrafts::kCurrentStaffKey));
  EXPECT_EQ(tables->onShift(), QStringList({"Ann"}));

  // The journal keeps 150 entries, newest first, each once; older than three days they go at the next start.
  cloud.respond("POST", "/api/device/orders", ScriptedResponse::make(503));
  for (int i = 0; i < 151; ++i) tables->drafts().journalAdd(OrderPayload::fromJson(Json{{"clientOrderId", jr::ss(QString("c%1").arg(i))}}));
  tables->drafts().journalAdd(OrderPayload::fromJson(Json{{"clientOrderId", "c150"}}));
  EXPECT_EQ(tables->journalCids(200, 0).size(), 150);
  EXPECT_EQ(tables->journalCids(1, 0), QStringList({"c150"}));
  clock.advance(3 * 24 * 3'600'000LL + 1000);
  tables->drafts().journalAdd(OrderPayload::fromJson(Json{{"clientOrderId", "fresh"}}));
  restart();
  EXPECT_EQ(tables->journalCids(200, 0), QStringList({"fresh"}));

  // A shared line of a table of two carries seats 1, 2 and 0, not seat 3.
  tables->setGuests("tab-1", 2);
  tables->toggleAllergen("tab-1", 3, "Fish");
  tables->toggleAllergen("tab-1", 0, "Milk");
  tables->toggleAllergen("tab-1", 2, "Nuts");
  tables->toggleAllergen("tab-1", 1, "Egg");
  tables->toggleAllergen("tab-1", 1, "Soy");
  tables->toggleAllergen("tab-1", 1, "Soy");
  EXPECT_EQ(tables->lineAllergens("tab-1", 0), QStringList({"Egg", "Nuts", "Milk"}));
  EXPECT_EQ(tables->lineAllergens("tab-1", 3), QStringList({"Fish"}));
  EXPECT_EQ(tables->guestsOf("tab-9"), 1);
  restart();
  EXPECT_EQ(tables->allergensForTab("tab-1"), QStringList({"Fish", "Milk", "Nuts", "Egg"}));
  EXPECT_EQ(tables->guestsOf("tab-1"), 2);
}
