// The store's life: start-up reading, disposal before it, the 12 s tick's cadence in the offline mode, the
// application's lifecycle, a change of shop, and the table definitions.

#include "tables_env.h"

using namespace tavrin;
using namespace tavrin::test;

namespace {

const MenuItem kSoup = menuItem("m1", "Soup", 6.0);

class Life : public TablesTest {
 protected:
  // Both counters take every matching request the fake cloud has recorded since the last
  // clearRequests(), so a test compares totals and not the requests of a single tick.
  int tableReads() const { return int(cloud.requestsTo("GET", "/api/device/tables").size()); }
  int sessionPosts() const { return int(cloud.requestsTo("POST", "/api/device/tables").size()); }
  // One tick, and the work it started done.
  void tick() {
    tables->tick();
    // Waiting for all three kinds of work to end ties the requests to the tick that caused them;
    // otherwise a count read straight after the call could miss some.
    ASSERT_TRUE(waitUntil([&] { return !tables->syncing() && !tables->refreshing() && !tables->draining(); }));
  }
};

}  // namespace

TEST_F(Life, WhatAnEarlierRunKeptIsReadBeforeTheFirstOperationCanWriteOverIt) {
  pair();
  // With both addresses answering 503, table 5 and its round stay on the till, so the second store
  // can only know them from the database.
  cloud.respond("POST", "/api/device/tables", ScriptedResponse::make(503));
  cloud.respond("POST", "/api/device/orders", ScriptedResponse::make(503));
  start();
  sendRound(await(tables->openTable("5")), {line(kSoup)});
  tables.reset();
  // The next store is used the moment it is made, before its start-up has run on the event loop.
  TablesServices services{*session,        prefs(), log(),       clock, http,         *callout,   *registry,
                          *receiptPrinter, addOns,  store.get(), &http, &lanRegistry, bell.get(), &channels};
  tables = std::make_unique<TablesState>(services, TablesState::LanOwner{}, tablesOptions);
  // The tab is there although nothing has run the event loop yet, and opening table 5 again is
  // refused because of it.
  EXPECT_EQ(tables->localTabs().size(), 1u);
  EXPECT_THROW(await(tables->openTable("5")), TablesError);
  await(tables->openTable("6"));
  ASSERT_TRUE(waitUntil([&] { return tables->loaded(); }));
  // Table 5's document and the new one of table 6: had the first write gone out before the
  // reading, the earlier tab or its round would be missing.
  EXPECT_EQ(store->read("tab").size(), 2u);
  EXPECT_EQ(tables->localTabs()[0]["rounds"].size(), 1u);
}

TEST_F(Life, OfflineTheTickSynchronisesEveryIntervalAndReadsEveryFifthTick) {
  Json profile = tillProfile();
  profile["branch"]["syncMode"] = "offline";
  // Fifteen minutes are 900 s, and at 12 s a tick that makes 75 ticks.
  profile["branch"]["syncIntervalMinutes"] = 15;
  pair(profile);
  cloud.respond("POST", "/api/device/tables", ScriptedResponse::make(503));
  start();
  await(tables->openTable("5"));  // no round: nothing unsent, its session waits for the cadence
  ASSERT_TRUE(waitUntil([&] { return !tables->syncing() && !tables->refreshing(); }));
  // Requests made by the start and by opening the table are forgotten, so the counts below begin
  // at zero.
  cloud.clearRequests();
  for (int i = 1; i <= 74; ++i) tick();
  EXPECT_EQ(tableReads(), 14);  // ticks 5, 10 … 70
  EXPECT_EQ(sessionPosts(), 0);
  tick();  // tick 75: the fifteen minutes are up
  EXPECT_EQ(sessionPosts(), 1);
  // 75 is a multiple of five as well, so the same tick also makes the fifteenth read.
  EXPECT_EQ(tableReads(), 15);
  // An unsent round makes every tick synchronise.
  ASSERT_TRUE(waitUntil([&] { return !tables->syncing(); }));
  sendRound(tables->tabs()[0], {line(kSoup)});
  ASSERT_TRUE(waitUntil([&] { return !tables->syncing(); }));
  // Taken once the round's own synchronising has ended, so the one further post belongs to tick
  // 76, which the interval alone would not have made synchronise.
  const int before = sessionPosts();
  tick();
  EXPECT_EQ(sessionPosts(), before + 1);
}

TEST_F(Life, AReturnAfterFiveSecondsAwayRedialsTheStoresOwnLink) {
  pair();
  start();
  tables->onLifecycleChange(Qt::ApplicationInactive);
  clock.advance(2000);
  tables->onLifecycleChange(Qt::ApplicationHidden);  // the first pause counts
  // 2000 + 2900 ms is 4.9 s since the first pause, just short of the five seconds.
  clock.advance(2900);
  tables->onLifecycleChange(Qt::ApplicationActive);
  EXPECT_FALSE(logged("dialling the hub again"));
  tables->onLifecycleChange(Qt::ApplicationSuspended);
  // Exactly five seconds is enough. The logged 5s also shows that the earlier return ended the
  // first pause, since counting from there would give 9.9 s.
  clock.advance(5000);
  tables->onLifecycleChange(Qt::ApplicationActive);
  EXPECT_TRUE(logged("the app woke after 5s — dialling the hub again"));
}

TEST_F(Life, AChangeOfShopEmptiesTheBookTheQueueTheJournalAndTheShift) {
  pair();
  // Refused posts keep the takeaway in the queue and the tab on the till, so there is something to
  // empty.
  cloud.respond("POST", "/api/device/orders", ScriptedResponse::make(503));
  cloud.respond("POST", "/api/device/tables", ScriptedResponse::make(503));
  start();
  tables->setStaff(QString("Ann"));
  takeaway({line(kSoup)});
  await(tables->openTable("5"));
  ASSERT_EQ(tables->outboxCount(), 1);
  Json other = tillProfile();
  // Only the subdomain differs from the paired profile, and that alone makes it another shop.
  other["branch"]["subdomain"] = "elsewhere";
  cloud.respond("GET", "/api/device/me", ScriptedResponse::json(other));
  await(session->refreshMe());
  ASSERT_EQ(session->branchSubdomain(), "elsewhere");
  EXPECT_EQ(tables->outboxCount(), 0);
  EXPECT_TRUE(tables->localTabs().empty());
  EXPECT_TRUE(tables->journalCids(10, 0).isEmpty());
  EXPECT_FALSE(tables->currentStaff());
  EXPECT_TRUE(tables->onShift().isEmpty());
  // The database is checked as well as the memory, or the next start could bring the old shop's
  // orders and tabs back.
  EXPECT_TRUE(store->pending("order").empty());
  EXPECT_TRUE(store->read("tab").empty());
}

TEST_F(Life, TableDefinitionsKeepOnlyNumberedTablesAndOnlyAListIsKeptForTheNextStart) {
  pair();
  cloud.respond("GET", "/api/device/table-defs",
                ScriptedResponse::json(Json::array({Json{{"name", "Window"}, {"number", "1"}, {"room", "Front"}, {"seats", 4.7}},
                                                    Json{{"name", "Bar"}, {"number", ""}},
                                                    Json{{"number", "2"}, {"seats", "six"}}})));
  start();
  ASSERT_TRUE(waitUntil([&] { return tables->tableDefs().size() == 2; }));
  // The bar's empty number drops it, 4.7 seats are cut to 4, and seats given as a word become null
  // in the second definition.
  EXPECT_EQ(tables->tableDefs()[0].dump(), R"({"name":"Window","number":"1","room":"Front","seats":4})");
  EXPECT_TRUE(tables->tableDefs()[1]["seats"].is_null());
  // An answer that is not a list changes nothing, here or for the next start.
  cloud.respond("GET", "/api/device/table-defs", ScriptedResponse::json({{"error", "busy"}}));
  // The definitions are read at the start and again by the fifth tick, which makes the second
  // request.
  for (int i = 0; i < 5; ++i) tables->tick();
  ASSERT_TRUE(waitUntil([&] { return cloud.requestsTo("GET", "/api/device/table-defs").size() == 2; }));
  // The restarted store's own read fails, so the two definitions it shows can only be those kept
  // from before.
  cloud.respond("GET", "/api/device/table-defs", ScriptedResponse::make(503));
  restart();
  ASSERT_TRUE(waitUntil([&] { return cloud.requestsTo("GET", "/api/device/table-defs").size() == 3; }));
  EXPECT_EQ(tables->tableDefs().size(), 2u);
}
