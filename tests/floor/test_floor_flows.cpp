// The floor plan's, the table bill's and the close screen's flows against a real table store over a fake cloud on
// 127.0.0.1 (a real hub where the bill is read from one): opening tables and second parties, merging, paying in
// full and in part through a scripted checkout, what a restart finds after the checkout answered, a bill changed
// elsewhere stopping the payment, closing still owing and voiding a payment on the close screen.

#include "floor_flow.h"

#include <gtest/gtest.h>

using namespace tavrin;
using namespace tavrin::test;
using namespace tavrin::floorplan;


// --- paying ---------------------------------------------------------------------------------------------------------

TEST_F(FloorFlow, ATablePaidInFullLeavesTheFloorAndARestartStillFindsItPaid) {
  startTill();
  cloudTakesTableWrites();
  // The figures are price and quantity, so 30 × 1 and 10 × 1 make the 40 that the scripted cash
  // payment below has to cover in full.
  const TableTab five = seat("5", {{"Steak", 30, 1}, {"Wine", 10, 1}});
  ASSERT_DOUBLE_EQ(five.total, 40);
  pages.pay = [](const checkout::CheckoutInputs&) { return cash(40); };

  auto state = bill(five.id);
  ASSERT_TRUE(state->loaded());
  ASSERT_EQ(state->roundViews().size(), 1);
  EXPECT_TRUE(canTakeOff(state->roundViews()[0])) << "a sent round's lines may come off";
  bool left = false;
  // Connected before closeNow, because the signal comes while the payment is awaited and a later
  // connection would miss it.
  QObject::connect(state.get(), &TableDetailScreenState::leave, [&] { left = true; });
  await(state->closeNow(std::nullopt, 0, 0));

  ASSERT_EQ(pages.checkouts.size(), 1);
  EXPECT_EQ(pages.checkouts[0].tableNumber, std::optional<QString>("5"));
  // The subtotals are summed, not compared one by one, so the check holds however the bill groups
  // its lines: 30 + 10 = 40.
  double lines = 0;
  for (const checkout::BillLine& l : pages.checkouts[0].lines) lines += l.subtotal;
  EXPECT_DOUBLE_EQ(lines, 40);
  EXPECT_TRUE(left) << "the bill goes once the table is paid";
  EXPECT_TRUE(errors.isEmpty()) << errors.join("; ").toStdString();
  EXPECT_FALSE(tabAt("5").has_value()) << "a paid table never shows as owing";
  auto& plan = floor();
  // Two outcomes pass: the plan has no tile for the table, or it has one that is not open. The
  // null test comes first so that a missing tile is never read.
  const TileRow* t = tile(plan, "5");
  EXPECT_TRUE(t == nullptr || !t->look.open);

  // The till stops right after: the close was on its disk before anyone was told. Its pages go with it.
  state.reset();
  floorState.reset();
  restart();
  EXPECT_FALSE(tabAt("5").has_value());
  // A new plan is taken for the restarted till; plan and t belong to the floor let go above and
  // must not be read from here on.
  auto& again = floor();
  const TileRow* after = tile(again, "5");
  EXPECT_TRUE(after == nullptr || !after->look.open);
}

// Two payments on one tab: 12.50 × 2 = 25.00 is owed, 10.00 in part leaves 15.00, and 15.00 in
// cash ends it. The part is looked for on the tab, in the toast, on the tile and in the store's
// bill, since each could be wrong by itself.
TEST_F(FloorFlow, APartPaymentKeepsTheTableOpenWithWhatWasPaidAndTheRestClosesIt) {
  startTill();
  cloudTakesTableWrites();
  const TableTab five = seat("5", {{"Pasta", 12.5, 2}});
  ASSERT_DOUBLE_EQ(five.total, 25);

  pages.pay = [](const checkout::CheckoutInputs&) { return part(10); };
  auto first = bill(five.id);
  await(first->closeNow(std::nullopt, 0, 0));
  ASSERT_TRUE(errors.isEmpty()) << errors.join("; ").toStdString();
  // An assertion that stops the test, as the lines below read through the optional and an empty
  // one must not be dereferenced.
  ASSERT_TRUE(tabAt("5").has_value());
  EXPECT_DOUBLE_EQ(tabAt("5")->paidAmount, 10);
  EXPECT_TRUE(toasts.contains(QString::fromUtf8("Paid £10.00 — Table 5 stays open"))) << toasts.join("; ").toStdString();
  auto& plan = floor();
  const TileRow* t = tile(plan, "5");
  ASSERT_NE(t, nullptr);
  EXPECT_TRUE(t->look.partPaid);
  // The tile shows what is left, 25.00 - 10.00, and not the table's total.
  EXPECT_EQ(t->look.line1, QString::fromUtf8("Due: £15.00"));
  EXPECT_EQ(t->look.line2, QString::fromUtf8("Paid £10.00"));
  // One payment is expected in both readings; a part payment entered twice would make it two even
  // where the paid amount looked right.
  EXPECT_EQ(tabAt("5")->payments.size(), 1) << "the store's tab";
  EXPECT_EQ(await(tables->bill(five.id)).tab.payments.size(), 1) << "the store's bill";

  // The rest, through the close screen of a part-paid table: paid in cash, the table closes.
  pages.closeAnswer = QStringLiteral("cash");
  // Replaces the part payment scripted above before the second bill asks, so this checkout pays
  // exactly the 15.00 still due.
  pages.pay = [](const checkout::CheckoutInputs&) { return cash(15); };
  auto second = bill(five.id);
  await(second->closeNow(std::nullopt, 0, 0));
  // The count spans both closes: the unpaid table went straight to its checkout, and the part-paid
  // one passed through the close screen first.
  EXPECT_EQ(pages.closeScreens.size(), 1);
  ASSERT_EQ(pages.checkouts.size(), 2);
  EXPECT_EQ(pages.checkouts[1].earlierPayments.size(), 1);
  EXPECT_FALSE(tabAt("5").has_value());
}

TEST_F(FloorFlow, ACheckoutLeftWithoutPayingKeepsTheTableAsItWas) {
  startTill();
  cloudTakesTableWrites();
  const TableTab five = seat("5", {{"Soup", 6, 1}});
  auto state = bill(five.id);
  // pages.pay is left unset, which here stands for a checkout that is left with no payment.
  await(state->closeNow(std::nullopt, 0, 0));
  EXPECT_EQ(pages.checkouts.size(), 1);
  ASSERT_TRUE(tabAt("5").has_value());
  EXPECT_DOUBLE_EQ(tabAt("5")->paidAmount, 0);
  // The busy flag has to drop on this path too, although no result came back from the checkout.
  EXPECT_FALSE(state->busy());
}

TEST_F(FloorFlow, AnEmptyTableOnlyClosesAndAnUnsentRoundStopsThePayment) {
  startTill();
  const TableTab seven = await(tables->openTable("7"));
  // The answer is lined up before closeNow puts the question, because the call is awaited to its
  // end.
  asker.answer("confirm", true);
  auto empty = bill(seven.id);
  await(empty->closeNow(std::nullopt, 0, 0));
  EXPECT_TRUE(pages.checkouts.isEmpty());
  EXPECT_FALSE(tabAt("7").has_value());

  // The cloud is away: the round waits to be sent and paying waits for it.
  cloud.respond("POST", "/api/device/tables", ScriptedResponse::make(503));
  cloud.respond("POST", "/api/device/orders", ScriptedResponse::make(503));
  // Opening the table still works with the cloud answering 503; it is the round sent next that
  // stays behind.
  const TableTab eight = await(tables->openTable("8"));
  sendRound(eight, {line(menuItem("m9", "Soup", 6))});
  auto waiting = bill(eight.id);
  await(waiting->closeNow(std::nullopt, 0, 0));
  EXPECT_TRUE(pages.checkouts.isEmpty());
  ASSERT_FALSE(errors.isEmpty());
  EXPECT_TRUE(errors.last().contains("still waiting to send")) << errors.last().toStdString();
}

TEST_F(FloorFlow, ABillChangedOnTheHubMeanwhileStopsThePayment) {
  ASSERT_TRUE(startOnTheHub());
  cloudTakesTableWrites();
  const TableTab five = await(tables->openTable("5"));
  sendRound(five, {line(menuItem("m1", "Steak", 30))});
  // All of this must hold before the bill is loaded. Were the first round still unsent, closeNow
  // could refuse for that reason alone and the test would pass without any change to the bill.
  ASSERT_TRUE(waitUntil([&] {
    return tables->hubIsSource() && !tables->hasUnsentRounds() && tabAt("5") && tabAt("5")->total > 0;
  }));
  // 100 is more than the whole bill, so a checkout opened by mistake would leave a payment or end
  // the tab, and the checks below would show it.
  pages.pay = [](const checkout::CheckoutInputs&) { return cash(100); };

  auto state = bill(five.id);
  ASSERT_TRUE(state->loaded());
  // Another till adds a round while this bill is on screen.
  sendRound(*tabAt("5"), {line(menuItem("m2", "Wine", 2.5))});
  // The bill on screen was loaded at 30.00 and the store now holds 32.50; paying before the store
  // has the new round would not test a changed bill.
  ASSERT_TRUE(waitUntil([&] { return tabAt("5") && tabAt("5")->total > 30; }));
  await(state->closeNow(std::nullopt, 0, 0));

  EXPECT_TRUE(pages.checkouts.isEmpty()) << "no checkout opens on a bill that changed";
  ASSERT_FALSE(errors.isEmpty());
  // Either message is right. The total passes 30 once the store knows of the round, which does not
  // tell whether the hub has it yet when closeNow runs.
  EXPECT_TRUE(errors.last().contains("have not reached the hub yet") || errors.last().contains("changed on the hub"))
      << errors.last().toStdString();
  ASSERT_TRUE(tabAt("5").has_value());
  EXPECT_DOUBLE_EQ(tabAt("5")->paidAmount, 0);
  EXPECT_FALSE(state->busy());
}

// --- the close screen -----------------------------------------------------------------------------------------------

TEST_F(FloorFlow, ClosingStillOwingAsksOnlyForAReasonAndTheLogNamesWhoAndWhy) {
  startTill();
  cloudTakesTableWrites();
  const TableTab five = seat("5", {{"Steak", 30, 1}});
  // Paid straight through the store, with no checkout: 30.00 - 10.00 leaves the 20.00 named in the
  // title below.
  await(tables->payPartial(five, "card", std::nullopt, 10, 0));
  ASSERT_TRUE(tabAt("5").has_value());
  // Set before the close, since the log line looked for at the end carries this name.
  tables->setStaff(QStringLiteral("Ann"));

  TableCloseScreenState screen(services(), *tabAt("5"));
  hear(&screen);
  await(screen.loadLedger());
  ASSERT_FALSE(screen.closeFigures().settled);
  // The optional tells a leave signal that carried an empty answer from no signal at all.
  std::optional<QVariant> answered;
  QObject::connect(&screen, &TableCloseScreenState::leave, [&](const QVariant& a) { answered = a; });
  // The spaces are deliberate: the log is searched for the reason directly between the dash and
  // the comma, so it matches only if they were trimmed.
  asker.answer("reason", QStringLiteral("  Walked out  "));
  await(screen.closeNow());
  EXPECT_EQ(asker.kinds(), QStringList({"reason"})) << "no manager is asked";
  EXPECT_EQ(asker.last("reason").value("title").toString(), QString::fromUtf8("Close with £20.00 owing"));
  EXPECT_TRUE(answered.has_value());
  EXPECT_FALSE(tabAt("5").has_value());
  bool logged = false;
  for (const LogLine& e : log().lines())
    if (e.message.contains("— Walked out, allowed by Ann")) logged = true;
  EXPECT_TRUE(logged);
}

// A reason of spaces alone counts as none: the table stays open with its 20.00 owing, and the
// screen is free for another try.
TEST_F(FloorFlow, AReasonLeftEmptyClosesNothing) {
  startTill();
  cloudTakesTableWrites();
  const TableTab five = seat("5", {{"Steak", 30, 1}});
  await(tables->payPartial(five, "card", std::nullopt, 10, 0));
  TableCloseScreenState screen(services(), *tabAt("5"));
  hear(&screen);
  await(screen.loadLedger());
  asker.answer("reason", QStringLiteral("   "));
  await(screen.closeNow());
  EXPECT_TRUE(tabAt("5").has_value());
  EXPECT_FALSE(screen.busy());
}

// --- the floor plan -------------------------------------------------------------------------------------------------

TEST_F(FloorFlow, ATakenTableOffersTheNextFreeLetterAndNoneWhenAllEightAreGone) {
  startTill();
  // With 7A taken as well, the next free letter is B.
  await(tables->openTable("7"));
  await(tables->openTable("7A"));
  auto& plan = floor();
  // The answers are used in the order they are queued, one for each question of the flow.
  asker.answer("confirm", true);  // open table 7?
  asker.answer("confirm", true);  // seat as 7B?
  asker.answer("confirm", true);  // open table 7B?
  await(plan.openOrSuffix("7"));
  EXPECT_EQ(asker.last("confirm").value("title").toString(), "Open table 7B?");
  ASSERT_TRUE(tabAt("7B").has_value());
  ASSERT_FALSE(pages.bills.isEmpty());
  EXPECT_EQ(pages.bills.last().tabId, tabAt("7B")->id) << "the new party's bill opens";

  // With 7A and 7B these fill the letters A to H, so the next request has no letter left to offer.
  for (const char* n : {"7C", "7D", "7E", "7F", "7G", "7H"}) await(tables->openTable(n));
  asker.answer("confirm", true);
  await(plan.openOrSuffix("7"));
  ASSERT_FALSE(errors.isEmpty());
  EXPECT_EQ(errors.last(), "No letter suffixes remaining for this table");
}

TEST_F(FloorFlow, MergingTwoTablesWithBillsCombinesThemIntoTheFirstAndLinksThem) {
  startTill();
  cloudTakesTableWrites();
  seat("3", {{"Soup", 6, 1}});
  seat("10", {{"Steak", 30, 1}});
  auto& plan = floor();
  plan.tableAction("merge");
  ASSERT_TRUE(plan.mergeMode());
  // Table 3 is tapped first, yet 10 leads the title and takes the bills, so the order of taps does
  // not decide. The expected order is that of text, where "10" comes before "3", not that of
  // numbers.
  await(plan.tapNow(rowOf(plan, "3")));
  await(plan.tapNow(rowOf(plan, "10")));
  EXPECT_EQ(plan.selection().size(), 2);
  asker.answer("confirm", true);
  await(plan.confirmMergeSelected());
  const QVariantMap asked = asker.last("confirm");
  EXPECT_EQ(asked.value("title").toString(), "Merge Tables: 10 + 3");
  EXPECT_EQ(asked.value("note").toString(), "Open bills will be combined into Table 10.");
  EXPECT_FALSE(plan.mergeMode());
  EXPECT_TRUE(plan.selection().isEmpty());
  ASSERT_FALSE(toasts.isEmpty());
  EXPECT_EQ(toasts.last(), "Tables merged: 10 + 3");
  // The link is read from table 3, the one whose bill was moved, to show that it knows its
  // partner.
  EXPECT_TRUE(tables->mergedWith("3").contains("10"));
}

TEST_F(FloorFlow, APickingFloorOnlyAnswersTheTableTapped) {
  startTill();
  // The table is already open, so the test shows that even a tap on a taken table opens no bill
  // and asks nothing in this mode.
  await(tables->openTable("4"));
  auto& plan = floor(false, true);
  QStringList picked;
  QObject::connect(&plan, &TablesScreenState::picked, [&](const QString& n) { picked << n; });
  await(plan.tapNow(rowOf(plan, "4")));
  EXPECT_EQ(picked, QStringList({"4"}));
  EXPECT_TRUE(pages.bills.isEmpty());
  EXPECT_TRUE(asker.asked.isEmpty());
}

// --- the entry points of the till's other screens -----------------------------------------------------------------

TEST_F(FloorFlow, OtherScreensOpenATablesBillAndPickATableThroughTheHost) {
  startTill();
  auto s = services();
  // Without scripted pages the host asks for each page by its pageRequested signal and waits until
  // pageClosed is called with the same id.
  s.pages = nullptr;
  FloorHost host(s, nullptr);
  tables->moves().setTablePicker(&host);
  QStringList requested;
  QList<QVariantMap> args;
  QVariant answer;
  // The close is queued so that it runs after the signal has returned and not inside it. The id is
  // copied because it is gone by then, while answer is held by reference, so setting it before a
  // call decides what the next page gives back.
  QObject::connect(&host, &FloorHost::pageRequested, [&](int id, const QString& kind, const QVariantMap& a) {
    requested << kind;
    args << a;
    // The navigator shows the page, which goes at once with the test's answer.
    QMetaObject::invokeMethod(&host, [&host, id, &answer] { host.pageClosed(id, answer); }, Qt::QueuedConnection);
  });

  // A free table is opened first, then its bill; a table already sat at keeps its tab.
  await(host.billOf(" 9 "));
  ASSERT_TRUE(tabAt("9").has_value());
  ASSERT_EQ(requested, QStringList({"bill"}));
  EXPECT_EQ(args.last().value("tabId").toString(), tabAt("9")->id);
  await(host.billOf("9"));
  EXPECT_EQ(requested.size(), 2);
  EXPECT_EQ(args.last().value("tabId").toString(), tabAt("9")->id);
  // Still one tab after both calls: the second found the tab of table 9 and opened no other.
  EXPECT_EQ(tables->tabs().size(), 1);
  await(host.billOf("  "));
  EXPECT_EQ(requested.size(), 2) << "no table, no bill";

  // The table store's picker is the floor plan in pick mode under the caller's title and note.
  answer = QStringLiteral("4");
  // The note goes first and the title second, which is why "Pick a table" is the title the page
  // receives.
  EXPECT_EQ(await(tables->moves().pickTable(QStringLiteral("Seat the booking"), QStringLiteral("Pick a table"))),
            std::optional<QString>("4"));
  EXPECT_EQ(requested.last(), "pick");
  EXPECT_EQ(args.last().value("title").toString(), "Pick a table");
  // An invalid QVariant stands for a page closed with no choice, and has to come back as an empty
  // optional, not as an empty table name.
  answer = QVariant();
  EXPECT_EQ(await(tables->moves().pickTable(QStringLiteral("note"), QStringLiteral("title"))), std::nullopt)
      << "a picker left without a table answers none";
  // The host is local to this test while the table store belongs to the fixture, so the pointer is
  // taken back before the host is destroyed.
  tables->moves().setTablePicker(nullptr);
}
