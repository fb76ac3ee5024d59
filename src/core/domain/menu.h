#pragma once
// The shop's menu and staff as the device API, the shop hub and the menu cache deliver them.
//
// Records are built once from decoded JSON maps and never change afterwards. Readers are lenient about absent keys
// (every field has a default) and strict about the kind of a present value: where a field "must be" of a kind, a
// present non-null value of another kind throws JsonError and no record is built; the caller decides what to do.

#include "core/domain/json.h"

#include <QHash>
#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <string_view>

namespace tavrin {

// A translations map: language code to a map of translated fields. None when the JSON had none.
using Translations = std::optional<Json>;

// The channel readers. `channelsOf`: a list's elements as text, empty ones dropped; anything else is empty.
// `ordersOf`: a map's number entries, truncated toward zero; other entries dropped; anything else is empty.
QStringList channelsOf(const Json& value);
QHash<QString, std::int64_t> ordersOf(const Json& value);

// The translated `field` of `translations` for the locale's language when it is a text that is not blank;
// `text` otherwise.
QString localised(const QString& text, const Translations& translations, const QLocale& locale,
                  std::string_view field = "name");
QString localised(const QString& text, const Translations& translations, const QString& languageCode,
                  std::string_view field = "name");

// The saving against an earlier price in whole percent, halves away from zero; 0 when there is no real saving.
std::int64_t offPercent(std::optional<double> wasPrice, double price);

// Nutrition and recipe details of an item.
struct MenuSpec {
  std::optional<QString> overview;
  std::optional<QString> ingredientsText;
  // Only the number entries of the JSON map, each kept as it came (whole or real).
  Json nutrition = Json::object();
  std::optional<QString> nutritionSource;
  std::optional<QString> nutritionNote;

  // None when the value is not a map or the spec is empty.
  static std::optional<MenuSpec> fromJson(const Json& value);
  bool isEmpty() const;
  std::optional<double> kj() const;
  std::optional<double> kcal() const;
};

struct OptionValue {
  QString value;
  double price = 0;
  double takeawayPrice = 0;
  std::optional<QString> icon;
  std::optional<QString> image;
  std::optional<QString> baseImage;
  Translations translations;
  bool available = true;
  bool offered = true;

  static OptionValue fromJson(const Json& m);
  QString label(const QLocale& locale) const;
};

struct OptionGroup {
  QString name;
  QString displayType = QStringLiteral("checkbox");
  bool required = false;
  QList<OptionValue> values;
  std::int64_t minChoices = 0;
  std::int64_t maxChoices = 0;  // 0: no limit
  std::int64_t freeChoices = 0;
  double extraPrice = 0;
  bool defaultAll = false;
  QString noneLabel = QStringLiteral("None");
  QString defaultValue;
  Translations translations;
  QString role;
  bool allowsMany = false;

  // Whether an element of an item's "options" list is an option entry: a map with a non-null "name" (a group
  // written inline) or with an "optionId" that is itself a map (a shared group sent whole).
  static bool isOptionEntry(const Json& entry);
  // One option group of an item from one option entry. The group's name, display type and values come from the
  // group itself; "required" from the entry only; every other field from the entry first, then the group.
  static OptionGroup fromItemOption(const Json& entry);

  bool single() const;
  bool isMeal() const;
  bool isMealDrink() const;
  bool isSize() const;
  bool isSidePot() const;
  // Every group is asked except the meal drink, which is asked only when the meal was taken.
  bool askable(bool mealTaken) const;
  QString heading(const QLocale& locale) const;
};

struct MenuItem {
  QString id;
  QString name;
  Translations translations;
  std::optional<QString> description;
  double price = 0;
  double takeawayPrice = 0;
  std::optional<double> wasPrice;
  bool mealFeatured = false;
  bool bestseller = false;
  QString categoryId;
  std::optional<QString> image;
  std::optional<QString> imageThumb;
  std::optional<std::int64_t> calories;
  bool isFeatured = false;
  bool homeTile = false;
  QStringList labels;
  bool vegan = false;
  QList<OptionGroup> options;
  QStringList ingredients;
  QStringList allergenNames;
  QString station;
  bool takeawayOnly = false;
  QString notePosition = QStringLiteral("bottom");
  QStringList hiddenChannels;
  QHash<QString, std::int64_t> channelOrders;
  std::int64_t sortOrder = 0;
  std::optional<QString> imageBg;
  std::optional<MenuSpec> spec;

  static MenuItem fromJson(const Json& m);
  // A made-up item (quick sale, custom item).
  static MenuItem custom(const QString& name, const QString& station, double price);

  std::int64_t orderOn(const QString& channel) const;
  bool hiddenOn(const QString& channel) const;
  std::optional<double> kcal() const;
  std::optional<QString> thumb() const;
  // The picture background "#RRGGBB" as opaque ARGB; none unless it is six hexadecimal digits.
  std::optional<std::uint32_t> imageBgColour() const;
  bool hasOptions() const { return !options.isEmpty(); }
  bool hasRequiredOptions() const;
  bool hasMealQuestion() const;
};

struct Category {
  QString id;
  QString name;
  Translations translations;
  std::optional<QString> description;
  std::int64_t sortOrder = 0;
  QString station;
  QString group;
  QString posSlot;
  std::int64_t posOrder = 0;
  QString parent;
  bool crossSell = false;
  bool askOptions = false;
  bool mealDrinks = false;
  QStringList hiddenChannels;
  QHash<QString, std::int64_t> channelOrders;
  std::optional<QString> image;
  bool kioskHome = false;
  QString tileLabel;
  QString tileColour;
  QString tileImage;
  QString gathers;  // a label whose items this category's page also shows
  QString tileItemId;

  static Category fromJson(const Json& m);
  std::int64_t orderOn(const QString& channel) const;
  bool hiddenOn(const QString& channel) const;
};

struct StaffMember {
  QString id;
  QString name;
  QString role;
  std::optional<QString> pinHash;

  static StaffMember fromJson(const Json& m);
};

}  // namespace tavrin
