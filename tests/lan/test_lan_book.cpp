// Tabs, takings, refunds, receipt marks and day questions at the hub; the menu relay and sold-out list; and that a
// store failure leaves the hub's memory as it was.

#include "room_fixture.h"

#include "lan/lan_menu.h"

#include <SQLiteCpp/Statement.h>

#include <algorithm>

using namespace tavrin;
using namespace tavrin::test;

namespace {

// Checks one exchange from several sides: frames sent by joined clients, the room's lists in
// memory, the rows in the store and the messages the clients get back. Rows written straight to
// the store bypass the room, which is how a test sets up old payments or payments the room has not
// yet tied to an order; where the room itself must learn of them, the test restarts it.
class BookTest : public RoomTest {
 protected:
  // Sends the tab and waits until the hub has dealt with it, so the caller can assert on the room
  // at once. A failed ASSERT in a helper leaves only the helper: the test is marked failed, but
  // the caller runs on.
  void tab(HubTestClient& c, Json doc) {
    c.sendJson(Json{{"type", "tab"}, {"tab", std::move(doc)}});
    ASSERT_TRUE(c.settle());
  }
  void taken(HubTestClient& c, Json payment) {
    c.sendJson(Json{{"type", "taken"}, {"payment", std::move(payment)}});
    ASSERT_TRUE(c.settle());
  }
  // The day runs from 04:00 local time, so a payment at 03:00 on the 15th belongs to the 14th. The
  // date is fixed here and does not follow the fixture's clock: a test that moves the clock to
  // another date cannot use this window for it.
  std::int64_t today() const { return QDateTime(QDate(2026, 1, 15), QTime(4, 0)).toMSecsSinceEpoch(); }
  std::vector<Json> todays() { return store().takings(today(), today() + 86'400'000LL); }
};

TEST_F(BookTest, AnOpenTabSentTwiceIsBroadcastOnce) {
  startRoom();
  auto& sender = joined("A");
  auto& other = joined("B");
  const Json doc = {
      {"clientSessionId", "s1"}, {"tableNumber", "4"}, {"rounds", Json::array({{{"clientOrderId", "x"}}})}};
  tab(sender, doc);
  tab(sender, doc);
  // The helper settled only the sender's connection. The other screen has its own, and counting
  // before it settles could miss a second broadcast.
  ASSERT_TRUE(other.settle());
  EXPECT_EQ(other.countOf("tabs"), 1);
  EXPECT_EQ(sender.countOf("tabs"), 1);
  ASSERT_EQ(room().roomTabs().size(), 1u);
  EXPECT_EQ(store().allTabs().size(), 1u);
  tab(sender, Json{{"status", "open"}});  // no key: ignored
  // A tab may be keyed by its serverId alone, so this one is kept beside s1 and the room then
  // holds two.
  tab(sender, Json{{"serverId", "srv-2"}});
  EXPECT_EQ(room().roomTabs().size(), 2u);
}

TEST_F(BookTest, AClosedPaidTabMarksEveryOrderOfItsRoundsPaidOnce) {
  startRoom();
  auto& c = joined();
  for (const char* id : {"x", "y", "z"}) room().takeLocal(Json::object(), id);
  // The stored tab names only x and the close below names only y. Both must end up paid, so the
  // rounds of the two documents have to be joined; z is in neither and shows that nothing else is
  // touched.
  tab(c, Json{{"clientSessionId", "s1"}, {"rounds", Json::array({{{"clientOrderId", "x"}}})}});
  c.forget();
  tab(c, Json{{"clientSessionId", "s1"},
              {"status", "closed"},
              {"paidAmount", 30},
              {"rounds", Json::array({{{"clientOrderId", "y"}}})}});
  // The list is indexed in the order the orders were taken: 0 is x, 1 is y, 2 is z.
  EXPECT_EQ(room().orders()[0]["paymentStatus"], "paid");
  EXPECT_EQ(room().orders()[1]["paymentStatus"], "paid");
  EXPECT_EQ(room().orders()[2]["paymentStatus"], "unpaid");
  ASSERT_TRUE(waitUntil([&] { return c.countOf("orders") >= 1; }));  // lists go out at most every 100 ms
  // Two orders changed, but the screens get one list for both, because the changes fall within one
  // sending interval.
  EXPECT_EQ(c.countOf("orders"), 1);
  // One journal row for x and one for y. A third would mean that an order was marked twice or that
  // z was marked too.
  SQLite::Statement st(store().db(), "SELECT count(*) FROM journal WHERE meta LIKE '%paymentStatus%'");
  ASSERT_TRUE(st.executeStep());
  EXPECT_EQ(st.getColumn(0).getInt(), 2);
  EXPECT_TRUE(room().roomTabs().empty());
  EXPECT_TRUE(store().allTabs().empty());
  EXPECT_EQ(c.countOf("tabs"), 1);  // the tabs changed: now none
}

TEST_F(BookTest, AClosedTabWithNothingPaidMarksNothing) {
  startRoom();
  auto& c = joined();
  room().takeLocal(Json::object(), "x");
  // The tab is closed and does name x, so the paidAmount of 0 is the only thing that keeps x
  // unpaid.
  tab(c, Json{{"clientSessionId", "s1"},
              {"status", "closed"},
              {"paidAmount", 0},
              {"rounds", Json::array({{{"clientOrderId", "x"}}})}});
  EXPECT_EQ(room().orders()[0]["paymentStatus"], "unpaid");
}

// A table let go still owing: its orders stay unpaid in the day, but neither a payment taken later at that table nor
// the link-up after a restart ties them to the next party there, whether the close named the rounds, only the
// stored tab did, or neither did.
TEST_F(BookTest, ATableLetGoStillOwingLeavesItsOrdersUnpaidAndOffTheTableAcrossARestart) {
  // storedRounds puts the rounds on the tab while it is open, closeRounds on the message that
  // closes it. With both false the hub has only the table number to find the order by.
  struct Case {
    const char* table;
    bool storedRounds;
    bool closeRounds;
  };
  // Gives a null Json when the order is not in the day. Indexing that yields null, so a comparison
  // with a status fails as an ordinary expectation instead of throwing.
  auto orderOf = [&](const QString& id) {
    for (const Json& o : room().orders())
      if (jr::textOr(o, {"clientOrderId"}) == id) return o;
    return Json();
  };
  // Tables 5, 6 and 7: the rounds on the close, only on the stored tab, on neither.
  const std::vector<Case> cases = {{"5", false, true}, {"6", true, false}, {"7", false, false}};
  startRoom();
  room().takeLocal(Json{{"tableNumber", "9"}, {"totalAmount", 8}}, "n");  // another table's: untouched
  for (const Case& k : cases) {
    SCOPED_TRACE(k.table);
    // The table number ends every id of its case (s5, a5, b5, p5), because the room is not emptied
    // between cases and shared ids would collide.
    const QString t = QString::fromLatin1(k.table);
    auto& c = joined();
    const Json rounds = Json::array({{{"clientOrderId", "a" + t.toStdString()}}});
    room().takeLocal(Json{{"tableNumber", k.table}, {"totalAmount", 30}}, "a" + t);
    Json open = {{"clientSessionId", "s" + t.toStdString()}, {"tableNumber", k.table}};
    if (k.storedRounds) open["rounds"] = rounds;
    tab(c, open);
    c.forget();
    Json gone = open;
    // The close starts as a copy of the open tab, so its rounds are removed first; closeRounds
    // alone then decides whether the close names them.
    gone.erase("rounds");
    for (auto [key, value] : std::initializer_list<std::pair<const char*, Json>>{
             {"status", "closed"}, {"method", "none"}, {"payment", "none"}, {"force", true}})
      gone[key] = value;
    if (k.closeRounds) gone["rounds"] = rounds;
    // This close carries no paidAmount, and its method and payment are "none": it ends the sitting
    // without any money, unlike the close of a paid tab.
    tab(c, gone);
    EXPECT_TRUE(room().roomTabs().empty());
    EXPECT_TRUE(c.waitFor("orders", 3000, [](const Json& m) {
      return m["orders"].dump().find("tabClosed") != std::string::npos;
    })) << "every screen hears the orders are no longer the table's";

    // The first restart makes the room rebuild its orders and tabs from the store, so the mark
    // that took the order off the table must have been written down and not only held in memory.
    restart();
    auto& after = joined();
    EXPECT_EQ(orderOf("a" + t)["paymentStatus"], "unpaid") << "nothing was taken for them";
    EXPECT_EQ(orderOf("a" + t)["tabClosed"], "none");
    EXPECT_FALSE(orderOf("n").contains("tabClosed"));
    EXPECT_TRUE(room().roomTabs().empty()) << "the sitting does not come back";
    room().takeLocal(Json{{"tableNumber", k.table}, {"totalAmount", 12}}, "b" + t);
    // The payment names only a table, so the hub has to choose the orders. At table 5 it must
    // choose b5 alone: with a5 included the orders would come to 42, which 12 does not cover.
    taken(after, Json{{"id", "p" + t.toStdString()}, {"table", k.table}, {"amount", 12}});
    EXPECT_EQ((*store().taking("p" + t))["orders"], Json::array({"b" + t.toStdString()}))
        << "the next party's payment is its own";
    // The second restart runs the start-up matching with the new payment in the store. The 12
    // covers b5, which comes back paid, while a5 with its 30 stays unpaid.
    restart();
    EXPECT_EQ(orderOf("a" + t)["paymentStatus"], "unpaid");
    EXPECT_EQ(orderOf("b" + t)["paymentStatus"], "paid");
    EXPECT_EQ(orderOf("n")["paymentStatus"], "unpaid");
  }
}

TEST_F(BookTest, RoundsMergedInFromAnotherTabAndTheirMoneyAreKept) {
  startRoom();
  auto& c = joined();
  tab(c, Json{{"clientSessionId", "s1"},
              {"paidAmount", 12.5},
              {"linked", Json::array({"t9"})},
              {"rounds", Json::array({{{"clientOrderId", "a"}}, {{"clientOrderId", "m"}, {"mergedFrom", "s2"}}})}});
  // This later push lacks the round merged from s2, has no linked tables and gives a lower
  // paidAmount. Taken as a plain replacement it would lose round m and turn 12.5 into 4, so the
  // hub has to combine it with what it holds.
  tab(c, Json{{"clientSessionId", "s1"}, {"paidAmount", 4}, {"rounds", Json::array({{{"clientOrderId", "a"}}})}});
  const Json doc = room().roomTabs().at(0);
  EXPECT_EQ(doc["rounds"].size(), 2u);
  EXPECT_EQ(doc["rounds"][1]["mergedFrom"], "s2");
  EXPECT_EQ(doc["paidAmount"], 12.5);
  EXPECT_EQ(doc["linked"], Json::array({"t9"}));
}

TEST_F(BookTest, APaymentOfASaleIsTiedToItsOrder) {
  startRoom();
  auto& c = joined();
  room().takeLocal(Json{{"saleRef", "R"}}, "A");
  c.forget();
  // The payment names neither an order nor a table. Its id is the only link: the part before "-1"
  // is the saleRef R that order A carries.
  taken(c, Json{{"id", "R-1"}, {"amount", 9.5}, {"method", "cash"}, {"at", "2026-01-15T12:30:00"}});
  const Json stored = *store().taking("R-1");
  EXPECT_EQ(stored["orders"], Json::array({"A"}));
  EXPECT_EQ(stored["kind"], "taken");
  // The time sent has no milliseconds and the stored one does, so the hub rewrites the time in its
  // own form instead of keeping the text as it came.
  EXPECT_EQ(stored["at"], "2026-01-15T12:30:00.000");
  auto book = c.waitFor("takings");
  ASSERT_TRUE(book);
  EXPECT_EQ((*book)["takings"][0]["id"], "R-1");
  // The list sent out after a payment carries no day. Only an answer to a question about a valid
  // date does, which lets a screen tell the two apart.
  EXPECT_FALSE(book->contains("day"));
}

TEST_F(BookTest, ATablePaymentNamesTheTabsRoundsElseTheTablesOpenOrders) {
  startRoom();
  auto& c = joined();
  // The room never took orders X and Y, so their ids in the payment can only have come from the
  // tab's rounds.
  tab(c, Json{{"clientSessionId", "s5"},
              {"tableNumber", "5"},
              {"rounds", Json::array({{{"clientOrderId", "X"}}, {{"clientOrderId", "Y"}}})}});
  // The spaces around the table number must not prevent the match with the tab at table 5.
  taken(c, Json{{"id", "p1"}, {"table", " 5 "}, {"amount", 20}});
  EXPECT_EQ((*store().taking("p1"))["orders"], Json::array({"X", "Y"}));

  // Table 7 has no tab, so the hub falls back on its orders, whether they name the table as
  // tableNumber or as table. Of the four orders taken here, c is cancelled and d is at another
  // table, which leaves a and b.
  room().takeLocal(Json{{"tableNumber", "7"}}, "a");
  room().takeLocal(Json{{"table", "7"}}, "b");
  room().takeLocal(Json{{"tableNumber", "7"}, {"status", "x"}}, "c");
  room().setStatus("c", "cancelled");
  room().takeLocal(Json{{"tableNumber", "8"}}, "d");
  // This payment names a itself, so a is already spoken for when p3 arrives and p3 gets only b.
  taken(c, Json{{"id", "p2"}, {"table", "7"}, {"amount", 5}, {"orders", Json::array({"a"})}});
  taken(c, Json{{"id", "p3"}, {"table", "7"}, {"amount", 5}});
  EXPECT_EQ((*store().taking("p3"))["orders"], Json::array({"b"}));
}

TEST_F(BookTest, ARefundFindsItsPaymentWithinThirtyOneDays) {
  startRoom();
  auto& c = joined();
  const std::int64_t day = 86'400'000LL;
  // Both payments go straight into the store because they must be older than the clock: 20 days is
  // inside the 31 the hub searches by providerRef, 32 is outside.
  store().writeTaking("old20", clock.nowMs() - 20 * day, Json{{"id", "old20"}, {"providerRef", "pr-1"}});
  store().writeTaking("old32", clock.nowMs() - 32 * day, Json{{"id", "old32"}, {"providerRef", "pr-2"}});
  c.sendJson(Json{{"type", "takingRefunded"}, {"providerRef", "pr-1"}, {"amount", 3}, {"reason", "cold"}});
  c.sendJson(Json{{"type", "takingRefunded"}, {"providerRef", "pr-2"}, {"amount", 3}});
  // This id does exist, so the amount of 0 is the reason nothing is added; the count of one refund
  // below relies on that.
  c.sendJson(Json{{"type", "takingRefunded"}, {"id", "old20"}, {"amount", 0}});
  ASSERT_TRUE(c.settle());
  const Json refunds = (*store().taking("old20"))["refunds"];
  ASSERT_EQ(refunds.size(), 1u);
  // The amount sent as 3 is stored as a floating-point number and printed as 3.0. The hub adds the
  // time itself, in UTC: noon on the fixture's clock is 11:00Z.
  EXPECT_EQ(refunds[0].dump(), R"({"amount":3.0,"at":"2026-01-15T11:00:00.000Z","reason":"cold"})");
  EXPECT_FALSE(store().taking("old32")->contains("refunds"));
}

// A payment sent again with the same id keeps the refunds and receipt marks the hub recorded for it.
TEST_F(BookTest, APaymentSentAgainKeepsItsRefundsAndReceiptMarks) {
  startRoom();
  auto& c = joined();
  taken(c, Json{{"id", "S-1"}, {"amount", 10}, {"method", "card"}});
  c.sendJson(Json{{"type", "takingRefunded"}, {"id", "S-1"}, {"amount", 4}});
  c.sendJson(Json{{"type", "receiptPrinted"}, {"saleRef", "S"}, {"reprint", true}});
  ASSERT_TRUE(c.settle());
  // The repeat brings a new field, tip, and says nothing of refunds or receipts. The hub must take
  // the first and carry over the other two; a plain overwrite of the row would drop them.
  taken(c, Json{{"id", "S-1"}, {"amount", 10}, {"method", "card"}, {"tip", 1}});
  const Json stored = *store().taking("S-1");
  EXPECT_EQ(stored["tip"], 1);
  ASSERT_EQ(stored["refunds"].size(), 1u);
  EXPECT_EQ(stored["refunds"][0]["amount"], 4.0);
  ASSERT_EQ(stored["receipts"].size(), 1u);
  // The message held only the saleRef and the reprint flag. The hub adds the time and the device
  // of the client that sent it.
  EXPECT_EQ(stored["receipts"][0].dump(), R"({"at":"2026-01-15T11:00:00.000Z","device":"Till 2","reprint":true})");
}

TEST_F(BookTest, AReceiptMarkNamesItsPaymentsBySaleOrOrders) {
  startRoom();
  auto& c = joined();
  taken(c, Json{{"id", "S-1"}, {"amount", 1}});
  taken(c, Json{{"id", "T-1"}, {"amount", 1}, {"orders", Json::array({"o9"})}});
  taken(c, Json{{"id", "U-1"}, {"amount", 1}});
  c.forget();
  // One mark can name payments in both ways at once: S-1 is found by its sale, T-1 by order o9,
  // and U-1 matches neither.
  c.sendJson(Json{{"type", "receiptPrinted"}, {"saleRef", "S"}, {"orderIds", Json::array({"o9"})}});
  c.sendJson(Json{{"type", "receiptPrinted"}});  // names nothing
  ASSERT_TRUE(c.settle());
  EXPECT_TRUE(store().taking("S-1")->contains("receipts"));
  EXPECT_TRUE(store().taking("T-1")->contains("receipts"));
  EXPECT_FALSE(store().taking("U-1")->contains("receipts"));
  // Two payments were marked by one message, yet the list goes out once; the mark that names
  // nothing sends none.
  EXPECT_EQ(c.countOf("takings"), 1);
}

TEST_F(BookTest, TakingsOfADayAndOfTodayWhenTheDayIsNotADate) {
  startRoom();
  auto& c = joined();
  const std::int64_t yesterday = QDateTime(QDate(2026, 1, 14), QTime(20, 0)).toMSecsSinceEpoch();
  // Written directly, since a payment sent now without a time of its own, like t1 below, is filed
  // under the present day.
  store().writeTaking("y1", yesterday, Json{{"id", "y1"}});
  taken(c, Json{{"id", "t1"}});
  c.forget();
  c.sendJson(Json{{"type", "takingsGet"}, {"day", "2026-01-14"}});
  auto answer = c.waitFor("takings");
  ASSERT_TRUE(answer);
  EXPECT_EQ((*answer)["day"], "2026-01-14");
  ASSERT_EQ((*answer)["takings"].size(), 1u);
  EXPECT_EQ((*answer)["takings"][0]["id"], "y1");
  // A day that cannot be read is answered with today's payments, and the answer leaves out the day
  // so that it does not claim to be the one asked for.
  c.sendJson(Json{{"type", "takingsGet"}, {"day", "not a day"}});
  answer = c.waitFor("takings");
  ASSERT_TRUE(answer);
  EXPECT_FALSE(answer->contains("day"));
  ASSERT_EQ((*answer)["takings"].size(), 1u);
  EXPECT_EQ((*answer)["takings"][0]["id"], "t1");
}

TEST_F(BookTest, DayOrdersOfYesterdayAreRebuiltFromTheJournalWithLaterStatuses) {
  // The clock must be set before the room starts, so that y1 is taken on the 14th.
  clock.set(QDateTime(QDate(2026, 1, 14), QTime(18, 0)));
  startRoom();
  auto& c = joined();
  c.sendJson(orderMessage("y1", Json{{"n", 1}}));
  ASSERT_TRUE(c.waitFor("ack"));
  // The day changes while the room is running, without a restart. The status set next is therefore
  // recorded on the 15th for an order of the 14th, and the answer for the 14th must still show it.
  clock.set(QDateTime(QDate(2026, 1, 15), QTime(9, 0)));
  room().setStatus("y1", "DELIVERED");
  room().takeLocal(Json::object(), "t1");
  c.forget();
  c.sendJson(Json{{"type", "dayOrdersGet"}, {"day", "2026-01-14"}});
  auto answer = c.waitFor("dayOrders");
  ASSERT_TRUE(answer);
  EXPECT_EQ((*answer)["day"], "2026-01-14");
  ASSERT_EQ((*answer)["orders"].size(), 1u);
  // Comparing the dumped text also fixes the order of the keys: the order's own fields come first,
  // then those the hub adds. The status was set in capitals and comes back in lower case.
  EXPECT_EQ((*answer)["orders"][0].dump(), R"({"n":1,"clientOrderId":"y1","callout":"100","status":"delivered"})");

  // For the current day and for one still to come the hub gives the room's present list, under the
  // day that was asked for.
  for (const char* day : {"2026-01-15", "2026-02-01"}) {
    c.sendJson(Json{{"type", "dayOrdersGet"}, {"day", day}});
    answer = c.waitFor("dayOrders");
    ASSERT_TRUE(answer);
    EXPECT_EQ((*answer)["day"], day);
    EXPECT_EQ((*answer)["orders"], room().everything());
  }
}

TEST_F(BookTest, AtStartTwoTablePaymentsThatCoverTheOrdersMarkThemPaid) {
  startRoom();
  room().takeLocal(Json{{"tableNumber", "4"}, {"totalAmount", 20}}, "a");
  room().takeLocal(Json{{"tableNumber", "4"}, {"totalAmount", 10}}, "b");
  room().pushTab(Json{{"clientSessionId", "s4"},
                      {"tableNumber", "4"},
                      {"rounds", Json::array({{{"clientOrderId", "a"}}, {{"clientOrderId", "b"}}})}});
  // The payments go into the store behind the room's back, so only the matching at start can tie
  // them to the orders. Together they make 29.996 against 30, and a shortfall of 0.004 still
  // counts as covered.
  store().writeTaking("p1", clock.nowMs(), Json{{"id", "p1"}, {"table", "4"}, {"amount", 15}});
  store().writeTaking("p2", clock.nowMs(), Json{{"id", "p2"}, {"table", "4"}, {"amount", 14.996}});
  restart();
  EXPECT_EQ(room().orders()[0]["paymentStatus"], "paid");
  EXPECT_EQ(room().orders()[1]["paymentStatus"], "paid");
  // Each payment names both orders, because it is the sum that covers them and neither payment
  // belongs to one order alone.
  EXPECT_EQ((*store().taking("p1"))["orders"], Json::array({"a", "b"}));
  EXPECT_EQ((*store().taking("p2"))["orders"], Json::array({"a", "b"}));
}

TEST_F(BookTest, AtStartPaymentsThatFallShortMarkNothing) {
  startRoom();
  room().takeLocal(Json{{"tableNumber", "4"}, {"totalAmount", 20}}, "a");
  room().pushTab(
      Json{{"clientSessionId", "s4"}, {"tableNumber", "4"}, {"rounds", Json::array({{{"clientOrderId", "a"}}})}});
  // Short by 0.01, a whole penny, which is too much to pass as rounding; the 0.004 in the test
  // above is not.
  store().writeTaking("p1", clock.nowMs(), Json{{"id", "p1"}, {"table", "4"}, {"amount", 19.99}});
  restart();
  EXPECT_EQ(room().orders()[0]["paymentStatus"], "unpaid");
}

// ---- a kiosk's orders in the day ------------------------------------------------------------------------------

// A kiosk order to be paid at the counter: the kiosk sends its amount beside it, and the counter's payment for it
// (naming the order, no table) makes it paid in every screen's list once the money covers it, across a restart too.
TEST_F(BookTest, ACounterPaymentForAKioskOrderMakesItPaidOnceItCoversIt) {
  struct Case {
    const char* name;
    std::vector<double> payments;  // taken at the counter for the order, in turn
    double refunded;               // given back from the first
    bool paid;
  };
  // The order costs 12.5. Payments of 5 and 7.496 make 12.496 and pass as rounding, 12.4 does not,
  // and 12.5 with 1 given back leaves 11.5, which is short again.
  const std::vector<Case> cases = {
      {"one payment", {12.5}, 0, true},
      {"two payments", {5, 7.496}, 0, true},
      {"short", {12.4}, 0, false},
      {"given back", {12.5}, 1, false},
  };
  startRoom();
  int n = 0;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const std::string cid = "kiosk-" + std::to_string(++n);
    auto& kiosk = joined("Kiosk");
    Json order = orderMessage(QString::fromStdString(cid),
                              Json{{"orderType", "collection"}, {"source", "kiosk"}, {"paymentMethod", "pay_at_counter"}});
    // The amount travels beside the order's payload, not inside it; the hub has to copy it into
    // the order as totalAmount, or the day would have nothing to measure the payments against.
    order["total"] = 12.5;
    kiosk.sendJson(order);
    ASSERT_TRUE(kiosk.waitFor("ack"));
    // Looks the order up afresh at each call, so the same check can be made before and after the
    // payments.
    const auto shown = [&] {
      for (const Json& o : room().day().everything())
        if (o["clientOrderId"] == cid) return o;
      return Json();
    };
    EXPECT_EQ(shown()["totalAmount"], 12.5) << "the day counts the kiosk's amount";
    EXPECT_EQ(shown()["paymentStatus"], "unpaid");
    auto& till = joined("Till");
    for (std::size_t i = 0; i < k.payments.size(); ++i) {
      // Each payment needs an id of its own, such as kiosk-2-pay-0 and kiosk-2-pay-1: a payment
      // sent with a known id replaces the earlier one instead of adding to it.
      Json p{{"id", cid + "-pay-" + std::to_string(i)}, {"amount", k.payments[i]}, {"method", "cash"},
             {"table", ""}, {"orders", Json::array({cid})}};
      if (i == 0 && k.refunded > 0) p["refunds"] = Json::array({{{"amount", k.refunded}}});
      taken(till, p);
    }
    EXPECT_EQ(shown()["paymentStatus"], k.paid ? "paid" : "unpaid");
    if (k.paid) {
      EXPECT_TRUE(kiosk.waitFor("orders", 3000, [&](const Json& m) {
        for (const Json& o : m["orders"])
          if (o["clientOrderId"] == cid) return o["paymentStatus"] == "paid";
        return false;
      })) << "every screen, the kitchen's too, hears it is paid";
    }
  }
  restart();
  // Only the first two cases were covered, so after the restart kiosk-1 and kiosk-2 are paid and
  // the other two are not.
  for (const Json& o : room().orders())
    EXPECT_EQ(o["paymentStatus"], jr::textOr(o, {"clientOrderId"}) == QLatin1String("kiosk-1") ||
                                          jr::textOr(o, {"clientOrderId"}) == QLatin1String("kiosk-2")
                                      ? "paid"
                                      : "unpaid")
        << o.dump();
  EXPECT_EQ(room().orders().at(0)["totalAmount"], 12.5) << "the amount is journalled with the order";
}

// A kiosk order paid at the kiosk's own card machine brings its payment into the day book, once; an order that names
// its own price keeps it, and one without a card payment books nothing.
TEST_F(BookTest, AKioskOrderPaidByCardIsBookedInTheDayOnce) {
  startRoom();
  auto& kiosk = joined("Kiosk");
  const Json card{{"method", "card"}, {"amount", 9.75}, {"provider", "dojo"}, {"providerRef", "sale-77"}};
  Json paid = orderMessage("k-card", Json{{"source", "kiosk"}, {"alreadyPaid", true}, {"cardRef", "sale-77"},
                                          {"payment", card}, {"totalAmount", 9.75}});
  // The payload already says 9.75, so this amount must be ignored; it only fills in for an order
  // that has no totalAmount.
  paid["total"] = 1;  // the order's own price stands
  kiosk.sendJson(paid);
  ASSERT_TRUE(kiosk.waitFor("ack"));
  kiosk.sendJson(orderMessage("k-card", Json{{"payment", card}}));  // sent again: a repeat
  // The hub answers a repeat with "again" set. Waiting for that answer shows the second sending
  // was handled before the book is counted.
  ASSERT_TRUE(kiosk.waitFor("ack", 3000, [](const Json& m) { return m.value("again", false); }));
  // This order has neither an amount nor a payment, so it gets no totalAmount and adds nothing to
  // the book.
  kiosk.sendJson(orderMessage("k-counter", Json{{"source", "kiosk"}}));
  ASSERT_TRUE(kiosk.waitFor("ack", 3000, [](const Json& m) { return m["clientOrderId"] == "k-counter"; }));
  ASSERT_TRUE(kiosk.settle());
  EXPECT_EQ(room().orders().at(0)["totalAmount"], 9.75);
  EXPECT_FALSE(room().orders().at(1).contains("totalAmount"));
  const std::vector<Json> book = todays();
  ASSERT_EQ(book.size(), 1u);
  EXPECT_EQ(book[0]["amount"], 9.75);
  EXPECT_EQ(book[0]["method"], "card");
  EXPECT_EQ(book[0]["providerRef"], "sale-77");
  EXPECT_EQ(book[0]["orders"], Json::array({"k-card"}));
  const std::vector<Json> told = kiosk.messagesOf("takings");
  ASSERT_EQ(told.size(), 1u) << "the day's takings are told once, with the order";
  EXPECT_EQ(told[0]["takings"].size(), 1u);
}

// A kiosk order paid at its own card machine while the hub was away went to the records directly: the hub hears of
// it from the records' list that its till's feed publishes, and books the payment then, once, however often the
// list comes, across a restart and when the kiosk hands the order over itself later. Orders it took itself, orders
// without a card payment of their own and orders of an earlier day are not booked from the list.
TEST_F(BookTest, AKioskCardOrderTheRecordsHoldWithoutTheHubIsBookedOnceWhenTheHubHearsOfIt) {
  startRoom();
  auto& kiosk = joined("Kiosk");
  const auto card = [](const char* ref, double amount) {
    return Json{{"method", "card"}, {"amount", amount}, {"provider", "dojo"}, {"providerRef", ref}};
  };
  // This order reaches the hub directly, so its 4.5 is in the book before the records' list is
  // published; the list must not add it a second time.
  kiosk.sendJson(orderMessage("k-here", Json{{"source", "kiosk"}, {"payment", card("sale-1", 4.5)}}));
  ASSERT_TRUE(kiosk.waitFor("ack"));
  ASSERT_TRUE(kiosk.settle());
  ASSERT_EQ(todays().size(), 1u);
  kiosk.forget();

  const QString now = QDateTime::fromMSecsSinceEpoch(clock.nowMs(), Qt::UTC).toString(Qt::ISODateWithMs);
  // Builds an order as the records' list holds it. Without a payment the key is left out
  // altogether and the order is unpaid.
  const auto row = [&](const char* cid, const QString& createdAt, std::optional<Json> payment) {
    Json o{{"_id", cid}, {"clientOrderId", cid}, {"source", "kiosk"}, {"deviceName", "Kiosk"},
           {"status", "received"}, {"paymentStatus", payment ? "paid" : "unpaid"}, {"createdAt", jr::ss(createdAt)}};
    if (payment) o["payment"] = *payment;
    return std::make_shared<Json>(std::move(o));
  };
  const std::vector<std::shared_ptr<Json>> list{
      row("k-here", now, card("sale-1", 4.5)),                      // taken here: booked as it was taken
      row("k-away", now, card("sale-2", 9.75)),                     // to the records while the hub was away
      row("k-counter", now, std::nullopt),                          // paid at the counter, later
      row("k-yesterday", "2026-01-14T12:00:00.000Z", card("sale-0", 3.0)),  // an earlier day's
  };
  // Published twice on purpose: k-away is booked from the first list and must be recognised in the
  // second.
  room().publishOrders(list);
  room().publishOrders(list);
  ASSERT_TRUE(kiosk.settle());
  const std::vector<Json> book = todays();
  ASSERT_EQ(book.size(), 2u);
  // Found by its providerRef so that the test does not depend on the order of the book; the ASSERT
  // below must come before the iterator is used.
  const auto away = std::find_if(book.begin(), book.end(), [](const Json& t) { return t["providerRef"] == "sale-2"; });
  ASSERT_NE(away, book.end());
  EXPECT_EQ((*away)["amount"], 9.75);
  EXPECT_EQ((*away)["method"], "card");
  EXPECT_EQ((*away)["orders"], Json::array({"k-away"}));
  // The payment takes the time the order was created, and not the moment the hub heard of it.
  EXPECT_EQ((*away)["at"], jr::ss(now));
  // The window is the day before, 04:00 on the 14th to 04:00 on the 15th, where k-yesterday would
  // have landed had it been booked.
  EXPECT_EQ(store().takings(today() - 86'400'000LL, today()).size(), 0u);
  ASSERT_EQ(kiosk.messagesOf("takings").size(), 1u) << "the day's takings are told once, with the new payment";
  EXPECT_EQ(kiosk.messagesOf("takings")[0]["takings"].size(), 2u);

  restart();
  room().publishOrders(list);
  auto& back = joined("Kiosk");
  // The kiosk now hands over k-away itself. The hub takes the order and acknowledges it, but must
  // know from the store that sale-2 is already booked.
  back.sendJson(orderMessage("k-away", Json{{"source", "kiosk"}, {"payment", card("sale-2", 9.75)}}));
  ASSERT_TRUE(back.waitFor("ack"));
  ASSERT_TRUE(back.settle());
  EXPECT_EQ(todays().size(), 2u);
}

// ---- menu and sold-out items -------------------------------------------------------------------------------------

TEST_F(BookTest, TheSameMenuVersionIsHandedOnce) {
  startRoom();
  auto& c = joined();
  const Json menu = {{"menuVersion", "7"}, {"imageVersion", "i3"}, {"menu", {{"items", Json::array()}}}, {"staff", 1}};
  EXPECT_EQ(room().handMenu(menu), 1);
  // The return value is the number of screens the menu was handed to, so 0 means the held version
  // was recognised and nothing was sent.
  EXPECT_EQ(room().handMenu(menu), 0);
  auto sent = c.waitFor("menu");
  ASSERT_TRUE(sent);
  EXPECT_EQ((*sent)["menuVersion"], "7");
  EXPECT_EQ((*sent)["imageVersion"], "i3");
  EXPECT_EQ((*sent)["at"], "2026-01-15T12:00:00.000");
  EXPECT_TRUE(logged("LAN: menu 7 handed to 1 screen(s)"));
  // An empty version always replaces the held menu.
  EXPECT_EQ(room().handMenu(Json{{"menu", {{"x", 1}}}}), 1);
  EXPECT_EQ(room().menu().menuVersion(), "");
  c.sendJson(Json{{"type", "getMenu"}});
  auto asked = c.waitFor("menu", 3000, [](const Json& m) { return m["menu"].contains("x"); });
  EXPECT_TRUE(asked);
}

TEST_F(BookTest, AGetMenuBeforeAnyMenuGetsNoAnswer) {
  startRoom();
  auto& c = joined();
  c.sendJson(Json{{"type", "getMenu"}});
  // Settling first shows that the hub has dealt with the request, so the count of 0 means silence
  // and not an answer still on its way.
  ASSERT_TRUE(c.settle());
  EXPECT_EQ(c.countOf("menu"), 0);
}

TEST_F(BookTest, SoldOutMarksAreRelayedOnlyWhenTheyChangeTheList) {
  startRoom();
  auto& c = joined();
  c.sendJson(Json{{"type", "disableItem"}, {"id", "i1"}});
  // The item may be named by id or by itemId; both marks must be in before the counts start.
  c.sendJson(Json{{"type", "disableItem"}, {"itemId", "i2"}});
  ASSERT_TRUE(c.settle());
  c.forget();
  lines.clear();
  c.sendJson(Json{{"type", "disableItem"}, {"id", "i1"}});  // already off
  ASSERT_TRUE(c.settle());
  EXPECT_EQ(c.countOf("disabledItems"), 0);
  EXPECT_TRUE(lines.isEmpty());
  c.sendJson(Json{{"type", "enableItem"}, {"id", "i1"}});
  auto list = c.waitFor("disabledItems");
  ASSERT_TRUE(list);
  EXPECT_EQ((*list)["ids"], Json::array({"i2"}));
  EXPECT_TRUE(logged("LAN: i1 is back on — told 1 screen(s)"));
  // The store still returns two entries although only i2 is off, so this size is not the number of
  // sold-out items.
  EXPECT_EQ(store().openDisabled().size(), 2u);

  // Written past the room, so its list in memory does not know i3 until the restart reads the
  // store. The welcome then gives the items in the order they were marked.
  store().setDisabled("i3", true);  // marked later than i2
  restart();
  auto& again = opened();
  EXPECT_EQ(again.welcome()["disabledItems"], Json::array({"i2", "i3"}));
}

// The store is written before memory changes: a failed write leaves both as they were.
TEST_F(BookTest, AStoreFailureLeavesTheHubsMemoryAsItWas) {
  startRoom();
  auto& c = joined();
  room().takeLocal(Json::object(), "o1");
  // The list with o1 may go out after a delay. It has to arrive before forget(), or it would be
  // counted below as a broadcast caused by a failed write.
  ASSERT_TRUE(c.waitFor("orders", 3000, [](const Json& m) { return m["orders"].size() == 1; }));
  // The triggers make SQLite abort each insert into these four tables with the text "disk full",
  // while the other tables can still be written.
  store().db().exec("CREATE TRIGGER d BEFORE INSERT ON disabled BEGIN SELECT RAISE(ABORT, 'disk full'); END");
  store().db().exec("CREATE TRIGGER t BEFORE INSERT ON tabs BEGIN SELECT RAISE(ABORT, 'disk full'); END");
  store().db().exec("CREATE TRIGGER s BEFORE INSERT ON statuses BEGIN SELECT RAISE(ABORT, 'disk full'); END");
  store().db().exec("CREATE TRIGGER m BEFORE INSERT ON menu BEGIN SELECT RAISE(ABORT, 'disk full'); END");
  c.forget();
  c.sendJson(Json{{"type", "disableItem"}, {"id", "i1"}});
  tab(c, Json{{"clientSessionId", "s1"}});
  c.sendJson(Json{{"type", "status"}, {"orderId", "o1"}, {"status", "ready"}});
  ASSERT_TRUE(c.settle());
  EXPECT_TRUE(room().menu().disabled().isEmpty());
  EXPECT_TRUE(room().roomTabs().empty());
  EXPECT_EQ(room().orders()[0]["status"], "received");
  // Called directly, handMenu passes the failure on to its caller. The same kind of failure behind
  // a client's frame stays inside the hub, and the client remains connected.
  EXPECT_THROW(room().handMenu(Json{{"menuVersion", "9"}}), std::exception);
  EXPECT_EQ(room().menu().menuVersion(), "");
  EXPECT_FALSE(room().menu().hasMenu());
  EXPECT_EQ(c.countOf("disabledItems") + c.countOf("tabs") + c.countOf("orders"), 0);
  EXPECT_TRUE(logged("could not write the status of o1 down: disk full")) << logText();
  EXPECT_TRUE(c.connected());
  // Once the store takes writes again, the same marks go through.
  store().db().exec("DROP TRIGGER d");
  // Sending i1 again also proves that the failed try left no trace: had i1 stayed in memory, this
  // mark would change nothing and no list would be sent.
  c.sendJson(Json{{"type", "disableItem"}, {"id", "i1"}});
  EXPECT_TRUE(c.waitFor("disabledItems"));
}

}  // namespace
