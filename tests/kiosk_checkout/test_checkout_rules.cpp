// The checkout's, done page's and name keyboard's rules as tables: the basket heading, a line's option texts, the
// loyalty and voucher rows, the suggested extras, a refusal's text, the done page's arguments, the name keys.

#include "roles/kiosk/checkout/checkout_rules.h"

#include <gtest/gtest.h>

namespace tavrin::kiosk::checkout {
namespace {

// Checks the plain functions that turn basket, loyalty, voucher, menu and typed-name values into
// what the checkout and the done page show. No network, clock or kiosk state is involved: a case
// gives an input and the expected text, map or list of ids. The loyalty and voucher tables start
// from a common input and let each case change only what matters to it, while the suggestion tests
// build small menus with item() and category(). Expected texts pass through fromUtf8 because some
// hold pound signs, dashes or emoji.
TEST(CheckoutRules, TheHeadingCountsItemsNotLines) {
  struct Case {
    int count;
    const char* heading;
  } cases[] = {{1, "In your order — 1 item"}, {3, "In your order — 3 items"}, {2, "In your order — 2 items"},
               {0, "In your order — 0 items"}};
  // In this table only a count of 1 takes the singular; 0 reads "0 items".
  for (const Case& c : cases) EXPECT_EQ(itemsHeading(c.count), QString::fromUtf8(c.heading)) << c.count;
}

// Sauce, Bun, Sauce gives two texts: the second sauce joins the first, and Sauce stays ahead of
// Bun because it was seen first. The "no salad" value is dropped in any capitals and under any
// option name. A group left with no values gives no text, while Cheese beside NO SALAD is kept.
TEST(CheckoutRules, OptionsAreGroupedByNameInFirstOrderAndNoSaladIsHidden) {
  const auto opt = [](const char* name, const char* value) {
    return SelectedOption{QString::fromUtf8(name), QString::fromUtf8(value), 0, false};
  };
  struct Case {
    const char* name;
    QList<SelectedOption> options;
    QStringList texts;
  } cases[] = {
      {"grouped in first order", {opt("Sauce", "Mayo"), opt("Bun", "Brown"), opt("Sauce", "Ketchup")},
       {"Sauce: Mayo, Ketchup", "Bun: Brown"}},
      {"no salad", {opt("Salad", "no salad"), opt("Bun", "White")}, {"Bun: White"}},
      {"No Salad in capitals", {opt("Salad", "No Salad")}, {}},
      {"NO SALAD beside a kept value", {opt("Extras", "NO SALAD"), opt("Extras", "Cheese")}, {"Extras: Cheese"}},
      {"a salad is listed", {opt("Salad", "Side salad")}, {"Salad: Side salad"}},
      {"none", {}, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(optionTexts(c.options), c.texts) << c.name;
}

// The threshold includes 5.00 itself: 4.99 earns no stamp and 5.00 does, with or without a card
// attached. A shop without a card, an empty basket or a partner pass leaves the row out
// altogether.
TEST(CheckoutRules, LoyaltyRowFollowsTheCardAndTheFivePoundThreshold) {
  // Describes a row that would be shown, with no card attached yet, so each case needs to set only
  // its own difference.
  LoyaltyInput base;
  base.shopRunsCard = true;
  base.basketEmpty = false;
  base.cardName = QStringLiteral("Crown Card");
  base.stamps = 3;
  base.target = 10;
  struct Case {
    const char* name;
    std::function<void(LoyaltyInput&)> set;
    const char* kind;
    const char* text;  // the scan label or the status line
    bool useButton = false;
    bool tinted = false;
  } cases[] = {
      {"no loyalty card at the shop", [](LoyaltyInput& in) { in.shopRunsCard = false; }, "", ""},
      {"empty basket", [](LoyaltyInput& in) { in.basketEmpty = true; }, "", ""},
      {"a partner pass", [](LoyaltyInput& in) { in.passApplied = true; }, "", ""},
      {"scan at 4.99", [](LoyaltyInput& in) { in.payable = 4.99; }, "scan", "Scan your Crown Card"},
      {"scan at 5.00", [](LoyaltyInput& in) { in.payable = 5.0; }, "scan",
       "Scan your Crown Card — this order earns a stamp"},
      {"card at 4.99",
       [](LoyaltyInput& in) {
         in.cardAttached = true;
         in.payable = 4.99;
       },
       "card", "3 / 10 stamps · orders over £5 earn a stamp"},
      {"card at 5.00",
       [](LoyaltyInput& in) {
         in.cardAttached = true;
         in.payable = 5.0;
       },
       "card", "3 / 10 stamps · +1 with this order"},
      {"reward ready",
       [](LoyaltyInput& in) {
         // A ready reward replaces the stamp count in the status line and brings the button that
         // uses it.
         in.cardAttached = true;
         in.rewardReady = true;
       },
       "card", "🎁 Free Wrap Reward ready (tap to use)", true},
      {"reward used on a wrap",
       [](LoyaltyInput& in) {
         // The discount is above zero, so the line names the amount, 6.5 as £6.50. The button
         // goes, as the reward is already in use, and the row is tinted.
         in.cardAttached = true;
         in.rewardReady = in.rewardApplied = true;
         in.rewardDiscount = 6.5;
       },
       "card", "🎁 Free Wrap applied (-£6.50)", false, true},
      {"reward used, no wrap yet",
       [](LoyaltyInput& in) {
         // The reward is on but rewardDiscount is left unset: no wrap has been found to take it
         // off, so the line asks for one.
         in.cardAttached = true;
         in.rewardReady = in.rewardApplied = true;
       },
       "card", "🎁 Free Wrap Reward ready — add any Wrap to your basket!", false, true},
  };
  for (const Case& c : cases) {
    LoyaltyInput in = base;
    c.set(in);
    const LoyaltyRow row = loyaltyRow(in);
    // The kind is read from the map, where a hidden row is an empty string. The other values come
    // from the struct.
    const QVariantMap m = toMap(row);
    EXPECT_EQ(m.value("kind").toString(), QString::fromUtf8(c.kind)) << c.name;
    // Only a scan row uses scanLabel. A hidden row falls to the status side, which must then be
    // empty.
    const QString text = row.kind == LoyaltyRow::Kind::scan ? row.scanLabel : row.status;
    EXPECT_EQ(text, QString::fromUtf8(c.text)) << c.name;
    EXPECT_EQ(row.useButton, c.useButton) << c.name;
    EXPECT_EQ(row.tinted, c.tinted) << c.name;
  }
}

// "Guest" and names that are empty or only spaces count as no name, so the row shows "Loyalty
// card" instead.
TEST(CheckoutRules, TheMembersNameFallsBackForGuestsAndBlanks) {
  struct Case {
    const char* member;
    const char* shown;
  } cases[] = {{"Ann Lee", "Ann Lee"}, {"Guest", "Loyalty card"}, {"", "Loyalty card"}, {"  ", "Loyalty card"}};
  for (const Case& c : cases) {
    LoyaltyInput in;
    in.shopRunsCard = true;
    in.basketEmpty = false;
    in.cardAttached = true;
    in.memberName = QString::fromUtf8(c.member);
    EXPECT_EQ(loyaltyRow(in).name, QString::fromUtf8(c.shown)) << c.member;
  }
}

TEST(CheckoutRules, VoucherRowShowsTheCheckThePassOrTheVoucher) {
  struct Case {
    const char* name;
    std::function<void(VoucherInput&)> set;
    const char* kind;
    const char* label;
    const char* off;
  } cases[] = {
      {"empty basket", [](VoucherInput& in) { in.basketEmpty = true; }, "", "", ""},
      {"nothing on", [](VoucherInput&) {}, "button", "Voucher code", ""},
      {"a pass being checked", [](VoucherInput& in) { in.partnerBusy = true; }, "checking", "Checking your pass…", ""},
      {"a pass on, another checked",
       [](VoucherInput& in) {
         in.partnerBusy = in.passApplied = true;
         in.partnerLabel = QStringLiteral("Acme staff");
         in.partnerOff = 1.2;
       },
       "pass", "Acme staff", "- £1.20"},
      {"a voucher",
       [](VoucherInput& in) {
         in.voucherCode = QStringLiteral("AB12CD");
         in.voucherOff = 3;
       },
       "voucher", "Voucher AB12CD", "- £3.00"},
  };
  for (const Case& c : cases) {
    VoucherInput in;
    // Cleared before the case runs, so that only the empty-basket case turns it back on.
    in.basketEmpty = false;
    c.set(in);
    const QVariantMap row = voucherRow(in);
    EXPECT_EQ(row.value("kind").toString(), QString::fromUtf8(c.kind)) << c.name;
    EXPECT_EQ(row.value("label").toString(), QString::fromUtf8(c.label)) << c.name;
    EXPECT_EQ(row.value("off").toString(), QString::fromUtf8(c.off)) << c.name;
  }
}

// The id doubles as the name, and both prices are equal so that the dine mode makes no difference.
// With required set, the item gets one option group that must be answered.
MenuItem item(const QString& id, const QString& category, bool required = false) {
  MenuItem m;
  m.id = id;
  m.name = id;
  m.price = m.takeawayPrice = 2;
  m.categoryId = category;
  if (required) {
    OptionGroup g;
    g.name = QStringLiteral("Size");
    g.required = true;
    m.options << g;
  }
  return m;
}

// A non-empty gathers makes the category also take in items that carry that label, whatever
// category they belong to.
Category category(const QString& id, bool crossSell, const QString& gathers = {}) {
  Category c;
  c.id = id;
  c.name = id;
  c.crossSell = crossSell;
  c.gathers = gathers;
  return c;
}

// Keeps the order, so comparing the ids also checks the order of the suggestions.
QStringList idsOf(const QList<MenuItem>& items) {
  QStringList out;
  for (const MenuItem& m : items) out << m.id;
  return out;
}

// The limit of six is for the whole list, not for each category: with ten drinks first, the sides
// get no place. Categories are taken in their given order, not in the order of the items, so slaw
// comes before d0 when sides lead. Items with a required question are left out.
TEST(CheckoutRules, SuggestionsTakeCrossSellPagesOnceEachAndSixInAll) {
  QList<MenuItem> ten;
  for (int i = 0; i < 10; ++i) ten << item(QStringLiteral("d%1").arg(i), QStringLiteral("drinks"));
  // Belongs to sweets and is also gathered by treats through its label, so two categories offer
  // it. It must be listed once, where it was first met.
  MenuItem shared = item(QStringLiteral("cookie"), QStringLiteral("sweets"));
  shared.labels << QStringLiteral("treat");
  struct Case {
    const char* name;
    QList<Category> categories;
    QList<MenuItem> items;
    QStringList ids;
  } cases[] = {
      {"ten plain items give six", {category("drinks", true)}, ten, {"d0", "d1", "d2", "d3", "d4", "d5"}},
      {"two categories sharing an item list it once",
       {category("sweets", true), category("treats", true, "treat")},
       {shared, item("cake", "treats")},
       {"cookie", "cake"}},
      {"a required question leaves an item out",
       {category("sides", true)},
       {item("fries", "sides", true), item("slaw", "sides")},
       {"slaw"}},
      {"not cross-sell", {category("mains", false)}, {item("burger", "mains")}, {}},
      {"six from the first, none left for the second",
       {category("drinks", true), category("sides", true)},
       ten + QList<MenuItem>{item("slaw", "sides")},
       {"d0", "d1", "d2", "d3", "d4", "d5"}},
      {"order of the categories",
       {category("sides", true), category("drinks", true)},
       QList<MenuItem>{item("d0", "drinks"), item("slaw", "sides")},
       {"slaw", "d0"}},
  };
  for (const Case& c : cases) EXPECT_EQ(idsOf(suggestions(c.categories, c.items)), c.ids) << c.name;
}

// Any option group opens the sheet, even one not marked as required like this Ice group.
// suggestions() leaves out only the required ones, so such an item can be suggested and still has
// to ask. An allergen matters only if the customer avoids it: Peanuts opens the sheet against
// Peanuts but not against Milk.
TEST(CheckoutRules, ASuggestionOpensTheSheetForQuestionsOrAvoidedAllergens) {
  MenuItem plain = item(QStringLiteral("cola"), QStringLiteral("drinks"));
  MenuItem asks = plain;
  OptionGroup ice;
  ice.name = QStringLiteral("Ice");
  asks.options << ice;
  MenuItem nuts = plain;
  nuts.allergenNames << QStringLiteral("Peanuts");
  struct Case {
    const char* name;
    MenuItem item;
    QStringList avoid;
    bool opens;
  } cases[] = {{"plain", plain, {}, false},
               {"an option group", asks, {}, true},
               {"an avoided allergen", nuts, {"Peanuts"}, true},
               {"an allergen not avoided", nuts, {"Milk"}, false}};
  for (const Case& c : cases) EXPECT_EQ(suggestionOpensSheet(c.item, c.avoid), c.opens) << c.name;
}

// The prefix is removed once and only at the very start, so a doubled one keeps its second half
// and one in mid-sentence stays.
TEST(CheckoutRules, ARefusalLosesOnlyItsFirstLeadingExceptionWord) {
  struct Case {
    const char* given;
    const char* shown;
  } cases[] = {{"Exception: Kitchen closed", "Kitchen closed"},
               {"Exception: Exception: twice", "Exception: twice"},
               {"Order failed (422)", "Order failed (422)"},
               {"Not an Exception: here", "Not an Exception: here"}};
  for (const Case& c : cases) EXPECT_EQ(failureText(QString::fromUtf8(c.given)), QString::fromUtf8(c.shown));
}

// Both roads give the same eight keys and differ in their values. An order with nothing to pay
// counts as paid with an amount of 0, while a counter order carries its amount and is unpaid.
// Neither has a card receipt or an unconfirmed card.
TEST(CheckoutRules, TheDonePageIsToldTheRoadItCameBy) {
  const QVariantMap counter = doneArgsAtCounter(QStringLiteral("0042"), false, 4.5, QStringLiteral("GBP"), true);
  const QVariantMap free = doneArgsNothingToPay(QStringLiteral("K003"), true, QStringLiteral("GBP"), false);
  struct Case {
    const char* key;
    QVariant counter;
    QVariant free;
  } cases[] = {{"number", "0042", "K003"},     {"offline", false, true},         {"amount", 4.5, 0.0},
               {"currency", "GBP", "GBP"},     {"eatIn", true, false},           {"paid", false, true},
               {"cardUnconfirmed", false, false}, {"cardReceipt", QVariantList{}, QVariantList{}}};
  for (const Case& c : cases) {
    EXPECT_EQ(counter.value(c.key), c.counter) << c.key;
    EXPECT_EQ(free.value(c.key), c.free) << c.key;
  }
  // The table would not notice an extra key; this count does.
  EXPECT_EQ(counter.size(), 8);
  // The order does not exist yet when the pay screen opens, so its id and number are present but
  // empty.
  const QVariantMap pay = payArgs(QStringLiteral("Sam"), 4.5);
  EXPECT_EQ(pay, (QVariantMap{{"orderId", QString()}, {"number", QString()}, {"name", "Sam"}, {"amount", 4.5}}));
}

// Feeds the keys one at a time, because the capital for each depends on the name typed so far.
QString typed(const QString& start, const QString& keys) {
  QString name = start;
  for (QChar k : keys) name = nameAfterKey(name, k);
  return name;
}

// A letter is a capital at the start and after a space or a hyphen, and small elsewhere, whatever
// case the key sends. An apostrophe does not start a new word, so O'N becomes O'n. Letters already
// there are left alone: "sam" and M give "samm".
TEST(CheckoutRules, NameKeysSetTheirOwnCapitals) {
  struct Case {
    const char* start;
    const char* keys;
    const char* name;
  } cases[] = {{"", "MARY", "Mary"},
               {"", "MARY-JANE", "Mary-Jane"},
               {"", "ANN S", "Ann S"},
               {"", "O'N", "O'n"},
               {"sam", "M", "samm"},
               {"Sam ", "l", "Sam L"},
               {"", "mary", "Mary"}};
  for (const Case& c : cases)
    EXPECT_EQ(typed(QString::fromUtf8(c.start), QString::fromUtf8(c.keys)), QString::fromUtf8(c.name)) << c.keys;
}

TEST(CheckoutRules, TheNameStopsAtFortyAndBackspaceAndDoneBehave) {
  // Of 45 keys, the last five must change nothing.
  const QString long40 = typed(QString(), QString(45, QLatin1Char('A')));
  EXPECT_EQ(long40.size(), kMaxNameLength);
  EXPECT_EQ(nameAfterKey(long40, QLatin1Char('B')), long40);
  EXPECT_EQ(nameAfterBackspace(QString()), QString());
  EXPECT_EQ(nameAfterBackspace(QStringLiteral("Ann")), QStringLiteral("An"));
  // A name of spaces alone counts as no name; otherwise the outer spaces go and the inner one
  // stays.
  EXPECT_EQ(nameAnswer(QStringLiteral("   ")), QString());
  EXPECT_EQ(nameAnswer(QStringLiteral(" Ann S ")), QStringLiteral("Ann S"));
}

}  // namespace
}  // namespace tavrin::kiosk::checkout
