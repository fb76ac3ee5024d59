/*
 * Decides what the ordering screens list, in which order and with which texts, from the menu and
 * the customer's choices passed in. The category functions build on each other: sellingCategories
 * drops what has nothing to offer, shownCategories may add a made-up vegan category, and topLevel
 * and childrenOf split that result for the rail, the search and the home tiles. Item lists for
 * pages and search results go through safeFirst, which moves flagged items back without removing
 * them, whereas suggestions leave them out. No state is kept between calls, so equal arguments
 * give equal results, shuffled suggestions included.
 */
#include "roles/kiosk/screens/browse_rules.h"

#include "core/domain/allergens.h"
#include "core/domain/option_pricing.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <random>

namespace tavrin::kiosk_screens {

namespace {

// An empty text counts as no picture, so callers go on to their next candidate instead of showing
// a blank one.
bool present(const std::optional<QString>& text) { return text && !text->isEmpty(); }

bool flagged(const MenuItem& item, const QStringList& avoid) {
  return flagsAllergen(avoid, item.ingredients, item.allergenNames);
}

}  // namespace

bool sells(const Category& category, const QList<MenuItem>& items) {
  return !itemsOnPage(category, items).isEmpty();
}

QList<Category> sellingCategories(const QList<Category>& categories, const QList<MenuItem>& items) {
  // The selling ids are complete before parents are looked for, so a parent is found whether it
  // stands before or after its child. Only the direct parent is added: in a chain A, B, C where
  // only C sells, B is kept and A is not.
  QSet<QString> selling;
  for (const Category& c : categories)
    if (sells(c, items)) selling.insert(c.id);
  QSet<QString> parents;
  for (const Category& c : categories)
    if (!c.parent.isEmpty() && selling.contains(c.id)) parents.insert(c.parent);
  QList<Category> out;
  for (const Category& c : categories)
    if (selling.contains(c.id) || parents.contains(c.id)) out.append(c);
  return out;
}

QList<MenuItem> veganItems(const QList<Category>& shown, const QList<MenuItem>& items) {
  // Only shown categories are asked, so a vegan category that sells nothing does not hold back the
  // made-up one.
  for (const Category& c : shown)
    if (c.gathers.compare(QStringLiteral("vegan"), Qt::CaseInsensitive) == 0) return {};
  QList<MenuItem> out;
  for (const MenuItem& item : items)
    if (item.vegan) out.append(item);
  return out;
}

Category veganCategory(const QList<MenuItem>& vegan) {
  Category c;
  c.id = kVeganId;
  c.name = QStringLiteral("Vegan");
  c.translations = Json{{"ar", Json{{"name", "نباتي"}}}};
  c.sortOrder = 9999;
  // The cover starts at the first item and moves to the first with a picture, so it is null only
  // for an empty list. It points into `vegan`, which must not change while it is in use.
  const MenuItem* cover = vegan.isEmpty() ? nullptr : &vegan.front();
  for (const MenuItem& item : vegan) {
    if (present(item.image)) {
      cover = &item;
      break;
    }
  }
  if (cover) c.image = cover->image;
  return c;
}

QList<Category> shownCategories(const QList<Category>& categories, const QList<MenuItem>& items) {
  QList<Category> shown = sellingCategories(categories, items);
  // The vegan items are judged against the selling categories, before the made-up one is appended.
  const QList<MenuItem> vegan = veganItems(shown, items);
  if (!vegan.isEmpty()) shown.append(veganCategory(vegan));
  return shown;
}

QList<Category> topLevel(const QList<Category>& shown) {
  QList<Category> out;
  for (const Category& c : shown)
    if (c.parent.isEmpty()) out.append(c);
  return out;
}

QList<Category> childrenOf(const QList<Category>& shown, const QString& id) {
  QList<Category> out;
  // Top-level categories have an empty parent, so an empty id would match them all. The id
  // comparison below keeps a category that names itself as parent from being its own child.
  if (id.isEmpty()) return out;
  for (const Category& c : shown)
    if (c.parent == id && c.id != id) out.append(c);
  return out;
}

QList<MenuItem> safeFirst(const QList<MenuItem>& items, const QStringList& avoid) {
  return allergenSafeFirst<MenuItem>(
      items, avoid, [](const MenuItem& i) { return i.ingredients; }, [](const MenuItem& i) { return i.allergenNames; });
}

QList<MenuItem> pageItems(const Category& category, const QList<Category>& shown, const QList<MenuItem>& items,
                          const QStringList& avoid) {
  // The made-up category has an id that no item needs to carry, so its page is gathered again from
  // the vegan flags instead of by category.
  if (category.id == kVeganId) return safeFirst(veganItems(shown, items), avoid);
  return safeFirst(itemsOnPage(category, items), avoid);
}

std::optional<QString> thumbFor(const Category& category, const QList<Category>& shown, const QList<MenuItem>& items) {
  if (present(category.image)) return category.image;
  // The category and its children are searched as one set, in item order: a child's item offered
  // earlier gives its picture before the category's own item does.
  QSet<QString> ids{category.id};
  for (const Category& child : childrenOf(shown, category.id)) ids.insert(child.id);
  for (const MenuItem& item : items)
    if (ids.contains(item.categoryId) && present(item.image)) return item.image;
  return std::nullopt;
}

bool railOpen(const QSet<QString>& opened, const QString& id, const QList<Category>& shown, const QString& selected) {
  if (opened.contains(id)) return true;
  // An empty selection means no child can be the chosen one, so only the parents opened by hand
  // stay open.
  if (selected.isEmpty()) return false;
  for (const Category& child : childrenOf(shown, id))
    if (child.id == selected) return true;
  return false;
}

int itemsIn(const QString& id, const QList<MenuItem>& items) {
  return static_cast<int>(std::count_if(items.begin(), items.end(), [&](const MenuItem& i) { return i.categoryId == id; }));
}

// Only items directly in the category count here; unlike thumbFor, its children are not looked at.
std::optional<QString> firstPictureIn(const QString& id, const QList<MenuItem>& items) {
  for (const MenuItem& item : items)
    if (item.categoryId == id && present(item.image)) return item.image;
  return std::nullopt;
}

// An empty `q` would match every item, as any text contains the empty one; searchHits returns
// before that can happen.
bool matches(const MenuItem& item, const QString& q) {
  // Compared ignoring case in place: a lower-cased copy of every text of every item on each keystroke was most of
  // the search's time.
  if (item.name.contains(q, Qt::CaseInsensitive)) return true;
  if (item.description && item.description->contains(q, Qt::CaseInsensitive)) return true;
  for (const QString& ingredient : item.ingredients)
    if (ingredient.contains(q, Qt::CaseInsensitive)) return true;
  return false;
}

QList<Hit> searchHits(const QList<Category>& top, const QList<MenuItem>& items, const QString& query,
                      const QStringList& avoid) {
  const QString q = query.trimmed().toLower();
  QList<Hit> hits;
  if (q.isEmpty()) return hits;
  // One walk over the items, each matching one sorted to its category's place.
  QHash<QString, qsizetype> place;
  // If an id occurs twice, its first place is kept. Both entries then read the same list below, so
  // neither loses its items.
  for (qsizetype i = 0; i < top.size(); ++i)
    if (!place.contains(top[i].id)) place.insert(top[i].id, i);
  std::vector<QList<MenuItem>> found(std::size_t(top.size()));
  for (const MenuItem& item : items) {
    // An item whose category is not in `top`, such as one in a subcategory, has no place and is
    // left out. The lookup comes before the text comparison, so such items cost little.
    const auto at = place.constFind(item.categoryId);
    if (at != place.cend() && matches(item, q)) found[std::size_t(*at)].append(item);
  }
  for (const Category& c : top) {
    // Each id in `top` was given a place above, so value() does not fall back to its default of 0
    // here.
    const QList<MenuItem>& mine = found[std::size_t(place.value(c.id))];
    if (!mine.isEmpty()) hits.append(Hit{c, safeFirst(mine, avoid)});
  }
  return hits;
}

QList<MenuItem> suggestable(const QList<MenuItem>& items, const QStringList& avoid) {
  QList<MenuItem> named;
  QList<MenuItem> featured;
  for (const MenuItem& item : items) {
    if (item.name.trimmed().isEmpty() || flagged(item, avoid)) continue;
    named.append(item);
    if (item.isFeatured) featured.append(item);
  }
  // Fewer than 3 featured items are not used on their own; the named list is taken then, and it
  // holds the featured ones too. With 2 featured among 20 named items, all 20 are shuffled.
  QList<MenuItem> out = featured.size() >= 3 ? featured : named;
  // Fisher–Yates over a generator seeded with 7: the same list always comes out in the same order.
  std::mt19937 random(7);
  for (qsizetype i = out.size() - 1; i > 0; --i) {
    // The remainder gives a place from 0 to i, so an item may stay where it is. The C++ standard
    // fixes the numbers of mt19937 but not how std::shuffle or the distributions use them, so
    // changing to those could change the order between standard libraries.
    const auto j = static_cast<qsizetype>(random() % static_cast<std::uint32_t>(i + 1));
    out.swapItemsAt(i, j);
  }
  return out;
}

bool isDrink(const MenuItem& item, const QList<Category>& top) {
  static const QStringList words{"drink", "coffee",  "tea",     "juice",    "smoothie", "shake",
                                 "matcha", "hojicha", "latte",   "soda",     "lemonade", "water"};
  for (const Category& c : top) {
    // The first category with the item's id decides. An item whose category is not in `top` is not
    // counted as a drink, whatever its own name says.
    if (c.id != item.categoryId) continue;
    const QString name = c.name.toLower();
    return std::any_of(words.begin(), words.end(), [&](const QString& w) { return name.contains(w); });
  }
  return false;
}

Hint hintFor(int tick, const QList<MenuItem>& suggestions, const QList<Category>& top) {
  if (suggestions.isEmpty()) return {QStringLiteral("search_menu"), -1};
  const int n = static_cast<int>(suggestions.size());
  // The remainder is taken twice so that a negative tick still gives a valid index. With 4
  // suggestions, tick 5 gives index 1 and wording 3; tick -1 gives index 3 and also wording 3. The
  // empty list has to be handled first, as n would be 0.
  const int index = ((tick % n) + n) % n;
  const int which = ((tick % 3) + 3) % 3 + 1;
  const QString kind = isDrink(suggestions[index], top) ? QStringLiteral("hint_drink_") : QStringLiteral("hint_food_");
  return {kind + QString::number(which), index};
}

QList<Category> homeCategories(const QList<Category>& top, const QList<MenuItem>& items) {
  QList<Category> home;
  for (const Category& c : top)
    if (c.kioskHome) home.append(c);
  // Bestsellers are asked only when no category is flagged; a single flagged category is enough to
  // leave them out. A bestseller in a subcategory does not bring up its parent, because ids are
  // compared directly.
  if (home.isEmpty()) {
    QSet<QString> noted;
    for (const MenuItem& item : items)
      if (item.bestseller) noted.insert(item.categoryId);
    for (const Category& c : top)
      if (noted.contains(c.id)) home.append(c);
  }
  // Cutting comes last, so the first four in menu order stay, whichever way they were picked.
  if (home.size() > 4) home.resize(4);
  return home;
}

std::optional<double> cheapestIn(const Category& category, const QList<MenuItem>& items, bool eatIn) {
  std::optional<double> lowest;
  for (const MenuItem& item : items) {
    if (item.categoryId != category.id) continue;
    const double price = cardPrice(item, eatIn);
    // Testing `lowest` for a value, not for 0, lets an item priced 0 count as the cheapest.
    // Without items the result stays empty, which is different from a price of 0.
    if (!lowest || price < *lowest) lowest = price;
  }
  return lowest;
}

QList<Link> buildYourOwn(const QList<Category>& home, const QList<MenuItem>& items) {
  QList<Link> links;
  for (const Category& c : home) {
    if (c.tileItemId.isEmpty()) continue;
    // The item is looked up by id alone and may belong to another category. A tile whose item is
    // not in `items` gives no link, so the result can be shorter than `home`.
    const auto found = std::find_if(items.begin(), items.end(), [&](const MenuItem& i) { return i.id == c.tileItemId; });
    if (found != items.end()) links.append(Link{c, *found});
  }
  return links;
}

// The home tile's from-price and the reduction badge both take their price from here, so they
// follow the same eat-in or takeaway choice.
double cardPrice(const MenuItem& item, bool eatIn) { return eatIn ? item.price : item.takeawayPrice; }

std::int64_t badgePercent(const MenuItem& item, bool eatIn) {
  // The reduction is measured against the price for the current mode, so one item can have a badge
  // for takeaway and none for eating in.
  const std::int64_t p = offPercent(item.wasPrice, cardPrice(item, eatIn));
  return p >= 5 ? p : 0;
}

QString energyLine(const MenuItem& item) {
  const std::optional<double> kcal = item.kcal();
  // kcal is required: an item with only a kJ value gives an empty line. Both figures are rounded
  // before the cast, which would otherwise cut 249.6 down to 249.
  if (!kcal) return {};
  const QString kcalText = QString::number(static_cast<std::int64_t>(std::round(*kcal))) + QStringLiteral(" kcal");
  const std::optional<double> kj = item.spec ? item.spec->kj() : std::nullopt;
  if (kj) return QString::number(static_cast<std::int64_t>(std::round(*kj))) + QStringLiteral(" kJ / ") + kcalText;
  return kcalText;
}

TileTap tileTap(const MenuItem& item, bool flagged) {
  // A flagged item opens its page even without options, so it is not added by a single tap.
  return flagged || item.hasOptions() ? TileTap::page : TileTap::add;
}

QStringList specTabKeys(const std::optional<MenuSpec>& spec) {
  QStringList keys;
  if (!spec) return keys;
  // Texts of blanks only count as missing, so no tab opens on an empty page.
  if (spec->overview && !spec->overview->trimmed().isEmpty()) keys << QStringLiteral("overview");
  if (spec->ingredientsText && !spec->ingredientsText->trimmed().isEmpty()) keys << QStringLiteral("ingredients");
  if (spec->nutrition.is_object() && !spec->nutrition.empty()) keys << QStringLiteral("nutrition");
  return keys;
}

QString nutritionNumber(double value) {
  // Wholeness is tested before rounding, so 2 gives "2" while 2.04 gives "2.0".
  if (value == std::floor(value)) return QString::number(static_cast<std::int64_t>(value));
  return QString::number(std::round(value * 10) / 10, 'f', 1);
}

QList<NutritionRow> nutritionRows(const Json& nutrition) {
  struct Row {
    const char* key;
    const char* label;
    const char* unit;
  };
  // The table sets the order of the rows, whatever the order of the JSON keys. "kj" has no row of
  // its own, as it is read only together with "kcal".
  static const Row table[] = {{"kcal", "Energy", ""},       {"fat", "Fat", "g"},
                              {"saturates", "of which saturates", "g"}, {"carbs", "Carbohydrate", "g"},
                              {"sugars", "of which sugars", "g"},       {"fibre", "Fibre", "g"},
                              {"protein", "Protein", "g"},             {"salt", "Salt", "g"}};
  // Absent keys and values that are not numbers, such as "12" stored as text, both give nothing,
  // and their row is skipped. The object test makes null or an array give an empty list.
  const auto number = [&](const char* key) -> std::optional<double> {
    if (!nutrition.is_object()) return std::nullopt;
    const auto found = nutrition.find(key);
    if (found == nutrition.end() || !found->is_number()) return std::nullopt;
    return found->get<double>();
  };
  QList<NutritionRow> rows;
  for (const Row& row : table) {
    const std::optional<double> value = number(row.key);
    if (!value) continue;
    const QString label = QString::fromUtf8(row.label);
    QString text;
    if (QLatin1String(row.key) == QLatin1String("kcal")) {
      const QString kcal = QString::number(static_cast<std::int64_t>(std::round(*value))) + QStringLiteral(" kcal");
      const std::optional<double> kj = number("kj");
      text = kj ? QString::number(static_cast<std::int64_t>(std::round(*kj))) + QStringLiteral(" kJ / ") + kcal : kcal;
    } else {
      text = nutritionNumber(*value) + QString::fromUtf8(row.unit);
    }
    // The indent follows from the label's wording, so rewording an "of which" label also changes
    // how its row looks.
    rows.append(NutritionRow{label, text, label.startsWith(QStringLiteral("of which"))});
  }
  return rows;
}

std::optional<std::uint32_t> tileColour(const QString& text) {
  QString hex = text;
  hex.remove(QLatin1Char('#'));
  hex = hex.trimmed();
  if (hex.size() != 6) return std::nullopt;
  // toUInt accepts more than plain digits, for example a "0x" prefix, so each character is checked
  // first. isDigit also lets digits of other scripts through, which is why the conversion's own
  // result is still tested below.
  for (const QChar ch : hex)
    if (!ch.isDigit() && !QStringLiteral("abcdefABCDEF").contains(ch)) return std::nullopt;
  bool ok = false;
  const std::uint32_t rgb = hex.toUInt(&ok, 16);
  if (!ok) return std::nullopt;
  // The top byte is set to full opacity: "FF8800" becomes 0xFFFF8800.
  return 0xFF000000u | rgb;
}

bool tileIsDark(std::uint32_t argb) {
  // Each channel is shifted down, masked and scaled to 0 to 1; the alpha byte is ignored.
  // 0xFFFF8800 gives 0.2126 + 0.7152 × 0.533, about 0.59, and is not dark; pure red gives 0.2126
  // and is.
  const double r = ((argb >> 16) & 0xFF) / 255.0;
  const double g = ((argb >> 8) & 0xFF) / 255.0;
  const double b = (argb & 0xFF) / 255.0;
  return 0.2126 * r + 0.7152 * g + 0.0722 * b < 0.55;
}

}  // namespace tavrin::kiosk_screens
