// The kiosk order's body as tables: its keys in order, which appear under which discounts, the money to pence, the
// fields of a paid order, and what the slip says of the discount and the payment.

#include "roles/kiosk/rules/order_body.h"

#include <gtest/gtest.h>

#include <vector>

namespace tavrin::kiosk {
namespace {

// Builds order bodies from placed baskets and compares their keys, key order and amounts. A
// minimal counter order is the base, and tests set further fields to see which keys these bring
// in. Payment is a second step that changes a finished body in place, so basketAsOrder has to run
// before addPaidFields. The last test stands apart and checks the words the slip uses for the
// discount and the payment.
std::vector<std::string> keysOf(const Json& body) {
  std::vector<std::string> keys;
  for (const auto& [key, value] : body.items()) keys.push_back(key);
  return keys;
}

const QString kMember = QStringLiteral("65a1b2c3d4e5f60718293a4b");

PlacedBasket plain() {
  PlacedBasket b;
  // The price is 0.30000000000000004 as a double, so the 0.3 expected in the body shows that it is
  // rounded on the way out.
  b.lines = {CartLine{"c1#", "c1", "Cola", std::nullopt, 0.1 + 0.2, {}, 2}};
  b.clientOrderId = QStringLiteral("kiosk-1-abcdefghij");
  b.tradingDay = QStringLiteral("20260602");
  return b;
}

TEST(KioskOrderBody, ACounterOrderHasOnlyItsFixedKeys) {
  const Json body = basketAsOrder(plain());
  // The whole text is compared, so an extra key, another order or another number format fails. The
  // fields left unset show as "Kiosk", "TAKEAWAY" and an empty guest name that is still written.
  EXPECT_EQ(body.dump(),
            R"({"items":[{"foodItemId":"c1","name":"Cola","unitPrice":0.3,"quantity":2,"selectedOptions":[]}],)"
            R"("orderType":"collection","source":"kiosk","deviceName":"Kiosk","paymentMethod":"pay_at_counter",)"
            R"("comment":"TAKEAWAY","guest":{"name":""},"clientOrderId":"kiosk-1-abcdefghij","tradingDay":"20260602"})");
}

TEST(KioskOrderBody, EveryConditionalKeyInItsPlace) {
  PlacedBasket b = plain();
  const CartLine wrap{"w1#", "w1", "Lamb Wrap", std::nullopt, 6.5 + 0.005, {{"Extra", "Cheese", 0.7}}, 1};
  b.lines.push_back(wrap);
  b.dineMode = DineMode::eatIn;
  b.deviceName = QStringLiteral("Door kiosk");
  b.customerId = QStringLiteral("cust-9");
  b.guestName = QStringLiteral("Ana");
  b.allergens = {QStringLiteral("Milk"), QStringLiteral("Peanuts")};
  b.voucherCode = QStringLiteral("AB123C");
  b.partnerPass = PartnerMember{"ABCDEFGH23", 0, "Jo", "Acme", 10};
  b.rewardApplied = true;
  // The same line as in the basket, which is how the item there is known to be the free one.
  b.rewardLine = wrap;
  b.loyaltyMemberId = kMember;
  const Json body = basketAsOrder(b);
  // The pass keeps loyaltyMemberId out although a member is set; only notifyMemberId is written,
  // at the end.
  EXPECT_EQ(keysOf(body),
            (std::vector<std::string>{"items", "orderType", "source", "deviceName", "customerId", "paymentMethod",
                                      "comment", "guest", "clientOrderId", "tradingDay", "allergens", "voucherCode",
                                      "discountAmount", "discountReason", "loyaltyReward", "loyaltyDiscount",
                                      "notifyMemberId"}));
  EXPECT_EQ(body["deviceName"], "Door kiosk");
  EXPECT_EQ(body["comment"], "EAT IN");
  EXPECT_EQ(body["guest"]["name"], "Ana");
  EXPECT_EQ(body["allergens"].dump(), R"(["Milk","Peanuts"])");
  // The basket is 2 x 0.30 + 6.505 + 0.70 = 7.805, so 10% is 0.7805.
  EXPECT_EQ(body["discountAmount"].get<double>(), 0.78);  // 10% of 7.805, to pence
  EXPECT_EQ(body["loyaltyReward"], "Free Wrap");
  EXPECT_EQ(body["loyaltyDiscount"].get<double>(), 6.51);  // 6.505 to pence
  // The reward line has a quantity of 1, so no paid remainder is split off and there are still two
  // items.
  EXPECT_EQ(body["items"].size(), 2u);
  EXPECT_EQ(body["items"][1]["name"], "Lamb Wrap [LOYALTY REWARD - FREE WRAP]");
}

TEST(KioskOrderBody, TheMemberIdGoesOnlyWithoutAPassOrAVoucherDiscount) {
  struct Case {
    const char* what;
    double voucherOff;
    bool pass;
    bool memberId;
  };
  // For a voucher the amount taken off decides, not whether there is one; for a pass its mere
  // presence does. In all four cases notifyMemberId is still written.
  const Case cases[] = {
      {"member alone", 0, false, true},
      {"a voucher that takes something off", 2, false, false},
      {"a voucher on an empty basket", 0, false, true},
      {"a pass", 0, true, false},
  };
  for (const Case& c : cases) {
    PlacedBasket b = plain();
    b.loyaltyMemberId = kMember;
    b.voucherOff = c.voucherOff;
    if (c.pass) b.partnerPass = PartnerMember{"ABCDEFGH23", 5, "Jo", "Acme", 0};
    const Json body = basketAsOrder(b);
    EXPECT_EQ(body.contains("loyaltyMemberId"), c.memberId) << c.what;
    EXPECT_EQ(body["notifyMemberId"], kMember.toStdString()) << c.what;
  }
  // A reward chosen that takes nothing off writes no reward.
  PlacedBasket none = plain();
  // The flag alone is not enough: there is no reward line, so nothing comes off.
  none.rewardApplied = true;
  EXPECT_FALSE(basketAsOrder(none).contains("loyaltyReward"));
}

TEST(KioskOrderBody, PaidFieldsByCardAndByReward) {
  Json card = basketAsOrder(plain());
  // 12.401 is written as 12.4, to pence.
  addPaidFields(card, QStringLiteral("tx-42"), 12.4 + 0.001, Json::array({"VISA ****1234", "AUTH 0042"}));
  const auto keys = keysOf(card);
  // Only the new keys are appended. The payment method is overwritten where it stood, fifth in a
  // body without a customerId.
  EXPECT_EQ(std::vector<std::string>(keys.end() - 3, keys.end()),
            (std::vector<std::string>{"alreadyPaid", "cardRef", "payment"}));
  EXPECT_EQ(keys[4], "paymentMethod");  // in its place
  EXPECT_EQ(card["paymentMethod"], "card_online");
  EXPECT_EQ(card["cardRef"], "tx-42");
  EXPECT_EQ(card["payment"].dump(),
            R"({"method":"card","amount":12.4,"provider":"dojo","providerRef":"tx-42","receipt":["VISA ****1234","AUTH 0042"]})");

  Json noReceipt = basketAsOrder(plain());
  // An empty receipt leaves the key out, where an empty array might have been written.
  addPaidFields(noReceipt, QStringLiteral("tx-43"), 3, Json::array());
  EXPECT_FALSE(noReceipt["payment"].contains("receipt"));

  Json free = basketAsOrder(plain());
  // The reference alone turns this into a reward payment; the receipt is then dropped even though
  // it has a line.
  addPaidFields(free, QString::fromLatin1(kFreeRewardRef), 0, Json::array({"ignored"}));
  EXPECT_EQ(free["payment"].dump(),
            R"({"method":"reward","amount":0.0,"provider":"loyalty","providerRef":"free_reward"})");
}

TEST(KioskOrderBody, WhatTheSlipSaysOfTheDiscountAndThePayment) {
  struct Case {
    double voucher, partner, loyalty;
    bool pass;
    const char* label;
  };
  // A discount is named only when it stands alone: the reward without voucher or partner amount,
  // or the partner's label without the other two. Mixed ones read "Discount". A voucher of 0.004
  // is under half a penny and counts as none.
  const Case cases[] = {
      {0, 0, 6.5, false, "Loyalty reward"},
      {0.004, 0, 6.5, false, "Loyalty reward"},
      {2, 0, 6.5, false, "Discount"},
      {2, 0, 0, false, "Discount"},
      {0, 0, 0, false, "Discount"},
      {0, 2, 0, true, "Acme 20%"},
      {1, 2, 0, true, "Discount"},
      {0, 2, 3, true, "Discount"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(slipDiscountLabel(c.voucher, c.partner, c.loyalty, c.pass, QStringLiteral("Acme 20%")),
              QString::fromUtf8(c.label))
        << c.voucher << " " << c.partner << " " << c.loyalty;

  EXPECT_EQ(paidByOf(QStringLiteral("free_reward"), 6.5), QStringLiteral("loyalty_reward"));
  // The free reference is shared: with no loyalty amount the payment is put down to the voucher.
  // Without any reference, below, the text is empty.
  EXPECT_EQ(paidByOf(QStringLiteral("free_reward"), 0), QStringLiteral("voucher"));
  EXPECT_EQ(paidByOf(QStringLiteral("tx-42"), 6.5), QStringLiteral("card"));
  EXPECT_EQ(paidByOf(std::nullopt, 6.5), QString());
}

}  // namespace
}  // namespace tavrin::kiosk
