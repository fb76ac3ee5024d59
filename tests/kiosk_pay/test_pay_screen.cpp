// The kiosk's pay screen against a fake device API and card machine on 127.0.0.1, its intervals shortened: the
// refusals and the second try, a cancelled sale's return, the limit, a sale the machine cannot confirm, an approved
// sale whose order post fails or is taken without a number, a voucher between tries, the paid-elsewhere finish
// matched by the held sale, one finish only, and what closing keeps.

#include "pay_bench.h"

using namespace tavrin;
using namespace tavrin::test;

namespace {

class PayScreenTest : public PayBench {};

TEST_F(PayScreenTest, ARefusalOffersOneMoreTryThenTheCounter) {
  startWithBasket();
  machine(declined());
  PayScreenState& p = openPay();
  ASSERT_TRUE(waitUntil([&] { return p.messageKey() == QLatin1String("pay_refused_try_another"); }));
  EXPECT_TRUE(p.canTryAgain());
  EXPECT_FALSE(p.saleRunning());
  p.tryAgain();
  ASSERT_TRUE(waitUntil([&] { return p.messageKey() == QLatin1String("pay_refused_go_counter"); }));
  EXPECT_FALSE(p.canTryAgain());
  p.tryAgain();  // a third try is not offered and not taken
  ASSERT_TRUE(idle());
  EXPECT_EQ(sales(), 2);
  // The basket and the held sale are kept for the counter.
  EXPECT_EQ(state->cartCount(), 1);
  EXPECT_TRUE(storedHeld());
  EXPECT_TRUE(finished->isEmpty());
  EXPECT_TRUE(postedOrders().isEmpty());
}

TEST_F(PayScreenTest, TheStatusIsAskedOneRequestAtATimeAndUnknownWordsWait) {
  startWithBasket();
  cloud.respond("POST", "/api/device/terminal/sale", ScriptedResponse::json({{"at", "s-1"}}, 202));
  cloud.queue("GET", "/api/device/terminal/status", ScriptedResponse::json(running("NO_SUCH_WORD")).delay(300));
  cloud.respond("GET", "/api/device/terminal/status", ScriptedResponse::json(running("PIN_ENTRY")));
  PayScreenState& p = openPay();
  ASSERT_TRUE(waitUntil([&] { return p.showing() == QLatin1String("NO_SUCH_WORD"); }));
  // Many ticks passed while the first answer was on its way; none of them asked again.
  EXPECT_EQ(requests("GET", "/api/device/terminal/status"), 1);
  EXPECT_EQ(p.statusKey(), QStringLiteral("pay_waiting"));
  ASSERT_TRUE(waitUntil([&] { return p.statusKey() == QLatin1String("pay_pin"); }));
}

TEST_F(PayScreenTest, ACancelledSaleReturnsToTheOrderScreenUnlessTriedAgain) {
  startWithBasket();
  machine({{"finished", true}, {"ok", false}, {"result", "CANCELLED"}});
  PayScreenState& p = openPay(240000, 50);
  ASSERT_TRUE(waitUntil([&] { return leave->size() == 1; }));
  EXPECT_EQ(p.messageKey(), QStringLiteral("pay_cancelled_nothing"));
  ASSERT_TRUE(waitUntil([&] { return requests("POST", "/api/device/terminal/cancel") == 1; }));
  EXPECT_EQ(state->cartCount(), 1);
  pay.reset();
  slips.clear();

  // Trying again within the wait keeps the screen: the new sale's limit takes the wait's place.
  state->add(menu[0], 1, {});
  await(state->holdSaleForPayment(QStringLiteral("Sam"), state->payable()));
  cloud.clearScripts();
  cloud.respond("POST", "/api/device/terminal/cancel", ScriptedResponse::json({{"ok", true}}));
  machine({{"finished", true}, {"ok", false}, {"result", "CANCELLED"}});
  PayScreenState& again = openPay(240000, 300);
  ASSERT_TRUE(waitUntil([&] { return again.messageKey() == QLatin1String("pay_cancelled_nothing"); }));
  cloud.respond("GET", "/api/device/terminal/status", ScriptedResponse::json(running()));
  again.tryAgain();
  ASSERT_TRUE(waitUntil([&] { return again.saleRunning(); }));
  // Well past the 300 ms wait by the machine's own count of polls, the screen is still there.
  const int polls = requests("GET", "/api/device/terminal/status");
  ASSERT_TRUE(waitUntil([&] { return requests("GET", "/api/device/terminal/status") >= polls + 30; }, 10000));
  EXPECT_TRUE(leave->isEmpty());
  EXPECT_TRUE(again.limitArmed());
}

TEST_F(PayScreenTest, NoAnswerWithinTheLimitCancelsAndGoesToTheFirstPage) {
  startWithBasket();
  machine(running());
  PayScreenState& p = openPay(150);
  ASSERT_TRUE(waitUntil([&] { return firstPage->size() == 1; }));
  ASSERT_TRUE(waitUntil([&] { return requests("POST", "/api/device/terminal/cancel") == 1; }));
  EXPECT_EQ(cloud.requestsTo("POST", "/api/device/terminal/cancel").at(0).json()["at"], "s-1");
  EXPECT_FALSE(p.done());
  EXPECT_TRUE(finished->isEmpty());
}

// A customer sent on while the machine is still taking the sale (a slow answer to the start): the sale, once it has
// started, is cancelled at the machine rather than left waiting there for the next customer's card.
class PaySentOnWhileStarting : public PayBench, public ::testing::WithParamInterface<bool> {};

TEST_P(PaySentOnWhileStarting, TheSaleIsCancelledOnceItStarts) {
  const bool byLimit = GetParam();
  startWithBasket();
  cloud.respond("POST", "/api/device/terminal/sale", ScriptedResponse::json({{"at", "s-9"}}, 202).delay(1500));
  cloud.respond("GET", "/api/device/terminal/status", ScriptedResponse::json(running()));
  PayScreenState& p = openPay(byLimit ? 50 : 240000);
  ASSERT_TRUE(waitUntil([&] { return sales() == 1; }));
  if (byLimit)
    ASSERT_TRUE(waitUntil([&] { return firstPage->size() == 1; }));
  else
    p.back();
  ASSERT_TRUE(waitUntil([&] { return requests("POST", "/api/device/terminal/cancel") == 1; }));
  EXPECT_EQ(cloud.requestsTo("POST", "/api/device/terminal/cancel").at(0).json()["at"], "s-9");
  EXPECT_FALSE(p.saleRunning());
  EXPECT_TRUE(finished->isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Pay, PaySentOnWhileStarting, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "ByTheTimeLimit" : "ByBack"; });

TEST_F(PayScreenTest, ASaleTheMachineCannotConfirmGoesToTheCounterMarkedSo) {
  startWithBasket();
  machine({{"finished", true}, {"ok", false}, {"result", "TIMED_OUT"}});
  PayScreenState& p = openPay();
  ASSERT_TRUE(waitUntil([&] { return finished->size() == 1; }));
  EXPECT_EQ(p.messageKey(), QStringLiteral("pay_unconfirmed"));
  const QVariantMap done = doneArgs();
  EXPECT_TRUE(done.value("cardUnconfirmed").toBool());
  EXPECT_FALSE(done.value("paid").toBool());
  EXPECT_EQ(done.value("number").toString(), QStringLiteral("0042"));
  EXPECT_DOUBLE_EQ(done.value("amount").toDouble(), 6.5);
  ASSERT_EQ(slips.size(), 1);
  EXPECT_TRUE(slips[0].always);
  EXPECT_TRUE(slipTexts(slips[0].order).contains(QStringLiteral("CARD PAYMENT NOT CONFIRMED")));
  // The order went to the kitchen as owed, with the card attempt noted.
  ASSERT_EQ(postedOrders().size(), 1);
  EXPECT_EQ(postedOrders()[0]["paymentMethod"], "pay_at_counter");
  EXPECT_EQ(postedOrders()[0]["cardUnconfirmed"]["ref"], "s-1");
  EXPECT_EQ(state->cartCount(), 0);
}

TEST_F(PayScreenTest, AnApprovedSaleWhoseOrderCannotBeSentIsQueuedWithALocalNumberAndPrinted) {
  startWithBasket();
  cloud.respond("POST", "/api/device/orders", ScriptedResponse::json({{"message", "down"}}, 503));
  machine(approved());
  openPay();
  ASSERT_TRUE(waitUntil([&] { return finished->size() == 1; }, 10000));
  const QVariantMap done = doneArgs();
  EXPECT_TRUE(done.value("number").toString().startsWith(QLatin1Char('K'))) << done.value("number").toString().toStdString();
  EXPECT_TRUE(done.value("offline").toBool());
  EXPECT_TRUE(done.value("paid").toBool());
  EXPECT_EQ(done.value("cardReceipt").toStringList(), (QStringList{"VISA", "APPROVED"}));
  ASSERT_EQ(slips.size(), 1);
  EXPECT_TRUE(slips[0].always);
  EXPECT_TRUE(slips[0].order.paid);
  EXPECT_EQ(slips[0].order.callout, done.value("number").toString());
  // The paid sale waits in the queue with its card reference.
  const Json queue = storedQueue();
  ASSERT_EQ(queue.size(), 1u);
  EXPECT_EQ(queue[0]["cardRef"], "AUTH1");
  EXPECT_EQ(state->cartCount(), 0);
}

TEST_F(PayScreenTest, AnApprovedSaleTakenWithoutANumberIsCalledByALocalOneAndNotSentAgain) {
  startWithBasket();
  cloud.respond("POST", "/api/device/orders", ScriptedResponse::json({{"order", {{"_id", "o-9"}}}}, 201));
  machine(approved());
  openPay();
  ASSERT_TRUE(waitUntil([&] { return finished->size() == 1; }, 10000));
  ASSERT_TRUE(idle());
  EXPECT_TRUE(doneArgs().value("number").toString().startsWith(QLatin1Char('K')));
  EXPECT_EQ(postedOrders().size(), 1);
  EXPECT_EQ(storedQueue().size(), 0u);
  EXPECT_FALSE(logged(QStringLiteral("A PAID SALE HAS NO ORDER")));
  EXPECT_EQ(slips.size(), 1);
}

TEST_F(PayScreenTest, ASlowLoyaltyStampDoesNotHoldTheCustomerUp) {
  startWithBasket();
  cloud.respond("POST", "/api/device/loyalty/card",
                ScriptedResponse::json({{"member", {{"name", "Ann"}, {"currentStamps", 3}, {"target", 10}}}}));
  ASSERT_TRUE(await(state->discounts().applyLoyaltyCard(QStringLiteral("0123456789abcdef01234567"))));
  cloud.respond("POST", "/api/device/loyalty/earn", ScriptedResponse::json({{"ok", true}}).delay(3000));
  machine(approved());
  PayScreenState& p = openPay();
  p.setProperty("stampWaitMs", 50);
  ASSERT_TRUE(waitUntil([&] { return finished->size() == 1; }));
  // The stamp is still on its way when the done screen is asked for, and it carries on by itself.
  EXPECT_EQ(requests("POST", "/api/device/loyalty/earn"), 1);
  EXPECT_GT(http.network().underWay(), 0);
  EXPECT_EQ(cloud.requestsTo("POST", "/api/device/loyalty/earn").at(0).json()["amount"], 6.5);
  EXPECT_EQ(slips.size(), 1);
}

TEST_F(PayScreenTest, AVoucherAfterARefusalLowersTheNextTryAndTheHeldSaleFirst) {
  startWithBasket();
  machine(declined());
  PayScreenState& p = openPay();
  ASSERT_TRUE(waitUntil([&] { return p.messageKey() == QLatin1String("pay_refused_try_another"); }));
  EXPECT_EQ(p.discountKind(), QStringLiteral("button"));
  cloud.respond("POST", "/api/device/voucher/check", ScriptedResponse::json({{"ok", true}, {"code", "AB12CD"}, {"amount", 2}}));
  ASSERT_TRUE(await(state->discounts().applyVoucher(QStringLiteral("AB12CD"))));
  EXPECT_EQ(p.discountKind(), QStringLiteral("voucher"));
  EXPECT_DOUBLE_EQ(p.due(), 4.5);
  cloud.clearScripts();
  cloud.respond("POST", "/api/device/orders",
                ScriptedResponse::json({{"order", {{"orderNumber", "CROW-0042"}, {"_id", "o-1"}}}}, 201));
  cloud.respond("POST", "/api/device/loyalty/earn", ScriptedResponse::json({{"ok", true}}));
  // The held sale says £4.50 by the time the machine is asked for it.
  std::optional<double> heldWhenAsked;
  cloud.setResponder([&](const RecordedRequest& r) -> std::optional<ScriptedResponse> {
    if (r.method == "POST" && r.path == "/api/device/terminal/sale") {
      if (const std::optional<Json> held = storedHeld()) heldWhenAsked = jr::numberLoose(*held, {"total"});
      return ScriptedResponse::json({{"at", "s-2"}}, 202);
    }
    if (r.method == "GET" && r.path == "/api/device/terminal/status") return ScriptedResponse::json(approved());
    return std::nullopt;
  });
  p.tryAgain();
  ASSERT_TRUE(waitUntil([&] { return finished->size() == 1; }, 10000));
  EXPECT_EQ(heldWhenAsked, 4.5);
  EXPECT_EQ(cloud.requestsTo("POST", "/api/device/terminal/sale").last().json()["amount"], 4.5);
  // The order, the stamp and the done screen carry the same discounted amount.
  EXPECT_EQ(postedOrders().last()["payment"]["amount"], 4.5);
  EXPECT_DOUBLE_EQ(doneArgs().value("amount").toDouble(), 4.5);
  EXPECT_EQ(doneArgs().value("number").toString(), QStringLiteral("0042"));
}

TEST_F(PayScreenTest, ClosingKeepsTheHeldSaleOfARunningSaleAndDropsAnUnpaidOneOtherwise) {
  startWithBasket();
  machine(running());
  openPay();
  ASSERT_TRUE(waitUntil([&] { return pay->saleRunning(); }));
  pay->close();
  ASSERT_TRUE(idle());
  EXPECT_TRUE(storedHeld());
  EXPECT_EQ(state->cardSale().payScreensOpen(), 0);
  pay.reset();

  cloud.clearScripts();
  machine(declined());
  openPay();
  ASSERT_TRUE(waitUntil([&] { return pay->messageKey() == QLatin1String("pay_refused_try_another"); }));
  pay.reset();  // the screen goes (its destructor closes it)
  ASSERT_TRUE(waitUntil([&] { return !storedHeld(); }));
  EXPECT_EQ(state->cartCount(), 1);
}

TEST_F(PayScreenTest, PaidElsewhereEndsTheSaleWhoseHeldOrderItIsOnce) {
  startWithBasket();
  machine(running());
  PayScreenState& p = openPay();
  ASSERT_TRUE(waitUntil([&] { return p.saleRunning(); }));
  const QString cid = jr::textOr(*jr::map(*state->heldSale(), {"payload"}), {"clientOrderId"});
  ASSERT_FALSE(cid.isEmpty());
  // Events that name another order, or none, end nothing.
  const std::pair<const char*, QString> others[] = {{"", QString()}, {"o-77", QStringLiteral("kiosk-other")}, {"", QStringLiteral("x")}};
  for (const auto& [id, other] : others) state->orderPaid(QString::fromLatin1(id), other);
  EXPECT_FALSE(p.done());
  state->orderPaid(QString(), cid);
  ASSERT_TRUE(waitUntil([&] { return finished->size() == 1; }));
  EXPECT_TRUE(doneArgs().value("paid").toBool());
  EXPECT_FALSE(doneArgs().value("offline").toBool());
  state->orderPaid(QString(), cid);  // a second event does nothing
  ASSERT_TRUE(idle());
  EXPECT_EQ(finished->size(), 1);
  EXPECT_EQ(slips.size(), 1);
  EXPECT_TRUE(slips[0].order.paid);
  // No order of its own, and the held sale is not left for the next start to send again.
  EXPECT_TRUE(postedOrders().isEmpty());
  EXPECT_FALSE(storedHeld());
  EXPECT_EQ(state->cartCount(), 0);
}

TEST_F(PayScreenTest, OneFinishOnlyWhenAnApprovalAndAPaidEventMeet) {
  startWithBasket();
  cloud.respond("POST", "/api/device/terminal/sale", ScriptedResponse::json({{"at", "s-1"}}, 202));
  cloud.respond("GET", "/api/device/terminal/status", ScriptedResponse::json(approved()));
  cloud.respond("POST", "/api/device/orders",
                ScriptedResponse::json({{"order", {{"orderNumber", "CROW-0042"}, {"_id", "o-1"}}}}, 201).delay(200));
  PayScreenState& p = openPay();
  ASSERT_TRUE(waitUntil([&] { return p.done(); }));
  const QString cid = jr::textOr(*jr::map(*state->heldSale(), {"payload"}), {"clientOrderId"});
  state->orderPaid(QString(), cid);  // arrives while the approved order is being sent
  ASSERT_TRUE(waitUntil([&] { return finished->size() == 1; }));
  ASSERT_TRUE(idle());
  EXPECT_EQ(finished->size(), 1);
  EXPECT_EQ(postedOrders().size(), 1);
  EXPECT_EQ(slips.size(), 1);
  EXPECT_EQ(sales(), 1);
  EXPECT_EQ(doneArgs().value("number").toString(), QStringLiteral("0042"));
}

TEST_F(PayScreenTest, AnAnswerAfterTheScreenHasGoneChangesOnlyTheState) {
  startWithBasket();
  cloud.respond("POST", "/api/device/terminal/sale", ScriptedResponse::json({{"at", "s-1"}}, 202));
  cloud.respond("GET", "/api/device/terminal/status", ScriptedResponse::json(approved()).delay(200));
  openPay();
  ASSERT_TRUE(waitUntil([&] { return requests("GET", "/api/device/terminal/status") == 1; }));
  pay.reset();
  ASSERT_TRUE(idle());
  EXPECT_TRUE(postedOrders().isEmpty());
  EXPECT_TRUE(slips.isEmpty());
  EXPECT_EQ(state->cartCount(), 1);
  EXPECT_TRUE(storedHeld());  // the sale was running: kept for the recovery at the next start
  EXPECT_FALSE(state->onOrderPaid);
}

}  // namespace
