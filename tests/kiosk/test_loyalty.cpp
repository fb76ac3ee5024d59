// The loyalty card's rules as tables: which line is a wrap, which wrap the reward makes free, the member id, the
// member's first name and the name the screens greet with.

#include "roles/kiosk/rules/loyalty.h"

#include <gtest/gtest.h>

namespace tavrin::kiosk {
namespace {

// Checks the loyalty rules against a small fixed menu and tables of names and ids. The wrap tests
// share the constant items and categories: a line leads to its item by id, and the item to its
// category by categoryId. The reward function returns an optional line, and that result is handed
// on to get the discount, with an empty one worth nothing. The id, name and stamp tests need none
// of the menu.
MenuItem item(const char* id, const char* name, const char* category) {
  MenuItem i;
  i.id = QString::fromUtf8(id);
  i.name = QString::fromUtf8(name);
  i.categoryId = QString::fromUtf8(category);
  return i;
}

Category category(const char* id, const char* name) {
  Category c;
  c.id = QString::fromUtf8(id);
  c.name = QString::fromUtf8(name);
  return c;
}

// The three items differ in how they qualify: w1 only through its category "Hot Wraps", w2 only
// through its own name, whatever the case of its letters, and b1 not at all.
const QList<MenuItem> kItems{item("w1", "Chicken Shawarma", "c-wraps"), item("w2", "Falafel WRAP", "c-mains"),
                             item("b1", "Burger", "c-mains")};
const QList<Category> kCategories{category("c-wraps", "Hot Wraps"), category("c-mains", "Mains")};

// The key stops at "#" even when options are passed, which is why the reward below is found as
// "b#".
CartLine line(const char* id, const char* name, double base, QList<SelectedOption> options = {}) {
  return CartLine{QString::fromUtf8(id) + "#", id, name, std::nullopt, base, options, 1};
}

TEST(KioskLoyalty, AWrapIsNamedSoOrItsItemOrItsCategoryIs) {
  struct Case {
    CartLine line;
    bool wrap;
  };
  const Case cases[] = {
      {line("zz", "Lamb wrap", 6), true},          // by its own name, even off the menu
      {line("w2", "Falafel", 6), true},            // by its item's name
      {line("w1", "Chicken Shawarma", 6), true},   // by its item's category
      {line("b1", "Burger", 6), false},
      {line("zz", "Mystery", 6), false},           // off the menu
  };
  for (const Case& c : cases) EXPECT_EQ(isWrapItem(c.line, kItems, kCategories), c.wrap) << c.line.name.toStdString();
}

TEST(KioskLoyalty, TheDearestWrapIsFreeItsOptionsStillPaid) {
  // The burger costs most but is no wrap. The others are off the menu and count by their own
  // names. "Big Wrap" costs 8.50 with its cheese, yet only its base of 7.00 is taken off.
  const QList<CartLine> lines{line("b1", "Burger", 9.0), line("a", "Small Wrap", 6.50),
                              line("b", "Big Wrap", 7.00, {{"Extra", "Cheese", 1.5}}), line("c", "Other Wrap", 7.00)};
  const auto free = loyaltyRewardWrapLine(lines, true, true, kItems, kCategories);
  ASSERT_TRUE(free);
  EXPECT_EQ(free->key, QStringLiteral("b#"));  // the earlier of two at 7.00
  EXPECT_DOUBLE_EQ(loyaltyRewardDiscount(free), 7.00);

  // Both flags must be true, and the basket must hold a wrap; failing any of these there is no
  // reward line.
  EXPECT_FALSE(loyaltyRewardWrapLine(lines, true, false, kItems, kCategories));
  EXPECT_FALSE(loyaltyRewardWrapLine(lines, false, true, kItems, kCategories));
  EXPECT_FALSE(loyaltyRewardWrapLine({line("b1", "Burger", 9.0)}, true, true, kItems, kCategories));
  EXPECT_EQ(loyaltyRewardDiscount(std::nullopt), 0);
}

TEST(KioskLoyalty, MemberIdIsTwentyFourLowerHexDigitsAfterTheFirstColon) {
  const QString id = QStringLiteral("65a1b2c3d4e5f60718293a4b");
  // Capitals are refused, not lowered. The match must reach the very end of the text, as a "$" in
  // a regular expression can let a final newline pass.
  const std::pair<QString, std::optional<QString>> cases[] = {
      {"member:" + id, id},
      {id, id},
      {"a:b:" + id, std::nullopt},               // only the first colon splits
      {"member:" + id.toUpper(), std::nullopt},
      {"member:" + id + "\n", std::nullopt},
      {"member:" + id.left(23), std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [scan, member] : cases) EXPECT_EQ(loyaltyMemberId(scan), member) << scan.toStdString();
}

TEST(KioskLoyalty, NamesShown) {
  // "Guest" as the first word stands for no name, even with a surname behind it.
  const std::pair<const char*, const char*> firstNames[] = {
      {"Sam Smith", "Sam"}, {"  Sam \t Smith ", "Sam"}, {"Guest Smith", ""}, {"Guest", ""}, {"", ""}, {"Cher", "Cher"}};
  for (const auto& [name, first] : firstNames) EXPECT_EQ(memberFirstName(name), QString::fromUtf8(first)) << name;

  EXPECT_EQ(loyaltyCardName(QStringLiteral("  Wrap Club ")), QStringLiteral("Wrap Club"));
  EXPECT_EQ(loyaltyCardName(QStringLiteral("  ")), QStringLiteral("Loyalty Card"));

  struct Case {
    const char* first;
    bool card;
    const char* member;
    const char* who;
  };
  // The first name wins. Without it a scanned card gives the member's full name, or the card's
  // name if the member is "Guest" or blank. With neither, the label is empty even when a member
  // name is passed.
  const Case cases[] = {
      {"Ana", true, "Sam Smith", "Ana"}, {"Ana", false, "", "Ana"},          {"", false, "Sam Smith", ""},
      {"", true, "Sam Smith", "Sam Smith"}, {"", true, "Guest", "Wrap Club"}, {"", true, "", "Wrap Club"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(whoLabel(c.first, c.card, c.member, QStringLiteral("Wrap Club")), QString::fromUtf8(c.who)) << c.who;

  // Held to 1 to 100. The limit must be applied before narrowing to int: the low 32 bits of
  // 1000000000000 read as a negative number, which would end up as 1.
  const std::pair<std::int64_t, int> targets[] = {{10, 10}, {0, 1}, {-5, 1}, {100, 100}, {1000000000000, 100}};
  for (const auto& [given, held] : targets) EXPECT_EQ(stampTargetOf(given), held) << given;
}

}  // namespace
}  // namespace tavrin::kiosk
