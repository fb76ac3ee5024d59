// The checkout's small rules as case tables: typed amounts, the pad, the scanner buffer, cash quick amounts, the
// tip list, tender kinds, the part-payment threshold, references and texts; and paying several orders together.

#include "core/domain/format.h"
#include "checkout/checkout_core.h"
#include "checkout/checkout_rules.h"
#include "checkout/pay_together.h"

#include <gtest/gtest.h>

using namespace tavrin;
using namespace tavrin::checkout;

namespace {
// The tests hand this to tipChoices and changeLine as their money formatter, so the expected texts
// carry a pound sign and two decimals, such as £24.00.
QString gbp(double v) { return format::money(v, QStringLiteral("GBP")); }
}  // namespace

TEST(CheckoutRules, PadTyping) {
  struct Case {
    QString pad;
    QStringList keys;
    QString expected;
  };
  const Case cases[] = {
      {"", {"0", "0"}, "0"},           // "00" on an empty pad
      {"12", {"0", "0"}, "1200"},      // "00" after 12
      {"0", {"5"}, "5"},               // a lone 0 is replaced
      {"", {"."}, "0."},               // a point on an empty pad
      {"1.5", {"."}, "1.5"},           // a second point is ignored
      {"", {"<"}, ""},                 // back on an empty pad
      {"12.5", {"<"}, "12."},
      {"12", {"C"}, ""},
      {"1", {"2", ".", "5"}, "12.5"},
      {"18.49", {"5"}, "18.495"},      // decimals are not limited
      {"999999", {"9"}, "999999"},     // above the largest amount: refused
      {"1.000000000", {"0", "0", "0"}, "1.0000000000"},  // at most 12 characters
  };
  for (const Case& c : cases) {
    QString pad = c.pad;
    // Each result is the pad for the next key, so "00" is two presses of 0: on an empty pad the
    // first leaves "0" and the second still leaves "0". "1.000000000" is 11 characters long, so
    // one more 0 fits and the other two change nothing.
    for (const QString& k : c.keys) pad = padPress(pad, k);
    EXPECT_EQ(pad, c.expected) << c.pad.toStdString() << " + " << c.keys.join(',').toStdString();
  }
}

TEST(CheckoutRules, TypedAmounts) {
  // Outer spaces are dropped and a decimal comma counts as a point.
  EXPECT_EQ(parseAmount(QStringLiteral(" 12,5 ")), 12.5);
  // A point on an empty pad leaves "0.", so this half-typed text has to read as zero rather than
  // be refused.
  EXPECT_EQ(parseAmount(QStringLiteral("0.")), 0.0);
  EXPECT_FALSE(parseAmount(QStringLiteral("abc")));
  EXPECT_FALSE(parseAmount(QStringLiteral("1e5")));
  EXPECT_FALSE(parseAmount(QStringLiteral("nan")));
  EXPECT_FALSE(parseAmount(QStringLiteral("inf")));
  EXPECT_FALSE(parseAmount(QStringLiteral("1000000.01")));
  // Forty nines are plain digits, so the refusal has to come from the size or length of the text
  // and not from its spelling.
  EXPECT_FALSE(parseAmount(QString(40, QLatin1Char('9'))));
  EXPECT_FALSE(parseAmount(QStringLiteral("1.2.3")));
  // The sign is kept, so a caller that needs a positive amount has to check for one itself.
  EXPECT_EQ(parseAmount(QStringLiteral("-5")), -5.0);
}

TEST(CheckoutRules, ScannerBufferHoldsTwoHundredCharacters) {
  QString buffer;
  // The first 200 characters fit and the last 50 are refused without clearing the buffer. All the
  // characters are equal, so only the length is checked here.
  for (int i = 0; i < 250; ++i) buffer = scanAppend(buffer, QStringLiteral("A"));
  EXPECT_EQ(buffer.size(), 200);
  EXPECT_EQ(scanAppend(QStringLiteral("x"), QString(QChar(13))), QStringLiteral("x"));  // control keys are ignored
  EXPECT_EQ(scanAppend(QStringLiteral("x"), QString()), QStringLiteral("x"));
}

TEST(CheckoutRules, CashQuickAmounts) {
  // The expected lists fit this rule: the exact amount first, then that amount rounded up to a
  // multiple of 5, 10, 20 and 50, each value once. For 12.30 that gives 15, 20, 20 and 50, and the
  // second 20 is dropped.
  EXPECT_EQ(quickAmounts(12.30), (QList<double>{12.30, 15, 20, 50}));
  EXPECT_EQ(quickAmounts(20), (QList<double>{20, 50}));
  // Multiples of 5, 10 and 50 land on 50 itself; only the next multiple of 20 adds a choice, 60.
  EXPECT_EQ(quickAmounts(50), (QList<double>{50, 60}));
  // 5 is left out because it is only 0.001 above the exact amount, the same sum once shown in
  // pennies.
  EXPECT_EQ(quickAmounts(4.999), (QList<double>{4.999, 10, 20, 50}));
}

TEST(CheckoutRules, TipListOnTwentyThreeForty) {
  // The second argument is the typed tip, and 0 adds no entry for it. The round-ups go to the next
  // whole pound, the next 5 and the next 10, and each amount is the gap from 23.40.
  const QList<TipChoice> tips = tipChoices(23.40, 0, gbp);
  // The loop below indexes expected by the size of tips, so a longer list must stop the test here.
  ASSERT_EQ(tips.size(), 6);
  const QList<TipChoice> expected{{"Round up to £24.00", 0.60}, {"Round up to £25.00", 1.60},
                                  {"Round up to £30.00", 6.60}, {"10%", 2.34},
                                  {"12.5%", 2.93},              {"15%", 3.51}};
  for (int i = 0; i < tips.size(); ++i) {
    EXPECT_EQ(tips[i].label, expected[i].label);
    // 12.5% of 23.40 is 2.925 and the list holds 2.93: tips are rounded to the penny, and the
    // tolerance is tight enough to notice an unrounded one.
    EXPECT_NEAR(tips[i].amount, expected[i].amount, 0.0001) << tips[i].label.toStdString();
  }
  // A base of 20.00 offers no round-up; a typed amount is offered last.
  const QList<TipChoice> even = tipChoices(20.00, 3, gbp);
  // 20.00 is already a whole pound and a multiple of 5 and 10, so three percentages and the typed
  // 3.00 remain.
  ASSERT_EQ(even.size(), 4);
  EXPECT_EQ(even.first().label, QStringLiteral("10%"));
  EXPECT_EQ(even.last().label, QStringLiteral("£3.00 as the tip"));
}

TEST(CheckoutRules, TenderKinds) {
  struct Case {
    QStringList tenders;
    bool cash, card;
  };
  // An empty list means no restriction and allows both kinds, while a list holding only an
  // unrecognised name allows neither. Code that filters tenders must not confuse the two.
  const Case cases[] = {{{}, true, true},
                        {{"cash"}, true, false},
                        {{"dojo"}, false, true},
                        {{"card_manual"}, false, true},
                        {{"zettle", "cash"}, true, true},
                        {{"stripe"}, false, true},
                        {{"voucher"}, false, false}};
  for (const Case& c : cases) {
    const TenderKinds k = tenderKinds(c.tenders);
    EXPECT_EQ(k.cash, c.cash) << c.tenders.join(',').toStdString();
    EXPECT_EQ(k.card, c.card) << c.tenders.join(',').toStdString();
  }
}

TEST(CheckoutRules, PartPaymentThresholdWithFourPeople) {
  EXPECT_FALSE(isPartPayment(25.00, 25.03, 4));  // 25.00 ≥ 25.03 − 0.031: the whole balance
  // The limit is 25.03 − 0.031 = 24.999, so 24.99 falls just under it and 25.00 just over.
  EXPECT_TRUE(isPartPayment(24.99, 25.03, 4));
  EXPECT_TRUE(isPartPayment(30, 42.50, 2));
  // An amount below half a penny is no payment at all, so a false result does not by itself mean
  // that the whole balance is covered.
  EXPECT_FALSE(isPartPayment(0.001, 42.50, 2));
  // The slack fits a penny for each person after the first, with one penny as the least, plus
  // 0.001: 0.021 for three people, 0.031 for four, and 0.011 for one.
  EXPECT_NEAR(pennySlack(3), 0.021, 1e-9);
  EXPECT_NEAR(pennySlack(1), 0.011, 1e-9);
}

TEST(CheckoutRules, StampsStayUniqueOnTheirOwnScale) {
  // A sale reference stamped in microseconds leaves the card reader's millisecond stamps in milliseconds.
  const std::int64_t micros = 1'700'000'000'123'456;
  const std::int64_t first = uniqueStamp(micros, StampScale::micros);
  // Not tested for equality: the last stamp is remembered between calls, so an earlier call in the
  // same process may have moved it past this value.
  EXPECT_GE(first, micros);
  // The same clock value goes in again, so the increase has to come from the remembered stamp.
  EXPECT_GT(uniqueStamp(micros, StampScale::micros), first);
  const std::int64_t ms = uniqueStamp(1'700'000'000'123, StampScale::millis);
  EXPECT_LT(ms, 100'000'000'000'000);  // still an epoch time in milliseconds
  EXPECT_GT(uniqueStamp(1'700'000'000'123, StampScale::millis), ms);
}

TEST(CheckoutRules, ReferencesAndSummaries) {
  EXPECT_EQ(saleRefFor({}, 1700000000123456), QStringLiteral("sale-till-1700000000123456"));
  // The given reference is trimmed before it is built in; without one, the word "till" takes its
  // place.
  EXPECT_EQ(saleRefFor({QStringLiteral("  pos-1-abc ")}, 42), QStringLiteral("sale-pos-1-abc-42"));
  QList<BillLine> six;
  for (int i = 1; i <= 6; ++i) six << BillLine{false, QStringLiteral("L%1").arg(i), {}, {}, i, 0, 1};
  // Four lines are written out and the rest are counted as lines, not portions: L5 and L6 hold 11
  // portions but add "+2 more".
  EXPECT_EQ(linesSummary(six), QStringLiteral("1× L1, 2× L2, 3× L3, 4× L4+2 more"));
  EXPECT_EQ(methodLabel(QStringLiteral("card_online")), QStringLiteral("Card"));
  // An unknown method is shown as it stands, and only an empty one becomes "Payment".
  EXPECT_EQ(methodLabel(QStringLiteral("voucher")), QStringLiteral("voucher"));
  EXPECT_EQ(methodLabel(QString()), QStringLiteral("Payment"));
}

TEST(CheckoutRules, TextsOfLinesAndPlates) {
  BillLine l{true, QStringLiteral("Chips"), {QStringLiteral("✎ well done")}, {QStringLiteral("Large"), QStringLiteral(" "), QStringLiteral("✎ x"), QStringLiteral(" Large")}, 3, 0, 9};
  // The blank option and the one marked ✎ are skipped, but the others are neither trimmed nor
  // compared, so " Large" stays and brings its own space.
  EXPECT_EQ(chosenOn(l), QStringLiteral("Large ·  Large"));
  // Options come before notes. Here the blank is kept, and " Large" is dropped as a repeat of
  // "Large".
  EXPECT_EQ(wordsOf(l), (QStringList{QStringLiteral("Large"), QStringLiteral(" "), QStringLiteral("✎ x"), QStringLiteral("✎ well done")}));
  // The unit index starts at 0, so 1 is the second of three. A line with a quantity of 1 gets no
  // count.
  EXPECT_EQ(unitName(l, 1), QStringLiteral("Chips (2 of 3)"));
  l.qty = 1;
  EXPECT_EQ(unitName(l, 0), QStringLiteral("Chips"));
  EXPECT_EQ(peopleChips(400), 5);
  EXPECT_EQ(peopleChips(900), 7);
  EXPECT_EQ(peopleChips(150), 1);
  EXPECT_EQ(percentText(12.5), QStringLiteral("12.5"));
  EXPECT_EQ(percentText(10), QStringLiteral("10"));
}

TEST(CheckoutRules, CashChangeLine) {
  // Nothing typed yet shows a dash, not a shortage of the whole 10.
  EXPECT_EQ(changeLine(QString(), 10, gbp).text, QStringLiteral("Change: —"));
  EXPECT_EQ(changeLine(QStringLiteral("20"), 12.30, gbp).text, QStringLiteral("Change: £7.70"));
  const ChangeLine shortLine = changeLine(QStringLiteral("10"), 12.30, gbp);
  EXPECT_TRUE(shortLine.isShort);
  EXPECT_EQ(shortLine.text, QStringLiteral("Short by £2.30 — the rest stays to pay"));
}

namespace {

// Builds an order whose id follows from its number, so two orders with the same number also share
// an id. It is paid unless a status is passed, and tableNumber is set only for a table that is not
// empty.
Order order(QString number, double total, QString table = {}, QString status = QStringLiteral("paid")) {
  Order o;
  o.id = QStringLiteral("id-") + number;
  o.orderNumber = number;
  o.total = total;
  o.paymentStatus = std::move(status);
  if (!table.isEmpty()) o.tableNumber = table;
  return o;
}

}  // namespace

TEST(PayTogether, SharingAnAmount) {
  struct Case {
    QList<double> totals;
    double amount;
    QList<double> shares;
  };
  // Each share is rounded to the penny and the last order takes what is left, so the shares add up
  // to the amount: 0.10 over three is 0.03, 0.03 and 0.04. Totals of zero split evenly instead of
  // dividing by zero. A negative amount or one below half a penny still gives one zero per order.
  const Case cases[] = {
      {{10, 20}, 1.00, {0.33, 0.67}},
      {{0, 0, 0}, 0.10, {0.03, 0.03, 0.04}},
      {{10, 20}, -1.00, {0, 0}},
      {{10, 20}, 0.004, {0, 0}},
      {{}, 5, {}},
  };
  for (const Case& c : cases) {
    QList<Order> orders;
    for (double t : c.totals) orders << order(QStringLiteral("A-1"), t);
    const QList<double> shares = pay_together::shareOver(orders, c.amount);
    ASSERT_EQ(shares.size(), c.shares.size());
    for (int i = 0; i < shares.size(); ++i) EXPECT_NEAR(shares[i], c.shares[i], 1e-9) << c.amount;
  }
}

TEST(PayTogether, TitleLinesAndTheCombinedOrder) {
  // Rounded one by one, these totals would be 12.35 and 7.66, or 20.01 together; as hundredths
  // they are 1234.5 + 765.5 = 2000.
  Order a = order(QStringLiteral("SHOP-41"), 12.345, QStringLiteral("7B"));
  Order b = order(QStringLiteral("SHOP-42"), 7.655, QStringLiteral("7C"), QStringLiteral("unpaid"));
  OrderItem item;
  item.name = QStringLiteral("Soup");
  item.quantity = 2;
  item.subtotal = 9;
  item.seat = 2;
  item.optionLabels = {QStringLiteral("+ Bread"), QStringLiteral("Large"), QStringLiteral("✎ hot")};
  item.pricedOptions = {{QStringLiteral("+ Bread"), 0.5}, {QStringLiteral("Large"), 0}, {QStringLiteral("✎ hot"), 0}};
  a.items = {item};
  EXPECT_EQ(pay_together::billTitleOf({a}), QStringLiteral("Order #41"));
  EXPECT_EQ(pay_together::billTitleOf({a, b}), QStringLiteral("Orders #41 + #42"));
  const QList<BillLine> lines = pay_together::billLinesOf({a, b});
  // The second order has no items, so it adds no line.
  ASSERT_EQ(lines.size(), 1);
  // Labels starting with "+" or ✎ also become notes, while a plain choice such as "Large" does
  // not.
  EXPECT_EQ(lines[0].notes, (QStringList{QStringLiteral("+ Bread"), QStringLiteral("✎ hot")}));
  EXPECT_EQ(lines[0].options.first(), QStringLiteral("+ Bread +£0.50"));
  EXPECT_EQ(lines[0].seat, 2);
  const Order one = pay_together::billOrderOf({a});
  EXPECT_EQ(one.tableNumber, QStringLiteral("7B"));  // one order is itself
  const Order both = pay_together::billOrderOf({a, b});
  // 7B and 7C differ only in the letter, which the combined order drops.
  EXPECT_EQ(both.tableNumber, QStringLiteral("7"));
  EXPECT_DOUBLE_EQ(both.total, 20.00);  // summed as hundredths, rounded once
  // One unpaid order is enough to make the combined order unpaid.
  EXPECT_EQ(both.paymentStatus, QStringLiteral("unpaid"));
}

TEST(PayTogether, MoneyBackQuestion) {
  Order cash = order(QStringLiteral("X-12"), 8.5);
  // No payment method is set yet, and that counts as not paid by card.
  const MoneyBackQuestion q = moneyBackQuestion(cash, QStringLiteral("GBP"));
  EXPECT_FALSE(q.byCard);
  EXPECT_EQ(q.title, QStringLiteral("#12 was paid"));
  EXPECT_TRUE(q.text.startsWith(QStringLiteral("Was the £8.50 given back")));
  // The method is matched without regard to case.
  cash.paymentMethod = QStringLiteral("Card_Online");
  EXPECT_TRUE(moneyBackQuestion(cash, QStringLiteral("GBP")).byCard);
}
