// The register against the table store and fake printers on loopback: a round sent from tap to kitchen ticket,
// holding and putting back (also across a restart), a round sent to a table, an eat-in counter ticket, charging
// through the checkout with the paid slip, the quick sale, the custom item at the bar, the slip's printer order,
// a payment whose recording failed, drafts and the left-over question, and bad input.
#include "register_env.h"

#include "core/platform/task_scope.h"
#include "core/platform/preferences.h"
#include "register/rules/menu_rules.h"

#include <QSignalSpy>

#include <stdexcept>

using namespace tavrin;
using namespace tavrin::test;

namespace {

// The shared helpers read back what the till posted to the fake cloud. An order is posted some
// time after the send or the charge returns, so the tests wait for `postedCids()` to reach the
// expected count before they look into an order.
class RegisterFlows : public RegisterTest {
 protected:
  // Any negative index picks the last order posted, and 0 or above counts from the first. With
  // nothing posted yet the answer is a null Json rather than an error, which is why callers wait
  // for the post first.
  Json postedOrder(int index = -1) {
    const auto posted = cloud.requestsTo("POST", "/api/device/orders");
    if (posted.isEmpty()) return Json();
    return posted[index < 0 ? posted.size() - 1 : index].json();
  }
  // The names keep the order of the posted items, so comparing the list checks the sequence as
  // well as the content.
  QStringList postedNames(const Json& order) {
    QStringList out;
    for (const Json& i : order["items"]) out.append(jr::textOr(i, {"name"}));
    return out;
  }
};

// Fails the first `failures` recordings, then records with the table store.
class FlakyRecorder : public SaleRecorder {
 public:
  // The recorder keeps only a reference to the table store. A test that restarts the till would
  // have to build a new recorder on the new store.
  explicit FlakyRecorder(TablesState& tables) : tables_(tables) {}
  // With the default of 1 the first recording throws and the second goes through. `calls` counts
  // both, so a test can tell a retry from a sale that was never tried again.
  int failures = 1;
  int calls = 0;
  QCoro::Task<std::optional<QString>> counterSale(QList<PosLine> lines, checkout::CheckoutResult r, QString orderType,
                                                  QStringList allergens) override {
    ++calls;
    // The count is compared before it drops: starting at 1, the first call sees 1 and throws, the
    // second sees 0 and records. Because this is a coroutine, the exception reaches the register
    // where it awaits the recording, not where it makes the call.
    if (failures-- > 0) throw std::runtime_error("Exception: the device database is full");
    CounterSaleOptions options;
    options.allergens = allergens;
    // The sale keeps the checkout's own `saleRef`, so a retry after a failure records the same
    // sale and not a new one. Only the allergens go into the options here; a discount or service
    // charge in the result is not passed on.
    std::optional<QString> n =
        co_await tables_.counterSale(lines, r.method, r.providerRef, orderType, r.saleRef, r.tip, options);
    co_return n;
  }

 private:
  TablesState& tables_;
};

// Takes the till's usual profile and sets one key of its branch, so a test can change a single
// shop setting and leave the rest as it is.
Json withBranch(const char* key, Json value) {
  Json p = tillProfile();
  p["branch"][key] = std::move(value);
  return p;
}

}  // namespace

// Follows one take-away ticket through every place it must reach: the lines on screen, the draft
// in the table store, the order posted to the cloud and the two station printers. The draft must
// exist while the ticket is rung and be gone once it is sent, or a restart would offer the sent
// lines again.
TEST_F(RegisterFlows, TakeawayFromTapToKitchenTicket) {
  startTill();
  addKitchenPrinter();
  addPrinter(bar, QStringLiteral("bar"));
  RegisterState& r = open();
  EXPECT_FALSE(r.ticketPanel().eatIn()) << "a counter ticket starts as take away unless the shop only eats in";
  tap(QStringLiteral("chips"));
  tap(QStringLiteral("chips"));
  tap(QStringLiteral("cola"));
  ASSERT_EQ(r.core().lines.size(), 2);
  EXPECT_EQ(r.core().lines[0].qty, 2) << "a plain item merges";
  // Two chips at the take-away price of 2.80 make 5.60, and the cola adds 2.30.
  EXPECT_EQ(r.ticketPanel().totalText().toStdString(), "£7.90");
  ASSERT_TRUE(tables->draftFor(QStringLiteral("__counter__"))) << "the ticket is kept as a draft as it is rung";

  run(r.sending().sendTakeaway());
  EXPECT_TRUE(toasted(QStringLiteral("Takeaway sent to kitchen")));
  EXPECT_TRUE(r.core().lines.isEmpty());
  EXPECT_FALSE(tables->draftFor(QStringLiteral("__counter__")));
  ASSERT_TRUE(waitUntil([&] { return postedCids().size() == 1; })) << "the order reached the records";
  const Json order = postedOrder();
  EXPECT_EQ(postedNames(order), (QStringList{QStringLiteral("Chips"), QStringLiteral("Cola")}));
  EXPECT_EQ(order["orderType"], "collection");
  // Each printer's status probe, then its ticket.
  ASSERT_TRUE(waitUntil([&] { return !kitchen.jobs().isEmpty(); }) && kitchen.settle()) << "the kitchen ticket printed";
  ASSERT_TRUE(waitUntil([&] { return !bar.jobs().isEmpty(); }) && bar.settle()) << "the drink's ticket printed at the bar";
  // The counts come after the waits because the printers get their tickets independently of the
  // send; counted any earlier, a missing ticket and a late one would look the same. One job at
  // each station also rules out a double print.
  EXPECT_EQ(kitchen.jobs().size(), 1);
  EXPECT_EQ(bar.jobs().size(), 1);
}

TEST_F(RegisterFlows, HeldTicketsAreKeptAcrossARestartAndPutBack) {
  startTill();
  RegisterState& r = open();
  // Eat in is set on purpose: it is not the counter's default, so when it is found again after the
  // restart it must have been stored with the held ticket.
  r.setServeMode(true);
  tap(QStringLiteral("cake"));
  // Stands in for the staff: the sheet is handed to this function while it is open, and the
  // allergen toggled here is what `pickCounterAllergens` brings back to the ticket.
  asks.onAllergies = [](AllergySheetState& sheet) { sheet.toggle(QStringLiteral("Milk")); };
  run(r.ticket().pickCounterAllergens());
  EXPECT_EQ(r.ticketPanel().allergyText().toStdString(), "ALLERGY: MILK");
  QSignalSpy closed(&r, &RegisterState::closeRoutes);
  run(r.sending().save());
  EXPECT_TRUE(toasted(QStringLiteral("Saved — reopen it from “Saved”")));
  EXPECT_TRUE(r.core().lines.isEmpty());
  EXPECT_TRUE(r.ticketPanel().counterAllergens().isEmpty());
  EXPECT_EQ(closed.count(), 1);
  EXPECT_FALSE(tables->draftFor(QStringLiteral("__counter__")));
  ASSERT_EQ(r.bars().heldCount(), 1);
  EXPECT_TRUE(r.bars().heldRows().front().allergic);

  // The application stops and starts again: the parked ticket is still there.
  restartTill();
  // The new store may still be reading its data when the restart returns, so the held ticket is
  // waited for before a screen uses it.
  ASSERT_TRUE(waitUntil([&] { return tables->heldTickets().size() == 1; }));
  RegisterState& again = open();
  // The new screen is put on take away first. Otherwise the eat-in check after the ticket is put
  // back could pass on the screen's own state rather than on the ticket's.
  again.setServeMode(false);
  // The id is copied out because putting the ticket back removes it from the held list.
  const QString id = tables->heldTickets().front().id;
  asks.onSaved = [&] { again.restoreHeld(id); };
  run(again.sending().openSaved());
  EXPECT_EQ(asks.savedClosed, 1) << "putting a ticket back closes the sheet";
  ASSERT_EQ(again.core().lines.size(), 1);
  EXPECT_EQ(again.core().lines[0].item.id.toStdString(), "cake");
  EXPECT_TRUE(again.ticketPanel().eatIn()) << "the held ticket's serve mode comes back at the counter";
  EXPECT_EQ(again.ticketPanel().counterAllergens(), QStringList{QStringLiteral("Milk")});
  EXPECT_TRUE(tables->heldTickets().isEmpty());

  // A second ticket cannot be put back over this one.
  run(again.sending().save());
  tap(QStringLiteral("chips"));
  // The ticket on screen now has chips on it, so the held one must be refused and stay in the
  // list. Were it taken out of the list before the check, its lines would be lost.
  again.restoreHeld(tables->heldTickets().front().id);
  EXPECT_TRUE(toasted(QStringLiteral("Finish or clear the current ticket first")));
  EXPECT_EQ(tables->heldTickets().size(), 1);
}

// One round for a table mixes two guests and a take-away line. It shows that seat and serve mode
// belong to each line as it is rung: changing either later affects only the lines that follow.
TEST_F(RegisterFlows, ARoundSentToATable) {
  startTill();
  addKitchenPrinter();
  addPrinter(bar, QStringLiteral("bar"));
  const TableTab tab = openTab(QStringLiteral("7"));
  RegisterState& r = open(RegisterInputs{.tab = tab});
  EXPECT_TRUE(r.ticketPanel().eatIn());
  EXPECT_EQ(r.totals().panelForm().toStdString(), "table");
  asks.onPicker = [](OptionPickerState& p) {
    p.tap(0, 1);  // Large
    return true;
  };
  r.setSeat(1);
  tap(QStringLiteral("burger"));
  // Moving on from seat 1 gives seat 2, and the tab's number of guests in the table store rises
  // with it.
  r.nextPerson();
  EXPECT_EQ(r.bars().seat(), 2);
  EXPECT_EQ(tables->guestsOf(tab.id), 2);
  tap(QStringLiteral("cola"));
  r.setServeMode(false);
  tap(QStringLiteral("chips"));
  EXPECT_TRUE(r.core().lines[0].eatIn) << "the lines already on a round keep their mode";
  EXPECT_FALSE(r.core().lines[2].eatIn);
  r.setPickupTime(QStringLiteral("13:30"));
  const std::vector<TicketGroupRow>& groups = r.ticketPanel().groupRows().rows();
  // Three lines make three groups. The chips were rung while seat 2 was still chosen, yet the last
  // group is the take-away one.
  ASSERT_EQ(groups.size(), 3u);
  EXPECT_EQ(groups[2].title.toStdString(), "TAKEAWAY");
  EXPECT_EQ(r.totals().ticketTotalText().toStdString(), "£15.80") << "10.50 + 2.50 + 2.80, no service on a round";

  QSignalSpy closed(&r, &RegisterState::closeRoutes);
  run(r.sending().sendToTable());
  EXPECT_TRUE(toasted(QStringLiteral("Sent to kitchen — Table 7")));
  EXPECT_EQ(closed.count(), 1);
  EXPECT_TRUE(r.core().lines.isEmpty());
  EXPECT_FALSE(r.ticketPanel().hasPickupTime());
  // A table's draft is kept under the id of its tab, where the counter uses one fixed key, so
  // tickets of different tables do not overwrite each other.
  EXPECT_FALSE(tables->draftFor(tab.id));
  ASSERT_TRUE(kitchen.waitForFinished(1));
  ASSERT_TRUE(bar.waitForFinished(1));
}

TEST_F(RegisterFlows, AnEatInCounterTicketGoesToTheTableChosen) {
  startTill();
  RegisterState& r = open();
  r.setServeMode(true);
  EXPECT_EQ(r.ticketPanel().eatInLabel().toStdString(), "Eat in · pick table");
  EXPECT_EQ(r.totals().mainText().toStdString(), "ORDER  £0.00");
  tap(QStringLiteral("cake"));

  // The sheet dismissed: nothing is sent.
  run(r.sending().sendEatIn());
  // No answer for the sheet has been set yet, so it closes without a table. The lines have to
  // stay, since nothing has been sent with them.
  EXPECT_EQ(asks.whichTables, 1);
  EXPECT_EQ(r.core().lines.size(), 1);

  // A table that already has a tab: the refusal shows and the sheet stays open for another number.
  const TableTab four = openTab(QStringLiteral("4"));
  // The sheet's answer is a coroutine, and the table numbers are named locals so that they live in
  // its frame across each `co_await`. The first number is refused and the same sheet then accepts
  // the second; the spaces around 12 are trimmed, as the toast shows.
  asks.onWhichTable = [](WhichTableState& sheet) -> QCoro::Task<> {
    const QString four = QStringLiteral("4");
    const QString twelve = QStringLiteral(" 12 ");
    co_await sheet.newTableNow(four);
    co_await sheet.newTableNow(twelve);
  };
  run(r.sending().sendEatIn());
  EXPECT_TRUE(toasted(QStringLiteral("Table 4 already has an open tab.")));
  EXPECT_TRUE(toasted(QStringLiteral("Sent to Table 12 — pay at the table")));
  EXPECT_TRUE(r.core().lines.isEmpty());
  // The table chosen belongs to the ticket just sent. Left behind, it would apply to the next
  // counter ticket.
  EXPECT_FALSE(r.core().eatInTable.has_value());
  Q_UNUSED(four)
}

// With `payBeforeKitchen` set, the key that would send an eat-in ticket has to lead to the
// checkout, and the kitchen key is disabled. The send is also called directly, so the rule is
// proved to hold in the send itself and not only in the keys.
TEST_F(RegisterFlows, PaymentBeforeTheKitchenChargesInstead) {
  startTill(withBranch("payBeforeKitchen", true));
  RegisterState& r = open();
  r.setServeMode(true);
  tap(QStringLiteral("cake"));
  EXPECT_EQ(r.totals().mainText().toStdString(), "PAY NOW  £4.00");
  EXPECT_FALSE(r.totals().sendKitchenEnabled());
  run(r.sending().sendEatIn());
  EXPECT_EQ(checkout.requests.size(), 1) << "the checkout opened instead of the table sheet";
  EXPECT_EQ(asks.whichTables, 0);
  EXPECT_EQ(r.core().lines.size(), 1) << "closed without paying: the ticket stays";
}

// The same ticket is charged twice: first the checkout is closed without payment, then it pays.
// The first pass must leave the lines as they were and take the customer display back to the sale,
// so that the second can start from the same state.
TEST_F(RegisterFlows, ChargingRecordsTheSaleAndPrintsThePaidSlip) {
  startTill();
  display->setEnabled(true);
  ASSERT_TRUE(display->split());
  RegisterState& r = open();
  r.setServeMode(true);
  asks.onPicker = [](OptionPickerState& p) {
    p.tap(0, 0);  // Regular
    return true;
  };
  tap(QStringLiteral("burger"));
  tap(QStringLiteral("chips"));
  ASSERT_TRUE(waitUntil([&] { return display->view().lines.size() == 2; })) << "the customer sees the ticket";
  // The lines are 9.00 for the regular burger and 3.00 for the chips eaten in, so 12.00; a tenth
  // of it is 1.20 of service, and the total is 13.20.
  EXPECT_EQ(r.totals().serviceText().toStdString(), "£1.20");
  EXPECT_EQ(r.totals().ticketTotalText().toStdString(), "£13.20");

  // Closed without paying: the customer display goes back to the sale and the ticket stays.
  run(r.sending().charge());
  ASSERT_EQ(checkout.requests.size(), 1);
  EXPECT_EQ(display->view().phase, CustomerPhase::sale);
  EXPECT_EQ(r.core().lines.size(), 2);

  // The result carries what was settled at the checkout: a table number, service, tip and discount
  // the register's own ticket does not have. The order and the log line must take them from here.
  checkout::CheckoutResult paid = cardSale(QStringLiteral("sale-till-42"));
  paid.orderType = QStringLiteral("eatin");
  paid.tableNumber = QStringLiteral("9");
  paid.service = 1.2;
  paid.tip = 1;
  paid.discount = 0.5;
  paid.discountReason = QStringLiteral("Staff");
  checkout.results = {paid};
  // Counted just before the charge, so that only a slip printed by this sale can satisfy the wait
  // at the end.
  const int rollBefore = ownRollJobs();
  run(r.sending().charge());
  const checkout::CheckoutInputs& request = checkout.requests.back();
  EXPECT_EQ(request.title.toStdString(), "Checkout");
  EXPECT_TRUE(request.eatIn);
  EXPECT_TRUE(request.serviceAllowed);
  ASSERT_EQ(request.lines.size(), 2);
  EXPECT_EQ(request.lines[0].options, (QStringList{QStringLiteral("Regular")}));
  EXPECT_DOUBLE_EQ(request.lines[1].subtotal, 3);
  // The £12.00 is the sum of the lines, 9.00 and 3.00. The tip and the discount are told beside it
  // and not worked into it.
  EXPECT_TRUE(logged(QStringLiteral("Counter sale of £12.00 paid by card, with a £1.00 tip, less £0.50 discount")));
  EXPECT_TRUE(toasted(QStringLiteral("Payment recorded")));
  EXPECT_TRUE(r.core().lines.isEmpty());
  EXPECT_EQ(display->view().phase, CustomerPhase::thanks);
  ASSERT_TRUE(waitUntil([&] { return postedCids().size() == 1; }));
  const Json order = postedOrder();
  // The checkout's "eatin" is posted as "table" and carries the table number, where a take-away
  // sale is posted as "collection".
  EXPECT_EQ(order["orderType"], "table");
  EXPECT_EQ(order["tableNumber"], "9");
  EXPECT_EQ(order["paymentMethod"], "card");
  ASSERT_TRUE(waitUntil([&] { return ownRollJobs() > rollBefore; })) << "the paid slip printed on the roll";
}

// A paid sale whose receipt and kitchen ticket reached no printer: the sale is recorded and said to be, and what
// did not print is told on the screen with why, until "Print again" prints it.
TEST_F(RegisterFlows, PapersThatDidNotPrintAreToldWithAWayToPrintThemAgain) {
  startTill();
  RegisterState& r = open();
  PrintTroubles* troubles = r.printTroubles();
  // The roll stops printing and no station printer has been added, so the kitchen ticket has
  // nowhere left to go. Sending still succeeds: a failed print is told, it does not undo the
  // order.
  rollPrints = false;
  tap(QStringLiteral("chips"));
  run(r.sending().sendTakeaway());
  EXPECT_TRUE(toasted(QStringLiteral("Takeaway sent to kitchen")));
  ASSERT_TRUE(waitUntil([&] { return !troubles->text().isEmpty(); }));
  EXPECT_EQ(troubles->text().toStdString(),
            "A kitchen ticket for the counter did not print — tell the kitchen (no printer on this device)");

  tap(QStringLiteral("chips"));
  checkout::CheckoutResult paid = cardSale(QStringLiteral("sale-till-7"));
  paid.printReceipt = true;  // "Confirm · print receipt"
  checkout.results = {paid};
  run(r.sending().charge());
  EXPECT_TRUE(toasted(QStringLiteral("Payment recorded")));
  ASSERT_TRUE(waitUntil([&] { return troubles->text().startsWith(QStringLiteral("The receipt")); }));
  EXPECT_EQ(troubles->text().toStdString(), "The receipt did not print — no printer on this device");
  // The text now tells of the receipt, the latest failure, while the count still includes the
  // kitchen ticket of the first order. Both have to be kept for one press of "Print again" to
  // bring both back.
  EXPECT_EQ(troubles->count(), 2);

  // The roll is back: both print again, and the notice goes.
  rollPrints = true;
  const int before = ownRollJobs();
  troubles->printAgain();
  ASSERT_TRUE(waitUntil([&] { return troubles->text().isEmpty(); }));
  EXPECT_EQ(ownRollJobs(), before + 2) << "the receipt and the kitchen ticket";
  EXPECT_TRUE(tables->printAlertText().isEmpty());

  // Put away without printing: the notice goes and nothing prints.
  rollPrints = false;
  tap(QStringLiteral("chips"));
  run(r.sending().sendTakeaway());
  ASSERT_TRUE(waitUntil([&] { return !troubles->text().isEmpty(); }));
  troubles->dismiss();
  EXPECT_TRUE(troubles->text().isEmpty());
}

TEST_F(RegisterFlows, TheInvoiceSettingDecidesTheSlip) {
  Json profile = tillProfile();
  profile["device"]["invoice"] = "off";
  startTill(profile);
  RegisterState& r = open();
  EXPECT_FALSE(r.totals().invoiceShown()) << "no invoice key with the setting off";
  tap(QStringLiteral("chips"));
  checkout.results = {cardSale()};
  // The number of jobs is the base for both halves of the test: the first sale must leave it
  // unchanged, and the second must add exactly one slip because its checkout result asks for a
  // receipt.
  const int before = ownRollJobs();
  run(r.sending().charge());
  ASSERT_TRUE(waitUntil([&] { return postedCids().size() == 1; }));
  EXPECT_EQ(ownRollJobs(), before) << "nothing printed without a receipt asked for";
  tap(QStringLiteral("chips"));
  checkout::CheckoutResult asked = cardSale(QStringLiteral("sale-2"));
  asked.printReceipt = true;
  checkout.results = {asked};
  run(r.sending().charge());
  EXPECT_TRUE(waitUntil([&] { return ownRollJobs() == before + 1; })) << "the checkout asked for the receipt";
}

TEST_F(RegisterFlows, QuickSaleThroughTheCheckout) {
  startTill();
  RegisterState& r = open();
  tap(QStringLiteral("cola"));
  // A comma is accepted as the decimal mark: "2,5" becomes 2.50, as the checkout line and the
  // toast show.
  asks.typed = {QStringLiteral("2,5")};
  checkout.results = {cardSale(QStringLiteral("sale-quick"))};
  run(r.sending().quickSale());
  EXPECT_EQ(asks.keyboardTitles.back().toStdString(), "Quick sale — amount");
  EXPECT_EQ(asks.keyboardPrefixes.back().toStdString(), "£ ");
  ASSERT_EQ(checkout.requests.size(), 1);
  const checkout::CheckoutInputs& q = checkout.requests.front();
  // The tender is chosen beforehand, so the checkout can go straight to the card without asking
  // how the customer pays.
  EXPECT_EQ(q.presetTender, std::optional<QString>(QStringLiteral("card")));
  EXPECT_EQ(q.title.toStdString(), "Quick sale");
  EXPECT_FALSE(q.eatIn);
  EXPECT_FALSE(q.serviceAllowed);
  ASSERT_EQ(q.lines.size(), 1);
  EXPECT_DOUBLE_EQ(q.lines[0].subtotal, 2.5);
  EXPECT_TRUE(logged(QStringLiteral("Quick sale of £2.50 paid by card")));
  EXPECT_TRUE(toasted(QStringLiteral("Quick sale £2.50 recorded")));
  EXPECT_EQ(r.core().lines.size(), 1) << "the open ticket is not touched";
  ASSERT_TRUE(waitUntil([&] { return postedCids().size() == 1; }));
  const Json order = postedOrder();
  EXPECT_EQ(order["orderType"], "collection");
  EXPECT_EQ(postedNames(order), QStringList{QStringLiteral("Quick sale")});
  // A quick sale has no dish to make, and its item is posted with the station "none" rather than
  // the kitchen or the bar.
  EXPECT_EQ(order["items"][0]["station"], "none");

  // Money typed by hand: nothing that is not an amount, nothing above the cap; nothing happens for 0 or nothing.
  for (const char* text : {"inf", "nan", "1e999", "100000", "", "0", "-4"}) {
    asks.typed = {QString::fromUtf8(text)};
    run(r.sending().quickSale());
  }
  // The one request is the £2.50 sale from before the loop. Comparing with 1 shows that each of
  // the seven texts was stopped before a checkout opened.
  EXPECT_EQ(checkout.requests.size(), 1) << "no checkout for any of them";
  EXPECT_TRUE(toasted(QStringLiteral("“inf” is not an amount — type it as 4.50")));
  EXPECT_TRUE(toasted(QStringLiteral("“1e999” is not an amount — type it as 4.50")));
  EXPECT_TRUE(toasted(QStringLiteral("Amounts above £99999.99 cannot be rung up here")));
  // Nothing, 0 and a negative amount each say why nothing was sold.
  EXPECT_EQ(toasts.count(QStringLiteral("!A quick sale needs an amount above £0.00 — nothing was sold")), 3);
}

TEST_F(RegisterFlows, CustomItemPrintsAtTheBar) {
  startTill();
  addKitchenPrinter();
  addPrinter(bar, QStringLiteral("bar"));
  RegisterState& r = open();
  // Each round breaks one rule: a negative price, a price that is not a number, and no station.
  // None may leave a line behind, which is checked once after all three.
  for (const auto& [price, station] : {std::pair{"-1", "bar"}, std::pair{"nan", "bar"}, std::pair{"3", ""}}) {
    asks.custom = CustomItemAnswer{QStringLiteral("Cake"), QString::fromUtf8(price), {}, QString::fromUtf8(station)};
    run(r.sending().addCustomItem());
  }
  EXPECT_TRUE(r.core().lines.isEmpty());
  EXPECT_TRUE(toasted(QStringLiteral("A name and a price are needed")));
  EXPECT_TRUE(toasted(QStringLiteral("“nan” is not an amount — type it as 4.50")));
  asks.custom = CustomItemAnswer{QStringLiteral(" Cake "), QStringLiteral("3,20"), QStringLiteral(" No ice "),
                                 QStringLiteral("bar")};
  run(r.sending().addCustomItem());
  // A price of 0 is allowed for a custom item, so tap water can still be ordered and printed,
  // while a quick sale of 0 is refused.
  asks.custom = CustomItemAnswer{QStringLiteral("Tap water"), QStringLiteral("0"), {}, QStringLiteral("bar")};
  run(r.sending().addCustomItem());
  ASSERT_EQ(r.core().lines.size(), 2);
  EXPECT_EQ(r.core().lines[0].item.name.toStdString(), "Cake");
  EXPECT_DOUBLE_EQ(r.core().lines[0].unitPrice(), 3.2);
  EXPECT_EQ(r.core().lines[0].note.toStdString(), "No ice");
  EXPECT_EQ(r.core().lines[0].item.station.toStdString(), "bar");
  run(r.sending().sendTakeaway());
  ASSERT_TRUE(bar.waitForFinished(1));
  ASSERT_TRUE(waitUntil([&] { return postedCids().size() == 1; }));
  EXPECT_EQ(postedOrder()["items"][0]["station"], "bar");
  // Looked at only after the bar's ticket has finished and the order is posted, since an empty
  // kitchen right after the send would prove little.
  EXPECT_TRUE(kitchen.jobs().isEmpty()) << "nothing for the kitchen";
}

TEST_F(RegisterFlows, SlipPrintingFallsBackFromTheRollToTheCounter) {
  startTill();
  RegisterState& r = open();
  tap(QStringLiteral("chips"));
  // No Star printer, a roll that takes nothing, no station printer: not said to be printed, but told on the
  // screen with what did not print and why, until it prints again.
  rollPrints = false;
  // The call only starts the printing. How it went shows later in the log, the notice or a toast,
  // so each check below waits.
  r.printInvoice();
  ASSERT_TRUE(waitUntil([&] { return logged(QStringLiteral("nothing reached the roll and no network printer")); }));
  PrintTroubles* troubles = r.printTroubles();
  ASSERT_TRUE(waitUntil([&] { return !troubles->text().isEmpty(); }));
  EXPECT_EQ(troubles->text().toStdString(), "The bill did not print — no printer on this device");
  EXPECT_FALSE(toasted(QStringLiteral("Invoice printed")));

  // Two station printers known: "Print again" sends it to the counter's, and the notice goes.
  addKitchenPrinter();
  addPrinter(counter, QStringLiteral("counter"));
  troubles->printAgain();
  ASSERT_TRUE(counter.waitForFinished(1));
  ASSERT_TRUE(waitUntil([&] { return troubles->text().isEmpty(); }));
  EXPECT_TRUE(logged(QStringLiteral("nothing reached the roll — trying the counter")));
  // The kitchen printer was added first and is still passed over: the fallback looks for the
  // counter's station and does not take the first printer it knows.
  EXPECT_TRUE(kitchen.jobs().isEmpty());
  // A bill that prints is said to.
  r.printInvoice();
  ASSERT_TRUE(waitUntil([&] { return toasted(QStringLiteral("Invoice printed")); }));

  // A roll that took the bytes without confirming: not printed again, and the operator is told.
  channels.setHandler(QStringLiteral("tavrin/printer"), [](const QString& method, const QVariant&) {
    // The call itself is answered, but with `ok` false and a message. That differs from a roll
    // that took nothing: the bill may already be on paper, so falling back to the counter could
    // give the customer two.
    if (method == QLatin1String("printBytes")) return MethodResult::success(QVariantMap{{"ok", false}, {"message", "no answer"}});
    return MethodResult::notImplemented();
  });
  const int counterJobs = int(counter.jobs().size());
  r.printInvoice();
  ASSERT_TRUE(waitUntil([&] {
    return toasted(QStringLiteral("The printer did not confirm — check the paper before reprinting (no answer)"));
  }));
  EXPECT_TRUE(logged(QStringLiteral("not reprinting — the roll may already have it")));
  EXPECT_EQ(int(counter.jobs().size()), counterJobs);
  EXPECT_EQ(r.core().lines.size(), 1) << "an invoice leaves the ticket";
}

TEST_F(RegisterFlows, APaymentWhoseRecordingFailedIsNeverTakenAgain) {
  startTill();
  FlakyRecorder recorder(*tables);
  // The register is built by hand because it needs the flaky recorder in its services. The toast
  // connection has to be made here too, or `toasted` would see nothing from this screen.
  RegisterState& r = [&]() -> RegisterState& {
    reg = std::make_unique<RegisterState>(services(&checkout, &recorder), RegisterInputs{});
    reg->setAsks(&asks);
    QObject::connect(reg.get(), &RegisterState::toast, [this](const QString& text, bool error, int) {
      toasts.append(error ? QStringLiteral("!") + text : text);
    });
    return *reg;
  }();
  tap(QStringLiteral("cake"));
  checkout.results = {cardSale(QStringLiteral("sale-once"))};
  run(r.sending().charge());
  EXPECT_TRUE(toasted(QStringLiteral("the device database is full")));
  EXPECT_TRUE(logged(QStringLiteral("Counter sale of £4.00 paid by card could not be recorded")));
  // The money is taken but the sale is not stored, so the ticket turns into a paid one: its lines
  // stay, new items are refused and the main key only records. Clearing or changing it here would
  // lose what was paid for.
  EXPECT_EQ(r.core().lines.size(), 1) << "the ticket stays on screen";
  EXPECT_EQ(r.totals().mainText().toStdString(), "RECORD SALE");
  EXPECT_FALSE(r.ticketPanel().unrecordedText().isEmpty());
  tap(QStringLiteral("chips"));
  EXPECT_TRUE(toasted(QStringLiteral("This ticket is paid — record the sale first")));
  EXPECT_EQ(r.core().lines.size(), 1) << "a paid ticket does not change";

  // The main key now repeats just the recording, with the checkout result kept from the first try.
  // That is why there is still one checkout request but two calls of the recorder, and the posted
  // order carries the first sale's reference.
  r.mainKey();
  ASSERT_TRUE(waitUntil([&] { return toasted(QStringLiteral("Payment recorded")); }));
  EXPECT_EQ(checkout.requests.size(), 1) << "the card was not charged again";
  EXPECT_EQ(recorder.calls, 2);
  EXPECT_TRUE(r.core().lines.isEmpty());
  EXPECT_TRUE(r.ticketPanel().unrecordedText().isEmpty());
  ASSERT_TRUE(waitUntil([&] { return postedCids().size() == 1; }));
  EXPECT_EQ(postedOrder()["saleRef"], "sale-once");
}

TEST_F(RegisterFlows, ASalePaidAfterItsScreenWentIsStillRecorded) {
  startTill();
  RegisterState& r = open();
  tap(QStringLiteral("cake"));
  ASSERT_TRUE(tables->draftFor(QStringLiteral("__counter__")));
  checkout.results = {cardSale(QStringLiteral("sale-late"))};
  // Runs while the checkout is open and removes the register in the middle of its own charge.
  // After that `r` no longer refers to a living screen, so the rest of the test looks only at the
  // store, the cloud, the display and the log.
  checkout.whileOpen = [this] { close(); };  // the tab is left while the card is taken
  QCoro::Task<> charging = r.sending().charge();
  ASSERT_TRUE(waitUntil([&] { return postedCids().size() == 1; })) << "the money taken is recorded";
  EXPECT_EQ(cloud.requestsTo("POST", "/api/device/orders").back().json()["saleRef"], "sale-late");
  EXPECT_TRUE(waitUntil([&] { return !tables->draftFor(QStringLiteral("__counter__")); }))
      << "its draft goes, so the ticket is not charged again";
  // The recording ends (its draft went as soon as the sale was queued): the customer is thanked.
  EXPECT_TRUE(waitUntil([&] { return display->phaseName() == QLatin1String("thanks"); }));
  EXPECT_TRUE(logged(QStringLiteral("Counter sale of £4.00 paid by card")));
  // Awaited last: the charge's own wait ends with `OwnerGone`, while the recording has already
  // been carried through without the screen.
  EXPECT_THROW(await(std::move(charging)), OwnerGone);  // its wait ended with the screen
}

// A recorder that lets the screen go just before it records a sale.
class GoingRecorder : public SaleRecorder {
 public:
  GoingRecorder(TablesState& tables, std::function<void()> going) : tables_(tables), going_(std::move(going)) {}
  QCoro::Task<std::optional<QString>> counterSale(QList<PosLine> lines, checkout::CheckoutResult r, QString orderType,
                                                  QStringList allergens) override {
    // The screen goes before the table store is asked for anything. The lines and the result were
    // passed by value and live in this coroutine's frame, so they outlast the register that
    // supplied them.
    going_();
    CounterSaleOptions options;
    options.allergens = allergens;
    std::optional<QString> n =
        co_await tables_.counterSale(lines, r.method, r.providerRef, orderType, r.saleRef, r.tip, options);
    co_return n;
  }

 private:
  TablesState& tables_;
  std::function<void()> going_;
};

// What a sale or a send owes finishes when the screen goes while it is under way: a paid sale recorded with its
// draft gone and the receipt asked for printed; a takeaway sent with its kitchen ticket printed and its draft gone.
TEST_F(RegisterFlows, WhatIsOwedFinishesAfterTheScreenWent) {
  startTill();
  addKitchenPrinter();
  {
    GoingRecorder recorder(*tables, [this] { close(); });
    reg = std::make_unique<RegisterState>(services(&checkout, &recorder), RegisterInputs{});
    reg->setAsks(&asks);
    tap(QStringLiteral("cake"));
    ASSERT_TRUE(tables->draftFor(QStringLiteral("__counter__")));
    checkout::CheckoutResult paid = cardSale(QStringLiteral("sale-going"));
    paid.printReceipt = true;
    checkout.results = {paid};
    const int rollBefore = ownRollJobs();
    // The recorder closes the screen from inside this call, so the exception is the expected end.
    // The checks that follow prove that the order, the draft and the receipt are still dealt with.
    EXPECT_THROW(await(reg->sending().charge()), OwnerGone);
    EXPECT_FALSE(reg) << "the screen went while the sale was recorded";
    ASSERT_TRUE(waitUntil([&] { return postedCids().size() == 1; })) << "the money taken is recorded";
    EXPECT_TRUE(waitUntil([&] { return !tables->draftFor(QStringLiteral("__counter__")); })) << "its draft goes";
    ASSERT_TRUE(waitUntil([&] { return ownRollJobs() > rollBefore; })) << "the receipt asked for printed";
  }

  RegisterState& r = open();
  tap(QStringLiteral("chips"));
  ASSERT_TRUE(tables->draftFor(QStringLiteral("__counter__")));
  const int kitchenBefore = int(kitchen.jobs().size());
  QCoro::Task<> sending = r.sending().sendTakeaway();
  // Guards the test itself: had the send already finished, closing the screen now would no longer
  // interrupt anything.
  ASSERT_FALSE(toasted(QStringLiteral("Takeaway sent to kitchen"))) << "the send is under way";
  close();
  EXPECT_THROW(await(std::move(sending)), OwnerGone);
  // The second post is the takeaway; the first was the paid cake from the block above.
  ASSERT_TRUE(waitUntil([&] { return postedCids().size() == 2; })) << "the takeaway reached the records";
  EXPECT_TRUE(waitUntil([&] { return !tables->draftFor(QStringLiteral("__counter__")); }))
      << "the sent ticket's draft goes";
  ASSERT_TRUE(kitchen.waitForFinished(kitchenBefore + 1)) << "its kitchen ticket printed";
}

TEST_F(RegisterFlows, DraftsAndTheLeftOverLines) {
  startTill();
  // Eight lines were rung and never sent before the application stopped.
  {
    RegisterState& r = open();
    for (int i = 0; i < 4; ++i) {
      tap(QStringLiteral("chips"));
      tap(QStringLiteral("tea"));
      // Changing the seat after each pair keeps the next chips and tea from merging with the lines
      // before them, so four rounds give 4 × 2 = 8 lines.
      r.setSeat(i + 1);
    }
    ASSERT_EQ(r.core().lines.size(), 8);
    close();
  }
  restartTill();
  ASSERT_TRUE(waitUntil([&] { return tables->hasRecovered(QStringLiteral("__counter__")); }));
  // The answer has three values: no value when the dialog is dismissed, false for "Discard", true
  // to keep. Dismissing must count as keeping, because lines should go only when someone says so.
  asks.leftOver = std::nullopt;  // a tap outside the dialog
  RegisterState& r = open();
  ASSERT_TRUE(waitUntil([&] { return asks.leftOverAsked.size() == 1; }));
  const LeftOverQuestion q = asks.leftOverAsked.front();
  EXPECT_EQ(q.sentence.toStdString(), "The app closed with 8 lines that were never sent.");
  // The question lists at most six lines of the eight and counts the other two in words.
  EXPECT_EQ(q.lines.size(), 6);
  EXPECT_EQ(q.more.toStdString(), "…and 2 more");
  ASSERT_TRUE(waitUntil([&] { return r.core().lines.size() == 8; })) << "a tap outside keeps the lines";
  EXPECT_FALSE(tables->hasRecovered(QStringLiteral("__counter__")));
  ASSERT_TRUE(tables->draftFor(QStringLiteral("__counter__")));
  EXPECT_EQ(tables->draftFor(QStringLiteral("__counter__"))->size(), 8);

  // A line edited keeps its quantity and place, and the edit is kept as the draft.
  r.stepLine(1, +1);
  asks.onPicker = [](OptionPickerState& p) {
    p.setNote(QStringLiteral("extra hot"));
    return true;
  };
  run(r.ticket().editLine(1));
  EXPECT_EQ(r.core().lines[1].qty, 2);
  EXPECT_EQ(tables->draftFor(QStringLiteral("__counter__"))->at(1).note.toStdString(), "extra hot");
  // Removing a line while its picker is open: the answer changes nothing.
  asks.onPicker = [&](OptionPickerState&) {
    r.stepLine(0, -1);
    return true;
  };
  run(r.ticket().editLine(0));
  EXPECT_EQ(r.core().lines.size(), 7);
  // Emptying the ticket removes the draft.
  r.clearTicket();
  EXPECT_FALSE(tables->draftFor(QStringLiteral("__counter__")));

  // "Discard" lets the lines go; a screen adding to an order neither keeps nor asks.
  tap(QStringLiteral("cola"));
  close();
  restartTill();
  asks.leftOver = false;
  ASSERT_TRUE(waitUntil([&] { return tables->hasRecovered(QStringLiteral("__counter__")); }));
  // A screen that adds to an existing order shares neither the counter's draft nor its question.
  // Its chips leave no draft, and the recovered cola stays waiting for the next counter screen.
  RegisterState& adding = open(RegisterInputs{.addingTo = Order::fromJson(Json{{"_id", "o1"}, {"orderNumber", "POS-41"}})});
  tap(QStringLiteral("chips"));
  EXPECT_FALSE(tables->draftFor(QStringLiteral("__counter__")));
  EXPECT_EQ(adding.totals().mainText().toStdString(), "ADD TO #41  £2.80");
  EXPECT_EQ(asks.leftOverAsked.size(), 1);
  RegisterState& counterScreen = open();
  ASSERT_TRUE(waitUntil([&] { return asks.leftOverAsked.size() == 2; }));
  // Answering "Discard" also clears the recovered lines from the store; otherwise each new counter
  // screen would ask again.
  ASSERT_TRUE(waitUntil([&] { return !tables->hasRecovered(QStringLiteral("__counter__")); }));
  EXPECT_TRUE(counterScreen.core().lines.isEmpty());
  EXPECT_EQ(asks.leftOverAsked.back().sentence.toStdString(), "The app closed with 1 line that were never sent.");
}

TEST_F(RegisterFlows, OneQuestionPerKeyAcrossScreens) {
  startTill();
  const TableTab tab = openTab(QStringLiteral("5"));
  // The drafts are written straight to the store, one for the counter and one for the tab, so the
  // restart finds two sets of left-over lines without any screen having rung them.
  tables->saveDraft(QStringLiteral("__counter__"), {line(item(QStringLiteral("chips")))});
  tables->saveDraft(tab.id, {line(item(QStringLiteral("cola")))});
  restartTill();
  ASSERT_TRUE(waitUntil([&] { return tables->hasRecovered(tab.id) && tables->hasRecovered(QStringLiteral("__counter__")); }));
  // The question is held open while both screens of the counter ask.
  EXPECT_TRUE(tables->claimRecoveryQuestion(QStringLiteral("__counter__")));
  // Both registers are locals because two must live side by side. The tab's question is free and
  // is asked at once, while the counter's is claimed by the test, so only one question may appear.
  RegisterState table(services(&checkout), RegisterInputs{.tab = tab});
  table.setAsks(&asks);
  RegisterState counterScreen(services(&checkout), RegisterInputs{});
  counterScreen.setAsks(&asks);
  ASSERT_TRUE(waitUntil([&] { return asks.leftOverAsked.size() == 1; }));
  EXPECT_TRUE(waitUntil([&] { return table.core().lines.size() == 1; }));
  EXPECT_TRUE(tables->hasRecovered(QStringLiteral("__counter__"))) << "the counter's question is another screen's";
  // Releasing the claim lets another screen ask, but the waiting screen learns of it only with the
  // next change of the store, which the following line makes.
  tables->releaseRecoveryQuestion(QStringLiteral("__counter__"));
  tables->setGuests(tab.id, 2);  // any change of the store: the counter screen asks now
  ASSERT_TRUE(waitUntil([&] { return asks.leftOverAsked.size() == 2; }));
  EXPECT_TRUE(waitUntil([&] { return counterScreen.core().lines.size() == 1; }));
}

TEST_F(RegisterFlows, BadInputIsRefusedOrBounded) {
  startTill();
  // A stored draft with a huge quantity, a negative seat and a line of the wrong kind.
  Json drafts = Json::object();
  // Each stored line tests another rule: the chips are brought within bounds, the cola has text
  // where its selections belong and is dropped with one log entry, and the tea is sound and must
  // survive its bad neighbour.
  drafts["__counter__"] = Json::array({Json{{"id", "chips"}, {"qty", 1'000'000'000}, {"seat", -5}},
                                       Json{{"id", "cola"}, {"selections", "lots"}},
                                       Json{{"id", "tea"}, {"qty", 2}}});
  // Written under the store's own keys before the restart, so the new store reads it as if an
  // earlier run had left it.
  prefs().setString(TableDrafts::kDraftsKey, QString::fromStdString(drafts.dump()));
  prefs().setInt(TableDrafts::kDraftsAtKey, clock.nowMs());
  restartTill();
  ASSERT_TRUE(waitUntil([&] { return tables->hasRecovered(QStringLiteral("__counter__")); }));
  RegisterState& r = open();
  ASSERT_TRUE(waitUntil([&] { return r.core().lines.size() == 2; }));
  EXPECT_EQ(r.core().lines[0].qty, reg::kMaxQty);
  EXPECT_EQ(r.core().lines[0].seat, 0);
  // The quantity is cut to 999: 999 × 3.00 is 2997.00 for the chips, and the two teas add 4.00.
  EXPECT_EQ(r.ticketPanel().totalText().toStdString(), "£3001.00");
  EXPECT_EQ(logCount(QStringLiteral("A kept ticket line could not be read")), 1);
  r.stepLine(0, +1);
  EXPECT_EQ(r.core().lines[0].qty, reg::kMaxQty);
  EXPECT_TRUE(toasted(QStringLiteral("A line holds at most 999")));
  // Out-of-range seats are moved to the nearest bound instead of being refused: -5 becomes 0, and
  // a huge number becomes the highest seat.
  r.setSeat(-5);
  EXPECT_EQ(r.bars().seat(), 0);
  r.setSeat(1'000'000'000);
  EXPECT_EQ(r.bars().seat(), reg::kMaxSeat);
  r.openSearch();
  // The search text is cut to its limit as it is set, so the grid is filtered by the shortened
  // text; no item matches it and the grid is empty.
  r.setSearch(QString(10000, QLatin1Char('a')));
  EXPECT_EQ(r.picker().searchText().size(), reg::kMaxSearch);
  EXPECT_EQ(r.browse().grid().rowCount(), 0);
}
