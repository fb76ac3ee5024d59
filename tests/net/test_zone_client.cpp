// The application-wide HTTP client: which requests the local shop backend answers, which are refused on the
// device, which go to the network, and how the wait gate honours the remote-support service's refusals.

#include "core/platform/clock.h"
#include "net/zone_client.h"
#include "support/await.h"
#include "support/fake_http_server.h"
#include "support/test_env.h"

#include <QDateTime>
#include <QFuture>
#include <QPromise>
#include <QCoro/QCoroFuture>
#include <QTimer>
#include <gtest/gtest.h>

using namespace tavrin;
using tavrin::test::await;
using tavrin::test::FakeHttpServer;
using tavrin::test::ScriptedResponse;

namespace {

// Stands in for the local shop backend: answers every request it is offered with 299, or declines.
class RecordingHandler : public LocalHandler {
 public:
  // When true, the handler hands back a null stream, and the client sends the request on to the
  // network (see the DeclinedGoesToTheNetwork case).
  bool decline = false;
  // Filled before the decline check, so a declined request counts as offered too.
  QList<QUrl> offered;
  QCoro::Task<std::unique_ptr<HttpStream>> handle(HttpRequest request) override {
    offered << request.url;
    if (decline) co_return std::unique_ptr<HttpStream>();
    HttpResponse r;
    // 299 is a status the fake server is not scripted to give in these tests, so it marks an
    // answer as the local shop's.
    r.status = 299;
    r.body = "local";
    co_return BufferedHttpStream::whole(r);
  }
};

// Stands in for the local shop backend: holds each request until the test lets it go, then declines it.
class HoldingHandler : public LocalHandler {
 public:
  // The test calls start() before it sends the request and finish() to let it go; until then the
  // coroutine stays suspended in handle().
  QPromise<void> held;
  // Set before the coroutine first suspends, so a test can check that the request has really
  // reached the handler before it goes on.
  bool offered = false;
  QCoro::Task<std::unique_ptr<HttpStream>> handle(HttpRequest request) override {
    offered = true;
    QFuture<void> release = held.future();
    co_await release;
    co_return std::unique_ptr<HttpStream>();
  }
};

Json bodyJson(const HttpResponse& r) { return Json::parse(r.body.toStdString()); }

// The support service is reached as "localhost" and the cloud as "127.0.0.1", both on the same fake server.
class ZoneClientTest : public ::testing::Test {
 protected:
  ZoneClientTest() : client(clock, ZoneClientOptions{{QStringLiteral("localhost")}}) {}

  // Both hosts lead to the same server and port, so only the host name decides how the client
  // treats the request. The 5 s limit makes a lost answer end as an error.
  HttpRequest get(const QString& host, const QString& path, HttpHeaders headers = {}) {
    HttpRequest r;
    r.url = QUrl(QStringLiteral("http://%1:%2%3").arg(host).arg(server.port()).arg(path));
    r.headers = std::move(headers);
    r.timeoutMs = 5000;
    return r;
  }
  HttpRequest toSupport(const QString& path = QStringLiteral("/api/support/commands")) {
    return get(QStringLiteral("localhost"), path);
  }

  // Declared before the client, which is constructed with it, so it exists first and is destroyed
  // last. Time moves by advance() alone, which lets the gate tests expect exact waits.
  FakeClock clock;
  FakeHttpServer server;
  ZoneClient client;
  RecordingHandler handler;
};

// One request and where it must end. Status and reachesNetwork are checked separately: the first
// tells who answered, the second whether the server saw a request at all.
struct RouteCase {
  const char* name;
  bool handlerInstalled;
  bool handlerDeclines;
  const char* host;
  const char* path;
  const char* token;  // "x-device-token", or none
  int status;          // 299 local, 200 network, 404 refused on the device
  bool reachesNetwork;
};

class Routing : public ZoneClientTest, public ::testing::WithParamInterface<RouteCase> {};

TEST_P(Routing, SendsEachRequestWhereItBelongs) {
  const RouteCase& c = GetParam();
  // Scripted even for cases that must stay on the device: a request sent out by mistake then comes
  // back as 200 and cannot pass for the device's own 404.
  server.respond("GET", c.path, ScriptedResponse::text("net"));
  if (c.handlerInstalled) client.setLocalHandler(&handler);
  handler.decline = c.handlerDeclines;
  HttpHeaders headers;
  if (c.token) headers.emplaceBack(QByteArrayLiteral("x-device-token"), QByteArray(c.token));

  const HttpResponse r = await(client.send(get(QString::fromLatin1(c.host), QString::fromLatin1(c.path), headers)));

  EXPECT_EQ(r.status, c.status);
  EXPECT_EQ(server.requestCount(), c.reachesNetwork ? 1 : 0);
  // The client builds this refusal itself, with no server involved, so body and content type are
  // checked here as part of what its callers rely on.
  if (c.status == 404) {
    EXPECT_EQ(bodyJson(r), Json({{"error", "This till is signed out."}, {"code", "solin"}}));
    EXPECT_EQ(r.header("content-type"), "application/json; charset=utf-8");
  }
}

// The order of the decisions shows in pairs of cases. With a shop installed, /api/device/me goes
// to it whether or not there is a token, while /api/solin/, paths outside /api/ and the support
// host pass it by. The token "tavrin_solin_abc" is refused with 404 when no handler is installed,
// yet goes to the network when an installed handler declines the request.
INSTANTIATE_TEST_SUITE_P(
    ZoneClient, Routing,
    ::testing::Values(
        RouteCase{"DeviceApiToTheLocalShop", true, false, "127.0.0.1", "/api/device/me", nullptr, 299, false},
        RouteCase{"ManagerApiToTheLocalShop", true, false, "127.0.0.1", "/api/admin/staff", "tavrin_solin_abc", 299,
                  false},
        RouteCase{"AccountApiAlwaysToTheNetwork", true, false, "127.0.0.1", "/api/solin/signin", nullptr, 200,
                  true},
        RouteCase{"PicturesToTheNetwork", true, false, "127.0.0.1", "/pictures/a.png", nullptr, 200, true},
        RouteCase{"SupportServiceNeverToTheLocalShop", true, false, "localhost", "/api/support/commands", nullptr,
                  200, true},
        RouteCase{"DeclinedGoesToTheNetwork", true, true, "127.0.0.1", "/api/device/me", "tavrin_solin_abc", 200,
                  true},
        RouteCase{"StandAloneTokenWithoutShopIsRefused", false, false, "127.0.0.1", "/api/device/me",
                  "tavrin_solin_abc", 404, false},
        RouteCase{"CloudTokenToTheNetwork", false, false, "127.0.0.1", "/api/device/me", "d3v1c3t0k3n", 200, true},
        RouteCase{"NoTokenToTheNetwork", false, false, "127.0.0.1", "/api/device/me", nullptr, 200, true}),
    [](const auto& info) { return std::string(info.param.name); });

// Three things each suffice to keep a request from the local shop: a path under /api/solin/, a
// host in the support set, or a path outside /api/. Neither the scheme nor an explicit port
// matters.
TEST_F(ZoneClientTest, OnlyApiRequestsToOtherHostsReachTheLocalShop) {
  const QSet<QString> support{QStringLiteral("support.example")};
  EXPECT_FALSE(zone::alwaysNetwork(QUrl("https://api.example/api/device/me"), support));
  EXPECT_FALSE(zone::alwaysNetwork(QUrl("http://127.0.0.1:4000/api/manage/menu"), support));
  EXPECT_TRUE(zone::alwaysNetwork(QUrl("https://api.example/api/solin/backup"), support));
  // QUrl gives the host in lower case, so the set holds lower-case names and "SUPPORT.example"
  // still matches.
  EXPECT_TRUE(zone::alwaysNetwork(QUrl("https://SUPPORT.example/api/support/register"), support));
  EXPECT_TRUE(zone::alwaysNetwork(QUrl("https://api.example/healthz"), support));
  // "/apix/device" begins with "/api" but is not below "/api/"; the prefix has to be compared with
  // its closing slash.
  EXPECT_TRUE(zone::alwaysNetwork(QUrl("https://api.example/apix/device"), support));
}

TEST_F(ZoneClientTest, ShutGateAnswersAtOnceWithTheWaitCountingDown) {
  // The queued answer is used up by the first request; later ones get the standing "ok". A second
  // request that slipped through the gate would therefore show as 200.
  server.queue("GET", "/api/support/commands", ScriptedResponse::make(429).header("Retry-After", "120"));
  server.respond("GET", "/api/support/commands", ScriptedResponse::text("ok"));

  EXPECT_EQ(await(client.send(toSupport())).status, 429);
  ASSERT_EQ(server.requestCount(), 1);

  // The service said 429, the gate answers 503: a held request gets the client's own answer, with
  // the remaining wait in both the header and the body.
  HttpResponse held = await(client.send(toSupport()));
  EXPECT_EQ(held.status, 503);
  EXPECT_EQ(held.header("retry-after"), "120");
  EXPECT_EQ(held.header("content-type"), "application/json");
  EXPECT_EQ(bodyJson(held),
            Json({{"error", "Vesko is busy; this device will try again later."}, {"retryAfterSec", 120}}));

  // 120 s less 100 s leaves 20 s; the next step of 19.7 s leaves 0.3 s, which is reported as 1.
  clock.advance(100'000);
  EXPECT_EQ(bodyJson(await(client.send(toSupport())))["retryAfterSec"], 20);
  clock.advance(19'700);
  held = await(client.send(toSupport()));
  EXPECT_EQ(bodyJson(held)["retryAfterSec"], 1);  // 0.3 s left: never below 1
  EXPECT_EQ(held.header("retry-after"), "1");
  EXPECT_EQ(server.requestCount(), 1);  // nothing went out while the gate was shut

  // 100,000 + 19,700 + 300 ms is exactly the 120 s asked for: the gate lets a request through at
  // the very end of the wait, not a moment after it.
  clock.advance(300);
  EXPECT_EQ(await(client.send(toSupport())).status, 200);
  EXPECT_EQ(server.requestCount(), 2);
  EXPECT_FALSE(client.gate().until());
}

// Each refusal without a wait uses the current back-off and then doubles it. After 1920 s the
// double would be 3840 s, which is cut to 3600 s and stays there.
TEST_F(ZoneClientTest, RefusalsWithoutAWaitBackOffDoublingToAnHourAndAnAnswerResetsIt) {
  server.respond("GET", "/api/support/commands", ScriptedResponse::make(503));
  const std::int64_t expected[] = {60, 120, 240, 480, 960, 1920, 3600, 3600};
  for (std::int64_t seconds : expected) {
    EXPECT_EQ(await(client.send(toSupport())).status, 503);
    ASSERT_TRUE(client.gate().waitFrom(clock.nowMs()));
    EXPECT_EQ(*client.gate().waitFrom(clock.nowMs()), seconds * 1000);
    // The clock must move by the whole wait. Otherwise the next request would be held on the
    // device, also with a 503, and the back-off would not grow.
    clock.advance(seconds * 1000);
  }
  server.clearScripts();
  server.respond("GET", "/api/support/commands", ScriptedResponse::text("ok"));
  EXPECT_EQ(await(client.send(toSupport())).status, 200);
  // An answer puts the back-off at its start again, so the refusal below costs 60 s rather than
  // another hour.
  EXPECT_EQ(client.gate().backoffMs(), VeskoGate::kStartBackoffMs);
  server.clearScripts();
  server.respond("GET", "/api/support/commands", ScriptedResponse::make(503));
  await(client.send(toSupport()));
  EXPECT_EQ(*client.gate().waitFrom(clock.nowMs()), 60'000);
}

// A 500 is neither a refusal nor an answer that clears the record. The first 503 waits 60 s and
// raises the back-off to 120 s; after the 500 there is no new wait, and the back-off is still 120
// s.
TEST_F(ZoneClientTest, ServerErrorsNeitherOpenNorShutTheGate) {
  server.queue("GET", "/api/support/commands", ScriptedResponse::make(503));
  server.respond("GET", "/api/support/commands", ScriptedResponse::make(500));
  await(client.send(toSupport()));
  clock.advance(60'000);
  EXPECT_EQ(await(client.send(toSupport())).status, 500);
  EXPECT_FALSE(client.gate().waitFrom(clock.nowMs()));
  EXPECT_EQ(client.gate().backoffMs(), 120'000);  // not reset to 60 s
}

TEST_F(ZoneClientTest, TheStreamedSendHonoursTheGateToo) {
  // The wait is given in the body alone, so the client has to read the body to set the gate and
  // must still hand it to the caller in full.
  server.queue("GET", "/api/support/commands", ScriptedResponse::make(429, R"({"retryAfterSec": 30})"));
  auto refused = await(client.stream(toSupport()));
  EXPECT_EQ(refused->status(), 429);
  EXPECT_EQ(await(readWhole(std::move(refused))).body, R"({"retryAfterSec": 30})");
  auto held = await(client.stream(toSupport()));
  EXPECT_EQ(held->status(), 503);
  // The clock has not moved, so the whole 30 s are left.
  EXPECT_EQ(held->header("retry-after"), "30");
}

struct RetryCase {
  const char* name;
  std::optional<QByteArray> header;
  QByteArray body;
  std::optional<std::int64_t> seconds;  // what the service asked for
};

class RetryAfter : public ::testing::TestWithParam<RetryCase> {};

TEST_P(RetryAfter, ReadsTheWaitTheServiceAskedFor) {
  // Monday 2 March 2026, 10:00:00 UTC, is the moment the date cases count from: 10:02:00 gives 120
  // s, 09:59:00 gives -60 s.
  const QDateTime now(QDate(2026, 3, 2), QTime(10, 0), Qt::UTC);
  const RetryCase& c = GetParam();
  // A wait of zero or below comes back as it is, not as "none"; the gate is what turns it into a
  // back-off.
  auto ms = zone::retryAfterMs(c.header, c.body, now.toMSecsSinceEpoch());
  if (!c.seconds) {
    EXPECT_FALSE(ms);
  } else {
    ASSERT_TRUE(ms);
    EXPECT_EQ(*ms, *c.seconds * 1000);
  }
}

// The header wins when it can be read, as seconds or in one of three date forms; otherwise the
// body is tried. Body values must be JSON numbers: 30.6 gives 31, while the text "30" counts as no
// wait.
INSTANTIATE_TEST_SUITE_P(
    ZoneClient, RetryAfter,
    ::testing::Values(RetryCase{"WholeSeconds", QByteArray(" 120 "), {}, 120},
                      RetryCase{"Zero", QByteArray("0"), {}, 0},
                      RetryCase{"HttpDate", QByteArray("Mon, 02 Mar 2026 10:02:00 GMT"), {}, 120},
                      RetryCase{"HttpDateInThePast", QByteArray("Mon, 02 Mar 2026 09:59:00 GMT"), {}, -60},
                      RetryCase{"ObsoleteDateForm", QByteArray("Monday, 02-Mar-26 10:00:30 GMT"), {}, 30},
                      RetryCase{"AsctimeDateForm", QByteArray("Mon Mar  2 10:00:45 2026"), {}, 45},
                      RetryCase{"BodySeconds", std::nullopt, R"({"retryAfterSec": 30.6})", 31},
                      RetryCase{"BodyRetryAfter", std::nullopt, R"({"retryAfter": 45})", 45},
                      RetryCase{"HeaderUnreadableFallsToBody", QByteArray("soon"), R"({"retryAfterSec": 5})", 5},
                      RetryCase{"BodyText", std::nullopt, R"({"retryAfterSec": "30"})", std::nullopt},
                      RetryCase{"BodyNotJson", std::nullopt, "busy", std::nullopt},
                      RetryCase{"Nothing", std::nullopt, {}, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(VeskoGate, AGivenWaitIsCutToAnHourAndNoWaitMeansTheBackOff) {
  VeskoGate gate;
  // 86,400,000 ms is a day; the gate keeps 3,600,000 of it.
  gate.shut(0, 86'400'000);
  EXPECT_EQ(gate.waitFrom(0), 3'600'000);
  EXPECT_EQ(gate.backoffMs(), 60'000);  // a given wait leaves the back-off alone
  gate.open();
  // Zero is no usable wait, so the back-off of 60 s applies and doubles. The negative wait below
  // then gets 120 s.
  gate.shut(0, 0);
  EXPECT_EQ(gate.waitFrom(0), 60'000);
  gate.shut(0, -5000);
  EXPECT_EQ(gate.waitFrom(0), 120'000);
  EXPECT_FALSE(gate.waitFrom(120'000));
}

// --- streamed answers -------------------------------------------------------------------------------------------

TEST_F(ZoneClientTest, StreamedAnswerDeliversPiecesAsTheyArrive) {
  server.respond("GET", "/api/device/events", ScriptedResponse::eventStream().header("X-Id", "7"));
  auto stream = await(client.stream(get(QStringLiteral("127.0.0.1"), QStringLiteral("/api/device/events"))));
  ASSERT_TRUE(stream);
  EXPECT_EQ(stream->status(), 200);
  EXPECT_EQ(stream->header("x-id"), "7");
  ASSERT_TRUE(server.waitForStreams(1));

  server.push("data: {\"type\":\"a\"}\n\n");
  // Read while the server still holds the stream open, so the piece arrives without waiting for
  // the end of the body.
  auto piece = await(stream->next());
  ASSERT_TRUE(piece);
  EXPECT_EQ(*piece, "data: {\"type\":\"a\"}\n\n");

  server.closeStreams();
  // Gathers whatever comes before the end; staying empty shows that the first piece was not
  // delivered twice.
  QByteArray rest;
  while (auto more = await(stream->next())) rest += *more;
  EXPECT_TRUE(rest.isEmpty());
}

TEST_F(ZoneClientTest, QuietStreamOutlivesTheHeadTimeOut) {
  server.respond("GET", "/api/device/events", ScriptedResponse::eventStream());
  HttpRequest r = get(QStringLiteral("127.0.0.1"), QStringLiteral("/api/device/events"));
  r.timeoutMs = 200;
  // The head time-out is the only thing that could end a quiet stream: this timer fires well after it would.
  QTimer pastTheTimeOut;
  pastTheTimeOut.setSingleShot(true);
  // 400 ms against a head limit of 200 ms. The late push must still be readable, so the limit has
  // to stop counting once the head is in.
  pastTheTimeOut.start(2 * r.timeoutMs);
  auto stream = await(client.stream(r));
  ASSERT_TRUE(server.waitForStreams(1));
  ASSERT_TRUE(tavrin::test::waitUntil([&] { return !pastTheTimeOut.isActive(); }));
  server.push("data: late\n\n");
  auto piece = await(stream->next());
  ASSERT_TRUE(piece);
  EXPECT_EQ(*piece, "data: late\n\n");
}

TEST_F(ZoneClientTest, NoHeadWithinTheTimeOutIsAnError) {
  server.respond("GET", "/api/device/events", ScriptedResponse::eventStream().delay(2000));
  HttpRequest r = get(QStringLiteral("127.0.0.1"), QStringLiteral("/api/device/events"));
  r.timeoutMs = 200;
  // The error has to come out of stream() itself: the head is delayed by 2000 ms, ten times the
  // limit, so there is no stream to hand back.
  try {
    await(client.stream(r));
    FAIL() << "no error";
  } catch (const HttpError& e) {
    EXPECT_TRUE(e.timedOut());
  }
}

TEST_F(ZoneClientTest, DroppedStreamEndsAndCancelledStreamEnds) {
  server.respond("GET", "/api/device/events", ScriptedResponse::eventStream());
  auto dropped = await(client.stream(get(QStringLiteral("127.0.0.1"), QStringLiteral("/api/device/events"))));
  auto cancelled = await(client.stream(get(QStringLiteral("127.0.0.1"), QStringLiteral("/api/device/events"))));
  ASSERT_TRUE(server.waitForStreams(2));
  server.abortStreams();
  // A connection dropped halfway ends the reading, as a broken connection or as the end of the body.
  bool ended = false;
  // Either way of ending will do; what matters is that the reading does not wait forever.
  try {
    while (await(dropped->next())) {
    }
    ended = true;
  } catch (const HttpError&) {
    ended = true;
  }
  EXPECT_TRUE(ended);
  // The server aborted this connection as well; after cancel(), next() must report the end and not
  // throw.
  cancelled->cancel();
  EXPECT_FALSE(await(cancelled->next()));
}

TEST_F(ZoneClientTest, LocalShopCanHoldAStreamOpen) {
  class Streaming : public LocalHandler {
   public:
    // Points to a stream the caller owns, so it may be used only while that stream is alive.
    BufferedHttpStream* open = nullptr;
    bool cancelled = false;
    QCoro::Task<std::unique_ptr<HttpStream>> handle(HttpRequest) override {
      HttpHeaders h;
      h.emplaceBack(QByteArrayLiteral("Content-Type"), QByteArrayLiteral("text/event-stream"));
      auto s = std::make_unique<BufferedHttpStream>(200, h);
      // Taken before co_return gives the stream away.
      open = s.get();
      // The callback holds the handler's address, so the handler must outlive the stream; here it
      // is declared first and so destroyed last.
      s->setOnCancel([this] { cancelled = true; });
      co_return s;
    }
  } local;
  client.setLocalHandler(&local);
  auto stream = await(client.stream(get(QStringLiteral("127.0.0.1"), QStringLiteral("/api/device/events"))));
  EXPECT_EQ(stream->header("content-type"), "text/event-stream");
  local.open->append("data: one\n\n");
  EXPECT_EQ(await(stream->next()), QByteArray("data: one\n\n"));
  stream->cancel();
  // The handler hears of the cancelling during cancel() itself, with no turn of the event loop in
  // between.
  EXPECT_TRUE(local.cancelled);
  EXPECT_FALSE(await(stream->next()));
  EXPECT_EQ(server.requestCount(), 0);
}

// While local answers are held, a request for the local shop waits unoffered (one for the network goes at once);
// once they are let go the shop answers it, and one whose shop went meanwhile goes where it belongs then.
TEST_F(ZoneClientTest, HeldLocalAnswersWaitUntilLetGo) {
  server.respond("GET", "/api/device/me", ScriptedResponse::text("net"));
  server.respond("GET", "/api/support/commands", ScriptedResponse::text("net"));
  // Captures nothing and takes all it needs as parameters: those are kept in the coroutine's
  // frame, while captures would live in the lambda object. The status it points to must outlive
  // the task.
  auto sending = [](ZoneClient* c, HttpRequest r, std::optional<int>* status) -> QCoro::Task<> {
    const HttpResponse answer = co_await c->send(std::move(r));
    *status = answer.status;
  };
  client.setLocalHandler(&handler);
  client.holdLocalAnswers();
  std::optional<int> local, network;
  auto toShop = sending(&client, get(QStringLiteral("127.0.0.1"), QStringLiteral("/api/device/me")), &local);
  auto toNetwork = sending(&client, toSupport(), &network);
  // Waiting for the network answer gives the earlier shop request time to go astray before it is
  // checked.
  ASSERT_TRUE(tavrin::test::waitUntil([&] { return network.has_value(); }));
  EXPECT_EQ(*network, 200);
  EXPECT_FALSE(local.has_value());
  EXPECT_TRUE(handler.offered.isEmpty());
  client.releaseLocalAnswers();
  ASSERT_TRUE(tavrin::test::waitUntil([&] { return local.has_value(); }));
  EXPECT_EQ(*local, 299);
  EXPECT_EQ(handler.offered.size(), 1);

  client.holdLocalAnswers();
  std::optional<int> afterShop;
  auto shopGone = sending(&client, get(QStringLiteral("127.0.0.1"), QStringLiteral("/api/device/me")), &afterShop);
  // The shop is removed before the release, so the route must be chosen when the hold ends. With
  // no shop and no token the request goes to the network and gets 200.
  client.clearLocalHandler();
  client.releaseLocalAnswers();
  ASSERT_TRUE(tavrin::test::waitUntil([&] { return afterShop.has_value(); }));
  EXPECT_EQ(*afterShop, 200);
  EXPECT_EQ(handler.offered.size(), 1);
  // The support request and the one whose shop went; the request the shop answered never went out.
  EXPECT_EQ(server.requestCount(), 2);
}

// The client goes while the local shop still holds a request it then declines: the caller is told the request was
// dropped, and nothing of the client is touched.
TEST(ZoneClientGoing, ARequestTheLocalShopHeldWhenTheClientWentIsDropped) {
  FakeClock clock;
  HoldingHandler handler;
  handler.held.start();
  auto zone = std::make_unique<ZoneClient>(clock, ZoneClientOptions{{QStringLiteral("localhost")}});
  zone->setLocalHandler(&handler);
  HttpRequest request;
  request.url = QUrl(QStringLiteral("http://127.0.0.1:1/api/device/orders"));
  request.timeoutMs = 1000;
  std::optional<std::string> outcome;
  auto asking = [](ZoneClient* z, HttpRequest r, std::optional<std::string>* out) -> QCoro::Task<> {
    try {
      co_await z->send(std::move(r));
      *out = "answered";
    } catch (const HttpError& e) {
      *out = e.what();
    }
  }(zone.get(), request, &outcome);
  // Holds without running the event loop: send() goes straight through to the handler's wait.
  ASSERT_TRUE(handler.offered);
  // The order is the point: the client is destroyed first, and only then does the handler decline,
  // so the request resumes with its client gone.
  zone.reset();
  handler.held.finish();
  ASSERT_TRUE(tavrin::test::waitUntil([&] { return outcome.has_value(); }));
  EXPECT_EQ(*outcome, "the request was dropped");
}

}  // namespace
