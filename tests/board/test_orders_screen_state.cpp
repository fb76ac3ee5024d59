// The Orders tab's state over a live order feed on 127.0.0.1 (a fake cloud, and a real shop hub the till follows):
// a tap reaches the hub and the status queue with exactly the stations the advance step names, in row order; the
// close dialog's "Served" sends every station; the lanes change row by row as the feed changes; the tick moves
// waits on; this till's own orders are not shown twice; the history's filter; the details hook and its stand-in;
// and nothing reaches the screen after its state is disposed.

#include "board_orders.h"
#include "feed_env.h"

#include "lan/lan_hub.h"
#include "lan/master_client.h"
#include "lan/scripted_cloud.h"
#include "roles/terminal/board/orders_screen_state.h"

#include <QSignalSpy>

using namespace tavrin;
using namespace tavrin::test;

namespace {

// A cloud row with one line per station and each station's status.
Json stationsRow(const QString& id, std::initializer_list<std::pair<const char*, const char*>> stations,
                 const char* created = "2026-03-02T11:55:00") {
  Json row = orderRow(id, stations.begin()->second);
  Json items = Json::array();
  Json status = Json::object();
  for (const auto& [station, st] : stations) {
    items.push_back(Json{{"name", std::string("Dish ") + station}, {"quantity", 1}, {"subtotal", 4}, {"station", station}});
    status[station] = st;
  }
  row["items"] = items;
  row["stationStatus"] = status;
  row["createdAt"] = created;
  return row;
}

class BoardState : public FeedTest {
 protected:
  BoardState() { withKitchenPrinter = false; }
  ~BoardState() override {
    state.reset();
    till.reset();
    feed.reset();
    if (hub) await(hub->stop());
  }

  void startHub() {
    lan::LanHub::Settings s;
    s.room.wsPort = 0;
    s.room.listenAddress = QHostAddress::LocalHost;
    s.room.beaconTargets = QStringList{};
    hub = std::make_unique<lan::LanHub>("The Crown", QString("b1"), kBranchKey, data.support() + "/room",
                                        [](const QString&) {}, nullptr, nullptr,
                                        std::vector<lan_printer::StationPrinter>{}, hubCloud, clock, &hubRegistry, s);
    await(hub->start());
  }
  // The state over the feed, shown.
  board::OrdersScreenState& open(int tickMs = 3'600'000) {
    board::BoardServices s{*feed, clock, &log()};
    s.pendingLocal = [this] { return pending; };
    s.masterUrl = [this] { return masterUrl; };
    s.startHour = [] { return 4; };
    s.showOrderDetails = details;
    s.tickMs = tickMs;
    state = std::make_unique<board::OrdersScreenState>(std::move(s));
    state->opened();
    return *state;
  }
  QStringList keys(board::BoardRowsModel& m) {
    QStringList out;
    for (const auto& r : m.rows()) out << r.key;
    return out;
  }
  // The status queue as "id status station" lines.
  QStringList queued() {
    QStringList out;
    for (const Json& e : feed->statusQueue())
      out << jr::textOr(e, {"id"}) + " " + jr::textOr(e, {"status"}) + " " + jr::textOr(e, {"station"});
    return out;
  }
  std::optional<QString> hubStatus(const QString& cid) {
    for (const Json& e : hub->orders())
      if (e.value("clientOrderId", "") == cid.toStdString()) return jr::textOr(e, {"status"});
    return std::nullopt;
  }

  ScriptedCloud hubCloud;
  lan::LanRegistry hubRegistry;
  lan::LanRegistry tillRegistry;
  std::unique_ptr<lan::LanHub> hub;
  std::unique_ptr<lan::MasterClient> till;
  QList<Order> pending;
  std::optional<QString> masterUrl;
  std::function<bool(const Order&)> details;
  std::unique_ptr<board::OrdersScreenState> state;
};

TEST_F(BoardState, ATapReachesTheHubAndTheQueueWithTheStationsOfTheLeastAdvancedStage) {
  startHub();
  pairAs(deviceProfile("pos", "Front till", "", hub->port()));
  start();
  await(feed->syncLanClient());
  ASSERT_TRUE(waitUntil([&] { return feed->hubClient() && feed->hubClient()->greeted(); }));
  // Another till hands the hub an order for the kitchen and the bar.
  lan::MasterClient::Timings t;
  t.failedRedialMs = 100;
  till = std::make_unique<lan::MasterClient>(Json{{"name", "Till 2"}, {"role", "pos"}, {"station", ""}}, nullptr,
                                             nullptr, log(), clock, tillRegistry, nullptr, nullptr, t);
  till->setBranch(kBranchKey, "b1");
  await(till->start(QString("ws://127.0.0.1:%1").arg(hub->port()), std::nullopt, false));
  ASSERT_TRUE(await(till->waitConnected()));
  Json payload{{"orderType", "collection"}, {"source", "pos"}, {"alreadyPaid", true},
               {"items", Json::array({{{"name", "Chips"}, {"quantity", 1}, {"station", "kitchen"}},
                                      {{"name", "Cola"}, {"quantity", 1}, {"station", "bar"}}})}};
  ASSERT_TRUE(await(till->submitOrder(payload, "pos-1")));
  cloud.respond("PATCH", "/api/device/orders/pos-1/status", ScriptedResponse::make(503));

  auto& s = open();
  ASSERT_TRUE(waitUntil([&] { return keys(s.lane(0)) == QStringList{"pos-1"}; }));
  EXPECT_EQ(s.lane(0).value(0, "advanceLabel").toString(), "START");
  ASSERT_TRUE(s.advance("pos-1"));
  // Both stations were received: both move, the bar first (rows go by station name).
  EXPECT_EQ(queued(), QStringList({"pos-1 preparing bar", "pos-1 preparing kitchen"}));
  EXPECT_TRUE(waitUntil([&] { return hubStatus("pos-1") == QStringLiteral("preparing"); }));
  EXPECT_FALSE(s.advance("nobody"));
}

TEST_F(BoardState, TheCloseDialogServesEveryStationAndTheLanesFollowRowByRow) {
  pairAs(deviceProfile("pos", "Front till"));
  cloud.respond("PATCH", "/api/device/orders/o2/status", ScriptedResponse::make(503));
  start(Json::array({stationsRow("o1", {{"kitchen", "received"}}),
                     stationsRow("o2", {{"kitchen", "received"}, {"bar", "ready"}, {"grill", "cancelled"}},
                                 "2026-03-02T11:56:00"),
                     stationsRow("o3", {{"kitchen", "preparing"}, {"bar", "preparing"}}, "2026-03-02T11:57:00")}));
  ASSERT_TRUE(waitUntil([&] { return feed->orderCount() == 3; }));
  auto& s = open();
  EXPECT_EQ(keys(s.lane(0)), QStringList({"o1", "o2"}));
  EXPECT_EQ(keys(s.lane(1)), QStringList({"o3"}));
  EXPECT_EQ(keys(s.lane(2)), QStringList({"o2"}));
  EXPECT_EQ(keys(s.listModel()), QStringList({"o1", "o2", "o3"}));
  EXPECT_EQ(s.kitchenCount(), 3);
  EXPECT_EQ(s.closeTitle("o2"), "Close CROW-o2?");

  ASSERT_TRUE(s.closeOrder("o2"));
  EXPECT_EQ(queued(), QStringList({"o2 delivered bar", "o2 delivered grill", "o2 delivered kitchen"}));

  // The next list moves one order on: the lanes insert and remove rows, and are never reset.
  QSignalSpy resets0(&s.lane(0), &QAbstractItemModel::modelReset);
  QSignalSpy resets1(&s.lane(1), &QAbstractItemModel::modelReset);
  QSignalSpy inserted(&s.lane(1), &QAbstractItemModel::rowsInserted);
  QSignalSpy removed(&s.lane(0), &QAbstractItemModel::rowsRemoved);
  clock.advance(61'000);
  board(Json::array({stationsRow("o1", {{"kitchen", "preparing"}}),
                     stationsRow("o2", {{"kitchen", "received"}, {"bar", "ready"}, {"grill", "cancelled"}},
                                 "2026-03-02T11:56:00"),
                     stationsRow("o3", {{"kitchen", "preparing"}, {"bar", "preparing"}}, "2026-03-02T11:57:00")}));
  readBoard();
  ASSERT_TRUE(waitUntil([&] { return keys(s.lane(1)) == QStringList({"o1", "o3"}); }));
  EXPECT_EQ(keys(s.lane(0)), QStringList({"o2"}));
  EXPECT_EQ(resets0.count() + resets1.count(), 0);
  EXPECT_EQ(inserted.count(), 1);
  EXPECT_EQ(removed.count(), 1);
}

TEST_F(BoardState, TheTickMovesWaitsOnAndTheStripAndDotFollowTheFeed) {
  pairAs(deviceProfile("pos", "Front till"));
  start(Json::array({stationsRow("o1", {{"kitchen", "received"}}, "2026-03-02T11:58:00")}));
  ASSERT_TRUE(waitUntil([&] { return feed->orderCount() == 1; }));
  auto& s = open(20);
  EXPECT_EQ(s.lane(0).value(0, "wait").toString(), "2m");
  EXPECT_FALSE(s.lane(0).value(0, "hot").toBool());
  QSignalSpy resets(&s.lane(0), &QAbstractItemModel::modelReset);
  clock.advance(4 * 60'000);
  ASSERT_TRUE(waitUntil([&] { return s.lane(0).value(0, "wait").toString() == "6m"; }));
  EXPECT_TRUE(s.lane(0).value(0, "hot").toBool());
  EXPECT_EQ(resets.count(), 0);
  EXPECT_TRUE(s.ticking());
  s.closed();
  EXPECT_FALSE(s.ticking());

  // A till that is not attached says so; a named hub it cannot reach reads "OFFLINE".
  s.opened();
  EXPECT_TRUE(s.stripShown());
  EXPECT_EQ(s.stripText(), "Working on this till alone — not attached to the shop hub.");
  EXPECT_EQ(s.dotLabel(), "ON ITS OWN");
  masterUrl = "ws://127.0.0.1:9";
  s.rebuild();
  EXPECT_EQ(s.dotLabel(), "OFFLINE");
  EXPECT_EQ(s.displaysTitle(), "Not the branch master");
  EXPECT_TRUE(s.displays().isEmpty());
}

TEST_F(BoardState, ALocalOrderTheFeedAlreadyHoldsIsShownOnce) {
  pairAs(deviceProfile("pos", "Front till"));
  Json taken = stationsRow("c-9", {{"kitchen", "accepted"}});
  taken["clientOrderId"] = "pos-9";
  start(Json::array({taken}));
  ASSERT_TRUE(waitUntil([&] { return feed->orderCount() == 1; }));
  Order local = boardOrder("lan-pos-9", {{"kitchen", "received"}}, clock.now().addSecs(-30));
  local.clientOrderId = "pos-9";
  Order waiting = boardOrder("lan-pos-10", {{"kitchen", "received"}}, clock.now().addSecs(-20));
  waiting.clientOrderId = "pos-10";
  pending = {local, waiting};
  auto& s = open();
  EXPECT_EQ(keys(s.listModel()), QStringList({"c-9", "lan-pos-10"}));
}

TEST_F(BoardState, HistoryFilterDetailsAndTeardown) {
  pairAs(deviceProfile("pos", "Front till"));
  Json a = stationsRow("a", {{"kitchen", "delivered"}});
  a["takenBy"] = "Ada";
  a["total"] = 12;
  Json b = stationsRow("b", {{"kitchen", "ready"}}, "2026-03-02T11:56:00");
  b["takenBy"] = "Bo";
  b["total"] = 5;
  start(Json::array({a, b}));
  ASSERT_TRUE(waitUntil([&] { return feed->orderCount() == 2; }));
  auto& s = open();
  board(Json::array({a, b}));
  feed->setView("all");
  ASSERT_TRUE(waitUntil([&] { return s.historyModel().count() == 2; }));
  EXPECT_EQ(keys(s.historyModel()), QStringList({"o:b", "o:a"}));
  EXPECT_TRUE(s.chipsShown());
  s.tapChip("Bo");
  EXPECT_EQ(keys(s.historyModel()), QStringList({"o:b"}));
  EXPECT_EQ(s.listedCount(), "1 order");
  s.tapChip("Bo");
  EXPECT_EQ(s.staffFilter(), "");
  EXPECT_EQ(s.listedCount(), "2 orders");

  // Without a journey sheet the screen's own stand-in gets the order's lines and stations.
  QSignalSpy standIn(&s, &board::OrdersScreenState::detailsStandIn);
  s.showOrderDetails("b");
  ASSERT_EQ(standIn.count(), 1);
  const QVariantMap shown = standIn.at(0).at(0).toMap();
  EXPECT_EQ(shown["title"].toString(), "#b");
  EXPECT_EQ(shown["lines"].toStringList(), QStringList({"1× Dish kitchen"}));
  EXPECT_EQ(shown["stations"].toStringList(), QStringList({"KITCHEN · READY"}));

  // After dispose nothing the feed does reaches the screen.
  QSignalSpy changes(&s, &board::OrdersScreenState::changed);
  s.dispose();
  EXPECT_FALSE(s.ticking());
  feed->setView("active");
  board(Json::array({a}));
  readBoard();
  EXPECT_EQ(changes.count(), 0);
  EXPECT_FALSE(s.advance("b"));
}

TEST_F(BoardState, TheDetailsHookOpensTheJourneySheet) {
  pairAs(deviceProfile("pos", "Front till"));
  start(Json::array({stationsRow("o1", {{"kitchen", "received"}})}));
  ASSERT_TRUE(waitUntil([&] { return feed->orderCount() == 1; }));
  QStringList opened;
  details = [&](const Order& o) {
    opened << o.id;
    return true;
  };
  auto& s = open();
  QSignalSpy standIn(&s, &board::OrdersScreenState::detailsStandIn);
  s.showOrderDetails("o1");
  EXPECT_EQ(opened, QStringList({"o1"}));
  EXPECT_EQ(standIn.count(), 0);
}

}  // namespace

namespace {

// A rush: a list with more new orders than a slice is laid out over turns of the event loop, the board showing the
// list before until every view is made (a tap finds what it shows); a newer list while that runs is the one shown.
TEST_F(BoardState, ARushIsLaidOutInSlicesAndTheNewestListIsShown) {
  pairAs(deviceProfile("pos", "Front till"));
  start(Json::array({stationsRow("o1", {{"kitchen", "received"}})}));
  ASSERT_TRUE(waitUntil([&] { return feed->orderCount() == 1; }));
  auto& s = open();
  ASSERT_EQ(keys(s.listModel()), QStringList({"o1"}));
  auto rush = [&](const QString& prefix, int n) {
    QList<Order> list;
    QStringList ids{"o1"};
    for (int i = 0; i < n; ++i) {
      list << boardOrder(prefix + QString::number(i), {{"kitchen", "received"}}, clock.now().addSecs(-30 + i % 20));
      ids << list.back().id;
    }
    pending = list;
    return ids;
  };
  rush("a", 3 * board::OrdersScreenState::kSlice);
  s.rebuild();
  EXPECT_TRUE(s.workingOut());
  EXPECT_EQ(keys(s.listModel()), QStringList({"o1"}));  // the list before, until every view is made
  EXPECT_TRUE(s.canAdvance("o1"));
  EXPECT_FALSE(s.canAdvance("a0"));
  // A newer list comes while the first is laid out: the board moves to it.
  const QStringList newer = rush("b", 2 * board::OrdersScreenState::kSlice);
  s.rebuild();
  ASSERT_TRUE(waitUntil([&] { return !s.workingOut(); }));
  QStringList shown = keys(s.listModel());
  QStringList expected = newer;
  shown.sort();
  expected.sort();
  EXPECT_EQ(shown, expected);
  EXPECT_EQ(s.kitchenCount(), expected.size());
  EXPECT_TRUE(s.canAdvance("b0"));
  // A few new orders are laid out at once.
  pending.removeLast();
  s.rebuild();
  EXPECT_FALSE(s.workingOut());
  EXPECT_EQ(s.listModel().count(), expected.size() - 1);
}

}  // namespace
