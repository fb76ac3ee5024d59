// The hub's owner on the till: start and stop together, printing each taken order here, the running hub, and the
// operations with and without a room.

#include "lan/lan_hub.h"

#include "lan/lan_outbox.h"
#include "lan/lan_session.h"
#include "lan/lan_store.h"
#include "room_fixture.h"
#include "scripted_cloud.h"
#include "support/fake_tcp_printer.h"
#include "support/held_port.h"

#include <QTcpServer>

#include <algorithm>

using namespace tavrin;
using namespace tavrin::lan;
using namespace tavrin::test;

namespace {

class HubTest : public ::testing::Test {
 protected:
  std::unique_ptr<LanHub> make(LanHub::OwnRoll ownRoll = nullptr,
                               std::vector<lan_printer::StationPrinter> printers = {}, quint16 port = 0,
                               const QString& key = kKey) {
    LanHub::Settings s;
    s.room.wsPort = port;
    s.room.listenAddress = QHostAddress::LocalHost;
    s.room.beaconTargets = QStringList{};
    s.printTimeoutMs = 1000;
    return std::make_unique<LanHub>(
        "Kebab Co", QString("b1"), key, dir.filePath("support/room"), [this](const QString& l) { lines << l; },
        [this](const Json&, const QString& id, const QString& from) {
          hooked << id + " from " + from;
          if (holder) holder->ownerHolds(id);
        },
        ownRoll,
        printers, cloud, clock, &registry, s);
  }
  bool logged(const QString& part) const {
    for (const QString& l : lines)
      if (l.contains(part)) return true;
    return false;
  }

  QTemporaryDir dir;
  FakeClock clock{QDateTime(QDate(2026, 1, 15), QTime(12, 0))};
  ScriptedCloud cloud;
  LanRegistry registry;
  QStringList lines;
  QStringList hooked;
  LanHub* holder = nullptr;  // the hub whose owner says it keeps each order it is handed
};

TEST_F(HubTest, WithNothingToPrintOnItSaysSo) {
  auto hub = make();
  run(hub->start());
  EXPECT_EQ(lines.value(0),
            "LAN: no printer to reach from here — the screens that carry their own will print for themselves");
  EXPECT_EQ(registry.runningHub(), hub.get());
  run(hub->stop());
  EXPECT_EQ(registry.runningHub(), nullptr);
}

TEST_F(HubTest, AHubStartedBeforeTheShopsKeyArrivedAdmitsScreensOnceItHasIt) {
  auto hub = make(nullptr, {}, 0, QString());
  run(hub->start());
  HubTestClient early(hub->port());
  EXPECT_FALSE(early.join(kKey, "b1", "Till 2"));
  hub->setBranchKey(kKey);
  EXPECT_TRUE(logged("the shop's key arrived"));
  HubTestClient later(hub->port());
  EXPECT_TRUE(later.join(kKey, "b1", "Till 3"));
  HubTestClient wrong(hub->port());
  EXPECT_FALSE(wrong.join("another-key", "b1", "Till 4"));
  run(hub->stop());
}

TEST_F(HubTest, AnOrderTakenIsPrintedOnTheOwnRollAndTheKitchenPrinterThenHandedToTheOwner) {
  FakeTcpPrinter kitchen;
  FakeTcpPrinter bar;
  QList<QByteArray> roll;
  auto hub = make(
      [&roll](QByteArray bytes) -> QCoro::Task<bool> {
        roll << bytes;
        co_return false;
      },
      {{kitchen.host(), kitchen.port(), {"kitchen"}}, {bar.host(), bar.port(), {"bar"}}});
  run(hub->start());
  EXPECT_EQ(lines.value(0), QString("LAN: printing to this device's own roll and 127.0.0.1:%1, 127.0.0.1:%2")
                                .arg(kitchen.port())
                                .arg(bar.port()));
  HubTestClient till(hub->port());
  ASSERT_TRUE(till.join(kKey, "b1", "Till 2"));
  till.sendJson(orderMessage("o1", Json{{"items", Json::array({{{"name", "Chips"}}})}}));
  ASSERT_TRUE(till.waitFor("ack"));
  ASSERT_TRUE(kitchen.waitForFinished(1));
  EXPECT_TRUE(kitchen.jobs().value(0).contains("    #100    "));
  EXPECT_TRUE(kitchen.jobs().value(0).contains("Till 2\n"));
  ASSERT_TRUE(waitUntil([&] { return roll.size() == 1; }, 1000));
  EXPECT_EQ(roll[0], kitchen.jobs().value(0));
  EXPECT_TRUE(waitUntil([&] { return logged("print: this device's own printer refused order o1"); }, 1000));
  EXPECT_TRUE(bar.connections().isEmpty());
  EXPECT_EQ(hooked, QStringList({"o1 from Till 2"}));
  // The outbox was asked to carry it at once.
  EXPECT_TRUE(waitUntil([&] { return !cloud.calls.empty(); }, 1000));
  EXPECT_EQ(cloud.calls[0], "order o1");
  run(hub->stop());
}

// A hub stopped (killed) between journalling an order and printing its ticket prints it when it starts again, on
// the printers that had not taken it, and hands it on again; an order whose tickets were all printed is left alone,
// and a ticket printed on the start after is not printed a third time.
TEST_F(HubTest, ATicketOwedWhenTheHubStoppedIsPrintedOnceOnTheNextStartWhereItWasMissing) {
  FakeTcpPrinter grill;
  FakeTcpPrinter pass;
  const std::vector<lan_printer::StationPrinter> printers{{grill.host(), grill.port(), {}}, {pass.host(), pass.port(), {}}};
  {
    auto store = LanStore::open(dir.filePath("support/room"), clock);
    const Json items{{"items", Json::array({{{"name", "Chips"}}})}};
    store->inOne([&] {
      // o1: taken, never printed; o2: printed on the grill's printer only; o3: printed on both.
      store->writeOrder("o1", items, Json{{"callout", "100"}, {"ticket", "due"}, {"from", "Till 2"}});
      store->writeOrder("o2", items, Json{{"callout", "101"}, {"ticket", "due"}, {"from", "Till 2"}});
      store->writeMeta("o2", Json{{"printedOn", Json::array({jr::ss(lan_printer::printerKey(grill.host(), grill.port()))})}});
      store->writeOrder("o3", items, Json{{"callout", "102"}, {"ticket", "due"}, {"from", "Till 2"}});
      store->writeMeta("o3", Json{{"ticket", "printed"}});
    });
  }
  auto hub = make(nullptr, printers);
  holder = hub.get();
  run(hub->start());
  const auto tickets = [](const FakeTcpPrinter& p) {
    QStringList out;
    for (const QByteArray& job : p.jobs())
      for (const char* n : {"#100", "#101", "#102"})
        if (job.contains(QByteArray("    ") + n + "    ")) out << QString::fromLatin1(n);
    out.sort();
    return out;
  };
  ASSERT_TRUE(grill.waitForFinished(1));
  ASSERT_TRUE(pass.waitForFinished(2));
  // Each print journals its printers as it ends, after its last "sent".
  ASSERT_TRUE(waitUntil([&] { return lines.filter(" sent").size() == 3; }, 5000));
  EXPECT_EQ(tickets(grill), QStringList({"#100"}));
  EXPECT_EQ(tickets(pass), QStringList({"#100", "#101"}));
  // o3's owner never said it kept it either: handed on again, not printed.
  EXPECT_EQ(hooked, QStringList({"o1 from Till 2", "o2 from Till 2", "o3 from Till 2"}));
  run(hub->stop());
  hub.reset();

  hooked.clear();
  auto again = make(nullptr, printers);
  holder = again.get();
  run(again->start());
  EXPECT_TRUE(hooked.isEmpty());
  EXPECT_TRUE(grill.settle());
  EXPECT_TRUE(pass.settle());
  EXPECT_EQ(grill.jobs().size(), 1);
  EXPECT_EQ(pass.jobs().size(), 2);
  run(again->stop());
}

TEST_F(HubTest, APrinterThatWillNotTakeTheOrderIsLoggedAndNothingElseChanges) {
  const HeldPort closed;  // nothing answers on it
  auto hub = make(nullptr, {{"127.0.0.1", closed.port(), {}}});
  run(hub->start());
  EXPECT_TRUE(hub->submitLocal(Json{{"items", Json::array({{{"name", "Chips"}}})}}, "o1"));
  EXPECT_TRUE(waitUntil([&] { return logged("print: 127.0.0.1 would not take order o1 — "); }, 2000));
  EXPECT_EQ(hub->orders().size(), 1u);
  EXPECT_EQ(hooked, QStringList({"o1 from this till"}));
  run(hub->stop());
}

TEST_F(HubTest, EveryOperationAfterStopAnswersAsWithoutARoom) {
  auto hub = make();
  run(hub->start());
  hub->submitLocal(Json::object(), "o1");
  hub->pushTab(Json{{"clientSessionId", "t"}});
  EXPECT_FALSE(hub->submitLocal(Json::object(), ""));
  run(hub->stop());
  EXPECT_TRUE(hub->orders().empty());
  EXPECT_TRUE(hub->roomTabs().empty());
  EXPECT_TRUE(hub->clients().empty());
  EXPECT_FALSE(hub->submitLocal(Json::object(), "o2"));
  EXPECT_FALSE(hub->markSoldOut("i1", true));
  EXPECT_EQ(hub->handMenu(Json{{"menuVersion", "1"}}), 0);
  hub->setStatus("o1", "ready");
  hub->broadcastOrders({std::make_shared<Json>(Json{{"_id", "x"}})});
}

TEST_F(HubTest, AMarkThatChangesTheListIsSentToTheCloudAtOnce) {
  auto hub = make();
  run(hub->start());
  waitUntil([&] { return !hub->outbox()->busy(); }, 1000);
  EXPECT_TRUE(hub->markSoldOut("i1", true));
  EXPECT_TRUE(waitUntil([&] { return !cloud.calls.empty() && cloud.calls.back() == "item i1 off"; }, 1000));
  EXPECT_FALSE(hub->markSoldOut("i1", true));
  run(hub->stop());
}

TEST_F(HubTest, StoppingAHubThatIsNoLongerTheRunningOneLeavesTheNewerOne) {
  auto first = make();
  run(first->start());
  QTemporaryDir other;
  LanHub::Settings s;
  s.room.wsPort = 0;
  s.room.listenAddress = QHostAddress::LocalHost;
  s.room.beaconTargets = QStringList{};
  LanHub second("Kebab Co", QString("b1"), kKey, other.filePath("room"), nullptr, nullptr, nullptr, {}, cloud, clock,
                &registry, s);
  run(second.start());
  EXPECT_EQ(registry.runningHub(), &second);
  run(first->stop());
  EXPECT_EQ(registry.runningHub(), &second);
  run(second.stop());
  EXPECT_EQ(registry.runningHub(), nullptr);
}

TEST_F(HubTest, APortInUseFailsTheStartAfterTheOutboxHasStarted) {
  QTcpServer taken;
  ASSERT_TRUE(taken.listen(QHostAddress::LocalHost, 0));
  auto hub = make(nullptr, {}, taken.serverPort());
  EXPECT_THROW(run(hub->start()), std::exception);
  EXPECT_EQ(hub->room(), nullptr);
  ASSERT_NE(hub->outbox(), nullptr);
  EXPECT_TRUE(hub->outbox()->running());
  EXPECT_EQ(registry.runningHub(), nullptr);
  run(hub->stop());
}

TEST(LanAddress, IsNeitherLoopbackNorLinkLocal) {
  const auto address = LanHub::lanAddress();
  if (!address) GTEST_SKIP() << "this machine has no LAN address";
  const QHostAddress a(*address);
  EXPECT_FALSE(a.isLoopback());
  EXPECT_FALSE(a.isLinkLocal());
  EXPECT_EQ(a.protocol(), QAbstractSocket::IPv4Protocol);
}

}  // namespace

// A till stopped between the hub taking its order and striking it off its own queue hands it over again once it
// is back: the hub answers with the number it gave it, and neither prints it, journals it nor sends it on again.
TEST_F(HubTest, AnOrderHandedOverAgainByARestartedTillGetsItsNumberAndNothingElse) {
  FakeTcpPrinter kitchen;
  auto hub = make(nullptr, {{kitchen.host(), kitchen.port(), {"kitchen"}}});
  run(hub->start());
  const Json items{{"items", Json::array({{{"name", "Chips"}}})}};
  {
    HubTestClient till(hub->port());
    ASSERT_TRUE(till.join(kKey, "b1", "Till 2"));
    till.sendJson(orderMessage("o1", items));
    auto ack = till.waitFor("ack");
    ASSERT_TRUE(ack);
    EXPECT_EQ((*ack)["callout"], "100");
    ASSERT_TRUE(kitchen.waitForFinished(1));
  }  // the till is gone without a word
  HubTestClient back(hub->port());
  ASSERT_TRUE(back.join(kKey, "b1", "Till 2"));
  back.sendJson(orderMessage("o1", items));
  auto again = back.waitFor("ack");
  ASSERT_TRUE(again);
  EXPECT_EQ(again->dump(), R"({"type":"ack","clientOrderId":"o1","callout":"100","again":true})");
  // The next order shows what the repeat left behind: its own number, its own one ticket.
  back.sendJson(orderMessage("o2", items));
  auto next = back.waitFor("ack", 3000, [](const Json& m) { return m["clientOrderId"] == "o2"; });
  ASSERT_TRUE(next);
  EXPECT_EQ((*next)["callout"], "101");
  ASSERT_TRUE(kitchen.waitForFinished(2));
  ASSERT_TRUE(waitUntil([&] { return cloud.calls.size() >= 2; }, 1000));
  EXPECT_EQ(kitchen.jobs().size(), 2);
  EXPECT_TRUE(kitchen.jobs().value(0).contains("    #100    "));
  EXPECT_TRUE(kitchen.jobs().value(1).contains("    #101    "));
  EXPECT_EQ(hooked, QStringList({"o1 from Till 2", "o2 from Till 2"}));
  EXPECT_EQ(std::count(cloud.calls.begin(), cloud.calls.end(), "order o1"), 1);
  EXPECT_EQ(hub->room()->orders().size(), 2u);
  run(hub->stop());
}

// A till killed between its hub journalling an order and its own queue of that order reaching its disk has lost
// the order everywhere but in the hub's journal: the hub's next start hands it on again, once, even though its
// ticket was printed. An order whose owner said it keeps it is not handed on again.
TEST_F(HubTest, AnOrderItsOwnerDidNotSayItKeptIsHandedOnAgainOnTheNextStartAndOnlyThen) {
  const Json items{{"items", Json::array({{{"name", "Chips"}}})}};
  auto hub = make();
  holder = hub.get();
  run(hub->start());
  HubTestClient till(hub->port());
  ASSERT_TRUE(till.join(kKey, "b1", "Till 2"));
  till.sendJson(orderMessage("kept", items));
  ASSERT_TRUE(till.waitFor("ack"));
  holder = nullptr;  // the owner is killed before it keeps the next one
  till.sendJson(orderMessage("lost", items));
  ASSERT_TRUE(till.waitFor("ack", 3000, [](const Json& m) { return m["clientOrderId"] == "lost"; }));
  EXPECT_EQ(hooked, QStringList({"kept from Till 2", "lost from Till 2"}));
  run(hub->stop());
  hub.reset();

  hooked.clear();
  auto again = make();
  holder = again.get();
  run(again->start());
  EXPECT_EQ(hooked, QStringList({"lost from Till 2"}));
  EXPECT_TRUE(logged("order lost was taken before the hub stopped and this till may not have kept it"));
  // Nothing new was journalled for it: the room's day is as before, under its first number.
  ASSERT_EQ(again->orders().size(), 2u);
  EXPECT_EQ(jr::textOr(again->orders()[1], {"callout"}), "101");
  run(again->stop());
  again.reset();

  hooked.clear();
  auto third = make();
  holder = third.get();
  run(third->start());
  EXPECT_TRUE(hooked.isEmpty());
  run(third->stop());
}
