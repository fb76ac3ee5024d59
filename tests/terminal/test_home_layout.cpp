// The home screen's frame, rail, default tiles and texts; the tab lists of the till.

#include "home/home_layout.h"
#include "roles/terminal/rules/till_tabs.h"

#include <gtest/gtest.h>

using namespace tavrin;

namespace {

// At a width of 800 the limit is 1.2 × 800 = 960, so 960 itself is not tall and 961 is.
TEST(HomeFrame, TallMeansStrictlyMoreThanOnePointTwoTimesTheWidth) {
  EXPECT_FALSE(home_layout::isTall(QSizeF(800, 960)));
  EXPECT_TRUE(home_layout::isTall(QSizeF(800, 961)));
  EXPECT_TRUE(home_layout::frameOf(QSizeF(800, 961)).tall);
}

// Eleven entries at five a line need three lines, and 11 / 3 rounded up gives four a line. The
// entries are spread as 4, 4 and 3 instead of 5, 5 and 1.
TEST(RailFitRule, ElevenEntriesAtFiveALineMakeLinesOfFourFourAndThree) {
  // S 1000: least 95; a wide line of 95 × 1.59 × 5 − 0.26 × 95 fits exactly five.
  const double across = 95 * 1.59 * 5 - 0.26 * 95 + 1;
  // The width is 755.25 − 24.7 + 1 = 731.55; the extra 1 keeps the fifth entry from hanging on
  // rounding at the exact edge.
  const RailFit fit = RailFit::of(11, false, 10000, across, 1000);
  EXPECT_EQ(fit.perLine, 4);
  std::vector<int> entries(11);
  const auto lines = fit.cut(entries);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].size(), 4u);
  EXPECT_EQ(lines[1].size(), 4u);
  EXPECT_EQ(lines[2].size(), 3u);
}

// The first case is 0.6 × 600 / 3 = 120, which lies between the limits of 95 and 135 for S 1000.
TEST(RailFitRule, OneLineTakesItsShareSeveralLinesTheDepthsAndNoDepthTheLeast) {
  // One line: 0.6 of the line's share, within 0.095 S … 0.135 S.
  EXPECT_DOUBLE_EQ(RailFit::of(3, true, 0, 600, 1000).size, 120);
  // The share would be 0.6 × 5000 = 3000, so the upper limit of 135 decides.
  EXPECT_DOUBLE_EQ(RailFit::of(1, true, 0, 5000, 1000).size, 135);
  // Several lines with little depth: the depth's share.
  EXPECT_DOUBLE_EQ(RailFit::of(12, true, 318, 600, 1000).size, 318 / (3 * 1.59));
  // No depth left at all.
  EXPECT_DOUBLE_EQ(RailFit::of(12, true, 0, 600, 1000).size, 95);
  // A negative depth counts as none, so the size falls back to 95 and cannot turn negative.
  EXPECT_DOUBLE_EQ(RailFit::of(12, true, -50, 600, 1000).size, 95);
  // An empty rail still reports one entry a line, never zero.
  EXPECT_EQ(RailFit::of(0, true, 0, 500, 1000).perLine, 1);
}

// The lists are compared in order as well as content. In these cases Home, Sales and Tables stay
// off the rail, and Orders is on it only where the tabs also hold Tables. A plain mobile till
// keeps Settings, while the counter gets it only with the first flag set.
TEST(HomeRail, EntriesFollowTheTabsTheManagerAndTheRole) {
  auto labels = [](const home_layout::RailInputs& in) {
    QStringList out;
    for (const RailEntry& e : home_layout::railEntries(in)) out << e.label;
    return out;
  };
  const QStringList mobile{"Home", "Sales", "Orders", "Report"};
  EXPECT_EQ(labels({mobile, false, false, true, "mobile-till"}), (QStringList{"Clock-In", "Settings"}));
  EXPECT_EQ(labels({mobile, true, true, true, "mobile-till"}),
            (QStringList{"Clock-In", "Report", "Loyalty", "Settings"}));
  const QStringList counter{"Home", "Sales", "Orders", "Tables", "Cash", "Stock", "Hub", "Report", "Cold"};
  EXPECT_EQ(labels({counter, false, false, true, "pos"}), (QStringList{"Clock-In", "Orders", "Cash", "Cold"}));
  EXPECT_EQ(labels({counter, true, false, true, "pos"}),
            (QStringList{"Clock-In", "Orders", "Cash", "Stock", "Hub", "Report", "Cold", "Settings"}));
  // The waiter's handset: never Settings.
  EXPECT_EQ(labels({{"Tables", "Orders", "Sales"}, true, false, false, "waiter"}),
            (QStringList{"Clock-In", "Orders"}));
  // The index is the entry's place in the tab list, not on the rail: Orders is second on the rail
  // but stands at 2 among the tabs, after Home and Sales.
  EXPECT_EQ(home_layout::railEntries({counter, false, false, true, "pos"})[1].index, 2);
}

// For 1280 × 800 the margin is 48 and a disc 240, so the second disc starts at 96 + 240 = 336 and
// the sign-in box ends at 1280 − 24 = 1256.
TEST(HomeTiles, DiscsRailAndSignInStandAtTheirDefaultCorners) {
  const auto frame = home_layout::frameOf(QSizeF(1280, 800));
  const QStringList tabs{"Home", "Sales", "Orders", "Report"};
  const auto rail = home_layout::railEntries({tabs, true, false, true, "mobile-till"});
  const auto tiles = home_layout::defaultTiles(frame, tabs, rail);
  QStringList ids;
  for (const HomeBox& b : tiles.boxes) ids << b.id;
  // The order matters to the checks below, which take the discs by position and the sign-in box as
  // the last one.
  EXPECT_EQ(ids, (QStringList{"Sales", "Orders", "Clock-In", "Report", "Settings", "Sign in"}));
  const double S = 800, margin = 0.06 * S, disc = 0.30 * 800;
  EXPECT_EQ(tiles.boxes[0].rect().topLeft(), QPointF(margin, margin));
  EXPECT_EQ(tiles.boxes[1].rect().topLeft(), QPointF(2 * margin + disc, margin));
  EXPECT_DOUBLE_EQ(tiles.boxes.back().rect().right(), 1280 - 0.03 * S);
  // Without Sales the second disc starts at two margins.
  const auto noSales = home_layout::defaultTiles(frame, {"Home", "Orders"}, {});
  // Orders is now the first box and sits at 96, 48: only the missing disc's width drops out of the
  // sum, both margins stay.
  EXPECT_EQ(noSales.boxes[0].rect().topLeft(), QPointF(2 * margin, margin));
}

// Both movements are added to the unit. 100 − 200 would be negative and stops at 70; 400 + 100 =
// 500 stops at 420.
TEST(HomeArrange, TheHandleMovedTenAndTenGrowsTheUnitByTwentyWithinTheClamp) {
  EXPECT_DOUBLE_EQ(home_layout::resized(100, 10, 10, 1000), 120);
  EXPECT_DOUBLE_EQ(home_layout::resized(100, -100, -100, 1000), 70);
  EXPECT_DOUBLE_EQ(home_layout::resized(400, 100, 0, 1000), 420);
  EXPECT_DOUBLE_EQ(home_layout::stepped(100, true), 115);
}

// A blank name gives the plain prompt, and the number after a name counts the others, so three
// people signed in show as +2. The detail line drops its first text when it equals the second
// apart from case and outer blanks, and a build of 0 leaves the build out.
TEST(HomeTexts, StampSignInLabelAndDetailLine) {
  EXPECT_EQ(home_layout::stamp(QDateTime(QDate(2026, 3, 5), QTime(9, 7))), "March 5, 2026  09:07");
  EXPECT_EQ(home_layout::signInLabel("  ", {}), "Sign in");
  EXPECT_EQ(home_layout::signInLabel(" Ann ", {"Ann"}), "Ann");
  EXPECT_EQ(home_layout::signInLabel("Ann", {"Ann", "Bob", "Cy"}), "Ann +2");
  EXPECT_EQ(home_layout::detailLine(" the crown ", "The Crown", "Till 1", "March 5, 2026  09:07", 0),
            "Till 1  ·  March 5, 2026  09:07");
  EXPECT_EQ(home_layout::detailLine("North", "The Crown", "", "March 5, 2026  09:07", 42),
            "North  ·  March 5, 2026  09:07  ·  Build 42");
}

// The name becomes part of the test's name, so it must be unique and hold only letters, digits or
// underscores.
struct TabCase {
  const char* name;
  till_tabs::TabInputs in;
  QStringList expected;
};

class TillTabLists : public ::testing::TestWithParam<TabCase> {};

TEST_P(TillTabLists, VenueTabsFollowRoleScreensAndTheShopsList) {
  EXPECT_EQ(till_tabs::venueTabsFor(GetParam().in), GetParam().expected);
}

// An empty last list leaves the role's tabs whole. A filled one narrows them, yet Sales and Report
// remain without being named: Cold alone gives Sales, Report and Cold, and Home goes. A mobile
// till has no Tables even with the same flags as the counter.
INSTANTIATE_TEST_SUITE_P(
    Tills, TillTabLists,
    ::testing::Values(
        TabCase{"counter",
                {"pos", false, true, true, true, {}},
                {"Home", "Sales", "Orders", "Tables", "Reservations", "Collections", "Cash", "Stock", "Hub", "Report",
                 "Cold"}},
        TabCase{"mobile", {"mobile-till", false, true, true, true, {}}, {"Home", "Sales", "Orders", "Report"}},
        TabCase{"mobileOrders", {"mobile-till", false, true, true, true, {"Orders"}}, {"Sales", "Orders", "Report"}},
        TabCase{"counterCold", {"pos", false, true, true, true, {"Cold"}}, {"Sales", "Report", "Cold"}},
        TabCase{"oneScreen", {"pos", true, true, false, true, {}}, {"Sales", "Orders", "Tables", "Stock"}},
        TabCase{"noTables", {"pos", false, false, false, false, {}},
                {"Home", "Sales", "Orders", "Cash", "Stock", "Hub", "Report", "Cold"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
