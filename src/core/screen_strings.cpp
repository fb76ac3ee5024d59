/*
 * Looks up the texts of the screens by key and language and formats the values put into them. The
 * compiled rows are turned once into a `Table`, shared by all `Strings` objects: a hash from key
 * to row number and one list of texts per language, so a lookup is a hash search followed by two
 * indexings. A `Strings` object holds little more than its language's position in that table.
 * `fill`, `price` and `priceWhole` build on this and pass what they insert through `digits`, which
 * changes the numerals for Arabic.
 */
#include "core/screen_strings.h"

#include "core/format.h"
#include "core/json.h"
#include "core/screen_strings_table.h"

#include <QHash>

#include <array>
#include <cmath>

namespace tavrin {

namespace {

// A flag's regional indicator symbols run from U+1F1E6 (A) to U+1F1FF (Z).
constexpr char32_t kRegionalA = 0x1F1E6;
constexpr char32_t kRegionalZ = 0x1F1FF;
// The distance from a regional indicator to its capital letter: 0x1F1E6 is 127462, and 127462 -
// 127397 is 65, "A".
constexpr char32_t kRegionalToLetter = 127397;

struct Table {
  QHash<QString, int> index;  // key -> row
  QList<QString> keys;
  std::array<QList<QString>, strings_table::kLanguageCount> texts;  // a null QString where a language lacks a key
  QList<Language> languages;
};

// The order of the languages here must match the order of the `text` columns in the rows, because
// `languageIndex` gives the index into `texts`. English must stay first: index 0 is the fallback
// in the constructor and in `call`.
Table buildTable() {
  Table t;
  t.languages = {
      {QStringLiteral("en"), QString::fromUtf8("🇬🇧"), QStringLiteral("English")},
      {QStringLiteral("ar"), QString::fromUtf8("🇸🇦"), QString::fromUtf8("العربية")},
      {QStringLiteral("de"), QString::fromUtf8("🇩🇪"), QStringLiteral("Deutsch")},
      {QStringLiteral("fr"), QString::fromUtf8("🇫🇷"), QString::fromUtf8("Français")},
      {QStringLiteral("es"), QString::fromUtf8("🇪🇸"), QString::fromUtf8("Español")},
      {QStringLiteral("tr"), QString::fromUtf8("🇹🇷"), QString::fromUtf8("Türkçe")},
  };
  const auto* rows = strings_table::rows();
  const auto count = static_cast<int>(strings_table::rowCount());
  t.index.reserve(count);
  t.keys.reserve(count);
  for (auto& list : t.texts) list.reserve(count);
  for (int i = 0; i < count; ++i) {
    const auto key = QString::fromUtf8(rows[i].key);
    t.index.insert(key, i);
    t.keys.append(key);
    for (std::size_t lang = 0; lang < strings_table::kLanguageCount; ++lang) {
      const char* text = rows[i].text[lang];
      // Each list gets an entry for every row, even without a text, so that one row number fits
      // all languages. Null means missing, while an empty text in the table stays a real, empty
      // translation.
      t.texts[lang].append(text ? QString::fromUtf8(text) : QString());
    }
  }
  return t;
}

const Table& table() {
  // Built on the first call and never changed after, so references and pointers into it stay valid
  // for the rest of the run.
  static const Table t = buildTable();
  return t;
}

int languageIndex(const QString& code) {
  const auto& languages = table().languages;
  for (int i = 0; i < languages.size(); ++i) {
    if (languages[i].code == code) return i;
  }
  return -1;
}

const Language* findLanguage(const QString& code) {
  const int i = languageIndex(code);
  return i < 0 ? nullptr : &table().languages[i];
}

}  // namespace

// An unknown code gives -1, which `std::max` raises to 0, English; `code_` still keeps the code
// that was asked for.
Strings::Strings(const QString& languageCode) : code_(languageCode) {
  language_ = std::max(0, languageIndex(code_));
}

// Only the language counts, not the territory: a German locale of Austria gives "de".
Strings Strings::forLocale(const QLocale& locale) {
  return Strings(QLocale::languageToCode(locale.language()));
}

// Tries the object's own language, then English, and at last returns the key itself, so a gap in
// the table shows up on the screen as the key.
QString Strings::call(const QString& key) const {
  const auto& t = table();
  const auto it = t.index.constFind(key);
  if (it == t.index.cend()) return key;
  const QString& own = t.texts[language_][*it];
  if (!own.isNull()) return own;
  const QString& english = t.texts[0][*it];
  return english.isNull() ? key : english;
}

// Values go in one after another, every occurrence at once: "{n} of {m}" with n = 2 and m = 5
// becomes "2 of 5". A text inserted early is searched again for the placeholders that follow.
// Names that do not occur are passed over before their value is formatted.
QString Strings::fill(const QString& key, const FillValues& values) const {
  QString text = call(key);
  QString placeholder;
  for (const auto& [name, value] : values) {
    placeholder.clear();
    placeholder.reserve(name.size() + 2);
    placeholder.append(QLatin1Char('{')).append(name).append(QLatin1Char('}'));
    if (!text.contains(placeholder)) continue;
    text.replace(placeholder, num(value));
  }
  return text;
}

// Text that does not depend on the language; `num` adds the language's digits. Floating-point
// values are handled apart because NaN and the infinities have to be caught before the JSON
// writer, which has no numbers for them.
QString Strings::textOf(const QVariant& value) {
  if (!value.isValid() || value.isNull()) return {};
  switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float: {
      const double d = value.toDouble();
      if (std::isnan(d)) return QStringLiteral("NaN");
      if (std::isinf(d)) return d > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
      // Shortest form that reads back the same, with at least one decimal: 4.5, 3.0.
      return jr::textOf(Json(d));
    }
    case QMetaType::Bool: return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QMetaType::QString: return value.toString();
    default: return value.toString();
  }
}

QString Strings::digits(QString text) const { return isArabic() ? format::arabicDigits(text) : text; }

QString Strings::num(const QVariant& value) const { return digits(textOf(value)); }

QString Strings::price(const QString& currency, double amount) const {
  return digits(format::money(amount, currency));
}

QString Strings::priceWhole(const QString& currency, qint64 amount) const {
  return digits(format::money(amount, currency));
}

const QList<Language>& Strings::languages() { return table().languages; }

QList<QLocale> Strings::supported() {
  QList<QLocale> locales;
  for (const auto& language : languages()) locales.append(QLocale(language.code));
  return locales;
}

QString Strings::languageName(const QString& code) {
  const Language* language = findLanguage(code);
  return language ? language->name : code;
}

QString Strings::languageFlag(const QString& code) {
  const Language* language = findLanguage(code);
  return language ? language->flag : QString();
}

// Turns the flag into its two letters, for places where the emoji is not wanted: the German flag
// is U+1F1E9 U+1F1EA, which gives "DE". An unknown code has no flag and gives an empty mark.
QString Strings::languageMark(const QString& code) {
  QString mark;
  // The symbols lie outside the 16-bit range and take two QChars each, so the flag is walked by
  // whole code points.
  for (char32_t cp : languageFlag(code).toUcs4()) {
    if (cp >= kRegionalA && cp <= kRegionalZ) mark.append(QChar(static_cast<char16_t>(cp - kRegionalToLetter)));
  }
  return mark;
}

const QList<QString>& Strings::keys() { return table().keys; }

// Unlike `call`, falls back on nothing, which lets a caller tell a missing translation from one
// that is there.
std::optional<QString> Strings::entry(const QString& languageCode, const QString& key) {
  const int lang = languageIndex(languageCode);
  const auto& t = table();
  const auto it = t.index.constFind(key);
  // Both must be tested before the indexing below: `lang` may be -1 and `it` may be the end.
  if (lang < 0 || it == t.index.cend()) return std::nullopt;
  const QString& text = t.texts[lang][*it];
  if (text.isNull()) return std::nullopt;
  return text;
}

}  // namespace tavrin
