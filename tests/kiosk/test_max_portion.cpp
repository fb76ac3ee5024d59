// The portion rules as tables: which groups hold the filling, the meat word the choices name and the extra-portion
// label that suits it.

#include "roles/kiosk/rules/max_portion.h"

#include <gtest/gtest.h>

namespace tavrin::max_portion {
namespace {

TEST(MaxPortion, FillingGroups) {
  const std::pair<const char*, bool> cases[] = {
      {"Choose your filling", true}, {"Extra filling", false}, {"Add meat", false},   {"Meat", true},
      {"Protein", true},             {"Fillings", false},      {"Add extra meat", false}, {"  WRAP FILLING  ", true},
      {"Sauces", false},             {"Addmeat", true},  // "add" without its blank does not exclude
  };
  for (const auto& [name, filling] : cases) EXPECT_EQ(isFillingGroup(name), filling) << name;
}

TEST(MaxPortion, MeatFromChoices) {
  struct Case {
    QList<Choice> choices;
    const char* meat;
  };
  const Case cases[] = {
      {{}, ""},
      {{{"Choose your filling", "Lamb"}}, "lamb"},
      {{{"Choose your filling", "Chicken and Lamb"}}, "lamb"},  // the last word in order wins
      {{{"Choose your filling", "Chicken"}, {"Meat", "Beef"}}, "beef"},  // a later choice overrides
      {{{"Choose your filling", "Chicken"}, {"Meat", "Salad"}}, "chicken"},  // one naming none leaves it
      {{{"Sauces", "Chicken doner sauce"}}, "chicken"},  // a doner value outside a filling group
      {{{"Sauces", "Chicken mayo"}}, ""},
      {{{"Add extra meat", "Lamb"}}, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(meatFromChoices(c.choices), QString::fromUtf8(c.meat)) << c.meat;
}

TEST(MaxPortion, IndexOfTheLabelThatSuits) {
  const QStringList labels{QStringLiteral("Extra doner chicken"), QStringLiteral("Extra doner lamb")};
  struct Case {
    QList<Choice> choices;
    const char* dish;
    QStringList labels;
    int index;
  };
  const Case cases[] = {
      {{{"Choose your filling", "Lamb"}}, "Custom Wrap", labels, 1},
      {{}, "Lamb Doner Wrap", labels, 1},
      {{{"Choose your filling", "Halloumi"}}, "Mixed Kebab", labels, 0},
      {{{"Sauces", "Lamb doner"}}, "Wrap", labels, 1},
      {{{"Choose your filling", "Beef"}}, "Chicken Lamb Wrap", labels, 0},  // the dish's words in order
      {{{"Choose your filling", "Lamb"}}, "Lamb Wrap", {}, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(maxPortionIndex(c.choices, c.dish, c.labels), c.index) << c.dish;
}

}  // namespace
}  // namespace tavrin::max_portion
