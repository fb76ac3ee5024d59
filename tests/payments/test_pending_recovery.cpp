// Settling the payments a crash interrupted: what waits, what is dropped, what is asked, where a payment is booked
// (the hub's takings and the reader's ledger, or the stand-alone shop's own book), and card sales on the network
// machine settled by asking the device API how they ended.

#include "payments/payment_gateway.h"
#include "payments/pending_recovery.h"
#include "payments_env.h"

#include "net/http_client.h"
#include "support/fake_card_terminal.h"
#include "support/fake_http_server.h"

using namespace tavrin;
using namespace tavrin::test;

namespace {

// Drives a PendingRecovery against a local fake HTTP server. Its callbacks read this fixture's
// flags each time they are called, so a test can change solin, answerYes or dismiss after the
// recovery is built and the next run sees the new value.
class RecoveryTest : public PaymentsTest {
 protected:
  // Builds the recovery on first use and then keeps it. After recovery_.reset() the next call
  // builds a new one, with nothing carried over from the last, so a test that wants the recovery
  // to stay gone must not call this again.
  PendingRecovery& recovery() {
    if (!recovery_) {
      // The values go in by position, so they must follow the order of the struct's members. The
      // seven empty braces are the callbacks, set by name below.
      RecoveryServices s{pending(), ledger(), takings(), log(), clock, http, gateway.get(), {}, {}, {}, {}, {}, {}, {}};
      s.isSolin = [this] { return solin; };
      s.currency = [] { return QStringLiteral("GBP"); };
      s.writeBase = [this] { return cloud.baseUrl(); };
      s.headers = [] { return HttpHeaders{{"x-device-token", "tok"}}; };
      // A coroutine, so the texts come in by value and live in its frame. The checks are EXPECTs
      // because a failing ASSERT does a plain return, which a coroutine may not contain. The
      // question is noted before anything can throw, so a dismissed one still counts in questions.
      s.ask = [this](QString title, QString text, QString no, QString yes) -> QCoro::Task<bool> {
        questions << text;
        EXPECT_EQ(title, QStringLiteral("A payment was interrupted"));
        EXPECT_EQ(no, QStringLiteral("Not taken"));
        EXPECT_EQ(yes, QStringLiteral("Yes, record it"));
        // A dismissal is an exception, not false: false is the answer "Not taken", which lets the
        // payment be dropped.
        if (dismiss) throw std::runtime_error("the question was dismissed");
        co_return answerYes;
      };
      s.saleRecorded = [this](const QString& ref) { return store().hasSale(ref); };
      // The sale object lives in this coroutine's frame, so it lasts until the awaited poll has
      // ended.
      s.pollSale = [this](QString at) -> QCoro::Task<std::optional<TerminalPoll>> {
        TerminalSale sale(http, log(), realClock, [this] { return cloud.baseUrl(); }, TerminalDevice{});
        std::optional<TerminalPoll> p = co_await sale.poll(at);
        co_return p;
      };
      RecoveryTimings t;
      t.firstMs = 10;
      // A minute is far longer than a test should take, so scheduled() can be checked without the
      // next run coming in between, and a second run is one the test starts itself.
      t.againMs = 60000;
      recovery_ = std::make_unique<PendingRecovery>(s, t);
    }
    return *recovery_;
  }
  // The age is counted back from the test's clock, not the real one. The amount is fixed at 1250
  // minor units, which the tests expect as £12.50 in the question and 12.5 in the booking.
  PendingTaking taking(const QString& id, const QString& method, qint64 ageSeconds, QString label = QStringLiteral("L"),
                       QString what = QStringLiteral("W")) {
    PendingTaking t;
    t.id = id;
    t.method = method;
    t.amountMinor = 1250;
    t.at = clock.now().addSecs(-ageSeconds);
    t.label = std::move(label);
    t.table = QStringLiteral("4");
    t.staff = QStringLiteral("Ann");
    t.what = std::move(what);
    return t;
  }
  // Reads the pending file through its keeper and keeps its order, so comparing with a list checks
  // the order too.
  QStringList ids() {
    QStringList out;
    for (const PendingTaking& t : await(pending().all())) out << t.id;
    return out;
  }

  FakeHttpServer cloud;
  NetworkHttpClient http;
  Clock realClock;
  std::unique_ptr<PaymentGateway> gateway = payment_config::build();
  // True takes the stand-alone way: bookings go to the fake server's takings address instead of
  // the hub.
  bool solin = false;
  bool answerYes = true;
  // Goes before answerYes: while it is set, no answer is given at all.
  bool dismiss = false;
  QStringList questions;
  // Declared last so that it is destroyed first: it holds a bare pointer to the gateway, and its
  // callbacks use the members above.
  std::unique_ptr<PendingRecovery> recovery_;
};

}  // namespace

TEST_F(RecoveryTest, YoungTakingsWaitOldOnesAreDroppedAndNothingIsAskedWithoutTheHub) {
  await(pending().put(taking(QStringLiteral("young"), QStringLiteral("cash"), 30)));
  // 21 hours, or 75,600 seconds, is past the age at which the till still settles a payment, so it
  // leaves the file with a log line and without a question.
  await(pending().put(taking(QStringLiteral("old"), QStringLiteral("cash"), 21 * 3600)));
  await(pending().put(taking(QStringLiteral("waits"), QStringLiteral("card"), 300)));
  await(recovery().run());
  EXPECT_EQ(ids(), (QStringList{QStringLiteral("young"), QStringLiteral("waits")}));
  EXPECT_TRUE(questions.isEmpty());
  EXPECT_TRUE(logged(QStringLiteral("an interrupted payment was too old to settle here — left to the office")));
  EXPECT_TRUE(recovery().scheduled());  // again in 60 s
  EXPECT_TRUE(taken().empty());
}

// Five payments are put in but only four are asked about and booked. A cash payment is booked as
// "interrupted-" and its id, a card one as "zettle-" and its id.
TEST_F(RecoveryTest, ConfirmedTakingsAreBookedOnTheHub) {
  connectHub();
  await(pending().put(taking(QStringLiteral("c1"), QStringLiteral("cash"), 300)));
  // The empty label makes the booking start with "Sale" instead.
  await(pending().put(taking(QStringLiteral("c2"), QStringLiteral("cash"), 300, QString())));
  await(pending().put(taking(QStringLiteral("z1"), QStringLiteral("card"), 300)));
  await(pending().put(taking(QStringLiteral("long"), QStringLiteral("cash"), 300, QString(70, QLatin1Char('L')))));
  // A reader payment the ledger already holds was booked before the till closed.
  ZettlePayment booked;
  // The reference equals the id of the pending payment put in below; that match is what lets it be
  // dropped without a question or a second booking.
  booked.reference = QStringLiteral("known");
  booked.takenAt = clock.now();
  await(ledger().record(booked));
  await(pending().put(taking(QStringLiteral("known"), QStringLiteral("card"), 300)));
  await(recovery().run());
  EXPECT_TRUE(ids().isEmpty());
  EXPECT_EQ(questions.size(), 4);
  EXPECT_TRUE(questions[0].startsWith(QStringLiteral("£12.50 by cash at ")));
  // The hub hears the messages some time after run() has ended, so the test has to wait for them.
  ASSERT_TRUE(waitUntil([this] { return taken().size() == 4; }));
  const std::vector<Json> t = taken();
  EXPECT_EQ(jr::textOr(t[0], {"id"}), QStringLiteral("interrupted-c1"));
  EXPECT_EQ(t[0]["amount"], 12.5);
  EXPECT_EQ(jr::textOr(t[0], {"label"}), QStringLiteral("L · till closed · W"));
  EXPECT_EQ(jr::textOr(t[0], {"at"}).right(1), QStringLiteral("Z"));
  EXPECT_TRUE(jr::textOr(t[1], {"label"}).startsWith(QStringLiteral("Sale · till closed")));
  EXPECT_EQ(jr::textOr(t[2], {"id"}), QStringLiteral("zettle-z1"));
  EXPECT_EQ(jr::textOr(t[2], {"provider"}), QStringLiteral("zettle"));
  // The 70 letters alone are over the limit, so the whole label is cut to 60 characters.
  EXPECT_EQ(jr::textOr(t[3], {"label"}).size(), 60);
  // The card confirmed by staff is in the reader's ledger with no card label and no slip.
  bool inLedger = false;
  for (const ZettlePayment& p : await(ledger().all()))
    if (p.reference == QLatin1String("z1")) inLedger = p.card.isEmpty() && p.slip.isEmpty();
  EXPECT_TRUE(inLedger);
  EXPECT_FALSE(recovery().scheduled());
}

TEST_F(RecoveryTest, AQuestionDismissedOrNotShownKeepsThePaymentForTheNextRun) {
  connectHub();
  await(pending().put(taking(QStringLiteral("c1"), QStringLiteral("cash"), 300)));
  dismiss = true;
  await(recovery().run());
  EXPECT_EQ(ids(), QStringList{QStringLiteral("c1")}) << "neither booked nor dropped as not taken";
  EXPECT_TRUE(logged(QStringLiteral("could not settle an interrupted payment")));
  EXPECT_FALSE(logged(QStringLiteral("An interrupted payment was not taken, said the till")));
  EXPECT_TRUE(recovery().scheduled());
  dismiss = false;
  // The same recovery runs again and now gets a yes. Two questions in all: the dismissed one and
  // this one.
  await(recovery().run());
  EXPECT_TRUE(ids().isEmpty());
  EXPECT_EQ(questions.size(), 2);
  ASSERT_TRUE(waitUntil([this] { return taken().size() == 1; }));
}

TEST_F(RecoveryTest, StandAloneBooksInTheShopsOwnBookAndAsksAgainAfterARefusal) {
  solin = true;
  cloud.respond(QStringLiteral("POST"), QStringLiteral("/api/device/terminal/recover"),
                ScriptedResponse::json(Json{{"recovered", Json::array({Json{{"amount", 9.5}, {"at", "t"}, {"ref", "r"}}})},
                                            {"open", 1}}));
  // The queued refusal is used up by the first booking; the second gets the standing answer set on
  // the next line.
  cloud.queue(QStringLiteral("POST"), QStringLiteral("/api/device/takings"), ScriptedResponse::json(Json{{"message", "bad amount"}}, 400));
  cloud.respond(QStringLiteral("POST"), QStringLiteral("/api/device/takings"), ScriptedResponse::json(Json::object()));
  await(pending().put(taking(QStringLiteral("s1"), QStringLiteral("card"), 300)));
  await(recovery().run());
  EXPECT_EQ(ids(), QStringList{QStringLiteral("s1")});  // refused: stays
  EXPECT_TRUE(logged(QStringLiteral("could not settle an interrupted payment")));
  EXPECT_TRUE(logged(QStringLiteral("Dojo took a card the till never heard back about — put in the takings")));
  await(recovery().run());
  EXPECT_TRUE(ids().isEmpty());
  EXPECT_EQ(questions.size(), 2);  // asked again
  const RecordedRequest booked = cloud.requestsTo(QStringLiteral("POST"), QStringLiteral("/api/device/takings")).last();
  // In the shop's own book a confirmed card is booked as "card-" and its id, and the reader's
  // ledger stays empty.
  EXPECT_EQ(jr::textOr(booked.json(), {"id"}), QStringLiteral("card-s1"));
  EXPECT_TRUE(await(ledger().all()).empty());
  EXPECT_TRUE(recovery().scheduled());  // the local backend still has an open card sale
}

TEST_F(RecoveryTest, AStandAloneShopThatCouldNotBeAskedIsAskedAgainLater) {
  // Nothing is waiting on this till, so only the shop's answer decides whether the run comes again.
  solin = true;
  struct Case {
    ScriptedResponse answer;
    bool again;
    bool told;
  };
  // A 503 and a 200 whose body is not JSON both count as not asked: told and tried again. An
  // answer with open 1 also brings another run, but nothing failed, so nothing is told. Only open
  // 0 ends it.
  const Case cases[] = {{ScriptedResponse::json(Json{{"message", "busy"}}, 503), true, true},
                        {ScriptedResponse::make(200, "<html>"), true, true},
                        {ScriptedResponse::json(Json{{"open", 0}}), false, false},
                        {ScriptedResponse::json(Json{{"open", 1}}), true, false}};
  const QString told = QStringLiteral("the card machine's unheard sales could not be settled — trying again later");
  for (const Case& c : cases) {
    // A new recovery for each case, so that a run scheduled by the case before can't pass for this
    // one's.
    recovery_.reset();
    // The log keeps the lines of earlier cases, so only a rise in the count shows that this case
    // told something.
    const int before = logCount(told);
    cloud.respond(QStringLiteral("POST"), QStringLiteral("/api/device/terminal/recover"), c.answer);
    await(recovery().run());
    EXPECT_EQ(recovery().scheduled(), c.again) << c.answer.status;
    EXPECT_EQ(logCount(told) > before, c.told) << c.answer.status;
  }
}

// On a stand-alone till the shop's own recovery books only the sales whose end nobody saw; a sale this till saw
// approved, or sees approved now, and never booked is booked here under the id the shop's recovery would give it
// ("dojo-" and the machine's session), so that whichever books it first, it is booked once.
TEST_F(RecoveryTest, AStandAloneCardSaleTheMachineTookIsBookedInTheShopUnderItsSession) {
  solin = true;
  // The shop's own recovery reports nothing recovered and nothing open, so the booking checked
  // below can only come from this till asking about the sale.
  cloud.respond(QStringLiteral("POST"), QStringLiteral("/api/device/terminal/recover"),
                ScriptedResponse::json(Json{{"ok", true}, {"recovered", Json::array()}, {"open", 0}}));
  cloud.respond(QStringLiteral("GET"), QStringLiteral("/api/device/terminal/status"),
                ScriptedResponse::json(Json{{"finished", true}, {"ok", true}, {"result", "SUCCESSFUL"}, {"ref", "ts_9"}}));
  cloud.respond(QStringLiteral("POST"), QStringLiteral("/api/device/takings"), ScriptedResponse::json(Json{{"ok", true}}));
  PendingTaking t = taking(QStringLiteral("sale-s9-card-1"), QStringLiteral("card"), 300);
  // The part after "#" is the same session that the status answer gives as ref, ts_9, and the
  // booking's id becomes "dojo-ts_9".
  t.sale = QStringLiteral("https://api.dojo.test/payment-intents/pi_9#ts_9");
  await(pending().put(t));
  await(recovery().run());
  EXPECT_TRUE(ids().isEmpty());
  const QList<RecordedRequest> booked = cloud.requestsTo(QStringLiteral("POST"), QStringLiteral("/api/device/takings"));
  ASSERT_EQ(booked.size(), 1);
  const Json m = booked[0].json();
  EXPECT_EQ(m["id"], "dojo-ts_9");
  EXPECT_EQ(m["amount"], 12.5);
  EXPECT_EQ(m["method"], "card");
  EXPECT_EQ(m["provider"], "dojo");
  EXPECT_EQ(m["providerRef"], "ts_9");
  EXPECT_TRUE(questions.isEmpty());
  EXPECT_TRUE(logged(QStringLiteral("The card machine approved a card the till never heard back about — put in the shop's takings")));
}

// Of four pending payments the approved one is booked, the declined one is dropped, the running
// one stays, and the one already in the day book is dropped. How the machine ended decides, so
// staff are asked nothing.
TEST_F(RecoveryTest, SalesOnTheCardMachineAreSettledByHowTheyEnded) {
  connectHub();
  TerminalScript approve;
  approve.pollsBeforeEnd = 0;
  TerminalScript decline = approve;
  decline.approve = false;
  decline.result = QStringLiteral("DECLINED");
  TerminalScript running = approve;
  // So many polls that the sale can't end during the run.
  running.pollsBeforeEnd = 1000;
  // Start the three sales on the machine as the till did before it closed.
  FakeCardTerminal live(cloud);
  live.next = {approve, decline, running};
  NetworkHttpClient client;
  QStringList handles;
  for (int i = 0; i < 3; ++i) {
    HttpRequest r;
    r.method = "POST";
    r.url = QUrl(cloud.baseUrl() + QStringLiteral("/api/device/terminal/sale"));
    r.body = R"({"terminalId":"T1","amount":12.5,"currency":"GBP"})";
    handles << jr::textOr(*jr::parse(await(client.send(r)).body.toStdString()), {"at"});
  }
  for (int i = 0; i < 3; ++i) {
    PendingTaking t = taking(QStringLiteral("sale-x%1-card-1").arg(i), QStringLiteral("card"), 300);
    t.sale = handles[i];
    await(pending().put(t));
  }
  // A card sale whose sale is in the day book was booked with it.
  PendingTaking recorded = taking(QStringLiteral("sale-done-card-5"), QStringLiteral("card"), 300);
  // It shares the approved sale's handle, so only its id, found in the day book as "sale-done",
  // sets it apart.
  recorded.sale = handles[0];
  await(pending().put(recorded));
  store().recordSale(QStringLiteral("sale-done"), clock.nowMs(), Json::object(), QStringLiteral("taken"), {});
  await(recovery().run());
  EXPECT_EQ(ids(), QStringList{QStringLiteral("sale-x2-card-1")});  // still running: asked again later
  EXPECT_TRUE(questions.isEmpty());
  ASSERT_TRUE(waitUntil([this] { return taken().size() == 1; }));
  const Json t = taken()[0];
  EXPECT_EQ(jr::textOr(t, {"id"}), QStringLiteral("terminal-") + handles[0]);
  EXPECT_EQ(jr::textOr(t, {"provider"}), QStringLiteral("dojo"));
  EXPECT_EQ(jr::textOr(t, {"providerRef"}), QStringLiteral("ref-") + handles[0]);
  EXPECT_EQ(jr::textOr(t, {"card"}), QStringLiteral("VISA •••• 4242"));
  EXPECT_TRUE(recovery().scheduled());
  // Only the last dash and what follows it are cut off: "sale-pos-1-99-cash2" gives
  // "sale-pos-1-99". A bare number names no sale and gives nothing.
  EXPECT_EQ(PendingRecovery::saleOf(QStringLiteral("sale-pos-1-99-cash2")), QStringLiteral("sale-pos-1-99"));
  EXPECT_EQ(PendingRecovery::saleOf(QStringLiteral("1700000000000")), std::nullopt);
}

TEST_F(RecoveryTest, ATakingBookedWhileTheRecoveryGoesIsStillDroppedAndTheRecoveryIsNotTouchedAgain) {
  // The shop's book holds its answer open until the recovery that asked has gone.
  solin = true;
  cloud.respond(QStringLiteral("POST"), QStringLiteral("/api/device/terminal/recover"),
                ScriptedResponse::json(Json{{"recovered", Json::array()}, {"open", 0}}));
  // An event stream stays open after its headers, so the booking's request can't finish until
  // closeStreams().
  cloud.respond(QStringLiteral("POST"), QStringLiteral("/api/device/takings"), ScriptedResponse::eventStream(200));
  await(pending().put(taking(QStringLiteral("s1"), QStringLiteral("cash"), 300)));
  QCoro::Task<> running = recovery().run();
  // The recovery may go only once the booking has reached the server; before that, the test would
  // not cover a booking under way.
  ASSERT_TRUE(cloud.waitForStreams(1));
  recovery_.reset();
  cloud.closeStreams();
  // Tells only that the run has ended, not how. The drop from the file may land later, so it gets
  // its own wait below.
  ASSERT_TRUE(waitUntil([&running] { return running.isReady(); }));
  ASSERT_TRUE(waitUntil([this] { return ids().isEmpty(); })) << "booked, so it leaves the pending file";
  EXPECT_TRUE(logged(QStringLiteral("An interrupted payment was confirmed at the till — put in the book")));
  EXPECT_EQ(cloud.requestsTo(QStringLiteral("POST"), QStringLiteral("/api/device/takings")).size(), 1);
}
