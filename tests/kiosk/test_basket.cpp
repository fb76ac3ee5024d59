// The kiosk's basket as tables of cases: the fold of whole free groups, the line keys, adding and changing lines,
// the options as sent, and the totals with discounts larger than the basket.

#include "roles/kiosk/rules/basket.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tavrin::kiosk {
namespace {

// Runs literal baskets through the basket functions and compares keys, counts and money with
// written-out results. The fold is judged through the line key it leads to, so a failure there can
// come from collapseWholeGroups or from lineKey. In the same way the amount from totalDiscountOff
// is fed into payable. Each test builds its own data, but the add and change test is one sequence
// on one list, where later expectations depend on the earlier calls.
OptionGroup group(const char* name, std::initializer_list<const char*> values) {
  OptionGroup g;
  g.name = QString::fromUtf8(name);
  for (const char* v : values) {
    OptionValue value;
    value.value = QString::fromUtf8(v);
    g.values.push_back(value);
  }
  return g;
}

MenuItem wrap() {
  MenuItem item;
  item.id = QStringLiteral("w1");
  item.name = QStringLiteral("Chicken Wrap");
  item.price = 7.5;
  item.takeawayPrice = 6.5;
  // "Sauces" occurs twice, and the order counts: Garlic and Chilli make a whole group only because
  // the two-value group stands first.
  item.options = {group("Sauces", {"Garlic", "Chilli"}), group("Salad selection", {"Lettuce", "Onion", "Tomato"}),
                  group("Cheese", {"Cheddar"}), group("Sauces", {"Mayo"})};
  return item;
}

// With no price given the option is free and so may be folded; the last field is the "none" flag,
// off here.
SelectedOption opt(const char* group, const char* value, double price = 0) {
  return SelectedOption{QString::fromUtf8(group), QString::fromUtf8(value), price, false};
}

TEST(KioskBasket, FoldsOnlyAWholeGroupOfFreeValues) {
  struct Case {
    const char* what;
    QList<SelectedOption> chosen;
    QString key;
  };
  // A key is the item id, "#", then group:value pairs joined by "|". Garlic and Chilli, both free,
  // are the whole first group and become one value; with Chilli at 0.50 both stay as chosen.
  // Cheddar is its whole group too, yet a single value keeps its own name.
  const Case cases[] = {
      {"no options", {}, "w1#"},
      {"both free sauces", {opt("Sauces", "Garlic"), opt("Sauces", "Chilli")}, "w1#Sauces:All sauce"},
      {"one sauce of two", {opt("Sauces", "Garlic")}, "w1#Sauces:Garlic"},
      {"a priced sauce", {opt("Sauces", "Garlic"), opt("Sauces", "Chilli", 0.5)}, "w1#Sauces:Garlic|Sauces:Chilli"},
      {"the only value of a group", {opt("Cheese", "Cheddar")}, "w1#Cheese:Cheddar"},
      {"a group the item lacks", {opt("Dips", "A"), opt("Dips", "B")}, "w1#Dips:A|Dips:B"},
      // The first group of the name decides: the later "Sauces" with one value is never looked at.
      {"the whole salad, groups kept together in first-seen order",
       {opt("Salad selection", "Lettuce"), opt("Sauces", "Garlic"), opt("Salad selection", "Onion"),
        opt("Salad selection", "Tomato")},
       "w1#Salad selection:All salad|Sauces:Garlic"},
      {"options of a group gathered behind its first",
       {opt("Sauces", "Garlic"), opt("Cheese", "Cheddar"), opt("Sauces", "Mayo", 0.2)},
       "w1#Sauces:Garlic|Sauces:Mayo|Cheese:Cheddar"},
  };
  for (const Case& c : cases) {
    const QList<SelectedOption> folded = collapseWholeGroups(wrap(), c.chosen);
    EXPECT_EQ(lineKey(QStringLiteral("w1"), folded), c.key) << c.what;
  }
  // The key shows neither price nor the "none" flag, so the folded option is also compared field
  // by field.
  const QList<SelectedOption> all = collapseWholeGroups(wrap(), {opt("Sauces", "Garlic"), opt("Sauces", "Chilli")});
  ASSERT_EQ(all.size(), 1);
  EXPECT_EQ(all.front(), (SelectedOption{QStringLiteral("Sauces"), QStringLiteral("All sauce"), 0, false}));
}

TEST(KioskBasket, SameKeyAddsUpAndOtherOptionsMakeANewLineAtItsOwnPrice) {
  QList<CartLine> lines;
  const QString plain = addToBasket(lines, wrap(), 1, {}, DineMode::eatIn);
  addToBasket(lines, wrap(), 2, {}, DineMode::takeaway);  // the line keeps its eat-in price
  // The options give this a key of its own, so it is a new line and takes the takeaway price: 6.50
  // + 0.50 = 7.00.
  const QString sauced = addToBasket(lines, wrap(), 1, {opt("Sauces", "Chilli", 0.5)}, DineMode::takeaway);
  addToBasket(lines, wrap(), 0, {opt("Cheese", "Cheddar")}, DineMode::takeaway);  // nothing below 1
  // An assert, because the lines below index both entries and would read past the end of a shorter
  // list.
  ASSERT_EQ(lines.size(), 2);
  EXPECT_EQ(lines[0].key, plain);
  EXPECT_EQ(lines[0].quantity, 3);
  EXPECT_DOUBLE_EQ(lines[0].basePrice, 7.5);
  EXPECT_EQ(lines[1].key, sauced);
  EXPECT_DOUBLE_EQ(lines[1].unitPrice(), 7.0);
  EXPECT_EQ(cartCount(lines), 4);
  EXPECT_DOUBLE_EQ(cartTotal(lines), 3 * 7.5 + 7.0);

  // A key that is not in the basket changes nothing and adds no line.
  setQuantity(lines, QStringLiteral("nope#"), 5);
  EXPECT_EQ(cartCount(lines), 4);
  // The quantity is replaced, not added to: 1 becomes 4, not 5.
  setQuantity(lines, sauced, 4);
  EXPECT_EQ(lines[1].quantity, 4);
  // Zero removes the line, so the sauced line moves up to index 0.
  setQuantity(lines, plain, 0);
  ASSERT_EQ(lines.size(), 1);
  EXPECT_EQ(lines[0].key, sauced);
}

TEST(KioskBasket, LinePricesAreNotRounded) {
  // 1.005 + 0.001 + 0.002 = 1.008, and three of them make 3.024. Rounding the unit price to pence
  // first would give 1.01 and 3.03.
  const CartLine line{"x#", "x", "X", std::nullopt, 1.005, {opt("A", "a", 0.001), opt("B", "b", 0.002)}, 3};
  EXPECT_DOUBLE_EQ(line.unitPrice(), 1.008);
  EXPECT_DOUBLE_EQ(line.subtotal(), 3.024);
}

TEST(KioskBasket, OptionAsSentHasItsKeysInOrderAndNoneOnlyWhenSet) {
  // 0.1 + 0.2 is 0.30000000000000004 as a double, so the price must be rounded before it is
  // written. Comparing the dumped text also fixes the order of the keys.
  EXPECT_EQ(opt("Sauces", "Garlic", 0.1 + 0.2).toJson().dump(),
            R"({"optionName":"Sauces","value":"Garlic","price":0.3})");
  EXPECT_EQ((SelectedOption{"Sauces", "No sauce", 0, true}).toJson().dump(),
            R"({"optionName":"Sauces","value":"No sauce","price":0.0,"none":true})");
}

TEST(KioskBasket, DineModeText) {
  EXPECT_EQ(dineModeText(DineMode::eatIn), QStringLiteral("DineMode.eatIn"));
  EXPECT_EQ(dineModeText(DineMode::takeaway), QStringLiteral("DineMode.takeaway"));
}

TEST(KioskBasket, DiscountsStopAtTheBasketAndWhatIsPaidIsToPence) {
  struct Case {
    double total, voucher, partner, loyalty;
    double off, pay;
  };
  // The discount is capped but keeps its fractions; only the amount to pay is rounded. 5 + 4 + 7 =
  // 16 stops at 12.40, while 3.333 stays as it is and leaves 6.667, paid as 6.67.
  const Case cases[] = {
      {12.40, 0, 0, 0, 0, 12.40},
      {12.40, 20, 0, 0, 12.40, 0},         // a voucher worth more than the basket
      {12.40, 5, 4, 7, 12.40, 0},          // three together, more than the basket
      {9.99, 0, 2.00, 0, 2.00, 7.99},
      {10.0, 0, 0, 3.333, 3.333, 6.67},    // rounded half away from zero
      {4.5 + 0.005, 0, 0, 0, 0, 4.51},     // 4.505 to pence
      {1.0, 0.999, 0, 0, 0.999, 0},        // less than half a penny left pays nothing
      {0, 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    const double off = totalDiscountOff(c.total, c.voucher, c.partner, c.loyalty);
    EXPECT_NEAR(off, c.off, 1e-9) << c.total;
    EXPECT_DOUBLE_EQ(payable(c.total, off), c.pay) << c.total;
  }
  // EXPECT_DOUBLE_EQ would accept the neighbouring double 0.30000000000000004, so this needs the
  // exact comparison.
  EXPECT_EQ(payable(0.1 + 0.2, 0), 0.3);  // exactly the pence, not 0.30000000000000004
  // NaN fails every ordered comparison, so a plain cap or floor can let it through; the result
  // must still be 0.
  EXPECT_EQ(payable(std::nan(""), 0), 0);
}

}  // namespace
}  // namespace tavrin::kiosk
