/*
 * Turns decoded JSON maps into menu items, option groups, categories, nutrition specs and staff
 * members, and answers questions about the finished records. A record reader first insists on a
 * map (a spec gives none instead), then takes its fields one by one through small helpers that
 * decide how strict to be. Nested records are read on the way down, from item to option group to
 * option value, so a wrong kind deep inside a value fails the whole item. The channel readers are
 * the lenient exception: they drop what they cannot use. Items and categories share one rule for
 * their place and visibility on a channel.
 */
#include "core/domain/menu.h"

#include <cmath>

namespace tavrin {

namespace {

// A value that must be text when present: absent or null gives none, another kind fails the record.
std::optional<QString> _text(const Json& obj, std::string_view key) { return jr::strictText(obj, {key}); }

// The fallback stands in only for an absent or null value. A present empty text is kept as it is,
// so an empty "displayType" does not turn into "checkbox".
QString _textOr(const Json& obj, std::string_view key, const QString& fallback = {}) {
  auto t = _text(obj, key);
  return t ? *t : fallback;
}

// Must be text; the empty text counts as none.
std::optional<QString> _nonEmptyText(const Json& obj, std::string_view key) {
  // Used for icons and images, so that callers can test for a picture by presence alone.
  auto t = _text(obj, key);
  if (t && t->isEmpty()) return std::nullopt;
  return t;
}

// A text of spaces comes back present but empty, not as none; MenuSpec::isEmpty therefore has to
// look at the content as well as the presence.
std::optional<QString> _trimmedText(const Json& obj, std::string_view key) {
  auto t = _text(obj, key);
  if (t) return t->trimmed();
  return t;
}

// Must be a map when present; a copy of it, or none.
Translations _translations(const Json& obj, std::string_view key) {
  const Json* m = jr::map(obj, {key});
  if (!m) return std::nullopt;
  return *m;
}

bool _flag(const Json& obj, std::string_view key) { return jr::boolean(obj, {key}).value_or(false); }

// A list's elements as text, each passed through `shape`; elements that come out empty are dropped.
template <typename Shape>
QStringList _textList(const Json& obj, std::string_view key, Shape shape) {
  QStringList out;
  const Json* l = jr::list(obj, {key});
  if (!l) return out;
  for (const auto& e : *l) {
    // Shaping comes before the emptiness test, so an entry of spaces is dropped when the shape
    // trims (labels, ingredients) and kept when it returns the text unchanged (allergen names).
    QString t = shape(jr::textOf(e));
    if (!t.isEmpty()) out.append(t);
  }
  return out;
}

// One null value that lives as long as the program, so that _valueOf can hand out a reference even
// when the key is absent.
const Json& _nullJson() {
  static const Json n;
  return n;
}

// Lets channelsOf, ordersOf and MenuSpec::fromJson treat an absent key as a null value, which each
// of them turns into an empty result. The reference may point into `obj`, so it must not outlive
// it.
const Json& _valueOf(const Json& obj, std::string_view key) {
  const Json* v = jr::field(obj, key);
  return v ? *v : _nullJson();
}

void _requireMap(const Json& m, const char* what) {
  if (!m.is_object()) throw JsonError(std::string(what) + " is not a map");
}

// Reads one to eight hexadecimal digits in either case; eight is the most that fits 32 bits. `out`
// is written only on success, so a caller's value survives a failed read.
bool _hexDigits(const QString& s, std::uint32_t& out) {
  if (s.isEmpty() || s.size() > 8) return false;
  std::uint32_t v = 0;
  for (QChar c : s) {
    int d;
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) d = c.unicode() - '0';
    else if (c >= QLatin1Char('a') && c <= QLatin1Char('f')) d = c.unicode() - 'a' + 10;
    else if (c >= QLatin1Char('A') && c <= QLatin1Char('F')) d = c.unicode() - 'A' + 10;
    else return false;
    // Each digit shifts the earlier ones up by four bits: "1f" gives 1, then 16 + 15 = 31.
    v = (v << 4) | static_cast<std::uint32_t>(d);
  }
  out = v;
  return true;
}

// The place of an item or a category on one channel (till, kiosk, ...): its own order there, else its sort order.
template <typename T>
std::int64_t _orderOn(const T& entry, const QString& channel) {
  // The empty channel means no channel in particular. With a sort order of 5 and a channel order
  // of 2 for "kiosk", the result is 2 on "kiosk" and 5 on "till".
  if (channel.isEmpty()) return entry.sortOrder;
  return entry.channelOrders.value(channel, entry.sortOrder);
}

// Channel names must match exactly, letter case included, and the empty channel hides nothing.
template <typename T>
bool _hiddenOn(const T& entry, const QString& channel) {
  return !channel.isEmpty() && entry.hiddenChannels.contains(channel, Qt::CaseSensitive);
}

}  // namespace

// ---- shared rules ----

QStringList channelsOf(const Json& value) {
  QStringList out;
  // Another kind gives an empty list instead of an error, so a malformed channel list hides the
  // entry nowhere and the record is still built.
  if (!value.is_array()) return out;
  for (const auto& e : value) {
    QString t = jr::textOf(e);
    if (!t.isEmpty()) out.append(t);
  }
  return out;
}

QHash<QString, std::int64_t> ordersOf(const Json& value) {
  QHash<QString, std::int64_t> out;
  if (!value.is_object()) return out;
  for (auto it = value.begin(); it != value.end(); ++it) {
    if (!it->is_number()) continue;
    std::int64_t n;
    // An unsigned number also answers true to is_number_integer, so it has to be tested first. It
    // goes through double to the same clamp as the real numbers, because its upper half does not
    // fit a signed 64-bit integer.
    if (it->is_number_unsigned()) n = jr::clampToInt64(static_cast<double>(it->get<std::uint64_t>()));
    else if (it->is_number_integer()) n = it->get<std::int64_t>();
    else n = jr::clampToInt64(it->get<double>());
    out.insert(jr::qs(it.key()), n);
  }
  return out;
}

// Each step down (the map, the language, the field, a text that is not blank) falls back to `text`
// when it fails, so a half-translated menu still shows a name. The blank test trims, but the
// translation is returned untrimmed.
QString localised(const QString& text, const Translations& translations, const QString& languageCode,
                  std::string_view field) {
  if (!translations || !translations->is_object()) return text;
  auto lang = translations->find(jr::ss(languageCode));
  if (lang == translations->end() || !lang->is_object()) return text;
  auto f = lang->find(field);
  if (f == lang->end() || !f->is_string()) return text;
  QString t = jr::qs(f->get_ref<const std::string&>());
  return t.trimmed().isEmpty() ? text : t;
}

QString localised(const QString& text, const Translations& translations, const QLocale& locale,
                  std::string_view field) {
  // Only the language part of the locale counts: British and American English both look up "en".
  return localised(text, translations, QLocale::languageToCode(locale.language()), field);
}

std::int64_t offPercent(std::optional<double> wasPrice, double price) {
  // The comparisons are negated so that a NaN price also gives 0. The test against zero guards the
  // division below, which a negative price could otherwise reach with an earlier price of zero.
  if (!wasPrice || !(*wasPrice > price) || !(*wasPrice > 0)) return 0;
  // From 8.00 down to 6.00 is 1 - 0.75 = 0.25, so 25. A tiny saving can still round to 0: from
  // 10.00 to 9.96 is 0.4 percent.
  return jr::clampToInt64(std::round((1.0 - price / *wasPrice) * 100.0));
}

// ---- MenuSpec ----

std::optional<MenuSpec> MenuSpec::fromJson(const Json& value) {
  if (!value.is_object()) return std::nullopt;
  MenuSpec s;
  s.overview = _trimmedText(value, "overview");
  s.ingredientsText = _trimmedText(value, "ingredientsText");
  if (const Json* n = jr::field(value, "nutrition"); n && n->is_object()) {
    for (auto it = n->begin(); it != n->end(); ++it)
      if (it->is_number()) s.nutrition[it.key()] = *it;
  }
  s.nutritionSource = _text(value, "nutritionSource");
  s.nutritionNote = _trimmedText(value, "nutritionNote");
  // A nutrition source or note does not keep a spec alive on its own: without an overview,
  // ingredients or a nutrition number the result is none.
  if (s.isEmpty()) return std::nullopt;
  return s;
}

bool MenuSpec::isEmpty() const {
  auto blank = [](const std::optional<QString>& t) { return !t || t->trimmed().isEmpty(); };
  return blank(overview) && blank(ingredientsText) && nutrition.empty();
}

namespace {
// The kind is checked again because `nutrition` is a public member that can be filled without
// fromJson. Whole and real numbers both come back as double.
std::optional<double> _nutrient(const Json& nutrition, const char* key) {
  auto it = nutrition.find(key);
  if (it == nutrition.end() || !it->is_number()) return std::nullopt;
  return it->get<double>();
}
}  // namespace

std::optional<double> MenuSpec::kj() const { return _nutrient(nutrition, "kj"); }
std::optional<double> MenuSpec::kcal() const { return _nutrient(nutrition, "kcal"); }

// ---- OptionValue ----

OptionValue OptionValue::fromJson(const Json& m) {
  _requireMap(m, "option value");
  OptionValue v;
  v.value = _textOr(m, "value");
  v.price = jr::numberOr(m, {"price"}, 0);
  // Read after the eat-in price, which is its default: a value priced 1.20 with no take-away price
  // costs 1.20 both ways.
  v.takeawayPrice = jr::numberOr(m, {"takeawayPrice"}, v.price);
  v.icon = _nonEmptyText(m, "icon");
  v.image = _nonEmptyText(m, "image");
  v.baseImage = _nonEmptyText(m, "baseImage");
  v.translations = _translations(m, "translations");
  v.available = jr::unlessFalse(m, {"available"});
  v.offered = jr::unlessFalse(m, {"offered"});
  return v;
}

// Option values keep their translation under "value", not under the default "name" that groups
// use.
QString OptionValue::label(const QLocale& locale) const { return localised(value, translations, locale, "value"); }

// ---- OptionGroup ----

bool OptionGroup::isOptionEntry(const Json& entry) {
  if (!entry.is_object()) return false;
  if (jr::field(entry, "name")) return true;
  const Json* id = jr::field(entry, "optionId");
  return id && id->is_object();
}

// Settles first where the group itself lives: in the entry when that has a name, else in the map
// under "optionId". With neither, an empty map stands in and the result is a nameless group with
// default settings.
OptionGroup OptionGroup::fromItemOption(const Json& entry) {
  _requireMap(entry, "option entry");
  const Json* source = &entry;
  if (!jr::field(entry, "name")) {
    const Json* id = jr::field(entry, "optionId");
    static const Json empty = Json::object();
    source = (id && id->is_object()) ? id : &empty;
  }
  // The entry's own value when present, else the group's.
  auto from = [&](std::string_view key) -> const Json& { return jr::field(entry, key) ? entry : *source; };

  OptionGroup g;
  // Taken from the group itself, so an entry that refers to a shared group cannot rename it or
  // change its values.
  g.name = _textOr(*source, "name");
  g.displayType = _textOr(*source, "displayType", QStringLiteral("checkbox"));
  if (const Json* vals = jr::list(*source, {"values"})) {
    for (const auto& v : *vals) g.values.append(OptionValue::fromJson(v));
  }
  g.required = _flag(entry, "required");
  // The choice is made key by key. An entry with only "maxChoices" 2, over a shared group with
  // "minChoices" 1 and "maxChoices" 5, gives a minimum of 1 and a maximum of 2.
  g.minChoices = jr::integerOr(from("minChoices"), {"minChoices"}, 0);
  g.maxChoices = jr::integerOr(from("maxChoices"), {"maxChoices"}, 0);
  g.freeChoices = jr::integerOr(from("freeChoices"), {"freeChoices"}, 0);
  g.extraPrice = jr::numberOr(from("extraPrice"), {"extraPrice"}, 0);
  g.defaultAll = jr::trueOnly(from("defaultAll"), {"defaultAll"});
  g.allowsMany = jr::trueOnly(from("allowsMany"), {"allowsMany"});
  g.noneLabel = jr::textOr(from("noneLabel"), {"noneLabel"}, QStringLiteral("None"));
  g.defaultValue = jr::textOr(from("defaultValue"), {"defaultValue"});
  g.translations = _translations(from("translations"), "translations");
  g.role = jr::textOr(from("role"), {"role"});
  return g;
}

// The match is exact, so "Radio" with a capital does not count as single choice.
bool OptionGroup::single() const {
  return displayType == QLatin1String("radio") || displayType == QLatin1String("select");
}

// A role decides outright and the name is looked at only when there is none: "Make it a meal?" is
// a meal question without a role, but not with the role "size".
bool OptionGroup::isMeal() const {
  if (role == QLatin1String("meal")) return true;
  return role.isEmpty() && name.contains(QLatin1String("make it a meal"), Qt::CaseInsensitive);
}

// There is no fallback on the name here: a group without the role is not a meal drink, and so is
// always asked.
bool OptionGroup::isMealDrink() const { return role == QLatin1String("mealDrink"); }

bool OptionGroup::isSize() const {
  if (role == QLatin1String("size")) return true;
  if (!role.isEmpty()) return false;
  // Without a role, one value has to hold both words, as "Extra Doner Meat" does; "Extra cheese"
  // beside "Doner" does not make a size group.
  for (const auto& v : values) {
    if (v.value.contains(QLatin1String("extra"), Qt::CaseInsensitive) &&
        v.value.contains(QLatin1String("doner"), Qt::CaseInsensitive))
      return true;
  }
  return false;
}

bool OptionGroup::isSidePot() const {
  if (role == QLatin1String("sidePot")) return true;
  return role.isEmpty() && name.contains(QLatin1String("sauce pot"), Qt::CaseInsensitive);
}

bool OptionGroup::askable(bool mealTaken) const { return !isMealDrink() || mealTaken; }

QString OptionGroup::heading(const QLocale& locale) const { return localised(name, translations, locale); }

// ---- MenuItem ----

MenuItem MenuItem::fromJson(const Json& m) {
  _requireMap(m, "menu item");
  MenuItem it;
  it.id = _textOr(m, "_id");
  it.name = _textOr(m, "name");
  it.translations = _translations(m, "translations");
  it.description = _text(m, "description");
  it.price = jr::numberOr(m, {"price"}, 0);
  it.takeawayPrice = jr::numberOr(m, {"takeawayPrice"}, it.price);
  it.wasPrice = jr::number(m, {"wasPrice"});
  it.mealFeatured = jr::trueOnly(m, {"mealFeatured"});
  it.bestseller = jr::trueOnly(m, {"bestseller"});
  // The category may come as a whole map, whose "_id" is taken, or as the bare id, which must then
  // be text.
  if (const Json* c = jr::field(m, "categoryId"); c && c->is_object()) {
    it.categoryId = _textOr(*c, "_id");
  } else {
    it.categoryId = _textOr(m, "categoryId");
  }
  it.image = _text(m, "image");
  it.imageThumb = _text(m, "imageThumb");
  it.calories = jr::integer(m, {"calories"});
  it.isFeatured = _flag(m, "isFeatured");
  it.homeTile = jr::trueOnly(m, {"homeTile"});
  // Shaped the same way as Category::gathers, because itemsOnPage compares the two exactly.
  it.labels = _textList(m, "labels", [](const QString& t) { return t.trimmed().toLower(); });
  it.vegan = _flag(m, "vegan");
  // Checked like "vegan" but not kept.
  for (auto key : {"vegetarian", "glutenFree", "spicy"}) (void)jr::boolean(m, {key});
  // Entries that are no option entry are skipped, so a position in `options` can differ from the
  // position in the JSON list. The indexes of an OptionSelection refer to this filtered list.
  if (const Json* opts = jr::list(m, {"options"})) {
    for (const auto& e : *opts)
      if (OptionGroup::isOptionEntry(e)) it.options.append(OptionGroup::fromItemOption(e));
  }
  it.ingredients = _textList(m, "ingredients", [](const QString& t) { return t.trimmed(); });
  it.allergenNames = _textList(m, "allergenNames", [](const QString& t) { return t; });
  it.station = jr::textOr(m, {"station"});
  it.takeawayOnly = _flag(m, "takeawayOnly");
  it.notePosition = jr::textOr(m, {"notePosition"}, QStringLiteral("bottom"));
  it.hiddenChannels = channelsOf(_valueOf(m, "hiddenChannels"));
  it.channelOrders = ordersOf(_valueOf(m, "channelOrders"));
  it.sortOrder = jr::integerOr(m, {"sortOrder"}, 0);
  it.imageBg = _trimmedText(m, "imageBg");
  it.spec = MenuSpec::fromJson(_valueOf(m, "spec"));
  return it;
}

// Both prices are the same, and every made-up item carries the id "custom", so the id cannot tell
// two of them apart.
MenuItem MenuItem::custom(const QString& name, const QString& station, double price) {
  MenuItem it;
  it.id = QStringLiteral("custom");
  it.name = name;
  it.station = station;
  it.price = price;
  it.takeawayPrice = price;
  return it;
}

std::int64_t MenuItem::orderOn(const QString& channel) const { return _orderOn(*this, channel); }
bool MenuItem::hiddenOn(const QString& channel) const { return _hiddenOn(*this, channel); }

std::optional<double> MenuItem::kcal() const {
  // The spec's figure wins; a spec without one falls through to the plain calories field.
  if (spec) {
    if (auto k = spec->kcal()) return k;
  }
  if (calories) return static_cast<double>(*calories);
  return std::nullopt;
}

std::optional<QString> MenuItem::thumb() const {
  // An empty thumbnail counts as missing, so the full picture is used, which may itself be none.
  if (imageThumb && !imageThumb->isEmpty()) return imageThumb;
  return image;
}

// For "#ff8000" the hash is removed, the six digits give 0xFF8000, and the opaque alpha makes it
// 0xFFFF8000. The short form "#fff" gives none.
std::optional<std::uint32_t> MenuItem::imageBgColour() const {
  QString s = imageBg.value_or(QString());
  if (int hash = s.indexOf(QLatin1Char('#')); hash >= 0) s.remove(hash, 1);
  s = s.trimmed();
  std::uint32_t rgb = 0;
  if (s.size() != 6 || !_hexDigits(s, rgb)) return std::nullopt;
  return 0xFF000000u | rgb;
}

bool MenuItem::hasRequiredOptions() const {
  for (const auto& g : options)
    if (g.required) return true;
  return false;
}

bool MenuItem::hasMealQuestion() const {
  for (const auto& g : options)
    if (g.isMeal()) return true;
  return false;
}

// ---- Category ----

Category Category::fromJson(const Json& m) {
  _requireMap(m, "category");
  Category c;
  c.id = _textOr(m, "_id");
  c.name = _textOr(m, "name");
  c.translations = _translations(m, "translations");
  c.description = _text(m, "description");
  c.sortOrder = jr::integerOr(m, {"sortOrder"}, 0);
  c.station = jr::textOr(m, {"station"});
  // Lower-cased but not trimmed, unlike `gathers` below, so surrounding spaces still count.
  c.group = jr::textOr(m, {"group"}).toLower();
  c.posSlot = jr::textOr(m, {"posSlot"});
  c.posOrder = jr::integerOr(m, {"posOrder"}, 0);
  c.parent = jr::textOr(m, {"parent"});
  c.crossSell = jr::trueOnly(m, {"crossSell"});
  c.askOptions = jr::trueOnly(m, {"askOptions"});
  c.mealDrinks = jr::trueOnly(m, {"mealDrinks"});
  c.hiddenChannels = channelsOf(_valueOf(m, "hiddenChannels"));
  c.channelOrders = ordersOf(_valueOf(m, "channelOrders"));
  c.image = _nonEmptyText(m, "image");
  c.kioskHome = jr::trueOnly(m, {"kioskHome"});
  c.tileLabel = jr::textOr(m, {"tileLabel"}).trimmed();
  c.tileColour = jr::textOr(m, {"tileColour"}).trimmed();
  c.tileImage = jr::textOr(m, {"tileImage"}).trimmed();
  c.gathers = jr::textOr(m, {"gathers"}).trimmed().toLower();
  c.tileItemId = jr::textOr(m, {"tileItemId"}).trimmed();
  return c;
}

std::int64_t Category::orderOn(const QString& channel) const { return _orderOn(*this, channel); }
bool Category::hiddenOn(const QString& channel) const { return _hiddenOn(*this, channel); }

// ---- StaffMember ----

StaffMember StaffMember::fromJson(const Json& m) {
  _requireMap(m, "staff member");
  StaffMember s;
  s.id = jr::textOr(m, {"_id"});
  s.name = jr::textOr(m, {"name"});
  s.role = jr::textOr(m, {"role"});
  // Unlike the fields above, an absent hash stays none and does not become an empty text.
  s.pinHash = jr::text(m, {"pinHash"});
  return s;
}

}  // namespace tavrin
