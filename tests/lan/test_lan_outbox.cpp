// The hub's outbox: what it sends, in which order, and what it does with each answer; and its three requests over
// the HTTP client against the fake cloud on 127.0.0.1.

#include "lan/lan_cloud.h"
#include "lan/lan_outbox.h"

#include "core/platform/clock.h"
#include "lan/lan_store.h"
#include "net/http_client.h"
#include "room_fixture.h"
#include "support/fake_http_server.h"
#include "scripted_cloud.h"

#include <QTemporaryDir>

using namespace tavrin;
using namespace tavrin::lan;
using namespace tavrin::test;

namespace {

using Kind = SendOutcome::Kind;

// Runs the outbox against a real store in a temporary folder, with a fake clock and a scripted
// cloud that records each call as text, such as "order o1" or "status c-o1 ready". A test fills
// the store, runs one or more passes, then compares the recorded calls with what the store still
// holds open.
class OutboxTest : public ::testing::Test {
 protected:
  OutboxTest() : store(std::shared_ptr<LanStore>(LanStore::open(dir.filePath("room"), clock).release())) {}
  // Made on first use, so a test can fill the store and script the answers first. A test that
  // resets outbox_ gets a new outbox over the same store from the next call, which is how a
  // restart is played.
  std::shared_ptr<LanOutbox> outbox() {
    if (!outbox_)
      outbox_ = LanOutbox::create(
          store, clock, [this](const QString& l) { lines << l; }, cloud, 60000);
    return outbox_;
  }
  // Puts an order in the store the way the outbox expects to find it, its payload and its open
  // create together. The clock then moves on, so that orders taken one after another carry
  // different times and their sequence does not rest on a tie.
  void take(const QString& cid) {
    store->inOne([&] {
      store->writeOrder(cid, Json{{"n", cid.toStdString()}});
      store->queueCreate(cid);
    });
    clock.advance(1);
  }
  void drain() { run(outbox()->drain()); }
  bool logged(const QString& part) const {
    for (const QString& l : lines)
      if (l.contains(part)) return true;
    return false;
  }

  // The order of these members matters. The constructor opens the store with dir and clock, so
  // both must exist before it. Destruction runs in reverse: outbox_ goes before the lines its log
  // callback writes to, and the store goes before its folder is removed.
  QTemporaryDir dir;
  FakeClock clock{QDateTime(QDate(2026, 1, 15), QTime(12, 0))};
  std::shared_ptr<LanStore> store;
  ScriptedCloud cloud;
  QStringList lines;
  std::shared_ptr<LanOutbox> outbox_;
};

// The kinds go in a fixed sequence, and within a kind the time of queueing decides. The status of
// o2 was queued before that of o1, so it goes first although o1 is the older order. Statuses are
// addressed by the cloud's id (c-o2), which the creates earlier in the same pass brought back.
TEST_F(OutboxTest, OrdersThenStatusesThenSoldOutMarksInTheOrderTheyHappened) {
  take("o1");
  take("o2");
  store->queueStatus("o2", "ready");
  clock.advance(1);
  store->queueStatus("o1", "preparing");
  store->setDisabled("i1", true);
  drain();
  EXPECT_EQ(cloud.calls, (std::vector<QString>{"order o1", "order o2", "status c-o2 ready", "status c-o1 preparing",
                                               "item i1 off"}));
  EXPECT_TRUE(store->openCreates().empty());
  EXPECT_TRUE(store->openStatuses().empty());
  EXPECT_TRUE(store->openDisabled().empty());
  EXPECT_EQ(store->cloudIdOf("o1"), QString("c-o1"));
  EXPECT_TRUE(logged("outbox: o1 reached the records as c-o1"));
}

// An unreachable answer says nothing about the order itself, so the pass ends there. Even the
// status of o1 stays behind, although o1 has just got its cloud id. o2 and o3 remain open in their
// old sequence.
TEST_F(OutboxTest, NoAnswerStopsThePassAndNothingBehindItGoes) {
  take("o1");
  take("o2");
  take("o3");
  store->queueStatus("o1", "ready");
  store->setDisabled("i1", true);
  cloud.answer = [](const QString& call) {
    if (call == "order o2") return SendOutcome::unreachable("the network is down");
    // mid(6) cuts off "order " with its space, so "order o1" is answered with the id c-o1.
    if (call.startsWith("order")) return SendOutcome::delivered("c-" + call.mid(6));
    return SendOutcome::delivered();
  };
  drain();
  EXPECT_EQ(cloud.calls, (std::vector<QString>{"order o1", "order o2"}));
  EXPECT_EQ(store->openCreates(), (std::vector<QString>{"o2", "o3"}));
  EXPECT_TRUE(logged("outbox: o2 could not go up (the network is down) — it keeps its place"));
  lines.clear();
  // The same failure repeats on each pass while the network is down. Logging it once keeps the log
  // readable.
  drain();  // still down: not logged again
  EXPECT_FALSE(logged("could not go up"));
}

// A create the cloud refuses does not hold up every later create, status and sold-out mark; after eight
// refusals it is set aside and logged.
TEST_F(OutboxTest, ARefusedCreateDoesNotBlockTheRestAndIsSetAsideAfterEightTries) {
  take("o1");
  take("bad");
  take("o3");
  store->queueStatus("o3", "ready");
  store->setDisabled("i1", true);
  cloud.answer = [](const QString& call) {
    if (call == "order bad") return SendOutcome::refused(422, "HTTP 422");
    if (call.startsWith("order")) return SendOutcome::delivered("c-" + call.mid(6));
    return SendOutcome::delivered();
  };
  drain();
  // A refusal, unlike no answer, concerns one entry, so the pass goes on to o3, its status and the
  // mark. "bad" stays open to be tried again.
  EXPECT_EQ(cloud.calls,
            (std::vector<QString>{"order o1", "order bad", "order o3", "status c-o3 ready", "item i1 off"}));
  EXPECT_EQ(store->openCreates(), std::vector<QString>{"bad"});
  // The pass above was the first refusal, so seven more make eight, and the create is closed with
  // its reason kept in the store. The pass after that makes no call at all.
  for (int i = 0; i < 7; ++i) drain();
  EXPECT_TRUE(store->openCreates().empty());
  EXPECT_EQ(store->createWhy("bad"), QString("refused 8 times, last: HTTP 422"));
  EXPECT_TRUE(logged("outbox: bad set aside — the records refused it 8 times (HTTP 422)"));
  cloud.calls.clear();
  drain();
  EXPECT_TRUE(cloud.calls.empty());
}

// Statuses and marks follow the same rule of eight refusals as creates. The clock moves between
// the two marks so that bad-item is tried first. The last call of the first pass being i2 then
// shows that neither the refused status nor the refused mark ended it.
TEST_F(OutboxTest, AStatusOrMarkTheCloudKeepsRefusingIsSetAsideWithoutHoldingUpTheNext) {
  take("o1");
  store->queueStatus("o1", "ready");
  store->setDisabled("bad-item", true);
  clock.advance(1);
  store->setDisabled("i2", true);
  cloud.answer = [](const QString& call) {
    if (call.startsWith("order")) return SendOutcome::delivered("c-" + call.mid(6));
    if (call.startsWith("status") || call == "item bad-item off") return SendOutcome::refused(400);
    return SendOutcome::delivered();
  };
  drain();
  EXPECT_EQ(cloud.calls.back(), "item i2 off");
  for (int i = 0; i < 7; ++i) drain();
  EXPECT_TRUE(store->openStatuses().empty());
  EXPECT_TRUE(store->openDisabled().empty());
  EXPECT_TRUE(logged("outbox: status ready for o1 set aside — the records refused it 8 times"));
  EXPECT_TRUE(logged("outbox: the mark for bad-item set aside — the records refused it 8 times"));
  // A newer status opens the entry again.
  store->queueStatus("o1", "delivered");
  EXPECT_EQ(store->openStatuses().size(), 1u);
}

TEST_F(OutboxTest, AnOrderQueuedBeforeTheDayTurnedIsStillSent) {
  // The trading day turns between 3:59 and 4:01. The create is queued and fails on one day and is
  // sent on the next, so open creates must be looked up without regard to the day.
  clock.set(QDateTime(QDate(2026, 1, 15), QTime(3, 59)));
  take("late");
  cloud.answer = [](const QString&) { return SendOutcome::unreachable("offline"); };
  drain();
  clock.set(QDateTime(QDate(2026, 1, 15), QTime(4, 1)));
  cloud.answer = [](const QString& call) { return SendOutcome::delivered("c-" + call.mid(6)); };
  drain();
  EXPECT_EQ(cloud.calls.back(), "order late");
  EXPECT_TRUE(store->openCreates().empty());
  EXPECT_EQ(store->cloudIdOf("late"), QString("c-late"));
}

TEST_F(OutboxTest, AStatusOfYesterdaysOrderFindsItsCloudId) {
  clock.set(QDateTime(QDate(2026, 1, 14), QTime(22, 0)));
  take("y1");
  drain();
  clock.set(QDateTime(QDate(2026, 1, 15), QTime(9, 0)));
  // A new outbox takes nothing over from the one that sent y1, so the cloud id has to come from
  // what the store kept, although that was written the day before.
  outbox_.reset();
  store->queueStatus("y1", "delivered");
  outbox()->start();
  outbox()->stop();
  drain();
  EXPECT_EQ(cloud.calls.back(), "status c-y1 delivered");
}

// Two creates with nothing to send. o1 already has a cloud id, and posting it again could make a
// second order in the records. ghost has no payload to post. Both are closed, as they would
// otherwise stay open for good.
TEST_F(OutboxTest, ACreateWithACloudIdOrWithoutAPayloadIsClosedWithoutARequest) {
  take("o1");
  store->writeMeta("o1", Json{{"cloudId", "known"}});
  store->queueCreate("ghost");  // no order row at all
  drain();
  EXPECT_TRUE(cloud.calls.empty());
  EXPECT_TRUE(store->openCreates().empty());
}

TEST_F(OutboxTest, AStatusWaitsForItsOrdersCloudIdWithoutHoldingUpTheNext) {
  take("o1");
  store->writeMeta("o1", Json{{"cloudId", "c-o1"}});
  store->markCreateDone("o1");
  // This order has no cloud id, so its status has no address yet. It is queued first on purpose:
  // the pass has to step over it to reach o1, and has to leave it open rather than count it as
  // sent or refused.
  store->queueStatus("cloud-only", "ready");
  clock.advance(1);
  store->queueStatus("o1", "ready");
  drain();
  EXPECT_EQ(cloud.calls, std::vector<QString>{"status c-o1 ready"});
  EXPECT_EQ(store->openStatuses(), (std::vector<std::pair<QString, QString>>{{"cloud-only", "ready"}}));
}

// The hub's day moves orders on while a pass is sending (the kitchen bumps between two answers): the pass sends
// each order's status as it stands when its turn comes, never the one it read at the start, and a status written
// while its order's earlier one was on the way stays open for the next pass. Otherwise the records see an order go
// "ready" (from the kitchen display itself) and then "preparing" again from the hub, and keep it there.
TEST_F(OutboxTest, AStatusWrittenDuringAPassIsSentAsItStandsAndNotStruckOffUnsent) {
  // With o2 moved, the pass has not reached o2 yet, so it sends "ready" in place of "preparing"
  // and leaves nothing for the second pass. With o1 moved, "preparing" is already on its way: its
  // delivery must not close the newer "ready", which goes in the second pass.
  struct Case {
    const char* name;
    QString movedDuring;  // the order the kitchen moves to "ready" while o1's "preparing" is on the way
    std::vector<QString> firstPass;
    std::vector<QString> secondPass;
  };
  const std::vector<Case> cases{
      {"a later order", "o2", {"status c-o1 preparing", "status c-o2 ready"}, {}},
      {"the order being sent", "o1", {"status c-o1 preparing", "status c-o2 preparing"}, {"status c-o1 ready"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir folder;
    FakeClock at{QDateTime(QDate(2026, 1, 15), QTime(12, 0))};
    auto room = std::shared_ptr<LanStore>(LanStore::open(folder.filePath("room"), at).release());
    ScriptedCloud records;
    for (const char* cid : {"o1", "o2"}) {
      room->writeOrder(cid, Json{{"n", cid}});
      // With the cloud ids known beforehand and no create queued, the calls of a pass are statuses
      // alone.
      room->writeMeta(cid, Json{{"cloudId", std::string("c-") + cid}});
      room->queueStatus(cid, "preparing");
      at.advance(1);
    }
    records.answer = [&](const QString& call) {
      if (call == "status c-o1 preparing") {
        // The change is made from inside the answer, while the pass is still waiting for it. The
        // clock moves first so that "ready" carries a later time than the status being sent.
        at.advance(1);
        room->queueStatus(c.movedDuring, "ready");
      }
      return SendOutcome::delivered();
    };
    auto box = LanOutbox::create(room, at, {}, records, 60000);
    run(box->drain());
    EXPECT_EQ(records.calls, c.firstPass);
    records.calls.clear();
    run(box->drain());
    EXPECT_EQ(records.calls, c.secondPass);
    EXPECT_TRUE(room->openStatuses().empty());
  }
}

// An item has one open mark, and setting it again replaces what was waiting. The cloud hears the
// final state, "on", and the second pass shows that the earlier "off" was not left behind.
TEST_F(OutboxTest, AMarkSetOffAndBackOnSendsOnlyTheLastOnce) {
  store->setDisabled("i1", true);
  clock.advance(1);
  store->setDisabled("i1", false);
  drain();
  drain();
  EXPECT_EQ(cloud.calls, std::vector<QString>{"item i1 on"});
}

TEST_F(OutboxTest, ADrainAskedForWhileOneRunsReturnsAtOnceAndSendsNothingTwice) {
  take("o1");
  // The held answer keeps the first pass running when the second is asked for. Were two passes to
  // run side by side, both would find o1 open and post it twice.
  cloud.hold = 100;
  outbox()->drainSoon();
  EXPECT_TRUE(outbox()->busy());
  drain();  // returns at once
  EXPECT_TRUE(waitUntil([&] { return !outbox()->busy(); }, 2000));
  EXPECT_EQ(cloud.calls, std::vector<QString>{"order o1"});
}

// No test code calls drain() here: o1 goes out because start() begins a pass itself, also after a
// stop().
TEST_F(OutboxTest, StopThenStartDrainsAtOnceAndReArmsTheTimer) {
  outbox()->start();
  EXPECT_TRUE(outbox()->running());
  outbox()->stop();
  EXPECT_FALSE(outbox()->running());
  take("o1");
  outbox()->start();
  EXPECT_TRUE(outbox()->running());
  EXPECT_TRUE(waitUntil([&] { return !cloud.calls.empty(); }, 2000));
}

TEST_F(OutboxTest, APassOutlivesTheHubThatLetItGo) {
  take("o1");
  cloud.hold = 50;
  outbox()->drainSoon();
  // Watches the store without keeping it alive, and has to be taken before the reset below. After
  // that the running pass is the store's remaining owner: the store must last until the answer is
  // written down, and be released once the pass ends.
  std::weak_ptr<LanStore> weakStore = store;
  store.reset();
  outbox_.reset();  // the hub stopped and let go of both
  EXPECT_FALSE(weakStore.expired());
  EXPECT_TRUE(waitUntil([&] { return weakStore.expired(); }, 2000));
  EXPECT_EQ(cloud.calls, std::vector<QString>{"order o1"});
}

// Refused means the request itself was turned down, which counts towards setting the entry aside.
// 401, 403, 408, 429 and the 5xx answers shown say nothing against the entry, so they are treated
// like no answer: the entry keeps its place.
TEST(SendOutcome, WhatEachStatusMeans) {
  const std::pair<int, Kind> cases[] = {{200, Kind::delivered},   {201, Kind::delivered},   {400, Kind::refused},
                                        {404, Kind::refused},     {409, Kind::refused},     {422, Kind::refused},
                                        {401, Kind::unreachable}, {403, Kind::unreachable}, {408, Kind::unreachable},
                                        {429, Kind::unreachable}, {500, Kind::unreachable}, {503, Kind::unreachable}};
  for (auto [status, kind] : cases) EXPECT_EQ(SendOutcome::ofStatus(status).kind, kind) << status;
}

// ---- the requests ------------------------------------------------------------------------------------------------

class CloudTest : public ::testing::Test {
 protected:
  // The address and the callouts are read through callbacks when they are needed, so a test can
  // change base or callouts without building other senders.
  LanCloudSenders senders() {
    return LanCloudSenders(
        http, {[this] { return base; },
               [] {
                 return LanCloudSenders::Headers{{"content-type", "application/json"}, {"x-device-token", "tok"}};
               },
               [this](const QString& id) { return callouts.value(id); }, 2000});
  }
  FakeHttpServer server;
  NetworkHttpClient http;
  // The trailing slash is deliberate: the senders must join it to their paths without doubling it,
  // as the path checked in the first test shows. server is declared above because this initialiser
  // calls it.
  QString base = server.baseUrl() + "/";
  QHash<QString, QString> callouts;
};

TEST_F(CloudTest, AnOrderIsPostedWithItsIdAndTheHubsCallout) {
  server.respond("POST", "/api/device/orders", ScriptedResponse::json(Json{{"order", {{"_id", "c77"}}}}, 201));
  callouts.insert("o1", "104");
  auto s = senders();
  // The payload brings its own callout, 999, while the hub knows the order as 104. The hub's
  // number replaces it in the body, and the order's id is added as clientOrderId.
  const SendOutcome out = await(s.sendOrder("o1", Json{{"callout", "999"}, {"items", Json::array()}}));
  EXPECT_EQ(out.kind, Kind::delivered);
  EXPECT_EQ(out.cloudId, QString("c77"));
  const auto req = server.lastRequest();
  EXPECT_EQ(req.method, "POST");
  EXPECT_EQ(req.path, "/api/device/orders");
  EXPECT_EQ(req.header("x-device-token"), "tok");
  EXPECT_EQ(req.header("content-type"), "application/json");
  EXPECT_EQ(req.json().dump(), R"({"callout":"104","items":[],"clientOrderId":"o1"})");
}

TEST_F(CloudTest, TheCloudsIdOfAnOrderAndWhatIsNotOne) {
  struct Case {
    ScriptedResponse answer;
    Kind kind;
    QString id;
  };
  // "_id" wins over "id", and a number is turned into text. A 200 without a readable id counts as
  // refused, not delivered: without the id, no later status of the order could be addressed.
  const Case cases[] = {
      {ScriptedResponse::json(Json{{"_id", "a"}, {"id", "b"}}), Kind::delivered, "a"},
      {ScriptedResponse::json(Json{{"id", 42}}), Kind::delivered, "42"},
      {ScriptedResponse::json(Json{{"ok", true}}), Kind::refused, {}},
      {ScriptedResponse::make(200, "not json"), Kind::refused, {}},
      {ScriptedResponse::make(500), Kind::unreachable, {}},
      {ScriptedResponse::make(422), Kind::refused, {}},
  };
  auto s = senders();
  for (const Case& c : cases) {
    server.queue("POST", "/api/device/orders", c.answer);
    const SendOutcome out = await(s.sendOrder("o1", Json::object()));
    EXPECT_EQ(out.kind, c.kind) << c.answer.status;
    EXPECT_EQ(out.cloudId.value_or(QString()), c.id);
  }
}

TEST_F(CloudTest, StatusAndAvailabilityArePatchedAndA404IsDone) {
  // Ids are percent-encoded, so the slash in "c/1" does not split the path. A 404 for a status
  // counts as delivered, although the general rule for 404 is refused: the records have no such
  // order to update, and trying again would not change that.
  server.respond("PATCH", "/api/device/orders/c%2F1/status", ScriptedResponse::make(404));
  server.respond("PATCH", "/api/device/menu/items/i%201/availability", ScriptedResponse::make(204));
  auto s = senders();
  const SendOutcome status = await(s.sendStatus("o1", "c/1", "ready"));
  EXPECT_EQ(status.kind, Kind::delivered);
  EXPECT_EQ(server.lastRequest().json().dump(), R"({"status":"ready"})");
  const SendOutcome item = await(s.sendDisabled("i 1", true));
  EXPECT_EQ(item.kind, Kind::delivered);
  EXPECT_EQ(server.lastRequest().method, "PATCH");
  // The flag is turned round on the way: disabled true goes out as active false.
  EXPECT_EQ(server.lastRequest().json().dump(), R"({"active":false})");
}

// A hub started again delivers the orders it journalled before it went at once, before its room can say their
// numbers: each goes up under the number journalled with it, never under the one the sending till drew itself
// while it could not reach the hub (that one is on no ticket and no board).
TEST_F(CloudTest, AJournalledOrderGoesUpUnderItsJournalledNumberWhenTheRoomCannotSayIt) {
  server.respond("POST", "/api/device/orders", ScriptedResponse::json(Json{{"_id", "c1"}}, 201));
  QTemporaryDir dir;
  FakeClock clock{QDateTime(QDate(2026, 1, 15), QTime(12, 0))};
  auto store = std::shared_ptr<LanStore>(LanStore::open(dir.filePath("room"), clock).release());
  store->inOne([&] {
    // The payload holds the till's own number, 1000, and the metadata the hub's, 101. The two
    // differ so that the body sent shows which was used. With callouts empty, the senders get no
    // number from the room, and the journalled one has to fill in.
    store->writeOrder("o1", Json{{"callout", "1000"}, {"items", Json::array()}}, Json{{"callout", "101"}});
    store->queueCreate("o1");
  });
  auto s = senders();  // the room is not up: no number from it
  auto outbox = LanOutbox::create(store, clock, {}, s, 60000);
  await(outbox->drain());
  ASSERT_EQ(server.requests().size(), 1);
  EXPECT_EQ(server.lastRequest().json().value("callout", std::string()), "101");
  EXPECT_EQ(store->cloudIdOf("o1"), QString("c1"));
}

TEST_F(CloudTest, NoServerIsNoAnswer) {
  // Nothing is expected to listen on this port, so the request fails without any HTTP status. That
  // must come out as unreachable, with an error text, since the outbox puts that text in its log
  // line.
  base = "http://127.0.0.1:1";
  auto s = senders();
  const SendOutcome out = await(s.sendOrder("o1", Json::object()));
  EXPECT_EQ(out.kind, Kind::unreachable);
  EXPECT_FALSE(out.error.isEmpty());
}

}  // namespace
