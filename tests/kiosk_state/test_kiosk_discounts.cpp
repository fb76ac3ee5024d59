// The kiosk's discounts and its customer against a fake device API on 127.0.0.1: the voucher, the partner pass,
// the loyalty card with its reward and stamps, the app code; and that an order uses them up only once it is taken.

#include "kiosk_env.h"

#include "roles/kiosk/state/kiosk_discounts.h"
#include "services/partner_passes.h"

#include <QTcpServer>

using namespace tavrin;
using namespace tavrin::test;

namespace {

// Twenty-four hex characters, a form the card check takes as it stands, where "hello" is turned
// away unsent. The reward test finds it behind a prefix in the scan and bare in the order's
// notifyMemberId.
const QString kMember = QStringLiteral("0123456789abcdef01234567");

// Gives each test a paired, loaded kiosk and short ways to type a voucher or show a pass. The
// helpers reach the discounts through the state at each call and hold no reference of their own.
class KioskDiscountsTest : public KioskTest {
 protected:
  // The time-out has to be set before start(), which makes the state from the options. At 300 ms
  // it runs out well before the slow voucher's answer, delayed by 1500 ms.
  void SetUp() override {
    options.voucherTimeoutMs = 300;
    pair();
    start();
  }
  kiosk::KioskDiscounts& d() { return state->discounts(); }
  bool voucher(const QString& code) { return await(d().applyVoucher(code)); }
  // The last part is the holder's code. It matches the member code in the verify answer and is the
  // key under which the allowance ledger notes the day's spending, so the three must change
  // together.
  PartnerScan pass() {
    return PartnerScan{QStringLiteral("acme"), QStringLiteral("ACME-ABCDEFGH23"), QStringLiteral("ABCDEFGH23")};
  }
  // A standing answer, unlike the queued ones that serve a single request. A daily amount with
  // percent 0 makes a fixed offer; amount 0 with a percent makes a share of the basket.
  void passAnswers(double dailyAmount, double percent) {
    cloud.respond("POST", "/api/device/partner/verify",
                  ScriptedResponse::json({{"member", {{"code", "ABCDEFGH23"}, {"name", "Ann"}}},
                                          {"partner", {{"name", "Acme"}, {"dailyAmount", dailyAmount}, {"percent", percent}}}}));
  }
  int releases() const { return int(cloud.requestsTo("POST", "/api/device/voucher/release").size()); }
};

// Runs the cases on one state, so each must also replace the error text the one before it left.
// The accepted case comes last because the checks after the loop read its voucher.
TEST_F(KioskDiscountsTest, VoucherChecksEndInTheAmountOrTheirText) {
  state->add(dish("x", "Soup", 12.40), 1, {});
  struct Case {
    const char* name;
    QString typed;
    std::optional<ScriptedResponse> answer;  // none: no request is made
    bool accepted;
    // None means the error must be absent, so the accepted case also proves that the earlier
    // failures' text is gone.
    std::optional<QString> error;
  } cases[] = {
      {"too short", "ab12", {}, false, "Check the code and try again."},
      {"refused", "ab-12 3c", ScriptedResponse::json({{"ok", false}, {"message", "Expired"}}), false, "Expired"},
      {"refused without a text", "ab-12 3c", ScriptedResponse::json({{"ok", false}}, 404), false,
       "That voucher cannot be used."},
      {"HTML", "ab-12 3c", ScriptedResponse::make(200, "<html></html>", "text/html"), false,
       "Could not check that just now. Please try again."},
      {"a list", "ab-12 3c", ScriptedResponse::json(Json::array({1, 2})), false,
       "Could not check that just now. Please try again."},
      {"slow", "ab-12 3c", ScriptedResponse::json({{"ok", true}, {"amount", 20}}).delay(1500), false,
       "Could not check that just now. Please try again."},
      {"huge", "ab-12 3c",
       ScriptedResponse::make(200, "{\"ok\": true, \"pad\": \"" + QByteArray(9 * 1024 * 1024, 'x') + "\"}",
                              "application/json"),
       false, "Could not check that just now. Please try again."},
      {"an amount of the wrong kind", "ab-12 3c", ScriptedResponse::json({{"ok", true}, {"amount", "lots"}}), false,
       "Could not check that just now. Please try again."},
      {"accepted", "ab-12 3c", ScriptedResponse::json({{"ok", true}, {"amount", 20}}), true, {}},
  };
  for (const Case& c : cases) {
    // Requests add up over the whole table, so each case is judged by the difference from here.
    const int before = requests("POST", "/api/device/voucher/check");
    // Queued only where a request is expected; an answer left unused would be served to the next
    // case and fail it under the wrong name.
    if (c.answer) cloud.queue("POST", "/api/device/voucher/check", *c.answer);
    EXPECT_EQ(voucher(c.typed), c.accepted) << c.name;
    EXPECT_EQ(d().voucherError(), c.error) << c.name;
    EXPECT_FALSE(d().voucherBusy()) << c.name;
    EXPECT_EQ(requests("POST", "/api/device/voucher/check") - before, c.answer ? 1 : 0) << c.name;
  }
  // "ab-12 3c" goes out without its dash and space and in capitals. The accepting answer names no
  // code, so the one kept is the one that was sent.
  EXPECT_EQ(cloud.requestsTo("POST", "/api/device/voucher/check").last().json()["code"], "AB123C");
  EXPECT_EQ(d().voucherCode(), QStringLiteral("AB123C"));
  // 20 off a basket of 12.40 takes the basket, no more.
  EXPECT_DOUBLE_EQ(state->totalDiscountOff(), 12.40);
  EXPECT_DOUBLE_EQ(state->payable(), 0);
  // The log shows the code masked.
  const std::optional<LogLine> line = logLine(QStringLiteral("voucher accepted"));
  ASSERT_TRUE(line);
  EXPECT_FALSE(line->detail->contains(QStringLiteral("AB123C")));
  // The last four characters stay readable, so staff can match a log line to a voucher without the
  // log giving the whole code.
  EXPECT_TRUE(line->detail->contains(QStringLiteral("123C")));
}

// Only one voucher is held at a time, so accepting the second must give the first back to the
// cloud; otherwise FIRST1 would stay reserved for an order that no longer uses it.
TEST_F(KioskDiscountsTest, AVoucherOverAnotherLetsTheFirstGo) {
  cloud.queue("POST", "/api/device/voucher/check", ScriptedResponse::json({{"ok", true}, {"code", "FIRST1"}, {"amount", 2}}));
  cloud.queue("POST", "/api/device/voucher/check", ScriptedResponse::json({{"ok", true}, {"code", "SECOND2"}, {"amount", 3}}));
  ASSERT_TRUE(voucher(QStringLiteral("first1")));
  ASSERT_TRUE(voucher(QStringLiteral("second2")));
  // The release may still be on its way when the second check has ended, so its count is waited
  // for, not read once.
  ASSERT_TRUE(cloud.waitForRequests(0) && waitUntil([&] { return releases() == 1; }));
  EXPECT_EQ(cloud.requestsTo("POST", "/api/device/voucher/release").at(0).json()["code"], "FIRST1");
  EXPECT_EQ(d().voucherCode(), QStringLiteral("SECOND2"));
}

// Follows one basket through a refusal and then an accepted order. The same voucher and pass must
// survive the first and be used up by the second.
TEST_F(KioskDiscountsTest, DiscountsStayWhenTheOrderIsRefusedAndGoOnceItIsTaken) {
  state->add(menu[0], 2, {});  // two wraps, 13.00
  passAnswers(5, 0);
  ASSERT_TRUE(await(d().applyPartnerPass(pass())));
  EXPECT_EQ(d().partnerOffer(), QStringLiteral("£5 off today"));
  EXPECT_DOUBLE_EQ(d().partnerDiscountOff(), 5.0);
  cloud.queue("POST", "/api/device/voucher/check", ScriptedResponse::json({{"ok", true}, {"amount", 1}}));
  ASSERT_TRUE(voucher(QStringLiteral("ABC123")));
  // A second ledger on the same preferences and clock, so it sees what the kiosk has really stored
  // and not what the state holds in memory.
  AllowanceLedger ledger(prefs(), clock);

  // Refused: everything stays as it was.
  cloud.queue("POST", "/api/device/orders", ScriptedResponse::json({{"message", "Sold out"}}, 422));
  // A 422 comes out of placeOrder as an exception; nothing may be cleared or noted as spent on
  // that path, or the customer would lose the discount on a second try.
  EXPECT_THROW(await(state->placeOrder(QString())), std::runtime_error);
  EXPECT_EQ(d().voucherCode(), QStringLiteral("ABC123"));
  EXPECT_TRUE(d().partnerPass());
  EXPECT_FALSE(await(ledger.spentHereToday(QStringLiteral("ABCDEFGH23"))));
  // 5 from the pass and 1 from the voucher.
  EXPECT_DOUBLE_EQ(state->totalDiscountOff(), 6.0);

  // Taken: the voucher is cleared without a release, the allowance noted spent, the pass cleared.
  const kiosk::PlacementResult r = await(state->placeOrder(QString()));
  EXPECT_EQ(r.callout, QStringLiteral("0042"));
  const Json body = postedOrders().last();
  EXPECT_EQ(body["voucherCode"], "ABC123");
  // Only the pass's 5 travels as an amount; the voucher's 1 is left to its code. Sending 6 here
  // would count the voucher twice.
  EXPECT_EQ(body["discountAmount"], 5.0);
  EXPECT_FALSE(d().voucherCode());
  EXPECT_FALSE(d().partnerPass());
  EXPECT_TRUE(await(ledger.spentHereToday(QStringLiteral("ABCDEFGH23"))));
  // A release would offer the voucher again although this order has spent it, so clearing after a
  // sale must stay apart from the release made when a voucher is replaced.
  EXPECT_EQ(releases(), 0);
  ASSERT_EQ(placed.size(), 1);
  // The placed order still tells the full 6 although both discounts are cleared by now, so the sum
  // has to be taken before the clearing.
  EXPECT_DOUBLE_EQ(placed[0].discount, 6.0);
  EXPECT_EQ(placed[0].discountLabel, QStringLiteral("Discount"));

  // The same pass again today is turned away.
  state->add(menu[0], 1, {});
  // The refusal comes from the ledger entry just written, since the verify answer is still the
  // same good one.
  EXPECT_FALSE(await(d().applyPartnerPass(pass())));
  EXPECT_EQ(d().partnerError(), QStringLiteral("Today's allowance on this pass has already been used. It is back tomorrow."));
}

// Tries the two refusals first and the same pass last, which shows that neither refusal leaves
// anything behind that blocks a later scan.
TEST_F(KioskDiscountsTest, APassIsRefusedAtTheMachineAndWithoutItsHolder) {
  passAnswers(0, 20);
  PartnerScan anonymous = pass();
  // Without the holder's code there is nothing to note the day's allowance against.
  anonymous.code.reset();
  EXPECT_FALSE(await(d().applyPartnerPass(anonymous)));
  EXPECT_EQ(d().partnerError(),
            QStringLiteral("This pass does not name its holder. Take your own pass from the partner page."));
  // While the payment screen is open the amount may already be at the card machine, so the total
  // must not change under it.
  state->payScreenOpened();
  EXPECT_FALSE(await(d().applyPartnerPass(pass())));
  EXPECT_EQ(d().partnerError(),
            QStringLiteral("Your order is already at the card machine. Go back from the payment screen to add your pass."));
  // Both refusals are made on the kiosk itself, before the cloud is asked.
  EXPECT_EQ(requests("POST", "/api/device/partner/verify"), 0);
  state->payScreenClosed();
  state->add(dish("x", "Soup", 9.99), 1, {});
  ASSERT_TRUE(await(d().applyPartnerPass(pass())));
  // 9.99 x 0.20 is 1.998, rounded to whole pence.
  EXPECT_DOUBLE_EQ(d().partnerDiscountOff(), 2.0);  // 20 % of 9.99
  // A release voids nothing more and clears the pass.
  d().releasePartnerPass();
  EXPECT_FALSE(d().partnerPass());
}

// A readable refusal shows the cloud's own text, an answer without a member has a text of its own,
// and one that cannot be read asks the customer to try again.
TEST_F(KioskDiscountsTest, LoyaltyCardAnswersEndInTheCardOrTheirText) {
  struct Case {
    const char* name;
    QString scan;
    std::optional<ScriptedResponse> answer;
    bool attached;
    std::optional<QString> error;
  } cases[] = {
      {"not a card", "hello", {}, false, "That is not a loyalty card."},
      {"refused", kMember, ScriptedResponse::json({{"message", "Card blocked"}}, 403), false, "Card blocked"},
      {"no member", kMember, ScriptedResponse::json(Json::object()), false, "That card cannot be used here."},
      {"HTML", kMember, ScriptedResponse::make(502, "<html/>", "text/html"), false,
       "Could not check that card just now. Please try again."},
      {"stamps of the wrong kind", kMember, ScriptedResponse::json({{"member", {{"currentStamps", "ten"}}}}), false,
       "Could not check that card just now. Please try again."},
      {"a huge target", kMember, ScriptedResponse::json({{"member", {{"currentStamps", 3}, {"target", 1e300}}}}), true, {}},
  };
  for (const Case& c : cases) {
    // Drops the card and error of the case before, so each result belongs to its own scan. The
    // last case is not followed by this, so its card is still there after the loop.
    d().forgetLoyalty();
    if (c.answer) cloud.queue("POST", "/api/device/loyalty/card", *c.answer);
    EXPECT_EQ(await(d().applyLoyaltyCard(c.scan)), c.attached) << c.name;
    EXPECT_EQ(d().loyaltyError(), c.error) << c.name;
  }
  // The answer's target of 1e300 is held to 100, which keeps it within an int; the 3 stamps beside
  // it are kept as sent.
  EXPECT_EQ(d().stampTarget(), 100);
  EXPECT_EQ(d().loyaltyStamps(), 3);
}

// Covers the two ways a check can be overtaken: by the same scan again, which joins it, and by a
// release, after which its answer must not count.
TEST_F(KioskDiscountsTest, OneCheckPerScanAndAReleaseVoidsTheAnswerUnderWay) {
  state->add(menu[1], 1, {});
  cloud.respond("POST", "/api/device/partner/verify",
                ScriptedResponse::json({{"member", {{"code", "ABCDEFGH23"}, {"name", "Ann"}}},
                                        {"partner", {{"name", "Acme"}, {"percent", 10}}}})
                    .delay(200));
  // The same scan twice while its check runs: one check, one answer for both.
  auto first = d().applyPartnerPass(pass());
  auto second = d().applyPartnerPass(pass());
  // The later scan is awaited first, so it has to get its result from the shared check and not
  // from the first caller's await.
  EXPECT_TRUE(await(std::move(second)));
  EXPECT_TRUE(await(std::move(first)));
  EXPECT_EQ(requests("POST", "/api/device/partner/verify"), 1);
  EXPECT_EQ(d().partnerLabel(), QStringLiteral("Acme 10%"));
  // A release while a check runs: its answer applies nothing.
  d().releasePartnerPass();
  auto late = d().applyPartnerPass(pass());
  // The release must fall between the request and its answer; without this wait it could come
  // before the check had reached the cloud.
  ASSERT_TRUE(cloud.waitForRequests(cloud.requestCount() + 1));
  d().releasePartnerPass();
  EXPECT_FALSE(await(std::move(late)));
  EXPECT_FALSE(d().partnerPass());
  // The dropped answer must still end the busy state, or the next scan would find a check that
  // never finishes.
  EXPECT_FALSE(d().partnerBusy());
}

// The reward lowers the price from the moment the card is read, but the stamps are only spent in
// the cloud after an order is taken. A refused order must leave them whole.
TEST_F(KioskDiscountsTest, TheLoyaltyRewardIsRedeemedOnlyOnceTheOrderIsTaken) {
  cloud.respond("POST", "/api/device/loyalty/card",
                ScriptedResponse::json({{"member", {{"name", "Ann Lee"}, {"currentStamps", 10}, {"target", 10},
                                                    {"rewardReady", true}}}}));
  cloud.respond("POST", "/api/device/loyalty/redeem", ScriptedResponse::json({{"ok", true}}));
  ASSERT_TRUE(await(d().applyLoyaltyCard(kMember)));
  EXPECT_EQ(d().loyaltyScan(), QStringLiteral("ZEVERIZIRAZ:") + kMember);
  EXPECT_EQ(d().firstName(), QStringLiteral("Ann"));
  EXPECT_TRUE(d().rewardApplied());
  state->add(menu[0], 3, {});
  // Three wraps cost 19.50 and the reward pays for one of them, 6.50.
  EXPECT_DOUBLE_EQ(d().loyaltyRewardDiscount(), 6.5);

  cloud.queue("POST", "/api/device/orders", ScriptedResponse::json({{"message", "Closed"}}, 403));
  EXPECT_THROW(await(state->placeOrder(QString())), std::runtime_error);
  // Waits for the requests to end, so a redeem wrongly sent after the refusal would be counted
  // below.
  ASSERT_TRUE(idle());
  EXPECT_EQ(requests("POST", "/api/device/loyalty/redeem"), 0);

  await(state->placeOrder(QString()));
  // The redeem follows the order and is not part of what placeOrder waits for, so it is polled.
  ASSERT_TRUE(waitUntil([&] { return requests("POST", "/api/device/loyalty/redeem") == 1; }));
  const Json redeem = cloud.requestsTo("POST", "/api/device/loyalty/redeem").at(0).json();
  EXPECT_EQ(redeem["value"], 6.5);
  const Json body = postedOrders().last();
  // The basket's single line of three wraps goes out as two items once the reward is on it.
  EXPECT_EQ(body["items"].size(), 2u);
  EXPECT_EQ(body["loyaltyReward"], "Free Wrap");
  EXPECT_EQ(body["notifyMemberId"], kMember.toStdString());
  EXPECT_EQ(body["guest"]["name"], "Ann");
}

// A stamp that gets a 502 is stored in the preferences and stays there until a flush gets an
// answer that settles it.
TEST_F(KioskDiscountsTest, AStampNotDeliveredIsKeptAndSentByALaterFlush) {
  cloud.respond("POST", "/api/device/loyalty/card", ScriptedResponse::json({{"member", {{"name", "Guest"}}}}));
  ASSERT_TRUE(await(d().applyLoyaltyCard(kMember)));
  EXPECT_EQ(d().whoLabel(), QStringLiteral("Loyalty Card"));  // a member called "Guest"
  cloud.respond("POST", "/api/device/loyalty/earn", ScriptedResponse::json({{"message", "down"}}, 502));
  await(d().earnLoyaltyStamp(QStringLiteral("o-1"), 6.5));
  // The first attempt has to end before the stored list is read.
  ASSERT_TRUE(idle());
  EXPECT_EQ(state->context().readList(kiosk::KioskDiscounts::kPendingStampsKey).size(), 1u);
  EXPECT_TRUE(logged(QStringLiteral("loyalty stamp kept to send later")));
  // 400 counts as delivered (refused for good), so it leaves.
  cloud.respond("POST", "/api/device/loyalty/earn", ScriptedResponse::json({{"message", "no"}}, 400));
  await(d().flushLoyaltyStamps());
  // (A flush asked for while the one the earn started runs comes once more after it.)
  EXPECT_TRUE(waitUntil([&] { return state->context().readList(kiosk::KioskDiscounts::kPendingStampsKey).empty(); }));
  ASSERT_TRUE(idle());
  // The later send carries the amount kept with the stamp, since the flush itself is given none.
  EXPECT_EQ(cloud.requestsTo("POST", "/api/device/loyalty/earn").last().json()["amount"], 6.5);
}

// The call returns the text to show, and none means the customer was found. Malformed codes are
// answered without a request, a 404 as a wrong code, and an unreadable 200 as no answer, which
// lets the customer carry on.
TEST_F(KioskDiscountsTest, TheAppCodesAnswersEndInTheCustomerOrATextToShow) {
  struct Case {
    const char* name;
    QString code;
    std::optional<ScriptedResponse> answer;
    std::optional<QString> text;
  } cases[] = {
      {"three figures", "123", {}, "Enter the four figures from the app."},
      {"letters", "12a4", {}, "Enter the four figures from the app."},
      {"unknown", "1234", ScriptedResponse::json({{"message", "No such code"}}, 404), "No such code"},
      {"unknown, HTML", "1234", ScriptedResponse::make(404, "<html/>", "text/html"), "That code did not work. Try again."},
      {"HTML with 200", "1234", ScriptedResponse::make(200, "<html/>", "text/html"),
       "No answer just now. You can carry on without it."},
      {"known", "1234", ScriptedResponse::json({{"customerId", "cu-1"}, {"firstName", "Bea"}}), {}},
  };
  for (const Case& c : cases) {
    if (c.answer) cloud.queue("POST", "/api/device/identify", *c.answer);
    EXPECT_EQ(await(d().identifyAppCode(c.code)), c.text) << c.name;
  }
  EXPECT_EQ(d().customerId(), QStringLiteral("cu-1"));
  EXPECT_EQ(d().whoLabel(), QStringLiteral("Bea"));
  // The next visitor must not order under this customer's name.
  state->startFresh();
  EXPECT_FALSE(d().customerId());
}

}  // namespace
