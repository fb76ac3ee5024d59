// Status changes: the queue to the cloud with its answer table, order, dead letters and restarts; a "lan-" order
// waiting for its cloud id.

#include "feed_env.h"

using namespace tavrin;
using namespace tavrin::test;

namespace {

Order orderOf(const Json& row) { return Order::fromJson(row); }

class FeedStatus : public FeedTest {
 protected:
  void SetUp() override {
    withKitchenPrinter = false;
    pairAs(deviceProfile("pos", "Front till"));
    start(Json::array({orderRow("o1", "accepted"), orderRow("o2", "accepted"), orderRow("o3", "accepted")}));
  }
  QList<RecordedRequest> patches() {
    QList<RecordedRequest> out;
    for (const auto& r : cloud.requests())
      if (r.method == "PATCH" && r.path.endsWith("/status")) out.push_back(r);
    return out;
  }
  void answer(const QString& id, int status) {
    cloud.respond("PATCH", "/api/device/orders/" + id + "/status", ScriptedResponse::make(status));
  }
  // Lets the drain that a change started end, then runs one more.
  void settle() { ASSERT_TRUE(waitUntil([&] { return !feed->statusDraining(); })); }
  void drainQuietly() {
    settle();
    await(feed->drainStatusQueue());
    settle();
  }
};

TEST_F(FeedStatus, TheCloudsAnswersDecideWhatHappensToTheChange) {
  struct Case {
    int answer;
    int leftInQueue;
    int tries;  // of the entry left, -1: absent
    int deadLetters;
  } cases[] = {
      {200, 0, -1, 0}, {201, 0, -1, 0}, {204, 0, -1, 0}, {404, 0, -1, 0}, {409, 0, -1, 0},
      {401, 1, -1, 0}, {403, 1, -1, 0}, {429, 1, -1, 0}, {502, 1, -1, 0}, {503, 1, -1, 0}, {504, 1, -1, 0},
      {400, 0, -1, 1}, {422, 0, -1, 1},
      {500, 1, 1, 0},  {501, 1, 1, 0},  {302, 1, 1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    cloud.clearScripts();
    board(Json::array({orderRow("o1", "accepted")}));
    answer("o1", c.answer);
    const int deadBefore = feed->deadLetterCount();
    await(feed->setStatus(orderOf(orderRow("o1", "accepted")), "ready"));
    ASSERT_TRUE(waitUntil([&] { return !patches().isEmpty(); }));
    settle();
    const auto queue = feed->statusQueue();
    EXPECT_EQ(int(queue.size()), c.leftInQueue);
    if (!queue.empty()) {
      EXPECT_EQ(queue[0].contains("tries") ? queue[0]["tries"].get<int>() : -1, c.tries);
    }
    EXPECT_EQ(feed->deadLetterCount() - deadBefore, c.deadLetters);
    // Empty the queue for the next case.
    answer("o1", 200);
    drainQuietly();
    cloud.clearRequests();
  }
}

TEST_F(FeedStatus, FiveServerErrorsSetTheChangeAsideAndTheRestGoesOn) {
  answer("o1", 500);
  answer("o2", 200);
  await(feed->setStatus(orderOf(orderRow("o1", "accepted")), "ready", StatusChange{.reason = "", .station = "grill"}));
  await(feed->setStatus(orderOf(orderRow("o2", "accepted")), "ready"));
  ASSERT_TRUE(waitUntil([&] { return patches().size() >= 1; }));
  settle();
  for (int i = 0; i < 4; ++i) drainQuietly();
  ASSERT_TRUE(waitUntil([&] { return feed->statusQueueCount() == 0; }));
  ASSERT_EQ(feed->deadLetterCount(), 1);
  const Json dead = feed->deadLetters()[0];
  EXPECT_EQ(dead["httpStatus"], 500);
  EXPECT_EQ(dead["id"], "o1");
  EXPECT_TRUE(dead.contains("droppedAt"));
  EXPECT_TRUE(logged("the records would not take one change - setting it aside so the rest can go"));
  EXPECT_EQ(patches().last().path, "/api/device/orders/o2/status");
  const Json body = patches().first().json();
  EXPECT_EQ(body.dump(), R"({"status":"ready","reason":"","station":"grill"})");
}

TEST_F(FeedStatus, ChangesMadeWhileTheCloudIsAwayAreSentInOrderWhenItComesBack) {
  cloud.respond("PATCH", "/api/device/orders/o1/status", ScriptedResponse::make(503));
  for (const char* s : {"preparing", "ready", "delivered"})
    await(feed->setStatus(orderOf(orderRow("o1", "accepted")), s));
  ASSERT_TRUE(waitUntil([&] { return !patches().isEmpty(); }));
  settle();
  EXPECT_EQ(feed->statusQueueCount(), 3);
  cloud.clearRequests();
  answer("o1", 200);
  drainQuietly();
  ASSERT_EQ(patches().size(), 3);
  EXPECT_EQ(patches()[0].json()["status"], "preparing");
  EXPECT_EQ(patches()[1].json()["status"], "ready");
  EXPECT_EQ(patches()[2].json()["status"], "delivered");
  EXPECT_EQ(feed->statusQueueCount(), 0);
  // The board is read again after the drain.
  EXPECT_TRUE(cloud.waitForRequests(4, 2000));
}

TEST_F(FeedStatus, TheQueueSurvivesARestart) {
  answer("o1", 503);
  await(feed->setStatus(orderOf(orderRow("o1", "accepted")), "ready", StatusChange{.note = "  ", .undo = true}));
  ASSERT_TRUE(waitUntil([&] { return !patches().isEmpty(); }));
  EXPECT_EQ(patches()[0].json().dump(), R"({"status":"ready","undo":true})");  // a blank note is not sent
  restart(Json::array({orderRow("o1", "accepted")}), true);
  ASSERT_EQ(feed->statusQueueCount(), 1);
  answer("o1", 200);
  drainQuietly();
  EXPECT_EQ(feed->statusQueueCount(), 0);
}

TEST_F(FeedStatus, TheNewestTwoHundredDeadLettersStay) {
  answer("o1", 422);
  for (int i = 0; i < 201; ++i) {
    await(feed->setStatus(orderOf(orderRow("o1", "accepted")), QString("s%1").arg(i)));
    drainQuietly();
  }
  ASSERT_TRUE(waitUntil([&] { return feed->statusQueueCount() == 0; }));
  EXPECT_EQ(feed->deadLetterCount(), 200);
  EXPECT_EQ(feed->deadLetters().front()["status"], "s1");
}

TEST_F(FeedStatus, ChangesHeldForAnAbsentHubStayBounded) {
  answer("o1", 200);
  for (int i = 0; i < 3; ++i) await(feed->setStatus(orderOf(orderRow("o1", "accepted")), "ready"));
  EXPECT_EQ(feed->hubStatusQueue().size(), 3u);
  // Two trading days later the old ones are gone as the next change is held.
  clock.advance(2LL * 24 * 3600 * 1000);
  await(feed->setStatus(orderOf(orderRow("o1", "accepted")), "ready"));
  EXPECT_EQ(feed->hubStatusQueue().size(), 1u);
  // A busy day without the hub holds the newest few hundred, not every change.
  for (int i = 0; i < TerminalState::kHubPendingLimit + 20; ++i)
    await(feed->setStatus(orderOf(orderRow("o1", "accepted")), QString("s%1").arg(i)));
  ASSERT_EQ(feed->hubStatusQueue().size(), std::size_t(TerminalState::kHubPendingLimit));
  const QString newest = QString("s%1").arg(TerminalState::kHubPendingLimit + 19);
  EXPECT_EQ(feed->hubStatusQueue().back()["status"], newest.toStdString());
  restart(Json::array({orderRow("o1", "accepted")}), true);
  EXPECT_EQ(feed->hubStatusQueue().size(), std::size_t(TerminalState::kHubPendingLimit));
}

TEST_F(FeedStatus, ALanOrdersChangeWaitsForTheCloudsIdInsteadOfBeingDroppedByA404) {
  Json lanRow = orderRow("lan-pos-7", "accepted", "CROW-7", "pos-7");
  cloud.respond("PATCH", "/api/device/orders/lan-pos-7/status", ScriptedResponse::make(404));
  // Scripted before the change: the drain that the change starts may send it at once.
  answer("o2", 200);
  await(feed->setStatus(orderOf(lanRow), "ready"));
  await(feed->setStatus(orderOf(orderRow("o2", "accepted")), "ready"));
  drainQuietly();
  // Nothing was sent for the LAN order; the change behind it went.
  for (const auto& p : patches()) EXPECT_NE(p.path, "/api/device/orders/lan-pos-7/status");
  ASSERT_EQ(feed->statusQueueCount(), 1);
  // The cloud now lists the order under its own id.
  board(Json::array({orderRow("c7", "accepted", "CROW-7", "pos-7")}));
  answer("c7", 200);
  readBoard();
  drainQuietly();
  // A drain the read started may still be under way (the one asked for then returns at once): it is waited for.
  EXPECT_TRUE(waitUntil([&] {
    if (feed->statusQueueCount() == 0) return true;
    drainQuietly();
    return false;
  }));
  EXPECT_EQ(patches().last().path, "/api/device/orders/c7/status");
  EXPECT_EQ(feed->deadLetterCount(), 0);
}

TEST_F(FeedStatus, WithoutATokenNothingIsSent) {
  feed.reset();
  await(session->unpair());
  start();
  await(feed->setStatus(orderOf(orderRow("o1", "accepted")), "ready"));
  drainQuietly();  // a change sent would have been answered before the drain ended
  EXPECT_TRUE(patches().isEmpty());
  EXPECT_EQ(feed->statusQueueCount(), 1);
}

}  // namespace
