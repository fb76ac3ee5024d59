// The waiter's rules as tables of cases: the ready banner, the text factor, the header's width rules, whose an
// order is, the orders' sort, ages and their colours, titles, summaries and the collect label.

#include "roles/waiter/waiter_rules.h"

#include <gtest/gtest.h>

#include <string>

using namespace tavrin;
using namespace tavrin::waiter;

namespace {

// Exercises rule functions that take plain values and return texts, numbers or flags, so no
// device, network or screen is set up. Tests that need an order build it with the small helpers
// here, change the fields that matter, and compare the rule's answer with the one written in the
// case. Most tests loop over a local array, so a new case is usually one more row. The checks in
// those loops are EXPECT ones, so a failing row does not hide the rows after it. Times count back
// from a fixed noon, never from the real clock.
OrderItem item(const QString& name, int qty, const QString& station = QStringLiteral("kitchen")) {
  OrderItem i;
  i.name = name;
  i.quantity = qty;
  i.station = station;
  return i;
}

// A null table leaves tableNumber as Order made it, while an empty but non-null one is stored as
// "", so a test can have either. Without a number the order gets "CROW-" and its id: "a" becomes
// "CROW-a".
Order order(const QString& id, const QString& status, const QString& table = {}, const QString& number = {}) {
  Order o;
  o.id = id;
  o.status = status;
  if (!table.isNull()) o.tableNumber = table;
  o.orderNumber = number.isEmpty() ? QStringLiteral("CROW-") + id : number;
  return o;
}

// GoogleTest prints a std::string as readable text when a comparison fails, so results are
// converted before they are compared.
std::string s(const QString& text) { return text.toStdString(); }

}  // namespace

TEST(WaiterBanner, SaysWhatIsUpForOneOrderAndCountsSeveral) {
  Order table12 = order("a", "ready", "12");
  Order table7 = order("b", "preparing", "7");
  table7.items = {item("Lager", 1, "bar"), item("Burger", 1, "kitchen"), item("Tart", 1, "dessert")};
  // The order itself is still "preparing"; the banner speaks for the stations that are ready. Bar
  // and kitchen give "drinks & food", and the dessert station, still preparing, is left out.
  table7.stationStatus = {{"bar", "ready"}, {"kitchen", "ready"}, {"dessert", "preparing"}};
  Order takeaway = order("c", "preparing", {}, "CROW-0042");
  takeaway.orderType = "collection";
  takeaway.items = {item("Cola", 1, "bar"), item("Chips", 1, "kitchen")};
  // With no table the banner falls back to the order number, its "CROW-" replaced by "#":
  // "CROW-0042" reads "#0042".
  takeaway.stationStatus = {{"bar", "ready"}, {"kitchen", "preparing"}};
  Order cafe = order("d", "preparing", "3");
  cafe.items = {item("Cake", 1, "pastry")};
  // A station other than bar or kitchen is called by its own name, here "pastry".
  cafe.stationStatus = {{"pastry", "ready"}};

  const struct {
    QList<Order> alerts;
    const char* banner;
  } cases[] = {
      {{}, ""},
      {{table12}, "READY — Table 12 is up"},
      {{table7}, "READY — Table 7 · drinks & food up"},
      {{takeaway}, "READY — #0042 · drinks up"},
      {{cafe}, "READY — Table 3 · pastry up"},
      {{table12, table7, takeaway}, "3 of your orders are ready"},
  };
  for (const auto& c : cases) EXPECT_EQ(s(readyBanner(c.alerts)), c.banner);
}

TEST(WaiterSizing, TheFactorStepsAtTheShortestSide) {
  const struct {
    double side;
    double factor;
  } cases[] = {{0, 1.0}, {390, 1.0}, {599.9, 1.0}, {600, 1.15}, {833.9, 1.15}, {834, 1.2}, {2000, 1.2}};
  // A limit belongs to the step above it: 599.9 still gives 1.0 and 600 gives 1.15.
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(textFactor(c.side), c.factor) << c.side;
  EXPECT_DOUBLE_EQ(scaledSize(20, textFactor(834)), 24);
}

TEST(WaiterHeaderRules, KeysAndTheBadgeLabelFollowTheWidth) {
  // The two limits are separate: the label comes at 480, the wider set of keys at 560. The number
  // of keys is also held to those given, so width 800 with one key shows 1, and width 560 with six
  // shows 4.
  const struct {
    double width;
    int given;
    int keys;
    bool label;
  } cases[] = {{479, 4, 2, false}, {480, 4, 2, true}, {559, 4, 2, true}, {560, 4, 4, true},
               {560, 6, 4, true},  {800, 1, 1, true}, {320, 0, 0, false}};
  for (const auto& c : cases) {
    EXPECT_EQ(headerKeysShown(c.width, c.given), c.keys) << c.width << " " << c.given;
    EXPECT_EQ(headerBadgeLabel(c.width), c.label) << c.width;
  }
}

// A blank own name owns nothing, not even an order whose takenBy is blank too; otherwise a handset
// without a name would claim every unnamed order.
TEST(WaiterOrders, MineComparesTheTrimmedNamesCaseForCase) {
  const struct {
    const char* takenBy;  // nullptr: none
    const char* me;
    bool mine;
  } cases[] = {{"Ann", "Ann", true},   {" Ann ", "Ann", true}, {"Ann", " Ann", true}, {"ann", "Ann", false},
               {nullptr, "Ann", false}, {"Ann", "", false},     {"", "", false},       {"Ann", "   ", false}};
  for (const auto& c : cases) {
    Order o = order("x", "ready");
    if (c.takenBy) o.takenBy = QString::fromUtf8(c.takenBy);
    EXPECT_EQ(isMine(o, QString::fromUtf8(c.me)), c.mine) << (c.takenBy ? c.takenBy : "(none)") << "/" << c.me;
  }
}

TEST(WaiterOrders, ReadyComeFirstThenPreparingThenTheRestNewestFirstWithinARank) {
  const QDateTime noon(QDate(2026, 3, 2), QTime(12, 0));
  const auto at = [&](const QString& id, const QString& status, int minutesAgo) {
    Order o = order(id, status);
    // A negative minutesAgo leaves the order without a creation time, as "acc-none" needs.
    if (minutesAgo >= 0) o.createdAt = noon.addSecs(-60 * minutesAgo);
    return o;
  };
  // The input is shuffled so that its own order cannot pass for a sorted one. "weird" is among the
  // newest yet ends last, because rank is compared before time.
  const QList<Order> sorted = sortActive({at("prep-old", "preparing", 40), at("ready-old", "ready", 30),
                                          at("weird", "on-hold", 1), at("recv", "received", 2),
                                          at("ready-new", "ready", 5), at("acc-none", "accepted", -1),
                                          at("prep-new", "preparing", 1)});
  QStringList ids;
  for (const Order& o : sorted) ids << o.id;
  EXPECT_EQ(s(ids.join(",")), "ready-new,ready-old,prep-new,prep-old,recv,acc-none,weird");
}

TEST(WaiterOrders, AgesAreWholeMinutesNeverBelowNoughtAndTakeTheirColour) {
  const QDateTime now(QDate(2026, 3, 2), QTime(12, 0));
  const struct {
    int secondsAgo;  // INT_MIN: no creation time
    int minutes;
    AgeTone tone;
  } cases[] = {{INT_MIN, 0, AgeTone::grey},     {-3600, 0, AgeTone::grey},   {59, 0, AgeTone::grey},
               {9 * 60 + 59, 9, AgeTone::grey}, {10 * 60, 10, AgeTone::amber}, {17 * 60 + 59, 17, AgeTone::amber},
               {18 * 60, 18, AgeTone::red},     {600 * 60, 600, AgeTone::red}};
  for (const auto& c : cases) {
    Order o = order("x", "preparing");
    // The offset is subtracted, so -3600 puts the creation an hour after now; the age is then held
    // at 0.
    if (c.secondsAgo != INT_MIN) o.createdAt = now.addSecs(-c.secondsAgo);
    const int age = ageMinutes(o, now);
    EXPECT_EQ(age, c.minutes) << c.secondsAgo;
    // The colour is taken from whole minutes: 17 min 59 s counts as 17 and stays amber, and red
    // starts at 18.
    EXPECT_EQ(ageTone(age), c.tone) << c.secondsAgo;
  }
}

TEST(WaiterOrders, TitlesNameTheTableElseTheOrderType) {
  const struct {
    const char* table;  // nullptr: none
    const char* type;
    const char* title;
  } cases[] = {{"4", "table", "Table 4"},         {nullptr, "collection", "Collection"}, {"", "delivery", "Delivery"},
               {nullptr, "", ""},                 {nullptr, "éat in", "Éat in"},         {nullptr, "x", "X"}};
  for (const auto& c : cases) {
    Order o = order("x", "ready", c.table ? QString::fromUtf8(c.table) : QString());
    o.orderType = QString::fromUtf8(c.type);
    EXPECT_EQ(s(cardTitle(o)), c.title);
  }
  EXPECT_EQ(s(titleCase("")), "");
  EXPECT_EQ(s(titleCase("collection")), "Collection");
  // Only the first letter is raised; the rest keeps its case.
  EXPECT_EQ(s(titleCase("mIXED")), "MIXED");
  // A table number of 500 characters is kept whole; the card cuts it on screen.
  EXPECT_EQ(cardTitle(order("x", "ready", QString(500, u'9'))).size(), 506);
}

TEST(WaiterOrders, TheSummaryWritesEachLineWithItsPricedOptions) {
  OrderItem burger = item("Burger", 2);
  burger.optionLabels = {"Cheese", "Bacon"};
  // A price is written only when it is not zero, and for one option, not times the quantity: two
  // burgers still say +£1.50.
  burger.pricedOptions = {{"Cheese", 0}, {"Bacon", 1.5}};
  OrderItem chips = item("Chips", 1);
  OrderItem tea = item("Tea", 3);
  // The tea has labels but no priced options, so its labels are written alone.
  tea.optionLabels = {"Milk"};
  const struct {
    QList<OrderItem> lines;
    const char* text;
  } cases[] = {
      {{}, ""},
      {{burger}, "2× Burger (Cheese, Bacon +£1.50)"},
      {{burger, chips}, "2× Burger (Cheese, Bacon +£1.50)  ·  1× Chips"},
      {{tea}, "3× Tea (Milk)"},
  };
  for (const auto& c : cases) EXPECT_EQ(s(summary(c.lines)), c.text);
  // A very long order is one text; the card cuts it at two lines.
  QList<OrderItem> many(10'000, chips);
  EXPECT_EQ(summary(many).count(QStringLiteral("  ·  ")), 9'999);
}

TEST(WaiterOrders, TheCollectLabelJoinsTheTablesOfTheOrderWithoutASeparator) {
  // Two orders share the id "a", so both tables enter its label. An empty table counts as none,
  // and the number then stands without "CROW-": "CROW-c" gives "c". An unknown id gives an empty
  // label, and the collected text drops its separator with it.
  const QList<Order> active{order("a", "ready", "4"), order("b", "ready", {}, "CROW-0042"), order("a", "ready", "5"),
                            order("c", "ready", "")};
  const struct {
    const char* id;
    const char* label;
    const char* text;
  } cases[] = {{"a", "Table 4Table 5", "Collected · Table 4Table 5"},
               {"b", "0042", "Collected · 0042"},
               {"c", "c", "Collected · c"},
               {"gone", "", "Collected"}};
  for (const auto& c : cases) {
    const QString label = collectLabel(active, QString::fromUtf8(c.id));
    EXPECT_EQ(s(label), c.label);
    EXPECT_EQ(s(collectedText(label)), c.text);
  }
}
