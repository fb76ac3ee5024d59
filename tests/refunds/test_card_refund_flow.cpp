// A card refund on the card machine from start to finish, with the refund questions answered from a script and the
// live order feed against the card machine behind a fake device API on 127.0.0.1: approved at once; "Cancel"
// pressed (twice: the machine is asked once); the signature check answered "Does not match"; a refund declined,
// tried again and approved; a result the till cannot confirm recorded by hand, and a record by hand refused; the
// screen gone while the machine works. Then the refund of one of the hub's payments: the question with its amount,
// the manager's PIN every time, the refund kept for the hub and booked there once.

#include "refunds_env.h"

using namespace tavrin;
using namespace tavrin::test;

namespace {

class CardRefundFlow : public RefundTest {
 protected:
  bool run(double amount = 5.5) {
    return await(refunds::runCardRefund(onMachine, asks, log(), "o1", "£5.50", "#41", amount));
  }
};

TEST_F(CardRefundFlow, AnApprovedRefundClosesItsProgressAndAsksNothingMore) {
  machine->standing.pollsBeforeEnd = 2;
  EXPECT_TRUE(run());
  EXPECT_EQ(asks->asked, QStringList({"progress: Refund · £5.50"}));
  ASSERT_EQ(asks->progresses.size(), 1);
  ASSERT_TRUE(nextTurn());
  EXPECT_TRUE(asks->progresses.first().isNull());  // finished and let go
  EXPECT_EQ(asks->statusLines.first(), "Sending to the card machine…");
  EXPECT_GE(asks->statusLines.size(), 2);
  ASSERT_EQ(machine->refunds.size(), 1u);
  EXPECT_DOUBLE_EQ(machine->refunds[0].amount, 5.5);
}

TEST_F(CardRefundFlow, CancelPressedTwiceAsksTheMachineOnceAndOffersNoRecordByHand) {
  machine->standing.pollsBeforeEnd = 3;
  asks->cancelPresses = 2;
  EXPECT_FALSE(run());
  ASSERT_EQ(machine->refunds.size(), 1u);
  EXPECT_EQ(machine->refunds[0].cancels, 1);
  EXPECT_TRUE(asks->statusLines.contains("Cancelling on the card machine…"));
  ASSERT_EQ(asks->failuresShown.size(), 1);
  EXPECT_EQ(asks->failuresShown[0].title, "Refund cancelled");
  EXPECT_FALSE(asks->failuresShown[0].unconfirmed);
}

TEST_F(CardRefundFlow, ASignatureThatDoesNotMatchIsToldToTheMachine) {
  machine->standing.pollsBeforeEnd = 3;
  machine->standing.signatureAtPoll = 1;
  machine->standing.ok = false;
  machine->standing.result = "DECLINED";
  asks->signatures = {false};
  EXPECT_FALSE(run());
  EXPECT_TRUE(asks->asked.contains("signature"));
  ASSERT_EQ(machine->refunds.size(), 1u);
  EXPECT_EQ(machine->refunds[0].signature, std::optional<bool>(false));
  EXPECT_TRUE(asks->statusLines.contains("Check the signature on the slip"));
}

TEST_F(CardRefundFlow, ADeclinedRefundTriedAgainIsANewRequestThatMayGoThrough) {
  RefundScript declined;
  declined.ok = false;
  declined.result = "DECLINED";
  machine->next = {declined};
  asks->failures = {"again"};
  EXPECT_TRUE(run());
  EXPECT_EQ(asks->asked, QStringList({"progress: Refund · £5.50", "failure: Refund declined", "progress: Refund · £5.50"}));
  EXPECT_EQ(machine->refunds.size(), 2u);
  EXPECT_TRUE(logged("card refund: trying again"));
}

TEST_F(CardRefundFlow, AResultTheTillCannotConfirmIsRecordedByHand) {
  machine->standing.statusStatus = 404;  // answered elsewhere: the till cannot tell
  asks->failures = {"manual"};
  EXPECT_TRUE(run());
  ASSERT_EQ(asks->failuresShown.size(), 1);
  EXPECT_EQ(asks->failuresShown[0].title, "Refund result cannot be confirmed");
  EXPECT_TRUE(asks->failuresShown[0].unconfirmed);
  ASSERT_EQ(machine->recorded.size(), 1);
  EXPECT_EQ(machine->recorded[0]["amount"], 5.5);
  EXPECT_TRUE(logged("card refund recorded by hand for o1"));

  // A record by hand the device API refuses answers false with its reason in red.
  machine->standing.recordStatus = 409;
  asks->failures = {"manual"};
  EXPECT_FALSE(run());
  EXPECT_EQ(asks->notices.back(), "red: Could not record the refund: The order has no card payment");
}

TEST_F(CardRefundFlow, AnOfferOfRecordByHandOnlyFollowsAnUnconfirmedResult) {
  machine->standing.startStatus = 503;
  machine->standing.refusal = "Terminal offline";
  asks->failures = {"manual"};  // not offered: the flow ends without recording
  EXPECT_FALSE(run());
  EXPECT_EQ(asks->failuresShown[0].title, "The card machine is off the network");
  EXPECT_TRUE(machine->recorded.isEmpty());
}

TEST_F(CardRefundFlow, TheScreenGoneWhileTheMachineWorksEndsQuietly) {
  machine->standing.pollsBeforeEnd = 2;
  machine->standing.ok = false;
  machine->standing.result = "DECLINED";
  asks->onProgress = [this](refunds::RefundProgress*) { asks->screen = false; };
  EXPECT_FALSE(run());
  EXPECT_TRUE(asks->failuresShown.isEmpty());
  ASSERT_TRUE(nextTurn());
  EXPECT_TRUE(asks->progresses.first().isNull());
}

class HubPaymentRefund : public RefundTest {
 protected:
  void SetUp() override {
    RefundTest::SetUp();
    startHub();
    linkToHub();
    hubTook(dojoPayment("pay-1", 20, Json{{"refunds", Json::array({Json{{"amount", 5}}})}}));
  }
  refunds::HubPaymentRefund payment(double refundable = 15) {
    refunds::HubPaymentRefund p;
    p.paymentId = "pay-1";
    p.providerRef = "tx-pay-1";
    p.label = "Table 4";
    p.orders = {"o0", "o1"};
    p.paidAt = QDateTime(QDate(2026, 3, 2), QTime(11, 5));
    p.refundable = refundable;
    p.amountText = QStringLiteral("£%1").arg(refundable, 0, 'f', 2);
    p.by = "Front till";
    return p;
  }
};

TEST_F(HubPaymentRefund, TheRestOfAPartRefundedPaymentGoesBackOnceAndTheHubBooksIt) {
  // The hub's copy already shows the earlier 5.00.
  ASSERT_EQ(hubRefunds("pay-1").size(), 1u);
  EXPECT_TRUE(await(refunds::refundHubPayment(refundBook(), onMachine, asks, log(), payment())));
  EXPECT_EQ(asks->asked, QStringList({"confirm: Refund £15.00 to the card?", "manager: Manager PIN to refund £15.00",
                                      "progress: Refund · £15.00"}));
  EXPECT_EQ(asks->confirmTexts.first(),
            "Table 4. The refund goes to this till's card machine; the customer presents the card it was paid with. "
            "[Keep the payment | Yes, refund £15.00]");
  EXPECT_EQ(asks->notices, QStringList({"green: £15.00 refunded to the card"}));
  // The last of the payment's orders is refunded.
  ASSERT_EQ(machine->refunds.size(), 1u);
  EXPECT_EQ(machine->refunds[0].orderId, "o1");
  EXPECT_DOUBLE_EQ(machine->refunds[0].amount, 15);
  // Counted against the payment until the hub shows it; then the hub shows it once.
  ASSERT_TRUE(waitUntil([&] { return refundBook().waiting() == 0; }));
  const Json refunds = hubRefunds("pay-1");
  ASSERT_EQ(refunds.size(), 2u);
  EXPECT_EQ(refunds[1]["amount"], 15.0);
  EXPECT_EQ(refunds[1]["by"], "Front till");
  EXPECT_DOUBLE_EQ(refundBook().unshownFor("pay-1", "", {"", "other"}), 15);  // an older list is still covered
  EXPECT_DOUBLE_EQ(refundBook().unshownFor("pay-1", "", {"", jr::textOr(refunds[1], {"refundId"})}), 0);
}

TEST_F(HubPaymentRefund, ThePinIsAskedEveryTimeAndARefusalEndsIt) {
  asks->managers = {false};
  EXPECT_FALSE(await(refunds::refundHubPayment(refundBook(), onMachine, asks, log(), payment())));
  asks->confirms = {false};
  EXPECT_FALSE(await(refunds::refundHubPayment(refundBook(), onMachine, asks, log(), payment())));
  EXPECT_EQ(asks->asked, QStringList({"confirm: Refund £15.00 to the card?", "manager: Manager PIN to refund £15.00",
                                      "confirm: Refund £15.00 to the card?"}));
  EXPECT_TRUE(machine->refunds.empty());
  EXPECT_EQ(refundBook().waiting(), 0);
  EXPECT_FALSE(refundBook().busy());
}

TEST_F(HubPaymentRefund, OnlyOneRefundRunsAtATime) {
  machine->standing.pollsBeforeEnd = 1000000;  // the first waits on the machine
  std::optional<bool> first;
  auto running = [](refunds::RefundBook* b, std::shared_ptr<refunds::CardRefundMachine> m,
                    std::shared_ptr<ScriptedRefundAsks> a, DevLog* l, refunds::HubPaymentRefund p,
                    std::optional<bool>* out) -> QCoro::Task<> {
    *out = co_await refunds::refundHubPayment(*b, m, a, *l, p);
  };
  QCoro::Task<> task = running(&refundBook(), onMachine, asks, &log(), payment(), &first);
  ASSERT_TRUE(waitUntil([&] { return !machine->refunds.empty() && machine->refunds[0].polls > 0; }));
  EXPECT_TRUE(refundBook().busy());
  EXPECT_FALSE(await(refunds::refundHubPayment(refundBook(), onMachine, asks, log(), payment())));
  EXPECT_EQ(machine->refunds.size(), 1u);
  asks->progresses.first()->cancel();
  await(std::move(task));
  EXPECT_EQ(first, std::optional<bool>(false));
  EXPECT_FALSE(refundBook().busy());
  EXPECT_EQ(refundBook().waiting(), 0);  // nothing was refunded: nothing kept
}

TEST_F(HubPaymentRefund, ALinkDownDuringTheRefundDeliversTheMessageOnceItIsUp) {
  machine->standing.pollsBeforeEnd = 2;
  asks->onProgress = [this](refunds::RefundProgress*) { QTimer::singleShot(0, [this] { stopHub(); }); };
  EXPECT_TRUE(await(refunds::refundHubPayment(refundBook(), onMachine, asks, log(), payment())));
  EXPECT_EQ(refundBook().waiting(), 1);
  EXPECT_DOUBLE_EQ(refundBook().unshownFor("pay-1", "", {""}), 15);
  // Kept on disk: the preferences hold it.
  ASSERT_TRUE(await(prefs().written()));
  EXPECT_EQ(prefs().getJson(refunds::RefundBook::kPrefsKey)->size(), 1u);
  startHub();
  ASSERT_TRUE(waitUntil([&] { return refundBook().waiting() == 0; }, 15000));
  EXPECT_EQ(hubRefunds("pay-1").size(), 2u);
}

}  // namespace
