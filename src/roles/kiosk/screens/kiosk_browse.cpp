/*
 * Keeps the menu in two forms side by side: parsed records, which the menu rules work on, and the
 * maps QML gave, which are looked up by id when an answer goes back. The setters refill their part
 * and then call rebuild(), which derives the shown categories and announces them with changed().
 * The query methods are const and work from that derived state and the parsed items, so they
 * answer for the menu as of the last rebuild. Records are parsed under a catch, so a malformed one
 * never throws into QML.
 */
#include "roles/kiosk/screens/kiosk_browse.h"

#include "core/domain/allergens.h"
#include "roles/kiosk/screens/browse_rules.h"
#include "roles/kiosk/screens/menu_maps.h"
#include "ui/app_palette.h"

#include <QJSValue>
#include <QJsonDocument>
#include <QJsonValue>
#include <QSet>

namespace tavrin {

namespace ks = kiosk_screens;

namespace {

// A value from QML: a map or list as it came, or a script value holding one.
QVariant plain(const QVariant& value) {
  if (value.metaType() == QMetaType::fromType<QJSValue>()) return value.value<QJSValue>().toVariant();
  return value;
}

// Only maps and lists keep their structure. Any other value becomes a JSON string, so the number 5
// arrives as "5", and an invalid or null value becomes JSON null.
Json toJson(const QVariant& given) {
  const QVariant value = plain(given);
  if (value.metaType() != QMetaType::fromType<QVariantMap>() && value.metaType() != QMetaType::fromType<QVariantList>())
    return value.isValid() && !value.isNull() ? Json(value.toString().toStdString()) : Json();
  return kiosk_screens::jsonOfMaps(value);
}

QString text(const QVariantMap& map, const char* key) { return map.value(QString::fromLatin1(key)).toString(); }

}  // namespace

KioskBrowse::KioskBrowse(QObject* parent) : QObject(parent) {}

void KioskBrowse::setItems(const QVariantList& items) {
  // The list is kept whole, records that fail to parse included, so the property reads back
  // exactly what was written.
  itemMaps_ = items;
  menuItems_.clear();
  itemById_.clear();
  for (const QVariant& value : items) {
    // A record of the wrong shape is left out; the rest of the menu still shows.
    try {
      MenuItem item = MenuItem::fromJson(toJson(value));
      // The first record with an id keeps the map. A later duplicate still joins menuItems_, but
      // itemMap() answers with the first one's map for both. The insert must come before the move
      // below, which empties the item.
      if (!itemById_.contains(item.id)) itemById_.insert(item.id, value);
      menuItems_.append(std::move(item));
    } catch (const std::exception&) {
    }
  }
  // Sent before rebuild(), so a handler of this signal still sees the old shown categories; those
  // are current from changed() on.
  emit itemsChanged();
  rebuild();
}

void KioskBrowse::setCategories(const QVariantList& categories) {
  categoryMaps_ = categories;
  menuCategories_.clear();
  categoryById_.clear();
  for (const QVariant& value : categories) {
    try {
      Category category = Category::fromJson(toJson(value));
      if (!categoryById_.contains(category.id)) categoryById_.insert(category.id, value);
      menuCategories_.append(std::move(category));
    } catch (const std::exception&) {
    }
  }
  emit categoriesChanged();
  rebuild();
}

// The comparison minds the order: the same names in another order count as a change and rebuild.
void KioskBrowse::setAvoid(const QStringList& avoid) {
  if (avoid == avoid_) return;
  avoid_ = avoid;
  emit avoidChanged();
  rebuild();
}

void KioskBrowse::setEatIn(bool eatIn) {
  if (eatIn == eatIn_) return;
  eatIn_ = eatIn;
  emit eatInChanged();
  // The category lists do not depend on the dine mode, but homeTiles() and card() do; the
  // rebuild's changed() and new revision make their bindings ask again.
  rebuild();
}

// The order matters: the top level and the maps are both taken from the fresh shown categories,
// and the revision is raised before the signal so that a binding woken by it reads the new number.
void KioskBrowse::rebuild() {
  shownCategories_ = ks::shownCategories(menuCategories_, menuItems_);
  top_ = ks::topLevel(shownCategories_);
  shownMaps_.clear();
  for (const Category& c : shownCategories_) shownMaps_.append(categoryMap(c));
  ++revision_;
  emit changed();
}

// An id without a stored map gives an invalid QVariant, which QML sees as undefined.
QVariant KioskBrowse::itemMap(const MenuItem& item) const { return itemById_.value(item.id); }

QVariant KioskBrowse::categoryMap(const Category& category) const {
  // The vegan category can be made up by the rules and then has no stored map, so its map is
  // always built here, with the same keys a screen reads from the others.
  if (category.id != ks::kVeganId) return categoryById_.value(category.id);
  QVariantMap vegan{{"_id", category.id},
                    {"name", category.name},
                    {"translations", QVariantMap{{"ar", QVariantMap{{"name", QStringLiteral("نباتي")}}}}},
                    {"sortOrder", 9999},
                    {"image", category.image.value_or(QString())},
                    {"parent", QString()}};
  return vegan;
}

QVariantList KioskBrowse::itemMaps(const QList<MenuItem>& items) const {
  QVariantList out;
  out.reserve(items.size());
  for (const MenuItem& item : items) out.append(itemMap(item));
  return out;
}

QVariantList KioskBrowse::top() const {
  QVariantList out;
  for (const Category& c : top_) out.append(categoryMap(c));
  return out;
}

QVariantList KioskBrowse::homeTiles() const {
  QVariantList out;
  for (const Category& c : ks::homeCategories(top_, menuItems_)) {
    // The lowest price is for the present dine mode; a category without one gets a null fromPrice
    // rather than 0, which would read as free.
    const std::optional<double> from = ks::cheapestIn(c, menuItems_, eatIn_);
    out.append(QVariantMap{{"category", categoryMap(c)}, {"fromPrice", from ? QVariant(*from) : QVariant()}});
  }
  return out;
}

QVariantList KioskBrowse::links() const {
  QVariantList out;
  for (const ks::Link& link : ks::buildYourOwn(ks::homeCategories(top_, menuItems_), menuItems_)) {
    // The tile's own label wins; without one the link carries the category's name.
    const QString label = link.category.tileLabel.isEmpty() ? link.category.name : link.category.tileLabel;
    out.append(QVariantMap{{"category", categoryMap(link.category)}, {"item", itemMap(link.item)}, {"label", label}});
  }
  return out;
}

QVariant KioskBrowse::category(const QString& id) const {
  for (const Category& c : shownCategories_)
    if (c.id == id) return categoryMap(c);
  return {};
}

QVariantMap KioskBrowse::page(const QString& id) const {
  const auto found = std::find_if(shownCategories_.begin(), shownCategories_.end(),
                                  [&](const Category& c) { return c.id == id; });
  // An empty id means home even if some category had an empty id, so clearing the selection is
  // enough to leave a page.
  if (id.isEmpty() || found == shownCategories_.end()) return {{"kind", "home"}};
  // Children decide the kind: a category with shown children answers with a row for each and no
  // "items" key, one without answers with its items and no "rows" key.
  const QList<Category> children = ks::childrenOf(shownCategories_, id);
  if (!children.isEmpty()) {
    QVariantList rows;
    for (const Category& child : children) {
      rows.append(QVariantMap{{"category", categoryMap(child)},
                              {"count", ks::itemsIn(child.id, menuItems_)},
                              {"picture", ks::firstPictureIn(child.id, menuItems_).value_or(QString())}});
    }
    return {{"kind", "subcategory"}, {"category", categoryMap(*found)}, {"rows", rows}};
  }
  return {{"kind", "category"},
          {"category", categoryMap(*found)},
          {"items", itemMaps(ks::pageItems(*found, shownCategories_, menuItems_, avoid_))}};
}

QVariantList KioskBrowse::childrenOf(const QString& id) const {
  QVariantList out;
  for (const Category& c : ks::childrenOf(shownCategories_, id)) out.append(categoryMap(c));
  return out;
}

QString KioskBrowse::thumbFor(const QString& id) const {
  for (const Category& c : shownCategories_)
    if (c.id == id) return ks::thumbFor(c, shownCategories_, menuItems_).value_or(QString());
  return {};
}

bool KioskBrowse::railOpen(const QStringList& opened, const QString& id, const QString& selected) const {
  // The rule wants a set, so repeats and order in the opened list make no difference.
  return ks::railOpen(QSet<QString>(opened.begin(), opened.end()), id, shownCategories_, selected);
}

QVariantList KioskBrowse::hits(const QString& query) const {
  QVariantList out;
  for (const ks::Hit& hit : ks::searchHits(top_, menuItems_, query, avoid_))
    out.append(QVariantMap{{"category", categoryMap(hit.category)}, {"items", itemMaps(hit.items)}});
  return out;
}

QVariantMap KioskBrowse::hint(int tick, const QString& language) const {
  // The hint's item is an index into this very list, so the name below must be read from it and
  // not from menuItems_, where the same index may be another item. A negative index means the hint
  // names no item.
  const QList<MenuItem> suggestions = ks::suggestable(menuItems_, avoid_);
  const ks::Hint h = ks::hintFor(tick, suggestions, top_);
  QString name;
  if (h.item >= 0) {
    const MenuItem& item = suggestions[h.item];
    name = tavrin::localised(item.name, item.translations, language);
  }
  return {{"key", h.key}, {"item", name}};
}

// Parses the given map afresh instead of looking its id up, so a card can also be drawn for an
// item that is not in the present menu.
QVariantMap KioskBrowse::card(const QVariant& value) const {
  MenuItem item;
  try {
    item = MenuItem::fromJson(toJson(value));
  } catch (const std::exception&) {
    // The same keys as the full answer with neutral values, so that a card's bindings find each of
    // them. A key added below belongs here too.
    return {{"price", 0.0}, {"wasPrice", QVariant()}, {"badge", 0}, {"energy", QString()}, {"allergens", QStringList()},
            {"icons", QStringList()}, {"flagged", false}, {"tap", "page"}, {"takeawayOnly", false},
            {"image", QString()}};
  }
  // The avoided allergens found in this item; icons follows in the same order, so index i of one
  // matches index i of the other. An item is flagged exactly when this list is not empty.
  const QStringList present = allergensPresent(avoid_, item.ingredients, item.allergenNames);
  QStringList icons;
  for (const QString& name : present) icons.append(allergenIcon(name));
  const std::int64_t badge = ks::badgePercent(item, eatIn_);
  return {{"price", ks::cardPrice(item, eatIn_)},
          {"wasPrice", badge > 0 && item.wasPrice ? QVariant(*item.wasPrice) : QVariant()},
          {"badge", static_cast<int>(badge)},
          {"energy", ks::energyLine(item)},
          {"allergens", present},
          {"icons", icons},
          {"flagged", !present.isEmpty()},
          {"tap", ks::tileTap(item, !present.isEmpty()) == ks::TileTap::add ? "add" : "page"},
          {"takeawayOnly", item.takeawayOnly},
          {"image", item.image.value_or(QString())}};
}

QString KioskBrowse::localised(const QVariant& value, const QString& language, const QString& field) const {
  const QVariantMap map = plain(value).toMap();
  const QString stored = field == QLatin1String("description") ? text(map, "description") : text(map, "name");
  const QVariant translations = map.value(QStringLiteral("translations"));
  // Without translations there is nothing to look up, so the JSON conversion is skipped.
  if (!translations.isValid() || translations.isNull()) return stored;
  return tavrin::localised(stored, toJson(translations), language, field.toStdString());
}

QStringList KioskBrowse::tabKeys(const QVariant& spec) const {
  try {
    return ks::specTabKeys(MenuSpec::fromJson(toJson(spec)));
  } catch (const std::exception&) {
    return {};
  }
}

// A spec that cannot be read stays empty and gives the same three keys: no rows, not calculated,
// an empty note.
QVariantMap KioskBrowse::nutrition(const QVariant& value) const {
  std::optional<MenuSpec> spec;
  try {
    spec = MenuSpec::fromJson(toJson(value));
  } catch (const std::exception&) {
  }
  QVariantList rows;
  if (spec) {
    for (const ks::NutritionRow& row : ks::nutritionRows(spec->nutrition))
      rows.append(QVariantMap{{"label", row.label}, {"value", row.value}, {"sub", row.sub}});
  }
  return {{"rows", rows},
          {"calculated", spec && spec->nutritionSource.value_or(QString()) == QLatin1String("calculated")},
          {"note", spec ? spec->nutritionNote.value_or(QString()) : QString()}};
}

QColor KioskBrowse::tileGround(const QString& tileColour) const {
  const std::optional<std::uint32_t> colour = ks::tileColour(tileColour);
  // fromRgba keeps the alpha byte, so both colours must carry it: 0xFF102030 is opaque, 0x00102030
  // would be invisible.
  return QColor::fromRgba(colour ? *colour : palette::kioskCream);
}

bool KioskBrowse::tileDark(const QColor& ground) const { return ks::tileIsDark(ground.rgba()); }

}  // namespace tavrin
