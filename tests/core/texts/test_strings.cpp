// Screen texts in six languages: the table, lookup with fallback, filling placeholders, digits and the language list.
#include "core/texts/screen_strings.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <gtest/gtest.h>

using namespace tavrin;

namespace {

// The order counts: the rows of GivenRowsInEveryLanguage are indexed by it, and the language list
// and the supported locales are compared with it.
const QStringList kCodes = {"en", "ar", "de", "fr", "es", "tr"};

QString u(const char* utf8) { return QString::fromUtf8(utf8); }

// Sorted, because a translation may put its placeholders in another order: "{n} … {price}" and
// "{price} … {n}" give the same list. Repeats are kept, so using one twice where English has it
// once counts as a difference. Only lower-case letters between braces are found.
QStringList placeholders(const QString& text) {
  static const QRegularExpression re(QStringLiteral("\\{[a-z]+\\}"));
  QStringList found;
  for (auto it = re.globalMatch(text); it.hasNext();) found.append(it.next().captured());
  std::sort(found.begin(), found.end());
  return found;
}

}  // namespace

// A new key means changing the count in both places, and the first or last key too if it goes at
// an end. The same count as a list and as a set proves that no key is there twice.
TEST(StringsTable, EveryLanguageHasEveryKey) {
  const auto& keys = Strings::keys();
  ASSERT_EQ(keys.size(), 207);
  EXPECT_EQ(QSet<QString>(keys.begin(), keys.end()).size(), 207) << "duplicate keys";
  EXPECT_EQ(keys.first(), "tap_for_each");
  EXPECT_EQ(keys.last(), "tap_new_order");
  for (const auto& code : kCodes) {
    for (const auto& key : keys) {
      // entry() reads the table without any fallback, giving nothing for an unknown language or
      // key. A lookup through Strings would hide a gap behind the English text.
      const auto text = Strings::entry(code, key);
      // Has to stop the test, since the next line reads through the optional.
      ASSERT_TRUE(text.has_value()) << code.toStdString() << " lacks " << key.toStdString();
      EXPECT_FALSE(text->trimmed().isEmpty()) << code.toStdString() << " " << key.toStdString();
    }
  }
  EXPECT_FALSE(Strings::entry("it", "done").has_value());
  EXPECT_FALSE(Strings::entry("en", "no_such_key").has_value());
}

// A placeholder lost or misspelt in a translation would never be filled, and the customer would
// see the braces or miss the value.
TEST(StringsTable, TranslationsKeepTheEnglishPlaceholders) {
  // The only dropped placeholder: the Arabic for one allergy says "one" in words.
  const QSet<QString> dropsPlaceholder = {"ar/n_allergy"};
  // A placeholder with a new name has to be added here before an English text can use it.
  const QSet<QString> known = {"{amount}", "{group}", "{item}", "{n}", "{pct}", "{price}", "{q}", "{s}", "{what}"};
  for (const auto& key : Strings::keys()) {
    const QStringList english = placeholders(*Strings::entry("en", key));
    for (const auto& p : english) EXPECT_TRUE(known.contains(p)) << key.toStdString() << " " << p.toStdString();
    for (const auto& code : kCodes) {
      const QStringList own = placeholders(*Strings::entry(code, key));
      const QString id = code + "/" + key;
      if (dropsPlaceholder.contains(id)) {
        EXPECT_TRUE(own.isEmpty()) << id.toStdString();
        // Checks the exception from the other side: if the English text loses its placeholder, the
        // entry in dropsPlaceholder has no purpose left and the test fails.
        EXPECT_FALSE(english.isEmpty()) << id.toStdString();
      } else {
        EXPECT_EQ(own, english) << id.toStdString();
      }
    }
  }
}

// Covers numbers written into the texts themselves, which never pass through fill(). The class
// [0-9] matches ASCII digits only, so ٠ to ٩ do not trip it.
TEST(StringsTable, ArabicTextsWriteNumbersInArabicIndicDigits) {
  static const QRegularExpression asciiDigit(QStringLiteral("[0-9]"));
  for (const auto& key : Strings::keys()) {
    EXPECT_FALSE(Strings::entry("ar", key)->contains(asciiDigit)) << key.toStdString();
  }
  EXPECT_EQ(Strings("ar")("points_1010"), u("النقاط ١٠١٠"));
}

// Compares whole texts, so line breaks, quotation marks and the place of the percent sign count as
// well: Turkish puts it before the number, and Arabic has its own sign.
TEST(StringsTable, GivenRowsInEveryLanguage) {
  struct Row {
    const char* key;
    // One text for each language, in the order of kCodes.
    const char* text[6];
  } rows[] = {
      {"from_price", {"From {price}", "ابتداءً من {price}", "Ab {price}", "À partir de {price}", "Desde {price}",
                      "{price} dan itibaren"}},
      {"n_allergy", {"{n} allergy", "حساسية واحدة", "{n} Allergie", "{n} allergie", "{n} alergia", "{n} alerji"}},
      {"where_eat", {"Where will you be\neating today?", "أين ستتناول\nطعامك اليوم؟", "Wo möchten Sie\nheute essen?",
                     "Où allez-vous\nmanger aujourd’hui ?", "¿Dónde vas a\ncomer hoy?", "Bugün nerede\nyiyeceksin?"}},
      {"nothing_matching", {"Nothing matching “{q}”", "لا توجد نتائج لـ «{q}»", "Nichts gefunden für „{q}“",
                            "Aucun résultat pour « {q} »", "Sin resultados para «{q}»", "“{q}” için sonuç yok"}},
      {"preparing_menu", {"Preparing menu… {pct}%", "جارٍ تجهيز القائمة… {pct}٪", "Karte wird vorbereitet… {pct}%",
                          "Préparation de la carte… {pct} %", "Preparando la carta… {pct} %",
                          "Menü hazırlanıyor… %{pct}"}},
  };
  for (const auto& row : rows) {
    for (int i = 0; i < 6; ++i) {
      EXPECT_EQ(Strings(kCodes[i])(row.key), u(row.text[i])) << kCodes[i].toStdString() << " " << row.key;
    }
  }
}

// An unsupported language reads English, and a key missing there too comes back as its own name,
// so a lookup still gives some text. Only the language of a locale counts: French for Canada reads
// the same "Terminé" as French would anywhere.
TEST(StringsLookup, FallsBackToEnglishThenToTheKey) {
  struct Case {
    Strings strings;
    const char* key;
    const char* text;
  } cases[] = {
      {Strings("de"), "done", "Fertig"},
      {Strings("en"), "done", "Done"},
      {Strings("it"), "done", "Done"},  // a language outside the six reads English
      {Strings(""), "done", "Done"},
      {Strings::forLocale(QLocale(QLocale::Italian, QLocale::Italy)), "done", "Done"},
      {Strings::forLocale(QLocale(QLocale::English, QLocale::Australia)), "done", "Done"},
      {Strings::forLocale(QLocale(QLocale::French, QLocale::Canada)), "done", "Terminé"},
      {Strings::forLocale(QLocale(QLocale::Turkish)), "done", "Tamam"},
      {Strings("fr"), "no_such_key", "no_such_key"},
      {Strings("it"), "no_such_key", "no_such_key"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.strings(c.key), u(c.text)) << c.strings.languageCode().toStdString() << " " << c.key;
  }
  EXPECT_EQ(Strings::forLocale(QLocale(QLocale::Arabic, QLocale::SaudiArabia)).languageCode(), "ar");
}

// German stands for the languages that are translated but not Arabic, so neither flag can be
// worked out from the other.
TEST(StringsLookup, ArabicAndTranslatedFlags) {
  EXPECT_TRUE(Strings("ar").isArabic());
  EXPECT_TRUE(Strings("ar").isTranslated());
  EXPECT_FALSE(Strings("en").isArabic());
  EXPECT_FALSE(Strings("en").isTranslated());
  EXPECT_FALSE(Strings("de").isArabic());
  EXPECT_TRUE(Strings("de").isTranslated());
}

// Digits follow the language even inside a value that is already text: "£0.50" becomes "£٠٫٥٠" in
// Arabic, decimal separator included. A placeholder without a value stays as it is, while a null
// value empties it.
TEST(StringsFill, ReplacesPlaceholdersWithDigitsOfTheLanguage) {
  struct Case {
    const char* code;
    const char* key;
    // A list, not a map, because the order changes the result. Filling "{x}{y}" with x = "{y}"
    // first gives "{y}{y}", and y = "Z" then makes "ZZ". With y first the text becomes "{x}Z" and
    // then "{y}Z", as y has already had its turn.
    FillValues values;
    // The type of a value shows in its text: the integer 12 gives "12", but the double 3.0 gives
    // "3.0". 9007199254740993 is 2^53 + 1, which a double cannot hold, so the case fails if
    // integers are ever passed through one.
    const char* text;
  } cases[] = {
      {"en", "n_items", {{"n", 12}}, "12 items"},
      {"ar", "n_items", {{"n", 12}}, "١٢ عناصر"},
      {"tr", "preparing_menu", {{"pct", 40}}, "Menü hazırlanıyor… %40"},
      {"ar", "preparing_menu", {{"pct", 40}}, "جارٍ تجهيز القائمة… ٤٠٪"},
      {"ar", "n_allergy", {{"n", 1}}, "حساسية واحدة"},
      {"de", "included_then_each", {{"n", 2}, {"price", "€0.50"}}, "2 inklusive, danach je €0.50"},
      {"ar", "included_then_each", {{"n", 2}, {"price", "£0.50"}}, "٢ مشمولة، ثم £٠٫٥٠ للواحدة"},
      {"en", "n_items", {{"q", "x"}}, "{n} items"},                       // not a placeholder of the text
      {"en", "included_then_each", {{"n", 3}}, "3 included, then {price} each"},  // no value: stays
      {"en", "n_items", {{"n", QVariant()}}, " items"},                  // null gives the empty text
      {"en", "n_items", {{"n", 4.5}}, "4.5 items"},
      {"en", "n_items", {{"n", 3.0}}, "3.0 items"},
      {"en", "n_items", {{"n", qint64(9007199254740993LL)}}, "9007199254740993 items"},
      {"en", "n_items", {{"n", true}}, "true items"},
      {"en", "n_items", {}, "{n} items"},
      // A key in no map is its own text, and every occurrence is filled.
      {"en", "{a} and {a}", {{"a", 7}}, "7 and 7"},
      {"ar", "{a} and {a}", {{"a", 7}}, "٧ and ٧"},
      // Values apply in list order, each over the text as it stands.
      {"en", "{x}{y}", {{"x", "{y}"}, {"y", "Z"}}, "ZZ"},
      {"en", "{x}{y}", {{"y", "Z"}, {"x", "{y}"}}, "{y}Z"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Strings(c.code).fill(c.key, c.values), u(c.text)) << c.code << " " << c.key;
  }
}

// num() changes digits and the decimal point between them and leaves the rest alone, so "v2.0-x"
// keeps its letters and hyphen. A null value gives an empty text.
TEST(StringsDigits, NumAndPrice) {
  const Strings en("en"), ar("ar"), de("de");
  EXPECT_EQ(en.num(12), "12");
  EXPECT_EQ(ar.num(12), u("١٢"));
  EXPECT_EQ(ar.num(12.5), u("١٢٫٥"));
  EXPECT_EQ(ar.num(QStringLiteral("v2.0-x")), u("v٢٫٠-x"));
  EXPECT_EQ(ar.num(QVariant()), "");
  // A price has two decimals whether it comes as an integer or a double, with the currency sign in
  // front in each language tried here.
  EXPECT_EQ(en.price("GBP", 4.5), u("£4.50"));
  EXPECT_EQ(ar.price("GBP", 4.5), u("£٤٫٥٠"));
  EXPECT_EQ(de.price("EUR", 3), u("€3.00"));
  EXPECT_EQ(de.price("EUR", 3.0), u("€3.00"));
  // A code without a sign of its own is written as given, followed by a space, and the minus stays
  // with the number.
  EXPECT_EQ(ar.price("chf", -2.5), u("chf -٢٫٥٠"));
}

// A code outside the list is its own name and has neither flag nor mark. The match is
// case-sensitive: "EN" is treated as unknown.
TEST(StringsLanguages, ListNamesFlagsAndMarks) {
  struct Case {
    const char* code;
    const char* name;
    const char* flag;
    const char* mark;
  } cases[] = {
      {"en", "English", "🇬🇧", "GB"}, {"ar", "العربية", "🇸🇦", "SA"}, {"de", "Deutsch", "🇩🇪", "DE"},
      {"fr", "Français", "🇫🇷", "FR"}, {"es", "Español", "🇪🇸", "ES"}, {"tr", "Türkçe", "🇹🇷", "TR"},
      {"it", "it", "", ""},            {"", "", "", ""},               {"EN", "EN", "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Strings::languageName(c.code), u(c.name)) << c.code;
    EXPECT_EQ(Strings::languageFlag(c.code), u(c.flag)) << c.code;
    EXPECT_EQ(Strings::languageMark(c.code), u(c.mark)) << c.code;
  }
  QStringList order;
  for (const auto& language : Strings::languages()) order.append(language.code);
  EXPECT_EQ(order, kCodes);
  QStringList supported;
  // Locales are reduced to their language codes, so this checks which languages are offered and in
  // what order, not their countries.
  for (const auto& locale : Strings::supported()) supported.append(QLocale::languageToCode(locale.language()));
  EXPECT_EQ(supported, kCodes);
}
