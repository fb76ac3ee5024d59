// The allergen table and the questions asked of an item for a set of allergens to avoid.
#include "core/domain/allergens.h"


#include <gtest/gtest.h>

using namespace tavrin;

TEST(AllergenTable, FourteenInOrder) {
  EXPECT_EQ(allergenNames(),
            (QStringList{"Celery", "Gluten", "Crustaceans", "Eggs", "Fish", "Lupin", "Milk", "Molluscs", "Mustard",
                         "Nuts", "Peanuts", "Sesame", "Soya", "Sulphites"}));
  for (const auto& a : allergenTable()) {
    EXPECT_FALSE(a.keywords.isEmpty()) << a.name.toStdString();
    for (const auto& k : a.keywords) EXPECT_EQ(k, k.toLower());
  }
}

TEST(AllergenHits, KeywordsAsSubstrings) {
  struct Case {
    QStringList avoid;
    QStringList ingredients;
    QStringList hits;
  } cases[] = {
      {{"Nuts"}, {"Peanut butter", "Coconut milk", "Rice"}, {"Peanut butter", "Coconut milk"}},
      {{"Eggs"}, {"Veggie burger"}, {"Veggie burger"}},
      {{"Fish"}, {"Anchovies", "Codfish"}, {"Anchovies", "Codfish"}},
      {{"Gluten"}, {"Hash Brown", "Rice"}, {"Hash Brown"}},
      {{}, {"Bread", "Cheese"}, {}},
      {{"nuts"}, {"Walnut"}, {}},          // a name spelt differently from the table has no keywords
      {{"Vegan"}, {"Tofu"}, {}},
      // Each ingredient once, even when it matches several avoided allergens or appears twice.
      {{"Milk", "Nuts"}, {"Nutella", "Nutella", "Water"}, {"Nutella"}},
      {{"Sulphites", "Celery"}, {"Red WINE vinegar", "Celeriac mash"}, {"Red WINE vinegar", "Celeriac mash"}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(allergenHits(c.avoid, c.ingredients), c.hits) << c.avoid.join(",").toStdString();
}

TEST(FlagsAllergen, HitsOrDeclaredNamesIgnoringCase) {
  EXPECT_FALSE(flagsAllergen({}, {"Peanut"}, {"Nuts"}));
  EXPECT_TRUE(flagsAllergen({"Nuts"}, {"Peanut butter"}, {}));
  EXPECT_TRUE(flagsAllergen({"Nuts"}, {"Coconut milk"}, {}));
  // Lower-case "nuts" finds no keywords but still matches a declared name in any case.
  EXPECT_FALSE(flagsAllergen({"nuts"}, {"Walnut"}, {}));
  EXPECT_TRUE(flagsAllergen({"nuts"}, {}, {"Nuts"}));
  EXPECT_TRUE(flagsAllergen({"nuts"}, {}, {"NUTS"}));
  EXPECT_FALSE(flagsAllergen({"Milk"}, {"Water"}, {"Milky"}));
}

TEST(AllergensPresent, TableOrderFromDeclarationsAndKeywords) {
  EXPECT_EQ(allergensPresent(allergenNames(), {"Sesame bun"}, {"milk"}), (QStringList{"Gluten", "Milk", "Sesame"}));
  // Only the allergens of the given set, spelt as in the table.
  EXPECT_EQ(allergensPresent({"Sesame", "milk"}, {"Sesame bun"}, {"milk"}), (QStringList{"Sesame"}));
  EXPECT_EQ(allergensPresent({"Soya", "Eggs"}, {"Egg mayo", "Soy sauce"}, {}), (QStringList{"Eggs", "Soya"}));
  EXPECT_TRUE(allergensPresent({}, {"Bread"}, {"Gluten"}).isEmpty());
}

TEST(AllergenSafeFirst, UnflaggedFirstNothingRemoved) {
  struct Dish {
    QString name;
    QStringList ingredients;
    QStringList declared;
  };
  const QList<Dish> dishes{
      {"Satay", {"Peanut sauce"}, {}},
      {"Salad", {"Lettuce"}, {}},
      {"Brownie", {"Cocoa"}, {"NUTS"}},
      {"Chips", {"Potato"}, {}},
  };
  const std::function<QStringList(const Dish&)> ingredients = [](const Dish& d) { return d.ingredients; };
  const std::function<QStringList(const Dish&)> declared = [](const Dish& d) { return d.declared; };
  auto names = [](const QList<Dish>& list) {
    QStringList out;
    for (const auto& d : list) out << d.name;
    return out;
  };
  EXPECT_EQ(names(allergenSafeFirst(dishes, {"Nuts"}, ingredients, declared)),
            (QStringList{"Salad", "Chips", "Satay", "Brownie"}));
  // Without the declared-allergen function only keyword hits flag.
  EXPECT_EQ(names(allergenSafeFirst(dishes, {"Nuts"}, ingredients)), (QStringList{"Salad", "Brownie", "Chips", "Satay"}));
  EXPECT_EQ(names(allergenSafeFirst(dishes, {}, ingredients, declared)), names(dishes));
}

TEST(AllergenIcon, GlyphNames) {
  EXPECT_EQ(allergenIcon("Celery"), "eco");
  EXPECT_EQ(allergenIcon("Nuts"), "park");
  EXPECT_EQ(allergenIcon("Sulphites"), "wine_bar");
  EXPECT_EQ(allergenIcon("Vegan"), "warning_amber_rounded");
  EXPECT_EQ(allergenIcon("nuts"), "warning_amber_rounded");
  for (const auto& name : allergenNames()) EXPECT_NE(allergenIcon(name), "warning_amber_rounded");
}
