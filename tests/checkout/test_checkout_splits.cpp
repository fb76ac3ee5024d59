// Paying a bill in parts: a guest's equal share, a seat's due, ticked plates, custom amounts and pad amounts below
// the balance; each share written to the table and reported to the hub as it is taken; the split bank across mode
// changes; and ticked plates moved to a table of their own.

#include "checkout_env.h"

#include "checkout/checkout_host.h"

using namespace tavrin;
using namespace tavrin::test;

namespace {

class SplitTest : public CheckoutTest {
 protected:
  CheckoutInputs tableBill(QList<BillLine> lines, QString startMode = QStringLiteral("whole")) {
    CheckoutInputs in;
    in.lines = std::move(lines);
    in.title = QStringLiteral("Table 4");
    in.currency = QStringLiteral("GBP");
    in.eatIn = true;
    in.startMode = std::move(startMode);
    in.tabId = QStringLiteral("tab-4");
    in.tableNumber = QStringLiteral("4");
    in.servedBy = QStringLiteral("Ann");
    in.onShare = checkout::tableShareWriter(tables, checkout::TableRef{QStringLiteral("tab-4"), QStringLiteral("4")});
    return in;
  }
};

}  // namespace

TEST_F(SplitTest, AGuestsEqualShareInCashWithChangeIsWrittenToTheTableAndReportedToTheHub) {
  connectHub();
  CheckoutState& s = open(tableBill({billLine(QStringLiteral("Feast"), 97.20)}, QStringLiteral("equal")));
  s.setPeople(3);
  s.pickGuest(1);
  for (const char* k : {"5", "0"}) s.press(QString::fromLatin1(k));
  s.cashKey();
  ASSERT_TRUE(waitUntil([&s] { return s.core().bill.shareIsPaid(1); }));
  const auto& st = s.core().bill.s;
  EXPECT_DOUBLE_EQ(st.cashTaken, 50.00);
  EXPECT_NEAR(st.change, 17.60, 1e-9);
  EXPECT_EQ(st.lastShare, 2);
  EXPECT_TRUE(logged(QStringLiteral("Took £32.40 by cash from person 2")));
  EXPECT_EQ(st.papers.last().label, QStringLiteral("Person 2 share"));
  EXPECT_TRUE(s.view().guests[1].paid);
  // Written to the table at once, and told to the hub, so the table store does not tell it again.
  ASSERT_TRUE(waitUntil([this] { return tables.shares.size() == 1; }));
  EXPECT_NEAR(tables.shares[0].amount, 32.40, 1e-9);
  EXPECT_EQ(tables.shares[0].person, 2);
  EXPECT_TRUE(tables.shares[0].inRoomBook);
  ASSERT_TRUE(waitUntil([this] { return taken().size() == 1; }));
  EXPECT_TRUE(jr::textOr(taken()[0], {"id"}).endsWith(QStringLiteral("-live0")));
  EXPECT_EQ(jr::textOr(taken()[0], {"session"}), QStringLiteral("tab-4"));

  // The other two pay; the last share is not reported live: the finish sends it, and nothing twice.
  s.pickGuest(0);
  s.cashKey();
  ASSERT_TRUE(waitUntil([&s] { return s.core().bill.shareIsPaid(0); }));
  s.pickGuest(2);
  s.cashKey();
  const std::optional<CheckoutResult> r = closedWith();
  ASSERT_TRUE(r);
  EXPECT_EQ(r->person, 3);
  ASSERT_TRUE(waitUntil([this] { return taken().size() == 3; }));
  EXPECT_EQ(tables.shares.size(), 2);
  QStringList ids;
  for (const Json& t : taken()) ids << jr::textOr(t, {"id"});
  EXPECT_TRUE(ids[2].endsWith(QStringLiteral("-2")));
}

TEST_F(SplitTest, ASeatsDueByCardAndTheBankAcrossAPartPayment) {
  device.f.terminalId.clear();
  asker.answers[QStringLiteral("byHand")].push_back(QVariant(QStringLiteral("taken")));
  CheckoutState& s = open(tableBill({billLine(QStringLiteral("A"), 10, 1, true, 1), billLine(QStringLiteral("B"), 20, 1, true, 3)},
                                    QStringLiteral("seat")));
  s.pickGuest(3);
  s.cardKey();
  ASSERT_TRUE(waitUntil([&s] { return s.core().bill.shareIsPaid(3); }));
  EXPECT_EQ(s.core().bill.s.lastShare, 3);
  EXPECT_TRUE(s.core().bill.s.byCard);
  // A pad amount below the balance with no seat picked: the split is banked and the amount is a part payment.
  s.core().bill.s.guest.reset();
  s.press(QStringLiteral("4"));
  asker.answers[QStringLiteral("tender")].push_back(QVariant(QStringLiteral("cash")));
  s.charge();
  ASSERT_TRUE(waitUntil([&s] { return s.mode() == QStringLiteral("whole") && s.core().bill.s.legs.size() == 2; }));
  EXPECT_NEAR(s.core().bill.remainingBalance(), 6.00, 1e-9);
  s.switchMode(QStringLiteral("seat"));
  EXPECT_TRUE(s.core().bill.shareIsPaid(3));
  EXPECT_EQ(s.core().bill.s.legs.size(), 1);
}

TEST_F(SplitTest, CustomAmountsTakeThePenniesLeftOrCutToTheBalance) {
  struct Case {
    double total;
    double custom;
    double taken;
    bool finished;
  };
  const Case cases[] = {{20.02, 20.00, 20.02, true}, {20.04, 20.00, 20.00, false}, {35.00, 100.00, 35.00, true}};
  for (const Case& c : cases) {
    CheckoutState& s = open(tableBill({billLine(QStringLiteral("A"), c.total)}, QStringLiteral("custom")));
    s.core().bill.s.people = 3;
    asker.answers[QStringLiteral("tender")].push_back(QVariant(QStringLiteral("cash")));
    s.payCustom(c.custom);
    ASSERT_TRUE(waitUntil([&s] { return s.core().bill.s.legs.size() == 1; }));
    EXPECT_NEAR(s.core().bill.s.legs[0].amount, c.taken, 1e-9) << c.total;
    if (c.finished) {
      ASSERT_TRUE(closedWith());
    } else {
      ASSERT_TRUE(waitUntil([this] { return asker.hidden.contains(QStringLiteral("summary")); }));
      EXPECT_FALSE(s.closed());
    }
    asker.hidden.clear();
  }
  // "Take Custom" reads "12,5"; text that is not a number does nothing.
  asker.asked.clear();
  CheckoutState& s = open(tableBill({billLine(QStringLiteral("A"), 50)}, QStringLiteral("custom")));
  s.setCustomText(QStringLiteral("abc"));
  s.takeCustom();
  EXPECT_EQ(asker.count(QStringLiteral("tender")), 0);
  s.setCustomText(QStringLiteral("12,5"));
  asker.answers[QStringLiteral("tender")].push_back(QVariant(QStringLiteral("cash")));
  s.takeCustom();
  ASSERT_TRUE(waitUntil([&s] { return s.core().bill.s.legs.size() == 1; }));
  EXPECT_DOUBLE_EQ(s.core().bill.s.legs[0].amount, 12.50);
}

TEST_F(SplitTest, TickedPlatesByPadAmount) {
  CheckoutState& s = open(tableBill({billLine(QStringLiteral("Fish"), 18.50), billLine(QStringLiteral("Soup"), 6.00)},
                                    QStringLiteral("item")));
  EXPECT_EQ(s.view().box.text, QStringLiteral("—"));
  s.cashKey();
  EXPECT_EQ(said.last(), QStringLiteral("Tick the plates this guest had first"));
  s.toggleUnit(0);
  for (const char* k : {"1", "8", ".", "4", "0"}) s.press(QString::fromLatin1(k));
  asker.answers[QStringLiteral("tender")].push_back(QVariant(QStringLiteral("cash")));
  s.charge();  // 18.40 against a share of 18.50: a plain part payment, the plate stays ticked
  ASSERT_TRUE(waitUntil([&s] { return s.core().bill.s.legs.size() == 1; }));
  EXPECT_EQ(s.core().bill.s.tickedUnits, std::vector<int>{0});
  EXPECT_TRUE(s.core().bill.s.plateLegs.isEmpty());
}

TEST_F(SplitTest, APadAmountWithinAPennyOfTheTickedShareTakesThePlates) {
  CheckoutState& s = open(tableBill({billLine(QStringLiteral("Fish"), 18.50), billLine(QStringLiteral("Soup"), 6.00)},
                                    QStringLiteral("item")));
  s.toggleUnit(0);
  for (const char* k : {"1", "8", ".", "4", "9", "5"}) s.press(QString::fromLatin1(k));
  asker.answers[QStringLiteral("tender")].push_back(QVariant(QStringLiteral("cash")));
  s.charge();
  ASSERT_TRUE(waitUntil([&s] { return s.core().bill.s.plateLegs.size() == 1; }));
  EXPECT_EQ(s.core().bill.s.paidUnits, std::set<int>{0});
  EXPECT_TRUE(s.core().bill.s.tickedUnits.empty());
  // The card key with more than the share asks whether the rest is a tip, then pays the plates.
  s.toggleUnit(1);
  s.press(QStringLiteral("9"));
  device.f.terminalId.clear();
  asker.answers[QStringLiteral("cardTip")].push_back(QVariant(true));
  asker.answers[QStringLiteral("byHand")].push_back(QVariant(QStringLiteral("taken")));
  s.cardKey();
  const std::optional<CheckoutResult> r = closedWith();
  ASSERT_TRUE(r);
  // The tip is charged with the plates it was given on, not left waiting on a bill that is paid.
  EXPECT_DOUBLE_EQ(r->tip, 3.00);
  EXPECT_DOUBLE_EQ(s.core().bill.s.tip, 0);
  EXPECT_EQ(r->taken.back(), (checkout::Leg{6.00, QStringLiteral("card"), 3.00}));
  EXPECT_EQ(r->papers.size(), 2);
  EXPECT_EQ(r->papers[1].kind, QStringLiteral("plates"));
}

TEST_F(SplitTest, TickedPlatesMoveToATableOfTheirOwn) {
  CheckoutInputs in = tableBill({billLine(QStringLiteral("Fish"), 18.50), billLine(QStringLiteral("Soup"), 6.00, 2)},
                                QStringLiteral("item"));
  in.allowSplitOut = true;
  in.splitDiscount = 0;
  CheckoutState& s = open(in);
  s.core().bill.offUnits({1, 2}, 1.00);
  s.core().bill.s.discountReason = QStringLiteral("Staff");
  s.toggleUnit(2);
  s.toggleUnit(1);
  s.press(QStringLiteral("2"));
  s.press(QStringLiteral("0"));
  s.cashKey();
  const std::optional<CheckoutResult> r = closedWith();
  ASSERT_TRUE(r);
  EXPECT_EQ(r->method, QStringLiteral("split"));
  EXPECT_TRUE(r->partial);
  EXPECT_EQ(r->splitPlates->dump(), R"([{"i":1,"u":1,"n":"Soup"},{"i":1,"u":0,"n":"Soup"}])");
  EXPECT_EQ(r->splitTender, QStringLiteral("cash"));
  EXPECT_DOUBLE_EQ(r->splitTendered, 20);
  EXPECT_DOUBLE_EQ(r->splitDiscount, 1.00);
  EXPECT_EQ(r->splitDiscountReason, QStringLiteral("Staff"));
  EXPECT_FALSE(r->tableDiscountLeft.has_value());
  EXPECT_TRUE(r->saleRef.isEmpty());
  EXPECT_EQ(asker.count(QStringLiteral("tender")), 0);  // no money taken
}

// A round-up tip given before the bill is split: the next share takes it (the amount box said "INCL. … TIP"), so
// the bill is paid in full with nothing waiting, and the tip is in the result, on the share written to the table
// and in the hub's takings, once.
TEST_F(SplitTest, ATipGivenBeforeASplitGoesWithTheNextShare) {
  connectHub();
  asker.answers[QStringLiteral("tip")].push_back(QVariant(1.0));
  CheckoutState& s = open(tableBill({billLine(QStringLiteral("Lunch"), 19.00)}));
  s.tipKey();
  ASSERT_TRUE(waitUntil([&s] { return s.core().bill.s.tip > 0.004; }));
  EXPECT_EQ(s.view().box.label, QStringLiteral("INCL. £1.00 TIP"));
  s.switchMode(QStringLiteral("equal"));
  s.setPeople(2);
  s.takeGuest(0);
  s.cashKey();
  ASSERT_TRUE(waitUntil([&s] { return s.core().bill.shareIsPaid(0); }));
  const auto& st = s.core().bill.s;
  EXPECT_DOUBLE_EQ(st.tip, 0) << "nothing waits once a share took it";
  EXPECT_DOUBLE_EQ(st.tipTaken, 1.0);
  EXPECT_DOUBLE_EQ(st.cashTaken, 10.50) << "the share and the tip";
  EXPECT_TRUE(logged(QStringLiteral("Took £10.50 by cash from person 1 (£1.00 tip)")));
  EXPECT_TRUE(s.view().box.label.isEmpty());
  ASSERT_TRUE(waitUntil([this] { return tables.shares.size() == 1; }));
  EXPECT_NEAR(tables.shares[0].amount, 9.50, 1e-9);
  EXPECT_NEAR(tables.shares[0].tip, 1.0, 1e-9);
  device.f.terminalId.clear();
  asker.answers[QStringLiteral("byHand")].push_back(QVariant(QStringLiteral("taken")));
  s.takeGuest(1);
  s.cardKey();
  const std::optional<CheckoutResult> r = closedWith();
  ASSERT_TRUE(r);
  EXPECT_DOUBLE_EQ(r->tip, 1.0);
  EXPECT_DOUBLE_EQ(r->tipWithShares, 1.0);
  ASSERT_EQ(r->taken.size(), 2);
  EXPECT_EQ(r->taken[0], (checkout::Leg{9.50, QStringLiteral("cash"), 1.0}));
  EXPECT_EQ(r->taken[1], (checkout::Leg{9.50, QStringLiteral("card"), 0}));
  // The table is closed with the settling payment's tender and no tip beyond the one the share took there.
  const checkout::TableSettlement settled = checkout::tableSettlementOf(*r);
  EXPECT_EQ(settled.method, QStringLiteral("card"));
  EXPECT_DOUBLE_EQ(settled.tip, 0);
  ASSERT_TRUE(waitUntil([this] { return taken().size() == 2; }));
  double amounts = 0, tips = 0;
  for (const Json& t : taken()) {
    amounts += jr::numberOr(t, {"amount"}, 0);
    tips += jr::numberOr(t, {"tip"}, 0);
  }
  EXPECT_NEAR(amounts, 20.0, 1e-9) << "the bill and the tip, each once";
  EXPECT_NEAR(tips, 1.0, 1e-9);
  ASSERT_EQ(sales().size(), 1u);
  EXPECT_NEAR(sales()[0]["tip"].get<double>(), 1.0, 1e-9);
}

// In the by-item split the tip is counted in what the ticked plates come to, and taken with them.
TEST_F(SplitTest, ATipOnTickedPlatesIsTakenWithThem) {
  asker.answers[QStringLiteral("tip")].push_back(QVariant(0.5));
  CheckoutState& s = open(tableBill({billLine(QStringLiteral("Soup"), 6.50), billLine(QStringLiteral("Pie"), 12.00)},
                                    QStringLiteral("item")));
  s.toggleUnit(0);
  s.tipKey();
  ASSERT_TRUE(waitUntil([&s] { return s.core().bill.s.tip > 0.004; }));
  s.cashKey();
  ASSERT_TRUE(waitUntil([&s] { return s.core().bill.s.plateLegs.size() == 1; }));
  EXPECT_EQ(s.core().bill.s.plateLegs[0], (checkout::Leg{6.50, QStringLiteral("cash"), 0.5}));
  EXPECT_DOUBLE_EQ(s.core().bill.s.cashTaken, 7.0);
  EXPECT_DOUBLE_EQ(s.core().bill.s.tip, 0);
}
