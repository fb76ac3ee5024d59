// The board's state against a fake device API on 127.0.0.1 and a scripted hub: what it shows after each answer,
// when it tells its listeners, its failures' texts, the hub's lists and silence, the fresh marks, the settings it
// takes from the session, and that nothing it owns runs or tells after `dispose`.

#include "board_env.h"
#include "fake_hub.h"

#include <QSignalSpy>

using namespace tavrin;
using namespace tavrin::test;

namespace {

Json hubOrders(const Json& list) { return Json{{"type", "orders"}, {"orders", list}}; }

TEST_F(BoardTest, AnswersAreMergedIntoTheTwoLists) {
  start(Json::array({boardRow("A-1", "received", "2026-03-02T11:50:00"), boardRow("A-2", "ready"),
                     boardRow("A-3", "preparing", "2026-03-02T11:40:00")}));
  EXPECT_EQ(preparing(), (QStringList{"3", "1"}));
  EXPECT_EQ(ready(), QStringList{"2"});
  EXPECT_EQ(state->readyModel().numbers(), QStringList{"2"});
  EXPECT_EQ(state->preparingModel().numbers(), (QStringList{"3", "1"}));
  const RecordedRequest asked = api.requestsTo("GET", kLive).last();
  EXPECT_EQ(asked.rawQuery, QStringLiteral("view=live"));
  EXPECT_EQ(asked.header("x-device-token"), kBoardToken.toUtf8());
  EXPECT_EQ(asked.header("content-type"), QByteArray("application/json"));

  // Ready stays ready, "delivered" goes, an unknown status is skipped for a ready number.
  poll(Json::array({boardRow("A-1", "delivered"), boardRow("A-2", "preparing"),
                    boardRow("A-3", "out_for_delivery", "2026-03-02T11:40:00")}));
  EXPECT_EQ(preparing(), QStringList());
  EXPECT_EQ(ready(), QStringList{"2"});
  EXPECT_TRUE(state->orders().find("3")) << "out for delivery stays in the table, in neither list";
}

TEST_F(BoardTest, AbsentOrdersGoAfter45SecondsAndOldOnesAfter4Hours) {
  start(Json::array({boardRow("A-1", "preparing", "2026-03-02T11:59:16"),   // 44 s
                     boardRow("A-2", "preparing", "2026-03-02T11:59:15"),   // 45 s
                     boardRow("A-3", "preparing", ""),                      // no time
                     boardRow("A-4", "ready", "2026-03-02T07:59:59")}));    // 4 h 1 s
  EXPECT_EQ(ready(), QStringList()) << "an order created 4 h 1 s ago is never shown";
  EXPECT_EQ(preparing(), (QStringList{"3", "2", "1"}));
  poll(Json::array());
  EXPECT_EQ(preparing(), QStringList{"1"});
}

TEST_F(BoardTest, ListenersHearOnlyWhatTheBoardShowsChange) {
  start(Json::array({boardRow("A-1", "preparing"), boardRow("A-2", "ready")}));
  const int afterFirst = told;
  EXPECT_GE(afterFirst, 1);
  for (int i = 0; i < 100; ++i) poll(Json::array({boardRow("A-1", "preparing"), boardRow("A-2", "ready")}));
  EXPECT_EQ(polled(), 101);
  EXPECT_EQ(told, afterFirst) << "100 identical polls told the board nothing";
  poll(Json::array({boardRow("A-1", "accepted"), boardRow("A-2", "ready")}));
  EXPECT_EQ(told, afterFirst) << "a status change inside a list shows nothing new";
  poll(Json::array({boardRow("A-1", "ready"), boardRow("A-2", "ready")}));
  EXPECT_EQ(told, afterFirst + 1);
}

TEST_F(BoardTest, FailedPollsKeepTheTableAndSayWhy) {
  start(Json::array({boardRow("A-1", "preparing"), boardRow("A-2", "ready")}));
  struct Case {
    const char* name;
    ScriptedResponse answer;
    QString error;
  };
  const Case cases[] = {
      {"500 with a message", ScriptedResponse::json({{"message", "x"}}, 500), "x"},
      {"503 not JSON", ScriptedResponse::make(503, "<html>down</html>", "text/html"), "HTTP 503"},
      {"200 that is HTML", ScriptedResponse::make(200, "<html>portal</html>", "text/html"), "the order list is not JSON"},
      {"200 that is not a list", ScriptedResponse::json({{"orders", Json::array()}}), "the order list is not a list"},
      {"200 with an element that is not an order",
       ScriptedResponse::json(Json::array({boardRow("A-1", "delivered"), 5})),
       "the order list holds an entry that is not an order"},
      {"201", ScriptedResponse::json(Json::array(), 201), "HTTP 201"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int before = told;
    pollAnswer(c.answer);
    EXPECT_EQ(state->errorText(), c.error);
    EXPECT_GT(told, before) << "an error is told";
    EXPECT_EQ(preparing(), QStringList{"1"});
    EXPECT_EQ(ready(), QStringList{"2"});
  }
  // The next good answer clears the error and says so, though the board shows the same.
  const int before = told;
  poll(Json::array({boardRow("A-1", "preparing"), boardRow("A-2", "ready")}));
  EXPECT_FALSE(state->error());
  EXPECT_EQ(told, before + 1);
}

TEST_F(BoardTest, AnAnswerThatNeverComesEndsInItsTimeOut) {
  timings.requestTimeoutMs = 200;
  start(Json::array({boardRow("A-1", "ready")}));
  pollAnswer(ScriptedResponse::json(Json::array()).delay(3000));
  EXPECT_FALSE(state->errorText().isEmpty());
  EXPECT_EQ(ready(), QStringList{"1"});
}

TEST_F(BoardTest, AHugeListIsReadOnAWorkerAndShown) {
  Json rows = Json::array();
  for (int i = 0; i < 5000; ++i) rows.push_back(boardRow(QStringLiteral("A-%1").arg(i), i % 2 ? "ready" : "received"));
  start(rows);
  EXPECT_EQ(int(state->ready().size()), 2500);
  EXPECT_EQ(int(state->preparing().size()), 2500);
}

TEST_F(BoardTest, FreshMarksComeOnlyAfterTheFirstAnswerAndEndByThemselves) {
  timings.freshMs = 300;
  start(Json::array({boardRow("A-1", "ready"), boardRow("A-2", "preparing")}));
  EXPECT_TRUE(state->freshReady().isEmpty()) << "numbers ready when the board starts are not highlighted";
  EXPECT_EQ(state->freshTimerCount(), 0);

  poll(Json::array({boardRow("A-1", "ready"), boardRow("A-2", "ready", "2026-03-02T11:55:00", "2026-03-02T11:59:00")}));
  EXPECT_EQ(state->freshReadyList(), QStringList{"2"});
  EXPECT_EQ(ready(), (QStringList{"2", "1"}));
  EXPECT_EQ(state->freshTimerMs("2"), 300);
  ASSERT_EQ(state->readyModel().rows().size(), 2u);
  EXPECT_TRUE(state->readyModel().rows()[0].fresh);
  EXPECT_TRUE(state->readyModel().rows()[0].hero);
  EXPECT_FALSE(state->readyModel().rows()[1].hero);

  // The mark ends without new order data, and the board is told.
  const int before = told;
  ASSERT_TRUE(waitUntil([&] { return state->freshReady().isEmpty(); }));
  EXPECT_EQ(state->freshTimerCount(), 0);
  EXPECT_EQ(told, before + 1);
  EXPECT_FALSE(state->readyModel().rows()[0].fresh);
  EXPECT_EQ(CdTimings{}.freshMs, 15000) << "the mark lasts 15 s";
}

TEST_F(BoardTest, ANumberThatComesBackToReadyIsFreshAgain) {
  start(Json::array({boardRow("A-1", "preparing")}));
  poll(Json::array({boardRow("A-1", "ready")}));
  EXPECT_EQ(state->freshReadyList(), QStringList{"1"});
  // It leaves the ready list (delivered) but keeps its mark until its timer ends.
  poll(Json::array({boardRow("A-1", "delivered")}));
  EXPECT_EQ(ready(), QStringList());
  EXPECT_EQ(state->freshReadyList(), QStringList{"1"});
  // Back as a new order that is ready: fresh again, on a new timer.
  poll(Json::array({boardRow("A-1", "ready")}));
  EXPECT_EQ(state->freshReadyList(), QStringList{"1"});
  EXPECT_EQ(state->freshTimerCount(), 1);
  EXPECT_EQ(state->freshTimerMs("1"), 15000);
}

TEST_F(BoardTest, TheHubsListsAndItsSilence) {
  start(Json::array({boardRow("A-1", "preparing"), boardRow("A-2", "ready")}));
  // An empty list from a hub that has not sent orders leaves the cloud's orders.
  state->onHubMessage(hubOrders(Json::array()));
  EXPECT_EQ(preparing(), QStringList{"1"});
  EXPECT_EQ(ready(), QStringList{"2"});
  // While the hub speaks at least once a minute, no poll reaches the API (exactly 60 s still counts).
  const int asked = polled();
  clock.advance(60'000);
  await(state->refresh());
  EXPECT_EQ(polled(), asked);
  state->onHubMessage(Json{{"type", "beat"}});
  clock.advance(30'000);
  await(state->refresh());
  EXPECT_EQ(polled(), asked);
  // Its list merges as the API's does.
  state->onHubMessage(hubOrders(Json::array({boardRow("A-1", "ready", "2026-03-02T11:58:00", "2026-03-02T12:00:30"),
                                            boardRow("A-2", "ready"), boardRow("A-5", "received", "")})));
  EXPECT_EQ(ready(), (QStringList{"1", "2"}));
  EXPECT_EQ(state->freshReadyList(), QStringList{"1"});
  // Once the hub has sent orders, an empty list empties the board but for orders created less than 45 s ago.
  state->onHubMessage(hubOrders(Json::array({boardRow("A-6", "received", "2026-03-02T12:01:20")})));
  clock.advance(1000);
  state->onHubMessage(hubOrders(Json::array()));
  EXPECT_EQ(ready(), QStringList());
  EXPECT_EQ(preparing(), QStringList{"6"});
  // A minute and a second of silence: the API is asked again.
  clock.advance(61'000);
  poll(Json::array({boardRow("A-7", "received", "2026-03-02T12:01:00")}));
  EXPECT_EQ(polled(), asked + 1);
  EXPECT_EQ(preparing(), QStringList{"7"});
}

TEST_F(BoardTest, BadHubFramesChangeNothingButTheSilence) {
  start(Json::array({boardRow("A-1", "preparing", "2026-03-02T11:59:50"), boardRow("A-2", "ready", "2026-03-02T11:59:50")}));
  const int before = told;
  const char* frames[] = {
      R"({"type":"orders"})",
      R"({"type":"orders","orders":null})",
      R"({"type":"orders","orders":{"x":1}})",
      R"({"type":"orders","orders":"A-1"})",
      R"({"type":"orders","orders":[{"orderNumber":"A-1","status":"delivered"},7]})",
      R"({"type":"orders","orders":[null]})",
      R"({"type":null,"orders":[]})",
      R"({"orders":[]})",
      R"("orders")",
      R"([{"type":"orders"}])",
  };
  for (const char* f : frames) state->onHubMessage(Json::parse(f));
  // Null or wrong-kind fields in an order keep the order readable, never a crash.
  state->onHubMessage(hubOrders(Json::array({Json{{"orderNumber", nullptr}, {"status", "ready"}},
                                            Json{{"orderNumber", 9}, {"status", 4}, {"createdAt", true}},
                                            Json::object()})));
  EXPECT_EQ(preparing(), QStringList{"1"});
  EXPECT_EQ(ready(), QStringList{"2"});
  EXPECT_EQ(told, before);
  EXPECT_TRUE(state->orders().find("9"));
}

TEST_F(BoardTest, TheHubLinkDrivesThePollingPeriodAndDeliversOrders) {
  FakeHub hub;
  timings.pollMs = 3000;
  timings.connectedPollMs = 15000;
  pair(profile(hub.port()));
  start(Json::array({boardRow("A-1", "preparing")}));
  ASSERT_TRUE(waitUntil([&] { return state->hubConnected(); }));
  EXPECT_EQ(state->pollIntervalMs(), 15000);
  // The board says who it is.
  ASSERT_TRUE(waitUntil([&] { return !hub.framesOf(0, "hello").empty(); }));
  const Json hello = hub.framesOf(0, "hello").back();
  EXPECT_EQ(jr::textOr(hello, {"role"}), QStringLiteral("status-board"));
  EXPECT_EQ(jr::textOr(hello, {"name"}), QStringLiteral("Front board"));
  hub.send(0, hubOrders(Json::array({boardRow("A-1", "ready", "2026-03-02T11:55:00", "2026-03-02T11:59:00")})));
  ASSERT_TRUE(waitUntil([&] { return ready() == QStringList{"1"}; }));
  hub.last()->close();
  ASSERT_TRUE(waitUntil([&] { return !state->hubConnected(); }));
  EXPECT_EQ(state->pollIntervalMs(), 3000);
}

// The cloud names another hub (the standby acts as the shop's hub now): the board's link follows it.
TEST_F(BoardTest, TheHubLinkFollowsTheHubTheCloudNamesNext) {
  FakeHub first;
  FakeHub next;
  pair(profile(first.port()));
  start(Json::array());
  ASSERT_TRUE(waitUntil([&] { return state->hubConnected(); }));
  first.close();
  first.last()->close();
  ASSERT_TRUE(waitUntil([&] { return !state->hubConnected(); }));
  api.respond("GET", "/api/device/me", ScriptedResponse::json(profile(next.port())));
  await(session->refreshMaster());
  state->applySession(*session);
  ASSERT_TRUE(waitUntil([&] { return next.connections() > 0 && !next.framesOf(0, "hello").empty(); }, 10000));
  EXPECT_TRUE(waitUntil([&] { return state->hubConnected(); }));
}

TEST_F(BoardTest, LateReportsAfterDisposeTouchNothing) {
  FakeHub hub;
  pair(profile(hub.port()));
  start(Json::array({boardRow("A-1", "preparing")}));
  ASSERT_TRUE(waitUntil([&] { return state->hubConnected(); }));
  // A poll under way when the board goes.
  api.respond("GET", kLive, ScriptedResponse::json(Json::array({boardRow("A-9", "ready")})).delay(300));
  clock.advance(120'000);
  const int asked = polled();
  QCoro::Task<> pending = state->refresh();
  ASSERT_TRUE(waitUntil([&] { return polled() == asked + 1; }));
  const int before = told;
  state->dispose();
  EXPECT_FALSE(state->polling());
  // The link's stop reports once more, and a report could come later still.
  state->onHubConnection(true);
  state->onHubConnection(false);
  state->onHubMessage(hubOrders(Json::array({boardRow("A-5", "ready")})));
  ASSERT_TRUE(waitUntil([&] { return hub.last()->state() == QAbstractSocket::UnconnectedState; }));
  // The late answer ends the poll's task without a line of it run.
  EXPECT_THROW(await(std::move(pending)), OwnerGone);
  EXPECT_FALSE(state->polling());
  EXPECT_EQ(state->freshTimerCount(), 0);
  EXPECT_EQ(told, before);
  EXPECT_EQ(preparing(), QStringList{"1"});
  EXPECT_TRUE(state->hubConnected()) << "the last report before dispose stands";
}

TEST_F(BoardTest, AnUnpairedBoardPollsNothing) {
  pair(profile());
  await(session->unpair());
  make();
  await(state->load(*session));
  await(state->refresh());
  EXPECT_EQ(polled(), 0);
  EXPECT_FALSE(state->polling());
  EXPECT_FALSE(state->hubClient());
}

TEST_F(BoardTest, SettingsComeFromTheSession) {
  pair(profile());
  // The board's look comes with the profile's periodic refresh.
  api.respond("GET", "/api/device/me",
              ScriptedResponse::json(profile(std::nullopt, Json{{"board", {{"template", "split"},
                                                                          {"imageUrl", "http://127.0.0.1:1/p.png"},
                                                                          {"imageFit", "contain"}, {"imageX", 0.25},
                                                                          {"imageY", 1}, {"imageZoom", 1.5}}}})));
  await(session->refreshMaster());
  start(Json::array());
  EXPECT_EQ(state->boardTemplate(), QStringLiteral("split"));
  EXPECT_EQ(state->imageUrl(), QStringLiteral("http://127.0.0.1:1/p.png"));
  EXPECT_EQ(state->imageFit(), QStringLiteral("contain"));
  EXPECT_DOUBLE_EQ(state->imageX(), 0.25);
  EXPECT_DOUBLE_EQ(state->imageY(), 1);
  EXPECT_DOUBLE_EQ(state->imageZoom(), 1.5);
  EXPECT_EQ(state->deviceName(), QStringLiteral("Front board"));
  EXPECT_EQ(state->branchName(), QStringLiteral("The Crown"));
  // A session that tells without a change to the board tells the board nothing.
  const int before = told;
  state->applySession(*session);
  EXPECT_EQ(told, before);
  // A change is taken: the picture's focus moves as one.
  api.respond("GET", "/api/device/me",
              ScriptedResponse::json(profile(std::nullopt, Json{{"name", "Side board"},
                                                                {"board", {{"template", ""}, {"imageY", 0}}}})));
  await(session->refreshMaster());
  state->applySession(*session);
  EXPECT_EQ(told, before + 1);
  EXPECT_EQ(state->boardTemplate(), QString());
  EXPECT_DOUBLE_EQ(state->imageY(), 0);
  EXPECT_DOUBLE_EQ(state->imageZoom(), 1.5);
}

}  // namespace
