// Priced option picks and category pages.
#include "core/domain/option_pricing.h"

#include <gtest/gtest.h>

using namespace tavrin;

namespace {

// Checks how picked options turn into priced choices and which items a category page lists.
// priceGroupChoices takes values of one group in pick order: the first freeChoices picks cost
// their own price, and later ones add extraPrice. priceSelections starts from a map of group index
// to value indexes, passes over unusable or repeated ones, and returns the groups in menu order.
// itemsOnPage puts a category's own items first, then those whose labels match what it gathers.
Json j(const char* text) { return Json::parse(text); }

OptionGroup group(const char* json) { return OptionGroup::fromItemOption(j(json)); }

// Reduces the picks to one price each, so that a case can state its result as a plain list.
QList<double> prices(const QList<PricedChoice>& picks, bool eatIn = true) {
  QList<double> out;
  for (const auto& p : picks) out.append(p.priceFor(eatIn));
  return out;
}

// Two picks are free of the surcharge. Cheese has different eat-in and take-away prices, which
// shows that the surcharge is added to each of them.
const char* kToppings = R"({"name": "Toppings", "freeChoices": 2, "extraPrice": 0.5, "values": [
  {"value": "Onion", "price": 0}, {"value": "Pepper", "price": 0}, {"value": "Cheese", "price": 0.2,
   "takeawayPrice": 0.3}]})";

}  // namespace

TEST(PriceGroupChoices, SurchargeAfterTheFreePicks) {
  const OptionGroup g = group(kToppings);
  const auto inOrder = priceGroupChoices(g, {g.values[0], g.values[1], g.values[2]});
  ASSERT_EQ(inOrder.size(), 3);
  EXPECT_EQ(inOrder[0].group, "Toppings");
  EXPECT_EQ(inOrder[2].value, "Cheese");
  EXPECT_DOUBLE_EQ(inOrder[0].price, 0);
  EXPECT_DOUBLE_EQ(inOrder[1].price, 0);
  // Third pick, past the two free ones: 0.2 + 0.5 eat-in, and 0.3 + 0.5 take-away on the next
  // line.
  EXPECT_DOUBLE_EQ(inOrder[2].price, 0.7);
  EXPECT_DOUBLE_EQ(inOrder[2].takeawayPrice, 0.8);

  // Picked in another order, the surcharge lands on whichever value came third.
  const auto reordered = priceGroupChoices(g, {g.values[2], g.values[0], g.values[1]});
  EXPECT_EQ(reordered[0].value, "Cheese");
  // As the first pick, Cheese costs its own 0.2. Being free lifts the surcharge, not the value's
  // price.
  EXPECT_DOUBLE_EQ(reordered[0].price, 0.2);
  EXPECT_DOUBLE_EQ(reordered[2].price, 0.5);
  EXPECT_DOUBLE_EQ(reordered[2].takeawayPrice, 0.5);
}

TEST(PriceGroupChoices, NoSurchargeCases) {
  struct Case {
    const char* json;
    QList<double> expected;
  } cases[] = {
      // No surcharge whatever freeChoices says.
      {R"({"name": "A", "freeChoices": 0, "extraPrice": 0, "values": [{"value": "x", "price": 1}, {"value": "y"}]})",
       {1, 0}},
      // Every pick carries the surcharge when nothing is free.
      {R"({"name": "A", "extraPrice": 0.25, "values": [{"value": "x", "price": 1}, {"value": "y"}]})", {1.25, 0.25}},
      // A negative surcharge is no surcharge.
      {R"({"name": "A", "extraPrice": -1, "values": [{"value": "x", "price": 1}, {"value": "y"}]})", {1, 0}},
  };
  for (const auto& c : cases) {
    const OptionGroup g = group(c.json);
    // The lists are compared exactly, without the tolerance of EXPECT_DOUBLE_EQ. That works
    // because 0.25 and 1.25 have exact binary forms; a case with 0.1 + 0.2 could fail by a
    // rounding error.
    EXPECT_EQ(prices(priceGroupChoices(g, g.values)), c.expected) << c.json;
  }
}

TEST(PriceSelections, GroupsInMenuOrderPicksInPickOrder) {
  const MenuItem item = MenuItem::fromJson(j(R"({"options": [
    {"name": "Size", "displayType": "radio", "values": [{"value": "Small"}, {"value": "Large", "price": 1.5}]},
    {"name": "Sauce", "values": [{"value": "Mayo"}, {"value": "Chilli"}]},
    {"name": "Toppings", "freeChoices": 1, "extraPrice": 0.4,
     "values": [{"value": "Onion"}, {"value": "Olives", "price": 0.1}]}
  ]})"));
  OptionSelection sel;
  // Keys are positions in the item's options and numbers are positions in the group's values:
  // Olives, then Onion. The map is filled from the last group to the first, yet Size still comes
  // out first, and the empty list for Sauce adds nothing.
  sel[2] = {1, 0};
  sel[1] = {};
  sel[0] = {1};
  const auto picks = priceSelections(item, sel);
  ASSERT_EQ(picks.size(), 3);
  EXPECT_EQ(picks[0], (PricedChoice{"Size", "Large", 1.5, 1.5}));
  EXPECT_EQ(picks[1], (PricedChoice{"Toppings", "Olives", 0.1, 0.1}));
  EXPECT_EQ(picks[2].value, "Onion");
  // Onion is the second pick with one free: 0 + 0.4.
  EXPECT_DOUBLE_EQ(picks[2].price, 0.4);
  // The eat-in price stands for take-away when the value has no take-away price of its own.
  EXPECT_DOUBLE_EQ(picks[0].priceFor(false), 1.5);

  EXPECT_TRUE(priceSelections(item, {}).isEmpty());
  // Indexes that name no group or no value are passed over without shifting the free picks.
  OptionSelection stray;
  stray[7] = {0};
  // There is no group 7, and Toppings has no value 5 or -1. Olives therefore still takes the free
  // place at 0.1; had the strays used it up, Olives would cost 0.5.
  stray[2] = {5, -1, 1, 0};
  const auto kept = priceSelections(item, stray);
  ASSERT_EQ(kept.size(), 2);
  EXPECT_DOUBLE_EQ(kept[0].price, 0.1);
  EXPECT_DOUBLE_EQ(kept[1].price, 0.4);
}

// With picks 1, 0, 1, 0, 2 the repeats fall away: Olives is free of the surcharge at 0.1, Onion
// costs 0 + 0.4 and Feta 0.6 + 0.4.
TEST(PriceSelections, ARepeatedIndexCountsOnce) {
  const MenuItem item = MenuItem::fromJson(j(R"({"options": [
    {"name": "Toppings", "freeChoices": 1, "extraPrice": 0.4,
     "values": [{"value": "Onion"}, {"value": "Olives", "price": 0.1}, {"value": "Feta", "price": 0.6}]}
  ]})"));
  struct Case {
    QList<int> picks;
    QStringList values;
    QList<double> expected;
  } cases[] = {
      // The first pick of Olives is the free one; its repeats neither price again nor use up the allowance.
      {{1, 1, 0}, {"Olives", "Onion"}, {0.1, 0.4}},
      {{1, 0, 1, 0, 2}, {"Olives", "Onion", "Feta"}, {0.1, 0.4, 1.0}},
      {{2, 2, 2}, {"Feta"}, {0.6}},
      // A repeated stray index changes nothing either.
      {{9, 9, 0, 1}, {"Onion", "Olives"}, {0, 0.5}},
  };
  for (const auto& c : cases) {
    OptionSelection sel;
    sel[0] = c.picks;
    const auto picks = priceSelections(item, sel);
    QStringList values;
    for (const auto& p : picks) values << p.value;
    EXPECT_EQ(values, c.values) << QStringList(values).join(',').toStdString();
    // Guards the loop below, which indexes both lists by the same position.
    ASSERT_EQ(picks.size(), c.expected.size());
    for (qsizetype i = 0; i < picks.size(); ++i) EXPECT_DOUBLE_EQ(picks[i].price, c.expected[i]) << i;
  }
}

// Item 1 belongs to the page and also has the gathered label, yet it is listed once. Labels must
// match as a whole, so "veganish" is not gathered by "vegan".
TEST(ItemsOnPage, OwnItemsThenGathered) {
  const QList<MenuItem> items{
      MenuItem::fromJson(j(R"({"_id": "1", "categoryId": "wraps", "labels": ["Vegan"]})")),
      MenuItem::fromJson(j(R"({"_id": "2", "categoryId": "sides", "labels": ["vegan"]})")),
      MenuItem::fromJson(j(R"({"_id": "3", "categoryId": "wraps"})")),
      MenuItem::fromJson(j(R"({"_id": "4", "categoryId": "drinks", "labels": ["vegan", "cold"]})")),
      MenuItem::fromJson(j(R"({"_id": "5", "categoryId": "drinks", "labels": ["veganish"]})")),
  };
  auto ids = [](const QList<MenuItem>& page) {
    QStringList out;
    for (const auto& i : page) out << i.id;
    return out;
  };
  const Category gathering = Category::fromJson(j(R"({"_id": "wraps", "gathers": " Vegan "})"));
  EXPECT_EQ(ids(itemsOnPage(gathering, items)), (QStringList{"1", "3", "2", "4"}));
  const Category plain = Category::fromJson(j(R"({"_id": "wraps"})"));
  EXPECT_EQ(ids(itemsOnPage(plain, items)), (QStringList{"1", "3"}));
  // A category without items of its own can still fill its page by gathering.
  const Category empty = Category::fromJson(j(R"({"_id": "none", "gathers": "cold"})"));
  EXPECT_EQ(ids(itemsOnPage(empty, items)), (QStringList{"4"}));
}
