// The shop cloud stand-in through the application's own HTTP client and event reader: each role's code pairs a
// device with that role's profile; what the devices ask (bootstrap, menu version, peers, the hub's address, orders
// posted and listed, a status change reaching another device's event stream); what it refuses (bad bodies, unknown
// devices and tokens, unknown routes) without storing anything and without stopping other devices; its connection
// cap; and the program itself on 127.0.0.1.
#include "tools/shop_cloud/shop_cloud.h"

#include "core/platform/dev_log.h"
#include "net/zone_client.h"
#include "services/cloud_events.h"
#include "solin/local/shop_db.h"
#include "support/await.h"
#include "support/test_env.h"
#include "ui/staff_pin.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QProcess>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <set>

using namespace tavrin;
using namespace tavrin::test;

namespace {

struct Reply {
  int status = 0;
  Json json;
};

class ShopCloudTest : public DataTest {
 protected:
  ShopCloudTest() { start(); }
  void start(const std::function<void(shopcloud::Options&)>& change = {}) {
    cloud.reset();
    shopcloud::Options options;
    options.say = [this](const QString& line) { said << line; };
    options.printers = {{"kitchen", "127.0.0.1", 9101}, {"bar", "127.0.0.1", 9102}};
    if (change) change(options);
    cloud = std::make_unique<shopcloud::ShopCloud>(folder.path(), options);
    ASSERT_TRUE(cloud->listen(0));
  }

  Reply call(const QByteArray& method, const QString& path, const QByteArray& token = {},
             const std::optional<QByteArray>& body = std::nullopt) {
    HttpRequest r;
    r.method = method;
    r.url = QUrl(cloud->base() + path);
    r.headers = {{"content-type", "application/json"}, {"x-device-platform", "windows"}};
    if (!token.isEmpty()) r.headers.emplaceBack("x-device-token", token);
    if (body) r.body = *body;
    r.timeoutMs = 10000;
    const HttpResponse a = await(zone.send(std::move(r)));
    Reply out{a.status, Json::parse(a.body.toStdString(), nullptr, false)};
    return out;
  }
  Reply callJson(const QByteArray& method, const QString& path, const QByteArray& token, const Json& body) {
    return call(method, path, token, std::optional<QByteArray>(QByteArray::fromStdString(body.dump())));
  }
  QByteArray pair(const QString& role) {
    const Reply r = callJson("POST", "/api/device/claim", {}, Json{{"code", cloud->codeOf(role).toStdString()}});
    EXPECT_EQ(r.status, 200) << role.toStdString();
    return QByteArray::fromStdString(r.json.value("token", std::string()));
  }
  static Json order(const std::string& clientId, const std::string& item = "Steak", double price = 18.5) {
    return Json{{"clientOrderId", clientId},
                {"orderType", "collection"},
                {"items", Json::array({Json{{"foodItemId", "f-" + clientId},
                                            {"name", item},
                                            {"quantity", 1},
                                            {"unitPrice", price},
                                            {"station", "kitchen"}}})}};
  }
  // What the shop keeps, and which devices are paired: the same before and after a refused request.
  Json kept() {
    Json all = cloud->db().exportAll();
    all.erase("exportedAt");
    QFile devices(QDir(folder.path()).filePath("devices.json"));
    EXPECT_TRUE(devices.open(QIODevice::ReadOnly));
    all["devices.json"] = devices.readAll().toStdString();
    return all;
  }
  // The whole answer to bytes written on a connection of its own, as the server gives it before it closes or within
  // a complete answer: its status line's code, 0 when none came.
  int rawStatus(const QByteArray& bytes) {
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, cloud->port());
    if (!waitUntil([&] { return socket.state() == QAbstractSocket::ConnectedState; })) return 0;
    socket.write(bytes);
    QByteArray got;
    const auto complete = [&] {
      got += socket.readAll();
      const qsizetype end = got.indexOf("\r\n\r\n");
      if (end < 0) return socket.state() == QAbstractSocket::UnconnectedState;
      const qsizetype at = got.toLower().indexOf("content-length:");
      const qsizetype length = at < 0 ? 0 : got.mid(at + 15, got.indexOf('\r', at) - at - 15).trimmed().toLongLong();
      return got.size() >= end + 4 + length || socket.state() == QAbstractSocket::UnconnectedState;
    };
    if (!waitUntil(complete, 10000)) return 0;
    const QList<QByteArray> first = got.left(got.indexOf('\r')).split(' ');
    return first.size() >= 2 ? first[1].toInt() : 0;
  }

  QTemporaryDir folder;
  QStringList said;
  ZoneClient zone{clock, ZoneClientOptions{{QStringLiteral("support.invalid")}}};
  std::unique_ptr<shopcloud::ShopCloud> cloud;
};

// --- pairing -----------------------------------------------------------------------------------------------------

TEST_F(ShopCloudTest, EachRolesCodePairsADeviceWithThatRolesProfile) {
  struct Case {
    const char* code;
    const char* role;
    bool master;
    bool standby;
    const char* realtime;
    bool takesPayment;
  };
  const Case cases[] = {
      {"till", "pos", true, false, "hostWs", true},        {"till2", "pos", false, true, "hostWs", true},
      {"kitchen", "kitchen", false, false, "client", false}, {"board", "status-board", false, false, "client", false},
      {"signage", "signage", false, false, "client", false}, {"kiosk", "kiosk", false, false, "client", false},
      {"waiter", "waiter", false, false, "client", false},
  };
  // The codes file names each role's code, all different.
  QFile codes(cloud->codesFile());
  ASSERT_TRUE(codes.open(QIODevice::ReadOnly));
  const QString text = QString::fromUtf8(codes.readAll());
  QStringList seen;
  QSet<QString> ids;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    const QString code = cloud->codeOf(c.code);
    ASSERT_EQ(code.size(), 6);
    EXPECT_TRUE(text.contains(QStringLiteral("%1 %2\n").arg(c.code, code)));
    EXPECT_FALSE(seen.contains(code));
    seen << code;

    const QByteArray token = pair(c.code);
    ASSERT_GE(token.size(), 20);
    const Reply me = call("GET", "/api/device/me", token);
    ASSERT_EQ(me.status, 200);
    const Json& d = me.json["device"];
    EXPECT_EQ(d["role"], c.role);
    EXPECT_EQ(d["isBranchMaster"], c.master);
    EXPECT_EQ(d["isStandbyMaster"], c.standby);
    EXPECT_EQ(d["realtime"], c.realtime);
    EXPECT_EQ(d["takesPayment"], c.takesPayment);
    EXPECT_EQ(me.json["branch"]["name"], "The Crown");
    // The branch's station printers, as given.
    ASSERT_EQ(me.json["branch"]["stationPrinters"].size(), 2u);
    EXPECT_EQ(me.json["branch"]["stationPrinters"][1]["station"], "bar");
    EXPECT_EQ(me.json["branch"]["stationPrinters"][1]["port"], 9102);
    // Its bootstrap names the same device.
    const Reply boot = call("GET", "/api/device/bootstrap", token);
    ASSERT_EQ(boot.status, 200);
    EXPECT_EQ(boot.json["device"]["_id"], d["_id"]);
    EXPECT_EQ(boot.json["device"]["role"], c.role);
    ids.insert(QString::fromStdString(d["_id"].get<std::string>()));
  }
  EXPECT_EQ(ids.size(), 7);
  // No token is written down in the clear.
  QFile devices(QDir(folder.path()).filePath("devices.json"));
  ASSERT_TRUE(devices.open(QIODevice::ReadOnly));
  EXPECT_FALSE(devices.readAll().contains("shopcloud_"));
}

TEST_F(ShopCloudTest, CodesAndPairedDevicesOutlastARestartAndAWrongCodePairsNothing) {
  const QString till = cloud->codeOf("till");
  const QByteArray token = pair("kitchen");
  const Json before = kept();
  EXPECT_EQ(callJson("POST", "/api/device/claim", {}, Json{{"code", "000000"}}).status, 404);
  EXPECT_EQ(callJson("POST", "/api/device/claim", {}, Json{{"code", 123456}}).status, 400);
  EXPECT_EQ(callJson("POST", "/api/device/claim", {}, Json::object()).status, 400);
  EXPECT_TRUE(kept() == before);

  start();
  EXPECT_EQ(cloud->codeOf("till"), till);
  EXPECT_EQ(call("GET", "/api/device/me", token).json["device"]["role"], "kitchen");
  // A device paired again (a new data folder) gets a token of its own; the first one goes on working.
  const QByteArray again = pair("kitchen");
  EXPECT_NE(again, token);
  EXPECT_EQ(call("GET", "/api/device/me", again).status, 200);
  EXPECT_EQ(call("GET", "/api/device/me", token).status, 200);
}

// --- the device API ----------------------------------------------------------------------------------------------

TEST_F(ShopCloudTest, TheBootstrapHoldsThePricedStarterMenuTheStaffAndTheShopsKey) {
  const QByteArray token = pair("till");
  const Json boot = call("GET", "/api/device/bootstrap", token).json;
  const Json& items = boot["menu"]["items"];
  ASSERT_GE(items.size(), 10u);
  QSet<QString> stations;
  for (const Json& item : items) {
    SCOPED_TRACE(item["name"].get<std::string>());
    EXPECT_GT(item["price"].get<double>(), 0.0);
    EXPECT_EQ(item["isActive"], true);
    stations.insert(QString::fromStdString(item["station"].get<std::string>()));
  }
  EXPECT_EQ(stations, (QSet<QString>{"kitchen", "bar"}));
  // Ann's PIN, 1111, opens the staff gate.
  const Json* ann = nullptr;
  for (const Json& s : boot["staff"])
    if (s["name"] == "Ann Waite") ann = &s;
  ASSERT_NE(ann, nullptr);
  EXPECT_EQ((*ann)["role"], "waiter");
  EXPECT_EQ(QString::fromStdString((*ann)["pinHash"].get<std::string>()),
            StaffPin::hashWith("1111", QString::fromStdString((*ann)["_id"].get<std::string>()),
                               QString::fromLatin1(StaffPin::kDefaultSalt)));
  // The peers' key is the bootstrap's; the menu version is the bootstrap's, and ten tables are laid.
  const Json peers = call("GET", "/api/device/peers", pair("waiter")).json;
  EXPECT_EQ(peers["branchKey"], boot["branchKey"]);
  EXPECT_FALSE(boot["branchKey"].get<std::string>().empty());
  EXPECT_EQ(call("GET", "/api/device/menu-version", token).json["menuVersion"], boot["menuVersion"]);
  EXPECT_EQ(call("GET", "/api/device/table-defs", token).json.size(), 10u);
}

TEST_F(ShopCloudTest, TheHubTillsAddressesReachTheOtherDevicesProfiles) {
  const QByteArray till = pair("till");
  const QByteArray till2 = pair("till2");
  const QByteArray kitchen = pair("kitchen");
  EXPECT_TRUE(call("GET", "/api/device/me", kitchen).json["master"].is_null());
  ASSERT_EQ(callJson("POST", "/api/device/me/lan", till, Json{{"host", "192.168.1.20"}, {"port", 8790}}).status, 200);
  // Another device's report names no hub.
  ASSERT_EQ(callJson("POST", "/api/device/me/lan", kitchen, Json{{"host", "x"}, {"port", 1234}}).status, 200);
  const Json master = call("GET", "/api/device/me", kitchen).json["master"];
  EXPECT_EQ(master, (Json{{"host", "127.0.0.1"}, {"port", 8790}}));
  EXPECT_TRUE(call("GET", "/api/device/me", kitchen).json["standby"].is_null());
  EXPECT_TRUE(call("GET", "/api/device/me", till).json["master"].is_null());
  // The second till's hub is the others' standby, and the hub till is its master.
  ASSERT_EQ(callJson("POST", "/api/device/me/lan", till2, Json{{"host", "192.168.1.21"}, {"port", 8791}}).status, 200);
  const Json standby = call("GET", "/api/device/me", kitchen).json["standby"];
  EXPECT_EQ(standby, (Json{{"host", "127.0.0.1"}, {"port", 8791}}));
  EXPECT_EQ(call("GET", "/api/device/me", till2).json["master"], master);
  EXPECT_TRUE(call("GET", "/api/device/me", till2).json["standby"].is_null());
  EXPECT_TRUE(call("GET", "/api/device/me", till).json["standby"].is_null());
  EXPECT_EQ(callJson("POST", "/api/device/me/lan", till, Json{{"port", "8790"}}).status, 400);
  EXPECT_EQ(callJson("POST", "/api/device/me/lan", till, Json{{"port", 70000}}).status, 400);
  // Kept across a restart.
  start();
  EXPECT_EQ(call("GET", "/api/device/me", kitchen).json["master"], master);
  EXPECT_EQ(call("GET", "/api/device/me", kitchen).json["standby"], standby);
}

// The standby takes the hub's part once the acting hub has gone quiet for the set time while the standby has not;
// the till that comes back stands by, and the one acting goes on acting. Each step lets time pass; then the tills
// named beat (a till's ask for its profile is its beat) and are checked against what they are told, and so is the
// kitchen display.
TEST_F(ShopCloudTest, TheStandbyActsAsTheHubOnceTheActingHubGoesQuietAndTheReturningTillStandsBy) {
  constexpr qint64 kQuiet = 20000;
  const auto quickly = [&](shopcloud::Options& o) {
    o.clock = &clock;
    o.masterQuietMs = kQuiet;
  };
  start(quickly);
  const std::map<std::string, QByteArray> tokens{{"till", pair("till")}, {"till2", pair("till2")}, {"kitchen", pair("kitchen")}};
  ASSERT_EQ(callJson("POST", "/api/device/me/lan", tokens.at("till"), Json{{"host", "h"}, {"port", 8801}}).status, 200);
  ASSERT_EQ(callJson("POST", "/api/device/me/lan", tokens.at("till2"), Json{{"host", "h"}, {"port", 8802}}).status, 200);
  // What a profile names: its master's port and its standby's (0 for none), whether the device stands by, what it
  // prints.
  struct Named {
    int master;
    int standby;
    bool standsBy;
    const char* prints;
  };
  const Named acts{0, 0, false, "kitchen"};
  const auto standsByFor = [](int master) { return Named{master, 0, true, "none"}; };
  const auto follows = [](int master, int standby) { return Named{master, standby, false, "none"}; };
  struct Step {
    const char* what;
    qint64 passMs;
    std::optional<Named> till, till2;  // none: that till does not beat in this step
    Named kitchen;
    const char* acting;
  };
  const Step steps[] = {
      {"both tills up: the hub till acts", 0, acts, standsByFor(8801), follows(8801, 8802), "till"},
      {"a beat short of the quiet time", kQuiet - 1000, acts, standsByFor(8801), follows(8801, 8802), "till"},
      {"the hub till falls silent, not yet for long", kQuiet - 1000, std::nullopt, standsByFor(8801),
       follows(8801, 8802), "till"},
      {"the hub till quiet for the whole quiet time: the second till acts", 1000, std::nullopt, acts,
       follows(8802, 8801), "till2"},
      {"the hub till comes back and stands by", 5000, standsByFor(8802), acts, follows(8802, 8801), "till2"},
      {"both quiet: nobody to hand over to", 3 * kQuiet, std::nullopt, std::nullopt, follows(8802, 8801), "till2"},
      {"the acting till quiet while the first is heard: the first acts again", 0, acts, std::nullopt,
       follows(8801, 8802), "till"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    clock.advance(step.passMs);
    for (const auto& [who, named] :
         {std::pair{"till", step.till}, {"till2", step.till2}, {"kitchen", std::optional<Named>(step.kitchen)}}) {
      if (!named) continue;
      SCOPED_TRACE(who);
      const Json me = call("GET", "/api/device/me", tokens.at(who)).json;
      const auto portOf = [&](const char* key) { return me.contains(key) && me[key].is_object() ? me[key].value("port", 0) : 0; };
      EXPECT_EQ(portOf("master"), named->master);
      EXPECT_EQ(portOf("standby"), named->standby);
      EXPECT_EQ(me["device"]["isStandbyMaster"], named->standsBy);
      EXPECT_EQ(me["device"]["prints"], named->prints);
      // Both tills host a hub, and the branch master is the till paired as one, whichever acts.
      EXPECT_EQ(me["device"]["realtime"], std::string(who) == "kitchen" ? "client" : "hostWs");
      EXPECT_EQ(me["device"]["isBranchMaster"], std::string(who) == "till");
    }
    EXPECT_EQ(cloud->actingHub(), step.acting);
  }
  EXPECT_TRUE(said.contains("The Front till has not been heard from for 20 s: the Bar till acts as the hub."))
      << said.join("\n").toStdString();
  EXPECT_EQ(said.filter("acts as the hub").size(), 2);

  // Which till acts outlasts a restart.
  clock.advance(5000);
  ASSERT_EQ(call("GET", "/api/device/me", tokens.at("till")).status, 200);
  clock.advance(kQuiet);
  ASSERT_EQ(call("GET", "/api/device/me", tokens.at("till2")).status, 200);
  ASSERT_EQ(cloud->actingHub(), "till2");
  start(quickly);
  EXPECT_EQ(cloud->actingHub(), "till2");
  EXPECT_EQ(call("GET", "/api/device/me", tokens.at("kitchen")).json["master"].value("port", 0), 8802);
}

// No till takes over that the others could not be sent to: a standby that never said where its hub listens, or one
// itself quiet.
TEST_F(ShopCloudTest, NoStandbyTakesOverWithoutAHubAddressOrWhileItIsQuietItself) {
  constexpr qint64 kQuiet = 20000;
  start([&](shopcloud::Options& o) {
    o.clock = &clock;
    o.masterQuietMs = kQuiet;
  });
  const QByteArray till = pair("till");
  const QByteArray till2 = pair("till2");
  const QByteArray kitchen = pair("kitchen");
  ASSERT_EQ(callJson("POST", "/api/device/me/lan", till, Json{{"host", "h"}, {"port", 8801}}).status, 200);
  clock.advance(2 * kQuiet);
  ASSERT_EQ(call("GET", "/api/device/me", till2).status, 200);
  EXPECT_EQ(cloud->actingHub(), "till");
  EXPECT_EQ(call("GET", "/api/device/me", kitchen).json["master"].value("port", 0), 8801);
  // Its address known, but it too has been quiet as long: the kitchen's ask hands nothing over.
  ASSERT_EQ(callJson("POST", "/api/device/me/lan", till2, Json{{"host", "h"}, {"port", 8802}}).status, 200);
  clock.advance(2 * kQuiet);
  EXPECT_EQ(call("GET", "/api/device/me", kitchen).json["master"].value("port", 0), 8801);
  EXPECT_EQ(cloud->actingHub(), "till");
}

TEST_F(ShopCloudTest, AnOrderPostedIsListedAndItsStatusChangeReachesAnotherDevicesEventStream) {
  const QByteArray till = pair("till");
  const QByteArray kitchen = pair("kitchen");
  std::vector<Json> events;
  bool live = false;
  CloudEvents stream(zone, log(), [this] { return cloud->base(); }, [&](const Json& e) { events.push_back(e); },
                     [&](bool connected) { live = connected; });
  stream.start(QString::fromLatin1(kitchen));
  ASSERT_TRUE(waitUntil([&] { return live && cloud->openEventStreams() == 1; }));

  const Reply created = callJson("POST", "/api/device/orders", till, order("till-0001"));
  ASSERT_EQ(created.status, 201) << created.json.dump();
  const std::string id = created.json["order"]["_id"];
  // Sent again (a till that did not hear the answer), it is the same order, and no news.
  const Reply resent = callJson("POST", "/api/device/orders", till, order("till-0001"));
  EXPECT_EQ(resent.status, 200);
  EXPECT_EQ(resent.json["_id"], id);
  const Reply listed = call("GET", "/api/device/orders", kitchen);
  ASSERT_EQ(listed.status, 200);
  ASSERT_EQ(listed.json.size(), 1u);
  EXPECT_EQ(listed.json[0]["clientOrderId"], "till-0001");
  EXPECT_EQ(listed.json[0]["totalAmount"], 18.5);
  EXPECT_EQ(listed.json[0]["deviceName"], "Front till");
  EXPECT_EQ(created.json["order"]["deviceName"], "Front till");

  const Reply ready = callJson("PATCH", QString::fromStdString("/api/device/orders/" + id + "/status"), kitchen,
                           Json{{"status", "ready"}});
  ASSERT_EQ(ready.status, 200) << ready.json.dump();
  ASSERT_TRUE(waitUntil([&] { return events.size() >= 2; }));
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0]["type"], "order.created");
  EXPECT_EQ(events[0]["clientOrderId"], "till-0001");
  EXPECT_EQ(events[1]["type"], "order.updated");
  EXPECT_EQ(events[1]["orderId"], id);
  EXPECT_EQ(events[1]["status"], "ready");
  EXPECT_EQ(call("GET", "/api/device/orders", till).json[0]["status"], "ready");
  // The signage screen calls it.
  const Json board = call("GET", "/api/device/signage-board", pair("signage")).json;
  EXPECT_EQ(board["mine"]["orderNumber"], created.json["order"]["orderNumber"]);
  EXPECT_EQ(board["mine"]["ready"], true);
  EXPECT_EQ(board["waiting"], 0);

  // A stream that comes back with its last position hears what it missed, once.
  await(stream.stop());
  ASSERT_TRUE(waitUntil([&] { return cloud->openEventStreams() == 0; }));
  ASSERT_EQ(callJson("PATCH", QString::fromStdString("/api/device/orders/" + id + "/status"), till,
                 Json{{"status", "delivered"}}).status, 200);
  QTcpSocket replay;
  replay.connectToHost(QHostAddress::LocalHost, cloud->port());
  replay.write("GET /api/device/events?since=" + stream.lastStreamId().value_or("0").toLatin1() +
               " HTTP/1.1\r\nx-device-token: " + kitchen + "\r\n\r\n");
  QByteArray text;
  ASSERT_TRUE(waitUntil([&] {
    text += replay.readAll();
    return text.contains("delivered");
  }, 10000)) << text.toStdString();
  EXPECT_TRUE(text.startsWith("HTTP/1.1 200"));
  EXPECT_FALSE(text.contains("\"order.created\""));
  EXPECT_EQ(text.count("\"delivered\""), 1);
}

// A long day's orders as a test reads them back from the stand-in's folder while it runs: every one, oldest first,
// also the closed tables' that the device API no longer lists once 300 newer orders stand before them.
TEST_F(ShopCloudTest, EveryOrderOfALongDayIsReadFromTheFolderAlsoWhereTheDeviceApiListsItNoMore) {
  const QByteArray till = pair("till");
  const std::string now = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs).toStdString();
  const auto stored = [&](const std::string& id, const char* type, const char* status, const char* paid) {
    Json o = order(id);
    o["_id"] = id;
    o["orderType"] = type;
    o["status"] = status;
    o["paymentStatus"] = paid;
    o["createdAt"] = now;
    o["updatedAt"] = now;
    return o;
  };
  constexpr int kNewer = 300;
  cloud->db().tx([&] {
    cloud->db().put(QStringLiteral("orders"), stored("table-0000", "table", "delivered", "paid"));
    for (int i = 1; i <= kNewer; ++i) {
      const std::string id = QStringLiteral("till-%1").arg(i, 4, 10, QLatin1Char('0')).toStdString();
      cloud->db().put(QStringLiteral("orders"), stored(id, "collection", "ready", "paid"));
    }
  });
  // The device API: the newest 300 of every status, and the live orders; the closed table is in neither.
  std::set<std::string> listed;
  for (const QString& path :
       {QStringLiteral("/api/device/orders?view=all&limit=300"), QStringLiteral("/api/device/orders")}) {
    const Reply r = call("GET", path, till);
    ASSERT_EQ(r.status, 200) << path.toStdString();
    for (const Json& o : r.json) listed.insert(o.value("clientOrderId", std::string()));
  }
  EXPECT_EQ(listed.size(), std::size_t(kNewer));
  EXPECT_FALSE(listed.count("table-0000"));

  const std::vector<Json> all = shopcloud::ShopCloud::ordersIn(folder.path());
  ASSERT_EQ(all.size(), std::size_t(kNewer + 1));
  EXPECT_EQ(all.front()["clientOrderId"], "table-0000");
  EXPECT_EQ(all.front()["status"], "delivered");
  EXPECT_EQ(all.back()["clientOrderId"], "till-0300");
  // A folder without a store is said, not taken for a shop without orders.
  QTemporaryDir empty;
  EXPECT_ANY_THROW(shopcloud::ShopCloud::ordersIn(empty.path()));
}

TEST_F(ShopCloudTest, TheCardMachinesApproveASaleOnceDeclineThirteenPenceAndBelongToTheirDevice) {
  const QByteArray kiosk = pair("kiosk");
  const QByteArray till = pair("till");
  const QByteArray kitchen = pair("kitchen");
  EXPECT_EQ(call("GET", "/api/device/me", kiosk).json["device"]["terminalId"], "tm-kiosk");
  EXPECT_EQ(call("GET", "/api/device/me", kitchen).json["device"]["terminalId"], "");
  const auto status = [&](const QByteArray& token, const std::string& at) {
    return call("GET", QString::fromStdString("/api/device/terminal/status?at=" + at), token);
  };

  const Reply approved =
      callJson("POST", "/api/device/terminal/sale", kiosk,
               Json{{"terminalId", "tm-kiosk"}, {"amount", 18.5}, {"currency", "GBP"}, {"reference", "basket-1"}});
  ASSERT_EQ(approved.status, 202);
  const std::string at = approved.json["at"];
  const Reply done = status(kiosk, at);
  EXPECT_EQ(done.json["finished"], true);
  EXPECT_EQ(done.json["ok"], true);
  EXPECT_FALSE(done.json["ref"].get<std::string>().empty());
  // The same basket again is the sale made for it.
  const Reply again =
      callJson("POST", "/api/device/terminal/sale", kiosk, Json{{"terminalId", "tm-kiosk"}, {"amount", 18.5}, {"reference", "basket-1"}});
  EXPECT_EQ(again.status, 409);
  EXPECT_EQ(again.json["at"], at);
  // Another device cannot read it.
  EXPECT_EQ(status(till, at).status, 404);

  const Reply declined =
      callJson("POST", "/api/device/terminal/sale", till, Json{{"terminalId", "tm-till"}, {"amount", 4.13}});
  ASSERT_EQ(declined.status, 202);
  EXPECT_EQ(status(till, declined.json["at"]).json["ok"], false);
  EXPECT_EQ(status(till, declined.json["at"]).json["result"], "DECLINED");

  struct Case {
    const char* what;
    QByteArray token;
    Json body;
  };
  const Case refused[] = {
      {"another device's machine", till, Json{{"terminalId", "tm-kiosk"}, {"amount", 1.0}}},
      {"a device without one", kitchen, Json{{"terminalId", "tm-kitchen"}, {"amount", 1.0}}},
      {"no amount", till, Json{{"terminalId", "tm-till"}}},
      {"an amount as text", till, Json{{"terminalId", "tm-till"}, {"amount", "5"}}},
      {"nothing to charge", till, Json{{"terminalId", "tm-till"}, {"amount", 0}}},
      {"a refund as a sale", till, Json{{"terminalId", "tm-till"}, {"amount", -5}}},
      {"an absurd amount", till, Json{{"terminalId", "tm-till"}, {"amount", 1e12}}},
      {"not a sale", till, Json::array({1})},
  };
  for (const Case& c : refused) EXPECT_EQ(callJson("POST", "/api/device/terminal/sale", c.token, c.body).status, 400) << c.what;

  // Every sale is written down, and kept across a restart.
  QFile file(QDir(folder.path()).filePath("card-sales.json"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const Json sales = Json::parse(file.readAll().toStdString());
  ASSERT_EQ(sales.size(), 2u);
  EXPECT_EQ(sales[0]["device"], "kiosk");
  EXPECT_EQ(sales[0]["approved"], true);
  EXPECT_EQ(sales[1]["approved"], false);
  start();
  EXPECT_EQ(callJson("POST", "/api/device/terminal/sale", kiosk,
                     Json{{"terminalId", "tm-kiosk"}, {"amount", 18.5}, {"reference", "basket-1"}}).json["at"], at);
}

// --- bad input ---------------------------------------------------------------------------------------------------

// The kiosk sends its customers to the counter to pay until the shop says it takes the money first (a file in the
// service's folder), which its next profile says; no till is told to.
TEST_F(ShopCloudTest, TheKioskIsToldToTakeTheMoneyFirstOnceTheShopSaysSo) {
  const QByteArray kiosk = pair("kiosk");
  const QByteArray till = pair("till");
  const auto paysFirst = [&](const QByteArray& token) {
    const Reply me = call("GET", "/api/device/me", token);
    EXPECT_EQ(me.status, 200);
    return me.json["branch"].value("payBeforeKitchen", false);
  };
  EXPECT_FALSE(paysFirst(kiosk));
  QFile flag(QDir(folder.path()).filePath("kiosk-pays-first"));
  ASSERT_TRUE(flag.open(QIODevice::WriteOnly));
  flag.close();
  EXPECT_TRUE(paysFirst(kiosk));
  EXPECT_FALSE(paysFirst(till));
  ASSERT_TRUE(flag.remove());
  EXPECT_FALSE(paysFirst(kiosk));
}

TEST_F(ShopCloudTest, BadRequestsAreRefusedWith4xxAndStoreNothing) {
  const QByteArray till = pair("till");
  ASSERT_EQ(callJson("POST", "/api/device/orders", till, order("first")).status, 201);
  const Json before = kept();
  const QByteArray big(2 * 1024 * 1024, ' ');
  const QByteArray deep = QByteArray(100, '[') + QByteArray(100, ']');
  struct Case {
    const char* what;
    QByteArray method;
    QString path;
    QByteArray token;
    std::optional<QByteArray> body;
    int status;
  };
  const Case cases[] = {
      {"oversized body", "POST", "/api/device/orders", till, big, 413},
      {"malformed JSON", "POST", "/api/device/orders", till, QByteArray("{\"clientOrderId\":"), 400},
      {"not UTF-8", "POST", "/api/device/orders", till, QByteArray("{\"name\":\"\xc3\x28\"}"), 400},
      {"nested too deeply", "POST", "/api/device/orders", till, deep, 400},
      {"a list for an order", "POST", "/api/device/orders", till, QByteArray("[1,2]"), 400},
      {"no token", "POST", "/api/device/orders", {}, QByteArray::fromStdString(order("x1").dump()), 401},
      {"wrong token", "POST", "/api/device/orders", "shopcloud_0000000000000000000000000000000000000000000000",
       QByteArray::fromStdString(order("x2").dump()), 401},
      {"unknown device's profile", "GET", "/api/device/me", "dev_tok_not_paired_here_0123", std::nullopt, 401},
      {"unknown device's events", "GET", "/api/device/events", "dev_tok_not_paired_here_0123", std::nullopt, 401},
      {"unknown route", "GET", "/api/device/nothing-here", till, std::nullopt, 404},
      {"unknown route with a body", "POST", "/api/device/orders/x/y/z", till, QByteArray("{}"), 404},
      {"not the device API", "GET", "/index.html", till, std::nullopt, 404},
      {"the account API", "POST", "/api/solin/signin", till, QByteArray("{}"), 404},
      {"a status nobody knows", "PATCH", "/api/device/orders/first/status", till, QByteArray("{\"status\":7}"), 400},
      {"an order that is not there", "PATCH", "/api/device/orders/nobody/status", till,
       QByteArray("{\"status\":\"ready\"}"), 404},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Reply r = call(c.method, c.path, c.token, c.body);
    EXPECT_EQ(r.status, c.status);
    EXPECT_TRUE(r.json.is_object() && r.json.contains("message")) << r.json.dump();
    EXPECT_TRUE(kept() == before);
  }
  // A route nobody answers is said once, whatever the number of times it is asked.
  EXPECT_EQ(said.filter("Not answered here: GET /api/device/nothing-here").size(), 1) << said.join('\n').toStdString();
  EXPECT_EQ(call("GET", "/api/device/nothing-here", till).json["message"], "The shop cloud stand-in does not answer that.");
  EXPECT_EQ(said.filter("Not answered here").size(), 2) << said.join('\n').toStdString();
  // What is not HTTP, on connections of their own.
  struct Raw {
    const char* what;
    QByteArray bytes;
    int status;
  };
  const Raw raws[] = {
      {"no request line", "hello\r\n\r\n", 400},
      {"a head past its bound", "GET /api/device/me HTTP/1.1\r\nx: " + QByteArray(20000, 'a') + "\r\n\r\n", 400},
      {"a chunked body", "POST /api/device/orders HTTP/1.1\r\nx-device-token: " + till +
                             "\r\ntransfer-encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n", 411},
      {"a length that does not read", "POST /api/device/orders HTTP/1.1\r\ncontent-length: lots\r\n\r\n", 400},
      {"a length past the bound, no token", "POST /api/device/orders HTTP/1.1\r\ncontent-length: 99999999\r\n\r\n",
       413},
  };
  for (const Raw& r : raws) {
    SCOPED_TRACE(r.what);
    EXPECT_EQ(rawStatus(r.bytes), r.status);
    EXPECT_TRUE(kept() == before);
  }
}

TEST_F(ShopCloudTest, GarbageFromOneDeviceDoesNotStopTheOthers) {
  const QByteArray kiosk = pair("kiosk");
  const QByteArray till = pair("till");
  // The kiosk's connection sends half a head and then noise, and stays open.
  QTcpSocket noisy;
  noisy.connectToHost(QHostAddress::LocalHost, cloud->port());
  ASSERT_TRUE(waitUntil([&] { return noisy.state() == QAbstractSocket::ConnectedState; }));
  noisy.write("POST /api/device/orders HTTP/1.1\r\nx-device-token: " + kiosk + "\r\ncontent-length: 500\r\n\r\n{\"cl");
  ASSERT_TRUE(waitUntil([&] { return cloud->mostBytesHeld() > 0; }));
  // Another sends a body that is not JSON and is refused, and its connection is kept for the next request.
  EXPECT_EQ(call("POST", "/api/device/orders", kiosk, std::optional<QByteArray>("\x01\x02garbage")).status, 400);
  // The till goes on being served meanwhile.
  for (int i = 0; i < 5; ++i) {
    const Reply r = callJson("POST", "/api/device/orders", till, order("till-" + std::to_string(i)));
    EXPECT_EQ(r.status, 201);
  }
  EXPECT_EQ(call("GET", "/api/device/orders", till).json.size(), 5u);
  EXPECT_EQ(noisy.state(), QAbstractSocket::ConnectedState);
}

TEST_F(ShopCloudTest, RequestsSentBehindEachOtherAreAnsweredInOrderAndWhatPilesUpIsBounded) {
  start([](shopcloud::Options& o) {
    o.largestBody = 4096;
    o.headTimeoutMs = 120000;
    o.requestTimeoutMs = 120000;
  });
  const QByteArray till = pair("till");
  QTcpSocket s;
  s.connectToHost(QHostAddress::LocalHost, cloud->port());
  QByteArray three;
  for (const char* path : {"/api/device/me", "/api/device/menu-version", "/api/device/nothing-here"})
    three += QByteArray("GET ") + path + " HTTP/1.1\r\nx-device-token: " + till + "\r\n\r\n";
  s.write(three);
  QByteArray got;
  ASSERT_TRUE(waitUntil([&] {
    got += s.readAll();
    return got.count("HTTP/1.1 ") == 3;
  }, 10000)) << got.toStdString();
  const qsizetype first = got.indexOf("HTTP/1.1 200"), second = got.indexOf("HTTP/1.1 200", first + 1),
                  third = got.indexOf("HTTP/1.1 404");
  EXPECT_TRUE(first >= 0 && second > first && third > second) << got.toStdString();
  EXPECT_TRUE(got.contains("menuVersion"));

  // A sender that never reads its answers and goes on asking is cut off once what it asked piles up: its answers
  // are not all made and held for it.
  QTcpSocket flood;
  flood.connectToHost(QHostAddress::LocalHost, cloud->port());
  ASSERT_TRUE(waitUntil([&] { return flood.state() == QAbstractSocket::ConnectedState; }));
  flood.setReadBufferSize(1);
  const QByteArray oneHead = "GET /api/device/bootstrap HTTP/1.1\r\nx-device-token: " + till + "\r\nx-pad: " +
                             QByteArray(2000, 'p') + "\r\n\r\n";
  for (int i = 0; i < 5000 && flood.state() == QAbstractSocket::ConnectedState; ++i) {
    flood.write(oneHead);
    waitUntil([&] { return flood.bytesToWrite() == 0 || flood.state() != QAbstractSocket::ConnectedState; });
  }
  EXPECT_TRUE(waitUntil([&] { return flood.state() == QAbstractSocket::UnconnectedState; }, 20000));
  // The others are served meanwhile.
  EXPECT_EQ(call("GET", "/api/device/me", till).status, 200);
  EXPECT_LE(cloud->mostBytesHeld(), shopcloud::ShopCloud::kHeadLimit + 4 + 4096 + shopcloud::ShopCloud::kReadChunk);
}

TEST_F(ShopCloudTest, ConnectionsAreCappedAndIdleOnesMakeRoomForRequests) {
  start([](shopcloud::Options& o) { o.mostConnections = 4; });
  const QByteArray till = pair("till");
  std::vector<std::unique_ptr<QTcpSocket>> idle;
  for (int i = 0; i < 12; ++i) {
    idle.push_back(std::make_unique<QTcpSocket>());
    idle.back()->connectToHost(QHostAddress::LocalHost, cloud->port());
  }
  // The service holds four; each newer idle connection closed the oldest one waiting for its head.
  const auto closed = [&] {
    return std::count_if(idle.begin(), idle.end(),
                         [](const auto& s) { return s->state() == QAbstractSocket::UnconnectedState; });
  };
  ASSERT_TRUE(waitUntil([&] { return closed() == 8 && cloud->connections() == 4; }))
      << closed() << " closed, " << cloud->connections() << " held";
  for (size_t i = 8; i < idle.size(); ++i) EXPECT_EQ(idle[i]->state(), QAbstractSocket::ConnectedState) << i;
  // A request still gets through: the oldest idle connections are closed for it.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(call("GET", "/api/device/me", till).status, 200);
  EXPECT_LE(cloud->connections(), 4);

  // Event streams are busy connections: they are never closed to make room, and the cap holds with them.
  std::vector<std::unique_ptr<CloudEvents>> streams;
  for (int i = 0; i < 3; ++i) {
    streams.push_back(std::make_unique<CloudEvents>(zone, log(), [this] { return cloud->base(); },
                                                    [](const Json&) {}, [](bool) {}));
    streams.back()->start(QString::fromLatin1(till));
  }
  ASSERT_TRUE(waitUntil([&] { return cloud->openEventStreams() == 3; }, 20000));
  EXPECT_EQ(call("GET", "/api/device/me", till).status, 200);
  EXPECT_LE(cloud->connections(), 4);
  EXPECT_EQ(cloud->openEventStreams(), 3);
  for (auto& s : streams) await(s->stop());
}

TEST_F(ShopCloudTest, ADeviceThatLeavesItsEventStreamsOpenHoldsOnlyItsShare) {
  const QByteArray kiosk = pair("kiosk");
  const QByteArray board = pair("board");
  std::vector<std::unique_ptr<QTcpSocket>> left;
  for (int i = 0; i < shopcloud::ShopCloud::kStreamsPerDevice + 4; ++i) {
    left.push_back(std::make_unique<QTcpSocket>());
    left.back()->connectToHost(QHostAddress::LocalHost, cloud->port());
    left.back()->write("GET /api/device/events HTTP/1.1\r\nx-device-token: " + kiosk + "\r\n\r\n");
    // Each stream answered before the next is asked for, so that their age is their order here.
    ASSERT_TRUE(waitUntil([&] { return left.back()->bytesAvailable() > 0; }));
  }
  // The oldest four were closed for the newer ones.
  const auto closed = [&] {
    return std::count_if(left.begin(), left.end(),
                         [](const auto& s) { return s->state() == QAbstractSocket::UnconnectedState; });
  };
  ASSERT_TRUE(waitUntil([&] { return closed() == 4 && cloud->openEventStreams() == shopcloud::ShopCloud::kStreamsPerDevice; }))
      << closed() << " closed, " << cloud->openEventStreams() << " open";
  for (int i = 0; i < 4; ++i) EXPECT_EQ(left[size_t(i)]->state(), QAbstractSocket::UnconnectedState) << i;
  // Another device's stream is its own.
  bool live = false;
  CloudEvents stream(zone, log(), [this] { return cloud->base(); }, [](const Json&) {}, [&](bool up) { live = up; });
  stream.start(QString::fromLatin1(board));
  EXPECT_TRUE(waitUntil([&] { return live && cloud->openEventStreams() == shopcloud::ShopCloud::kStreamsPerDevice + 1; }));
  await(stream.stop());
}

TEST_F(ShopCloudTest, AConnectionThatSendsNoHeadOrHalfABodyIsClosedAtItsDeadline) {
  start([](shopcloud::Options& o) {
    o.headTimeoutMs = 1000;
    o.requestTimeoutMs = 2000;
  });
  const QByteArray till = pair("till");
  struct Case {
    const char* what;
    QByteArray bytes;
  };
  QTcpSocket stream;
  stream.connectToHost(QHostAddress::LocalHost, cloud->port());
  stream.write("GET /api/device/events HTTP/1.1\r\nx-device-token: " + till + "\r\n\r\n");
  ASSERT_TRUE(waitUntil([&] { return cloud->openEventStreams() == 1; }));
  const Case cases[] = {
      {"nothing", ""},
      {"half a head", "GET /api/device/me HTTP/1.1\r\nx-device"},
      {"half a body", "POST /api/device/orders HTTP/1.1\r\nx-device-token: " + till + "\r\ncontent-length: 100\r\n\r\n{\"a\":"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QTcpSocket s;
    s.connectToHost(QHostAddress::LocalHost, cloud->port());
    ASSERT_TRUE(waitUntil([&] { return s.state() == QAbstractSocket::ConnectedState; }));
    s.write(c.bytes);
    EXPECT_TRUE(waitUntil([&] { return s.state() == QAbstractSocket::UnconnectedState; }, 10000));
  }
  // The event stream opened before them is held past both deadlines.
  ASSERT_EQ(callJson("POST", "/api/device/orders", till, order("late")).status, 201);
  QByteArray got;
  EXPECT_TRUE(waitUntil([&] {
    got += stream.readAll();
    return got.contains("order.created");
  }, 10000));
  EXPECT_EQ(stream.state(), QAbstractSocket::ConnectedState);
}

// --- the program -------------------------------------------------------------------------------------------------

TEST(ShopCloudProgram, ListensOnLoopbackAndWritesItsAddressAndCodes) {
  QTemporaryDir folder;
  QProcess program;
  program.setProcessChannelMode(QProcess::MergedChannels);
  program.start(QStringLiteral(TAVRIN_SHOP_CLOUD),
                {"--folder", folder.path(), "--port", "0", "--printer", "kitchen=127.0.0.1:9101"});
  ASSERT_TRUE(program.waitForStarted(10000));
  const QString addressFile = QDir(folder.path()).filePath("address");
  ASSERT_TRUE(waitUntil([&] { return QFileInfo(addressFile).size() > 0; }, 30000)) << program.readAll().toStdString();
  QFile address(addressFile);
  ASSERT_TRUE(address.open(QIODevice::ReadOnly));
  const QString base = QString::fromUtf8(address.readAll()).trimmed();
  EXPECT_TRUE(base.startsWith("http://127.0.0.1:")) << base.toStdString();
  QFile codes(QDir(folder.path()).filePath("codes.txt"));
  ASSERT_TRUE(codes.open(QIODevice::ReadOnly));
  const QStringList lines = QString::fromUtf8(codes.readAll()).split('\n', Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), 7);
  EXPECT_TRUE(lines[0].startsWith("till "));

  FakeClock clock;
  ZoneClient zone(clock, ZoneClientOptions{{QStringLiteral("support.invalid")}});
  HttpRequest claim;
  claim.method = "POST";
  claim.url = QUrl(base + "/api/device/claim");
  claim.body = QByteArray("{\"code\":\"") + lines[0].mid(5).toLatin1() + "\"}";
  const HttpResponse paired = await(zone.send(claim));
  EXPECT_EQ(paired.status, 200);
  program.terminate();
  program.waitForFinished(10000);

  // A printer that does not read stops it at once.
  QProcess wrong;
  wrong.start(QStringLiteral(TAVRIN_SHOP_CLOUD), {"--folder", folder.path(), "--printer", "kitchen:9101"});
  ASSERT_TRUE(wrong.waitForFinished(30000));
  EXPECT_EQ(wrong.exitCode(), 2);
}

}  // namespace
