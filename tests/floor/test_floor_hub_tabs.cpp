// A table paid in part and closed still owing on a till whose floor is the shop hub's room (a real hub on
// 127.0.0.1): the payments the bill and the close screen list, and the floor once the table has gone. Then the
// money of a table as two tills of the shop share it through that hub: what a close or a table let go leaves
// paid and owed in the hub's day, and a part payment taken on the till that did not seat the table.

#include "floor_flow.h"

#include "support/headless_tables_till.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cmath>

using namespace tavrin;
using namespace tavrin::test;
using namespace tavrin::floorplan;

namespace {

class FloorOnTheHub : public FloorFlow {
 protected:
  void SetUp() override {
    ASSERT_TRUE(startOnTheHub());
    cloudTakesTableWrites();
    tables->setStaff(QStringLiteral("Ann"));
  }
  // Table 5 with a round of 30.00 sent, taken, and in the hub's room.
  TableTab seatFive() {
    const TableTab five = await(tables->openTable("5"));
    sendRound(five, {line(menuItem("m1", "Steak", 30))});
    EXPECT_TRUE(waitUntil([&] {
      return tables->hubIsSource() && !tables->hasUnsentRounds() && tabAt("5") && tabAt("5")->total > 0;
    }));
    return tabAt("5").value_or(five);
  }
};

}  // namespace

TEST_F(FloorOnTheHub, APartPaymentIsListedOnceOnTheTabTheBillAndTheCloseScreen) {
  const TableTab five = seatFive();
  pages.pay = [](const checkout::CheckoutInputs&) {
    checkout::CheckoutResult r;
    r.method = "card";
    r.orderType = "eatin";
    r.partial = true;
    r.partAmount = 10;
    return std::optional<checkout::CheckoutResult>(r);
  };
  auto state = bill(five.id);
  await(state->closeNow(std::nullopt, 0, 0));
  ASSERT_TRUE(errors.isEmpty()) << errors.join("; ").toStdString();
  // The room has heard the payment once the floor shows it.
  ASSERT_TRUE(waitUntil([&] { return tabAt("5") && tabAt("5")->paidAmount > 9.99; }));
  ASSERT_TRUE(tables->hubIsSource());
  EXPECT_EQ(tabAt("5")->payments.size(), 1) << "the tab the floor shows";

  auto again = bill(five.id);
  ASSERT_TRUE(again->loaded());
  EXPECT_EQ(again->payments().value("rows").toList().size(), 1) << "the bill's payments recorded";
  TableCloseScreenState screen(services(), *tabAt("5"));
  hear(&screen);
  await(screen.loadLedger());
  EXPECT_EQ(screen.docket().size(), 1) << "the close screen's docket";
}

TEST_F(FloorOnTheHub, ATableClosedStillOwingGoesFromTheRoomAndEveryFloor) {
  const TableTab five = seatFive();
  ASSERT_FALSE(link->hubCapabilities().contains("forceClose")) << "this hub closes a table still owing through the records";
  TableCloseScreenState screen(services(), five);
  hear(&screen);
  await(screen.loadLedger());
  asker.answer("reason", QStringLiteral("Walked out"));
  await(screen.closeNow());
  EXPECT_TRUE(asker.script.empty());
  EXPECT_TRUE(waitUntil([&] {
    for (const Json& t : hub->roomTabs())
      if (jr::textOr(t, {"tableNumber"}) == "5") return false;
    return true;
  })) << "the hub's room let the table go";
  EXPECT_FALSE(tabAt("5").has_value()) << "the till's floor no longer shows it owing";
  bool logged = false;
  for (const LogLine& e : log().lines())
    if (e.message.contains("— Walked out, allowed by Ann")) logged = true;
  EXPECT_TRUE(logged);
}

// A party that walked out: its table let go with nothing paid. The next party at the same number owes only what it
// orders itself, and the walked-out order still stands unpaid in the hub's day — nothing was taken for it.
TEST_F(FloorOnTheHub, ATableLetGoUnpaidLeavesItsOrdersOffTheNextSittingThere) {
  const TableTab five = seatFive();
  QString first;
  for (const Json& o : hub->orders())
    if (jr::textOr(o, {"tableNumber"}) == "5") first = jr::textOr(o, {"clientOrderId"});
  ASSERT_FALSE(first.isEmpty());
  TableCloseScreenState screen(services(), five);
  hear(&screen);
  await(screen.loadLedger());
  asker.answer("reason", QStringLiteral("Walked out"));
  await(screen.closeNow());
  ASSERT_TRUE(waitUntil([&] {
    for (const Json& t : hub->roomTabs())
      if (jr::textOr(t, {"tableNumber"}) == "5") return false;
    return !tabAt("5");
  }));

  clock.advance(1000);  // the next party sits down straight after, on a tab of its own at the records
  cloud.respond("POST", "/api/device/tables", ScriptedResponse::json({{"_id", "0123456789abcdef01234568"}}, 201));
  const TableTab again = await(tables->openTable("5"));
  sendRound(again, {line(menuItem("m2", "Soup", 12))});
  // 12.00 of soup with the till's 10 % service: 13.20, not the 46.20 the walked-out steak would add.
  const bool onlyTheSoup = waitUntil([&] {
    const std::optional<TableTab> now = tabAt("5");
    return hub->orders().size() == 2 && now && std::abs(now->total - 13.2) < 0.005;
  });
  EXPECT_TRUE(onlyTheSoup) << "the new sitting owes " << (tabAt("5") ? tabAt("5")->total : -1);
  for (const Json& o : hub->orders())
    if (jr::textOr(o, {"clientOrderId"}) == first) {
      EXPECT_EQ(jr::textOr(o, {"paymentStatus"}), "unpaid") << "nothing was taken for the walked-out order";
    }
}

namespace {

// Till A is the bench's store; till B is a second till of the shop on a data folder of its own, paired with the
// same records and linked to the same hub.
class TwoTillsOnTheHub : public FloorOnTheHub {
 protected:
  void SetUp() override {
    FloorOnTheHub::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(otherDir.isValid());
    other = std::make_unique<HeadlessTablesTill>(otherDir.path(), clock, cloud.baseUrl());
    other->channels.setHandler(QStringLiteral("tavrin/printer"), [](const QString& method, const QVariant&) {
      if (method == QLatin1String("printBytes")) return MethodResult::success(QVariantMap{{"ok", true}});
      return MethodResult::success();
    });
    await(loadPaired(other->session));
    ASSERT_TRUE(other->session.isPaired());
    other->registry.deviceId = other->session.deviceId();
    otherLinkRegistry.deviceId = QStringLiteral("dev-3");
    otherLink = std::make_unique<lan::MasterClient>(Json{{"name", "Bar till"}, {"role", "pos"}, {"station", ""}},
                                                    nullptr, nullptr, other->log, clock, otherLinkRegistry, nullptr,
                                                    nullptr, tablesOptions.hubTimings);
    otherLink->setBranch(kTablesKey, "crown");
    await(otherLink->start(QString("ws://127.0.0.1:%1").arg(hub->port()), std::nullopt, false));
    ASSERT_TRUE(waitUntil([&] { return otherLink->greeted(); }));
    b = std::make_unique<TablesState>(other->services(), [this] { return otherLink.get(); }, tablesOptions);
    b->setStaff(QStringLiteral("Bo"));
    ASSERT_TRUE(waitUntil([&] { return b->loaded() && b->lanUp(); }))
        << "loaded " << b->loaded() << ", link " << b->lanUp() << ", room " << b->hubIsSource();
  }
  void TearDown() override {
    b.reset();
    otherLink.reset();
    other.reset();
  }

  std::optional<TableTab> tabOnB(const QString& number) {
    for (const TableTab& t : b->tabs())
      if (t.tableNumber == number) return t;
    return std::nullopt;
  }
  // The hub's orders of a table, in the order it took them.
  std::vector<Json> hubOrdersOf(const QString& number) {
    std::vector<Json> out;
    for (const Json& o : hub->orders())
      if (jr::textOr(o, {"tableNumber"}) == number) out.push_back(o);
    return out;
  }
  std::vector<Json> roomTabsOf(const QString& number) {
    std::vector<Json> out;
    for (const Json& t : hub->roomTabs())
      if (jr::textOr(t, {"tableNumber"}) == number) out.push_back(t);
    return out;
  }
  // Table 5 seated on till A, its one order taken by the hub, its round in the room and the table on till B's floor;
  // the order's client id.
  QString seatFiveInTheRoom() {
    seatFive();
    const bool heard = waitUntil([&] {
      const std::vector<Json> room = roomTabsOf("5");
      const Json* rounds = room.size() == 1 ? jr::field(room[0], "rounds") : nullptr;
      return hubOrdersOf("5").size() == 1 && rounds && rounds->is_array() && rounds->size() == 1 && tabOnB("5") &&
             tabOnB("5")->total > 0;
    });
    if (!heard) {
      ADD_FAILURE() << "table 5 did not reach the room and till B";
      return {};
    }
    return jr::textOr(hubOrdersOf("5")[0], {"clientOrderId"});
  }
  // The next party sits at the table on till B straight after, with 12.00 of soup: with the 10 % service it owes
  // 13.20 and nothing of the sitting before.
  void nextPartyOnBOwesOnlyItsSoup(const QString& table = QStringLiteral("5")) {
    ASSERT_TRUE(waitUntil([&] { return roomTabsOf(table).empty() && !tabOnB(table); })) << "the room let the table go";
    clock.advance(1000);
    const std::size_t before = hub->orders().size();
    const TableTab again = await(b->openTable(table));
    await(b->sendRound(again, {line(menuItem("m2", "Soup", 12))}, std::nullopt));
    const bool onlyTheSoup = waitUntil([&] {
      const std::optional<TableTab> now = tabOnB(table);
      return hub->orders().size() == before + 1 && now && std::abs(now->total - 13.2) < 0.005;
    });
    EXPECT_TRUE(onlyTheSoup) << "the next party owes " << (tabOnB(table) ? tabOnB(table)->total : -1);
  }

  QTemporaryDir otherDir;
  std::unique_ptr<HeadlessTablesTill> other;
  lan::LanRegistry otherLinkRegistry;
  std::unique_ptr<lan::MasterClient> otherLink;
  std::unique_ptr<TablesState> b;
};

}  // namespace

// Paid in full at the bill and closed by cash: the hub marks the sitting's order paid at once, and the other till
// does not count it for the next party.
TEST_F(TwoTillsOnTheHub, ATablePaidInFullHasItsOrdersPaidAtTheHubAtOnce) {
  const QString first = seatFiveInTheRoom();
  ASSERT_FALSE(first.isEmpty());
  pages.pay = [](const checkout::CheckoutInputs&) { return std::optional<checkout::CheckoutResult>(cash(40)); };
  auto state = bill(tabAt("5")->id);
  await(state->closeNow(std::nullopt, 0, 0));
  ASSERT_TRUE(errors.isEmpty()) << errors.join("; ").toStdString();
  const bool paid = waitUntil([&] {
    for (const Json& o : hub->orders())
      if (jr::textOr(o, {"clientOrderId"}) == first) return jr::textOr(o, {"paymentStatus"}) == "paid";
    return false;
  });
  EXPECT_TRUE(paid) << "the hub holds the paid table's order as paid";
  nextPartyOnBOwesOnlyItsSoup();
}

// A table paid in part on till A and let go on till B: what was paid pays the sitting's orders off in the order
// they were sent, the rest stays owed (unpaid in the day, let go) and off the next party's bill.
TEST_F(TwoTillsOnTheHub, ATablePaidInPartThenLetGoLeavesOnlyWhatWasPaidPaid) {
  struct Case {
    const char* table;
    QList<std::pair<QString, double>> rounds;  // one round of one dish each
    double part;
    QStringList expected;  // each order at the hub, in the order sent: "paid", or "owed" (let go unpaid)
  };
  const Case cases[] = {
      {"5", {{"Steak", 30}}, 10, {"owed"}},
      {"6", {{"Steak", 30}, {"Soup", 8}}, 30, {"paid", "owed"}},
  };
  int dish = 10;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.table);
    const QString table = QString::fromLatin1(c.table);
    const TableTab opened = await(tables->openTable(table));
    for (const auto& [name, price] : c.rounds) {
      const std::optional<TableTab> now = tabAt(table);
      sendRound(now.value_or(opened), {line(menuItem(QStringLiteral("m%1").arg(++dish), name, price))});
    }
    ASSERT_TRUE(waitUntil([&] {
      const std::vector<Json> room = roomTabsOf(table);
      const Json* rounds = room.empty() ? nullptr : jr::field(room[0], "rounds");
      return hubOrdersOf(table).size() == std::size_t(c.rounds.size()) && rounds && rounds->is_array() &&
             rounds->size() == std::size_t(c.rounds.size()) && tabAt(table) && tabOnB(table);
    }));
    QStringList sitting;
    for (const Json& o : hubOrdersOf(table)) sitting << jr::textOr(o, {"clientOrderId"});

    pages.pay = [&](const checkout::CheckoutInputs&) { return std::optional<checkout::CheckoutResult>(part(c.part)); };
    auto state = bill(tabAt(table)->id);
    await(state->closeNow(std::nullopt, 0, 0));
    ASSERT_TRUE(errors.isEmpty()) << errors.join("; ").toStdString();
    ASSERT_TRUE(waitUntil([&] {
      const std::optional<TableTab> seen = tabOnB(table);
      return seen && std::abs(seen->paidAmount - c.part) < 0.005;
    })) << "till B sees what was paid";

    await(b->forceCloseTable(*tabOnB(table), QStringLiteral("Bo"), QStringLiteral("Walked out")));
    auto states = [&] {
      QStringList out;
      for (const QString& cid : sitting)
        for (const Json& o : hub->orders())
          if (jr::textOr(o, {"clientOrderId"}) == cid)
            out << (jr::textOr(o, {"paymentStatus"}) == "paid" ? QStringLiteral("paid")
                    : o.contains("tabClosed")                  ? QStringLiteral("owed")
                                                               : QStringLiteral("open"));
      return out;
    };
    waitUntil([&] { return !states().contains("open"); });
    EXPECT_EQ(states().join(", ").toStdString(), c.expected.join(", ").toStdString());
    nextPartyOnBOwesOnlyItsSoup(table);
  }
}

// A part payment taken on till B, which holds table 5 only through the room: the hub keeps one entry for the table,
// with till A's rounds and the money paid.
TEST_F(TwoTillsOnTheHub, APartPaymentOnATableOnlyTheRoomHoldsKeepsOneRoomEntry) {
  const QString round = seatFiveInTheRoom();
  ASSERT_FALSE(round.isEmpty());
  ASSERT_TRUE(b->localTabs().empty()) << "till B holds no document of its own";

  await(b->payPartial(*tabOnB("5"), "card", std::nullopt, 10, 0.1));
  ASSERT_TRUE(waitUntil([&] {
    for (const Json& t : roomTabsOf("5"))
      if (std::abs(jr::numberOr(t, {"paidAmount"}, 0) - 10) < 0.005) return true;
    return false;
  })) << "the room heard the payment";
  const std::vector<Json> entries = roomTabsOf("5");
  ASSERT_EQ(entries.size(), 1u) << "one entry for table 5";
  QStringList rounds;
  if (const Json* rs = jr::field(entries[0], "rounds"); rs && rs->is_array())
    for (const Json& r : *rs) rounds << jr::textOr(r, {"clientOrderId"});
  EXPECT_EQ(rounds, QStringList{round}) << "the room's rounds are kept";
  // Both floors show the one table with the money paid on it.
  ASSERT_TRUE(waitUntil([&] { return tabAt("5") && std::abs(tabAt("5")->paidAmount - 10) < 0.005; }));
  int fives = 0;
  for (const TableTab& t : tables->tabs()) fives += t.tableNumber == "5";
  EXPECT_EQ(fives, 1) << "till A's floor";
  fives = 0;
  for (const TableTab& t : b->tabs()) fives += t.tableNumber == "5";
  EXPECT_EQ(fives, 1) << "till B's floor";
}
