// The feed's settings at load, the tick and its divisor, the cloud read of the board, and the ticket designs.

#include "feed_env.h"

using namespace tavrin;
using namespace tavrin::test;

namespace {

class FeedLoad : public FeedTest {
 protected:
  void SetUp() override { withKitchenPrinter = false; }
};

TEST_F(FeedLoad, AFirstStartHasTheDefaults) {
  pairAs(deviceProfile("kitchen"));
  start();
  EXPECT_EQ(feed->view(), "active");
  EXPECT_EQ(feed->feed(), "lan-online");
  EXPECT_TRUE(feed->printerEnabled());
  EXPECT_TRUE(feed->showProducts());
  EXPECT_TRUE(feed->bellOn());
  EXPECT_EQ(feed->layout(), "grid");  // the console shows lanes
  EXPECT_EQ(feed->deviceName(), "Pass");
  EXPECT_EQ(feed->branchName(), "The Crown");
  EXPECT_FALSE(feed->hosting());
  EXPECT_TRUE(feed->usesCloud());
  EXPECT_TRUE(feed->usesLan());
}

TEST_F(FeedLoad, TheConsolesLayoutWinsUntilItChangesAgain) {
  Json profile = deviceProfile("kitchen");
  profile["device"]["ordersView"] = "list";
  pairAs(profile);
  prefs().setString(TerminalState::kLayoutKey, "grid");
  prefs().setString(TerminalState::kConsoleLayoutKey, "grid");
  start();
  EXPECT_EQ(feed->layout(), "list");
  feed->setLayout("grid");
  restart(Json::array());
  EXPECT_EQ(feed->layout(), "grid");  // chosen on the device, the console unchanged
}

TEST_F(FeedLoad, AnOldBellSwitchMovesIntoTheSessionOnce) {
  pairAs(deviceProfile("kitchen"));
  prefs().setBool(TerminalState::kBellEnabledKey, false);
  start();
  EXPECT_FALSE(feed->bellOn());
  EXPECT_FALSE(session->bell());
  EXPECT_FALSE(prefs().contains(TerminalState::kBellEnabledKey));
  await(feed->setBellEnabled(true));
  EXPECT_TRUE(session->bell());
  EXPECT_EQ(bell.rings.size(), 1);  // the switch rings once as a test
}

TEST_F(FeedLoad, TheWorkingTickComesAsOftenAsTheDeviceAllows) {
  Json offline = deviceProfile("kitchen");
  offline["branch"]["syncMode"] = "offline";
  pairAs(offline);
  start();
  EXPECT_EQ(feed->tickDivisor(), 8);
  const int reads = cloud.requestsTo("GET", "/api/device/orders").size();
  for (int i = 0; i < 8; ++i) feed->onTick();
  // The eighth tick reads; a read of an earlier tick would have gone out before it.
  ASSERT_TRUE(waitUntil([&] { return cloud.requestsTo("GET", "/api/device/orders").size() >= reads + 1; }));
  EXPECT_EQ(cloud.requestsTo("GET", "/api/device/orders").size(), reads + 1);
}

TEST_F(FeedLoad, AHubTillInOfflineModeWorksEveryFifthTick) {
  Json hostWs = deviceProfile("pos", "Front till");
  hostWs["device"]["realtime"] = "hostWs";
  hostWs["branch"]["syncMode"] = "offline";
  pairAs(hostWs);
  start();
  EXPECT_TRUE(feed->hosting());
  EXPECT_EQ(feed->tickDivisor(), 5);
}

TEST_F(FeedLoad, AFeedThatReadsOnlyTheHubNeverAsksTheCloudOnItsTicks) {
  pairAs(deviceProfile("kitchen"));
  start();
  await(feed->setFeedMode("lan"));
  EXPECT_TRUE(logged("this till now reads the day from lan"));
  EXPECT_FALSE(feed->usesCloud());
  const int reads = cloud.requestsTo("GET", "/api/device/orders").size();
  for (int i = 0; i < feed->tickDivisor(); ++i) feed->onTick();
  // The whole day's view still reads the cloud; a read of the working tick would have gone out before it.
  feed->setView("all");
  ASSERT_TRUE(waitUntil([&] {
    const auto reqs = cloud.requestsTo("GET", "/api/device/orders");
    return !reqs.isEmpty() && reqs.last().rawQuery == "view=all";
  }));
  EXPECT_EQ(cloud.requestsTo("GET", "/api/device/orders").size(), reads + 1);
}

TEST_F(FeedLoad, TheBoardReadLogsItsSizeAndTellsOfflineFromRefused) {
  feedOptions.refreshTimeoutMs = 300;
  pairAs(deviceProfile("kitchen"));
  start(Json::array({orderRow("a", "accepted"), orderRow("b", "accepted"), orderRow("c", "accepted"),
                     orderRow("d", "accepted"), orderRow("e", "accepted")}));
  EXPECT_TRUE(logged("Order board loaded — 5 live orders"));
  board(Json::array({orderRow("a", "accepted"), orderRow("b", "accepted"), orderRow("c", "accepted")}));
  readBoard();
  EXPECT_TRUE(logged("2 orders closed — 3 live now"));
  readBoard();
  EXPECT_EQ(logCount("2 orders closed — 3 live now"), 1);  // unchanged: nothing logged

  cloud.respond("GET", "/api/device/orders", ScriptedResponse::json({{"message", "down for maintenance"}}, 500));
  EXPECT_THROW(readBoard(), FeedError);
  EXPECT_TRUE(logged("The cloud refused the order board"));
  EXPECT_FALSE(feed->offline());
  EXPECT_EQ(feed->orderCount(), 3);  // the board stays as it was

  cloud.respond("GET", "/api/device/orders", ScriptedResponse::json(Json::array()).delay(1000));
  EXPECT_ANY_THROW(readBoard());  // the read's time-out
  EXPECT_TRUE(feed->offline());
  EXPECT_FALSE(feed->loading());

  // One row that is no order is left out; the rest shows.
  Json bad = orderRow("x", "accepted");
  bad["items"] = "not a list";
  board(Json::array({orderRow("a", "accepted"), bad}));
  readBoard();
  EXPECT_FALSE(feed->offline());
  EXPECT_EQ(feed->orderCount(), 1);
  EXPECT_TRUE(logged("1 order(s) on the board could not be read"));
}

// Without the shop hub the active board is read from a cursor: a whole read gives the first cursor, each next read
// asks for what changed since and merges it into the board the till holds (new orders, edits and status changes of
// old ones; orders the board no longer names leave). A failed read leaves a gap, and the read after it is whole; a
// peer that knows no cursor answers with the plain list, and every read stays whole.
TEST_F(FeedLoad, WithoutTheHubTheBoardIsReadFromACursor) {
  pairAs(deviceProfile("pos", "Front till"));
  start();
  await(feed->setFeedMode("online"));
  ASSERT_FALSE(feed->usesLan());
  auto lastQuery = [&] { return cloud.requestsTo("GET", "/api/device/orders").last().rawQuery; };
  auto idsAndStatuses = [&] {
    QStringList out;
    for (const Order& o : feed->orders())
      out << o.id + QLatin1Char(':') + o.status + QLatin1Char(':') + o.details->customerName;
    return out;
  };
  auto answer = [&](const Json& body) { cloud.respond("GET", "/api/device/orders", ScriptedResponse::json(body)); };
  Json renamed = orderRow("a", "received");
  renamed["customerDetails"] = Json{{"name", "Ada"}};

  struct Step {
    const char* name;
    std::optional<Json> body;  // none: the read fails
    QString asked;             // the query the read went out with
    QStringList board;         // the board after it
  };
  const Step steps[] = {
      {"an older peer: the plain list", Json::array({orderRow("a", "received"), orderRow("b", "accepted")}),
       "view=active&since=0", {"a:received:", "b:accepted:"}},
      {"a whole read with a cursor",
       Json{{"version", 100}, {"full", true}, {"ids", Json::array()},
            {"orders", Json::array({orderRow("c", "received"), orderRow("b", "accepted"), orderRow("a", "received")})}},
       "view=active&since=0", {"c:received:", "b:accepted:", "a:received:"}},
      {"the changes since it",
       Json{{"version", 200}, {"full", false}, {"ids", Json::array({"d", "c", "a"})},
            {"orders", Json::array({orderRow("d", "received"), orderRow("c", "ready"), renamed})}},
       "view=active&since=100", {"d:received:", "c:ready:", "a:received:Ada"}},
      {"nothing changed", Json{{"version", 300}, {"full", false}, {"ids", Json::array({"d", "c", "a"})},
                               {"orders", Json::array()}},
       "view=active&since=200", {"d:received:", "c:ready:", "a:received:Ada"}},
      {"a failed read", std::nullopt, "view=active&since=300", {"d:received:", "c:ready:", "a:received:Ada"}},
      {"after the gap, a whole read",
       Json{{"version", 400}, {"full", true}, {"orders", Json::array({orderRow("a", "accepted")})}},
       "view=active&since=0", {"a:accepted:"}},
      {"changes that name no cursor are refused", Json{{"full", false}, {"ids", Json::array()}, {"orders", Json::array()}},
       "view=active&since=400", {"a:accepted:"}},
      {"and the read after them is whole", Json::array({orderRow("e", "received")}), "view=active&since=0",
       {"e:received:"}},
  };
  for (const Step& step : steps) {
    if (step.body) {
      answer(*step.body);
    } else {
      cloud.respond("GET", "/api/device/orders", ScriptedResponse::json({{"message", "down"}}, 500));
    }
    const bool fails = !step.body || (step.body->is_object() && !step.body->contains("version"));
    if (fails)
      EXPECT_ANY_THROW(readBoard()) << step.name;
    else
      EXPECT_NO_THROW(readBoard()) << step.name;
    EXPECT_EQ(lastQuery(), step.asked) << step.name;
    EXPECT_EQ(idsAndStatuses(), step.board) << step.name;
  }
}

TEST_F(FeedLoad, ACursorReadThatChangesNothingHandsOutTheBoardItHolds) {
  pairAs(deviceProfile("pos", "Front till"));
  start();
  await(feed->setFeedMode("online"));
  QList<QList<Order>> handed;  // what the table store would be handed
  feed->setActiveListHook([&](const QList<Order>& list) { handed.push_back(list); });
  auto ids = [](const QList<Order>& list) {
    QStringList out;
    for (const Order& o : list) out << o.id + QLatin1Char(':') + o.status;
    return out;
  };
  auto changes = [](qint64 version, const QStringList& listed, const Json& orders) {
    Json idList = Json::array();
    for (const QString& id : listed) idList.push_back(id.toStdString());
    return Json{{"version", version}, {"full", false}, {"ids", idList}, {"orders", orders}};
  };
  cloud.respond("GET", "/api/device/orders",
                ScriptedResponse::json(Json{{"version", 100}, {"full", true},
                                            {"orders", Json::array({orderRow("c", "received"), orderRow("b", "accepted"),
                                                                    orderRow("a", "ready")})}}));
  readBoard();

  struct Step {
    const char* name;
    Json body;
    bool same;           // the board handed out is the one held before the read
    QStringList board;
  };
  const Step steps[] = {
      {"nothing changed", changes(200, {"c", "b", "a"}, Json::array()), true, {"c:received", "b:accepted", "a:ready"}},
      {"and again", changes(300, {"c", "b", "a"}, Json::array()), true, {"c:received", "b:accepted", "a:ready"}},
      {"one order moved on", changes(400, {"c", "b", "a"}, Json::array({orderRow("b", "preparing")})), false,
       {"c:received", "b:preparing", "a:ready"}},
      {"one order left", changes(500, {"c", "b"}, Json::array()), false, {"c:received", "b:preparing"}},
      {"a lower status than the one held keeps the held copy", changes(600, {"c", "b"}, Json::array({orderRow("b", "received")})),
       false, {"c:received", "b:preparing"}},
      {"nothing changed after it", changes(700, {"c", "b"}, Json::array()), true, {"c:received", "b:preparing"}},
  };
  for (const Step& step : steps) {
    const QList<Order> before = feed->orders();
    handed.clear();
    cloud.respond("GET", "/api/device/orders", ScriptedResponse::json(step.body));
    readBoard();
    EXPECT_EQ(ids(feed->orders()), step.board) << step.name;
    EXPECT_EQ(feed->orders().isSharedWith(before), step.same) << step.name;
    // The table store is handed the list the board was made of: one list of the day's orders, not a copy of it.
    ASSERT_EQ(handed.size(), 1) << step.name;
    EXPECT_EQ(handed[0].isSharedWith(before), step.same) << step.name;
  }
  // Every order held once, whether on the board or gone from it.
  EXPECT_EQ(feed->newestCopyCount(), 3);
}

TEST_F(FeedLoad, TicketDesignsAreFetchedStoredAndKeptAcrossRestarts) {
  pairAs(deviceProfile("kitchen"));
  start();
  const Json designs{{"kitchen", {{"blocks", Json::array({{{"type", "text"}, {"value", "KITCHEN {{callout}}"}}})}}}};
  cloud.respond("GET", "/api/device/print-template",
                ScriptedResponse::json({{"version", "v2"}, {"templates", designs}}));
  await(feed->syncPrintTemplate());
  EXPECT_EQ(feed->printTemplateVersion().value_or(""), "v2");
  EXPECT_EQ(prefs().getString(TerminalState::kDesignsVersionKey).value_or(""), "v2");
  ASSERT_TRUE(feed->getTemplateBlocks());
  EXPECT_EQ((*feed->getTemplateBlocks())[0]["value"], "KITCHEN {{callout}}");
  // Refused afterwards: the designs in hand stay.
  cloud.respond("GET", "/api/device/print-template", ScriptedResponse::make(500));
  await(feed->syncPrintTemplate());
  EXPECT_EQ(feed->printTemplateVersion().value_or(""), "v2");
  restart(Json::array());
  EXPECT_EQ(feed->printTemplateVersion().value_or(""), "v2");
  EXPECT_TRUE(feed->getTemplateBlocks());
}

}  // namespace
