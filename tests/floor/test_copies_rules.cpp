// Guest copies, the close screen and the printed bill as tables: whether a copy prints and what its slip shows by
// the kind of its leg; the close screen's ledger, figures, labels and settled method; the printed bill's amounts and
// the values handed to its layouts.

#include "floor/close_rules.h"
#include "floor/guest_copies.h"

#include <gtest/gtest.h>

using namespace tavrin;
using namespace tavrin::floorplan;

namespace {

// Quantity is not set here, so it keeps BillLine's default; a test whose result depends on it must
// set it itself.
checkout::BillLine billLine(const QString& name, double subtotal, QStringList options = {}) {
  checkout::BillLine l;
  l.name = name;
  l.subtotal = subtotal;
  l.options = std::move(options);
  return l;
}

// Change, tip, service, discount and earlier payments stay at their defaults, so a test sets by
// hand whichever of them its kind of leg needs. The amount alone is enough for a plain share.
checkout::CheckoutPaper paper(const QString& kind, const QString& method, double amount, bool printed = false) {
  checkout::CheckoutPaper p;
  p.kind = kind;
  p.method = method;
  p.amount = amount;
  p.printed = printed;
  return p;
}

// The first figure is what is still owing, not the whole bill: the bill is total plus paidAmount,
// so tab(20, 20) stands for a 40.00 bill with half of it paid. Mixing the two up would shift the
// expected figures in the close screen cases below.
TableTab tab(double due, double paid, QList<TablePayment> payments = {}) {
  TableTab t;
  t.id = "t1";
  t.tableNumber = "5";
  t.total = due;
  t.paidAmount = paid;
  t.payments = std::move(payments);
  return t;
}

// Keeps the left-hand text of each line and drops the right-hand column, so tests built on it
// check wording and leave amounts unchecked.
QStringList texts(const Receipt& r) {
  QStringList out;
  for (const ReceiptLine& l : r.lines()) out << l.text;
  return out;
}

}  // namespace

// --- guest copies -------------------------------------------------------------------------------------------------

TEST(GuestCopies, ACopyPrintsWhenItShowsSomethingAndIsForcedOrEveryReceiptPrints) {
  // Each row pairs a copy with the shop's receipt setting, "auto" or "ask". On "ask" a copy needs
  // the forced flag; on "auto" it is enough that there is something to show.
  struct Case {
    const char* name;
    GuestCopy copy;
    QString invoice;
    bool prints;
  };
  GuestCopy lines;
  lines.lines = {billLine("Soup", 6)};
  // Taken from the unforced copy, so the two rows on "ask" differ in the flag alone and a changed
  // result can be put down to it.
  GuestCopy forced = lines;
  forced.forced = true;
  GuestCopy share;
  share.shareLabel = QString("Table part payment");
  GuestCopy leg;
  leg.paper = paper("share", "cash", 5);
  GuestCopy whole;
  // A paper of kind "whole" stands for the full bill and not a leg. With no lines and no share
  // label beside it the copy has nothing to show, so it stays unprinted even on "auto".
  whole.paper = paper("whole", "cash", 5);
  const Case cases[] = {
      {"lines, auto", lines, "auto", true},       {"lines, asked only", lines, "ask", false},
      {"lines, forced", forced, "ask", true},     {"a share label", share, "auto", true},
      {"a leg", leg, "auto", true},               {"a whole paper is no leg", whole, "auto", false},
      {"nothing to show", GuestCopy{}, "auto", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(copyPrints(c.copy, c.invoice), c.prints);
  }
}

// Follows the checkout's papers through legPlan and then through copyPrints, since the two
// together decide what comes out: legPlan forces the last leg when a receipt was asked for, and
// copyPrints lets a forced copy through on "ask".
TEST(GuestCopies, ThreeLegsPrintThreeOnAutoElseTheLastWhenAReceiptWasAsked) {
  checkout::CheckoutResult r;
  r.printReceipt = true;
  r.saleRef = "sale-1";
  // The three shares add up to the whole, 5 + 5 + 4.50 = 14.50. The whole paper must not become a
  // fourth leg, or the guest would get the same money on paper twice.
  r.papers = {paper("share", "cash", 5), paper("share", "card", 5), paper("share", "card", 4.5),
              paper("whole", "cash", 14.5)};
  const LegPlan plan = legPlan(r);
  ASSERT_EQ(plan.legs.size(), 3);
  EXPECT_FALSE(plan.whole);
  int onAuto = 0, onAsk = 0;
  // copyPrints gives a bool, so adding it up counts the copies that print under each setting.
  for (const GuestCopy& c : plan.legs) {
    onAuto += copyPrints(c, "auto");
    onAsk += copyPrints(c, "ask");
    EXPECT_EQ(c.saleRef, "sale-1");
  }
  EXPECT_EQ(onAuto, 3);
  EXPECT_EQ(onAsk, 1);
  EXPECT_TRUE(plan.legs.back().forced);
  // A leg the checkout printed is not printed again; no legs and nothing printed: the whole bill.
  r.papers[1].printed = true;
  EXPECT_EQ(legPlan(r).legs.size(), 2);
  r.papers = {paper("whole", "cash", 14.5)};
  EXPECT_TRUE(legPlan(r).whole);
  // With its one paper already printed there is neither a leg nor a whole bill left to print.
  r.papers = {paper("whole", "cash", 14.5, true)};
  EXPECT_FALSE(legPlan(r).whole);
}

// A part payment shows as a single labelled amount in place of the bill's lines, while a menu copy
// shows the lines with service worked out from the rate.
TEST(GuestCopies, TheCopiesOfAPartPaymentAndOfTheMenu) {
  checkout::CheckoutResult r;
  r.person = 2;
  r.method = "cash";
  const QList<checkout::BillLine> lines{billLine("Steak", 40)};
  EXPECT_EQ(partCopy(r, lines, 20).shareLabel, std::optional<QString>("Person 2 share"));
  // Without a person the label falls back to the table's wording; the payment is otherwise the
  // same.
  r.person.reset();
  const GuestCopy part = partCopy(r, lines, 20);
  EXPECT_EQ(part.shareLabel, std::optional<QString>("Table part payment"));
  // The 10% rate is passed on purpose: the 20.00 is money already settled on, so no service is
  // added on top and the total stays 20.00, not 22.00.
  const SlipValues v = slipValuesOf(part, 10);
  ASSERT_EQ(v.items.size(), 1);
  EXPECT_EQ(v.items[0].name, "Table part payment");
  EXPECT_DOUBLE_EQ(v.items[0].subtotal, 20);
  EXPECT_DOUBLE_EQ(v.total, 20);

  const GuestCopy menu = menuCopy(lines, 10);
  EXPECT_DOUBLE_EQ(menu.serviceCharge, 4);
  EXPECT_FALSE(menu.paid);
  EXPECT_TRUE(menu.forced);
  // 40.00 of lines plus 10% service, 4.00, makes 44.00. The copy is forced, so it prints on "ask"
  // too, and it is unpaid, which makes it a bill.
  EXPECT_DOUBLE_EQ(slipValuesOf(menu, 10).total, 44);
  EXPECT_DOUBLE_EQ(menuCopy(lines, 0).serviceCharge, 0);
}

TEST(GuestCopies, WhatEachKindOfLegShowsOnItsSlip) {
  // An 18.00 share with 2.00 change means 20.00 was handed over, so the slip's cash taken is
  // amount plus change. Its label serves as the one item.
  checkout::CheckoutPaper cashShare = paper("share", "cash", 18);
  cashShare.change = 2;
  cashShare.label = "Person 1 share";
  checkout::CheckoutPaper rest = paper("rest", "card", 30);
  // For the rest of a bill the slip starts from the grand total and not from this leg's 30.00: 45
  // + 2 tip = 47. The 15.00 paid before is shown apart and not taken off that total.
  rest.grand = 45;
  rest.tip = 2;
  rest.service = 4;
  rest.discount = 1;
  rest.paidBefore = 15;
  rest.lines = {billLine("Steak", 40)};
  checkout::CheckoutPaper plates = paper("plates", "card", 9);
  // The lines and service come to 6 + 2 + 0.90 = 8.90 while the leg is 9.00, so the row shows that
  // the total comes from the leg's amount and is not summed again.
  plates.service = 0.9;
  plates.lines = {billLine("Soup", 6, {"Bread"}), billLine("Tea", 2)};
  GuestCopy bare;
  bare.lines = {billLine("Soup", 6)};
  // Without a leg the total is built from the copy's own figures, 40 + 4 service - 2 discount + 1
  // tip = 43. The 6.00 line is listed but does not enter the sum.
  bare.amount = 40;
  bare.serviceCharge = 4;
  bare.discount = 2;
  bare.tip = 1;
  bare.method = "card";
  struct Case {
    const char* name;
    GuestCopy copy;
    // The rows below fill these by position, so a new figure must go in at the same place in each
    // row. The rate is expected on the slip for the bare copy and the rest, and as 0 for a share
    // and for plates, even where plates carry service.
    double total, service, rate, discount, tip, earlier, cash, change;
    int items;
  };
  auto of = [](const checkout::CheckoutPaper& p) {
    GuestCopy c;
    c.paper = p;
    return c;
  };
  const Case cases[] = {
      {"no leg", bare, 43, 4, 12.5, 2, 1, 0, 0, 0, 1},
      {"18.00 cash with 2.00 change", of(cashShare), 18, 0, 0, 0, 0, 0, 20, 2, 1},
      {"the rest", of(rest), 47, 4, 12.5, 1, 2, 15, 0, 0, 1},
      {"plates", of(plates), 9, 0.9, 0, 0, 0, 0, 0, 0, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SlipValues v = slipValuesOf(c.copy, 12.5);
    EXPECT_DOUBLE_EQ(v.total, c.total);
    EXPECT_DOUBLE_EQ(v.service, c.service);
    EXPECT_DOUBLE_EQ(v.rate, c.rate);
    EXPECT_DOUBLE_EQ(v.discount, c.discount);
    EXPECT_DOUBLE_EQ(v.tip, c.tip);
    EXPECT_DOUBLE_EQ(v.paidEarlier, c.earlier);
    EXPECT_DOUBLE_EQ(v.cashTaken, c.cash);
    EXPECT_DOUBLE_EQ(v.change, c.change);
    EXPECT_EQ(v.items.size(), c.items);
  }
  // Options print priced at nothing.
  const SlipValues p = slipValuesOf(of(plates), 0);
  EXPECT_EQ(p.items[0].options.size(), 1);
  EXPECT_EQ(p.items[0].options[0].label, "Bread");
  EXPECT_DOUBLE_EQ(p.items[0].options[0].price, 0);
}

// The same copy is printed twice with just the paid flag changed, so the differing words come from
// that flag. The date is fixed to keep the slip independent of the clock.
TEST(GuestCopies, AnUnpaidCopyIsABillAndAPaidOneAReceipt) {
  ShopPaper shop;
  shop.branchName = "The Crown";
  shop.onPaper = "The Crown";
  const GuestCopy menu = menuCopy({billLine("Steak", 40)}, 10);
  const QStringList bill = texts(guestSlip(menu, shop, "5", "GBP", QDateTime(QDate(2026, 3, 2), QTime(12, 0))));
  EXPECT_TRUE(bill.contains("Bill"));
  EXPECT_TRUE(bill.contains("Total due"));
  EXPECT_TRUE(bill.contains("Pay at the counter"));
  EXPECT_TRUE(bill.contains("Till")) << "a device without a name serves as the till";
  GuestCopy paid = menu;
  paid.paid = true;
  const QStringList receipt = texts(guestSlip(paid, shop, "5", "GBP", QDateTime(QDate(2026, 3, 2), QTime(12, 0))));
  EXPECT_TRUE(receipt.contains("Receipt"));
  EXPECT_FALSE(receipt.contains("Pay at the counter"));
}

// --- the close screen ---------------------------------------------------------------------------------------------

TEST(CloseLedger, TheLedgerIsReadStrictlyAndWhatIsNotOfItsKindIsSkipped) {
  // Each odd entry tries one rule. Entries that are not objects are dropped, so four payments give
  // three and four lines give three; wrong fields inside an object are replaced and the entry
  // stays, which keeps a payment visible even when its amount cannot be read.
  const Json answer = Json::parse(R"({
    "payments": [
      {"id": "p1", "orderId": "o1", "method": "card", "amount": 12.5, "tip": 1.5, "at": "2026-03-02T12:05:00",
       "takenBy": "Ann", "person": 2},
      "not a payment",
      {"id": 7, "orderId": "o1", "method": "cash", "amount": "ten", "at": "yesterday", "voidedAt": "2026-03-02T13:00:00",
       "voidReason": "wrong table"},
      {"method": null, "amount": -3}
    ],
    "paid": 12.5,
    "servedBy": ["Ann", "Bo"],
    "lines": [
      {"name": "Steak", "qty": 2, "subtotal": 40, "options": ["Medium", "", 3]},
      {"name": "Big", "qty": 1e300, "subtotal": 1},
      {"qty": -2.7},
      [1, 2]
    ]
  })");
  const Ledger l = readLedger(answer);
  ASSERT_EQ(l.payments.size(), 3);
  EXPECT_EQ(l.payments[0].person, "2");
  EXPECT_EQ(ledgerTime(l.payments[0]), "12:05");
  EXPECT_EQ(l.payments[1].id, "7");
  EXPECT_DOUBLE_EQ(l.payments[1].amount, 0) << "an amount that is not a number counts as none";
  EXPECT_EQ(ledgerTime(l.payments[1]), "—");
  EXPECT_TRUE(l.payments[1].voided);
  EXPECT_EQ(l.payments[1].voidReason, "wrong table");
  EXPECT_EQ(l.payments[2].method, "");
  EXPECT_DOUBLE_EQ(l.paid, 12.5);
  // A value that is not text is kept as its JSON text, as the numeric id 7 becomes "7"; the reader
  // does not pick a name out of the list.
  EXPECT_EQ(l.servedBy, R"(["Ann","Bo"])");
  ASSERT_EQ(l.lines.size(), 3);
  EXPECT_EQ(l.lines[0].options, QStringList({"Medium", "3"}));
  // The limit has to apply before the number becomes an integer, because converting a double as
  // large as 1e300 to int is undefined in C++.
  EXPECT_EQ(l.lines[1].qty, 999'999) << "clamped";
  // The fraction is cut towards zero, so -2.7 gives -2 and not -3, and a negative quantity is let
  // through.
  EXPECT_EQ(l.lines[2].qty, -2);
  EXPECT_EQ(l.lines[2].name, "");
  // Containers of the wrong type, a bare number and null all end as an empty ledger, so the caller
  // can go on without checking the shape of the answer first.
  for (const Json& wrong : {Json::parse(R"({"payments": {"a": 1}, "paid": "lots", "lines": "none"})"), Json(42), Json()}) {
    const Ledger none = readLedger(wrong);
    EXPECT_TRUE(none.payments.isEmpty());
    EXPECT_TRUE(none.lines.isEmpty());
    EXPECT_DOUBLE_EQ(none.paid, 0);
  }
}

TEST(CloseFigures, WithinAPennyTheTableIsSettled) {
  struct Case {
    const char* name;
    TableTab tab;
    Ledger ledger;
    double paidShown;
    double remaining;
    bool settled;
  };
  // The listed payment is blank: its presence is what makes the ledger's paid figure count, and
  // that figure is taken as given instead of being summed from the entries.
  Ledger listed;
  listed.payments = {LedgerPayment{}};
  listed.paid = 30;
  // Remaining is bill less paid, never below zero: 20 + 20 - 30 = 10 with the ledger, and 20 - 25
  // shows as 0. In doubles 10.01 - 10 lands just under 0.01, so a bare "less than a penny" test
  // would call that table settled; the comparison needs a small tolerance.
  const Case cases[] = {
      {"a penny owing", tab(0.01, 0), {}, 0, 0.01, false},
      {"nine tenths of a penny", tab(0.009, 0), {}, 0, 0.009, true},
      {"10.01 less 10.00 paid is a penny", tab(0.01, 10, {TablePayment{10, "cash", std::nullopt}}), {}, 10, 0.01, false},
      {"paid more than the bill", tab(0, 20, {TablePayment{25, "card", std::nullopt}}), {}, 25, 0, true},
      {"the ledger's figure wins while it lists payments", tab(20, 20, {TablePayment{5, "cash", std::nullopt}}), listed,
       30, 10, false},
      {"no payments anywhere: the tab's paid amount", tab(10, 6), {}, 6, 10, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CloseFigures f = closeFigures(c.tab, c.ledger);
    EXPECT_NEAR(f.paidShown, c.paidShown, 1e-9);
    EXPECT_NEAR(f.remaining, c.remaining, 1e-9);
    EXPECT_EQ(f.settled, c.settled);
  }
}

TEST(CloseLabels, MethodsDetailsAndTheSettledMethod) {
  // Methods without a label of their own show as they were sent, and an empty one gets a general
  // word.
  for (const auto& [method, label] : std::vector<std::pair<QString, QString>>{
           {"cash", "Cash"}, {"card", "Card"}, {"card_online", "Card"}, {"online", "Online"}, {"voucher", "voucher"},
           {"", "Payment"}})
    EXPECT_EQ(methodLabel(method), label);

  LedgerPayment p;
  p.person = "2";
  p.takenBy = "Ann";
  p.tip = 1.5;
  // The parts are joined in this order and the missing ones leave no separator behind, so a blank
  // payment gives an empty line.
  EXPECT_EQ(detailLine(p, "GBP"), "Person 2 · Ann · tip £1.50");
  EXPECT_EQ(detailLine(LedgerPayment{}, "GBP"), "");

  // Builds a ledger from method and voided pairs; amounts stay at their defaults because the
  // settled method does not depend on them here.
  auto ledgerOf = [](std::initializer_list<std::pair<const char*, bool>> methods) {
    Ledger l;
    for (const auto& [m, voided] : methods) {
      LedgerPayment x;
      x.method = m;
      x.voided = voided;
      l.payments << x;
    }
    return l;
  };
  struct Case {
    const char* name;
    Ledger ledger;
    QList<TablePayment> own;
    const char* method;
  };
  // Names are compared without regard to case, and one that is not known as a card counts as cash.
  // Voided payments are left out, yet a ledger that lists nothing else still keeps the tab's own
  // payments from being used, so the all-voided row gives "cash" although the tab holds a card
  // payment.
  const Case cases[] = {
      {"card and cash", ledgerOf({{"Card", false}, {"cash", false}}), {}, "split"},
      {"zettle", ledgerOf({{"Zettle", false}}), {}, "card"},
      {"dojo in any case", ledgerOf({{"DOJO_tap", false}}), {}, "card"},
      {"voucher", ledgerOf({{"voucher", false}}), {}, "cash"},
      {"online", ledgerOf({{"online", false}}), {}, "cash"},
      {"all voided", ledgerOf({{"card", true}}), {TablePayment{1, "card", std::nullopt}}, "cash"},
      {"an empty method counts for nothing", ledgerOf({{"", false}, {"card", false}}), {}, "card"},
      {"no ledger: the tab's own", {}, {TablePayment{1, "card", std::nullopt}, TablePayment{1, "cash", std::nullopt}}, "split"},
      {"nothing at all", {}, {}, "cash"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(settledMethod(c.ledger, tab(0, 0, c.own)), c.method);
  }
  EXPECT_NEAR(shareOf(10, 3), 3.3333, 1e-3);
  EXPECT_NEAR(shareOf(10, 0), 10, 1e-9) << "people are at least one";
}

// --- the printed bill ---------------------------------------------------------------------------------------------

TEST(PrintedBill, ServiceAtTheRateCappedAtWhatTheTabHoldsBeyondTheLines) {
  // The 40 is the subtotal for both steaks, not the price of one, so the lines add up to 40.00.
  const QList<LedgerLine> forty{LedgerLine{"Steak", {}, 2, 40}};
  struct Case {
    QList<LedgerLine> lines;
    double rate;
    double tabBill;
    double service;
    double total;
    double passed;
  };
  // Service is 10% of 40.00, 4.00, unless the tab holds less than that beyond the lines: at 42.50
  // the excess is 2.50 and that is charged. An excess under a penny, as at 40.003, counts as no
  // excess and sets no cap, so the full 4.00 stands. A rate that is not a number charges nothing.
  const Case cases[] = {
      {forty, 10, 40, 4, 44, 4},       {forty, 10, 42.5, 2.5, 42.5, 2.5}, {forty, 10, 48, 4, 44, 4},
      {forty, 0, 48, 0, 40, 0},        {{}, 10, 20, 0, 0, 0},              {forty, 10, 40.003, 4, 44, 4},
      {forty, std::nan(""), 40, 0, 40, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tabBill);
    const PrintedBillAmounts a = printedBillAmounts(c.lines, c.rate, tab(c.tabBill, 0));
    EXPECT_NEAR(a.service, c.service, 1e-9);
    EXPECT_NEAR(a.total, c.total, 1e-9);
    EXPECT_NEAR(a.servicePassed, c.passed, 1e-9);
  }
}

// Who served is taken from the ledger first and from the name passed in when the ledger has none,
// and may end up empty.
TEST(PrintedBill, TheLayoutsAreGivenTheTableAndWhoServed) {
  Ledger ledger;
  EXPECT_EQ(printedServedBy(ledger, QString("Ann")), "Ann");
  EXPECT_EQ(printedServedBy(ledger, std::nullopt), "");
  ledger.servedBy = "Bo";
  EXPECT_EQ(printedServedBy(ledger, QString("Ann")), "Bo");

  const PrintedBillAmounts a = printedBillAmounts({LedgerLine{"Steak", {"Medium"}, 2, 40}}, 10, tab(40, 0));
  // The waiter stays empty although a device name is given, unlike the built-in bill below, where
  // the device stands in. The brand matches none of the arguments: left blank, it falls back to a
  // fixed name.
  const BillFieldArgs f = designFieldsOf(tab(40, 0), a, "", "", "1 High St", "Front till", QDateTime());
  EXPECT_EQ(f.brand, "Tavrin");
  EXPECT_EQ(f.type, "TABLE 5");
  EXPECT_EQ(f.table, "5");
  EXPECT_EQ(f.waiter, "");
  EXPECT_DOUBLE_EQ(f.service, 4);
  EXPECT_DOUBLE_EQ(f.subtotal, 40);
  EXPECT_DOUBLE_EQ(f.total, 44);
  const QList<TemplateLine> lines = designLinesOf({LedgerLine{"Steak", {"Medium"}, 2, 40}});
  ASSERT_EQ(lines.size(), 1);
  // An option from the ledger has no group, so the pair's first half is empty and the name goes in
  // the second.
  EXPECT_EQ(lines[0].optionPairs, QList<OptionPair>({OptionPair{"", "Medium"}}));
  EXPECT_TRUE(lines[0].eatIn);

  PrintedBillShop shop;
  shop.branchName = "The Crown";
  shop.onPaper = "The Crown";
  shop.rate = 10;
  const QDateTime at(QDate(2026, 3, 2), QTime(12, 0));
  // The server is the name given, else the device's name, else "Till". The shop is changed between
  // these calls, so their order matters.
  EXPECT_EQ(builtInBillParts(tab(40, 0), {}, a, "", shop, at).server, "Till");
  shop.deviceName = "Front till";
  EXPECT_EQ(builtInBillParts(tab(40, 0), {}, a, "", shop, at).server, "Front till");
  EXPECT_EQ(builtInBillParts(tab(40, 0), {}, a, "Ann", shop, at).server, "Ann");
  // The parts and the options are built from the same amounts and shop, which keeps the charge and
  // the rate printed beside it in step.
  const Receipt bill = customer_slip::buildCustomerSlip(
      builtInBillParts(tab(40, 0), {LedgerLine{"Steak", {}, 2, 40}}, a, "Ann", shop, at), builtInBillOptions(a, shop));
  const QStringList t = texts(bill);
  EXPECT_TRUE(t.contains("Bill"));
  EXPECT_TRUE(t.contains("Total due"));
  EXPECT_TRUE(t.contains("Pay at the counter"));
  EXPECT_TRUE(t.contains("Service charge 10%"));
}
