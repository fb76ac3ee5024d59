// The slip's rules as tables: when a slip prints by itself, the setting's hour label, the dish names, meal flags,
// option filter and ranks of the slip's lines, the total, the time stamp and the earned voucher's words.

#include "roles/kiosk/rules/slip_rules.h"

#include <gtest/gtest.h>

namespace tavrin::kiosk {
namespace {

SelectedOption opt(const char* group, const char* value, double price = 0, bool none = false) {
  return SelectedOption{QString::fromUtf8(group), QString::fromUtf8(value), price, none};
}

CartLine line(const char* name, QList<SelectedOption> options, double base = 5, int qty = 1) {
  CartLine l;
  l.foodItemId = QStringLiteral("i1");
  l.name = QString::fromUtf8(name);
  l.basePrice = base;
  l.options = std::move(options);
  l.quantity = qty;
  return l;
}

QDateTime at(int h, int m) { return QDateTime(QDate(2026, 5, 1), QTime(h, m)); }

TEST(KioskSlipRules, ReceiptHourLabels) {
  const std::pair<int, const char*> cases[] = {{-1, "Never"}, {0, "00:00"}, {7, "07:00"}, {23, "23:00"}};
  for (const auto& [hour, label] : cases) EXPECT_EQ(kioskReceiptHourLabel(hour), QLatin1String(label)) << hour;
}

TEST(KioskSlipRules, WhetherASlipPrintsItself) {
  struct Case {
    QDateTime now;
    int start;
    int hour;
    const char* mode;
    bool prints;
  };
  const Case cases[] = {
      // The defaults: printed from 23:00 until 03:59, offered from 04:00 until 22:59.
      {at(22, 59), 4, 23, "ask", false},
      {at(23, 0), 4, 23, "ask", true},
      {at(3, 59), 4, 23, "ask", true},
      {at(4, 0), 4, 23, "ask", false},
      // Hour 0 with the day starting at 4: kept at 23:59, printed at 00:00.
      {at(23, 59), 4, 0, "ask", false},
      {at(0, 0), 4, 0, "ask", true},
      // Never, unless the mode says always.
      {at(3, 0), 4, -1, "ask", false},
      {at(3, 0), 4, -1, "always", true},
      {at(12, 0), 4, 23, "always", true},
      // A start hour outside the day counts as 4; an hour outside the setting's range as 23.
      {at(3, 59), 30, 23, "ask", true},
      {at(4, 0), -1, 23, "ask", false},
      {at(22, 0), 4, 24, "ask", false},
      {at(23, 30), 4, -2, "ask", true},
      // Only the exact word "always" counts.
      {at(12, 0), 4, 23, "ALWAYS", false},
      {at(6, 0), 6, 6, "ask", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(slipPrintsItself(c.now, c.start, c.hour, QString::fromLatin1(c.mode)), c.prints)
        << c.now.toString().toStdString() << " start " << c.start << " hour " << c.hour << " " << c.mode;
}

TEST(KioskSlipRules, MealLines) {
  struct Case {
    QList<SelectedOption> options;
    bool meal;
  };
  const Case cases[] = {
      {{opt("Make it a meal?", "Yes")}, true},
      {{opt("MAKE IT A MEAL", "Coke")}, true},
      {{opt("Meal", "Chips + Drink")}, true},
      {{opt("Upgrade", "chips+drink")}, true},
      {{opt("Upgrade", "Chips   +  Drink (Coke)")}, true},
      {{opt("Make it a meal", "No thanks", 0, true)}, false},  // a "none" answer is no meal
      {{opt("Upgrade", "Chips and drink")}, false},
      {{opt("Sauces", "Garlic")}, false},
      {{}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(isMealLine(line("Burger", c.options)), c.meal);
}

TEST(KioskSlipRules, OptionRanks) {
  const std::pair<const char*, int> cases[] = {
      {"Choose your bread", 0}, {"Side options", 1},     {"Size", 2},        {"Max portion", 3},
      {"Extra filling", 4},     {"Add extra cheese", 4}, {"Salad selection", 5}, {"Sauces", 6},
      {"Dip sauce", 6},  // "sauce" comes first in the list of words
      {"Make it a meal", 8},    {"Choose your drink", 9}, {"Toppings", 10},   {"", 10},
      {"Choose your breadsticks", 0},
  };
  for (const auto& [group, rank] : cases) EXPECT_EQ(slipOptionRank(QString::fromUtf8(group)), rank) << group;
}

TEST(KioskSlipRules, OptionsOnTheSlip) {
  struct Case {
    const char* item;
    QList<SelectedOption> options;
    QStringList printed;
  };
  const Case cases[] = {
      // Ranked: bread, size, salad, sauce, drink, then the rest; equal ranks keep their order.
      {"Kebab",
       {opt("Choose your drink", "Coke"), opt("Sauces", "Garlic"), opt("Toppings", "Jalapeño"),
        opt("Sauces", "Chilli"), opt("Salad selection", "Onion"), opt("Size", "Large"), opt("Choose your bread", "Naan")},
       {"Naan", "Large", "Onion", "Garlic", "Chilli", "Coke", "Jalapeño"}},
      // The filling of a dish built to order is in its name.
      {"Custom Wrap", {opt("Wrap filling", "Chicken"), opt("Sauces", "Mayo")}, {"Mayo"}},
      {"Custom Wrap", {opt("  WRAP FILLING ", "Lamb"), opt("Extra", "Cheese", 0.5)}, {"Cheese"}},
      // "None" answers only for salad and for no group.
      {"Kebab",
       {opt("Sauces", "No sauce", 0, true), opt("Salad selection", "No salad", 0, true), opt("", "Plain", 0, true),
        opt("Make it a meal", "No thanks", 0, true)},
       {"No salad", "Plain"}},
      {"Wrap", {opt("Wrap filling", "Chicken")}, {"Chicken"}},  // not a dish built to order: the filling stays
  };
  for (const Case& c : cases) {
    QStringList printed;
    for (const SelectedOption& o : slipOptions(line(c.item, c.options))) printed << o.value;
    EXPECT_EQ(printed, c.printed) << c.item;
  }
}

TEST(KioskSlipRules, ALineAsTheSlipPrintsIt) {
  const SlipLine l = slipLineOf(line("Custom Wrap",
                                     {opt("Wrap filling", "Chicken", 1), opt("Sauces", "Mayo", 0.25),
                                      opt("Make it a meal", "Chips + Drink", 2.5)},
                                     5.2, 3));
  EXPECT_EQ(l.name, QStringLiteral("Chicken Wrap"));
  EXPECT_EQ(l.qty, 3);
  EXPECT_DOUBLE_EQ(l.subtotal, (5.2 + 1 + 0.25 + 2.5) * 3);
  EXPECT_TRUE(l.meal);
  const QList<SlipLineOption> options{{QStringLiteral("Mayo"), 0.25}, {QStringLiteral("Chips + Drink"), 2.5}};
  EXPECT_EQ(l.options, options);
}

TEST(KioskSlipRules, TotalsStampsAndVoucherWords) {
  EXPECT_DOUBLE_EQ(slipTotal(12.4, 2.0), 10.4);
  EXPECT_DOUBLE_EQ(slipTotal(4.5, 4.5), 0);
  EXPECT_DOUBLE_EQ(slipTotal(4.5, 20), 0);
  EXPECT_DOUBLE_EQ(slipTotal(0.1 + 0.2 + 4.199999, 0), 4.5);
  EXPECT_EQ(slipTimeStamp(QDateTime(QDate(2026, 3, 5), QTime(9, 7))), QStringLiteral("05/03/2026  09:07"));
  EXPECT_EQ(cartCurrency(4.5), QStringLiteral("£4.50"));
  EXPECT_EQ(cartCurrency(2.675), QStringLiteral("£2.67"));
  const std::pair<const char*, const char*> until[] = {
      {"2027-03-05", "5 March 2027"},       {"2027-12-31T23:59:59Z", "31 December 2027"},
      {" 2027-01-09 ", "9 January 2027"},   {"2027-02-30", ""},
      {"next week", ""},                    {"", ""},
      {"2027-03-05x", ""},
  };
  for (const auto& [text, words] : until)
    EXPECT_EQ(voucherUntilText(QString::fromLatin1(text)), QString::fromLatin1(words)) << text;
  EXPECT_EQ(voucherQrText(QStringLiteral("AB-12-3C")), QStringLiteral("AB123C"));
  EXPECT_EQ(slipPrintKey(QStringLiteral("kiosk-1-x"), QStringLiteral("0042")), QStringLiteral("kiosk-1-x|0042"));
  EXPECT_EQ(slipPrintKey(std::nullopt, QStringLiteral("K001")), QStringLiteral("|K001"));
}

}  // namespace
}  // namespace tavrin::kiosk
