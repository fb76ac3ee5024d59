// Settling, moving and refunding feed orders: the request bodies, the refusal texts, and a card refund followed
// on the fake clock until the machine answers.

#include "feed_env.h"

#include "payments/terminal_sale.h"

using namespace tavrin;
using namespace tavrin::test;

namespace {

// Each test gets a till paired as a point of sale with order o1 on its list. The cloud's answers
// are scripted before the call under test; the checks then read the requests the cloud received,
// the log and the values the call returned.
class FeedPayments : public FeedTest {
 protected:
  void SetUp() override {
    withKitchenPrinter = false;
    pairAs(deviceProfile("pos", "Front till"));
    start(Json::array({orderRow("o1", "ready")}));
  }
  // The order handed to the calls has its own client order id, CROW-41, which is where the #41 in
  // the expected log lines comes from.
  Order o1() { return Order::fromJson(orderRow("o1", "ready", "CROW-41")); }
  // Runs a task to its end and turns its exception into text, so a refusal can be compared as a
  // string. A task that succeeds gives "no failure", which makes the comparison fail readably.
  // Exceptions not derived from std::exception pass through to the test.
  std::string failure(QCoro::Task<> task) {
    try {
      await(std::move(task));
    } catch (const std::exception& e) {
      return e.what();
    }
    return "no failure";
  }
  // Needs at least one matching request to have been sent, since last() has no answer for an empty
  // list.
  RecordedRequest last(const QString& method, const QString& path) { return cloud.requestsTo(method, path).last(); }

  // A refund run with the answers of the status poll scripted by `poll` (called with the pass number).
  TerminalResult refund(std::function<ScriptedResponse(int)> poll, bool cancel = false,
                        std::optional<bool> signature = std::nullopt) {
    int pass = 0;
    // Status polls get the scripted answers, the first with pass 0. Returning nullopt leaves other
    // requests, such as the POST that starts the refund, to the answers set with respond().
    cloud.setResponder([&, poll](const RecordedRequest& r) -> std::optional<ScriptedResponse> {
      if (r.path == "/api/device/orders/o1/terminal-status") return poll(pass++);
      return std::nullopt;
    });
    // Some tests run several refunds, so what the previous run collected is cleared first.
    signatureAsks = 0;
    statusLines.clear();
    // The cancel callback gives the same answer whenever it is asked. A test passing true
    // therefore keeps asking for the cancel throughout the refund, which shows whether it is sent
    // more than once.
    TerminalResult result = await(feed->refundCardById(
        "o1", "#41", [cancel] { return cancel; }, [this](const QString& line) { statusLines << line; },
        [this, signature]() -> QCoro::Task<std::optional<bool>> {
          // Counted before answering, so an ask is recorded even when the answer is nullopt.
          ++signatureAsks;
          co_return signature;
        },
        5.5));
    // The responder refers to the local pass counter and must be gone before this function
    // returns.
    cloud.setResponder(nullptr);
    return result;
  }
  QStringList statusLines;
  int signatureAsks = 0;
};

TEST_F(FeedPayments, SettlingSendsOnlyWhatCounts) {
  cloud.respond("PATCH", "/api/device/orders/o1/payment", ScriptedResponse::make(201));
  // The last two arguments are the discount and the service charge. At 0.004 and 0.001 both are
  // left out of the body, and the reason goes with the discount it would explain.
  await(feed->payOrder(o1(), "cash", QString("staff"), 0.004, 0.001));
  EXPECT_EQ(last("PATCH", "/api/device/orders/o1/payment").json().dump(), R"({"paymentMethod":"cash"})");
  // A discount of 0.01 is enough to be sent, while an empty reason adds no field. Bodies are
  // compared as text, so the order of the keys counts too.
  await(feed->payOrder(o1(), "card_at_door", QString(""), 0.01, 2.5));
  EXPECT_EQ(last("PATCH", "/api/device/orders/o1/payment").json().dump(),
            R"({"paymentMethod":"card_at_door","serviceCharge":2.5,"discount":0.01})");
  // With both a real discount and a non-empty reason, the reason is sent as discountReason.
  await(feed->payOrder(o1(), "cash", QString("Staff meal"), 1.0, 0));
  EXPECT_EQ(last("PATCH", "/api/device/orders/o1/payment").json()["discountReason"], "Staff meal");
  EXPECT_EQ(last("PATCH", "/api/device/orders/o1/payment").header("x-device-token"), kToken.toUtf8());
  EXPECT_TRUE(logged("Order #41 is settled"));
}

TEST_F(FeedPayments, ARefusedSettlementShowsTheCloudsWords) {
  // A JSON message from the cloud becomes the exception's whole text, without the status code.
  cloud.respond("PATCH", "/api/device/orders/o1/payment",
                ScriptedResponse::json({{"message", "Order already paid"}}, 409));
  EXPECT_EQ(failure(feed->payOrder(o1(), "cash", std::nullopt, 0, 0)), "Order already paid");
  // With no message in the answer, the text falls back to a fixed phrase with the status code.
  cloud.respond("PATCH", "/api/device/orders/o1/payment", ScriptedResponse::make(500));
  EXPECT_EQ(failure(feed->payOrder(o1(), "cash", std::nullopt, 0, 0)), "Payment failed (500)");
  EXPECT_TRUE(logged("The cloud would not settle order #41"));
}

TEST_F(FeedPayments, MovingAnOrderBetweenTableAndTakeaway) {
  Json repriced = orderRow("o1", "ready", "CROW-41");
  repriced["orderType"] = "table";
  repriced["tableNumber"] = "4";
  cloud.respond("PATCH", "/api/device/orders/o1/service-type", ScriptedResponse::json(repriced));
  // The table number is empty here, so none is sent. The 4 checked below comes from the order in
  // the cloud's answer, which shows that the returned order is built from that answer.
  const auto moved = await(feed->changeService(o1(), QString("Ann"), true, "", QString("")));
  EXPECT_EQ(last("PATCH", "/api/device/orders/o1/service-type").json().dump(), R"({"orderType":"table","by":"Ann"})");
  ASSERT_TRUE(moved);
  EXPECT_EQ(moved->tableNumber.value_or(""), "4");
  // Table 9 is passed but must not reach the body, because a collection order has no table.
  await(feed->changeService(o1(), std::nullopt, false, "9", QString("customer asked")));
  EXPECT_EQ(last("PATCH", "/api/device/orders/o1/service-type").json().dump(),
            R"({"orderType":"collection","reason":"customer asked"})");
  cloud.respond("PATCH", "/api/device/orders/o1/service-type", ScriptedResponse::make(204));
  EXPECT_FALSE(await(feed->changeService(o1(), std::nullopt, true, "3")));  // taken, no order in the answer
  cloud.respond("PATCH", "/api/device/orders/o1/service-type", ScriptedResponse::make(400));
  // failure() takes a task without a value, so the call is wrapped in a coroutine that drops the
  // returned order. The lambda is a temporary that lives until the end of the full expression,
  // long enough because failure() runs the task to its end there.
  EXPECT_EQ(failure([&]() -> QCoro::Task<> { co_await feed->changeService(o1(), std::nullopt, true, "3"); }()),
            "Could not change service (400)");
}

TEST_F(FeedPayments, ARefundRecordedByHand) {
  cloud.respond("POST", "/api/device/orders/o1/refund-recorded", ScriptedResponse::make(200));
  // The caller gives the order and the amount; the terminal id in the body is added by the feed.
  await(feed->recordRefundByHand("o1", 5.5));
  EXPECT_EQ(last("POST", "/api/device/orders/o1/refund-recorded").json().dump(),
            R"({"amount":5.5,"terminalId":"tm-1"})");
  EXPECT_TRUE(logged("card refund recorded by hand for o1"));
  cloud.respond("POST", "/api/device/orders/o1/refund-recorded",
                ScriptedResponse::json({{"message", "Too much"}}, 400));
  EXPECT_EQ(failure(feed->recordRefundByHand("o1", 5.5)), "Too much");
  // A body that is not JSON is never shown to the user; the status code stands in for it.
  cloud.respond("POST", "/api/device/orders/o1/refund-recorded", ScriptedResponse::make(502, "<html>"));
  EXPECT_EQ(failure(feed->recordRefundByHand("o1", 5.5)), "HTTP 502");
}

TEST_F(FeedPayments, ACardRefundIsFollowedUntilTheMachineAnswers) {
  cloud.respond("POST", "/api/device/orders/o1/terminal-refund",
                ScriptedResponse::json({{"at", "sess-1"}, {"tpi", "T9"}}, 202));
  // Passes 0 and 1 are still waiting and pass 2 is final. The final answer carries no tpi, so the
  // T9 expected below has to be kept from the answer that started the refund.
  const TerminalResult r = refund([](int pass) {
    if (pass < 2) return ScriptedResponse::json({{"waiting", true}, {"showing", "PIN_ENTRY"}, {"status", "Initiated"}});
    return ScriptedResponse::json({{"waiting", false}, {"ok", true}, {"result", "SUCCESSFUL"}, {"ref", "R7"},
                                   {"receipt", Json::array({"line 1"})}});
  });
  EXPECT_EQ(r.outcome, TerminalOutcome::approved);
  EXPECT_EQ(r.ref.value_or(""), "R7");
  EXPECT_EQ(r.tpi.value_or(""), "T9");
  EXPECT_EQ(r.receipt.size(), 1u);
  // No poll answer shows PRESENT_CARD, so this first line does not come from the machine's
  // display. The next line joins the showing and status fields of a poll.
  EXPECT_EQ(statusLines.value(0), "Present the card on the machine");
  EXPECT_EQ(statusLines.value(1), "Customer is entering their PIN\nMachine status: In progress");
  EXPECT_EQ(last("POST", "/api/device/orders/o1/terminal-refund").json().dump(),
            R"({"terminalId":"tm-1","amount":5.5})");
  EXPECT_TRUE(logged("card refund for #41: machine says SUCCESSFUL"));
}

TEST_F(FeedPayments, TheMachinesFinalWordDecidesTheOutcome) {
  // A start answered with 200 is followed just like one answered with 202.
  cloud.respond("POST", "/api/device/orders/o1/terminal-refund", ScriptedResponse::json({{"at", "s"}}, 200));
  struct Case {
    const char* result;
    TerminalOutcome outcome;
  } cases[] = {{"User cancelled", TerminalOutcome::cancelled}, {"TIMED_OUT", TerminalOutcome::timedOut},
               {"EXPIRED", TerminalOutcome::timedOut},         {"DECLINED", TerminalOutcome::declined}};
  // The ok field is false in each case, so the result text alone separates a cancel, a timeout and
  // a decline.
  for (const auto& c : cases) {
    const TerminalResult r = refund([&](int) {
      return ScriptedResponse::json({{"waiting", false}, {"ok", false}, {"result", c.result}});
    });
    EXPECT_EQ(r.outcome, c.outcome) << c.result;
  }
  // A 404 from the status poll ends the refund as timed out instead of being polled again, with a
  // detail that tells it from an ordinary timeout.
  const TerminalResult elsewhere = refund([](int) { return ScriptedResponse::make(404); });
  EXPECT_EQ(elsewhere.outcome, TerminalOutcome::timedOut);
  EXPECT_EQ(elsewhere.detail.value_or(""), "ANSWERED_ELSEWHERE");
}

TEST_F(FeedPayments, TheSignatureIsAskedOnceAndTheCancelSentOnce) {
  cloud.respond("POST", "/api/device/orders/o1/terminal-refund", ScriptedResponse::json({{"at", "s1"}}, 202));
  cloud.respond("POST", "/api/device/terminal/signature", ScriptedResponse::make(202));
  cloud.respond("POST", "/api/device/terminal/cancel", ScriptedResponse::json({{"message", "Too late"}}, 409));
  // Passes 0 to 2 ask for the signature, pass 3 asks for the card to be removed and pass 4
  // approves. Three identical signature prompts must lead to one question, and a refused cancel
  // must neither be repeated nor end the refund.
  const TerminalResult r = refund(
      [](int pass) {
        if (pass < 3) return ScriptedResponse::json({{"waiting", true}, {"showing", "SIGNATURE_VERIFICATION_NEEDED"}});
        if (pass < 4) return ScriptedResponse::json({{"waiting", true}, {"showing", "REMOVE_CARD"}});
        return ScriptedResponse::json({{"waiting", false}, {"ok", true}, {"result", "OK"}});
      },
      true, true);
  EXPECT_EQ(r.outcome, TerminalOutcome::approved);
  EXPECT_EQ(signatureAsks, 1);
  EXPECT_EQ(cloud.requestsTo("POST", "/api/device/terminal/signature").size(), 1);
  // The at value from the start's answer names the refund in later requests.
  EXPECT_EQ(cloud.requestsTo("POST", "/api/device/terminal/signature")[0].json().dump(),
            R"({"at":"s1","accepted":true})");
  EXPECT_EQ(cloud.requestsTo("POST", "/api/device/terminal/cancel").size(), 1);
  EXPECT_TRUE(statusLines.contains("Cancelling on the card machine…"));
  // The refusal of the cancel stays visible as a second line under the machine's next prompt.
  EXPECT_TRUE(statusLines.contains("Remove the card\nToo late"));
}

TEST_F(FeedPayments, TheCancelsAnswerIsShownAsTheMachineGaveIt) {
  // Built directly, without the feed, so that the return value of cancel() can be checked by
  // itself.
  TerminalSale sale(http, log(), [this] { return cloud.baseUrl(); }, [] { return HttpHeaders{}; });
  struct Case {
    ScriptedResponse answer;
    // Empty means the cancel was taken and there is nothing to show.
    std::optional<QString> shown;
  } cases[] = {
      {ScriptedResponse::make(202), std::nullopt},
      {ScriptedResponse::json({{"message", "Too late"}}, 409), QString("Too late")},
      {ScriptedResponse::text("<html>busy</html>", 500), QString("The card machine did not take the cancel.")},
  };
  for (const Case& c : cases) {
    cloud.respond("POST", "/api/device/terminal/cancel", c.answer);
    EXPECT_EQ(await(sale.cancel("s1")), c.shown);
  }
  // The answer is held back for 3000 while the sale below is given 200, so cancel() has to stop
  // waiting and return its own text rather than throw.
  cloud.respond("POST", "/api/device/terminal/cancel", ScriptedResponse::make(202).delay(3000));
  TerminalSale slow(http, log(), [this] { return cloud.baseUrl(); }, [] { return HttpHeaders{}; }, 200);
  EXPECT_EQ(await(slow.cancel("s1")), QString("Could not reach the card machine to cancel."));
}

TEST_F(FeedPayments, NoFinalAnswerWithinThreeMinutesGivesUp) {
  cloud.respond("POST", "/api/device/orders/o1/terminal-refund", ScriptedResponse::json({{"at", "s1"}}, 202));
  // Every poll says waiting, so the clock is what ends this refund. Three minutes at 30 seconds a
  // pass is six passes; the limit of seven below leaves room for one poll at the boundary.
  const TerminalResult r = refund([this](int) {
    clock.advance(30'000);  // each pass takes half a minute of the fake clock
    return ScriptedResponse::json({{"waiting", true}, {"showing", "PRESENT_CARD"}});
  });
  EXPECT_EQ(r.outcome, TerminalOutcome::timedOut);
  EXPECT_EQ(r.detail.value_or(""), "CLIENT_TIMEOUT");
  EXPECT_LE(cloud.requestsTo("GET", "/api/device/orders/o1/terminal-status").size(), 7);
  EXPECT_TRUE(logged("card refund for #41: gave up waiting"));
}

TEST_F(FeedPayments, ARefusedStartSaysWhetherTheMachineIsOffline) {
  // The message in the refusal makes the difference: this one is reported as offline, while the
  // bare 500 further down gives wouldNotStart with the status as its detail.
  cloud.respond("POST", "/api/device/orders/o1/terminal-refund",
                ScriptedResponse::json({{"message", "Terminal unavailable"}}, 400));
  EXPECT_EQ(refund([](int) { return ScriptedResponse::make(500); }).outcome, TerminalOutcome::offline);
  cloud.respond("POST", "/api/device/orders/o1/terminal-refund", ScriptedResponse::make(500));
  const TerminalResult r = refund([](int) { return ScriptedResponse::make(500); });
  EXPECT_EQ(r.outcome, TerminalOutcome::wouldNotStart);
  EXPECT_EQ(r.detail.value_or(""), "HTTP 500");
}

TEST_F(FeedPayments, TwoRefundsOfOneOrderCannotRunAtOnce) {
  cloud.respond("POST", "/api/device/orders/o1/terminal-refund", ScriptedResponse::json({{"at", "s1"}}, 202));
  int polls = 0;
  bool finish = false;
  // The responder is set by hand because refund() waits for the end, and this test has to act
  // while the first refund is still polling.
  cloud.setResponder([&](const RecordedRequest& r) -> std::optional<ScriptedResponse> {
    if (r.path != "/api/device/orders/o1/terminal-status") return std::nullopt;
    ++polls;
    if (!finish) return ScriptedResponse::json({{"waiting", true}, {"showing", "PRESENT_CARD"}});
    return ScriptedResponse::json({{"waiting", false}, {"ok", true}, {"result", "OK"}});
  });
  std::optional<TerminalResult> first;
  // The pointers are parameters rather than captures, so the coroutine keeps its own copies of
  // them across its suspensions.
  auto run = [](TerminalState* f, std::optional<TerminalResult>* out) -> QCoro::Task<> {
    *out = co_await f->refundCardById("o1", "#41", nullptr, nullptr, nullptr, 5.5);
  };
  auto firstTask = run(feed.get(), &first);
  // A poll proves that the first refund has started and is waiting on the machine before the
  // second is tried.
  ASSERT_TRUE(waitUntil([&] { return polls > 0; }));
  const TerminalResult second = await(feed->refundCardById("o1", "#41", nullptr, nullptr, nullptr, 5.5));
  EXPECT_EQ(second.outcome, TerminalOutcome::wouldNotStart);
  // The second refund is turned away before anything is sent, so the cloud still has one start
  // request.
  EXPECT_EQ(cloud.requestsTo("POST", "/api/device/orders/o1/terminal-refund").size(), 1);
  finish = true;
  await(std::move(firstTask));
  ASSERT_TRUE(first);
  EXPECT_EQ(first->outcome, TerminalOutcome::approved);
  // Once it has ended, another refund of the order may start.
  EXPECT_EQ(await(feed->refundCardById("o1", "#41", nullptr, nullptr, nullptr, 1)).outcome, TerminalOutcome::approved);
  cloud.setResponder(nullptr);
}

// The till's feed goes (the role app changes) while the machine still waits for the card: the refund is followed
// to the machine's answer, which its caller is given, and the order may be refunded again afterwards.
TEST_F(FeedPayments, ARefundUnderWayWhenTheFeedGoesIsFollowedToTheMachinesAnswer) {
  cloud.respond("POST", "/api/device/orders/o1/terminal-refund", ScriptedResponse::json({{"at", "s1"}}, 202));
  int polls = 0;
  bool finish = false;
  cloud.setResponder([&](const RecordedRequest& r) -> std::optional<ScriptedResponse> {
    if (r.path != "/api/device/orders/o1/terminal-status") return std::nullopt;
    ++polls;
    if (!finish) return ScriptedResponse::json({{"waiting", true}, {"showing", "PRESENT_CARD"}});
    return ScriptedResponse::json({{"waiting", false}, {"ok", true}, {"result", "OK"}, {"ref", "r-1"}});
  });
  std::optional<TerminalResult> result;
  auto run = [](TerminalState* f, std::optional<TerminalResult>* out) -> QCoro::Task<> {
    *out = co_await f->refundCardById("o1", "#41", nullptr, nullptr, nullptr, 5.5);
  };
  auto refunding = run(feed.get(), &result);
  ASSERT_TRUE(waitUntil([&] { return polls > 0; }));
  // The coroutine is suspended inside a call on this feed, so the rest of the refund must rely on
  // nothing that goes with it.
  feed.reset();
  // Counted after the feed has gone, so a higher number can come only from a poll made without it.
  const int pollsBefore = polls;
  ASSERT_TRUE(waitUntil([&] { return polls > pollsBefore; }));  // still followed
  finish = true;
  await(std::move(refunding));
  ASSERT_TRUE(result);
  EXPECT_EQ(result->outcome, TerminalOutcome::approved);
  EXPECT_EQ(result->ref.value_or(""), "r-1");
  EXPECT_TRUE(logged("card refund for #41: machine says OK"));
  // The responder uses locals of this test and is removed before they go out of scope.
  cloud.setResponder(nullptr);
}

}  // namespace
