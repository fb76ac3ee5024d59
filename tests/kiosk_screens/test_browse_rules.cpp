// The order screen's rules as tables: the shown categories with the vegan page, the category pages with
// allergen-safe items first, the rail's pictures and folded parents, search hits, hints and drinks, the home tiles
// and their links, the item card's price, badge, energy and tap, the details' tabs and nutrition, the home tile's
// colour; and the QML view over the menu's maps, which leaves out a record of the wrong kind.

#include "roles/kiosk/screens/browse_rules.h"
#include "roles/kiosk/screens/kiosk_browse.h"

#include <gtest/gtest.h>

namespace tavrin::kiosk_screens {
namespace {

// Builds small menus in memory and compares what the browse rules make of them with expected
// tables, mostly as lists of ids, so order counts as well as membership. The two builders give a
// record its id as its name, and an item's takeaway price starts equal to its price, so a test
// about dine mode sets it apart. Most tests call the free functions directly, passing the result
// of shownCategories on to topLevel, childrenOf or pageItems. The last one goes through
// KioskBrowse with QVariant maps instead. Each test makes its own data, so none relies on another
// having run.
MenuItem item(const QString& id, const QString& category, double price = 5, const QString& image = {}) {
  MenuItem i;
  i.id = id;
  i.name = id;
  i.categoryId = category;
  i.price = price;
  i.takeawayPrice = price;
  // Without a picture the field keeps its default and is not assigned an empty string, so the item
  // counts as having none.
  if (!image.isEmpty()) i.image = image;
  return i;
}

// The parent is an id that nothing checks here, which lets a test build cycles, a category that is
// its own parent, or one whose parent does not exist.
Category category(const QString& id, const QString& parent = {}) {
  Category c;
  c.id = id;
  c.name = id;
  c.parent = parent;
  return c;
}

QStringList ids(const QList<Category>& list) {
  QStringList out;
  for (const Category& c : list) out << c.id;
  return out;
}
QStringList ids(const QList<MenuItem>& list) {
  QStringList out;
  for (const MenuItem& i : list) out << i.id;
  return out;
}

// The expected ids follow the order of the category list, whatever order the items come in.
TEST(ShownCategories, SellingOnesAndParentsOfSellingOnes) {
  const QList<Category> cats{category("burgers"), category("empty"), category("drinks"), category("hot", "drinks"),
                             category("cold", "drinks"), category("wraps")};
  const QList<MenuItem> items{item("b1", "burgers"), item("h1", "hot"), item("w1", "wraps")};
  // "drinks" has no items of its own but a child that sells; "cold" and "empty" sell nothing.
  EXPECT_EQ(ids(sellingCategories(cats, items)), (QStringList{"burgers", "drinks", "hot", "wraps"}));
  // "hot" sells but has a parent, so it is missing here and turns up under "drinks" in the next
  // check.
  EXPECT_EQ(ids(topLevel(shownCategories(cats, items))), (QStringList{"burgers", "drinks", "wraps"}));
  EXPECT_EQ(ids(childrenOf(shownCategories(cats, items), "drinks")), (QStringList{"hot"}));
  // A category gathering a label sells through the items carrying it.
  Category deals = category("deals");
  deals.gathers = "deal";
  MenuItem b2 = item("b2", "burgers");
  // b2 belongs to "burgers", which is not passed in below, so the label alone can make "deals"
  // sell.
  b2.labels = {"deal"};
  EXPECT_EQ(ids(sellingCategories({deals}, {b2})), (QStringList{"deals"}));
}

// Every category here has an item of its own, so all five sell; what is tested is that following
// parents and children comes to an end.
TEST(ShownCategories, CyclicSelfAndMissingParentsNeverLoop) {
  const QList<Category> cats{category("a", "b"), category("b", "a"), category("self", "self"), category("lost", "ghost"),
                             category("top")};
  const QList<MenuItem> items{item("1", "a"), item("2", "b"), item("3", "self"), item("4", "lost"), item("5", "top")};
  // "ghost" names no category, yet "lost" stays in this list because it sells. A missing parent
  // keeps it out of the rail only.
  const QList<Category> shown = shownCategories(cats, items);
  EXPECT_EQ(ids(shown), (QStringList{"a", "b", "self", "lost", "top"}));
  // Only a category without a parent stands in the rail; none is its own child.
  EXPECT_EQ(ids(topLevel(shown)), (QStringList{"top"}));
  EXPECT_TRUE(childrenOf(shown, "self").isEmpty());
  EXPECT_EQ(ids(childrenOf(shown, "a")), (QStringList{"b"}));
  // "a" has the child "b", whose child is "a" again, and no item has a picture. The search for one
  // must stop and answer none, not circle between the two.
  EXPECT_EQ(thumbFor(shown[0], shown, items), std::nullopt);
  // Nothing was opened by hand; "a" folds out because the chosen "b" is its child, even though "a"
  // is also a child of "b".
  EXPECT_TRUE(railOpen({}, "a", shown, "b"));
}

TEST(ShownCategories, TheVeganPage) {
  MenuItem v1 = item("v1", "burgers");
  v1.vegan = true;
  MenuItem v2 = item("v2", "wraps", 5, "https://pics/v2.jpg");
  v2.vegan = true;
  struct Case {
    const char* what;
    QList<MenuItem> items;
    bool gatherVegan;
    bool expected;
    QString picture;
  };
  const Case cases[] = {
      {"no vegan item", {item("b1", "burgers")}, false, false, {}},
      {"vegan items: the first with a picture gives it", {v1, v2}, false, true, "https://pics/v2.jpg"},
      {"no vegan item has a picture: the first's (none)", {v1}, false, true, {}},
      {"a shown category gathers vegan", {v1, v2}, true, false, {}},
  };
  for (const Case& c : cases) {
    Category burgers = category("burgers");
    // A category that already gathers the vegan items takes the place of the made page, so none is
    // added.
    if (c.gatherVegan) burgers.gathers = "vegan";
    const QList<Category> shown = shownCategories({burgers, category("wraps")}, c.items);
    // The made page is looked for at the back only, so it has to come after the menu's own
    // categories.
    const bool made = !shown.isEmpty() && shown.back().id == kVeganId;
    EXPECT_EQ(made, c.expected) << c.what;
    // Without a made page, back() is one of the ordinary categories and the checks below would not
    // apply to it.
    if (!made) continue;
    EXPECT_EQ(shown.back().name, "Vegan");
    EXPECT_EQ(shown.back().sortOrder, 9999);
    EXPECT_TRUE(shown.back().parent.isEmpty());
    EXPECT_EQ(localised(shown.back().name, shown.back().translations, "ar"), "نباتي");
    EXPECT_EQ(shown.back().image.value_or(QString()), c.picture) << c.what;
    // With nothing avoided, the page must hold the same items in the same order as veganItems
    // gives them.
    EXPECT_EQ(ids(pageItems(shown.back(), shown, c.items, {})), ids(veganItems(shown, c.items)));
  }
}

// Flagged items move behind the others, and both parts keep their menu order. Avoiding Milk turns
// cheese, bread, plain into bread, plain, cheese; avoiding Gluten as well leaves plain in front,
// then cheese before bread.
TEST(CategoryPage, FlaggedItemsLastOnlyWhenSomethingIsAvoided) {
  MenuItem cheese = item("cheese", "burgers");
  // No allergen is named on this item, so Milk has to be found from the ingredient text.
  cheese.ingredients = {"Cheddar cheese"};
  MenuItem bread = item("bread", "burgers");
  // Lower case here against "Gluten" in the table: the comparison must ignore case.
  bread.allergenNames = {"gluten"};
  const QList<MenuItem> items{cheese, bread, item("plain", "burgers")};
  const QList<Category> shown{category("burgers")};
  struct Case {
    QStringList avoid;
    QStringList order;
  };
  const Case cases[] = {
      {{}, {"cheese", "bread", "plain"}},
      {{"Milk"}, {"bread", "plain", "cheese"}},
      {{"Gluten"}, {"cheese", "plain", "bread"}},
      {{"Milk", "Gluten"}, {"plain", "cheese", "bread"}},
  };
  for (const Case& c : cases) EXPECT_EQ(ids(pageItems(shown[0], shown, items, c.avoid)), c.order) << c.avoid.join(",").toStdString();
}

TEST(Rail, PicturesOfCategoriesAndTheirChildren) {
  Category own = category("own");
  own.image = "https://pics/own.jpg";
  const QList<Category> shown{own, category("drinks"), category("hot", "drinks"), category("bare")};
  // h0 comes first in "hot" but has no picture, so the search has to go on to h1. "drinks" has
  // neither a picture nor items of its own and takes the same one through its child.
  const QList<MenuItem> items{item("h0", "hot"), item("h1", "hot", 3, "https://pics/h1.jpg"), item("b", "bare")};
  struct Case {
    const char* id;
    std::optional<QString> picture;
  };
  const Case cases[] = {{"own", "https://pics/own.jpg"},
                        {"drinks", "https://pics/h1.jpg"},
                        {"hot", "https://pics/h1.jpg"},
                        {"bare", std::nullopt}};
  for (const Case& c : cases) {
    // Each id in the table has to stand in the shown list, as the found category is used straight
    // away.
    const auto cat = std::find_if(shown.begin(), shown.end(), [&](const Category& x) { return x.id == c.id; });
    EXPECT_EQ(thumbFor(*cat, shown, items), c.picture) << c.id;
  }
}

// Either reason is enough by itself: in the last case "drinks" stays open although the chosen
// "burgers" is not its child.
TEST(Rail, AParentFoldsOutWhenOpenedOrWhileAChildIsChosen) {
  const QList<Category> shown{category("drinks"), category("hot", "drinks"), category("burgers")};
  struct Case {
    QSet<QString> opened;
    QString selected;
    bool open;
  };
  const Case cases[] = {
      {{}, {}, false},       {{"drinks"}, {}, true},       {{}, "hot", true},
      {{}, "burgers", false}, {{"drinks"}, "burgers", true},
  };
  for (const Case& c : cases) EXPECT_EQ(railOpen(c.opened, "drinks", shown, c.selected), c.open) << c.selected.toStdString();
}

// A hit may come from the name, the description or an ingredient, in any case and inside a word,
// which is why "tea" finds Steak. Groups follow the category order, so "drinks" comes before
// "mains" although Steak is the first item.
TEST(Search, HitsByTopLevelCategory) {
  MenuItem steak = item("Steak", "mains");
  MenuItem chai = item("Chai", "drinks");
  chai.description = "Spiced TEA with milk";
  MenuItem cake = item("Cake", "mains");
  cake.ingredients = {"Green tea powder"};
  MenuItem iced = item("Iced tea", "cold");  // a child category's item: not searched
  MenuItem gathered = item("Teacake", "mains");
  // No category here gathers "treats", so Teacake is listed once, under its own category.
  gathered.labels = {"treats"};
  const QList<Category> top{category("drinks"), category("mains")};
  const QList<MenuItem> items{steak, chai, cake, iced, gathered};
  struct Case {
    QString query;
    QList<QPair<QString, QStringList>> hits;
  };
  const Case cases[] = {
      {"tea", {{"drinks", {"Chai"}}, {"mains", {"Steak", "Cake", "Teacake"}}}},
      {"  TEA ", {{"drinks", {"Chai"}}, {"mains", {"Steak", "Cake", "Teacake"}}}},
      {"steak", {{"mains", {"Steak"}}}},
      {"   ", {}},
      {"zzz", {}},
  };
  for (const Case& c : cases) {
    const QList<Hit> hits = searchHits(top, items, c.query, {});
    // The loop below uses one index for both lists, so a different size has to end the test here.
    ASSERT_EQ(hits.size(), c.hits.size()) << c.query.toStdString();
    for (qsizetype i = 0; i < hits.size(); ++i) {
      EXPECT_EQ(hits[i].category.id, c.hits[i].first);
      EXPECT_EQ(ids(hits[i].items), c.hits[i].second) << c.query.toStdString();
    }
  }
}

TEST(Search, SuggestionsFeaturedFromThreeUnflaggedAndInOneFixedOrder) {
  QList<MenuItem> items;
  for (int i = 0; i < 10; ++i) items << item(QStringLiteral("i%1").arg(i), "mains");
  // Two featured items are one too few to be suggested alone, so all ten named items are expected;
  // the third, set further down, narrows the list to the featured ones.
  items[2].isFeatured = items[5].isFeatured = true;
  items.append(item("  ", "mains"));  // a blank name is never suggested
  const QList<MenuItem> all = suggestable(items, {});
  EXPECT_EQ(all.size(), 10) << "two featured: every named item takes part";
  EXPECT_EQ(ids(all), ids(suggestable(items, {}))) << "the shuffle is seeded";
  // The first ten leave out the blank name, so both sides hold the same items and can differ in
  // order only.
  EXPECT_NE(ids(all), ids(items.mid(0, 10))) << "the list is shuffled";
  items[7].isFeatured = true;
  QStringList featured = ids(suggestable(items, {}));
  // Sorted because the suggestions come shuffled; only which items are in the list matters here.
  std::sort(featured.begin(), featured.end());
  EXPECT_EQ(featured, (QStringList{"i2", "i5", "i7"}));
  // Everything flagged: no suggestion, the plain hint.
  for (MenuItem& i : items) i.allergenNames = {"Milk"};
  EXPECT_TRUE(suggestable(items, {"Milk"}).isEmpty());
  EXPECT_EQ(hintFor(4, {}, {}).key, "search_menu");
}

TEST(Search, HintTemplatesForDrinksAndFood) {
  Category coffee = category("c");
  coffee.name = "Hot COFFEE";
  Category child = category("k", "c");
  child.name = "Tea";
  const QList<Category> top{coffee, category("mains")};
  // "iced" belongs to "k", which is not among the top categories, so it gets the food wording
  // while "latte" gets the drink one.
  const QList<MenuItem> suggestions{item("latte", "c"), item("burger", "mains"), item("iced", "k")};
  struct Case {
    int tick;
    const char* key;
    int index;
  };
  // The item and the number in the template's key both wrap round after three ticks: tick 4 gives
  // 4 mod 3 = 1, the burger, with the second template.
  const Case cases[] = {{0, "hint_drink_1", 0}, {1, "hint_food_2", 1}, {2, "hint_food_3", 2},
                        {3, "hint_drink_1", 0}, {4, "hint_food_2", 1}, {5, "hint_food_3", 2}};
  for (const Case& c : cases) {
    const Hint h = hintFor(c.tick, suggestions, top);
    EXPECT_EQ(h.key, c.key) << c.tick;
    EXPECT_EQ(h.item, c.index) << c.tick;
  }
}

TEST(Home, CategoriesTilesAndLinks) {
  QList<Category> top;
  for (const char* id : {"a", "b", "c", "d", "e"}) top << category(id);
  QList<MenuItem> items{item("a1", "a", 7), item("a2", "a", 4), item("c1", "c", 3), item("e1", "e", 2)};
  // No home flag: the categories of the bestsellers, in category order.
  items[3].bestseller = true;
  // The flags are set on e1 and then c1, yet "c" is expected first: the order is that of the
  // categories.
  items[2].bestseller = true;
  EXPECT_EQ(ids(homeCategories(top, items)), (QStringList{"c", "e"}));
  // Five flagged: the first four.
  for (Category& c : top) c.kioskHome = true;
  EXPECT_EQ(ids(homeCategories(top, items)), (QStringList{"a", "b", "c", "d"}));
  // Links: for a tile item that is offered, only among the four.
  top[0].tileItemId = "a2";
  top[1].tileItemId = "gone";
  top[4].tileItemId = "e1";
  const QList<Link> links = buildYourOwn(homeCategories(top, items), items);
  ASSERT_EQ(links.size(), 1);
  EXPECT_EQ(links[0].item.id, "a2");
  // From-prices by dine mode; none without own items.
  items[0].takeawayPrice = 1.5;
  EXPECT_EQ(cheapestIn(top[0], items, true), 4);
  EXPECT_EQ(cheapestIn(top[0], items, false), 1.5);
  EXPECT_EQ(cheapestIn(top[1], items, true), std::nullopt);
}

// The badge compares the old price with the price of the dine mode in use. 5.00 to 4.80 is 4
// percent and shows none, 5.00 to 4.75 is 5 percent and does. In the last row the cut from 10 to 8
// holds for eating in only, so a takeaway guest sees no badge.
TEST(ItemCard, PriceBadgeAndEnergy) {
  struct Case {
    double was, price, takeaway;
    bool eatIn;
    double shown;
    std::int64_t badge;
  };
  const Case cases[] = {
      {5.00, 4.80, 4.80, true, 4.80, 0},  {5.00, 4.75, 4.75, true, 4.75, 5}, {4.00, 4.00, 4.00, true, 4.00, 0},
      {3.00, 4.00, 4.00, true, 4.00, 0},  {10, 10, 8, false, 8, 20},         {10, 8, 10, false, 10, 0},
  };
  for (const Case& c : cases) {
    MenuItem i = item("x", "c", c.price);
    i.wasPrice = c.was;
    i.takeawayPrice = c.takeaway;
    EXPECT_EQ(cardPrice(i, c.eatIn), c.shown);
    EXPECT_EQ(badgePercent(i, c.eatIn), c.badge) << c.was << " " << c.price;
  }
  MenuItem food = item("x", "c");
  EXPECT_EQ(energyLine(food), "");
  food.calories = 420;
  EXPECT_EQ(energyLine(food), "420 kcal");
  // The spec's figure goes before the item's own 420 calories, and 512.5 is rounded up to a whole
  // number.
  food.spec = MenuSpec::fromJson(Json{{"nutrition", {{"kcal", 512.5}}}});
  EXPECT_EQ(energyLine(food), "513 kcal");
  food.spec = MenuSpec::fromJson(Json{{"nutrition", {{"kj", 1046}, {"kcal", 250.4}}}});
  EXPECT_EQ(energyLine(food), "1046 kJ / 250 kcal");
}

TEST(ItemCard, TapAddsOnlyAnUnflaggedItemWithoutQuestions) {
  MenuItem plain = item("x", "c");
  MenuItem asks = plain;
  // An empty group is enough: that the item has any option group decides, not what is in it.
  asks.options.append(OptionGroup{});
  EXPECT_EQ(tileTap(plain, false), TileTap::add);
  EXPECT_EQ(tileTap(plain, true), TileTap::page);
  EXPECT_EQ(tileTap(asks, false), TileTap::page);
  EXPECT_EQ(tileTap(asks, true), TileTap::page);
}

// Blank text makes no tab, and the tabs keep one fixed order. A nutrition map holding only kJ
// still gives its tab, though nutritionRows makes no row from it.
TEST(ProductTabs, KeysByWhatTheSpecHolds) {
  struct Case {
    Json spec;
    QStringList keys;
  };
  const Case cases[] = {
      {Json::object(), {}},
      {Json{{"overview", "  "}, {"ingredientsText", ""}}, {}},
      {Json{{"nutrition", {{"kj", 100}}}}, {"nutrition"}},
      {Json{{"ingredientsText", "Flour"}, {"overview", "Good"}, {"nutrition", {{"fat", 1}}}},
       {"overview", "ingredients", "nutrition"}},
  };
  for (const Case& c : cases) EXPECT_EQ(specTabKeys(MenuSpec::fromJson(c.spec)), c.keys) << c.spec.dump();
  EXPECT_TRUE(specTabKeys(std::nullopt).isEmpty());
}

TEST(ProductTabs, NutritionRowsInTheirOrder) {
  // Given out of order on purpose: the rows must come as energy, fat, saturates, salt. Grams are
  // rounded to one decimal, 4.25 to 4.3, with none written for a whole 12, and the unknown key
  // "odd" gets no row.
  const Json map{{"salt", 0.45}, {"fat", 12}, {"kcal", 250.4}, {"kj", 1046}, {"saturates", 4.25}, {"odd", 3}};
  const QList<NutritionRow> expected{{"Energy", "1046 kJ / 250 kcal", false},
                                     {"Fat", "12g", false},
                                     {"of which saturates", "4.3g", true},
                                     {"Salt", "0.5g", false}};
  EXPECT_EQ(nutritionRows(map), expected);
  EXPECT_EQ(nutritionRows(Json{{"kcal", 99.5}}), (QList<NutritionRow>{{"Energy", "100 kcal", false}}));
  EXPECT_TRUE(nutritionRows(Json{{"kj", 1046}}).isEmpty()) << "only kJ: an empty panel";
  EXPECT_TRUE(nutritionRows(Json::array()).isEmpty());
}

TEST(HomeTile, ColourAndDarkness) {
  struct Case {
    const char* text;
    std::optional<std::uint32_t> colour;
    bool dark;
  };
  // Spaces and leading # signs are dropped, then exactly six hex digits must remain, and full
  // opacity is put in front. "0x1234" and "+12345" are six characters long and could pass as
  // numbers, so each character has to be a hex digit.
  const Case cases[] = {
      {"#111111", 0xFF111111u, true}, {"111111", 0xFF111111u, true}, {" #F5E6C8 ", 0xFFF5E6C8u, false},
      {"##808080", 0xFF808080u, true}, {"#123", std::nullopt, false}, {"", std::nullopt, false},
      {"zzzzzz", std::nullopt, false}, {"0x1234", std::nullopt, false}, {"+12345", std::nullopt, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(tileColour(c.text), c.colour) << c.text;
    // Without a colour the tile is the kiosk's cream, which is light.
    EXPECT_EQ(tileIsDark(tileColour(c.text).value_or(0xFFFBF7EFu)), c.dark) << c.text;
  }
}

TEST(KioskBrowseView, MapsInMapsOutAndBadRecordsLeftOut) {
  KioskBrowse view;
  // The last value is no map and is dropped, which leaves three categories; the vegan steak below
  // adds the made page as the fourth.
  view.setCategories({QVariantMap{{"_id", "mains"}, {"name", "Mains"}},
                      QVariantMap{{"_id", "drinks"}, {"name", "Drinks"}},
                      QVariantMap{{"_id", "hot"}, {"name", "Hot"}, {"parent", "drinks"}},
                      QVariant(QStringLiteral("not a map"))});
  view.setItems({QVariantMap{{"_id", "s"}, {"name", "Steak"}, {"categoryId", "mains"}, {"price", 9.5}, {"vegan", true}},
                 QVariantMap{{"_id", "bad"}, {"name", QVariantList{1, 2}}, {"categoryId", "mains"}},
                 QVariantMap{{"_id", "t"}, {"name", "Tea"}, {"categoryId", "hot"}, {"price", 2}, {"extra", "kept"}},
                 QVariant()});
  const QVariantList shown = view.shown();
  ASSERT_EQ(shown.size(), 4);
  EXPECT_EQ(shown[3].toMap().value("_id").toString(), kVeganId);
  EXPECT_EQ(view.page("mains").value("kind").toString(), "category");
  // The record "bad" also names "mains", so a count of one shows that it was left out for its name
  // being a list.
  EXPECT_EQ(view.page("mains").value("items").toList().size(), 1);
  EXPECT_EQ(view.page("drinks").value("kind").toString(), "subcategory");
  // "drinks" has a child, so its page holds a row per child category; the row for "hot" counts its
  // one item, the tea.
  EXPECT_EQ(view.page("drinks").value("rows").toList()[0].toMap().value("count").toInt(), 1);
  EXPECT_EQ(view.page("gone").value("kind").toString(), "home");
  // The item as the kiosk gave it, with keys the view does not read.
  const QVariantList hits = view.hits("te");
  // Tea contains "te" as well, but it sits in the child category "hot", which the search does not
  // cover, so only Steak is found.
  ASSERT_EQ(hits.size(), 1);
  EXPECT_EQ(hits[0].toMap().value("items").toList()[0].toMap().value("_id").toString(), "s");
  EXPECT_EQ(view.page("hot").value("items").toList()[0].toMap().value("extra").toString(), "kept");
  // An item that cannot be read must open its page and never be added by a tap.
  EXPECT_EQ(view.card(QVariantMap{{"name", QVariantList{}}}).value("tap").toString(), "page");
}

}  // namespace
}  // namespace tavrin::kiosk_screens
