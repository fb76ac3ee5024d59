// The table bill's rules as tables: its figures, split relations, the rounds' rows, the take-off labels, and what
// paying decides (the checks, the hub's second reading, the checkout's inputs, the service share, the plates that
// may be split out, what a checkout's end is recorded as).

#include "floor/bill_rules.h"

#include <gtest/gtest.h>

using namespace tavrin;
using namespace tavrin::floorplan;

namespace {

BillLine line(const QString& name, double subtotal, int qty = 1, const QString& person = {}) {
  BillLine l;
  l.name = name;
  l.subtotal = subtotal;
  l.qty = qty;
  l.person = person;
  return l;
}

// The defaults make a round that is already sent and has an order. Tests with several rounds pass
// their own ids, because the hub's verdict and the split plates are matched by order id; an empty
// id stands for a round without an order.
RoundView round(QList<BillLine> lines, const QString& order = "o1", bool synced = true, const QString& status = "sent") {
  RoundView r;
  r.lines = std::move(lines);
  r.clientOrderId = order;
  r.synced = synced;
  r.status = status;
  return r;
}

TableTab tab(const QString& number, double due = 0, double paid = 0, const QString& status = "open") {
  TableTab t;
  t.id = "tab-" + number;
  t.tableNumber = number;
  t.total = due;
  t.paidAmount = paid;
  t.status = status;
  return t;
}

// The rate is in percent, so 12.5 means 12.5 %. `serviceStillOn` stays unset, which leaves the
// listed services to decide whether service applies.
BillTerms dineIn(double rate) {
  BillTerms t;
  t.sessionRate = rate;
  t.sessionServices = {"dine-in"};
  return t;
}

}  // namespace

// --- the figures --------------------------------------------------------------------------------------------------

TEST(BillFigures, ServiceDiscountsWaivedServiceAndPaidPlatesMakeTheTotal) {
  // `total` is the whole bill and `remaining` the part still owed. Several cases leave the tab's
  // due at 0 and still expect money owed, which proves that the figures come from the lines and
  // terms and not from the tab.
  struct Case {
    const char* name;
    QList<RoundView> rounds;
    TableTab tab;
    BillTerms terms;
    double total;
    double remaining;
  };
  // Service is 12.5 % of 40.00 = 5.00; waiving 2.00 leaves 3.00, so the bill is 43.00.
  BillTerms waived = dineIn(12.5);
  waived.serviceWaived = 2;
  // A rate of 0 keeps service out of the discount cases, so any change from 40.00 is the discount
  // alone.
  BillTerms pct = dineIn(0);
  pct.tableDiscount = Json{{"pct", 10}};
  // Copied from `pct`, so both discounts are present: 10 % of 40.00 = 4.00 and the split's 5.00.
  // They must not add up: 35.00 is expected, not 31.00.
  BillTerms both = pct;
  both.split.discount = 5;
  // A percent of 0 counts as no percent, so the fixed amount of 3.00 is used.
  BillTerms amount = dineIn(0);
  amount.tableDiscount = Json{{"pct", 0}, {"amount", 3}};
  // The percent is a string and must not be read as the number 10. The negative amount must not be
  // subtracted either, since that would raise the bill to 44.00.
  BillTerms odd = dineIn(0);
  odd.tableDiscount = Json{{"pct", "10"}, {"amount", -4}};
  BillTerms off = dineIn(10);
  off.split.serviceOff = true;
  // The service list is empty, yet the table's own flag wins and 10 % is charged: 40.00 becomes
  // 44.00. `stopped` tests the opposite, where the flag is false and the list still names dine-in.
  BillTerms stillOn = dineIn(10);
  stillOn.sessionServices = {};
  stillOn.serviceStillOn = true;
  BillTerms stopped = dineIn(10);
  stopped.serviceStillOn = false;
  // Two paid plates cover a bill of two single-plate lines. With Soup and Bread at 9.00 plus 10 %
  // service, the 9.90 already paid becomes the total and nothing remains.
  BillTerms plates = dineIn(10);
  plates.paidPlates.plates = {Json{{"i", 0}}, Json{{"i", 1}}};
  const Case cases[] = {
      {"12.5 % on 40.00 less 2.00 waived", {round({line("Steak", 40)})}, tab("5", 43), waived, 43, 43},
      {"pct 10 takes 4.00", {round({line("Steak", 40)})}, tab("5", 36), pct, 36, 36},
      {"the larger of a split discount of 5.00 and the table's 4.00", {round({line("Steak", 40)})}, tab("5"), both, 35, 35},
      {"an amount when no percent", {round({line("Steak", 40)})}, tab("5"), amount, 37, 37},
      {"a percent as text and a negative amount take nothing", {round({line("Steak", 40)})}, tab("5"), odd, 40, 40},
      {"service off by the split terms", {round({line("Steak", 40)})}, tab("5"), off, 40, 40},
      {"service still on though the shop names no services", {round({line("Steak", 40)})}, tab("5"), stillOn, 44, 44},
      {"service no longer on", {round({line("Steak", 40)})}, tab("5"), stopped, 40, 40},
      {"with 20.00 paid", {round({line("Steak", 40)})}, tab("5", 24, 20), dineIn(10), 44, 24},
      {"all plates paid: the total is what was paid", {round({line("Soup", 6), line("Bread", 3)})}, tab("5", 0, 9.9),
       plates, 9.9, 0},
      {"only zero-priced lines: no plates, the tab's due and paid", {round({line("Water", 0), line("Bread", 0)})},
       tab("5", 1.5, 2), plates, 3.5, 1.5},
      {"no rounds", {}, tab("5", 0, 0), dineIn(10), 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const BillFigures f = billFigures(c.tab, c.rounds, c.terms);
    EXPECT_NEAR(f.total, c.total, 1e-9);
    EXPECT_NEAR(f.remaining, c.remaining, 1e-9);
  }
  // Zero-priced lines add no units. With 0 units and two paid plates, a plain comparison of counts
  // would call the bill fully paid, so this case needs its own answer.
  const BillFigures zero = billFigures(tab("5", 1.5, 2), {round({line("Water", 0)})}, plates);
  EXPECT_EQ(zero.units, 0);
  EXPECT_FALSE(zero.allPlatesPaid) << "a bill of zero-priced lines never has all its plates paid";
  // Soup gives 3 plates and Tea, with quantity 0, gives 1, so 4 in all.
  const BillFigures counted = billFigures(tab("5"), {round({line("Soup", 6, 3), line("Tea", 2, 0)})}, dineIn(0));
  EXPECT_EQ(counted.units, 4) << "a quantity below 1 counts as one plate";
}

// NaN and infinity spread through any sum they enter, so each input has to be dropped before the
// arithmetic. Here the rate, the waived service, the tab's due and paid, and the Soup are all
// unusable, which leaves the Tea's 2.00.
TEST(BillFigures, AmountsThatAreNotFiniteCountAsNothing) {
  BillTerms t = dineIn(std::numeric_limits<double>::infinity());
  t.serviceWaived = std::nan("");
  const BillFigures f = billFigures(tab("5", std::nan(""), -std::numeric_limits<double>::infinity()),
                                    {round({line("Soup", std::nan("")), line("Tea", 2)})}, t);
  EXPECT_TRUE(std::isfinite(f.total));
  EXPECT_TRUE(std::isfinite(f.remaining));
  EXPECT_NEAR(f.total, 2, 1e-9);
}

// --- split tables -------------------------------------------------------------------------------------------------

TEST(BillSplits, APartIsDigitsThenLettersAndAChildIsTheNumberTakenLiterally) {
  // Surrounding spaces are ignored, and digits have to come before the letters.
  EXPECT_TRUE(isSplitPart(" 12A "));
  EXPECT_FALSE(isSplitPart("A12"));
  EXPECT_FALSE(isSplitPart("12"));
  struct Case {
    const char* name;
    TableTab of;
    QList<TableTab> tabs;
    std::optional<QString> child;
  };
  // The parent's number has to be compared as plain text. Used as a pattern, "1+" would match
  // "11A", "." would match "5A", and "(" would not even be a valid expression. The parent may also
  // stand in the list itself without being taken for its own child.
  const Case cases[] = {
      {"7 with an open 7b", tab("7"), {tab("7"), tab("7b")}, QString("7b")},
      {"a closed 7B is no child", tab("7"), {tab("7B", 0, 0, "closed")}, std::nullopt},
      {"a split part has no child", tab("7B"), {tab("7BA")}, std::nullopt},
      {"17A is not split from 7", tab("7"), {tab("17A")}, std::nullopt},
      {"\"1+\" is a number, not a pattern", tab("1+"), {tab("11A"), tab("1+A")}, QString("1+A")},
      {"\"(\" is a number, not a pattern", tab("("), {tab("(b")}, QString("(b")},
      {"\".\" matches only itself", tab("."), {tab("5A"), tab(".A")}, QString(".A")},
      {"a blank number has no child", tab(" "), {tab("A")}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<TableTab> child = splitChildOf(c.of, c.tabs);
    EXPECT_EQ(child ? std::optional<QString>(child->tableNumber) : std::nullopt, c.child);
  }
}

// --- the rounds' rows -----------------------------------------------------------------------------------------------

TEST(BillRows, LinesWithoutACommentComeFirstThenOneBlockPerComment) {
  // Person 2 is met before Person 1, yet the groups come out with Person 1 first, so the order is
  // not that of first appearance. The free Jug keeps its row.
  const RoundView r = round({line("Soup", 6, 1, "Person 2"), line("Bread", 3), line("Tea", 2, 1, "Person 1"),
                             line("Cake", 4, 1, "Person 2"), line("Jug", 0)});
  const QList<LineGroup> groups = groupedLines(r);
  // An assertion that ends the test, because the checks below index into the list.
  ASSERT_EQ(groups.size(), 3);
  EXPECT_EQ(groups[0].label, "");
  // Groups hold positions in the round's own line list, not copies, so Bread and Jug appear as 1
  // and 4.
  EXPECT_EQ(groups[0].lines, QList<int>({1, 4}));
  EXPECT_EQ(groups[1].label, "Person 1");
  EXPECT_EQ(groups[2].label, "Person 2");
  EXPECT_EQ(groups[2].lines, QList<int>({0, 3}));
}

TEST(BillRows, HeadersPaymentsAndWhatMayComeOff) {
  RoundView first = round({line("Soup", 6)}, "o1", true, "preparing");
  first.at = QDateTime(QDate(2026, 3, 2), QTime(12, 5));
  RoundView second = round({line("Tea", 2)}, "o2", false, "sent");
  second.mergedFrom = "9";
  // The index counts from 0 and the shown number from 1. A lone round names no table; once a round
  // merged from table 9 joins, both headers do, and the first falls back to the number passed in.
  EXPECT_EQ(roundHeader({first}, 0, "5"), "Round 1 · 12:05 · preparing");
  EXPECT_EQ(roundHeader({first, second}, 0, "5"), "Round 1 (Table 5) · 12:05 · preparing");
  // This round has no time, so the time and its separator are left out.
  EXPECT_EQ(roundHeader({first, second}, 1, "5"), "Round 2 (Table 9) · sent");
  // An index beyond the rounds gives an empty header instead of reading past the list.
  EXPECT_EQ(roundHeader({first}, 3, "5"), "");

  // `manager` is what `kitchenStarted` should return. The two answers are independent: a cancelled
  // round counts as started but can't be taken off, and a sent round without an order is neither.
  struct Case {
    QString status;
    QString order;
    bool takeOff;
    bool manager;
  };
  const Case cases[] = {{"preparing", "o1", true, true},  {"sent", "o1", true, false},     {"received", "o1", true, false},
                        {"queued", "o1", true, false},    {"cancelled", "o1", false, true}, {"refunded", "o1", false, true},
                        {"sent", "", false, false},      {"ready", "o1", true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status.toStdString());
    const RoundView r = round({line("Soup", 6)}, c.order, true, c.status);
    EXPECT_EQ(canTakeOff(r), c.takeOff);
    EXPECT_EQ(kitchenStarted(r), c.manager);
  }

  TablePayment cash{12, "cash", QDateTime(QDate(2026, 3, 2), QTime(12, 30))};
  EXPECT_EQ(paymentLabel(cash), "CASH Payment · 12:30");
  EXPECT_EQ(paymentLabel(TablePayment{1, "card_online", std::nullopt}), "CARD_ONLINE Payment");
  EXPECT_EQ(paymentLabel(TablePayment{1, "voucher", std::nullopt}), "voucher");
  // A payment lowers what is owed and is shown with a minus. A negative payment turns the sign to
  // plus and shows the amount without its own: -3 becomes "+ €3.00".
  EXPECT_EQ(paymentAmount(cash, "GBP"), "- £12.00");
  EXPECT_EQ(paymentAmount(TablePayment{-3, "cash", std::nullopt}, "EUR"), "+ €3.00");
}

TEST(BillRows, TheTakeOffButtonAndWhatIsSaidAfter) {
  struct Case {
    int count;
    const char* button;
    const char* said;
  };
  // A single plate drops the count from both texts.
  for (const Case& c : {Case{3, "Take off 3", "Taken off: 3 × Soup"}, Case{2, "Take off 2", "Taken off: 2 × Soup"},
                        Case{1, "Take off", "Taken off: Soup"}}) {
    EXPECT_EQ(takeOffButton(c.count), c.button);
    EXPECT_EQ(takenOffText(c.count, "Soup"), c.said);
  }
}

// --- paying -----------------------------------------------------------------------------------------------------------

TEST(BillPaying, WhatStopsPayingAndWhatOnlyCloses) {
  // Only the synced flag matters, so a round without lines still counts as unsent.
  EXPECT_EQ(unsentRounds({round({}, "o1", false), round({}, "o2", true)}), 1);
  // Without rounds the table closes even though the tab says 20.00 is due. With rounds, the due
  // decides, and up to 0.001 counts as nothing, which absorbs rounding in doubles.
  EXPECT_TRUE(closesEmpty(tab("5", 20), {}));
  EXPECT_TRUE(closesEmpty(tab("5", 0), {round({line("Soup", 6)})})) << "due 0 closes with \"none\"";
  EXPECT_TRUE(closesEmpty(tab("5", 0.001), {round({line("Soup", 6)})}));
  EXPECT_FALSE(closesEmpty(tab("5", 0.002), {round({line("Soup", 6)})}));
  EXPECT_FALSE(partPaid(tab("5", 10, 0.0005)));
  EXPECT_TRUE(partPaid(tab("5", 10, 0.002)));
  // The paid amount is 0 here, and so is the payment, but a listed payment alone makes the bill
  // part paid.
  TableTab listed = tab("5", 10);
  listed.payments = {TablePayment{0, "cash", std::nullopt}};
  EXPECT_TRUE(partPaid(listed));

  struct Case {
    std::optional<QString> answer;
    std::optional<QString> mode;
  };
  // The tender answers all pay the whole bill, while equal, item and custom name their own mode.
  // An unknown answer or none gives no mode, so the caller must handle the empty result.
  const Case cases[] = {{QString("cash"), QString("whole")},  {QString("card"), QString("whole")},
                        {QString("add-payment"), QString("whole")}, {QString("equal"), QString("equal")},
                        {QString("item"), QString("item")},   {QString("custom"), QString("custom")},
                        {QString("seat"), std::nullopt},      {std::nullopt, std::nullopt}};
  for (const Case& c : cases) EXPECT_EQ(splitModeFor(c.answer), c.mode);
}

TEST(BillPaying, TheHubsSecondReadingMustAgreeWithinHalfAPenny) {
  const TableBill before{{round({line("Soup", 30)}, "o1")}, tab("5", 30)};
  // The snapshot is taken from the first reading and then held against each later one.
  const HubSnapshot s = snapshotOf(before);
  struct Case {
    const char* name;
    TableBill now;
    HubVerdict verdict;
  };
  // Each case changes one thing. The added Tea is free and the due stays at 30.00, so only the new
  // order id can reveal it; in the unsent case, id and due both match and only the synced flag
  // differs.
  const Case cases[] = {
      {"unchanged", before, HubVerdict::same},
      {"0.004 off passes", {{round({line("Soup", 30)}, "o1")}, tab("5", 30.004)}, HubVerdict::same},
      {"30.00 to 32.50", {{round({line("Soup", 30)}, "o1")}, tab("5", 32.5)}, HubVerdict::changed},
      {"a round came", {{round({line("Soup", 30)}, "o1"), round({line("Tea", 0)}, "o2")}, tab("5", 30)}, HubVerdict::changed},
      {"a round went", {{}, tab("5", 30)}, HubVerdict::changed},
      {"a round still on its way", {{round({line("Soup", 30)}, "o1", false)}, tab("5", 30)}, HubVerdict::unsent},
      {"a round without an order does not count", {{round({line("Soup", 30)}, "o1"), round({}, "")}, tab("5", 30)},
       HubVerdict::same},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(hubVerdict(s, c.now), c.verdict);
  }
}

TEST(BillPaying, TheCheckoutIsHandedTheBillAsTheTableHoldsIt) {
  BillLine soup = line("Soup", 12, 2);
  // Options become notes, but the one carrying a price is left out.
  soup.options = {"+ Bread", "Large +£1.00", "✎ no salt"};
  soup.seat = 2;
  // The line's flag is separate from the bill's: this Soup is not eaten in, while the checkout as
  // a whole still is.
  soup.eatIn = false;
  RoundView first = round({soup}, "o1");
  first.at = QDateTime(QDate(2026, 3, 2), QTime(12, 0));
  // The spaces and the second Ann test that names are trimmed and listed once, giving "Ann, Bo".
  // "Cy" is passed as a fallback and must not show, since the rounds name their staff.
  first.staff = " Ann ";
  RoundView second = round({line("Tea", 2)}, "o2");
  second.staff = "Bo";
  RoundView third = round({line("Cake", 4)}, "o3");
  third.staff = "Ann";
  TableTab t = tab("5", 18, 0);
  t.currency = "EUR";
  t.payments = {TablePayment{5, "card", std::nullopt}};
  BillTerms terms = dineIn(10);
  terms.split.discount = 1.5;
  terms.split.reason = QString("Birthday");
  terms.serviceWaived = 0.5;
  terms.paidPlates = PaidPlates{3, {Json{{"i", 1}, {"u", 0}, {"n", "Tea"}}}};
  terms.tableDiscount = Json{{"pct", 10}};
  PayRequest request;
  request.mode = "equal";
  request.presetTender = QString("card");
  request.tendered = 20;
  request.tip = std::nan("");
  const checkout::CheckoutInputs in =
      checkoutInputsFor(TableBill{{first, second, third}, t}, terms, servedBy({first, second, third}, QString("Cy")), request);
  ASSERT_EQ(in.lines.size(), 3);
  EXPECT_EQ(in.lines[0].notes, QStringList({"+ Bread", "✎ no salt"}));
  EXPECT_EQ(in.lines[0].seat, 2);
  EXPECT_FALSE(in.lines[0].eatIn);
  EXPECT_TRUE(in.eatIn);
  EXPECT_TRUE(in.serviceAllowed) << "no word from the table: service on";
  EXPECT_EQ(in.title, "Table 5");
  EXPECT_EQ(in.currency, "EUR");
  EXPECT_EQ(in.startMode, "equal");
  EXPECT_EQ(in.servedBy, std::optional<QString>("Ann, Bo"));
  EXPECT_EQ(in.openedAt, first.at);
  EXPECT_EQ(in.earlierPayments.size(), 1);
  EXPECT_DOUBLE_EQ(in.serviceWaived, 0.5);
  EXPECT_DOUBLE_EQ(in.splitDiscount, 1.5);
  EXPECT_EQ(in.splitDiscountReason, std::optional<QString>("Birthday"));
  EXPECT_EQ(in.paidPlates.size(), 1u);
  EXPECT_DOUBLE_EQ(in.paidPlatesAmount, 3);
  EXPECT_DOUBLE_EQ(in.tip, 0) << "a tip that is not a number is none";
  EXPECT_EQ(in.presetTender, std::optional<QString>("card"));
  EXPECT_TRUE(in.orderIds.isEmpty());
  // The split terms and the table's flag can each switch service off. The first is reset before
  // the second is set, so each check proves one cause alone.
  terms.split.serviceOff = true;
  EXPECT_FALSE(checkoutInputsFor(TableBill{{first}, t}, terms, {}, request).serviceAllowed);
  terms.split.serviceOff = false;
  terms.serviceStillOn = false;
  EXPECT_FALSE(checkoutInputsFor(TableBill{{first}, t}, terms, {}, request).serviceAllowed);

  // With no staff on any round the fallback is used, trimmed; without a fallback the text is
  // empty.
  EXPECT_EQ(servedBy(QList<RoundView>{round(QList<BillLine>{}), round(QList<BillLine>{})}, QString(" Cy ")), "Cy");
  EXPECT_EQ(servedBy(QList<RoundView>{}, std::nullopt), "");
}

// The share is a fraction of the lines' sum: 2.50 on 50.00 is 0.05. A sum of 0 gives 0, which
// avoids a division by zero.
TEST(BillPaying, TheServiceShareOfAPartPayment) {
  const QList<RoundView> rounds{round({line("Steak", 30), line("Wine", 20)})};
  EXPECT_NEAR(serviceShareOf(rounds, 2.5), 0.05, 1e-12);
  EXPECT_EQ(serviceShareOf({round({line("Water", 0)})}, 2.5), 0);
}

TEST(BillPaying, PlatesSplitOutMustNameALineOfARoundWithAnOrder) {
  // A plate's "i" counts lines across all rounds: Soup 0, Tea 1, Cake 2, Pie 3. Cake's round has
  // no order but still takes up its position, so Pie doesn't move to 2.
  const QList<RoundView> rounds{round({line("Soup", 6), line("Tea", 2)}, "o1"), round({line("Cake", 4)}, ""),
                                round({line("Pie", 5)}, "o3")};
  struct Case {
    const char* name;
    Json plates;
    std::optional<QString> want;  // the plates' "o" and "x", joined
  };
  // The result turns the bill-wide "i" into an order and the line's position within that round, so
  // 3 becomes "o3/0". The number must be checked as whole and in range before it is converted,
  // since casting 1e300 to an integer is undefined in C++.
  const Case cases[] = {
      {"two plates", Json::parse(R"([{"i":1,"u":0,"n":"Tea"},{"i":3,"u":0,"n":"Pie"}])"), QString("o1/1 o3/0")},
      {"a whole number written with a point", Json::parse(R"([{"i":0.0}])"), QString("o1/0")},
      {"a round without an order", Json::parse(R"([{"i":2}])"), std::nullopt},
      {"missing", Json::parse(R"([{"u":0}])"), std::nullopt},
      {"negative", Json::parse(R"([{"i":-1}])"), std::nullopt},
      {"beyond the bill", Json::parse(R"([{"i":4}])"), std::nullopt},
      {"a fraction", Json::parse(R"([{"i":1.5}])"), std::nullopt},
      {"not a number", Json::parse(R"([{"i":"1"}])"), std::nullopt},
      {"too large for any number", Json::parse(R"([{"i":1e300}])"), std::nullopt},
      {"not a plate", Json::parse(R"([7])"), std::nullopt},
      {"not a list", Json::parse(R"({"i":1})"), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<Json> out = platesForSplit(rounds, c.plates);
    std::optional<QString> got;
    if (out) {
      QStringList parts;
      for (const Json& p : *out) parts << jr::textOr(p, {"o"}) + "/" + jr::textOr(p, {"x"});
      got = parts.join(" ");
    }
    EXPECT_EQ(got, c.want);
  }
}

TEST(BillPaying, ACheckoutsEndIsRecordedAsAPartPaymentOrTheClose) {
  const QList<RoundView> rounds{round({line("Steak", 30), line("Wine", 20)})};
  // A partial end with no money taken is no payment: the table just stays open.
  checkout::CheckoutResult kept;
  kept.partial = true;
  kept.partAmount = 0;
  EXPECT_EQ(recordingOf(kept, rounds).kind, Recording::Kind::keptOpen);

  // The service amount is stored as a share of the lines, 2.50 / 50.00 = 0.05, and the person's
  // number as text. Of the 1.50 tip, 0.50 went with the shares, leaving 1.00 to record.
  checkout::CheckoutResult part;
  part.partial = true;
  part.partAmount = 20;
  part.method = "cash";
  part.service = 2.5;
  part.person = 2;
  part.tip = 1.5;
  part.tipWithShares = 0.5;
  const Recording p = recordingOf(part, rounds);
  EXPECT_EQ(p.kind, Recording::Kind::part);
  EXPECT_DOUBLE_EQ(p.amount, 20);
  EXPECT_NEAR(p.serviceShare, 0.05, 1e-12);
  EXPECT_EQ(p.person, std::optional<QString>("2"));
  EXPECT_DOUBLE_EQ(p.tip, 1.0) << "the tips handed over with shares are not recorded twice";

  // `partial` is left at its default, which makes this the close. The method "split" is replaced
  // by a tender from the legs, and service is kept as the amount 4.00, not as a share.
  checkout::CheckoutResult whole;
  whole.method = "split";
  whole.taken = {checkout::Leg{10, "cash"}, checkout::Leg{44, "card"}};
  whole.service = 4;
  whole.discount = 2;
  whole.discountReason = QString("Regular");
  const Recording c = recordingOf(whole, rounds);
  EXPECT_EQ(c.kind, Recording::Kind::close);
  EXPECT_EQ(c.method, "card") << "the tender that settled the bill";
  EXPECT_DOUBLE_EQ(c.service, 4);
  EXPECT_DOUBLE_EQ(c.discount, 2);
  EXPECT_EQ(c.discountReason, std::optional<QString>("Regular"));
}
