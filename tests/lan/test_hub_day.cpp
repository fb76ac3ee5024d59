// The hub's day on its own, with no socket: orders handed over in a turn, the status of each kitchen station's part
// of an order and of the whole order, what is written down and what a restart rebuilds, and what the day answers.

#include "core/platform/clock.h"
#include "lan/hub_day.h"
#include "lan/lan_store.h"
#include "lan/lan_wire.h"
#include "support/test_env.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

using namespace tavrin;
using namespace tavrin::test;

namespace {

Json line(const char* name, const char* station) {
  return Json{{"name", name}, {"quantity", 1}, {"station", station}};
}

// Burger on the grill, a pint at the bar.
Json grillAndBar() {
  return Json{{"orderType", "table"}, {"items", Json::array({line("Burger", "Grill"), line("Pint", "bar")})}};
}

class HubDayTest : public ::testing::Test {
 protected:
  HubDayTest() { open(); }

  // The day over the store in the folder, rebuilt from its journal (as after a restart of the hub).
  void open() {
    day.reset();
    store.reset();
    store = lan::LanStore::open(dir.filePath("hub"), clock);
    day = std::make_unique<lan::HubDay>([this](const QString& l) { lines << l; }, nullptr, *store, clock);
    lan::HubDay::Outlets outlets;
    outlets.broadcast = [this](const Json& m) { told.push_back(m); };
    outlets.ordersChanged = [this] { ++listsDue; };
    day->setOutlets(outlets);
    day->restore();
  }

  // Hands the day one turn's orders as links would; the answers by index, and how many entries the day held when
  // each was given.
  std::vector<Json> turn(std::vector<lan::ArrivedOrder> batch) {
    std::vector<Json> answers(batch.size());
    entriesAtAnswer.clear();
    day->take(batch, [&](std::size_t i, const Json& a) {
      answers[i] = a;
      entriesAtAnswer.push_back(day->orders().size());
    });
    return answers;
  }

  const Json& entry(const QString& cid) {
    for (const Json& e : day->orders())
      if (e.value("clientOrderId", "") == cid.toStdString()) return e;
    static const Json none;
    ADD_FAILURE() << "no entry " << cid.toStdString();
    return none;
  }

  // An entry's status ("received" when the journal gave it none) and its stations' map.
  std::string statusOf(const QString& cid) { return entry(cid).value("status", "received"); }
  std::string stationsOf(const QString& cid) { return entry(cid).value("stationStatus", Json::object()).dump(); }

  // A "status" frame as a kitchen display sends it.
  void status(const char* id, const char* status, const char* station = "", bool undo = false) {
    Json m{{"type", "status"}, {"orderId", id}, {"status", status}};
    if (*station) m["station"] = station;
    if (undo) m["undo"] = true;
    bool known = false;
    day->handle(QStringLiteral("status"), m, QStringLiteral("Pass"), known);
    EXPECT_TRUE(known);
  }

  QTemporaryDir dir;
  FakeClock clock{QDateTime(QDate(2026, 1, 15), QTime(12, 0))};
  std::unique_ptr<lan::LanStore> store;
  std::unique_ptr<lan::HubDay> day;
  QStringList lines;
  std::vector<Json> told;
  int listsDue = 0;
  std::vector<std::size_t> entriesAtAnswer;
};

TEST_F(HubDayTest, ATurnsOrdersAreAnsweredEachAndARepeatIsAnsweredAgain) {
  const std::vector<Json> answers = turn({{"o1", grillAndBar(), "Till 2", false},
                                          {"o2", grillAndBar(), "Till 3", false},
                                          {"o1", grillAndBar(), "Till 2", true}});
  EXPECT_EQ(answers[0].dump(), R"({"type":"ack","clientOrderId":"o1","callout":"100"})");
  EXPECT_EQ(answers[1]["callout"], "101");
  EXPECT_EQ(answers[2]["again"], true);
  EXPECT_EQ(answers[2]["callout"], "100");
  EXPECT_EQ(day->orders().size(), 2u);
  // The new orders are answered before any entry is made; the repeat, after the entry it is answered from.
  EXPECT_EQ(entriesAtAnswer, (std::vector<std::size_t>{0, 0, 2}));
  EXPECT_EQ(listsDue, 1);  // one list for the whole turn
  EXPECT_EQ(day->takenAlready("o2").value()["again"], true);
  EXPECT_FALSE(day->takenAlready("o3"));
  // Written down: a new day over the same journal has them with their callouts.
  open();
  ASSERT_EQ(day->orders().size(), 2u);
  EXPECT_EQ(day->calloutOf("o2"), "101");
}

TEST_F(HubDayTest, ABumpAtOneStationLeavesTheOthersWaitingUntilEachHasReachedIt) {
  turn({{"o1", grillAndBar(), "Till 2", false}});
  status("o1", "ready", "grill");
  EXPECT_EQ(stationsOf("o1"), R"({"grill":"ready"})");
  EXPECT_EQ(statusOf("o1"), "received");
  // The bar starts: every station has reached "preparing", so the order has.
  status("o1", "preparing", "Bar");
  EXPECT_EQ(stationsOf("o1"), R"({"grill":"ready","bar":"preparing"})");
  EXPECT_EQ(statusOf("o1"), "preparing");
  status("o1", "ready", "bar");
  EXPECT_EQ(statusOf("o1"), "ready");
  // The list every screen is shown carries the stations.
  const std::unique_ptr<lan::OrderListSlices> list = day->startList();
  ASSERT_TRUE(list->writeSlice(1 << 20));
  const Json sent = Json::parse(list->text);
  EXPECT_EQ(sent["orders"][0]["stationStatus"].dump(), R"({"grill":"ready","bar":"ready"})");
}

// The order list keeps each entry's text from the list before: after every kind of change to an entry already
// written out, the next list still shows the day's orders as they are now.
TEST_F(HubDayTest, EachListShowsTheOrdersAsTheyAreNow) {
  auto listNow = [&] {
    const std::unique_ptr<lan::OrderListSlices> list = day->startList();
    while (!list->writeSlice(64)) {
    }
    return Json::parse(list->text);
  };
  auto tab = [&](const char* key, const char* cid, Json extra) {
    Json t{{"clientSessionId", key}, {"status", "closed"}, {"rounds", Json::array({{{"clientOrderId", cid}}})}};
    t.update(extra);
    bool known = false;
    day->handle(QStringLiteral("tab"), Json{{"type", "tab"}, {"tab", t}}, QStringLiteral("Till 2"), known);
  };
  struct Change {
    const char* what;
    std::function<void()> make;
    const char* cid;
    const char* field;
    Json shown;  // what the list must show in that field afterwards
  };
  const std::vector<Change> changes = {
      {"a whole-order status", [&] { status("o1", "preparing"); }, "o1", "status", "preparing"},
      {"a station's status", [&] { status("o2", "ready", "grill"); }, "o2", "stationStatus", {{"grill", "ready"}}},
      {"a status set on the hub", [&] { day->setStatus(QStringLiteral("o3"), QStringLiteral("ready")); }, "o3",
       "status", "ready"},
      {"a table paid", [&] { tab("t1", "o2", {{"paidAmount", 9.5}, {"method", "card"}}); }, "o2", "paymentStatus",
       "paid"},
      {"a table let go", [&] { tab("t2", "o3", {{"method", "none"}}); }, "o3", "tabClosed", "none"},
  };
  turn({{"o1", grillAndBar(), "Till 2", false}, {"o2", grillAndBar(), "Till 2", false},
        {"o3", grillAndBar(), "Till 3", false}});
  listNow();  // every entry written out once
  for (const Change& c : changes) {
    SCOPED_TRACE(c.what);
    c.make();
    const Json list = listNow();
    EXPECT_EQ(list, (Json{{"type", "orders"}, {"orders", day->everything()}}));
    const auto shown = std::find_if(list["orders"].begin(), list["orders"].end(),
                                    [&](const Json& o) { return o.value("clientOrderId", "") == c.cid; });
    ASSERT_NE(shown, list["orders"].end());
    EXPECT_EQ(shown->value(c.field, Json()), c.shown);
  }
}

TEST_F(HubDayTest, StationStatusesAreWrittenDownAndRebuiltAfterARestart) {
  turn({{"o1", grillAndBar(), "Till 2", false}});
  status("o1", "ready", "grill");
  open();
  EXPECT_EQ(stationsOf("o1"), R"({"grill":"ready"})");
  EXPECT_EQ(statusOf("o1"), "received");
  // The ladder of each station is rebuilt too: a late "preparing" from the grill stays behind.
  status("o1", "preparing", "grill");
  EXPECT_EQ(Json::parse(stationsOf("o1"))["grill"], "ready");
  // And the bar finishing after the restart makes the order ready.
  status("o1", "ready", "bar");
  EXPECT_EQ(statusOf("o1"), "ready");
  open();
  EXPECT_EQ(statusOf("o1"), "ready");
  EXPECT_EQ(stationsOf("o1"), R"({"grill":"ready","bar":"ready"})");
}

TEST_F(HubDayTest, StationStatusCases) {
  struct Case {
    const char* name;
    Json payload;
    std::vector<std::tuple<const char*, const char*, bool>> steps;  // status, station, undo
    const char* stations;                                           // the order's "stationStatus" after them
    const char* status;                                             // and its own status
  };
  const std::vector<Case> cases = {
      {"one station: the order moves with it",
       Json{{"items", Json::array({line("Burger", "grill")})}},
       {{"ready", "grill", false}},
       R"({"grill":"ready"})",
       "ready"},
      {"a line without a station is the kitchen's",
       Json{{"items", Json::array({line("Burger", ""), line("Pint", "bar")})}},
       {{"ready", "bar", false}, {"ready", "kitchen", false}},
       R"({"bar":"ready","kitchen":"ready"})",
       "ready"},
      {"a behind status of a station stays behind",
       grillAndBar(),
       {{"ready", "grill", false}, {"preparing", "grill", false}},
       R"({"grill":"ready"})",
       "received"},
      {"a take-back goes back",
       grillAndBar(),
       {{"ready", "grill", false}, {"ready", "bar", false}, {"preparing", "grill", true}},
       R"({"grill":"preparing","bar":"ready"})",
       "preparing"},
      {"a whole-order status moves every station",
       grillAndBar(),
       {{"ready", "grill", false}, {"delivered", "", false}},
       R"({"grill":"delivered","bar":"delivered"})",
       "delivered"},
      {"a cancel with a station cancels the order",
       grillAndBar(),
       {{"cancelled", "grill", false}},
       nullptr,
       "cancelled"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString id = QString::fromUtf8(c.name).left(12);
    turn({{id, c.payload, "Till 2", false}});
    for (const auto& [s, station, undo] : c.steps) status(id.toUtf8().constData(), s, station, undo);
    const Json& e = entry(id);
    if (c.stations)
      EXPECT_EQ(e.value("stationStatus", Json::object()).dump(), c.stations);
    else
      EXPECT_FALSE(e.contains("stationStatus"));
    EXPECT_EQ(statusOf(id), c.status);
  }
}

TEST_F(HubDayTest, AStatusWithoutAStationKeepsTheWholeOrderOnTheLadderAsBefore) {
  turn({{"o1", grillAndBar(), "Till 2", false}});
  status("o1", "ready");
  status("o1", "preparing");
  EXPECT_EQ(statusOf("o1"), "ready");
  EXPECT_FALSE(entry("o1").contains("stationStatus"));
  EXPECT_TRUE(lines.join('\n').contains("o1 stays ready — a screen asked for preparing, which is behind it"));
  // A take-back of the whole order goes back.
  status("o1", "preparing", "", true);
  EXPECT_EQ(statusOf("o1"), "preparing");
}

TEST_F(HubDayTest, TheDayAnswersWhatItKnowsAndLeavesTheRest) {
  turn({{"o1", grillAndBar(), "Till 2", false}});
  bool known = false;
  const auto orders = day->handle(QStringLiteral("dayOrdersGet"), Json{{"type", "dayOrdersGet"}}, "Pass", known);
  EXPECT_TRUE(known);
  ASSERT_TRUE(orders);
  EXPECT_EQ((*orders)["type"], "dayOrders");
  EXPECT_EQ((*orders)["orders"].size(), 1u);
  const auto takings = day->handle(QStringLiteral("takingsGet"), Json{{"type", "takingsGet"}}, "Pass", known);
  ASSERT_TRUE(takings);
  EXPECT_EQ((*takings)["type"], "takings");
  // A tab goes out to every screen through the day's outlet.
  day->handle(QStringLiteral("tab"), Json{{"tab", {{"clientSessionId", "t1"}, {"tableNumber", "4"}}}}, "Pass", known);
  ASSERT_FALSE(told.empty());
  EXPECT_EQ(told.back()["type"], "tabs");
  EXPECT_EQ(day->tabCount(), 1);
  EXPECT_FALSE(day->handle(QStringLiteral("launch"), Json::object(), "Pass", known));
  EXPECT_FALSE(known);
}

// A till that was away (started again, or on the hub that took over) tells the room the tables it held: one closed
// today, here or at the acting hub this one stood by for, is not seated again by that old copy; one this day never
// saw closed is seated (the hub it was told to first may have gone before any other heard of it).
TEST_F(HubDayTest, AnOldCopyOfASittingClosedTodayIsNotSeatedAgain) {
  const auto sitting = [](const char* id, const char* table, const char* status) {
    return Json{{"clientSessionId", id}, {"tableNumber", table}, {"status", status}, {"method", "cash"}};
  };
  const auto tell = [&](const Json& doc) {
    bool known = false;
    day->handle(QStringLiteral("tab"), Json{{"tab", doc}}, "Bar till", known);
  };
  const auto seats = [&](const char* id) {
    const std::vector<Json> tabs = day->roomTabs();
    return std::any_of(tabs.begin(), tabs.end(), [&](const Json& t) { return t["clientSessionId"] == id; });
  };
  // Closed here.
  tell(sitting("t-2", "2", "open"));
  tell(sitting("t-2", "2", "closed"));
  // Listed by the acting hub, then no more.
  day->followTabs(Json::array({sitting("t-5", "5", "open"), sitting("t-6", "6", "open")}));
  day->followTabs(Json::array({sitting("t-6", "6", "open")}));
  told.clear();
  struct Case {
    const char* id;
    const char* table;
    bool seated;
  };
  const Case cases[] = {{"t-2", "2", false}, {"t-5", "5", false}, {"t-3", "3", true}, {"t-6", "6", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    tell(sitting(c.id, c.table, "open"));
    EXPECT_EQ(seats(c.id), c.seated);
  }
  // Only a sitting seated again changes what the screens are told, and it is journalled.
  int tabsTold = 0;
  for (const Json& m : told) tabsTold += m["type"] == "tabs";
  EXPECT_EQ(tabsTold, 1);  // t-3, seated by a till
  open();
  EXPECT_TRUE(seats("t-3"));
  EXPECT_TRUE(seats("t-6"));
  EXPECT_FALSE(seats("t-5"));
}

// The orders the acting hub this one stood by for listed are this day's as they stood there, and a table paid here
// after the takeover pays off those of its orders too (the records may list them no more once they are done).
TEST_F(HubDayTest, TheActingHubsOrdersAreHeldAsItListedThemAndPaidHereWithTheirTable) {
  const auto order = [](const char* cid, const char* status) {
    return Json{{"clientOrderId", cid}, {"orderType", "table"}, {"tableNumber", "3"}, {"totalAmount", 18.5},
                {"status", status}, {"paymentStatus", "unpaid"}};
  };
  day->followOrders(Json::array({order("a-1", "ready"), order("a-2", "ready"), 7}));
  day->followOrders(Json::array({order("a-1", "delivered")}));
  const auto held = [&](const char* cid) {
    const Json answer = day->dayOrdersAnswer(std::nullopt);
    for (const Json& o : answer["orders"])
      if (o.value("clientOrderId", "") == cid) return o;
    return Json();
  };
  EXPECT_EQ(held("a-1").value("status", ""), "delivered");
  EXPECT_EQ(held("a-2").value("status", ""), "ready");

  bool known = false;
  const auto sitting = [](const char* status) {
    return Json{{"clientSessionId", "t-3"}, {"tableNumber", "3"}, {"status", status}, {"method", "cash"},
                {"paidAmount", 37.0}, {"rounds", Json::array({{{"clientOrderId", "a-1"}}, {{"clientOrderId", "a-2"}}})}};
  };
  day->handle(QStringLiteral("tab"), Json{{"tab", sitting("open")}}, "Front till", known);
  day->handle(QStringLiteral("tab"), Json{{"tab", sitting("closed")}}, "Front till", known);
  EXPECT_EQ(held("a-1").value("paymentStatus", ""), "paid");
  EXPECT_EQ(held("a-2").value("paymentStatus", ""), "paid");
  // A later list from a board that has not heard of the payment yet does not take it back.
  day->publishOrders({std::make_shared<Json>(order("a-2", "delivered"))});
  EXPECT_EQ(held("a-2").value("paymentStatus", ""), "paid");
  EXPECT_EQ(held("a-2").value("status", ""), "delivered");

  // A table seated at the acting hub and paid here with no close of its own: the payment names its order, and pays
  // it off once it covers it (half of it does not).
  day->followOrders(Json::array({order("a-3", "ready")}));
  const auto pay = [&](const char* id, double amount) {
    day->handle(QStringLiteral("taken"),
                Json{{"payment", {{"id", id}, {"amount", amount}, {"method", "cash"}, {"table", "3"},
                                  {"orders", Json::array({"a-3"})}}}},
                "Front till", known);
  };
  pay("sale-a3-1", 9.25);
  EXPECT_EQ(held("a-3").value("paymentStatus", ""), "unpaid");
  pay("sale-a3-2", 9.25);
  EXPECT_EQ(held("a-3").value("paymentStatus", ""), "paid");
}

// A table paid at the acting hub while this one stood by: the acting hub lists its order paid, and it stays paid
// here though the records, which hear of the payment later (after the acting hub has gone down, say), list it
// unpaid meanwhile and then no more (a paid table's order leaves their list). The day's orders, which the day
// report adds up, owe nothing for it. An order the acting hub lists unpaid is held as the records list it, and
// once they list an order paid their later word holds again.
TEST_F(HubDayTest, AnOrderTheActingHubListedPaidIsNotTakenBackByAListThatHasNotHeardOfThePayment) {
  const auto order = [](const char* cid, const char* status, const char* paid) {
    return Json{{"clientOrderId", cid}, {"orderType", "table"}, {"tableNumber", "1"}, {"totalAmount", 18.5},
                {"status", status}, {"paymentStatus", paid}};
  };
  const auto paidOf = [&](const char* cid) {
    const Json answer = day->dayOrdersAnswer(std::nullopt);
    for (const Json& o : answer["orders"])
      if (o.value("clientOrderId", "") == cid) return o.value("paymentStatus", "");
    return std::string("(not held)");
  };
  const auto records = [&](const std::vector<Json>& list) {
    std::vector<std::shared_ptr<Json>> rows;
    for (const Json& o : list) rows.push_back(std::make_shared<Json>(o));
    day->publishOrders(rows);
  };
  records({order("t-1", "ready", "unpaid"), order("t-2", "ready", "unpaid"), order("t-3", "ready", "unpaid")});
  day->followOrders(Json::array({order("t-1", "delivered", "paid"), order("t-2", "delivered", "unpaid"),
                                 order("t-3", "delivered", "paid")}));
  // The records' list read before the payment reached them.
  records({order("t-1", "delivered", "unpaid"), order("t-2", "delivered", "unpaid"),
           order("t-3", "delivered", "unpaid")});
  EXPECT_EQ(paidOf("t-1"), "paid");
  EXPECT_EQ(paidOf("t-2"), "unpaid");
  // t-1 leaves their list; t-3 is listed paid, and afterwards unpaid again (a payment of it taken back there).
  records({order("t-2", "delivered", "unpaid"), order("t-3", "delivered", "paid")});
  records({order("t-2", "delivered", "unpaid"), order("t-3", "delivered", "unpaid")});
  EXPECT_EQ(paidOf("t-1"), "paid");
  EXPECT_EQ(paidOf("t-2"), "unpaid");
  EXPECT_EQ(paidOf("t-3"), "unpaid");
}

}  // namespace

namespace {

// The acting hub's orders of the day as its list gives them: each its number and the moment it was taken there,
// `minutesAgo` before the clock's now.
Json listed(const char* cid, const char* callout, std::int64_t nowMs, int minutesAgo) {
  return Json{{"clientOrderId", cid},
              {"callout", callout},
              {"orderNumber", callout},
              {"status", "received"},
              {"createdAt", jr::ss(lan::isoUtc(nowMs - std::int64_t(minutesAgo) * 60'000))}};
}

// A standby learns the numbers the acting hub gave today from its order lists too, not only from the word of each
// order as it is taken (a standby that joins late, or whose link was down, hears only the list): the first order it
// numbers after a takeover comes after the acting hub's last, in the order the acting hub gave them, so that a day
// that went round past 999 goes on from its newest number. Orders taken there in one moment are each counted. An
// order of an earlier trading day, a standby-range or an unreadable number move nothing; the counter followed is
// kept.
TEST_F(HubDayTest, TheActingHubsListsMoveTheNumberingPastTheNumbersItGaveToday) {
  const std::int64_t now = clock.nowMs();
  struct Case {
    const char* what;
    std::vector<Json> lists;  // each list the acting hub sent, in turn
    const char* next;
  };
  const Case cases[] = {
      {"the numbers of the day", {Json::array({listed("a-1", "100", now, 9), listed("a-2", "102", now, 5),
                                               listed("a-3", "101", now, 7)})},
       "103"},
      {"a later list", {Json::array({listed("a-1", "100", now, 9)}),
                        Json::array({listed("a-1", "100", now, 9), listed("a-2", "101", now, 4)})},
       "102"},
      {"taken in one turn there", {Json::array({listed("a-1", "100", now, 5), listed("a-2", "101", now, 5)}),
                                   Json::array({listed("a-1", "100", now, 5), listed("a-2", "101", now, 5),
                                                listed("a-3", "102", now, 5)})},
       "103"},
      {"round past 999", {Json::array({listed("a-1", "998", now, 30), listed("a-2", "999", now, 20),
                                       listed("a-3", "100", now, 10)}),
                          Json::array({listed("a-1", "998", now, 30), listed("a-2", "999", now, 20),
                                       listed("a-3", "100", now, 10), listed("a-4", "101", now, 5)})},
       "102"},
      {"yesterday's, the standby range, none", {Json::array({listed("y-1", "640", now, 24 * 60),
                                                             listed("s-1", "1004", now, 5), listed("n-1", "", now, 4),
                                                             listed("x-1", "12a", now, 3)})},
       "100"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    day.reset();
    store.reset();
    ASSERT_TRUE(QDir(dir.filePath("hub")).removeRecursively());
    open();
    for (const Json& list : c.lists) day->followOrders(list);
    // Kept for a restart of the hub, which then takes over.
    open();
    const std::vector<Json> answers = turn({{"pos-1", grillAndBar(), "Till 2", false}});
    EXPECT_EQ(answers[0].value("callout", ""), c.next);
  }
}

}  // namespace

namespace {

// A hub standing by takes the orders of the screens that fall back to it (the acting hub unreachable from them, or
// itself just started again) and tells the acting hub of each: the acting hub numbers after those numbers too, so
// that the two never give one number twice. What is not a number of the plain range moves nothing.
TEST_F(HubDayTest, ANumberTheStandbysHubGaveMovesTheActingHubsNumberingPastIt) {
  const auto mirror = [&](const Json& payload) {
    bool known = false;
    day->handle(QStringLiteral("mirror"), Json{{"type", "mirror"}, {"clientOrderId", "s-1"}, {"payload", payload}},
                QStringLiteral("Bar till"), known);
    EXPECT_TRUE(known);
  };
  mirror(Json{{"callout", "1004"}});
  mirror(Json{{"callout", "x"}});
  mirror(Json{{"items", Json::array()}});
  mirror(5);
  EXPECT_EQ(turn({{"pos-1", grillAndBar(), "Till 2", false}})[0].value("callout", ""), "100");
  mirror(Json{{"callout", "130"}});
  EXPECT_EQ(turn({{"pos-2", grillAndBar(), "Till 2", false}})[0].value("callout", ""), "131");
  mirror(Json{{"callout", "120"}});  // behind: nothing moves back
  EXPECT_EQ(turn({{"pos-3", grillAndBar(), "Till 2", false}})[0].value("callout", ""), "132");
}

}  // namespace

// A screen that heard no acknowledgement from the hub that took its order sends it again to whichever hub it reaches.
// An order the records or the acting hub list, or one this till holds from the acting hub, is answered as taken under
// the number it has there, and is neither numbered nor written down here: it would be printed twice.
TEST_F(HubDayTest, AnOrderHeldElsewhereIsAnsweredAsTakenUnderItsNumberAndNotTakenAgain) {
  const std::vector<lan::ArrivedOrder> own{{"o-1", grillAndBar(), "Till 2", false}};
  ASSERT_EQ(turn(own)[0]["callout"], "100");
  day->publishOrders({std::make_shared<Json>(Json{{"clientOrderId", "r-1"}, {"callout", "117"}}),
                      std::make_shared<Json>(Json{{"clientOrderId", "r-2"}, {"orderNumber", "118"}})});
  day->followOrders(Json::array({listed("a-1", "120", clock.nowMs(), 0)}));
  day->setHeldElsewhere([](const QString& cid) -> std::optional<QString> {
    if (cid == "m-1") return QStringLiteral("125");
    if (cid == "m-2") return QString();
    if (cid == "o-1") return QStringLiteral("999");  // this hub took it: its own number holds
    return std::nullopt;
  });
  struct Case {
    const char* cid;
    Json callout;  // null: held with no number
  };
  const Case cases[] = {{"o-1", "100"}, {"r-1", "117"}, {"r-2", "118"}, {"a-1", "120"}, {"m-1", "125"},
                        {"m-2", nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cid);
    const std::optional<Json> answer = day->takenAlready(c.cid);
    ASSERT_TRUE(answer);
    EXPECT_EQ((*answer)["type"], "ack");
    EXPECT_EQ((*answer)["again"], true);
    EXPECT_EQ((*answer)["callout"], c.callout);
  }
  EXPECT_FALSE(day->takenAlready("n-1"));
  EXPECT_EQ(day->orders().size(), 1u);
  // The next order this hub takes is numbered after the acting hub's.
  EXPECT_EQ(turn({{"n-1", grillAndBar(), "Till 2", false}})[0]["callout"], "121");
}

// A list of the records read a moment before a status changed here brings the order as it stood: it does not take the
// status back (a collected order that then leaves the records' live list would stay ready on the board for the rest of
// the day), while a list that has gone further than this hub is followed.
TEST_F(HubDayTest, AListBehindAStatusThisHubAcceptedDoesNotTakeItBack) {
  const auto listed = [](const char* cid, const char* status) {
    return std::make_shared<Json>(Json{{"clientOrderId", cid}, {"orderType", "table"}, {"status", status}});
  };
  const auto shown = [&](const char* cid) {
    for (const Json& o : day->everything())
      if (o.value("clientOrderId", "") == cid) return o.value("status", "");
    return std::string();
  };
  day->publishOrders({listed("r-1", "ready"), listed("r-2", "received")});
  status("r-1", "delivered");
  status("r-2", "preparing");
  day->publishOrders({listed("r-1", "ready"), listed("r-2", "ready")});
  EXPECT_EQ(shown("r-1"), "delivered");
  EXPECT_EQ(shown("r-2"), "ready");
  day->publishOrders({listed("r-1", "cancelled")});
  EXPECT_EQ(shown("r-1"), "cancelled");
}

// An order this hub took while standing by, moved on at the acting hub by the screens there: the acting hub's list
// moves it here too, as this hub's lists show its own entry in the order's place, and a restart keeps it.
TEST_F(HubDayTest, AnOrderThisHubTookMovesOnAsTheActingHubListsIt) {
  ASSERT_EQ(turn({{"o-1", grillAndBar(), "Handset", false}})[0]["callout"], "100");
  const auto shown = [&] {
    for (const Json& o : day->everything())
      if (o.value("clientOrderId", "") == "o-1") return o.value("status", "");
    return std::string();
  };
  const auto actingLists = [&](const char* status) {
    day->followOrders(Json::array({Json{{"clientOrderId", "o-1"}, {"callout", "100"}, {"status", status}}}));
  };
  actingLists("ready");
  EXPECT_EQ(shown(), "ready");
  actingLists("delivered");
  actingLists("preparing");  // an older list
  EXPECT_EQ(shown(), "delivered");
  open();
  EXPECT_EQ(shown(), "delivered");
}

