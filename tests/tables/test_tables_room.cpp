// The store and the shop hub's room: its tabs pushed to a real hub on 127.0.0.1 and read back, the messages it
// sends as the hub's peers read them, and how the room's list moves, pays, links and closes local tabs.

#include "tables_env.h"

#include "lan/fake_hub.h"
#include "tables/tables_book.h"

#include <algorithm>

using namespace tavrin;
using namespace tavrin::test;

namespace {

const MenuItem kSoup = menuItem("m1", "Soup", 6.0);

class Room : public TablesTest {
 protected:
  // The room's list as the hub sends it.
  void roomSays(const Json& docs) { tables->onLanEvent(Json{{"type", "tabs"}, {"tabs", docs}}, link.get()); }
  Json localDoc(int i = 0) { return tables->localTabs().at(i); }
  // A fake hub that records what the store sends.
  std::unique_ptr<FakeHub> fakeHub() {
    auto fake = std::make_unique<FakeHub>();
    fake->welcome["branchId"] = "crown";
    return fake;
  }
  static Json normalised(Json m) {
    if (m.contains("tab") && m["tab"].contains("clientSessionId")) m["tab"]["clientSessionId"] = "<tab>";
    if (m.contains("payment") && m["payment"].contains("id")) m["payment"]["id"] = "<id>";
    return m;
  }
};

}  // namespace

TEST_F(Room, ATabOpenedHereReachesARealHubAndComesBackAsTheFloor) {
  ASSERT_TRUE(startOnTheHub());
  const TableTab opened = await(tables->openTable("5"));
  ASSERT_TRUE(waitUntil([&] { return hub->roomTabs().size() == 1; }));
  EXPECT_EQ(hub->roomTabs()[0]["tableNumber"], "5");
  ASSERT_TRUE(waitUntil([&] { return jr::trueOnly(localDoc(), {"roomSeen"}); }));
  EXPECT_TRUE(tables->hubIsSource());
  const QList<TableTab> floor = tables->tabs();
  ASSERT_EQ(floor.size(), 1);
  EXPECT_EQ(floor[0].tableNumber, "5");
  EXPECT_EQ(floor[0].id, opened.id);
}

TEST_F(Room, TheMessagesTheHubsPeersReadKeepTheirShape) {
  auto fake = fakeHub();
  std::vector<Json> sent;
  fake->onFrame = [&](std::size_t, const Json& frame) {
    const QString type = jr::textOr(frame, {"type"});
    if (type == "tab" || type == "taken" || type == "mergeTables" || type == "recapList") sent.push_back(frame);
  };
  // A journal of 25 sent orders, newest first.
  Json journal = Json::array();
  for (int i = 25; i >= 1; --i)
    journal.push_back(Json{{"cid", jr::ss(QString("pos-%1").arg(i))}, {"at", "2026-03-02T11:00:00.000"},
                           {"payload", {{"clientOrderId", jr::ss(QString("pos-%1").arg(i))}}}});
  prefs().setString(TableDrafts::kJournalKey, QString::fromStdString(journal.dump()));
  pair(tillProfile("pos", fake->port()));
  tablesOptions.roomWaitMs = 50;
  start();  // its own link, as a waiter's store
  ASSERT_TRUE(linkUp());

  fake->send(0, Json{{"type", "recap"}, {"offset", 20}});
  fake->send(0, Json{{"type", "recap"}, {"offset", 30}, {"count", 10}});
  ASSERT_TRUE(waitUntil([&] { return sent.size() == 2; }));
  expectGolden("message_recap_list", sent[0]);
  EXPECT_EQ(sent[1].dump(), R"({"type":"recapList","offset":30,"cids":[],"exhausted":true})");
  sent.clear();

  cloud.respond("POST", "/api/device/tables", ScriptedResponse::json({{"_id", "0123456789abcdef01234567"}}, 201));
  cloud.respond("POST", "/api/device/orders", ScriptedResponse::make(503));
  const TableTab five = await(tables->openTable("5"));
  // Pushed again once the records gave the tab its id.
  auto withId = [&]() -> std::optional<Json> {
    for (const Json& m : sent)
      if (m["type"] == "tab" && m["tab"]["serverId"] == "0123456789abcdef01234567") return m;
    return std::nullopt;
  };
  ASSERT_TRUE(waitUntil([&] { return withId().has_value(); }));
  expectGolden("message_tab", normalised(*withId()));
  sent.clear();

  // A part payment told to the hub as a payment taken alone; a merge with its own message.
  const TableTab fiveNow = tables->tabs().at(0);
  await(tables->payPartial(fiveNow, "card", QString("2"), 12.5, 0.1));
  ASSERT_TRUE(waitUntil([&] {
    return std::any_of(sent.begin(), sent.end(), [](const Json& m) { return m["type"] == "taken"; });
  }));
  for (const Json& m : sent)
    if (m["type"] == "taken") expectGolden("message_taken", normalised(m));
  sent.clear();
  TableTab target;
  target.id = "cloud-7";
  target.tableNumber = "7";
  await(tables->mergeTable(fiveNow, target));
  ASSERT_TRUE(waitUntil([&] {
    return std::any_of(sent.begin(), sent.end(), [](const Json& m) { return m["type"] == "mergeTables"; });
  }));
  for (const Json& m : sent)
    if (m["type"] == "mergeTables") expectGolden("message_merge_tables", m);
  (void)five;
}

TEST_F(Room, TheRoomsListMovesPaysLinksAndClosesLocalTabs) {
  pair();
  start();
  tablesOptions.roomWaitMs = 50;
  const TableTab four = await(tables->openTable("4"));
  const TableTab eight = await(tables->openTable("8"));
  const QList<PosLine> draft{line(kSoup)};
  tables->saveDraft("4", draft);
  const QString fourKey = jr::textOr(localDoc(0), {"clientSessionId"});
  const Json payment{{"at", "2026-03-02T12:01:00.000"}, {"amount", 10.0}, {"method", "card"}};
  const Json moved{{"clientSessionId", jr::ss(fourKey)}, {"tableNumber", "7"}, {"status", "open"},
                   {"movedAtMs", clock.nowMs()}, {"paidAmount", 10.0}, {"payments", Json::array({payment})},
                   {"linked", Json::array({"7", " 9 "})}};
  roomSays(Json::array({moved, moved}));  // the same payment twice is taken once
  const Json doc = localDoc(0);
  EXPECT_EQ(doc["tableNumber"], "7");
  EXPECT_EQ(doc["roomSeen"], true);
  EXPECT_EQ(doc["payments"].size(), 1u);
  EXPECT_EQ(doc["paidAmount"], 10.0);
  EXPECT_EQ(doc["linked"], Json::array({"7", "9"}));
  EXPECT_TRUE(tables->draftFor("7").has_value());
  EXPECT_FALSE(tables->draftFor("4").has_value());
  EXPECT_TRUE(logged("table 4 is table 7 in the room"));

  // Table 8 is not in the room: open while it is young, closed from 20 s on.
  clock.advance(10'000);
  roomSays(Json::array({moved}));
  EXPECT_EQ(localDoc(1)["status"], "open");
  clock.advance(10'000);
  roomSays(Json::array({moved}));
  EXPECT_EQ(localDoc(1)["status"], "closed");
  EXPECT_EQ(localDoc(1)["closeSynced"], true);
  (void)four;
  (void)eight;
}

// A store made after the feed's hub link joined the room (the role app made again once the till's profile named a
// master) takes the room's tabs that link heard as it joined: its floor is the room's, and a table rung on another
// device shows with its bill, not as a table the till knows nothing of.
TEST_F(Room, AStoreLentALinkAlreadyInTheRoomTakesTheTabsItHeard) {
  pair();
  startHub();
  const Json six{{"clientSessionId", "tab-6"}, {"serverId", "0123456789abcdef01234567"}, {"tableNumber", "6"},
                 {"status", "open"}, {"openedAtMs", clock.nowMs()},
                 {"rounds", Json::array({{{"clientOrderId", "pos-6"}, {"synced", true}, {"total", 18.5},
                                          {"items", Json::array({{{"name", "Steak"}, {"unitPrice", 18.5},
                                                                  {"quantity", 1}}})}}})}};
  hub->pushTab(six);
  lan::MasterClient& lent = lentLink();
  ASSERT_TRUE(waitUntil([&] { return lent.lastTabs().has_value(); }));
  tablesOptions.roomWaitMs = 3'600'000;  // nothing but the tabs heard makes the room the floor's source
  start([this] { return link.get(); });
  ASSERT_TRUE(linkUp());
  EXPECT_TRUE(tables->hubIsSource());
  const QList<TableTab> floor = tables->tabs();
  ASSERT_EQ(floor.size(), 1);
  EXPECT_EQ(floor[0].tableNumber, "6");
  EXPECT_GE(floor[0].total, 18.5);  // the steak, and the service charge the shop adds
  const TableBill bill = await(tables->bill(floor[0].id));
  ASSERT_EQ(bill.rounds.size(), 1);
  EXPECT_NEAR(bill.rounds[0].total(), 18.5, 0.001);
}

// A table seated and paid on this till while it is linked to the hub: the room hears of the close and lets the
// table go, and the records hear of it from this till as well (the hub tells them nothing of a table). The closed
// document leaves the book once both have it, whichever hears first.
TEST_F(Room, APaidCloseToldToTheRoomStillReachesTheRecords) {
  ASSERT_TRUE(startOnTheHub());
  struct Case {
    const char* name;
    const char* table;
    const char* serverId;
    bool recordsUp;  // false: the records answer only once the room has let the table go
  } cases[] = {
      {"the records answer at once", "5", "0123456789abcdef00000005", true},
      {"the records answer after the room let the table go", "6", "0123456789abcdef00000006", false},
  };
  const auto inRoom = [&](const QString& table) {
    const std::vector<Json> room = hub->roomTabs();
    return std::any_of(room.begin(), room.end(), [&](const Json& t) { return jr::textOr(t, {"tableNumber"}) == table; });
  };
  for (const Case& c : cases) {
    const QString closePath = QStringLiteral("/api/device/tables/%1/close").arg(c.serverId);
    cloud.respond("POST", "/api/device/tables", ScriptedResponse::json({{"_id", c.serverId}}, 201));
    cloud.respond("POST", closePath, ScriptedResponse::make(c.recordsUp ? 200 : 503));
    const TableTab tab = await(tables->openTable(c.table));
    sendRound(tab, {line(kSoup)});
    ASSERT_TRUE(waitUntil([&] {
      const std::vector<Json> docs = tables->localTabs();
      return docs.size() == 1 && jr::textOr(docs[0], {"serverId"}) == c.serverId &&
             TableBook::allRoundsSynced(docs[0]) && inRoom(c.table);
    })) << c.name;
    EXPECT_EQ(await(tables->closeTable(tab, "cash")), CloseResult::closed) << c.name;
    if (!c.recordsUp) {
      ASSERT_TRUE(waitUntil([&] {
        const std::vector<Json> docs = tables->localTabs();
        return !inRoom(c.table) && docs.size() == 1 && jr::trueOnly(docs[0], {"roomLetGo"}) &&
               !cloud.requestsTo("POST", closePath).empty();
      })) << c.name;
      EXPECT_FALSE(jr::trueOnly(localDoc(), {"closeSynced"})) << c.name << ": the close still waits for the records";
      cloud.respond("POST", closePath, ScriptedResponse::make(200));
      syncNow();
    }
    // Done with once the room has let it go and the records have it; the next run drops it from the book.
    ASSERT_TRUE(waitUntil([&] {
      const std::vector<Json> docs = tables->localTabs();
      return !inRoom(c.table) && (docs.empty() || jr::trueOnly(docs[0], {"closeSynced"}));
    })) << c.name;
    syncNow();
    EXPECT_TRUE(tables->localTabs().empty()) << c.name;
    // Sent until the records took it (a refused send may be tried again before they answer), and never after.
    const auto closes = cloud.requestsTo("POST", closePath);
    if (c.recordsUp) ASSERT_EQ(closes.size(), 1u) << c.name;
    else ASSERT_GE(closes.size(), 2u) << c.name;
    EXPECT_EQ(closes.back().json()["method"], "cash") << c.name;
  }
}

TEST_F(Room, AnUnreadableRoomDocumentIsLeftOffTheFloorAndSaidOnce) {
  pair();
  start();
  const Json broken{{"clientSessionId", "tab-x"}, {"tableNumber", "3"}, {"status", "open"}, {"openedAtMs", "yesterday"},
                    {"staff", "Ann"}, {"payments", Json::array({Json{{"amount", 5}}})}};
  const Json fine{{"clientSessionId", "tab-y"}, {"tableNumber", "4"}, {"status", "open"}, {"openedAtMs", 1}};
  roomSays(Json::array({broken, fine}));
  roomSays(Json::array({broken, fine}));
  const QList<TableTab> floor = tables->tabs();
  ASSERT_EQ(floor.size(), 1);
  EXPECT_EQ(floor[0].tableNumber, "4");
  EXPECT_EQ(logCount("table 3 from the hub could not be read — left off the floor"), 1);
  const auto said = logLine("table 3 from the hub could not be read — left off the floor");
  ASSERT_TRUE(said && said->detail);
  EXPECT_FALSE(said->detail->contains("Ann"));  // no staff names or payments in the log
  EXPECT_FALSE(said->detail->contains("amount"));
}
