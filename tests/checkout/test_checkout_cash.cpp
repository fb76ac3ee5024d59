// Cash at the checkout: change, tips, the drawer, the pending taking under the summary, a summary closed without
// confirming, and what a finished sale leaves behind: the result, one day book row with its keys in order, the
// hub's takings (now, or once the hub is back) and the drawer's sale.

#include "checkout_env.h"
#include "support/await.h"

using namespace tavrin;
using namespace tavrin::test;

namespace {

// A bill with no table and no order ids; a test that needs them sets them on the returned inputs.
// Service is allowed even though eatIn is false by default.
CheckoutInputs counterSale(QList<BillLine> lines, bool eatIn = false) {
  CheckoutInputs in;
  in.lines = std::move(lines);
  in.title = QStringLiteral("Checkout");
  in.eatIn = eatIn;
  in.serviceAllowed = true;
  return in;
}

}  // namespace

TEST_F(CheckoutTest, CashWithChangeFinishesTheSaleOnceAndRecordsItEverywhere) {
  // The hub is connected before the sale here, so its taking can go out at once; the test of an
  // absent hub connects it only after the checkout has closed.
  connectHub();
  addCounterPrinter();
  CheckoutState& s = open(counterSale({billLine(QStringLiteral("Burger"), 45.00)}));
  // While the summary is open the cash is in the pending file.
  QStringList pendingWhileOpen;
  // The pending file has to be read from inside this hook, while the sheet is up. Once the
  // checkout has closed, the row's write may already have removed the taking.
  asker.onShow = [this, &pendingWhileOpen](const QString& kind, QObject*) {
    if (kind == QLatin1String("summary")) pendingWhileOpen = pendingIds();
  };
  // Typed 50 against a bill of 45.00, so the change is 50 - 45 = 5. With an amount already typed,
  // the cash key needs no answer queued for the cash question.
  for (const char* k : {"5", "0"}) s.press(QString::fromLatin1(k));
  s.cashKey();
  const std::optional<CheckoutResult> r = closedWith();
  ASSERT_TRUE(r);
  EXPECT_EQ(r->method, QStringLiteral("cash"));
  EXPECT_DOUBLE_EQ(r->cashTaken, 50);
  EXPECT_DOUBLE_EQ(r->change, 5);
  EXPECT_FALSE(r->partial);
  EXPECT_TRUE(r->printReceipt);  // "Confirm · print receipt"
  EXPECT_TRUE(r->saleRef.startsWith(QStringLiteral("sale-till-")));
  // ASSERT rather than EXPECT, because the next line indexes the list and must not run on an empty
  // one.
  ASSERT_EQ(r->papers.size(), 1);
  EXPECT_EQ(r->papers[0].kind, QStringLiteral("whole"));
  ASSERT_EQ(pendingWhileOpen.size(), 1);
  // Pending takings and hub payments both build their ids on the sale's reference but end
  // differently: "-cash1" here, "-0" in the hub's takings below.
  EXPECT_EQ(pendingWhileOpen[0], r->saleRef + QStringLiteral("-cash1"));
  EXPECT_TRUE(logged(QStringLiteral("Took £50.00 cash for a £45.00 bill — £5.00 change")));

  // One row, keys in order; the pending taking goes once the row is on disk.
  ASSERT_TRUE(waitUntil([this] { return pendingIds().isEmpty(); }));
  // Read without a wait of its own: an empty pending file already means the row was written.
  const std::vector<Json> rows = sales();
  ASSERT_EQ(rows.size(), 1u);
  QStringList keys;
  // Joined in the order the object holds them, so a missing, extra or moved key fails the
  // comparison. The expected order is not alphabetical, so Json has to keep its keys as they were
  // written.
  for (auto it = rows[0].begin(); it != rows[0].end(); ++it) keys << jr::qs(it.key());
  EXPECT_EQ(keys.join(','), QStringLiteral("ref,at,openedAt,orderNumber,orderType,table,staff,total,service,discount,"
                                            "discountReason,tip,cashTaken,change,payments,items"));
  // The payment is what the sale cost, 50 - 5 = 45, while cashTaken keeps the 50 handed over. The
  // comparison is on text, so the amount must be stored as 45.0 and not 45.
  EXPECT_EQ(rows[0]["payments"].dump(), R"([{"method":"cash","amount":45.0}])");
  EXPECT_EQ(rows[0]["cashTaken"], 50.0);
  // The key list above includes table, so a sale without one writes the key with null instead of
  // dropping it.
  EXPECT_TRUE(rows[0]["table"].is_null());
  // The hub's takings, the drawer's sale and the drawer's pulse.
  ASSERT_TRUE(waitUntil([this] { return taken().size() == 1; }));
  EXPECT_EQ(jr::textOr(taken()[0], {"id"}), r->saleRef + QStringLiteral("-0"));
  EXPECT_EQ(taken()[0]["amount"], 45.0);
  // Change first, then the cash handed over.
  EXPECT_EQ(drawer.sales, (QList<QPair<double, double>>{{5, 50}}));
  ASSERT_TRUE(waitUntil([this] { return !counter.connections().isEmpty(); }));
  EXPECT_TRUE(counter.connections().first().contains(StationPrinters::kDrawerPulse));
  // A second finish does nothing.
  s.core().finisher->finish();
  EXPECT_EQ(sales().size(), 1u);
}

// The key is pressed twice on the same checkout: first with no answer queued, which counts as
// cancelling, then with 20. The second press shows that a cancelled question leaves the checkout
// usable.
TEST_F(CheckoutTest, CashPresetWithNothingTypedAsksWhatWasHandedOver) {
  CheckoutInputs in = counterSale({billLine(QStringLiteral("Soup"), 12.30)});
  CheckoutState& s = open(in);
  s.cashKey();  // cancelled: nothing changes
  // The question is put asynchronously, so the test waits for it before checking that the bill is
  // untouched; checked sooner, cashTaken would be 0 in any case.
  ASSERT_TRUE(waitUntil([this] { return asker.count(QStringLiteral("cash")) == 1; }));
  EXPECT_EQ(s.core().bill.s.cashTaken, 0);
  const Question* q = asker.last(QStringLiteral("cash"));
  EXPECT_EQ(q->data.value("title").toString(), QStringLiteral("Cash · £12.30"));
  QStringList labels;
  for (const QVariant& v : q->data.value("quick").toList()) labels << v.toMap().value("label").toString();
  // The exact bill comes first, then rounder amounts that cover it: for 12.30 that starts at 15,
  // and 10 is not offered.
  EXPECT_EQ(labels, (QStringList{"Exact £12.30", "£15.00", "£20.00", "£50.00"}));

  // Answered as text here and as a number in other tests, such as 14.50 below; the cash question
  // has to take both.
  asker.answers[QStringLiteral("cash")].push_back(QVariant(QStringLiteral("20")));
  s.cashKey();
  const std::optional<CheckoutResult> r = closedWith();
  ASSERT_TRUE(r);
  // 20 - 12.30 = 7.70. Neither 12.30 nor 7.70 is exact in binary, hence the tolerance.
  EXPECT_NEAR(r->change, 7.70, 1e-9);
}

// The figures run through the whole test: 42.50 - 30 leaves 12.50, and with the 2.00 tip the
// second payment is 14.50. Undoing that payment must bring back the state after the first one, not
// an empty bill.
TEST_F(CheckoutTest, CashBelowTheBillIsAPartPaymentAndTheSummaryUndoesCash) {
  CheckoutState& s = open(counterSale({billLine(QStringLiteral("Pie"), 42.50)}));
  s.press(QStringLiteral("3"));
  s.press(QStringLiteral("0"));
  // Queued before the key is pressed, because the summary takes its answer when it shows.
  asker.summaries = {QStringLiteral("confirm")};
  s.cashKey();
  ASSERT_TRUE(waitUntil([&s] { return s.core().bill.s.legs.size() == 1; }));
  EXPECT_DOUBLE_EQ(s.core().bill.s.cashTaken, 30);
  EXPECT_EQ(s.core().bill.s.papers.last().label, QStringLiteral("Part payment"));
  // Wait for the summary to go before looking at closed(): while it is still up, the checkout
  // would be open whatever the confirmation led to.
  ASSERT_TRUE(waitUntil([this] { return asker.hidden.contains(QStringLiteral("summary")); }));
  EXPECT_FALSE(s.closed());
  EXPECT_NEAR(s.core().bill.remainingBalance(), 12.50, 1e-9);

  // The rest in exact cash with a 2.00 tip waiting; the summary is closed without confirming: it all comes back.
  s.core().bill.s.tip = 2.00;
  asker.summaries = {QStringLiteral("back")};
  // Without this the next wait would be met at once by the first summary, and the checks would run
  // before the second one had been undone.
  asker.hidden.clear();
  asker.answers[QStringLiteral("cash")].push_back(QVariant(14.50));
  s.cashKey();
  ASSERT_TRUE(waitUntil([this] { return asker.hidden.contains(QStringLiteral("summary")); }));
  ASSERT_TRUE(waitUntil([this] { return pendingIds().isEmpty(); }));
  const auto& st = s.core().bill.s;
  // Back to the state after the part payment: its one leg, its 30 and its paper stay, and the tip
  // is waiting again instead of counted as taken.
  EXPECT_EQ(st.legs.size(), 1);
  EXPECT_DOUBLE_EQ(st.cashTaken, 30);
  EXPECT_DOUBLE_EQ(st.tip, 2.00);
  EXPECT_DOUBLE_EQ(st.tipTaken, 0);
  EXPECT_EQ(st.papers.size(), 1);
  // The line gives the 12.50 of the bill, not the 14.50 handed over: the tip is left out of it.
  EXPECT_TRUE(logged(QStringLiteral("Cash summary closed without confirming — £12.50 not taken")));
  EXPECT_FALSE(s.closed());
  EXPECT_TRUE(sales().empty());
}

TEST_F(CheckoutTest, ATipOnTheBill) {
  CheckoutState& s = open(counterSale({billLine(QStringLiteral("Lunch"), 23.40)}, true));
  asker.answers[QStringLiteral("tip")].push_back(QVariant(2.93));
  s.tipKey();
  ASSERT_TRUE(waitUntil([&s] { return s.core().bill.s.tip > 0; }));
  const Question* q = asker.last(QStringLiteral("tip"));
  EXPECT_EQ(q->data.value("title").toString(), QStringLiteral("Tip on £23.40"));
  EXPECT_EQ(q->data.value("choices").toList().size(), 6);
  // 23.40 + 2.93 = 26.33, the sum paid in cash below.
  EXPECT_EQ(said.last(), QStringLiteral("Tip £2.93 — to take £26.33"));
  EXPECT_EQ(s.view().box.label, QStringLiteral("INCL. £2.93 TIP"));
  // Exact cash with the tip: the tip goes with the cash payment to the hub.
  connectHub();
  asker.answers[QStringLiteral("cash")].push_back(QVariant(26.33));
  s.cashKey();
  const std::optional<CheckoutResult> r = closedWith();
  ASSERT_TRUE(r);
  EXPECT_NEAR(r->tip, 2.93, 1e-9);
  ASSERT_TRUE(waitUntil([this] { return taken().size() == 1; }));
  // The tip is inside the amount, not on top of it: 26.33 already holds the 2.93 that the tip
  // field repeats.
  EXPECT_NEAR(taken()[0]["amount"].get<double>(), 26.33, 1e-9);
  EXPECT_NEAR(taken()[0]["tip"].get<double>(), 2.93, 1e-9);
  // Nothing owed: no tip to add.
  CheckoutState& none = open(counterSale({billLine(QStringLiteral("Free"), 0)}));
  none.tipKey();
  ASSERT_TRUE(waitUntil([this] { return said.last() == QStringLiteral("Nothing owed to add a tip to"); }));
}

TEST_F(CheckoutTest, ASaleFinishedWhileTheHubIsAwayReachesItWhenItIsBack) {
  CheckoutState& s = open(counterSale({billLine(QStringLiteral("Tea"), 3.00)}));
  asker.answers[QStringLiteral("cash")].push_back(QVariant(3.00));
  s.cashKey();
  const std::optional<CheckoutResult> r = closedWith();
  ASSERT_TRUE(r);
  ASSERT_TRUE(waitUntil([this] { return sales().size() == 1; }));
  // With no hub to send to, the checkout has still closed and its row is written; the taking waits
  // in the queue.
  EXPECT_EQ(hubTakings().waiting(), 1);
  connectHub();
  ASSERT_TRUE(waitUntil([this] { return taken().size() == 1; }));
  // The id has the same form as that of a taking sent at once, so a late delivery does not change
  // which payment it is.
  EXPECT_EQ(jr::textOr(taken()[0], {"id"}), r->saleRef + QStringLiteral("-0"));
  EXPECT_EQ(hubTakings().waiting(), 0);
}

TEST_F(CheckoutTest, ADayBookThatCannotBeWrittenIsTriedAgain) {
  // With its table renamed, SQLite refuses the insert, which stands in for a failing disk. It has
  // to happen before the sale so that the first write fails.
  store().db().exec("ALTER TABLE sales RENAME TO sales_away");
  CheckoutState& s = open(counterSale({billLine(QStringLiteral("Tea"), 3.00)}));
  asker.answers[QStringLiteral("cash")].push_back(QVariant(3.00));
  s.cashKey();
  // The failed write does not hold up the checkout: it closes with its result while the row is
  // still owed.
  ASSERT_TRUE(closedWith());
  ASSERT_TRUE(waitUntil([this] { return logged(QStringLiteral("The sale could not be written to the day book — trying again")); }));
  EXPECT_EQ(pendingIds().size(), 1);  // the cash stays in flight until its sale is written
  // From here the test only waits. The till's own retry must find the table again and write the
  // row once.
  store().db().exec("ALTER TABLE sales_away RENAME TO sales");
  ASSERT_TRUE(waitUntil([this] { return sales().size() == 1; }));
  ASSERT_TRUE(waitUntil([this] { return pendingIds().isEmpty(); }));
}

TEST_F(CheckoutTest, TheResultOfAClosedCheckoutReadsTheSameForEveryCaller) {
  CheckoutState& s = open(counterSale({billLine(QStringLiteral("Tea"), 3.00)}));
  asker.answers[QStringLiteral("cash")].push_back(QVariant(3.00));
  s.cashKey();
  ASSERT_TRUE(closedWith());
  for (int reader = 0; reader < 2; ++reader) {
    // Reading must not use the result up. If the first reader moved it out, the second would get
    // an empty saleRef and fail the prefix check.
    const std::optional<CheckoutResult> r = test::await(s.result());
    ASSERT_TRUE(r) << reader;
    EXPECT_EQ(r->method, QStringLiteral("cash")) << reader;
    EXPECT_TRUE(r->saleRef.startsWith(QStringLiteral("sale-"))) << reader;
  }
  ASSERT_TRUE(s.resultIfClosed());
  EXPECT_TRUE(s.resultIfClosed()->saleRef.startsWith(QStringLiteral("sale-")));
}

TEST_F(CheckoutTest, EverySaleHasAReferenceOfItsOwn) {
  CheckoutInputs in = counterSale({billLine(QStringLiteral("Tea"), 3.00)});
  // The spaces are deliberate: the reference must carry the trimmed id. A sale without order ids
  // gets "sale-till-" instead, as in the first test.
  in.orderIds = {QStringLiteral(" pos-1-abc ")};
  QStringList refs;
  for (int i = 0; i < 2; ++i) {
    CheckoutState& s = open(in);
    asker.answers[QStringLiteral("cash")].push_back(QVariant(3.00));
    s.cashKey();
    const std::optional<CheckoutResult> r = closedWith();
    ASSERT_TRUE(r);
    refs << r->saleRef;
    // Moves the test's clock between two sales of the same order, so the references can differ
    // though the inputs are identical.
    clock.advance(1);
  }
  EXPECT_TRUE(refs[0].startsWith(QStringLiteral("sale-pos-1-abc-")));
  EXPECT_NE(refs[0], refs[1]);
  ASSERT_TRUE(waitUntil([this] { return sales().size() == 2; }));
}

TEST_F(CheckoutTest, GoingBackBeforeAnyMoneyAnswersNothingAndAfterItLeavesTheBillOpen) {
  CheckoutState& s = open(counterSale({billLine(QStringLiteral("Tea"), 10.00)}));
  EXPECT_TRUE(s.back());
  ASSERT_TRUE(waitUntil([&s] { return s.closed(); }));
  // Closed without a value: this is how a caller tells a checkout that was left from one that took
  // money.
  EXPECT_FALSE(s.resultIfClosed().has_value());

  CheckoutState& part = open(counterSale({billLine(QStringLiteral("Tea"), 10.00)}, true));
  part.setTableText(QStringLiteral(" 12 "));
  part.press(QStringLiteral("4"));
  // charge() asks how the money is paid, unlike cashKey(), so the tender question needs an answer.
  asker.answers[QStringLiteral("tender")].push_back(QVariant(QStringLiteral("cash")));
  part.charge();
  ASSERT_TRUE(waitUntil([&part] { return part.core().bill.s.legs.size() == 1; }));
  ASSERT_TRUE(waitUntil([this] { return asker.hidden.contains(QStringLiteral("summary")); }));
  // back() answers false once money is in, yet the checkout still closes, with a partial result
  // that tells the caller 4 of the 10 was paid.
  EXPECT_FALSE(part.back());
  const std::optional<CheckoutResult> r = closedWith();
  ASSERT_TRUE(r);
  EXPECT_TRUE(r->partial);
  EXPECT_DOUBLE_EQ(r->partAmount, 4);
  EXPECT_EQ(r->tableNumber, QStringLiteral("12"));
  EXPECT_TRUE(r->papers.isEmpty());
}

// What the opener keeps with a sale (the order a counter sale becomes) is written in the same write as the sale's
// day book row, before the result is handed back; when the day book cannot be written at once the result says the
// rows are not kept, and the sale's later write brings the sale alone (the opener keeps its rows itself).
TEST_F(CheckoutTest, RowsKeptWithASaleGoInTheSalesOwnWrite) {
  struct Case {
    const char* name;
    bool writable;
  };
  // Both cases write to the same store, so the day book's expected size grows with each sale and
  // cannot be a fixed 1.
  int sold = 0;
  for (const Case c : {Case{"the day book takes it", true}, Case{"the day book is failing", false}}) {
    SCOPED_TRACE(c.name);
    if (!c.writable) store().db().exec("ALTER TABLE sales RENAME TO sales_away");
    CheckoutInputs in = counterSale({billLine(QStringLiteral("Tea"), 3.00)});
    int asked = 0;
    // The hook gets the finished result, so its row can carry the sale's reference. The counter
    // shows it is asked once, also when the write fails and is tried again later.
    in.rowsWithSale = [&asked](const CheckoutResult& r) {
      ++asked;
      return std::vector<checkout::RowWithSale>{checkout::RowWithSale{
          QStringLiteral("order"), QStringLiteral("pos-") + r.saleRef, Json{{"saleRef", jr::ss(r.saleRef)}}}};
    };
    CheckoutState& s = open(in);
    asker.answers[QStringLiteral("cash")].push_back(QVariant(3.00));
    s.cashKey();
    const std::optional<CheckoutResult> r = closedWith();
    ASSERT_TRUE(r);
    ++sold;
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(r->rowsKept, c.writable);
    // Counts by sale reference, so the row left by the first case is not mistaken for one of the
    // second.
    const auto rowsOfTheSale = [&] {
      int n = 0;
      for (const Json& row : store().pending(QStringLiteral("order")))
        if (jr::textOr(row, {"saleRef"}) == r->saleRef) ++n;
      return n;
    };
    // Checked without waiting on purpose: the row must already be in the store when the result is
    // handed back.
    EXPECT_EQ(rowsOfTheSale(), c.writable ? 1 : 0);
    if (!c.writable) {
      store().db().exec("ALTER TABLE sales_away RENAME TO sales");
      // The retried write has to land first. Only then does finding no order row show that the
      // sale came alone.
      ASSERT_TRUE(waitUntil([&] { return int(sales().size()) == sold; }));
      EXPECT_EQ(rowsOfTheSale(), 0) << "a later write of the sale brought its rows back";
    }
  }
}
