// The clock-in code, the stock screen's lists and the till layout's changes.

#include "roles/terminal/rules/clock_code.h"
#include "roles/terminal/rules/stock_rules.h"
#include "roles/terminal/rules/till_layout_rules.h"

#include <QUrlQuery>
#include <gtest/gtest.h>

using namespace tavrin;

namespace {

// Checks three sets of till rules by calling them directly with values built in place, so no till,
// network or database runs. The clock-in part pins the signed fallback address and how a server
// answer becomes an address with a lifetime. The stock part feeds one small menu through the
// merging of extras, the sections and their rows, each step taking the result of the one before.
// The layout part moves category ids between two slots and compares them with the saved categories
// to get the changes to send.
TEST(ClockCode, TheFallbackAddressIsSignedOverTheTimeWithTheTrimmedToken) {
  EXPECT_EQ(clock_code::signatureOf("abc", 1700000000000), "ec3799f9cc702c87");
  EXPECT_EQ(clock_code::fallbackUrl("app.example", " abc ", 1700000000000),
            "https://app.example/nfc/clock?token=abc&ts=1700000000000&sig=ec3799f9cc702c87");
  const QString odd = clock_code::fallbackUrl("app.example", "a&b=c d", 5);
  // Unescaped, the & and = inside this token would split the query and cut the token short.
  EXPECT_TRUE(odd.startsWith("https://app.example/nfc/clock?token=a%26b%3Dc%20d&ts=5&sig="));
  const QString sig = QUrlQuery(QUrl(odd)).queryItemValue("sig");
  EXPECT_EQ(sig.size(), 16);
  // The signature covers the raw token, not its percent-encoded form in the address.
  EXPECT_EQ(sig, clock_code::signatureOf("a&b=c d", 5));
}

struct TtlCase {
  const char* body;
  std::optional<int> ttl;  // none: no code
};

class AttendanceAnswers : public ::testing::TestWithParam<TtlCase> {};

TEST_P(AttendanceAnswers, AnAddressAndItsLifeOrNothing) {
  const auto code = clock_code::readAnswer(QByteArray(GetParam().body));
  // Stops the case here on a mismatch, so the ttl is only dereferenced below when the case has
  // one.
  ASSERT_EQ(code.has_value(), GetParam().ttl.has_value());
  if (code) {
    EXPECT_EQ(code->url, "https://x.example/c");
    EXPECT_EQ(code->ttl, *GetParam().ttl);
  }
}

// A whole number is taken as a number or as text, and 0 is kept as 0. A lifetime that is missing,
// fractional, boolean, not numeric or too big for an int becomes 60 and the address still counts.
// Without a non-empty text url in a JSON object there is no code at all.
INSTANTIATE_TEST_SUITE_P(
    Bodies, AttendanceAnswers,
    ::testing::Values(TtlCase{R"({"url":"https://x.example/c","ttlSeconds":"90"})", 90},
                      TtlCase{R"({"url":"https://x.example/c","ttlSeconds":90})", 90},
                      TtlCase{R"({"url":"https://x.example/c","ttlSeconds":0})", 0},
                      TtlCase{R"({"url":"https://x.example/c","ttlSeconds":"soon"})", 60},
                      TtlCase{R"({"url":"https://x.example/c","ttlSeconds":12.5})", 60},
                      TtlCase{R"({"url":"https://x.example/c","ttlSeconds":true})", 60},
                      TtlCase{R"({"url":"https://x.example/c","ttlSeconds":1e300})", 60},
                      TtlCase{R"({"url":"https://x.example/c"})", 60}, TtlCase{R"({"url":""})", std::nullopt},
                      TtlCase{R"({"url":7})", std::nullopt}, TtlCase{R"(["https://x.example/c"])", std::nullopt},
                      TtlCase{"not json", std::nullopt}));

MenuItem item(const QString& id, const QString& name, const QString& category, QList<OptionValue> values = {}) {
  MenuItem i;
  i.id = id;
  i.name = name;
  i.categoryId = category;
  i.price = 3.5;
  // An item without values gets no option group at all, rather than an empty one.
  if (!values.isEmpty()) {
    OptionGroup g;
    g.values = values;
    i.options << g;
  }
  return i;
}

OptionValue value(const QString& name, std::optional<QString> image = std::nullopt, bool available = true) {
  OptionValue v;
  v.value = name;
  v.image = image;
  v.available = available;
  return v;
}

Category category(const QString& id, const QString& name) {
  Category c;
  c.id = id;
  c.name = name;
  return c;
}

stock::StockMenu menu() {
  stock::StockMenu m;
  m.categories = {category("c1", "Mains"), category("c2", "Drinks"), category("c3", "Empty")};
  // "Cheese " and "cheese" differ in case and a trailing space on purpose: they must merge into
  // one extra.
  m.items = {item("i1", "Burger", "c1", {value("Cheese "), value("Bacon", std::nullopt, false)}),
             item("i2", "Wrap", "c1", {value("cheese", QString("cheese.png"))}), item("i3", "Cola", "c2")};
  m.currency = "GBP";
  // The lambda holds its own copy of the items, so it outlives this function, but a test that
  // later edits m.items will not change what it returns.
  m.itemsIn = [items = m.items](const QString& id) {
    QList<MenuItem> out;
    for (const MenuItem& i : items)
      if (i.categoryId == id) out << i;
    return out;
  };
  return m;
}

TEST(StockLists, OneExtraPerNameThePictureWinsAndSortedByName) {
  const auto extras = stock::extras(menu().items);
  ASSERT_EQ(extras.size(), 2u);
  EXPECT_EQ(extras[0].name, "Bacon");
  EXPECT_FALSE(extras[0].available);
  EXPECT_EQ(extras[1].name, "cheese");  // the one with the picture
  // A pending entry holds the off state and beats the menu: false means Bacon is being put back
  // on, although the menu still has it unavailable.
  QHash<QString, bool> pending{{"Bacon", false}};
  EXPECT_FALSE(stock::extraOff(extras[0], pending));
  EXPECT_TRUE(stock::extraOff(extras[0], {}));
}

TEST(StockLists, SectionsCountWhatIsOffAndRowsSwitchToTheOtherState) {
  stock::StockMenu m = menu();
  m.offSale = {"i1"};
  auto sections = stock::sections(m, {});
  QStringList keys;
  for (const auto& s : sections) keys << s.key;
  EXPECT_EQ(keys, (QStringList{"off", "extras", "c1", "c2"}));  // no inactive items: no panel; c3 has no items
  EXPECT_EQ(sections[0].off, 2);                                 // Burger and Bacon
  EXPECT_EQ(sections[2].off, 1);
  EXPECT_EQ(stock::offTotal(m, {}), 2);

  // Extras come before items in this list, so Bacon is row 0 and Burger row 1.
  const auto off = stock::rows(m, {}, sections, "off");
  ASSERT_EQ(off.size(), 2u);
  EXPECT_EQ(off[0].sub, "Extra");
  EXPECT_EQ(off[1].name, "Burger");
  EXPECT_EQ(off[1].sub, "Mains");
  EXPECT_TRUE(off[1].tap.available);  // tapping puts it back on
  const auto mains = stock::rows(m, {}, sections, "c1");
  EXPECT_EQ(mains[1].sub, "£3.50");
  EXPECT_FALSE(mains[1].off);
  // Wrap is on sale, so its tap carries the opposite state and takes it off.
  EXPECT_FALSE(mains[1].tap.available);

  m.inactive = {item("i9", "Old pie", "c1")};
  // An inactive item adds the panel section between the extras and the first category, which moves
  // c1 from index 2 to 3.
  sections = stock::sections(m, {});
  EXPECT_EQ(sections[2].key, "panel");
  const auto panel = stock::rows(m, {}, sections, "panel");
  // Rows of inactive items are shown but do nothing when tapped.
  EXPECT_EQ(panel[0].tap.kind, stock::RowTap::Kind::none);
  EXPECT_EQ(stock::validSection(sections, "gone"), "off");
  EXPECT_EQ(stock::validSection(sections, "c2"), "c2");
}

Category slotted(const QString& id, const QString& slot, int order) {
  Category c = category(id, id);
  c.posSlot = slot;
  c.posOrder = order;
  return c;
}

TEST(TillLayoutRules, SlotsAreReadInPlaceOrderAndASaveSendsOnlyChanges) {
  const QList<Category> cats{slotted("a", "top", 1), slotted("b", "top", 0), slotted("c", "side", 0),
                             slotted("d", "", 3), slotted("e", "", 0)};
  till_layout::Slots held{till_layout::in(cats, "top"), till_layout::in(cats, "side")};
  EXPECT_EQ(held.top, (QStringList{"b", "a"}));
  // Only d is sent: it is in no slot yet still has order 3, which goes back to 0. e is already at
  // 0, and a, b and c sit where they were saved.
  EXPECT_EQ(till_layout::changes(cats, held),
            (std::vector<till_layout::Change>{{"d", std::nullopt, 0}}));

  // Placing takes b out of top and appends it to side. Top is then just a, whose order drops from
  // 1 to 0, and b follows c at 1; c keeps 0 and is not sent.
  held = till_layout::place(held, "b", QString("side"));
  EXPECT_EQ(till_layout::changes(cats, held),
            (std::vector<till_layout::Change>{{"a", QString("top"), 0}, {"b", QString("side"), 1},
                                              {"d", std::nullopt, 0}}));
  // No slot means the category is taken out of whichever slot holds it.
  held = till_layout::place(held, "c", std::nullopt);
  EXPECT_EQ(held.side, QStringList{"b"});
}

TEST(TillLayoutRules, AFullSlotRefusesANewChipButTakesOneOfItsOwn) {
  till_layout::Slots held;
  // Twenty chips fill a slot.
  for (int i = 0; i < 20; ++i) held.top << QString::number(i);
  EXPECT_FALSE(till_layout::accepts(held.top, "new"));
  EXPECT_TRUE(till_layout::accepts(held.top, "3"));
  EXPECT_EQ(till_layout::place(held, "new", QString("top")).top.size(), 20);
  // A chip already in the full slot is removed before it is appended, so it moves to the end and
  // the count stays 20.
  const auto moved = till_layout::place(held, "3", QString("top"));
  EXPECT_EQ(moved.top.last(), "3");
  EXPECT_EQ(moved.top.size(), 20);
}

}  // namespace
