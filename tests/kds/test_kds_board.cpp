// The kitchen display's lane layout by screen width and lane setting.

#include "roles/kds/rules/kds_board.h"

#include <gtest/gtest.h>

namespace tavrin::kds {
namespace {

TEST(KdsBoardLayout, ByWidthAndSetting) {
  struct Case {
    int setting;
    bool totals;
    double width;
    bool oneColumn;
    bool withRail;
    int lanes;
    double cardWidth;  // 0: not looked at
  } cases[] = {
      // automatic: a = ⌊w / 260⌋, b = ⌊(w − 212) / 260⌋ over w = width − 24
      {0, true, 1920, false, true, 6, 1624.0 / 6},
      {0, true, 1280, false, true, 4, 260},  // 252 raised to the least card
      {0, true, 800, false, true, 2, 276},
      {0, true, 600, false, false, 2, 282},  // b = 1: no rail
      {0, true, 543, true, false, 1, 0},
      {0, true, 500, true, false, 1, 0},
      {0, true, 2400, false, true, 8, 260},
      // the automatic layout keeps the rail's room with the totals off
      {0, false, 1920, false, true, 6, 1624.0 / 6},
      // chosen
      {3, true, 1280, false, true, 3, 340},
      {3, false, 1280, false, false, 3, 1232.0 / 3},
      {5, true, 900, false, false, 3, 0},  // ⌊888 / 232⌋ = 3
      {5, true, 400, true, false, 1, 376},
      {1, true, 1920, true, false, 1, 1896},
  };
  for (const Case& c : cases) {
    const KdsBoard b = KdsBoard::forWidth(c.setting, c.totals, c.width);
    SCOPED_TRACE(testing::Message() << "setting " << c.setting << " totals " << c.totals << " width " << c.width);
    EXPECT_EQ(b.oneColumn, c.oneColumn);
    EXPECT_EQ(b.withRail, c.withRail);
    EXPECT_EQ(b.lanes, c.lanes);
    if (c.cardWidth > 0) {
      EXPECT_NEAR(b.cardWidth, c.cardWidth, 1e-9);
    }
  }
  // The chosen layout is the automatic one's with the margins taken off.
  EXPECT_EQ(KdsBoard::forWidth(3, true, 1280), KdsBoard::chosen(3, true, 1256));
}

TEST(KdsBoardLayout, OnScreenRailAndStrip) {
  const KdsBoard wide = KdsBoard::forWidth(0, true, 2400);
  ASSERT_EQ(wide.lanes, 8);
  EXPECT_EQ(onScreen(wide, false, 12), 5);  // at most 5 lanes on screen
  EXPECT_EQ(onScreen(wide, false, 3), 3);
  EXPECT_EQ(onScreen(wide, true, 12), 12);  // the "all" view shows every order
  const KdsBoard column = KdsBoard::forWidth(0, true, 500);
  EXPECT_EQ(onScreen(column, false, 12), 12);

  EXPECT_TRUE(railShows(wide, true));
  EXPECT_FALSE(railShows(wide, false));
  EXPECT_FALSE(stripShows(wide, true, 3));  // the rail carries the totals
  EXPECT_TRUE(stripShows(column, true, 3));
  EXPECT_FALSE(stripShows(column, true, 0));
  EXPECT_FALSE(stripShows(column, false, 3));
}

TEST(KdsBoardLayout, AllViewGrid) {
  struct Case {
    double available;
    int columns;
    double card;
  } cases[] = {{300, 1, 300}, {612, 2, 300}, {1896, 5, (1896 - 48) / 5.0}, {5000, 5, (5000 - 48) / 5.0}};
  for (const Case& c : cases) {
    EXPECT_EQ(gridColumns(c.available), c.columns) << c.available;
    EXPECT_NEAR(gridCardWidth(c.available), c.card, 1e-9) << c.available;
  }
}

}  // namespace
}  // namespace tavrin::kds
