#pragma once
// How the kitchen display lays its cards out for a screen width: one column, lanes side by side (with or without
// room for the product totals rail), and which of the shown orders fit on screen. All widths are logical pixels.

namespace tavrin::kds {

// The product totals rail (200 px) and the gap after it.
inline constexpr double kRailRoom = 212;

struct KdsBoard {
  // The cards go in one vertical list.
  bool oneColumn = false;
  // Room is kept for the product totals rail.
  bool withRail = false;
  int lanes = 0;
  double cardWidth = 0;

  // The layout for a lane setting (0 automatic, 1 to 5 chosen), the product totals switch and the screen width.
  static KdsBoard forWidth(int laneSetting, bool productTotals, double screenWidth);
  // The layout of a chosen lane setting over `width` (the screen width less its 24 px of margins).
  static KdsBoard chosen(int laneSetting, bool productTotals, double width);

  bool operator==(const KdsBoard&) const = default;
};

// The rail shows when its room is kept and the product totals are on.
bool railShows(const KdsBoard& board, bool productTotals);
// How many of `shown` orders are on screen: all of them in one column or in the "all" view, else the first lanes
// (held between 1 and 5).
int onScreen(const KdsBoard& board, bool allView, int shown);
// The product totals strip under the top bar: totals on, no rail, and something on screen.
bool stripShows(const KdsBoard& board, bool productTotals, int onScreenCount);
// The "all" view's grid over the width left for it: columns held between 1 and 5, and the card width.
int gridColumns(double available);
double gridCardWidth(double available);

}  // namespace tavrin::kds
