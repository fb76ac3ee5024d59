#pragma once
// Screen texts by key in the screen's language: English, Arabic, German, French, Spanish or Turkish.
//
// A key is looked up in the language's map, then in the English map, and a key in neither comes back as itself;
// a language outside the six reads the English texts. Numbers and prices put into an Arabic text come out in
// Arabic-Indic digits. The table is built once on first use; a `Strings` is a cheap value made for one screen.

#include <QList>
#include <QLocale>
#include <QString>
#include <QVariant>

#include <concepts>
#include <optional>
#include <utility>

namespace tavrin {

// Placeholder values for `Strings::fill`, applied in list order: {{"n", 12}, {"price", "£4.50"}}.
using FillValues = QList<std::pair<QString, QVariant>>;

struct Language {
  QString code;  // "en"
  QString flag;  // two regional indicator symbols
  QString name;  // the language's own name
};

class Strings {
 public:
  // The texts for a language code ("en", "ar", "de", "fr", "es", "tr"); any other code reads English.
  explicit Strings(const QString& languageCode = QStringLiteral("en"));
  // The texts for a locale's language; its country does not matter.
  static Strings forLocale(const QLocale& locale);

  const QString& languageCode() const { return code_; }
  bool isArabic() const { return code_ == QLatin1String("ar"); }
  bool isTranslated() const { return code_ != QLatin1String("en"); }

  // The text for `key`: the language's, else the English one, else the key itself.
  QString call(const QString& key) const;
  QString operator()(const QString& key) const { return call(key); }

  // The text for `key` with each "{name}" of `values` replaced, in list order, by `num` of its value (a null
  // value gives the empty text). Placeholders without a value stay as they are.
  QString fill(const QString& key, const FillValues& values) const;

  // The value as text (in Arabic-Indic digits for Arabic). Whole numbers as digits, fractional numbers in their
  // shortest form with at least one decimal, a null value as the empty text.
  QString num(const QVariant& value) const;
  // `format::money(amount, currency)` through `num`'s digits.
  QString price(const QString& currency, double amount) const;
  template <std::integral T>
  QString price(const QString& currency, T amount) const {
    return priceWhole(currency, static_cast<qint64>(amount));
  }

  // The language list, in order, and its six locales (language only).
  static const QList<Language>& languages();
  static QList<QLocale> supported();
  // The language's own name, or the code itself for a code outside the list.
  static QString languageName(const QString& code);
  // The flag, or the empty text for a code outside the list.
  static QString languageFlag(const QString& code);
  // The flag as two capital letters ("GB" for "en"), or the empty text for a code outside the list.
  static QString languageMark(const QString& code);

  // Every key, in table order.
  static const QList<QString>& keys();
  // The entry of one language's own map, without falling back; nullopt when that map lacks the key or the code
  // is not one of the six.
  static std::optional<QString> entry(const QString& languageCode, const QString& key);

  // The written form of a value as `num` uses it, before any digit change.
  static QString textOf(const QVariant& value);

 private:
  QString priceWhole(const QString& currency, qint64 amount) const;
  QString digits(QString text) const;

  QString code_;
  int language_ = 0;  // index into the language list; English for a code outside it
};

}  // namespace tavrin
