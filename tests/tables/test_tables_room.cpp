// The store and the shop hub's room: its tabs pushed to a real hub on 127.0.0.1 and read back, the messages it
// sends as the hub's peers read them, and how the room's list moves, pays, links and closes local tabs.

#include "tables_env.h"

#include "lan/fake_hub.h"
#include "tables/tables_book.h"
#include "tables/tables_records.h"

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

// A room with no table open says nothing as a till joins it. A table opened on the till meanwhile is told to it at
// once, so that the other tills see it taken, not free; the tables the till held when it joined (its copies from
// before a restart) still wait until the room has said what it seats.
TEST_F(Room, ATableOpenedHereIsToldToAQuietRoomAtOnceItsOldCopiesOnlyOnceTheRoomSpoke) {
  auto fake = fakeHub();
  std::vector<std::vector<QString>> told;  // per link, the tables of the tabs told on it
  fake->onFrame = [&](std::size_t link, const Json& frame) {
    if (jr::textOr(frame, {"type"}) != QLatin1String("tab")) return;
    if (told.size() <= link) told.resize(link + 1);
    told[link].push_back(jr::textOr(frame["tab"], {"tableNumber"}));
  };
  const auto toldOn = [&](std::size_t link, const char* table) {
    return told.size() > link &&
           std::find(told[link].begin(), told[link].end(), QString::fromLatin1(table)) != told[link].end();
  };
  cloud.respond("POST", "/api/device/tables", ScriptedResponse::make(503));
  pair(tillProfile("pos", fake->port()));
  tablesOptions.roomWaitMs = 3'600'000;  // the room's wait does not run out here
  start();
  ASSERT_TRUE(linkUp());
  await(tables->openTable("4"));
  ASSERT_TRUE(waitUntil([&] { return toldOn(0, "4"); })) << "a table opened here is told while the room is quiet";

  // Started again: table 4 is a copy from before; the room is quiet again.
  restart();
  ASSERT_TRUE(waitUntil([&] { return fake->connections() == 2; }));
  ASSERT_TRUE(linkUp());
  await(tables->openTable("2"));
  ASSERT_TRUE(waitUntil([&] { return toldOn(1, "2"); }));
  EXPECT_FALSE(toldOn(1, "4")) << "the copy from before waits for the room";
  fake->send(1, Json{{"type", "tabs"}, {"tabs", Json::array()}});
  EXPECT_TRUE(waitUntil([&] { return toldOn(1, "4"); })) << "and is told once the room has spoken";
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

// The records as one place for the hub's outbox and this till: a round is in them once the hub delivered it (or
// the till posted it), the sitting is open in their tab list until its close arrives, and the ledger of the sitting
// lists the orders filed under it. Whether a close arrived before a round of its bill is recorded.
class ClosingAfterTheRounds : public Room {
 protected:
  QSet<QString> inRecords;  // client order ids the records hold
  bool hubDelivers = true;
  bool recordsDown = false;
  bool ledgerLists = true;  // false: records whose ledger names no orders
  QStringList overtaken;    // rounds the records did not hold when a close came
  QString sitting;
  QString table;
  bool sittingOpen = false;

  void records(const QString& serverId, const QString& tableNumber) {
    sitting = serverId;
    table = tableNumber;
    hubCloud.answer = [this](const QString& call) {
      if (!call.startsWith("order ")) return SendOutcome::delivered();
      if (!hubDelivers) return SendOutcome::unreachable("records busy", 503);
      inRecords.insert(call.mid(6));
      return SendOutcome::delivered("c-" + call.mid(6));
    };
    cloud.setResponder([this](const RecordedRequest& r) -> std::optional<ScriptedResponse> {
      const QString base = "/api/device/tables/" + sitting;
      if (recordsDown && r.path.startsWith("/api/device/tables")) return ScriptedResponse::make(503);
      if (r.method == "POST" && r.path == "/api/device/tables") {
        sittingOpen = true;
        return ScriptedResponse::json({{"_id", jr::ss(sitting)}}, 201);
      }
      if (r.method == "GET" && r.path == "/api/device/tables") {
        Json open = Json::array();
        if (sittingOpen)
          open.push_back(Json{{"_id", jr::ss(sitting)}, {"tableNumber", jr::ss(table)}, {"status", "open"},
                              {"totalAmount", 6.0}, {"paidAmount", 0}});
        return ScriptedResponse::json(open);
      }
      if (r.method == "GET" && r.path == base + "/payments") {
        Json ledger{{"payments", Json::array()}, {"paid", 0}, {"servedBy", ""}, {"lines", Json::array()}};
        if (ledgerLists) {
          Json ids = Json::array();
          for (const QString& cid : inRecords) ids.push_back(jr::ss(cid));
          ledger["orderIds"] = ids;
        }
        return ScriptedResponse::json(ledger);
      }
      if (r.method == "POST" && r.path == base + "/close") {
        for (const Json& round : roundsOf())
          if (const QString cid = jr::textOr(round, {"clientOrderId"}); !inRecords.contains(cid)) overtaken << cid;
        sittingOpen = false;
        return ScriptedResponse::json({{"_id", jr::ss(sitting)}, {"status", "closed"}}, 200);
      }
      return std::nullopt;
    });
  }
  // The rounds the till's book holds for the table (kept from the last look, the document leaves the book).
  std::vector<Json> roundsOf() {
    for (const Json& d : tables->localTabs())
      if (jr::textOr(d, {"tableNumber"}) == table && d["rounds"].is_array()) lastRounds = d["rounds"].get<std::vector<Json>>();
    return lastRounds;
  }
  int closesSent() const { return int(cloud.requestsTo("POST", "/api/device/tables/" + sitting + "/close").size()); }
  bool onTheFloor() const {
    const QList<TableTab> floor = tables->tabs();
    return std::any_of(floor.begin(), floor.end(), [&](const TableTab& t) { return t.tableNumber == table; });
  }
  std::vector<Json> lastRounds;
};

TEST_F(ClosingAfterTheRounds, APaidCloseReachesTheRecordsOnlyAfterEveryRoundOfItsBill) {
  ASSERT_TRUE(startOnTheHub());
  struct Case {
    const char* name;
    bool hubHolds;       // the hub's outbox still holds the round when the bill is paid
    bool recordsDown;    // the records do not answer when the bill is paid
    bool restarts;       // the till restarts while the close waits
    bool ledgerLists;    // the records' ledger names the sitting's orders
    bool closeWaits;     // the first runs after the payment keep the close
  } cases[] = {
      {"the round is in the records already", false, false, false, true, false},
      {"the round is still in the hub's outbox", true, false, false, true, true},
      {"the records are out of reach", false, true, false, true, true},
      {"the till restarts while the close waits", true, false, true, true, true},
      {"records whose ledger names no orders", true, false, false, false, false},
  };
  int n = 0;
  for (const Case& c : cases) {
    ++n;
    records(QStringLiteral("0123456789abcdef0000000%1").arg(n), QString::number(10 + n));
    hubDelivers = !c.hubHolds;
    recordsDown = false;
    ledgerLists = c.ledgerLists;
    overtaken.clear();
    lastRounds.clear();
    const TableTab tab = await(tables->openTable(table));
    sendRound(tab, {line(kSoup)});
    ASSERT_TRUE(waitUntil([&] {
      const std::vector<Json> rounds = roundsOf();
      return !rounds.empty() && TableBook::allRoundsSynced(Json{{"rounds", rounds}}) && sittingOpen;
    })) << c.name;
    const QString cid = jr::textOr(roundsOf().at(0), {"clientOrderId"});
    // The hub's outbox has tried it: delivered, or still holding it.
    ASSERT_TRUE(waitUntil([&] {
      return std::find(hubCloud.calls.begin(), hubCloud.calls.end(), "order " + cid) != hubCloud.calls.end();
    })) << c.name;
    ASSERT_EQ(inRecords.contains(cid), !c.hubHolds) << c.name;
    recordsDown = c.recordsDown;

    EXPECT_EQ(await(tables->closeTable(tab, "cash")), CloseResult::closed) << c.name;
    if (c.closeWaits) {
      syncNow();
      syncNow();
      EXPECT_EQ(closesSent(), 0) << c.name;
      // Kept in the book, off the floor: the screen goes on and does not show the paid table as owing.
      ASSERT_EQ(roundsOf().size(), 1u) << c.name;
      EXPECT_FALSE(onTheFloor()) << c.name;
      if (c.hubHolds) {
        EXPECT_TRUE(logged("table " + table + ": the close waits for the records to list every round")) << c.name;
      }
      if (c.restarts) {
        restart();
        ASSERT_TRUE(linkUp()) << c.name;
        syncNow();
        EXPECT_EQ(closesSent(), 0) << c.name;
        EXPECT_FALSE(onTheFloor()) << c.name;
      }
      hubDelivers = true;
      recordsDown = false;
      await(hub->outbox()->drain());
      ASSERT_TRUE(inRecords.contains(cid)) << c.name;
    }
    ASSERT_TRUE(waitUntil([&] {
      if (closesSent() == 0) syncNow();
      return closesSent() > 0;
    })) << c.name;
    EXPECT_EQ(closesSent(), 1) << c.name;
    if (c.ledgerLists) {
      EXPECT_TRUE(overtaken.isEmpty()) << c.name << ": " << overtaken.join(", ").toStdString();
    }
    // Done with once the room and the records have it.
    ASSERT_TRUE(waitUntil([&] {
      syncNow();
      const std::vector<Json> docs = tables->localTabs();
      return std::none_of(docs.begin(), docs.end(), [&](const Json& d) { return jr::textOr(d, {"tableNumber"}) == table; });
    })) << c.name;
    EXPECT_FALSE(onTheFloor()) << c.name;
    EXPECT_EQ(closesSent(), 1) << c.name;
  }
}

TEST_F(ClosingAfterTheRounds, ARoundTheRecordsNeverListStopsHoldingTheCloseAfterTenMinutesAndIsSaid) {
  ASSERT_TRUE(startOnTheHub());
  records("0123456789abcdef00000009", "9");
  hubDelivers = false;
  const TableTab tab = await(tables->openTable(table));
  sendRound(tab, {line(kSoup)});
  ASSERT_TRUE(waitUntil([&] { return TableBook::allRoundsSynced(Json{{"rounds", roundsOf()}}) && !roundsOf().empty(); }));
  EXPECT_EQ(await(tables->closeTable(tab, "card")), CloseResult::closed);
  clock.advance(TablesRecords::kCloseWaitLimitMs - 1'000);
  syncNow();
  EXPECT_EQ(closesSent(), 0);
  clock.advance(1'000);
  syncNow();
  ASSERT_EQ(closesSent(), 1);
  EXPECT_EQ(cloud.requestsTo("POST", "/api/device/tables/" + sitting + "/close")[0].json()["method"], "card");
  EXPECT_TRUE(logged("table 9: the records still do not list every round of the bill — closed without them"));
}

// A table seated on another till, known here only from the room, paid on this till: its close waits in the book
// for the rounds the other till rang, as a close of this till's own table does.
TEST_F(ClosingAfterTheRounds, ACloseOfATableOnlyTheRoomHoldsWaitsForTheOtherTillsRounds) {
  ASSERT_TRUE(startOnTheHub());
  records("0123456789abcdef00000012", "12");
  sittingOpen = true;
  const Json round{{"clientOrderId", "other-till-1"}, {"total", 6.0}, {"synced", true},
                   {"lines", Json::array({Json{{"name", "Soup"}, {"qty", 1}, {"subtotal", 6.0}}})}};
  roomSays(Json::array({Json{{"clientSessionId", "tab-other-12"}, {"serverId", jr::ss(sitting)}, {"tableNumber", "12"},
                             {"status", "open"}, {"openedAtMs", clock.nowMs()}, {"rounds", Json::array({round})}}}));
  const QList<TableTab> floor = tables->tabs();
  const auto seated = std::find_if(floor.begin(), floor.end(), [](const TableTab& t) { return t.tableNumber == "12"; });
  ASSERT_NE(seated, floor.end());
  ASSERT_TRUE(tables->localTabs().empty());
  EXPECT_EQ(await(tables->closeTable(*seated, "cash")), CloseResult::closed);
  syncNow();
  syncNow();
  EXPECT_EQ(closesSent(), 0);
  EXPECT_FALSE(onTheFloor());
  EXPECT_TRUE(logged("table 12: the close waits for the records to list every round"));

  inRecords.insert("other-till-1");  // the hub's outbox delivered it
  ASSERT_TRUE(waitUntil([&] {
    if (closesSent() == 0) syncNow();
    return closesSent() > 0;
  }));
  EXPECT_TRUE(overtaken.isEmpty());
  EXPECT_EQ(cloud.requestsTo("POST", "/api/device/tables/" + sitting + "/close")[0].json()["method"], "cash");
  syncNow();
  EXPECT_EQ(closesSent(), 1);
}
