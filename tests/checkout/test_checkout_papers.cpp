// The sale summary after each payment (its three faces, the countdown of an approved card, keeping the change as a
// tip), the receipt and the bill on paper (marked printed only when a printer took them), the e-mail answer, and
// what the bill panel and the cards show.

#include "checkout_env.h"

#include "checkout/checkout_dialogs.h"

using namespace tavrin;
using namespace tavrin::test;

namespace {

// Adds three helpers to the shared fixture: one builds a bill, one finds the summary shown last,
// and one turns a receipt into plain strings that can be searched.
class PapersTest : public CheckoutTest {
 protected:
  CheckoutInputs bill(QList<BillLine> lines, bool eatIn = false) {
    CheckoutInputs in;
    in.lines = std::move(lines);
    in.title = QStringLiteral("Checkout");
    in.currency = QStringLiteral("GBP");
    in.eatIn = eatIn;
    return in;
  }
  // Null until a summary has been shown, so callers wait for it before using it. It may also be
  // one from an earlier payment that is already answered.
  checkout::SaleSummary* lastSummary() {
    return asker.summaryObjects.isEmpty() ? nullptr : qobject_cast<checkout::SaleSummary*>(asker.summaryObjects.last().data());
  }
  // A line with two columns becomes "left | right", such as "Ann | EAT IN". A line with no right
  // side stays as it is.
  static QStringList texts(const Receipt& r) {
    QStringList out;
    for (const ReceiptLine& l : r.lines()) out << (l.right ? l.text + QStringLiteral(" | ") + *l.right : l.text);
    return out;
  }
};

}  // namespace

TEST_F(PapersTest, TheSummaryOfCashAndItsButtons) {
  // For each button: what the summary then answers, and whether the result asks for a receipt. An
  // answer of false means the checkout is not closed.
  struct Case {
    QString action;
    bool answer;
    bool receipt;
  };
  const Case cases[] = {{QStringLiteral("back"), false, false},
                        {QStringLiteral("close"), true, false},
                        {QStringLiteral("confirm"), true, true}};
  for (const Case& c : cases) {
    // "wait" leaves the summary open, so the test can press its buttons itself.
    asker.summaries = {QStringLiteral("wait")};
    CheckoutState& s = open(bill({billLine(QStringLiteral("Tea"), 10.00)}));
    // Queued before the key is pressed, because the key brings up the question this answers.
    asker.answers[QStringLiteral("cash")].push_back(QVariant(10.00));
    s.cashKey();
    // In the second and third rounds the summary of the round before may still be the last one, so
    // one that is already done does not count.
    ASSERT_TRUE(waitUntil([this] { return lastSummary() && !lastSummary()->done(); }));
    checkout::SaleSummary* sum = lastSummary();
    EXPECT_EQ(sum->headline(), QStringLiteral("Payment taken"));
    EXPECT_EQ(sum->line(), QStringLiteral("£10.00 paid in full."));
    EXPECT_TRUE(sum->closingText().isEmpty());
    EXPECT_TRUE(sum->backOffered());
    EXPECT_EQ(sum->mainText(), QStringLiteral("Confirm · print receipt"));
    if (c.action == QLatin1String("back")) sum->back();
    if (c.action == QLatin1String("close")) sum->closeSummary();
    if (c.action == QLatin1String("confirm")) sum->confirm();
    EXPECT_EQ(sum->answer(), c.answer);
    if (c.answer) {
      const std::optional<CheckoutResult> r = closedWith();
      ASSERT_TRUE(r);
      EXPECT_EQ(r->printReceipt, c.receipt);
    } else {
      // Going back undoes the payment: the checkout stays open and its list of payments is empty
      // again.
      ASSERT_TRUE(waitUntil([this] { return asker.hidden.contains(QStringLiteral("summary")); }));
      EXPECT_FALSE(s.closed());
      EXPECT_TRUE(s.core().bill.s.legs.isEmpty());
    }
    // Without this, a "summary" entry left from one round would end the next round's wait at once.
    asker.hidden.clear();
  }
}

TEST_F(PapersTest, AnApprovedCardClosesByItselfAndAPrintStartsTheCountdownAgain) {
  device.f.terminalId = QStringLiteral("T1");
  addCounterPrinter();
  // One counted second lasts 30 ms here, so a countdown from 10 takes about 300 ms.
  timings.summarySecondMs = 30;
  asker.summaries = {QStringLiteral("wait")};
  checkout::CheckoutServices sv = services();
  sv.terminalTimings.pollEveryMs = 5;
  CheckoutInputs in = bill({billLine(QStringLiteral("Tea"), 8.00)});
  in.presetTender = QStringLiteral("card");
  state = std::make_unique<CheckoutState>(in, sv);
  state->shown();
  // Waits until the count has dropped below 10. Only then does the 10 seen after the print prove a
  // restart and not a count that never began.
  ASSERT_TRUE(waitUntil([this] { return lastSummary() && lastSummary()->countdown() < 10; }));
  checkout::SaleSummary* sum = lastSummary();
  EXPECT_EQ(sum->headline(), QStringLiteral("Card payment approved"));
  EXPECT_EQ(sum->line(), QStringLiteral("£8.00 paid in full. The sale closes by itself."));
  EXPECT_EQ(sum->mainText(), QStringLiteral("New order"));
  EXPECT_FALSE(sum->backOffered());
  sum->printReceipt();
  // The countdown is held while the receipt prints, so the sale cannot close in the middle of it,
  // and the closing text goes away for that time.
  EXPECT_TRUE(sum->held());
  EXPECT_TRUE(sum->closingText().isEmpty());
  ASSERT_TRUE(waitUntil([sum] { return !sum->held(); }));
  EXPECT_EQ(sum->countdown(), 10);  // from 10 again after the print
  // No button is pressed: the sale closes when the countdown runs out.
  const std::optional<CheckoutResult> r = closedWith();
  ASSERT_TRUE(r);
  // The result asks for no receipt because one was already printed from the summary. The paper
  // carries the printed mark, and the printer got a single job.
  EXPECT_FALSE(r->printReceipt);
  EXPECT_TRUE(r->papers[0].printed);
  ASSERT_EQ(counter.jobs().size(), 1);
}

TEST_F(PapersTest, APartPaymentsSummaryAndTheChangeKeptAsATip) {
  CheckoutState& s = open(bill({billLine(QStringLiteral("Tea"), 20.00)}));
  // 5.00 on the pad against a bill of 20.00 makes this a part payment and leaves 15.00 to pay.
  s.press(QStringLiteral("5"));
  asker.summaries = {QStringLiteral("wait")};
  asker.answers[QStringLiteral("tender")].push_back(QVariant(QStringLiteral("cash")));
  s.charge();
  ASSERT_TRUE(waitUntil([this] { return lastSummary() != nullptr; }));
  checkout::SaleSummary* part = lastSummary();
  EXPECT_EQ(part->headline(), QStringLiteral("Part payment taken"));
  EXPECT_EQ(part->line(), QStringLiteral("£15.00 still to pay on this bill."));
  EXPECT_EQ(part->mainText(), QStringLiteral("Take the rest"));
  EXPECT_FALSE(part->backOffered());
  part->closeSummary();
  // Closing answers true after a full payment but false here, as the rest of the bill is still to
  // be taken.
  EXPECT_FALSE(part->answer());

  // The rest with 22.50 handed over: the 7.50 change is left as a tip.
  asker.summaries = {QStringLiteral("keep")};
  for (const char* k : {"2", "2", ".", "5"}) s.press(QString::fromLatin1(k));
  s.cashKey();
  const std::optional<CheckoutResult> r = closedWith();
  ASSERT_TRUE(r);
  EXPECT_DOUBLE_EQ(r->tip, 7.50);
  // The 7.50 moves from change to tip. It must not stand in both, or it would be counted twice.
  EXPECT_DOUBLE_EQ(r->change, 0);
  EXPECT_TRUE(logged(QStringLiteral("Customer left the £7.50 change as a tip")));
}

TEST_F(PapersTest, AReceiptIsMarkedPrintedOnlyWhenAPrinterTookIt) {
  // Connected first, so that the message about a printed receipt can be seen arriving at the hub.
  connectHub();
  CheckoutState& s = open(bill({billLine(QStringLiteral("Tea"), 5.00)}));
  asker.summaries = {QStringLiteral("wait")};
  asker.answers[QStringLiteral("cash")].push_back(QVariant(5.00));
  s.cashKey();
  ASSERT_TRUE(waitUntil([this] { return lastSummary() != nullptr; }));
  checkout::SaleSummary* sum = lastSummary();
  sum->printReceipt();  // no printer anywhere: nothing took it
  // This only says that the attempt has ended, not that it worked, so the printed mark is checked
  // separately.
  ASSERT_TRUE(waitUntil([&s] { return !s.core().printingBill; }));
  EXPECT_FALSE(s.core().bill.s.papers[0].printed);
  EXPECT_TRUE(said.last().startsWith(QStringLiteral("The receipt did not print")));
  addCounterPrinter();
  // The same summary can print again after a failed attempt.
  sum->printReceipt();
  ASSERT_TRUE(waitUntil([&s] { return s.core().bill.s.papers[0].printed; }));
  // Exactly one message after two attempts: the failed one told the hub nothing.
  ASSERT_TRUE(waitUntil([this] { return hubFrames(QStringLiteral("receiptPrinted")).size() == 1; }));
  EXPECT_EQ(jr::textOr(hubFrames(QStringLiteral("receiptPrinted"))[0], {"saleRef"}), s.core().saleRef());
  // The e-mail answer says what happens: nothing is sent.
  asker.answers[QStringLiteral("email")].push_back(QVariant(QStringLiteral(" guest@example.org ")));
  sum->email();
  // The spaces typed around the address are gone in the message.
  ASSERT_TRUE(waitUntil([this] { return said.last().contains(QStringLiteral("nothing was sent to guest@example.org")); }));
  // Neither printing nor the e-mail question closed the summary, so it still takes an answer.
  sum->confirm();
  ASSERT_TRUE(closedWith());
}

TEST_F(PapersTest, WhatTheReceiptAndTheBillSay) {
  BillLine soup = billLine(QStringLiteral("Soup"), 9.00, 2);
  // The two options differ only by a leading space and count as one, so "Large" is printed once.
  soup.options = {QStringLiteral("Large"), QStringLiteral(" Large")};
  soup.notes = {QStringLiteral("✎ hot")};
  CheckoutInputs in = bill({soup}, true);
  in.tableNumber = QStringLiteral("Counter");
  // The built-in layout shortens this to "Receipt no. 41", while the shop's own design further
  // down prints it whole.
  in.orderNumber = QStringLiteral("SHOP-2024-41");
  in.servedBy = QStringLiteral("Ann");
  CheckoutState& s = open(in);
  const QStringList billText = texts(s.core().papers->billReceipt());
  EXPECT_TRUE(billText.contains(QStringLiteral("Bill")));
  EXPECT_TRUE(billText.contains(QStringLiteral("Receipt no. 41")));
  EXPECT_TRUE(billText.contains(QStringLiteral("Ann | EAT IN")));
  EXPECT_EQ(billText.filter(QStringLiteral("Large")).size(), 1);
  EXPECT_EQ(billText.filter(QStringLiteral("hot")).size(), 1);
  EXPECT_TRUE(billText.contains(QStringLiteral("Pay at the counter")));
  // A guest's share prints one line with its label and amount.
  s.core().bill.s.legs = {checkout::Leg{4.50, QStringLiteral("cash")}};
  // The payment is put straight into the state without running a sale. This notes its paper, the
  // first one, which receipt(0) then prints: the label stands in for the dishes, so "Soup" does
  // not appear.
  s.core().bill.noteLeg(QStringLiteral("share"), QStringLiteral("cash"), 4.50, 0, QStringLiteral("Person 1 share"));
  const QStringList share = texts(s.core().papers->receipt(0));
  EXPECT_TRUE(share.contains(QStringLiteral("Receipt")));
  EXPECT_TRUE(share.contains(QStringLiteral("Person 1 share")));
  EXPECT_EQ(share.filter(QStringLiteral("Soup")).size(), 0);
  // With the shop's "customer" design the table prints as it was typed.
  templates->apply(Json{{"customer", Json::array({Json{{"type", "text"}, {"value", "{{type}} / {{orderNumber}}"}}})}});
  const QStringList designed = texts(s.core().papers->billReceipt());
  EXPECT_TRUE(designed.contains(QStringLiteral("TABLE Counter / SHOP-2024-41")));
}

TEST_F(PapersTest, TheBillPanelAndTheCards) {
  BillLine chips = billLine(QStringLiteral("Chips"), 3.00);
  chips.notes = {QStringLiteral("+ cheese")};
  CheckoutInputs in = bill({chips, billLine(QStringLiteral("Cola"), 2.00)});
  // The dishes come to 5.00 and 1.00 was paid earlier, so 4.00 is due. The figures below rest on
  // this.
  in.paidBefore = 1.00;
  in.earlierPayments = {checkout::EarlierPayment{1.00, QDateTime(QDate(2026, 1, 15), QTime(11, 30)), QStringLiteral("card_online")}};
  // With no branch name, the venue falls back to the till's name.
  device.f.branchName.clear();
  CheckoutState& s = open(in);
  checkout::CheckoutView v = s.view();
  EXPECT_EQ(v.venue, QStringLiteral("Till 1"));
  EXPECT_EQ(v.orderLabel, QStringLiteral("Take Out"));
  EXPECT_EQ(v.subtotalLabel, QStringLiteral("Menu Subtotal"));
  EXPECT_TRUE(v.paidSoFar);
  EXPECT_EQ(v.taken[0].label, QStringLiteral("Card 11:30 :"));
  // The earlier payment is listed but marked as not taken in this checkout.
  EXPECT_FALSE(v.received[0].here);
  EXPECT_EQ(v.extras.size(), 1);
  // A comma is read as the decimal point. The grand total becomes 5.00 + 2.50 = 7.50, and the 1.00
  // already paid is not taken off it.
  s.setExtra(0, QStringLiteral("2,50"));
  v = s.view();
  EXPECT_TRUE(v.extrasOn);
  EXPECT_EQ(v.extrasText, QStringLiteral("£2.50"));
  EXPECT_EQ(v.grandText, QStringLiteral("£7.50"));
  // Empty text removes the extra. If it stayed, the change below would be 3.50 and not 6.00.
  s.setExtra(0, QString());
  EXPECT_FALSE(s.view().extrasOn);
  // Tendered and change follow the pad.
  for (const char* k : {"1", "0"}) s.press(QString::fromLatin1(k));
  v = s.view();
  QStringList rows;
  // Label and value are joined with nothing between them, so one search checks that they stand in
  // the same row.
  for (const checkout::ViewRow& r : v.panelRows) rows << r.label + r.value;
  EXPECT_TRUE(rows.contains(QStringLiteral("Tendered :£10.00")));
  // 10.00 tendered less the 4.00 still due, not less the full 5.00.
  EXPECT_TRUE(rows.contains(QStringLiteral("Change :£6.00")));
  EXPECT_FALSE(rows.join(',').contains(QStringLiteral("VAT")));
  EXPECT_EQ(v.box.label, QStringLiteral("CHANGE"));
  EXPECT_EQ(v.box.text, QStringLiteral("£6.00"));
  // The number pad's hidden way to the log screen.
  int wanted = 0;
  QObject::connect(&s, &CheckoutState::logScreenWanted, [&wanted] { ++wanted; });
  // The pad still holds "10", and the digits that follow would be added to it.
  s.press(QStringLiteral("C"));
  for (const char* k : {"8", "2", "9", "3"}) s.press(QString::fromLatin1(k));
  s.longBack();
  EXPECT_EQ(wanted, 1);
  EXPECT_TRUE(s.pad().isEmpty());
  // One digit more and the signal is not sent again: the whole pad must match, not just its start.
  // The long press clears the pad either way.
  for (const char* k : {"8", "2", "9", "3", "1"}) s.press(QString::fromLatin1(k));
  s.longBack();
  EXPECT_EQ(wanted, 1);
  EXPECT_TRUE(s.pad().isEmpty());
}
