// The option picker's choices: start states, the meal question, taps and holds up to nine copies, the none and all
// tiles, when DONE is allowed, the finished line's order of priced picks with its copies and summaries, edited
// lines (summaries kept on UPDATE), allergies, and the layout's words, fit test and scale.
#include "menu_fixtures.h"
#include "register/rules/picker_rules.h"

#include <gtest/gtest.h>

#include <limits>

using namespace tavrin;
using namespace tavrin::reg;
using namespace tavrin::test;

namespace {

// Writes each selection as group=value@price/takeaway in line order, so one string comparison
// covers picks, prices and order together.
std::string sel(const PosLine& line) {
  QStringList parts;
  for (const ChosenOption& o : line.selections)
    parts.append(o.group + QLatin1Char('=') + o.value + QLatin1Char('@') + QString::number(o.price) +
                 QLatin1Char('/') + QString::number(o.takeawayPrice));
  return s(parts.join(QStringLiteral(", ")));
}

// Seat 2 and eat-in are fixed here and turn up in the finished line. With a line given, the model
// starts from that line's choices, as when a sold line is edited.
PickerModel picker(const char* json, std::optional<PosLine> line = std::nullopt, QStringList flagged = {}) {
  return PickerModel(PickerInputs{.item = itemOf(json), .seat = 2, .eatIn = true, .flagged = flagged,
                                  .line = std::move(line)});
}

// Mug is unavailable, which leaves one free value and so no question.
const char* kFreeSingle = R"({"_id":"t","name":"Tea","options":[
    {"name":"Cup","displayType":"radio","values":[{"value":"Mug","available":false},{"value":"Cup"}]}]})";
// The none answer takes its word from the group name: "Choose your bread" gives "No bread".
const char* kRequiredSingle = R"({"_id":"t","name":"Toast","options":[
    {"name":"Choose your bread","displayType":"radio","required":true,"values":[{"value":"White"},{"value":"Brown"}]}]})";
const char* kOptionalSingle = R"({"_id":"t","name":"Toast","options":[
    {"name":"Spread","displayType":"radio","values":[{"value":"Butter"},{"value":"Jam"}]}]})";
// One choice is free of the 0.25 surcharge, so Ranch as second pick costs 0.40 + 0.25 = 0.65.
const char* kMany = R"({"_id":"w","name":"Wings","options":[
    {"name":"Dips","allowsMany":true,"freeChoices":1,"extraPrice":0.25,
     "values":[{"value":"BBQ","price":0.5,"takeawayPrice":0.6},{"value":"Ranch","price":0.4}]}]})";
// The first group is free throughout and can be summed up as "All salad"; the priced Chilli keeps
// the second group from that.
const char* kFreeThree = R"({"_id":"k","name":"Kebab","options":[
    {"name":"Salad selection","values":[{"value":"Lettuce"},{"value":"Onion"},{"value":"Tomato"}]},
    {"name":"Sauces","displayType":"checkbox","values":[{"value":"Garlic"},{"value":"Chilli","price":0.3}]}]})";
// The mealDrink role ties the second group to the meal question; its required flag has no effect
// until the meal is taken.
const char* kMeal = R"({"_id":"b","name":"Burger","price":6,"options":[
    {"name":"Make it a meal","displayType":"radio","values":[{"value":"Meal","price":2.5}]},
    {"name":"Meal drink","role":"mealDrink","required":true,"displayType":"radio",
     "values":[{"value":"Cola"},{"value":"Water"}]}]})";

}  // namespace

TEST(PickerRules, StartStates) {
  PickerModel free = picker(kFreeSingle);
  EXPECT_FALSE(free.askable(0)) << "a free single value is never drawn";
  EXPECT_TRUE(free.valid());
  // The value reaches the line although nobody was asked, so kitchen and receipt data stay
  // complete.
  EXPECT_EQ(sel(free.line()), "Cup=Cup@0/0");

  PickerModel flagged = picker(R"({"_id":"s","name":"Sandwich","ingredients":["Bread","Cheese","Ham"]})", std::nullopt,
                               {QStringLiteral("Cheese"), QStringLiteral("Bread")});
  // The removed list follows the order of the flags, not that of the ingredients.
  EXPECT_EQ(flagged.removed(), (QStringList{QStringLiteral("Cheese"), QStringLiteral("Bread")}));
  EXPECT_TRUE(flagged.valid()) << "nothing to ask: DONE at once";
  const PosLine line = flagged.line();
  EXPECT_EQ(line.seat, 2);
  EXPECT_TRUE(line.eatIn);
  EXPECT_EQ(line.qty, 1);

  PickerModel meal = picker(kMeal);
  EXPECT_FALSE(meal.mealTaken());
  EXPECT_FALSE(meal.askable(1)) << "the drink waits for the meal";
  EXPECT_TRUE(meal.valid());
}

TEST(PickerRules, SingleGroupsAndNoneTiles) {
  PickerModel required = picker(kRequiredSingle);
  EXPECT_FALSE(required.valid());
  EXPECT_TRUE(required.noneOffered(0));
  required.tapNone(0);
  EXPECT_TRUE(required.answeredNone(0));
  EXPECT_TRUE(required.valid());
  EXPECT_EQ(sel(required.line()), "Choose your bread=No bread@0/0");
  required.tapNone(0);
  EXPECT_FALSE(required.answeredNone(0)) << "a second tap withdraws the answer";
  EXPECT_FALSE(required.valid());
  required.tapNone(0);
  required.tap(0, 1);
  EXPECT_FALSE(required.answeredNone(0)) << "a pick withdraws the none answer";
  EXPECT_EQ(sel(required.line()), "Choose your bread=Brown@0/0");
  // A second tap is ignored here because clearing the pick would leave a required group
  // unanswered; the optional group below does empty.
  required.tap(0, 1);
  EXPECT_TRUE(required.picked(0, 1)) << "a required single group keeps its pick";
  required.tap(0, 0);
  EXPECT_EQ(sel(required.line()), "Choose your bread=White@0/0");

  PickerModel optional = picker(kOptionalSingle);
  optional.tap(0, 0);
  optional.tap(0, 0);
  EXPECT_EQ(optional.pickCount(0), 0) << "a second tap leaves the group empty";
}

TEST(PickerRules, CopiesUpToNineAndHolds) {
  PickerModel many = picker(kMany);
  // The tenth tap has no effect, as nine copies is the limit.
  for (int i = 0; i < 10; ++i) many.tap(0, 0);
  EXPECT_EQ(many.countOf(0, 0), 9);
  EXPECT_EQ(s(many.valueLabel(0, 0)), "BBQ ×9");
  many.tap(0, 1);
  const PosLine line = many.line();
  // Nine BBQ and one Ranch. The first copy of each value comes first, in the group's order, and
  // the other eight BBQ follow: 0.50 + 0.65 + 8 × 0.50 = 5.15 eating in. The surcharge counts
  // different values, not copies, so Ranch is the second pick although it was tapped eleventh.
  ASSERT_EQ(line.selections.size(), 10);
  EXPECT_EQ(s(line.selections[0].value), "BBQ");
  EXPECT_DOUBLE_EQ(line.selections[0].price, 0.5) << "the first pick is free of the surcharge";
  EXPECT_EQ(s(line.selections[1].value), "Ranch");
  EXPECT_DOUBLE_EQ(line.selections[1].price, 0.65) << "the second pick carries it";
  for (int i = 2; i < 10; ++i) {
    EXPECT_EQ(s(line.selections[i].value), "BBQ");
    EXPECT_DOUBLE_EQ(line.selections[i].price, 0.5) << "copies at the value's own price";
    EXPECT_DOUBLE_EQ(line.selections[i].takeawayPrice, 0.6);
  }

  PickerModel held = picker(kMany);
  held.tap(0, 0);
  held.tap(0, 0);
  EXPECT_EQ(held.countOf(0, 0), 2);
  // A hold takes away one copy at a time and stops at zero.
  held.hold(0, 0);
  EXPECT_EQ(held.countOf(0, 0), 1);
  held.hold(0, 0);
  EXPECT_EQ(held.countOf(0, 0), 0);
  held.hold(0, 1);
  EXPECT_EQ(held.countOf(0, 1), 0) << "a hold on a value not picked does nothing";
}

TEST(PickerRules, AllTilesAndSummaries) {
  PickerModel kebab = picker(kFreeThree);
  EXPECT_TRUE(kebab.allOffered(0));
  EXPECT_FALSE(kebab.allOffered(1)) << "a value with a price";
  kebab.tapAll(0);
  EXPECT_TRUE(kebab.allChosen(0));
  kebab.tap(1, 0);
  // The summary stands behind Sauces even though its group comes first on the item.
  EXPECT_EQ(sel(kebab.line()), "Sauces=Garlic@0/0, Salad selection=All salad@0/0");
  kebab.tapAll(0);
  EXPECT_EQ(kebab.pickCount(0), 0) << "a second tap empties the group";
  kebab.tap(0, 0);
  kebab.tap(0, 2);
  // With two of three picked there is no summary, and the picks go out one by one in the order of
  // the groups.
  EXPECT_EQ(sel(kebab.line()), "Salad selection=Lettuce@0/0, Salad selection=Tomato@0/0, Sauces=Garlic@0/0");
  kebab.tap(1, 1);
  // Onion is the third of three, so picking the values singly ends in the same summary as the
  // tile. Sauces is now complete too, but stays itemised because Chilli costs 0.3. Without a
  // takeaway price of its own, Chilli uses 0.3 for both.
  kebab.tap(0, 1);
  EXPECT_EQ(sel(kebab.line()), "Sauces=Garlic@0/0, Sauces=Chilli@0.3/0.3, Salad selection=All salad@0/0")
      << "a priced value keeps its group whole; the summary goes last";

  // Taking all three would break the limit of two; in the next model, taking both would run into
  // the surcharge. Neither group offers the tile.
  PickerModel capped = picker(R"({"_id":"k","name":"K","options":[
      {"name":"Sides","maxChoices":2,"values":[{"value":"A"},{"value":"B"},{"value":"C"}]}]})");
  EXPECT_FALSE(capped.allOffered(0));
  PickerModel surcharge = picker(R"({"_id":"k","name":"K","options":[
      {"name":"Sides","extraPrice":0.5,"values":[{"value":"A"},{"value":"B"}]}]})");
  EXPECT_FALSE(surcharge.allOffered(0));
}

TEST(PickerRules, MealQuestion) {
  PickerModel meal = picker(kMeal);
  meal.tap(0, 0);
  EXPECT_TRUE(meal.askable(1));
  EXPECT_FALSE(meal.valid()) << "the required drink now counts";
  meal.tap(1, 1);
  EXPECT_EQ(sel(meal.line()), "Make it a meal=Meal@2.5/2.5, Meal drink=Water@0/0");
  // The meal group is optional, so the second tap takes the meal back, and the required drink
  // stops counting with it.
  meal.tap(0, 0);
  EXPECT_FALSE(meal.mealTaken());
  EXPECT_TRUE(meal.valid());
  EXPECT_EQ(sel(meal.line()), "") << "a drink picked in between stays off the line";
}

TEST(PickerRules, EditedLinesComeBackWithTheirCountsAndSummaries) {
  PickerModel first = picker(kMany);
  // Three taps leave three separate Ranch selections on the line; the new model has to count them
  // back into one value with three copies.
  for (int i = 0; i < 3; ++i) first.tap(0, 1);
  PosLine edited = first.line();
  edited.qty = 4;
  edited.note = QStringLiteral("crispy");
  PickerModel again = picker(kMany, edited);
  EXPECT_EQ(again.countOf(0, 1), 3);
  EXPECT_EQ(s(again.tabSummary(0)), "Ranch ×3");
  EXPECT_EQ(sel(again.line()), sel(edited)) << "UPDATE without changes gives the same selections";
  EXPECT_EQ(again.line().seat, edited.seat);

  // "All …" and "No …" stay on UPDATE.
  PickerModel kebab = picker(kFreeThree);
  kebab.tapAll(0);
  PickerModel bread = picker(kRequiredSingle);
  bread.tapNone(0);
  // The line carries the single selection "All salad" and none of the values' names, so the model
  // must recognise the summary itself to show the group as chosen again.
  PickerModel keptAll = picker(kFreeThree, kebab.line());
  EXPECT_TRUE(keptAll.allChosen(0));
  EXPECT_EQ(sel(keptAll.line()), "Salad selection=All salad@0/0");
  PickerModel keptNone = picker(kRequiredSingle, bread.line());
  // The restored "No bread" answers the required group, so DONE is open without another tap.
  EXPECT_TRUE(keptNone.valid());
  EXPECT_EQ(sel(keptNone.line()), "Choose your bread=No bread@0/0");
}

TEST(PickerRules, AllergiesStrikeIngredientsAndNeverPutThemBack) {
  // The raw string needs the delimiter j because the text contains a closing bracket followed by a
  // quote, which would end a plain R"( string early.
  PickerModel toast = picker(R"j({"_id":"t","name":"Cheese toast","ingredients":["Sourdough (base)","Cheddar cheese","Tomato"]})j");
  // The allergen is matched to ingredients by name: Milk strikes the cheddar, and Gluten later
  // strikes the sourdough.
  toast.setOrderAllergies({QStringLiteral("Milk")});
  EXPECT_EQ(toast.removed(), QStringList{QStringLiteral("Cheddar cheese")});
  toast.setOrderAllergies({});
  EXPECT_EQ(toast.removed(), QStringList{QStringLiteral("Cheddar cheese")});
  toast.setLineAllergies({QStringLiteral("Gluten")});
  EXPECT_EQ(toast.removed(), (QStringList{QStringLiteral("Cheddar cheese"), QStringLiteral("Sourdough (base)")}));
  toast.toggleIngredient(QStringLiteral("Tomato"));
  // Taking an allergy away does not restore an ingredient, but a tap does, even with Gluten still
  // set. A name that is not on the item is ignored, so the list ends as cheddar and tomato.
  toast.toggleIngredient(QStringLiteral("Sourdough (base)"));
  toast.toggleIngredient(QStringLiteral("Not on it"));
  toast.setNote(QStringLiteral("  cut in half  "));
  const PosLine line = toast.line();
  EXPECT_EQ(line.removed, (QStringList{QStringLiteral("Cheddar cheese"), QStringLiteral("Tomato")}));
  // Just the line's own allergies are stored here; the order's Milk is not among them.
  EXPECT_EQ(line.allergens, QStringList{QStringLiteral("Gluten")});
  EXPECT_EQ(s(line.note), "cut in half");
  // The base marker goes whatever its case and with the space after it; the word "Base" outside
  // brackets stays.
  EXPECT_EQ(s(ingredientLabel(QStringLiteral("Sourdough (BASE) "))), "Sourdough");
  EXPECT_EQ(s(ingredientLabel(QStringLiteral("Base sauce"))), "Base sauce");
}

TEST(PickerRules, LayoutWords) {
  PickerModel kebab = picker(kFreeThree);
  EXPECT_EQ(s(kebab.tabSummary(0)), "None");
  PickerModel bread = picker(kRequiredSingle);
  // An unanswered required group asks for a choice, while an optional one reads "None". The marks
  // differ in the same way: missing against none.
  EXPECT_EQ(s(bread.tabSummary(0)), "Choose one");
  EXPECT_EQ(bread.tabMark(0), PickerModel::Mark::missing);
  bread.tap(0, 1);
  EXPECT_EQ(bread.tabMark(0), PickerModel::Mark::done);
  EXPECT_EQ(s(bread.tabSummary(0)), "Brown");
  EXPECT_EQ(kebab.tabMark(0), PickerModel::Mark::none);
  kebab.tap(0, 0);
  EXPECT_EQ(kebab.tabMark(0), PickerModel::Mark::count);
  EXPECT_EQ(s(tilePrice(0.5)), "+0.50");
  EXPECT_EQ(s(tilePrice(0)), "0.00");
  EXPECT_EQ(s(extrasButtonText(0)), "Add extra");
  EXPECT_EQ(s(extrasButtonText(2)), "Extras · 2");

  PickerModel full = picker(R"({"_id":"x","name":"X","ingredients":["A"],"options":[
      {"name":"Size","required":true,"displayType":"radio","values":[{"value":"S"},{"value":"L"}]},
      {"name":"Extras","values":[{"value":"Bacon","price":1}]}]})");
  // Ingredients open the list as the plate, Size follows as a group of its own, and the optional
  // priced group becomes the extras section.
  const auto sections = full.sections();
  ASSERT_EQ(sections.size(), 3);
  EXPECT_EQ(sections[0].kind, PickerModel::Section::Kind::plate);
  EXPECT_EQ(sections[1].group, 0);
  EXPECT_EQ(sections[2].kind, PickerModel::Section::Kind::extras);
  // Width 600: 4 per row; plate 1×48+57, group ceil((2+2)/4)×72+61, extras 81 = 319.
  EXPECT_TRUE(picksFitTogether(full, 600, 319));
  EXPECT_FALSE(picksFitTogether(full, 600, 318));

  const MenuItem tall = itemOf(R"({"_id":"x","name":"X","options":[
      {"name":"A","values":[{"value":"1"},{"value":"2"},{"value":"3"},{"value":"4"},{"value":"5"},{"value":"6"}]}]})");
  // An unbounded height sets no limit, so the tiles keep their full size.
  EXPECT_DOUBLE_EQ(tileScale(tall, 500, std::numeric_limits<double>::infinity()), 1);
  EXPECT_DOUBLE_EQ(tileScale(tall, 500, 1000), 1);
  // 500 wide: 3 per row at scale 1, so 2 rows: 24 + 2 × 68 + 30 = 190.
  EXPECT_DOUBLE_EQ(tileScale(tall, 500, 190), 1);
  // One below the exact fit of 190 is enough to shrink the tiles; a height of 10 could not be met
  // at any useful size and ends at the floor.
  EXPECT_LT(tileScale(tall, 500, 189), 1);
  EXPECT_NEAR(tileScale(tall, 500, 10), 0.85, 1e-9) << "never below 0.85";
}
