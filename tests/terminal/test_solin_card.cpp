// A stand-alone till takes cards on its Dojo machine exactly as a till does through the cloud: the till's own
// register and checkout charge through the device API, which the shop in this process answers with its Dojo client,
// which drives the fake provider over HTTPS on 127.0.0.1. A sale is charged, followed and booked once; a declined
// card pays on the same intent when tried again; a cancel and a signature reach the machine; a basket is never
// reported paid by an earlier sale of another amount; and a refund runs on the machine and is booked on the order.

#include "solin_till.h"

#include "checkout/checkout_core.h"
#include "checkout/checkout_host.h"
#include "checkout/checkout_state.h"
#include "register/register_host.h"
#include "register/register_sending.h"
#include "register/register_state.h"
#include "register/register_ticket.h"
#include "roles/terminal/till_sales.h"
#include "services/api_bases.h"
#include "services/menu_repo.h"
#include "solin/local/dojo_client.h"
#include "solin/local/dojo_keys.h"
#include "solin/local/local_shop.h"
#include "solin/local/shop_db.h"
#include "support/fake_dojo_api.h"
#include "tables/tables_state.h"
#include "ui/staff_pin.h"

#include <QQuickItem>

using namespace tavrin;
using namespace tavrin::test;

namespace {

class SolinCard : public SolinTillTest {
 protected:
  SolinCard() {
    account.id = QStringLiteral("acc-dojo");
    account.dojoMid = QStringLiteral("12345678");
    sales.terminalTimings.pollEveryMs = 5;
    feedOptions.refundPollMs = 5;
  }
  ~SolinCard() override {
    reg = nullptr;
    if (till) till->stop();
    till.reset();
    shop.reset();
    dojo.reset();
  }

  void SetUp() override {
    await(keys.write(account.id, QString::fromLatin1(FakeDojoApi::kKey)));
    DojoTimings t;
    t.rereadPauseMs = 5;
    dojo = std::make_shared<DojoClient>(
        DojoClientServices{graph.http, clock, keys, log(), [] { return DojoIds{}; }, api.base(), t}, account.id);
    installShop({{"Burger", 9.0, "kitchen"}, {"Chips", 3.0, "kitchen"}, {"Steak", 20.0, "kitchen"}}, dojo);
    ASSERT_TRUE(shop->dojoShop());
    shop->dojoShop()->chooseTerminal(QStringLiteral(" T100 "), QStringLiteral("tm_1"));
    openTill(3);
    ASSERT_EQ(session->terminalId(), "T100") << "the shop names its Dojo machine in the device profile";
  }

  // Rings the items and presses Card; `during` runs while the card is on the machine. With `booked`, waits for the
  // sale to be booked; without, for the machine's refusal, and goes back from the checkout. Whether it was booked.
  bool chargeByCard(const QStringList& items, const std::function<void()>& during = {}, bool booked = true) {
    const std::size_t before = sold().size();
    const qsizetype refusals = staff.cardFailures.size();
    for (const QString& name : items) await(reg->ticket().add(item(name)));
    QCoro::Task<> charging = reg->sending().charge();
    checkout::CheckoutState* co = open();
    if (!co) return false;
    QPointer<checkout::CheckoutState> alive(co);
    co->cardKey();
    if (during) during();
    if (booked) {
      EXPECT_TRUE(waitUntil([&] { return sold().size() > before; }, 20000)) << staff.cardFailures.join("|").toStdString();
    } else {
      EXPECT_TRUE(waitUntil([&] { return staff.cardFailures.size() > refusals; }, 20000));
      if (alive) alive->back();
    }
    await(std::move(charging));
    return sold().size() > before;
  }

  // The card payments of the shop's orders, by the machine's session.
  std::map<QString, int> cardPayments() {
    std::map<QString, int> out;
    for (const Json& o : orders())
      for (const Json& p : o.value("payments", Json::array()))
        if (jr::textOr(p, {"provider"}) == QLatin1String("dojo") && jr::textOr(p, {"method"}) != QLatin1String("refund"))
          ++out[jr::textOr(p, {"providerRef"})];
    return out;
  }

  FakeDojoApi api;
  SecureDojoKeyStore keys{secrets};
  std::shared_ptr<DojoClient> dojo;
};

TEST_F(SolinCard, ACardSaleIsTakenOnTheMachineAndBookedOnce) {
  ASSERT_TRUE(chargeByCard({"Burger", "Chips"}));
  ASSERT_EQ(api.captured(), (std::map<QString, std::int64_t>{{"ts_1", 1200}}));
  // The session was started on the chosen machine's API id, without a listing.
  EXPECT_EQ(api.count("/terminals", "GET"), 0);
  EXPECT_EQ(jr::textOr(api.server.requestsTo("POST", "/terminal-sessions").last().json(), {"terminalId"}), "tm_1");
  ASSERT_TRUE(waitUntil([&] { return cardPayments() == std::map<QString, int>{{"ts_1", 1}}; }))
      << "the shop's order holds the card payment once";
  const std::vector<Json> attempts = shop->db().all(QStringLiteral("card_attempts"));
  ASSERT_EQ(attempts.size(), 1u);
  EXPECT_EQ(attempts[0]["result"], "SUCCESSFUL");
  EXPECT_EQ(attempts[0]["sessionId"], "ts_1");
  // The merchant id on the slip was checked against the account's.
  const Json record = shop->db().metaJson(QStringLiteral("dojo"));
  EXPECT_EQ(record["midCheck"]["result"], "matched");
  EXPECT_EQ(record["terminalId"], "T100");
  EXPECT_FALSE(jr::textOr(record, {"lastPaymentAt"}).isEmpty());
  // The machine list tells the till which machine is its own.
  HttpRequest r;
  r.url = QUrl(cloud.baseUrl() + QStringLiteral("/api/device/terminals"));
  r.headers = session->headers();
  const Json listed = Json::parse(await(graph.http.send(r)).body.toStdString());
  EXPECT_EQ(listed["terminals"][0]["usedBy"], Json::array({"Till"}));
  EXPECT_EQ(listed["terminals"][1]["usedBy"], Json::array());
}

TEST_F(SolinCard, ADeclinedCardTriedAgainPaysOnTheSameIntent) {
  DojoSessionScript declined = DojoSessionScript::endingAt(2);
  declined.end = QStringLiteral("Declined");
  api.next = {declined};
  staff.onCardFailed = QStringLiteral("again");
  ASSERT_TRUE(chargeByCard({"Steak"}));
  EXPECT_TRUE(staff.cardFailures.value(0).startsWith("Card declined — try another card")) << staff.cardFailures.join("|").toStdString();
  EXPECT_EQ(api.count("/payment-intents", "POST"), 1) << "the second try paid on the declined sale's intent";
  EXPECT_TRUE(logged("retrying on the same Dojo payment intent"));
  EXPECT_EQ(api.captured(), (std::map<QString, std::int64_t>{{"ts_2", 2000}}));
  ASSERT_TRUE(waitUntil([&] { return cardPayments() == std::map<QString, int>{{"ts_2", 1}}; }));
}

TEST_F(SolinCard, ACancelAndASignatureReachTheMachine) {
  api.next = {DojoSessionScript::endingAt(500)};
  const bool booked = chargeByCard(
      {"Burger"},
      [&] {
        ASSERT_TRUE(waitUntil([&] { return staff.cardWaiting && !api.sessions.empty() && api.sessions[0].reads >= 2; }));
        staff.cardWaiting->cancel();
      },
      false);
  EXPECT_FALSE(booked);
  EXPECT_EQ(api.count("/terminal-sessions/ts_1/cancel", "PUT"), 1);
  EXPECT_EQ(api.sessions[0].status, "Canceled");
  EXPECT_TRUE(staff.cardFailures.value(0).startsWith("Cancelled on the machine")) << staff.cardFailures.join("|").toStdString();
  ASSERT_TRUE(waitUntil([&] { return api.count("/payment-intents/pi_1", "DELETE") == 1; }))
      << "the cancelled sale's intent is deleted";

  DojoSessionScript signing = DojoSessionScript::endingAt(4);
  signing.signatureAtPoll = 2;
  api.next = {signing};
  ASSERT_TRUE(chargeByCard({}));  // the burger still on the ticket
  EXPECT_EQ(api.server.requestsTo("PUT", "/terminal-sessions/ts_2/signature").last().json(), Json({{"accepted", true}}));
  EXPECT_EQ(api.captured(), (std::map<QString, std::int64_t>{{"ts_2", 900}}));
}

// A sale the till lost track of finished on the machine while the next basket was being charged: the shop answers
// that the machine's last payment completed, for its own amount. A basket of another amount is not reported paid.
TEST_F(SolinCard, AnEarlierPaymentOfAnotherAmountDoesNotPayThisBasket) {
  DojoSessionScript earlier = DojoSessionScript::endingAt(3, 422);
  api.next = {earlier};
  HttpRequest start;
  start.method = "POST";
  start.url = QUrl(cloud.baseUrl() + QStringLiteral("/api/device/terminal/sale"));
  start.headers = session->headers();
  start.body = R"({"terminalId":"T100","amount":20,"currency":"GBP"})";
  ASSERT_EQ(await(graph.http.send(start)).status, 202);

  EXPECT_FALSE(chargeByCard({"Burger", "Chips"}, {}, false));
  EXPECT_TRUE(staff.cardFailures.value(0).contains("The previous payment on this terminal completed. Do not take another."))
      << staff.cardFailures.join("|").toStdString();
  EXPECT_EQ(api.captured(), (std::map<QString, std::int64_t>{{"ts_1", 2000}})) << "nothing was charged for the basket";
  EXPECT_EQ(api.count("/terminal-sessions", "POST"), 1);
  EXPECT_TRUE(sold().empty()) << "the basket is not booked as paid";
  EXPECT_TRUE(logged("the terminal's earlier payment was for another amount — this basket is not paid"));
}

TEST_F(SolinCard, ARefundRunsOnTheMachineAndIsBookedOnTheOrder) {
  ASSERT_TRUE(chargeByCard({"Steak"}));
  ASSERT_TRUE(waitUntil([&] { return cardPayments().size() == 1; }));
  const Json order = orders().back();
  const QString orderId = jr::textOr(order, {"_id"});
  const TerminalResult r = await(till->feed()->refundCardById(orderId, QStringLiteral("#1"), {}, {}, {}, 7.5));
  EXPECT_EQ(r.outcome, TerminalOutcome::approved) << r.detail.value_or("").toStdString();
  const Json refundSession = api.server.requestsTo("POST", "/terminal-sessions").last().json();
  EXPECT_EQ(refundSession["details"], Json::parse(R"({"sessionType":"MatchedRefund",
      "matchedRefund":{"paymentIntentId":"pi_1","amount":{"value":750,"currencyCode":"GBP"}}})"));
  const Json after = *shop->db().get(QStringLiteral("orders"), orderId);
  double refunded = 0;
  for (const Json& p : after["payments"])
    if (jr::textOr(p, {"method"}) == QLatin1String("refund")) refunded += jr::numberOr(p, {"amount"}, 0);
  EXPECT_DOUBLE_EQ(refunded, -7.5);
  EXPECT_FALSE(after.contains("terminalRequest"));
}

}  // namespace
