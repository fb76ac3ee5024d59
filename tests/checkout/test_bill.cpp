// The bill's arithmetic to the penny, against the worked examples: plates, discounts, service and its waivers, the
// grand total, VAT, what remains, the equal and by-person splits, discounts spread over plates, the table discount,
// the split bank and the papers.

#include "checkout/bill.h"

#include <gtest/gtest.h>

using namespace tavrin;
using namespace tavrin::checkout;

namespace {

BillLine line(QString name, double subtotal, int qty = 1, bool eatIn = true, int seat = 0) {
  BillLine l;
  l.name = std::move(name);
  l.subtotal = subtotal;
  l.qty = qty;
  l.eatIn = eatIn;
  l.seat = seat;
  return l;
}

Bill eatInBill(QList<BillLine> lines, double rate = 0, BillTerms terms = {}) {
  Bill b(std::move(lines), terms);
  b.s.orderType = QStringLiteral("eatin");
  b.s.serviceRate = rate;
  b.s.serviceOn = rate > 0;
  return b;
}

// Money compared to the penny.
#define EXPECT_MONEY(a, b) EXPECT_NEAR((a), (b), 0.0001)

}  // namespace

TEST(BillPlates, ShareALinesPenceWithTheRemainderOnTheLastUnit) {
  struct Case {
    double subtotal;
    int qty;
    std::vector<double> plates;
  };
  const Case cases[] = {
      {10.00, 3, {3.33, 3.33, 3.34}},
      {4.00, 0, {4.00}},  // a quantity of 0 still has one plate
      {0.05, 2, {0.02, 0.03}},
      {-3.00, 2, {-1.50, -1.50}},
  };
  for (const Case& c : cases) {
    Bill b({line(QStringLiteral("X"), c.subtotal, c.qty)}, {});
    ASSERT_EQ(b.units().size(), c.plates.size());
    for (std::size_t k = 0; k < c.plates.size(); ++k) EXPECT_MONEY(b.unitSub(int(k)), c.plates[k]) << c.subtotal;
  }
}

TEST(BillFigures, TheFiftyFortyFiveTenBill) {
  // Subtotal 50.00 of which 40.00 eat-in, discount 5.00, rate 10 %: eat-in subtotal 36.00, service 3.60, grand 48.60.
  Bill b = eatInBill({line(QStringLiteral("Steak"), 40.00), line(QStringLiteral("Bag"), 10.00, 1, false)}, 10);
  b.offUnits(b.unpaidPlates(), 5.00);
  EXPECT_MONEY(b.discount(), 5.00);
  EXPECT_MONEY(b.eatInSubtotal(), 36.00);
  EXPECT_MONEY(b.serviceCharge(), 3.60);
  EXPECT_MONEY(b.grand(), 48.60);
  // VAT-registered at 20 %: the VAT in 48.60 is 8.10.
  Bill vat = eatInBill({line(QStringLiteral("Steak"), 40.00), line(QStringLiteral("Bag"), 10.00, 1, false)}, 10,
                       BillTerms{0, 0, 0, false, true, 20});
  vat.offUnits(vat.unpaidPlates(), 5.00);
  EXPECT_MONEY(vat.vatLine(), 8.10);
  // A takeaway has neither service nor VAT, whatever the policy.
  vat.s.orderType = QStringLiteral("takeaway");
  EXPECT_MONEY(vat.serviceCharge(), 0);
  EXPECT_MONEY(vat.vatLine(), 0);
  EXPECT_MONEY(vat.grand(), 45.00);
}

TEST(BillFigures, ServiceWaivedNeverGoesBelowNothingAndExtrasReachTheReportedDiscount) {
  Bill b = eatInBill({line(QStringLiteral("A"), 20.00)}, 10, BillTerms{0, 5.00, 0, false, false, 20});
  EXPECT_MONEY(b.serviceCharge(), 0);
  b.s.extras[0] = 2.50;
  EXPECT_MONEY(b.grand(), 22.50);
  EXPECT_MONEY(b.netDiscount(), -2.50);
}

TEST(BillDiscounts, PercentByCategoryAndAmountsCappedAtTheLine) {
  auto names = [](const QString& name) -> QSet<QString> {
    if (name == QLatin1String("Cola")) return {QStringLiteral("drinks")};
    return {};
  };
  Bill b({line(QStringLiteral("Cola"), 3.00), line(QStringLiteral("Burger"), 10.00), line(QStringLiteral("Mystery"), 5.00)},
         {}, names);
  b.s.percentOff = PercentOff{{QStringLiteral("Drinks")}, 10, QStringLiteral("Happy hour")};
  EXPECT_MONEY(b.offOf(0), 0.30);
  EXPECT_MONEY(b.offOf(1), 0);
  EXPECT_MONEY(b.offOf(2), 0);  // not on the menu: not covered
  b.s.lineOff[1] = 50;
  EXPECT_MONEY(b.offOf(1), 10.00);  // never more than the line
}

TEST(BillDiscounts, SpreadingOverPlates) {
  // A percent of 10 over two plates of one line (2 × 5.00) takes off exactly 1.00.
  Bill two({line(QStringLiteral("Pie"), 10.00, 2)}, {});
  EXPECT_MONEY(two.offUnits({0, 1}, std::nullopt, {}, 10), 1.00);
  // 4.00 over lines of 10.00 and 30.00 books 1.00 and 3.00.
  Bill split({line(QStringLiteral("A"), 10.00), line(QStringLiteral("B"), 30.00)}, {});
  EXPECT_MONEY(split.offUnits(split.unpaidPlates(), 4.00), 4.00);
  EXPECT_MONEY(split.s.lineOff[0], 1.00);
  EXPECT_MONEY(split.s.lineOff[1], 3.00);
  // 50.00 over plates worth 30.00 takes 30.00 only.
  Bill big({line(QStringLiteral("A"), 30.00)}, {});
  EXPECT_MONEY(big.offUnits({0}, 50.00), 30.00);
  // Categories that cover nothing take nothing.
  EXPECT_MONEY(split.offUnits(split.unpaidPlates(), 4.00, {QStringLiteral("Drinks")}), 0);
}

TEST(BillSplits, EqualSharesWithTheLastGuestTakingThePenniesLeft) {
  Bill b({line(QStringLiteral("A"), 10.00)}, {});
  b.s.mode = QStringLiteral("equal");
  b.s.people = 3;
  EXPECT_MONEY(b.equalDue(0), 3.33);
  b.s.paidShares = {0, 1};
  b.s.shareAmounts = {{0, 3.33}, {1, 3.33}};
  EXPECT_MONEY(b.equalDue(2), 3.34);
  EXPECT_MONEY(b.remainingBalance(), 3.34);
}

TEST(BillSplits, AWaivedGuestDropsOnlyTheirOwnService) {
  // Food 27.00, service 10 % = 2.70 over 3: 0.90 each; guest 1 waived pays 9.00, the others 9.90.
  Bill b = eatInBill({line(QStringLiteral("A"), 27.00)}, 10);
  b.s.mode = QStringLiteral("equal");
  b.s.people = 3;
  b.s.waivedGuests = {1};
  EXPECT_MONEY(b.equalDue(0), 9.90);
  EXPECT_MONEY(b.equalDue(1), 9.00);
  EXPECT_MONEY(b.equalDue(2), 9.90);
  EXPECT_MONEY(b.grand(), 28.80);
}

TEST(BillSplits, BySeatSharesTheSharedLinesAndKeepsTheBillDiscount) {
  Bill b({line(QStringLiteral("A"), 10.00, 1, true, 1), line(QStringLiteral("B"), 14.00, 1, true, 2),
          line(QStringLiteral("Shared"), 6.00, 1, true, 0)},
         {});
  b.s.orderType = QStringLiteral("eatin");
  b.s.mode = QStringLiteral("seat");
  EXPECT_MONEY(b.seatFood(1), 13.00);
  EXPECT_MONEY(b.seatFood(2), 17.00);
  EXPECT_MONEY(b.grand(), 30.00);
  // A 10 % bill discount stays in the total when the bill is split by person.
  b.s.percentOff = PercentOff{{}, 10, QStringLiteral("Staff")};
  EXPECT_MONEY(b.seatDue(1), 11.70);
  EXPECT_MONEY(b.seatDue(2), 15.30);
  EXPECT_MONEY(b.grand(), 27.00);
  EXPECT_MONEY(b.discountReported(), 3.00);
  // Without seated lines "seat" is the whole bill.
  Bill none({line(QStringLiteral("A"), 10.00)}, {});
  none.s.mode = QStringLiteral("seat");
  EXPECT_FALSE(none.bySeat());
  EXPECT_MONEY(none.grand(), 10.00);
  EXPECT_FALSE(none.seatTabOffered());
}

TEST(BillSplits, ItemModeSettlesWhenEveryPricedPlateIsPaid) {
  Bill b({line(QStringLiteral("A"), 10.00, 3), line(QStringLiteral("Free"), 0.00)}, {});
  b.s.mode = QStringLiteral("item");
  b.s.tickedUnits = {0, 1};
  EXPECT_MONEY(b.selShare(), 6.66);
  b.s.paidUnits = {0, 1, 2};
  b.s.plateLegs = {Leg{9.99, QStringLiteral("cash")}};  // a penny short by rounding
  EXPECT_MONEY(b.remainingBalance(), 0);
}

TEST(BillBank, ASplitComesBackWhereItWasLeft) {
  Bill b({line(QStringLiteral("A"), 30.00)}, {});
  b.s.mode = QStringLiteral("equal");
  b.s.people = 3;
  b.s.paidShares = {1};
  b.s.shareAmounts = {{1, 10.00}};
  b.s.shareMethods = {{1, QStringLiteral("card")}};
  ASSERT_TRUE(b.switchMode(QStringLiteral("item")));
  ASSERT_EQ(b.s.legs.size(), 1);
  EXPECT_EQ(b.s.legs[0], (Leg{10.00, QStringLiteral("card")}));
  EXPECT_EQ(b.s.splitBank.size(), 1);
  ASSERT_TRUE(b.switchMode(QStringLiteral("equal")));
  EXPECT_TRUE(b.s.legs.isEmpty());
  EXPECT_EQ(b.s.paidShares, std::vector<int>{1});
  EXPECT_EQ(b.s.shareMethods[1], QStringLiteral("card"));
  // Another people count banks it and restores nothing; back to 3 restores it.
  b.setPeople(4);
  EXPECT_TRUE(b.s.paidShares.empty());
  b.setPeople(3);
  EXPECT_EQ(b.s.paidShares, std::vector<int>{1});
  // 3 → 4 → 3 with nothing paid leaves the bank empty.
  Bill empty({line(QStringLiteral("A"), 30.00)}, {});
  empty.s.mode = QStringLiteral("equal");
  empty.s.people = 3;
  empty.setPeople(4);
  empty.setPeople(3);
  EXPECT_TRUE(empty.s.splitBank.isEmpty());
}

TEST(BillBank, RestoringShiftsTheLegsOfLaterSplits) {
  Bill b({line(QStringLiteral("A"), 100.00, 4)}, {});
  b.s.legs = {Leg{1, QStringLiteral("cash")}, Leg{2, QStringLiteral("cash")}, Leg{3, QStringLiteral("card")},
              Leg{4, QStringLiteral("card")}, Leg{5, QStringLiteral("cash")}, Leg{6, QStringLiteral("cash")}};
  b.s.splitBank = {BankedSplit{2, {}, {}, QStringLiteral("equal"), 2, {Portion{3, 0, QStringLiteral("card")}, Portion{4, 1, QStringLiteral("card")}}, 2},
                   BankedSplit{2, {Leg{5, QStringLiteral("cash")}, Leg{6, QStringLiteral("cash")}}, {0, 1}, QStringLiteral("item"), 2, {}, 4}};
  b.s.mode = QStringLiteral("equal");
  b.s.people = 2;
  b.restoreSplit();
  EXPECT_EQ(b.s.legs.size(), 4);
  ASSERT_EQ(b.s.splitBank.size(), 1);
  EXPECT_EQ(b.s.splitBank[0].start, 2);
}

TEST(BillBank, PlatesPaidOnEarlierVisitsStayPaidAcrossAModeChange) {
  Bill b({line(QStringLiteral("A"), 10.00, 2)}, BillTerms{5.00, 0, 5.00});
  b.s.paidUnits = {0};
  b.s.earlierUnits = {0};
  b.s.mode = QStringLiteral("item");
  ASSERT_TRUE(b.switchMode(QStringLiteral("whole")));
  ASSERT_TRUE(b.switchMode(QStringLiteral("item")));
  EXPECT_EQ(b.s.paidUnits, std::set<int>{0});
  EXPECT_MONEY(b.remainingBalance(), 5.00);
}

TEST(BillTableDiscount, WhatStaysOnTheTable) {
  // An allowance of 10 of which 4.00 lay on the paid plates: the table keeps 6.00.
  Bill b({line(QStringLiteral("A"), 8.00), line(QStringLiteral("B"), 12.00)}, {});
  b.offUnits(b.unpaidPlates(), 10.00);
  b.s.allowance = AllowanceOff{10.00, QStringLiteral("Cafe £10 #ABCDEFGHJK · Ann")};
  b.s.paidUnits = {0};
  const std::optional<Json> left = b.tableDiscountNow();
  ASSERT_TRUE(left);
  EXPECT_EQ(jr::textOr(*left, {"reason"}), QStringLiteral("Cafe £10 #ABCDEFGHJK · Ann"));
  EXPECT_MONEY(jr::numberOr(*left, {"amount"}, 0), 6.00);
  // A percent keeps its categories, in key order.
  Bill p({line(QStringLiteral("A"), 8.00)}, {});
  p.s.percentOff = PercentOff{{QStringLiteral("Drinks")}, 10, QStringLiteral("Staff")};
  EXPECT_EQ(p.tableDiscountNow()->dump(), R"({"reason":"Staff","pct":10.0,"categories":["Drinks"]})");
}

TEST(BillPapers, PlatesPapersGroupByLineAndTheRestIsItsOwnKind) {
  Bill b({line(QStringLiteral("Chips"), 10.00, 3)}, {});
  b.s.mode = QStringLiteral("item");
  b.s.paidUnits = {0, 1};
  b.s.plateLegs = {Leg{6.66, QStringLiteral("cash")}};
  b.noteLeg(QStringLiteral("plates"), QStringLiteral("cash"), 6.66, 0, {}, {0, 1});
  ASSERT_EQ(b.s.papers.size(), 1);
  ASSERT_EQ(b.s.papers[0].lines.size(), 1);
  EXPECT_EQ(b.s.papers[0].lines[0].qty, 2);
  EXPECT_MONEY(b.s.papers[0].lines[0].subtotal, 6.66);
  // The rest by card after that is a "plates" paper of the plate left.
  b.s.mode = QStringLiteral("whole");
  b.s.legs = {Leg{6.66, QStringLiteral("cash")}, Leg{3.34, QStringLiteral("card")}};
  b.noteLeg(QStringLiteral("rest"), QStringLiteral("card"), 3.34);
  EXPECT_EQ(b.s.papers[1].kind, QStringLiteral("plates"));
  EXPECT_EQ(b.s.papers[1].lines[0].qty, 1);
  // Without plates paid before, the rest after a part payment is "Rest of the bill".
  Bill r({line(QStringLiteral("A"), 30.00)}, {});
  r.s.legs = {Leg{20, QStringLiteral("cash")}, Leg{10, QStringLiteral("card")}};
  r.noteLeg(QStringLiteral("rest"), QStringLiteral("card"), 10);
  EXPECT_EQ(r.s.papers[0].kind, QStringLiteral("part"));
  EXPECT_EQ(r.s.papers[0].label, QStringLiteral("Rest of the bill"));
  // Two card slips between two papers both go on the second.
  Bill s({line(QStringLiteral("A"), 30.00)}, {});
  s.noteLeg(QStringLiteral("part"), QStringLiteral("cash"), 5, 0, QStringLiteral("Part payment"));
  s.s.cardSlips = {CardSlip{}, CardSlip{}};
  s.noteLeg(QStringLiteral("part"), QStringLiteral("card"), 5, 0, QStringLiteral("Part payment"));
  EXPECT_EQ(s.s.papers[1].cardSlips.size(), 2);
}
