// Synchronisation with the records against a fake cloud: an offline table's session, round and close delivered in
// order before it leaves the book, refusals kept as dead letters, the hub held for in LAN-only mode, the cloud
// left waiting by a kick, the records' tab list closing local tabs, and the store's own event stream.

#include "tables_env.h"

using namespace tavrin;
using namespace tavrin::test;

namespace {

const MenuItem kSoup = menuItem("m1", "Soup", 6.0);
const QString kServerId = QStringLiteral("0123456789abcdef01234567");

class Sync : public TablesTest {
 protected:
  // Requests to the table and order paths, in the order they came, as "METHOD path".
  QStringList tableTraffic() const {
    QStringList out;
    for (const RecordedRequest& r : cloud.requests())
      if (r.method == "POST" && (r.path.startsWith("/api/device/tables") || r.path == "/api/device/orders"))
        out << r.method + " " + r.path;
    return out;
  }
  void cloudDown() {
    cloud.respond("POST", "/api/device/tables", ScriptedResponse::make(503));
    cloud.respond("POST", "/api/device/orders", ScriptedResponse::make(503));
  }
  void cloudUp() {
    cloud.respond("POST", "/api/device/tables", ScriptedResponse::json({{"_id", jr::ss(kServerId)}}, 201));
    cloud.respond("POST", "/api/device/orders", ScriptedResponse::json({{"_id", "o1"}}, 201));
    cloud.respond("POST", "/api/device/tables/" + kServerId + "/close", ScriptedResponse::make(200));
  }
  TableTab openWithRound(const QString& table = "5") {
    const TableTab tab = await(tables->openTable(table));
    sendRound(tab, {line(kSoup)});
    return tab;
  }
};

}  // namespace

TEST_F(Sync, AnOfflineTableSendsItsSessionItsRoundAndItsCloseThenLeavesTheBook) {
  pair();
  cloudDown();
  start();
  const TableTab tab = openWithRound();
  ASSERT_TRUE(waitUntil([&] { return !cloud.requestsTo("POST", "/api/device/tables").isEmpty(); }));
  const CloseResult closed = await(tables->closeTable(tab, "cash"));
  EXPECT_EQ(closed, CloseResult::closed);
  ASSERT_TRUE(waitUntil([&] { return !tables->draining() && !tables->syncing(); }));
  cloud.clearRequests();
  cloudUp();
  EXPECT_TRUE(syncNow());
  EXPECT_EQ(tableTraffic(),
            QStringList({"POST /api/device/tables", "POST /api/device/orders", "POST /api/device/tables/" + kServerId + "/close"}));
  EXPECT_TRUE(tables->localTabs().empty());
  EXPECT_TRUE(store->read("tab").empty());
  EXPECT_EQ(cloud.requestsTo("POST", "/api/device/tables/" + kServerId + "/close")[0].json()["method"], "cash");
}

TEST_F(Sync, ARefusedSessionAndARefusedRoundAreKeptAsDeadLetters) {
  pair();
  cloudDown();
  start();
  openWithRound("5");
  cloud.respond("POST", "/api/device/tables",
                ScriptedResponse::make(400, R"({"message":"no such table"})", "application/json"));
  EXPECT_FALSE(syncNow());
  const Json doc = tables->localTabs().at(0);
  EXPECT_TRUE(doc["rounds"].empty());
  EXPECT_EQ(doc["closeSynced"], true);
  const auto sessions = store->deadLetters("session");
  ASSERT_EQ(sessions.size(), 1u);
  EXPECT_EQ(sessions[0].status, 400);
  EXPECT_EQ(sessions[0].message, "no such table");
  EXPECT_EQ(sessions[0].row["rounds"].size(), 1u);  // what it held is kept

  // A second table: its session goes through (409 names the records' session), its round is refused.
  cloud.respond("POST", "/api/device/tables",
                ScriptedResponse::json({{"session", {{"_id", jr::ss(kServerId)}}}}, 409));
  cloud.respond("POST", "/api/device/orders", ScriptedResponse::make(422, R"({"message":"closed"})", "application/json"));
  openWithRound("6");
  syncNow();
  const auto docs = tables->localTabs();
  const Json six = docs.back();
  EXPECT_EQ(six["serverId"], jr::ss(kServerId));
  EXPECT_EQ(six["rounds"][0]["synced"], true);
  ASSERT_EQ(store->deadLetters("round").size(), 1u);
  EXPECT_EQ(store->deadLetters("round")[0].message, "closed");
  EXPECT_TRUE(logged("table 6: the records refused a round and it was given up"));
}

TEST_F(Sync, TheHubFinishingATableWithUnsentRoundsClosesItAndTheRoundsStillGo) {
  pair();
  cloudDown();
  start();
  const TableTab tab = openWithRound();
  const QString sessionId = jr::textOr(tables->localTabs()[0], {"clientSessionId"});
  tables->onLanEvent(Json{{"type", "tabEnded"}, {"clientSessionId", jr::ss(sessionId)}, {"tableNumber", "5"}}, nullptr);
  ASSERT_EQ(tables->localTabs().size(), 1u);
  EXPECT_EQ(tables->localTabs()[0]["status"], "closed");
  EXPECT_TRUE(logged("table 5 was finished at the hub — dropped this device's copy"));
  cloudUp();
  EXPECT_TRUE(syncNow());
  EXPECT_EQ(cloud.requestsTo("POST", "/api/device/orders").size(), 1);
  EXPECT_TRUE(cloud.requestsTo("POST", "/api/device/tables/" + kServerId + "/close").isEmpty());  // closed at the hub
  EXPECT_TRUE(tables->localTabs().empty());
  // A finished table with nothing left to send is dropped at once.
  openWithRound("7");
  syncNow();
  const QString seven = jr::textOr(tables->localTabs()[0], {"clientSessionId"});
  tables->onLanEvent(Json{{"type", "tabEnded"}, {"clientSessionId", jr::ss(seven)}}, nullptr);
  EXPECT_TRUE(tables->localTabs().empty());
}

TEST_F(Sync, InLanOnlyModeARoundWaitsForTheHubAndTheAlertRisesAfterTwentySeconds) {
  Json profile = tillProfile("pos", 1);  // a hub that is not there
  profile["branch"]["orderingNetwork"] = "lanOnly";
  pair(profile);
  cloud.respond("POST", "/api/device/tables", ScriptedResponse::json({{"_id", jr::ss(kServerId)}}, 201));
  start();
  openWithRound();
  syncNow();
  EXPECT_FALSE(jr::textOr(tables->localTabs()[0]["rounds"][0], {"heldSince"}).isEmpty());
  EXPECT_TRUE(tables->outboxAlertText().isEmpty());
  clock.advance(20'000);
  syncNow();
  EXPECT_TRUE(tables->outboxAlertText().isEmpty());
  clock.advance(1'000);
  syncNow();
  EXPECT_EQ(tables->outboxAlertText(), TablesState::kHubAlert);
  EXPECT_TRUE(cloud.requestsTo("POST", "/api/device/orders").isEmpty());
  EXPECT_EQ(tables->heldForHub(), 1);
}

TEST_F(Sync, AKickMayLeaveTheCloudWaitingOnlyForCashWithinTheAllowance) {
  Json profile = tillProfile();
  profile["branch"]["cloudSync"] = "hourly";
  pair(profile);
  cloudDown();
  start();
  for (int i = 0; i < 3; ++i) takeaway({line(kSoup)});
  prefs().setString(TablesState::kCloudPushedAtKey, payload::isoLocal(clock.now().addSecs(-600)));
  ASSERT_TRUE(waitUntil([&] { return !tables->draining(); }));
  cloud.clearRequests();
  await(tables->openTable("4"));  // its kick leaves the cloud waiting
  await(tables->kickSync());
  EXPECT_TRUE(cloud.requests().isEmpty());
  // A card sale must reach the outside now: the next kick synchronises.
  const QList<PosLine> card{line(kSoup)};
  const std::optional<QString> ref = QString("ref");
  auto sale = tables->counterSale(card, "card", ref, "takeaway", "s", 0);
  ASSERT_TRUE(waitUntil([&] { return !cloud.requestsTo("POST", "/api/device/orders").isEmpty(); }));
  clock.advance(8000);
  await(std::move(sale));
  ASSERT_TRUE(waitUntil([&] { return !tables->draining(); }));
  cloud.clearRequests();
  await(tables->openTable("5"));  // its kick
  ASSERT_TRUE(waitUntil([&] { return !cloud.requestsTo("POST", "/api/device/tables").isEmpty(); }));
}

TEST_F(Sync, TheRecordsClosingALocalTabNeedNinetySecondsAndNeverCloseTwoAtOnceOnAnEmptyList) {
  pair();
  cloudUp();
  start();
  openWithRound("5");
  syncNow();
  ASSERT_EQ(jr::textOr(tables->localTabs()[0], {"serverId"}), kServerId);
  await(tables->refresh());
  EXPECT_EQ(tables->localTabs()[0]["status"], "open");  // opened a moment ago
  clock.advance(90'000);
  await(tables->refresh());
  EXPECT_EQ(tables->localTabs()[0]["status"], "closed");

  cloud.respond("POST", "/api/device/tables", ScriptedResponse::json({{"_id", "aaaaaaaaaaaaaaaaaaaaaaaa"}}, 201));
  openWithRound("6");
  syncNow();
  cloud.respond("POST", "/api/device/tables", ScriptedResponse::json({{"_id", "bbbbbbbbbbbbbbbbbbbbbbbb"}}, 201));
  openWithRound("7");
  syncNow();
  clock.advance(120'000);
  await(tables->refresh());
  int open = 0;
  for (const Json& d : tables->localTabs()) open += d["status"] == "open";
  EXPECT_EQ(open, 2);
}

TEST_F(Sync, TenEventsAboutTablesRefreshOnceAndOtherEventsNever) {
  pair();
  cloud.respond("GET", "/api/device/events", ScriptedResponse::eventStream());
  start();
  ASSERT_TRUE(cloud.waitForStreams(1));
  ASSERT_TRUE(waitUntil([&] { return !tables->draining(); }));
  auto reads = [&] { return cloud.requestsTo("GET", "/api/device/tables").size(); };
  ASSERT_TRUE(waitUntil([&] { return reads() >= 1; }));
  const auto before = reads();
  cloud.push(sseEvent(R"({"type":"menu_changed"})"));
  for (int i = 0; i < 5; ++i) cloud.push(sseEvent(R"({"type":"table_updated"})"));
  for (int i = 0; i < 4; ++i) cloud.push(sseEvent(R"({"type":"order.created"})"));
  cloud.push(sseEvent(R"({"id": 1})"));
  ASSERT_TRUE(waitUntil([&] { return reads() == before + 1; }));
  // One more event later: the read it causes is the second, so no other read came in between.
  cloud.push(sseEvent(R"({"type":"payment_added"})"));
  ASSERT_TRUE(waitUntil([&] { return reads() >= before + 2; }));
  EXPECT_EQ(reads(), before + 2);
}

TEST_F(Sync, ASynchronisationAskedForDuringARunRunsOnceMoreAfterIt) {
  pair();
  start();
  cloud.respond("POST", "/api/device/tables", ScriptedResponse::json({{"_id", jr::ss(kServerId)}}, 201).delay(300));
  await(tables->openTable("5"));  // its kick starts a run that waits on the records
  ASSERT_TRUE(waitUntil([&] { return cloud.requestsTo("POST", "/api/device/tables").size() == 1; }));
  EXPECT_FALSE(await(tables->sync()));
  await(tables->openTable("6"));
  // The run asked for meanwhile delivers the second table's session after the first run ends.
  ASSERT_TRUE(waitUntil([&] { return cloud.requestsTo("POST", "/api/device/tables").size() == 2; }));
  EXPECT_EQ(cloud.requestsTo("POST", "/api/device/tables")[1].json()["tableNumber"], "6");
}
