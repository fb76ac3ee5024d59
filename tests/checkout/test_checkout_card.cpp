// Card payments at the checkout: on the network card machine (the pending taking written before the sale starts,
// the tip question, the waiting dialog, the signature, every way a sale can fail and what staff may answer), by
// hand without a machine, on a mobile till's picked machine, and the in-app reader that this build never has; and a
// card that settles the bill, booked with its order before its summary shows.

#include "checkout_env.h"

#include "checkout/checkout_dialogs.h"
#include "payments/pending_recovery.h"
#include "payments/terminal_sale.h"

#include <QFile>

using namespace tavrin;
using namespace tavrin::test;

namespace {

class CardTest : public CheckoutTest {
 protected:
  CardTest() { device.f.terminalId = QStringLiteral("T1"); }
  checkout::CheckoutServices cardServices() {
    checkout::CheckoutServices s = services();
    s.terminalTimings.pollEveryMs = 5;
    if (scripted) {
      s.terminalCharge = [this](QString, double amount, TerminalChargeCalls calls) -> QCoro::Task<TerminalResult> {
        charged << amount;
        TerminalResult r = results.empty() ? TerminalResult{} : results.front();
        if (!results.empty()) results.pop_front();
        if (calls.onStarted && r.outcome != TerminalOutcome::notPaired)
          co_await calls.onStarted(QStringLiteral("at-scripted"));
        co_return r;
      };
    }
    return s;
  }
  CheckoutState& openCard(double total, std::optional<QString> preset = std::nullopt) {
    CheckoutInputs in;
    in.lines = {billLine(QStringLiteral("Dinner"), total)};
    in.title = QStringLiteral("Checkout");
    in.currency = QStringLiteral("GBP");
    in.presetTender = preset;
    state = std::make_unique<CheckoutState>(in, cardServices());
    QObject::connect(state.get(), &CheckoutState::said, [this](const QString& t) { said << t; });
    state->shown();
    return *state;
  }
  // The pending file as it is on disk now.
  Json pendingFile() {
    QFile f(pending().filePath());
    if (!f.open(QIODevice::ReadOnly)) return Json::array();
    return jr::parse(f.readAll().toStdString()).value_or(Json::array());
  }
  bool scripted = false;
  std::deque<TerminalResult> results;
  QList<double> charged;
};

TerminalResult outcome(TerminalOutcome o) {
  TerminalResult r;
  r.outcome = o;
  r.detail = QStringLiteral("X");
  return r;
}

}  // namespace

TEST_F(CardTest, ACardWithATipOnTheMachine) {
  connectHub();
  Json atStart;
  machine.onStart = [this, &atStart](const RecordedRequest&) { atStart = pendingFile(); };
  asker.answers[QStringLiteral("cardTip")].push_back(QVariant(true));
  asker.summaryDefault = QStringLiteral("wait");  // an approved card closes by itself
  CheckoutState& s = openCard(45.55);
  for (const char* k : {"5", "0"}) s.press(QString::fromLatin1(k));
  s.cardKey();
  const std::optional<CheckoutResult> r = closedWith();
  ASSERT_TRUE(r);
  // The tip question, the waiting dialog and the pending taking before the sale.
  const Question* tip = asker.last(QStringLiteral("cardTip"));
  ASSERT_TRUE(tip);
  EXPECT_EQ(tip->data.value("title").toString(), QStringLiteral("Charge £50.00 on the card?"));
  EXPECT_EQ(tip->data.value("yes").toString(), QStringLiteral("Yes — £4.45 tip"));
  EXPECT_TRUE(asker.shown.contains(QStringLiteral("cardWaiting")));
  ASSERT_EQ(atStart.size(), 1u);
  EXPECT_EQ(atStart[0]["amountMinor"], 5000);
  EXPECT_TRUE(jr::textOr(atStart[0], {"id"}).startsWith(r->saleRef + QStringLiteral("-card-")));
  EXPECT_EQ(machine.sales.at(0).amount, 50.0);
  // The result and the summary that closed by itself.
  EXPECT_EQ(r->method, QStringLiteral("card"));
  EXPECT_NEAR(r->tip, 4.45, 1e-9);
  EXPECT_EQ(r->providerRef, QStringLiteral("ref-at-1"));
  EXPECT_FALSE(r->printReceipt);
  auto* summary = qobject_cast<checkout::SaleSummary*>(asker.summaryObjects.value(0).data());
  Q_UNUSED(summary);
  // The hub hears the card with its tip, and the pending taking goes once the sale is written.
  ASSERT_TRUE(waitUntil([this] { return taken().size() == 1; }));
  const Json t = taken()[0];
  EXPECT_NEAR(t["amount"].get<double>(), 50.00, 1e-9);
  EXPECT_NEAR(t["tip"].get<double>(), 4.45, 1e-9);
  EXPECT_EQ(jr::textOr(t, {"provider"}), QStringLiteral("dojo"));
  EXPECT_EQ(jr::textOr(t, {"providerRef"}), QStringLiteral("ref-at-1"));
  EXPECT_EQ(jr::textOr(t, {"card"}), QStringLiteral("VISA •••• 4242"));
  ASSERT_TRUE(waitUntil([this] { return pendingIds().isEmpty(); }));
  ASSERT_EQ(sales().size(), 1u);
  EXPECT_EQ(sales()[0]["payments"].dump(), R"([{"method":"card","amount":45.55}])");
  EXPECT_NEAR(sales()[0]["tip"].get<double>(), 4.45, 1e-9);
}

TEST_F(CardTest, TheMachinesSignatureQuestion) {
  TerminalScript script;
  script.signatureAtPoll = 1;
  script.signaturePolls = 2;
  machine.next.push_back(script);
  asker.answers[QStringLiteral("signature")].push_back(QVariant(true));
  CheckoutState& s = openCard(20, QStringLiteral("card"));
  Q_UNUSED(s);
  ASSERT_TRUE(closedWith());
  const Question* q = asker.last(QStringLiteral("signature"));
  ASSERT_TRUE(q);
  EXPECT_EQ(q->data.value("title").toString(), QStringLiteral("Check the signature"));
  EXPECT_EQ(machine.sales.at(0).signature, true);
}

TEST_F(CardTest, EveryWayASaleFailsAndWhatStaffMayAnswer) {
  scripted = true;
  struct Case {
    TerminalOutcome outcome;
    QString title;
    QString colour;
    bool manual;
  };
  const Case cases[] = {
      {TerminalOutcome::declined, QStringLiteral("Card declined"), QStringLiteral("error"), false},
      {TerminalOutcome::cancelled, QStringLiteral("Card payment cancelled"), QStringLiteral("error"), false},
      {TerminalOutcome::expired, QStringLiteral("Card payment timed out"), QStringLiteral("error"), false},
      {TerminalOutcome::timedOut, QStringLiteral("Payment result cannot be confirmed"), QStringLiteral("warning"), true},
      {TerminalOutcome::networkError, QStringLiteral("The card machine did not answer"), QStringLiteral("warning"), true},
      {TerminalOutcome::notPaired, QStringLiteral("No card machine assigned"), QStringLiteral("warning"), true},
      {TerminalOutcome::offline, QStringLiteral("The card machine is off the network"), QStringLiteral("warning"), false},
      {TerminalOutcome::wouldNotStart, QStringLiteral("The card machine did not answer"), QStringLiteral("warning"), false},
  };
  for (const Case& c : cases) {
    results = {outcome(c.outcome)};
    asker.answers[QStringLiteral("cardFailed")].push_back(QVariant(QStringLiteral("cancel")));
    CheckoutState& s = openCard(10, QStringLiteral("card"));
    ASSERT_TRUE(waitUntil([this, &c] {
      const Question* q = asker.last(QStringLiteral("cardFailed"));
      return q && q->data.value("title").toString() == c.title && asker.asked.size() > 0;
    }));
    const Question* q = asker.last(QStringLiteral("cardFailed"));
    EXPECT_EQ(q->data.value("colour").toString(), c.colour) << c.title.toStdString();
    EXPECT_EQ(q->data.value("manual").toBool(), c.manual) << c.title.toStdString();
    ASSERT_TRUE(waitUntil([this] { return logged(QStringLiteral("card refused — back to the bill, nothing taken")); }));
    EXPECT_TRUE(s.core().bill.s.legs.isEmpty());
    EXPECT_FALSE(s.closed());
    asker.asked.clear();
  }
  // Not knowing whether a card went through leaves it to the recovery; a certain refusal leaves nothing behind.
  ASSERT_TRUE(waitUntil([this] { return pendingIds().size() == 2; }));
  EXPECT_EQ(pendingFile()[0]["sale"], "at-scripted");
}

TEST_F(CardTest, RecordedAsSuccessfulTryAgainAndCashInstead) {
  scripted = true;
  connectHub();
  // "Record as successful" after a time-out: a card payment with no reference, logged with who recorded it.
  results = {outcome(TerminalOutcome::timedOut)};
  asker.answers[QStringLiteral("cardFailed")].push_back(QVariant(QStringLiteral("manual")));
  openCard(10, QStringLiteral("card"));
  std::optional<CheckoutResult> r = closedWith();
  ASSERT_TRUE(r);
  EXPECT_EQ(r->method, QStringLiteral("card"));
  EXPECT_FALSE(r->providerRef.has_value());
  EXPECT_TRUE(logged(QStringLiteral("card taken on the machine by hand — no acquirer reference")));
  ASSERT_TRUE(waitUntil([this] { return pendingIds().isEmpty(); }));  // booked with the sale

  // "Try the card again" runs a new sale; the second is approved.
  TerminalResult ok = outcome(TerminalOutcome::approved);
  ok.ref = QStringLiteral("R2");
  results = {outcome(TerminalOutcome::declined), ok};
  asker.answers[QStringLiteral("cardFailed")].push_back(QVariant(QStringLiteral("again")));
  openCard(10, QStringLiteral("card"));
  r = closedWith();
  ASSERT_TRUE(r);
  EXPECT_EQ(r->providerRef, QStringLiteral("R2"));
  EXPECT_EQ(charged.size(), 3);

  // "Take cash instead": nothing taken, the pad is cleared and the notice asks for the cash.
  results = {outcome(TerminalOutcome::declined)};
  asker.answers[QStringLiteral("cardFailed")].push_back(QVariant(QStringLiteral("cash")));
  CheckoutState& s = openCard(10);
  s.press(QStringLiteral("7"));
  s.cardKey();
  ASSERT_TRUE(waitUntil([this] {
    return !said.isEmpty() &&
           said.last() == QStringLiteral("Card not taken. Type what the guest hands over for £7.00, then press CASH.");
  }));
  EXPECT_TRUE(s.pad().isEmpty());
  EXPECT_FALSE(s.closed());
}

TEST_F(CardTest, WithoutAMachineStaffConfirmTheCardByHand) {
  device.f.terminalId.clear();
  asker.answers[QStringLiteral("byHand")].push_back(QVariant(QStringLiteral("taken")));
  openCard(12, QStringLiteral("card"));
  const std::optional<CheckoutResult> r = closedWith();
  ASSERT_TRUE(r);
  EXPECT_EQ(r->method, QStringLiteral("card"));
  EXPECT_TRUE(r->cardSlips.isEmpty());
  EXPECT_TRUE(machine.sales.empty());
  EXPECT_TRUE(logged(QStringLiteral("card payment confirmed by hand — no terminal on this till")));
  const Question* q = asker.last(QStringLiteral("byHand"));
  EXPECT_EQ(q->data.value("title").toString(), QStringLiteral("Card · £12.00"));
}

TEST_F(CardTest, AMobileTillPicksItsMachineForEveryCharge) {
  device.f.role = QStringLiteral("mobile-till");
  device.f.branchSubdomain = QStringLiteral("main");
  device.f.terminalId.clear();
  cloud.respond(QStringLiteral("GET"), QStringLiteral("/api/device/terminals"),
                ScriptedResponse::json(Json{{"ok", true}, {"terminals", Json::array({Json{{"tpi", "T9"}, {"status", "AVAILABLE"}}})}}));
  // Dismissed: nothing charged and no failure dialog.
  asker.onShow = [](const QString& kind, QObject* live) {
    if (kind == QLatin1String("picker"))
      QTimer::singleShot(0, live, [p = QPointer<TerminalPicker>(qobject_cast<TerminalPicker*>(live))] {
        if (p) p->close();
      });
  };
  CheckoutState& s = openCard(15, QStringLiteral("card"));
  ASSERT_TRUE(waitUntil([this] { return asker.hidden.contains(QStringLiteral("picker")); }));
  EXPECT_EQ(asker.count(QStringLiteral("cardFailed")), 0);
  EXPECT_FALSE(s.closed());
  // Picked: the sale runs on the machine picked, which becomes the device's.
  asker.onShow = [](const QString& kind, QObject* live) {
    if (kind != QLatin1String("picker")) return;
    auto* p = qobject_cast<TerminalPicker*>(live);
    QObject::connect(p, &TerminalPicker::changed, p, [p] {
      if (!p->loading() && !p->answeredYet()) p->pick(QStringLiteral("T9"));
    });
  };
  s.cardKey();
  ASSERT_TRUE(closedWith());
  EXPECT_EQ(device.chosen, QStringList{QStringLiteral("T9")});
  EXPECT_EQ(machine.sales.at(0).terminalId, QStringLiteral("T9"));
}

TEST_F(CardTest, TheReaderIsNeverTriedWithoutItsTenderAndNeverReadyWithIt) {
  device.f.tenders = {QStringLiteral("zettle"), QStringLiteral("cash")};
  openCard(5, QStringLiteral("card"));
  ASSERT_TRUE(closedWith());
  EXPECT_EQ(gateway->activeName(), QStringLiteral("Zettle"));  // activated, asked, not ready
  EXPECT_EQ(machine.sales.size(), 1u);                        // so the machine took it
  EXPECT_TRUE(await(ledger().all()).empty());
}

// A card that settles the bill ends as the sale whatever its summary answers: the sale, its hub payment and what
// the opener keeps with it (the order it becomes) are on disk before the summary shows, so a till stopped while the
// summary is open starts again with them. Then, whatever the staff do on the summary (or when the screen goes from
// under it), the opener is handed that one sale, booked once, with the receipt asked for on the summary.
TEST_F(CardTest, ACardThatSettlesTheBillIsBookedWithItsOrderBeforeTheSummaryShows) {
  struct Case {
    const char* name;
    QString action;      // what is done with the last summary: "confirm", "back", "close", "wait" (left to close by
                         // itself), "gone" (the screen goes while it shows), "screen back" (the screen's back key
                         // while it shows)
    double cashFirst;    // a part payment in cash before the card
    bool bookedAtShow;   // the sale is on disk as the summary shows
    bool receipt;        // the result asks for the receipt
  };
  const Case cases[] = {
      {"confirmed", QStringLiteral("confirm"), 0, true, false},
      {"gone back from", QStringLiteral("back"), 0, true, false},
      {"closed", QStringLiteral("close"), 0, true, false},
      {"left to close by itself", QStringLiteral("wait"), 0, true, false},
      {"the screen goes while it shows", QStringLiteral("gone"), 0, true, false},
      {"the screen's back key while it shows", QStringLiteral("screen back"), 0, true, false},
      {"part paid in cash, confirmed with its receipt", QStringLiteral("confirm"), 5, true, true},
      {"part paid in cash, the screen goes", QStringLiteral("gone"), 5, true, false},
  };
  connectHub();
  std::size_t charges = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t salesBefore = sales().size();
    const std::size_t takenBefore = taken().size();
    std::vector<std::pair<std::size_t, std::size_t>> atShow;  // (sales, order rows) as each summary shows
    // A summary that must stay while the screen goes, or its back key is pressed, is held.
    const bool stays = c.action == QLatin1String("gone") || c.action == QLatin1String("screen back");
    asker.onShow = [&](const QString& kind, QObject* live) {
      if (kind != QLatin1String("summary")) return;
      atShow.emplace_back(sales().size() - salesBefore, store().pending(QStringLiteral("order")).size());
      if (stays) qobject_cast<checkout::SaleSummary*>(live)->hold();
    };
    asker.summaries.clear();
    if (c.cashFirst > 0) asker.summaries.push_back(QStringLiteral("confirm"));
    asker.summaries.push_back(stays ? QStringLiteral("wait") : c.action);
    asker.summaryObjects.clear();

    CheckoutInputs in;
    in.lines = {billLine(QStringLiteral("Dinner"), 12.50)};
    in.title = QStringLiteral("Checkout");
    in.currency = QStringLiteral("GBP");
    int made = 0;
    in.rowsWithSale = [&made](const CheckoutResult& r) {
      ++made;
      return std::vector<checkout::RowWithSale>{checkout::RowWithSale{
          QStringLiteral("order"), QStringLiteral("pos-") + r.saleRef, Json{{"saleRef", jr::ss(r.saleRef)}}}};
    };
    state = std::make_unique<CheckoutState>(in, cardServices());
    std::optional<std::optional<CheckoutResult>> handed;
    auto opener = [](CheckoutState& s, std::optional<std::optional<CheckoutResult>>& out) -> QCoro::Task<> {
      out = co_await s.result();
    };
    QCoro::Task<> waiting = opener(*state, handed);
    state->shown();
    if (c.cashFirst > 0) {
      state->press(QStringLiteral("5"));
      state->cashKey();
      ASSERT_TRUE(waitUntil([&] { return atShow.size() == 1 && asker.hidden.count(QStringLiteral("summary")) > 0; }));
    }
    asker.hidden.clear();
    state->cardKey();
    const std::size_t last = c.cashFirst > 0 ? 1 : 0;
    ASSERT_TRUE(waitUntil([&] { return atShow.size() == last + 1; }));
    if (c.action == QLatin1String("gone")) state.reset();
    if (c.action == QLatin1String("screen back")) state->back();
    ASSERT_TRUE(waitUntil([&] { return handed.has_value(); }));
    ++charges;

    EXPECT_EQ(atShow[last].first, c.bookedAtShow ? 1u : 0u) << "the sale was not on disk as its summary showed";
    ASSERT_TRUE(*handed) << "the opener was not handed the sale";
    const CheckoutResult& r = **handed;
    EXPECT_FALSE(r.partial);
    EXPECT_TRUE(r.rowsKept);
    EXPECT_EQ(r.printReceipt, c.receipt);
    EXPECT_EQ(made, 1);
    EXPECT_EQ(sales().size(), salesBefore + 1);
    int orders = 0;
    for (const Json& row : store().pending(QStringLiteral("order")))
      if (jr::textOr(row, {"saleRef"}) == r.saleRef) ++orders;
    EXPECT_EQ(orders, 1);
    EXPECT_EQ(machine.sales.size(), charges) << "the card was charged again";
    ASSERT_TRUE(waitUntil([&] { return taken().size() >= takenBefore + 1 + (c.cashFirst > 0 ? 1 : 0); }));
    int cards = 0;
    for (std::size_t i = takenBefore; i < taken().size(); ++i)
      if (jr::textOr(taken()[i], {"method"}) == QLatin1String("card")) ++cards;
    EXPECT_EQ(cards, 1);
    ASSERT_TRUE(waitUntil([this] { return pendingIds().isEmpty(); }));
    state.reset();
  }
}

// A cash payment under its summary is the summary's to take or give back: nothing is booked before it answers.
TEST_F(CardTest, CashUnderItsSummaryIsBookedOnlyOnceConfirmed) {
  std::size_t atShow = 99;
  asker.onShow = [&](const QString& kind, QObject*) {
    if (kind == QLatin1String("summary")) atShow = sales().size();
  };
  asker.summaries = {QStringLiteral("back")};
  CheckoutState& s = openCard(12.50);
  asker.answers[QStringLiteral("cash")].push_back(QVariant(20.0));
  s.cashKey();
  ASSERT_TRUE(waitUntil([this] { return asker.hidden.contains(QStringLiteral("summary")); }));
  ASSERT_TRUE(waitUntil([this] { return pendingIds().isEmpty(); }));
  EXPECT_EQ(atShow, 0u);
  EXPECT_FALSE(s.closed());
  EXPECT_TRUE(sales().empty());
}

// A till stopped while the card machine was still taking a ticket's card, before it heard the answer, starts again
// with the ticket still on it; staff ring it again. The device API answers the same ticket with the payment the
// machine already took: the sale is booked with its one order, the card is not charged again, and the money is in
// the hub's takings once, whether the recovery of interrupted payments booked it before the ticket was rung again
// or comes to it after.
TEST_F(CardTest, ATicketRungAgainAfterACrashIsBookedOnceWithItsOneOrder) {
  struct Case {
    const char* name;
    bool recoveryFirst;
  } cases[] = {{"the recovery booked the money first", true}, {"rung again before the recovery", false}};
  connectHub();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString basket = QStringLiteral("ticket-") + QString::fromLatin1(c.name).left(6);
    // The charge the crash cut off: the machine took the card; the till kept only its pending entry and handle.
    HttpRequest start;
    start.method = "POST";
    start.url = QUrl(cloud.baseUrl() + QStringLiteral("/api/device/terminal/sale"));
    start.body = QByteArray::fromStdString(
        Json{{"terminalId", "T1"}, {"amount", 12.5}, {"currency", "GBP"}, {"reference", jr::ss(basket)}}.dump());
    const QString at = jr::textOr(jr::parse(await(http.send(start)).body.toStdString()).value_or(Json()), {"at"});
    ASSERT_FALSE(at.isEmpty());
    TerminalScript& script = machine.sales.back().script;
    script.pollsBeforeEnd = 0;
    PendingTaking cut;
    cut.id = QStringLiteral("sale-till-%1-card-1").arg(machine.sales.size());
    cut.amountMinor = 1250;
    cut.at = clock.now().addSecs(-600);
    cut.label = QStringLiteral("Checkout");
    cut.sale = at;
    await(pending().put(cut));
    const std::size_t charges = machine.sales.size();

    RecoveryServices rs{pending(), ledger(), hubTakings(), log(), clock, http};
    rs.isSolin = [] { return false; };
    rs.writeBase = [this] { return cloud.baseUrl(); };
    rs.saleRecorded = [this](const QString& ref) { return store().hasSale(ref); };
    rs.pollSale = [this](QString handle) -> QCoro::Task<std::optional<TerminalPoll>> {
      TerminalSale sale(http, log(), [this] { return cloud.baseUrl(); }, [] { return HttpHeaders{}; });
      std::optional<TerminalPoll> p = co_await sale.poll(handle);
      co_return p;
    };
    PendingRecovery recovery(rs);
    auto moneyOf = [this](const QString& ref) {
      QStringList ids;
      for (const Json& t : hubBook.takings)
        if (jr::textOr(t, {"providerRef"}) == ref) ids << jr::textOr(t, {"id"});
      return ids;
    };
    if (c.recoveryFirst) {
      await(recovery.run());
      ASSERT_TRUE(waitUntil([&] { return !moneyOf(QStringLiteral("ref-") + at).isEmpty(); }));
    }

    CheckoutInputs in;
    in.lines = {billLine(QStringLiteral("Dinner"), 12.50)};
    in.title = QStringLiteral("Checkout");
    in.currency = QStringLiteral("GBP");
    in.presetTender = QStringLiteral("card");
    in.basketRef = basket;
    in.rowsWithSale = [](const CheckoutResult& r) {
      return std::vector<checkout::RowWithSale>{checkout::RowWithSale{
          QStringLiteral("order"), QStringLiteral("pos-") + r.saleRef,
          Json{{"saleRef", jr::ss(r.saleRef)}, {"cardRef", jr::ss(r.providerRef.value_or(QString()))}}}};
    };
    state = std::make_unique<CheckoutState>(in, cardServices());
    state->shown();
    const std::optional<CheckoutResult> r = closedWith();
    ASSERT_TRUE(r) << "the ticket was not sold";
    EXPECT_EQ(r->providerRef, QStringLiteral("ref-") + at);
    EXPECT_EQ(machine.sales.size(), charges) << "the card was charged again";
    int orders = 0;
    for (const Json& row : store().pending(QStringLiteral("order")))
      if (jr::textOr(row, {"cardRef"}) == QLatin1String("ref-") + at) ++orders;
    EXPECT_EQ(orders, 1);
    EXPECT_TRUE(store().hasSale(r->saleRef));
    ASSERT_TRUE(waitUntil([this] { return pendingIds().isEmpty(); })) << "the cut-off charge is still pending";

    if (!c.recoveryFirst) await(recovery.run());
    ASSERT_TRUE(waitUntil([&] { return hubTakings().waiting() == 0; }));
    EXPECT_EQ(moneyOf(QStringLiteral("ref-") + at), QStringList{PendingRecovery::terminalPaymentId(at)});
    state.reset();
  }
}
