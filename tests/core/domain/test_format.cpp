// Money, clock times, payment labels, Arabic digits and short device names.
#include "core/domain/format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>

using namespace tavrin;

namespace {
std::string s(const QString& q) { return q.toStdString(); }
}  // namespace

TEST(FormatMoney, TwoDecimalsFromTheExactBinaryValue) {
  // Rounding looks at the value the double really holds and takes true halves away from zero.
  // 0.125 is stored exactly and gives 0.13, while 2.675 is stored a little below and gives 2.67.
  // The minus sign stays on -0.001 even though its digits are all zero, but negative zero has
  // none. Large amounts are written out without an exponent.
  struct Case {
    double amount;
    const char* code;
    const char* text;
  } cases[] = {
      {3, "gbp", "£3.00"},          {3, "chf", "chf 3.00"},       {0.125, "EUR", "€0.13"},
      {2.675, "USD", "$2.67"},      {1.005, "GBP", "£1.00"},      {-2.5, "GBP", "£-2.50"},
      {-0.001, "GBP", "£-0.00"},    {0.0, "GBP", "£0.00"},        {-0.0, "GBP", "£0.00"},
      {0.005, "GBP", "£0.01"},      {-0.125, "GBP", "£-0.13"},    {1234567.891, "GBP", "£1234567.89"},
      {0.1 + 0.2, "GBP", "£0.30"},  {1.015, "GBP", "£1.01"},{19.995, "GBP", "£20.00"},    {0.375, "GBP", "£0.38"},
      {1e-300, "GBP", "£0.00"},     {5e-324, "GBP", "£0.00"},     {4503599627370495.5, "GBP", "£4503599627370495.50"},
      {1e20, "GBP", "£100000000000000000000.00"},                 {72057594037927936.0, "GBP", "£72057594037927936.00"},
      {12.5, "Eur", "€12.50"},      {7, "", " 7.00"},             {7, "GBPX", "GBPX 7.00"},
  };
  for (const auto& c : cases) EXPECT_EQ(s(format::money(c.amount, QString::fromUtf8(c.code))), c.text) << c.amount;
}

TEST(FormatMoney, TwoDecimalsWithoutTheSymbolAreMoneysDigits) {
  // The amounts include a halfway case, a negative that rounds to zero and one beyond 64-bit
  // range, so both functions have to share their rounding and their sign rule.
  for (double x : {7.0, 3.5, 2.675, 1.005, 0.125, -0.001, -2.5, 1e20, 19.995})
    EXPECT_EQ(s(QStringLiteral("£") + format::decimals2(x)), s(format::money(x, QStringLiteral("GBP")))) << x;
}

TEST(FormatMoney, WholeNumbersAndHalfwayCasesAgreeWithExactDecimalExpansion) {
  EXPECT_EQ(s(format::money(5, QStringLiteral("GBP"))), "£5.00");
  EXPECT_EQ(s(format::money(-5, QStringLiteral("GBP"))), "£-5.00");
  // Whole numbers must not pass through a double on the way: this one has no exact double, and the
  // nearest would print as 9223372036854775808.00.
  EXPECT_EQ(s(format::money(std::int64_t{9223372036854775807}, QStringLiteral("GBP"))), "£9223372036854775807.00");

  // Against a slow reference: the exact value written with 60 decimals, rounded half away from zero by hand.
  std::mt19937_64 rng(42);
  std::uniform_int_distribution<int> cents(-2'000'000, 2'000'000);
  std::uniform_int_distribution<int> tenths(0, 9);
  for (int i = 0; i < 20000; ++i) {
    // Each value has three decimals, and every second one ends in 5, where a rounding mistake
    // shows. This holds below zero too: -13 cents gives -130 + 5 = -125, so -0.125.
    const double v = (cents(rng) * 10 + (i % 2 ? 5 : tenths(rng))) / 1000.0;
    char exact[128];
    // The digits are taken from the magnitude, so rounding up below means away from zero for
    // negative values as well. The sign is put back at the end.
    std::snprintf(exact, sizeof exact, "%.60f", std::fabs(v));
    std::string digits(exact);
    const auto dot = digits.find('.');
    long long whole = std::stoll(digits.substr(0, dot));
    int hundredths = (digits[dot + 1] - '0') * 10 + (digits[dot + 2] - '0');
    if (digits[dot + 3] >= '5') ++hundredths;  // exact expansion: a 5 here means at or above halfway
    // The carry: 1.996 gives 99 hundredths, is rounded up to 100 and becomes 2.00.
    if (hundredths == 100) {
      hundredths = 0;
      ++whole;
    }
    char want[64];
    // The sign follows the value before rounding, so a small negative amount is expected as
    // "-0.00", as in the table above.
    std::snprintf(want, sizeof want, "£%s%lld.%02d", v < 0 ? "-" : "", whole, hundredths);
    ASSERT_EQ(s(format::money(v, QStringLiteral("GBP"))), want) << exact;
  }
}

TEST(FormatSymbol, KnownCodesInAnyCaseOtherwiseCodeAndBlank) {
  EXPECT_EQ(s(format::currencySymbol(QStringLiteral("gbp"))), "£");
  EXPECT_EQ(s(format::currencySymbol(QStringLiteral("eUr"))), "€");
  EXPECT_EQ(s(format::currencySymbol(QStringLiteral("USD"))), "$");
  // An unknown code keeps its own spelling and ends in a blank, so money() can put the digits
  // straight after it.
  EXPECT_EQ(s(format::currencySymbol(QStringLiteral("sek"))), "sek ");
}

TEST(FormatTime, HhmmInLocalTime) {
  // No time zone is given, so Qt takes this as local time. The 59 seconds are cut off, not rounded
  // up to 09:06.
  const QDateTime local(QDate(2026, 3, 7), QTime(9, 5, 59));
  EXPECT_EQ(s(format::hhmm(local)), "09:05");
  // The same instant given in UTC is shown in local time.
  EXPECT_EQ(s(format::hhmm(local.toUTC())), "09:05");
  EXPECT_EQ(s(format::hhmm(QDateTime(QDate(2026, 3, 7), QTime(23, 59)))), "23:59");
  EXPECT_EQ(s(format::hhmm(QDateTime(QDate(2026, 3, 7), QTime(0, 0)))), "00:00");
  // An invalid time gives empty text, not a made-up 00:00.
  EXPECT_EQ(s(format::hhmm(QDateTime())), "");
}

TEST(FormatPaymentLabel, Codes) {
  // Known codes match trimmed and in any case, and cash with card reads the same in either order.
  // "gift_card" shows that containing "card" is not enough to become "Card". In other codes each
  // underscore turns into one blank and each word is capitalised, so doubled or outer underscores
  // stay visible as blanks.
  struct Case {
    const char* code;
    const char* label;
  } cases[] = {
      {"", ""},
      {"   ", ""},
      {" CARD_ONLINE ", "Card"},
      {"card", "Card"},
      {"card_at_door", "Card"},
      {"Cash", "Cash"},
      {"split", "Cash + Card"},
      {"cash + card", "Cash + Card"},
      {"CARD + CASH", "Cash + Card"},
      {"pay_at_counter", "At the counter"},
      {"gift_card", "Gift Card"},
      {"voucher", "Voucher"},
      {"GIFT_VOUCHER", "Gift Voucher"},
      {"a__b", "A  B"},
      {"_x_", " X "},
  };
  for (const auto& c : cases) EXPECT_EQ(s(format::paymentLabel(QString::fromUtf8(c.code))), c.label) << c.code;
}

TEST(FormatArabicDigits, DigitsAndDecimalPoint) {
  EXPECT_EQ(s(format::arabicDigits(QStringLiteral("12.50"))), "١٢٫٥٠");
  EXPECT_EQ(s(format::arabicDigits(QStringLiteral("0123456789"))), "٠١٢٣٤٥٦٧٨٩");
  // Only the digits and the point change. The pound sign, comma, letters and hyphen pass through.
  EXPECT_EQ(s(format::arabicDigits(QStringLiteral("£3, x-y!"))), "£٣, x-y!");
  EXPECT_EQ(s(format::arabicDigits(QString())), "");
}

TEST(FormatShortDeviceName, DropsTheBranchNameInFront) {
  // The branch is compared from the start of the name, trimmed and in any case, and then blanks
  // and the marks - — · : are dropped. It need not end at a word, so "Brick Lanes Till" leaves "s
  // Till". If nothing would be left, the whole trimmed name is kept, so a device never ends up
  // without a name.
  struct Case {
    const char* name;
    const char* branch;
    const char* result;
  } cases[] = {
      {"Brick Lane - Kitchen", "Brick Lane", "Kitchen"},
      {"  brick lane — Till 2 ", "Brick Lane", "Till 2"},
      {"Brick Lane · Bar", " BRICK LANE ", "Bar"},
      {"Brick Lane: Pass", "Brick Lane", "Pass"},
      {"Brick Lanes Till", "Brick Lane", "s Till"},
      {"Brick Lane", "Brick Lane Soho", "Brick Lane"},
      {"Brick Lane", "Brick Lane", "Brick Lane"},
      {"Brick Lane - ", "Brick Lane", "Brick Lane -"},
      {"Brick Lane -·: ", "Brick Lane", "Brick Lane -·:"},
      {"Till at Brick Lane", "Brick Lane", "Till at Brick Lane"},
      {" Kitchen ", "", "Kitchen"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(s(format::shortDeviceName(QString::fromUtf8(c.name), QString::fromUtf8(c.branch))), c.result)
        << c.name;
}
