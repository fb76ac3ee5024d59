// What a tap adds: the values for sale, the free single value, the default options and the fast-tap decision in
// normal and fast mode, and the categories that always ask.
#include "menu_fixtures.h"
#include "register/rules/tap_rules.h"

#include <gtest/gtest.h>

using namespace tavrin;
using namespace tavrin::reg;
using namespace tavrin::test;

namespace {

// Selections as "group=value@price/takeaway" joined with ", "; "none" for none.
std::string sel(const std::optional<QList<ChosenOption>>& options) {
  // A missing value and an empty list must read differently: nullopt gives "none", while an empty
  // list joins to "". The tables below expect both, so folding one into the other would hide a
  // change from "no list" to "a list with nothing chosen".
  if (!options) return "none";
  QStringList parts;
  for (const ChosenOption& o : *options)
    parts.append(o.group + QLatin1Char('=') + o.value + QLatin1Char('@') + QString::number(o.price) +
                 QLatin1Char('/') + QString::number(o.takeawayPrice));
  return s(parts.join(QStringLiteral(", ")));
}

// Turns the decision into text so that a failed row prints a word instead of a number. The "?"
// after the switch is reached only by a value outside the three cases.
const char* tapName(FastTap t) {
  switch (t) {
    case FastTap::direct: return "direct";
    case FastTap::plain: return "plain";
    case FastTap::ask: return "ask";
  }
  return "?";
}

}  // namespace

TEST(TapRules, SellableValuesAndTheFreeSingleValue) {
  const MenuItem item = itemOf(R"({"_id":"i","name":"Tea","options":[
    {"name":"Cup","displayType":"radio","values":[{"value":"Mug","available":false},{"value":"Cup"}]},
    {"name":"Milk","displayType":"radio","values":[{"value":"Oat","takeawayPrice":0.5}]},
    {"name":"Sugar","displayType":"checkbox","values":[{"value":"One"}]},
    {"name":"Size","displayType":"select","values":[{"value":"S"},{"value":"L","offered":false},{"value":"M"}]}
  ]})");
  // The result holds positions in the group's own value list, not the values. Mug at 0 is
  // unavailable, so Cup is reported as 1.
  EXPECT_EQ(sellableOf(item.options[0]), (QList<int>{1}));
  // "offered": false removes a value just as "available": false does. L at 1 goes, and M keeps its
  // position 2 rather than moving up.
  EXPECT_EQ(sellableOf(item.options[3]), (QList<int>{0, 2}));
  // Values that are not for sale are dropped before counting: two are listed, one is left, and its
  // position in the full list, 1, comes back.
  EXPECT_EQ(freeSingletonOf(item.options[0]), std::optional<int>(1));
  EXPECT_EQ(freeSingletonOf(item.options[1]), std::nullopt) << "priced taken away";
  EXPECT_EQ(freeSingletonOf(item.options[2]), std::nullopt) << "not a single-choice group";
  EXPECT_EQ(freeSingletonOf(item.options[3]), std::nullopt) << "two for sale";
}

// Three outcomes have to be told apart: "none" for no list, "" for a list with nothing in it, and
// a filled list. A required group without a default gives "none" in normal mode but "" in fast
// mode, and a dropped meal drink also gives "".
TEST(TapRules, DefaultOptions) {
  struct Case {
    const char* what;
    const char* item;
    // Second argument of defaultsFor. With it on, a required group that has no default is left
    // empty instead of making the whole result "none".
    bool fast;
    // Third argument of defaultsFor. With it on, a required group without a default takes a value
    // for sale: S is unavailable in that row, so L at price 1 is taken, and its takeaway price
    // reads 1 too because none is given.
    bool fill;
    const char* expected;
  } cases[] = {
      {"no groups", R"({"_id":"a","name":"A"})", false, false, "none"},
      {"defaultAll on a radio group takes every value for sale",
       R"({"_id":"a","name":"A","options":[{"name":"Salad","displayType":"radio","defaultAll":true,
          "values":[{"value":"Lettuce"},{"value":"Onion","available":false},{"value":"Tomato"},{"value":"Chilli"}]}]})",
       false, false, "Salad=Lettuce@0/0, Salad=Tomato@0/0, Salad=Chilli@0/0"},
      {"a named default that is not for sale chooses nothing",
       R"({"_id":"a","name":"A","options":[{"name":"Milk","defaultValue":"Oat",
          "values":[{"value":"Oat","available":false},{"value":"Soy"}]}]})",
       false, false, ""},
      {"a named default", R"({"_id":"a","name":"A","options":[{"name":"Milk","defaultValue":"Soy",
          "values":[{"value":"Oat"},{"value":"Soy","price":0.3,"takeawayPrice":0.4}]}]})",
       false, false, "Milk=Soy@0.3/0.4"},
      {"the free single value replaces the named default",
       R"({"_id":"a","name":"A","options":[{"name":"Cup","displayType":"radio","defaultValue":"Mug",
          "values":[{"value":"Mug","offered":false},{"value":"Cup"}]}]})",
       false, false, "Cup=Cup@0/0"},
      {"a required group without a default", R"({"_id":"a","name":"A","options":[
          {"name":"Size","required":true,"displayType":"radio","values":[{"value":"S"},{"value":"L"}]}]})",
       false, false, "none"},
      {"... filled", R"({"_id":"a","name":"A","options":[
          {"name":"Size","required":true,"displayType":"radio","values":[{"value":"S","available":false},{"value":"L","price":1}]}]})",
       false, true, "Size=L@1/1"},
      {"... in fast mode it stays empty", R"({"_id":"a","name":"A","options":[
          {"name":"Size","required":true,"displayType":"radio","values":[{"value":"S"},{"value":"L"}]}]})",
       true, false, ""},
      {"a required meal drink without a meal is dropped", R"({"_id":"a","name":"A","options":[
          {"name":"Make it a meal","values":[{"value":"Meal","price":2}]},
          {"name":"Drink","role":"mealDrink","required":true,"defaultValue":"Cola","values":[{"value":"Cola"}]}]})",
       false, false, ""},
      {"a meal by default keeps its drink", R"({"_id":"a","name":"A","options":[
          {"name":"Deal","role":"meal","defaultValue":"Meal","values":[{"value":"Meal","price":2}]},
          {"name":"Drink","role":"mealDrink","required":true,"defaultValue":"Cola","values":[{"value":"Cola"}]}]})",
       false, false, "Deal=Meal@2/2, Drink=Cola@0/0"},
      {"picks past the free ones carry the surcharge", R"({"_id":"a","name":"A","options":[
          {"name":"Toppings","defaultAll":true,"freeChoices":1,"extraPrice":0.5,
           "values":[{"value":"Ham","price":1},{"value":"Egg"}]}]})",
       false, false, "Toppings=Ham@1/1, Toppings=Egg@0.5/0.5"},
  };
  // The surcharge row, traced: one choice is free, so Ham keeps its own price of 1, and Egg,
  // second in the list, costs 0 + 0.5 = 0.5 in both serve modes.
  for (const auto& c : cases) EXPECT_EQ(sel(defaultsFor(itemOf(c.item), c.fast, c.fill)), c.expected) << c.what;
}

TEST(TapRules, FastTapDecisions) {
  const char* plain = R"({"_id":"a","name":"A","price":3})";
  const char* freeSingle = R"({"_id":"a","name":"A","price":3,"options":[
      {"name":"Cup","displayType":"radio","required":true,"values":[{"value":"Cup"}]}]})";
  // Differs from freeSingle only in the takeaway price. That 0.5 turns a direct tap into a
  // question, although the value costs nothing when eaten in.
  const char* pricedSingle = R"({"_id":"a","name":"A","price":3,"options":[
      {"name":"Cup","displayType":"radio","required":true,"values":[{"value":"Cup","takeawayPrice":0.5}]}]})";
  const char* optional = R"({"_id":"a","name":"A","price":3,"options":[
      {"name":"Sauce","values":[{"value":"Ketchup"},{"value":"Mayo"}]}]})";
  // The item itself costs 0 and its sizes carry the prices. S is not for sale, so fast mode fills
  // in M at 2.5, while normal mode asks.
  const char* zeroSize = R"({"_id":"a","name":"A","price":0,"options":[
      {"name":"Size","role":"size","required":true,"displayType":"radio",
       "values":[{"value":"S","available":false},{"value":"M","price":2.5},{"value":"L","price":3}]}]})";
  const char* requiredOnly = R"({"_id":"a","name":"A","price":3,"options":[
      {"name":"Size","required":true,"displayType":"radio","values":[{"value":"S"},{"value":"L"}]}]})";
  // A required group with no default stands beside an optional group with one. In fast mode Size
  // stays empty and Mayo is still added, so the tap is direct, where requiredOnly gives plain.
  const char* requiredAndDefault = R"({"_id":"a","name":"A","price":3,"options":[
      {"name":"Size","required":true,"displayType":"radio","values":[{"value":"S"},{"value":"L"}]},
      {"name":"Sauce","defaultValue":"Mayo","values":[{"value":"Mayo"}]}]})";
  struct Case {
    const char* what;
    const char* item;
    bool hits;
    bool asks;
    bool fast;
    const char* tap;
    const char* selections;
  } cases[] = {
      {"plain item", plain, false, false, false, "plain", "none"},
      {"plain item, fast", plain, false, false, true, "plain", "none"},
      {"plain item with an allergen hit asks", plain, true, false, false, "ask", "none"},
      {"... also in fast mode", plain, true, false, true, "ask", "none"},
      {"free single value", freeSingle, false, false, false, "direct", "Cup=Cup@0/0"},
      {"free single value, fast", freeSingle, false, false, true, "direct", "Cup=Cup@0/0"},
      {"a value priced taken away is not free: asks", pricedSingle, false, false, false, "ask", "none"},
      {"ask-always category asks", freeSingle, false, true, false, "ask", "none"},
      {"ask-always plays no part in fast mode", freeSingle, false, true, true, "direct", "Cup=Cup@0/0"},
      {"all optional without defaults: direct, no selections", optional, false, false, false, "direct", ""},
      {"... fast: plain", optional, false, false, true, "plain", "none"},
      {"fast, priced 0, required size filled", zeroSize, false, false, true, "direct", "Size=M@2.5/2.5"},
      {"normal, priced 0, required size asks", zeroSize, false, false, false, "ask", "none"},
      {"fast, required without default: plain", requiredOnly, false, false, true, "plain", "none"},
      {"fast, required empty beside a default: direct", requiredAndDefault, false, false, true, "direct",
       "Sauce=Mayo@0/0"},
  };
  for (const auto& c : cases) {
    // The selections come back first, then the tap. The third argument is held at true for each
    // row, so this table covers nothing that depends on it being false.
    const auto [selections, tap] = fastTapDecision(c.hits, c.asks, true, c.fast, itemOf(c.item));
    // Both sides are C strings, so the characters have to be compared; EXPECT_EQ would compare the
    // two pointers.
    EXPECT_STREQ(tapName(tap), c.tap) << c.what;
    EXPECT_EQ(sel(selections), c.selections) << c.what;
  }
}

TEST(TapRules, CategoriesThatAlwaysAsk) {
  // "sub" has no flag of its own and can ask only through "top"; "orphan" names a parent id that
  // is not in the list.
  const QList<Category> categories = {
      categoryOf(R"({"_id":"top","name":"Burgers","askOptions":true})"),
      categoryOf(R"({"_id":"sub","name":"Beef","parent":"top"})"),
      categoryOf(R"({"_id":"own","name":"Wraps","askOptions":true})"),
      categoryOf(R"({"_id":"orphan","name":"Sides","parent":"gone"})"),
  };
  // QString::arg puts the category id in place of %1, so one text serves each case that has a
  // group.
  const char* withGroups = R"({"_id":"a","name":"A","categoryId":"%1","options":[{"name":"Sauce","values":[{"value":"Mayo"}]}]})";
  auto item = [&](const char* category, bool groups) {
    const QString json = groups ? QString::fromUtf8(withGroups).arg(QString::fromUtf8(category))
                                : QStringLiteral(R"({"_id":"a","name":"A","categoryId":"%1"})").arg(QString::fromUtf8(category));
    return MenuItem::fromJson(Json::parse(json.toStdString()));
  };
  EXPECT_TRUE(asksAlways(item("own", true), categories));
  EXPECT_TRUE(asksAlways(item("sub", true), categories)) << "the parent asks";
  EXPECT_FALSE(asksAlways(item("own", false), categories)) << "no groups";
  EXPECT_FALSE(asksAlways(item("orphan", true), categories)) << "parent not found";
  EXPECT_FALSE(asksAlways(item("missing", true), categories)) << "no category";
}
