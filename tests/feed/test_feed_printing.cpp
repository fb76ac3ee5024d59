// Kitchen printing from the cloud's lists: the first list only marks, a new order rings and prints once, a
// cancellation prints its ticket, the print condition, a failed print tried again, an unconfirmed one never, and
// restarts in the middle of a print or while orders come in.

#include "feed_env.h"

#include "feed/feed_rows.h"

#include <QFile>

using namespace tavrin;
using namespace tavrin::test;

namespace {

Json rows(std::initializer_list<Json> list) { return Json(list); }

class FeedPrinting : public FeedTest {
 protected:
  int kitchenJobs() { return int(kitchen.jobs().size()); }
  bool jobsReach(int n, int timeoutMs = 3000) {
    return waitUntil([&] { return kitchenJobs() >= n; }, timeoutMs);
  }
  // Waits until the ticket of `key` is about to go to the kitchen printer: the status probe has had its connection
  // and the print is marked again, as it is right before the ticket's first byte goes out.
  bool aboutToSend(const QString& key) {
    return waitUntil([&] { return memory->printing(key) && kitchen.connections().size() == 1; });
  }
  // The preferences file as an application killed now leaves it.
  QByteArray prefsOnDisk() {
    prefs().flush();
    QFile file(data.prefsFile());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }
};

TEST_F(FeedPrinting, TheFirstListAfterStartPrintsNothingAndShowsEverything) {
  pairAs(deviceProfile("kitchen"));
  Json list = Json::array();
  for (int i = 0; i < 10; ++i) list.push_back(orderRow(QString("o%1").arg(i), "accepted"));
  start(list);
  ASSERT_TRUE(printsSettled());
  ASSERT_TRUE(kitchen.settle());
  EXPECT_EQ(feed->orderCount(), 10);
  EXPECT_TRUE(feed->primed());
  EXPECT_TRUE(bell.rings.isEmpty());
  EXPECT_EQ(bell.lamps, 0);
  EXPECT_EQ(kitchenJobs(), 0);
  EXPECT_TRUE(roll.jobs.isEmpty());
}

TEST_F(FeedPrinting, ANewKitchenOrderRingsAndPrintsOnce) {
  roll.answer = ScriptedRoll::Answer::refused;  // the own roll refuses: the kitchen's network printer takes it
  pairAs(deviceProfile("kitchen"));
  start(rows({orderRow("o1", "accepted")}));
  board(rows({orderRow("o1", "accepted"), orderRow("o2", "accepted", "CROW-2")}));
  readBoard();
  ASSERT_TRUE(jobsReach(1));
  ASSERT_TRUE(printsSettled());
  EXPECT_EQ(bell.rings.size(), 1);
  EXPECT_EQ(bell.rings.value(0), qMakePair(3, false));
  EXPECT_EQ(bell.lamps, 1);
  EXPECT_TRUE(registry->contains(QString("CROW-2")));
  // The same list again, and the same order under its client order id from elsewhere: nothing more.
  readBoard();
  ASSERT_TRUE(printsSettled());
  ASSERT_TRUE(kitchen.settle());
  EXPECT_EQ(kitchenJobs(), 1);
  EXPECT_EQ(bell.rings.size(), 1);
  // The own roll's refusal is logged and reported as it is; the station's printer then printed the ticket.
  EXPECT_EQ(logCount("Order ticket did NOT print for #2"), 1);
  EXPECT_EQ(logCount("Order ticket printed for #2"), 0);
}

TEST_F(FeedPrinting, TheSameOrderFromTheHubThenTheCloudIsAnnouncedOnce) {
  roll.answer = ScriptedRoll::Answer::refused;
  pairAs(deviceProfile("kitchen"));
  start();
  // The hub's copy: its client order id and a "lan-" id.
  Json hubCopy = orderRow("lan-pos-9", "accepted", "CROW-9", "pos-9");
  feed->onHubMessage(Json{{"type", "orders"}, {"orders", Json::array({hubCopy})}});
  ASSERT_TRUE(jobsReach(1));
  // The cloud's copy: its own id, the same client order id and number.
  board(rows({orderRow("c9", "accepted", "CROW-9", "pos-9")}));
  feed->setView("all");  // reads the cloud whatever the hub does
  ASSERT_TRUE(waitUntil([&] { return feed->orderCount() == 1 && feed->orders()[0].id == "c9"; }));
  ASSERT_TRUE(printsSettled());
  ASSERT_TRUE(kitchen.settle());
  EXPECT_EQ(kitchenJobs(), 1);
  EXPECT_EQ(bell.rings.size(), 1);
}

TEST_F(FeedPrinting, AllergensRingUrgently) {
  roll.answer = ScriptedRoll::Answer::refused;
  pairAs(deviceProfile("kitchen"));
  start();
  Json o = orderRow("o1", "accepted");
  o["allergens"] = Json::array({"nuts"});
  board(rows({o}));
  readBoard();
  ASSERT_TRUE(jobsReach(1));
  EXPECT_EQ(bell.rings.value(0), qMakePair(3, true));
}

TEST_F(FeedPrinting, ACancellationPrintsItsTicketOnTheOwnRollOnce) {
  pairAs(deviceProfile("kitchen"));
  // Cancelled three minutes before the feed started: no ticket, ever.
  Json old = orderRow("o1", "cancelled");
  old["statusHistory"] = Json::array({{{"status", "cancelled"}, {"at", "2026-03-02T11:57:00"}}});
  start(rows({old, orderRow("o2", "accepted")}));
  Json now = orderRow("o2", "cancelled");
  now["statusHistory"] = Json::array({{{"status", "cancelled"}, {"at", "2026-03-02T12:00:30"}}});
  board(rows({old, now}));
  readBoard();
  ASSERT_TRUE(waitUntil([&] { return roll.jobs.size() == 1; }));
  ASSERT_TRUE(printsSettled());
  EXPECT_EQ(bell.wrongs, 1);
  EXPECT_TRUE(roll.jobs[0].contains("CANCEL"));
  EXPECT_TRUE(registry->contains(QString("cancel:o2")));
  EXPECT_FALSE(registry->contains(QString("cancel:o1")));
  readBoard();
  ASSERT_TRUE(printsSettled());
  ASSERT_TRUE(kitchen.settle());
  EXPECT_EQ(roll.jobs.size(), 1);
  EXPECT_EQ(kitchenJobs(), 0);  // cancellation tickets go to the own roll only
}

TEST_F(FeedPrinting, ARefundedOrderThatWasDeliveredGetsNoCancellationTicket) {
  pairAs(deviceProfile("kitchen"));
  start(rows({orderRow("o1", "ready")}));
  Json refunded = orderRow("o1", "refunded");
  refunded["statusHistory"] = Json::array({{{"status", "delivered"}, {"at", "2026-03-02T12:00:10"}},
                                           {{"status", "refunded"}, {"at", "2026-03-02T12:00:20"}}});
  board(rows({refunded}));
  readBoard();
  ASSERT_TRUE(printsSettled());
  ASSERT_TRUE(kitchen.settle());
  EXPECT_TRUE(roll.jobs.isEmpty());
  EXPECT_EQ(bell.wrongs, 0);
}

struct Arrival {
  const char* name;
  const char* role;
  bool placedHere;
  bool printerOn;
  int tickets;
};

class WhoPrintsAnArrival : public FeedPrinting, public ::testing::WithParamInterface<Arrival> {};

TEST_P(WhoPrintsAnArrival, RingsAndPrintsAsTheDeviceShould) {
  const Arrival c = GetParam();
  roll.answer = ScriptedRoll::Answer::refused;
  pairAs(deviceProfile(c.role, "Pass"));
  start();
  await(feed->setPrinterEnabled(c.printerOn));
  Json o = orderRow("w1", "accepted", "CROW-77");
  if (c.placedHere) o["deviceName"] = "Pass";
  board(rows({o}));
  readBoard();
  ASSERT_TRUE(printsSettled());
  ASSERT_TRUE(kitchen.settle());
  EXPECT_EQ(kitchenJobs(), c.tickets);
  EXPECT_EQ(bell.rings.size(), 1);
  // Printing off or placed here: the order is marked as seen, never as printed.
  EXPECT_EQ(registry->contains(QString("CROW-77")), c.tickets == 1);
  EXPECT_TRUE(memory->knows("CROW-77"));
}

INSTANTIATE_TEST_SUITE_P(
    Feed, WhoPrintsAnArrival,
    ::testing::Values(Arrival{"KitchenPrints", "kitchen", false, true, 1},
                      Arrival{"KitchenWithPrintingOff", "kitchen", false, false, 0},
                      Arrival{"PlacedHere", "kitchen", true, true, 0},
                      Arrival{"TillCutOffFromTheHub", "pos", false, true, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FeedPrinting, AFailedPrintIsTriedAgainAndPrintsOnce) {
  roll.answer = ScriptedRoll::Answer::refused;
  feedOptions.printRetryEveryMs = 30000;
  pairAs(deviceProfile("kitchen"));
  start();
  kitchen.setStatus(FakeTcpPrinter::Status::paperEnd);  // the kitchen printer refuses (no paper)
  board(rows({orderRow("o1", "accepted", "CROW-1")}));
  readBoard();
  ASSERT_TRUE(printsSettled());
  EXPECT_EQ(kitchenJobs(), 0);
  EXPECT_EQ(logCount("Order ticket did NOT print for #1"), 1);
  EXPECT_FALSE(registry->contains(QString("CROW-1")));
  ASSERT_EQ(memory->retries().size(), 1);

  // Paper back; the next read before the retry time does not try yet.
  kitchen.setStatus(FakeTcpPrinter::Status::ready);
  clock.advance(10'000);
  readBoard();
  ASSERT_TRUE(printsSettled());
  EXPECT_EQ(kitchenJobs(), 0);

  clock.advance(25'000);
  readBoard();
  ASSERT_TRUE(jobsReach(1));
  ASSERT_TRUE(printsSettled());
  EXPECT_TRUE(registry->contains(QString("CROW-1")));
  EXPECT_TRUE(memory->retries().isEmpty());
  clock.advance(60'000);
  readBoard();
  ASSERT_TRUE(printsSettled());
  ASSERT_TRUE(kitchen.settle());
  EXPECT_EQ(kitchenJobs(), 1);
}

TEST_F(FeedPrinting, AFailedTicketIsNoLongerTriedOnceTheKitchenHasMovedOn) {
  roll.answer = ScriptedRoll::Answer::refused;
  pairAs(deviceProfile("kitchen"));
  start();
  kitchen.setStatus(FakeTcpPrinter::Status::offline);
  board(rows({orderRow("o1", "accepted")}));
  readBoard();
  ASSERT_TRUE(printsSettled());
  kitchen.setStatus(FakeTcpPrinter::Status::ready);
  clock.advance(60'000);
  board(rows({orderRow("o1", "ready")}));
  readBoard();
  ASSERT_TRUE(printsSettled());
  ASSERT_TRUE(kitchen.settle());
  EXPECT_EQ(kitchenJobs(), 0);
  EXPECT_TRUE(memory->retries().isEmpty());
}

TEST_F(FeedPrinting, AnUnconfirmedHandOverIsNeverPrintedElsewhereOrAgain) {
  roll.answer = ScriptedRoll::Answer::unconfirmed;
  pairAs(deviceProfile("kitchen"));
  start();
  board(rows({orderRow("o1", "accepted", "CROW-1")}));
  readBoard();
  ASSERT_TRUE(waitUntil([&] { return roll.jobs.size() == 1; }));
  ASSERT_TRUE(printsSettled());
  clock.advance(120'000);
  readBoard();
  ASSERT_TRUE(printsSettled());
  ASSERT_TRUE(kitchen.settle());
  EXPECT_EQ(roll.jobs.size(), 1);
  EXPECT_EQ(kitchenJobs(), 0);
  EXPECT_TRUE(memory->retries().isEmpty());
  EXPECT_TRUE(registry->contains(QString("CROW-1")));
}

TEST_F(FeedPrinting, OrdersThatArriveWhileTheTillRestartsArePrintedOnce) {
  roll.answer = ScriptedRoll::Answer::refused;
  pairAs(deviceProfile("kitchen"));
  start(rows({orderRow("o1", "accepted")}));
  clock.advance(40'000);
  // The application stops; two orders come in meanwhile; it starts again.
  restart(
      rows({orderRow("o1", "accepted"), orderRow("o2", "accepted", "CROW-2"), orderRow("o3", "preparing", "CROW-3")}),
      true);
  ASSERT_TRUE(jobsReach(2));
  ASSERT_TRUE(printsSettled());
  ASSERT_TRUE(kitchen.settle());
  EXPECT_EQ(kitchenJobs(), 2);
  EXPECT_EQ(bell.rings.size(), 1);
}

// A till prints kitchen tickets only while its hub link is down. After a restart its new link has not reported
// yet: with a hub named, what came in meanwhile is the hub's to print; without one, the till prints it.
class TillCatchingUp : public FeedPrinting, public ::testing::WithParamInterface<bool> {};

TEST_P(TillCatchingUp, PrintsWhatCameInOnlyWhenNoHubIsNamed) {
  const bool hubNamed = GetParam();
  roll.answer = ScriptedRoll::Answer::refused;
  // A hub that does not answer: nothing listens on the discard port of this machine.
  pairAs(deviceProfile("pos", "Front till", "", hubNamed ? std::optional<int>(9) : std::nullopt));
  start(rows({orderRow("o1", "accepted")}));
  clock.advance(40'000);
  restart(rows({orderRow("o1", "accepted"), orderRow("o2", "accepted", "CROW-2")}), true);
  ASSERT_TRUE(printsSettled());
  ASSERT_TRUE(kitchen.settle());
  EXPECT_EQ(kitchenJobs(), hubNamed ? 0 : 1);
  EXPECT_EQ(logged("Orders that came in during the restart are left to the hub's printers"), hubNamed);
}

INSTANTIATE_TEST_SUITE_P(Feed, TillCatchingUp, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "HubNamed" : "NoHub"; });

// A kitchen display prints what came in during its restart; the shop's printers (those the cloud gives every
// device) are the hub's when a hub another device hosts is named, since the hub printed on them as it took the
// order. A printer of the display's own still takes the ticket, and without a hub the shop's printers do.
struct KitchenCatchUp {
  const char* name;
  bool hubNamed;
  bool shopPrinter;
  int tickets;
};

class KitchenCatchingUp : public FeedPrinting, public ::testing::WithParamInterface<KitchenCatchUp> {};

TEST_P(KitchenCatchingUp, LeavesTheShopsPrintersToANamedHub) {
  const KitchenCatchUp c = GetParam();
  roll.answer = ScriptedRoll::Answer::refused;
  withKitchenPrinter = !c.shopPrinter;
  // A hub that does not answer: nothing listens on the discard port of this machine.
  pairAs(deviceProfile("kitchen", "Pass", "", c.hubNamed ? std::optional<int>(9) : std::nullopt));
  if (c.shopPrinter)
    printers->applyServer(Json::array({Json{{"station", "kitchen"}, {"host", jr::ss(kitchen.host())},
                                            {"port", kitchen.port()}, {"roles", {"kitchen"}}}}));
  ASSERT_EQ(printers->printers().size(), 1u);
  start(rows({orderRow("o1", "accepted")}));
  clock.advance(40'000);
  restart(rows({orderRow("o1", "accepted"), orderRow("o2", "accepted", "CROW-2")}), true);
  ASSERT_TRUE(printsSettled());
  ASSERT_TRUE(kitchen.settle());
  EXPECT_EQ(kitchenJobs(), c.tickets);
  // Printed or left to the hub, the ticket is done with: nothing is tried again.
  EXPECT_TRUE(memory->retries().isEmpty());
  EXPECT_TRUE(registry->contains(QString("CROW-2")));
}

INSTANTIATE_TEST_SUITE_P(
    Feed, KitchenCatchingUp,
    ::testing::Values(KitchenCatchUp{"ShopPrinterWithAHubNamed", true, true, 0},
                      KitchenCatchUp{"OwnPrinterWithAHubNamed", true, false, 1},
                      KitchenCatchUp{"ShopPrinterWithoutAHub", false, true, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FeedPrinting, AFirstStartLongAfterTheLastRunOnlyMarks) {
  roll.answer = ScriptedRoll::Answer::refused;
  pairAs(deviceProfile("kitchen"));
  start(rows({orderRow("o1", "accepted")}));
  feed.reset();  // the application ends, and starts again three hours later
  clock.advance(3 * 3600 * 1000);
  restart(rows({orderRow("o1", "accepted"), orderRow("o2", "accepted")}), true);
  ASSERT_TRUE(printsSettled());
  ASSERT_TRUE(kitchen.settle());
  EXPECT_EQ(kitchenJobs(), 0);
  EXPECT_FALSE(registry->contains(QString("CROW-o2")));
}

TEST_F(FeedPrinting, ARestartInTheMiddleOfAPrintLeavesNoDuplicate) {
  roll.answer = ScriptedRoll::Answer::refused;
  pairAs(deviceProfile("kitchen"));
  start();
  kitchen.setStalled(true);  // takes the connection and stops reading: the print hangs with bytes on the way
  board(rows({orderRow("o1", "accepted", "CROW-1")}));
  readBoard();
  ASSERT_TRUE(aboutToSend("o1"));
  // The application dies here: what is on disk now is all the next start finds.
  const QByteArray onDisk = prefsOnDisk();
  feed.reset();
  ASSERT_TRUE(waitUntil([&] { return !memory->printing("o1"); }, 5000));  // the old print gives up
  const int connections = int(kitchen.connections().size());
  kitchen.setStalled(false);

  restart(rows({orderRow("o1", "accepted", "CROW-1")}), true, onDisk);
  ASSERT_TRUE(printsSettled());
  clock.advance(120'000);
  readBoard();
  ASSERT_TRUE(printsSettled());
  ASSERT_TRUE(kitchen.settle());
  EXPECT_EQ(int(kitchen.connections().size()), connections);  // nothing more went to the kitchen printer
  EXPECT_TRUE(logged("A kitchen ticket was being printed when the till stopped; it is not printed again"));
  EXPECT_TRUE(memory->retries().isEmpty());
}

TEST_F(FeedPrinting, TheMarkOfAPrintUnderWayIsOnDiskBeforeTheFirstByteGoesOut) {
  roll.answer = ScriptedRoll::Answer::refused;
  pairAs(deviceProfile("kitchen"));
  start();
  kitchen.setStalled(true);  // takes connections and reads nothing
  // The file as it is when the printer takes the ticket's connection (the one after the status probe's), without
  // asking the store to write anything.
  std::optional<Json> stored;
  QObject::connect(&kitchen, &FakeTcpPrinter::connectionTaken, [&](int index) {
    QFile file(data.prefsFile());
    if (index == 1 && !stored && file.open(QIODevice::ReadOnly))
      stored = jr::parse(file.readAll().toStdString(), jr::kFileLimits);
  });
  board(rows({orderRow("o1", "accepted", "CROW-1")}));
  readBoard();
  ASSERT_TRUE(waitUntil([&] { return stored.has_value(); }));
  ASSERT_TRUE(stored->contains(FeedMemory::kKey));
  EXPECT_EQ((*stored)[FeedMemory::kKey]["printing"], Json::array({"o1"}));
}

TEST_F(FeedPrinting, ThePrintingServicesGoOnlyOnceThePrintsUnderWayHaveEnded) {
  // A print goes on after its feed with the services it started with; had they gone first, it would resume in
  // whatever runs next and use them.
  roll.answer = ScriptedRoll::Answer::refused;
  pairAs(deviceProfile("kitchen"));
  start();
  kitchen.setStalled(true);  // the status probe waits for an answer that never comes
  board(rows({orderRow("o1", "accepted", "CROW-1")}));
  readBoard();
  ASSERT_TRUE(waitUntil([&] { return !kitchen.connections().isEmpty(); }));
  ASSERT_GT(printers->printsUnderWay(), 0);
  feed.reset();
  dropServices();
  const int told = logCount(QStringLiteral("took it: ") + kitchen.host()) +
                   logCount(QStringLiteral("refused it: ") + kitchen.host());
  EXPECT_EQ(told, 1) << "the print ended, and said so, before the services went";
}

// The role app changes, or the whole application dies, while o1 prints and o2 waits its turn: the next feed
// prints o2, and o1 is not printed a second time.
class WaitingTicket : public FeedPrinting, public ::testing::WithParamInterface<bool> {};

TEST_P(WaitingTicket, IsPrintedByTheNextFeedAndThePrintUnderWayIsNot) {
  const bool processDies = GetParam();
  roll.answer = ScriptedRoll::Answer::refused;
  pairAs(deviceProfile("kitchen"));
  start();
  kitchen.setStalled(true);
  const Json list = rows({orderRow("o1", "accepted", "CROW-1"), orderRow("o2", "accepted", "CROW-2")});
  board(list);
  readBoard();
  ASSERT_TRUE(aboutToSend("o1"));
  const QByteArray onDisk = prefsOnDisk();
  feed.reset();
  ASSERT_TRUE(waitUntil([&] { return !memory->printing("o1"); }, 5000));
  kitchen.setStalled(false);
  const int before = int(kitchen.jobs().size());

  if (processDies)
    restart(list, true, onDisk);
  else
    start(list);
  ASSERT_TRUE(waitUntil([&] { return registry->contains(QString("CROW-2")); }));
  ASSERT_TRUE(printsSettled());
  ASSERT_TRUE(kitchen.settle());  // every ticket sent so far has been read by the printer
  EXPECT_EQ(int(kitchen.jobs().size()) - before, 1);
  EXPECT_EQ(logged("A kitchen ticket was being printed when the till stopped; it is not printed again"), processDies);
}

INSTANTIATE_TEST_SUITE_P(Feed, WaitingTicket, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "ApplicationDies" : "RoleAppChanges"; });

TEST_F(FeedPrinting, TheSeenOrdersArePrunedByTradingDay) {
  roll.answer = ScriptedRoll::Answer::refused;
  withKitchenPrinter = false;
  pairAs(deviceProfile("kitchen"));
  start();
  Json day1 = Json::array();
  for (int i = 0; i < 50; ++i) day1.push_back(orderRow(QString("a%1").arg(i), "accepted"));
  board(day1);
  readBoard();
  const int afterOneDay = memory->seenCount();
  EXPECT_GE(afterOneDay, 100);
  for (int day = 1; day <= 4; ++day) {
    clock.advance(24 * 3600 * 1000);
    Json list = Json::array();
    for (int i = 0; i < 50; ++i) list.push_back(orderRow(QString("d%1-%2").arg(day).arg(i), "accepted"));
    board(list);
    readBoard();
  }
  // Today's and yesterday's orders only.
  EXPECT_LE(memory->seenCount(), 2 * afterOneDay);
  EXPECT_LE(feed->newestCopyCount(), 100);
}

}  // namespace
