// The order outbox against a fake cloud on 127.0.0.1: a queued order is committed before the caller hears back,
// numbered and stamped with its trading day, retried on the delays, kept waiting or dropped by what the records
// answer (a drop is kept as a dead letter), and the action queue replays status and payment changes only.

#include "tables_env.h"

#include "lan/fake_hub.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

using namespace tavrin;
using namespace tavrin::test;

namespace {

const MenuItem kChips = menuItem("m1", "Chips", 3.5);

class Outbox : public TablesTest {
 protected:
  // A takeaway queued; its client order id.
  QString queueTakeaway() {
    takeaway({line(kChips)});
    return tables->journalCids(1, 0).value(0);
  }
  // The queue rows as another connection to the file sees them: (row id, ref).
  std::vector<std::pair<int, QString>> committedRows() {
    SQLite::Database db((data.support() + "/tavrin.db").toStdString(), SQLite::OPEN_READONLY);
    SQLite::Statement q(db, "SELECT id, ref FROM queue WHERE kind = 'order' ORDER BY id");
    std::vector<std::pair<int, QString>> out;
    while (q.executeStep()) out.emplace_back(q.getColumn(0).getInt(), QString::fromStdString(q.getColumn(1).getString()));
    return out;
  }
  bool settled(int posts) {
    return waitUntil([&] { return cloud.requestsTo("POST", "/api/device/orders").size() >= posts && !tables->draining(); });
  }
  // A payload with the client order id's time as `madeAtMs` and no shop, as an older build queued it.
  void queuedByAnOlderBuild(const QString& cid, const std::optional<QString>& shop = std::nullopt) {
    Json p{{"items", Json::array()}, {"orderType", "collection"}, {"source", "pos"}, {"clientOrderId", jr::ss(cid)},
           {"totalAmount", 1.0}};
    if (shop) p["branchRungAt"] = jr::ss(*shop);
    store->enqueue("order", cid, p);
  }
};

}  // namespace

TEST_F(Outbox, AnOrderIsCommittedBeforeTheCallReturnsAndLeavesWithOneDeleteOfItsOwnRow) {
  pair();
  cloud.respond("POST", "/api/device/orders", ScriptedResponse::make(503));
  start();
  const QString first = queueTakeaway();
  // Another connection to the file sees the row as soon as the call returned.
  ASSERT_EQ(committedRows().size(), 1u);
  EXPECT_EQ(committedRows()[0].second, first);
  queueTakeaway();
  queueTakeaway();
  ASSERT_TRUE(settled(1));
  const auto before = committedRows();
  ASSERT_EQ(before.size(), 3u);

  cloud.queue("POST", "/api/device/orders", ScriptedResponse::json({{"_id", "c1"}}, 201));
  await(tables->drainOutbox());
  // The delivered order's row went; the others kept theirs untouched (no rewrite of the queue).
  const auto after = committedRows();
  ASSERT_EQ(after.size(), 2u);
  EXPECT_EQ(after[0], before[1]);
  EXPECT_EQ(after[1], before[2]);
  EXPECT_EQ(tables->orderRoad().value(first), "cloud");
}

TEST_F(Outbox, AnOrderThatCannotBeWrittenIsSaidAndWrittenOnceTheDatabaseTakesIt) {
  pair();
  cloud.respond("POST", "/api/device/orders", ScriptedResponse::make(503));
  start();
  store->db().exec("CREATE TRIGGER refuse BEFORE INSERT ON queue BEGIN SELECT RAISE(ABORT, 'disk is full'); END;");
  const QString cid = queueTakeaway();
  EXPECT_TRUE(tables->outboxAlertText().startsWith("A sale could not be saved on this till"));
  EXPECT_TRUE(logged("an order could not be written to the device database"));
  EXPECT_TRUE(committedRows().empty());
  ASSERT_EQ(tables->outboxCount(), 1);  // still being sent
  store->db().exec("DROP TRIGGER refuse");
  ASSERT_TRUE(settled(1));
  await(tables->drainOutbox());
  ASSERT_EQ(committedRows().size(), 1u);
  EXPECT_EQ(committedRows()[0].second, cid);
}

TEST_F(Outbox, OwnNumbersFollowTheTradingDayWhichTurnsAtFour) {
  pair();
  cloud.respond("POST", "/api/device/orders", ScriptedResponse::make(503));
  clock.set(QDateTime(QDate(2026, 3, 3), QTime(3, 59)));
  start();
  const QString cid = queueTakeaway();
  Json queued = tables->journalPayloads({cid}).at(0);
  EXPECT_EQ(queued["tradingDay"], "20260302");
  EXPECT_EQ(queued["callout"], "100");
  queued["clientOrderId"] = "<cid>";
  expectGolden("payload_queued_own_number", queued);
}

// A till whose shop hub is out of reach numbers its orders itself; the hub numbers the day's orders from 100, so
// the till's own numbers come from the standby range, a takeaway's and a counter sale's alike, and never meet the
// hub's on one day.
TEST_F(Outbox, OwnNumbersWhileTheShopHubIsOutOfReachNeverMeetTheHubs) {
  quint16 gone = 0;
  {
    FakeHub closed;  // its port, with nothing listening there any more
    gone = closed.port();
  }
  pair(tillProfile("pos", gone));
  cloud.respond("POST", "/api/device/orders", ScriptedResponse::make(503));
  start();
  const QString cid = queueTakeaway();
  EXPECT_EQ(tables->journalPayloads({cid}).at(0)["callout"], "1000");

  const std::optional<QString> noCard;
  auto running = tables->counterSale({line(kChips)}, "cash", noCard, "takeaway", "sale-1", 0, CounterSaleOptions());
  ASSERT_TRUE(waitUntil([&] { return tables->journalCids(2, 0).size() == 2; }));
  clock.advance(8000);
  const std::optional<QString> number = await(std::move(running));
  EXPECT_EQ(number, QString("1001"));
  for (const Json& p : tables->journalPayloads(tables->journalCids(2, 0))) {
    const int n = QString::fromStdString(p.value("callout", std::string())).toInt();
    EXPECT_GE(n, Callout::kStandbyLowest) << p.dump();
    EXPECT_LE(n, Callout::kStandbyHighest) << p.dump();
  }
}

TEST_F(Outbox, AnOrderTheHubWillNumberCarriesNoNumberOfItsOwn) {
  pair();
  startHub();
  useHubServer();
  lentLink();
  start([this] { return link.get(); });
  ASSERT_TRUE(linkUp());
  const QString cid = queueTakeaway();
  ASSERT_TRUE(waitUntil([&] { return tables->outboxCount() == 0; }));
  EXPECT_EQ(tables->orderRoad().value(cid), "lan");
  Json queued = tables->journalPayloads({cid}).at(0);
  EXPECT_FALSE(queued.contains("callout"));
  EXPECT_FALSE(queued.contains("tradingDay"));
  queued["clientOrderId"] = "<cid>";
  expectGolden("payload_queued_hub_numbers", queued);
  EXPECT_TRUE(postedCids().isEmpty());
}

TEST_F(Outbox, RetriesWaitThreeSixTwelveThenTwentySeconds) {
  pair();
  tablesOptions.retryDelaysMs = TablesOptions{}.retryDelaysMs;
  cloud.respond("POST", "/api/device/orders", ScriptedResponse::make(503));
  start();
  queueTakeaway();
  ASSERT_TRUE(settled(1));
  QList<int> delays{tables->retryIntervalMs()};
  for (int i = 0; i < 4; ++i) {
    await(tables->drainOutbox());
    delays << tables->retryIntervalMs();
  }
  EXPECT_EQ(delays, QList<int>({3000, 6000, 12000, 20000, 20000}));
  EXPECT_EQ(tables->outboxCount(), 1);
}

struct AnswerCase {
  int status;
  QByteArray body;
  bool stays;
  QString alert;
};
class OutboxAnswer : public Outbox, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(OutboxAnswer, DecidesWhetherTheOrderWaitsLeavesOrIsSetAside) {
  const AnswerCase& c = GetParam();
  pair();
  cloud.respond("POST", "/api/device/orders", ScriptedResponse::make(c.status, c.body, "application/json"));
  start();
  const QString cid = queueTakeaway();
  ASSERT_TRUE(settled(1));
  EXPECT_EQ(tables->outboxCount(), c.stays ? 1 : 0) << c.status;
  EXPECT_EQ(tables->outboxAlertText(), c.alert);
  const auto dead = store->deadLetters("order");
  const bool setAside = !c.stays && c.status >= 400;
  ASSERT_EQ(dead.size(), setAside ? 1u : 0u);
  if (setAside) {
    EXPECT_EQ(dead[0].ref, cid);
    EXPECT_EQ(dead[0].status, c.status);
    EXPECT_EQ(dead[0].message, c.alert);
    EXPECT_TRUE(store->pending("order").empty());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Statuses, OutboxAnswer,
    ::testing::Values(AnswerCase{200, "{}", false, ""}, AnswerCase{201, "{}", false, ""}, AnswerCase{204, "", false, ""},
                      AnswerCase{302, "", true, ""}, AnswerCase{408, "", true, ""}, AnswerCase{429, "", true, ""},
                      AnswerCase{500, "", true, ""}, AnswerCase{503, "", true, ""},
                      AnswerCase{422, R"({"message":"Item m1 is not on this menu"})", false, "Item m1 is not on this menu"},
                      AnswerCase{404, "nope", false, "An order was rejected (404) and removed from the queue"}));

TEST_F(Outbox, AnUnauthorisedTillSaysHowManyOrdersWait) {
  pair();
  cloud.respond("POST", "/api/device/orders", ScriptedResponse::make(503));
  start();
  for (int i = 0; i < 3; ++i) queueTakeaway();
  ASSERT_TRUE(settled(1));
  cloud.respond("POST", "/api/device/orders", ScriptedResponse::make(401));
  await(tables->drainOutbox());
  EXPECT_EQ(tables->outboxAlertText(), "Device not authorised — 3 order(s) still waiting");
  EXPECT_EQ(tables->outboxCount(), 3);
}

TEST_F(Outbox, OrdersWithoutAShopAgeOutAfterTwelveWholeHoursAndForeignOnesAreDropped) {
  pair();
  cloud.respond("POST", "/api/device/orders", ScriptedResponse::json({{"_id", "c"}}, 201));
  const std::int64_t now = clock.nowMs();
  const QString young = "pos-" + QString::number(now - (12 * 60 + 59) * 60'000) + "-aaaaaaaaaa";
  const QString old = "pos-" + QString::number(now - 13 * 3'600'000) + "-bbbbbbbbbb";
  const QString foreign = "pos-" + QString::number(now) + "-cccccccccc";
  const QString timeless = "pos-x-dddddddddd";
  queuedByAnOlderBuild(old);
  queuedByAnOlderBuild(young);
  queuedByAnOlderBuild(foreign, QString("elsewhere"));
  queuedByAnOlderBuild(timeless);
  start();
  ASSERT_TRUE(settled(2));
  ASSERT_TRUE(waitUntil([&] { return tables->outboxCount() == 0; }));
  EXPECT_EQ(postedCids(), QStringList({young, timeless}));
  EXPECT_TRUE(logged("a round older than half a day, from before rounds said which shop they were rung in, was "
                     "dropped rather than posted"));
  EXPECT_TRUE(logged("a queued round from another shop was dropped rather than posted here"));
  const auto dead = store->deadLetters("order");
  ASSERT_EQ(dead.size(), 2u);
  EXPECT_EQ(dead[0].ref, old);
  EXPECT_EQ(dead[1].ref, foreign);
}

TEST_F(Outbox, TheTwelfthRefusalOfAConnectedHubSetsTheOrderAside) {
  FakeHub fake;
  fake.welcome["branchId"] = "crown";
  fake.onFrame = [&](std::size_t link, const Json& frame) {
    if (jr::textOr(frame, {"type"}) == "order")
      fake.send(link, Json{{"type", "nack"}, {"clientOrderId", frame["clientOrderId"]}});
  };
  pair(tillProfile("pos", fake.port()));
  cloud.respond("POST", "/api/device/orders", ScriptedResponse::make(503));
  start();  // its own link, as a waiter's store dials one
  ASSERT_TRUE(linkUp());
  const QString cid = queueTakeaway();
  ASSERT_TRUE(waitUntil([&] { return !tables->draining(); }));
  for (int i = 0; i < 11 && tables->outboxCount() > 0; ++i) await(tables->drainOutbox());
  EXPECT_EQ(tables->outboxCount(), 0);
  EXPECT_EQ(tables->outboxAlertText(),
            "The hub would not take a sale (" + cid + ") — check the table and ring it again");
  EXPECT_TRUE(logged("the hub refused a round 12 times and it was taken off the queue"));
  EXPECT_EQ(store->deadLetters("order").size(), 1u);
}

// A hub till that stands by while the acting hub is there sends every order back. That is no refusal of the round:
// it is never set aside for it, and goes to the records once they take it.
TEST_F(Outbox, AHubThatStandsByIsNoRefusalOfTheRoundWhichGoesToTheRecords) {
  FakeHub fake;
  fake.welcome["branchId"] = "crown";
  fake.onFrame = [&](std::size_t link, const Json& frame) {
    if (jr::textOr(frame, {"type"}) == "order")
      fake.send(link, Json{{"type", "nack"}, {"clientOrderId", frame["clientOrderId"]}, {"reason", "standing by"}});
  };
  pair(tillProfile("pos", fake.port()));
  cloud.respond("POST", "/api/device/orders", ScriptedResponse::make(503));
  start();
  ASSERT_TRUE(linkUp());
  const QString cid = queueTakeaway();
  ASSERT_TRUE(waitUntil([&] { return !tables->draining(); }));
  for (int i = 0; i < 13; ++i) await(tables->drainOutbox());
  EXPECT_EQ(tables->outboxCount(), 1);
  EXPECT_EQ(tables->outboxAlertText(), "");
  EXPECT_TRUE(store->deadLetters("order").empty());
  EXPECT_TRUE(logged("the hub reached stands by for the acting hub — the round goes another way"));

  cloud.respond("POST", "/api/device/orders", ScriptedResponse::json({{"_id", "c"}}, 201));
  await(tables->drainOutbox());
  EXPECT_EQ(tables->outboxCount(), 0);
  EXPECT_EQ(postedCids().last(), cid);
}

TEST_F(Outbox, TheActionQueueWaitsOnAnythingButTwoHundredOrARefusalAndReplaysOnlyOrderChanges) {
  pair();
  prefs().setString(TablesState::kActionQueueKey,
                    QString::fromStdString(Json::array({Json{{"path", "/api/device/tables/5/close"}, {"body", {}}},
                                                        Json{{"path", "/api/device/orders/o1/status"},
                                                             {"body", {{"status", "delivered"}}}}})
                                               .dump()));
  cloud.respond("PATCH", "/api/device/orders/o1/status", ScriptedResponse::make(204));
  start();
  ASSERT_TRUE(waitUntil([&] {
    return !cloud.requestsTo("PATCH", "/api/device/orders/o1/status").isEmpty() && !tables->drainingActions();
  }));
  EXPECT_TRUE(cloud.requestsTo("PATCH", "/api/device/tables/5/close").isEmpty());
  EXPECT_TRUE(logged("a queued order change that is not a status or a payment was left out"));

  // 204 blocks the queue: a second change waits behind it.
  Order order = Order::fromJson(Json{{"_id", "o 2?"}, {"orderType", "collection"}});
  cloud.respond("PATCH", "/api/device/orders/o%202%3F/payment", ScriptedResponse::make(200));
  const SettleOptions settle{.discount = 0.004, .discountReason = "x", .serviceCharge = 1.5};
  await(tables->settleTakeaway(order, "cash", settle));
  ASSERT_TRUE(waitUntil([&] {
    return cloud.requestsTo("PATCH", "/api/device/orders/o1/status").size() >= 2 && !tables->drainingActions();
  }));
  EXPECT_EQ(tables->actions().size(), 2u);
  EXPECT_TRUE(cloud.requestsTo("PATCH", "/api/device/orders/o%202%3F/payment").isEmpty());

  cloud.respond("PATCH", "/api/device/orders/o1/status",
                ScriptedResponse::make(400, R"({"message":"already delivered"})", "application/json"));
  await(tables->drainActions());
  ASSERT_TRUE(tables->actions().empty());
  EXPECT_EQ(tables->actionAlertText(), "already delivered");
  const auto sent = cloud.requestsTo("PATCH", "/api/device/orders/o%202%3F/payment");
  ASSERT_EQ(sent.size(), 1);
  EXPECT_EQ(sent[0].json().dump(), R"({"paymentMethod":"cash","serviceCharge":1.5})");
}

TEST_F(Outbox, PaidCounterSalesLeftInTheTableBookAreQueuedWhenTheHubIsThere) {
  FakeHub fake;
  fake.welcome["branchId"] = "crown";
  std::vector<Json> taken;
  fake.onFrame = [&](std::size_t link, const Json& frame) {
    if (jr::textOr(frame, {"type"}) != "order") return;
    taken.push_back(frame["payload"]);
    fake.send(link, Json{{"type", "ack"}, {"clientOrderId", frame["clientOrderId"]}});
  };
  pair(tillProfile("pos", fake.port()));
  // As an older build left it: a closed counter tab whose two rounds never went.
  const Json item{{"foodItemId", "m1"}, {"name", "Chips"}, {"unitPrice", 3.5}, {"quantity", 1}};
  const Json stuck{{"clientSessionId", "tab-1-aaaaaaaaaa"}, {"tableNumber", "Counter"}, {"status", "closed"},
                   {"payment", "cash"}, {"staff", "Ann"},
                   {"rounds", Json::array({Json{{"clientOrderId", "pos-1-r1"}, {"synced", false}, {"items", Json::array({item})}},
                                           Json{{"synced", false}, {"items", Json::array({item, item})}},
                                           Json{{"clientOrderId", "pos-1-r3"}, {"synced", true}}})}};
  store->putAll("tab", {{"tab-1-aaaaaaaaaa", stuck}});
  cloud.respond("POST", "/api/device/orders", ScriptedResponse::make(503));  // only the hub takes them
  // The first sync may run before the hub's welcome: the records are busy then, so it leaves the rounds where they
  // are (a refusal would move them to the dead letters before the rescue saw them).
  cloud.respond("POST", "/api/device/tables", ScriptedResponse::make(503));
  tablesOptions.retryDelaysMs = {50};
  start();
  ASSERT_TRUE(waitUntil([&] { return taken.size() == 2; }));
  EXPECT_TRUE(tables->localTabs().empty());
  EXPECT_EQ(taken[0]["clientOrderId"], "pos-1-r1");
  EXPECT_EQ(taken[0]["orderType"], "collection");
  EXPECT_EQ(taken[0]["paymentMethod"], "cash");
  EXPECT_EQ(taken[0]["alreadyPaid"], true);
  EXPECT_EQ(taken[1]["takenBy"], "Ann");
  EXPECT_TRUE(logged("2 paid counter sale(s) found waiting in the table book — sent to the hub by the order queue"));
}

// A till stopped between its shop hub taking an order and striking it off its own queue starts again with the
// order still queued. The hub named in its profile has the first chance at it: answered, the hub's own number
// comes back and nothing is posted past the hub; with the hub out of reach the till posts it itself, but only once
// the hub's first chance has run out.
struct RestartCase {
  const char* name;
  bool hubThere;
};
class OutboxAfterRestart : public Outbox, public ::testing::WithParamInterface<RestartCase> {};

TEST_P(OutboxAfterRestart, TheNamedHubHasTheFirstChanceAtWhatTheQueueHolds) {
  const RestartCase& c = GetParam();
  FakeHub fake;
  fake.welcome["branchId"] = "crown";
  fake.welcomeAfterMs = 200;  // the link comes up well after the store's first drain
  std::vector<Json> offered;
  fake.onFrame = [&](std::size_t link, const Json& frame) {
    if (jr::textOr(frame, {"type"}) != "order") return;
    offered.push_back(frame);
    // Taken before the till was stopped: answered as a repeat, with the number the hub gave it then.
    fake.send(link, Json{{"type", "ack"}, {"clientOrderId", frame["clientOrderId"]}, {"callout", "107"}, {"again", true}});
  };
  quint16 port = fake.port();
  if (!c.hubThere) {
    FakeHub closed;  // a port with nothing listening there any more
    port = closed.port();
  }
  pair(tillProfile("pos", port));
  cloud.respond("POST", "/api/device/orders", ScriptedResponse::json({{"_id", "c1"}}, 201));
  const QString cid = "pos-" + QString::number(clock.nowMs()) + "-aaaaaaaaaa";
  queuedByAnOlderBuild(cid, QString("crown"));
  tablesOptions.retryDelaysMs = {50};
  start();
  if (c.hubThere) {
    ASSERT_TRUE(waitUntil([&] { return tables->outboxCount() == 0; }));
    ASSERT_EQ(offered.size(), 1u);
    EXPECT_EQ(offered[0]["clientOrderId"], jr::ss(cid));
    EXPECT_EQ(tables->orderRoad().value(cid), "lan");
    EXPECT_TRUE(postedCids().isEmpty());
    return;
  }
  // Out of reach: the queue waits through its retries while the hub's first chance lasts...
  ASSERT_TRUE(waitUntil([&] { return logged("the hub was not there to take the round"); }));
  for (int i = 0; i < 3; ++i) await(tables->drainOutbox());
  EXPECT_TRUE(postedCids().isEmpty());
  EXPECT_EQ(tables->outboxCount(), 1);
  EXPECT_TRUE(logged("the queued orders wait for the shop hub, which has not answered since this till started"));
  // ...and goes to the records once it has run out.
  clock.advance(TablesOptions{}.hubFirstChanceMs);
  ASSERT_TRUE(waitUntil([&] { return tables->outboxCount() == 0; }));
  EXPECT_EQ(postedCids(), QStringList({cid}));
  EXPECT_EQ(tables->orderRoad().value(cid), "cloud");
}

INSTANTIATE_TEST_SUITE_P(Hub, OutboxAfterRestart,
                         ::testing::Values(RestartCase{"Answering", true}, RestartCase{"OutOfReach", false}),
                         [](const auto& info) { return std::string(info.param.name); });
