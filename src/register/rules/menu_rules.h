#pragma once
// The menu grid's rules: which categories are visible, whether the menu is grouped into foods and drinks, the
// products of a page and of a search, the shortcut slots, the width of tiles, the pastel colour of a tile from a
// hash that is the same on every run, the size of a category label, and the gestures of the sales screen (the
// fling that closes a page, the pull that opens the ticket sheet, the sheet's drag and release).

#include "core/domain/menu.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>

namespace tavrin::reg {

inline constexpr const char* kFavorites = "__favorites__";
// A search text longer than this is cut: no product name is as long.
inline constexpr int kMaxSearch = 200;

// The categories (in menu order) with at least one product on their page, products disabled at the branch
// included.
QList<Category> visibleCategories(const QList<Category>& categories, const QList<MenuItem>& items);
// At least one "food" and one "drink" category.
bool grouped(const QList<Category>& categories);
// The categories of a slot ("top" or "side") by position (ties keep menu order), at most 20.
QList<Category> shortcutSlot(const QList<Category>& categories, const QString& slot);

// The products of a page: the favourites, or the page of a category (its own, then those it gathers; without such
// a category, those whose category id is the page), without the disabled ones, in the saved order `orderOf` gives.
using OrderOf = std::function<QStringList(const QString& key, const QStringList& ids)>;
QList<const MenuItem*> pageProducts(const QString& page, const QList<MenuItem>& items, const QList<Category>& categories,
                                    const QSet<QString>& disabled, const OrderOf& orderOf);
// Products whose name holds the trimmed text whatever their case (both case-folded; all for an empty text), without
// the disabled ones, in menu order; the text is cut at kMaxSearch.
QList<const MenuItem*> searchResults(const QString& text, const QList<MenuItem>& items, const QSet<QString>& disabled);

// The same search kept for one menu as the search field is typed into: the names are folded once, and a text that
// holds the last one is looked for only among the products the last one found. Its answers are `searchResults`'s,
// as positions in the menu's `items`.
class MenuSearch {
 public:
  explicit MenuSearch(const QList<MenuItem>& items);
  QList<int> find(const QString& text, const QList<MenuItem>& items, const QSet<QString>& disabled);

 private:
  QStringList folded_;
  QString lastNeedle_;
  QList<int> lastFound_;  // before the disabled ones are left out
  bool hasLast_ = false;
};
// The products with a tile of their own among the categories, by sort order (ties keep menu order).
QList<const MenuItem*> homeTiles(const QList<MenuItem>& items, const QSet<QString>& disabled);
// The page title: "Favorites", the visible category's name, or "".
QString pageTitle(const QString& page, const QList<Category>& visible);

// The largest tile width for a screen `screenWidth` wide with the tile-column setting `columns`.
double tileExtent(double screenWidth, int columns);
// The columns of a grid `usable` wide (its width less 16) for tiles at most `extent` wide; at least 1.
int gridColumns(double usable, double extent);

// A stable hash of a text (the same on every run and every device).
std::uint32_t stableHash(const QString& text);
// The tile colour of a name or label: one of the eight pastels, as opaque ARGB.
std::uint32_t pastelFor(const QString& text);

// The start size of a category label for the width inside its margin, and the size once its widest word (measured
// at the start size) must fit.
double labelStartSize(double available);
double labelSize(double available, double widestWord);

// A page closes on a fling to the left faster than 250 px/s.
bool flingClosesPage(double velocityX);
// The ticket bar's pull after an upward movement of `up` px.
double pullAfter(double pull, double up);
// Releasing the bar opens the ticket sheet.
bool releaseOpensSheet(double pull, double velocityY);
// The sheet's height share after a vertical drag of `dy` px on a screen `height` high.
double sheetDragged(double fraction, double dy, double height);
// Where a released sheet goes: none to close it, else the share to move to.
std::optional<double> sheetReleased(double fraction, double velocityY);

}  // namespace tavrin::reg
