// The kitchen summary's state object: totals, the groups as screens see them, and change notices.
#include "ui/kitchen_summary_state.h"

#include <gtest/gtest.h>

using namespace tavrin;

// Feeds a menu and orders as JSON into the kitchen summary and checks that quantities are summed
// per menu category, with one change notice for each setter call.
TEST(KitchenSummaryStateTest, GroupsAndTotals) {
  KitchenSummaryState state;
  int changes = 0;
  QObject::connect(&state, &KitchenSummaryState::changed, [&] { ++changes; });
  state.setMenu({Category::fromJson(Json::parse(R"({"_id": "c1", "name": "Mains", "sortOrder": 1})"))},
                {MenuItem::fromJson(Json::parse(R"({"name": "Wrap", "categoryId": "c1"})"))});
  // The ready order is left out, so its 9 wraps count nowhere: the total is 2 + 1 = 3.
  state.setOrders({Order::fromJson(Json::parse(R"({"status": "received", "items": [{"name": "Wrap", "quantity": 2},
                                                                                   {"name": "Soup", "quantity": 1}]})")),
                   Order::fromJson(Json::parse(R"({"status": "ready", "items": [{"name": "Wrap", "quantity": 9}]})"))});
  EXPECT_EQ(changes, 2);
  EXPECT_EQ(state.total(), 3);
  EXPECT_TRUE(state.hasGroups());
  const QVariantList groups = state.groups();
  ASSERT_EQ(groups.size(), 2);
  const QVariantMap first = groups[0].toMap();
  EXPECT_EQ(first["category"].toString(), "Mains");
  EXPECT_EQ(first["total"].toInt(), 2);
  EXPECT_EQ(first["lines"].toList()[0].toMap()["name"].toString(), "Wrap");
  // Soup is not on the menu and so has no category; it lands in this group, after the menu's own.
  EXPECT_EQ(groups[1].toMap()["category"].toString(), "OTHER");

  // An empty list must clear the earlier totals, not leave them standing.
  state.setOrders({});
  EXPECT_EQ(state.total(), 0);
  EXPECT_FALSE(state.hasGroups());
}
