// The sheet's buttons and the shelf's cards against scripted links: what each flow asks, calls and says, the
// guards against doing a thing twice, and texts cleaned before they leave the till.

#include "journey_fakes.h"
#include "journey/collections_state.h"
#include "journey/journey_actions.h"
#include "journey/journey_host.h"
#include "support/await.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QAbstractItemModel>

namespace tavrin::journey::test {
namespace {

using tavrin::test::await;
using tavrin::test::waitUntil;

// An unpaid order of £10 made at 12:20, ten minutes before the fake clock. Its number is "B7-41"
// for the id "41", and the notices below show it as "#41".
Order order(const QString& id, const QString& type = QStringLiteral("collection"),
            const QString& status = QStringLiteral("received")) {
  Order o;
  o.id = id;
  o.orderNumber = QStringLiteral("B7-") + id;
  o.orderType = type;
  o.status = status;
  o.total = 10;
  o.createdAt = QDateTime(QDate(2026, 3, 2), QTime(12, 20), Qt::LocalTime);
  return o;
}

Order paid(Order o) {
  o.paymentStatus = QStringLiteral("paid");
  o.paymentMethod = QStringLiteral("cash");
  return o;
}

// Buttons made in one test share the links and the refund guard, and that sharing is what lets two
// sheets of the same order know of each other's refund.
class JourneyFlows : public tavrin::test::DataTest {
 protected:
  JourneyFlows() : links(log()) {}
  std::unique_ptr<JourneyButton> button(const QString& kind, const Order& o) {
    return std::make_unique<JourneyButton>(kind, o, links, refunds);
  }
  // Adds to the end of that kind's queue, so answers are given in the order they are added here.
  // An invalid QVariant makes the dialog count as dismissed.
  void answer(const QString& kind, QVariant value) { links.scripted.answers[kind].push_back(std::move(value)); }

  FakeLinks links;
  RefundGuard refunds;
};

TEST_F(JourneyFlows, PayRecordsTheGroupOnceWhateverBecomesOfTheSheet) {
  links.group = {order("41"), order("42"), order("43")};
  checkout::CheckoutResult r;
  r.method = QStringLiteral("card");
  r.discount = 1.00;
  links.checkoutAnswer = r;
  links.checkoutGate.holding = true;
  auto pay = button("pay", order("41"));
  int closed = 0;
  QObject::connect(pay.get(), &JourneyButton::closeSheet, [&] { ++closed; });
  pay->press();
  // The first press is still held at the checkout's gate, so this one meets a busy button and must
  // not open a second checkout.
  pay->press();  // a double tap
  ASSERT_TRUE(waitUntil([&] { return links.checkouts > 0; }));
  EXPECT_TRUE(pay->busy());
  links.checkoutGate.open();
  ASSERT_TRUE(waitUntil([&] { return links.queued.size() == 3; }));
  EXPECT_EQ(links.checkouts, 1);
  // £1.00 over three orders of £10 does not divide into equal pennies. The test leaves open which
  // order takes the odd one and asks only that the shares add up to the whole discount.
  double shares = 0;
  for (const Settlement& s : links.queued) {
    EXPECT_EQ(s.method, "card_online");
    shares += s.discount;
  }
  EXPECT_NEAR(shares, 1.00, 1e-9);
  EXPECT_EQ(closed, 1);
  EXPECT_TRUE(links.calls.contains("slip 41 Front till"));
  EXPECT_EQ(links.notes, QStringList{"#41 + #42 + #43 paid"});

  // The sheet goes while the checkout is open: what it took is still kept.
  links.queued.clear();
  // With no group set the order is paid alone, which is why one settlement is awaited below and
  // not three.
  links.group.clear();
  links.checkoutGate.holding = true;
  auto gone = button("pay", order("50"));
  gone->press();
  ASSERT_TRUE(waitUntil([&] { return links.checkouts == 2; }));
  // Destroys the button while its flow is suspended in the checkout. What the flow needs to keep
  // the payment therefore must not live in the button, or money already taken would go unrecorded.
  gone.reset();
  links.checkoutGate.open();
  ASSERT_TRUE(waitUntil([&] { return links.queued.size() == 1; }));
  // Once kept, paying that order is not offered again.
  EXPECT_FALSE(JourneySheet(order("50"), links, refunds).button("pay"));
}

TEST_F(JourneyFlows, PayThatCannotBeKeptSaysSo) {
  checkout::CheckoutResult r;
  r.method = QStringLiteral("cash");
  links.checkoutAnswer = r;
  links.failOn = QStringLiteral("queue");
  auto pay = button("pay", order("41"));
  await(pay->run());
  // The fake throws "Exception: refused"; the notice shows the text without that prefix.
  EXPECT_EQ(links.notes, QStringList{"refused"});
  // The button has to be released after a failure too, or the payment could not be tried again
  // from this sheet.
  EXPECT_FALSE(pay->busy());
  EXPECT_TRUE(logged("a payment the checkout took could not be kept"));
  // Going back from the checkout changes nothing.
  links.checkoutAnswer.reset();
  links.failOn.clear();
  links.notes.clear();
  await(pay->run());
  EXPECT_TRUE(links.queued.isEmpty());
  EXPECT_TRUE(links.notes.isEmpty());
}

TEST_F(JourneyFlows, Cancel) {
  struct Case {
    const char* name;
    Order o;
    QVariantList answers;  // the reason, then the money question
    QString call;          // empty: nothing sent
  };
  const Case cases[] = {
      {"blank reason", order("41"), {QStringLiteral("   ")}, {}},
      {"dismissed", order("41"), {QVariant()}, {}},
      {"quick reason", order("41"), {QStringLiteral("Duplicate order")}, "status 41 cancelled reason=Duplicate order"},
      {"paid, money given back", paid(order("41")), {QStringLiteral("Rung up in error"), true},
       "status 41 cancelled reason=Rung up in error moneyBack"},
      {"paid, Back", paid(order("41")), {QStringLiteral("Rung up in error"), QVariant()}, {}},
      {"control characters", order("41"), {QStringLiteral(" Left\x07 early ")}, "status 41 cancelled reason=Left early"},
  };
  for (const Case& c : cases) {
    links.calls.clear();
    // A case that stops at the reason leaves its later answers unused, and without this they would
    // be served to the next case.
    links.scripted.answers.clear();
    answer("journeyCancel", c.answers.value(0));
    // A case with one answer queues nothing for the money question, so if that were asked for an
    // unpaid order it would be dismissed and the expected call would be missing.
    if (c.answers.size() > 1) answer("moneyBack", c.answers.value(1));
    await(button("cancel", c.o)->run());
    // The whole list is compared, so an unexpected extra call fails the case as well. In the last
    // case the control character and the outer spaces are gone by the time the reason is sent.
    EXPECT_EQ(links.calls.join("|"), c.call) << c.name;
  }
}

TEST_F(JourneyFlows, RefundAsksAManagerAndRunsOnceAtATime) {
  Order o = paid(order("41"));
  // Less than the order's total of 10: the closing notice names £5.00, the part that can go back
  // to the card.
  o.cardRefundable = 5;
  // Refused approval: nothing runs, nothing is said.
  answer("journeyRefund", true);
  // The first question is answered with yes, so it is the manager's refusal alone that stops this
  // refund.
  answer("manager", false);
  await(button("refund", o)->run());
  EXPECT_EQ(links.refunds, 0);
  EXPECT_TRUE(links.notes.isEmpty());

  // Two sheets of one order: the second refund is refused while the first runs.
  links.refundGate.holding = true;
  auto first = button("refund", o);
  auto second = button("refund", o);
  int closed = 0;
  QObject::connect(first.get(), &JourneyButton::closeSheet, [&] { ++closed; });
  // Both sheets get a yes to both questions, so that only the shared guard, and not a missing
  // answer, can stop the second.
  for (int i = 0; i < 2; ++i) {
    answer("journeyRefund", true);
    answer("manager", true);
  }
  // Started without waiting, since it stays at the gate until the test opens it; the second can be
  // awaited because it ends at once with a notice.
  first->press();
  ASSERT_TRUE(waitUntil([&] { return links.refunds == 1; }));
  await(second->run());
  EXPECT_EQ(links.notes, QStringList{"A refund of #41 is already under way."});
  links.refundGate.open();
  ASSERT_TRUE(waitUntil([&] { return closed == 1; }));
  EXPECT_EQ(links.refunds, 1);
  EXPECT_EQ(links.notes.last(), "#41 — £5.00 refunded to the card");
  // The guard goes by order id and must let go once the refund is over, or that order could not be
  // refunded again.
  EXPECT_FALSE(refunds.running("41"));
}

TEST_F(JourneyFlows, PrintTriesEachPathInTurn) {
  // The flags say which path takes the receipt, `roll` is what the till's own printer reports, and
  // `marked` is how often the order should be noted as printed.
  struct Case {
    const char* name;
    bool star, kitchen, printers, counter;
    PrintOutcome roll;
    const char* calls;
    const char* note;
    int marked;
  };
  const Case cases[] = {
      {"Star", true, false, true, true, PrintOutcome::printed, "star", "", 1},
      {"roll", false, false, true, true, PrintOutcome::printed, "star|roll", "Printing.", 1},
      {"counter", false, false, true, true, PrintOutcome::notSent, "star|roll|counter", "Printing.", 1},
      {"no printer took it", false, false, true, false, PrintOutcome::notSent, "star|roll|counter",
       "Nothing printed — no printer took the receipt.", 0},
      {"no printers", false, false, false, false, PrintOutcome::notSent, "star|roll", "Nothing printed — jammed", 0},
      {"unconfirmed roll prints nowhere else", false, false, true, true, PrintOutcome::unconfirmed, "star|roll",
       "The printer did not confirm — check the paper before pressing Print again (jammed)", 0},
      {"kitchen display", false, true, true, true, PrintOutcome::printed, "kitchen", "Printing.", 0},
  };
  // The paths are tried in the order Star, own roll, counter, and the first that takes the receipt
  // ends the search. An unconfirmed roll ends it as well, because paper may already have come out
  // and another path could print a second copy. With a kitchen display only the kitchen ticket is
  // sent, and the order is not marked. Without printers the counter is left out and the notice
  // gives the roll's own reason.
  for (const Case& c : cases) {
    links.calls.clear();
    links.notes.clear();
    links.marked = 0;
    links.starTakes = c.star;
    links.kitchen = c.kitchen;
    links.printers = c.printers;
    links.counterTakes = c.counter;
    // The roll carries "jammed" in every case, so the table also shows which outcomes pass the
    // printer's words on to the user.
    links.roll = PrintResult(c.roll, QStringLiteral("jammed"));
    auto print = button("print", order("41"));
    int closed = 0;
    QObject::connect(print.get(), &JourneyButton::closeSheet, [&] { ++closed; });
    await(print->run());
    EXPECT_EQ(links.calls.join("|"), c.calls) << c.name;
    // value(0) is an empty text when no notice was shown, which is what the Star case expects.
    EXPECT_EQ(links.notes.value(0), c.note) << c.name;
    EXPECT_EQ(links.marked, c.marked) << c.name;
    // Printing leaves the sheet open, unlike paying, refunding or collecting.
    EXPECT_EQ(closed, 0) << c.name;
    EXPECT_FALSE(print->busy()) << c.name;
  }
}

TEST_F(JourneyFlows, CollectAndMove) {
  auto collect = button("collect", order("41", "collection", "ready"));
  int closed = 0;
  QObject::connect(collect.get(), &JourneyButton::closeSheet, [&] { ++closed; });
  await(collect->run());
  EXPECT_EQ(links.calls, QStringList{"status 41 delivered"});
  EXPECT_EQ(closed, 1);

  // A failure is shown and leaves the sheet open.
  links.calls.clear();
  // Matches the start of the call's text, so the status change is recorded and then refused.
  links.failOn = QStringLiteral("status");
  collect = button("collect", order("41", "collection", "ready"));
  await(collect->run());
  EXPECT_EQ(links.notes, QStringList{"refused"});
  EXPECT_FALSE(collect->busy());
  links.failOn.clear();

  // To a table: no table picked changes nothing; a picked one moves and seats it.
  links.calls.clear();
  links.notes.clear();
  await(button("service", order("41"))->run());
  EXPECT_EQ(links.calls, QStringList{"pick Seat #41 at a table"});
  // The spaces around the table and the reason are there to be cut off: the calls below hold "7"
  // and "wants to sit".
  links.table = QStringLiteral(" 7 ");
  QVariantMap yes{{"yes", true}, {"reason", QStringLiteral("  wants to sit ")}};
  answer("journeyMove", yes);
  links.calls.clear();
  await(button("service", order("41"))->run());
  // The service is changed before the order is seated, and the joined text fixes that order.
  EXPECT_EQ(links.calls.join("|"), "pick Seat #41 at a table|service 41 table 7 reason=wants to sit|seat 41 7");
  EXPECT_EQ(links.notes, QStringList{"Moved to a table."});
}

// Adds orders placed online. The shelf lists such an order for confirming while it is new and
// unpaid; orders with the source "pos" go straight to the waiting ones.
class ShelfFlows : public JourneyFlows {
 protected:
  Order online(const QString& id) {
    Order o = order(id);
    o.source = QStringLiteral("online");
    return o;
  }
};

TEST_F(ShelfFlows, AutoConfirmsOnceAndRetriesAFailure) {
  CollectionsState shelf(links);
  links.awaiting = {online("41")};
  shelf.setAuto(true);
  ASSERT_TRUE(waitUntil([&] { return shelf.acceptedOnce("41"); }));
  // The store still lists it as new: more builds accept it no more.
  for (int i = 0; i < 3; ++i) shelf.rebuild();
  tavrin::test::waitUntil([] { return true; });
  EXPECT_EQ(links.calls.count("status 41 accepted"), 1);
  // The list still holds the order with its old status, yet its card already offers the next step:
  // the shelf goes by its own record of what it accepted.
  EXPECT_TRUE(shelf.cards().value(0).toMap().value("actions").toStringList().contains("handOver"));

  // A failed one stays new and is tried again on the next build.
  links.failOn = QStringLiteral("status 42");
  links.awaiting = {online("42")};
  shelf.rebuild();
  // Waits for the end of the failed attempt as well as its call. A rebuild while the order is
  // still being accepted would not start another try, and the test would wait in vain.
  ASSERT_TRUE(waitUntil([&] { return links.calls.count("status 42 accepted") == 1 && !shelf.accepting("42"); }));
  links.failOn.clear();
  shelf.rebuild();
  ASSERT_TRUE(waitUntil([&] { return shelf.acceptedOnce("42"); }));
  // The refused attempt was recorded before it threw, so it counts along with the one that worked.
  EXPECT_EQ(links.calls.count("status 42 accepted"), 2);
}

TEST_F(ShelfFlows, AutoIsRememberedAndASwitchBeforeThePreferencesGivesWay) {
  {
    // The inner block ends this shelf before reopen(), so the value read afterwards has to come
    // from what was stored.
    CollectionsState shelf(links);
    shelf.setPrefs(&prefs());
    shelf.setAuto(true);
  }
  reopen();
  CollectionsState again(links);
  again.setAuto(false);  // before the preferences arrive: not stored
  again.setPrefs(&prefs());
  // The stored "on" wins over the "off" set a moment earlier, and the stored value itself is not
  // overwritten.
  EXPECT_TRUE(again.autoOn());
  EXPECT_EQ(prefs().getBool(CollectionsState::kAutoKey), true);
}

TEST_F(ShelfFlows, ListsAndCounts) {
  Order fresh = online("40");
  Order root = paid(online("41"));
  Order a1 = order("42");
  a1.source = QStringLiteral("pos");
  a1.details.edit().addTo = QStringLiteral("41");
  // The copy keeps the reference to order 41, so both are added to the same order and not to each
  // other.
  Order a2 = a1;
  a2.id = QStringLiteral("43");
  a2.orderNumber = QStringLiteral("B7-43");
  links.awaiting = {fresh};
  CollectionsState shelf(links);
  EXPECT_EQ(shelf.title(), "Collections · 1");
  EXPECT_EQ(shelf.chips(), (QVariantList{"To confirm · 1", "Waiting", "Collected"}));
  // A group of an order and two added to it: one card, three orders.
  links.awaiting = {root, a1, a2};
  shelf.rebuild();
  // The title counts orders and the tabs count cards: one group of three gives 3 here and 1 under
  // "Waiting". A tab with no cards shows no number.
  EXPECT_EQ(shelf.title(), "Collections · 3");
  EXPECT_EQ(shelf.chips(), (QVariantList{"To confirm", "Waiting · 1", "Collected"}));
  shelf.setTab(1);
  ASSERT_EQ(shelf.cards().size(), 1);
  EXPECT_EQ(shelf.cards()[0].toMap().value("title").toString(), "#41 + #42 + #43");
  shelf.setTab(2);
  EXPECT_EQ(shelf.emptyText(), "Nothing collected yet today.");
}

// What a list model told its views: the rows changed, and how often it was reset, grew or shrank.
struct ModelNews {
  // The connections are tied to `guard`, a member, so they end with this object and the lambdas do
  // not run on a dead `this`. That member also makes the struct impossible to copy, which keeps
  // the captured pointer right.
  explicit ModelNews(const QAbstractItemModel& model) {
    QObject::connect(&model, &QAbstractItemModel::dataChanged, &guard, [this](const QModelIndex& a, const QModelIndex& b) {
      // A range is written out row by row, so a signal for rows 0 to 2 gives three entries and a
      // redraw that is too wide shows up.
      for (int row = a.row(); row <= b.row(); ++row) changed << row;
    });
    QObject::connect(&model, &QAbstractItemModel::modelReset, &guard, [this] { ++resets; });
    QObject::connect(&model, &QAbstractItemModel::rowsInserted, &guard, [this] { ++inserts; });
    QObject::connect(&model, &QAbstractItemModel::rowsRemoved, &guard, [this] { ++removes; });
  }
  void clear() {
    changed.clear();
    resets = inserts = removes = 0;
  }
  QObject guard;
  QList<int> changed;
  int resets = 0;
  int inserts = 0;
  int removes = 0;
};

TEST_F(ShelfFlows, ACardThatChangesRedrawsAloneAndATabSwitchMovesTheList) {
  // Orders from the till, waiting to be collected.
  auto counter = [](const QString& id) {
    Order o = order(id);
    o.source = QStringLiteral("pos");
    return o;
  };
  links.awaiting = {counter("41"), counter("42"), counter("43")};
  CollectionsState shelf(links);
  shelf.setTab(1);
  // Taken by reference once: the rows must change inside this same model, as views keep their
  // delegates only while the model stays.
  const MapRowsModel& cards = shelf.cardRows();
  ASSERT_EQ(cards.keys(), (QStringList{"41", "42", "43"}));
  // Made after the list was first filled, so those inserts are not counted.
  ModelNews news(cards);

  // The same lists again: nothing to redraw.
  shelf.rebuild();
  EXPECT_TRUE(news.changed.isEmpty());
  EXPECT_EQ(news.resets + news.inserts + news.removes, 0);

  // One order paid: its card alone changes, the others keep their delegates.
  links.awaiting = {counter("41"), paid(counter("42")), counter("43")};
  shelf.rebuild();
  // Exactly one entry: a second signal for the same row, or a range that takes in its neighbours,
  // would fail here.
  EXPECT_EQ(news.changed, QList<int>{1});
  EXPECT_EQ(news.resets + news.inserts + news.removes, 0);
  // The model's row and the plain list are two ways to read the same card and must not drift
  // apart.
  EXPECT_EQ(cards.get(1), shelf.cards().value(1).toMap());
  EXPECT_TRUE(cards.get(1).value("actions").toStringList().contains("handOver"));

  // One handed over: its row goes, the others stay as they are.
  news.clear();
  links.awaiting = {counter("41"), counter("43")};
  shelf.rebuild();
  EXPECT_EQ(cards.keys(), (QStringList{"41", "43"}));
  EXPECT_EQ(news.removes, 1);
  EXPECT_TRUE(news.changed.isEmpty());
  EXPECT_EQ(news.resets + news.inserts, 0);

  // Another tab: the model shows that tab's cards.
  shelf.setTab(0);
  // These orders came from the till and have nothing to confirm, so the first tab is empty.
  EXPECT_EQ(cards.count(), 0);
  shelf.setTab(1);
  EXPECT_EQ(cards.keys(), (QStringList{"41", "43"}));
}

TEST_F(ShelfFlows, HandOver) {
  Order paidOne = paid(order("41"));
  Order unpaid = order("42");
  unpaid.source = QStringLiteral("pos");
  unpaid.details.edit().addTo = QStringLiteral("41");
  links.awaiting = {paidOne, unpaid};
  // With no staff name the note has to say "by unknown", so that the handover is still put down to
  // somebody.
  links.staffName.reset();
  CollectionsState shelf(links);
  answer("notPaid", QStringLiteral("unpaid"));
  answer("unpaidReason", QStringLiteral("Staff meal"));
  await(shelf.run("41", "handOver", {}));
  // The paid order is handed over without a note; only the one that still owes carries the reason.
  EXPECT_EQ(links.calls.join("|"),
            "collected 41|collected 42 note=HANDED OVER UNPAID · Staff meal · by unknown");
  ASSERT_FALSE(links.scripted.asked.isEmpty());
  // The group is worth £20, but order 41 is paid, so the question names only the £10.00 of order
  // 42.
  EXPECT_EQ(links.scripted.asked.front().data.value("text").toString(), "#41 + #42 still owes £10.00.");
  EXPECT_EQ(links.notes, QStringList{"#41 + #42 handed over"});
  EXPECT_TRUE(logged("handed over unpaid: Staff meal"));

  // "Take payment" charges and does not hand over.
  links.calls.clear();
  checkout::CheckoutResult r;
  r.method = QStringLiteral("cash");
  links.checkoutAnswer = r;
  answer("notPaid", QStringLiteral("pay"));
  await(shelf.run("41", "handOver", {}));
  // Only the unpaid order is charged; a second settlement here would mean paying order 41 twice.
  EXPECT_EQ(links.queued.size(), 1);
  EXPECT_FALSE(links.calls.join("|").contains("collected"));
}

TEST_F(ShelfFlows, OneActionAtATimePerCard) {
  links.awaiting = {order("41")};
  CollectionsState shelf(links);
  checkout::CheckoutResult r;
  r.method = QStringLiteral("card");
  links.checkoutAnswer = r;
  links.checkoutGate.holding = true;
  shelf.act("41", "takePayment");
  // Comes before the event loop runs again, so the card must be marked busy as soon as the first
  // action starts.
  shelf.act("41", "takePayment");
  ASSERT_TRUE(waitUntil([&] { return links.checkouts == 1; }));
  EXPECT_EQ(shelf.busyCards(), QStringList{"41"});
  links.checkoutGate.open();
  ASSERT_TRUE(waitUntil([&] { return shelf.busyCards().isEmpty(); }));
  EXPECT_EQ(links.checkouts, 1);
  ASSERT_EQ(links.queued.size(), 1);
  EXPECT_EQ(links.queued[0].method, "card_online");
}

TEST_F(ShelfFlows, PaidOnMachineSeatAndCancel) {
  Order card = order("41", "collection", "accepted");
  // The card carries a payment of 10 that was not confirmed, and the order itself is still unpaid;
  // this is the state the "paid on the machine" action is run on.
  card.details.edit().cardUnconfirmed = Json{{"amount", 10}};
  Order paidTwo = paid(order("42"));
  paidTwo.details.edit().addTo = QStringLiteral("41");
  links.awaiting = {card, paidTwo};
  CollectionsState shelf(links);
  answer("paidOnMachine", true);
  await(shelf.run("41", "paidOnMachine", {}));
  // One settlement for a group of two: order 42 is already paid and must not be settled again.
  ASSERT_EQ(links.queued.size(), 1);
  EXPECT_EQ(links.notes.last(), "#41 paid on the card machine");
  EXPECT_TRUE(logged("recorded as paid on the card machine"));

  links.table = QStringLiteral("9");
  // Order 42 is left out here, so the move to a table concerns a single order.
  links.awaiting = {card};
  shelf.rebuild();
  await(shelf.run("41", "toTable", {}));
  EXPECT_EQ(links.notes.last(), "Seated at table 9 — on its bill now.");

  // Cancelling both: the unpaid one goes first, then the paid one's money question ("Back") stops the rest.
  links.awaiting = {card, paidTwo};
  shelf.rebuild();
  links.calls.clear();
  answer("cancelCollection", QStringLiteral("Customer left"));
  answer("moneyBack", QVariant());
  await(shelf.run("41", "cancel", "all"));
  // Order 41 stays cancelled although the rest was stopped: going back at the money question does
  // not undo what was already sent.
  EXPECT_EQ(links.calls, QStringList{"status 41 cancelled reason=Customer left"});
}

}  // namespace
}  // namespace tavrin::journey::test
