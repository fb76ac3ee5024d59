// A card sale on the network card machine through the device API, against a fake machine on 127.0.0.1: how each
// start answer and each end ends, one cancel, one signature question, the give-up, and answers that are not what
// they should be.

#include "payments/terminal_sale.h"

#include "support/await.h"
#include "support/fake_card_terminal.h"
#include "support/fake_http_server.h"
#include "support/test_env.h"

#include "lan/lan_wait.h"

#include <qcoro/qcorotimer.h>

using namespace tavrin;
using namespace tavrin::test;

namespace {

// Runs card sales through a real HTTP client against a scripted machine, so the requests, polls
// and time limits are exercised for real. A test queues scripts on the machine or answers on the
// cloud server, sets the token, terminal id or timings, then charges and checks the returned
// result, the recorded requests and the device log. The fixture's members are the shared state:
// scripts, requests, sales and log lines pile up within one test, so cases that run in a loop
// count from what came before. Timings have to be changed before the charge, because they are
// handed over when the sale object is built.
class TerminalSaleTest : public DataTest {
 public:
  // Polling every 5 ms lets a script of several polls end within milliseconds. The 2000 ms give-up
  // is far beyond that, so a sale that follows its script ends by the machine's answer and not by
  // the till's own limit.
  TerminalSaleTest() {
    timings.pollEveryMs = 5;
    timings.giveUpMs = 2000;
    timings.startTimeoutMs = 1500;
  }

  // The device callbacks read token and terminalId when they are called, so a test can change them
  // between charges. They hold this, so a sale must not outlive the fixture.
  TerminalSale sale() {
    TerminalDevice device;
    device.token = [this] { return token; };
    device.terminalId = [this] { return terminalId; };
    // Finishes at once and changes no pairing; it only leaves a count, from which a test can tell
    // how often a sale asked for a refresh.
    device.refresh = [this]() -> QCoro::Task<> {
      ++refreshes;
      co_return;
    };
    return TerminalSale(http, log(), realClock, [this] { return cloud.baseUrl(); }, device, timings);
  }

  // Keeps the sale object alive in this frame until await returns, as the coroutine belongs to it.
  // The amount is fixed at 12.50 GBP; a test that needs another amount builds its own sale.
  TerminalResult charge(TerminalChargeCalls calls = {}) {
    TerminalSale s = sale();
    return await(s.charge(QStringLiteral("GBP"), 12.5, calls));
  }

  FakeHttpServer cloud;
  // Has to be declared after cloud: members are built in declaration order, and the machine is
  // constructed on that server.
  FakeCardTerminal machine{cloud};
  NetworkHttpClient http;
  Clock realClock;
  TerminalSaleTimings timings;
  // Without a value the device counts as not paired, and a charge ends before any sale request is
  // sent.
  std::optional<QString> token = QStringLiteral("tok-1");
  QString terminalId = QStringLiteral("T1");
  int refreshes = 0;
};

}  // namespace

TEST_F(TerminalSaleTest, EachEndOfASaleHasItsOutcome) {
  struct Case {
    bool approve;
    QString result;
    TerminalOutcome outcome;
  };
  const Case cases[] = {
      {true, QStringLiteral("DECLINED"), TerminalOutcome::approved},  // ok wins whatever the result says
      {false, QStringLiteral("CANCELLED_BY_USER"), TerminalOutcome::cancelled},
      {false, QStringLiteral("expired"), TerminalOutcome::expired},
      {false, QStringLiteral("TIMED_OUT"), TerminalOutcome::timedOut},
      {false, QStringLiteral("DECLINED"), TerminalOutcome::declined},
  };
  for (const Case& c : cases) {
    TerminalScript script;
    script.approve = c.approve;
    script.result = c.result;
    // One script is queued for each charge. After the five cases the queue is empty, so the sixth
    // charge below runs on the machine's default behaviour, which approves.
    machine.next.push_back(script);
    const TerminalResult r = charge();
    EXPECT_EQ(r.outcome, c.outcome) << c.result.toStdString();
    // The detail keeps the machine's word exactly as sent: the lower-case "expired" comes back in
    // lower case.
    EXPECT_EQ(r.detail, c.result);
  }
  const TerminalResult last = charge();
  EXPECT_EQ(last.outcome, TerminalOutcome::approved);
  // The handle carries the sale's number on this machine: five scripted sales came first, so this
  // is at-6.
  EXPECT_EQ(last.ref, QStringLiteral("ref-at-6"));
  EXPECT_EQ(last.cardLabel(), QStringLiteral("VISA •••• 4242"));
  // One refresh for each charge: five cases and the last one.
  EXPECT_EQ(refreshes, 6);
  // The four card sale requests carry the bearer token, the device token and JSON.
  const RecordedRequest start = cloud.requestsTo(QStringLiteral("POST"), QStringLiteral("/api/device/terminal/sale")).last();
  EXPECT_EQ(start.header("authorization"), QByteArray("Bearer tok-1"));
  EXPECT_EQ(start.header("x-device-token"), QByteArray("tok-1"));
  // Compares the whole text, so it also shows that a charge without a basket identity sends no
  // reference key.
  EXPECT_EQ(start.json().dump(), R"({"terminalId":"T1","amount":12.5,"currency":"GBP"})");
}

TEST_F(TerminalSaleTest, StartsThatDoNotStart) {
  struct Case {
    const char* name;
    std::function<void(TerminalSaleTest&)> arrange;
    TerminalOutcome outcome;
    // Left empty where the wording is not checked.
    QString message;
  };
  // The same 400 gives two outcomes, depending on the words of the refusal: "Terminal unavailable"
  // means offline, other words are passed on to the cashier. A terminal id of blanks counts as no
  // machine. The last case takes the machine's responder off the server and nothing puts it back,
  // so it has to stay last.
  const Case cases[] = {
      {"no machine",
       [](TerminalSaleTest& t) { t.terminalId = QStringLiteral("  "); },
       TerminalOutcome::notPaired,
       QStringLiteral("No card machine is linked to this till — take it on the machine, then confirm it below")},
      {"no token", [](TerminalSaleTest& t) { t.token.reset(); }, TerminalOutcome::notPaired, {}},
      {"offline machine",
       [](TerminalSaleTest& t) {
         TerminalScript s;
         s.startStatus = 400;
         s.refusal = QStringLiteral("Terminal unavailable");
         t.machine.next.push_back(s);
       },
       TerminalOutcome::offline,
       QStringLiteral("Card machine T1 is off the network — check the machine itself")},
      {"refused",
       [](TerminalSaleTest& t) {
         TerminalScript s;
         s.startStatus = 400;
         s.refusal = QStringLiteral("Amount too large");
         t.machine.next.push_back(s);
       },
       TerminalOutcome::wouldNotStart,
       QStringLiteral("The card machine would not start — Amount too large")},
      {"an error page",
       [](TerminalSaleTest& t) {
         TerminalScript s;
         s.startStatus = 502;
         s.startBody = "<html>Bad gateway</html>";
         t.machine.next.push_back(s);
       },
       TerminalOutcome::networkError,
       QStringLiteral("This till has no line to the card machine — check its own network")},
      {"202 without a handle",
       [](TerminalSaleTest& t) {
         t.cloud.queue(QStringLiteral("POST"), QStringLiteral("/api/device/terminal/sale"),
                       ScriptedResponse::json(Json{{"note", "ok"}}, 202));
         t.cloud.setResponder({});
       },
       TerminalOutcome::wouldNotStart,
       QStringLiteral("The card machine would not start — pay_would_not_start")},
  };
  for (const Case& c : cases) {
    // The first two cases spoil one of these each, so both are put back before a case arranges its
    // own state.
    token = QStringLiteral("tok-1");
    terminalId = QStringLiteral("T1");
    c.arrange(*this);
    // Recorded requests add up over the cases, so only the difference tells whether this charge
    // sent one.
    const int before = int(cloud.requestsTo(QStringLiteral("POST"), QStringLiteral("/api/device/terminal/sale")).size());
    const TerminalResult r = charge();
    EXPECT_EQ(r.outcome, c.outcome) << c.name;
    if (!c.message.isEmpty()) {
      EXPECT_EQ(r.message(), c.message) << c.name;
    }
    // A till that is not paired must find this out by itself: no sale request may reach the
    // server.
    if (c.outcome == TerminalOutcome::notPaired) {
      EXPECT_EQ(cloud.requestsTo(QStringLiteral("POST"), QStringLiteral("/api/device/terminal/sale")).size(), before)
          << c.name;
    }
  }
}

// A machine that answers the basket was paid already stands for this basket only when what it took is the amount
// asked (to half a penny); otherwise the sale would not start, with the answer's words, and nothing is reported paid.
TEST_F(TerminalSaleTest, AnEarlierPaymentCountsOnlyForItsOwnAmount) {
  // Gives the machine its one real sale, at-1 for 12.50, which the scripted answers below refer
  // to.
  ASSERT_EQ(charge().outcome, TerminalOutcome::approved);  // at-1, 12.50
  const QByteArray completed = "The previous payment on this terminal completed. Do not take another.";
  struct Case {
    const char* name;
    QByteArray body;
    // Half a penny is 0.005: asking 12.504 against 12.50 paid differs by 0.004 and counts as the
    // same payment, while 12.51 paid against 12.50 asked differs by 0.01 and does not.
    double asked;
    TerminalOutcome outcome;
    QString message;
  } cases[] = {
      {"the same amount", R"({"at":"at-1","paidAmount":12.5})", 12.5, TerminalOutcome::approved, "Approved"},
      {"within half a penny", R"({"at":"at-1","paidAmount":12.5,"alreadyPaid":true})", 12.504,
       TerminalOutcome::approved, "Approved"},
      {"the amount as text", R"({"at":"at-1","paidAmount":"12.50"})", 12.5, TerminalOutcome::approved, "Approved"},
      {"another amount", R"({"ok":false,"alreadyPaid":true,"at":"at-1","paidAmount":20,"message":")" + completed + R"("})",
       12.5, TerminalOutcome::wouldNotStart, "The card machine would not start — " + QString::fromUtf8(completed)},
      {"a penny more", R"({"alreadyPaid":true,"at":"at-1","paidAmount":12.51,"message":"Paid."})", 12.5,
       TerminalOutcome::wouldNotStart, "The card machine would not start — Paid."},
      {"paid, no amount", R"({"alreadyPaid":true,"at":"at-1"})", 12.5, TerminalOutcome::wouldNotStart,
       "The card machine would not start — pay_would_not_start"},
      {"an amount of no kind", R"({"at":"at-1","paidAmount":{"value":1250}})", 12.5, TerminalOutcome::wouldNotStart, {}},
      {"an amount that is no number", R"({"at":"at-1","paidAmount":"lots"})", 12.5, TerminalOutcome::wouldNotStart, {}},
  };
  for (const Case& c : cases) {
    TerminalScript s;
    s.startStatus = 409;
    s.startBody = c.body;
    machine.next.push_back(s);
    // The local variable hides the fixture's method of the same name, hence this->. The charge()
    // helper would not do here, as it fixes the amount.
    TerminalSale sale = this->sale();
    const TerminalResult r = await(sale.charge(QStringLiteral("GBP"), c.asked, {}));
    EXPECT_EQ(r.outcome, c.outcome) << c.name;
    if (!c.message.isEmpty()) {
      EXPECT_EQ(r.message(), c.message) << c.name;
    }
  }
  // Still the single sale from the first line of the test: the 409 answers led to an approval or a
  // refusal, but never to a new sale.
  EXPECT_EQ(machine.sales.size(), 1u) << "no sale was started again";
  EXPECT_TRUE(logged("the terminal's earlier payment was for another amount — this basket is not paid"));
}

// A charge carries the basket's identity; the same basket charged again, after its first charge was approved, is
// that first payment (the result says so) and takes no second one. A charge without an identity, or of another
// basket, is a sale of its own.
TEST_F(TerminalSaleTest, TheSameBasketChargedAgainIsItsEarlierPayment) {
  struct Case {
    const char* name;
    std::optional<QString> reference;
    bool earlier;
    std::size_t sales;  // on the machine after the charge
  } cases[] = {
      {"the first charge of the basket", QStringLiteral("ticket-1"), false, 1},
      {"the same basket again", QStringLiteral("ticket-1"), true, 1},
      {"another basket", QStringLiteral("ticket-2"), false, 2},
      {"no identity", std::nullopt, false, 3},
      {"an empty identity", QString(), false, 4},
  };
  // The cases build on one another and must keep their order: ticket-1 is only an earlier payment
  // because the first case paid for it, and the sale counts run 1, 1, 2, 3, 4.
  for (const Case& c : cases) {
    TerminalChargeCalls calls;
    calls.reference = c.reference;
    const TerminalResult r = charge(calls);
    EXPECT_EQ(r.outcome, TerminalOutcome::approved) << c.name;
    EXPECT_EQ(r.earlier, c.earlier) << c.name;
    // Has to stop the test on failure, because front() and back() below need at least one sale.
    ASSERT_EQ(machine.sales.size(), c.sales) << c.name;
    // The earlier payment is the basket's first sale; any other is the sale just made.
    EXPECT_EQ(r.ref, c.earlier ? machine.sales.front().ref : machine.sales.back().ref) << c.name;
    const RecordedRequest sent = cloud.requestsTo(QStringLiteral("POST"), QStringLiteral("/api/device/terminal/sale")).last();
    // A missing reference and an empty one are both compared with empty text, so the last two
    // cases expect the same here.
    EXPECT_EQ(jr::textOr(sent.json(), {"reference"}), c.reference.value_or(QString())) << c.name;
  }
  // Charged twice but approved once, counted on the machine's side and not from the till's
  // results.
  EXPECT_EQ(machine.approvedFor(QStringLiteral("ticket-1")), 1);
  EXPECT_TRUE(logged("this basket was already paid for — recovering"));
}

// The start limit is 100 ms and the answer comes after 1500 ms, so the handle it carries arrives
// too late to be used. The machine's responder is removed first, so that the delayed answer is the
// one served.
TEST_F(TerminalSaleTest, ASlowStartIsANetworkError) {
  timings.startTimeoutMs = 100;
  cloud.setResponder({});
  cloud.respond(QStringLiteral("POST"), QStringLiteral("/api/device/terminal/sale"),
                ScriptedResponse::json(Json{{"at", "late"}}, 202).delay(1500));
  EXPECT_EQ(charge().outcome, TerminalOutcome::networkError);
  EXPECT_TRUE(logged(QStringLiteral("could not reach the card machine")));
}

TEST_F(TerminalSaleTest, CancelIsSentOnceAndARefusedCancelStaysUnderTheStatus) {
  TerminalScript script;
  // Eight polls leave time for the refusal of the cancel to come back and show up in a status line
  // before the sale ends.
  script.pollsBeforeEnd = 8;
  script.approve = false;
  script.cancelRefusal = QStringLiteral("Card already inserted");
  machine.next.push_back(script);
  QStringList lines;
  TerminalChargeCalls calls;
  // Says yes every time it is asked, so a single cancel request proves that the sale remembers
  // having sent it.
  calls.cancelRequested = [] { return true; };
  calls.onStatus = [&lines](const QString& t) { lines << t; };
  const TerminalResult r = charge(calls);
  // A refused cancel does not decide the outcome; the sale runs on to the end that the machine
  // reports.
  EXPECT_EQ(r.outcome, TerminalOutcome::declined);
  EXPECT_EQ(cloud.requestsTo(QStringLiteral("POST"), QStringLiteral("/api/device/terminal/cancel")).size(), 1);
  ASSERT_GE(lines.size(), 3);
  EXPECT_EQ(lines.first(), QStringLiteral("Cancelling on the card machine…"));
  EXPECT_EQ(lines.last(), QStringLiteral("Present the card on the machine\nMachine status: In progress\nCard already inserted"));
}

TEST_F(TerminalSaleTest, TheSignatureIsAskedOnceAndClosedWhenTheMachineMovesOn) {
  TerminalScript script;
  // The machine asks from poll 1 and goes on asking for 3 polls, so one call of onSignature shows
  // that a repeated question is not put to the cashier again.
  script.signatureAtPoll = 1;
  script.signaturePolls = 3;
  machine.next.push_back(script);
  int asked = 0, gone = 0;
  TerminalChargeCalls calls;
  calls.onSignature = [&asked]() -> QCoro::Task<std::optional<bool>> {
    ++asked;
    co_return true;
  };
  calls.onSignatureGone = [&gone] { ++gone; };
  EXPECT_EQ(charge(calls).outcome, TerminalOutcome::approved);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(machine.sales.back().signature, true);
  EXPECT_EQ(gone, 0);  // answered before the machine moved on

  // A question left open when the machine moves on is closed, and nothing is sent.
  machine.next.push_back(script);
  // With a poll every 5 ms the machine stops asking long before this one second is over, so the
  // question is still open when the status changes.
  calls.onSignature = [&asked]() -> QCoro::Task<std::optional<bool>> {
    ++asked;
    co_await QCoro::sleepFor(std::chrono::seconds(1));
    co_return std::nullopt;
  };
  EXPECT_EQ(charge(calls).outcome, TerminalOutcome::approved);
  // The counter carries over from the first charge, which left it at 0.
  EXPECT_EQ(gone, 1);
  EXPECT_FALSE(machine.sales.back().signature.has_value());
  EXPECT_TRUE(logged(QStringLiteral("the machine moved on without a signature answer")));
}

TEST_F(TerminalSaleTest, AnswersThatAreNotUsableEndInTheGiveUp) {
  // Each of the four cases waits out the whole limit, so this one is kept short: about 1.2 s in
  // total.
  timings.giveUpMs = 300;
  struct Case {
    int status;
    QByteArray body;
  };
  // The third body says finished and ok, yet its receipt is text and not a list. Such an answer
  // must not pass as an approval; it is treated like one that cannot be read.
  const Case cases[] = {{500, {}},
                        {200, "not json"},
                        {200, R"({"finished":true,"ok":true,"receipt":"a line"})"},
                        {200, QByteArray(3 * 1024 * 1024, 'x')}};
  for (const Case& c : cases) {
    TerminalScript script;
    script.statusStatus = c.status;
    script.statusBody = c.body;
    machine.next.push_back(script);
    const TerminalResult r = charge();
    EXPECT_EQ(r.outcome, TerminalOutcome::timedOut) << c.status;
    // Tells the till's own give-up from a TIMED_OUT reported by the machine, which has the same
    // outcome.
    EXPECT_EQ(r.detail, QStringLiteral("CLIENT_TIMEOUT"));
  }
  EXPECT_TRUE(logged(QStringLiteral("gave up waiting on the terminal")));
  // Unlike a machine that has not answered yet, one that answered badly is told.
  EXPECT_TRUE(logged(QStringLiteral("the card machine's status could not be read")));
}

TEST(TerminalResultText, CardLabels) {
  TerminalResult r;
  r.card = QStringLiteral("VISA");
  r.last4 = QStringLiteral("1234");
  EXPECT_EQ(r.cardLabel(), QStringLiteral("VISA •••• 1234"));
  r.card.reset();
  EXPECT_EQ(r.cardLabel(), QStringLiteral("•••• 1234"));
  r.last4.reset();
  // Without last4 the digits are taken from the receipt's lines, here from the masked card number;
  // the line without one is passed over.
  r.receipt = Json::array({Json{{"value", "Merchant"}}, Json{{"value", "Card no: ************5678"}}});
  EXPECT_EQ(r.cardLabel(), QStringLiteral("•••• 5678"));
  r.receipt = Json::array();
  EXPECT_EQ(r.cardLabel(), QString());
  EXPECT_EQ(terminal_sale::tillLine(QString(), QString()), QStringLiteral("Waiting for the card machine…"));
  // A prompt code without a text of its own is shown as lower-case words, its underscores turned
  // into blanks.
  EXPECT_EQ(terminal_sale::machineSays(QStringLiteral("NEW_PROMPT_CODE")), QStringLiteral("new prompt code"));
}
