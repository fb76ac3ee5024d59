#pragma once
// The order screen's rules as plain functions over the offered menu: which categories the rail and the home view
// show (a category sells, or a child of it does; the vegan page made up when no category gathers "vegan"), what a
// category page lists (allergen-safe first), the rail's pictures and folded parents, the search's hits, hints and
// drinks, the home tiles with their from-prices and the build-your-own links; the item card's price, reduction
// badge, energy line and what a tap does; the item details' tabs and nutrition lines; the home tile's colour.

#include "core/domain/menu.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace tavrin::kiosk_screens {

inline const QString kVeganId = QStringLiteral("__vegan");

// --- shown categories --------------------------------------------------------------------------------------------

// A category sells when its page (its items, then those its label gathers) holds an offered item.
bool sells(const Category& category, const QList<MenuItem>& items);
// The categories that sell, or that are the parent of one that sells, in the given order.
QList<Category> sellingCategories(const QList<Category>& categories, const QList<MenuItem>& items);
// The offered vegan items, in offered order; none when a shown category gathers "vegan".
QList<MenuItem> veganItems(const QList<Category>& shown, const QList<MenuItem>& items);
// The made-up vegan category for `vegan` (not empty): its picture is the first vegan item's with one, else the
// first's.
Category veganCategory(const QList<MenuItem>& vegan);
// The selling categories with the vegan category at their end when there are vegan items.
QList<Category> shownCategories(const QList<Category>& categories, const QList<MenuItem>& items);
// The shown categories without a parent, in order.
QList<Category> topLevel(const QList<Category>& shown);
// The shown categories whose parent is `id`, in order.
QList<Category> childrenOf(const QList<Category>& shown, const QString& id);

// `items` with the ones flagged for `avoid` (by ingredient keyword or declared allergen) last.
QList<MenuItem> safeFirst(const QList<MenuItem>& items, const QStringList& avoid);
// What a category page lists: the vegan items for the vegan category, else the category's page; safe ones first.
QList<MenuItem> pageItems(const Category& category, const QList<Category>& shown, const QList<MenuItem>& items,
                          const QStringList& avoid);

// --- rail --------------------------------------------------------------------------------------------------------

// The category's own picture; else the first offered item's picture, of the category or one of its children.
std::optional<QString> thumbFor(const Category& category, const QList<Category>& shown, const QList<MenuItem>& items);
// A parent is folded out when the customer opened it or one of its children is chosen.
bool railOpen(const QSet<QString>& opened, const QString& id, const QList<Category>& shown, const QString& selected);
// A subcategory row's count and picture: the offered items whose category is `id`, and the first picture of them.
int itemsIn(const QString& id, const QList<MenuItem>& items);
std::optional<QString> firstPictureIn(const QString& id, const QList<MenuItem>& items);

// --- search ------------------------------------------------------------------------------------------------------

// Plain containment of the lower-cased `q` in the name, description or an ingredient name.
bool matches(const MenuItem& item, const QString& q);
struct Hit {
  Category category;
  QList<MenuItem> items;
};
// For each top-level category in order, its own matching items (safe ones first); none for a blank query.
QList<Hit> searchHits(const QList<Category>& top, const QList<MenuItem>& items, const QString& query,
                      const QStringList& avoid);
// The items the hints suggest: named and unflagged; the featured ones when there are at least 3; shuffled by a
// generator seeded with 7.
QList<MenuItem> suggestable(const QList<MenuItem>& items, const QStringList& avoid);
// The item's top-level category's stored name names a drink.
bool isDrink(const MenuItem& item, const QList<Category>& top);
struct Hint {
  QString key;   // the text's key: "search_menu", "hint_drink_1" … "hint_food_3"
  int item = -1; // the suggested item's position in `suggestions`, −1 with "search_menu"
};
Hint hintFor(int tick, const QList<MenuItem>& suggestions, const QList<Category>& top);

// --- home --------------------------------------------------------------------------------------------------------

// The top-level categories flagged for the home; without any, those holding a bestseller; at most 4.
QList<Category> homeCategories(const QList<Category>& top, const QList<MenuItem>& items);
// The lowest eat-in or takeaway price among the category's own offered items.
std::optional<double> cheapestIn(const Category& category, const QList<MenuItem>& items, bool eatIn);
struct Link {
  Category category;
  MenuItem item;
};
// For each home category with a "tileItemId" naming an offered item: the category and that item.
QList<Link> buildYourOwn(const QList<Category>& home, const QList<MenuItem>& items);

// --- item card ---------------------------------------------------------------------------------------------------

double cardPrice(const MenuItem& item, bool eatIn);
// The reduction badge's percentage: the reduction when it is 5 or more, else 0.
std::int64_t badgePercent(const MenuItem& item, bool eatIn);
// "1046 kJ / 250 kcal", "513 kcal", or "" without an energy value.
QString energyLine(const MenuItem& item);
enum class TileTap { add, page };
// The card adds at once an unflagged item without option groups; anything else opens the item sheet.
TileTap tileTap(const MenuItem& item, bool flagged);

// --- product tabs ------------------------------------------------------------------------------------------------

// "overview", "ingredients", "nutrition", those the spec has, in that order.
QStringList specTabKeys(const std::optional<MenuSpec>& spec);
struct NutritionRow {
  QString label;
  QString value;
  bool sub = false;  // an "of which" row: indented, regular weight
  bool operator==(const NutritionRow&) const = default;
};
QList<NutritionRow> nutritionRows(const Json& nutrition);
// A number with no decimals when whole, else with one.
QString nutritionNumber(double value);

// --- home tile ---------------------------------------------------------------------------------------------------

// "#RRGGBB" or "RRGGBB" (blanks and every "#" dropped) as an opaque colour; none for any other text.
std::optional<std::uint32_t> tileColour(const QString& text);
// A colour (0xAARRGGBB) is dark when its plain luminance is below 0.55.
bool tileIsDark(std::uint32_t argb);

}  // namespace tavrin::kiosk_screens
