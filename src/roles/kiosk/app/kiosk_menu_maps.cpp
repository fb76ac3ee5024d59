/*
 * Turns menu records into string-keyed maps for QML, and turns what QML hands back into C++
 * values. An item's map is built from the inside out: option values go into groups and groups into
 * the item, while JSON fields such as translations and nutrition pass through the recursive
 * `variantOf`. An optional field that is unset gets no key, whereas plain fields are written even
 * when empty or zero. On the way back, script values are unwrapped before their type is tested,
 * both for a list and for each of its entries. No state is kept between calls.
 */
#include "roles/kiosk/app/kiosk_menu_maps.h"

#include <QJSValue>

#include <cmath>

namespace tavrin::kiosk {

namespace {

// An absent text leaves its key out of the map, so a screen can tell "not given" from a text that
// is present but empty, which is still written.
void putText(QVariantMap& m, const char* key, const std::optional<QString>& text) {
  if (text) m.insert(QString::fromLatin1(key), *text);
}

// The optional may be empty or may hold a JSON null; both leave the key out. The order of the
// tests matters, because the second reads the value inside.
void putTranslations(QVariantMap& m, const Translations& translations) {
  if (translations && !translations->is_null()) m.insert(QStringLiteral("translations"), variantOf(*translations));
}

QVariantList textList(const QStringList& texts) {
  QVariantList out;
  out.reserve(texts.size());
  for (const QString& t : texts) out.push_back(t);
  return out;
}

QVariantMap orders(const QHash<QString, std::int64_t>& orders) {
  QVariantMap out;
  // On platforms where `std::int64_t` is `long` it is a different type from `qint64`; the cast
  // fixes the type the QVariant stores.
  for (auto it = orders.cbegin(); it != orders.cend(); ++it) out.insert(it.key(), qint64(it.value()));
  return out;
}

QVariantMap valueMap(const OptionValue& v) {
  QVariantMap m;
  m.insert(QStringLiteral("value"), v.value);
  m.insert(QStringLiteral("price"), v.price);
  m.insert(QStringLiteral("takeawayPrice"), v.takeawayPrice);
  putText(m, "icon", v.icon);
  putText(m, "image", v.image);
  putText(m, "baseImage", v.baseImage);
  putTranslations(m, v.translations);
  m.insert(QStringLiteral("available"), v.available);
  m.insert(QStringLiteral("offered"), v.offered);
  return m;
}

// A group written whole, inline (its own "name"), so that every field is read from the one map.
QVariantMap groupMap(const OptionGroup& g) {
  QVariantMap m;
  m.insert(QStringLiteral("name"), g.name);
  m.insert(QStringLiteral("displayType"), g.displayType);
  m.insert(QStringLiteral("required"), g.required);
  QVariantList values;
  values.reserve(g.values.size());
  for (const OptionValue& v : g.values) values.push_back(valueMap(v));
  m.insert(QStringLiteral("values"), values);
  m.insert(QStringLiteral("minChoices"), qint64(g.minChoices));
  m.insert(QStringLiteral("maxChoices"), qint64(g.maxChoices));
  m.insert(QStringLiteral("freeChoices"), qint64(g.freeChoices));
  m.insert(QStringLiteral("extraPrice"), g.extraPrice);
  m.insert(QStringLiteral("defaultAll"), g.defaultAll);
  m.insert(QStringLiteral("allowsMany"), g.allowsMany);
  m.insert(QStringLiteral("noneLabel"), g.noneLabel);
  m.insert(QStringLiteral("defaultValue"), g.defaultValue);
  putTranslations(m, g.translations);
  m.insert(QStringLiteral("role"), g.role);
  return m;
}

QVariantMap specMap(const MenuSpec& s) {
  QVariantMap m;
  putText(m, "overview", s.overview);
  putText(m, "ingredientsText", s.ingredientsText);
  // Written without a test, unlike the texts around it: a JSON null becomes a key that holds an
  // empty QVariant.
  m.insert(QStringLiteral("nutrition"), variantOf(s.nutrition));
  putText(m, "nutritionSource", s.nutritionSource);
  putText(m, "nutritionNote", s.nutritionNote);
  return m;
}

}  // namespace

// Calls itself for each member and element, so the calls go as deep as the JSON is nested.
QVariant variantOf(const Json& value) {
  switch (value.type()) {
    case Json::value_t::object: {
      QVariantMap m;
      // QVariantMap sorts by key, so the order of the JSON's members is not kept.
      for (auto it = value.begin(); it != value.end(); ++it) m.insert(QString::fromStdString(it.key()), variantOf(*it));
      return m;
    }
    case Json::value_t::array: {
      QVariantList l;
      l.reserve(int(value.size()));
      for (const Json& e : value) l.push_back(variantOf(e));
      return l;
    }
    case Json::value_t::string: return QString::fromStdString(value.get<std::string>());
    case Json::value_t::boolean: return value.get<bool>();
    case Json::value_t::number_integer: return qint64(value.get<std::int64_t>());
    // The JSON parser stores a whole number without a minus sign as unsigned, so a parsed 250
    // comes here and becomes the double 250.0, while -5 takes the case above and stays a `qint64`.
    // A double holds whole numbers exactly up to 2^53 and rounds beyond that.
    case Json::value_t::number_unsigned: return double(value.get<std::uint64_t>());
    case Json::value_t::number_float: return value.get<double>();
    // Null, binary and discarded values end here.
    default: return QVariant();
  }
}

QVariantMap itemMap(const MenuItem& item) {
  QVariantMap m;
  // `KioskFace::add` finds the item again by this key alone, so the two must keep the same
  // spelling.
  m.insert(QStringLiteral("_id"), item.id);
  m.insert(QStringLiteral("name"), item.name);
  putTranslations(m, item.translations);
  putText(m, "description", item.description);
  m.insert(QStringLiteral("price"), item.price);
  m.insert(QStringLiteral("takeawayPrice"), item.takeawayPrice);
  // Tests whether there is a value, not what it is: a former price of 0 would still be written.
  if (item.wasPrice) m.insert(QStringLiteral("wasPrice"), *item.wasPrice);
  m.insert(QStringLiteral("mealFeatured"), item.mealFeatured);
  m.insert(QStringLiteral("bestseller"), item.bestseller);
  m.insert(QStringLiteral("categoryId"), item.categoryId);
  putText(m, "image", item.image);
  putText(m, "imageThumb", item.imageThumb);
  if (item.calories) m.insert(QStringLiteral("calories"), qint64(*item.calories));
  m.insert(QStringLiteral("isFeatured"), item.isFeatured);
  m.insert(QStringLiteral("homeTile"), item.homeTile);
  m.insert(QStringLiteral("labels"), textList(item.labels));
  m.insert(QStringLiteral("vegan"), item.vegan);
  QVariantList options;
  options.reserve(item.options.size());
  for (const OptionGroup& g : item.options) options.push_back(groupMap(g));
  m.insert(QStringLiteral("options"), options);
  m.insert(QStringLiteral("ingredients"), textList(item.ingredients));
  m.insert(QStringLiteral("allergenNames"), textList(item.allergenNames));
  m.insert(QStringLiteral("station"), item.station);
  m.insert(QStringLiteral("takeawayOnly"), item.takeawayOnly);
  m.insert(QStringLiteral("notePosition"), item.notePosition);
  m.insert(QStringLiteral("hiddenChannels"), textList(item.hiddenChannels));
  m.insert(QStringLiteral("channelOrders"), orders(item.channelOrders));
  m.insert(QStringLiteral("sortOrder"), qint64(item.sortOrder));
  putText(m, "imageBg", item.imageBg);
  if (item.spec) m.insert(QStringLiteral("spec"), specMap(*item.spec));
  return m;
}

// The translations, description and image can be missing; the other keys are in every category's
// map, whatever their value.
QVariantMap categoryMap(const Category& c) {
  QVariantMap m;
  m.insert(QStringLiteral("_id"), c.id);
  m.insert(QStringLiteral("name"), c.name);
  putTranslations(m, c.translations);
  putText(m, "description", c.description);
  m.insert(QStringLiteral("sortOrder"), qint64(c.sortOrder));
  m.insert(QStringLiteral("station"), c.station);
  m.insert(QStringLiteral("group"), c.group);
  m.insert(QStringLiteral("posSlot"), c.posSlot);
  m.insert(QStringLiteral("posOrder"), qint64(c.posOrder));
  m.insert(QStringLiteral("parent"), c.parent);
  m.insert(QStringLiteral("crossSell"), c.crossSell);
  m.insert(QStringLiteral("askOptions"), c.askOptions);
  m.insert(QStringLiteral("mealDrinks"), c.mealDrinks);
  m.insert(QStringLiteral("hiddenChannels"), textList(c.hiddenChannels));
  m.insert(QStringLiteral("channelOrders"), orders(c.channelOrders));
  putText(m, "image", c.image);
  m.insert(QStringLiteral("kioskHome"), c.kioskHome);
  m.insert(QStringLiteral("tileLabel"), c.tileLabel);
  m.insert(QStringLiteral("tileColour"), c.tileColour);
  m.insert(QStringLiteral("tileImage"), c.tileImage);
  m.insert(QStringLiteral("gathers"), c.gathers);
  m.insert(QStringLiteral("tileItemId"), c.tileItemId);
  return m;
}

// Unwraps the outer value alone. Code that reads the entries of a list calls this again for each,
// as `chosenOptionsOf` does.
QVariant plainValue(const QVariant& value) {
  if (value.metaType() == QMetaType::fromType<QJSValue>()) return value.value<QJSValue>().toVariant();
  return value;
}

QList<SelectedOption> chosenOptionsOf(const QVariant& list) {
  QList<SelectedOption> out;
  const QVariant plain = plainValue(list);
  // An exact type test, not "can be converted": a missing value, a single text or a QStringList
  // gives no options.
  if (plain.metaType() != QMetaType::fromType<QVariantList>()) return out;
  for (const QVariant& entry : plain.toList()) {
    const QVariant e = plainValue(entry);
    if (e.metaType() != QMetaType::fromType<QVariantMap>()) continue;
    const QVariantMap m = e.toMap();
    SelectedOption o;
    o.optionName = m.value(QStringLiteral("optionName")).toString();
    if (o.optionName.isEmpty()) continue;
    o.value = m.value(QStringLiteral("value")).toString();
    bool isNumber = false;
    const double price = m.value(QStringLiteral("price")).toDouble(&isNumber);
    // Both tests are needed. A missing price or a text like "abc" fails the conversion; a script's
    // NaN is a double and converts, but is not finite. Either counts as 0, while the text "1.5"
    // gives 1.5.
    o.price = isNumber && std::isfinite(price) ? price : 0;
    o.none = m.value(QStringLiteral("none")).toBool();
    out.push_back(std::move(o));
  }
  return out;
}

// `KioskFace::setDineMode` reads these words back, so a change of spelling here must be made there
// too.
QString dineModeName(DineMode mode) {
  return mode == DineMode::eatIn ? QStringLiteral("eatIn") : QStringLiteral("takeaway");
}

}  // namespace tavrin::kiosk
