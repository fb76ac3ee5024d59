/*
 * Works out what the menu shows and how the gestures on it end, from the values passed in. The
 * list functions filter the menu they are given and keep its order unless they sort it or a saved
 * order is applied. Those that return pointers point into the caller's `items`, so that list must
 * outlive the result and stay unchanged while it is used. MenuSearch returns positions instead and
 * is the one part that carries something from call to call. The rest turns sizes, drags and speeds
 * into numbers by fixed limits.
 */
#include "register/rules/menu_rules.h"

#include "core/domain/option_pricing.h"

#include <algorithm>
#include <cmath>

namespace tavrin::reg {

QList<Category> visibleCategories(const QList<Category>& categories, const QList<MenuItem>& items) {
  // One walk over the products: the ids they carry and the labels they have.
  QSet<QString> ids;
  QSet<QString> labels;
  ids.reserve(items.size());
  for (const MenuItem& item : items) {
    ids.insert(item.categoryId);
    for (const QString& l : item.labels) labels.insert(l);
  }
  QList<Category> out;
  // A category is also shown when a product carries the label it gathers; an empty `gathers` is
  // ruled out first, so that it cannot match an empty label.
  for (const Category& c : categories)
    if (ids.contains(c.id) || (!c.gathers.isEmpty() && labels.contains(c.gathers))) out.append(c);
  return out;
}

bool grouped(const QList<Category>& categories) {
  bool food = false;
  bool drink = false;
  for (const Category& c : categories) {
    food = food || c.group == QLatin1String("food");
    drink = drink || c.group == QLatin1String("drink");
  }
  return food && drink;
}

QList<Category> shortcutSlot(const QList<Category>& categories, const QString& slot) {
  QList<Category> out;
  for (const Category& c : categories)
    if (c.posSlot == slot) out.append(c);
  std::stable_sort(out.begin(), out.end(), [](const Category& a, const Category& b) { return a.posOrder < b.posOrder; });
  // The cut comes after the sort, so the lowest positions stay.
  if (out.size() > 20) out.resize(20);
  return out;
}

QList<const MenuItem*> pageProducts(const QString& page, const QList<MenuItem>& items, const QList<Category>& categories,
                                    const QSet<QString>& disabled, const OrderOf& orderOf) {
  QList<const MenuItem*> found;
  if (page == QLatin1String(kFavorites)) {
    for (const MenuItem& m : items)
      if (m.isFeatured) found.append(&m);
  } else {
    const Category* category = nullptr;
    for (const Category& c : categories)
      if (c.id == page) {
        category = &c;
        break;
      }
    QList<const MenuItem*> gathered;
    for (const MenuItem& m : items) {
      // A product that belongs to the category and also carries its label is listed once, among
      // the category's own, because the label is checked only in the else branch.
      if (m.categoryId == page) found.append(&m);
      else if (category && !category->gathers.isEmpty() && m.labels.contains(category->gathers)) gathered.append(&m);
    }
    found.append(gathered);
  }
  found.removeIf([&](const MenuItem* m) { return disabled.contains(m->id); });
  if (!orderOf || found.size() < 2) return found;
  QStringList ids;
  ids.reserve(found.size());
  for (const MenuItem* m : found) ids.append(m->id);
  const QStringList ordered = orderOf(page, ids);
  if (ordered == ids) return found;
  // Each id is taken out of the map as it is placed, so a repeated or unknown id adds nothing. A
  // product whose id `orderOf` leaves out is missing from the page: it must return every id it was
  // given.
  QHash<QString, const MenuItem*> byId;
  for (const MenuItem* m : found) byId.insert(m->id, m);
  QList<const MenuItem*> out;
  out.reserve(found.size());
  for (const QString& id : ordered)
    if (const MenuItem* m = byId.take(id)) out.append(m);
  return out;
}

QList<const MenuItem*> searchResults(const QString& text, const QList<MenuItem>& items, const QSet<QString>& disabled) {
  const QString needle = text.left(kMaxSearch).trimmed().toCaseFolded();
  QList<const MenuItem*> out;
  for (const MenuItem& m : items) {
    if (disabled.contains(m.id)) continue;
    if (needle.isEmpty() || m.name.toCaseFolded().contains(needle)) out.append(&m);
  }
  return out;
}

// Positions in `folded_` are positions in this list, so `find` must be given the same menu; a
// changed menu needs a new MenuSearch.
MenuSearch::MenuSearch(const QList<MenuItem>& items) {
  folded_.reserve(items.size());
  for (const MenuItem& m : items) folded_.append(m.name.toCaseFolded());
}

QList<int> MenuSearch::find(const QString& text, const QList<MenuItem>& items, const QSet<QString>& disabled) {
  const QString needle = text.left(kMaxSearch).trimmed().toCaseFolded();
  QList<int> found;
  // A name that holds the new text also holds the last one if the new text contains it. After
  // "co", "cola" is looked for only among the last finds, while going back to "c" walks all names
  // again.
  if (hasLast_ && needle.contains(lastNeedle_)) {
    for (int i : std::as_const(lastFound_))
      if (folded_[i].contains(needle)) found.append(i);
  } else {
    found.reserve(folded_.size());
    for (int i = 0; i < int(folded_.size()); ++i)
      if (folded_[i].contains(needle)) found.append(i);
  }
  // Stored before the disabled products are dropped, so one that is enabled between two keystrokes
  // can still be found by the narrowed search.
  lastNeedle_ = needle;
  lastFound_ = found;
  hasLast_ = true;
  if (disabled.isEmpty()) return found;
  found.removeIf([&](int i) { return i >= int(items.size()) || disabled.contains(items[i].id); });
  return found;
}

QList<const MenuItem*> homeTiles(const QList<MenuItem>& items, const QSet<QString>& disabled) {
  QList<const MenuItem*> out;
  for (const MenuItem& m : items)
    if (m.homeTile && !disabled.contains(m.id)) out.append(&m);
  std::stable_sort(out.begin(), out.end(), [](const MenuItem* a, const MenuItem* b) { return a->sortOrder < b->sortOrder; });
  return out;
}

QString pageTitle(const QString& page, const QList<Category>& visible) {
  if (page == QLatin1String(kFavorites)) return QStringLiteral("Favorites");
  for (const Category& c : visible)
    if (c.id == page) return c.name;
  return {};
}

// The fixed layout takes off the margins of 16 and a gap of 8 between columns: 800 wide with 4
// columns gives (800 - 16 - 24) / 4 = 190. With `columns` at 1 or less the width decides: 150 from
// 600 px up, else a third of what is left after 32.
double tileExtent(double screenWidth, int columns) {
  if (columns > 1) return (screenWidth - 16 - 8.0 * (columns - 1)) / columns;
  if (screenWidth >= 600) return 150;
  return (screenWidth - 32) / 3;
}

// Rounding up keeps the tiles at or below `extent`: 784 usable and 190 wide tiles give 784 / 198 =
// 3.96, so 4 columns. The negated comparisons also catch NaN, and the cap at 1000 is applied
// before the conversion, so a huge quotient cannot overflow the int.
int gridColumns(double usable, double extent) {
  if (!(extent > 0) || !(usable > 0)) return 1;
  const double n = std::ceil(usable / (extent + 8));
  return std::clamp(int(std::min(n, 1000.0)), 1, 1000);
}

std::uint32_t stableHash(const QString& text) {
  // FNV-1a over the UTF-16 code units.
  std::uint32_t h = 2166136261u;
  for (const QChar c : text) {
    h ^= c.unicode();
    // Unsigned multiplication wraps at 32 bits, which the hash relies on.
    h *= 16777619u;
  }
  return h;
}

std::uint32_t pastelFor(const QString& text) {
  static constexpr std::uint32_t palette[8] = {0xFFFFE0B2, 0xFFFFCCBC, 0xFFD7CCC8, 0xFFC8E6C9,
                                               0xFFB3E5FC, 0xFFE1BEE7, 0xFFF0F4C3, 0xFFFFF9C4};
  // The position in the palette follows from the hash, so reordering or resizing the palette gives
  // existing names other colours.
  return palette[stableHash(text) % 8];
}

double labelStartSize(double available) {
  if (available >= 120) return 20;
  if (available >= 96) return 16;
  return 13.5;
}

double labelSize(double available, double widestWord) {
  double size = labelStartSize(available);
  // The word gets the width less 6: at 100 available the start size is 16, and a word 117.5 wide
  // shrinks it to 16 × 94 / 117.5 = 12.8. The floor of 8.5 wins over fitting.
  if (widestWord > 0 && widestWord > available - 6) size *= (available - 6) / widestWord;
  return std::max(size, 8.5);
}

bool flingClosesPage(double velocityX) { return velocityX < -250; }

double pullAfter(double pull, double up) {
  const double next = pull + up;
  // Beyond 48 the bar follows at 35%: a pull of 40 moved up by 28 reaches 68 and is shown as 48 +
  // 20 × 0.35 = 55, and it stops at 78.
  if (next > 48) return std::clamp((next - 48) * 0.35 + 48, 0.0, 78.0);
  return std::clamp(next, 0.0, 48.0);
}

// Upward speed is negative, so a quick flick up opens the sheet even after a short pull.
bool releaseOpensSheet(double pull, double velocityY) { return velocityY < -220 || pull > 28; }

double sheetDragged(double fraction, double dy, double height) {
  if (!(height > 0)) return fraction;
  // Dragging down makes the sheet smaller: 0.55 moved down by 80 on a height of 800 becomes 0.45.
  // The lower limit of 0.24 lies under the 0.32 at which a release closes the sheet, so a slow
  // drag can close it too.
  return std::clamp(fraction - dy / height, 0.24, 0.95);
}

std::optional<double> sheetReleased(double fraction, double v) {
  // The order of the checks matters: a sheet below 0.32 closes even when flung upwards. Above
  // that, a moderate downward speed such as 300 brings a sheet at 0.9 to 0.55, and without a clear
  // fling the nearer side of 0.72 decides.
  if (fraction < 0.32 || v > 700) return std::nullopt;
  if (v < -600) return 0.95;
  if (v > 260) return 0.55;
  return fraction > 0.72 ? 0.95 : 0.55;
}

}  // namespace tavrin::reg
