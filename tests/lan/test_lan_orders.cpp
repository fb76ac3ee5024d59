// Orders at the hub: the one transaction before the acknowledgement, repeats, refusals, stations, the order list,
// the status ladder and the rebuild after a restart.

#include "room_fixture.h"

#include "lan/lan_callout.h"
#include "lan/lan_menu.h"

#include <SQLiteCpp/Statement.h>
#include <sqlite3.h>

using namespace tavrin;
using namespace tavrin::test;

namespace {

class OrdersTest : public RoomTest {
 protected:
  int rows(const char* sql) {
    SQLite::Statement st(store().db(), sql);
    return st.executeStep() ? st.getColumn(0).getInt() : -1;
  }
};

TEST_F(OrdersTest, AnOrderIsJournalledNumberedQueuedAcknowledgedThenBroadcast) {
  startRoom();
  auto& sender = joined("Till 2");
  auto& other = joined("Kitchen");
  sender.forget();
  other.forget();
  sender.sendJson(orderMessage("o1", Json{{"items", Json::array({{{"name", "Wrap"}}})}, {"totalAmount", 7.5}}));
  auto ack = sender.waitFor("ack");
  ASSERT_TRUE(ack);
  EXPECT_EQ(ack->dump(), R"({"type":"ack","clientOrderId":"o1","callout":"100"})");
  // The acknowledgement comes before the list.
  ASSERT_GE(sender.messages().size(), 1u);
  EXPECT_EQ(sender.messages()[0]["type"], "ack");
  auto list = other.waitFor("orders");
  ASSERT_TRUE(list);
  ASSERT_EQ((*list)["orders"].size(), 1u);
  const Json& entry = (*list)["orders"][0];
  EXPECT_EQ(entry["_id"], "o1");
  EXPECT_EQ(entry["orderNumber"], "100");
  EXPECT_EQ(entry["callout"], "100");
  EXPECT_EQ(entry["status"], "received");
  EXPECT_EQ(entry["paymentStatus"], "unpaid");
  EXPECT_EQ(entry["from"], "Till 2");
  EXPECT_EQ(entry["createdAt"], "2026-01-15T11:00:00.000Z");
  EXPECT_EQ(entry["totalAmount"], 7.5);

  EXPECT_EQ(rows("SELECT count(*) FROM journal WHERE cid='o1' AND payload IS NOT NULL"), 1);
  EXPECT_EQ(rows("SELECT count(*) FROM journal WHERE cid='o1' AND json_extract(meta,'$.callout')='100'"), 1);
  EXPECT_EQ(rows("SELECT count(*) FROM creates WHERE cid='o1' AND done=0"), 1);
  EXPECT_TRUE(logged("LAN: order o1 taken from Till 2 — called 100"));
  ASSERT_EQ(took.size(), 1u);
  EXPECT_EQ(took[0].id, "o1");
  EXPECT_EQ(took[0].from, "Till 2");

  sender.sendJson(orderMessage("o2"));
  ack = sender.waitFor("ack");
  ASSERT_TRUE(ack);
  EXPECT_EQ((*ack)["callout"], "101");
}

TEST_F(OrdersTest, TheSameOrderFromTwoScreensIsTakenOnce) {
  startRoom();
  auto& a = joined("A");
  auto& b = joined("B");
  a.sendJson(orderMessage("o1"));
  ASSERT_TRUE(a.waitFor("ack"));
  ASSERT_TRUE(b.waitFor("orders", 3000, [](const Json& m) { return m["orders"].size() == 1; }));
  b.forget();
  b.sendJson(Json{{"type", "order"}, {"cid", "o1"}, {"order", Json::object()}});
  auto again = b.waitFor("ack");
  ASSERT_TRUE(again);
  EXPECT_EQ(again->dump(), R"({"type":"ack","clientOrderId":"o1","callout":"100","again":true})");
  ASSERT_TRUE(b.settle());
  EXPECT_EQ(b.countOf("orders"), 0);  // nothing broadcast again
  EXPECT_EQ(journalRows("o1"), 1);    // the order with its callout, once
  EXPECT_EQ(took.size(), 1u);
}

TEST_F(OrdersTest, CidAndOrderAreTakenInPlaceOfClientOrderIdAndPayload) {
  startRoom();
  auto& c = joined();
  c.sendJson(Json{{"type", "order"}, {"cid", "o7"}, {"order", {{"tableNumber", "5"}}}});
  auto ack = c.waitFor("ack");
  ASSERT_TRUE(ack);
  EXPECT_EQ((*ack)["clientOrderId"], "o7");
  EXPECT_EQ(room().orders().at(0)["tableNumber"], "5");
}

TEST_F(OrdersTest, AnOrderWithoutAnIdIsRefusedAndNothingIsWritten) {
  startRoom();
  auto& c = joined();
  c.sendJson(Json{{"type", "order"}, {"payload", Json::object()}});
  auto nack = c.waitFor("nack");
  ASSERT_TRUE(nack);
  EXPECT_EQ(nack->dump(), R"({"type":"nack","reason":"no order id"})");
  EXPECT_EQ(journalRows(), 0);
}

TEST_F(OrdersTest, AnOrderTheStoreRefusesIsNotTakenAndTheNextGetsItsOwnCallout) {
  startRoom();
  auto& c = joined();
  store().db().exec(
      "CREATE TRIGGER full BEFORE INSERT ON creates WHEN NEW.cid = 'bad' BEGIN SELECT RAISE(ABORT, 'disk full'); END");
  c.forget();
  c.sendJson(orderMessage("bad"));
  auto nack = c.waitFor("nack");
  ASSERT_TRUE(nack);
  EXPECT_EQ((*nack)["reason"], "not written down");
  EXPECT_TRUE(logged("LAN: could not write bad down: disk full")) << logText();
  EXPECT_EQ(journalRows("bad"), 0);
  EXPECT_TRUE(room().orders().empty());
  EXPECT_TRUE(took.empty());
  ASSERT_TRUE(c.settle());
  EXPECT_EQ(c.countOf("orders"), 0);

  c.sendJson(orderMessage("good"));
  auto ack = c.waitFor("ack");
  ASSERT_TRUE(ack);
  EXPECT_EQ((*ack)["callout"], "101");  // 100 went with the refused order and is not called again
  // The refused order may be sent again once the store takes it.
  store().db().exec("DROP TRIGGER full");
  c.sendJson(orderMessage("bad"));
  ack = c.waitFor("ack");
  ASSERT_TRUE(ack);
  EXPECT_FALSE(ack->contains("again"));
}

TEST_F(OrdersTest, StationsAreFilledInFromTheMenu) {
  startRoom();
  room().handMenu(Json{
      {"menuVersion", "v1"},
      {"menu",
       {{"categories", Json::array({{{"_id", "c1"}, {"station", " grill "}}})},
        {"items",
         Json::array({{{"_id", "m1"}, {"categoryId", "c1"}}, {{"id", "m2"}, {"station", "bar"}}, {{"_id", "m3"}}})}}}});
  auto& c = joined();
  c.sendJson(orderMessage("o1", Json{{"items", Json::array({{{"foodItemId", "m1"}, {"name", "Wrap"}},
                                                            {{"itemId", "m2"}, {"station", "  "}},
                                                            {{"foodItemId", "m3"}},
                                                            {{"foodItemId", "m2"}, {"station", "kitchen"}},
                                                            "not an item"})}}));
  ASSERT_TRUE(c.waitFor("ack"));
  const Json stored = *store().payloadOf("o1");
  EXPECT_EQ(stored["items"][0]["station"], "grill");
  EXPECT_EQ(stored["items"][1]["station"], "bar");
  EXPECT_FALSE(stored["items"][2].contains("station"));
  EXPECT_EQ(stored["items"][3]["station"], "kitchen");
  EXPECT_TRUE(
      logged("LAN: filled in 2 station(s) the ringing screen did not say — Wrap → grill. That screen is on a "
             "build from before it did."))
      << logText();
}

TEST_F(OrdersTest, TheLadderOnlyClimbsUnlessTheStatusWasInferred) {
  startRoom();
  auto& c = joined();
  c.sendJson(orderMessage("o1"));
  ASSERT_TRUE(c.waitFor("ack"));
  auto status = [&](const char* s, bool inferred = false) {
    Json m = {{"type", "status"}, {"orderId", "o1"}, {"status", s}};
    if (inferred) m["inferred"] = true;
    c.sendJson(m);
    ASSERT_TRUE(c.settle());
  };
  status("PREPARING");
  status("ready");
  EXPECT_EQ(room().orders()[0]["status"], "ready");
  SQLite::Statement st(store().db(), "SELECT meta FROM journal WHERE cid='o1' AND meta LIKE '%ready%'");
  ASSERT_TRUE(st.executeStep());
  EXPECT_EQ(Json::parse(st.getColumn(0).getString())["readyAt"], "2026-01-15T11:00:00.000Z");
  EXPECT_EQ(store().openStatuses(), (std::vector<std::pair<QString, QString>>{{"o1", "ready"}}));

  status("preparing");
  EXPECT_EQ(room().orders()[0]["status"], "ready");
  EXPECT_TRUE(logged("LAN: o1 stays ready — a screen asked for preparing, which is behind it"));
  status("out_for_delivery");
  EXPECT_EQ(room().orders()[0]["status"], "ready");
  status("delivered");
  status("cancelled");  // equal rank
  EXPECT_EQ(room().orders()[0]["status"], "cancelled");
  status("delivered");
  EXPECT_EQ(room().orders()[0]["status"], "delivered");

  room().setStatus("o2", "ready", true);
  room().setStatus("o2", "preparing");  // accepted: "ready" was only inferred
  room().setStatus("o2", "received");   // refused now
  EXPECT_TRUE(logged("LAN: o2 stays preparing"));
}

TEST_F(OrdersTest, AStatusMessageTakesClientOrderIdBeforeOrderId) {
  startRoom();
  auto& c = joined();
  for (const char* id : {"o1", "o2"}) {
    c.sendJson(orderMessage(id));
    ASSERT_TRUE(c.waitFor("ack"));
  }
  c.sendJson(Json{{"type", "status"}, {"orderId", "o2"}, {"clientOrderId", "o1"}, {"status", "accepted"}});
  ASSERT_TRUE(c.settle());
  EXPECT_EQ(room().orders()[0]["status"], "accepted");
  EXPECT_EQ(room().orders()[1]["status"], "received");
}

TEST_F(OrdersTest, PublishedAndTakenOrdersShowOnceAsTheTakenOrderInThePublishedPlace) {
  startRoom();
  auto& c = joined();
  auto p1 = std::make_shared<Json>(Json{{"clientOrderId", "cloud-1"}, {"status", "accepted"}});
  auto p2 = std::make_shared<Json>(Json{{"clientOrderId", "o1"}, {"status", "accepted"}, {"source", "feed"}});
  auto p3 = std::make_shared<Json>(Json{{"_id", "x3"}});
  // The hub takes the order, and then the till's feed publishes its board with its own copy of it.
  c.sendJson(orderMessage("o1"));
  ASSERT_TRUE(c.waitFor("ack"));
  room().publishOrders({p1, p2, p3, std::make_shared<Json>(Json{{"note", "no id"}})});
  auto broadcast = c.waitFor("orders", 3000, [](const Json& m) {
    return m["orders"].size() == 3 && m["orders"].dump().find("Till 2") != std::string::npos;
  });
  ASSERT_TRUE(broadcast);
  const Json list = room().everything();
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0]["clientOrderId"], "cloud-1");
  EXPECT_EQ(list[1]["clientOrderId"], "o1");
  EXPECT_EQ(list[1]["from"], "Till 2");  // the taken entry
  EXPECT_EQ(list[2]["_id"], "x3");
  EXPECT_EQ((*broadcast)["orders"], list);

  // A status accepted at the hub is written into the feed's own order maps.
  room().setStatus("cloud-1", "ready");
  EXPECT_EQ((*p1)["status"], "ready");
}

TEST_F(OrdersTest, SeveralOrdersOfOnePassShareOneBroadcast) {
  startRoom();
  auto& listener = joined("Kitchen");
  listener.forget();
  room().takeLocal(Json::object(), "l1");
  room().takeLocal(Json::object(), "l2");
  room().takeLocal(Json::object(), "l3");
  auto list = listener.waitFor("orders");
  ASSERT_TRUE(list);
  EXPECT_EQ((*list)["orders"].size(), 3u);
  ASSERT_TRUE(listener.settle());
  EXPECT_EQ(listener.countOf("orders"), 1);
  EXPECT_EQ(room().orders()[0]["from"], "this till");
  EXPECT_EQ(room().orders()[0]["source"], "pos");
  EXPECT_TRUE(logged("LAN: order l1 rung here — called 100"));
  EXPECT_TRUE(room().takeLocal(Json::object(), "l1"));  // taken already
  EXPECT_EQ(room().orders().size(), 3u);
}

TEST_F(OrdersTest, ALargeListReachesEveryScreenBeforeTheBroadcastsMadeAfterIt) {
  startRoom();
  auto& a = joined("A");
  auto& b = joined("B");
  for (int i = 0; i < 120; ++i) room().takeLocal(Json{{"note", std::string(1000, 'n')}}, QString("o%1").arg(i));
  QCoreApplication::processEvents();  // the list is made and set on its way, one screen per turn
  room().markSoldOut("i1", true);
  for (HubTestClient* c : {&a, &b}) {
    ASSERT_TRUE(c->waitFor("disabledItems"));
    int list = -1, mark = -1;
    for (std::size_t i = 0; i < c->messages().size(); ++i) {
      const Json& m = c->messages()[i];
      if (m["type"] == "orders" && m["orders"].size() == 120) list = static_cast<int>(i);
      if (m["type"] == "disabledItems") mark = static_cast<int>(i);
    }
    EXPECT_GE(list, 0);
    EXPECT_LT(list, mark);
  }
}

// A list longer than the room writes out in one turn reaches every screen whole, each entry once and in its place,
// and what changed while it was written goes out in a list after it.
TEST_F(OrdersTest, AListWrittenOutOverSeveralTurnsArrivesWholeAndWhatChangedMeanwhileFollows) {
  settings.ordersEveryMs = 0;
  startRoom();
  auto& listener = joined("Kitchen");
  auto& sender = joined("Till 2");
  constexpr int kOrders = 40;  // 40 KB each: several slices
  for (int i = 0; i < kOrders; ++i)
    room().takeLocal(Json{{"note", std::string(40 * 1024, 'n')}}, QString("o%1").arg(i));
  sender.sendJson(Json{{"type", "status"}, {"orderId", "o0"}, {"status", "ready"}});
  auto whole = [](const Json& m) { return m["orders"].size() == std::size_t(kOrders); };
  auto list = listener.waitFor("orders", 10000, whole);
  ASSERT_TRUE(list);
  for (int i = 0; i < kOrders; ++i) EXPECT_EQ((*list)["orders"][i]["clientOrderId"], "o" + std::to_string(i));
  ASSERT_TRUE(listener.waitFor("orders", 10000, [&](const Json& m) {
    return whole(m) && m["orders"][0]["status"] == "ready";
  }));
  for (const Json& m : listener.messagesOf("orders")) EXPECT_TRUE(m["orders"].empty() || whole(m));
}

TEST_F(OrdersTest, ARestartRebuildsTheDayFromTheJournal) {
  startRoom();
  auto& c = joined();
  c.sendJson(orderMessage("o1", Json{{"payment", {{"providerRef", "p"}}}}));
  ASSERT_TRUE(c.waitFor("ack"));
  c.sendJson(orderMessage("o2"));
  ASSERT_TRUE(c.waitFor("ack"));
  room().setStatus("o1", "ready");
  // What every screen is shown of each order, key for key (the order of the keys aside).
  const auto shown = [](const Json& entry) { return nlohmann::json::parse(entry.dump()); };
  const std::vector<Json> before = room().orders();
  restart();
  ASSERT_EQ(room().orders().size(), 2u);
  const Json& first = room().orders()[0];
  EXPECT_EQ(first["status"], "ready");
  EXPECT_EQ(first["callout"], "100");
  EXPECT_EQ(first["paymentStatus"], "paid");
  EXPECT_EQ(first["clientOrderId"], "o1");
  EXPECT_EQ(room().orders()[1]["callout"], "101");
  // An order nobody has moved on yet is still one to prepare, under its number and the time it was taken: a
  // screen that first hears of it after the restart shows it as it would have before.
  EXPECT_EQ(room().orders()[1]["status"], "received");
  for (std::size_t i = 0; i < before.size(); ++i)
    EXPECT_EQ(shown(room().orders()[i]), shown(before[i])) << room().orders()[i].dump() << "\n" << before[i].dump();
  EXPECT_TRUE(logged("LAN: room open on")) << logText();
  EXPECT_TRUE(logged("2 order(s) restored"));

  auto& again = joined();
  again.sendJson(orderMessage("o2"));
  auto ack = again.waitFor("ack");
  ASSERT_TRUE(ack);
  EXPECT_EQ((*ack)["callout"], "101");
  EXPECT_EQ((*ack)["again"], true);
  again.sendJson(orderMessage("o3"));
  ack = again.waitFor("ack");
  ASSERT_TRUE(ack);
  EXPECT_EQ((*ack)["callout"], "102");
  // The ladder is restored too.
  room().setStatus("o1", "preparing");
  EXPECT_EQ(room().orders()[0]["status"], "ready");
}

// Orders that arrive together are written down together, each on its own: one that the store refuses does not take
// the others with it, and a link's next message waits for its order to be answered.
TEST_F(OrdersTest, OrdersOfOnePassAreWrittenTogetherEachOnItsOwn) {
  startRoom();
  auto& a = joined("A");
  auto& b = joined("B");
  auto& c = joined("C");
  store().db().exec(
      "CREATE TRIGGER full BEFORE INSERT ON creates WHEN NEW.cid = 'bad' BEGIN SELECT RAISE(ABORT, 'disk full'); END");
  a.sendJson(orderMessage("o1"));
  a.sendJson(Json{{"type", "status"}, {"orderId", "o1"}, {"status", "ready"}});  // must find o1 taken
  b.sendJson(orderMessage("bad"));
  c.sendJson(orderMessage("o1"));  // the same order from another screen
  ASSERT_TRUE(a.waitFor("ack"));
  auto nack = b.waitFor("nack");
  ASSERT_TRUE(nack);
  EXPECT_EQ((*nack)["reason"], "not written down");
  auto again = c.waitFor("ack");
  ASSERT_TRUE(again);
  EXPECT_EQ((*again)["callout"], "100");
  EXPECT_TRUE(waitUntil([&] { return room().orders().size() == 1 && room().orders()[0]["status"] == "ready"; }, 1000));
  EXPECT_EQ(journalRows("o1"), 2);  // the order with its callout, then its status
  EXPECT_EQ(journalRows("bad"), 0);
}

// A status for an order the hub never took (a cloud order on the board) writes no journal row: after a restart the
// real order with that id is taken, not answered as a repeat with no callout.
TEST_F(OrdersTest, AStatusForAnOrderTheHubNeverTookDoesNotMakeItLookTaken) {
  startRoom();
  room().setStatus("cloud-9", "accepted");
  EXPECT_EQ(journalRows("cloud-9"), 0);
  EXPECT_EQ(store().openStatuses().size(), 1u);  // the cloud still hears of it
  restart();
  auto& c = joined();
  c.sendJson(orderMessage("cloud-9"));
  auto ack = c.waitFor("ack");
  ASSERT_TRUE(ack);
  EXPECT_EQ((*ack)["callout"], "100");
  EXPECT_FALSE(ack->contains("again"));
}

// An order taken on an earlier trading day and sent again after the day turned is a repeat, not a new order.
TEST_F(OrdersTest, AnOrderOfAnEarlierDaySentAgainIsARepeat) {
  clock.set(QDateTime(QDate(2026, 1, 15), QTime(3, 50)));
  startRoom();
  auto& c = joined();
  c.sendJson(orderMessage("late"));
  ASSERT_TRUE(c.waitFor("ack"));
  clock.set(QDateTime(QDate(2026, 1, 15), QTime(4, 10)));
  restart();
  EXPECT_TRUE(room().orders().empty());
  auto& again = joined();
  again.sendJson(orderMessage("late"));
  auto ack = again.waitFor("ack");
  ASSERT_TRUE(ack);
  EXPECT_EQ((*ack)["again"], true);
  EXPECT_EQ((*ack)["callout"], nullptr);
  EXPECT_EQ(journalRows("late"), 1);
}

TEST_F(OrdersTest, ASaleReferenceTiesTheDaysTakingsAndTheOldestOfFiveHundredAndOneIsDropped) {
  startRoom();
  store().writeTaking("S1-1", clock.nowMs(), Json{{"id", "S1-1"}, {"amount", 5}});
  store().writeTaking("S1-2", clock.nowMs(), Json{{"id", "S1-2"}, {"table", "4"}});
  auto& c = joined();
  c.forget();
  room().takeLocal(Json{{"saleRef", " S1 "}}, "o1");
  EXPECT_EQ((*store().taking("S1-1"))["orders"], Json::array({"o1"}));
  EXPECT_FALSE(store().taking("S1-2")->contains("orders"));  // a table's payment is tied by its table
  EXPECT_TRUE(c.waitFor("takings"));

  for (int i = 0; i < 501; ++i) room().takeLocal(Json{{"saleRef", "R" + std::to_string(i)}}, QString("r%1").arg(i));
  // R0 was dropped: its payment is no longer tied to r0, while R1's is.
  room().pushTab(Json{{"clientSessionId", "none"}});
  c.sendJson(Json{{"type", "taken"}, {"payment", {{"id", "R0-1"}, {"amount", 1}}}});
  c.sendJson(Json{{"type", "taken"}, {"payment", {{"id", "R1-1"}, {"amount", 1}}}});
  ASSERT_TRUE(c.settle());
  EXPECT_FALSE(store().taking("R0-1")->contains("orders"));
  EXPECT_EQ((*store().taking("R1-1"))["orders"], Json::array({"r1"}));
}

// One link handing over a flood of orders keeps no other link's order waiting for the whole flood: frames are taken
// in turns, a bounded number of each link in one, and the orders of a turn are written down together. An order
// another link sends once the flood has been handed over and its first order answered is taken while most of the
// flood still waits, whether the flood came in one go or behind a message that had to wait for the flood's first
// order. Every order of the flood is still answered, once and in the order it was sent.
TEST_F(OrdersTest, AFloodFromOneLinkDoesNotKeepAnotherLinksOrderWaiting) {
  constexpr int kFlood = 2000;
  startRoom();
  auto& flood = joined("Flood");
  auto& honest = joined("Honest");
  struct Case {
    const char* prefix;
    bool behindAMessage;
  };
  for (const Case& c : {Case{"one-go-", false}, Case{"held-", true}}) {
    SCOPED_TRACE(c.prefix);
    const QString prefix = QString::fromLatin1(c.prefix);
    flood.forget();
    honest.forget();
    took.clear();
    QStringList sent;
    auto send = [&](const QString& id) {
      flood.sendJson(orderMessage(id));
      sent << id;
    };
    send(prefix + "first");
    if (c.behindAMessage) flood.sendJson(Json{{"type", "beat"}});  // waits for the first order's answer
    for (int i = 0; i < kFlood; ++i) send(prefix + QString::number(i));
    ASSERT_TRUE(waitUntil([&] { return flood.socket().bytesToWrite() == 0 && flood.countOf("ack") > 0; }, 10000));

    const QString mine = prefix + "honest";
    honest.sendJson(orderMessage(mine));
    ASSERT_TRUE(honest.waitFor("ack", 10000, [&](const Json& m) { return jr::textOr(m, {"clientOrderId"}) == mine; }));
    const auto at = std::find_if(took.begin(), took.end(), [&](const Took& t) { return t.id == mine; });
    ASSERT_NE(at, took.end());
    EXPECT_LT(at - took.begin(), kFlood / 2) << "flood orders taken before the honest one";

    ASSERT_TRUE(waitUntil([&] { return flood.countOf("ack") == sent.size(); }, 30000)) << flood.countOf("ack");
    QStringList answered;
    for (const Json& ack : flood.messagesOf("ack")) {
      EXPECT_FALSE(ack.contains("again"));
      answered << jr::textOr(ack, {"clientOrderId"});
    }
    EXPECT_EQ(answered, sent);
    if (c.behindAMessage) {
      EXPECT_EQ(flood.countOf("beat"), 1);
    }
  }
  EXPECT_EQ(journalRows(), 2 * (kFlood + 2));
}

// The room reads a link's bytes a bounded amount at a time: an order as large as a frame may be is still taken whole,
// and one larger still closes the link.
TEST_F(OrdersTest, AnOrderAsLargeAsAFrameMayBeIsTakenWhole) {
  startRoom();
  auto& c = joined();
  const std::string head = orderMessage("big", Json{{"note", ""}}).dump();
  const std::string note(std::size_t(settings.frame.maxBytes) - head.size(), 'n');
  c.sendJson(orderMessage("big", Json{{"note", note}}));
  ASSERT_TRUE(c.waitFor("ack", 10000));
  EXPECT_EQ((*store().payloadOf("big"))["note"], note);
  c.sendJson(orderMessage("bigger", Json{{"note", note + "n"}}));
  ASSERT_TRUE(c.waitClosed(10000));
  EXPECT_EQ(c.closeCode(), 1009);
  EXPECT_EQ(journalRows("bigger"), 0);
}

// An authorizer that refuses every read of the journal's payloads: the look-up for an earlier copy of an order
// fails, while writing still works.
int refusePayloadReads(void*, int action, const char* table, const char* column, const char*, const char*) {
  const bool payload = action == SQLITE_READ && table && column && std::string_view(table) == "journal" &&
                       std::string_view(column) == "payload";
  return payload ? SQLITE_DENY : SQLITE_OK;
}

// A look-up for an earlier copy that fails is never taken to mean the order is new: taken then, it might be taken
// twice. The order is refused, on the hub till's own road and on the links', with no acknowledgement, the failure is
// logged, and the order is taken when it comes again once the journal reads.
TEST_F(OrdersTest, AnOrderWhoseLookUpFailsIsRefusedAndTakenWhenItComesAgain) {
  startRoom();
  auto& c = joined();
  sqlite3_set_authorizer(store().db().getHandle(), refusePayloadReads, nullptr);
  EXPECT_FALSE(room().takeLocal(Json{{"note", "here"}}, "here"));
  c.sendJson(orderMessage("there"));
  auto nack = c.waitFor("nack");
  ASSERT_TRUE(nack);
  EXPECT_EQ((*nack)["reason"], "not written down");
  for (const char* id : {"here", "there"})
    EXPECT_TRUE(logged(QStringLiteral("LAN: could not look %1 up in the journal (").arg(id))) << logText();
  EXPECT_TRUE(logged("— not taken, so that it is not taken twice; it is taken when it comes again")) << logText();
  EXPECT_TRUE(room().orders().empty());
  EXPECT_TRUE(took.empty());
  EXPECT_EQ(c.countOf("ack"), 0);

  sqlite3_set_authorizer(store().db().getHandle(), nullptr, nullptr);
  EXPECT_EQ(journalRows(), 0);
  EXPECT_TRUE(room().takeLocal(Json{{"note", "here"}}, "here"));
  c.sendJson(orderMessage("there"));
  auto ack = c.waitFor("ack");
  ASSERT_TRUE(ack);
  EXPECT_FALSE(ack->contains("again"));
  EXPECT_EQ(journalRows("here"), 1);
  EXPECT_EQ(journalRows("there"), 1);
}

}  // namespace
