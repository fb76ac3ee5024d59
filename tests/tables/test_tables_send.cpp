// Sending orders: counter sales (the 8 s watch on the clock, the number they go under, printed once when nothing
// took them or when the till is a stand-alone shop), rounds and takeaways with the kitchen tickets the till prints by itself, the hub till that leaves
// printing to its hub, parked tickets, seated orders and the collection lists.

#include "tables_env.h"

#include "lan/lan_room.h"

using namespace tavrin;
using namespace tavrin::test;

namespace {

const MenuItem kChips = menuItem("m1", "Chips", 3.5);
const MenuItem kBurger = menuItem("m2", "Burger", 9.0);

class Sending : public TablesTest {
 protected:
  // A sale started and left running (the caller waits up to 8 s on the clock).
  QCoro::Task<std::optional<QString>> sale(QString orderType = "takeaway", std::optional<QString> table = std::nullopt) {
    CounterSaleOptions o;
    o.tableNumber = table;
    o.allergens = {"Sesame"};
    const QList<PosLine> lines{line(kChips), line(kBurger)};
    const std::optional<QString> noCard;
    return tables->counterSale(lines, "cash", noCard, orderType, "sale-1", 0, o);
  }
  Json lastPosted() { return cloud.requestsTo("POST", "/api/device/orders").last().json(); }
};

}  // namespace

TEST_F(Sending, ACounterSaleStillQueuedAfterEightSecondsIsPrintedOnceAndADeliveredOneIsNot) {
  pair();
  cloud.respond("POST", "/api/device/orders", ScriptedResponse::make(503));
  start();
  auto running = sale();
  ASSERT_TRUE(cloud.waitForRequests(1) && waitUntil([&] { return !cloud.requestsTo("POST", "/api/device/orders").isEmpty(); }));
  EXPECT_EQ(ownRollJobs(), 0);
  clock.advance(8000);
  const std::optional<QString> number = await(std::move(running));
  EXPECT_EQ(number, QString("100"));
  EXPECT_EQ(ownRollJobs(), 1);
  EXPECT_EQ(tables->outboxCount(), 1);
  EXPECT_TRUE(registry->contains(jr::textOr(lastPosted(), {"clientOrderId"})));
  EXPECT_EQ(lastPosted()["orderType"], "collection");
  EXPECT_EQ(lastPosted()["tableNumber"], "Counter");

  // Delivered within the watch: the till prints nothing of it.
  ASSERT_TRUE(waitUntil([&] { return !tables->draining(); }));
  cloud.respond("POST", "/api/device/orders", ScriptedResponse::json({{"_id", "c2"}}, 201));
  const std::optional<QString> second = await(sale("eatin", QString("  ")));
  EXPECT_EQ(second, QString("101"));
  EXPECT_EQ(ownRollJobs(), 1);
  EXPECT_EQ(lastPosted()["orderType"], "table");
  EXPECT_EQ(lastPosted()["tableNumber"], "?");
}

TEST_F(Sending, ACounterSaleAwaitingItsOrderEndsWhenTheStoreGoes) {
  pair();
  cloud.respond("POST", "/api/device/orders", ScriptedResponse::make(503));
  tablesOptions.counterLookMs = 50;
  start();
  auto running = sale();
  ASSERT_TRUE(waitUntil([&] { return !cloud.requestsTo("POST", "/api/device/orders").isEmpty(); }));
  ASSERT_FALSE(running.isReady()) << "the order is still queued: the sale awaits it";
  tables.reset();
  EXPECT_TRUE(waitUntil([&] { return running.isReady(); })) << "the sale ended with its store";
}

// The shop a stand-alone till answers itself, here the fake cloud behind a handler that passes every request on.
class PassingShop : public LocalHandler {
 public:
  QCoro::Task<std::unique_ptr<HttpStream>> handle(HttpRequest) override { co_return std::unique_ptr<HttpStream>(); }
};

TEST_F(Sending, AStandAloneTillPrintsTheKitchenTicketOfACounterSaleItsShopTookAtOnce) {
  PassingShop shop;
  http.setLocalHandler(&shop);
  claimToken = QStringLiteral("tavrin_solin_0123456789abcdef0123456789abcdef");
  pair();
  ASSERT_TRUE(session->isSolin());
  cloud.respond("POST", "/api/device/orders", ScriptedResponse::json({{"_id", "c1"}}, 201));
  // The clock is read once an hour: the sale goes on as soon as its order has left, not at the next reading.
  tablesOptions.counterLookMs = 3'600'000;
  start();
  auto running = sale();
  ASSERT_TRUE(waitUntil([&] { return running.isReady(); })) << "the sale awaited its order leaving the outbox";
  await(std::move(running));
  EXPECT_EQ(tables->outboxCount(), 0) << "the shop took it within the watch";
  EXPECT_EQ(ownRollJobs(), 1);
  EXPECT_TRUE(registry->contains(jr::textOr(lastPosted(), {"clientOrderId"})));
  tables.reset();
  http.clearLocalHandler();
}

TEST_F(Sending, OnTheHubTillASaleGoesUnderTheHubsNumberAndNothingTheHubTookIsPrintedAgain) {
  Json profile = tillProfile();
  profile["device"]["realtime"] = "hostWs";
  pair(profile);
  startHub(&lanRegistry);  // the hub runs in this process
  start();
  const std::optional<QString> number = await(sale());
  const QString cid = tables->journalCids(1, 0).value(0);
  ASSERT_TRUE(number);
  EXPECT_EQ(*number, hub->room()->calloutOf(cid));
  EXPECT_EQ(tables->orderRoad().value(cid), "lan");

  // A takeaway and its kitchen ticket, and a round on a local tab: all taken by the hub here, none printed.
  takeaway({line(kChips)});
  printKitchen({line(kChips)});
  cloud.respond("POST", "/api/device/tables", ScriptedResponse::json({{"_id", "0123456789abcdef01234567"}}, 201));
  const TableTab tab = await(tables->openTable("5"));
  sendRound(tab, {line(kBurger)});
  ASSERT_TRUE(waitUntil([&] {
    const auto docs = tables->localTabs();
    return !docs.empty() && docs[0]["rounds"].size() == 1 && docs[0]["rounds"][0]["synced"] == true;
  }));
  EXPECT_EQ(ownRollJobs(), 0);
  EXPECT_TRUE(postedCids().isEmpty());
}

// A till that hosts a hub but to which the cloud names a master stands by: its sales go to the acting hub, which
// numbers the shop's orders, and not to the hub it runs.
TEST_F(Sending, OnAStandbyTillASaleGoesToTheActingHubNotToTheHubItRuns) {
  startHub();  // the acting hub, on the shop's network
  Json profile = tillProfile("pos", hub->port());
  profile["device"]["realtime"] = "hostWs";
  pair(profile);
  QTemporaryDir ownDir;
  lan::LanHub::Settings s;
  s.room.wsPort = 0;
  s.room.listenAddress = QHostAddress::LocalHost;
  s.room.beaconTargets = QStringList{};
  s.outboxIntervalMs = 3'600'000;
  ScriptedCloud ownCloud;
  lan::LanHub own("The Crown", QString("crown"), kTablesKey, ownDir.path() + "/room", [](const QString&) {}, nullptr,
                  nullptr, std::vector<lan_printer::StationPrinter>{}, ownCloud, clock, &lanRegistry, s);
  await(own.start());  // the hub this till runs
  lentLink();
  tablesOptions.roomWaitMs = 50;
  start([this] { return link.get(); });
  ASSERT_TRUE(linkUp());
  const std::optional<QString> number = await(sale());
  const QString cid = tables->journalCids(1, 0).value(0);
  ASSERT_TRUE(number);
  EXPECT_EQ(*number, hub->room()->calloutOf(cid));
  EXPECT_TRUE(own.room()->calloutOf(cid).isEmpty());
  tables.reset();
  await(own.stop());
}

TEST_F(Sending, ARoundOnALocalTabIsPrintedHereWhenNoHubServerPrintsIt) {
  pair();
  cloud.respond("POST", "/api/device/tables", ScriptedResponse::json({{"_id", "0123456789abcdef01234567"}}, 201));
  cloud.respond("POST", "/api/device/orders", ScriptedResponse::json({{"order", {{"orderNumber", "CROW-7"}}}}, 201));
  start();
  const TableTab tab = await(tables->openTable("5"));
  tables->toggleAllergen(tab.id, 1, "Milk");
  sendRound(tab, {line(kBurger, 2)});
  ASSERT_TRUE(waitUntil([&] { return ownRollJobs() == 1; }));
  const Json round = tables->localTabs()[0]["rounds"][0];
  EXPECT_EQ(round["synced"], true);
  EXPECT_EQ(round["orderNumber"], "CROW-7");
  EXPECT_EQ(round["allergens"], Json::array({"Milk"}));
  EXPECT_TRUE(registry->contains(jr::textOr(round, {"clientOrderId"})));
  EXPECT_EQ(lastPosted()["clientSessionId"], jr::ss(tab.id));
}

TEST_F(Sending, AKitchenTicketThatDidNotPrintIsLoggedAndShownToStaff) {
  pair();
  rollPrints = false;
  start();
  takeaway({line(kChips)}, {"Nuts"});
  printKitchen({line(kChips)}, {"Nuts"});
  EXPECT_EQ(tables->printAlertText(), "A kitchen ticket for the counter did not print — tell the kitchen");
  EXPECT_TRUE(logged("Kitchen ticket FAILED"));
  tables->clearPrintAlert();
  EXPECT_TRUE(tables->printAlertText().isEmpty());
}

// The till's one printer, set on its printer screen (an address and no station), takes the kitchen tickets of a
// table round and of a takeaway; a printer that refuses them leaves them to the roll, and only what nothing took
// is told as not printed.
struct RoutingCase {
  const char* name;
  bool printerReady;  // else the printer answers that it is off line
  bool rollPrints;
  int printerJobs;
  int rollJobs;
  bool told;
};

void PrintTo(const RoutingCase& c, std::ostream* os) { *os << c.name; }

class KitchenRouting : public Sending, public ::testing::WithParamInterface<RoutingCase> {};

TEST_P(KitchenRouting, KitchenTicketsGoToThePrinterTheTillHasAndOnlyWhatNothingTookIsTold) {
  const RoutingCase& c = GetParam();
  pair();
  cloud.respond("POST", "/api/device/tables", ScriptedResponse::json({{"_id", "0123456789abcdef01234567"}}, 201));
  cloud.respond("POST", "/api/device/orders", ScriptedResponse::json({{"_id", "c1"}}, 201));
  FakeTcpPrinter printer;
  if (!c.printerReady) printer.setStatus(FakeTcpPrinter::Status::offline);
  printers->add(StationPrinter(QString(), printer.host(), false, {.port = int(printer.port())}));
  rollPrints = c.rollPrints;
  start();

  const TableTab tab = await(tables->openTable("5"));
  sendRound(tab, {line(kBurger)});
  ASSERT_TRUE(waitUntil([&] { return logged("Kitchen ticket"); })) << "the round's ticket was tried";
  takeaway({line(kChips)});
  printKitchen({line(kChips)});
  ASSERT_TRUE(printer.settle());
  EXPECT_EQ(int(printer.jobs().size()), c.printerJobs);
  EXPECT_EQ(ownRollJobs(), c.rollJobs);
  EXPECT_EQ(tables->printAlertText().isEmpty(), !c.told) << tables->printAlertText().toStdString();
  EXPECT_EQ(logged("Kitchen ticket FAILED"), c.told);
  tables.reset();
}

INSTANTIATE_TEST_SUITE_P(
    Sending, KitchenRouting,
    ::testing::Values(RoutingCase{"TheTillsPrinterTakesThem", true, true, 2, 0, false},
                      RoutingCase{"ThePrinterRefusesAndTheRollTakesThem", false, true, 0, 2, false},
                      RoutingCase{"NothingTakesThem", false, false, 0, 0, true}),
    [](const ::testing::TestParamInfo<RoutingCase>& info) { return std::string(info.param.name); });

TEST_F(Sending, AnAddOnTakeawayNamesItsOrderAndTheQueuedRoundsShowUntilListed) {
  pair();
  cloud.respond("POST", "/api/device/orders", ScriptedResponse::make(503));
  start();
  const Order parent = Order::fromJson(dayOrder("o1", "received"));
  const auto number = takeaway({line(kChips)}, {}, parent);
  EXPECT_EQ(number, QString("100"));
  const Json queued = tables->outbox().back().toJson();
  EXPECT_EQ(queued["addTo"], "pos-o1");
  EXPECT_EQ(queued["comment"], "ADD TO #o1");

  // A round for a tab that only the records know goes straight to the outbox and shows as queued.
  TableTab cloudTab;
  cloudTab.id = "0123456789abcdef01234567";
  cloudTab.tableNumber = "9";
  cloud.respond("GET", "/api/device/tables",
                ScriptedResponse::json(Json::array({Json{{"_id", "0123456789abcdef01234567"}, {"tableNumber", "9"}}})));
  await(tables->refresh());
  sendRound(cloudTab, {line(kBurger)});
  const QList<Order> pending = tables->pendingLocalOrders();
  ASSERT_EQ(pending.size(), 1);
  EXPECT_TRUE(pending[0].orderNumber.startsWith("QUEUED-"));
  EXPECT_EQ(pending[0].orderNumber.size(), 17);
  EXPECT_EQ(pending[0].tableNumber, QString("9"));
  EXPECT_EQ(tables->outbox().back().sessionId, QString("0123456789abcdef01234567"));
}

TEST_F(Sending, ParkedTicketsSeatedOrdersAndCollections) {
  pair();
  start();
  tables->holdTicket({"Nuts"}, false, "", {line(kChips, 2)});
  ASSERT_EQ(tables->heldTickets().size(), 1);
  EXPECT_TRUE(tables->heldTickets()[0].id.startsWith("held-"));
  EXPECT_EQ(tables->heldTickets()[0].count(), 2);
  tables->removeHeld(tables->heldTickets()[0].id);
  EXPECT_TRUE(tables->heldTickets().isEmpty());

  // An order seated twice at a table adds one round, which the records already have as an order: the tab's
  // synchronisation opens its session and sends nothing more.
  cloud.respond("POST", "/api/device/tables", ScriptedResponse::json({{"_id", "0123456789abcdef01234567"}}, 201));
  const Order takeaway = Order::fromJson(dayOrder("o1", "received", "Ann"));
  await(tables->seatOrder(takeaway, " 4 "));
  await(tables->seatOrder(takeaway, "4"));
  EXPECT_TRUE(syncNow());
  const auto docs = tables->localTabs();
  ASSERT_EQ(docs.size(), 1u);
  EXPECT_EQ(docs[0]["tableNumber"], "4");
  EXPECT_EQ(docs[0]["serverId"], "0123456789abcdef01234567");
  ASSERT_EQ(docs[0]["rounds"].size(), 1u);
  EXPECT_EQ(docs[0]["rounds"][0]["seatedFrom"], "takeaway");
  EXPECT_TRUE(postedCids().isEmpty());
  EXPECT_TRUE(logged("Order #o1 seated at table 4 — on its bill now"));

  // The day's collection orders: listed once each, oldest first; a hand-over queues its status change.
  ring({Order::fromJson(dayOrder("b", "preparing", "", "", 5, "2026-03-02T11:50:00")),
        Order::fromJson(dayOrder("a", "ready", "", "", 5, "2026-03-02T11:40:00"))});
  QStringList waiting;
  for (const Order& o : tables->awaitingCollection()) waiting << o.id;
  EXPECT_EQ(waiting, QStringList({"a", "b"}));
  cloud.respond("PATCH", "/api/device/orders/a/status", ScriptedResponse::make(200));
  await(tables->markCollected(tables->awaitingCollection()[0], QString("left without paying — Ann")));
  ASSERT_TRUE(waitUntil([&] { return !cloud.requestsTo("PATCH", "/api/device/orders/a/status").isEmpty(); }));
  EXPECT_EQ(cloud.requestsTo("PATCH", "/api/device/orders/a/status")[0].json().dump(),
            R"({"status":"delivered","note":"left without paying — Ann","allowUnpaid":true})");
  EXPECT_EQ(tables->collectedToday().size(), 1);
  EXPECT_EQ(tables->collectedTodayGroups(), 1);
  EXPECT_EQ(tables->awaitingCollection().size(), 1);
}

TEST_F(Sending, SalesWaitingForTheHubAreCountedOnlyOnALanOnlyTillWithoutItsLink) {
  Json profile = tillProfile("pos", 1);  // a hub that is never there
  profile["branch"]["orderingNetwork"] = "lanOnly";
  pair(profile);
  ASSERT_TRUE(session->lanOnly());
  start();
  takeaway({line(kChips)});
  takeaway({line(kChips)});
  ASSERT_TRUE(waitUntil([&] { return !tables->draining(); }));
  EXPECT_EQ(tables->heldForHub(), 2);
  EXPECT_TRUE(postedCids().isEmpty());  // held for the hub, never posted
}
