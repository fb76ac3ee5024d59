// Menu and staff records read from the device API's JSON.
#include "core/domain/menu.h"

#include <gtest/gtest.h>
#include <limits>

using namespace tavrin;

namespace {
// Feeds small JSON texts to the readers for menu items, specs, options, categories and staff, then
// checks the rules that work on a finished record: channel order and hiding, tile colours,
// discount percentages and translated text. The helper here parses a raw string, and the result
// goes to a static reader such as fromJson. Two outcomes are kept apart: a value of the wrong kind
// that makes the record throw JsonError, and one that is passed over in favour of a default. The
// cases share no state, so their order does not matter.
Json j(const char* text) { return Json::parse(text); }
}  // namespace

// No key is mandatory: an empty map gives a usable item. Optional fields stay unset instead of
// holding 0 or an empty text, which is why they are tested for presence and not for a value.
TEST(MenuItemRead, DefaultsForAnEmptyMap) {
  const MenuItem it = MenuItem::fromJson(Json::object());
  EXPECT_TRUE(it.id.isEmpty());
  EXPECT_EQ(it.price, 0);
  EXPECT_EQ(it.takeawayPrice, 0);
  EXPECT_FALSE(it.wasPrice);
  EXPECT_FALSE(it.translations);
  EXPECT_FALSE(it.description);
  EXPECT_FALSE(it.calories);
  EXPECT_EQ(it.notePosition, "bottom");
  EXPECT_EQ(it.sortOrder, 0);
  EXPECT_TRUE(it.options.isEmpty());
  EXPECT_FALSE(it.spec);
  EXPECT_FALSE(it.hasOptions());
}

// One record mixing well-formed values with odd ones the reader puts up with: text for a flag, a
// number for the station, blanks and null inside lists.
TEST(MenuItemRead, FullItem) {
  const MenuItem it = MenuItem::fromJson(j(R"({
    "_id": "i1", "name": "Burger", "translations": {"ar": {"name": "برجر"}}, "description": "Beef",
    "price": 8.5, "wasPrice": 10, "mealFeatured": true, "bestseller": "yes", "categoryId": "c1",
    "image": "a.png", "imageThumb": "", "calories": 650.9, "isFeatured": true, "homeTile": 1,
    "labels": ["  Vegan ", "", 3, null], "vegan": false, "vegetarian": null, "glutenFree": true,
    "ingredients": [" Bun ", "", "Beef"], "allergenNames": [" Milk", ""], "station": 5,
    "takeawayOnly": false, "notePosition": "top", "sortOrder": -2.7, "imageBg": " #ff8800 ",
    "spec": {"overview": " Big ", "nutrition": {"kcal": 420, "kj": 1760.5, "salt": "high"}}
  })"));
  EXPECT_EQ(it.id, "i1");
  EXPECT_EQ(it.name, "Burger");
  EXPECT_EQ(*it.description, "Beef");
  EXPECT_DOUBLE_EQ(it.takeawayPrice, 8.5);  // defaults to the price
  EXPECT_DOUBLE_EQ(*it.wasPrice, 10);
  EXPECT_TRUE(it.mealFeatured);
  EXPECT_FALSE(it.bestseller);  // only true counts
  EXPECT_FALSE(it.homeTile);
  EXPECT_TRUE(it.isFeatured);
  // 650.9 is cut, not rounded, so it gives 650.
  EXPECT_EQ(*it.calories, 650);
  // Labels are trimmed and lower-cased. The empty text and the null are dropped and the number 3
  // becomes text, so four entries leave two.
  EXPECT_EQ(it.labels, (QStringList{"vegan", "3"}));
  // Ingredients are trimmed as well, but keep their capitals.
  EXPECT_EQ(it.ingredients, (QStringList{"Bun", "Beef"}));
  EXPECT_EQ(it.allergenNames, (QStringList{" Milk"}));  // not trimmed
  EXPECT_EQ(it.station, "5");
  EXPECT_EQ(it.notePosition, "top");
  // Cut towards zero: -2.7 gives -2, where rounding down would give -3.
  EXPECT_EQ(it.sortOrder, -2);
  EXPECT_EQ(*it.imageBg, "#ff8800");
  EXPECT_EQ(*it.thumb(), "a.png");  // an empty thumb falls back to the image
  ASSERT_TRUE(it.spec);
  EXPECT_EQ(*it.spec->overview, "Big");
  // "salt" holds text and is dropped, which leaves kcal and kj.
  EXPECT_EQ(it.spec->nutrition.size(), 2u);
  EXPECT_TRUE(it.spec->nutrition["kcal"].is_number_integer());  // kept as it came
  EXPECT_DOUBLE_EQ(*it.spec->kj(), 1760.5);
  EXPECT_DOUBLE_EQ(*it.kcal(), 420);  // the spec wins over calories
}

TEST(MenuItemRead, PriceEdges) {
  // A take-away price of 0 is a real price and stays. A null counts as absent, so the next line
  // gets the eat-in price of 3.
  EXPECT_DOUBLE_EQ(MenuItem::fromJson(j(R"({"price": 3, "takeawayPrice": 0})")).takeawayPrice, 0);
  EXPECT_DOUBLE_EQ(MenuItem::fromJson(j(R"({"price": 3, "takeawayPrice": null})")).takeawayPrice, 3);
  // 1e300 does not fit a 64-bit integer, and a plain C++ cast of it would be undefined, so the
  // reader stops at the largest value.
  EXPECT_EQ(MenuItem::fromJson(j(R"({"calories": 1e300})")).calories,
            std::numeric_limits<std::int64_t>::max());
  // With no spec to ask, kcal() falls back to the item's calories.
  EXPECT_DOUBLE_EQ(*MenuItem::fromJson(j(R"({"calories": 300})")).kcal(), 300);
}

// The category can arrive as a plain id or as a whole map. A map without "_id" gives an empty id,
// while an "_id" that is not text still fails the item.
TEST(MenuItemRead, CategorySentWholeGivesItsId) {
  EXPECT_EQ(MenuItem::fromJson(j(R"({"categoryId": {"_id": "c9", "name": "Drinks"}})")).categoryId, "c9");
  EXPECT_EQ(MenuItem::fromJson(j(R"({"categoryId": {"name": "Drinks"}})")).categoryId, "");
  EXPECT_THROW(MenuItem::fromJson(j(R"({"categoryId": {"_id": 9}})")), JsonError);
}

// One value of the wrong kind is enough to lose the whole item, also when it sits deep inside an
// option or the spec. The last entry is a list where a map is expected.
TEST(MenuItemRead, WrongKindFailsTheRecord) {
  // Flags do not share one rule: "isFeatured": 1 throws here, while "homeTile": 1 and
  // "bestseller": "yes" in FullItem just read as false. A new flag needs a decision on which of
  // the two it follows.
  const char* bad[] = {
      R"({"_id": 5})",           R"({"name": ["x"]})",          R"({"translations": "ar"})",
      R"({"description": 1})",   R"({"price": "8"})",           R"({"takeawayPrice": true})",
      R"({"wasPrice": "9"})",    R"({"categoryId": 3})",        R"({"image": 1})",
      R"({"imageThumb": {}})",   R"({"calories": "650"})",      R"({"isFeatured": 1})",
      R"({"labels": "vegan"})",  R"({"vegan": "true"})",        R"({"vegetarian": 0})",
      R"({"glutenFree": "no"})", R"({"spicy": []})",            R"({"options": {}})",
      R"({"ingredients": "x"})", R"({"allergenNames": {}})",    R"({"takeawayOnly": "false"})",
      R"({"sortOrder": "1"})",   R"({"imageBg": 16746496})",    R"({"spec": {"overview": 1}})",
      R"({"options": [{"name": "Size", "values": [1]}]})",      R"({"options": [{"name": 4}]})",
      R"({"options": [{"name": "Size", "required": "yes"}]})",  R"([1, 2])",
  };
  for (const char* text : bad) EXPECT_THROW(MenuItem::fromJson(j(text)), JsonError) << text;
}

// These fields are treated as absent when their kind is wrong, so the item survives. Null is fine
// for imageBg too, although a number there fails the record.
TEST(MenuItemRead, UnusableChannelListsAndSpecsNeverFail) {
  const MenuItem it = MenuItem::fromJson(
      j(R"({"hiddenChannels": "kiosk", "channelOrders": [1], "spec": "x", "imageBg": null})"));
  EXPECT_TRUE(it.hiddenChannels.isEmpty());
  EXPECT_TRUE(it.channelOrders.isEmpty());
  EXPECT_FALSE(it.spec);
}

TEST(MenuSpecRead, EmptySpecIsNone) {
  // A source and a note describe nutrition figures but do not make a spec by themselves.
  EXPECT_FALSE(MenuSpec::fromJson(j(R"({"nutritionSource": "Lab", "nutritionNote": "per 100g"})")));
  // A blank overview and a nutrition map without a single number both count as nothing.
  EXPECT_FALSE(MenuSpec::fromJson(j(R"({"overview": "   ", "nutrition": {"kcal": "x"}})")));
  EXPECT_FALSE(MenuSpec::fromJson(j("[1]")));
  // "fat" is dropped for being text, and the remaining kcal is enough to make a spec.
  const auto s = MenuSpec::fromJson(j(R"({"nutrition": {"kcal": 420, "fat": "lots"}, "nutritionSource": " L "})"));
  ASSERT_TRUE(s);
  EXPECT_EQ(s->nutrition.size(), 1u);
  // The source keeps its spaces, unlike overview and ingredientsText, which are trimmed.
  EXPECT_EQ(*s->nutritionSource, " L ");
  // kj() is not worked out from kcal: 420 kcal without a kj figure gives no value.
  EXPECT_FALSE(s->kj());
  const auto t = MenuSpec::fromJson(j(R"({"ingredientsText": " flour, water "})"));
  ASSERT_TRUE(t);
  EXPECT_EQ(*t->ingredientsText, "flour, water");
}

// An entry carries its group inline or holds a shared group under "optionId". Six entries give
// three groups: the bare id "abc123", the plain text and the entry whose name and optionId are
// both null are dropped.
TEST(OptionEntries, InlineSharedAndDropped) {
  const MenuItem it = MenuItem::fromJson(j(R"({"options": [
    {"name": "Sauce", "displayType": "radio", "values": [{"value": "Mayo"}],
     "optionId": {"name": "Other", "values": [{"value": "X"}, {"value": "Y"}], "minChoices": 5}},
    {"optionId": {"name": "Drink", "displayType": "select", "required": true, "minChoices": 2, "maxChoices": 3,
                  "freeChoices": 1, "extraPrice": 0.5, "role": "mealDrink", "noneLabel": "No drink",
                  "defaultValue": 7, "translations": {"de": {"name": "Getränk"}}, "allowsMany": true,
                  "values": [{"value": "Cola"}]},
     "minChoices": 1, "maxChoices": null, "extraPrice": 0.75},
    {"optionId": "abc123"},
    "text",
    {"name": null, "optionId": null},
    {"name": "Extras"}
  ]})"));
  // An ASSERT, because the indexing below would run past the end of a shorter list.
  ASSERT_EQ(it.options.size(), 3);

  const OptionGroup& inl = it.options[0];
  EXPECT_EQ(inl.name, "Sauce");
  EXPECT_EQ(inl.displayType, "radio");
  ASSERT_EQ(inl.values.size(), 1);
  EXPECT_EQ(inl.values[0].value, "Mayo");
  EXPECT_EQ(inl.minChoices, 0);  // the optionId map is ignored when the entry has a name
  EXPECT_TRUE(inl.single());

  // The entry has no name of its own, so name, display type and values come from the optionId map,
  // and the entry's own settings are laid over them.
  const OptionGroup& shared = it.options[1];
  EXPECT_EQ(shared.name, "Drink");
  EXPECT_EQ(shared.displayType, "select");
  EXPECT_FALSE(shared.required);  // read from the entry only
  EXPECT_EQ(shared.minChoices, 1);  // the entry's own value wins
  EXPECT_EQ(shared.maxChoices, 3);  // null on the entry falls back to the group
  EXPECT_EQ(shared.freeChoices, 1);
  // The entry's 0.75 replaces the group's 0.5; the two are not added.
  EXPECT_DOUBLE_EQ(shared.extraPrice, 0.75);
  EXPECT_EQ(shared.role, "mealDrink");
  EXPECT_EQ(shared.noneLabel, "No drink");
  EXPECT_EQ(shared.defaultValue, "7");
  EXPECT_TRUE(shared.allowsMany);
  // A German name is present in the translations; French is not, so the next line gets the plain
  // name.
  EXPECT_EQ(shared.heading(QLocale(QLocale::German)), "Getränk");
  EXPECT_EQ(shared.heading(QLocale(QLocale::French)), "Drink");

  // An entry with nothing but a name is still a group, with checkbox display and "None" as the
  // label for no choice.
  const OptionGroup& bare = it.options[2];
  EXPECT_EQ(bare.displayType, "checkbox");
  EXPECT_EQ(bare.noneLabel, "None");
  EXPECT_FALSE(bare.single());
}

TEST(OptionValueRead, Fields) {
  const OptionValue v = OptionValue::fromJson(j(R"({"value": "Large", "price": 1, "icon": "", "image": "l.png",
    "baseImage": null, "available": "no", "offered": false, "translations": {"fr": {"value": "Grand"}}})"));
  // No take-away price was sent, so the eat-in price of 1 is copied.
  EXPECT_DOUBLE_EQ(v.takeawayPrice, 1);
  // An empty text reads as no icon, the same as the null for baseImage below.
  EXPECT_FALSE(v.icon);
  EXPECT_EQ(*v.image, "l.png");
  EXPECT_FALSE(v.baseImage);
  EXPECT_TRUE(v.available);  // only false counts
  EXPECT_FALSE(v.offered);
  EXPECT_EQ(v.label(QLocale(QLocale::French)), "Grand");
  EXPECT_EQ(v.label(QLocale(QLocale::English)), "Large");
  EXPECT_THROW(OptionValue::fromJson(j(R"({"value": 1})")), JsonError);
  EXPECT_THROW(OptionValue::fromJson(j(R"({"icon": false})")), JsonError);
}

// A role decides before the name does: "Make it a meal" with role "size" is a size, and "Sauce
// pot" with role "meal" is a meal. Names are matched in any case, but "Meal drink" without a role
// is nothing special.
TEST(OptionGroupRecognise, SpecialGroups) {
  struct Case {
    const char* json;
    // A group without a role is also a size when one single value holds both "extra" and "doner".
    // Split over two values, or with any role set, as "x" shows, that does not apply.
    bool meal, drink, size, pot;
  } cases[] = {
      {R"({"name": "MAKE IT A MEAL?"})", true, false, false, false},
      {R"({"name": "Make it a meal", "role": "size"})", false, false, true, false},
      {R"({"name": "x", "role": "meal"})", true, false, false, false},
      {R"({"name": "Drink", "role": "mealDrink"})", false, true, false, false},
      {R"({"name": "Meal drink"})", false, false, false, false},
      {R"({"name": "Sauce Pots"})", false, false, false, true},
      {R"({"name": "Sauce pot", "role": "meal"})", true, false, false, false},
      {R"({"name": "x", "role": "sidePot"})", false, false, false, true},
      {R"({"name": "Meat", "values": [{"value": "Extra Doner meat"}]})", false, false, true, false},
      {R"({"name": "Meat", "values": [{"value": "Extra"}, {"value": "Doner"}]})", false, false, false, false},
      {R"({"name": "Meat", "role": "x", "values": [{"value": "extra doner"}]})", false, false, false, false},
  };
  for (const auto& c : cases) {
    const OptionGroup g = OptionGroup::fromItemOption(j(c.json));
    EXPECT_EQ(g.isMeal(), c.meal) << c.json;
    EXPECT_EQ(g.isMealDrink(), c.drink) << c.json;
    EXPECT_EQ(g.isSize(), c.size) << c.json;
    EXPECT_EQ(g.isSidePot(), c.pot) << c.json;
    // Of these groups just the meal drink is held back when the argument is false; with true it is
    // asked like the others.
    EXPECT_EQ(g.askable(false), !c.drink) << c.json;
    EXPECT_TRUE(g.askable(true)) << c.json;
  }
  const MenuItem it = MenuItem::fromJson(
      j(R"({"options": [{"name": "Make it a meal"}, {"name": "Sauce", "required": true}]})"));
  EXPECT_TRUE(it.hasMealQuestion());
  EXPECT_TRUE(it.hasRequiredOptions());
}

TEST(Channels, OrderAndHiding) {
  const MenuItem it = MenuItem::fromJson(j(R"({"sortOrder": 5, "hiddenChannels": ["kiosk", "", 7],
    "channelOrders": {"till": 2.9, "": 99, "kiosk": "1", "waiter": -1}})"));
  EXPECT_EQ(it.hiddenChannels, (QStringList{"kiosk", "7"}));
  EXPECT_EQ(it.orderOn(""), 5);  // the empty channel is the sort order, whatever the map says
  // 2.9 is cut to 2.
  EXPECT_EQ(it.orderOn("till"), 2);
  EXPECT_EQ(it.orderOn("kiosk"), 5);  // a text entry is dropped
  EXPECT_EQ(it.orderOn("waiter"), -1);
  EXPECT_TRUE(it.hiddenOn("kiosk"));
  // Channel names are compared exactly, so a capital K does not match "kiosk".
  EXPECT_FALSE(it.hiddenOn("Kiosk"));
  EXPECT_FALSE(it.hiddenOn(""));

  const Category c = Category::fromJson(j(R"({"sortOrder": 3, "hiddenChannels": ["till"],
    "channelOrders": {"kiosk": 1}})"));
  EXPECT_EQ(c.orderOn("kiosk"), 1);
  // "till" has no entry in the map and gets the sort order of 3, even though the category is
  // hidden there: order and hiding are looked up separately.
  EXPECT_EQ(c.orderOn("till"), 3);
  EXPECT_TRUE(c.hiddenOn("till"));
}

TEST(CategoryRead, Fields) {
  const Category c = Category::fromJson(j(R"({"_id": "c1", "name": "Mains", "sortOrder": 4.8, "station": 2,
    "group": "FOOD", "posSlot": "A", "posOrder": 3.2, "parent": null, "crossSell": true, "askOptions": "true",
    "mealDrinks": true, "image": "", "kioskHome": true, "tileLabel": " Hot ", "tileColour": " #fff ",
    "tileImage": " t.png ", "gathers": " Vegan ", "tileItemId": " i1 ", "description": "Big plates"})"));
  EXPECT_EQ(c.id, "c1");
  EXPECT_EQ(c.sortOrder, 4);
  EXPECT_EQ(c.station, "2");
  // The group is lower-cased, while posSlot is not checked here.
  EXPECT_EQ(c.group, "food");
  EXPECT_EQ(c.posOrder, 3);
  EXPECT_TRUE(c.parent.isEmpty());
  EXPECT_TRUE(c.crossSell);
  // The text "true" is not true, and it does not throw either.
  EXPECT_FALSE(c.askOptions);
  EXPECT_TRUE(c.mealDrinks);
  EXPECT_FALSE(c.image);
  EXPECT_TRUE(c.kioskHome);
  EXPECT_EQ(c.tileLabel, "Hot");
  EXPECT_EQ(c.tileColour, "#fff");
  EXPECT_EQ(c.tileImage, "t.png");
  // Trimmed and lower-cased like an item's labels, so that the two can be compared directly.
  EXPECT_EQ(c.gathers, "vegan");
  EXPECT_EQ(c.tileItemId, "i1");
  EXPECT_EQ(*c.description, "Big plates");
  for (const char* bad : {R"({"sortOrder": "1"})", R"({"_id": 1})", R"({"image": 3})", R"({"translations": []})"})
    EXPECT_THROW(Category::fromJson(j(bad)), JsonError) << bad;
}

// Staff fields accept numbers where menu records would throw: the id 12 becomes "12". A null role
// becomes empty text, and a missing pinHash stays unset.
TEST(StaffRead, AnyValueAsText) {
  const StaffMember s = StaffMember::fromJson(j(R"({"_id": 12, "name": "Ann", "role": null, "pinHash": 1.5,
    "pin": "1234"})"));
  EXPECT_EQ(s.id, "12");
  EXPECT_EQ(s.role, "");
  EXPECT_EQ(*s.pinHash, "1.5");
  EXPECT_FALSE(StaffMember::fromJson(j(R"({"name": "Bo"})")).pinHash);
}

// An item made by hand has the fixed id "custom", no category, and one price for both eat-in and
// take-away.
TEST(MenuRules, CustomItem) {
  const MenuItem q = MenuItem::custom("Quick sale", "none", 4.2);
  EXPECT_EQ(q.id, "custom");
  EXPECT_EQ(q.name, "Quick sale");
  EXPECT_EQ(q.station, "none");
  EXPECT_DOUBLE_EQ(q.price, 4.2);
  EXPECT_DOUBLE_EQ(q.takeawayPrice, 4.2);
  EXPECT_TRUE(q.categoryId.isEmpty());
  EXPECT_EQ(q.notePosition, "bottom");
  EXPECT_FALSE(q.isFeatured || q.vegan || q.homeTile || q.takeawayOnly);
  EXPECT_FALSE(q.spec || q.image || q.wasPrice);
}

// Exactly six hex digits are needed, with at most one "#" before them. Spaces around the "#" are
// ignored, and the short form "fff" gives no colour.
TEST(MenuRules, TileColour) {
  struct Case {
    const char* bg;  // nullptr: none
    bool some;
    std::uint32_t rgb;
  } cases[] = {
      {"#ff8800", true, 0xFFFF8800u}, {"A2B4C6", true, 0xFFA2B4C6u},
      {" # 00ff00", true, 0xFF00FF00u},    {"fff", false, 0},
      {"#A2B4CZ", false, 0},                    {"##ff8800", false, 0},
      {"#ff88001", false, 0},                   {nullptr, false, 0},
  };
  for (const auto& c : cases) {
    MenuItem it;
    // Set directly and not through fromJson, which would trim it, so imageBgColour() has to deal
    // with the spaces itself.
    if (c.bg) it.imageBg = QString::fromUtf8(c.bg);
    auto col = it.imageBgColour();
    ASSERT_EQ(col.has_value(), c.some) << (c.bg ? c.bg : "none");
    if (col) {
      EXPECT_EQ(*col, c.rgb) << c.bg;  // ARGB, fully opaque
    }
  }
}

// The old price comes first, the new one second: (3 - 2) / 3 is 33.3 and gives 33. A missing or
// negative old price, or a price that went up, gives 0 and not a negative discount.
TEST(MenuRules, OffPercent) {
  EXPECT_EQ(offPercent(8, 7), 13);  // 12.5 rounds up
  EXPECT_EQ(offPercent(10, 10), 0);
  EXPECT_EQ(offPercent(std::nullopt, 5), 0);
  EXPECT_EQ(offPercent(5, 8), 0);
  EXPECT_EQ(offPercent(-2, -4), 0);
  EXPECT_EQ(offPercent(3, 2), 33);
  EXPECT_EQ(offPercent(10, 0), 100);
}

// A translation that cannot be used never leaves a gap in these cases: the base text comes back
// when the entry is blank, of the wrong kind or absent. The language may be given as a locale or
// as a code.
TEST(MenuRules, Localised) {
  const Translations t = j(R"({"ar": {"name": "شاورما", "description": "  "}, "de": "Döner",
    "fr": {"name": 5}})");
  EXPECT_EQ(localised("Shawarma", t, QLocale(QLocale::Arabic)), "شاورما");
  EXPECT_EQ(localised("Shawarma", t, QString("ar"), "description"), "Shawarma");  // blank
  EXPECT_EQ(localised("Shawarma", t, QLocale(QLocale::German)), "Shawarma");     // not a map
  EXPECT_EQ(localised("Shawarma", t, QLocale(QLocale::French)), "Shawarma");     // not text
  EXPECT_EQ(localised("Shawarma", std::nullopt, QLocale(QLocale::Arabic)), "Shawarma");
}
