// Plain nouns of option groups, the "All …" label of a whole group, and the names of dishes built to order.
#include "core/domain/dish_name.h"
#include "core/domain/group_label.h"

#include <gtest/gtest.h>

using namespace tavrin;

namespace {
std::string s(const QString& q) { return q.toStdString(); }
// The literals hold UTF-8, so they are decoded as such.
QString q(const char* t) { return QString::fromUtf8(t); }
}  // namespace

TEST(GroupLabel, NounsAndAllLabels) {
  // "Choose", "your" and "selection" come off in any case, and outer blanks are trimmed. In
  // "Choose your" only the first word goes, which leaves "your". "Sauces" becomes singular while
  // "Toppings" stays plural, and "Extra cheese" is not shortened to "Extra". The label lower-cases
  // the noun, and an empty noun leaves "All " with its blank.
  struct Case {
    const char* name;
    const char* noun;
    const char* all;
  } cases[] = {
      {"Choose your bread", "bread", "All bread"},
      {"Choose Toppings", "Toppings", "All toppings"},
      {"Salad selection", "Salad", "All salad"},
      {"Choose your extra filling", "Extra", "All extra"},
      {"EXTRA", "Extra", "All extra"},
      {"Sauces", "Sauce", "All sauce"},
      {"Choose your sauces", "Sauce", "All sauce"},
      {"Choose your", "your", "All your"},
      {"  choose your  Dips  SELECTION ", "Dips", "All dips"},
      {"Toppings", "Toppings", "All toppings"},
      {"Extra cheese", "Extra cheese", "All extra cheese"},
      {"", "", "All "},
      {"   ", "", "All "},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(s(group_label::groupNoun(q(c.name))), c.noun) << c.name;
    EXPECT_EQ(s(group_label::allOfLabel(q(c.name))), c.all) << c.name;
  }
}

TEST(DishName, FillingGroupsAndNames) {
  // A group comes back only if the first word is exactly "custom" in any case and something
  // follows it. The rest is lower-cased with " filling" added.
  struct Filling {
    const char* name;
    std::optional<const char*> group;
  } fillings[] = {
      {"Custom Wrap", "wrap filling"},
      {"custom Pitta Bread", "pitta bread filling"},
      {"  CUSTOM   Box ", "box filling"},
      {"Wrap", std::nullopt},
      {"Custom", std::nullopt},
      {"Customised wrap", std::nullopt},
  };
  for (const auto& f : fillings) {
    const auto got = dish_name::fillingGroupOf(q(f.name));
    // This check is fatal, so the expected group is not dereferenced below when it is empty.
    ASSERT_EQ(got.has_value(), f.group.has_value()) << f.name;
    if (got) {
      EXPECT_EQ(s(*got), *f.group) << f.name;
    }
  }

  using C = dish_name::Choice;
  // The first usable choice from the item's filling group takes the place of "Custom". Group names
  // match trimmed and in any case. Blank values and refusals such as "No meat" or "no-filling" are
  // passed over, so a later "Lamb" can still give the name, but "Nothing" is used as it stands.
  // Items that are not built to order are only trimmed.
  struct Name {
    const char* item;
    QList<C> choices;
    const char* name;
  } names[] = {
      {"Custom Wrap", {C{q("Wrap filling"), q("Chicken")}}, "Chicken Wrap"},
      {"Custom Wrap", {C{q("Wrap filling"), q("No filling")}}, "Custom Wrap"},
      {"Custom Wrap", {C{q("Wrap filling"), q("Nothing")}}, "Nothing Wrap"},
      {"Custom Wrap", {C{q("Wrap filling"), q("no-filling")}, C{q(" wrap FILLING "), q(" Lamb ")}}, "Lamb Wrap"},
      {"Custom Wrap", {C{q("Wrap filling"), q("No meat")}}, "Custom Wrap"},
      {"Custom Wrap", {C{q("Sauce"), q("Garlic")}}, "Custom Wrap"},
      {"Custom Wrap", {C{q("Wrap filling"), q("  ")}, C{q("Wrap filling"), q("Falafel")}}, "Falafel Wrap"},
      {" Lamb Kebab ", {C{q("Wrap filling"), q("Chicken")}}, "Lamb Kebab"},
      {"custom", {C{q("filling"), q("Chicken")}}, "custom"},
  };
  for (const auto& n : names) EXPECT_EQ(s(dish_name::dishName(q(n.item), n.choices)), n.name) << n.item;
}
