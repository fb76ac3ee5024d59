// The cloud's events: a burst gives one read of the board, the panel's diagnostics commands, and print jobs from
// the back office through the device agent.

#include "feed_env.h"

#include "services/api_bases.h"
#include "services/cloud_events.h"
#include "services/device_agent.h"

using namespace tavrin;
using namespace tavrin::test;

namespace {

// A paired till without a kitchen printer, so print results come from the own roll or a printer
// the test adds. SetUp only pairs; each test calls startWithEvents, because the links must be in
// place before the feed is made.
class FeedEvents : public FeedTest {
 protected:
  void SetUp() override {
    withKitchenPrinter = false;
    pairAs(deviceProfile("pos", "Front till"));
  }
  void startWithEvents() {
    // Stored now and run by makeFeed() inside start(), so the agent made further down already
    // exists when its pointer is taken.
    feedLinks = [this](FeedLinks& links) {
      links.events = [this](EventCallback onEvent, ConnectionCallback onConnection) {
        CloudEvents::Options o;
        o.backoffMs = {50};
        return std::make_unique<CloudEvents>(http, log(), [this] { return cloud.baseUrl(); }, std::move(onEvent),
                                             std::move(onConnection), o);
      };
      links.agent = agent.get();
    };
    agent = std::make_unique<DeviceAgent>(AgentServices{http, log(), clock, ApiBases::fixed(cloud.baseUrl())});
    // Scripted before start(), so the feed's first connection already finds a stream to open.
    cloud.respond("GET", "/api/device/events", ScriptedResponse::eventStream());
    start();
    // Waits for both ends, the stream open at the cloud and the feed counting itself live, so that
    // events pushed afterwards have a listener.
    ASSERT_TRUE(cloud.waitForStreams(1));
    ASSERT_TRUE(waitUntil([&] { return feed->cloudLive(); }));
  }
  // Counts from the beginning of the test, the first read of the load included, so tests compare
  // against an earlier count.
  int boardReads() { return cloud.requestsTo("GET", "/api/device/orders").size(); }
  void event(const Json& e) { cloud.push(sseEvent(QByteArray::fromStdString(e.dump()))); }

  std::unique_ptr<DeviceAgent> agent;
};

TEST_F(FeedEvents, ABurstOfEventsGivesOneReadOfTheBoard) {
  startWithEvents();
  ASSERT_TRUE(waitUntil([&] { return boardReads() >= 1; }));
  const int before = boardReads();  // the first read is applied before the feed starts; nothing else reads
  int booked = 0;
  feed->setReservationsHook([&] { ++booked; });
  // The bench sets the debounce to 20 ms, so events pushed back to back gather into one read. The
  // reservation event at the end marks the burst as delivered through its own hook.
  for (int i = 0; i < 10; ++i) event(Json{{"type", "order_updated"}});
  event(Json{{"type", "reservations_changed"}});
  ASSERT_TRUE(waitUntil([&] { return booked == 1; }));  // the whole burst has reached the feed
  ASSERT_TRUE(waitUntil([&] { return boardReads() == before + 1; }));
  // One more event: its read goes out after any read the burst could have started.
  event(Json{{"type", "order_updated"}});
  ASSERT_TRUE(waitUntil([&] { return boardReads() >= before + 2; }));
  // With one read before, the burst makes it 2 and the last event 3. A second read from the burst
  // would make it at least 4, which the wait above lets through and this exact check catches.
  EXPECT_EQ(boardReads(), before + 2);
}

TEST_F(FeedEvents, DiagnosticsForAnotherDeviceDoNothing) {
  startWithEvents();
  int booked = 0;
  feed->setReservationsHook([&] { ++booked; });
  // The paired device is "dev-1" from deviceProfile, so this id does not match.
  event(Json{{"type", "diag"}, {"deviceId", "someone-else"}, {"action", "refresh"}});
  event(Json{{"type", "reservations_changed"}});
  // Events are handled in the order they come: the command went before the booking.
  ASSERT_TRUE(waitUntil([&] { return booked == 1; }));
  EXPECT_FALSE(logged("Panel asked: refresh"));
}

TEST_F(FeedEvents, TheLogIsShippedOnlyWhenTheCloudTookIt) {
  startWithEvents();
  cloud.respond("POST", "/api/device/me/log", ScriptedResponse::make(500));
  event(Json{{"type", "diag"}, {"deviceId", "dev-1"}, {"action", "sendLog"}});
  ASSERT_TRUE(waitUntil([&] { return logged("Log ship failed"); }));
  // The request is logged even though the upload failed; only the "Log shipped" line depends on
  // the cloud's answer.
  EXPECT_EQ(logCount("Panel asked: sendLog"), 1);
  EXPECT_FALSE(waitUntil([&] { return logged("Log shipped"); }, 100));
  // Replaces the standing 500, so the same command can now succeed.
  cloud.respond("POST", "/api/device/me/log", ScriptedResponse::make(201));
  event(Json{{"type", "diag"}, {"deviceId", "dev-1"}, {"action", "sendLog"}});
  ASSERT_TRUE(waitUntil([&] {
    for (const auto& l : log().lines())
      if (l.message.startsWith("Log shipped — ")) return true;
    return false;
  }));
  // The failed attempt was recorded by the fake cloud too, so the accepted upload is the last
  // request.
  const Json shipped = cloud.requestsTo("POST", "/api/device/me/log").last().json();
  ASSERT_TRUE(shipped["lines"].is_array());
  EXPECT_TRUE(shipped["lines"][0].contains("tag"));
  EXPECT_TRUE(shipped["lines"][0].contains("level"));
}

TEST_F(FeedEvents, ATestPrintGoesToTheCounterAndIsLoggedOnlyWhenItPrinted) {
  FakeTcpPrinter counter;
  startWithEvents();
  // The feed holds a pointer to this same printers object, so a printer added after the start is
  // still found.
  printers->add(StationPrinter("counter", counter.host(), true, {.port = int(counter.port())}));
  counter.setStatus(FakeTcpPrinter::Status::paperEnd);
  roll.answer = ScriptedRoll::Answer::refused;
  event(Json{{"type", "diag"}, {"deviceId", "dev-1"}, {"action", "testPrint"}});
  // The counter printer has no paper and the roll refuses: nothing is said to have been sent.
  ASSERT_TRUE(waitUntil([&] {
    for (const auto& l : log().lines())
      if (l.message.startsWith("Test print failed: ")) return true;
    return false;
  }));
  EXPECT_TRUE(logged("Test print failed"));
  EXPECT_FALSE(logged("Test print sent to the counter printer"));
  // The paper state stopped the print before any job reached the printer.
  EXPECT_TRUE(counter.jobs().isEmpty());
  // The roll is left refusing, so the success that follows can come only from the counter printer.
  counter.setStatus(FakeTcpPrinter::Status::ready);
  event(Json{{"type", "diag"}, {"deviceId", "dev-1"}, {"action", "testPrint"}});
  ASSERT_TRUE(waitUntil([&] { return logged("Test print sent to the counter printer"); }));
  // Waited for separately, since the log line and the fake printer's record of the finished job
  // need not appear at the same moment.
  EXPECT_TRUE(waitUntil([&] { return counter.jobs().size() == 1; }));
}

TEST_F(FeedEvents, APrintJobFromTheBackOfficePrintsOnTheOwnRoll) {
  startWithEvents();
  ASSERT_TRUE(agent->hasPrintHandler());
  // Asks the agent directly instead of pushing an event; the handler behind it was registered by
  // the feed.
  const Json card = await(agent->answer("print", QString(R"({"receipt":["CARD HOLDER COPY","Visa **** 4242"]})")));
  EXPECT_EQ(card["ok"], true);
  EXPECT_EQ(roll.jobs.size(), 1);
  EXPECT_TRUE(logged("print job from the panel"));
  // An empty receipt is not an error: it answers ok and still sends a job, taking the roll's count
  // from 1 to 2.
  const Json empty = await(agent->answer("print", QString(R"({"receipt":[]})")));
  EXPECT_EQ(empty["ok"], true);
  EXPECT_EQ(roll.jobs.size(), 2);
  roll.answer = ScriptedRoll::Answer::refused;
  const Json refused = await(agent->answer("print", QString(R"({"lines":["x"]})")));
  EXPECT_EQ(refused["ok"], false);
  // A feed that has gone answers false instead of touching what is gone.
  feed.reset();
  EXPECT_EQ(await(agent->answer("print", QString(R"({"lines":["x"]})")))["ok"], false);
}

TEST_F(FeedEvents, TheRulerFromThePanel) {
  startWithEvents();
  prefs().setInt("app.printer.dots", 576);
  event(Json{{"type", "diag"}, {"deviceId", "dev-1"}, {"action", "testRuler"}});
  ASSERT_TRUE(waitUntil([&] { return logged("ruler printed"); }));
  // ScriptedRoll records a job before it answers, so the job is already there once its result has
  // been logged.
  EXPECT_EQ(roll.jobs.size(), 1);
  roll.answer = ScriptedRoll::Answer::refused;
  event(Json{{"type", "diag"}, {"deviceId", "dev-1"}, {"action", "testRuler"}});
  // Needs a text of its own, because "ruler printed" from the first command is still in the log.
  ASSERT_TRUE(waitUntil([&] { return logged("ruler refused"); }));
}

}  // namespace
