/*
 * Turns the static text rows into an indexed table on first use and answers every text, language
 * and flag lookup from it. A key is hashed to a bucket, the bucket gives a row, and the language's
 * position in the list picks the column, with column 0 as the fallback. The constructor resolves
 * that position, so later lookups work from an index and not from the code. Values for
 * placeholders and prices become plain text first and change digits last. The table is constant
 * once built, so the pointers and references handed out stay valid until static objects are
 * destroyed.
 */
#include "core/texts/screen_strings.h"

#include "core/domain/format.h"
#include "core/domain/json.h"
#include "core/texts/screen_strings_table.h"

#include <array>
#include <cmath>
#include <cstring>

namespace tavrin {

namespace {

// A flag's regional indicator symbols run from U+1F1E6 (A) to U+1F1FF (Z).
constexpr char32_t kRegionalA = 0x1F1E6;
constexpr char32_t kRegionalZ = 0x1F1FF;
// U+1F1E6 is 127462 and the letter A is 65, and this is the difference: U+1F1EC, 127468, becomes
// 71, the letter G.
constexpr char32_t kRegionalToLetter = 127397;

// Keys are found through an open-addressing table with a cheap hash: lookups run for every text on every screen.
constexpr std::size_t kBuckets = 1024;  // a power of two, well over twice the key count

// The build and the lookup must both hash through here, over the same UTF-16 units, or a stored
// key is not found again. The multiplication wraps modulo 2^32, which unsigned arithmetic allows.
std::uint32_t keyHash(QStringView key) {
  std::uint32_t h = 2166136261u;  // FNV-1a over the UTF-16 units
  for (QChar c : key) {
    h ^= c.unicode();
    h *= 16777619u;
  }
  return h;
}

// One row index serves `keys` and each list in `texts`, so these lists must grow together, one
// entry per row.
struct Table {
  std::array<int, kBuckets> buckets;  // row index + 1; 0 = empty
  QList<QString> keys;
  std::array<QList<QString>, strings_table::kLanguageCount> texts;  // a null QString where a language lacks a key
  QList<Language> languages;

  // The row of `key`, or -1.
  int find(QStringView key) const {
    // Linear probing from the key's home bucket; the mask wraps 1023 back to 0. Only an empty
    // bucket ends the search for an unknown key, so the table must never be full.
    for (std::size_t i = keyHash(key) & (kBuckets - 1);; i = (i + 1) & (kBuckets - 1)) {
      const int slot = buckets[i];
      if (slot == 0) return -1;
      const QString& candidate = keys[slot - 1];
      // The sizes are compared first, so the byte comparison stays inside both strings.
      if (candidate.size() == key.size() &&
          std::memcmp(candidate.constData(), key.data(), sizeof(QChar) * std::size_t(key.size())) == 0) {
        return slot - 1;
      }
    }
  }
};

Table buildTable() {
  Table t;
  // The order here must match the column order of the rows, and English must stay first: index 0
  // is the fallback in `textFor` and in the constructor.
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
  // `Table t` leaves the integers of this array uninitialised, and the probing below needs zeros
  // to find free buckets.
  t.buckets.fill(0);
  t.keys.reserve(count);
  for (auto& list : t.texts) list.reserve(count);
  for (int i = 0; i < count; ++i) {
    const auto key = QString::fromUtf8(rows[i].key);
    // A taken bucket sends the key on to the next free one. If two rows had the same key, the
    // later one would land further along the chain and `find` would return the earlier.
    std::size_t slot = keyHash(key) & (kBuckets - 1);
    while (t.buckets[slot] != 0) slot = (slot + 1) & (kBuckets - 1);
    // Stored one higher than the row, so that row 0 becomes 1 and is not mistaken for an empty
    // bucket.
    t.buckets[slot] = i + 1;
    t.keys.append(key);
    for (std::size_t lang = 0; lang < strings_table::kLanguageCount; ++lang) {
      const char* text = rows[i].text[lang];
      // A null pointer becomes a null QString, while "" becomes an empty one that is not null; the
      // fallback to English depends on that difference.
      t.texts[lang].append(text ? QString::fromUtf8(text) : QString());
    }
  }
  return t;
}

const Table& table() {
  // A function-local static is built by the first caller, and other threads arriving meanwhile
  // wait for it.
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

// The language's text for `key`, else the English one; nullptr for a key in no map.
const QString* textFor(int language, QStringView key) {
  const Table& t = table();
  const int row = t.find(key);
  if (row < 0) return nullptr;
  const QString& own = t.texts[language][row];
  // Tests for null and not for empty, so a text left blank on purpose in a language is shown blank
  // and not in English.
  if (!own.isNull()) return &own;
  const QString& english = t.texts[0][row];
  return english.isNull() ? nullptr : &english;
}

// Where "{name}" next occurs in `text` at or after `from`, or -1.
qsizetype indexOfPlaceholder(QStringView text, QStringView name, qsizetype from) {
  // The name and its two braces.
  const qsizetype length = name.size() + 2;
  // A brace that does not start the placeholder is stepped over by one unit: in "a {{n}" the brace
  // at 2 fails, because position 4 holds "n" and not the closing brace, and the one at 3 matches.
  for (qsizetype i = text.indexOf(u'{', from); i >= 0 && i + length <= text.size(); i = text.indexOf(u'{', i + 1)) {
    if (text[i + length - 1] == u'}' && text.mid(i + 1, name.size()) == name) return i;
  }
  return -1;
}

// Replaces every "{name}" of `text` by `makeValue()`, which runs only when the placeholder is there.
template <typename MakeValue>
void replacePlaceholder(QString& text, QStringView name, MakeValue&& makeValue) {
  qsizetype at = indexOfPlaceholder(text, name, 0);
  if (at < 0) return;
  const QString value = makeValue();
  const qsizetype length = name.size() + 2;
  QString out;
  // Room for two occurrences without growing; more of them only make the string reallocate.
  out.reserve(text.size() + 2 * value.size());
  qsizetype from = 0;
  // The search goes on in the original text, not in the output, so a value that itself contains
  // "{name}" is not expanded again and the loop ends.
  for (; at >= 0; at = indexOfPlaceholder(text, name, from)) {
    out.append(QStringView(text).mid(from, at - from)).append(value);
    from = at + length;
  }
  out.append(QStringView(text).mid(from));
  text = std::move(out);
}

}  // namespace

Strings::Strings(const QString& languageCode) : code_(languageCode) {
  // An unknown code gives -1 and so index 0. `code_` keeps the code as given, so `languageCode()`
  // and `isTranslated()` still answer for the unknown language.
  language_ = std::max(0, languageIndex(code_));
}

Strings Strings::forLocale(const QLocale& locale) {
  return Strings(QLocale::languageToCode(locale.language()));
}

QString Strings::call(const QString& key) const {
  const QString* text = textFor(language_, key);
  return text ? *text : key;
}

QString Strings::fill(const QString& key, const FillValues& values) const {
  const QString* found = textFor(language_, key);
  QString text = found ? *found : key;
  // Each value works on the result of the one before, so a placeholder brought in by an earlier
  // value can be filled by a later one. A key without a text is filled in the same way.
  for (const auto& [name, value] : values) replacePlaceholder(text, name, [&] { return num(value); });
  return text;
}

QString Strings::textOf(const QVariant& value) {
  if (!value.isValid() || value.isNull()) return {};
  switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float: {
      const double d = value.toDouble();
      // JSON has no form for NaN or the infinities, so they are written out before the number goes
      // through the JSON writer.
      if (std::isnan(d)) return QStringLiteral("NaN");
      if (std::isinf(d)) return d > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
      // Shortest form that reads back the same, with at least one decimal: 4.5, 3.0.
      return jr::textOf(Json(d));
    }
    case QMetaType::Bool: return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong: return QString::number(value.toLongLong());
    case QMetaType::UInt:
    case QMetaType::ULong:
    // Kept apart from the signed types: an unsigned value above 9223372036854775807 would come out
    // negative through `toLongLong()`.
    case QMetaType::ULongLong: return QString::number(value.toULongLong());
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

QString Strings::languageMark(const QString& code) {
  QString mark;
  // Regional indicators lie above U+FFFF and take two UTF-16 units each, so the flag is read by
  // code points and not by QChar.
  for (char32_t cp : languageFlag(code).toUcs4()) {
    if (cp >= kRegionalA && cp <= kRegionalZ) mark.append(QChar(static_cast<char16_t>(cp - kRegionalToLetter)));
  }
  return mark;
}

const QList<QString>& Strings::keys() { return table().keys; }

std::optional<QString> Strings::entry(const QString& languageCode, const QString& key) {
  const int lang = languageIndex(languageCode);
  const Table& t = table();
  const int row = t.find(key);
  // Must come before the row is read, as a negative index may not reach the lists.
  if (lang < 0 || row < 0) return std::nullopt;
  const QString& text = t.texts[lang][row];
  if (text.isNull()) return std::nullopt;
  return text;
}

}  // namespace tavrin
