// The kitchen summary: what is still to make across a set of orders, grouped and sorted like the menu.
#include "core/domain/kitchen_summary.h"

#include <limits>

#include <gtest/gtest.h>

using namespace tavrin;
using kitchen_summary::SummaryGroup;
using kitchen_summary::SummaryLine;

namespace {

Json j(const char* text) { return Json::parse(text); }

Order order(const char* json) { return Order::fromJson(j(json)); }

// Mains (10), Drinks (20), Desserts (20); a meal question, a meal drink and a sauce pot group on the burger.
QList<Category> categories() {
  // Drinks and Desserts share a sort order so that the tie has to be settled by name. Late is
  // placed above 524288 on purpose: with it a test can see that side groups have a fixed place
  // among the categories and are not simply put after them.
  return {Category::fromJson(j(R"({"_id": "c1", "name": "Mains", "sortOrder": 10})")),
          Category::fromJson(j(R"({"_id": "c2", "name": "Drinks", "sortOrder": 20})")),
          Category::fromJson(j(R"({"_id": "c3", "name": "Desserts", "sortOrder": 20})")),
          Category::fromJson(j(R"({"_id": "c4", "name": "Late", "sortOrder": 600000})"))};
}

QList<MenuItem> items() {
  // Cola is both an item and a meal drink, so a chosen cola can join an ordered one. Sauce Pots is
  // counted although, like Toppings, it has no role. The category of Fries is missing from
  // categories(), which sends it to OTHER.
  return {MenuItem::fromJson(j(R"({"name": "Burger", "categoryId": "c1", "options": [
            {"name": "Make it a meal", "values": [{"value": "Yes"}, {"value": "No"}]},
            {"name": "Meal Drink", "role": "mealDrink", "values": [{"value": "Cola"}]},
            {"name": "Sauce Pots", "values": [{"value": "Garlic"}]},
            {"name": "Size", "role": "size", "values": [{"value": "Large"}]},
            {"name": "Toppings", "values": [{"value": "Cheese"}]}]})")),
          MenuItem::fromJson(j(R"({"name": "Wrap", "categoryId": "c1"})")),
          MenuItem::fromJson(j(R"({"name": "Cola", "categoryId": "c2"})")),
          MenuItem::fromJson(j(R"({"name": "Cake", "categoryId": "c3"})")),
          MenuItem::fromJson(j(R"({"name": "Fries", "categoryId": "c-gone"})")),
          MenuItem::fromJson(j(R"({"name": "Midnight", "categoryId": "c4"})"))};
}

// "Group: name qty, name qty | Group: ..." for compact comparison.
std::string show(const QList<SummaryGroup>& groups) {
  QStringList parts;
  for (const auto& g : groups) {
    QStringList lines;
    // The lines are added up here a second time, so each test that uses show() also checks the
    // group totals. The addition is a plain one: do not pass lines whose sum goes beyond 64 bits.
    std::int64_t sum = 0;
    for (const auto& l : g.lines) {
      lines << QStringLiteral("%1 %2").arg(l.name).arg(l.qty);
      sum += l.qty;
    }
    EXPECT_EQ(g.total, sum) << g.category.toStdString();
    parts << g.category + QStringLiteral(": ") + lines.join(QStringLiteral(", "));
  }
  return parts.join(QStringLiteral(" | ")).toStdString();
}

// Uses the fixed menu above. Tests that need another menu, or the groups themselves, call
// stillToMake directly.
std::string summarise(const QList<Order>& orders) {
  return show(kitchen_summary::stillToMake(orders, categories(), items()));
}

}  // namespace

TEST(KitchenSummary, StationStates) {
  // With a single station and no state of its own, the order's status decides, so a ready order
  // has nothing left. With two stations, one without a state counts as received, even if the order
  // says ready. A station marked ready drops only its own lines. Lines on "none" belong to no
  // station, so the cake is still to make while the grill is done.
  struct Case {
    const char* name;
    const char* order;
    const char* expected;
  } cases[] = {
      {"ready order on one station without a state counts nothing",
       R"({"status": "ready", "items": [{"name": "Burger", "quantity": 1, "station": "grill"}]})", ""},
      {"two stations without states are each received",
       R"({"status": "ready", "items": [{"name": "Burger", "quantity": 1, "station": "grill"},
                                        {"name": "Cola", "quantity": 2, "station": "bar"}]})",
       "Mains: Burger 1 | Drinks: Cola 2"},
      {"a finished station leaves only the other",
       R"({"status": "preparing", "stationStatus": {"grill": "ready"},
           "items": [{"name": "Burger", "quantity": 1, "station": "grill"},
                     {"name": "Cola", "quantity": 2, "station": "bar"}]})",
       "Drinks: Cola 2"},
      {"station states are looked up by the lower-cased name",
       R"({"status": "received", "stationStatus": {"grill": "ready", "bar": "preparing"},
           "items": [{"name": "Burger", "quantity": 1, "station": "Grill"},
                     {"name": "Cola", "quantity": 2, "station": "bar"}]})",
       "Drinks: Cola 2"},
      {"a line without a station is the kitchen's",
       R"({"status": "accepted", "items": [{"name": "Wrap", "quantity": 3}]})", "Mains: Wrap 3"},
      {"a line on no station follows the order's status",
       R"({"status": "preparing", "stationStatus": {"grill": "ready"},
           "items": [{"name": "Cake", "quantity": 1, "station": "none"},
                     {"name": "Burger", "quantity": 1, "station": "grill"}]})",
       "Desserts: Cake 1"},
      {"finished and cancelled orders count nothing",
       R"({"status": "cancelled", "items": [{"name": "Wrap", "quantity": 3}]})", ""},
  };
  // The whole text is compared, so an empty expectation means that no group is returned at all,
  // not even one without lines.
  for (const auto& c : cases) EXPECT_EQ(summarise({order(c.order)}), c.expected) << c.name;
}

TEST(KitchenSummary, QuantitiesAddUpAcrossOrders) {
  // Received and preparing orders both count, so 2 + 1 = 3. In the second check the category is
  // found for either spelling, but each spelling keeps its own line. At equal quantity "WRAP"
  // comes first, as capitals sort before small letters.
  EXPECT_EQ(summarise({order(R"({"status": "received", "items": [{"name": "Wrap", "quantity": 2}]})"),
                       order(R"({"status": "preparing", "items": [{"name": "Wrap", "quantity": 1}]})")}),
            "Mains: Wrap 3");
  // Counted names are matched exactly: two spellings of one item make two lines of its category.
  EXPECT_EQ(summarise({order(R"({"status": "received", "items": [{"name": "Wrap", "quantity": 2},
                                                                   {"name": "WRAP", "quantity": 2}]})")}),
            "Mains: WRAP 2, Wrap 2");
  EXPECT_EQ(summarise({}), "");
}

TEST(KitchenSummary, MealChoicesCountAsThingsToMake) {
  // Each choice counts as often as its line: two burgers mean two of every counted choice. The
  // order says "meal drink" in small letters, and the group is shown as the menu spells it.
  const char* meal = R"({"status": "received", "items": [{"name": "Burger", "quantity": 2, "selectedOptions": [
      {"optionName": "Make it a meal", "value": "Yes"},
      {"optionName": "meal drink", "value": "Cola"},
      {"optionName": "Sauce Pots", "value": "Garlic"},
      {"optionName": "Size", "value": "Large"},
      {"optionName": "Toppings", "value": "Cheese"}]}]})";
  // No counted order line is itself named Cola, so the chosen cola sits in the meal-drink group, which sorts after
  // the categories below 524288. Size and topping choices are not counted.
  EXPECT_EQ(summarise({order(meal)}),
            "Mains: Burger 2 | Make it a meal: Yes 2 | Meal Drink: Cola 2 | Sauce Pots: Garlic 2");

  // With an order line named Cola counted, the chosen cola joins that line's group.
  const char* cola = R"({"status": "received", "items": [{"name": "Cola", "quantity": 1}]})";
  // The chosen cola adds 2 to the ordered 1, and the Meal Drink group, now empty, disappears. The
  // order with the cola line comes second, so the ordered names of all orders must be known before
  // a choice is given its group.
  EXPECT_EQ(summarise({order(meal), order(cola)}),
            "Mains: Burger 2 | Drinks: Cola 3 | Make it a meal: Yes 2 | Sauce Pots: Garlic 2");
}

TEST(KitchenSummary, SideGroupsSortBetweenCategoriesAndOther) {
  // The lines are listed in a different order from the expected groups, so the result can't come
  // from order of appearance. Within OTHER the larger quantity goes first: Fries 4 before Mystery
  // 1.
  const char* json = R"({"status": "received", "items": [
      {"name": "Mystery", "quantity": 1},
      {"name": "Midnight", "quantity": 1},
      {"name": "Fries", "quantity": 4},
      {"name": "Burger", "quantity": 1, "selectedOptions": [{"optionName": "Sauce Pots", "value": "Garlic"}]}]})";
  // The side group (524288) sorts after Mains (10) and before Late (600000); OTHER (1048576) is last and holds the
  // item whose category is not on the menu as well as the unknown name.
  EXPECT_EQ(summarise({order(json)}), "Mains: Burger 1 | Sauce Pots: Garlic 1 | Late: Midnight 1 | OTHER: Fries 4, Mystery 1");
}

TEST(KitchenSummary, EqualQuantitiesAndEqualKeysInNameOrder) {
  // Burger and Wrap tie at 1 and go by name. The five colas do not move Drinks forward: quantity
  // sorts the lines within a group, not the groups.
  const char* json = R"({"status": "received", "items": [
      {"name": "Wrap", "quantity": 1}, {"name": "Burger", "quantity": 1}, {"name": "Cake", "quantity": 1},
      {"name": "Cola", "quantity": 5}]})";
  // Drinks and Desserts share sort order 20: Desserts first by name.
  EXPECT_EQ(summarise({order(json)}), "Mains: Burger 1, Wrap 1 | Desserts: Cake 1 | Drinks: Cola 5");
}

TEST(KitchenSummary, ItemNamesMatchInAnyCaseBeyondAscii) {
  QList<MenuItem> menu = items();
  // Finding this item needs case rules for accented letters. With ASCII rules alone the order's
  // capitals would not match, and the line would land in OTHER. The summary shows the spelling of
  // the order, not that of the menu.
  menu.append(MenuItem::fromJson(j(R"({"name": "Crème Brûlée", "categoryId": "c3"})")));
  const auto groups = kitchen_summary::stillToMake(
      {order(R"({"status": "received", "items": [{"name": "CRÈME BRÛLÉE", "quantity": 2}]})")}, categories(), menu);
  EXPECT_EQ(show(groups), "Desserts: CRÈME BRÛLÉE 2");
}

TEST(KitchenSummary, ZeroQuantityStillMakesALine) {
  // The order line has no quantity, which reads as 0. The line is kept, so the dish still shows up
  // in the kitchen.
  const auto groups = kitchen_summary::stillToMake(
      {order(R"({"status": "received", "items": [{"name": "Wrap"}]})")}, categories(), items());
  EXPECT_EQ(show(groups), "Mains: Wrap 0");
}

TEST(KitchenSummary, Refusals) {
  // A value refuses its group when, trimmed and in any case, it is blank, "none", "no", or "no"
  // followed by the group's full name. "no sauce" is not enough for "Sauce Pots". Letters are
  // compared one for one, so ß and SS differ, while Ç and ç are the same letter.
  struct Case {
    const char* group;
    const char* value;
    bool refusal;
  } cases[] = {
      {"Sauce Pots", "none", true},  {"Sauce Pots", "No", true},           {"Sauce Pots", "  ", true},
      {"Sauce Pots", "", true},      {"Sauce Pots", "NO sauce pots", true}, {" Sauce Pots ", "no sauce pots ", true},
      {"Sauce Pots", "no sauce", false}, {"Sauce Pots", "Garlic", false},   {"Sauce Pots", "nothing", false},
      {"Soßen", "No SOSSEN", false},     {"Soßen", " no soßen", true},       {"SOSSEN", "no soßen", false},
      {"Çips", "NO ÇIPS", true},         {"Çips", "nö", false},
  };
  // A size group is left off the pass exactly when the value refuses it.
  for (const auto& c : cases) {
    // The size role makes the group one that can be quiet, so the result depends on the value
    // alone.
    const QList<MenuItem> menu{MenuItem::fromJson(
        Json{{"name", "Item"}, {"options", Json::array({Json{{"name", c.group}, {"role", "size"}}})}})};
    EXPECT_EQ(kitchen_summary::quietOnThePass(QString::fromUtf8(c.group), QString::fromUtf8(c.value), menu), c.refusal)
        << c.group << "/" << c.value;
  }

  // Refusals in a side group are not counted.
  Order o = order(R"({"status": "received", "items": [{"name": "Burger", "quantity": 1}]})");
  // The pairs are added to the order after it has been read. If any of the four were taken for a
  // real choice, a Sauce Pots group would appear beside Mains.
  for (const char* v : {"none", "No", "", "No Sauce Pots"}) o.items[0].optionPairs.append(OptionPair{"Sauce Pots", v});
  EXPECT_EQ(summarise({o}), "Mains: Burger 1");
}

TEST(KitchenSummary, QuietOnThePass) {
  const QList<MenuItem> menu = items();
  // Two things are needed: the value is a refusal, and the menu has the group as a meal, side or
  // size group. "none" for Toppings or for an unknown group is therefore still shown, and so is a
  // real choice in a group that can be quiet.
  struct Case {
    const char* group;
    const char* value;
    bool quiet;
  } cases[] = {
      {"make it a meal", "No", true},   {"Meal Drink", "none", true}, {" SAUCE POTS ", "", true},
      {"Size", "No size", true},        {"Toppings", "none", false},  {"Unknown", "none", false},
      {"Make it a meal", "Yes", false}, {"Sauce Pots", "Garlic", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(kitchen_summary::quietOnThePass(c.group, c.value, menu), c.quiet) << c.group << "/" << c.value;
  // The first group of that name decides.
  const QList<MenuItem> shadowed{MenuItem::fromJson(j(R"({"options": [{"name": "Size"}]})")),
                                 MenuItem::fromJson(j(R"({"options": [{"name": "Size", "role": "size"}]})"))};
  // The first Size has no role and is treated like Toppings. The one with the role is not
  // consulted, so the order of the menu affects the answer.
  EXPECT_FALSE(kitchen_summary::quietOnThePass("Size", "none", shadowed));
}

TEST(KitchenSummary, HugeQuantitiesSaturateInsteadOfWrapping) {
  // Two of the largest 64-bit quantities are added for one dish. Plain addition would wrap to -2
  // on usual machines, and a huge order would look like nothing to make. Soup is not on the menu,
  // so it forms a second group and leaves the total of Mains alone.
  const auto groups = kitchen_summary::stillToMake(
      {order(R"({"status": "received", "items": [{"name": "Wrap", "quantity": 9223372036854775807}]})"),
       order(R"({"status": "received", "items": [{"name": "Wrap", "quantity": 9223372036854775807},
                                                 {"name": "Soup", "quantity": 5}]})")},
      categories(), items());
  // This is fatal because the next lines index into the groups and their lines.
  ASSERT_EQ(groups.size(), 2);
  EXPECT_EQ(groups[0].lines[0].qty, std::numeric_limits<std::int64_t>::max());
  // The group total is checked apart from the line, since it has to stay at the limit as well.
  EXPECT_EQ(groups[0].total, std::numeric_limits<std::int64_t>::max());
}
