// Ordering rules of till customisation and menu arranging.
#include "ui/order_rules.h"

#include <gtest/gtest.h>

using namespace tavrin;
using namespace tavrin::order_rules;

namespace {
QStringList L(std::initializer_list<const char*> ids) {
  QStringList out;
  for (const char* id : ids) out << QString::fromLatin1(id);
  return out;
}
}  // namespace

TEST(OrderRulesTest, ArrangeTakesTheSavedOrderThenTheRest) {
  struct Case {
    QStringList saved, ids, want;
  } cases[] = {
      {{}, L({"a", "b", "c"}), L({"a", "b", "c"})},                          // no saved order: as offered
      {L({"a", "x", "b"}), L({"a", "b", "c"}), L({"a", "b", "c"})},        // x not offered now: skipped
      {L({"c", "a"}), L({"a", "b", "c"}), L({"c", "a", "b"})},             // new ids at the end, in offered order
      {L({"b", "b", "a"}), L({"a", "b"}), L({"b", "a"})},                  // a saved id twice counts once
      {L({"z"}), L({"a", "b"}), L({"a", "b"})},                            // nothing saved is offered
  };
  for (const auto& c : cases) EXPECT_EQ(arrange(c.saved, c.ids), c.want) << c.saved.join(",").toStdString();
}

TEST(OrderRulesTest, ReorderKeepsIdsThatAreNotOnScreenInTheirPlaces) {
  // Saved a, x, b; on screen a, b, c; c moved back by one.
  const auto r = reorder(L({"a", "x", "b"}), L({"a", "b", "c"}), 2, 1);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->onScreen, L({"a", "c", "b"}));
  EXPECT_EQ(r->saved, L({"a", "x", "c", "b"}));
}

TEST(OrderRulesTest, ReorderEdges) {
  EXPECT_FALSE(reorder({}, L({"a", "b"}), -1, 0));
  EXPECT_FALSE(reorder({}, L({"a", "b"}), 2, 0));
  EXPECT_FALSE(reorder({}, {}, 0, 0));
  // `to` is clamped to the list.
  auto r = reorder({}, L({"a", "b", "c"}), 0, 99);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->onScreen, L({"b", "c", "a"}));
  EXPECT_EQ(r->saved, L({"b", "c", "a"}));
  r = reorder({}, L({"a", "b", "c"}), 2, -5);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->onScreen, L({"c", "a", "b"}));
  // A saved order with a repeated id does not grow copies.
  r = reorder(L({"a", "a", "b"}), L({"a", "b"}), 1, 0);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->saved, L({"b", "a"}));
}

TEST(OrderRulesTest, PendingOrderOfASection) {
  EXPECT_EQ(orderOf(std::nullopt, L({"a", "b"})), L({"a", "b"}));
  // Pending ids no longer shown are skipped; newly shown ids come at the end.
  EXPECT_EQ(orderOf(L({"c", "gone", "a"}), L({"a", "b", "c", "d"})), L({"c", "a", "b", "d"}));
  EXPECT_EQ(orderOf(QStringList{}, L({"a", "b"})), L({"a", "b"}));
}

TEST(OrderRulesTest, MovedOnlyWithinTheList) {
  EXPECT_EQ(moved(L({"a", "b", "c"}), 0, 2), L({"b", "c", "a"}));
  EXPECT_EQ(moved(L({"a", "b", "c"}), 2, 0), L({"c", "a", "b"}));
  EXPECT_FALSE(moved(L({"a", "b", "c"}), -1, 0));
  EXPECT_FALSE(moved(L({"a", "b", "c"}), 0, 3));
  EXPECT_FALSE(moved(L({"a", "b", "c"}), 3, 0));
  EXPECT_FALSE(moved({}, 0, 0));
}
