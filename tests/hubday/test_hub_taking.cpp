// The hub's payments as the Hub tab reads them: a payment's fields, references, refunds and receipts; what counts
// as free, as refunded and as left; "takings" messages of the wrong shape refused whole; and the search over
// payments and the orders they paid.

#include "roles/terminal/hubday/hub_taking.h"

#include "hub_orders.h"

#include <gtest/gtest.h>

using namespace tavrin;
using namespace tavrin::hubday;
using namespace tavrin::test;

namespace {

// Makes a card payment of 20 with its usual fields filled and merges `extra` over it. The merge is
// shallow: a key given there replaces the whole value, and keys not given keep the ones here, so a
// case names only what it changes. The tests below rely on the amount, the time 14:05 and the card
// digits set here.
Json payment(Json extra = Json::object()) {
  Json p = Json::parse(R"({"id": "pay-1", "at": "2026-03-02T14:05:00", "amount": 20, "method": "card",
                           "provider": "dojo", "providerRef": "tx-9", "card": "8210", "label": "Table 4",
                           "staff": "Ana", "device": "Front till"})");
  p.update(extra);
  return p;
}

TEST(HubTaking, APaymentIsReadWithItsReferencesRefundsAndReceipts) {
  const Taking t = Taking::fromJson(payment(Json::parse(R"({
      "orders": ["a", " b ", "", "a"], "orderId": "o-1", "clientOrderId": " ", "cid": "c-9",
      "refunds": [{"amount": 3, "refundId": "r1"}, {"amount": 2}, "junk", {"reason": "no amount"}],
      "receipts": [{"at": "2026-03-02T12:01:00"}, {"at": "not a time"}, {"at": "2026-03-02T13:15:00"}, 7]})")));
  // References are gathered from the list first, then from the single fields. They are trimmed and
  // blank ones are dropped, but the repeated "a" stays, so code that walks this list must cope
  // with duplicates.
  EXPECT_EQ(t.orders, QStringList({"a", "b", "a", "o-1", "c-9"}));
  EXPECT_DOUBLE_EQ(t.refunded, 5);
  // "junk" is skipped, while the object without an amount adds 0 to the sum and still leaves an
  // entry here, with an empty text where no id was given.
  EXPECT_EQ(t.refundIds, QStringList({"r1", "", ""}));
  ASSERT_EQ(t.receipts.size(), 2);
  EXPECT_EQ(t.receipts.last().time(), QTime(13, 15));
  EXPECT_DOUBLE_EQ(t.remaining(), 15);
  EXPECT_FALSE(t.fullyRefunded());
  EXPECT_TRUE(t.refundedSome());
  EXPECT_TRUE(t.isDojo());
  EXPECT_EQ(hm(t.at), "14:05");
  // What this till refunded and the hub does not show yet counts too.
  EXPECT_DOUBLE_EQ(t.remaining(15), 0);
  // With the 5 the hub shows, 14.996 makes 19.996 of 20: the 0.004 left counts as nothing. 14.99
  // leaves a whole penny, so the payment is not fully refunded.
  EXPECT_TRUE(t.fullyRefunded(14.996));
  EXPECT_FALSE(t.fullyRefunded(14.99));
}

TEST(HubTaking, FreeRefundedAndTheReadersPayments) {
  // The first three cases change one field each: the reference, the provider or the method alone
  // is enough to make a payment free, even though its amount is still 20.
  struct Case {
    Json change;
    bool free, zettle, fully;
  } cases[] = {
      {Json{{"providerRef", "free_reward"}}, true, false, false},
      {Json{{"provider", "loyalty"}}, true, false, false},
      {Json{{"method", "reward"}}, true, false, false},
      {Json{{"provider", "zettle"}, {"zettleRef", "z-1"}}, false, true, false},
      {Json{{"provider", "zettle"}}, false, false, false},  // no reader reference: not a reader payment
      {Json{{"refunds", Json::array({Json{{"amount", 19.996}}})}}, false, false, true},
      {Json{{"refunds", Json::array({Json{{"amount", 19.99}}})}}, false, false, false},
  };
  for (const Case& c : cases) {
    const Taking t = Taking::fromJson(payment(c.change));
    EXPECT_EQ(t.isFree(), c.free) << c.change.dump();
    EXPECT_EQ(t.isZettle(), c.zettle) << c.change.dump();
    EXPECT_EQ(t.fullyRefunded(), c.fully) << c.change.dump();
  }
  // A payment without an amount reads as 0 and is not refused; an amount of the wrong type is
  // another matter, as the next test shows.
  EXPECT_DOUBLE_EQ(Taking::fromJson(Json{{"id", "x"}}).amount, 0);
}

TEST(HubTaking, AMessageOfTheWrongShapeIsNotUsedAtAll) {
  struct Case {
    const char* message;
    bool used;
    std::size_t count;
  } cases[] = {
      {R"({"type": "takings", "takings": [{"id": "a", "amount": 1}, "junk", 4]})", true, 1},
      {R"({"type": "takings"})", true, 0},
      {R"({"type": "takings", "takings": {"id": "a"}})", false, 0},
      {R"({"type": "takings", "takings": [{"id": "a", "amount": "12"}]})", false, 0},
      {R"({"type": "takings", "takings": [{"id": "a", "orders": "a"}]})", false, 0},
      {R"({"type": "takings", "takings": [{"id": "a", "refunds": {"amount": 1}}]})", false, 0},
      {R"({"type": "takings", "takings": [{"id": "a", "refunds": [{"amount": "1"}]}]})", false, 0},
      {R"({"type": "takings", "takings": [{"id": "a", "receipts": 3}]})", false, 0},
  };
  // A list entry that is not an object is skipped, so the first message keeps 1 of its 3. A wrong
  // type inside an entry refuses the whole message, even when it sits in a single refund. A
  // message with no list at all is used, as an empty one.
  for (const Case& c : cases) {
    const auto read = takingsOf(Json::parse(c.message));
    EXPECT_EQ(read.has_value(), c.used) << c.message;
    // The count is compared only for a message that was used; reading a size through an empty
    // optional would be undefined.
    if (read) {
      EXPECT_EQ(read->size(), c.count) << c.message;
    }
  }
}

TEST(HubTaking, TheSearchFindsPaymentsByTheirOwnFieldsAndByTheOrdersTheyPaid) {
  const QList<Order> day{
      orderWith(hubOrder("cid-1", "CROW-41", "delivered", 20), [](Json& o) {
        o["tableNumber"] = "12";
        o["items"] = Json::array({Json{{"name", "Sea bass"}, {"quantity", 1}, {"subtotal", 20}}});
      }),
      orderWith(hubOrder("cid-2", "CROW-42", "delivered", 7.5), [](Json& o) { o["tableNumber"] = "3"; }),
  };
  const OrderIndex index(day);
  const Taking byRef = Taking::fromJson(payment(Json{{"orders", Json::array({"cid-1"})}, {"label", "Sale"}}));
  // With no reference and an empty label, only the amount 7.5 can tie this payment to the order at
  // table 3.
  const Taking byAmount = Taking::fromJson(payment(Json{{"amount", 7.5}, {"label", ""}, {"card", "1111"}}));
  // 99 is no order's total here, so the 41 in the label has to lead to CROW-41 and its sea bass.
  const Taking byLabel = Taking::fromJson(payment(Json{{"label", "#41 counter"}, {"amount", 99}}));
  struct Case {
    const Taking* t;
    const char* search;
    bool shown;
  } cases[] = {
      {&byRef, "8210", true},       {&byRef, "20.00", true},   {&byRef, "14:05", true},  {&byRef, "table 12", true},
      {&byRef, "sea bass", true},   {&byRef, "table 3", false}, {&byAmount, "table 3", true},
      {&byAmount, "1111", true},    {&byLabel, "sea", true},   {&byLabel, "nothing", false},
  };
  for (const Case& c : cases) EXPECT_EQ(paymentMatches(*c.t, c.search, index), c.shown) << c.search;
  // The detail sheet's amount match wants the two made within 30 minutes; the search does not.
  EXPECT_EQ(ordersOfPayment(byAmount, day, false).size(), 1);
  EXPECT_EQ(ordersOfPayment(byAmount, day, true).size(), 0);
  // The same amount paid at 12:20 instead of 14:05 falls inside the window, so the strict match
  // finds the order too.
  const Taking soon = Taking::fromJson(payment(Json{{"amount", 7.5}, {"at", "2026-03-02T12:20:00"}, {"label", ""}}));
  EXPECT_EQ(ordersOfPayment(soon, day, true).size(), 1);
}

}  // namespace
