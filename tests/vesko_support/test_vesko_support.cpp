// The remote-support agent against a fake support service on 127.0.0.1, reached through the application-wide
// client and its wait gate.
#include "core/platform/clock.h"
#include "net/zone_client.h"
#include "support/await.h"
#include "support/fake_http_server.h"
#include "support/test_env.h"
#include "vesko_support/vesko_support.h"

#include <QImage>
#include <gtest/gtest.h>

using namespace tavrin;
using namespace tavrin::test;

namespace {

const QString kRegister = QStringLiteral("/api/support/register");
const QString kCommands = QStringLiteral("/api/support/commands");
const QString kResult = QStringLiteral("/api/support/result");
const QString kReport = QStringLiteral("/api/support/report");

// Gives the keys in the order the body carries them. The tests compare that order, so Json has to
// keep insertion order; sorted keys would put "actions" before "app" in a registration.
std::vector<std::string> keysOf(const Json& j) {
  std::vector<std::string> out;
  for (const auto& [k, v] : j.items()) out.push_back(k);
  return out;
}

// Members are built in the order they are declared, whatever the initialiser list says: http takes
// clock and agent takes http, so those three must stay in this order.
class VeskoTest : public ::testing::Test {
 protected:
  VeskoTest() : http(clock, ZoneClientOptions{{QStringLiteral("127.0.0.1")}}), agent(http) {}

  // The callbacks read the fixture's fields when they are called, not when the config is made. A
  // test can therefore change device, customer, logLines or drawn after start(), and the next poll
  // or report sees the new value.
  VeskoConfig config() {
    VeskoConfig c;
    c.baseUrl = service.baseUrl();
    c.app = QStringLiteral("tavrin");
    // The captured this lives in the lambda object and not in the coroutine's frame, so the lambda
    // has to outlive each task it started.
    c.device = [this]() -> QCoro::Task<QString> { co_return QString(device); };
    c.customer = [this]() -> QCoro::Task<std::optional<QString>> { co_return std::optional<QString>(customer); };
    c.version = []() -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("5645"); };
    c.os = []() -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("windows"); };
    c.logs = [this]() -> QCoro::Task<QStringList> { co_return QStringList(logLines); };
    // Each call leaves its ratio in ratios, so a test can see how often and at what scale the
    // screen was taken. With drawn off it answers as a screen that cannot be captured.
    c.capture = [this](double ratio) -> std::optional<QImage> {
      ratios.push_back(ratio);
      if (!drawn) return std::nullopt;
      QImage image(QSize(30, 20), QImage::Format_ARGB32);
      image.fill(Qt::blue);
      return image;
    };
    c.actions.push_back({QStringLiteral("restart"), []() -> QCoro::Task<QString> {
                           co_return QStringLiteral("This platform cannot restart itself — reopen the app, or restart it from MDM.");
                         }});
    c.actions.push_back({QStringLiteral("boom"), []() -> QCoro::Task<QString> {
                           throw std::runtime_error("it broke");
                           // Never reached, but it makes the lambda a coroutine. Without it the
                           // throw would come out of the call itself instead of out of the awaited
                           // task.
                           co_return QString();
                         }});
    // One hour, so the poll timer does not fire within a test. The polls are the one made by
    // start() and those a test calls itself.
    c.pollEveryMs = 3'600'000;
    c.timeoutMs = 1000;
    return c;
  }

  // Only the commands path is fetched with GET; the other paths are posted to. The bodies come in
  // the order the service recorded them, which the tests rely on when they use front(), back() or
  // an index.
  std::vector<Json> bodiesTo(const QString& path) const {
    std::vector<Json> out;
    for (const auto& r : service.requestsTo(path == kCommands ? QStringLiteral("GET") : QStringLiteral("POST"), path))
      out.push_back(r.json());
    return out;
  }

  FakeClock clock;
  FakeHttpServer service;
  ZoneClient http;
  VeskoSupport agent;
  QString device = QStringLiteral("dev-1");
  std::optional<QString> customer = QStringLiteral("the-crown");
  QStringList logLines;
  bool drawn = true;
  std::vector<double> ratios;
};

}  // namespace

TEST_F(VeskoTest, StartRegistersAndPollsOnceAtOnce) {
  service.respond("GET", kCommands, ScriptedResponse::json(Json::array()));
  await(agent.start(config()));
  // The first poll may still be under way when start() returns, so its requests are waited for and
  // not simply counted.
  ASSERT_TRUE(waitUntil([&] { return service.requestsTo("GET", kCommands).size() == 1; }));
  // The start registers, and the first poll registers again (no key was seen before it).
  ASSERT_TRUE(waitUntil([&] { return bodiesTo(kRegister).size() == 2; }));

  const Json reg = bodiesTo(kRegister).front();
  EXPECT_EQ(keysOf(reg), (std::vector<std::string>{"app", "device", "customer", "version", "model", "os", "actions"}));
  EXPECT_EQ(reg["device"], "dev-1");
  EXPECT_EQ(reg["customer"], "the-crown");
  // The config sets no model. The key is still sent, as null, so the service gets the same set of
  // keys from each device.
  EXPECT_EQ(reg["model"], nullptr);
  // The config's own actions come first, in the order they were added, followed by the four verbs
  // the agent answers itself.
  EXPECT_EQ(reg["actions"], (Json{"restart", "boom", "diag", "status", "logs", "screenshot"}));
  EXPECT_EQ(service.requestsTo("POST", kRegister).front().header("content-type"), QByteArray("application/json"));

  const RecordedRequest get = service.requestsTo("GET", kCommands).front();
  EXPECT_EQ(get.query.value(QStringLiteral("app")), QStringLiteral("tavrin"));
  EXPECT_EQ(get.query.value(QStringLiteral("device")), QStringLiteral("dev-1"));
  EXPECT_FALSE(get.hasHeader("content-type"));

  // The same key on the next poll registers nothing; a new customer does.
  await(agent.poll());
  EXPECT_EQ(bodiesTo(kRegister).size(), 2u);
  customer = QStringLiteral("the-anchor");
  await(agent.poll());
  ASSERT_TRUE(waitUntil([&] { return bodiesTo(kRegister).size() == 3; }));
  EXPECT_EQ(bodiesTo(kRegister).back()["customer"], "the-anchor");

  // A second start changes nothing: the next registration (a new customer's) is the fourth.
  await(agent.start(config()));
  // The new customer forces one registration, which gives the test something to wait for. Had the
  // second start() registered as well, the count would go past four.
  customer = QStringLiteral("the-swan");
  await(agent.poll());
  ASSERT_TRUE(waitUntil([&] { return bodiesTo(kRegister).size() >= 4; }));
  EXPECT_EQ(bodiesTo(kRegister).size(), 4u);
  EXPECT_EQ(bodiesTo(kRegister).back()["customer"], "the-swan");
}

TEST_F(VeskoTest, AnUnpairedDeviceFetchesNoCommands) {
  // An empty device id stands for a device that is not paired.
  device.clear();
  customer.reset();
  await(agent.start(config()));
  ASSERT_TRUE(waitUntil([&] { return bodiesTo(kRegister).size() == 1; }));
  await(agent.poll());  // a fetch would have been answered before the poll ended
  EXPECT_TRUE(service.requestsTo("GET", kCommands).isEmpty());
  // One registration and not two: start() still registers, but a poll without a device id stops
  // before it registers or fetches.
  EXPECT_EQ(bodiesTo(kRegister).size(), 1u);
  EXPECT_EQ(bodiesTo(kRegister).front()["customer"], nullptr);
}

TEST_F(VeskoTest, CommandsAreRunInOrderAndAnswered) {
  logLines = {QStringLiteral("12:00:00 app: one"), QStringLiteral("12:00:01 app: two")};
  // Eight entries give seven answers. The bare string is passed over in silence, while the object
  // without a verb is answered as a failure, since it has an id to answer to.
  service.respond("GET", kCommands, ScriptedResponse::json(Json::array({
      {{"id", 1}, {"verb", "diag"}},
      {{"id", "2"}, {"verb", "logs"}, {"note", "please"}},
      {{"id", 3}, {"verb", "screenshot"}},
      {{"id", 4}},
      {{"id", 5}, {"verb", "restart"}},
      {{"id", 6}, {"verb", "boom"}},
      "not a command",
      {{"id", 7}, {"verb", "status"}},
  })));
  await(agent.start(config()));
  ASSERT_TRUE(waitUntil([&] { return bodiesTo(kResult).size() == 7; }));
  const auto results = bodiesTo(kResult);

  EXPECT_EQ(keysOf(results[0]), (std::vector<std::string>{"app", "device", "id", "ok", "result", "diag"}));
  // Ids go back as text whether they came as a number or a string: 1 becomes "1", and "2" stays as
  // it is.
  EXPECT_EQ(results[0]["id"], "1");
  EXPECT_EQ(results[0]["result"], "diag");
  EXPECT_EQ(results[0]["diag"], (Json{{"app", "tavrin"}, {"version", "5645"}, {"route", nullptr}}));

  // For the logs verb the lines travel under "diag", and "result" holds only the count.
  EXPECT_EQ(results[1]["result"], "2 lines");
  EXPECT_EQ(results[1]["diag"], (Json{{"logs", {"12:00:00 app: one", "12:00:01 app: two"}}}));

  EXPECT_EQ(results[2]["ok"], true);
  EXPECT_EQ(results[2]["result"], "screenshot");
  ASSERT_TRUE(results[2].contains("image"));
  // The prefix "data:image/png;base64," is 22 characters long, so the PNG data starts at index 22.
  // On a text shorter than that, substr would throw.
  const std::string data = results[2]["image"].get<std::string>();
  QImage image;
  ASSERT_TRUE(image.loadFromData(QByteArray::fromBase64(QByteArray::fromStdString(data.substr(22))), "PNG"));
  EXPECT_EQ(data.substr(0, 22), "data:image/png;base64,");
  // One screenshot command takes one capture, and the agent asks for it at 1.5.
  EXPECT_EQ(ratios, std::vector<double>{1.5});

  // A missing verb is read as an empty one, so the text ends right after the colon and space.
  // Comparing the whole object also proves that a failed answer carries neither diag nor image.
  EXPECT_EQ(results[3], (Json{{"app", "tavrin"}, {"device", "dev-1"}, {"id", "4"}, {"ok", false}, {"result", "unknown action: "}}));
  EXPECT_EQ(results[4]["result"], "This platform cannot restart itself — reopen the app, or restart it from MDM.");
  // ok says that the action returned, not that it did what was asked: whatever text it returns
  // becomes the result.
  EXPECT_EQ(results[4]["ok"], true);
  // An exception becomes "failed: " and its text. It ends only its own command, as the status
  // command after it is still answered.
  EXPECT_EQ(results[5], (Json{{"app", "tavrin"}, {"device", "dev-1"}, {"id", "6"}, {"ok", false}, {"result", "failed: it broke"}}));
  EXPECT_EQ(results[6]["result"], "status");
}

TEST_F(VeskoTest, AnEmptyLogAndAMissingScreen) {
  drawn = false;
  service.respond("GET", kCommands, ScriptedResponse::json(Json::array({{{"id", 1}, {"verb", "logs"}}, {{"id", 2}, {"verb", "screenshot"}}})));
  await(agent.start(config()));
  ASSERT_TRUE(waitUntil([&] { return bodiesTo(kResult).size() == 2; }));
  const auto results = bodiesTo(kResult);
  // An empty log is still a success, with an empty list under "diag", but it is worded differently
  // from a count of 0 lines.
  EXPECT_EQ(results[0]["result"], "no log buffer");
  EXPECT_EQ(results[0]["diag"], (Json{{"logs", Json::array()}}));
  // Without a picture the command fails, and the "image" key is left out, not sent as null.
  EXPECT_EQ(results[1], (Json{{"app", "tavrin"}, {"device", "dev-1"}, {"id", "2"}, {"ok", false}, {"result", "no repaint boundary set"}}));
}

TEST_F(VeskoTest, TheLogsAnswerCarriesTheFirst400LinesAndCountsThemAll) {
  for (int i = 0; i < 1200; ++i) logLines << QStringLiteral("line %1").arg(i);
  service.respond("GET", kCommands, ScriptedResponse::json(Json::array({{{"id", 1}, {"verb", "logs"}}})));
  await(agent.start(config()));
  ASSERT_TRUE(waitUntil([&] { return bodiesTo(kResult).size() == 1; }));
  const Json r = bodiesTo(kResult).front();
  EXPECT_EQ(r["result"], "1200 lines");
  ASSERT_EQ(r["diag"]["logs"].size(), 400u);
  EXPECT_EQ(r["diag"]["logs"].back(), "line 399");
}

TEST_F(VeskoTest, AnAnswerThatIsNotAListRunsNothing) {
  // The object would be a valid command inside a list. On its own it must not be taken for one.
  service.respond("GET", kCommands, ScriptedResponse::json({{"id", 1}, {"verb", "diag"}}));
  await(agent.start(config()));
  // Three requests make up the start: its own registration, the first poll's registration and the
  // fetch.
  ASSERT_TRUE(service.waitForRequests(3));
  await(agent.poll());  // a command run would have been answered before the poll ended
  EXPECT_TRUE(bodiesTo(kResult).empty());
}

TEST_F(VeskoTest, WhileTheServiceAsksToWaitThePollDoesNotReachIt) {
  // In HTTP a retry-after of 120 means 120 seconds. Both paths answer with it, so whichever reply
  // comes first closes the gate.
  const auto busy = ScriptedResponse::json({{"error", "slow down"}}, 429).header("retry-after", "120");
  service.respond("GET", kCommands, busy);
  service.respond("POST", kRegister, busy);
  await(agent.start(config()));
  ASSERT_TRUE(waitUntil([&] { return service.requestCount() == 3; }));
  // The third request can be recorded before its reply has reached the client, so the test waits
  // for the gate itself. The clock is fake and is not moved, so the wait cannot run out during the
  // two polls below.
  ASSERT_TRUE(waitUntil([&] { return http.gate().waitFrom(clock.nowMs()).has_value(); }));
  await(agent.poll());
  await(agent.poll());
  EXPECT_EQ(service.requestsTo("GET", kCommands).size(), 1);
  EXPECT_TRUE(bodiesTo(kResult).empty());
}

TEST_F(VeskoTest, AReportCarriesTheErrorTheDiagnosticsAndAScreenshot) {
  // Before start() the agent has no config and so no address to post to; the report is dropped
  // without an error.
  await(agent.report(QStringLiteral("before start"), QStringLiteral("zone")));
  EXPECT_EQ(service.requestCount(), 0);

  service.respond("GET", kCommands, ScriptedResponse::json(Json::array()));
  await(agent.start(config()));
  await(agent.report(QStringLiteral("boom"), QStringLiteral("zone")));
  await(agent.report(QStringLiteral("bad binding"), QStringLiteral("draw"), QStringLiteral("Main.qml:12")));
  // No waiting is needed here: report() ends only after its post has reached the service.
  const auto reports = bodiesTo(kReport);
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(keysOf(reports[0]),
            (std::vector<std::string>{"app", "device", "customer", "kind", "error", "stack", "diag", "image"}));
  EXPECT_EQ(reports[0]["stack"], nullptr);
  EXPECT_EQ(reports[0]["kind"], "zone");
  EXPECT_EQ(reports[1]["stack"], "Main.qml:12");
  EXPECT_EQ(reports[1]["diag"]["route"], nullptr);

  drawn = false;
  await(agent.report(QStringLiteral("no screen"), QStringLiteral("zone")));
  // A missing screen does not hold a report back as it fails a screenshot command; the report goes
  // out without the "image" key.
  EXPECT_FALSE(bodiesTo(kReport).back().contains("image"));
}
