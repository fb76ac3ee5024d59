// The menu grid: visible categories, groups, shortcut slots, pages, search, home tiles, tile widths, the stable
// pastel colours, category label sizes and the gestures of the sales screen.
#include "menu_fixtures.h"
#include "register/rules/menu_rules.h"

#include <gtest/gtest.h>

using namespace tavrin;
using namespace tavrin::reg;
using namespace tavrin::test;

namespace {

// Keeps the order of the list, so comparing ids checks the sorting as well as the selection.
QStringList ids(const QList<const MenuItem*>& items) {
  QStringList out;
  for (const MenuItem* m : items) out.append(m->id);
  return out;
}
QStringList ids(const QList<Category>& categories) {
  QStringList out;
  for (const Category& c : categories) out.append(c.id);
  return out;
}
QStringList split(const char* text) { return QString::fromUtf8(text).split(QLatin1Char(' '), Qt::SkipEmptyParts); }

// The records set up the cases: "empty" has no product, "off" has just the disabled b6, and b2
// sits in burgers but carries the label that "vegan" gathers. posOrder and sortOrder run against
// the list order, so a rule that skipped sorting would give a different answer.
struct Menu {
  QList<Category> categories = {
      categoryOf(R"({"_id":"burgers","name":"Burgers","group":"food","posSlot":"top","posOrder":2})"),
      categoryOf(R"({"_id":"drinks","name":"Drinks","group":"drink","posSlot":"top","posOrder":1})"),
      categoryOf(R"({"_id":"vegan","name":"Vegan","group":"food","gathers":"vegan","posSlot":"side"})"),
      categoryOf(R"({"_id":"empty","name":"Empty","group":"food"})"),
      categoryOf(R"({"_id":"off","name":"Branch off","group":"food"})"),
  };
  QList<MenuItem> items = {
      itemOf(R"({"_id":"b1","name":"Cola Zero","categoryId":"drinks","isFeatured":true})"),
      itemOf(R"({"_id":"b2","name":"Veggie Burger","categoryId":"burgers","labels":["vegan"],"homeTile":true,"sortOrder":5})"),
      itemOf(R"({"_id":"b3","name":"coca-cola","categoryId":"drinks","homeTile":true,"sortOrder":1})"),
      itemOf(R"({"_id":"b4","name":"Tofu bowl","categoryId":"vegan"})"),
      itemOf(R"({"_id":"b5","name":"Beef Burger","categoryId":"burgers","isFeatured":true})"),
      itemOf(R"({"_id":"b6","name":"Off burger","categoryId":"off"})"),
  };
  QSet<QString> disabled = {QStringLiteral("b6")};
};

}  // namespace

TEST(MenuRules, VisibleCategoriesGroupsAndSlots) {
  const Menu m;
  // The disabled set is not passed in, so a category whose products are all disabled still counts
  // as filled.
  const QList<Category> visible = visibleCategories(m.categories, m.items);
  EXPECT_EQ(ids(visible), split("burgers drinks vegan off")) << "an empty category shows nowhere; one disabled here stays";
  EXPECT_TRUE(grouped(visible));
  EXPECT_FALSE(grouped({m.categories[0], m.categories[2]})) << "food only";
  EXPECT_EQ(ids(shortcutSlot(visible, QStringLiteral("top"))), split("drinks burgers"));
  EXPECT_EQ(ids(shortcutSlot(visible, QStringLiteral("side"))), split("vegan"));
  QList<Category> many;
  for (int i = 0; i < 25; ++i) {
    Json j = Json::object();
    j["_id"] = "c" + std::to_string(i);
    j["name"] = "C";
    j["posSlot"] = "top";
    // posOrder falls as i rises: c24 gets 1, c5 gets 20, and c0 to c4 get 21 to 25. The slot holds
    // 20, so those five drop out. Cutting before sorting would keep c0 to c19 and put c19 first.
    j["posOrder"] = 25 - i;
    many.append(Category::fromJson(j));
  }
  const QList<Category> top = shortcutSlot(many, QStringLiteral("top"));
  // Stops the test here on a wrong size, since front() and back() need a filled list.
  ASSERT_EQ(top.size(), 20);
  EXPECT_EQ(s(top.front().id), "c24");
  EXPECT_EQ(s(top.back().id), "c5");
}

TEST(MenuRules, PagesSearchAndHomeTiles) {
  const Menu m;
  const OrderOf unchanged = [](const QString&, const QStringList& ids) { return ids; };
  // Favourites are the featured products, b1 and b5, whatever their category.
  EXPECT_EQ(ids(pageProducts(QString::fromLatin1(kFavorites), m.items, m.categories, m.disabled, unchanged)), split("b1 b5"));
  // b2 stands before b4 in the item list, so this order cannot come from a single filter over the
  // items.
  EXPECT_EQ(ids(pageProducts(QStringLiteral("vegan"), m.items, m.categories, m.disabled, unchanged)), split("b4 b2"))
      << "its own products first, then those it gathers";
  // Two ways to an empty page: the one product is disabled, or the category does not exist.
  EXPECT_EQ(ids(pageProducts(QStringLiteral("off"), m.items, m.categories, m.disabled, unchanged)), QStringList{});
  EXPECT_EQ(ids(pageProducts(QStringLiteral("gone"), m.items, m.categories, m.disabled, unchanged)), QStringList{});
  const OrderOf saved = [](const QString& key, const QStringList& ids) {
    // A saved order naming a deleted product first, then one of the shown ones.
    if (key != QLatin1String("burgers")) return ids;
    // For burgers the page offers b2 b5; this puts b5 in front and appends the rest without
    // repeating it, giving b5 b2.
    QStringList out{QStringLiteral("b5")};
    for (const QString& id : ids)
      if (!out.contains(id)) out.append(id);
    return out;
  };
  EXPECT_EQ(ids(pageProducts(QStringLiteral("burgers"), m.items, m.categories, m.disabled, saved)), split("b5 b2"));

  // Spaces around the text and letter case do not matter, and a match may sit inside a name, as in
  // "coca-cola". The next check shows that the words must appear in the typed order.
  EXPECT_EQ(ids(searchResults(QStringLiteral("  COLA "), m.items, m.disabled)), split("b1 b3"));
  EXPECT_EQ(ids(searchResults(QStringLiteral("zero cola"), m.items, m.disabled)), QStringList{});
  // An empty search lists what is on sale, so just the disabled b6 is absent.
  EXPECT_EQ(ids(searchResults(QString(), m.items, m.disabled)), split("b1 b2 b3 b4 b5"));
  EXPECT_EQ(ids(searchResults(QString(10000, QLatin1Char('b')), m.items, m.disabled)), QStringList{});
  // sortOrder decides: b3 has 1 and b2 has 5, although b2 comes first in the list.
  EXPECT_EQ(ids(homeTiles(m.items, m.disabled)), split("b3 b2"));
  EXPECT_EQ(s(pageTitle(QString::fromLatin1(kFavorites), {})), "Favorites");
  EXPECT_EQ(s(pageTitle(QStringLiteral("drinks"), m.categories)), "Drinks");
  EXPECT_EQ(s(pageTitle(QStringLiteral("gone"), m.categories)), "");
}

// The kept search answers as the plain one at every keystroke: typed on, deleted back, typed anew, with a product
// taken off sale between two keystrokes.
TEST(MenuRules, TheKeptSearchAnswersAsThePlainOne) {
  Menu m;
  // The search is built once from the items and then reused; find returns positions in that same
  // list, so the list must not change in between.
  MenuSearch search(m.items);
  QSet<QString> disabled = m.disabled;
  // "bur" after "burg" is a deletion, and "tofu" after "cola z" starts anew. Both must widen the
  // result again, which a search that just narrows its last answer would miss.
  QStringList strokes = split("b bu bur burg bur b");
  strokes << QString() << QStringLiteral("  CO") << QStringLiteral("  COL") << QStringLiteral("cola")
          << QStringLiteral("cola z") << QStringLiteral("tofu") << QStringLiteral("to") << QStringLiteral("zz")
          << QStringLiteral("bowl") << QString(10000, QLatin1Char('b'));
  strokes.prepend(QString());
  for (int i = 0; i < int(strokes.size()); ++i) {
    // With the empty string put in front, stroke 11 is "cola z". Its one match by name is b1, Cola
    // Zero, found at stroke 10 and taken off sale now, so a remembered hit would show up as a
    // difference.
    if (i == 11) disabled.insert(QStringLiteral("b1"));
    QStringList found;
    for (int at : search.find(strokes[i], m.items, disabled)) found.append(m.items[at].id);
    EXPECT_EQ(found, ids(searchResults(strokes[i], m.items, disabled))) << strokes[i].toStdString();
  }
}

TEST(MenuRules, TilesColoursAndLabels) {
  // Four columns share what is left after five gaps of 8: (1280 − 40) / 4 = 310. At 599 three
  // columns do the same with four gaps: 567 / 3 = 189. At 600 a count of 1 still gives the fixed
  // 150.
  EXPECT_DOUBLE_EQ(tileExtent(1280, 4), 310);
  EXPECT_DOUBLE_EQ(tileExtent(1280, 0), 150);
  EXPECT_DOUBLE_EQ(tileExtent(600, 1), 150);
  EXPECT_DOUBLE_EQ(tileExtent(599, 0), (599.0 - 32) / 3);
  // 984 / 150 is about 6.6 and gives 7, so the count rounds up and tiles come out no wider than
  // 150. Even a width of 0 keeps one column, which spares callers a division by zero.
  EXPECT_EQ(gridColumns(1000 - 16, 150), 7);
  EXPECT_EQ(gridColumns(10, 150), 1);
  EXPECT_EQ(gridColumns(0, 150), 1);

  // The same colour on every run: these values are fixed.
  EXPECT_EQ(stableHash(QString()), 2166136261u);
  EXPECT_EQ(stableHash(QStringLiteral("a")), 0xE40C292Cu);
  const std::uint32_t palette[8] = {0xFFFFE0B2, 0xFFFFCCBC, 0xFFD7CCC8, 0xFFC8E6C9,
                                    0xFFB3E5FC, 0xFFE1BEE7, 0xFFF0F4C3, 0xFFFFF9C4};
  // The hash modulo 8 picks the colour, so a changed hash or a reordered palette recolours
  // existing categories.
  EXPECT_EQ(pastelFor(QStringLiteral("Burgers")), palette[stableHash(QStringLiteral("Burgers")) % 8]);
  EXPECT_EQ(pastelFor(QStringLiteral("Burgers")), pastelFor(QStringLiteral("Burgers")));

  EXPECT_DOUBLE_EQ(labelStartSize(120), 20);
  EXPECT_DOUBLE_EQ(labelStartSize(96), 16);
  // 96 belongs to the larger step; anything just below it drops to 13.5.
  EXPECT_DOUBLE_EQ(labelStartSize(95.9), 13.5);
  EXPECT_DOUBLE_EQ(labelSize(138, 100), 20);
  EXPECT_DOUBLE_EQ(labelSize(138, 264), 10);
  EXPECT_DOUBLE_EQ(labelSize(138, 1000), 8.5) << "never below 8.5";
}

TEST(MenuRules, Gestures) {
  // The limit is exclusive and counts in the negative direction alone: a fast fling the other way
  // leaves the page open.
  EXPECT_FALSE(flingClosesPage(-250));
  EXPECT_TRUE(flingClosesPage(-251));
  EXPECT_FALSE(flingClosesPage(900));

  EXPECT_DOUBLE_EQ(pullAfter(0, 30), 30);
  // The first 48 follow the finger, the rest counts at 0.35: 40 + 20 = 60 gives 48 + 12 × 0.35 =
  // 52.2. The pull stays between 0 and 78.
  EXPECT_DOUBLE_EQ(pullAfter(40, 20), 48 + 12 * 0.35);
  EXPECT_DOUBLE_EQ(pullAfter(70, 500), 78);
  EXPECT_DOUBLE_EQ(pullAfter(10, -50), 0);
  // Either a pull above 28 or a velocity below −220 is enough; both limits are exclusive.
  EXPECT_TRUE(releaseOpensSheet(29, 0));
  EXPECT_FALSE(releaseOpensSheet(28, 0));
  EXPECT_TRUE(releaseOpensSheet(0, -221));
  EXPECT_FALSE(releaseOpensSheet(0, -220));

  EXPECT_DOUBLE_EQ(sheetDragged(0.95, -800, 1000), 0.95);
  // A drag counts as a share of the height: 0.5 − 900 / 1000 would be −0.4 and is held at 0.24,
  // while 100 gives 0.4.
  EXPECT_DOUBLE_EQ(sheetDragged(0.5, 900, 1000), 0.24);
  EXPECT_DOUBLE_EQ(sheetDragged(0.5, 100, 1000), 0.4);
  // Speed outranks height: −601 sends the sheet to 0.95 even from 0.33, and 800 dismisses it from
  // 0.60. At 300 or at rest the height decides, so 0.60 settles at 0.55. No value means there is
  // no height to settle at.
  struct Release {
    double fraction;
    double v;
    std::optional<double> to;
  } releases[] = {
      {0.30, 0, std::nullopt}, {0.80, 0, 0.95}, {0.60, 300, 0.55}, {0.60, 800, std::nullopt},
      {0.40, -700, 0.95},      {0.60, 0, 0.55}, {0.33, -601, 0.95},
  };
  for (const auto& r : releases) EXPECT_EQ(sheetReleased(r.fraction, r.v), r.to) << r.fraction << " " << r.v;
}
