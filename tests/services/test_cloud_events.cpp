// The cloud's event stream against a fake cloud on 127.0.0.1: the request, events across pieces, resume,
// the back-off series, stop and restart.
#include "core/platform/dev_log.h"
#include "net/zone_client.h"
#include "services/cloud_events.h"
#include "support/await.h"
#include "support/fake_http_server.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

using namespace tavrin;
using namespace tavrin::test;

namespace {

const QString kEvents = QStringLiteral("/api/device/events");

class CloudEventsTest : public DataTest {
 protected:
  CloudEventsTest() : http(clock, ZoneClientOptions{{QStringLiteral("support.invalid")}}) {}

  // A stream with the back-off scaled down (the table's 2, 4, 8, 15, 30, 45 s in tens of milliseconds).
  std::unique_ptr<CloudEvents> make(CloudEvents::OnEvent onEvent = nullptr) {
    CloudEventsOptions o;
    o.backoffMs = {20, 40, 80, 150, 300, 450};
    o.headTimeoutMs = 2000;
    // The callbacks write into the fixture's vectors. The stream returned is a local of the test,
    // so it is destroyed before them. A test that passes its own onEvent has to fill `received`
    // itself.
    auto events = std::make_unique<CloudEvents>(
        http, log(), [this] { return cloud.baseUrl(); },
        onEvent ? onEvent : [this](const Json& e) { received.push_back(e); },
        [this](bool up) { connections.push_back(up); }, o);
    // Connected before the caller can start the stream, so the first delay is recorded too.
    QObject::connect(events.get(), &CloudEvents::retryScheduled, [this](int ms) { delays.push_back(ms); });
    return events;
  }

  FakeHttpServer cloud;
  ZoneClient http;
  std::vector<Json> received;
  std::vector<bool> connections;
  std::vector<int> delays;
};

}  // namespace

TEST_F(CloudEventsTest, ConnectsWithExactlyTheThreeHeadersAndDeliversEventsAcrossPieces) {
  cloud.respond("GET", kEvents, ScriptedResponse::eventStream());
  auto events = make();
  events->start(QStringLiteral("tok-1"));
  ASSERT_TRUE(cloud.waitForStreams(1));
  ASSERT_TRUE(waitUntil([&] { return connections == std::vector<bool>{true}; }));

  const RecordedRequest r = cloud.lastRequest();
  EXPECT_EQ(r.method, QStringLiteral("GET"));
  EXPECT_EQ(r.rawQuery, QString());
  EXPECT_EQ(r.header("x-device-token"), QByteArray("tok-1"));
  EXPECT_EQ(r.header("accept"), QByteArray("text/event-stream"));
  EXPECT_EQ(r.header("cache-control"), QByteArray("no-cache"));
  // The device API's other headers are not sent on the stream.
  for (const auto& [name, value] : r.headerList) EXPECT_FALSE(name.startsWith("x-") && name != "x-device-token") << name.toStdString();

  // The first event is cut inside its JSON and again between the CR and LF of its line end; the CR
  // LF after that is the blank line that finishes it. The second event ends in two bare CRs with
  // nothing behind them, so it must be delivered without waiting to see whether an LF follows.
  cloud.push("data: {\"type\":\"order.paid\",");
  cloud.push("\"orderId\":\"o-1\"}\r");
  cloud.push("\n\r\ndata: {\"type\":\"menu.changed\"}\r\r");
  ASSERT_TRUE(waitUntil([&] { return received.size() == 2; }));
  EXPECT_EQ(received[0], (Json{{"type", "order.paid"}, {"orderId", "o-1"}}));
  EXPECT_EQ(received[1], (Json{{"type", "menu.changed"}}));
  EXPECT_TRUE(events->connected());
  await(events->stop());
}

TEST_F(CloudEventsTest, AMalformedEventIsLoggedAndSkippedAndTheStreamReadsOn) {
  cloud.respond("GET", kEvents, ScriptedResponse::eventStream());
  // The event is stored before the throw, so "explode" counts among the received ones: two in all,
  // with "after" at index 1.
  auto events = make([this](const Json& e) {
    received.push_back(e);
    if (e.value("type", "") == "explode") throw std::runtime_error("owner failed");
  });
  events->start(QStringLiteral("tok"));
  ASSERT_TRUE(cloud.waitForStreams(1));
  // Three bad events in one piece: text that is not JSON, a string whose byte 0xC3 starts a UTF-8
  // sequence that the closing quote breaks off, and a readable event on which the owner throws.
  cloud.push("data: {not json}\n\ndata: {\"type\":\"caf\xC3\"}\n\ndata: {\"type\":\"explode\"}\n\n");
  cloud.push("data: {\"type\":\"after\"}\n\n");
  ASSERT_TRUE(waitUntil([&] { return received.size() == 2; }));
  EXPECT_EQ(received[1], (Json{{"type", "after"}}));
  // One connection and one request: none of the three made the stream drop and dial again.
  EXPECT_EQ(connections, std::vector<bool>{true});
  EXPECT_EQ(cloud.requestsTo("GET", kEvents).size(), 1);
  int skipped = 0;
  for (const auto& line : log().lines())
    if (line.tag == QLatin1String("net") && line.message == QLatin1String("skipped an event of the cloud that could not be read"))
      ++skipped;
  // The two unreadable events are logged with this message; the owner's exception is not counted
  // as one of them.
  EXPECT_EQ(skipped, 2);
  await(events->stop());
}

TEST_F(CloudEventsTest, FailedConnectsBackOffAndAnAcceptedConnectionStartsTheSeriesAgain) {
  // The queued answers are used up in order before the standing one applies: 503, 500 and 401 fail
  // three dials with delays of 20, 40 and 80 ms, and the fourth dial gets the stream. The 401 is
  // retried like the server errors.
  cloud.queue("GET", kEvents, ScriptedResponse::json({{"error", "busy"}}, 503));
  cloud.queue("GET", kEvents, ScriptedResponse::make(500));
  cloud.queue("GET", kEvents, ScriptedResponse::make(401));
  cloud.respond("GET", kEvents, ScriptedResponse::eventStream());
  auto events = make();
  events->start(QStringLiteral("tok"));
  ASSERT_TRUE(cloud.waitForStreams(1, 5000));
  ASSERT_TRUE(waitUntil([&] { return !connections.empty() && connections.back(); }));
  EXPECT_EQ(delays, (std::vector<int>{20, 40, 80}));
  // The owner is told of each failed dial, not just of the loss of a connection that was up.
  EXPECT_EQ(connections, (std::vector<bool>{false, false, false, true}));
  EXPECT_EQ(events->attempt(), 0);

  // Breaking the accepted stream schedules the fourth delay. It is 20 ms again, not 150, because
  // the accepted connection put the attempt count back to 0.
  cloud.abortStreams();
  ASSERT_TRUE(waitUntil([&] { return delays.size() == 4; }));
  EXPECT_EQ(delays.back(), 20);
  ASSERT_TRUE(cloud.waitForStreams(1));
  await(events->stop());
}

TEST_F(CloudEventsTest, SevenOrMoreFailuresInARowKeepRetryingAtTheLastStep) {
  cloud.respond("GET", kEvents, ScriptedResponse::make(500));
  auto events = make();
  events->start(QStringLiteral("tok"));
  // The eighth delay is scheduled after seven waits, 20 + 40 + 80 + 150 + 300 + 450 + 450 = 1490
  // ms plus the dials, well inside the 8 s allowed.
  ASSERT_TRUE(waitUntil([&] { return delays.size() >= 8; }, 8000));
  // Just the first eight are compared, since more retries may have been scheduled by now.
  EXPECT_EQ(std::vector<int>(delays.begin(), delays.begin() + 8),
            (std::vector<int>{20, 40, 80, 150, 300, 450, 450, 450}));
  // The count stops at 6, the number of steps in the table, however many dials fail after that.
  EXPECT_EQ(events->attempt(), 6);
  // Every failed dial is the same failure: it reaches the device log once.
  EXPECT_EQ(logCount(QStringLiteral("the cloud's event stream could not connect")), 1);
  await(events->stop());
}

TEST_F(CloudEventsTest, AReconnectResumesAfterTheLastStreamPosition) {
  cloud.respond("GET", kEvents, ScriptedResponse::eventStream());
  auto events = make();
  events->start(QStringLiteral("tok"));
  ASSERT_TRUE(cloud.waitForStreams(1));
  // The position arrives as a number and is kept as text. The second event carries none and must
  // leave 41 in place.
  cloud.push("data: {\"type\":\"x\",\"streamId\":41}\n\ndata: {\"type\":\"y\"}\n\n");
  ASSERT_TRUE(waitUntil([&] { return received.size() == 2; }));
  EXPECT_EQ(events->lastStreamId(), QStringLiteral("41"));

  // The body ends cleanly: dropped, then resumed after 41.
  cloud.closeStreams();
  // Three entries mean connected, dropped and connected again, so the request read next is the one
  // that resumed.
  ASSERT_TRUE(waitUntil([&] { return connections.size() == 3; }, 3000));
  const RecordedRequest again = cloud.requestsTo("GET", kEvents).last();
  EXPECT_EQ(again.rawQuery, QStringLiteral("since=41"));
  EXPECT_EQ(again.query.value(QStringLiteral("since")), QStringLiteral("41"));
  EXPECT_EQ(connections, (std::vector<bool>{true, false, true}) );
  await(events->stop());
}

TEST_F(CloudEventsTest, StopDuringTheWaitForAReconnectLeavesNoTimerAndNoFurtherAttempt) {
  cloud.respond("GET", kEvents, ScriptedResponse::make(500));
  auto events = make();
  events->start(QStringLiteral("tok"));
  // A pending retry means that the first dial has failed and its delay is running, which is the
  // moment the stop has to hit.
  ASSERT_TRUE(waitUntil([&] { return events->retryPending(); }));
  await(events->stop());
  EXPECT_FALSE(events->retryPending());  // the only thing that would dial again is gone
  EXPECT_EQ(delays.size(), 1u);
}

TEST_F(CloudEventsTest, StopWhileConnectedDropsTheConnectionWithoutTellingTheOwnerAndStartConnectsAgain) {
  cloud.respond("GET", kEvents, ScriptedResponse::eventStream());
  auto events = make();
  events->start(QStringLiteral("tok"));
  ASSERT_TRUE(cloud.waitForStreams(1));
  ASSERT_TRUE(waitUntil([&] { return connections.size() == 1; }));
  await(events->stop());
  // The old stream must be gone from the server first, or the wait for one open stream after the
  // restart could be met by it.
  ASSERT_TRUE(waitUntil([&] { return cloud.openStreamCount() == 0; }));

  // The next start's connection is told after anything the stopped one would have told.
  events->start(QStringLiteral("tok-2"));
  ASSERT_TRUE(cloud.waitForStreams(1));
  EXPECT_EQ(cloud.lastRequest().header("x-device-token"), QByteArray("tok-2"));
  ASSERT_TRUE(waitUntil([&] { return connections.size() >= 2; }));
  // No false stands between the two connections: a stop the owner asked for is not told as a loss.
  // The empty list of delays shows that it is not treated as a failure to retry either.
  EXPECT_EQ(connections, (std::vector<bool>{true, true}));
  EXPECT_TRUE(delays.empty());
  // Only the new stream's events are delivered.
  cloud.push("data: {\"type\":\"after\"}\n\n");
  ASSERT_TRUE(waitUntil([&] { return !received.empty(); }));
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0]["type"], "after");
  await(events->stop());
}

TEST_F(CloudEventsTest, OneConnectionAtATimeEvenWhenStartedTwiceWhileConnecting) {
  // The delayed answer keeps the first dial in its connecting state while the second start comes
  // in.
  cloud.respond("GET", kEvents, ScriptedResponse::eventStream().delay(150));
  auto events = make();
  events->start(QStringLiteral("tok"));
  events->start(QStringLiteral("tok"));
  ASSERT_TRUE(cloud.waitForStreams(1));
  // A second dial would have gone out with the first: the answer waited 150 ms after both.
  ASSERT_TRUE(waitUntil([&] { return connections.size() == 1; }));
  EXPECT_EQ(cloud.requestsTo("GET", kEvents).size(), 1);
  EXPECT_EQ(cloud.openStreamCount(), 1);
  await(events->stop());
}
