// Orders and the floor: the rules of taking orders in, the active list, paying, sittings and their bills.

#include "core/platform/dev_log.h"
#include "solin_local/shop_fixture.h"

#include <QDir>
#include <SQLiteCpp/Database.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <mutex>

using namespace tavrin;
using namespace tavrin::test;

namespace {

class Orders : public ShopTest {
 protected:
  void SetUp() override { install(); }
  Json order(const QString& id) { return *db().get("orders", id); }
  void later(int minutes) { clock.advance(std::int64_t(minutes) * 60 * 1000); }
  QStringList activeIds() {
    QStringList ids;
    for (const Json& o : get("/api/device/orders")) ids << QString::fromStdString(o["_id"].get<std::string>());
    ids.sort();
    return ids;
  }
  Json open(const QString& table, const QString& clientId) {
    return post("/api/device/tables", Json{{"tableNumber", table.toStdString()}, {"clientSessionId", clientId.toStdString()}});
  }
};

TEST_F(Orders, ATakenOrderIsTakenOnceAndUsesOneNumber) {
  EXPECT_EQ(call("POST", "/api/device/orders", orderPayload("pos-1")).status, 201);
  EXPECT_EQ(call("POST", "/api/device/orders", orderPayload("pos-1")).status, 200);
  EXPECT_EQ(db().meta("orderSeq"), "1");
  // A client id that is another order's number is that order.
  const Answer same = call("POST", "/api/device/orders", orderPayload("JOES-1"));
  EXPECT_EQ(same.status, 200);
  EXPECT_EQ(same.json()["_id"], "pos-1");
  // A callout from the till is its number; without a client id the order gets one of its own.
  Json called = orderPayload("");
  called.erase("clientOrderId");
  called["callout"] = "117";
  const Json made = post("/api/device/orders", called);
  EXPECT_EQ(made["orderNumber"], "117");
  EXPECT_TRUE(QString::fromStdString(made["_id"].get<std::string>()).startsWith("pos-" + QString::number(clock.nowMs()) + "-"));
  EXPECT_EQ(db().meta("orderSeq"), "1");
}

TEST_F(Orders, TotalsAreKeptOrWorkedOut) {
  Json posted = orderPayload("pos-1", 5, 2);
  posted["totalAmount"] = 7.125;
  EXPECT_EQ(post("/api/device/orders", posted)["order"]["totalAmount"], 7.13);
  Json worked = orderPayload("pos-2", 5, 2);
  worked["serviceCharge"] = "1.5";
  worked["discountAmount"] = 2;
  worked["totalAmount"] = "30";
  EXPECT_EQ(post("/api/device/orders", worked)["order"]["totalAmount"], 9.5);
  // A number too large for a double is no number at all.
  Json huge = orderPayload("pos-3", 5);
  huge["items"][0]["unitPrice"] = "1e999";
  huge["items"][0]["quantity"] = 1e300;
  const Json o = post("/api/device/orders", huge)["order"];
  EXPECT_EQ(o["items"][0]["unitPrice"], 0.0);
  EXPECT_EQ(o["items"][0]["quantity"], std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(o["totalAmount"], 0.0);
}

TEST_F(Orders, AFailedOrderLeavesNoTrace) {
  open("4", "tab-4");
  const Json sessionBefore = *db().get("tablesessions", QString::fromStdString(db().all("tablesessions")[0]["_id"].get<std::string>()));
  {
    SQLite::Database raw(QDir(db().folder()).filePath("shop.db").toStdString(), SQLite::OPEN_READWRITE);
    raw.exec("CREATE TRIGGER refuse BEFORE INSERT ON docs WHEN NEW.coll = 'orders' BEGIN SELECT RAISE(ABORT, 'disk'); END");
  }
  const Answer a = call("POST", "/api/device/orders", orderPayload("pos-9", 3, 1, "4"));
  EXPECT_EQ(a.status, 500);
  EXPECT_EQ(a.json()["message"], "The till could not do that: disk");
  EXPECT_TRUE(logged("the till's own records could not answer"));
  EXPECT_FALSE(db().get("orders", "pos-9"));
  EXPECT_FALSE(db().meta("orderSeq"));
  EXPECT_EQ(*db().get("tablesessions", QString::fromStdString(sessionBefore["_id"].get<std::string>())), sessionBefore);
}

TEST_F(Orders, NumbersWithoutLettersInTheSubdomain) {
  db().setMeta("subdomain", "!!-?");
  EXPECT_EQ(post("/api/device/orders", orderPayload("a"))["orderNumber"], "QUEN-1");
  EXPECT_EQ(post("/api/device/orders", orderPayload("b"))["orderNumber"], "QUEN-2");
}

TEST_F(Orders, AnOrderSequenceOutOfRangeStartsAgainAtOne) {
  db().setMeta("orderSeq", "9223372036854775807");
  EXPECT_EQ(post("/api/device/orders", orderPayload("a"))["orderNumber"], "JOES-1");
  EXPECT_EQ(db().meta("orderSeq"), "1");
}

// Every route that stores an amount refuses one too large to round to pence (its pence are not finite) with a
// 400, and keeps nothing of the request.
TEST_F(Orders, AnAmountTooLargeForPenceIsRefusedAndNothingIsStored) {
  open("7", "tab-7");
  post("/api/device/orders", orderPayload("at-7", 4, 1, "7"));
  post("/api/device/orders", orderPayload("unpaid"));
  auto order = [](const char* id, const char* field, const Json& value) {
    Json o = orderPayload(id, 5, 1);
    o[field] = value;
    return o;
  };
  auto line = [](const char* id, const char* field, const Json& value) {
    Json o = orderPayload(id, 5, 1);
    o["items"][0][field] = value;
    return o;
  };
  Json paidWhole = order("paid-whole", "totalAmount", 1e307);
  paidWhole["alreadyPaid"] = true;
  paidWhole["paidWith"] = Json::parse(R"([{"method": "cash", "amount": 1e307}])");
  // Each part can be kept, their sum cannot.
  Json paidParts = order("paid-parts", "totalAmount", 10);
  paidParts["alreadyPaid"] = true;
  paidParts["paidWith"] = Json::parse(R"([{"method": "cash", "amount": 1e306}, {"method": "card", "amount": 1e306}])");
  Json paidTip = order("paid-tip", "totalAmount", 5);
  paidTip["alreadyPaid"] = true;
  paidTip["tipAmount"] = 1e308;
  struct Case {
    const char* name;
    const char* method;
    QString path;
    Json body;
  };
  const std::vector<Case> cases = {
      {"a taking", "POST", "/api/device/takings", Json{{"id", "t"}, {"amount", 1e307}}},
      {"a taking as text", "POST", "/api/device/takings", Json{{"id", "t"}, {"amount", "1e307"}}},
      {"a part payment", "POST", "/api/device/tables/tab-7/partial-payment", Json{{"amount", 1e308}, {"method", "cash"}}},
      {"a part payment's tip", "POST", "/api/device/tables/tab-7/partial-payment", Json{{"amount", 1}, {"tip", 1e308}}},
      {"an order's posted total", "POST", "/api/device/orders", order("big-total", "totalAmount", 1e308)},
      {"an order's service charge", "POST", "/api/device/orders", order("big-service", "serviceCharge", 1e308)},
      {"an order's discount", "POST", "/api/device/orders", order("big-discount", "discountAmount", -1e308)},
      {"a line's unit price", "POST", "/api/device/orders", line("big-unit", "unitPrice", 1e308)},
      {"a line's price", "POST", "/api/device/orders", order("big-price", "items", Json::parse(R"([{"name": "x", "price": 1e307}])"))},
      {"a line's quantity times its price", "POST", "/api/device/orders",
       order("big-times", "items", Json::parse(R"([{"name": "x", "unitPrice": 1e306, "quantity": 1000}])"))},
      {"an option's price", "POST", "/api/device/orders",
       line("big-option", "selectedOptions", Json::array({Json{{"value", "x"}, {"price", 1e307}}}))},
      {"a sale paid whole at the till", "POST", "/api/device/orders", paidWhole},
      {"a sale paid in parts at the till", "POST", "/api/device/orders", paidParts},
      {"a sale's tip", "POST", "/api/device/orders", paidTip},
      {"a payment's service charge", "PATCH", "/api/device/orders/unpaid/payment", Json{{"serviceCharge", 1e308}}},
      {"a payment's discount", "PATCH", "/api/device/orders/unpaid/payment", Json{{"discount", 1e308}}},
      {"a closing service charge", "POST", "/api/device/tables/tab-7/close", Json{{"method", "cash"}, {"service", 1e308}}},
      {"a closing tip", "POST", "/api/device/tables/tab-7/close", Json{{"method", "cash"}, {"tip", 1e308}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Json before = snapshot();
    const Answer a = call(c.method, c.path, c.body);
    EXPECT_EQ(a.status, 400);
    EXPECT_EQ(a.json()["message"], "That amount is too large.");
    EXPECT_EQ(snapshot(), before);
  }
  // The shop goes on as before: the unpaid order is still owed, the sitting still open.
  EXPECT_EQ(this->order("unpaid")["paymentStatus"], "unpaid");
  EXPECT_EQ(post("/api/device/tables/tab-7/partial-payment", Json{{"amount", 4}})["status"], "closed");
}

TEST_F(Orders, TheAllViewIsLimited) {
  db().tx([&] {
    for (int i = 0; i < 301; ++i) db().put("orders", Json{{"_id", "o" + std::to_string(i)}, {"createdAt", "x"}});
  });
  for (auto [limit, count] : std::vector<std::pair<const char*, std::size_t>>{{"0", 1}, {"1000", 300}, {"abc", 100}, {"2.5", 100}})
    EXPECT_EQ(get(QString("/api/device/orders?view=all&limit=") + limit).size(), count) << limit;
  EXPECT_EQ(get("/api/device/orders?view=all").size(), 100u);
}

TEST_F(Orders, TheActiveListFollowsEachStatusRule) {
  open("2", "tab-2");
  post("/api/device/orders", orderPayload("table", 5, 1, "2"));
  post("/api/device/orders", orderPayload("takeaway"));
  post("/api/device/orders", orderPayload("cancelled"));
  post("/api/device/orders", orderPayload("preparing"));
  call("PATCH", "/api/device/orders/table/status", Json{{"status", "delivered"}});
  call("PATCH", "/api/device/orders/takeaway/status", Json{{"status", "delivered"}});
  call("PATCH", "/api/device/orders/cancelled/status", Json{{"status", "cancelled"}});
  call("PATCH", "/api/device/orders/preparing/status", Json{{"status", "preparing"}});
  EXPECT_EQ(activeIds(), (QStringList{"cancelled", "preparing", "table", "takeaway"}));
  later(16);  // a cancelled order leaves after 15 minutes
  EXPECT_EQ(activeIds(), (QStringList{"preparing", "table", "takeaway"}));
  later(16 * 60);  // the next trading day, 16 hours on: an open order of yesterday has been quiet too long
  EXPECT_EQ(activeIds(), (QStringList{"table", "takeaway"}));
  later(3 * 60);  // a delivered takeaway goes after 18 hours; a delivered table order stays until it is paid
  EXPECT_EQ(activeIds(), (QStringList{"table"}));
  later(5 * 24 * 60);
  EXPECT_EQ(activeIds(), (QStringList{"table"}));
  call("PATCH", "/api/device/orders/table/payment", Json{{"paymentMethod", "cash"}});
  EXPECT_EQ(activeIds(), QStringList{});
}

// Two screens send the same step and their changes arrive in either order: a status behind where the order (or the
// station) stands is answered with the order as it stands and leaves no step in its history, unless it is a
// take-back someone made on purpose; the same status again, a step on and a cancel are taken as before.
struct StatusRun {
  const char* name;
  std::vector<Json> changes;
  const char* status;         // where the order ends
  const char* kitchen;        // the kitchen's own entry at the end ("" when it has none)
  std::size_t history;        // steps the changes wrote
};
class StatusLadder : public Orders, public ::testing::WithParamInterface<StatusRun> {};

TEST_P(StatusLadder, AStatusBehindTheOrderIsNotTakenUnlessItIsATakeBack) {
  const StatusRun& c = GetParam();
  post("/api/device/orders", orderPayload("o1"));
  Json last;
  for (const Json& change : c.changes) {
    const Answer a = call("PATCH", "/api/device/orders/o1/status", change);
    ASSERT_EQ(a.status, 200) << change.dump();
    last = a.json();
  }
  const Json stored = order("o1");
  EXPECT_EQ(stored["status"], c.status);
  EXPECT_EQ(last["status"], c.status);  // the answer is the order as it stands
  EXPECT_EQ(stored.value("stationStatus", Json::object()).value("kitchen", std::string()), c.kitchen);
  // The order came in with its own "received" step.
  EXPECT_EQ(stored.value("statusHistory", Json::array()).size(), c.history + 1);
}

INSTANTIATE_TEST_SUITE_P(
    Orders, StatusLadder,
    ::testing::Values(
        StatusRun{"LatePreparingAfterReady", {Json{{"status", "ready"}}, Json{{"status", "preparing"}}}, "ready", "", 1},
        StatusRun{"LateAcceptedAtTheStation",
                  {Json{{"status", "ready"}, {"station", "kitchen"}}, Json{{"status", "accepted"}, {"station", "kitchen"}}},
                  "ready", "ready", 1},
        StatusRun{"LatePreparingForTheWholeOrderAfterTheStationsReady",
                  {Json{{"status", "ready"}, {"station", "kitchen"}}, Json{{"status", "preparing"}}}, "ready", "ready", 1},
        StatusRun{"TakeBack", {Json{{"status", "ready"}}, Json{{"status", "preparing"}, {"undo", true}}}, "preparing", "", 2},
        StatusRun{"TakeBackAtTheStation",
                  {Json{{"status", "ready"}, {"station", "kitchen"}},
                   Json{{"status", "preparing"}, {"station", "kitchen"}, {"undo", true}}},
                  "preparing", "preparing", 2},
        StatusRun{"StepsOn", {Json{{"status", "accepted"}}, Json{{"status", "preparing"}}, Json{{"status", "ready"}}}, "ready", "", 3},
        StatusRun{"TheSameAgain", {Json{{"status", "ready"}}, Json{{"status", "ready"}}}, "ready", "", 2},
        StatusRun{"CancelledAfterReady", {Json{{"status", "ready"}}, Json{{"status", "cancelled"}}}, "cancelled", "", 2}),
    [](const auto& info) { return std::string(info.param.name); });

// A read with a cursor names every order on the list, in the list's order, and sends only those written since the
// cursor: new orders, and edits and status changes of old ones. A cursor the shop cannot answer from gives the whole
// list; a read without one gets the plain list.
TEST_F(Orders, TheActiveListIsReadFromACursor) {
  auto idsOf = [](const Json& list) {
    QStringList ids;
    for (const Json& o : list) ids << QString::fromStdString(o["_id"].get<std::string>());
    return ids;
  };
  auto since = [&](const QString& cursor) { return get("/api/device/orders?view=active&since=" + cursor); };
  open("2", "tab-2");
  post("/api/device/orders", orderPayload("a", 5, 1, "2"));
  later(1);
  post("/api/device/orders", orderPayload("b"));
  later(1);
  post("/api/device/orders", orderPayload("c"));
  later(1);  // written at the cursor's moment, an order would come again with the next read
  const Json plain = get("/api/device/orders?view=active");
  ASSERT_TRUE(plain.is_array());
  EXPECT_EQ(idsOf(plain), (QStringList{"c", "b", "a"}));

  const Json whole = since("0");
  EXPECT_EQ(whole["full"], true);
  EXPECT_EQ(whole["version"], clock.nowMs());
  EXPECT_EQ(idsOf(whole["orders"]), idsOf(plain));
  later(1);
  const Json quiet = since(QString::number(whole["version"].get<qint64>()));
  EXPECT_EQ(quiet["full"], false);
  EXPECT_EQ(quiet["ids"], Json::array({"c", "b", "a"}));
  EXPECT_EQ(quiet["orders"], Json::array());

  later(1);
  call("PATCH", "/api/device/orders/a/status", Json{{"status", "preparing"}});
  call("PATCH", "/api/device/orders/b/status", Json{{"status", "cancelled"}});
  post("/api/device/orders", orderPayload("d"));
  later(1);
  const Json changed = since(QString::number(quiet["version"].get<qint64>()));
  EXPECT_EQ(changed["ids"], Json::array({"d", "c", "b", "a"}));
  EXPECT_EQ(idsOf(changed["orders"]), (QStringList{"d", "b", "a"}));
  EXPECT_EQ(changed["orders"][2]["status"], "preparing");
  EXPECT_EQ(changed["orders"][1]["status"], "cancelled");

  // An order that leaves the list without being written (a cancelled one after 15 minutes) leaves its ids.
  later(16);
  const Json left = since(QString::number(changed["version"].get<qint64>()));
  EXPECT_EQ(left["ids"], Json::array({"d", "c", "a"}));
  EXPECT_EQ(left["orders"], Json::array());

  // A cursor that is no number, none, from the future (the clock went back) or older than the list's window.
  const qint64 now = clock.nowMs();
  for (const QString& cursor : {QString("abc"), QString(), QString("-5"), QString::number(now + 1000),
                                QString::number(now - 27LL * 3600 * 1000)}) {
    const Json full = since(cursor);
    EXPECT_EQ(full["full"], true) << cursor.toStdString();
    EXPECT_EQ(idsOf(full["orders"]), (QStringList{"d", "c", "a"})) << cursor.toStdString();
  }
}

// Many orders written at one moment, some of them at a table whose sitting is open (read by both of the list's
// lookups): each is listed once, in the order they were written, whole or from a cursor.
TEST_F(Orders, OrdersOfOneMomentAreListedOnceAsTheyWereWritten) {
  open("2", "tab-2");
  QStringList written;
  for (int i = 0; i < 150; ++i) {
    const QString id = QStringLiteral("o%1").arg(i);
    post("/api/device/orders", orderPayload(id, 5, 1, i % 3 == 0 ? QStringLiteral("2") : QString()));
    written << id;
  }
  later(1);
  QStringList listed;
  for (const Json& o : get("/api/device/orders?view=active")) listed << QString::fromStdString(o["_id"].get<std::string>());
  EXPECT_EQ(listed, written);
  const Json whole = get("/api/device/orders?view=active&since=0");
  QStringList wholeIds;
  for (const Json& o : whole["orders"]) wholeIds << QString::fromStdString(o["_id"].get<std::string>());
  EXPECT_EQ(wholeIds, written);
  later(1);
  const Json quiet = get("/api/device/orders?view=active&since=" + QString::number(whole["version"].get<qint64>()));
  QStringList quietIds;
  for (const Json& id : quiet["ids"]) quietIds << QString::fromStdString(id.get<std::string>());
  EXPECT_EQ(quietIds, written);
  EXPECT_EQ(quiet["orders"], Json::array());

  // Orders edited later (in another order than they were taken) keep their place among those of their moment.
  later(1);
  for (const char* id : {"o50", "o3", "o148", "o7"})
    call("PATCH", QStringLiteral("/api/device/orders/%1/status").arg(id), Json{{"status", "preparing"}});
  later(1);
  listed.clear();
  for (const Json& o : get("/api/device/orders?view=active")) listed << QString::fromStdString(o["_id"].get<std::string>());
  EXPECT_EQ(listed, written);
  const Json edited = get("/api/device/orders?view=active&since=" + QString::number(quiet["version"].get<qint64>()));
  QStringList editedIds, sent;
  for (const Json& id : edited["ids"]) editedIds << QString::fromStdString(id.get<std::string>());
  for (const Json& o : edited["orders"]) sent << QString::fromStdString(o["_id"].get<std::string>());
  EXPECT_EQ(editedIds, written);
  EXPECT_EQ(sent, (QStringList{"o3", "o7", "o50", "o148"}));
}

// Every statement SQLite runs on the shop's store while a test watches, with the sorts it made: recorded through
// each connection opened after `watch`.
class StatementLog {
 public:
  struct Run {
    std::string sql;
    int sorts = 0;
  };
  static void watch() { sqlite3_auto_extension(reinterpret_cast<void (*)()>(&attach)); }
  static void stop() {
    sqlite3_cancel_auto_extension(reinterpret_cast<void (*)()>(&attach));
    take();
  }
  static std::vector<Run> take() {
    std::lock_guard lock(mutex());
    return std::exchange(runs(), {});
  }

 private:
  static std::mutex& mutex() {
    static std::mutex m;
    return m;
  }
  static std::vector<Run>& runs() {
    static std::vector<Run> r;
    return r;
  }
  static int attach(sqlite3* db, const char**, const sqlite3_api_routines*) {
    sqlite3_trace_v2(db, SQLITE_TRACE_PROFILE, &ran, nullptr);
    return SQLITE_OK;
  }
  static int ran(unsigned, void*, void* statement, void*) {
    auto* st = static_cast<sqlite3_stmt*>(statement);
    const int sorts = sqlite3_stmt_status(st, SQLITE_STMTSTATUS_SORT, 1);
    std::lock_guard lock(mutex());
    runs().push_back(Run{sqlite3_sql(st) ? sqlite3_sql(st) : "", sorts});
    return 0;
  }
};

class ListReads : public Orders {
 protected:
  void SetUp() override {
    StatementLog::watch();
    Orders::SetUp();
  }
  void TearDown() override { StatementLog::stop(); }
};

// The active list is polled all day: none of its reads has SQLite gather the listed rows for a sort (each comes
// straight off an index), whole or from a cursor, with open sittings and orders edited since they were taken.
TEST_F(ListReads, TheActiveListIsReadWithoutASort) {
  open("2", "tab-2");
  for (int i = 0; i < 6; ++i) {
    post("/api/device/orders", orderPayload(QStringLiteral("o%1").arg(i), 5, 1, i % 2 ? QStringLiteral("2") : QString()));
    later(1);
  }
  call("PATCH", "/api/device/orders/o1/status", Json{{"status", "preparing"}});
  later(1);
  const qint64 cursor = get("/api/device/orders?view=active&since=0")["version"].get<qint64>();
  later(1);
  call("PATCH", "/api/device/orders/o4/status", Json{{"status", "preparing"}});
  later(1);
  SQLite::Database raw(QDir(db().folder()).filePath("shop.db").toStdString());
  const struct {
    const char* name;
    QString path;
  } reads[] = {
      {"the plain list", QStringLiteral("/api/device/orders?view=active")},
      {"a whole list", QStringLiteral("/api/device/orders?view=active&since=0")},
      {"from a cursor", QStringLiteral("/api/device/orders?view=active&since=%1").arg(cursor)},
  };
  for (const auto& read : reads) {
    StatementLog::take();
    ASSERT_EQ(call("GET", read.path).status, 200) << read.name;
    const auto runs = StatementLog::take();
    bool readOrders = false;
    for (const auto& run : runs) {
      readOrders = readOrders || run.sql.find("FROM docs") != std::string::npos;
      EXPECT_EQ(run.sorts, 0) << read.name << ": " << run.sql;
      SQLite::Statement plan(raw, "EXPLAIN QUERY PLAN " + run.sql);
      while (plan.executeStep())
        EXPECT_EQ(plan.getColumn(3).getString().find("TEMP B-TREE"), std::string::npos) << read.name << ": " << run.sql;
    }
    EXPECT_TRUE(readOrders) << read.name;
  }
}

TEST_F(Orders, PayingAndTheServiceType) {
  const Json item = post("/api/admin/menu/items", Json{{"name", "Pie"}, {"price", 5}, {"takeawayPrice", 4}});
  Json payload = orderPayload("pos-1", 5, 2, "3");
  payload["items"][0]["foodItemId"] = item["_id"];
  post("/api/device/orders", payload);
  Json o = call("PATCH", "/api/device/orders/pos-1/service-type", Json{{"orderType", "collection"}}).json();
  EXPECT_EQ(o["items"][0]["unitPrice"], 4.0);
  EXPECT_EQ(o["items"][0]["eatIn"], false);
  EXPECT_EQ(o["tableNumber"], "3");  // not named, not changed
  EXPECT_EQ(o["totalAmount"], 8.0);
  // Already covered: marked paid without another row.
  auto doc = order("pos-1");
  doc["payments"] = Json::array({Json{{"_id", "p"}, {"method", "cash"}, {"amount", 8}, {"isSuccess", true}}});
  db().put("orders", doc);
  o = call("PATCH", "/api/device/orders/pos-1/payment", Json::object()).json();
  EXPECT_EQ(o["paymentStatus"], "paid");
  EXPECT_EQ(o["payments"].size(), 1u);
  // A paid order is re-priced but keeps its total.
  o = call("PATCH", "/api/device/orders/pos-1/service-type", Json{{"orderType", "table"}, {"tableNumber", nullptr}}).json();
  EXPECT_EQ(o["items"][0]["subtotal"], 10.0);
  EXPECT_EQ(o["totalAmount"], 8.0);
  EXPECT_TRUE(o["tableNumber"].is_null());
}

TEST_F(Orders, TablesInPlanOrderAndNumbersFreedBySwitchingOff) {
  db().tx([&] {
    for (const Json& d : db().all("tabledefs")) db().remove("tabledefs", QString::fromStdString(d["_id"].get<std::string>()));
  });
  for (const char* number : {"B", "10", "2", "A", "1"}) post("/api/staff/table-defs", Json{{"number", number}, {"sortOrder", 5}});
  QStringList plan;
  for (const Json& d : get("/api/staff/table-defs")) plan << QString::fromStdString(d["number"].get<std::string>());
  EXPECT_EQ(plan, (QStringList{"1", "2", "10", "A", "B"}));

  const QString five = QString::fromStdString(post("/api/staff/table-defs", Json{{"number", "5"}})["_id"].get<std::string>());
  EXPECT_EQ(call("POST", "/api/staff/table-defs", Json{{"number", "5"}}).status, 409);
  call("PATCH", "/api/staff/table-defs/" + five, Json{{"isActive", false}});
  const QString again = QString::fromStdString(post("/api/staff/table-defs", Json{{"number", "5"}})["_id"].get<std::string>());
  int fives = 0;
  for (const Json& d : get("/api/device/table-defs")) fives += d["number"] == "5";
  EXPECT_EQ(fives, 1);
  EXPECT_EQ(get("/api/staff/table-defs").size(), 7u);
  // A table with an open bill stays.
  open("5", "tab-5");
  EXPECT_EQ(call("DELETE", "/api/staff/table-defs/" + again).json()["message"], "Table 5 has an open bill. Close it first.");
  EXPECT_EQ(call("DELETE", "/api/staff/table-defs/nope").status, 404);
}

TEST_F(Orders, ResendingAnOpenAnswersTheSittingEvenAfterItClosed) {
  const Json first = open("9", "tab-9");
  call("POST", "/api/device/tables/tab-9/close", Json{{"method", "cash"}});
  const Answer again = call("POST", "/api/device/tables", Json{{"tableNumber", "9"}, {"clientSessionId", "tab-9"}});
  EXPECT_EQ(again.status, 200);
  EXPECT_EQ(again.json()["_id"], first["_id"]);
  EXPECT_EQ(again.json()["status"], "closed");
  // A new sitting at the table is a new session.
  EXPECT_NE(open("9", "tab-9b")["_id"], first["_id"]);
}

TEST_F(Orders, PartPaymentsSpreadOverTheOrders) {
  open("1", "a");
  post("/api/device/orders", orderPayload("a1", 12.5, 1, "1"));
  post("/api/device/orders", orderPayload("a2", 20, 1, "1"));
  Json s = post("/api/device/tables/a/partial-payment", Json{{"amount", 50}, {"method", "cash"}});
  EXPECT_EQ(s["status"], "closed");
  EXPECT_EQ(s["payment"]["method"], "split");
  EXPECT_EQ(order("a2")["payments"][0]["amount"], 37.5);  // the excess is on the last order
  EXPECT_EQ(order("a2")["paymentStatus"], "paid");
  EXPECT_EQ(call("POST", "/api/device/tables/a/partial-payment", Json{{"amount", 1}}).status, 409);

  // Every order paid already: the newest live order takes it, and the sitting closes.
  open("2", "b");
  post("/api/device/orders", orderPayload("b1", 3, 1, "2"));
  call("PATCH", "/api/device/orders/b1/payment", Json::object());
  s = post("/api/device/tables/b/partial-payment", Json{{"amount", 2}});
  EXPECT_EQ(order("b1")["payments"].size(), 2u);
  EXPECT_EQ(s["status"], "closed");

  // No orders: recorded on the sitting alone, which stays open.
  open("3", "c");
  s = post("/api/device/tables/c/partial-payment", Json{{"amount", 2}, {"method", "CARD"}});
  EXPECT_EQ(s["status"], "open");
  EXPECT_EQ(s["paidAmount"], 2.0);
  EXPECT_EQ(s["payments"][0]["method"], "card");
}

TEST_F(Orders, ClosingMethodsAndForcedCloses) {
  struct Case {
    const char* method;
    bool force;
    const char* rowMethod;  // nullptr: the orders are left as they were
  } cases[] = {{"split", false, "cash"},      {"Card (Dojo)", false, "card"}, {"voucher", false, "cash"},
               {"none", false, nullptr},      {"manual_drop", false, nullptr}, {"admin_clear", false, nullptr},
               {"merged", false, nullptr},    {"cash", true, nullptr}};
  int i = 0;
  for (const Case& c : cases) {
    const QString tab = QString("t%1").arg(i), id = QString("o%1").arg(i);
    open(QString::number(100 + i++), tab);
    post("/api/device/orders", orderPayload(id, 6, 1, QString::number(99 + i)));
    const Json s = post("/api/device/tables/" + tab + "/close",
                        Json{{"method", c.method}, {"force", c.force}, {"reason", " "}});
    EXPECT_EQ(s["status"], "closed") << c.method;
    const Json o = order(id);
    if (c.rowMethod) {
      EXPECT_EQ(o["payments"][0]["method"], c.rowMethod) << c.method;
      EXPECT_EQ(o["paymentStatus"], "paid") << c.method;
    } else {
      EXPECT_EQ(o["payments"].size(), 0u) << c.method;
    }
    if (c.force) {
      EXPECT_EQ(s["forcedBy"], "unknown");
      EXPECT_EQ(s["forcedReason"], "No reason given");
    }
  }
}

TEST_F(Orders, AClosingChargeMovesTheTotalOnlyByWhatIsRecorded) {
  open("1", "a");
  post("/api/device/orders", orderPayload("a1", 10, 1, "1"));
  post("/api/device/tables/a/close", Json{{"method", "cash"}, {"service", -5}, {"discount", -3}});
  const Json o = order("a1");
  EXPECT_EQ(o["totalAmount"], 10.0);
  EXPECT_FALSE(o.contains("serviceCharge"));
  EXPECT_EQ(o["payments"][0]["amount"], 10.0);
  open("2", "b");
  post("/api/device/orders", orderPayload("b1", 10, 1, "2"));
  post("/api/device/tables/b/close", Json{{"method", "cash"}, {"service", 2.5}, {"discount", 1}});
  EXPECT_EQ(order("b1")["totalAmount"], 11.5);
  EXPECT_EQ(order("b1")["serviceCharge"], 2.5);
}

// A sale paid at the till keeps its payments as they were taken: each tender apart with its tip, the discount and
// service charge on the order; so the day report adds up what the drawer and the card machine hold.
TEST_F(Orders, ASalePaidAtTheTillKeepsItsPaymentsAsTheyWereTaken) {
  Json paid = orderPayload("pos-9", 30, 2);
  paid["discountAmount"] = 6;
  paid["serviceCharge"] = 0;
  paid["totalAmount"] = 54;
  paid["alreadyPaid"] = true;
  paid["paymentMethod"] = "card";
  paid["tipAmount"] = 1;
  paid["paidWith"] = Json::parse(R"([{"method": "cash", "amount": 20}, {"method": "card", "amount": 34, "tip": 1}])");
  const Json o = post("/api/device/orders", paid)["order"];
  EXPECT_EQ(o["paymentStatus"], "paid");
  EXPECT_EQ(o["totalAmount"], 54.0);
  EXPECT_EQ(o["discountAmount"], 6.0);
  ASSERT_EQ(o["payments"].size(), 2u);
  EXPECT_EQ(o["payments"][0]["method"], "cash");
  EXPECT_EQ(o["payments"][0]["amount"], 20.0);
  EXPECT_EQ(o["payments"][0]["tip"], 0.0);
  EXPECT_EQ(o["payments"][1]["method"], "card");
  EXPECT_EQ(o["payments"][1]["amount"], 34.0);
  EXPECT_EQ(o["payments"][1]["tip"], 1.0);

  // Parts that do not make up the total, or are not amounts: one payment of the whole total with the tip.
  for (const char* parts : {R"([{"method": "cash", "amount": 10}])", R"([{"method": "cash", "amount": "54"}])",
                            R"([{"amount": 54}])", R"([{"method": "cash", "amount": 54, "tip": -1}])"}) {
    Json odd = paid;
    odd["clientOrderId"] = jr::ss(QStringLiteral("pos-odd-") + QString::number(qHash(QString::fromUtf8(parts))));
    odd["paidWith"] = Json::parse(parts);
    const Json one = post("/api/device/orders", odd)["order"];
    ASSERT_EQ(one["payments"].size(), 1u) << parts;
    EXPECT_EQ(one["payments"][0]["method"], "card") << parts;
    EXPECT_EQ(one["payments"][0]["amount"], 54.0) << parts;
    EXPECT_EQ(one["payments"][0]["tip"], 1.0) << parts;
  }
}

// A sitting its part payments paid for closes itself; the till's close that follows still brings the bill's
// service charge, discount and tip, once.
TEST_F(Orders, TheCloseAfterPartPaymentsPaidASittingStillBringsTheBillsTerms) {
  open("1", "a");
  post("/api/device/orders", orderPayload("a1", 10, 1, "1"));
  post("/api/device/tables/a/partial-payment", Json{{"amount", 5.5}, {"method", "cash"}});
  Json s = post("/api/device/tables/a/partial-payment", Json{{"amount", 5.5}, {"method", "card"}});
  ASSERT_EQ(s["status"], "closed") << "the shares covered the order";
  post("/api/device/tables/a/close", Json{{"method", "card"}, {"service", 1}, {"tip", 0.5}});
  Json o = order("a1");
  EXPECT_EQ(o["serviceCharge"], 1.0);
  EXPECT_EQ(o["totalAmount"], 11.0);
  ASSERT_EQ(o["payments"].size(), 2u) << "nothing was left to pay";
  EXPECT_EQ(o["payments"][1]["tip"], 0.5) << "the tip on the last payment";
  EXPECT_EQ(o["paymentStatus"], "paid");
  // A second close changes nothing.
  post("/api/device/tables/a/close", Json{{"method", "card"}, {"service", 1}, {"tip", 0.5}});
  o = order("a1");
  EXPECT_EQ(o["serviceCharge"], 1.0);
  EXPECT_EQ(o["payments"][1]["tip"], 0.5);

  // A close with money still owed pays it with its tip on that payment.
  open("2", "b");
  post("/api/device/orders", orderPayload("b1", 10, 1, "2"));
  post("/api/device/tables/b/close", Json{{"method", "card"}, {"discount", 2}, {"tip", 1}});
  o = order("b1");
  EXPECT_EQ(o["totalAmount"], 8.0);
  ASSERT_EQ(o["payments"].size(), 1u);
  EXPECT_EQ(o["payments"][0]["amount"], 8.0);
  EXPECT_EQ(o["payments"][0]["tip"], 1.0);
}

TEST_F(Orders, VoidsAndLinesTakenOff) {
  post("/api/device/orders", orderPayload("v1", 10));
  call("PATCH", "/api/device/orders/v1/payment", Json::object());
  Json o = order("v1");
  const QString first = QString::fromStdString(o["payments"][0]["_id"].get<std::string>());
  o = call("POST", "/api/device/orders/v1/payments/" + first + "/void", Json{{"reason", "x"}}).json();
  EXPECT_EQ(o["paymentStatus"], "unpaid");
  EXPECT_FALSE(o.contains("paidAt"));
  // Paid twice over: voiding one of the two leaves it paid.
  call("PATCH", "/api/device/orders/v1/payment", Json::object());
  auto doc = order("v1");
  doc["payments"].push_back(Json{{"_id", "extra"}, {"method", "cash"}, {"amount", 10}, {"isSuccess", true}});
  db().put("orders", doc);
  EXPECT_EQ(call("POST", "/api/device/orders/v1/payments/extra/void", Json::object()).json()["paymentStatus"], "paid");

  post("/api/device/orders", orderPayload("l1", 5, 2));
  o = call("PATCH", "/api/device/orders/l1/lines", Json{{"remove", Json::array({Json{{"index", 0}, {"qty", 1}}})}}).json();
  EXPECT_EQ(o["items"][0]["quantity"], 1);
  EXPECT_EQ(o["items"][0]["subtotal"], 5.0);
  EXPECT_EQ(o["totalAmount"], 5.0);
  o = call("PATCH", "/api/device/orders/l1/lines", Json{{"remove", Json::array({Json{{"index", 0}, {"qty", 3}}})}, {"by", "Sam"}}).json();
  EXPECT_EQ(o["items"].size(), 0u);
  EXPECT_EQ(o["removedLines"][1], (Json{{"name", "Flat white"}, {"qty", 1}, {"reason", ""}, {"by", "Sam"},
                                        {"station", "kitchen"}, {"at", o["removedLines"][1]["at"]}}));
  // One bad entry refuses the whole request.
  post("/api/device/orders", orderPayload("l2", 5, 2));
  EXPECT_EQ(call("PATCH", "/api/device/orders/l2/lines",
                 Json{{"remove", Json::array({Json{{"index", 0}, {"qty", 1}}, Json{{"index", 0}, {"qty", 0}}})}})
                .status,
            400);
  EXPECT_EQ(order("l2")["items"][0]["quantity"], 2);
}

}  // namespace
