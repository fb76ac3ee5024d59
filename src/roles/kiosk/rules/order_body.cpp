/*
 * Turns a placed basket into the JSON of an order and words its discount and payment for the slip.
 * A body starts out as one to be paid at the counter; addPaidFields then changes that same body in
 * place once there is a payment reference. The reference kFreeRewardRef is what marks an order as
 * free, both in the payment fields and in paidByOf, so the two have to keep comparing against the
 * same constant.
 */
#include "roles/kiosk/rules/order_body.h"

#include "roles/kiosk/rules/discounts.h"
#include "roles/kiosk/rules/kiosk_order.h"
#include "roles/kiosk/rules/loyalty.h"
#include "tables/domain/tab_rules.h"

namespace tavrin::kiosk {

namespace {

std::string utf8(const QString& text) { return text.toStdString(); }

}  // namespace

Json basketAsOrder(const PlacedBasket& basket) {
  const double rewardOff = loyaltyRewardDiscount(basket.rewardLine);
  Json body = Json::object();
  body["items"] = orderItems(basket.lines, basket.rewardLine);
  body["orderType"] = "collection";
  body["source"] = "kiosk";
  body["deviceName"] = basket.deviceName.isEmpty() ? std::string("Kiosk") : utf8(basket.deviceName);
  if (basket.customerId) body["customerId"] = utf8(*basket.customerId);
  body["paymentMethod"] = "pay_at_counter";
  body["comment"] = basket.dineMode == DineMode::eatIn ? "EAT IN" : "TAKEAWAY";
  body["guest"] = Json{{"name", utf8(basket.guestName)}};
  body["clientOrderId"] = utf8(basket.clientOrderId);
  body["tradingDay"] = utf8(basket.tradingDay);
  if (!basket.allergens.isEmpty()) {
    Json names = Json::array();
    for (const QString& name : basket.allergens) names.push_back(utf8(name));
    body["allergens"] = std::move(names);
  }
  if (basket.voucherCode) body["voucherCode"] = utf8(*basket.voucherCode);
  if (basket.partnerPass) {
    // The pass's fields are worked out from the full basket total, before the voucher or the
    // reward is taken off. They are copied key by key, so a field with the name of one already set
    // would replace it.
    const Json fields = partnerOrderFields(basket.partnerPass, cartTotal(basket.lines));
    for (const auto& [key, value] : fields.items()) body[key] = value;
  }
  // Both tests are needed: a reward line can be present without the reward being taken, and a
  // taken reward without a line takes off 0.
  if (basket.rewardApplied && rewardOff > 0) {
    body["loyaltyReward"] = kRewardName;
    body["loyaltyDiscount"] = tabs::roundToPence(rewardOff);
  }
  if (basket.loyaltyMemberId) {
    // A pass or a voucher that takes money off keeps "loyaltyMemberId" out, while "notifyMemberId"
    // still names the member. With voucherOff at 2.00 only the second key is written; a voucher
    // code whose voucherOff is 0 leaves both.
    if (!basket.partnerPass && !(basket.voucherOff > 0)) body["loyaltyMemberId"] = utf8(*basket.loyaltyMemberId);
    body["notifyMemberId"] = utf8(*basket.loyaltyMemberId);
  }
  return body;
}

void addPaidFields(Json& body, const QString& paidRef, double paidAmount, const Json& cardReceipt) {
  const bool free = paidRef == QLatin1String(kFreeRewardRef);
  body["paymentMethod"] = "card_online";
  body["alreadyPaid"] = true;
  body["cardRef"] = utf8(paidRef);
  Json payment = Json::object();
  payment["method"] = free ? "reward" : "card";
  payment["amount"] = tabs::roundToPence(paidAmount);
  payment["provider"] = free ? "loyalty" : "dojo";
  payment["providerRef"] = utf8(paidRef);
  // A free order has no receipt even when one is handed in, and an empty or non-array receipt
  // leaves the key out instead of writing an empty value.
  if (!free && cardReceipt.is_array() && !cardReceipt.empty()) payment["receipt"] = cardReceipt;
  body["payment"] = std::move(payment);
}

QString slipDiscountLabel(double voucherOff, double partnerOff, double loyaltyOff, bool passApplied,
                          const QString& partnerLabel) {
  // Amounts up to 0.004 count as nothing, since they are below half a penny and would print as
  // 0.00. A reward of 7.50 alone gives "Loyalty reward"; with a voucher of 1.00 beside it the next
  // line gives "Discount".
  if (loyaltyOff > 0 && voucherOff + partnerOff <= 0.004) return QStringLiteral("Loyalty reward");
  if (!passApplied || voucherOff > 0.004 || loyaltyOff > 0) return QStringLiteral("Discount");
  return partnerLabel;
}

QString paidByOf(const std::optional<QString>& paidRef, double loyaltyOff) {
  if (!paidRef) return {};
  if (*paidRef == QLatin1String(kFreeRewardRef))
    return loyaltyOff > 0 ? QStringLiteral("loyalty_reward") : QStringLiteral("voucher");
  return QStringLiteral("card");
}

}  // namespace tavrin::kiosk
