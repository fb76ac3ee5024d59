// Remote jobs against a fake cloud on 127.0.0.1: the poll, the order of the answers, every verb's texts, the
// screenshot drawn offscreen, and the restart.
#include "core/platform/dev_log.h"
#include "core/platform/native_channel.h"
#include "core/platform/preferences.h"
#include "net/http_client.h"
#include "printing/printer_scan.h"
#include "printing/printer_settings.h"
#include "printing/raw_printer.h"
#include "printing/receipt_printer.h"
#include "printing/star_printing.h"
#include "printing/station_printers.h"
#include "runner/raw_printer_channel.h"
#include "services/card_reader_ledger.h"
#include "services/device_agent.h"
#include "services/screen_picture.h"
#include "starxpand/starxpand.h"
#include "support/await.h"
#include "support/fake_http_server.h"
#include "support/fake_spooler.h"
#include "support/fake_tcp_printer.h"
#include "support/held_port.h"
#include "support/test_env.h"

#include <QElapsedTimer>
#include <QQuickItem>
#include <QQuickView>
#include <gtest/gtest.h>

using namespace tavrin;
using namespace tavrin::test;

namespace {

// The poll is a GET of this path, and a job's answer is a POST to the same path with a slash and
// the id added, so job 1 is answered at /api/device/me/jobs/1.
const QString kJobs = QStringLiteral("/api/device/me/jobs");

// Hands out whatever payments a test has put in the public list, unfiltered, so choosing the days
// asked for is left to the agent.
class FakeLedger : public CardReaderLedger {
 public:
  std::vector<CardReaderPayment> payments;
  // A copy of the member (docs/layout.md, "Coroutines", rule 1).
  QCoro::Task<std::vector<CardReaderPayment>> all() override { co_return std::vector<CardReaderPayment>(payments); }
};

class AgentTest : public DataTest {
 protected:
  // The fixed noon matters twice: log lines come out stamped 12:00:00, and the ages of card
  // payments are counted back from it.
  AgentTest() { clock.set(QDateTime(QDate(2026, 3, 2), QTime(12, 0))); }

  // Builds and starts an agent, replacing the one before it. Services are handed over at
  // construction, so a test that changes withPrinters has to call this again for the change to
  // count.
  DeviceAgent& agent(AgentOptions o = {}) {
    if (!o.exit) o.exit = [this](int code) { exits.push_back(code); };
    // An interval left at its default becomes an hour, so the timer stays out of the way and tests
    // drive each poll through pollOnce. A test that wants the timer sets its own value, such as
    // 80.
    if (o.pollMs == AgentOptions().pollMs) o.pollMs = 3'600'000;
    o.restartDelayMs = 50;
    AgentServices s{http, log(), clock, ApiBases::fixed(cloud.baseUrl())};
    s.screen = &picture;
    s.printers = withPrinters ? &printers : nullptr;
    s.spooler = &rawPrinter;
    s.scan = &scan;
    s.cardReader = &ledger;
    agent_ = std::make_unique<DeviceAgent>(s, o);
    // The content type given here is deliberately not JSON: an answer must replace it with
    // application/json while the device token is passed along.
    agent_->start([] {
      return HttpHeaders{{"content-type", "text/plain"}, {"x-device-token", "tok"}, {"x-device-platform", "windows"}};
    });
    return *agent_;
  }

  // The jobs' answers as the fake cloud received them, in order: (id path, body).
  QList<QPair<QString, Json>> posted() const {
    QList<QPair<QString, Json>> out;
    for (const auto& r : cloud.requests())
      if (r.method == QLatin1String("POST") && r.path.startsWith(kJobs + QLatin1Char('/')))
        out.append({r.path.mid(kJobs.size() + 1), r.json()});
    return out;
  }

  // Answers one job through a poll and gives the posted result.
  Json answerTo(const Json& job) {
    // Without this, posted() would still hold the answers of earlier jobs and front() would give
    // the first of those.
    cloud.clearRequests();
    cloud.queue("GET", kJobs, ScriptedResponse::json({{"jobs", Json::array({job})}}));
    if (!agent_) agent();
    await(agent_->pollOnce());
    const auto p = posted();
    return p.isEmpty() ? Json() : p.front().second;
  }

  // Holds exactly these two keys, so comparing an answer with it also fails when the answer
  // carries anything more.
  static Json result(bool ok, const char* text) { return Json{{"ok", ok}, {"result", text}}; }

  FakeHttpServer cloud;
  NetworkHttpClient http;
  WindowPicture picture;
  NativeChannels channels;
  FixedPrinterSettings settings;
  // Members are built in the order they are declared, so the channels and settings have to stand
  // above the printers that take them, and those above the StationPrinters that joins them.
  RawPrinter rawPrinter{channels, log()};
  ReceiptPrinter roll{channels, settings, log()};
  StarXpand star{channels};
  StarPrinting starPrinting{prefs(), star};
  StationPrinters printers{prefs(), log(), settings, roll, starPrinting, rawPrinter};
  bool withPrinters = true;
  // The address is fixed to loopback, so a sweep stays on this machine and can find a fake printer
  // at 127.0.0.5. The 300 ms knock bounds the wait for addresses that stay silent.
  PrinterScan scan{log(), {.ownAddress = [] { return std::optional<QString>(QStringLiteral("127.0.0.1")); },
                           .knockTimeoutMs = 300}};
  FakeLedger ledger;
  std::vector<int> exits;
  // Declared last so that it is destroyed first: the agent holds pointers and references to the
  // members above, and its exit callback writes to exits.
  std::unique_ptr<DeviceAgent> agent_;
};

}  // namespace

TEST_F(AgentTest, JobsAreAnsweredInOrderEachPostedBeforeTheNextStarts) {
  QElapsedTimer clockTimer;
  qint64 firstPostArrived = -1;
  qint64 printStarted = -1;
  // Notes when the first answer reaches the server, which is before the delayed reply to it goes
  // out. The timer is started below, just before the poll, so both readings count from the same
  // moment.
  QObject::connect(&cloud, &FakeHttpServer::requestReceived, [&](const RecordedRequest& r) {
    if (r.path == kJobs + QStringLiteral("/1")) firstPostArrived = clockTimer.elapsed();
  });
  // One id is a number and the other a string; both must end up as plain text in the answer's
  // path.
  cloud.queue("GET", kJobs, ScriptedResponse::json({{"jobs", {{{"id", 1}, {"verb", "status"}},
                                                              {{"id", "2"}, {"verb", "print"}, {"arg", "{\"lines\":[]}"}}}}}));
  // Holds back the reply to the first answer for 300 ms. An agent that did not wait for it would
  // start printing almost at once, so the gap measured below tells the two apart.
  cloud.respond("POST", kJobs + QStringLiteral("/1"), ScriptedResponse::json({{"ok", true}}).delay(300));
  auto& a = agent();
  a.setPrintHandler([&](Json ticket) -> QCoro::Task<bool> {
    printStarted = clockTimer.elapsed();
    EXPECT_EQ(ticket, (Json{{"lines", Json::array()}}));
    co_return true;
  });
  clockTimer.start();
  await(a.pollOnce());

  const auto p = posted();
  ASSERT_EQ(p.size(), 2);
  EXPECT_EQ(p[0].first, QStringLiteral("1"));
  EXPECT_EQ(p[0].second["ok"], true);
  EXPECT_EQ(p[1].first, QStringLiteral("2"));
  EXPECT_EQ(p[1].second, result(true, "Printed."));
  ASSERT_GE(firstPostArrived, 0);
  // 250 rather than 300 leaves 50 ms for the difference between the server noting the request and
  // starting its delay.
  EXPECT_GE(printStarted - firstPostArrived, 250) << "the second job started before the first answer was taken";

  // The answer carries the device headers with the JSON content type.
  const RecordedRequest post = cloud.requestsTo("POST", kJobs + QStringLiteral("/2")).front();
  EXPECT_EQ(post.header("content-type"), QByteArray("application/json"));
  EXPECT_EQ(post.header("x-device-token"), QByteArray("tok"));
  EXPECT_FALSE(a.busy());
}

TEST_F(AgentTest, RefusedOrUnreadablePollsPostNothingAndTheNextPollRuns) {
  auto& a = agent();
  // Five ways for a poll to give no jobs: a refusal, a server error, a body that is not JSON, a
  // list where an object belongs, and a "jobs" that is not a list.
  for (const ScriptedResponse& answer :
       {ScriptedResponse::json({{"error", "no"}}, 401), ScriptedResponse::make(500), ScriptedResponse::text("<html>"),
        ScriptedResponse::json(Json::array({{{"id", 1}, {"verb", "status"}}})),
        ScriptedResponse::json({{"jobs", "status"}})}) {
    cloud.queue("GET", kJobs, answer);
    await(a.pollOnce());
    EXPECT_FALSE(a.busy());
  }
  EXPECT_TRUE(posted().isEmpty());
  // Five polls gave five requests, so a failed poll is not tried again by itself. This has to be
  // counted before answerTo, which clears the recorded requests.
  EXPECT_EQ(cloud.requestsTo("GET", kJobs).size(), 5);
  EXPECT_EQ(answerTo({{"id", 9}, {"verb", "nope"}}), result(false, "This screen cannot do \"nope\"."));
}

TEST_F(AgentTest, AJobThatIsNotAnObjectIsSkippedAndTheOthersAreAnswered) {
  // The bad entries stand on both sides of the good one, so neither a bad first entry nor a bad
  // last one may spoil the job between them.
  cloud.queue("GET", kJobs, ScriptedResponse::json({{"jobs", {7, {{"id", 3}, {"verb", "status"}}, "x"}}}));
  await(agent().pollOnce());
  const auto p = posted();
  ASSERT_EQ(p.size(), 1);
  EXPECT_EQ(p[0].first, QStringLiteral("3"));
  // Two entries were skipped but one line is logged, so the count is per answer and not per entry.
  EXPECT_EQ(logCount(QStringLiteral("skipped jobs that could not be read")), 1);
}

TEST_F(AgentTest, ATickWhileAPollRunsDoesNothing) {
  cloud.queue("GET", kJobs, ScriptedResponse::json({{"jobs", Json::array()}}).delay(200));
  auto& a = agent();
  // The task runs up to its first wait as soon as it is called, so the agent is busy before
  // anything is awaited. The 200 ms reply keeps it so while the second poll comes and goes.
  auto first = a.pollOnce();
  EXPECT_TRUE(a.busy());
  await(a.pollOnce());
  // The first poll is awaited before the count, so it is over by the time the test takes the agent
  // down.
  await(std::move(first));
  EXPECT_EQ(cloud.requestsTo("GET", kJobs).size(), 1);
}

TEST_F(AgentTest, ThePollRunsOneIntervalAfterStartAndStopsWithStop) {
  // A standing reply rather than a queued one, since the timer asks more than once here.
  cloud.respond("GET", kJobs, ScriptedResponse::json({{"jobs", Json::array()}}));
  AgentOptions o;
  o.pollMs = 80;
  QElapsedTimer since;
  // Started before the agent is built, so the time measured cannot be shorter than the real wait.
  // The bound of 75 for an 80 ms interval allows for a timer that fires slightly early.
  since.start();
  auto& a = agent(o);
  ASSERT_TRUE(cloud.waitForRequests(1, 2000));
  EXPECT_GE(since.elapsed(), 75);  // not at once: one interval after the start
  ASSERT_TRUE(cloud.waitForRequests(2, 2000));
  a.stop();
  EXPECT_FALSE(a.polling());  // its timer is what would poll again
}

TEST_F(AgentTest, AnAnswerThatCannotBeHandedBackIsLogged) {
  // The slash in the id must be sent as %2F, or it would split the path in two and reach another
  // address. The log line further down still shows the id as it was given.
  cloud.queue("GET", kJobs, ScriptedResponse::json({{"jobs", {{{"id", "a/b"}, {"verb", "logs"}}}}}));
  cloud.respond("POST", QStringLiteral("/api/device/me/jobs/a%2Fb"), ScriptedResponse::make(200).delay(1500));
  AgentOptions o;
  // Well below the 1500 ms the server waits, so the answer arrives but its reply is too late. One
  // recorded POST shows that it is not sent a second time.
  o.postTimeoutMs = 200;
  await(agent(o).pollOnce());
  ASSERT_EQ(cloud.requestsTo("POST", QStringLiteral("/api/device/me/jobs/a%2Fb")).size(), 1);
  const auto line = [&]() -> std::optional<LogLine> {
    for (const auto& l : log().lines())
      if (l.tag == QLatin1String("agent")) return l;
    return std::nullopt;
  }();
  ASSERT_TRUE(line);
  EXPECT_EQ(line->message, QStringLiteral("could not hand back job a/b"));
}

TEST_F(AgentTest, StatusListsPlatformBasesAndEveryAddress) {
  AgentOptions o;
  // Loopback has two addresses and gives two lines, while eth0 has none and gives no line. With
  // the platform and the two bases that makes 3 + 2 = 5.
  o.interfaces = [] {
    return QList<NetInterface>{{QStringLiteral("lo"), {QHostAddress(QStringLiteral("127.0.0.1")), QHostAddress(QStringLiteral("::1"))}},
                               {QStringLiteral("eth0"), {}}};
  };
  agent(o);
  const QStringList lines = agent_->statusText().split(QLatin1Char('\n'));
  ASSERT_EQ(lines.size(), 5);
  EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Platform : windows ")));
  EXPECT_EQ(lines[1], QStringLiteral("App base : ") + cloud.baseUrl());
  EXPECT_EQ(lines[2], QStringLiteral("Cloud    : ") + cloud.baseUrl());
  EXPECT_EQ(lines[3], QStringLiteral("Network  : lo 127.0.0.1"));
  EXPECT_EQ(lines[4], QStringLiteral("Network  : lo ::1"));

  AgentOptions broken;
  // A failing list of interfaces costs just the network line: the rest of the status is still
  // written and the job is still answered as ok.
  broken.interfaces = []() -> QList<NetInterface> { throw std::runtime_error("no"); };
  agent(broken);
  EXPECT_TRUE(agent_->statusText().endsWith(QStringLiteral("\nNetwork  : this device will not say")));
  EXPECT_EQ(answerTo({{"id", 1}, {"verb", "status"}})["ok"], true);
}

TEST_F(AgentTest, LogsGiveTheLast200LinesOrSayTheLogIsEmpty) {
  EXPECT_EQ(answerTo({{"id", 1}, {"verb", "logs"}}), result(true, "Nothing in the log yet."));
  // 250 lines numbered 0 to 249 with the last 200 kept means that 50 comes first. That 249 comes
  // last also shows that answering adds no line of its own before the log is read.
  for (int i = 0; i < 250; ++i) log().add(QStringLiteral("till"), QStringLiteral("line %1").arg(i));
  const QStringList lines = jr::qs(answerTo({{"id", 1}, {"verb", "logs"}})["result"].get<std::string>()).split(QLatin1Char('\n'));
  ASSERT_EQ(lines.size(), 200);
  EXPECT_EQ(lines.front(), QStringLiteral("12:00:00 till: line 50"));
  EXPECT_EQ(lines.back(), QStringLiteral("12:00:00 till: line 249"));
}

TEST_F(AgentTest, CardReaderPaymentsOfTheDaysAsked) {
  auto pay = [&](const char* ref, int hoursAgo) {
    CardReaderPayment p;
    p.reference = QString::fromLatin1(ref);
    p.amountMinor = 1250;
    p.refundedMinor = 250;
    p.takenAt = clock.now().addSecs(-hoursAgo * 3600);
    p.label = QStringLiteral("Table 4");
    p.card = QStringLiteral("VISA •• 4242");
    p.slip = {{QStringLiteral("authCode"), QStringLiteral("A1")}};
    return p;
  };
  // Against seven days, which is 168 hours, the ages of 1 and 72 hours fall inside and 200 falls
  // outside.
  ledger.payments = {pay("r1", 1), pay("r2", 72), pay("r3", 200)};
  auto refs = [&](const Json& job) {
    const Json list = Json::parse(answerTo(job)["result"].get<std::string>());
    QStringList out;
    for (const Json& p : list) out << jr::qs(p["ref"].get<std::string>());
    return out;
  };
  EXPECT_EQ(refs({{"id", 1}, {"verb", "zettle"}, {"arg", "7"}}), (QStringList{"r1", "r2"}));
  // With no number of days, a word or a fraction, the window falls back to one that holds r1 but
  // not r2, so it is shorter than 72 hours. A wrong argument is not an error.
  EXPECT_EQ(refs({{"id", 1}, {"verb", "zettle"}}), QStringList{"r1"});
  EXPECT_EQ(refs({{"id", 1}, {"verb", "zettle"}, {"arg", "lots"}}), QStringList{"r1"});
  EXPECT_EQ(refs({{"id", 1}, {"verb", "zettle"}, {"arg", "1.5"}}), QStringList{"r1"});

  const Json one = Json::parse(answerTo({{"id", 1}, {"verb", "zettle"}})["result"].get<std::string>())[0];
  // Amounts are kept in minor units and sent in major ones: 1250 becomes 12.5 and 250 becomes 2.5.
  EXPECT_EQ(one["amount"], 12.5);
  EXPECT_EQ(one["refunded"], 2.5);
  EXPECT_EQ(one["auth"], "A1");
  // The payment's own reference goes out under "ref", so this key stays empty although that one is
  // set.
  EXPECT_EQ(one["reference"], "");
  EXPECT_EQ(one["card"], "VISA •• 4242");
  std::vector<std::string> keys;
  for (const auto& [k, v] : one.items()) keys.push_back(k);
  // The order counts as well as the names: Json keeps keys as they were inserted, and sorted keys
  // would put "amount" first.
  EXPECT_EQ(keys, (std::vector<std::string>{"at", "amount", "refunded", "label", "card", "ref", "auth", "reference"}));
}

TEST_F(AgentTest, PrintAnswers) {
  EXPECT_EQ(answerTo({{"id", 1}, {"verb", "print"}}), result(false, "This screen has no printer of its own."));
  Json given;
  // The three outcomes a handler can have: true is printed, false is a printer that stayed silent,
  // and an exception has its message passed on in the answer.
  agent_->setPrintHandler([&](Json t) -> QCoro::Task<bool> {
    given = t;
    if (t.contains("fail")) throw std::runtime_error("paper jam");
    co_return !t.contains("quiet");
  });
  EXPECT_EQ(answerTo({{"id", 1}, {"verb", "print"}}), result(true, "Printed."));
  EXPECT_EQ(given, Json::object());
  // A valid argument that is not an object reaches the handler as an empty object, just as a
  // missing one does, so a handler can look up keys without checking the type.
  EXPECT_EQ(answerTo({{"id", 1}, {"verb", "print"}, {"arg", "[1,2]"}}), result(true, "Printed."));
  EXPECT_EQ(given, Json::object());
  EXPECT_EQ(answerTo({{"id", 1}, {"verb", "print"}, {"arg", "{\"quiet\":1}"}}), result(false, "The printer did not answer."));
  EXPECT_EQ(answerTo({{"id", 1}, {"verb", "print"}, {"arg", "{\"fail\":1}"}}),
            result(false, "That receipt could not be read: paper jam"));
  // Text that does not parse shares its opening with a handler's exception. The rest is the
  // parser's own wording, so just the start is compared.
  EXPECT_TRUE(jr::qs(answerTo({{"id", 1}, {"verb", "print"}, {"arg", "{oops"}})["result"].get<std::string>())
                  .startsWith(QStringLiteral("That receipt could not be read: ")));
}

TEST_F(AgentTest, ScanPrintersSweepsTheOwnNetworkForThePortAsked) {
  // The port is held here, so that once the printer has gone nothing anywhere answers on it.
  const test::HeldPort held;
  ASSERT_TRUE(held.held());
  // Held by pointer so that it can be taken off the network halfway through, and the same sweep
  // run again with nobody there.
  auto printer = std::make_unique<FakeTcpPrinter>(QHostAddress(QStringLiteral("127.0.0.5")), held.port());
  ASSERT_TRUE(printer->listening());
  const int port = printer->port();
  EXPECT_EQ(answerTo({{"id", 1}, {"verb", "scan-printers"}, {"arg", QStringLiteral("{\"port\": %1}").arg(port).toStdString()}}),
            result(true, QStringLiteral("Answered on port %1:\n127.0.0.5").arg(port).toUtf8().constData()));
  printer.reset();
  EXPECT_EQ(answerTo({{"id", 1}, {"verb", "scan-printers"}, {"arg", QStringLiteral("{\"port\": %1}").arg(port).toStdString()}}),
            result(true, QStringLiteral("Nothing answered on port %1 anywhere on this screen's network.").arg(port).toUtf8().constData()));
  // A port that is not a number gets a failure text of its own instead of a sweep on some default
  // port.
  EXPECT_TRUE(jr::qs(answerTo({{"id", 1}, {"verb", "scan-printers"}, {"arg", "{\"port\": \"x\"}"}})["result"].get<std::string>())
                  .startsWith(QStringLiteral("The sweep could not run: ")));
}

TEST_F(AgentTest, AddPrinterAnswers) {
  // Shared with the channel, so names put in it later are seen by the agent already running.
  auto spooler = std::make_shared<FakeSpooler>();
  runner::installRawPrinterChannel(channels, spooler);
  const char* which = "Which address? Send {\"host\": …}.";
  struct Case {
    const char* arg;
    bool ok;
    const char* text;
  };
  // No argument, a blank host, a list and broken JSON all end in the same question. The last case
  // has a host, so it gets as far as looking for a local queue and finds none.
  const Case cases[] = {
      {nullptr, false, which},
      {"{\"host\": \"   \"}", false, which},
      {"[\"10.0.0.9\"]", false, which},
      {"not json", false, which},
      {"{\"host\": \"Office\", \"local\": true}", false, "This machine lists no printers at all."},
  };
  for (const Case& c : cases) {
    Json job{{"id", 1}, {"verb", "add-printer"}};
    if (c.arg) job["arg"] = c.arg;
    EXPECT_EQ(answerTo(job), result(c.ok, c.text)) << (c.arg ? c.arg : "(none)");
  }

  spooler->printerNames = {QStringLiteral("Kitchen"), QStringLiteral("Office Laser")};
  EXPECT_EQ(answerTo({{"id", 1}, {"verb", "add-printer"}, {"arg", "{\"host\": \"Bar\", \"local\": true}"}}),
            result(false, "No queue called \"Bar\" here. It has: Kitchen, Office Laser."));
  // The host and station are trimmed and the station is put in lower case, so " Grill " is kept as
  // grill. The queue is looked up by the trimmed name.
  EXPECT_EQ(answerTo({{"id", 1}, {"verb", "add-printer"}, {"arg", "{\"host\": \" Kitchen \", \"local\": true, \"station\": \" Grill \"}"}}),
            result(true, "Added Kitchen over USB for grill."));
  EXPECT_EQ(answerTo({{"id", 1}, {"verb", "add-printer"}, {"arg", "{\"host\": \"Office Laser\", \"local\": true}"}}),
            result(true, "Added Office Laser over USB for every line."));
  EXPECT_EQ(answerTo({{"id", 1}, {"verb", "add-printer"}, {"arg", "{\"host\": \"10.0.0.9\", \"port\": 9101, \"station\": \"BAR\", \"wide\": false, \"backup\": true}"}}),
            result(true, "Added 10.0.0.9:9101 for bar."));
  // Everything but the host is left out: the port becomes 9100, the printer serves every line, and
  // it counts as wide, as checked below.
  EXPECT_EQ(answerTo({{"id", 1}, {"verb", "add-printer"}, {"arg", "{\"host\": \"10.0.0.8\"}"}}),
            result(true, "Added 10.0.0.8:9100 for every line."));
  // A port sent as text is refused rather than converted, and nothing is added, which is why the
  // list below holds four printers.
  EXPECT_TRUE(jr::qs(answerTo({{"id", 1}, {"verb", "add-printer"}, {"arg", "{\"host\": \"10.0.0.7\", \"port\": \"9100\"}"}})["result"].get<std::string>())
                  .startsWith(QStringLiteral("That printer could not be added: ")));

  ASSERT_EQ(printers.printers().size(), 4u);
  const StationPrinter& net = printers.printers()[2];
  EXPECT_EQ(net.host(), QStringLiteral("10.0.0.9"));
  EXPECT_EQ(net.port(), 9101);
  EXPECT_EQ(net.station(), QStringLiteral("bar"));
  EXPECT_FALSE(net.wide());
  EXPECT_TRUE(net.backup());
  EXPECT_FALSE(net.local());
  EXPECT_TRUE(printers.printers()[0].local());
  EXPECT_TRUE(printers.printers()[3].wide());

  withPrinters = false;
  agent();
  EXPECT_EQ(answerTo({{"id", 1}, {"verb", "add-printer"}, {"arg", "{\"host\": \"10.0.0.8\"}"}}),
            result(false, "This screen keeps no printer list of its own."));
}

TEST_F(AgentTest, ScreenshotIsTheWindowAtHalfItsSizeDrawnOffscreen) {
  EXPECT_EQ(answerTo({{"id", 1}, {"verb", "screenshot"}}), result(false, "The screen could not be captured."));

  // The view is never shown, so the picture has to come from drawing it offscreen and not from a
  // window on a display.
  QQuickView view;
  view.setColor(Qt::red);
  view.resize(240, 160);
  picture.setWindow(&view);
  const Json answer = answerTo({{"id", 1}, {"verb", "screenshot"}});
  ASSERT_EQ(answer["ok"], true) << answer.dump();
  const std::string data = answer["image"].get<std::string>();
  const std::string prefix = "data:image/png;base64,";
  // Searching backwards from position 0 can match nowhere but at the start, so this is a test for
  // the prefix.
  ASSERT_EQ(data.rfind(prefix, 0), 0u);
  QImage image;
  ASSERT_TRUE(image.loadFromData(QByteArray::fromBase64(QByteArray::fromStdString(data.substr(prefix.size()))), "PNG"));
  EXPECT_EQ(image.size(), QSize(120, 80));
  EXPECT_EQ(QColor(image.pixel(60, 40)), QColor(Qt::red));
  EXPECT_FALSE(answer.contains("result"));
}

TEST_F(AgentTest, RestartAnswersFirstThenEndsTheProcessAndAnswersNothingMore) {
  // The status job behind the restart must stay unanswered, as the process is taken to be gone by
  // then.
  cloud.queue("GET", kJobs, ScriptedResponse::json({{"jobs", {{{"id", 1}, {"verb", "restart"}}, {{"id", 2}, {"verb", "status"}}}}}));
  auto& a = agent();
  await(a.pollOnce());
  const auto p = posted();
  ASSERT_EQ(p.size(), 1);
  EXPECT_EQ(p[0].second, result(true, "Restarting the app now."));
  // Checked before restartSelf is called directly, so the one 0 recorded here comes from the job.
  EXPECT_EQ(exits, std::vector<int>{0});
  EXPECT_EQ(await(a.restartSelf()),
            QStringLiteral("This platform cannot restart itself — reopen the app, or restart it from MDM."));
}

namespace {

// An answer that cannot be read costs a scan of its bytes, and the failure reaches the device log once, however
// often the poll meets it.
TEST_F(AgentTest, AJobsAnswerNestedBeyondTheBoundIsRefusedAndLoggedOnce) {
  // Five million opening brackets that never close. The same reply stands for both polls, so the
  // second meets the very same failure and must add no log line.
  cloud.respond("GET", kJobs, ScriptedResponse::make(200, QByteArray(5'000'000, '['), "application/json"));
  auto& a = agent();
  await(a.pollOnce());
  await(a.pollOnce());
  EXPECT_EQ(logCount(QStringLiteral("remote jobs: poll failed")), 1);
  const auto line = logLine(QStringLiteral("remote jobs: poll failed"));
  ASSERT_TRUE(line);
  EXPECT_EQ(line->detail, QStringLiteral("the answer is nested deeper than this device reads"));
  EXPECT_TRUE(posted().isEmpty());
}

}  // namespace
