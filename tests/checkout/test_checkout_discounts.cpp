// Money off and the service switch: the discount sheet (rules, fixed reasons, ticked plates), partner passes with a
// percent or today's allowance, loyalty cards and their earning, the service charge for the bill, a guest and a
// seat, and the discount kept on the table with its retries.

#include "checkout_env.h"

using namespace tavrin;
using namespace tavrin::test;

namespace {

// The last part is the holder's code. It matches the code in the answer from passGives and is what
// follows the # in the discount's reason.
const QString kPass = QStringLiteral("DERAVEZOZUV:uni:uni:ABCDEFGHJK");
const QString kLoyalty = QStringLiteral("ZEVERIZIRAZ:0123456789abcdef01234567");

class DiscountTest : public CheckoutTest {
 protected:
  // An eat-in bill on table 7 by default. Its callback sends each kept discount to the fake
  // tables, where tests read the number of writes in calls and the last accepted map in
  // keptDiscount.
  CheckoutInputs bill(QList<BillLine> lines, bool eatIn = true) {
    CheckoutInputs in;
    in.lines = std::move(lines);
    in.title = QStringLiteral("Table 7");
    in.currency = QStringLiteral("GBP");
    in.eatIn = eatIn;
    in.serviceAllowed = true;
    in.tabId = QStringLiteral("tab-7");
    in.tableNumber = QStringLiteral("7");
    in.onKeepDiscount = [this](std::optional<Json> map) {
      return tables.setTableDiscount(checkout::TableRef{QStringLiteral("tab-7"), QStringLiteral("7")}, std::move(map));
    };
    return in;
  }
  // Scripts the cloud's answer to a pass check. Tests give one of the two figures and leave the
  // other at 0, which makes it a percent pass or an allowance pass. Calling it again in the middle
  // of a test changes what the next scan hears.
  void passGives(double percent, double daily) {
    cloud.respond(QStringLiteral("POST"), QStringLiteral("/api/device/partner/verify"),
                  ScriptedResponse::json(Json{{"member", Json{{"code", "ABCDEFGHJK"}, {"name", "Ann"}}},
                                              {"partner", Json{{"name", "Uni"}, {"percent", percent}, {"dailyAmount", daily}}}}));
  }
  // The sheet's answer: which list was picked from, "rule" or "reason", and the position in it,
  // counted from 0.
  QVariantMap pick(const char* kind, int index) { return {{"kind", QString::fromLatin1(kind)}, {"index", index}}; }
};

}  // namespace

TEST_F(DiscountTest, RulesReplaceAndAmountsAddUp) {
  // The last field limits a rule to categories; left empty, the rule covers the whole bill. The
  // steak is not in Drinks, so the first rule finds nothing to take off, while the other two
  // apply.
  device.f.discountRules = {DiscountRule{QStringLiteral("Happy hour"), 10, QString(), {QStringLiteral("Drinks")}},
                            DiscountRule{QStringLiteral("Locals"), 15, QString(), {}},
                            DiscountRule{QStringLiteral("Students"), 10, QString(), {}}};
  CheckoutState& s = open(bill({billLine(QStringLiteral("Steak"), 40.00)}));
  asker.answers[QStringLiteral("discount")] = {QVariant(pick("rule", 0))};
  s.applyDiscount();
  ASSERT_TRUE(waitUntil([this] { return !said.isEmpty(); }));
  EXPECT_EQ(said.last(), QStringLiteral("Nothing on this bill is covered by Happy hour"));
  // The reason is set even though nothing came off, so a reason on the bill does not prove that
  // there is a discount.
  EXPECT_EQ(s.core().bill.s.discountReason, QStringLiteral("Happy hour"));
  const QVariantList rules = asker.last(QStringLiteral("discount"))->data.value("rules").toList();
  EXPECT_EQ(rules[0].toString(), QStringLiteral("Happy hour · 10% off Drinks"));

  // Two answers in the queue, one for each applyDiscount below.
  asker.answers[QStringLiteral("discount")] = {QVariant(pick("rule", 1)), QVariant(pick("rule", 2))};
  s.applyDiscount();
  // 15% of 40.00 is 6.00, which passes the threshold of 5.
  ASSERT_TRUE(waitUntil([&s] { return s.core().bill.discount() > 5; }));
  s.applyDiscount();
  // 10% of 40.00 is 4.00. Had the second rule been added to the first, it would be 10.00.
  ASSERT_TRUE(waitUntil([&s] { return std::abs(s.core().bill.discount() - 4.00) < 1e-9; }));
  EXPECT_TRUE(logged(QStringLiteral("discount (Students) — to pay £36.00")));

  // A fixed reason asks for the amount: 5 and 5 again take 10 off.
  s.clearDiscount();
  // A fixed reason asks two questions in a row, so each applyDiscount uses one answer from this
  // queue and one from the amounts below.
  asker.answers[QStringLiteral("discount")] = {QVariant(pick("reason", 1)), QVariant(pick("reason", 1))};
  asker.answers[QStringLiteral("discountAmount")] = {QVariant(QVariantMap{{"text", "5"}, {"percent", false}}),
                                                    QVariant(QVariantMap{{"text", "5"}, {"percent", false}})};
  s.applyDiscount();
  ASSERT_TRUE(waitUntil([&s] { return std::abs(s.core().bill.discount() - 5.00) < 1e-9; }));
  s.applyDiscount();
  ASSERT_TRUE(waitUntil([&s] { return std::abs(s.core().bill.discount() - 10.00) < 1e-9; }));
  EXPECT_EQ(s.core().bill.s.discountReason, QStringLiteral("Staff"));
  // The detail is optional on a log line, so it is tested before it is read. It names who gave the
  // discount and the £5.00 of that one step, not the running total.
  bool who = false;
  for (const LogLine& l : log().lines())
    if (l.detail && l.detail->startsWith(QStringLiteral("given by the till · £5.00"))) who = true;
  EXPECT_TRUE(who);
  // A percent above 100 keeps nothing.
  asker.answers[QStringLiteral("discount")] = {QVariant(pick("reason", 0))};
  asker.answers[QStringLiteral("discountAmount")] = {QVariant(QVariantMap{{"text", "120"}, {"percent", true}})};
  s.applyDiscount();
  // The third amount question, after the two fives. Waiting for it makes sure the 120 was really
  // asked for before the bill is checked.
  ASSERT_TRUE(waitUntil([this] { return asker.count(QStringLiteral("discountAmount")) == 3; }));
  // Still the reason from before: a refused amount must not leave the newly picked reason on the
  // bill.
  EXPECT_EQ(s.core().bill.s.discountReason, QStringLiteral("Staff"));
  // The table kept each change.
  ASSERT_TRUE(waitUntil([this] { return tables.keptDiscount && jr::numberOr(*tables.keptDiscount, {"amount"}, 0) == 10.0; }));
}

TEST_F(DiscountTest, TickedPlatesOnlyAndTheTableIsNotTold) {
  CheckoutState& s = open(bill({billLine(QStringLiteral("A"), 10.00), billLine(QStringLiteral("B"), 20.00),
                                billLine(QStringLiteral("C"), 30.00)}));
  s.switchMode(QStringLiteral("item"));
  s.toggleUnit(0);
  s.toggleUnit(1);
  // With plates ticked there are three questions in a row: the reason, whether it covers only the
  // ticked plates, then the amount.
  asker.answers[QStringLiteral("discount")] = {QVariant(pick("reason", 1))};
  asker.answers[QStringLiteral("discountScope")] = {QVariant(QStringLiteral("only"))};
  asker.answers[QStringLiteral("discountAmount")] = {QVariant(QVariantMap{{"text", "3"}, {"percent", false}})};
  s.applyDiscount();
  ASSERT_TRUE(waitUntil([&s] { return s.core().bill.discount() > 0; }));
  EXPECT_EQ(asker.last(QStringLiteral("discountScope"))->data.value("only").toString(),
            QStringLiteral("Only the 2 ticked items"));
  // The 3.00 is shared by price over the ticked 10.00 and 20.00: 3 × 10/30 = 1.00 and 3 × 20/30 =
  // 2.00. The plate that is not ticked gets nothing.
  EXPECT_NEAR(s.core().bill.offOf(0), 1.00, 1e-9);
  EXPECT_NEAR(s.core().bill.offOf(1), 2.00, 1e-9);
  EXPECT_NEAR(s.core().bill.offOf(2), 0, 1e-9);
  EXPECT_TRUE(logged(QStringLiteral(", ticked items) — to pay")));
  // What a table keeps is a reason and an amount, as the allowance test below shows, with nothing
  // to say which plates it belongs to.
  EXPECT_TRUE(tables.calls.isEmpty());
}

TEST_F(DiscountTest, PartnerPassesWithAPercentOrTodaysAllowance) {
  passGives(20, 0);
  CheckoutState& s = open(bill({billLine(QStringLiteral("A"), 25.00)}));
  s.scan(kPass);
  ASSERT_TRUE(waitUntil([&s] { return s.core().bill.discount() > 0; }));
  // 20% off 25.00 leaves 20.00.
  EXPECT_EQ(said.last(), QStringLiteral("Uni — Ann: 20% off, to pay £20.00"));
  EXPECT_EQ(s.core().bill.s.discountReason, QStringLiteral("Uni 20% #ABCDEFGHJK · Ann"));
  // A pass without its holder's code.
  s.scan(QStringLiteral("DERAVEZOZUV:uni:uni"));
  ASSERT_TRUE(waitUntil([this] { return said.last().startsWith(QStringLiteral("This pass does not name its holder")); }));

  // An allowance of 10 on a bill of 6.50 takes 6.50; on 25.00 it takes 10.
  passGives(0, 10);
  CheckoutState& small = open(bill({billLine(QStringLiteral("A"), 6.50)}));
  small.scan(kPass);
  ASSERT_TRUE(waitUntil([this] { return !said.isEmpty() && said.last().contains(QStringLiteral("off today")); }));
  EXPECT_EQ(said.last(), QStringLiteral("Uni — Ann: £6.50 off today, to pay £0.00"));
  CheckoutState& big = open(bill({billLine(QStringLiteral("A"), 25.00)}));
  big.scan(kPass);
  ASSERT_TRUE(waitUntil([this] { return said.last() == QStringLiteral("Uni — Ann: £10 off today, to pay £15.00"); }));
  // The table keeps the amount taken off together with the reason, which names the partner, the
  // allowance, the code and the holder.
  EXPECT_EQ(tables.keptDiscount->dump(), R"({"reason":"Uni £10 #ABCDEFGHJK · Ann","amount":10.0})");
  // While the allowance is on: no other discount, no second allowance, no "By person".
  big.applyDiscount();
  ASSERT_TRUE(waitUntil([this] { return said.last().startsWith(QStringLiteral("Today's allowance is on this bill.")); }));
  // The cloud now offers a percent pass, so the refusal has to come from the allowance already on
  // the bill and not from the kind of pass scanned.
  passGives(20, 0);
  big.scan(kPass);
  // applyDiscount has already said this very sentence, so waiting for it as the last line would
  // pass at once; the second occurrence is what proves the scan was refused.
  ASSERT_TRUE(waitUntil([this] {
    return said.count(QStringLiteral("Today's allowance is on this bill. Take it off first to give a different discount.")) == 2;
  }));
  // The refusal comes before the sheet, so staff are not asked for a discount that cannot be
  // given.
  EXPECT_EQ(asker.count(QStringLiteral("discount")), 0);
  // Paid, the pass is spent for today: a second bill hears so.
  passGives(0, 10);
  // 25.00 less the allowance of 10 is 15.00, paid exactly.
  asker.answers[QStringLiteral("cash")].push_back(QVariant(15.00));
  big.cashKey();
  ASSERT_TRUE(closedWith());
  // Polled, because the pass may be marked as spent only after the checkout has closed.
  ASSERT_TRUE(waitUntil([this] { return await(allowances->spentHereToday(QStringLiteral("ABCDEFGHJK"))); }));
  CheckoutState& next = open(bill({billLine(QStringLiteral("A"), 25.00)}));
  next.scan(kPass);
  // The cloud would still grant the 10, so this refusal rests on the till's own record of the day.
  ASSERT_TRUE(waitUntil([this] {
    return said.last() == QStringLiteral("Today's allowance on this pass has already been used. It is back tomorrow.");
  }));
}

TEST_F(DiscountTest, LoyaltyIsEarnedOnlyOnAnUndiscountedSale) {
  cloud.respond(QStringLiteral("POST"), QStringLiteral("/api/device/loyalty/earn"), ScriptedResponse::json(Json::object()));
  CheckoutState& s = open(bill({billLine(QStringLiteral("A"), 12.00)}));
  s.keyText(QStringLiteral("x"));  // stray keys before the scan: not a code, ignored
  s.keyEnter();
  // A scanner types like a keyboard: the code arrives one character at a time and Enter ends it.
  for (const QChar c : kLoyalty) s.keyText(QString(c));
  s.keyEnter();
  ASSERT_TRUE(waitUntil([this] { return !said.isEmpty(); }));
  EXPECT_EQ(said.last(), QStringLiteral("Loyalty card added: the stamp and points go on when the bill is paid."));
  asker.answers[QStringLiteral("cash")].push_back(QVariant(12.00));
  s.cashKey();
  const std::optional<CheckoutResult> r = closedWith();
  ASSERT_TRUE(r);
  ASSERT_TRUE(waitUntil([this] { return !cloud.requestsTo(QStringLiteral("POST"), QStringLiteral("/api/device/loyalty/earn")).isEmpty(); }));
  const RecordedRequest earn = cloud.requestsTo(QStringLiteral("POST"), QStringLiteral("/api/device/loyalty/earn")).value(0);
  // The whole scanned text goes out with the sale's reference and the amount paid, in this order
  // of keys.
  EXPECT_EQ(earn.json().dump(), QStringLiteral(R"({"scan":"%1","orderRef":"%2","amount":12.0})").arg(kLoyalty, r->saleRef).toStdString());
  ASSERT_TRUE(waitUntil([this] { return logged(QStringLiteral("loyalty earn 200 for £12.00 on")); }));

  // With a discount on, the card is not kept.
  CheckoutState& d = open(bill({billLine(QStringLiteral("A"), 12.00)}));
  // Only the reason is set, with no amount off, and that is enough for the card to be refused.
  d.core().bill.s.discountReason = QStringLiteral("Staff");
  d.scan(kLoyalty);
  ASSERT_TRUE(waitUntil([this] { return said.last().startsWith(QStringLiteral("Discount active")); }));
  EXPECT_FALSE(d.core().loyaltyCode.has_value());
}

TEST_F(DiscountTest, TheServiceSwitchForTheBillAGuestAndASeat) {
  device.f.serviceChargeRate = 10;
  device.f.serviceChargeServices = {QStringLiteral("dine-in")};
  CheckoutState& take = open(bill({billLine(QStringLiteral("A"), 10.00)}, false));
  take.toggleService();
  EXPECT_EQ(said.last(), QStringLiteral("This venue does not charge service on this door."));
  // Now the venue charges on collection too, so the first refusal no longer applies and the eat-in
  // rule is the one that answers. A new checkout is opened after the change of settings.
  device.f.serviceChargeServices = {QStringLiteral("dine-in"), QStringLiteral("collection")};
  CheckoutState& take2 = open(bill({billLine(QStringLiteral("A"), 10.00)}, false));
  EXPECT_DOUBLE_EQ(take2.core().bill.serviceCharge(), 0);  // takeaways never carry service
  take2.toggleService();
  EXPECT_EQ(said.last(), QStringLiteral("Service is only charged on eat-in."));

  CheckoutState& s = open(bill({billLine(QStringLiteral("A"), 40.00)}));
  // 10% of 40.00 is 4.00, on from the start for an eat-in bill.
  EXPECT_EQ(s.view().serviceButton.label, QStringLiteral("Service 10% · £4.00"));
  s.toggleService();
  EXPECT_EQ(said.last(), QStringLiteral("Service charge taken off this bill"));
  s.toggleService();
  EXPECT_EQ(said.last(), QStringLiteral("Service 10% added — £4.00"));
  s.switchMode(QStringLiteral("equal"));
  s.setPeople(4);
  // Guests count from 0, so this is person 3 in the texts below.
  s.pickGuest(2);
  s.toggleService();
  EXPECT_TRUE(logged(QStringLiteral("Took service off person 3 of 4")));
  // A quarter of 40.00 without service. With it, this share would be 11.00.
  EXPECT_EQ(said.last(), QStringLiteral("Service off person 3 — £10.00"));
  EXPECT_TRUE(s.view().guests[2].subtitle.endsWith(QStringLiteral(" · no service")));
  EXPECT_EQ(s.view().serviceButton.label, QStringLiteral("Service off · Person 3"));
}

TEST_F(DiscountTest, TheTableDiscountIsRetriedAndOnlyTheNewestWriteReports) {
  passGives(0, 10);
  tables.discountFailures = 2;  // the allowance's write is tried three times
  CheckoutState& s = open(bill({billLine(QStringLiteral("A"), 25.00)}));
  s.scan(kPass);
  ASSERT_TRUE(waitUntil([this] { return tables.keptDiscount.has_value(); }));
  // Two failures and the write that went through.
  EXPECT_EQ(tables.calls.size(), 3);
  // A write that succeeds on a retry is not reported as a failure.
  EXPECT_FALSE(logged(QStringLiteral("Could not keep the table discount on the hub")));
  // Failing every time: the staff hear of it when an allowance is at stake.
  tables.discountFailures = 3;
  // Three failures use up the three tries. The kept value is cleared so that it cannot pass for
  // the result of this second write.
  tables.keptDiscount.reset();
  s.core().discounts->keepTableDiscount();
  ASSERT_TRUE(waitUntil([this] { return logged(QStringLiteral("Could not keep the table discount on the hub")); }));
  ASSERT_TRUE(waitUntil([this] { return said.last().startsWith(QStringLiteral("The hub did not take what is left")); }));
  // Part of the allowance paid: it cannot be taken off.
  s.core().bill.s.paidUnits = {0};
  // The bill's only plate has just been marked as paid in the state directly, without a payment.
  // The refusal is read with no wait, so clearDiscount must answer before it returns.
  s.clearDiscount();
  EXPECT_EQ(said.last(),
            QStringLiteral("Part of today's allowance is already paid on this bill. It cannot be taken off now."));
}
