// The kiosk screens' rules as tables: the heading's spacing, the keyboard's rows and bottom keys, the allergen
// chips and button, how many questions the item sheet shows, the flight to the basket and the attract screen's
// pictures, headlines and hold.

#include "roles/kiosk/screens/screen_rules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace tavrin::kiosk_screens {
namespace {

// The step lies just above 34: a size of exactly 34 still gets 5, while 34.5 already gets 2.5.
TEST(KioskHeading, LetterSpacingByTextSize) {
  const std::pair<double, double> cases[] = {{20, 5}, {26, 5}, {34, 5}, {34.5, 2.5}, {40, 2.5}, {52, 2.5}};
  for (const auto& [size, spacing] : cases) EXPECT_EQ(headingLetterSpacing(size), spacing) << size;
}

// Digits add a row on top and leave the letter rows alone. Capitals change only the letters, so
// the digit row reads the same in both settings.
TEST(KioskKeyboard, RowsByDigitsAndCapitals) {
  struct Case {
    bool digits, capitals;
    QStringList rows;
  };
  const Case cases[] = {
      {false, false, {"qwertyuiop", "asdfghjkl", "zxcvbnm"}},
      {false, true, {"QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"}},
      {true, true, {"1234567890", "QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"}},
      {true, false, {"1234567890", "qwertyuiop", "asdfghjkl", "zxcvbnm"}},
  };
  for (const auto& c : cases) EXPECT_EQ(keyboardRows(c.digits, c.capitals), c.rows) << c.digits << c.capitals;
}

// The number in each key is its share of the row's width. The full row adds up to 3 + 6 + 3 + 3 =
// 15 shares, so the space key takes 6 of 15, twice any other key.
TEST(KioskKeyboard, BottomRowSharesAndOrder) {
  const QList<BottomKey> full{{"clear", "muted", 3}, {"space", "normal", 6}, {"backspace", "muted", 3},
                              {"done", "primary", 3}};
  EXPECT_EQ(bottomKeys(false), full);
  // Without space the other three share the row equally.
  const QList<BottomKey> noSpace{{"clear", "muted", 3}, {"backspace", "muted", 3}, {"done", "primary", 3}};
  EXPECT_EQ(bottomKeys(true), noSpace);
}

// The lists are compared element by element, so a name that moves fails this test just as a
// missing one does.
TEST(AllergenFilter, FourteenInTheirOrder) {
  const QStringList expected{"Celery", "Gluten", "Crustaceans", "Eggs",    "Fish", "Lupin", "Milk",
                             "Molluscs", "Mustard", "Nuts",     "Peanuts", "Sesame", "Soya", "Sulphites"};
  EXPECT_EQ(allergens(), expected);
}

TEST(AllergenFilter, ChipLabelsByLanguage) {
  struct Case {
    const char* english;
    const char* language;
    const char* label;
  };
  const Case cases[] = {
      {"Celery", "de", "Sellerie"},    {"Crustaceans", "de", "Krebstiere"},
      {"Nuts", "de", "Schalenfrüchte"}, {"Eggs", "fr", "Œufs"},
      {"Nuts", "fr", "Fruits à coque"}, {"Lupin", "es", "Altramuces"},
      {"Peanuts", "es", "Cacahuetes"},  {"Crustaceans", "tr", "Kabuklu deniz ürünleri"},
      {"Sulphites", "tr", "Sülfitler"}, {"Milk", "ar", "حليب"},
      {"Peanuts", "ar", "فول سوداني"},  {"Soya", "tr", "Soya"},
      // English, and a language without a column, read the English names.
      {"Milk", "en", "Milk"},          {"Milk", "it", "Milk"},
      {"Milk", "", "Milk"},
      // A name outside the fourteen stays as it is.
      {"Kiwi", "de", "Kiwi"},
  };
  // The names and labels hold accents and Arabic letters, so both are read explicitly as UTF-8
  // before they are compared.
  for (const auto& c : cases)
    EXPECT_EQ(allergenLabel(QString::fromUtf8(c.english), c.language), QString::fromUtf8(c.label))
        << c.english << " " << c.language;
  // Every allergen has a label in every language.
  for (const QString& name : allergens())
    for (const char* lang : {"ar", "de", "fr", "es", "tr"}) EXPECT_FALSE(allergenLabel(name, lang).isEmpty());
}

// toggledAllergen hands back the new list, so each result is stored before the next call. A name
// that is absent goes to the end, and one that is present is taken out while the others keep their
// places.
TEST(AllergenFilter, ButtonLabelAndToggling) {
  QStringList avoid;
  EXPECT_EQ(allergenButtonLabel(avoid), "");  // the button shows "Allergies?"
  avoid = toggledAllergen(avoid, "Milk");
  avoid = toggledAllergen(avoid, "Gluten");
  EXPECT_EQ(allergenButtonLabel(avoid), "MILK, GLUTEN");  // in the order chosen
  avoid = toggledAllergen(avoid, "Milk");
  EXPECT_EQ(avoid, QStringList{"Gluten"});
  avoid = toggledAllergen(avoid, "Gluten");
  EXPECT_TRUE(avoid.isEmpty());
  EXPECT_EQ(allergenButtonLabel(avoid), "");
}

// The walk goes through the groups from the first and stops at the first answerable one, which is
// itself counted. Groups before it count too, hidden ones included: for d, d, h, a the result is
// 4, and for n, a, a it is 2. With no answerable group the result is the number of groups.
TEST(Reveal, QuestionsShownOneAtATime) {
  struct Case {
    const char* what;
    QList<char> groups;  // a: answerable, d: answered, h: hidden, n: none of these
    int shown;
  };
  const Case cases[] = {
      {"two answered, one hidden, one open", {'d', 'd', 'h', 'a'}, 4},
      {"every group answered or hidden", {'d', 'h', 'd'}, 3},
      {"no groups", {}, 0},
      {"the first open stops the walk", {'a', 'a', 'a'}, 1},
      {"one neither hidden, answered nor answerable is passed over", {'n', 'a', 'a'}, 2},
      {"only such groups", {'n', 'n'}, 2},
      {"an answered group after the open one is not reached", {'d', 'a', 'd'}, 2},
  };
  for (const auto& c : cases) {
    // Builds the predicate for one kind of group. Each group has a single letter, so at most one
    // of the three predicates is true for an index. The inner lambda takes kind by value because
    // it is called after the outer one has returned and its parameter is gone.
    const auto is = [&c](char kind) { return [&c, kind](int i) { return c.groups.at(i) == kind; }; };
    EXPECT_EQ(revealedCount(is('a'), int(c.groups.size()), is('h'), is('d')), c.shown) << c.what;
  }
}

// The first half follows 4t³, so 0.25 gives 4 × 0.015625 = 0.0625. The second half mirrors it, so
// 0.75 gives 1 - 0.0625 = 0.9375. Input beyond 1 is held at 1, so a late frame does not overshoot
// the basket.
TEST(FlyToCart, EasingEndsAndMiddle) {
  EXPECT_DOUBLE_EQ(easeInOutCubic(0), 0);
  EXPECT_DOUBLE_EQ(easeInOutCubic(0.5), 0.5);
  EXPECT_DOUBLE_EQ(easeInOutCubic(1), 1);
  EXPECT_DOUBLE_EQ(easeInOutCubic(0.25), 0.0625);  // slow start
  EXPECT_DOUBLE_EQ(easeInOutCubic(0.75), 0.9375);  // slow end
  EXPECT_DOUBLE_EQ(easeInOutCubic(2), 1);
}

TEST(FlyToCart, FlightPath) {
  const QRectF from(100, 200, 200, 200);  // centre (200, 300)
  const QRectF basket(600, 1300, 40, 40);  // centre (620, 1320)
  struct Case {
    double v;
    double cx, cy, side, opacity;
  };
  // At v = 0.5 the eased value is also 0.5. The centre is then at x = (200 + 620) / 2 = 410, and y
  // is the middle of 300 and 1320, which is 810, less the lift of 90. The side is 200 × 0.59 =
  // 118. At the end the lift is back to 0 and the side is 200 × 0.18 = 36.
  const Case cases[] = {
      {0, 200, 300, 200, 1},
      // Half way: half the way along, 90 above the straight line, 59 % of the width.
      {0.5, 410, 810 - 90, 200 * (1 - 0.41), 1},
      // At the end: on the basket, 18 % of the width, gone.
      {1, 620, 1320, 36, 0},
  };
  for (const auto& c : cases) {
    const auto f = flightFrame(c.v, from, basket);
    EXPECT_NEAR(f.rect.center().x(), c.cx, 1e-9) << c.v;
    EXPECT_NEAR(f.rect.center().y(), c.cy, 1e-9) << c.v;
    EXPECT_NEAR(f.rect.width(), c.side, 1e-9) << c.v;
    EXPECT_NEAR(f.rect.height(), c.side, 1e-9) << c.v;
    EXPECT_NEAR(f.opacity, c.opacity, 1e-9) << c.v;
    // The corner radius shrinks with the picture, so its shape stays the same: 44 at the start,
    // where the side is 200, and 7.92 at the end, where it is 36.
    EXPECT_NEAR(f.radius, 0.22 * c.side, 1e-9) << c.v;
  }
}

TEST(FlyToCart, FadesOnlyInTheLastStretch) {
  const QRectF from(0, 0, 100, 100);
  // t below 0.85 keeps the picture whole; from there it fades to 0 at the end.
  for (double v = 0; v <= 1.0001; v += 0.01) {
    // The fade goes by the eased value and not by v itself, so it begins at about v = 0.665. At v
    // = 0.8 the eased value is 1 - 0.4³ / 2 = 0.968, and the opacity is 1 - 0.118 / 0.15, about
    // 0.21.
    const double t = easeInOutCubic(v);
    const auto f = flightFrame(v, from, QRectF(500, 500, 40, 40));
    if (t < 0.85) EXPECT_EQ(f.opacity, 1) << v;
    else EXPECT_NEAR(f.opacity, std::clamp(1 - (t - 0.85) / 0.15, 0.0, 1.0), 1e-9) << v;
  }
}

TEST(FlyToCart, WithoutTheBasketItFallsFourHundredPixels) {
  const QRectF from(100, 200, 200, 100);  // centre x 200, bottom 300
  // The target's left edge is at the picture's centre x, 200, and its top is 400 below the
  // picture's bottom, 300 + 400 = 700. The flight aims at the target's centre, which is why it
  // ends at (220, 720) below.
  EXPECT_EQ(fallbackTarget(from), QRectF(200, 700, 40, 40));
  // A missing rectangle and an empty one must both lead to the fallback. Otherwise the empty one
  // would draw the picture to the origin.
  for (const auto& none : {std::optional<QRectF>(), std::optional<QRectF>(QRectF())}) {
    const auto end = flightFrame(1, from, none);
    EXPECT_NEAR(end.rect.center().x(), 220, 1e-9);
    EXPECT_NEAR(end.rect.center().y(), 720, 1e-9);
  }
}

// Each frame is worked out from the basket rectangle passed in, with nothing kept from earlier
// frames. Only the basket's x differs between the two calls, so y must be exactly equal.
TEST(FlyToCart, FollowsABasketThatMoves) {
  const QRectF from(0, 0, 100, 100);
  const auto before = flightFrame(0.6, from, QRectF(400, 800, 40, 40));
  const auto after = flightFrame(0.6, from, QRectF(600, 800, 40, 40));
  EXPECT_GT(after.rect.center().x(), before.rect.center().x());
  EXPECT_EQ(after.rect.center().y(), before.rect.center().y());
}

TEST(AttractScreen, HeroPictures) {
  struct Case {
    const char* what;
    QStringList brandList;
    QString brandHero;
    QList<HeroSource> items;
    QStringList shown;
  };
  // Nine pictures are more than the limit of six, which shows that the limit holds only for
  // collected pictures and not for the brand's own list.
  QStringList nine;
  for (int i = 1; i <= 9; ++i) nine << QStringLiteral("b%1.jpg").arg(i);
  QList<HeroSource> eight;
  for (int i = 1; i <= 8; ++i) eight.append({QStringLiteral("i%1.jpg").arg(i), false});
  // In the mixed case " hero.jpg " is trimmed and comes first. The featured hero.jpg is then a
  // duplicate, b.jpg follows as featured, and a.jpg comes from the pass over every item. Blank
  // names are dropped.
  const Case cases[] = {
      {"the brand's list as it comes, all nine", nine, "hero.jpg", eight, nine},
      {"at most six collected", {}, "", eight, {"i1.jpg", "i2.jpg", "i3.jpg", "i4.jpg", "i5.jpg", "i6.jpg"}},
      {"the hero, the featured, then every item, each once",
       {},
       " hero.jpg ",
       {{"a.jpg", false}, {"hero.jpg", true}, {"b.jpg", true}, {"", true}, {"  ", false}, {"a.jpg", false}},
       {"hero.jpg", "b.jpg", "a.jpg"}},
      {"nothing at all", {}, "", {}, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(heroImages(c.brandList, c.brandHero, c.items), c.shown) << c.what;
}

// A count of 0 gives 0 instead of a division by zero. A negative index wraps to the end, so -1 of
// 3 gives 2, where the plain % operator would give -1.
TEST(AttractScreen, PictureIndexKeptModuloTheCount) {
  const std::tuple<int, int, int> cases[] = {{0, 0, 0}, {5, 0, 0}, {0, 3, 0}, {4, 3, 1}, {7, 2, 1}, {-1, 3, 2}};
  for (const auto& [index, count, shown] : cases) EXPECT_EQ(shownPicture(index, count), shown) << index << count;
}

TEST(AttractScreen, HeadlinesAndTheHold) {
  EXPECT_EQ(headline(false, "BESTELLEN SIE HIER", "ORDER HERE"), "ORDER HERE");
  EXPECT_EQ(headline(true, "BESTELLEN SIE HIER", "ORDER HERE"), "BESTELLEN SIE HIER");
  // The limit is inclusive: 2999 ms is still too short and 3000 ms opens the setup.
  const std::pair<qint64, bool> holds[] = {{0, false}, {2900, false}, {2999, false}, {3000, true}, {9000, true}};
  for (const auto& [ms, setup] : holds) EXPECT_EQ(holdOpensSetup(ms), setup) << ms;
}

}  // namespace
}  // namespace tavrin::kiosk_screens
