#pragma once
// The body of a kiosk order as the hub and the device API take it, built from the basket and its discounts with
// its keys in a fixed order; the fields a paid order adds; and what the slip says of the discount and the payment.
// Money is written to pence; the arithmetic behind it is not rounded.

#include "core/domain/json.h"
#include "roles/kiosk/rules/basket.h"
#include "services/partner_passes.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace tavrin::kiosk {

// What the basket and its discounts hold when an order is placed.
struct PlacedBasket {
  QList<CartLine> lines;
  DineMode dineMode = DineMode::takeaway;
  QString deviceName;                         // "Kiosk" when empty
  std::optional<QString> customerId;          // the app customer
  QString guestName;                          // see guestName
  QString clientOrderId;                      // see newClientOrderId
  QString tradingDay;                         // see tradingDay
  QStringList allergens;                      // the names the customer avoids
  std::optional<QString> voucherCode;         // the applied voucher
  double voucherOff = 0;
  std::optional<PartnerMember> partnerPass;   // the applied pass
  bool rewardApplied = false;
  std::optional<CartLine> rewardLine;         // see loyaltyRewardWrapLine
  std::optional<QString> loyaltyMemberId;     // see loyaltyMemberId
};

// The reward's name in an order.
inline constexpr char kRewardName[] = "Free Wrap";
// The reference of an order that costs nothing because its discounts cover it.
inline constexpr char kFreeRewardRef[] = "free_reward";

// "items", "orderType", "source", "deviceName", "customerId" (with one), "paymentMethod", "comment", "guest",
// "clientOrderId", "tradingDay", "allergens" (with some), "voucherCode" (with one), "discountAmount" and
// "discountReason" (with a pass), "loyaltyReward" and "loyaltyDiscount" (a reward taken), "loyaltyMemberId" (a
// member known, without a pass or a voucher's discount) and "notifyMemberId" (a member known).
Json basketAsOrder(const PlacedBasket& basket);

// Marks the body paid by `paidRef` ("free_reward" for an order its discounts cover): "paymentMethod" becomes
// "card_online" where it stands, then "alreadyPaid", "cardRef" and "payment" {"method", "amount" (to pence),
// "provider", "providerRef" and, for a card with receipt lines, "receipt"}.
void addPaidFields(Json& body, const QString& paidRef, double paidAmount, const Json& cardReceipt);

// What the slip calls the discount: "Loyalty reward" when the reward alone took something off; "Discount" without a
// pass, or with a voucher or a reward beside it; else the pass's label.
QString slipDiscountLabel(double voucherOff, double partnerOff, double loyaltyOff, bool passApplied,
                          const QString& partnerLabel);
// How the order was paid, for its slip: "loyalty_reward" or "voucher" for a free order (by whether the reward took
// something off), "card" for another reference, empty with none.
QString paidByOf(const std::optional<QString>& paidRef, double loyaltyOff);

}  // namespace tavrin::kiosk
