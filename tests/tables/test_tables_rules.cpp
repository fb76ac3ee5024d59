// The table store's pure rules: the ticket line and its drafts, the order payload and its total, identifiers,
// round documents, the tab's amounts, and merging the day's orders.

#include "tables_env.h"

#include "tables/domain/day_orders.h"
#include "tables/domain/order_payload.h"
#include "tables/domain/tab_rules.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <functional>
#include <vector>

using namespace tavrin;
using namespace tavrin::test;

namespace {

// The two items differ in their fourth argument: the burger has no takeaway price, the wrap has
// one of 7.5. Tests look them up again by "m1" and "m2", so changing an id breaks the JSON texts
// below.
const MenuItem kBurger = menuItem("m1", "Burger", 10.0, std::nullopt);
const MenuItem kWrap = menuItem("m2", "Wrap", 8.0, 7.5);

// Builds a line with one of each kind of addition. The sauce's 0.003 is a real price too small to
// be printed, and the note is padded with spaces to show that it is trimmed. The two numbers of a
// selection are its eat-in and its takeaway price.
PosLine largeBurger(bool eatIn) {
  PosLine l = line(kBurger, 2, eatIn);
  l.selections = {{"Size", "Large", 1.5, 1.0}, {"Sauce", "Mayo", 0.003, 0.003}};
  l.extras = {"Pickles"};
  l.removed = {"onion"};
  l.note = "  well done  ";
  return l;
}

}  // namespace

// --- the ticket line -----------------------------------------------------------------------------------------------------

TEST(TicketLine, PricesAndTextsFollowTheServeModeAndTheirThresholds) {
  // The unit price is that of one piece, so the quantity of 2 does not enter: 10 + 1.5 + 0.003 =
  // 11.503. The 0.003 stays in, as no rounding happens here.
  const PosLine in = largeBurger(true);
  EXPECT_DOUBLE_EQ(in.unitPrice(), 10.0 + 1.5 + 0.003);
  // Taken away: an item without a takeaway price costs its eat-in price; options their takeaway prices.
  EXPECT_DOUBLE_EQ(largeBurger(false).unitPrice(), 10.0 + 1.0 + 0.003);
  // The order is fixed: selections, extras, removed ingredients, note. A removed ingredient is put
  // in capitals after "NO", and the note loses its outer spaces.
  EXPECT_EQ(in.displayOptions(),
            QStringList({"+ Large", "+ Mayo", "+ Pickles", "NO ONION", "✎ well done"}));
  // On the bill a selection shows its price in place of the leading plus. Mayo at 0.003 falls
  // under the threshold and shows its name alone, while an extra keeps its plus and has no price.
  EXPECT_EQ(in.billOptions(), QStringList({"Large +£1.50", "Mayo", "+ Pickles", "NO ONION", "✎ well done"}));
  // The checkout shows option prices in the shop's currency.
  EXPECT_EQ(in.billOptions("EUR").first(), QString("Large +€1.50"));
  // Two selections, one extra, one removal and the note make five entries, the note last.
  // Comparing the dumped text also fixes the order of the keys.
  const Json wire = in.wireOptions();
  ASSERT_EQ(wire.size(), 5u);
  EXPECT_EQ(wire[4].dump(), R"({"optionName":"note","value":"well done","price":0})");
  // A note of spaces alone is empty once trimmed, so it must add no entry, neither on the wire nor
  // on the display.
  PosLine blankNote = line(kWrap);
  blankNote.note = "   ";
  EXPECT_TRUE(blankNote.wireOptions().empty());
  EXPECT_TRUE(blankNote.displayOptions().isEmpty());
}

// A menu line's draft names its item by id, and reading it back looks that id up in the menu
// passed in. The draft's text is held against a golden file, so a changed key shows up even when
// writing and reading still agree with each other.
TEST(TicketLine, DraftsKeepTheLineWithItsAllergensAndOlderDraftsStillRead) {
  PosLine l = largeBurger(false);
  l.seat = 2;
  l.allergens = {"Milk", "Gluten"};
  const Json draft = l.toDraftJson();
  expectGolden("draft_line", draft);
  // The burger stands second, so a lookup that took the first item instead of matching the id
  // would fail.
  const QList<MenuItem> menu{kWrap, kBurger};
  const auto back = PosLine::fromDraftJson(draft, menu);
  // The result is an optional. The assertion ends the test here, before the lines below
  // dereference a missing line.
  ASSERT_TRUE(back);
  EXPECT_EQ(back->item.id, kBurger.id);
  EXPECT_EQ(back->qty, 2);
  EXPECT_EQ(back->seat, 2);
  EXPECT_FALSE(back->eatIn);
  EXPECT_EQ(back->selections, l.selections);
  EXPECT_EQ(back->allergens, l.allergens);

  // A draft of an older build: no allergens, "eatIn" as text, an option without a takeaway price.
  const Json older = Json::parse(
      R"({"id": "m2", "qty": 1.9, "eatIn": "false", "selections": [{"group": "Size", "value": "Big", "price": 1}, 7]})");
  // Reading is lenient inside the draft: the quantity 1.9 is cut to 1, the text "false" does not
  // count as the boolean and leaves the line eat-in, and the 7 among the selections is dropped
  // because it is no object. The missing takeaway price becomes 0, not the eat-in price of 1.
  const auto read = PosLine::fromDraftJson(older, menu);
  ASSERT_TRUE(read);
  EXPECT_TRUE(read->eatIn);
  EXPECT_EQ(read->qty, 1);
  EXPECT_TRUE(read->allergens.isEmpty());
  ASSERT_EQ(read->selections.size(), 1);
  EXPECT_EQ(read->selections[0].takeawayPrice, 0.0);
  // An item that left the menu restores as no line; a key of the wrong kind is an error.
  EXPECT_FALSE(PosLine::fromDraftJson(Json::parse(R"({"id": "gone"})"), menu));
  // Leniency ends at the key itself. A bad entry within a list is skipped, but text where a number
  // or a list belongs throws JsonError, so a caller has to tell "no line" from "unreadable draft".
  EXPECT_THROW(PosLine::fromDraftJson(Json::parse(R"({"id": "m2", "qty": "two"})"), menu), JsonError);
  EXPECT_THROW(PosLine::fromDraftJson(Json::parse(R"({"id": "m2", "extras": "x"})"), menu), JsonError);
}

// A custom line has no menu entry to be found by, so its draft carries the item itself under
// "custom": name, price, takeaway price and station. Options, seat, note and allergens travel as
// they do for a menu line.
TEST(TicketLine, ACustomLineIsKeptWholeAndComesBackWithoutTheMenu) {
  PosLine cake{.item = MenuItem::custom("Birthday cake", "bar", 12.5)};
  // The takeaway price is set apart from the factory call, which takes the name, the station and
  // the eat-in price. With a value that differs from 12.5, a mix-up of the two prices would show.
  cake.item.takeawayPrice = 11;
  cake.eatIn = false;
  cake.qty = 2;
  cake.seat = 3;
  cake.selections = {ChosenOption{"Candles", "Gold", 1.5, 1.25}};
  cake.extras = {"Sparkler"};
  cake.note = "Happy birthday Sam";
  cake.allergens = {"Eggs", "Milk"};
  const Json draft = cake.toDraftJson();
  // The whole number 11 is dumped as 11.0 because the field holds a floating point value. The text
  // also fixes the key order.
  EXPECT_EQ(draft["custom"].dump(), R"({"name":"Birthday cake","price":12.5,"takeawayPrice":11.0,"station":"bar"})");
  // The empty menu proves that nothing is looked up. For a menu line the same call would give no
  // line.
  const auto back = PosLine::fromDraftJson(draft, {});
  ASSERT_TRUE(back) << "no menu is needed";
  EXPECT_TRUE(back->madeUp());
  EXPECT_EQ(back->item.name, "Birthday cake");
  EXPECT_EQ(back->item.station, "bar");
  EXPECT_EQ(back->item.price, 12.5);
  EXPECT_EQ(back->item.takeawayPrice, 11);
  EXPECT_EQ(back->qty, 2);
  EXPECT_EQ(back->seat, 3);
  EXPECT_FALSE(back->eatIn);
  EXPECT_EQ(back->selections, cake.selections);
  EXPECT_EQ(back->extras, cake.extras);
  EXPECT_EQ(back->note, cake.note);
  EXPECT_EQ(back->allergens, cake.allergens);
  // The total brings price, chosen option, serve mode and quantity together, so it catches a value
  // that came back but is no longer counted.
  EXPECT_DOUBLE_EQ(back->lineTotal(), cake.lineTotal());
  // The check works on the draft's JSON, without building a line. It lets a caller know beforehand
  // whether a draft can be restored without its menu item.
  EXPECT_TRUE(PosLine::keptWhole(draft));
  // A menu line is not kept whole; a custom line kept by an older build (its id alone) cannot come back.
  EXPECT_FALSE(PosLine::keptWhole(line(kBurger).toDraftJson()));
  EXPECT_FALSE(line(kBurger).toDraftJson().contains("custom"));
  EXPECT_FALSE(PosLine::fromDraftJson(Json::parse(R"({"id": "custom"})"), {}));
}

// --- identifiers, payloads and rounds ----------------------------------------------------------------------------------------

TEST(OrderPayload, IdentifiersCarryTheirTimeAndADrawnTail) {
  // Both ids get the same millisecond on purpose: with equal prefix and time, the drawn tail alone
  // has to keep them apart.
  const QString a = payload::makeId("pos", 1767225600123);
  const QString b = payload::makeId("pos", 1767225600123);
  EXPECT_TRUE(QRegularExpression("^pos-1767225600123-[0-9a-z]{10}$").match(a).hasMatch()) << a.toStdString();
  EXPECT_NE(a, b);
  // The time is read back out of the id's middle part, so the layout of prefix, time and tail is a
  // format that readers depend on and not just a way to be unique.
  EXPECT_EQ(payload::idTimeMs(a), 1767225600123);
  EXPECT_EQ(payload::idTail(a).size(), 10);
  // An id without a time part, or with one that is no number, gives no time instead of 0, which
  // would be a valid moment.
  EXPECT_FALSE(payload::idTimeMs("pos"));
  EXPECT_FALSE(payload::idTimeMs("pos-x-abc"));
}

// A single unit price and the total expected for one piece of it.
struct TotalCase {
  double value;
  double want;
};
class PayloadTotal : public ::testing::TestWithParam<TotalCase> {};

// The comparison is exact, without tolerance: the total must be the very double that the
// two-decimal literal stands for. With one item, no service and no discount, rounding is the only
// thing at work.
TEST_P(PayloadTotal, IsCutToTwoDecimalsAsToFixedDoes) {
  const Json items = Json::array({Json{{"unitPrice", GetParam().value}, {"quantity", 1}}});
  EXPECT_EQ(payload::payloadTotal(items, std::nullopt, std::nullopt), GetParam().want);
}

INSTANTIATE_TEST_SUITE_P(Cases, PayloadTotal,
                         ::testing::Values(TotalCase{0.125, 0.13}, TotalCase{2.675, 2.67}, TotalCase{1.005, 1.00},
                                           TotalCase{0.115, 0.12}, TotalCase{10.0, 10.0}, TotalCase{19.999, 20.0},
                                           TotalCase{0.1 + 0.2, 0.3}));

TEST(OrderPayload, TotalsTakeSubtotalsServiceAndDiscountAndNeverGoBelowZero) {
  // Each entry takes another path: 4.0 × 2 = 8; a subtotal of 2 wins over the unit price of 99;
  // 1.5 without a quantity counts once; the text is no object and adds nothing. That makes 11.5,
  // and with 1.25 service less 0.5 discount 12.25.
  const Json items = Json::array({Json{{"unitPrice", 4.0}, {"quantity", 2}}, Json{{"subtotal", 2.0}, {"unitPrice", 99}},
                                  Json{{"unitPrice", 1.5}}, "not an item"});
  EXPECT_EQ(payload::payloadTotal(items, 1.25, 0.5), 12.25);
  // 10 less 12.5 would be -2.5; the total stops at 0.
  EXPECT_EQ(payload::payloadTotal(Json::array({Json{{"unitPrice", 10.0}}}), std::nullopt, 12.5), 0.0);
  // An entry that is no object is skipped, but an item whose price is text throws. Counting it as
  // 0 would undercharge without a sign.
  EXPECT_THROW(payload::payloadTotal(Json::array({Json{{"unitPrice", "4"}}}), std::nullopt, std::nullopt), JsonError);
}

// Covers three documents built from the same two lines: a paid counter sale, a table's round, and
// the round as a tab keeps it. The golden files hold keys, order and omissions together, so a
// change to any of these shows as a difference.
TEST(OrderPayload, KeysComeInTheirOrderWithTheirRules) {
  PosLine seated = line(kBurger, 1, true);
  seated.seat = 2;
  seated.allergens = {"A", "B"};
  // The two callbacks supply what a line does not know itself: one answers per seat, the other per
  // menu item. Each gives a value for one line and nothing for the other, so both outcomes reach
  // the items.
  const Json items = payload::wireItems(
      {seated, line(kWrap, 1, false)}, [](int seat) { return seat == 2 ? QStringList{"A"} : QStringList{}; },
      [](const MenuItem& m) -> std::optional<QString> {
        // The wrap is matched by id; the burger falls through to nullopt.
        if (m.id == "m2") return QString("grill");
        return std::nullopt;
      });
  payload::PayloadOptions paid;
  paid.callout = "117";
  paid.tableNumber = "Counter";
  // Service and, further down, the tip are set to 0 instead of being left unset. The golden file
  // thereby fixes what becomes of a zero amount, which is not the same input as an absent one.
  paid.serviceCharge = 0.0;
  paid.discountAmount = 1.0;
  paid.discountReason = "Staff";
  paid.tip = 0.0;
  paid.saleRef = "sale-1";
  paid.paidMethod = "card";
  paid.cardRef = "tx-9";
  // The order id is a literal, not one from makeId, whose drawn tail would make the output differ
  // on each run. The stored result is read back by StoredPayloadsReadBackAndAreWrittenAsStored, so
  // both tests depend on this file name.
  expectGolden("payload_paid_counter_sale",
               payload::buildOrderPayload(items, "collection", "pos-1767225600123-abcdefghij", {"Nuts"}, "Ann", paid)
                   .toJson());

  // The counterpart to the sale above: it has a sitting and a pickup time but no payment, and
  // neither allergens nor a name are passed.
  payload::PayloadOptions table;
  table.tableNumber = "7";
  table.sessionId = "tab-1767225600000-0123456789";
  table.pickupAtIso = "2026-03-02T12:30:00.000";
  table.tip = 2.0;
  expectGolden("payload_table_round",
               payload::buildOrderPayload(items, "table", "pos-1767225600124-abcdefghij", {}, std::nullopt, table)
                   .toJson());

  payload::RoundOptions round;
  round.serviceCharge = 0.001;  // counted in the total, not sent
  round.discount = 2.0;
  round.discountReason = "Regular";
  round.tip = 1.0;
  round.pickupAt = QDateTime(QDate(2026, 3, 2), QTime(12, 30));
  // Time and ids are arguments, so the document depends on its inputs alone and can be held
  // against a stored file.
  expectGolden("round_document", payload::roundDoc({seated, line(kWrap, 2, false)}, {"A"},
                                                   "pos-1767225600125-abcdefghij", QString("118"), 1767225600125,
                                                   round, nullptr));
  // The document's total has the same floor as the payload's: 10 less a discount of 12.5 gives 0,
  // not -2.5.
  EXPECT_EQ(payload::roundDoc({line(kBurger)}, {}, "pos-1", std::nullopt, 1, {.discount = 12.5}, nullptr)["total"], 0.0);
}

// A round a tab kept, sent later: by the outbox's rescue of counter sales (without the sitting) and by the
// synchronisation of tabs (with it).
TEST(OrderPayload, AKeptRoundIsSentWithItsTabsTermsAndMoney) {
  // The amounts fit together: 10 for the burger less the discount of 2 gives the total of 8, with
  // the tip of 1 standing outside it.
  const Json round = Json::parse(R"({"clientOrderId":"pos-1","callout":"118","pickupAt":"2026-03-02T12:30:00.000",
      "atMs":1,"synced":false,"discount":2.0,"discountReason":"Regular","tip":1.0,"allergens":["A"],"total":8.0,
      "items":[{"foodItemId":"m1","name":"Burger","unitPrice":10.0,"quantity":1}]})");
  // The terms of payment stand on the tab, not on the round: status, method, card reference and
  // staff come from here and are joined to the round's own amounts and items.
  const Json closedCounter = Json::parse(R"({"clientSessionId":"tab-1","tableNumber":"Counter","status":"closed",
      "payment":"card","cardRef":"tx-1","saleRef":"","staff":"Ann"})");
  // The last argument leaves the sitting out, so neither the tab's id nor the round's pickup time
  // appears in the text below. "Counter" as the table makes the order a collection, the closed
  // status makes it paid, and "Bo" becomes the one who gave the discount.
  const OrderPayload counter = payload::keptRoundOrder(closedCounter, round, "pos-1", QString("Bo"), false);
  EXPECT_EQ(counter.toJson().dump(),
            R"({"items":[{"foodItemId":"m1","name":"Burger","unitPrice":10.0,"quantity":1}],"orderType":"collection",)"
            R"("source":"pos","paymentMethod":"card","clientOrderId":"pos-1","callout":"118","tableNumber":"Counter",)"
            R"("allergens":["A"],"takenBy":"Ann","discountAmount":2.0,"discountReason":"Regular","discountBy":"Bo",)"
            R"("tipAmount":1.0,"alreadyPaid":true,"cardRef":"tx-1","totalAmount":8.0})");

  // An open tab's round is not paid, whatever payment the tab names; with the sitting it names the tab and the
  // pickup time.
  Json openTable = closedCounter;
  // Just two fields change from the closed counter tab. The card payment stays in place, so the
  // test shows that the status decides and not the method.
  openTable["tableNumber"] = "7";
  openTable["status"] = "open";
  // The same round with the sitting included and with no name for the discount.
  const OrderPayload table = payload::keptRoundOrder(openTable, round, "pos-1", std::nullopt, true);
  EXPECT_EQ(table.orderType, "table");
  EXPECT_FALSE(table.alreadyPaid);
  EXPECT_EQ(table.paymentMethod, "pay_at_counter");
  EXPECT_EQ(table.clientSessionId, QString("tab-1"));
  EXPECT_EQ(table.pickupAt, QString("2026-03-02T12:30:00.000"));
  // This is an optional inside an optional. The outer one is set although no name was given, and
  // the inner one is empty. Testing the outer one alone would not tell this state from a named
  // person.
  ASSERT_TRUE(table.discountBy);
  EXPECT_FALSE(*table.discountBy);

  // Money kept as text is refused even when it reads as a number; it is neither parsed nor taken
  // as 0.
  Json odd = round;
  odd["tip"] = "1.00";
  EXPECT_THROW(payload::keptRoundOrder(openTable, odd, "pos-1", std::nullopt, true), JsonError);
}

// Each stored payload read back as the typed value is written again byte for byte, its keys in their order.
TEST(OrderPayload, StoredPayloadsReadBackAndAreWrittenAsStored) {
  // The first two files are the ones the key order test compares with; the other two hold orders
  // that were queued. Reading and writing each one shows that the typed value loses no key and
  // moves none.
  for (const QString name : {"payload_paid_counter_sale", "payload_table_round", "payload_queued_own_number",
                             "payload_queued_hub_numbers"}) {
    QFile f(QDir(QStringLiteral(TAVRIN_TABLES_GOLDEN_DIR)).filePath(name + QStringLiteral(".json")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
    const OrderPayload p = OrderPayload::fromJson(Json::parse(f.readAll().toStdString()));
    EXPECT_FALSE(p.clientOrderId.isEmpty()) << name.toStdString();
    expectGolden(name, p.toJson());
  }
  // An order queued under its own number keeps that number apart: the callout stays empty and
  // "100" sits in the queued callout. Code that reads the callout alone would find no number here.
  QFile own(QDir(QStringLiteral(TAVRIN_TABLES_GOLDEN_DIR)).filePath("payload_queued_own_number.json"));
  ASSERT_TRUE(own.open(QIODevice::ReadOnly));
  const OrderPayload queued = OrderPayload::fromJson(Json::parse(own.readAll().toStdString()));
  EXPECT_FALSE(queued.callout);
  EXPECT_EQ(queued.queuedCallout, QString("100"));
  EXPECT_EQ(queued.branchRungAt, QString("crown"));
}

// --- amounts of a tab ------------------------------------------------------------------------------------------------------

namespace {

// Builds a sent round from two subtotals, kept apart by serve mode because service may apply to
// the eat-in part alone. roundOf(40, 10) has a total of 50 and two lines; with a takeaway amount
// of 0 the second line is left out.
Json roundOf(double eatIn, double takeaway) {
  Json lines = Json::array({Json{{"subtotal", eatIn}, {"eatIn", true}}});
  if (takeaway > 0) lines.push_back(Json{{"subtotal", takeaway}, {"eatIn", false}});
  return Json{{"total", eatIn + takeaway}, {"lines", lines}, {"synced", true}};
}

// Builds an open tab at table 5 with one round of 40 eaten in and 10 taken away. The extra keys
// replace whole values at the top level: passing "rounds" drops the default round instead of
// adding to it.
Json tabDoc(Json extra = Json::object()) {
  Json doc = Json{{"clientSessionId", "tab-1"}, {"tableNumber", "5"}, {"status", "open"}, {"openedAtMs", 0},
                  {"rounds", Json::array({roundOf(40, 10)})}};
  for (auto& [k, v] : extra.items()) doc[k] = v;
  return doc;
}

// Ten percent service for dine-in, the rule in force wherever a tab does not bring a share of its
// own.
const tabs::ServiceRule kTenPercent{10, {"dine-in"}};

}  // namespace

// The room's total is optional because 0 and "not known" mean different things: a known 0 settles
// the amount, an unknown one leaves the tab's own sum in place.
struct DueCase {
  const char* name;
  Json doc;
  std::optional<double> room;
  double want;
};
class TabTotal : public ::testing::TestWithParam<DueCase> {};

// The order list is empty, so the amount comes from the tab's document and the room's total alone.
TEST_P(TabTotal, FollowsServiceDiscountsAndPayments) {
  EXPECT_DOUBLE_EQ(tabs::tabTotal(GetParam().doc, QList<Order>{}, kTenPercent, GetParam().room), GetParam().want)
      << GetParam().name;
}

// The default tab is 40 eaten in and 10 taken away. The rule gives 50 + 10 % of 40 = 54; a share
// of 0.125 also takes the eat-in food, 50 + 5 = 55, while 0.1236 takes all 50, adding 6.18.
// Discounts come off before service: 50 - 5 = 45, plus 4.50 is 49.50, and waiving 2 leaves 47.50;
// with 8 off, 42 + 4.20 = 46.20. Payments come off last and stop at 0. The room's 0 wins over the
// 34 still open after paying 20.
INSTANTIATE_TEST_SUITE_P(
    Cases, TabTotal,
    ::testing::Values(
        DueCase{"service on the eat-in food", tabDoc(), std::nullopt, 54.00},
        DueCase{"a whole half-percent share", tabDoc({{"serviceShare", 0.125}}), std::nullopt, 55.00},
        DueCase{"an odd share on everything", tabDoc({{"serviceShare", 0.1236}}), std::nullopt, 56.18},
        DueCase{"a share of 1 is no fraction", tabDoc({{"serviceShare", 1}}), std::nullopt, 54.00},
        DueCase{"a share of 0 switches service off", tabDoc({{"serviceShare", 0}}), std::nullopt, 50.00},
        DueCase{"table discount of 10 %",
                tabDoc({{"rounds", Json::array({roundOf(50, 0)})}, {"tableDiscount", {{"pct", 10}}}}), std::nullopt,
                49.50},
        DueCase{"waived service",
                tabDoc({{"rounds", Json::array({roundOf(50, 0)})}, {"tableDiscount", {{"pct", 10}}},
                        {"serviceWaived", 2}}),
                std::nullopt, 47.50},
        DueCase{"the greater discount", tabDoc({{"rounds", Json::array({roundOf(50, 0)})}, {"discount", 8}}),
                std::nullopt, 46.20},
        DueCase{"paid and a room total of 0", tabDoc({{"paidAmount", 20}}), 0.0, 0.0},
        DueCase{"nothing rung: the room's total", tabDoc({{"rounds", Json::array()}}), 12.5, 12.5},
        DueCase{"paid more than owed", tabDoc({{"paidAmount", 60}}), std::nullopt, 0.0}));

TEST(TabTotal, CountsTheTablesOrdersOpenedWithTheTab) {
  const std::int64_t opened = QDateTime(QDate(2026, 3, 2), QTime(12, 0)).toMSecsSinceEpoch();
  // The tab has no rounds, so whatever is due must come from the table's orders.
  Json doc = tabDoc({{"rounds", Json::array()}, {"openedAtMs", opened}});
  // Makes an order of 20 for the tab's table with no items, so the full 20 carries service: 20 + 2
  // = 22. Only the time of creation varies between the calls.
  auto order = [](const QString& at) {
    return Order::fromJson(Json{{"_id", "o"}, {"tableNumber", "5"}, {"status", "received"}, {"totalAmount", 20},
                                {"createdAt", jr::ss(at)}, {"items", Json::array()}});
  };
  // Made 30 s before the tab opened: counted; 2 minutes before: not.
  EXPECT_DOUBLE_EQ(tabs::tabTotal(doc, {order("2026-03-02T11:59:30")}, kTenPercent, std::nullopt), 22.0);
  // With the order left out nothing is on the tab, hence 0. The two cases place the limit
  // somewhere between 30 and 120 seconds before the opening, without fixing it closer.
  EXPECT_DOUBLE_EQ(tabs::tabTotal(doc, {order("2026-03-02T11:58:00")}, kTenPercent, std::nullopt), 0.0);
  // A paid amount given as text throws instead of counting as nothing paid, which would ask for
  // the money again.
  EXPECT_THROW(tabs::tabTotal(tabDoc({{"paidAmount", "5"}}), QList<Order>{}, kTenPercent, std::nullopt), JsonError);
}

// The tab's total of 40 equals the table's order of 40. With both flags off the tile adds ten
// percent and shows 44; either flag alone is enough to leave the 40 as it is, so service is not
// added twice.
TEST(TabTotal, AFloorTileAddsServiceOnlyToTabsTotalledWithoutIt) {
  TableTab cloudTab;
  cloudTab.id = "c1";
  cloudTab.tableNumber = "5";
  cloudTab.total = 40;
  const QList<Order> orders{Order::fromJson(
      Json{{"_id", "o"}, {"tableNumber", "5"}, {"status", "received"}, {"totalAmount", 40}})};
  EXPECT_DOUBLE_EQ(tabs::effectiveDue(cloudTab, kTenPercent, false, false, orders), 44.00);
  EXPECT_DOUBLE_EQ(tabs::effectiveDue(cloudTab, kTenPercent, false, true, orders), 40);
  EXPECT_DOUBLE_EQ(tabs::effectiveDue(cloudTab, kTenPercent, true, false, orders), 40);
}

TEST(TabRules, SittingsRoomCopiesAndBillRounds) {
  TableTab tab;
  tab.id = "s1";
  tab.tableNumber = " 5a ";
  // Identity is settled by the strongest key present. A server id on the document decides by
  // itself, so "s2" is another sitting even at the same table. Without one the table number is
  // compared, trimmed and regardless of case: " 5a " matches "5A".
  EXPECT_TRUE(tabs::sameSitting(Json{{"serverId", "s1"}}, tab));
  EXPECT_FALSE(tabs::sameSitting(Json{{"serverId", "s2"}, {"tableNumber", "5A"}}, tab));
  EXPECT_TRUE(tabs::sameSitting(Json{{"tableNumber", "5A"}}, tab));
  tab.clientSessionId = "tab-9";
  // Now that both sides have a session id, two different ids rule the match out although the table
  // is the same. This keeps two parties who follow each other at one table apart.
  EXPECT_FALSE(tabs::sameSitting(Json{{"clientSessionId", "tab-1"}, {"tableNumber", "5A"}}, tab));

  // The local amount is the integer 10 and the room's is 10.0; payments are compared by value, so
  // this is one payment and not two. The result tells whether the local document was changed.
  Json local{{"paidAmount", 10.0}, {"payments", Json::array({Json{{"at", "t1"}, {"amount", 10}, {"method", "cash"}}})}};
  const Json room{{"paidAmount", 10.003},
                  {"payments", Json::array({Json{{"at", "t1"}, {"amount", 10.0}, {"method", "cash"}}})}};
  EXPECT_FALSE(tabs::adoptRoomPayments(local, room));  // the same payment, a paid amount 0.004 or less above
  const Json more{{"payments", Json::array({Json{{"at", "t1"}, {"amount", 10}, {"method", "cash"}},
                                            Json{{"at", "t2"}, {"amount", 5}, {"method", "card"}}})}};
  // Here the room knows a payment the tab lacks. It is taken over, and the paid amount follows
  // from the payments, 10 + 5 = 15, since the room's copy brings no paid amount of its own.
  EXPECT_TRUE(tabs::adoptRoomPayments(local, more));
  EXPECT_EQ(local["payments"].size(), 2u);
  EXPECT_EQ(local["paidAmount"], 15.0);

  // The later move wins. The room's move at 100 is older than the local one at 200 and changes
  // nothing; the one at 300 is taken, its table number trimmed and its time stored so that the
  // next comparison starts from it.
  Json moved{{"tableNumber", "4"}, {"movedAtMs", 200}};
  EXPECT_FALSE(tabs::adoptRoomPlace(moved, Json{{"tableNumber", "9"}, {"movedAtMs", 100}}));
  EXPECT_TRUE(tabs::adoptRoomPlace(moved, Json{{"tableNumber", " 7 "}, {"movedAtMs", 300}, {"serverId", "s"}}));
  EXPECT_EQ(moved["tableNumber"], "7");
  EXPECT_EQ(moved["movedAtMs"], 300);

  // A round known here with its items but not yet sent. These items may exist nowhere else, so a
  // copy without them must not replace it.
  const Json unsent{{"clientOrderId", "c1"}, {"synced", false}, {"items", Json::array({1})}};
  const Json rounds = tabs::roundsAfterBill(Json::array({unsent}),
                                            Json::array({Json{{"clientOrderId", "c1"}, {"synced", false}},
                                                         Json{{"clientOrderId", "c2"}, {"synced", true}}}),
                                            Json::array({Json{{"clientOrderId", "c3"}}}));
  ASSERT_EQ(rounds.size(), 3u);
  // The whole document is compared: the second list also has "c1", still unsent and without items,
  // and the round held here stays. "c2" then comes from the second list and "c3" from the third,
  // which makes three without a duplicate.
  EXPECT_EQ(rounds[0], unsent);
  EXPECT_EQ(rounds[2]["clientOrderId"], "c3");
  // Once the second list says that "c1" is sent, its word is taken, so the round is not treated as
  // unsent again.
  EXPECT_EQ(tabs::roundsAfterBill(Json::array({unsent}), Json::array({Json{{"clientOrderId", "c1"}, {"synced", true}}}),
                                  Json::array())[0]["synced"],
            true);

  // In these cases a matching server id needs support from the table number, trimmed, or from the
  // session id. The id with another table and no session does not shadow, and neither does the
  // table number alone.
  const std::vector<Json> docs{Json{{"serverId", "s1"}, {"tableNumber", "5"}, {"clientSessionId", "tab-1"}}};
  EXPECT_TRUE(tabs::shadowedByLocal(docs, QString("s1"), " 5 ", std::nullopt));
  EXPECT_TRUE(tabs::shadowedByLocal(docs, QString("s1"), "9", QString("tab-1")));
  EXPECT_FALSE(tabs::shadowedByLocal(docs, QString("s1"), "9", std::nullopt));
  EXPECT_FALSE(tabs::shadowedByLocal(docs, std::nullopt, "5", std::nullopt));

  // An orphan is an object that is unsent and has no client order id to be sent under. Losing
  // either condition ends it, and a value that is no object is not one.
  EXPECT_TRUE(tabs::isOrphanRound(Json{{"synced", false}}));
  EXPECT_FALSE(tabs::isOrphanRound(Json{{"synced", false}, {"clientOrderId", "c"}}));
  EXPECT_FALSE(tabs::isOrphanRound(Json{{"synced", true}}));
  EXPECT_FALSE(tabs::isOrphanRound(Json("text")));
  // A blank id and the text "null" count as no id at all, so the reference falls through to the
  // plain "id".
  EXPECT_EQ(tabs::tabRef(Json{{"clientSessionId", " "}, {"serverId", "null"}, {"id", "x"}}), "x");
  // The leading word is removed in any case and the rest trimmed. If nothing is left the result is
  // empty, so the word alone does not become a table of that name.
  EXPECT_EQ(tabs::cleanTableNumber("table 12 "), QString("12"));
  EXPECT_EQ(tabs::cleanTableNumber("Table"), QString());
}

// --- the day's orders -----------------------------------------------------------------------------------------------------

namespace {

// Builds an order through its JSON form. The day's maps are keyed by the client order id, "c1",
// and not by "_id", which gets a prefix here so that the two cannot be confused. An empty time or
// link leaves its key out altogether, which is how an order without a time is made. The default
// time lies after the 04:00 cutoff used below.
Order orderOf(const QString& cid, const QString& status, const QString& payment = "unpaid",
              const QString& created = "2026-03-02T11:00:00", const QString& addTo = {},
              const QString& type = "collection") {
  Json j{{"_id", jr::ss("id-" + cid)}, {"clientOrderId", jr::ss(cid)}, {"status", jr::ss(status)},
         {"paymentStatus", jr::ss(payment)}, {"orderType", jr::ss(type)}};
  if (!created.isEmpty()) j["createdAt"] = jr::ss(created);
  if (!addTo.isEmpty()) j["addTo"] = jr::ss(addTo);
  return Order::fromJson(j);
}

}  // namespace

// The first pair is what the day holds, the second what arrives after it, the third what must
// remain. Status and payment are settled separately, so the result can be a mix of both copies.
struct MergeCase {
  const char* held;
  const char* heldPay;
  const char* incoming;
  const char* incomingPay;
  const char* wantStatus;
  const char* wantPay;
};
class MergeInto : public ::testing::TestWithParam<MergeCase> {};

TEST_P(MergeInto, KeepsTheLaterStatusAndNeverLosesAPayment) {
  const MergeCase& c = GetParam();
  QHash<QString, Order> map;
  day_orders::AddOnLinks links;
  const QDateTime cutoff(QDate(2026, 3, 2), QTime(4, 0));
  // The order of the two calls is the test: the first fills the empty map, the second meets a held
  // order under the same key.
  day_orders::mergeInto(map, {orderOf("c1", c.held, c.heldPay)}, cutoff, links);
  day_orders::mergeInto(map, {orderOf("c1", c.incoming, c.incomingPay)}, cutoff, links);
  EXPECT_EQ(map.value("c1").status, QString(c.wantStatus));
  EXPECT_EQ(map.value("c1").paymentStatus, QString(c.wantPay));
}

// The day held as shared records merges as the day of copies does.
TEST_P(MergeInto, SharedRecordsMergeAlike) {
  const MergeCase& c = GetParam();
  day_orders::SharedDay day;
  day_orders::AddOnLinks links;
  const QDateTime cutoff(QDate(2026, 3, 2), QTime(4, 0));
  day_orders::mergeInto(day, {orderOf("c1", c.held, c.heldPay)}, cutoff, links);
  day_orders::mergeInto(day, {orderOf("c1", c.incoming, c.incomingPay)}, cutoff, links);
  // Needed before the reads below: looking up a missing key gives a default entry with no record
  // to point at.
  ASSERT_TRUE(day.contains("c1"));
  EXPECT_EQ(day.value("c1")->status, QString(c.wantStatus));
  EXPECT_EQ(day.value("c1")->paymentStatus, QString(c.wantPay));
}

// Status follows its rank in the order's progress: "ready" cannot pull back "delivered", but
// "delivered" moves "ready" on. An unknown status never replaces a known one. For payment,
// "unpaid" does not undo "paid", whereas "refunded" does replace it. The first case takes the
// status from the held copy and the payment from the incoming one.
INSTANTIATE_TEST_SUITE_P(
    Ranks, MergeInto,
    ::testing::Values(MergeCase{"delivered", "unpaid", "ready", "paid", "delivered", "paid"},
                      MergeCase{"out_for_delivery", "unpaid", "ready", "unpaid", "out_for_delivery", "unpaid"},
                      MergeCase{"ready", "paid", "delivered", "unpaid", "delivered", "paid"},
                      MergeCase{"ready", "paid", "delivered", "refunded", "delivered", "refunded"},
                      MergeCase{"preparing", "unpaid", "whatever", "unpaid", "preparing", "unpaid"},
                      MergeCase{"received", "unpaid", "accepted", "unpaid", "accepted", "unpaid"}));

namespace {
// Tells whether a record is an element of this very list by its address, not by its value. The
// list is read as constant data, since a writing access could detach it and move the elements away
// from the addresses under test.
bool pointsInto(const Order* record, const QList<Order>& list) {
  return !list.isEmpty() && record >= list.constData() && record < list.constData() + list.size();
}
}  // namespace

// Follows one shared day through four merges, checking by address which list each record lives in.
// An unchanged order should cost no copy, and a list should be released once the day no longer
// takes its records from it.
TEST(DayOrders, SharedRecordsAreTheListsOwnAndStayWhenNothingChanged) {
  day_orders::SharedDay day;
  day_orders::AddOnLinks links;
  const QDateTime cutoff(QDate(2026, 3, 2), QTime(4, 0));
  auto list = [](const QString& firstStatus) {
    return QList<Order>{orderOf("a", firstStatus, "unpaid", "2026-03-02T11:00:00"),
                        orderOf("b", "ready", "unpaid", "2026-03-02T11:05:00"),
                        orderOf("c", "ready", "paid", "2026-03-02T11:10:00")};
  };
  QList<Order> first = list("received");
  day_orders::mergeInto(day, first, cutoff, links);
  ASSERT_EQ(day.size(), 3);
  for (auto it = day.cbegin(); it != day.cend(); ++it)
    EXPECT_TRUE(pointsInto(it->order.get(), first)) << it.key().toStdString();  // the list's own entries, not copies
  // The list is not detached because the day holds a second reference to the same storage.
  EXPECT_FALSE(first.isDetached());                                           // the day holds the list itself

  // The same list again (a read that changed nothing) leaves every record as it is.
  QHash<QString, const Order*> before;
  // Addresses are remembered instead of values, since a record replaced by an equal copy would
  // pass a comparison by value.
  for (auto it = day.cbegin(); it != day.cend(); ++it) before.insert(it.key(), it->order.get());
  day_orders::mergeInto(day, first, cutoff, links);
  for (auto it = day.cbegin(); it != day.cend(); ++it) EXPECT_EQ(it->order.get(), before.value(it.key()));

  // A new list: its entries, and an order the merge changes ("c" keeps its payment) is a record of its own...
  QList<Order> second = list("accepted");
  // The entry says "delivered, unpaid" while the day holds "ready, paid". The merged order,
  // "delivered, paid", equals neither, so it cannot point into a list. This has to come before the
  // removal below, after which index 2 no longer exists.
  second[2] = orderOf("c", "delivered", "unpaid", "2026-03-02T11:10:00");
  second.removeAt(1);  // "b" is not on it
  day_orders::mergeInto(day, second, cutoff, links);
  EXPECT_TRUE(pointsInto(day.value("a").order.get(), second));
  EXPECT_EQ(day.value("a")->status, QString("accepted"));
  const Order* ownC = day.value("c").order.get();
  EXPECT_FALSE(pointsInto(ownC, second));
  EXPECT_EQ(day.value("c")->status, QString("delivered"));
  EXPECT_EQ(day.value("c")->paymentStatus, QString("paid"));
  // ...and one the new list does not bring is no longer held in the old list, which the day lets go.
  EXPECT_EQ(day.value("b")->status, QString("ready"));
  // "b" was still in use, so it had to be copied out. Pointing at the old list would keep all of
  // its orders in memory for this one.
  EXPECT_FALSE(pointsInto(day.value("b").order.get(), first));
  // Detached again means that the test's own handle is the last one left.
  EXPECT_TRUE(first.isDetached());

  // The changed order, read again alike in another list, keeps the record it has.
  QList<Order> third = second;
  // Copying a QList shares its storage. Without this call the third list would have the second
  // one's addresses, and the last check would prove nothing.
  third.detach();
  day_orders::mergeInto(day, third, cutoff, links);
  // The third list still says "unpaid" for "c", so merging gives "delivered, paid" once more. That
  // equals the record already made, which therefore stays instead of being made anew on each read.
  EXPECT_EQ(day.value("c").order.get(), ownC);
  EXPECT_TRUE(pointsInto(day.value("a").order.get(), third));
}

// A list that brings an order at a lower status than the day holds it (an older copy) keeps the day's record, and
// no earlier list stays held for it: a busy day's list would otherwise stay in memory for one order.
TEST(DayOrders, AnOutrankedCopyLetsTheEarlierListGo) {
  day_orders::SharedDay day;
  day_orders::AddOnLinks links;
  const QDateTime cutoff(QDate(2026, 3, 2), QTime(4, 0));
  struct Case {
    const char* name;
    const char* later;  // the status of "a" in the second list
  };
  // One status ranks below "ready", the other has no rank. Both must end the same way: the held
  // order stays and its list is let go.
  for (const Case& c : {Case{"an older status", "preparing"}, Case{"no status the merge knows", "whatever"}}) {
    // Empties the day, so that the second case starts without the first one's records.
    day.clear();
    QList<Order> first{orderOf("a", "ready", "paid", "2026-03-02T11:00:00"),
                       orderOf("b", "received", "unpaid", "2026-03-02T11:05:00")};
    day_orders::mergeInto(day, first, cutoff, links);
    QList<Order> second{orderOf("a", c.later, "paid", "2026-03-02T11:00:00"),
                        orderOf("b", "accepted", "unpaid", "2026-03-02T11:05:00")};
    day_orders::mergeInto(day, second, cutoff, links);
    EXPECT_EQ(day.value("a")->status, QString("ready")) << c.name;  // the day's copy stays
    EXPECT_EQ(day.value("b")->status, QString("accepted")) << c.name;
    // The order kept its values but not its place: it was copied out of the first list, which the
    // next check finds released.
    EXPECT_FALSE(pointsInto(day.value("a").order.get(), first)) << c.name;
    EXPECT_TRUE(first.isDetached()) << c.name;  // nothing of the day holds the first list
    EXPECT_TRUE(pointsInto(day.value("b").order.get(), second)) << c.name;
    // Read again unchanged, the record made for it stays.
    const Order* ownA = day.value("a").order.get();
    // The second list still brings the lower status. Merging it again must not make another copy
    // of a record that has not changed.
    day_orders::mergeInto(day, second, cutoff, links);
    EXPECT_EQ(day.value("a").order.get(), ownA) << c.name;
    // A write into the list the day shares reaches none of the day's records.
    second[1].status = QStringLiteral("cancelled");
    // Both writes go to storage of their own: indexing for writing detaches the list from the day,
    // and edit() does the same for the details, which are shared separately. The day still sees
    // "accepted" and an empty customer name.
    second[0].details.edit().customerName = QStringLiteral("Bea");
    EXPECT_EQ(day.value("b")->status, QString("accepted")) << c.name;
    EXPECT_EQ(day.value("a")->details->customerName, QString()) << c.name;
  }
}

// Records compare field by field: a change anywhere makes them differ.
TEST(DayOrders, SameOrderSeesEveryChange) {
  // The base needs a time of creation because one of the changes below dereferences it.
  const Order base = orderOf("a", "ready", "paid", "2026-03-02T11:00:00");
  EXPECT_TRUE(day_orders::sameOrder(base, base));
  EXPECT_TRUE(day_orders::sameOrder(base, orderOf("a", "ready", "paid", "2026-03-02T11:00:00")));
  // Each function alters a single field, also within the shared details. A field added to the
  // order needs an entry here, or a comparison that forgets it goes unnoticed, and a day would
  // keep an outdated record.
  const std::vector<std::function<void(Order&)>> changes{
      [](Order& o) { o.status = "delivered"; },
      [](Order& o) { o.paymentStatus = "unpaid"; },
      [](Order& o) { o.total += 1; },
      [](Order& o) { o.note = QString("no onion"); },
      [](Order& o) { o.createdAt = o.createdAt->addSecs(1); },
      [](Order& o) { o.items.push_back(OrderItem{}); },
      [](Order& o) { o.payments.push_back(OrderPayment{}); },
      [](Order& o) { o.history.push_back(StatusStep{}); },
      [](Order& o) { o.details.edit().removedLines.push_back(RemovedLine{}); },
      [](Order& o) { o.stationStatus.insert("grill", "ready"); },
      [](Order& o) { o.printed = !o.printed; },
      [](Order& o) { o.details.edit().cardUnconfirmed = Json{{"amount", 1}}; },
      [](Order& o) { o.details.edit().customerName = "Ann"; },
      [](Order& o) { o.details.edit().sitting = QString("s1"); },
  };
  for (std::size_t i = 0; i < changes.size(); ++i) {
    // Every pass starts from a fresh copy, so changes do not add up and a failure names the one at
    // fault, counted from 0.
    Order changed = base;
    changes[i](changed);
    EXPECT_FALSE(day_orders::sameOrder(base, changed)) << "change " << i;
  }
  // A record of details of its own that says what the shared one says is the same.
  Order ownDetails = base;
  // Calling edit() without changing anything gives the copy its own details with equal content.
  // The assertion after it makes sure of that, as two orders on one record would be equal without
  // any field being compared.
  ownDetails.details.edit();
  ASSERT_FALSE(ownDetails.details.sameRecord(base.details));
  EXPECT_TRUE(day_orders::sameOrder(base, ownDetails));
  // Both orders have one item, so a comparison of list lengths would call them equal. The quantity
  // of 2 is found only by comparing the items themselves.
  Order withLine = base;
  withLine.items.push_back(OrderItem{});
  Order otherLine = withLine;
  otherLine.items[0].quantity = 2;
  EXPECT_FALSE(day_orders::sameOrder(withLine, otherLine));
}

// The groups counted are the groups made, whatever the shelf holds: orders without add-ons, one key twice, a chain
// whose first order is not on the shelf, a chain that runs in a circle.
TEST(DayOrders, GroupsCountedAreTheGroupsMade) {
  struct Case {
    const char* name;
    std::vector<std::pair<const char*, const char*>> orders;  // client order id, the order it was added to
    qsizetype groups;
  };
  // Members may stand in any order: "c" to "b" to "a" is one group although "a" stands in the
  // middle. If the first order is missing, the chain still holds together: "b" and "c" form one
  // group and "d" another. In a circle no order comes first, so both stay apart and make 2. A key
  // given twice counts once.
  const std::vector<Case> cases{
      {"none", {}, 0},
      {"no add-ons", {{"a", ""}, {"b", ""}, {"c", ""}}, 3},
      {"one key twice", {{"a", ""}, {"b", ""}, {"a", ""}}, 2},
      {"an add-on and its order", {{"a", ""}, {"b", "a"}, {"c", ""}}, 2},
      {"a chain of three", {{"c", "b"}, {"a", ""}, {"b", "a"}}, 1},
      {"added to an order not on the shelf", {{"b", "gone"}, {"c", "b"}, {"d", ""}}, 2},
      {"a circle", {{"a", "b"}, {"b", "a"}}, 2},
      {"one key twice in a chain", {{"a", ""}, {"b", "a"}, {"b", "a"}, {"e", ""}}, 2},
  };
  for (const Case& c : cases) {
    // No links are remembered here, so the grouping rests on what each order says itself.
    const day_orders::AddOnLinks links;
    QList<Order> shelf;
    for (const auto& [cid, addTo] : c.orders)
      shelf.push_back(orderOf(cid, "delivered", "paid", "2026-03-02T11:00:00", addTo));
    // The count is worked out separately from the groups, so the two are checked against the same
    // number to keep them from drifting apart.
    EXPECT_EQ(day_orders::groupCount(shelf, links), c.groups) << c.name;
    EXPECT_EQ(qsizetype(day_orders::groupAddOns(shelf, links).size()), c.groups) << c.name;
    // The same orders as pointers and in reverse, to show that the count does not hang on the
    // order of the shelf. The pointers lead into the shelf, which must not change while they are
    // used.
    QList<const Order*> backwards;
    for (qsizetype i = shelf.size(); i-- > 0;) backwards.push_back(&shelf[i]);
    EXPECT_EQ(day_orders::groupCount(backwards, links), c.groups) << c.name;
  }
}

TEST(DayOrders, AddOnChainsGroupAndPayTogether) {
  QHash<QString, Order> map;
  day_orders::AddOnLinks links;
  const QDateTime cutoff(QDate(2026, 3, 2), QTime(4, 0));
  // "add2" was added to "add1" and that one to "root", a chain of two steps. "old" lies before the
  // 04:00 cutoff and is dropped; an order without a time cannot be shown to be old and is kept.
  day_orders::mergeInto(map,
                        {orderOf("root", "ready", "unpaid", "2026-03-02T11:00:00"),
                         orderOf("add1", "received", "unpaid", "2026-03-02T11:10:00", "root"),
                         orderOf("add2", "received", "paid", "2026-03-02T11:20:00", "add1"),
                         orderOf("old", "received", "unpaid", "2026-03-01T23:00:00"),
                         orderOf("timeless", "received", "unpaid", "")},
                        cutoff, links);
  EXPECT_FALSE(map.contains("old"));
  EXPECT_TRUE(map.contains("timeless"));
  // A later copy without "addTo" stays linked.
  const Order add1Again = orderOf("add1", "preparing", "unpaid", "2026-03-02T11:10:00");
  // The same links object has to go into each merge. It remembers from the first one that "add1"
  // belongs to "root", which this copy no longer says.
  day_orders::mergeInto(map, {add1Again}, cutoff, links);
  EXPECT_EQ(day_orders::linkOf(add1Again, links), QString("root"));

  // The last add-on stands first and the root last, so the root can lead its group only by way of
  // the links.
  const QList<Order> shelf{map.value("add2"), map.value("timeless"), map.value("add1"), map.value("root")};
  const QList<QList<Order>> groups = day_orders::groupAddOns(shelf, links);
  ASSERT_EQ(groups.size(), 2);
  EXPECT_EQ(day_orders::groupCount(shelf, links), 2);
  // Counted where the orders stand, in any order, the groups are the same.
  EXPECT_EQ(day_orders::groupCount(QList<const Order*>{&shelf[3], &shelf[0], &shelf[2], &shelf[1]}, links), 2);
  EXPECT_EQ(day_orders::plainKeyOf(groups[0][0]), QString("root"));
  EXPECT_EQ(groups[0].size(), 3);

  // Asking from the end of the chain finds all its members. The hash gives its values in no
  // particular order, so the sequence by age checked below comes from payTogether itself.
  const QList<Order> pay = day_orders::payTogether(map.value("add2"), map.values(), links, QDateTime());
  QStringList keys;
  for (const Order& o : pay) keys << day_orders::plainKeyOf(o);
  EXPECT_EQ(keys, QStringList({"root", "add1"}));  // the paid member is left out, oldest first

  // A loop stops after ten steps.
  day_orders::AddOnLinks loop;
  // Each order names the other as the one it was added to, so following the links never reaches a
  // first order and needs the limit on steps to end.
  const QList<Order> circle{orderOf("a", "received", "unpaid", "2026-03-02T11:00:00", "b"),
                            orderOf("b", "received", "unpaid", "2026-03-02T11:01:00", "a")};
  EXPECT_EQ(day_orders::groupAddOns(circle, loop).size(), 2);
  EXPECT_EQ(day_orders::groupCount(circle, loop), 2);
  EXPECT_EQ(day_orders::groupCount(QList<const Order*>{&circle[1], &circle[0]}, loop), 2);
  // Paying treats a circle differently from grouping: the two orders form separate groups, yet
  // both unpaid ones are offered together.
  EXPECT_EQ(day_orders::payTogether(circle[0], circle, loop, QDateTime()).size(), 2);
}
