// Captions built from the screen texts: the option group caption and the allergen notice.
#include "core/texts/captions.h"

#include "core/domain/brand.h"
#include "core/domain/menu.h"
#include "core/texts/screen_strings.h"

#include <gtest/gtest.h>

using namespace tavrin;

namespace {

// Keys left out of the JSON are filled in by fromItemOption, so the captions below also depend on
// its defaults.
OptionGroup group(const char* json) { return OptionGroup::fromItemOption(Json::parse(json)); }

}  // namespace

// Without screen texts the caption is built in English. An explicit maxChoices decides first
// (select with allowsMany and a maximum of 1 gives "choose up to 1"), then allowsMany, which also
// beats radio, then the display type.
TEST(AllowanceCaption, EnglishWithoutStrings) {
  struct Case {
    const char* json;
    // A price part and a choice part, joined by " · "; a price of 0 leaves the first part out. A
    // free count of 0 or -1 gives no "included". 1.005 has no exact binary form and is stored
    // slightly below, so it shows as £1.00.
    const char* caption;
  } cases[] = {
      {R"({"name": "A", "extraPrice": 0.5, "freeChoices": 0, "maxChoices": 3})", "£0.50 each · choose up to 3"},
      {R"({"name": "A", "extraPrice": 0, "allowsMany": true})", "add as many as you like — tap once for each"},
      {R"({"name": "A", "freeChoices": 2, "extraPrice": 1, "displayType": "radio"})",
       "2 included, then £1.00 each · choose one"},
      {R"({"name": "A", "displayType": "select", "maxChoices": 1, "allowsMany": true})", "choose up to 1"},
      {R"({"name": "A", "displayType": "checkbox"})", "choose as many as you like"},
      {R"({"name": "A", "displayType": "radio", "allowsMany": true})", "add as many as you like — tap once for each"},
      {R"({"name": "A", "extraPrice": 1.005, "freeChoices": -1})", "£1.00 each · choose as many as you like"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(allowanceCaption(group(c.json), "GBP").toStdString(), c.caption) << c.json;
  // The currency code changes the sign only; the decimal point stays.
  EXPECT_EQ(allowanceCaption(group(R"({"name": "A", "extraPrice": 2})"), "EUR"), "€2.00 each · choose as many as you like");
}

// The wording now comes from the screen texts, and with it the capital letters: "Choose one" here,
// "choose one" without them.
TEST(AllowanceCaption, WithScreenTexts) {
  const OptionGroup both = group(R"({"name": "A", "freeChoices": 2, "extraPrice": 1, "maxChoices": 4})");
  const Strings en("en");
  EXPECT_EQ(allowanceCaption(both, "GBP", &en), "2 included, then £1.00 each · choose up to 4");
  EXPECT_EQ(allowanceCaption(group(R"({"name": "A", "displayType": "radio"})"), "GBP", &en), "Choose one");
  EXPECT_EQ(allowanceCaption(group(R"({"name": "A", "extraPrice": 0.5})"), "GBP", &en),
            "£0.50 each · Choose as many as you like");
  EXPECT_EQ(allowanceCaption(group(R"({"name": "A", "allowsMany": true})"), "GBP", &en),
            "Add as many as you like — tap once for each");

  // Arabic: the numbers and the amount in Arabic-Indic digits.
  const Strings ar("ar");
  // Looks for the three numbers on their own (2 free, at most 4, £1), so rewording the Arabic
  // sentence does not break the test.
  const QString caption = allowanceCaption(both, "GBP", &ar);
  EXPECT_TRUE(caption.contains(QStringLiteral("٢"))) << caption.toStdString();
  EXPECT_TRUE(caption.contains(QStringLiteral("٤"))) << caption.toStdString();
  EXPECT_TRUE(caption.contains(QStringLiteral("£١"))) << caption.toStdString();
  // isDigit() is true for Arabic-Indic digits too; the limit of 128 narrows the check to ASCII
  // ones.
  for (QChar c : caption) EXPECT_FALSE(c.isDigit() && c.unicode() < 128) << caption.toStdString();
}

// The brand's own wording shows only in English. A German screen gets the translated notice even
// when the brand has written its own.
TEST(AllergenNotice, TranslatedTextOrTheBrandsText) {
  const Strings en("en");
  const Strings de("de");
  // The brand's default text is the same sentence as the English screen text.
  const Brand plain;
  EXPECT_EQ(allergenNoticeFor(en, plain), Strings("en").call("allergen_notice"));
  EXPECT_EQ(allergenNoticeFor(de, plain), Strings("de").call("allergen_notice"));
  // The line above would also pass if German had no text, since both of its sides would fall back
  // to English. This one would not.
  EXPECT_NE(allergenNoticeFor(de, plain), allergenNoticeFor(en, plain));

  const Brand own = Brand::fromJsonString(R"({"allergenText": "Ask us about allergens."})");
  EXPECT_EQ(allergenNoticeFor(en, own), "Ask us about allergens.");
  EXPECT_EQ(allergenNoticeFor(de, own), Strings("de").call("allergen_notice"));
}
