/*
 * Works out how many cards fit side by side and how wide they are. `forWidth` takes off the
 * margins, then counts the lanes itself or passes a chosen number to `chosen`; `railShows`,
 * `onScreen` and `stripShows` read the resulting board.
 */
#include "roles/kds/rules/kds_board.h"

#include <algorithm>
#include <cmath>

namespace tavrin::kds {

KdsBoard KdsBoard::forWidth(int laneSetting, bool productTotals, double screenWidth) {
  const double w = screenWidth - 24;
  if (laneSetting > 0) return chosen(laneSetting, productTotals, w);
  const int a = static_cast<int>(std::floor(w / 260));
  // On a 1124 px screen w is 1100: a is 4 and b is 3, so the rail's room is kept and three lanes
  // share 888 - 24 px, 288 each.
  const int b = static_cast<int>(std::floor((w - kRailRoom) / 260));
  KdsBoard board;
  board.oneColumn = a < 2;
  board.withRail = !board.oneColumn && b >= 2;
  board.lanes = board.withRail ? b : a;
  if (board.lanes > 0) {
    const double room = (board.withRail ? w - kRailRoom : w) - 12.0 * (board.lanes - 1);
    board.cardWidth = std::clamp(room / board.lanes, 260.0, 420.0);
  } else {
    board.cardWidth = w;
  }
  return board;
}

KdsBoard KdsBoard::chosen(int laneSetting, bool productTotals, double width) {
  // Lanes of at least 220 px with 12 px gaps need 232n - 12, so 1000 px carries 4 at most.
  const int most = std::max(static_cast<int>(std::floor((width + 12) / 232)), 1);
  const int c = std::clamp(laneSetting, 1, most);
  KdsBoard board;
  if (c < 2) {
    board.oneColumn = true;
    board.lanes = 1;
    board.cardWidth = width;
    return board;
  }
  const double gaps = 12.0 * (c - 1);
  board.withRail = productTotals && (width - kRailRoom - gaps) / c >= 220;
  board.cardWidth = std::clamp(((board.withRail ? width - kRailRoom : width) - gaps) / c, 220.0, 420.0);
  board.lanes = c;
  return board;
}

bool railShows(const KdsBoard& board, bool productTotals) { return board.withRail && productTotals; }

int onScreen(const KdsBoard& board, bool allView, int shown) {
  if (board.oneColumn || allView) return shown;
  return std::min(shown, std::clamp(board.lanes, 1, 5));
}

bool stripShows(const KdsBoard& board, bool productTotals, int onScreenCount) {
  return productTotals && !railShows(board, productTotals) && onScreenCount > 0;
}

int gridColumns(double available) {
  // The same sum for 300 px cards: 1256 px gives 4 columns.
  return std::clamp(static_cast<int>(std::floor((available + 12) / 312)), 1, 5);
}

double gridCardWidth(double available) {
  const int columns = gridColumns(available);
  return (available - 12.0 * (columns - 1)) / columns;
}

}  // namespace tavrin::kds
