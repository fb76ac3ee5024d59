// A table paid in part and closed still owing on a till whose floor is the shop hub's room (a real hub on
// 127.0.0.1): the payments the bill and the close screen list, and the floor once the table has gone.

#include "floor_env.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace tavrin;
using namespace tavrin::test;
using namespace tavrin::floorplan;

namespace {

class FloorOnTheHub : public FloorTest {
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
    EXPECT_TRUE(waitUntil([&] { return tables->hubIsSource() && tabAt("5") && tabAt("5")->total > 0; }));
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
