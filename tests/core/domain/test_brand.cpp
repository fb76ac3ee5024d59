// The shop's brand: reading branding text, its defaults, the name on paper and the wordmark.
#include "core/domain/brand.h"

#include <gtest/gtest.h>

using namespace tavrin;

namespace {

// Compares with a newly made Brand, so a changed default text needs no change here. A field added
// to Brand has to be added here too, or the tests for unusable text and unpairing will not notice
// it.
bool isDefault(const Brand& b) {
  const Brand d;
  return b.displayName == d.displayName && !b.receiptName && !b.logoUrl && b.primaryColor == d.primaryColor &&
         b.accentColor == d.accentColor && !b.heroImage && b.heroImages.isEmpty() && !b.eatInImage &&
         !b.takeawayImage && !b.hideAttractHeader && b.headline1 == d.headline1 && b.headline2 == d.headline2 &&
         b.tagline == d.tagline && b.allergenText == d.allergenText && b.kioskOptionColumns == 0;
}

}  // namespace

TEST(BrandTest, UnusableTextGivesTheDefaultBrand) {
  // Empty text, broken JSON and valid JSON that is not an object all end the same way, with a
  // whole default brand and no exception.
  for (const char* text : {"", "not json", "[1, 2]", "\"branding\"", "{\"displayName\": ", "null"})
    EXPECT_TRUE(isDefault(Brand::fromJsonString(QString::fromUtf8(text)))) << text;
  // isDefault only compares one Brand with another, so the default values themselves are pinned
  // here.
  const Brand d;
  EXPECT_EQ(d.displayName, "Tavrin");
  EXPECT_EQ(d.primaryColor, 0xFFF97316u);
  EXPECT_EQ(d.accentColor, 0xFF1E293Bu);
  EXPECT_EQ(d.headline1, "ORDER HERE");
  EXPECT_EQ(d.headline2, "FRESH & FAST");
  EXPECT_EQ(d.tagline, "Tap to start your order");
  EXPECT_TRUE(d.allergenText.startsWith("We prepare our food in kitchens where allergens are present"));
}

TEST(BrandTest, ReadsEveryField) {
  const Brand b = Brand::fromJsonString(QString::fromUtf8(R"({
    "displayName": " Kebab King ", "receiptName": " KK Ltd ", "logoUrl": "https://x/logo.png",
    "primaryColor": "#22C55E", "accentColor": "80FF0000", "heroImage": " h.png ",
    "heroImages": [" a.png ", "", 3, "b.png"], "eatInImage": "in.png", "takeawayImage": "   ",
    "hideAttractHeader": true, "headline1": "   ", "headline2": "HOT", "tagline": 5,
    "allergenText": " Ask us. ", "kioskOptionColumns": 4
  })"));
  EXPECT_EQ(b.displayName, "Kebab King");
  EXPECT_EQ(*b.receiptName, "KK Ltd");
  EXPECT_EQ(*b.logoUrl, "https://x/logo.png");
  // Six digits get a full alpha of FF in front, while eight digits already carry their alpha
  // first, as in 80FF0000.
  EXPECT_EQ(b.primaryColor, 0xFF22C55Eu);
  EXPECT_EQ(b.accentColor, 0x80FF0000u);
  EXPECT_EQ(*b.heroImage, "h.png");
  // List entries are trimmed, and the empty one and the number are dropped without losing the
  // rest.
  EXPECT_EQ(b.heroImages, (QStringList{"a.png", "b.png"}));
  EXPECT_EQ(*b.eatInImage, "in.png");
  // Blank text counts as not set for an optional field; for a headline or the tagline, blank text
  // or a wrong type brings back the default.
  EXPECT_FALSE(b.takeawayImage);
  EXPECT_TRUE(b.hideAttractHeader);
  EXPECT_EQ(b.headline1, "ORDER HERE");
  EXPECT_EQ(b.headline2, "HOT");
  EXPECT_EQ(b.tagline, "Tap to start your order");
  EXPECT_EQ(b.allergenText, "Ask us.");
  EXPECT_EQ(b.kioskOptionColumns, 4);
}

TEST(BrandTest, Colours) {
  // Only six digits gain the alpha, so "fff" stays 0x00000FFF. Ten digits keep their low 32 bits,
  // 1122334455 becoming 22334455, and seventeen no longer fit 64 bits and give the default. Spaces
  // around the # do no harm, but a JSON number is not read as a colour.
  struct Case {
    const char* json;
    std::uint32_t primary;
  } cases[] = {
      {R"({"primaryColor": "#22C55E"})", 0xFF22C55E},   {R"({"primaryColor": "80FF0000"})", 0x80FF0000},
      {R"({"primaryColor": "#GGGGGG"})", 0xFFF97316},   {R"({"primaryColor": "fff"})", 0x00000FFF},
      {R"({"primaryColor": " # 22c55e "})", 0xFF22C55E}, {R"({"primaryColor": "   "})", 0xFFF97316},
      {R"({"primaryColor": "#"})", 0xFFF97316},          {R"({"primaryColor": 2293086})", 0xFFF97316},
      {R"({"primaryColor": "1122334455"})", 0x22334455}, {R"({"primaryColor": "11223344556677889"})", 0xFFF97316},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Brand::fromJsonString(QString::fromUtf8(c.json)).primaryColor, c.primary) << c.json;
}

TEST(BrandTest, KioskOptionColumns) {
  // Positive values are cut to a whole number and held between 2 and 6: 1 gives 2, 3.7 gives 3 and
  // 9 gives 6. Text works only as a whole number, and everything else gives 0, the default. 1e300
  // has to be limited before it becomes an int, since that conversion is undefined when out of
  // range.
  struct Case {
    const char* value;
    int columns;
  } cases[] = {
      {"1", 2},     {"9", 6},     {"\"4\"", 4}, {"3.7", 3},  {"\"3.5\"", 0}, {"0", 0},
      {"-3", 0},    {"6", 6},     {"2", 2},     {"true", 0}, {"\"x\"", 0},   {"1e300", 6},
      {"null", 0},  {"[5]", 0},
  };
  for (const auto& c : cases) {
    // The value goes in as raw JSON, so the cases with escaped quotes test strings and the others
    // test real JSON types.
    const QString text = QStringLiteral("{\"kioskOptionColumns\": %1}").arg(QString::fromUtf8(c.value));
    EXPECT_EQ(Brand::fromJsonString(text).kioskOptionColumns, c.columns) << c.value;
  }
}

TEST(BrandTest, NameOnPaper) {
  const QString branch = QStringLiteral("  High Street  ");
  // The receipt name comes first, then a display name of the shop's own, then the trimmed branch
  // name. The default display name is used only when the branch name is blank too.
  EXPECT_EQ(Brand().onPaper(branch), "High Street");
  EXPECT_EQ(Brand::fromJsonString(R"({"displayName": "Kebab King"})").onPaper(branch), "Kebab King");
  EXPECT_EQ(Brand::fromJsonString(R"({"displayName": "Kebab King", "receiptName": "KK Ltd"})").onPaper(branch),
            "KK Ltd");
  EXPECT_EQ(Brand().onPaper(QStringLiteral("   ")), "Tavrin");
}

TEST(BrandTest, WordmarkAndUnpairing) {
  BrandState state;
  int changes = 0;
  QObject::connect(&state, &BrandState::changed, [&] { ++changes; });
  state.setBranchName("Mill Road");
  EXPECT_EQ(state.wordmark(), "Mill Road");
  state.setBrand(Brand::fromJsonString(R"({"logoUrl": "https://x/l.png"})"));
  // With the default display name and no logo, the branch name is the wordmark; the logo alone
  // switches it to the display name.
  EXPECT_EQ(state.wordmark(), "Tavrin");  // a logo picture: the display name
  // setBrand replaces the whole brand, so the logo address from the step before is gone.
  state.setBrand(Brand::fromJsonString(R"({"displayName": "Kebab King"})"));
  EXPECT_EQ(state.wordmark(), "Kebab King");
  state.setBranchName("Mill Road");  // no change, no notice
  // The first branch name and the two brands make three notices; setting the same name again adds
  // none.
  EXPECT_EQ(changes, 3);

  // Unpairing: the default brand and no branch name.
  state.setBrand(Brand());
  state.setBranchName({});
  EXPECT_TRUE(isDefault(state.brand()));
  EXPECT_EQ(state.wordmark(), "Tavrin");
}
