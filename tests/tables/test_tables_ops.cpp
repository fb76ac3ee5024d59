// Table operations against a fake cloud: the tab list and what each tab owes, the bill, part payments, closing
// (and a close that waits on the till while no network answers), forced closes, voids, splits, merges, moves
// and linked groups.

#include "tables_env.h"

using namespace tavrin;
using namespace tavrin::test;

namespace {

const MenuItem kSoup = menuItem("m1", "Soup", 6.0);
const QString kId = QStringLiteral("0123456789abcdef01234567");

class Ops : public TablesTest {
 protected:
  TableTab cloudTab(const QString& id, const QString& table, double total, double paid = 0) {
    TableTab t;
    t.id = id;
    t.tableNumber = table;
    t.total = total;
    t.paidAmount = paid;
    return t;
  }
  void cloudLists(const Json& tabs) {
    cloud.respond("GET", "/api/device/tables", ScriptedResponse::json(tabs));
    await(tables->refresh());
  }
};

}  // namespace

TEST_F(Ops, TheFloorShowsOneTabPerTableAndWhatEachStillOwes) {
  pair();
  start();
  cloud.respond("POST", "/api/device/tables", ScriptedResponse::make(503));
  await(tables->openTable("5"));
  EXPECT_THROW(await(tables->openTable("5")), TablesError);
  await(tables->openTable(" 5 "));  // written with blanks, it is not refused
  // Two documents of one table: the later one (equal payments) stands in the first one's place.
  QList<TableTab> floor = tables->tabs();
  ASSERT_EQ(floor.size(), 1);
  EXPECT_EQ(floor[0].tableNumber, " 5 ");

  // A tab only the records know, with open orders of 30: 25 still due of it, 5 paid.
  Json order = dayOrder("o1", "received", "", "9", 30);
  ring({Order::fromJson(order)});
  cloudLists(Json::array({Json{{"_id", "c9"}, {"tableNumber", "9"}, {"totalAmount", 20}, {"paidAmount", 5}},
                          Json{{"_id", "c5"}, {"tableNumber", "5"}, {"totalAmount", 99}}}));
  floor = tables->tabs();
  ASSERT_EQ(floor.size(), 2);  // table 5's cloud tab stands behind its local one
  EXPECT_EQ(floor[1].id, "c9");
  EXPECT_DOUBLE_EQ(floor[1].total, 25);
  EXPECT_DOUBLE_EQ(floor[1].paidAmount, 5);
  // Its tile adds the service charge the records total without: (30 × 1.1) − 5.
  EXPECT_DOUBLE_EQ(tables->effectiveDueOf(floor[1]), 28.0);
  EXPECT_DOUBLE_EQ(tables->effectiveDueOf(std::nullopt), 0);
  const QStringList diagnostics = tables->tabDiagnostics();
  ASSERT_FALSE(diagnostics.isEmpty());
  EXPECT_EQ(diagnostics.first(), "table 5  opened 12:00:00  serverId=c5  rounds=0/£0.00  shown=£0.00")  // the records gave it their id
      << diagnostics.join("\n").toStdString();
}

TEST_F(Ops, TheBillAddsTheTillsOwnRoundsAndTheServiceCharge) {
  pair();
  start();
  cloud.respond("POST", "/api/device/tables", ScriptedResponse::json({{"_id", jr::ss(kId)}}, 201));
  cloud.respond("POST", "/api/device/orders", ScriptedResponse::make(503));
  const TableTab tab = await(tables->openTable("5"));
  PosLine takeaway = line(kSoup, 1, false);
  takeaway.item.takeawayPrice = 10;
  sendRound(tab, {line(kSoup, 2), takeaway});  // 12 eaten in, 10 taken away, not yet sent
  ASSERT_TRUE(waitUntil([&] { return !tables->syncing(); }));
  cloud.respond("GET", "/api/device/tables/" + kId,
                ScriptedResponse::json({{"session", {{"_id", jr::ss(kId)}, {"tableNumber", "5"}, {"paidAmount", 0}}},
                                        {"orders", Json::array({Json{{"_id", "o1"},
                                                                     {"clientOrderId", "pos-old"},
                                                                     {"status", "preparing"},
                                                                     {"totalAmount", 28},
                                                                     {"createdAt", "2026-03-02T11:00:00"},
                                                                     {"items", Json::array({Json{{"name", "Steak"},
                                                                                                 {"quantity", 1},
                                                                                                 {"subtotal", 28}}})}}})}}));
  const TableBill bill = await(tables->bill(tab.id));
  ASSERT_EQ(bill.rounds.size(), 2);
  EXPECT_EQ(bill.rounds[0].clientOrderId, "pos-old");
  EXPECT_FALSE(bill.rounds[1].synced && bill.rounds[1].status == "sent");
  // 40 eaten in with 10 % service, 10 taken away: 54.00.
  EXPECT_DOUBLE_EQ(bill.tab.total, 54.00);
  EXPECT_EQ(tables->localTabs()[0]["totalAmount"], 54.0);

  // Nothing known of a table while the records cannot say: an empty bill under its key.
  cloud.respond("GET", "/api/device/tables/12", ScriptedResponse::make(503));
  const TableBill none = await(tables->bill("12"));
  EXPECT_TRUE(none.rounds.isEmpty());
  EXPECT_EQ(none.tab.tableNumber, "12");
  cloud.respond("GET", "/api/device/tables/tab-1234567", ScriptedResponse::make(503));
  EXPECT_EQ(await(tables->bill("tab-1234567")).tab.tableNumber, "Table");
}

TEST_F(Ops, APartPaymentCountsTowardsTheTabAndClosesItWithinAPenny) {
  pair();
  start();
  cloud.respond("POST", "/api/device/tables/" + kId + "/partial-payment", ScriptedResponse::make(200));
  // A tab of the records without a document here: one is made from it.
  const TableTab tab = cloudTab(kId, "5", 50.00);
  await(tables->payPartial(tab, "cash", std::nullopt, 49.98, 0.1));
  Json doc = tables->localTabs().at(0);
  EXPECT_EQ(doc["status"], "open");
  EXPECT_EQ(doc["payments"].size(), 1u);
  EXPECT_EQ(cloud.requestsTo("POST", "/api/device/tables/" + kId + "/partial-payment")[0].json().dump(),
            R"({"amount":49.98,"method":"cash"})");
  await(tables->payPartial(tab, "cash", std::nullopt, 0.01, 0.1));
  EXPECT_EQ(tables->localTabs().at(0)["status"], "closed");  // 49.99 of 50.00
  EXPECT_TRUE(logged("Took £0.01 by cash towards table 5"));

  // Neither the hub nor the records heard of it: the till says so.
  cloud.respond("POST", "/api/device/tables/c6/partial-payment", ScriptedResponse::make(500));
  cloud.respond("POST", "/api/device/tables/6/partial-payment", ScriptedResponse::make(500));
  await(tables->payPartial(cloudTab("c6", "6", 30), "card", QString("1"), 10, 0));
  EXPECT_TRUE(tables->outboxAlertText().startsWith("A part payment of £10.00 on table 6 reached neither"));
  EXPECT_TRUE(logged("The records refused a part payment on table 6"));
}

TEST_F(Ops, ACloseWithoutANetworkWaitsOnTheTillAndARefusedOneSaysWhy) {
  pair();
  start();
  // No network: the close is queued and the caller is told so.
  session->settings().setServer("http://127.0.0.1:1");
  EXPECT_EQ(await(tables->closeTable(cloudTab("c1", "3", 0, 20), "cash")), CloseResult::queued);
  ASSERT_EQ(tables->pendingCloses().size(), 1u);
  EXPECT_TRUE(tables->tabs().isEmpty());
  session->settings().setServer(cloud.baseUrl());
  cloud.respond("POST", "/api/device/tables/c1/close", ScriptedResponse::make(200));
  await(tables->drainOutbox());
  ASSERT_TRUE(syncNow());
  EXPECT_TRUE(tables->pendingCloses().empty());

  // Both addresses refused: the first answer's status.
  cloud.respond("POST", "/api/device/tables/c2/close", ScriptedResponse::make(404));
  cloud.respond("POST", "/api/device/tables/4/close", ScriptedResponse::make(409));
  const CloseOptions options{.discount = -1.0, .discountReason = "  sorry ", .service = 0.003};
  try {
    await(tables->closeTable(cloudTab("c2", "4", 0), "card", options));
    FAIL() << "a refused close must fail";
  } catch (const TablesError& e) {
    EXPECT_EQ(e.text(), "Close failed (404)");
  }
  EXPECT_EQ(cloud.requestsTo("POST", "/api/device/tables/c2/close")[0].json().dump(),
            R"({"method":"card","discount":-1.0})");
}

TEST_F(Ops, ForcedClosesVoidsAndSplitsAreRefusedWithTheRecordsWords) {
  pair();
  start();
  cloud.respond("POST", "/api/device/tables/c1/close", ScriptedResponse::make(403));
  EXPECT_THROW(await(tables->forceCloseTable(cloudTab("c1", "3", 12), "Ann", "walked out")), TablesError);
  EXPECT_TRUE(logged("Table 3 let go still owing £12.00 — walked out, allowed by Ann"));
  EXPECT_EQ(cloud.requestsTo("POST", "/api/device/tables/c1/close")[0].json().dump(),
            R"({"method":"none","force":true,"reason":"walked out","by":"Ann"})");

  cloud.respond("POST", "/api/device/orders/o1/payments/p%2F1/void", ScriptedResponse::make(302));
  await(tables->voidPayment("o1", "p/1", "wrong card"));
  cloud.respond("POST", "/api/device/orders/o1/payments/p%2F1/void", ScriptedResponse::make(400));
  try {
    await(tables->voidPayment("o1", "p/1", "again"));
    FAIL();
  } catch (const TablesError& e) {
    EXPECT_EQ(e.text(), "Could not void it.");
  }

  cloud.respond("POST", "/api/device/tables/c%3F1/split-out",
                ScriptedResponse::json({{"ok", false}, {"error", "those plates are paid"}}));
  const Json plates = Json::array({Json{{"i", 0}, {"u", 0}, {"n", "Soup"}}});
  const std::optional<Json> noDiscount;
  try {
    await(tables->splitOut(cloudTab("c?1", "3", 12), plates, "", false, noDiscount, 0));
    FAIL();
  } catch (const TablesError& e) {
    EXPECT_EQ(e.text(), "those plates are paid");
  }
  cloud.respond("POST", "/api/device/tables/c%3F1/split-out",
                ScriptedResponse::json({{"ok", true}, {"tabId", "c2"}, {"table", "3B"}}));
  const SplitOutcome split = await(tables->splitOut(cloudTab("c?1", "3", 12), plates, "", true, noDiscount, 1.5));
  EXPECT_EQ(split.tabId, "c2");
  EXPECT_EQ(split.table, "3B");
  EXPECT_FALSE(await(tables->splitBack("c2")));  // nothing answers 200 there
}

TEST_F(Ops, MergingMovingAndLinkingTables) {
  pair();
  start();
  cloud.respond("POST", "/api/device/tables", ScriptedResponse::make(503));
  cloud.respond("POST", "/api/device/orders", ScriptedResponse::make(503));
  const TableTab four = await(tables->openTable("T4"));
  sendRound(four, {line(kSoup)});
  const QList<PosLine> draft{line(kSoup, 2)};
  tables->saveDraft("T4", draft);

  // Moving to the same table written otherwise does nothing; to T7 it takes the draft along.
  await(tables->moveTable(tables->tabs()[0], " t4 "));
  EXPECT_EQ(tables->localTabs()[0]["tableNumber"], "T4");
  cloud.respond("PATCH", "/api/device/tables/" + jr::textOr(tables->localTabs()[0], {"clientSessionId"}),
                ScriptedResponse::make(404));
  cloud.respond("PATCH", "/api/device/tables/T4", ScriptedResponse::make(404));
  await(tables->moveTable(tables->tabs()[0], "T7"));
  EXPECT_EQ(tables->localTabs()[0]["tableNumber"], "T7");
  EXPECT_TRUE(tables->draftFor("T7").has_value());
  EXPECT_TRUE(logged("table T4 moved to T7"));
  EXPECT_TRUE(logged("the records refused the move of table T4 to T7"));

  // Merged into a tab only the records know: a document is made for it with the rounds, marked where they came from.
  cloud.respond("POST", "/api/device/tables/T7/merge", ScriptedResponse::make(500));
  await(tables->mergeTable(tables->tabs()[0], cloudTab("c9", "9", 30)));
  const auto docs = tables->localTabs();
  ASSERT_EQ(docs.size(), 1u);
  EXPECT_EQ(docs[0]["tableNumber"], "9");
  ASSERT_EQ(docs[0]["rounds"].size(), 1u);
  EXPECT_EQ(docs[0]["rounds"][0]["mergedFrom"], "T7");
  EXPECT_TRUE(logged("the records refused the merge of table T7 into table 9"));

  // Links: Table 1, 1 and table 2 make the group of 1 and 2, kept while one of them has an open tab.
  await(tables->openTable("1"));
  tables->linkTables({"Table 1", "1", "table 2"});
  EXPECT_EQ(tables->mergedWith("2"), QStringList({"1", "2"}));
  EXPECT_EQ(tables->localTabs().back()["linked"], Json::array({"1", "2"}));
  tables->linkTables({"3", "Table 3"});
  EXPECT_TRUE(tables->mergedWith("3").isEmpty());
  tables->unlinkTable("1");
  EXPECT_TRUE(tables->mergedWith("2").isEmpty());
  EXPECT_EQ(tables->localTabs().back()["linked"], Json::array());
  tables->linkTables({"5", "6"});  // neither has an open tab: dropped when asked
  EXPECT_TRUE(tables->mergedWith("5").isEmpty());
}
