#pragma once
// The kiosk's discounts as plain values: the voucher code as it is sent and what a voucher takes off, and what a
// partner pass takes off, how its offer reads and what it writes into an order.

#include "core/domain/json.h"
#include "services/partner_passes.h"

#include <QString>

#include <optional>

namespace tavrin::kiosk {

// A voucher code shorter than this is refused without asking.
inline constexpr int kMinVoucherLength = 6;

// The code in capitals with everything but the digits and the letters A to Z taken out: "ab-12 3c" → "AB123C".
QString normaliseVoucherCode(const QString& typed);
// Whether a normalised code is long enough to be checked.
bool voucherCodeChecks(const QString& normalised);
// The voucher's discount: 0 for an amount of 0 or less, never more than the basket.
double voucherOff(double voucherAmount, double cartTotal);
// A code for the log: all but its last four characters hidden.
QString maskedCode(const QString& code);

// A pass gives a daily allowance when its daily amount is above 0.004; else it gives its percentage off.
bool givesAllowance(const PartnerMember& pass);
// With an allowance, the smaller of it and the basket, to pence; with a percentage, that share of the basket to
// pence, never more than the basket; 0 without a pass.
double partnerDiscountOff(const std::optional<PartnerMember>& pass, double cartTotal);
// "£5 off today", "12.5% off your order"; empty without a pass.
QString partnerOffer(const std::optional<PartnerMember>& pass);
// The partner's name and the allowance or the percentage: "Acme £5", "Acme 12.5%"; empty without a pass.
QString partnerLabel(const std::optional<PartnerMember>& pass);
// {"discountAmount" (to pence), "discountReason"}; an empty map without a pass.
Json partnerOrderFields(const std::optional<PartnerMember>& pass, double cartTotal);

}  // namespace tavrin::kiosk
