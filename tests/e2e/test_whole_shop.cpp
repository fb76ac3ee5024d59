// A whole shop on one machine: every device its own tavrin_app process offscreen with the test driver preloaded,
// its own home folder, paired by code against a shop cloud on 127.0.0.1 (a device API fake that keeps the orders it
// is sent, by "clientOrderId"), with the shop's printers (the kitchen's, the bar's and the counter's) as fake
// network printers on loopback. A hub till, a second till, a kitchen display of both stations and an order-status board. A scripted
// day is driven through their screens: counter orders rung on both tills and paid in cash, the kitchen bumping each
// to started and to ready, the board calling their numbers; meanwhile devices are killed with SIGKILL at random
// moments and started again on their own folders.
//
// At the end: every order a till's screen confirmed is in the cloud's store exactly once; each order's kitchen
// ticket was printed exactly once on each printer of its stations; no order's status went back; the board shows
// every order the hub holds as ready within 10 s.
//
// TAVRIN_SHOP_ORDERS (default 8, 4 on the sanitizer build) and TAVRIN_SHOP_KILLS (default 3, 1 there) size the day; TAVRIN_SHOP_SEED repeats the
// moments of a failed run's kills (every run prints its seed). bench/whole_shop.sh runs a long day and prints the
// figures the test collects.
#include "app_process.h"

#include "core/domain/json.h"
#include "support/await.h"
#include "support/fake_http_server.h"
#include "support/fake_tcp_printer.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <vector>

using namespace tavrin;
using namespace tavrin::test;

namespace {

#ifdef TAVRIN_SHOP_SHORT_DAY
constexpr bool kShortDay = true;  // the sanitizer build: the same day, shorter
#else
constexpr bool kShortDay = false;
#endif

int envNumber(const char* name, int fallback) {
  bool ok = false;
  const int n = qEnvironmentVariable(name).toInt(&ok);
  return ok && n >= 0 ? n : fallback;
}

// How far along an order is; a status change that lowers it moves the order back.
int statusRank(const QString& status) {
  static const QStringList order{"received", "accepted", "preparing", "ready", "out_for_delivery", "delivered"};
  const qsizetype i = order.indexOf(status);
  return i < 0 ? -1 : int(i);
}

// The shop's cloud, as its devices see it: the device API on 127.0.0.1. One pairing code per device (its token and
// profile), the hub till's address handed to the others, a menu of a grill item and a bar item, the shop's three
// printers, and a store of the orders posted to it, kept once by "clientOrderId" as the records keep them.
class ShopCloud {
 public:
  struct Device {
    QString key;  // the test's name for it
    QString code;
    QString token;
    QString role;
    QString name;
    bool hub = false;
  };
  struct StoredOrder {
    QString cloudId;
    QString clientId;
    QString number;
    QString status = QStringLiteral("received");
    double total = 0;
    int posts = 0;           // how many times it was posted (a repeat is answered with the stored order)
    QStringList posters;     // the devices that posted it, in order
    Json body;               // as first posted
    QString createdAt;
    QStringList statuses;    // every status change the records were sent, in order
    bool movedBack = false;  // a change that lowered its status
  };

  ShopCloud(quint16 kitchenPort, quint16 barPort, quint16 counterPort)
      : kitchenPort_(kitchenPort), barPort_(barPort), counterPort_(counterPort) {
    devices_ = {{"hub", "111111", "shop-token-hub-till-0123456", "pos", "Front till", true},
                {"till2", "222222", "shop-token-second-till-01234", "pos", "Back till", false},
                {"kitchen", "333333", "shop-token-kitchen-0123456789", "kitchen", "Kitchen pass", false},
                {"board", "444444", "shop-token-board-01234567890", "status-board", "Collection board", false}};
    server.setResponder([this](const RecordedRequest& r) { return answer(r); });
  }
  QString base() const { return server.baseUrl(); }
  QString codeOf(const QString& key) const {
    for (const Device& d : devices_)
      if (d.key == key) return d.code;
    return {};
  }
  const std::map<QString, StoredOrder>& orders() const { return orders_; }
  // The order the records hold under either of its ids.
  StoredOrder* find(const QString& id) {
    if (auto it = orders_.find(id); it != orders_.end()) return &it->second;
    for (auto& [cid, o] : orders_)
      if (o.cloudId == id) return &o;
    return nullptr;
  }
  // What the devices asked, in order (for a failure's message).
  std::string asked(int last = 60) const {
    std::string out;
    const auto& all = server.requests();
    for (qsizetype i = std::max<qsizetype>(0, all.size() - last); i < all.size(); ++i)
      out += (all[i].method + " " + all[i].path + "\n").toStdString();
    return out;
  }

  std::optional<int> hubPort;
  FakeHttpServer server;

 private:
  const Device* byToken(const RecordedRequest& r) const {
    const QString token = QString::fromUtf8(r.header("x-device-token"));
    for (const Device& d : devices_)
      if (d.token == token) return &d;
    return nullptr;
  }
  Json printers() const {
    return Json::array({Json{{"station", "kitchen"}, {"host", "127.0.0.1"}, {"port", kitchenPort_},
                             {"roles", {"kitchen", "grill"}}},
                        Json{{"station", "bar"}, {"host", "127.0.0.1"}, {"port", barPort_}, {"roles", {"bar"}}},
                        Json{{"station", "counter"}, {"host", "127.0.0.1"}, {"port", counterPort_},
                             {"roles", {"counter"}}}});
  }
  Json profileOf(const Device& d) const {
    Json p{{"device",
            {{"_id", ("dev-" + d.key).toStdString()},
             {"name", d.name.toStdString()},
             {"role", d.role.toStdString()},
             {"station", ""},
             {"isBranchMaster", d.hub},
             {"realtime", d.hub ? "hostWs" : "client"},
             {"requireSignIn", false},
             {"screens", "full"},
             {"orientation", "landscape"}}},
           {"branch",
            {{"name", "The Crown"}, {"subdomain", "the-crown"}, {"currency", "GBP"}, {"syncMode", "hybrid"},
             {"cloudSync", "instant"}, {"stationPrinters", printers()}}},
           {"branding", {{"displayName", "The Crown"}}}};
    if (!d.hub && hubPort) p["master"] = Json{{"host", "127.0.0.1"}, {"port", *hubPort}};
    return p;
  }
  static Json menu() {
    return {{"categories", Json::array({Json{{"_id", "c-mains"}, {"name", "Mains"}, {"station", "grill"}},
                                        Json{{"_id", "c-drinks"}, {"name", "Drinks"}, {"station", "bar"}}})},
            {"items", Json::array({Json{{"_id", "i-burger"}, {"name", "Burger"}, {"price", 9.5},
                                        {"categoryId", "c-mains"}, {"station", "grill"}, {"isActive", true}},
                                   Json{{"_id", "i-cola"}, {"name", "Cola"}, {"price", 2.25},
                                        {"categoryId", "c-drinks"}, {"station", "bar"}, {"isActive", true}}})}};
  }
  // An order as the records list it: as it was posted, under the records' id, with its number, status and time.
  static Json listed(const StoredOrder& o) {
    Json row = o.body;
    row.erase("alreadyPaid");
    row["_id"] = o.cloudId.toStdString();
    row["clientOrderId"] = o.clientId.toStdString();
    row["orderNumber"] = o.number.toStdString();
    row["status"] = o.status.toStdString();
    row["createdAt"] = o.createdAt.toStdString();
    row["paymentStatus"] = row.value("paidWith", Json::array()).empty() ? "unpaid" : "paid";
    return row;
  }
  ScriptedResponse store(const Json& body, const Device& from) {
    const QString cid = jr::textOr(body, {"clientOrderId", "cid"});
    if (cid.isEmpty() || !body.contains("items") || !body["items"].is_array() || body["items"].empty())
      return ScriptedResponse::json({{"message", "An order needs a client id and items."}}, 400);
    auto [it, fresh] = orders_.try_emplace(cid);
    StoredOrder& o = it->second;
    ++o.posts;
    o.posters << from.key;
    if (fresh) {
      o.body = body;
      o.createdAt = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
      o.clientId = cid;
      o.cloudId = QStringLiteral("cloud-%1").arg(orders_.size());
      o.number = jr::textOr(body, {"callout", "orderNumber"});
      o.total = jr::numberOr(body, {"totalAmount"}, 0.0);
      const QString status = jr::textOr(body, {"status"});
      if (statusRank(status) >= 0) o.status = status;
    }
    return ScriptedResponse::json({{"_id", o.cloudId.toStdString()}, {"orderNumber", o.number.toStdString()}}, 201);
  }
  std::optional<ScriptedResponse> answer(const RecordedRequest& r) {
    static const QRegularExpression statusPath(QStringLiteral("^/api/device/orders/([^/]+)/status$"));
    if (r.method == "POST" && r.path == "/api/device/claim") {
      const QString code = QString::fromStdString(r.json().value("code", std::string()));
      for (const Device& d : devices_)
        if (d.code == code) return ScriptedResponse::json({{"token", d.token.toStdString()}});
      return ScriptedResponse::json({{"message", "That code is not valid."}}, 404);
    }
    const Device* d = byToken(r);
    if (!d) return ScriptedResponse::json({{"message", "Unknown device."}}, 401);
    if (r.method == "GET" && r.path == "/api/device/me") return ScriptedResponse::json(profileOf(*d));
    if (r.method == "GET" && r.path == "/api/device/peers")
      return ScriptedResponse::json({{"branchKey", "whole-shop-secret-key"}, {"peers", Json::array()}});
    if (r.method == "POST" && r.path == "/api/device/me/lan") {
      const int port = r.json().value("port", 0);
      if (d->hub && port > 0) hubPort = port;
      return ScriptedResponse::json({{"ok", true}});
    }
    if (r.method == "GET" && r.path == "/api/device/menu-version")
      return ScriptedResponse::json({{"menuVersion", "v1"}});
    if (r.method == "GET" && r.path == "/api/device/bootstrap")
      return ScriptedResponse::json({{"menuVersion", "v1"}, {"menu", menu()}, {"staff", Json::array()}});
    if (r.method == "GET" && r.path == "/api/device/orders") {
      Json out = Json::array();
      for (const auto& [cid, o] : orders_) out.push_back(listed(o));
      return ScriptedResponse::json(out);
    }
    if (r.method == "POST" && r.path == "/api/device/orders") {
      const Json body = r.json();
      return store(body, *d);
    }
    if (r.method == "PATCH") {
      const auto m = statusPath.match(r.path);
      if (!m.hasMatch()) return std::nullopt;
      const QString status = jr::textOr(r.json(), {"status"});
      StoredOrder* o = find(m.captured(1));
      if (!o) return ScriptedResponse::json({{"message", "No such order."}}, 404);
      if (statusRank(status) < 0) return ScriptedResponse::json({{"message", "No such status."}}, 400);
      o->statuses << status;
      if (statusRank(status) < statusRank(o->status)) o->movedBack = true;
      o->status = status;
      return ScriptedResponse::json({{"ok", true}});
    }
    if (r.method == "GET" && r.path == "/api/device/branding") return ScriptedResponse::json(Json::object());
    if (r.method == "GET" && (r.path == "/api/device/tables" || r.path == "/api/device/table-defs"))
      return ScriptedResponse::json(Json::array());
    return std::nullopt;
  }

  quint16 kitchenPort_;
  quint16 barPort_;
  quint16 counterPort_;
  QList<Device> devices_;
  std::map<QString, StoredOrder> orders_;
};

// The callout number a hub kitchen ticket carries ("#1234" in large type), or "" for any other job: a raster
// (a receipt, or a ticket a device drew) is a picture, never read for text.
QString calloutOf(const QByteArray& job) {
  static const QRegularExpression callout(QStringLiteral("#(\\d+)"));
  if (job.contains(QByteArrayLiteral("\x1d\x76\x30"))) return {};
  return callout.match(QString::fromLatin1(job)).captured(1);
}

// The digits of an order number ("CROW-0041" is 0041, "#123" is 123).
QString digitsOf(const QString& number) {
  QString t = number;
  if (const qsizetype dash = t.lastIndexOf(u'-'); dash >= 0) t = t.mid(dash + 1);
  return t.remove(u'#').trimmed();
}

// One device of the shop: its process, its home and the number of times it was killed.
struct ShopDevice {
  QString key;
  std::unique_ptr<QTemporaryDir> home = std::make_unique<QTemporaryDir>();
  std::unique_ptr<App> app;
  int kills = 0;
  QString screen;  // the item its role screen shows once it is up
};

class WholeShop : public ::testing::Test {
 protected:
  WholeShop()
      : orders_(envNumber("TAVRIN_SHOP_ORDERS", kShortDay ? 4 : 8)),
        kills_(envNumber("TAVRIN_SHOP_KILLS", kShortDay ? 1 : 3)),
        seed_(quint32(envNumber("TAVRIN_SHOP_SEED", int(QRandomGenerator::global()->bounded(1 << 30))))),
        random_(seed_),
        cloud_(kitchen_.port(), bar_.port(), counter_.port()) {
    std::printf("whole shop: seed %u, %d orders, %d kills\n", seed_, orders_, kills_);
  }

  ShopDevice& device(const QString& key) {
    for (auto& d : devices_)
      if (d->key == key) return *d;
    auto d = std::make_unique<ShopDevice>();
    d->key = key;
    d->app = std::make_unique<App>(d->home->path(), cloud_.base());
    d->app->setEnv("TAVRIN_HUB_LOOPBACK", "1");
    devices_.push_back(std::move(d));
    return *devices_.back();
  }

  // What a device logged, for a failure's message.
  std::string logOf(const QString& key) { return device(key).app->deviceLog().right(4000).toStdString(); }

  // The hub till: paired as the branch master, started again once it holds the shop's key (its hub admits the
  // shop's screens from then on), and up once it told the cloud where its hub listens.
  ::testing::AssertionResult pairHubTill() {
    ShopDevice& d = device("hub");
    App& till = *d.app;
    if (!till.start()) return ::testing::AssertionFailure() << "the hub till did not start: " << till.output().toStdString();
    if (!pairWithCode(till, cloud_.codeOf("hub"))) return ::testing::AssertionFailure() << "the hub till did not pair";
    if (!till.shows("confirmTitle") || !till.click("confirmOk") || !till.gone("confirmTitle"))
      return ::testing::AssertionFailure() << "no branch-master question on the hub till";
    if (!till.logged("role app started")) return ::testing::AssertionFailure() << logOf("hub");
    const auto kept = [&](const QString& file, const QString& key) {
      QFile f(d.home->path() + "/.local/share/Tavrin/Tavrin/" + file);
      if (!f.open(QIODevice::ReadOnly)) return QJsonValue();
      return QJsonDocument::fromJson(f.readAll()).object().value(key);
    };
    if (!waitUntil([&] { return kept("secure-store.json", "app.branchKey").toString() != ""; }, 20000) ||
        !waitUntil([&] { return kept("preferences.json", "app.isMaster").toBool(); }, 20000))
      return ::testing::AssertionFailure() << "the hub till kept no shop key: " << logOf("hub");
    till.kill();
    cloud_.hubPort.reset();
    if (!till.start()) return ::testing::AssertionFailure() << till.output().toStdString();
    if (!waitUntil([&] { return cloud_.hubPort.has_value(); }, 30000))
      return ::testing::AssertionFailure() << "the hub till's hub did not come up: " << logOf("hub");
    d.screen = QStringLiteral("homeTouch-Sales");
    return till.shows(d.screen) ? ::testing::AssertionSuccess()
                                : ::testing::AssertionFailure() << "the hub till shows no home: " << logOf("hub");
  }

  // Any other device: paired with its code (a till or kitchen display is no branch master), up on its screen.
  ::testing::AssertionResult pair(const QString& key, const QString& screen) {
    ShopDevice& d = device(key);
    App& app = *d.app;
    if (!app.start()) return ::testing::AssertionFailure() << key.toStdString() << " did not start";
    if (key != QLatin1String("till2") && key != QLatin1String("hub"))
      app.send({{"cmd", "resize"}, {"width", 1920}, {"height", 1080}});
    if (!pairWithCode(app, cloud_.codeOf(key))) return ::testing::AssertionFailure() << key.toStdString() << " did not pair";
    if (key == QLatin1String("till2") || key == QLatin1String("kitchen")) {
      if (!app.shows("confirmTitle") || !app.click("confirmCancel") || !app.gone("confirmTitle"))
        return ::testing::AssertionFailure() << "no branch-master question on " << key.toStdString();
    }
    d.screen = screen;
    return app.shows(screen, 30000) ? ::testing::AssertionSuccess()
                                    : ::testing::AssertionFailure() << key.toStdString() << " shows no " << screen.toStdString()
                                                                    << ": " << logOf(key);
  }

  // SIGKILL, and a start again on the same folder, up on its screen.
  ::testing::AssertionResult killAndRestart(const QString& key) {
    ShopDevice& d = device(key);
    d.app->kill();
    ++d.kills;
    ++killed_;
    if (key == QLatin1String("hub")) cloud_.hubPort.reset();
    if (!d.app->start()) return ::testing::AssertionFailure() << key.toStdString() << " did not start again";
    if (key != QLatin1String("till2") && key != QLatin1String("hub"))
      d.app->send({{"cmd", "resize"}, {"width", 1920}, {"height", 1080}});
    if (key == QLatin1String("hub") && !waitUntil([&] { return cloud_.hubPort.has_value(); }, 30000))
      return ::testing::AssertionFailure() << "the hub did not come up again: " << logOf(key);
    return d.app->shows(d.screen, 30000) ? ::testing::AssertionSuccess()
                                         : ::testing::AssertionFailure() << key.toStdString() << " shows no "
                                                                         << d.screen.toStdString() << " after a kill: "
                                                                         << logOf(key);
  }

  // A counter order rung on a till and paid in cash: a burger, and a cola with every other one. True once the
  // till's screen confirmed the payment (its sale summary), and then back on the register.
  bool counterOrder(App& till, bool withDrink) {
    // A till started again opens on its home screen; the register is a tap away.
    if (till.has("homeTouch-Sales") && !till.click("homeTouch-Sales")) return false;
    if (!till.shows("register.grid")) return false;
    if (!till.tap("Mains") || !till.tap("Burger", "register.grid")) return false;
    if (withDrink && (!till.click("register.backToCategories") || !till.tap("Drinks") || !till.tap("Cola", "register.grid")))
      return false;
    if (!till.click("ticketPanel.main") || !till.shows("checkoutScreen") || !till.click("keyCash") ||
        !till.click("quick20") || !till.shows("saleSummary"))
      return false;
    ++confirmed_;
    return till.click("summaryMain") && till.gone("checkoutScreen") && till.click("register.backToCategories");
  }

  // The cards the kitchen shows that still have a step before ready.
  static QStringList toBump(App& kitchen) {
    static const QStringList done{"READY", "COLLECTED", "DELIVERED", "DONE"};
    QStringList out;
    for (const QJsonValue& n : kitchen.send({{"cmd", "names"}}).value("names").toArray()) {
      const QString name = n.toString();
      if (!name.startsWith(QLatin1String("bump."))) continue;
      const QString key = name.mid(5);
      if (!done.contains(kitchen.get("statusChip." + key, "text").toString())) out << key;
    }
    return out;
  }

  // Every card the kitchen shows bumped on to ready, a tap at a time, each tap taken (its card moved on) before
  // the next.
  void bumpAll(App& kitchen) {
    for (int taps = 0; taps < 4 * orders_ + 8; ++taps) {
      const QStringList keys = toBump(kitchen);
      if (keys.isEmpty()) return;
      const QString key = keys.first();
      const QString before = kitchen.get("statusChip." + key, "text").toString();
      if (!kitchen.click("bump." + key)) continue;
      waitUntil([&] { return !kitchen.has("bump." + key) || kitchen.get("statusChip." + key, "text").toString() != before; },
                10000);
    }
  }

  FakeTcpPrinter kitchen_;
  FakeTcpPrinter bar_;
  FakeTcpPrinter counter_;  // the receipts
  const int orders_;
  const int kills_;
  const quint32 seed_;
  QRandomGenerator random_;
  ShopCloud cloud_;
  std::vector<std::unique_ptr<ShopDevice>> devices_;
  int confirmed_ = 0;
  int killed_ = 0;
};

TEST_F(WholeShop, ABusyDayLosesNoOrderAndPrintsEachTicketOnceAcrossKills) {
  ASSERT_TRUE(pairHubTill());
  ASSERT_TRUE(pair("till2", "homeTouch-Sales"));
  ASSERT_TRUE(pair("kitchen", "kdsScreen"));
  ASSERT_TRUE(pair("board", "boardScreen"));

  // The moments of the kills: after which order, and which device.
  const QStringList killable{"kitchen", "board", "till2"};
  std::multimap<int, QString> killsAt;
  for (int k = 0; k < kills_; ++k)
    killsAt.emplace(int(random_.bounded(std::max(1, orders_))), killable[int(random_.bounded(int(killable.size())))]);

  for (int i = 0; i < orders_; ++i) {
    App& till = *device(i % 2 == 0 ? "hub" : "till2").app;
    ASSERT_TRUE(counterOrder(till, i % 2 == 1)) << "order " << i << " on " << (i % 2 == 0 ? "the hub till" : "the second till")
                                                << ": " << logOf(i % 2 == 0 ? "hub" : "till2");
    auto [from, to] = killsAt.equal_range(i);
    for (auto it = from; it != to; ++it) ASSERT_TRUE(killAndRestart(it->second));
    bumpAll(*device("kitchen").app);
  }

  // The day's last orders reach the records and the kitchen has bumped every one to ready.
  const auto allReady = [&] {
    if (int(cloud_.orders().size()) < confirmed_) return false;
    for (const auto& [cid, o] : cloud_.orders())
      if (o.status != QLatin1String("ready")) return false;
    return true;
  };
  EXPECT_TRUE(waitUntil([&] {
    bumpAll(*device("kitchen").app);
    return allReady();
  }, 60000)) << cloud_.orders().size() << " stored of " << confirmed_ << " confirmed; " << cloud_.asked();

  // Every order a till confirmed is in the records once.
  int reposted = 0;
  for (const auto& [cid, o] : cloud_.orders()) reposted += o.posts > 1;
  if (qEnvironmentVariableIsSet("TAVRIN_SHOP_DUMP"))
    for (const auto& [cid, o] : cloud_.orders())
      std::printf("%s by %s: callout %s %s\n", qPrintable(cid), qPrintable(o.posters.join(",")),
                  o.body.value("callout", std::string()).c_str(), o.body.value("orderNumber", std::string()).c_str());
  if (qEnvironmentVariableIsSet("TAVRIN_SHOP_DUMP")) {
    const QString folder = qEnvironmentVariable("TAVRIN_SHOP_DUMP");
    QDir().mkpath(folder);
    for (const auto& [name, printer] : {std::pair{"kitchen", &kitchen_}, std::pair{"bar", &bar_}}) {
      const QList<QByteArray> jobs = printer->jobs();
      for (qsizetype i = 0; i < jobs.size(); ++i) {
        QFile f(QStringLiteral("%1/%2-%3.bin").arg(folder, QString::fromLatin1(name)).arg(i));
        if (f.open(QIODevice::WriteOnly)) f.write(jobs[i]);
      }
    }
    for (const RecordedRequest& r : cloud_.server.requests())
      if (r.method == "POST" || r.method == "PATCH")
        std::printf("%s %s %s\n", qPrintable(r.method), qPrintable(r.path), r.header("x-device-token").left(20).constData());
  }
  EXPECT_EQ(int(cloud_.orders().size()), confirmed_) << cloud_.asked();

  // No status went back.
  for (const auto& [cid, o] : cloud_.orders())
    EXPECT_FALSE(o.movedBack) << cid.toStdString() << " went " << o.statuses.join(" -> ").toStdString();

  // The hub prints one ticket of the whole order as it takes it, on the printers that serve the kitchen: each
  // order's ticket is on the kitchen's printer once, and no kitchen ticket reaches the bar's or the counter's.
  ASSERT_TRUE(kitchen_.settle());
  ASSERT_TRUE(bar_.settle());
  ASSERT_TRUE(counter_.settle());
  std::map<QString, int> tickets;
  for (const QByteArray& job : kitchen_.jobs()) ++tickets[calloutOf(job)];
  int twice = 0;
  int never = 0;
  for (const auto& [cid, o] : cloud_.orders()) {
    const int got = tickets[digitsOf(o.number)];
    twice += got > 1;
    never += got == 0;
    EXPECT_EQ(got, 1) << "order " << o.number.toStdString() << " printed " << got << " time(s) in the kitchen";
  }
  EXPECT_EQ(int(kitchen_.jobs().size()), int(cloud_.orders().size()));
  for (FakeTcpPrinter* other : {&bar_, &counter_})
    for (const QByteArray& job : other->jobs())
      EXPECT_TRUE(calloutOf(job).isEmpty()) << "a kitchen ticket at the " << (other == &bar_ ? "bar" : "counter");

  // The board calls every order ready within 10 s of the last bump.
  App& board = *device("board").app;
  const auto settleStart = std::chrono::steady_clock::now();
  const auto boardShowsAll = [&] {
    for (const auto& [cid, o] : cloud_.orders()) {
      const QJsonObject ready{{"cmd", "findText"}, {"text", digitsOf(o.number)}, {"within", "readyColumn"}};
      if (!board.send(ready).value("found").toBool()) return false;
    }
    return true;
  };
  const bool settled = waitUntil(boardShowsAll, 10000);
  const auto settleMs =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - settleStart).count();
  EXPECT_TRUE(settled) << "the board does not show every ready order; " << logOf("board");

  std::printf("confirmed: %d stored: %d duplicates: %d lost: %d reposted: %d kills: %d printed twice: %d "
              "never printed: %d board settled: %lld ms\n",
              confirmed_, int(cloud_.orders().size()), std::max(0, int(cloud_.orders().size()) - confirmed_),
              std::max(0, confirmed_ - int(cloud_.orders().size())), reposted, killed_, twice, never,
              static_cast<long long>(settleMs));
}

}  // namespace
