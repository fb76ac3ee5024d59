/*
 * Works out what a voucher and a partner pass each take off the basket total handed in, without
 * regard to one another. For a pass, the amount, the offer and the label all ask the same
 * question, allowance or percentage, so what the guest reads matches what is taken off.
 */
#include "roles/kiosk/rules/discounts.h"

#include "tables/domain/tab_rules.h"

#include <algorithm>
#include <cmath>

namespace tavrin::kiosk {

namespace {

// No decimals for a whole percentage, else one.
QString percentText(double percent) {
  // The test looks at the unrounded figure, so 10 reads "10" but 9.96, rounded to one decimal,
  // reads "10.0".
  if (percent == std::floor(percent)) return QString::number(percent, 'f', 0);
  return QString::number(std::round(percent * 10) / 10, 'f', 1);
}

}  // namespace

QString normaliseVoucherCode(const QString& typed) {
  QString out;
  out.reserve(typed.size());
  for (const QChar c : typed.toUpper())
    if ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z')))
      out.push_back(c);
  return out;
}

bool voucherCodeChecks(const QString& normalised) { return normalised.size() >= kMinVoucherLength; }

double voucherOff(double voucherAmount, double cartTotal) {
  // Written as a negated comparison so that a NaN amount also gives 0; `voucherAmount <= 0` would
  // let it through.
  if (!(voucherAmount > 0)) return 0;
  return voucherAmount > cartTotal ? cartTotal : voucherAmount;
}

QString maskedCode(const QString& code) {
  // A code of four characters or fewer is hidden entirely, as its last four would be the whole of
  // it. Longer ones keep their length: "ABC123" becomes "**C123".
  if (code.size() <= 4) return QString(code.size(), QLatin1Char('*'));
  return QString(code.size() - 4, QLatin1Char('*')) + code.right(4);
}

bool givesAllowance(const PartnerMember& pass) { return pass.dailyAmount > 0.004; }

double partnerDiscountOff(const std::optional<PartnerMember>& pass, double cartTotal) {
  if (!pass) return 0;
  if (givesAllowance(*pass)) return allowanceOff(cartTotal, pass->dailyAmount);
  const double off = tabs::roundToPence(cartTotal * pass->percent / 100);
  // Rounding can lift the share above an unrounded basket: 100% of 9.996 gives 10.00, brought back
  // to 9.996.
  return std::min(off, cartTotal);
}

QString partnerOffer(const std::optional<PartnerMember>& pass) {
  if (!pass) return {};
  if (givesAllowance(*pass)) return allowancePounds(pass->dailyAmount) + QStringLiteral(" off today");
  return percentText(pass->percent) + QStringLiteral("% off your order");
}

QString partnerLabel(const std::optional<PartnerMember>& pass) {
  if (!pass) return {};
  const QString offer =
      givesAllowance(*pass) ? allowancePounds(pass->dailyAmount) : percentText(pass->percent) + QLatin1Char('%');
  return pass->partnerName + QLatin1Char(' ') + offer;
}

Json partnerOrderFields(const std::optional<PartnerMember>& pass, double cartTotal) {
  Json out = Json::object();
  if (!pass) return out;
  // Rounded again because the cap can hand back the basket's own unrounded total.
  out["discountAmount"] = tabs::roundToPence(partnerDiscountOff(pass, cartTotal));
  out["discountReason"] = partnerReason(*pass).toStdString();
  return out;
}

}  // namespace tavrin::kiosk
