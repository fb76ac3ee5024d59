// The day book questions to the hub: adding up the takings, and asking over the hub links with the 4 s wait.

#include "lan/hub_book.h"

#include "core/platform/dev_log.h"
#include "fake_hub.h"
#include "lan/lan_session.h"
#include "lan/master_client.h"
#include "room_fixture.h"

using namespace tavrin;
using namespace tavrin::lan;
using namespace tavrin::test;

namespace {

const QDateTime kNoon(QDate(2026, 1, 15), QTime(12, 0));

// The id comes from the time, so two payments at the same moment share one. Fields in `extra` are
// set last and replace the defaults.
Json payment(const char* at, double amount, const char* method, Json extra = Json::object()) {
  Json p = {{"id", std::string("p-") + at}, {"at", at}, {"amount", amount}, {"method", method}};
  for (auto it = extra.begin(); it != extra.end(); ++it) p[it.key()] = it.value();
  return p;
}

TEST(HubBookAdding, RefundsTipsAndCounts) {
  const Json takings = Json::array({
      payment("2026-01-15T10:00:00", 10.0, "card", {{"refunds", Json::array({{{"amount", 9.998}}})}, {"tip", 1}}),
      payment("2026-01-15T11:00:00", 10.0, "cash", {{"refunds", Json::array({{{"amount", 12.0}}})}}),
      payment("2026-01-15T11:30:00", 20.0, "Card (contactless)", {{"tip", 2}, {"table", "7"}}),
      payment("2026-01-15T11:45:00", 5.0, "", {{"label", "Drinks"}}),
      payment("2026-01-15T03:30:00", 99.0, "cash"),                       // the previous trading day
      payment("2026-01-15T09:00:00", 7.0, "cash", {{"kind", "refund"}}),  // not a taking
      "not a map",
  });
  const HubBookTotal t = addUpTakings(takings, kNoon, {});
  // The first payment keeps 10 - 9.998 = 0.002, and "Card (contactless)" adds 20 as a card
  // payment.
  EXPECT_NEAR(t.card, 0.002 + 20.0, 1e-9);
  // The 0.002 left of the first payment is in the sum but is too little to count as a payment.
  EXPECT_EQ(t.cardCount, 1);
  // The over-refunded payment brings the sum down by 10 - 12 = -2, and the one with an empty
  // method adds its 5 as cash.
  EXPECT_NEAR(t.cash, -2.0 + 5.0, 1e-9);
  EXPECT_EQ(t.cashCount, 1);  // the cash payment refunded in full does not count
  EXPECT_NEAR(t.refunded, 9.998 + 12.0, 1e-9);
  // Only the tip of 2 is in the total; the tip of 1 belongs to the payment that was refunded
  // almost in full.
  EXPECT_EQ(t.tips, 2.0);
  // Card 20.002 plus cash 3 gives 23.002, with tips left out.
  EXPECT_NEAR(t.taken(), 23.002, 1e-9);
  // Seven entries went in; the earlier trading day's, the one of kind "refund" and the plain
  // string give no line.
  ASSERT_EQ(t.lines.size(), 4u);
  EXPECT_EQ(t.lines[0]["at"], "2026-01-15T11:45:00");  // newest first
  EXPECT_EQ(t.lines[0]["label"], "Drinks");
  EXPECT_EQ(t.lines[0]["method"], "cash");
  EXPECT_EQ(t.lines[1]["label"], "Table 7");
  EXPECT_EQ(t.lines[1]["method"], "card");
  // The line stops at zero, although the same payment takes 2 off the cash sum above.
  EXPECT_EQ(t.lines[2]["net"], 0.0);  // refunded more than was paid
  EXPECT_EQ(t.lines[3]["label"], "Sale");
  std::vector<std::string> keys;
  for (auto it = t.lines[0].begin(); it != t.lines[0].end(); ++it) keys.push_back(it.key());
  // Compared as a list, so a key that moves fails the test just as a missing one does.
  EXPECT_EQ(keys, (std::vector<std::string>{"id", "at", "method", "amount", "refunded", "net", "tip", "label", "table",
                                            "card", "provider", "zettleRef", "staff", "device"}));
}

TEST(HubBookAdding, AnAskedDayCountsEveryItemAndBankModeCountsFromMidnight) {
  const Json takings = Json::array({payment("2026-01-14T02:00:00", 4.0, "cash"), payment("garbage", 3.0, "cash")});
  HubBookQuestion q;
  q.day = "2026-01-13";
  // With a day asked for, times are not checked: 4 + 3 = 7, including the payment whose time
  // cannot be read.
  EXPECT_EQ(addUpTakings(takings, kNoon, q).cash, 7.0);
  q.bank = true;
  q.day = "2026-01-14";
  // In bank mode the time does matter: 02:00 on the 14th falls within that date, and the
  // unreadable time drops out, leaving 4.
  EXPECT_EQ(addUpTakings(takings, kNoon, q).cash, 4.0);
}

class HubBookAsking : public DataTest {
 protected:
  // Returns a link that has already been greeted by the hub at `url`. A greeting that does not
  // come within 3 s fails the test but still returns the link.
  std::unique_ptr<MasterClient> linkTo(const QString& url) {
    MasterClientTimings t;
    t.beaconPort = 0;
    auto c = std::make_unique<MasterClient>(Json{{"name", "Till 3"}}, nullptr, nullptr, log(), clock, registry, nullptr,
                                            nullptr, t);
    c->setBranch(kKey, kBranchId);
    run(c->start(url, std::nullopt, false));
    EXPECT_TRUE(waitUntil([&] { return c->greeted(); }, 3000));
    return c;
  }
  // Held by the fixture, so it outlasts the links, which are local to each test.
  LanRegistry registry;
};

TEST_F(HubBookAsking, TheHubsTakingsAndOrdersComeBack) {
  clock.set(QDateTime::currentDateTime());
  RoomFixtureHost host;
  host.room().takeLocal(Json{{"n", 1}}, "o1");
  auto c = linkTo(host.url());
  ASSERT_TRUE(waitUntil([&] { return !host.room().sockets().isEmpty(); }, 2000));
  // The missing link is passed over, and the link listed twice still gives the order once.
  auto orders = await(hubDayOrders({c.get(), nullptr, c.get()}, false, std::nullopt, 2000));
  ASSERT_TRUE(orders);
  ASSERT_EQ(orders->size(), 1u);
  EXPECT_EQ((*orders)[0]["clientOrderId"], "o1");
  auto book = await(hubBookToday({c.get()}, clock, {false, std::nullopt, 4, 2000}));
  ASSERT_TRUE(book);
  // An answer with no takings is a book without lines, which differs from the empty result of a
  // question nobody answered.
  EXPECT_TRUE(book->lines.empty());
  run(c->stop());
}

TEST_F(HubBookAsking, AnAnswerForAnotherDayOrWithoutBankIsNotTakenAndTheQuestionGoesOutOnce) {
  FakeHub hub;
  int asked = 0;
  // Counts the questions as they reach the hub and answers each with something that does not fit
  // it: the wrong day, or a reply that does not confirm bank mode.
  hub.onFrame = [&](std::size_t link, const Json& f) {
    if (f["type"] != "takingsGet") return;
    ++asked;
    if (f.contains("day"))
      hub.send(link, Json{{"type", "takings"}, {"day", "2026-01-01"}, {"takings", Json::array()}});
    else
      hub.send(link, Json{{"type", "takings"}, {"takings", Json::array()}});  // neither "bank" nor a day
  };
  auto c = linkTo(hub.url());
  HubBookQuestion q;
  q.day = "2026-01-14";
  q.timeoutMs = 300;
  EXPECT_FALSE(await(hubBookToday({c.get(), c.get()}, clock, q)));
  HubBookQuestion bank;
  bank.bank = true;
  bank.timeoutMs = 300;
  EXPECT_FALSE(await(hubBookToday({c.get()}, clock, bank)));
  // One for the day question, though its link was listed twice, and one for the bank question.
  EXPECT_EQ(asked, 2);
  // With no links to ask, the result is empty as well.
  EXPECT_FALSE(await(hubBookToday({}, clock, q)));
  run(c->stop());
}

}  // namespace
