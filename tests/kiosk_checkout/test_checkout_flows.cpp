// The checkout's and the done page's states against the kiosk state's bench (a fake device API on 127.0.0.1) on a
// fake clock: the three roads with the arguments each hands on, one placement per tap, a refusal kept apart from the
// basket and the discounts, and the done page's returns and prints.

#include "kiosk_state/kiosk_env.h"

#include "core/platform/tasks.h"
#include "roles/kiosk/checkout/checkout_link.h"
#include "roles/kiosk/checkout/checkout_state.h"
#include "roles/kiosk/checkout/done_state.h"
#include "roles/kiosk/screens/kiosk_deadline.h"

#include <QSignalSpy>
#include <QTcpServer>

using namespace tavrin;
using namespace tavrin::test;

namespace {

// Runs the checkout's and the done page's state objects without QML, against scripted cloud and
// hub answers. A checkout test fills the shared kiosk state, builds a CheckoutState from
// services() and reads the outcome from its doneAsked, payAsked and failed signals. The print and
// slip callbacks in services() write to the fixture's own fields, so a test can count what was
// asked for. The done page tests reuse those callbacks, start from DoneArgs and move the fake
// clock by hand. Each test pairs and then starts before it touches the kiosk state.
const QString kMember = QStringLiteral("0123456789abcdef01234567");

class CheckoutFlowTest : public KioskTest {
 protected:
  // Dereferences the kiosk state, so it must exist by now. The callbacks capture the fixture,
  // which has to outlive the page built from them.
  KioskCheckoutServices services() {
    KioskCheckoutServices s{*state, clock, log()};
    s.printPlaced = [this](kiosk::PlacedOrder order, bool always) -> QCoro::Task<> {
      printedPlaced.push_back({order.callout, always});
      co_return;
    };
    // A moved-from optional still counts as holding a value. Without the reset a second page would
    // be handed an emptied slip instead of none.
    s.takeSlip = [this]() -> std::optional<Receipt> {
      std::optional<Receipt> slip = std::move(keptSlip);
      keptSlip.reset();
      return slip;
    };
    // The receipt is recorded before the failure is thrown, so printedRaw counts attempts, not
    // successes.
    s.printRaw = [this](Receipt receipt) -> QCoro::Task<> {
      printedRaw.push_back(receipt);
      if (printFails) throw std::runtime_error("paper jam");
      co_return;
    };
    return s;
  }
  // Waits for the whole placement, so the signal counts can be read as soon as it returns.
  void placeAndWait(CheckoutState& checkout, const QString& name) { await(checkout.placeOrder(name)); }
  // Three colas: £4.50.
  void colas() { state->add(menu[2], 3, {}); }
  // Answers the card lookup with 10 stamps of 10 and a ready reward, and accepts the redemption.
  // Attaching the card is the only call made here, yet rewardApplied() must hold afterwards. Needs
  // a started kiosk state.
  void attachRewardCard() {
    cloud.respond("POST", "/api/device/loyalty/card",
                  ScriptedResponse::json({{"member", {{"name", "Ann Lee"}, {"currentStamps", 10}, {"target", 10},
                                                      {"rewardReady", true}}}}));
    cloud.respond("POST", "/api/device/loyalty/redeem", ScriptedResponse::json({{"ok", true}}));
    ASSERT_TRUE(await(state->discounts().applyLoyaltyCard(kMember)));
    ASSERT_TRUE(state->discounts().rewardApplied());
  }

  // One entry for each printPlaced call: the order's callout and the flag that came with it.
  QList<std::pair<QString, bool>> printedPlaced;
  QList<Receipt> printedRaw;
  // The slip the next done page will take. Set it before the page is built; empty means there is
  // none.
  std::optional<Receipt> keptSlip;
  bool printFails = false;
};

// Three colas make 4.5. The order is posted straight away and paid stays false, because the money
// is still owed when the done page opens.
TEST_F(CheckoutFlowTest, ACounterOrderGoesToTheDonePageWithItsNumberAndAmount) {
  pair();
  start();
  state->setDineMode(kiosk::DineMode::eatIn);
  colas();
  CheckoutState checkout(services());
  EXPECT_EQ(checkout.heading(), QStringLiteral("In your order — 3 items"));
  QSignalSpy done(&checkout, &CheckoutState::doneAsked);
  QSignalSpy pay(&checkout, &CheckoutState::payAsked);
  placeAndWait(checkout, QStringLiteral("  Sam "));
  ASSERT_EQ(done.count(), 1);
  EXPECT_EQ(pay.count(), 0);
  const QVariantMap args = done.at(0).at(0).toMap();
  EXPECT_EQ(args.value("number").toString(), QStringLiteral("0042"));
  EXPECT_DOUBLE_EQ(args.value("amount").toDouble(), 4.5);
  EXPECT_FALSE(args.value("paid").toBool());
  EXPECT_TRUE(args.value("eatIn").toBool());
  EXPECT_FALSE(args.value("offline").toBool());
  // Placed once, under the trimmed name; busy stays while the page is replaced.
  ASSERT_EQ(postedOrders().size(), 1);
  EXPECT_EQ(postedOrders().at(0)["guest"]["name"], "Sam");
  EXPECT_TRUE(checkout.busy());
}

// The cases share one kiosk state, so their order matters: local numbers run on from case to case.
// The second case uses K001, the cloud case uses none, and the last one therefore gets K002.
TEST_F(CheckoutFlowTest, WhereTheOrderWentDecidesTheNumberAndTheOfflineNoteOnTheDonePage) {
  struct Case {
    const char* name;
    bool hubUp;
    std::optional<Json> hubAnswer;
    bool cloudGone;
    const char* number;
    bool offline;
  } cases[] = {
      {"the hub with a number", true, Json{{"type", "ack"}, {"callout", "17"}}, false, "17", false},
      // The kitchen has it: a local number, never queued or sent again.
      {"the hub without a number", true, Json{{"type", "ack"}}, false, "K001", false},
      {"the cloud", false, std::nullopt, false, "0042", false},
      {"nobody: the offline queue", false, std::nullopt, true, "K002", true},
  };
  // The hub comes first because the paired profile carries its port.
  startHub();
  pair(kioskProfile(hub->port()));
  start();
  ASSERT_TRUE(hubUp());
  const QString cloudBase = session->config().cloudBase();
  for (const Case& c : cases) {
    // A case without the hub does not close the connection: the hub answers nack, which sends the
    // order on to the cloud.
    hubAnswer = [&](const QString&) { return c.hubUp ? c.hubAnswer : std::optional<Json>(Json{{"type", "nack"}}); };
    if (c.cloudGone) {
      // Listening on port 0 makes the system pick a free port. Closing it again leaves an address
      // where nobody answers, so the cloud request fails.
      QTcpServer closed;
      closed.listen(QHostAddress::LocalHost, 0);
      const quint16 port = closed.serverPort();
      closed.close();
      session->config().setCloudBase(QStringLiteral("http://127.0.0.1:%1").arg(port));
    }
    colas();
    CheckoutState checkout(services());
    QSignalSpy done(&checkout, &CheckoutState::doneAsked);
    placeAndWait(checkout, QStringLiteral("Sam"));
    ASSERT_EQ(done.count(), 1) << c.name;
    const QVariantMap args = done.at(0).at(0).toMap();
    EXPECT_EQ(args.value("number").toString(), QString::fromUtf8(c.number)) << c.name;
    EXPECT_EQ(args.value("offline").toBool(), c.offline) << c.name;
    EXPECT_DOUBLE_EQ(args.value("amount").toDouble(), 4.5) << c.name;
    // Put back on each pass, so that a case that takes the cloud away cannot affect a later one.
    session->config().setCloudBase(cloudBase);
  }
  // Only the last case queues its order. The one the hub acknowledged without a number also shows
  // a local number, but must not be in the queue.
  EXPECT_EQ(state->queuedCount(), 1);
}

// Nothing is posted before payment, so the pay screen gets an empty order id and number. The
// basket keeps its one line while the sale is held.
TEST_F(CheckoutFlowTest, PayFirstHoldsTheSaleAndAsksForThePayScreenWithoutPlacing) {
  pair(kioskProfile(std::nullopt, true));
  start();
  colas();
  CheckoutState checkout(services());
  QSignalSpy done(&checkout, &CheckoutState::doneAsked);
  QSignalSpy pay(&checkout, &CheckoutState::payAsked);
  placeAndWait(checkout, QStringLiteral("Sam"));
  ASSERT_EQ(pay.count(), 1);
  EXPECT_EQ(done.count(), 0);
  EXPECT_EQ(pay.at(0).at(0).toMap(),
            (QVariantMap{{"orderId", QString()}, {"number", QString()}, {"name", "Sam"}, {"amount", 4.5}}));
  EXPECT_TRUE(state->heldSale().has_value());
  EXPECT_EQ(postedOrders().size(), 0);
  EXPECT_EQ(state->lines().size(), 1);
}

TEST_F(CheckoutFlowTest, AFullyDiscountedBasketIsPlacedAsARewardOnEveryRoadWithoutAPayScreen) {
  for (const bool payFirst : {false, true}) {
    SCOPED_TRACE(payFirst ? "pay first" : "pay at the counter");
    pair(kioskProfile(std::nullopt, payFirst));
    start();
    attachRewardCard();
    state->add(menu[0], 1, {});  // the wrap, free with the reward
    // The rest of the test depends on this: with nothing to pay, even the pay-first road has to
    // skip its pay screen.
    ASSERT_DOUBLE_EQ(state->payable(), 0);
    CheckoutState checkout(services());
    QSignalSpy done(&checkout, &CheckoutState::doneAsked);
    QSignalSpy pay(&checkout, &CheckoutState::payAsked);
    // The cloud's record of orders is not cleared between the two passes, so each pass counts from
    // where it began.
    const int before = int(postedOrders().size());
    placeAndWait(checkout, QString());
    ASSERT_EQ(done.count(), 1);
    EXPECT_EQ(pay.count(), 0);
    const QVariantMap args = done.at(0).at(0).toMap();
    EXPECT_TRUE(args.value("paid").toBool());
    EXPECT_DOUBLE_EQ(args.value("amount").toDouble(), 0);
    ASSERT_EQ(postedOrders().size(), before + 1);
    EXPECT_EQ(postedOrders().last()["cardRef"], "free_reward");
    EXPECT_FALSE(state->heldSale().has_value());
    // The basket is emptied on both roads; the checkout prints the slip only where placement left it.
    EXPECT_TRUE(state->lines().isEmpty());
    EXPECT_EQ(printedPlaced.size(), payFirst ? 1 : 0);
    if (payFirst) {
      EXPECT_EQ(printedPlaced.at(0).first, args.value("number").toString());
    }
    printedPlaced.clear();
    // The next pass pairs with the other profile and must not inherit this one's card or basket.
    state.reset();
    session.reset();
  }
}

TEST_F(CheckoutFlowTest, ASecondTapWhilePlacingDoesNothing) {
  pair();
  start();
  colas();
  // The delayed answer keeps the first placement open while the other taps arrive.
  cloud.queue("POST", "/api/device/orders",
              ScriptedResponse::json({{"order", {{"orderNumber", "CROW-0042"}, {"_id", "o-1"}}}}, 201).delay(1000));
  CheckoutState checkout(services());
  QSignalSpy done(&checkout, &CheckoutState::doneAsked);
  // place() returns without waiting for the answer, unlike the awaited placeOrder(), so busy can
  // be seen in mid-flight.
  checkout.place(QStringLiteral("Sam"));
  EXPECT_TRUE(checkout.busy());
  EXPECT_FALSE(checkout.canPlace());
  checkout.place(QStringLiteral("Sam"));
  checkout.place(QStringLiteral("Sam"));
  ASSERT_TRUE(waitUntil([&] { return done.count() == 1; }));
  ASSERT_TRUE(idle());
  EXPECT_EQ(postedOrders().size(), 1);
  EXPECT_EQ(done.count(), 1);
}

// All three refusals hit the same basket and voucher, each through a new CheckoutState, so
// anything one of them lost would show in the next. The amount stays 4.50 - 1 = 3.50. Unlike after
// a success, busy is cleared so the button works again.
TEST_F(CheckoutFlowTest, ARefusalIsShownWithoutItsPrefixAndKeepsBasketAndDiscounts) {
  struct Case {
    const char* name;
    ScriptedResponse answer;
    const char* shown;
  } cases[] = {
      {"the server's message", ScriptedResponse::json({{"message", "Kitchen closed"}}, 422), "Kitchen closed"},
      {"a message with the prefix", ScriptedResponse::json({{"message", "Exception: Closed early"}}, 400),
       "Closed early"},
      {"no message", ScriptedResponse::make(409, "", "text/plain"), "Order failed (409)"},
  };
  pair();
  start();
  cloud.respond("POST", "/api/device/voucher/check",
                ScriptedResponse::json({{"ok", true}, {"code", "AB12CD"}, {"amount", 1}}));
  ASSERT_TRUE(await(state->discounts().applyVoucher(QStringLiteral("AB12CD"))));
  colas();
  for (const Case& c : cases) {
    // Each queued answer serves one order. The placement after the loop scripts none and succeeds.
    cloud.queue("POST", "/api/device/orders", c.answer);
    CheckoutState checkout(services());
    QSignalSpy failed(&checkout, &CheckoutState::failed);
    QSignalSpy done(&checkout, &CheckoutState::doneAsked);
    placeAndWait(checkout, QStringLiteral("Sam"));
    ASSERT_EQ(failed.count(), 1) << c.name;
    EXPECT_EQ(failed.at(0).at(0).toString(), QString::fromUtf8(c.shown)) << c.name;
    EXPECT_EQ(done.count(), 0) << c.name;
    EXPECT_FALSE(checkout.busy()) << c.name;
    EXPECT_TRUE(checkout.canPlace()) << c.name;
    EXPECT_EQ(state->cartCount(), 3) << c.name;
    EXPECT_EQ(state->discounts().voucherCode(), QStringLiteral("AB12CD")) << c.name;
    EXPECT_DOUBLE_EQ(state->payable(), 3.5) << c.name;
  }
  // And the customer may press again.
  CheckoutState again(services());
  QSignalSpy done(&again, &CheckoutState::doneAsked);
  placeAndWait(again, QStringLiteral("Sam"));
  EXPECT_EQ(done.count(), 1);
}

TEST_F(CheckoutFlowTest, AnAnswerAfterThePageHasGoneChangesOnlyTheKiosk) {
  pair();
  start();
  colas();
  cloud.queue("POST", "/api/device/orders",
              ScriptedResponse::json({{"order", {{"orderNumber", "CROW-0042"}, {"_id", "o-1"}}}}, 201).delay(1000));
  auto checkout = std::make_unique<CheckoutState>(services());
  int told = 0;
  QObject::connect(checkout.get(), &CheckoutState::doneAsked, [&] { ++told; });
  checkout->place(QStringLiteral("Sam"));
  // The order must have left before the page is destroyed, or the test would not cover an answer
  // that comes back to a missing page.
  ASSERT_TRUE(cloud.waitForRequests(1));
  checkout.reset();
  ASSERT_TRUE(waitUntil([&] { return placed.size() == 1; }));
  ASSERT_TRUE(idle());
  EXPECT_EQ(told, 0);
  EXPECT_TRUE(state->lines().isEmpty());
}

// Pairs and starts in SetUp, so each test begins with a kiosk ready for a done page, and counts
// the page's requests to leave.
class DoneFlowTest : public CheckoutFlowTest {
 protected:
  void SetUp() override {
    pair();
    start();
  }
  // Building the page takes keptSlip, so a test that wants a slip sets it first.
  std::unique_ptr<DoneState> page(const QVariantMap& args = {}) {
    auto done = std::make_unique<DoneState>(services(), DoneArgs::of(args));
    QObject::connect(done.get(), &DoneState::leave, [this] { ++left; });
    return done;
  }
  // Moves the clock first and then checks the deadline by hand, so no test waits in real time.
  void after(DoneState& done, int ms) {
    clock.advance(ms);
    done.returnDeadline().check();
  }
  Receipt slip() { return Receipt({ReceiptLine{.text = QStringLiteral("0042")}}); }
  int left = 0;
};

// 29999 ms is one short of the limit and the next millisecond reaches 30000. The count then stays
// at 1, however often the page is tapped or checked.
TEST_F(DoneFlowTest, WithNothingToPrintItReturnsAfterThirtySecondsOnce) {
  auto done = page();
  EXPECT_FALSE(done->canPrint());
  after(*done, 29999);
  EXPECT_EQ(left, 0);
  after(*done, 1);
  EXPECT_EQ(left, 1);
  // A tap after the return, or a late check, does nothing more.
  done->done();
  after(*done, 60000);
  EXPECT_EQ(left, 1);
}

TEST_F(DoneFlowTest, ATapReturnsAtOnce) {
  auto done = page();
  after(*done, 5000);
  done->done();
  EXPECT_EQ(left, 1);
  EXPECT_FALSE(done->returnDeadline().active());
}

// Printing at 20000 ms starts a new wait of 12000. At 31999 the page is still there, past the
// 30000 that apply with nothing to print, and it leaves at 32000.
TEST_F(DoneFlowTest, TheKeptSlipIsTakenOncePrintedOnceAndTheReturnIsTwelveSecondsAfter) {
  keptSlip = slip();
  auto done = page();
  EXPECT_FALSE(keptSlip.has_value());  // no later page offers it again
  EXPECT_TRUE(done->hasSlip());
  EXPECT_FALSE(done->showCardButton());
  after(*done, 20000);
  await(done->printNow());
  await(done->printNow());
  EXPECT_EQ(printedRaw.size(), 1);
  EXPECT_TRUE(done->printed());
  after(*done, 11999);
  EXPECT_EQ(left, 0);
  after(*done, 1);
  EXPECT_EQ(left, 1);
}

// With both papers present, printed() speaks for the slip alone and the card receipt has its own
// button. Four presses give two prints.
TEST_F(DoneFlowTest, ASlipAndCardReceiptEachPrintOnceFromTheirOwnButton) {
  keptSlip = slip();
  auto done = page({{"paid", true}, {"cardReceipt", QVariantList{"SALE", "APPROVED"}}});
  EXPECT_TRUE(done->showCardButton());
  await(done->printCardNow());
  await(done->printCardNow());
  EXPECT_EQ(printedRaw.size(), 1);
  EXPECT_FALSE(done->showCardButton());
  EXPECT_FALSE(done->printed());  // the slip's panel still offers the slip
  await(done->printNow());
  await(done->printNow());
  EXPECT_EQ(printedRaw.size(), 2);
}

// With no slip, the main button takes over the card receipt, so the separate button is hidden and
// one print sets both flags.
TEST_F(DoneFlowTest, WithoutASlipThePanelPrintsTheCardReceipt) {
  auto done = page({{"paid", true}, {"cardReceipt", QVariantList{"SALE", "APPROVED"}}});
  EXPECT_TRUE(done->canPrint());
  EXPECT_FALSE(done->showCardButton());
  await(done->printNow());
  EXPECT_EQ(printedRaw.size(), 1);
  EXPECT_TRUE(done->cardPrinted());
  EXPECT_TRUE(done->printed());
}

// The print error ends inside printNow(): the page is not marked as printed, is no longer busy and
// still leaves by itself.
TEST_F(DoneFlowTest, AFailedPrintLeavesThePageUsableAndReturnsTwelveSecondsLater) {
  keptSlip = slip();
  printFails = true;
  auto done = page();
  await(done->printNow());
  EXPECT_FALSE(done->printed());
  EXPECT_FALSE(done->busy());
  after(*done, 12000);
  EXPECT_EQ(left, 1);
}

// An unconfirmed card payment has its own wording; with neither flag set, the customer is asked to
// pay at the counter.
TEST_F(DoneFlowTest, TheWordingFollowsPaidAndUnconfirmed) {
  struct Case {
    QVariantMap args;
    const char* key;
  } cases[] = {{{{"paid", true}}, "paid_thank_you"},
               {{{"cardUnconfirmed", true}}, "card_unconfirmed_counter"},
               {{}, "please_pay_counter"}};
  for (const Case& c : cases) EXPECT_EQ(page(c.args)->wordingKey(), QString::fromUtf8(c.key));
}

}  // namespace
