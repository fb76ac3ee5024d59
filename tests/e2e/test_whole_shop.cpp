// A whole shop on one machine: every device its own tavrin_app process offscreen with the test driver preloaded and
// its own home folder, paired by code against the shop cloud stand-in (tools/shop_cloud, its own process on
// 127.0.0.1), with the shop's printers as fake network printers on loopback: a hub till, a second till, a kitchen
// display of both stations, an order-status board and (against the stand-in) a menu screen. A scripted day is driven through their screens: counter
// orders rung on both tills and paid in cash, the kitchen bumping each to started and to ready, the board calling
// their numbers; meanwhile devices are killed with SIGKILL at random moments and started again on their own folders.
// Against the stand-in the rest of the day comes in: a kiosk (its customers paying at the counter, taken at the front
// till, and later at its card machine once the shop takes the money first), a waiter's handset ringing rounds at
// tables and collecting their orders once ready, and tables rung on both tills, whose bills the tills take.
//
// At the end: every order a till's screen confirmed is in the records exactly once (by "clientOrderId"), no two
// under one number; each order's kitchen ticket is on each printer the hub prints on exactly once, and on no other;
// no order's status stayed back; the board shows every order ready within 10 s of the last change, and the menu
// screen calls the order made ready last; each till's day report adds up to the records to the penny; every
// approved card charge is one paid order; no table is left open or owing, and no order unpaid.
//
// TAVRIN_SHOP_ORDERS (default 8, 4 on the sanitizer build) and TAVRIN_SHOP_KILLS (default one of each kind of device
// killed, 1 there) size the day; every kind is killed once before any is killed again;
// the second till is killed too (TAVRIN_SHOP_KILL_TILL=0 leaves it alone), and TAVRIN_SHOP_KILL_HUB=1 kills the till
// acting as the hub: against the stand-in both tills host a hub, one acting and one standing by, and the acting one
// stays down until the stand-in names the standby to the shop, which then acts;
// the kiosk and the waiter's handset are killed too unless TAVRIN_SHOP_KILL_SERVICE=0;
// TAVRIN_SHOP_SEED repeats the moments of a failed run's kills (every run prints its seed);
// TAVRIN_SHOP_FAKE_CLOUD=1 runs the day against a fake of the cloud in the test instead, which
// also sees every post; TAVRIN_SHOP_KEEP=1 keeps the stand-in's folder and every device's home (their paths printed). bench/whole_shop.sh runs a long day and prints the figures the test collects.
#include "app_process.h"

#include "core/domain/json.h"
#include "support/await.h"
#include "support/fake_http_server.h"
#include "support/fake_tcp_printer.h"
#include "support/held_port.h"
#include "tools/shop_cloud/shop_cloud.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <memory>
#include <optional>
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

// A folder of the day, kept after it with TAVRIN_SHOP_KEEP=1 (for a failure's logs), its path printed then.
std::unique_ptr<QTemporaryDir> dayFolder(const char* what) {
  auto dir = std::make_unique<QTemporaryDir>();
  if (qEnvironmentVariable("TAVRIN_SHOP_KEEP") == QLatin1String("1")) {
    dir->setAutoRemove(false);
    std::printf("kept: %s in %s\n", what, qPrintable(dir->path()));
  }
  return dir;
}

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

// An order as the records hold it.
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
// The shop's cloud as the test sees it: where the devices reach it, the code that pairs each, where the hub till
// said its hub listens, and the orders it holds.
class Cloud {
 public:
  virtual ~Cloud() = default;
  virtual QString base() const = 0;
  virtual QString codeOf(const QString& key) const = 0;
  virtual std::optional<int> hubPort() = 0;
  virtual std::map<QString, StoredOrder> orders() = 0;
  // What the devices asked lately (for a failure's message), when it is known.
  virtual std::string asked() const { return {}; }
  // The menu the day rings: a grill item and a bar item, each with its category.
  QString mainCategory, main, drinkCategory, drink;
  // The stations whose printers the hub prints every order on, and the other printers' (no hub ticket there).
  QStringList hubPrinters, otherPrinters;
};

// A fake of the shop's cloud, in the test: the device API on 127.0.0.1. One pairing code per device (its token and
// profile), the hub till's address handed to the others, a menu of a grill item and a bar item, the shop's three
// printers, and a store of the orders posted to it, kept once by "clientOrderId" as the records keep them.
class ShopCloud : public Cloud {
 public:
  struct Device {
    QString key;  // the test's name for it
    QString code;
    QString token;
    QString role;
    QString name;
    bool hub = false;
  };


  // The printers' ports by station: the kitchen's (which takes the grill's tickets), the bar's, the counter's.
  explicit ShopCloud(const std::map<QString, quint16>& ports)
      : kitchenPort_(ports.at("kitchen")), barPort_(ports.at("bar")), counterPort_(ports.at("counter")) {
    devices_ = {{"hub", "111111", "shop-token-hub-till-0123456", "pos", "Front till", true},
                {"till2", "222222", "shop-token-second-till-01234", "pos", "Back till", false},
                {"kitchen", "333333", "shop-token-kitchen-0123456789", "kitchen", "Kitchen pass", false},
                {"board", "444444", "shop-token-board-01234567890", "status-board", "Collection board", false}};
    server.setResponder([this](const RecordedRequest& r) { return answer(r); });
    mainCategory = "Mains";
    main = "Burger";
    drinkCategory = "Drinks";
    drink = "Cola";
    hubPrinters = {"kitchen"};
    otherPrinters = {"bar", "counter"};
  }
  QString base() const override { return server.baseUrl(); }
  QString codeOf(const QString& key) const override {
    for (const Device& d : devices_)
      if (d.key == key) return d.code;
    return {};
  }
  std::map<QString, StoredOrder> orders() override { return orders_; }
  std::optional<int> hubPort() override { return hubPort_; }
  void forgetHub() { hubPort_.reset(); }
  // The order the records hold under either of its ids.
  StoredOrder* find(const QString& id) {
    if (auto it = orders_.find(id); it != orders_.end()) return &it->second;
    for (auto& [cid, o] : orders_)
      if (o.cloudId == id) return &o;
    return nullptr;
  }
  // What the devices asked, in order (for a failure's message).
  std::string asked() const override {
    const int last = 60;
    std::string out;
    const auto& all = server.requests();
    for (qsizetype i = std::max<qsizetype>(0, all.size() - last); i < all.size(); ++i)
      out += (all[i].method + " " + all[i].path + "\n").toStdString();
    return out;
  }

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
    if (!d.hub && hubPort_) p["master"] = Json{{"host", "127.0.0.1"}, {"port", *hubPort_}};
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
      if (d->hub && port > 0) hubPort_ = port;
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
      o->statuses << status + " (" + d->key + ")";  // who sent it, for the message when one goes back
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
  std::optional<int> hubPort_;
};

// The shop cloud stand-in (tools/shop_cloud) as its own process on 127.0.0.1, with a folder of its own and the
// shop's printers, the grill's and the bar's. The test reads the orders it holds from its store, and the rest through
// the device API, as a device it paired itself (the signage screen's code, which no device of the day uses).
class StandIn : public Cloud {
 public:
  explicit StandIn(const std::map<QString, quint16>& ports) {
    mainCategory = "Mains";
    main = "Steak";
    drinkCategory = "Drinks";
    drink = "Soft drink";
    // No printer serves the kitchen as such: the hub prints each order on every one.
    hubPrinters = {"grill", "bar"};
    // The acting hub till unheard for 20 s (two and a half of its beats) hands the hub to the standby.
    QStringList args{"--folder", folder_->path(), "--port", "0", "--master-quiet", "20"};
    for (const auto& [station, port] : ports) args << "--printer" << QStringLiteral("%1=127.0.0.1:%2").arg(station).arg(port);
    process_.setProcessChannelMode(QProcess::MergedChannels);
    process_.setStandardOutputFile(folder_->path() + "/output.txt");
    process_.start(QStringLiteral(TAVRIN_SHOP_CLOUD), args);
    process_.waitForStarted(10000);
    waitUntil([&] { return !read("address").isEmpty() || process_.state() == QProcess::NotRunning; }, 30000);
    base_ = read("address").trimmed();
    for (const QString& line : read("codes.txt").split('\n', Qt::SkipEmptyParts)) {
      const QStringList parts = line.simplified().split(' ');
      if (parts.size() == 2) codes_.insert(parts[0], parts[1]);
    }
    const Json claimed = call("POST", "/api/device/claim", Json{{"code", codes_.value("signage").toStdString()}});
    token_ = QString::fromStdString(claimed.value("token", std::string()));
  }
  ~StandIn() override {
    process_.kill();
    process_.waitForFinished(10000);
  }
  bool up() const { return !base_.isEmpty() && !token_.isEmpty(); }
  QString base() const override { return base_; }
  QString codeOf(const QString& key) const override {
    return codes_.value(key == QLatin1String("hub") ? QStringLiteral("till") : key);
  }
  std::optional<int> hubPort() override {
    const Json me = call("GET", "/api/device/me");
    if (!me.contains("master") || !me["master"].is_object()) return std::nullopt;
    return me["master"].value("port", 0);
  }
  std::map<QString, StoredOrder> orders() override {
    std::map<QString, StoredOrder> out;
    // Every order its store holds, read from its folder: the device API lists the newest 300 and the live orders
    // only, and a long day's closed tables from before those 300 are in neither.
    std::vector<Json> list;
    try {
      list = shopcloud::ShopCloud::ordersIn(folder_->path());
    } catch (const std::exception& e) {
      std::printf("the stand-in's store could not be read: %s\n", e.what());
    }
    for (const Json& row : list) {
      StoredOrder o;
      o.cloudId = jr::textOr(row, {"_id"});
      o.clientId = jr::textOr(row, {"clientOrderId"});
      o.number = jr::textOr(row, {"orderNumber"});
      o.status = jr::textOr(row, {"status"});
      o.total = jr::numberOr(row, {"totalAmount"}, 0.0);
      o.body = row;
      o.posts = 1;
      int rank = -1;
      for (const Json& step : row.value("statusHistory", Json::array())) {
        const QString status = jr::textOr(step, {"status"});
        o.statuses << status;
        if (statusRank(status) < rank) o.movedBack = true;
        rank = std::max(rank, statusRank(status));
      }
      out.emplace(o.clientId.isEmpty() ? o.cloudId : o.clientId, std::move(o));
    }
    return out;
  }
  std::string asked() const override { return read("output.txt").right(3000).toStdString(); }
  // From now on the kiosk takes the money at its card machine first (read as it starts).
  void setKioskPaysFirst() {
    QFile f(folder_->path() + "/kiosk-pays-first");
    if (f.open(QIODevice::WriteOnly)) f.close();
  }
  // The card machines' sales as the stand-in keeps them.
  Json cardSales() const { return jr::parse(read("card-sales.json").toStdString()).value_or(Json::array()); }
  // The tables it holds open.
  Json openTables() const { return call("GET", "/api/device/tables"); }
  // What it said it does not answer.
  QStringList unanswered() const {
    QStringList out;
    for (const QString& line : read("output.txt").split('\n'))
      if (line.startsWith(QLatin1String("Not answered here: "))) out << line.mid(19);
    return out;
  }

 private:
  QString read(const QString& name) const {
    QFile f(folder_->path() + "/" + name);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
  }
  // One request to the stand-in, answered within 20 s; its JSON (null when there is none).
  Json call(const QByteArray& method, const QString& path, const std::optional<Json>& body = std::nullopt) const {
    QNetworkRequest request(QUrl(base_ + path));
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    if (!token_.isEmpty()) request.setRawHeader("x-device-token", token_.toUtf8());
    const QByteArray bytes = body ? QByteArray::fromStdString(body->dump()) : QByteArray();
    QNetworkReply* reply = network_.sendCustomRequest(request, method, bytes);
    waitUntil([&] { return reply->isFinished(); }, 20000);
    const QByteArray answer = reply->isFinished() ? reply->readAll() : QByteArray();
    reply->abort();
    reply->deleteLater();
    return jr::parse(answer.toStdString()).value_or(Json());
  }

  std::unique_ptr<QTemporaryDir> folder_ = dayFolder("the stand-in");
  QProcess process_;
  QString base_;
  QString token_;
  QHash<QString, QString> codes_;
  mutable QNetworkAccessManager network_;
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
  std::unique_ptr<QTemporaryDir> home;
  std::unique_ptr<App> app;
  int kills = 0;
  QString screen;  // the item its role screen shows once it is up
};

class WholeShop : public ::testing::Test {
 protected:
  WholeShop()
      : orders_(envNumber("TAVRIN_SHOP_ORDERS", kShortDay ? 4 : 8)),
        kills_(envNumber("TAVRIN_SHOP_KILLS", kShortDay ? 1 : -1)),
        seed_(quint32(envNumber("TAVRIN_SHOP_SEED", int(QRandomGenerator::global()->bounded(1 << 30))))),
        random_(seed_) {
    // The stand-in by default; TAVRIN_SHOP_FAKE_CLOUD=1 runs the day against the test's own fake instead.
    const bool fake = qEnvironmentVariable("TAVRIN_SHOP_FAKE_CLOUD") == QLatin1String("1");
    const QStringList stations = fake ? QStringList{"kitchen", "bar", "counter"} : QStringList{"grill", "bar"};
    std::map<QString, quint16> ports;
    for (const QString& station : stations) {
      printers_[station] = std::make_unique<FakeTcpPrinter>();
      ports[station] = printers_[station]->port();
    }
    if (fake) {
      fake_ = new ShopCloud(ports);
      cloud_.reset(fake_);
    } else {
      auto standIn = std::make_unique<StandIn>(ports);
      standInUp_ = standIn->up();
      standIn_ = standIn.get();
      cloud_ = std::move(standIn);
    }
    std::printf("whole shop: seed %u, %d orders, %s, %s\n", seed_, orders_,
                kills_ < 0 ? "a kill of each kind of device" : qPrintable(QStringLiteral("%1 kills").arg(kills_)),
                fake ? "the test's cloud" : "the shop cloud stand-in");
  }

  ShopDevice& device(const QString& key) {
    for (auto& d : devices_)
      if (d->key == key) return *d;
    auto d = std::make_unique<ShopDevice>();
    d->key = key;
    d->home = dayFolder(qPrintable(key));
    d->app = std::make_unique<App>(d->home->path(), cloud_->base());
    d->app->setEnv("TAVRIN_HUB_LOOPBACK", "1");
    // The hub till's hub keeps its port across its restarts, as a shop's hub does.
    if (key == QLatin1String("hub") && hubPort_.held()) d->app->setEnv("TAVRIN_HUB_PORT", QString::number(hubPort_.port()));
    if (key == QLatin1String("till2") && standbyPort_.held())
      d->app->setEnv("TAVRIN_HUB_PORT", QString::number(standbyPort_.port()));
    // The board writes down the frame that first shows each ready number, start after start.
    if (key == QLatin1String("board")) {
      d->app->setEnv("TAVRIN_E2E_SEEN_WITHIN", "readyList");
      d->app->setEnv("TAVRIN_E2E_SEEN_FILE", d->home->path() + "/ready-frames.txt");
    }
    devices_.push_back(std::move(d));
    return *devices_.back();
  }

  // What a device logged, for a failure's message.
  std::string logOf(const QString& key) {
    const App& app = *device(key).app;
    const QString stalls = app.stalls();
    return (app.deviceLog().right(4000) + (app.running() ? QString() : "\n[it is not running] " + app.output().right(2000)) +
            (stalls.isEmpty() ? QString() : "\n[its screen was held] " + stalls.right(6000)))
        .toStdString();
  }

  // The hub till: paired as the branch master, started again once it holds the shop's key (its hub admits the
  // shop's screens from then on), and up once it told the cloud where its hub listens.
  ::testing::AssertionResult pairHubTill() {
    ShopDevice& d = device("hub");
    App& till = *d.app;
    if (!till.start()) return ::testing::AssertionFailure() << "the hub till did not start: " << till.output().toStdString();
    if (!pairWithCode(till, cloud_->codeOf("hub"))) return ::testing::AssertionFailure() << "the hub till did not pair";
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
    if (fake_) fake_->forgetHub();
    if (!till.start()) return ::testing::AssertionFailure() << till.output().toStdString();
    if (!hubListens())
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
    if (!pairWithCode(app, cloud_->codeOf(key))) return ::testing::AssertionFailure() << key.toStdString() << " did not pair";
    if (key == QLatin1String("till2") || key == QLatin1String("kitchen")) {
      if (!app.shows("confirmTitle") || !app.click("confirmCancel") || !app.gone("confirmTitle"))
        return ::testing::AssertionFailure() << "no branch-master question on " << key.toStdString();
    }
    if (key == QLatin1String("signage") || key == QLatin1String("kiosk") || key == QLatin1String("waiter")) {
      // A menu screen is no till: it asks no question, or is told it is no branch master.
      waitUntil([&] { return app.has(screen) || app.has("confirmTitle"); }, 30000);
      if (app.has("confirmTitle") && (!app.click("confirmCancel") || !app.gone("confirmTitle")))
        return ::testing::AssertionFailure() << "the menu screen's question did not go";
    }
    d.screen = screen;
    return app.shows(screen, 30000) ? ::testing::AssertionSuccess()
                                    : ::testing::AssertionFailure() << key.toStdString() << " shows no " << screen.toStdString()
                                                                    << ": " << logOf(key);
  }

  // The orders a till's journal of sent orders holds (client order id to the till), kept as they are read: read
  // before each kill and at the end, so that an order lost on the way is named with the till that confirmed it.
  void readJournal(const QString& key) {
    if (key != QLatin1String("hub") && key != QLatin1String("till2")) return;
    QFile f(device(key).home->path() + "/.local/share/Tavrin/Tavrin/preferences.json");
    if (!f.open(QIODevice::ReadOnly)) return;
    const QString text = QJsonDocument::fromJson(f.readAll()).object().value("app.orderJournal").toString();
    for (const QJsonValue& e : QJsonDocument::fromJson(text.toUtf8()).array())
      if (const QString cid = e.toObject().value("cid").toString(); !cid.isEmpty()) journalled_.try_emplace(cid, key);
  }

  // The till acting as the hub now, and the one standing by ("hub" is the till paired as the branch master).
  QString standbyTill() const { return acting_ == QLatin1String("hub") ? QStringLiteral("till2") : QStringLiteral("hub"); }
  quint16 hubPortOf(const QString& key) const { return key == QLatin1String("hub") ? hubPort_.port() : standbyPort_.port(); }

  // The till acting as the hub is killed and stays down until the stand-in names the standby to the shop; an order
  // is rung on the standby meanwhile; then the killed till starts again and stands by, linked to the acting one.
  ::testing::AssertionResult killActingHub() {
    readJournal("hub");
    readJournal("till2");
    const QString down = acting_;
    const QString up = standbyTill();
    killTimes_.emplace_back(QDateTime::currentMSecsSinceEpoch(), down);
    ShopDevice& d = device(down);
    const qsizetype welcomed = d.app->deviceLog().count(QStringLiteral("the hub takes on"));
    const qint64 from = QDateTime::currentMSecsSinceEpoch();
    d.app->kill();
    ++d.kills;
    ++killed_;
    if (!waitUntil([&] { return cloud_->hubPort() == int(hubPortOf(up)); }, 90000))
      return ::testing::AssertionFailure() << "the stand-in did not name the " << up.toStdString()
                                           << " as the hub: " << cloud_->asked();
    acting_ = up;
    if (!counterOrder(*device(up).app, false))
      return ::testing::AssertionFailure() << "no order on the " << up.toStdString() << " while the "
                                           << down.toStdString() << " was down, at " << failedStep_.toStdString()
                                           << ": " << logOf(up);
    hubDown_.emplace_back(from, QDateTime::currentMSecsSinceEpoch());
    if (!d.app->start()) return ::testing::AssertionFailure() << down.toStdString() << " did not start again";
    if (!d.app->shows(d.screen, 30000))
      return ::testing::AssertionFailure() << down.toStdString() << " shows no " << d.screen.toStdString()
                                           << " after a kill: " << logOf(down);
    if (!waitUntil([&] { return d.app->deviceLog().count(QStringLiteral("the hub takes on")) > welcomed; }, 30000))
      return ::testing::AssertionFailure() << down.toStdString() << " is not linked to the hub again: " << logOf(down);
    return ::testing::AssertionSuccess();
  }

  // SIGKILL, and a start again on the same folder, up on its screen. Against the stand-in "hub" is the till acting
  // as the hub (above) and "till2" the one standing by.
  ::testing::AssertionResult killAndRestart(const QString& kind) {
    if (standIn_ && kind == QLatin1String("hub")) return killActingHub();
    const QString key = standIn_ && kind == QLatin1String("till2") ? standbyTill() : kind;
    readJournal("hub");
    readJournal("till2");
    killTimes_.emplace_back(QDateTime::currentMSecsSinceEpoch(), key);
    ShopDevice& d = device(key);
    const bool till = key == QLatin1String("till2") || key == QLatin1String("hub");
    const qsizetype welcomed = d.app->deviceLog().count(QStringLiteral("the hub takes on"));
    d.app->kill();
    ++d.kills;
    ++killed_;
    if (key == QLatin1String("hub") && fake_) fake_->forgetHub();
    if (!d.app->start()) return ::testing::AssertionFailure() << key.toStdString() << " did not start again";
    if (key != QLatin1String("till2") && key != QLatin1String("hub"))
      d.app->send({{"cmd", "resize"}, {"width", 1920}, {"height", 1080}});
    if (key == QLatin1String("hub") && !hubListens())
      return ::testing::AssertionFailure() << "the hub did not come up again: " << logOf(key);
    if (!d.app->shows(d.screen, 30000))
      return ::testing::AssertionFailure() << key.toStdString() << " shows no " << d.screen.toStdString()
                                           << " after a kill: " << logOf(key);
    // A till rings again once its link to the hub is up again (the hub welcomed it), so that the day's orders go
    // through the hub (an order rung before then is numbered by the till itself, in its standby range).
    if (till && !waitUntil([&] { return d.app->deviceLog().count(QStringLiteral("the hub takes on")) > welcomed; }, 30000))
      return ::testing::AssertionFailure() << key.toStdString() << " is not linked to the hub again: " << logOf(key);
    return ::testing::AssertionSuccess();
  }

  // The hub till told the cloud where its hub listens, and something listens there.
  bool hubListens() {
    return waitUntil([&] {
      const std::optional<int> port = cloud_->hubPort();
      if (!port || *port <= 0) return false;
      QTcpSocket probe;
      probe.connectToHost(QHostAddress::LocalHost, quint16(*port));
      return probe.waitForConnected(2000);
    }, 30000);
  }

  // A counter order rung on a till and paid in cash: a burger, and a cola with every other one, counted as placed
  // once the checkout has closed. True once the till's register has also cleared its ticket.
  bool counterOrder(App& till, bool withDrink) {
    const auto step = [&](bool ok, const char* what) {
      if (!ok) failedStep_ = QString::fromLatin1(what);
      return ok;
    };
    // A till started again opens on its home screen; the register is a tap away. A till that has just started may
    // still make its role app again once it reads its profile (back on the home screen): the tap is made again
    // until the register is up.
    const bool onRegister = waitUntil([&] {
      if (till.has("register.grid")) return true;
      if (till.has("homeTouch-Sales")) till.send({{"cmd", "click"}, {"name", "homeTouch-Sales"}});
      return false;
    }, 30000);
    if (!step(onRegister, "register")) return false;
    if (till.has("register.backToCategories") && !step(till.click("register.backToCategories"), "categories"))
      return false;
    if (!step(till.tap(cloud_->mainCategory), "main's category") || !step(till.tap(cloud_->main, "register.grid"), "main"))
      return false;
    if (withDrink && (!step(till.click("register.backToCategories"), "back") ||
                      !step(till.tap(cloud_->drinkCategory), "drink's category") ||
                      !step(till.tap(cloud_->drink, "register.grid"), "drink")))
      return false;
    if (!step(till.click("ticketPanel.main"), "pay") || !step(till.shows("checkoutScreen"), "checkout") ||
        !step(till.click("keyCash"), "cash") || !step(till.click("quick50"), "note") ||
        !step(till.shows("saleSummary"), "summary"))
      return false;
    if (!step(till.click("summaryMain"), "done") || !step(till.gone("checkoutScreen"), "checkout closed")) return false;
    // The order is the shop's once the checkout has closed: it was kept on disk with the sale itself, so a kill
    // from here on must not lose it.
    ++confirmed_;
    for (const auto& d : devices_)
      if (d->app.get() == &till) confirmedAt_.emplace_back(QDateTime::currentMSecsSinceEpoch(), d->key);
    return step(waitUntil([&] { return till.get("ticketPanel.empty", "visible").toBool(); }, 30000), "recorded");
  }

  // --- the kiosk, the waiter's handset and the tables ------------------------------------------------------------

  // The kiosk, on its portrait glass, on its attract screen.
  bool kioskUp(App& kiosk) {
    kiosk.send({{"cmd", "resize"}, {"width", 1080}, {"height", 1920}});
    return kiosk.shows("attractStart", 30000);
  }

  // A customer at the kiosk, eating in: a steak found on the kiosk's keyboard, placed at the checkout, paid at the
  // card machine when the shop takes the money first (else at the counter), and the done screen's number. True once
  // the done screen showed the number, and then back on the attract screen.
  bool kioskOrder(App& kiosk, bool card) {
    const auto step = [&](bool ok, const char* what) {
      if (!ok) failedStep_ = QStringLiteral("kiosk: ") + QString::fromLatin1(what);
      return ok;
    };
    if (!step(kioskUp(kiosk), "attract") || !step(kiosk.click("attractStart"), "start") ||
        !step(kiosk.shows("diningScreen", 30000), "dining") || !step(kiosk.click("doorEatIn"), "eat in") ||
        !step(kiosk.shows("orderScreen"), "order screen") || !step(kiosk.click("orderSearch"), "search") ||
        !step(kiosk.shows("homeKeyboard"), "keyboard"))
      return false;
    const QString word = QStringLiteral("steak");
    for (const QChar c : word)
      if (!step(kiosk.click(QStringLiteral("kioskKey.") + c), "key")) return false;
    if (!step(waitUntil([&] { return kiosk.get("homeSearchText", "text").toString() == word; }, 20000), "typed") ||
        !step(kiosk.click("kioskKey.done"), "done key"))
      return false;
    QString item;
    if (!step(waitUntil([&] { return !(item = firstNamed(kiosk, "kioskItemCard.")).isEmpty(); }, 20000), "card") ||
        !step(kiosk.click("kioskItemCard." + item), "item"))
      return false;
    // The item sheet, when the dish asks something first, each question answered with its first value.
    if (kiosk.shows("itemSheetAdd", 10000)) {
      for (int q = 0; q < 4 && kiosk.has(QStringLiteral("sheetValue.%1.0").arg(q)); ++q)
        kiosk.click(QStringLiteral("sheetValue.%1.0").arg(q));
      if (!step(kiosk.click("itemSheetAdd"), "add") || !step(kiosk.gone("itemDetailScreen"), "sheet closed"))
        return false;
    }
    if (!step(kiosk.click("basketViewOrder"), "basket") || !step(kiosk.shows("kioskCheckout"), "checkout") ||
        !step(kiosk.click("placeOrder"), "place"))
      return false;
    if (card && !step(kiosk.shows("payScreen", 30000), "pay screen")) return false;
    QString number;
    if (!step(kiosk.shows("kioskDone", 60000), "done") ||
        !step(waitUntil([&] { return !(number = kiosk.get("doneNumber", "text").toString().trimmed()).isEmpty(); },
                        20000),
              "number"))
      return false;
    ++confirmed_;
    ++(card ? kioskCards_ : kioskCounter_);
    return step(kiosk.click("doneTapArea"), "done tap") && step(kiosk.shows("attractStart", 30000), "attract again");
  }

  // The waiter's handset on its home tiles, Ann signed in with her PIN when it asks who is serving.
  bool waiterHome(App& waiter) {
    const auto step = [&](bool ok, const char* what) {
      if (!ok) failedStep_ = QStringLiteral("waiter: ") + QString::fromLatin1(what) + ", on " + shownNames(waiter);
      return ok;
    };
    if (!step(waitUntil([&] {
          if (waiter.has("bill.back")) waiter.send({{"cmd", "click"}, {"name", "bill.back"}});
          if (waiter.has("waiterHeader.key.Home.touch") && !waiter.has("waiterTiles"))
            waiter.send({{"cmd", "click"}, {"name", "waiterHeader.key.Home.touch"}});
          return waiter.has("waiterTiles") || waiter.has("waiterPicker.member.0.touch");
        }, 40000), "home or who is serving"))
      return false;
    if (waiter.has("waiterTiles")) return true;
    if (!step(waiter.tap("Ann Waite"), "Ann") || !step(waiter.shows("pinKey1"), "PIN pad")) return false;
    for (const QChar d : QStringLiteral("1111"))
      if (!step(waiter.click(QStringLiteral("pinKey") + d), "PIN")) return false;
    return step(waiter.shows("waiterTiles", 30000), "signed in");
  }

  // A round at table `table` on a device that serves tables (the handset, or a till on its Tables tab): the table
  // opened from its tile when it is free, a steak added to its bill and sent to the kitchen, and back to the floor.
  bool tableRound(App& device, int table, bool handset) {
    const auto step = [&](bool ok, const char* what) {
      if (!ok) failedStep_ = QStringLiteral("table %1: %2, on %3").arg(table).arg(QString::fromLatin1(what), shownNames(device));
      return ok;
    };
    if (!step(openTable(device, table, handset), "open") || !step(device.click("bill.addItems"), "add items"))
      return false;
    // (A tap on "Add items" while the bill is still being read is asked again.)
    if (!step(waitUntil([&] {
          if (device.has("ticketPanel.main")) return true;
          if (device.has("bill.addItems") && device.get("bill.addItems", "enabled").toBool())
            device.send({{"cmd", "click"}, {"name", "bill.addItems"}});
          return device.shows("ticketPanel.main", 5000);
        }, 30000), "ticket"))
      return false;
    if (device.has("register.backToCategories") && !step(device.click("register.backToCategories"), "categories"))
      return false;
    if (!step(device.tap(cloud_->mainCategory), "category") || !step(device.tap(cloud_->main), "item") ||
        !step(waitUntil([&] { return device.get("ticketPanel.main", "enabled").toBool(); }, 20000), "send enabled") ||
        !step(device.click("ticketPanel.main"), "send"))
      return false;
    if (!step(device.shows("tableDetailScreen", 30000), "bill again")) return false;
    ++confirmed_;
    ++tableRounds_;
    owing_.insert(table);
    if (!step(device.click("bill.back"), "back") || !step(device.gone("tableDetailScreen"), "floor")) return false;
    return handset || step(tillTab(device, "Sales"), "register");
  }

  // A till on one of its tabs (Sales, Tables, Orders), from wherever it is: its home screen, another tab or a bill.
  static bool tillTab(App& till, const QString& tab) {
    const QString screen = tab == QLatin1String("Sales")    ? QStringLiteral("register.grid")
                           : tab == QLatin1String("Tables") ? QStringLiteral("tablesScreen")
                                                            : QStringLiteral("ordersScreen");
    return waitUntil([&] {
      if (till.has(screen)) return true;
      for (const QString& way : {"railTouch_" + tab, "homeTouch-" + tab, QStringLiteral("bill.back"),
                                 QStringLiteral("journey.close")})
        if (till.has(way)) {
          till.send({{"cmd", "click"}, {"name", way}});
          break;
        }
      return false;
    }, 30000);
  }

  // At the checkout, Cash and a £50 note (Cash asks again until the checkout has the bill and offers the notes).
  static bool cashNote(App& till) {
    return waitUntil([&] {
      if (till.has("quick50")) return true;
      if (till.has("keyCash")) till.send({{"cmd", "click"}, {"name", "keyCash"}});
      return till.shows("quick50", 2000);
    }, 30000) && till.click("quick50");
  }

  // What a device shows, by name (for a failure's message).
  static QString shownNames(App& app) {
    QStringList out;
    for (const QJsonValue& n : app.send({{"cmd", "names"}}).value("names").toArray()) out << n.toString();
    return out.join(", ");
  }

  // The bill of table `table` on its device's floor plan (opened first when it is free).
  bool openTable(App& device, int table, bool handset) {
    const QString cell = QStringLiteral("floorCell_%1").arg(table);
    if (handset) {
      if (!waiterHome(device) || !device.click("homeTouch-Tables")) return false;
    } else {
      if (!tillTab(device, "Tables")) return false;
    }
    if (!device.shows(cell, 30000) || !device.click(cell)) return false;
    waitUntil([&] { return device.has("tableDetailScreen") || device.has("confirmOk"); }, 20000);
    if (device.has("confirmOk") && !device.click("confirmOk")) return false;
    return device.shows("tableDetailScreen", 30000);
  }

  // A till takes table `table`'s bill in cash and closes the table.
  bool payTable(App& till, int table) {
    const auto step = [&](bool ok, const char* what) {
      if (!ok)
        failedStep_ = QStringLiteral("paying table %1: %2 (the bill's button: \"%3\"), on %4")
                          .arg(table)
                          .arg(QString::fromLatin1(what), till.get("bill.pay", "text").toString(), shownNames(till));
      return ok;
    };
    // The bill shows what the table owes once the round rung elsewhere has reached this till.
    if (!step(openTable(till, table, false), "open") ||
        !step(waitUntil([&] { return till.has("bill.pay") && till.get("bill.pay", "text").toString() == "PAY"; }, 30000),
              "owing") ||
        !step(till.click("bill.pay"), "pay") || !step(till.shows("checkoutScreen"), "checkout") ||
        !step(cashNote(till), "cash") || !step(till.shows("saleSummary"), "summary") ||
        !step(till.click("summaryMain"), "done") || !step(till.gone("checkoutScreen"), "checkout closed"))
      return false;
    owing_.erase(table);
    ++tablesClosed_;
    return step(tillTab(till, "Sales"), "register");
  }

  // The day's moments in turn: a counter order on the hub till, a kiosk customer, a waiter's round at a table, the
  // second till's counter order, a table rung on a till. A till about to ring first takes what one customer owes
  // (a kiosk order to pay at the counter, or a table's bill); the waiter collects what is ready before a round.
  static QString kindOf(int i) {
    static const char* const kinds[] = {"hub", "kiosk", "waiter", "kiosk", "till2", "table", "waiter", "till2"};
    return QString::fromLatin1(kinds[i % 8]);
  }
  ::testing::AssertionResult dayStep(int i) {
    const QString kind = kindOf(i);
    QString on = kind;
    bool ok = true;
    if (kind == QLatin1String("hub") || kind == QLatin1String("till2")) {
      App& till = *device(kind).app;
      ok = settleOne(till, kind == QLatin1String("hub")) && counterOrder(till, kind == QLatin1String("till2"));
    } else if (kind == QLatin1String("kiosk")) {
      // The first half of the kiosk's customers pay at the counter; then the shop takes the money at the kiosk's
      // card machine first (the kiosk reads that as it starts again).
      int kioskSteps = 0;
      for (int j = 0; j < orders_; ++j) kioskSteps += kindOf(j) == QLatin1String("kiosk");
      if (!kioskPaysFirst_ && kioskCounter_ >= std::max(1, kioskSteps / 2) && standIn_) {
        standIn_->setKioskPaysFirst();
        kioskPaysFirst_ = true;
        const auto restarted = killAndRestart("kiosk");
        if (!restarted) return restarted;
      }
      // A customer sent to the counter pays there at once, at the front till.
      ok = kioskOrder(*device("kiosk").app, kioskPaysFirst_) && (kioskPaysFirst_ || payKioskOrder(*device("hub").app));
      if (!kioskPaysFirst_) on = QStringLiteral("hub");
    } else if (kind == QLatin1String("waiter")) {
      App& waiter = *device("waiter").app;
      ok = waiterCollect(waiter) && tableRound(waiter, nextTable(), true);
    } else {
      on = (i / 8) % 2 == 0 ? QStringLiteral("hub") : QStringLiteral("till2");
      ok = tableRound(*device(on).app, nextTable(), false);
    }
    if (ok) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "step " << i << " (" << kind.toStdString() << ") on " << on.toStdString()
                                         << " stopped at " << failedStep_.toStdString() << ": " << logOf(on);
  }

  // A table with nothing owed on it (the shop has ten).
  int nextTable() {
    for (int n = 0; n < 10; ++n) {
      const int t = (lastTable_ + n) % 10 + 1;
      if (!owing_.count(t)) {
        lastTable_ = t;
        return t;
      }
    }
    return 0;
  }

  // What one customer owes, taken on this till: a kiosk order to pay at the counter first, else a table's bill.
  // (The kiosk's counter orders are taken at the front till, the hub.)
  bool settleOne(App& till, bool front) {
    if (front && kioskOwed(till)) return payKioskOrder(till);
    if (!owing_.empty()) return payTable(till, *owing_.begin());
    return true;
  }
  // Everything still owed, taken on this till.
  bool settleAll(App& till) {
    while (kioskOwed(till))
      if (!payKioskOrder(till)) return false;
    while (!owing_.empty())
      if (!payTable(till, *owing_.begin())) return false;
    return true;
  }
  bool kioskOwed(App&) const { return kioskPaid_ < kioskCounter_; }

  // On the till's Orders tab, a kiosk order still to pay is opened and paid in cash from its details.
  bool payKioskOrder(App& till) {
    const auto step = [&](bool ok, const char* what) {
      if (!ok) failedStep_ = QStringLiteral("paying a kiosk order: ") + QString::fromLatin1(what);
      return ok;
    };
    if (!step(tillTab(till, "Orders"), "orders")) return false;
    // The order the kiosk placed shows once the hub has it; each kiosk order is looked at once.
    QString id;
    failedStep_.clear();
    const bool found = waitUntil([&] {
      // The orders of a lane with more than its box shows are read as a person scrolls it (a lane makes only the
      // tiles near what is on screen).
      std::map<QString, QString> laneOf;  // an order's details, to the lane it is in
      for (const QJsonValue& n : till.send({{"cmd", "names"}}).value("names").toArray()) {
        const QString name = n.toString();
        if (name.startsWith(QLatin1String("details.kiosk-"))) laneOf.try_emplace(name);
        if (!name.startsWith(QLatin1String("laneList.")) && !name.startsWith(QLatin1String("laneGrid.")) &&
            !name.startsWith(QLatin1String("laneRow.")))
          continue;
        for (const QJsonValue& in : till.send({{"cmd", "readList"}, {"name", name}}).value("names").toArray())
          if (in.toString().startsWith(QLatin1String("details.kiosk-"))) laneOf.try_emplace(in.toString(), name);
      }
      for (const auto& [name, lane] : laneOf) {
        const QString cid = name.mid(8);
        if (kioskLooked_.count(cid)) continue;
        if (!lane.isEmpty() && !till.has(name)) till.send({{"cmd", "readList"}, {"name", lane}, {"until", name}});
        if (!till.click(name) || !till.shows("journey.close")) {
          failedStep_ = QStringLiteral("paying a kiosk order: its details (%1) did not open").arg(name);
          continue;
        }
        // Until the kiosk takes the money first, each of its orders is paid here: its details offer Pay once they
        // have the order (a busy till takes a while); after, one paid at the card machine offers none.
        if (till.shows("journey.button.pay", kioskPaysFirst_ ? 3000 : 20000)) {
          id = cid;
          kioskLooked_.insert(cid);
          return true;
        }
        if (!kioskPaysFirst_) {
          QStringList buttons;
          for (const QJsonValue& b : till.send({{"cmd", "names"}}).value("names").toArray())
            if (b.toString().startsWith(QLatin1String("journey."))) buttons << b.toString();
          std::printf("%s, to be paid at the counter, offers no Pay: %s\n", qPrintable(cid), qPrintable(buttons.join(", ")));
        }
        kioskLooked_.insert(cid);  // paid already: at the card machine
        till.click("journey.close");
        till.gone("journey.close");
      }
      return false;
    }, 30000);
    if (!found && failedStep_.contains(QLatin1String("did not open"))) return false;
    if (!step(found, qPrintable("an order to pay, on " + shownNames(till))) || !step(till.click("journey.button.pay"), "pay") ||
        !step(till.shows("checkoutScreen"), "checkout") || !step(cashNote(till), "cash") ||
        !step(till.shows("saleSummary"), "summary") || !step(till.click("summaryMain"), "done") ||
        !step(till.gone("checkoutScreen"), "checkout closed"))
      return false;
    ++kioskPaid_;
    return step(tillTab(till, "Sales"), "register");
  }

  // On the handset's Orders list, every table's order that is ready is collected with one tap.
  bool waiterCollect(App& waiter) {
    if (!waiterHome(waiter)) return false;
    if (!waiter.click("homeTouch-Orders") || !waiter.shows("waiterHeader.key.Home.touch")) {
      failedStep_ = QStringLiteral("waiter: orders, on ") + shownNames(waiter);
      return false;
    }
    for (const auto& [cid, o] : cloud_->orders())
      if (jr::textOr(o.body, {"orderType"}) == QLatin1String("table")) tableClients_.insert(cid);
    for (int taps = 0; taps < 40; ++taps) {
      if (waiter.has("waiterBanner.touch")) waiter.click("waiterBanner.touch");
      QString card;
      for (const QJsonValue& n : waiter.send({{"cmd", "names"}}).value("names").toArray()) {
        const QString name = n.toString();
        if (!name.startsWith(QLatin1String("waiterOrders.card.")) || name.count(u'.') != 2) continue;
        // The waiter serves the tables; a counter's or the kiosk's customer collects at the counter.
        if (waiter.send({{"cmd", "findText"}, {"text", "COLLECT"}, {"within", name}}).value("found").toBool() &&
            tableClients_.count(name.mid(18))) {
          card = name;
          break;
        }
      }
      if (card.isEmpty()) break;
      if (!waiter.tap("COLLECT", card) || !waiter.gone(card)) {
        failedStep_ = QStringLiteral("waiter: collect ") + card;
        return false;
      }
      ++collected_;
    }
    return waiter.click("waiterHeader.key.Home.touch") && waiter.shows("waiterTiles");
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
      const QString bump = "bump." + key;
      const QString before = kitchen.get("statusChip." + key, "text").toString();
      if (!kitchen.shows(bump) || !waitUntil([&] { return kitchen.get(bump, "enabled").toBool(); }, 10000)) continue;
      // The button names the step it takes ("READY" makes the order ready, and its card leaves the kitchen's view).
      const bool makesReady = kitchen.send({{"cmd", "get"}, {"name", bump}, {"child", "contentItem"}, {"property", "text"}})
                                  .value("value")
                                  .toString() == QLatin1String("READY");
      const qint64 tappedAt = QDateTime::currentMSecsSinceEpoch();
      if (!kitchen.send({{"cmd", "click"}, {"name", bump}}).value("ok").toBool()) continue;
      waitUntil([&] { return !kitchen.has(bump) || kitchen.get("statusChip." + key, "text").toString() != before; },
                10000);
      // The tap that made the card ready, for the time the board takes to call it.
      const bool taken = !kitchen.has(bump) || kitchen.get("statusChip." + key, "text").toString() != before;
      if (makesReady && taken) readyTappedAt_[key] = tappedAt;
    }
  }

  // Every text the board's column shows, read through from its top as a person scrolls it (the board makes only
  // the chips near what is on screen); nullopt when the board does not answer.
  static std::optional<std::set<QString>> columnTexts(App& board, const char* list) {
    const QJsonObject answer = board.send({{"cmd", "readList"}, {"name", list}});
    if (!answer.value("ok").toBool()) {
      // An empty column shows no list, only its dash.
      if (!answer.isEmpty() && !board.has(list)) return std::set<QString>{};
      return std::nullopt;
    }
    std::set<QString> out;
    for (const QJsonValue& t : answer.value("texts").toArray()) out.insert(t.toString());
    return out;
  }

  // When the board's screen first showed each number in its ready column, over all its starts: the frames it put
  // on screen, as its driver wrote them down.
  std::map<QString, std::vector<qint64>> boardSightings() {
    std::map<QString, std::vector<qint64>> out;
    QFile f(device("board").home->path() + "/ready-frames.txt");
    if (!f.open(QIODevice::ReadOnly)) return out;
    for (const QByteArray& line : f.readAll().split('\n')) {
      const QList<QByteArray> parts = line.trimmed().split(' ');
      if (parts.size() == 2) out[QString::fromUtf8(parts[0])].push_back(parts[1].toLongLong());
    }
    return out;
  }

  HeldPort hubPort_;  // the hub till's hub listens here, start after start
  HeldPort standbyPort_;  // and the second till's
  QString acting_ = QStringLiteral("hub");  // the till acting as the hub
  std::vector<std::pair<qint64, qint64>> hubDown_;  // epoch ms: while a hub till was down
  std::map<QString, std::unique_ptr<FakeTcpPrinter>> printers_;  // by station
  const int orders_;
  const int kills_;
  const quint32 seed_;
  QRandomGenerator random_;
  std::unique_ptr<Cloud> cloud_;
  ShopCloud* fake_ = nullptr;  // the cloud, when it is the test's own
  bool standInUp_ = true;
  std::vector<std::unique_ptr<ShopDevice>> devices_;
  int confirmed_ = 0;
  QString failedStep_;  // the step of the last order that did not get through
  int killed_ = 0;
  std::map<QString, QString> journalled_;             // client order id to the till that sent it
  std::vector<std::pair<qint64, QString>> confirmedAt_;  // epoch ms of each confirmation, and the till
  std::vector<std::pair<qint64, QString>> killTimes_;  // epoch ms of each kill, and its device
  int kioskCards_ = 0;    // kiosk orders paid at its card machine
  int kioskCounter_ = 0;  // kiosk orders to be paid at the counter
  int tableRounds_ = 0;
  int tablesClosed_ = 0;
  std::set<int> owing_;   // the tables with a round on them not yet paid
  int lastTable_ = 0;
  int kioskPaid_ = 0;     // kiosk counter orders a till took the money for
  std::set<QString> kioskLooked_;
  bool kioskPaysFirst_ = false;
  int collected_ = 0;
  std::set<QString> tableClients_;  // the client ids of the orders rung at tables
  StandIn* standIn_ = nullptr;  // the cloud, when it is the stand-in
  QString firstHourMemory_;
  std::map<QString, qint64> readyTappedAt_;  // the kitchen card's key to the epoch ms of the tap that made it ready
};

TEST_F(WholeShop, ABusyDayLosesNoOrderAndPrintsEachTicketOnceAcrossKills) {
  ASSERT_TRUE(standInUp_) << "the shop cloud stand-in did not start: " << cloud_->asked();
  ASSERT_TRUE(pairHubTill());
  ASSERT_TRUE(pair("till2", "homeTouch-Sales"));
  ASSERT_TRUE(pair("kitchen", "kdsScreen"));
  ASSERT_TRUE(pair("board", "boardScreen"));
  // The menu screen calls the order made ready last, as the stand-in holds it (the test's own cloud has none).
  const bool signage = !fake_;
  if (signage) {
    ASSERT_TRUE(pair("signage", "signageScreen"));
  }
  // The kiosk and the waiter's handset take their part of the day against the stand-in, which pays and seats
  // them (the test's own cloud knows no kiosk, handset or tables).
  const bool wholeDay = !fake_;
  if (wholeDay) {
    ASSERT_TRUE(pair("kiosk", "attractStart"));
    ASSERT_TRUE(pair("waiter", "waiterApp"));
  }

  // The moments of the kills: after which order, and which device.
  // The second till is killed too unless TAVRIN_SHOP_KILL_TILL=0: killed between its hub taking an order and
  // striking it off its own queue, it hands that order to the hub again once linked, and the hub answers it with the
  // number it gave it. The till acting as the hub is killed too with TAVRIN_SHOP_KILL_HUB=1: it stays down until the
  // stand-in names the standby to the shop, an order is rung on the standby meanwhile, and it starts again on its
  // own folder and port as the standby.
  QStringList killable{"kitchen", "board"};
  // The kiosk and the handset are killed too (TAVRIN_SHOP_KILL_SERVICE=0: not).
  if (wholeDay && qEnvironmentVariable("TAVRIN_SHOP_KILL_SERVICE") != QLatin1String("0")) killable << "kiosk" << "waiter";
  if (qEnvironmentVariable("TAVRIN_SHOP_KILL_TILL") != QLatin1String("0")) killable << "till2";
  if (qEnvironmentVariable("TAVRIN_SHOP_KILL_HUB") == QLatin1String("1")) killable << "hub";
  // Every kind of device is killed once before any is killed again, in an order the seed draws.
  std::multimap<int, QString> killsAt;
  QStringList round;
  const int kills = kills_ < 0 ? int(killable.size()) : kills_;
  for (int k = 0; k < kills; ++k) {
    if (round.isEmpty()) {
      round = killable;
      for (qsizetype i = round.size() - 1; i > 0; --i) round.swapItemsAt(i, random_.bounded(int(i) + 1));
    }
    killsAt.emplace(int(random_.bounded(std::max(1, orders_))), round.takeFirst());
  }
  QStringList plan;
  for (const auto& [after, key] : killsAt) plan << QStringLiteral("%1 after order %2").arg(key).arg(after);
  std::printf("kills: %s\n", qPrintable(plan.join(", ")));

  for (int i = 0; i < orders_; ++i) {
    if (wholeDay) {
      ASSERT_TRUE(dayStep(i));
    } else {
      const QString at = i % 2 == 0 ? "hub" : "till2";
      ASSERT_TRUE(counterOrder(*device(at).app, i % 2 == 1))
          << "order " << i << " on " << at.toStdString() << " stopped at " << failedStep_.toStdString() << ": " << logOf(at);
    }
    // Each device's resident memory once the first hour's share of an eight-hour day is through, to set against
    // the end of the day's.
    if (i == std::max(0, orders_ / 8 - 1)) {
      QStringList early;
      for (const auto& d : devices_) early << QStringLiteral("%1 %2 MiB").arg(d->key).arg(d->app->residentKiB() / 1024);
      firstHourMemory_ = early.join(", ");
    }
    auto [from, to] = killsAt.equal_range(i);
    for (auto it = from; it != to; ++it) {
      std::printf("kill: %s after step %d\n", qPrintable(it->second), i);
      ASSERT_TRUE(killAndRestart(it->second));
    }
    bumpAll(*device("kitchen").app);
  }

  // At the close the tills take what is still owed (the kiosk's counter orders, the tables' bills), and the
  // waiter collects what is ready.
  if (wholeDay) {
    ASSERT_TRUE(settleAll(*device("hub").app)) << failedStep_.toStdString() << ": " << logOf("hub");
    // Both tills on the register, their tabs a tap away (on a short day the second till may not have rung yet).
    ASSERT_TRUE(tillTab(*device("till2").app, "Sales")) << logOf("till2");
  }

  // The day's last orders reach the records and the kitchen has bumped every one to ready (or the waiter has
  // collected it).
  std::map<QString, StoredOrder> stored;
  // A kiosk order its customer paid for at the counter shows on the kitchen display once the till took the money:
  // one still "received" at the end is named.
  const auto unseenByKitchen = [](const StoredOrder& o) {
    return o.clientId.startsWith(QLatin1String("kiosk-")) && o.status == QLatin1String("received") &&
           jr::textOr(o.body, {"paymentMethod"}) != QLatin1String("card_online");
  };
  const auto allReady = [&] {
    stored = cloud_->orders();
    if (int(stored.size()) < confirmed_) return false;
    for (const auto& [cid, o] : stored)
      if (statusRank(o.status) < statusRank(QStringLiteral("ready"))) return false;
    return true;
  };
  EXPECT_TRUE(waitUntil([&] {
    bumpAll(*device("kitchen").app);
    return allReady();
  }, 60000)) << stored.size() << " stored of " << confirmed_ << " confirmed; " << cloud_->asked();
  if (wholeDay) {
    EXPECT_TRUE(waiterCollect(*device("waiter").app)) << failedStep_.toStdString() << ": " << logOf("waiter");
    // Every collection reached the records before the board is held to them.
    waitUntil([&] {
      stored = cloud_->orders();
      int delivered = 0;
      for (const auto& [cid, o] : stored) delivered += o.status == QLatin1String("delivered");
      return delivered >= collected_;
    }, 20000);
  }
  const auto lastChange = std::chrono::steady_clock::now();
  int neverOnKitchen = 0;
  for (const auto& [cid, o] : stored)
    if (unseenByKitchen(o)) {
      ++neverOnKitchen;
      std::printf("%s (number %s, paid at the counter) never showed on the kitchen display\n", qPrintable(cid),
                  qPrintable(o.number));
    }
  EXPECT_EQ(neverOnKitchen, 0) << "kiosk orders paid at the counter that never reached the kitchen display";

  // Every order a till confirmed is in the records once. One that is not is named with the till that sent it, the
  // moment it was made (its client id carries it) and the kills around that moment.
  int reposted = 0;
  for (const auto& [cid, o] : stored) reposted += o.posts > 1;
  readJournal("hub");
  readJournal("till2");
  std::string missing;
  for (const auto& [cid, by] : journalled_) {
    if (stored.count(cid)) continue;
    const qint64 madeAt = cid.section(u'-', 1, 1).toLongLong();
    missing += "\n  " + cid.toStdString() + " sent by " + by.toStdString() + "; kills:";
    for (const auto& [at, key] : killTimes_)
      if (std::abs(at - madeAt) < 15000) missing += " " + key.toStdString() + " " + std::to_string(at - madeAt) + " ms";
  }
  // A confirmation with no order made between it and the next one (the client id carries the moment it was made)
  // is an order that never got as far as a journal.
  std::set<qint64> madeAt;
  for (const auto& [cid, o] : stored) madeAt.insert(cid.section(u'-', 1, 1).toLongLong());
  for (const auto& [cid, by] : journalled_) madeAt.insert(cid.section(u'-', 1, 1).toLongLong());
  for (std::size_t i = 0; i < confirmedAt_.size(); ++i) {
    const qint64 from = confirmedAt_[i].first;
    const qint64 to = i + 1 < confirmedAt_.size() ? confirmedAt_[i + 1].first : std::numeric_limits<qint64>::max();
    if (const auto it = madeAt.lower_bound(from); it != madeAt.end() && *it < to) continue;
    missing += "\n  order " + std::to_string(i) + ", confirmed on " + confirmedAt_[i].second.toStdString() + ", in no record; kills:";
    for (const auto& [at, key] : killTimes_)
      if (std::abs(at - from) < 15000) missing += " " + key.toStdString() + " " + std::to_string(at - from) + " ms";
  }
  EXPECT_EQ(int(stored.size()), confirmed_) << "not in the records:" << missing << "\n" << cloud_->asked();

  // No two orders under one number: the number is how the kitchen, the board and the customer tell them apart.
  std::map<QString, QStringList> byNumber;
  for (const auto& [cid, o] : stored) byNumber[digitsOf(o.number)] << cid;
  for (const auto& [number, ids] : byNumber)
    EXPECT_EQ(ids.size(), 1) << "orders " << ids.join(", ").toStdString() << " are all number " << number.toStdString();

  // No status stayed back (every order ended ready, above), and none went back on the way: a "preparing" the hub
  // till forwards can reach the records after the kitchen's own "ready" (two devices send the same bump, nothing
  // orders them), and the records take no status behind the order's that is not a take-back. The test's own cloud
  // takes every change as it comes, so there such an order is only counted and shown.
  int wentBack = 0;
  for (const auto& [cid, o] : stored)
    if (o.movedBack) {
      ++wentBack;
      std::printf("%s went %s\n", qPrintable(cid), qPrintable(o.statuses.join(" -> ")));
    }
  if (!fake_) {
    EXPECT_EQ(wentBack, 0) << "orders whose status went back in the records";
  }

  // The hub prints one ticket of the whole order as it takes it, on the printers that serve the kitchen (on every
  // printer when none does): each order's ticket is on each of those once, and nowhere else.
  int twice = 0;
  int never = 0;
  for (auto& [station, printer] : printers_) {
    ASSERT_TRUE(printer->settle());
    std::map<QString, int> tickets;
    int hubTickets = 0;
    for (const QByteArray& job : printer->jobs())
      if (const QString n = calloutOf(job); !n.isEmpty()) {
        ++tickets[n];
        ++hubTickets;
      }
    if (!cloud_->hubPrinters.contains(station)) {
      EXPECT_EQ(hubTickets, 0) << "kitchen tickets at the " << station.toStdString();
      continue;
    }
    for (const auto& [cid, o] : stored) {
      const int got = tickets[digitsOf(o.number)];
      twice += got > 1;
      never += got == 0;
      EXPECT_EQ(got, 1) << "order " << o.number.toStdString() << " printed " << got << " time(s) at the "
                        << station.toStdString();
    }
    EXPECT_EQ(hubTickets, int(stored.size())) << "at the " << station.toStdString();
  }
  // Placement to kitchen: from the moment the till made the order (its client id carries it, in epoch ms) to the
  // last byte of its ticket at the first printer the hub prints on. A figure of the bench, never a check.
  // An order paid at the card machine before the kitchen sees it (the kiosk's, once the shop takes the money
  // first) has its id from before the charge: it counts from the moment its device was told the charge went
  // through, so that the customer's time at the card machine is not taken for the road to the kitchen.
  std::map<QString, qint64> chargeToldAt;  // by the machine's reference
  if (standIn_)
    for (const Json& sale : standIn_->cardSales())
      if (sale.value("approved", false))
        if (const qint64 told = jr::textOr(sale, {"toldAt"}).toLongLong(); told > 0)
          chargeToldAt[jr::textOr(sale, {"ref"})] = told;
  std::vector<qint64> toKitchen, throughStandby;  // the latter: rung while a hub till was down
  if (!cloud_->hubPrinters.isEmpty() && printers_.count(cloud_->hubPrinters.first())) {
    FakeTcpPrinter& first = *printers_.at(cloud_->hubPrinters.first());
    const auto steadyNow = std::chrono::steady_clock::now();
    const qint64 systemNow = QDateTime::currentMSecsSinceEpoch();
    std::map<QString, qint64> printedAt;
    const QList<QByteArray> connections = first.connections();
    for (int i = 0; i < int(connections.size()); ++i) {
      const QString n = calloutOf(connections[i]);
      if (n.isEmpty() || printedAt.count(n)) continue;
      printedAt[n] = systemNow - std::chrono::duration_cast<std::chrono::milliseconds>(steadyNow - first.lastByteAt(i)).count();
    }
    for (const auto& [cid, o] : stored) {
      qint64 madeAt = cid.section(u'-', 1, 1).toLongLong();
      if (const auto told = chargeToldAt.find(jr::textOr(o.body, {"cardRef", "paymentRef"})); told != chargeToldAt.end())
        madeAt = std::max(madeAt, told->second);
      if (const auto it = printedAt.find(digitsOf(o.number)); it != printedAt.end() && madeAt > 0) {
        toKitchen.push_back(it->second - madeAt);
        for (const auto& [from, to] : hubDown_)
          if (madeAt >= from && madeAt <= to) throughStandby.push_back(it->second - madeAt);
      }
    }
    std::sort(toKitchen.begin(), toKitchen.end());
    std::sort(throughStandby.begin(), throughStandby.end());
  }
  const auto percentile = [](const std::vector<qint64>& sorted, double p) -> qint64 {
    if (sorted.empty()) return -1;
    return sorted[std::min(sorted.size() - 1, size_t(p * double(sorted.size() - 1) + 0.5))];
  };
  std::printf("placement to kitchen ticket: p50 %lld ms, p99 %lld ms over %d orders\n",
              static_cast<long long>(percentile(toKitchen, 0.5)), static_cast<long long>(percentile(toKitchen, 0.99)),
              int(toKitchen.size()));
  std::printf("placement to kitchen ticket with the hub till down: p50 %lld ms, p99 %lld ms over %d orders\n",
              static_cast<long long>(percentile(throughStandby, 0.5)),
              static_cast<long long>(percentile(throughStandby, 0.99)), int(throughStandby.size()));
  // Kitchen bump to board: from the kitchen's tap that made an order ready to the first frame of the board's
  // screen that shows its number in the ready column. A tap whose number the board showed only after a start
  // again (the board killed in between) is left out. A figure of the bench, never a check.
  {
    std::map<QString, QString> numberOf;  // a kitchen card's key (an id of its order) to the order's number
    for (const auto& [cid, o] : stored) {
      for (const QString& id : {cid, o.cloudId, jr::textOr(o.body, {"_id"})})
        if (!id.isEmpty()) numberOf[id] = digitsOf(o.number);
    }
    const auto sightings = boardSightings();
    std::vector<qint64> toBoard;
    int acrossRestart = 0, unseen = 0;
    for (const auto& [key, tappedAt] : readyTappedAt_) {
      const auto number = numberOf.find(key);
      if (number == numberOf.end()) {
        ++unseen;
        continue;
      }
      const auto seen = sightings.find(number->second);
      std::optional<qint64> first;
      if (seen != sightings.end())
        for (const qint64 at : seen->second)
          if (at >= tappedAt && (!first || at < *first)) first = at;
      if (!first) {
        ++unseen;
        continue;
      }
      const bool restarted = std::any_of(killTimes_.begin(), killTimes_.end(), [&](const auto& k) {
        return k.second == QLatin1String("board") && k.first >= tappedAt && k.first <= *first;
      });
      if (restarted) {
        ++acrossRestart;
        continue;
      }
      toBoard.push_back(*first - tappedAt);
    }
    std::sort(toBoard.begin(), toBoard.end());
    std::printf("bump to board frame: p50 %lld ms, p99 %lld ms over %d orders (%d across a board restart, %d not "
                "seen after their tap)\n",
                static_cast<long long>(percentile(toBoard, 0.5)), static_cast<long long>(percentile(toBoard, 0.99)),
                int(toBoard.size()), acrossRestart, unseen);
  }

  if (qEnvironmentVariableIsSet("TAVRIN_SHOP_DUMP")) {
    const QString folder = qEnvironmentVariable("TAVRIN_SHOP_DUMP");
    QDir().mkpath(folder);
    for (const auto& [station, printer] : printers_) {
      const QList<QByteArray> jobs = printer->jobs();
      for (qsizetype i = 0; i < jobs.size(); ++i) {
        QFile f(QStringLiteral("%1/%2-%3.bin").arg(folder, station).arg(i));
        if (f.open(QIODevice::WriteOnly)) f.write(jobs[i]);
      }
    }
    for (auto& d : devices_) {
      QFile f(QStringLiteral("%1/%2-log.txt").arg(folder, d->key));
      if (f.open(QIODevice::WriteOnly)) f.write(d->app->deviceLog().toUtf8());
    }
    for (const auto& [cid, o] : stored)
      std::printf("%s by %s: number %s, %s\n", qPrintable(cid), qPrintable(o.posters.join(",")), qPrintable(o.number),
                  qPrintable(o.statuses.join(" -> ")));
  }

  // The board calls every order ready within 10 s of the last change: each ready number is in its ready column,
  // read through as a person scrolls it, and no other number is.
  App& board = *device("board").app;
  // (A collected order has left the board: it is in neither column.)
  QString boardAmiss;
  const auto boardShowsAll = [&] {
    const auto ready = columnTexts(board, "readyList");
    const auto preparing = columnTexts(board, "preparingList");
    if (!ready || !preparing) {
      boardAmiss = QStringLiteral("the board does not answer");
      return false;
    }
    QStringList missing, extra;
    std::set<QString> readyNumbers;
    for (const auto& [cid, o] : stored) {
      const QString n = digitsOf(o.number);
      if (o.status == QLatin1String("delivered")) {
        if (ready->count(n) || preparing->count(n)) extra << n + " (collected)";
      } else if (o.status == QLatin1String("received")) {
        if (ready->count(n)) extra << n + " (received)";
      } else {
        readyNumbers.insert(n);
        if (!ready->count(n)) missing << n;
      }
    }
    for (const QString& n : *ready)
      if (!readyNumbers.count(n) && !extra.contains(n + " (collected)") && !extra.contains(n + " (received)"))
        extra << n;
    boardAmiss = QStringLiteral("ready column without %1; with %2 besides (%3 numbers in it)")
                     .arg(missing.join(", "), extra.join(", "))
                     .arg(ready->size());
    return missing.isEmpty() && extra.isEmpty();
  };
  const bool settled = waitUntil(boardShowsAll, 10000);
  const auto settleMs =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - lastChange).count();
  EXPECT_TRUE(settled) << "the board does not show every ready order: " << boardAmiss.toStdString() << "; "
                       << logOf("board");

  // The menu screen calls the order made ready last, "READY", with none waiting, within 10 s of the last change
  // (it asks every 10 s, and at once when the hub says the orders changed; the wait allows the answer's way back).
  if (signage) {
    App& screen = *device("signage").app;
    QString lastReadyAt;
    QStringList lastReady;  // the numbers of the orders made ready at that moment
    for (const auto& [cid, o] : stored) {
      if (o.status != QLatin1String("ready")) continue;  // a collected order is called no more
      QString at;
      for (const Json& step : o.body.value("statusHistory", Json::array()))
        if (jr::textOr(step, {"status"}) == QLatin1String("ready")) at = jr::textOr(step, {"at"});
      if (at.isEmpty()) continue;
      if (at > lastReadyAt) lastReady.clear();
      if (at >= lastReadyAt) {
        lastReadyAt = at;
        lastReady << digitsOf(o.number);
      }
    }
    EXPECT_FALSE(lastReady.isEmpty()) << "no order of the day was made ready";
    const auto calls = [&] {
      return screen.get("signageCallCard", "visible").toBool() &&
             lastReady.contains(digitsOf(screen.get("callNumber", "text").toString())) &&
             screen.get("callState", "text").toString() == QLatin1String("READY") &&
             !screen.get("callWaiting", "visible").toBool();
    };
    const auto left = 12000 - std::chrono::duration_cast<std::chrono::milliseconds>(
                                  std::chrono::steady_clock::now() - lastChange).count();
    const bool called = waitUntil(calls, int(std::max<qint64>(left, 0)));
    const auto calledMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - lastChange).count();
    EXPECT_TRUE(called) << "the menu screen calls " << screen.get("callNumber", "text").toString().toStdString()
                                   << " (" << screen.get("callState", "text").toString().toStdString() << ", "
                                   << screen.get("callWaiting", "text").toString().toStdString() << ") of "
                                   << lastReady.join(", ").toStdString() << "; " << logOf("signage");
    std::printf("menu screen settled: %lld ms\n", static_cast<long long>(calledMs));
  }

  // Each till's day report adds up to the records to the penny: every order rung and paid in cash, nothing owed.
  qint64 dayPence = 0;
  qint64 cashPence = 0;  // what went into the drawers: all but what the kiosk's card machine took
  for (const auto& [cid, o] : stored) {
    const qint64 p = std::llround(o.total * 100);
    dayPence += p;
    const bool card = jr::textOr(o.body, {"paymentMethod"}) == QLatin1String("card_online");
    if (!card) cashPence += p;
  }
  // Both tills' reports are the shop's: the kiosk's orders are rung up, and what its card machine took is taken.
  const auto pence = [](const QString& shown) {
    QString digits = shown;
    digits.remove(QRegularExpression(QStringLiteral("[^0-9.\\-]")));
    bool ok = false;
    const double v = digits.toDouble(&ok);
    return ok ? std::llround(v * 100) : qint64(-1);
  };
  // (The test's own cloud makes no day report.) Both tills: the second reads the takings from the hub's payment
  // book, which must hold the hub till's own payments as well as its.
  QStringList reporting;
  if (!fake_) reporting << "hub" << "till2";
  for (const QString& key : reporting) {
    App& till = *device(key).app;
    const auto rail = [&] {
      QStringList out;
      for (const QJsonValue& n : till.send({{"cmd", "names"}}).value("names").toArray())
        if (n.toString().startsWith(QLatin1String("railTouch_")) || n.toString().startsWith(QLatin1String("report.")))
          out << n.toString();
      return out.join(", ").toStdString();
    };
    // A till started again after the day's last order opens on its home screen: the rail is a tap away.
    waitUntil([&] {
      if (till.has("railTouch_Report")) return true;
      if (till.has("homeTouch-Sales")) till.send({{"cmd", "click"}, {"name", "homeTouch-Sales"}});
      return false;
    }, 30000);
    ASSERT_TRUE(till.click("railTouch_Report")) << key.toStdString() << ": " << rail();
    // The report is the manager's: Cara opens it with her PIN.
    waitUntil([&] { return till.has("report.tileValue.TAKEN") || till.has("pinKey3") ||
                           till.send({{"cmd", "findText"}, {"text", "Cara Lane"}}).value("found").toBool(); }, 20000);
    if (!till.has("report.tileValue.TAKEN") && !till.has("pinKey3")) {
      ASSERT_TRUE(till.tap("Cara Lane")) << rail();
    }
    if (!till.has("report.tileValue.TAKEN")) {
      ASSERT_TRUE(till.shows("pinKey3")) << key.toStdString() << ": " << rail();
      for (const QChar d : QStringLiteral("333333")) ASSERT_TRUE(till.click(QStringLiteral("pinKey") + d));
    }
    ASSERT_TRUE(till.shows("report.tileValue.TAKEN")) << key.toStdString() << ": " << rail();
    const auto tile = [&](const QString& label) { return till.get("report.tileValue." + label, "text").toString(); };
    // The tab read the day when it opened; it is read again once every order is in the records.
    ASSERT_TRUE(till.click("report.refresh"));
    // The cash in the drawer is the hub's payment book, which comes after the records' figures: the report adds up
    // once that is in too.
    const auto drawer = [&] { return till.get("report.drawerLine.Cash", "value").toString(); };
    const auto addsUp = [&](qint64 rung, qint64 taken) {
      return pence(drawer()) == cashPence && pence(tile("TAKEN")) == taken && pence(tile("RUNG UP")) == rung &&
             tile("ORDERS") == QString::number(stored.size()) && pence(tile("STILL OWED")) == 0;
    };
    const bool adds = waitUntil([&] { return addsUp(dayPence, dayPence); }, 20000);
    EXPECT_TRUE(adds) << key.toStdString() << "'s day report: rung " << tile("RUNG UP").toStdString() << ", taken "
                      << tile("TAKEN").toStdString() << ", " << tile("ORDERS").toStdString() << " orders, owed "
                      << tile("STILL OWED").toStdString() << ", " << drawer().toStdString()
                      << " cash in the drawer; the records: " << dayPence << "p (" << cashPence << "p in cash) over "
                      << stored.size() << " orders";
  }

  // Every approved card charge ends as exactly one paid order (by the machine's reference), and no table shows
  // as owing what was paid: each table the day opened was paid and closed.
  int chargesWithoutOrder = 0;
  if (standIn_) {
    for (const Json& sale : standIn_->cardSales()) {
      if (!sale.value("approved", false)) continue;
      const QString ref = jr::textOr(sale, {"ref"});
      int paid = 0;
      for (const auto& [cid, o] : stored)
        if (jr::textOr(o.body, {"cardRef", "paymentRef"}) == ref && jr::textOr(o.body, {"paymentStatus"}) == QLatin1String("paid"))
          ++paid;
      chargesWithoutOrder += paid == 0;
      EXPECT_EQ(paid, 1) << "card charge " << ref.toStdString() << " of " << sale.value("amount", 0.0);
    }
    // (The payments a till took reach the records through the hub's outbox: the records are read until they are in.)
    Json tables;
    std::map<QString, StoredOrder> now;
    const auto owes = [](const StoredOrder& o) { return jr::textOr(o.body, {"paymentStatus"}) != QLatin1String("paid"); };
    waitUntil([&] {
      tables = standIn_->openTables();
      now = cloud_->orders();
      return tables.is_array() && tables.empty() && std::none_of(now.begin(), now.end(), [&](const auto& e) { return owes(e.second); });
    }, 30000);
    EXPECT_TRUE(tables.is_array() && tables.empty()) << "tables still open: " << tables.dump();
    for (const auto& [cid, o] : now)
      EXPECT_FALSE(owes(o)) << "order " << o.number.toStdString() << " (" << cid.toStdString() << ") is owed: "
                            << o.body.dump();
    const QStringList unanswered = standIn_->unanswered();
    if (!unanswered.isEmpty()) std::printf("not answered by the stand-in: %s\n", qPrintable(unanswered.join(", ")));
  }
  std::printf("kiosk orders: %d by card, %d at the counter; table rounds: %d; collected: %d\n", kioskCards_,
              kioskCounter_, tableRounds_, collected_);
  EXPECT_EQ(kioskCards_ > 0, wholeDay && orders_ >= 4) << "no kiosk order was paid by card";

  QStringList memory;
  for (const auto& d : devices_) memory << QStringLiteral("%1 %2 MiB").arg(d->key).arg(d->app->residentKiB() / 1024);
  // Any device whose screen was held for seconds: how long, and what it was doing then.
  QStringList held;
  for (const auto& d : devices_) {
    const QString stalls = d->app->stalls();
    if (stalls.isEmpty()) continue;
    QStringList heads;
    for (const QString& line : stalls.split('\n'))
      if (line.startsWith(QLatin1String("held "))) heads << line.mid(5);
    held << d->key + ": " + heads.join(", ");
    std::printf("%s's screen held:\n%s\n", qPrintable(d->key), qPrintable(stalls.right(20000)));
  }
  std::printf("held screens: %s\n", held.isEmpty() ? "none" : qPrintable(held.join("; ")));
  std::printf("memory after the first hour: %s\n", qPrintable(firstHourMemory_));
  std::printf("memory: %s\n", qPrintable(memory.join(", ")));
  std::printf("confirmed: %d stored: %d duplicates: %d lost: %d reposted: %d kills: %d printed twice: %d "
              "never printed: %d went back and on: %d board settled: %lld ms card charges without an order: %d "
              "never on the kitchen display: %d\n",
              confirmed_, int(stored.size()), std::max(0, int(stored.size()) - confirmed_),
              std::max(0, confirmed_ - int(stored.size())), reposted, killed_, twice, never, wentBack,
              static_cast<long long>(settleMs), chargesWithoutOrder, neverOnKitchen);
}

}  // namespace
