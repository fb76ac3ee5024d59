// The item sheet's rules as tables: opening a new line and a changed one, the walk and what it shows, completeness
// and the add button's want, taps on values, the none answer and counted copies, the chosen options and the unit
// price, the meal and size tiles, and the panels' values, columns, sizes and cards.

#include "roles/kiosk/screens/item_sheet.h"
#include "roles/kiosk/screens/item_sheet_qml.h"
#include "roles/kiosk/screens/kiosk_sheet_menu.h"

#include <QJsonDocument>
#include <QSet>

#include <gtest/gtest.h>

namespace tavrin::kiosk_screens {
namespace {

using kiosk::SelectedOption;

MenuItem itemOf(const char* json) { return MenuItem::fromJson(Json::parse(json)); }

// A doner wrap: a filling (must choose), salad (defaultAll), sauces (max 3), size, meal and the meal's drink.
const char* kWrap = R"({"_id": "w1", "name": "Doner Wrap", "price": 8, "takeawayPrice": 7.5, "options": [
  {"name": "Choose your filling", "displayType": "radio", "required": true,
   "values": [{"value": "Chicken"}, {"value": "Lamb"}, {"value": "Sold", "available": false}]},
  {"name": "Salad", "defaultAll": true, "values": [{"value": "Lettuce"}, {"value": "Onion"}, {"value": "Tomato"}]},
  {"name": "Sauces", "maxChoices": 3, "values": [{"value": "Garlic", "price": 0.5, "takeawayPrice": 0.4},
   {"value": "Chilli"}, {"value": "Mint"}, {"value": "BBQ"}]},
  {"name": "Extra meat", "values": [{"value": "Extra doner chicken", "price": 2}, {"value": "Extra doner lamb", "price": 3}]},
  {"name": "Make it a meal", "values": [{"value": "Chips and drink", "price": 3.5, "takeawayPrice": 3}]},
  {"name": "Drink", "role": "mealDrink", "defaultValue": "Cola", "values": [{"value": "Cola"}, {"value": "Water"}]}
]})";

TEST(ItemSheetOpening, DefaultsOfANewLine) {
  const MenuItem wrap = itemOf(kWrap);
  SheetState s = openNew(wrap);
  // defaultAll: every value, not touched; the drink loses its default while the meal is unanswered.
  EXPECT_EQ(s.picked.value(1), (QList<int>{0, 1, 2}));
  EXPECT_FALSE(s.touched.contains(1));
  EXPECT_FALSE(s.picked.contains(5));
  EXPECT_FALSE(s.sizeAnswered);
  EXPECT_FALSE(s.mealAnswered);

  // Without a meal question the drink keeps its default and counts as touched; a default naming no value is none.
  const MenuItem noMeal = itemOf(R"({"name": "X", "options": [
    {"name": "Drink", "role": "mealDrink", "defaultValue": "Water", "values": [{"value": "Cola"}, {"value": "Water"}]},
    {"name": "Dip", "defaultValue": "Nope", "values": [{"value": "Mayo"}]}]})");
  s = openNew(noMeal);
  EXPECT_EQ(s.picked.value(0), QList<int>{1});
  EXPECT_TRUE(s.touched.contains(0));
  EXPECT_FALSE(s.picked.contains(1));
  EXPECT_FALSE(s.touched.contains(1));

  // A meal answered by its default keeps the drink's.
  const MenuItem mealDefault = itemOf(R"({"name": "X", "options": [
    {"name": "Make it a meal", "defaultValue": "Yes", "values": [{"value": "Yes"}]},
    {"name": "Drink", "role": "mealDrink", "defaultValue": "Cola", "values": [{"value": "Cola"}]}]})");
  s = openNew(mealDefault);
  EXPECT_TRUE(s.mealAnswered);
  EXPECT_EQ(s.picked.value(1), QList<int>{0});
}

TEST(ItemSheetOpening, AChangedLineComesBackOntoItsValues) {
  const MenuItem wrap = itemOf(kWrap);
  const QList<SelectedOption> line{{"Choose your filling", "Lamb", 0, false},
                                   {"Salad", "All salad", 0, false},
                                   {"Sauces", "Garlic", 0.5, false},
                                   {"Sauces", "Garlic", 0.5, false},
                                   {"Elsewhere", "Chilli", 0, false},
                                   {"Make it a meal", "Chips and drink", 3.5, false},
                                   {"Drink", "No Drink", 0, true}};
  const SheetState s = openLine(wrap, 3, line);
  EXPECT_EQ(s.qty, 3);
  EXPECT_EQ(s.picked.value(0), QList<int>{1});
  // The folded group comes back with nothing picked and, being optional, declined.
  EXPECT_FALSE(s.picked.contains(1));
  EXPECT_TRUE(s.declined.contains(1));
  // Copies collapse to one pick; a value under another group's name is matched by its text alone.
  EXPECT_EQ(s.picked.value(2), (QList<int>{0, 1}));
  EXPECT_TRUE(s.extras.isEmpty());
  EXPECT_TRUE(s.declined.contains(5));
  EXPECT_EQ(s.touched.size(), 6);
  EXPECT_TRUE(s.sizeAnswered);
  EXPECT_TRUE(s.mealAnswered);
  // A required group with nothing left stays to be chosen.
  const SheetState bare = openLine(wrap, 0, {});
  EXPECT_EQ(bare.qty, 1);
  EXPECT_FALSE(bare.declined.contains(0));
  EXPECT_EQ(blocking(wrap, bare), 0);
}

TEST(ItemSheetWalk, WhatShowsAndWhatIsMissing) {
  const MenuItem wrap = itemOf(kWrap);
  SheetState s = openNew(wrap);
  // Only the filling shows at first; the tiles wait for it.
  EXPECT_EQ(revealed(wrap, s), 1);
  EXPECT_EQ(sections(wrap, s), (QList<Section>{{SectionKind::open, 0}}));
  EXPECT_FALSE(valid(wrap, s));
  EXPECT_EQ(missing(wrap, s).what, Missing::size);
  EXPECT_EQ(asked(wrap, s), (QList<int>{0, 1, 2}));
  EXPECT_EQ(step(wrap, s), 1);

  TapResult r = toggle(wrap, s, 0, 1);
  EXPECT_TRUE(s.collapsed.contains(0));
  EXPECT_EQ(r.scroll, Scroll::sizeRow);
  // Now everything is revealed; the tiles of the meal group stand after the filling's card.
  EXPECT_EQ(sections(wrap, s), (QList<Section>{{SectionKind::card, 0}, {SectionKind::tiles, 4},
                                               {SectionKind::open, 1}, {SectionKind::open, 2}}));
  EXPECT_EQ(step(wrap, s), 3);  // sauces have nothing picked

  chooseTile(wrap, s, false, false, true, false);
  EXPECT_EQ(missing(wrap, s).what, Missing::meal);
  chooseTile(wrap, s, true, false, false, true);
  EXPECT_TRUE(valid(wrap, s));
  EXPECT_EQ(missing(wrap, s).what, Missing::nothing);
  // The meal brings the drink with its default.
  EXPECT_EQ(s.picked.value(5), QList<int>{0});
  EXPECT_EQ(asked(wrap, s), (QList<int>{0, 1, 2, 5}));
  EXPECT_TRUE(sections(wrap, s).contains(Section{SectionKind::open, 5}));
}

TEST(ItemSheetWalk, ItemsWithoutQuestionsAndBadInput) {
  struct Case {
    const char* json;
    bool valid;
    int revealed;
  };
  const Case cases[] = {
      {R"({"name": "Cola", "price": 1.5})", true, 0},
      {R"({"name": "X", "options": [{"name": "Empty", "required": true, "values": []}]})", true, 1},
      {R"({"name": "X", "options": [{"name": "Odd", "minChoices": 3, "maxChoices": 1, "values": [{"value": "a"}]}]})",
       false, 1},
      {R"({"name": "X", "options": [{"name": "Make it a meal", "values": []}]})", true, 1},
      {R"({"name": "X", "options": [{"name": "Size", "role": "size", "values": []}]})", true, 1},
      {R"({"name": "X", "options": [{"name": "Gone", "required": true, "values": [{"value": "a", "available": false}]}]})",
       true, 1},
  };
  for (const auto& c : cases) {
    const MenuItem item = itemOf(c.json);
    SheetState s = openNew(item);
    EXPECT_EQ(valid(item, s), c.valid) << c.json;
    EXPECT_EQ(revealed(item, s), c.revealed) << c.json;
    // Taps outside the groups or values change nothing and never fail.
    EXPECT_FALSE(toggle(item, s, 7, 0).changed);
    EXPECT_FALSE(toggle(item, s, 0, 99).changed);
    EXPECT_FALSE(noneAnswer(item, s, -1).changed);
    countMinus(s, 4, 4);
    (void)selections(item, s, true, "en");
  }
  // A minimum above the maximum asks for the maximum: one pick, or the none answer.
  const MenuItem odd = itemOf(cases[2].json);
  SheetState s = openNew(odd);
  toggle(odd, s, 0, 0);
  EXPECT_TRUE(valid(odd, s));
  s = openNew(odd);
  noneAnswer(odd, s, 0);
  EXPECT_TRUE(valid(odd, s));
  // Two hundred values: all shown, and a pick is priced like any other.
  QString many = R"({"name": "X", "options": [{"name": "Many", "values": [)";
  for (int i = 0; i < 200; ++i) many += QStringLiteral("%1{\"value\": \"v%2\", \"price\": 0.1}").arg(i ? "," : "").arg(i);
  many += "]}]}";
  const MenuItem big = MenuItem::fromJson(Json::parse(many.toStdString()));
  s = openNew(big);
  EXPECT_EQ(shownValues(big, s, 0, {}).size(), 200);
  toggle(big, s, 0, 199);
  EXPECT_EQ(selections(big, s, true, "en"), (QList<SelectedOption>{{"Many", "v199", 0.1, false}}));
}

TEST(ItemSheetTaps, SingleMaxAndMany) {
  const MenuItem wrap = itemOf(kWrap);
  SheetState s = openNew(wrap);
  // A value that is not available does nothing.
  EXPECT_FALSE(toggle(wrap, s, 0, 2).changed);
  EXPECT_FALSE(s.touched.contains(0));
  // The picked single value stays picked and collapses the group again.
  toggle(wrap, s, 0, 0);
  reopen(s, 0);
  toggle(wrap, s, 0, 0);
  EXPECT_EQ(s.picked.value(0), QList<int>{0});
  EXPECT_TRUE(s.collapsed.contains(0));
  toggle(wrap, s, 0, 1);
  EXPECT_EQ(s.picked.value(0), QList<int>{1});

  // At most three sauces: the fourth is refused with the maximum, unpicking one allows another.
  for (int v : {0, 1, 2}) EXPECT_EQ(toggle(wrap, s, 2, v).refusedAt, 0);
  const TapResult refused = toggle(wrap, s, 2, 3);
  EXPECT_EQ(refused.refusedAt, 3);
  EXPECT_FALSE(refused.changed);
  EXPECT_EQ(refused.scroll, Scroll::none);
  EXPECT_EQ(s.picked.value(2), (QList<int>{0, 1, 2}));
  toggle(wrap, s, 2, 1);
  EXPECT_EQ(toggle(wrap, s, 2, 3).refusedAt, 0);
  EXPECT_EQ(s.picked.value(2), (QList<int>{0, 2, 3}));

  // maxChoices 1 replaces.
  const MenuItem one = itemOf(R"({"name": "X", "options": [{"name": "Dip", "maxChoices": 1,
    "values": [{"value": "a"}, {"value": "b"}]}]})");
  SheetState o = openNew(one);
  toggle(one, o, 0, 0);
  toggle(one, o, 0, 1);
  EXPECT_EQ(o.picked.value(0), QList<int>{1});
  EXPECT_FALSE(o.collapsed.contains(0));
}

const char* kMany = R"({"name": "Pot", "price": 2, "options": [
  {"name": "Dips", "allowsMany": true, "required": true, "values": [{"value": "Mayo", "price": 0.3,
   "translations": {"de": {"value": "Majo"}}}, {"value": "Ketchup"}]},
  {"name": "Extras", "noneLabel": "Plain please", "values": [{"value": "Cheese"}, {"value": "Egg"}]}]})";

TEST(ItemSheetTaps, CountedCopiesAndNone) {
  const MenuItem pot = itemOf(kMany);
  SheetState s = openNew(pot);
  for (int n = 0; n < 12; ++n) toggle(pot, s, 0, 0);
  // One priced pick and nine counted copies, labelled in the language.
  const QList<SelectedOption> chosen = selections(pot, s, true, "de");
  ASSERT_EQ(chosen.size(), 10);
  EXPECT_EQ(chosen[0], (SelectedOption{"Dips", "Mayo", 0.3, false}));
  EXPECT_EQ(chosen[9], (SelectedOption{"Dips", "Majo", 0.3, false}));
  EXPECT_DOUBLE_EQ(unitPrice(pot, s, true, "de"), 2 + 10 * 0.3);
  // The minus takes copies away, then the pick.
  countMinus(s, 0, 0);
  EXPECT_EQ(s.extras.value(0).value(0), 8);
  for (int n = 0; n < 8; ++n) countMinus(s, 0, 0);
  EXPECT_TRUE(s.extras.isEmpty());
  EXPECT_EQ(s.picked.value(0), QList<int>{0});
  countMinus(s, 0, 0);
  EXPECT_FALSE(s.picked.contains(0));

  // None after copies leaves only the none entry; the group's own none label is kept as stored.
  toggle(pot, s, 0, 1);
  toggle(pot, s, 0, 1);
  noneAnswer(pot, s, 0);
  noneAnswer(pot, s, 1);
  EXPECT_EQ(selections(pot, s, true, "en"),
            (QList<SelectedOption>{{"Dips", "No Dips", 0, true}, {"Extras", "Plain please", 0, true}}));
  // The none answer again takes the refusal back: nothing picked, nothing declined.
  noneAnswer(pot, s, 0);
  EXPECT_FALSE(s.declined.contains(0));
  EXPECT_EQ(blocking(pot, s), 0);
}

TEST(ItemSheetTaps, Quantity) {
  SheetState s;
  quantityDown(s);
  EXPECT_EQ(s.qty, 1);
  for (int n = 0; n < 10; ++n) quantityUp(s);
  EXPECT_EQ(s.qty, 11);
}

TEST(ItemSheetPrices, DineModeAndSurcharge) {
  const MenuItem wrap = itemOf(kWrap);
  SheetState s = openNew(wrap);
  toggle(wrap, s, 0, 0);
  toggle(wrap, s, 2, 0);
  struct Case {
    bool eatIn;
    double unit;
  };
  for (const auto& c : {Case{true, 8.5}, Case{false, 7.9}}) EXPECT_DOUBLE_EQ(unitPrice(wrap, s, c.eatIn, "en"), c.unit);
  // Extra price after the free choices, on top of the value's own.
  const MenuItem extra = itemOf(R"({"name": "X", "price": 1, "options": [{"name": "Top", "freeChoices": 1,
    "extraPrice": 0.5, "values": [{"value": "a"}, {"value": "b", "price": 1}]}]})");
  SheetState e = openNew(extra);
  toggle(extra, e, 0, 0);
  toggle(extra, e, 0, 1);
  EXPECT_EQ(selections(extra, e, true, "en"),
            (QList<SelectedOption>{{"Top", "a", 0, false}, {"Top", "b", 1.5, false}}));
}

const char* kKebab = R"({"name": "Mixed Kebab", "price": 9, "options": [
  {"name": "Choose your filling", "displayType": "radio", "required": true,
   "values": [{"value": "Chicken"}, {"value": "Lamb"}, {"value": "Halloumi"}]},
  {"name": "Portion", "values": [{"value": "Extra doner chicken", "price": 2}, {"value": "Extra doner lamb", "price": 3}]}
]})";

TEST(ItemSheetTiles, TheMaxFollowsTheFilling) {
  const MenuItem kebab = itemOf(kKebab);
  SheetState s = openNew(kebab);
  EXPECT_EQ(sizeGroupOf(kebab), 1);
  EXPECT_EQ(maxValueIndex(kebab, s, 1), 0);
  toggle(kebab, s, 0, 1);
  EXPECT_EQ(maxValueIndex(kebab, s, 1), 1);
  // The size question alone, in a block of its own.
  EXPECT_EQ(sections(kebab, s), (QList<Section>{{SectionKind::card, 0}, {SectionKind::tiles, -1}}));
  // No meal question: a size tile does not scroll to one.
  const TapResult r = chooseTile(kebab, s, false, true, true, false);
  EXPECT_EQ(r.scroll, Scroll::none);
  EXPECT_TRUE(maxChosen(kebab, s));
  EXPECT_EQ(s.picked.value(1), QList<int>{1});
  chooseTile(kebab, s, false, false, true, false);
  EXPECT_FALSE(s.picked.contains(1));
  toggle(kebab, s, 0, 0);
  EXPECT_EQ(maxValueIndex(kebab, s, 1), 0);
  EXPECT_TRUE(valid(kebab, s));
}

TEST(ItemSheetTiles, MealTilesAndTheDrink) {
  const MenuItem wrap = itemOf(kWrap);
  SheetState s = openNew(wrap);
  toggle(wrap, s, 0, 0);
  // A size tile before the meal is answered scrolls to the meal question.
  EXPECT_EQ(chooseTile(wrap, s, false, false, true, false).scroll, Scroll::mealRow);
  // The meal tile brings the first unanswered group forward (the sauces).
  const TapResult r = chooseTile(wrap, s, true, false, false, true);
  EXPECT_EQ(r.scroll, Scroll::group);
  EXPECT_EQ(r.group, 2);
  EXPECT_TRUE(mealChosen(wrap, s, 4));
  EXPECT_EQ(s.picked.value(5), QList<int>{0});
  chooseTile(wrap, s, false, false, false, true);
  EXPECT_FALSE(s.picked.contains(4));
  EXPECT_FALSE(s.picked.contains(5));
  EXPECT_FALSE(s.touched.contains(5));
  EXPECT_FALSE(mealTaken(wrap, s));
}

TEST(ItemSheetPanels, ShortenedDrinks) {
  QString json = R"({"name": "X", "options": [{"name": "Drink", "role": "mealDrink", "values": [)";
  const QStringList drinks{"Cola", "Fanta", "Sprite", "Water", "Tango", "Lemonade", "Tea", "Coffee"};
  for (int i = 0; i < drinks.size(); ++i)
    json += QStringLiteral("%1{\"value\": \"%2\"}").arg(i ? "," : "").arg(drinks[i]);
  json += "]}]}";
  const MenuItem item = MenuItem::fromJson(Json::parse(json.toStdString()));
  MenuContext menu;
  menu.popularNames = {"tea", "water"};
  SheetState s;
  EXPECT_EQ(shownValues(item, s, 0, menu), (QList<int>{3, 6, 0, 1, 2}));
  EXPECT_EQ(hiddenDrinks(item, s, 0, menu), 3);
  // A picked drink beyond the five is appended.
  s.picked[0] = {7};
  EXPECT_EQ(shownValues(item, s, 0, menu), (QList<int>{3, 6, 0, 1, 2, 7}));
  s.showAllDrinks = true;
  EXPECT_EQ(shownValues(item, s, 0, menu).size(), 8);
  EXPECT_EQ(hiddenDrinks(item, s, 0, menu), 0);
  // A long group is a drink question only when every value is a drink of the meal-drink categories.
  const OptionGroup& g = item.options[0];
  OptionGroup plain = g;
  plain.role.clear();
  EXPECT_FALSE(isDrinkQuestion(plain, menu));
  for (const QString& d : drinks) menu.drinkNames << d.toLower();
  EXPECT_TRUE(isDrinkQuestion(plain, menu));
  plain.values.removeLast();
  plain.values.removeLast();
  plain.values.removeLast();
  EXPECT_FALSE(isDrinkQuestion(plain, menu));  // five values
}

TEST(ItemSheetPanels, ColumnsSizesAndForms) {
  struct Col {
    int setting;
    double width;
    int columns;
  };
  for (const auto& c : {Col{3, 900, 3}, Col{0, 500, 4}, Col{0, 680, 5}, Col{0, 479, 3}, Col{0, 320, 3},
                        Col{0, 319, 2}, Col{6, 100, 6}})
    EXPECT_EQ(gridColumns(c.setting, c.width), c.columns) << c.setting << " " << c.width;
  EXPECT_DOUBLE_EQ(tileWidth(500, 4), 117.5);
  EXPECT_DOUBLE_EQ(tileHeight(true, true), 150);
  EXPECT_DOUBLE_EQ(tileHeight(false, false), 84);
  EXPECT_DOUBLE_EQ(circleDiameter(0, 2), 96);
  EXPECT_DOUBLE_EQ(circleDiameter(1, 2), 140);
  EXPECT_DOUBLE_EQ(circleDiameter(1, 3), 118);

  const MenuItem item = itemOf(R"({"name": "X", "options": [
    {"name": "Pick a SIZE", "values": [{"value": "S"}, {"value": "L"}]},
    {"name": "size", "values": [{"value": "One"}]},
    {"name": "Req many", "required": true, "values": [{"value": "a"}]},
    {"name": "Req single", "displayType": "radio", "required": true, "values": [{"value": "a"}, {"value": "b"}]},
    {"name": "Req two", "required": true, "values": [{"value": "a"}, {"value": "b"}]}]})");
  EXPECT_TRUE(isCircleRow(item.options[0]));
  EXPECT_FALSE(isCircleRow(item.options[1]));
  EXPECT_FALSE(hasNoneAnswer(item.options[2]));
  EXPECT_FALSE(hasNoneAnswer(item.options[3]));
  EXPECT_TRUE(hasNoneAnswer(item.options[4]));
}

TEST(ItemSheetPanels, PicturesAndCards) {
  MenuContext menu;
  menu.pictures = {{"cola", "cola.png"}};
  OptionValue own;
  own.value = "Cola";
  own.image = "own.png";
  EXPECT_EQ(valueImage(own, menu), "own.png");
  own.image = "  ";
  EXPECT_EQ(valueImage(own, menu), "cola.png");
  own.value = "Water";
  EXPECT_EQ(valueImage(own, menu), "");

  const MenuItem item = itemOf(R"({"name": "X", "options": [{"name": "Salad", "required": true,
    "values": [{"value": "NO SALAD"}, {"value": "Onion"}, {"value": "Lettuce"}]}]})");
  SheetState s;
  s.picked[0] = {0};
  EXPECT_TRUE(chosenLabels(item, s, 0, "en").isEmpty());
  s.picked[0] = {2, 0, 1};
  EXPECT_EQ(chosenLabels(item, s, 0, "en"), (QStringList{"Lettuce", "Onion"}));
}

TEST(ItemSheetPanels, FittedFontSize) {
  // Each letter 0.6 of the size wide; lines by letters per line; a line 1.2 × the size high.
  TextMeasure m;
  m.wordWidth = [](const QString& w, double size) { return w.size() * size * 0.6; };
  m.linesAndHeight = [](const QString& t, double size, double width) {
    const int perLine = std::max(1, int(width / (size * 0.6)));
    const int lines = int((t.size() + perLine - 1) / perLine);
    return std::pair<int, double>{lines, lines * size * 1.2};
  };
  struct Case {
    QStringList labels;
    double maxWidth, maxHeight, size;
  };
  const Case cases[] = {
      {{"Cola"}, 100, 60, 19},
      {{"Cola", "Lemonade"}, 100, 60, 19},              // 8 × 19 × 0.6 = 91.2
      {{"Lemonades"}, 100, 60, 18.5},                   // 9 letters need 18.5
      {{"Supercalifragilistic"}, 100, 60, 10},          // one long word fits nowhere
      {{"Cola"}, 0, 60, 10},
  };
  for (const auto& c : cases)
    EXPECT_DOUBLE_EQ(fitOneSize(c.labels, c.maxWidth, c.maxHeight, m), c.size) << c.labels.join(",").toStdString();
}

// The sheet's drink question reads the kiosk's menu, its items and its categories coming in either order or again
// after a change: the two popular drinks first, three more, the rest behind a chip.
TEST(ItemSheetPanels, MenuTakenInEitherOrder) {
  const auto variant = [](const char* json) { return QJsonDocument::fromJson(json).toVariant(); };
  const QVariant item = variant(R"({"_id": "m1", "name": "Burger", "price": 6, "options": [
    {"name": "Your drink", "required": true, "displayType": "radio", "values": [{"value": "Cola"}, {"value": "Fanta"},
     {"value": "Sprite"}, {"value": "Water"}, {"value": "Tango"}, {"value": "Lemonade"}, {"value": "Tea"},
     {"value": "Coffee"}]}]})");
  const QVariant items = variant(R"([{"_id": "d0", "name": "Cola", "categoryId": "drinks"},
    {"_id": "d1", "name": "Fanta", "categoryId": "drinks"}, {"_id": "d2", "name": "Sprite", "categoryId": "drinks"},
    {"_id": "d3", "name": "Water", "categoryId": "drinks", "mealFeatured": true},
    {"_id": "d4", "name": "Tango", "categoryId": "drinks"}, {"_id": "d5", "name": "Lemonade", "categoryId": "drinks"},
    {"_id": "d6", "name": "Tea", "categoryId": "drinks", "mealFeatured": true},
    {"_id": "d7", "name": "Coffee", "categoryId": "drinks"}])");
  const QVariant categories = variant(R"([{"_id": "drinks", "name": "Drinks", "mealDrinks": true}])");
  const QVariant none = QVariantList{};
  struct Case {
    const char* name;
    QList<std::pair<bool, QVariant>> steps;  // (items?, value) in the order they come
  };
  const Case cases[] = {
      {"items, then categories", {{true, items}, {false, categories}}},
      {"categories, then items", {{false, categories}, {true, items}}},
      {"a menu without, then the menu", {{true, none}, {false, none}, {false, categories}, {true, items}}},
      {"items read again", {{true, items}, {false, categories}, {true, items}}},
  };
  for (const Case& c : cases) {
    KioskSheetMenu menu;
    ItemSheetState sheet;
    sheet.setItem(item);
    sheet.setMenu(&menu);
    for (const auto& [isItems, value] : c.steps) isItems ? menu.setItems(value) : menu.setCategories(value);
    EXPECT_TRUE(sheet.isDrinkQuestion(0)) << c.name;
    EXPECT_EQ(sheet.shownValues(0), (QVariantList{3, 6, 0, 1, 2})) << c.name;
    EXPECT_EQ(sheet.hiddenDrinks(0), 3) << c.name;
  }
}

// The panel's one size is kept per labels and width: asked again in any order, after the language changed its
// labels, or after a pick hid some values, each answer is the one a sheet asked for the first time gives.
TEST(ItemSheetPanels, FittedSizeKeptPerLabelsAndWidth) {
  const QVariant item = QJsonDocument::fromJson(R"({"_id": "s12", "name": "Fries", "price": 4, "options": [
    {"name": "Sauces", "maxChoices": 3, "values": [
      {"value": "Garlic mayo", "translations": {"de": {"value": "Knoblauchmayonnaisespezial"}}},
      {"value": "Chilli"}, {"value": "Sweet chilli sauce"}, {"value": "BBQ"}, {"value": "Mint yoghurt"},
      {"value": "Ketchup"}, {"value": "Hot sauce extra hot"}, {"value": "Burger sauce"}, {"value": "Sriracha"},
      {"value": "Tahini"}, {"value": "Honey mustard"}, {"value": "Aioli"}]}]})").toVariant();
  struct Case {
    const char* language;
    double width;
  };
  const Case cases[] = {{"en", 300}, {"en", 90}, {"en", 60}, {"en", 300}, {"de", 300},
                        {"de", 90}, {"en", 90}, {"de", 300}, {"en", 60}};
  ItemSheetState kept;
  kept.setItem(item);
  QSet<double> sizes;
  for (const Case& c : cases) {
    kept.setLanguage(QString::fromLatin1(c.language));
    ItemSheetState fresh;
    fresh.setItem(item);
    fresh.setLanguage(QString::fromLatin1(c.language));
    const double size = kept.fontSize(0, c.width);
    EXPECT_DOUBLE_EQ(size, fresh.fontSize(0, c.width)) << c.language << " " << c.width;
    sizes.insert(size);
  }
  EXPECT_GE(sizes.size(), 3) << "the widths and languages ask for different sizes";
}

}  // namespace
}  // namespace tavrin::kiosk_screens
