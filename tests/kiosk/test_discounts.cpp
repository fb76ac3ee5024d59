// The kiosk's discounts as tables: the voucher code as sent, what a voucher and a partner pass take off, how a
// pass's offer and label read and what it writes into an order.

#include "roles/kiosk/rules/discounts.h"

#include <gtest/gtest.h>

namespace tavrin::kiosk {
namespace {

// Checks how vouchers and partner passes become amounts and text, using tables of literal cases. A
// typed code is normalised first, and only that result goes to the check of whether it is worth
// looking up. Amounts off are held between nothing and the basket total. The partner functions
// take an optional member, and an empty one yields no amount, no text and no order fields.
TEST(KioskVoucher, CodeIsCapitalsAndDigitsAndShortOnesAreNotChecked) {
  struct Case {
    QString typed, code;
    bool checks;
  };
  // Dashes, blanks and underscores go and letters become capitals: "ab-12 3c" leaves the six
  // characters AB123C, while "ab12" leaves four, too few to check.
  const Case cases[] = {
      {"ab-12 3c", "AB123C", true},
      {"ab12", "AB12", false},
      {" xy_9 8-7 6 ", "XY9876", true},
      {QString::fromUtf8("çafé12Ab"), "AF12AB", true},  // letters beyond A to Z are taken out
      {"", "", false},
  };
  for (const Case& c : cases) {
    const QString code = normaliseVoucherCode(c.typed);
    EXPECT_EQ(code, c.code) << c.typed.toStdString();
    EXPECT_EQ(voucherCodeChecks(code), c.checks) << c.typed.toStdString();
  }
}

TEST(KioskVoucher, TakesOffNoMoreThanTheBasket) {
  struct Case {
    double amount, total, off;
  };
  // A negative voucher takes nothing off instead of raising the price.
  const Case cases[] = {{20, 12.40, 12.40}, {5, 12.40, 5}, {0, 12.40, 0}, {-3, 12.40, 0}, {5, 0, 0}};
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(voucherOff(c.amount, c.total), c.off) << c.amount << " on " << c.total;
}

TEST(KioskVoucher, MaskedCodeShowsTheLastFourOnly) {
  // The four stars are fixed and do not tell the length: seven characters also give four. A code
  // of just four is hidden whole, since its last four would be all of it.
  EXPECT_EQ(maskedCode(QStringLiteral("AB123CDE")), QStringLiteral("****3CDE"));
  EXPECT_EQ(maskedCode(QStringLiteral("ABCD")), QStringLiteral("****"));
  EXPECT_EQ(maskedCode(QString()), QString());
}

PartnerMember pass(double daily, double percent) {
  return PartnerMember{QStringLiteral("ABCDEFGH23"), daily, QStringLiteral("Jo Bloggs"), QStringLiteral("Acme"), percent};
}

TEST(KioskPartner, AmountsOfferAndLabel) {
  struct Case {
    double daily, percent, total;
    double off;
    const char* offer;
    const char* label;
  };
  // 20% of 9.99 is 1.998, expected as 2.00, so the amount is already rounded to pence here. The
  // percentage counts only when there is no daily allowance. Whole pounds are shown without
  // decimals, other sums with two, and the percentage without trailing zeros.
  const Case cases[] = {
      {0, 20, 9.99, 2.00, "20% off your order", "Acme 20%"},
      {5, 0, 3.50, 3.50, "£5 off today", "Acme £5"},
      {5, 0, 12.00, 5.00, "£5 off today", "Acme £5"},
      {7.5, 0, 12.00, 7.50, "£7.50 off today", "Acme £7.50"},
      {0, 12.5, 10.00, 1.25, "12.5% off your order", "Acme 12.5%"},
      {0, 150, 4.00, 4.00, "150% off your order", "Acme 150%"},  // never more than the basket
      {0.004, 10, 10.00, 1.00, "10% off your order", "Acme 10%"},  // an allowance this small is none
  };
  for (const Case& c : cases) {
    const auto p = std::optional<PartnerMember>(pass(c.daily, c.percent));
    EXPECT_DOUBLE_EQ(partnerDiscountOff(p, c.total), c.off) << c.offer;
    EXPECT_EQ(partnerOffer(p), QString::fromUtf8(c.offer));
    EXPECT_EQ(partnerLabel(p), QString::fromUtf8(c.label));
  }
  EXPECT_EQ(partnerDiscountOff(std::nullopt, 10), 0);
  EXPECT_EQ(partnerOffer(std::nullopt), QString());
  EXPECT_EQ(partnerLabel(std::nullopt), QString());
}

TEST(KioskPartner, OrderFieldsCarryTheAmountToPenceAndTheReason) {
  const auto p = std::optional<PartnerMember>(pass(0, 15));
  const Json fields = partnerOrderFields(p, 29.99);  // 4.4985 off
  EXPECT_EQ(fields.dump(),
            R"({"discountAmount":4.5,"discountReason":"Acme 15% #ABCDEFGH23 · Jo Bloggs"})");
  // An empty object, so an order without a pass gains no discount keys.
  EXPECT_TRUE(partnerOrderFields(std::nullopt, 29.99).empty());
}

}  // namespace
}  // namespace tavrin::kiosk
