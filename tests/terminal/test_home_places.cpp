// Home tile placement: stored places, the layout without overlaps, moves, swaps, snaps and resizes, the rail order.

#include "home/home_layout.h"
#include "home/home_places.h"

#include "core/platform/preferences.h"
#include "support/test_env.h"

using namespace tavrin;
using namespace tavrin::test;

namespace {

// Checks how tiles are placed: stored text is read into a place map, settle turns the default
// boxes plus that map into rectangles, and put turns a drop or a resize into a new map, which is
// settled again to see where the tiles land. A place holds its centre as fractions of the area's
// width and height and its unit as a fraction of the shorter side, while boxes and rectangles use
// the area's own coordinates. The last tests cover the rail order, which has its own key in the
// preferences.
const QSizeF kArea(1000, 600);  // shorter side 600

// The point is the tile's centre, not its corner: with the 1 by 1 span, centre 100, 100 and unit
// 100 cover 50 to 150 on both axes.
HomeBox box(const QString& id, double cx, double cy, double unit, QSizeF span = QSizeF(1, 1)) {
  return HomeBox{id, QPointF(cx, cy), unit, span};
}

std::vector<HomeBox> threeTiles() {
  return {box("A", 100, 100, 100), box("B", 300, 100, 100), box("C", 500, 100, 100)};
}

// The id must be in the layout, because the result of find is dereferenced unchecked.
QRectF rectOf(const HomeLayout& layout, const QString& id) { return *layout.find(id); }

// Starting j after i compares each pair once and keeps a tile from being tested against itself.
bool overlapFree(const HomeLayout& layout) {
  const auto& e = layout.entries();
  for (std::size_t i = 0; i < e.size(); ++i)
    for (std::size_t j = i + 1; j < e.size(); ++j)
      if (home_places::hit(e[i].second, e[j].second)) return false;
  return true;
}

struct ReadCase {
  const char* text;
  QStringList ids;
};

class StoredPlaces : public ::testing::TestWithParam<ReadCase> {};

TEST_P(StoredPlaces, OnlyArraysOfThreeNumbersAreRead) {
  const HomePlaceMap places = home_places::read(QString::fromUtf8(GetParam().text));
  QStringList ids;
  for (const auto& [id, p] : places.entries()) ids << id;
  EXPECT_EQ(ids, GetParam().ids);
}

// "a" shows that whole numbers count and "e" that fractions do; two or four entries, a string, a
// boolean or an object drop just that id, and the ids beside it are still read. Text that is
// empty, not JSON or not an object with places gives an empty map.
INSTANTIATE_TEST_SUITE_P(
    Texts, StoredPlaces,
    ::testing::Values(ReadCase{"", {}}, ReadCase{"[]", {}}, ReadCase{"{}", {}}, ReadCase{"x", {}},
                      ReadCase{R"({"a":[1,0,0],"b":[0.5,0.5],"c":[0.1,0.2,0.3,0.4],"d":[0.1,"x",0.2],)"
                               R"("e":[0.2,0.3,0.1],"f":[true,0,0],"g":{"x":1}})",
                               {"a", "e"}}));

TEST(HomePlacesStore, SavedPlacesComeBackInOrderAndAnEmptyMapRemovesTheKey) {
  TempDataDir dir;
  Preferences prefs(dir.prefsFile());
  HomePlaceMap places;
  places.set("Sales", {0.25, 0.5, 0.3});
  places.set("Orders", {0.75, 0.5, 0.1});
  // The flag picks the orientation, true being portrait, and each has its own stored places, so
  // loading with false finds nothing here.
  home_places::save(prefs, true, places);
  EXPECT_EQ(home_places::load(prefs, true), places);
  EXPECT_TRUE(home_places::load(prefs, false).empty());
  home_places::save(prefs, true, HomePlaceMap{});
  EXPECT_FALSE(prefs.contains("home.places.portrait"));
}

TEST(HomeSettle, DefaultsStandWhereTheyAreAndSavedPlacesAreMendedInsideTheArea) {
  const auto boxes = threeTiles();
  const auto plain = home_places::settle(kArea, boxes, {});
  ASSERT_TRUE(plain);
  EXPECT_EQ(rectOf(*plain, "A"), QRectF(50, 50, 100, 100));

  HomePlaceMap places;
  places.set("A", {0.5, 0.5, 0.9});   // too big: 0.42 of the shorter side
  places.set("B", {1.4, 0.5, 0.01});  // too small and outside: 0.07, against the right edge
  const auto settled = home_places::settle(kArea, boxes, places);
  ASSERT_TRUE(settled);
  EXPECT_DOUBLE_EQ(rectOf(*settled, "A").width(), 0.42 * 600);
  EXPECT_DOUBLE_EQ(rectOf(*settled, "B").width(), 0.07 * 600);
  EXPECT_DOUBLE_EQ(rectOf(*settled, "B").right(), 1000);
  EXPECT_TRUE(overlapFree(*settled));
}

TEST(HomeSettle, TheEarlierSavedTileKeepsAContestedSpotAndDefaultsMakeWay) {
  const auto boxes = threeTiles();
  HomePlaceMap places;
  // 0.1 × 1000 and 1/6 × 600 both give 100, so this place is exactly A's default square from 50 to
  // 150.
  places.set("B", {0.1, 1.0 / 6, 1.0 / 6});  // on A's default spot
  places.set("C", {0.1, 1.0 / 6, 1.0 / 6});  // and C too
  const auto settled = home_places::settle(kArea, boxes, places);
  ASSERT_TRUE(settled);
  EXPECT_EQ(rectOf(*settled, "B"), QRectF(50, 50, 100, 100));
  EXPECT_NE(rectOf(*settled, "C"), QRectF(50, 50, 100, 100));
  EXPECT_NE(rectOf(*settled, "A"), QRectF(50, 50, 100, 100));
  EXPECT_TRUE(overlapFree(*settled));
}

TEST(HomeSettle, WithNoFreeSpotTheLayoutIsStillGivenUnlessATileMustGoFirst) {
  const QSizeF tiny(100, 100);
  const std::vector<HomeBox> boxes{box("A", 50, 50, 100), box("B", 50, 50, 100)};
  HomePlaceMap places;
  places.set("A", {0.5, 0.5, 0.42});
  places.set("B", {0.5, 0.5, 0.42});
  // Both tiles ask for the same centre. Without a fourth argument settle still answers; with "B"
  // named there, as below, it returns nothing when no room is found, so callers must test the
  // result.
  EXPECT_TRUE(home_places::settle(tiny, boxes, places));
  const std::vector<HomeBox> big{box("A", 50, 50, 100), box("B", 50, 50, 100)};
  HomePlaceMap full;
  full.set("A", {0.5, 0.5, 1});
  full.set("B", {0.5, 0.5, 1});
  EXPECT_FALSE(home_places::settle(QSizeF(42, 42), big, full, QString("B")));
}

TEST(HomePut, DroppingOnAnotherTileSwapsThemEachKeepingItsSize) {
  std::vector<HomeBox> boxes{box("A", 100, 100, 100), box("B", 400, 300, 150)};
  // B covers 325 to 475 by 225 to 375, so the drop at 420, 310 is a hit although it is off centre.
  // A then takes B's centre, not the drop point.
  const auto next = home_places::put(kArea, boxes, {}, "A", QPointF(420, 310));
  ASSERT_TRUE(next);
  const auto settled = home_places::settle(kArea, boxes, *next);
  EXPECT_EQ(rectOf(*settled, "A").center(), QPointF(400, 300));
  EXPECT_DOUBLE_EQ(rectOf(*settled, "A").width(), 100);
  EXPECT_EQ(rectOf(*settled, "B").center(), QPointF(100, 100));
  EXPECT_DOUBLE_EQ(rectOf(*settled, "B").width(), 150);
}

TEST(HomePut, ADropSnapsToAnotherTilesLineOnlyWhenStrictlyCloserThanTwoHundredthsOfTheShorterSide) {
  const auto boxes = threeTiles();  // B's centre x is 300; 0.02 × 600 = 12
  // 311.9 is 11.9 from B's centre, so x becomes 300 / 1000 = 0.3; 312 is exactly 12 away and stays
  // 0.312. The y of 400 is far from the row at 100, so the drop hits no tile.
  const auto near = home_places::put(kArea, boxes, {}, "A", QPointF(311.9, 400));
  ASSERT_TRUE(near);
  EXPECT_DOUBLE_EQ(near->find("A")->x, 0.3);
  const auto far = home_places::put(kArea, boxes, {}, "A", QPointF(312, 400));
  ASSERT_TRUE(far);
  EXPECT_DOUBLE_EQ(far->find("A")->x, 0.312);
  // The untouched tiles keep following their defaults.
  EXPECT_FALSE(near->contains("B"));
  EXPECT_FALSE(near->contains("C"));
}

TEST(HomePut, PushedDefaultTilesGetPlacesAndAResizeWithoutRoomChangesNothing) {
  // 252 is 0.42 × 600, the largest unit. Centred at x 130, A reaches from 4 to 256 and so cuts
  // into B, which starts at 250, but not into C, which starts at 450.
  const auto boxes = threeTiles();
  // A grows over B: B is pushed and gets a place of its own, C stays a default.
  const auto grown = home_places::put(kArea, boxes, {}, "A", QPointF(130, 100), 252.0);
  ASSERT_TRUE(grown);
  EXPECT_TRUE(grown->contains("A"));
  EXPECT_TRUE(grown->contains("B"));
  EXPECT_FALSE(grown->contains("C"));
  EXPECT_TRUE(overlapFree(*home_places::settle(kArea, boxes, *grown)));
  // Nine tiles filling a small area: the middle one grown leaves no room for the others.
  std::vector<HomeBox> grid;
  // Centres at 33, 100 and 167 with unit 64 leave gaps of 3 between tiles. Tile 4 grown to 84
  // spans 58 to 142 and runs into its neighbours, which have nowhere to go.
  for (int i = 0; i < 9; ++i) grid.push_back(box(QString::number(i), 33 + 67 * (i % 3), 33 + 67 * (i / 3), 64));
  EXPECT_FALSE(home_places::put(QSizeF(200, 200), grid, {}, "4", QPointF(100, 100), 84.0));
  EXPECT_FALSE(home_places::put(kArea, boxes, {}, "Nobody", QPointF(10, 10)));
}

struct ArrangeCase {
  QStringList current;
  QStringList saved;
  QStringList expected;
};

class RailOrder : public ::testing::TestWithParam<ArrangeCase> {};

TEST_P(RailOrder, SavedIdsFirstNewOnesBesideTheirNeighbour) {
  EXPECT_EQ(home_order::arrange(GetParam().current, GetParam().saved), GetParam().expected);
}

// Cash is new and follows Orders, its left neighbour in the current list. Home has no left
// neighbour and goes to the front. Gone is dropped because it is no longer current, and an empty
// saved list leaves the current order as it is.
INSTANTIATE_TEST_SUITE_P(
    Orders, RailOrder,
    ::testing::Values(ArrangeCase{{"Sales", "Orders", "Cash"}, {"Orders", "Sales"}, {"Orders", "Cash", "Sales"}},
                      ArrangeCase{{"Home", "Sales", "Orders"}, {"Orders", "Sales"}, {"Home", "Orders", "Sales"}},
                      ArrangeCase{{"Sales", "Cash"}, {"Gone", "Cash"}, {"Sales", "Cash"}},
                      ArrangeCase{{"Sales", "Cash"}, {}, {"Sales", "Cash"}}));

TEST(HomeOrderStore, TheResetStoresAnEmptyOrder) {
  TempDataDir dir;
  Preferences prefs(dir.prefsFile());
  prefs.setStringList(home_order::kKey, {"Orders"});
  EXPECT_EQ(home_order::load(prefs), QStringList{"Orders"});
  home_order::save(prefs);
  EXPECT_TRUE(home_order::load(prefs).isEmpty());
  // Unlike an empty place map, an empty order keeps its key.
  EXPECT_TRUE(prefs.contains(home_order::kKey));
}

}  // namespace
