// The stand-alone shop's own device API, through the application-wide client as the till asks it, against the
// 16 ms of one frame: a new and a resent order in shops of 10,000 and 100,000 orders (and at 10,000 without the
// look-up indexes, to show what they save), the active order list (1,000 orders in the day, 40 open sittings), the
// bootstrap (500 items, 40 option groups) and the menu version, the day report of a busy day and of 30 days of 500
// orders, export and import of the whole shop, and 200 picture requests at once to the loopback picture server
// (pictures per second and the longest the UI thread was held, seen by a 1 ms probe timer).
//
//   QT_QPA_PLATFORM=offscreen build/bench/bench_solin_local
//
// Building the shops takes a while (the 100,000-order one most); each is built once per run.

#include "core/domain/trading_day.h"
#include "core/platform/clock.h"
#include "core/platform/dev_log.h"
#include "core/platform/preferences.h"
#include "net/zone_client.h"
#include "solin/local/local_shop.h"
#include "solin/local/seed_shop.h"
#include "solin/local/shop_db.h"
#include "solin/local/solin_image_server.h"
#include "support/await.h"
#include "support/test_env.h"
#include "ui/staff_pin.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTcpSocket>
#include <QThread>
#include <QTemporaryDir>
#include <QTimer>
#include <SQLiteCpp/Database.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <vector>

using namespace tavrin;
using tavrin::test::await;

namespace {

constexpr int kItems = 500;
constexpr int kGroups = 40;

QTemporaryDir& root() {
  static QTemporaryDir dir;
  return dir;
}

std::string iso(const QDateTime& t) { return t.toUTC().toString(Qt::ISODateWithMs).toStdString(); }

Json orderDoc(const QString& id, int number, const QDateTime& at, const QString& sessionId, int serial) {
  Json lines = Json::array();
  for (int l = 0; l < 3; ++l)
    lines.push_back(Json{{"foodItemId", "item-" + std::to_string((serial + l) % kItems)},
                         {"name", "Chicken doner wrap " + std::to_string(l)},
                         {"quantity", 1 + l},
                         {"unitPrice", 7.5},
                         {"station", "kitchen"},
                         {"selectedOptions", Json::array({Json{{"groupName", "Sauces"}, {"value", "Garlic"}, {"price", 0}},
                                                          Json{{"groupName", "Extras"}, {"value", "Cheese"}, {"price", 0.5}}})},
                         {"subtotal", 8.0 * (1 + l)}});
  Json o = Json{{"clientOrderId", id.toStdString()}, {"orderType", sessionId.isEmpty() ? "collection" : "table"},
                {"items", lines}, {"takenBy", "Sam"}, {"_id", id.toStdString()},
                {"orderNumber", "BENC-" + std::to_string(number)}, {"status", "delivered"}, {"source", "pos"},
                {"deviceName", "Till"}, {"currency", "GBP"}, {"createdAt", iso(at)},
                {"statusHistory", Json::array({Json{{"status", "received"}, {"at", iso(at)}}})},
                {"totalAmount", 48.0}, {"updatedAt", iso(at)}};
  if (sessionId.isEmpty()) {
    o["payments"] = Json::array({Json{{"_id", "p" + std::to_string(serial)}, {"method", serial % 2 ? "card" : "cash"},
                                      {"amount", 48.0}, {"tip", 0.0}, {"at", iso(at)}, {"isSuccess", true}}});
    o["paymentStatus"] = "paid";
  } else {
    o["sessionId"] = sessionId.toStdString();
    o["tableNumber"] = sessionId.toStdString();
    o["payments"] = Json::array();
    o["paymentStatus"] = "unpaid";
  }
  return o;
}

// A shop's folder with its menu and `days` of orders: `today` orders in the current trading day (the first 80 of
// them at 40 open sittings) and `perDay` on each day before. Each document is written at its own time, as a till
// would have written it.
QString buildShop(const QString& name, int today, int olderDays, int perDay) {
  const QString folder = QDir(root().path()).filePath(name);
  FakeClock clock;
  ShopRandom random(1);
  const QDateTime now = QDateTime::currentDateTime();
  const QDateTime dayStart = trading_day::dayStart(now);
  {
    auto db = ShopDb::openIn(folder, clock, random);
    SolinAccount account;
    account.id = name;
    account.businessName = QStringLiteral("Bench Kitchen");
    account.kind = QStringLiteral("restaurant");
    clock.set(dayStart.addDays(-olderDays - 1));
    seedShop(*db, account, QString(), QStringLiteral("empty"));
    db->tx([&] {
      for (int g = 0; g < kGroups; ++g) {
        Json values = Json::array();
        for (int v = 0; v < 8; ++v) values.push_back(Json{{"value", "Choice " + std::to_string(v)}, {"price", 0.5 * v}});
        db->put("foodoptions", Json{{"_id", "group-" + std::to_string(g)}, {"name", "Group " + std::to_string(g)},
                                    {"displayType", "checkbox"}, {"values", values}, {"maxChoices", 3}});
      }
      for (int i = 0; i < kItems; ++i) {
        Json options = Json::array();
        for (int k = 0; k < 3; ++k) options.push_back(Json{{"optionId", "group-" + std::to_string((i + k) % kGroups)}, {"required", k == 0}});
        db->put("fooditems", Json{{"_id", "item-" + std::to_string(i)}, {"name", "Dish " + std::to_string(i)},
                                  {"price", 7.5}, {"takeawayPrice", 7.0}, {"categoryId", "cat"}, {"options", options},
                                  {"ingredients", Json::array()}, {"image", ""}, {"imageThumb", ""}, {"isActive", true},
                                  {"sortOrder", i}, {"description", "A dish of the house with a few words about it."}});
      }
      db->bumpMenu(true);
    });
    int number = 0, serial = 0;
    for (int d = olderDays; d >= 1; --d) {
      db->tx([&] {
        for (int i = 0; i < perDay; ++i) {
          const QDateTime at = dayStart.addDays(-d).addSecs(qint64(i) * 86000 / perDay);
          clock.set(at);
          db->put("orders", orderDoc(QStringLiteral("o%1").arg(serial), ++number, at, QString(), serial));
          ++serial;
        }
      });
    }
    db->tx([&] {
      for (int s = 0; s < 40; ++s) {
        clock.set(dayStart.addSecs(60 * s));
        db->put("tablesessions", Json{{"_id", "s" + std::to_string(s)}, {"tableNumber", "s" + std::to_string(s)},
                                      {"status", "open"}, {"payments", Json::array()}, {"paidAmount", 0},
                                      {"orderIds", Json::array()}});
      }
      for (int i = 0; i < today; ++i) {
        const QDateTime at = dayStart.addSecs(qint64(i) * 80000 / std::max(1, today));
        clock.set(at);
        const QString session = i < 80 ? QStringLiteral("s%1").arg(i % 40) : QString();
        db->put("orders", orderDoc(QStringLiteral("o%1").arg(serial), ++number, at, session, serial));
        ++serial;
      }
      db->setMeta("orderSeq", QString::number(number));
    });
  }
  return folder;
}

// A built shop, installed behind the application-wide client.
struct Installed {
  explicit Installed(const QString& folder)
      : prefs(QDir(folder).filePath("preferences.json")),
        log(prefs, clock, QString()),
        zone(clock),
        pins(prefs, zone, [] { return QStringLiteral("http://127.0.0.1:9"); }) {
    LocalShopSetup setup;
    setup.folder = folder;
    setup.services.bases = ApiBases::fixed(QStringLiteral("http://127.0.0.1:9"));
    setup.services.clock = &clock;
    setup.random = &random;
    setup.services.log = &log;
    setup.services.pins = &pins;
    shop = LocalShop::install(zone, setup);
  }
  HttpResponse call(const QByteArray& method, const QString& path, const QByteArray& body = {}) {
    HttpRequest r;
    r.method = method;
    r.url = QUrl(QStringLiteral("http://127.0.0.1:9") + path);
    r.headers = {{"content-type", "application/json"}, {"x-device-platform", "windows"}};
    r.body = body;
    r.timeoutMs = 60000;
    return await(zone.send(r));
  }

  Clock clock;
  ShopRandom random;
  Preferences prefs;
  DevLog log;
  ZoneClient zone;
  StaffPin pins;
  std::unique_ptr<LocalShop> shop;
};

// The shop of `orders` orders, built on first use; `withIndexes` false drops the look-up indexes of client ids and
// order numbers once it is open (to measure what they save).
Installed& shopOf(int orders, bool withIndexes = true) {
  static std::map<std::pair<int, bool>, std::unique_ptr<Installed>> shops;
  auto& s = shops[{orders, withIndexes}];
  if (!s) {
    const QString name = QStringLiteral("shop%1%2").arg(orders).arg(withIndexes ? "" : "-bare");
    if (orders == 30 * 500)
      s = std::make_unique<Installed>(buildShop(name, 500, 29, 500));
    else
      s = std::make_unique<Installed>(buildShop(name, 1000, (orders - 1000) / 500, 500));
    if (!withIndexes) {
      SQLite::Database raw(QDir(s->shop->db().folder()).filePath("shop.db").toStdString(), SQLite::OPEN_READWRITE);
      raw.exec("DROP INDEX IF EXISTS docs_by_clientOrderId");
      raw.exec("DROP INDEX IF EXISTS docs_by_orderNumber");
    }
  }
  return *s;
}

// The longest the UI thread went without running its 1 ms probe timer while it was on.
class Probe {
 public:
  Probe() {
    timer_.setInterval(1);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      const qint64 now = clock_.nsecsElapsed();
      if (last_) longest_ = std::max(longest_, now - last_);
      last_ = now;
    });
    clock_.start();
    last_ = clock_.nsecsElapsed();
    timer_.start();
  }
  // Counts the time since the last tick too, for a call that held the thread to its end.
  double longestMs() const { return double(std::max(longest_, clock_.nsecsElapsed() - last_)) / 1e6; }

 private:
  QTimer timer_;
  QElapsedTimer clock_;
  qint64 last_ = 0;
  qint64 longest_ = 0;
};

// Times each call and reports the median and the 99th percentile in milliseconds, and the longest the UI thread
// was held meanwhile (less than the time for answers made on a worker).
template <typename Call>
void timed(benchmark::State& state, Call call) {
  std::vector<double> ms;
  double held = 0;
  for (auto _ : state) {
    QElapsedTimer t;
    t.start();
    Probe probe;
    call();
    held = std::max(held, probe.longestMs());
    const double took = double(t.nsecsElapsed()) / 1e6;
    ms.push_back(took);
    state.SetIterationTime(took / 1000);
  }
  std::sort(ms.begin(), ms.end());
  state.counters["p50_ms"] = ms[ms.size() / 2];
  state.counters["p99_ms"] = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
  state.counters["ui_held_ms"] = held;
}

QByteArray newOrder(const QString& id) {
  return QByteArray::fromStdString(
      Json{{"clientOrderId", id.toStdString()},
           {"orderType", "collection"},
           {"items", orderDoc(id, 0, QDateTime::currentDateTime(), QString(), 1)["items"]}}
          .dump());
}

void BM_NewOrder(benchmark::State& state) {
  Installed& shop = shopOf(int(state.range(0)), state.range(1) != 0);
  static int serial = 0;
  timed(state, [&] {
    const HttpResponse r = shop.call("POST", "/api/device/orders", newOrder(QStringLiteral("bench-new-%1").arg(++serial)));
    if (r.status != 201) state.SkipWithError("not taken");
  });
}

void BM_ResentOrder(benchmark::State& state) {
  Installed& shop = shopOf(int(state.range(0)));
  const QByteArray again = newOrder(QStringLiteral("o10"));
  timed(state, [&] {
    if (shop.call("POST", "/api/device/orders", again).status != 200) state.SkipWithError("not deduplicated");
  });
}

void BM_ActiveOrders(benchmark::State& state) {
  Installed& shop = shopOf(10000);
  QByteArray body;
  timed(state, [&] { body = shop.call("GET", "/api/device/orders?view=active").body; });
  state.counters["orders"] = double(Json::parse(body.toStdString()).size());
}

void BM_Bootstrap(benchmark::State& state) {
  Installed& shop = shopOf(10000);
  qsizetype bytes = 0;
  timed(state, [&] { bytes = shop.call("GET", "/api/device/bootstrap").body.size(); });
  state.counters["KB"] = double(bytes) / 1024;
}

void BM_MenuVersion(benchmark::State& state) {
  Installed& shop = shopOf(10000);
  timed(state, [&] { shop.call("GET", "/api/device/menu-version"); });
}

void BM_DayReport(benchmark::State& state) {
  const bool month = state.range(0) == 30;
  Installed& shop = shopOf(month ? 30 * 500 : 10000);
  QString path = QStringLiteral("/api/device/report/day");
  if (month) {
    const QDateTime end = trading_day::dayEnd(QDateTime::currentDateTime());
    path += "?from=" + QUrl::toPercentEncoding(end.addDays(-30).toString(Qt::ISODate)) +
            "&to=" + QUrl::toPercentEncoding(end.toString(Qt::ISODate));
  }
  QByteArray body;
  timed(state, [&] { body = shop.call("GET", path).body; });
  state.counters["orders"] = Json::parse(body.toStdString())["orders"].get<double>();
}

void BM_Export(benchmark::State& state) {
  Installed& shop = shopOf(10000);
  timed(state, [&] { benchmark::DoNotOptimize(shop.shop->db().exportAll()); });
}

void BM_Import(benchmark::State& state) {
  Installed& shop = shopOf(10000);
  const Json all = shop.shop->db().exportAll();
  static FakeClock clock;
  static ShopRandom random(2);
  auto target = ShopDb::openIn(QDir(root().path()).filePath("import"), clock, random);
  timed(state, [&] { target->importAll(all); });
  state.counters["documents"] = double(target->count("orders"));
}

// 200 clients on a thread of their own, so that the UI thread's probe sees only the server's work.
class PictureClients : public QObject {
 public:
  PictureClients(quint16 port, QByteArray request) : port_(port), request_(std::move(request)) {}
  void start() {
    for (int i = 0; i < 200; ++i) {
      auto* s = new QTcpSocket(this);
      connect(s, &QTcpSocket::connected, s, [s, this] { s->write(request_); });
      connect(s, &QTcpSocket::readyRead, s, [s] { s->readAll(); });
      connect(s, &QTcpSocket::disconnected, s, [this] { ++done; });
      s->connectToHost(QHostAddress::LocalHost, port_);
    }
  }
  std::atomic<int> done{0};

 private:
  quint16 port_;
  QByteArray request_;
};

void BM_Pictures(benchmark::State& state) {
  Installed& shop = shopOf(10000);
  SolinImageServer* server = shop.shop->pictures();
  const QString name = QStringLiteral("bench-picture.jpg");
  {
    QFile f(QDir(shop.shop->db().imagesDir()).filePath(name));
    f.open(QIODevice::WriteOnly);
    f.write(QByteArray(120 * 1024, 'j'));
  }
  const QByteArray request = "GET /solinimg/" + name.toLatin1() + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
  double worstGap = 0;
  double perSecond = 0;
  for (auto _ : state) {
    Probe probe;
    QThread thread;
    auto* clients = new PictureClients(server->port(), request);
    clients->moveToThread(&thread);
    QObject::connect(&thread, &QThread::finished, clients, &QObject::deleteLater);
    thread.start();
    QElapsedTimer t;
    t.start();
    QMetaObject::invokeMethod(clients, [clients] { clients->start(); });
    tavrin::test::waitUntil([&] { return clients->done == 200; }, 60000);
    const double seconds = double(t.nsecsElapsed()) / 1e9;
    worstGap = std::max(worstGap, probe.longestMs());
    thread.quit();
    thread.wait();
    state.SetIterationTime(seconds);
    perSecond = 200 / seconds;
  }
  state.counters["pictures_per_s"] = perSecond;
  state.counters["longest_stall_ms"] = worstGap;
  // The same probe on an idle loop for as long: what the shared machine itself takes away.
  Probe idle;
  QElapsedTimer waited;
  waited.start();
  tavrin::test::waitUntil([&] { return waited.elapsed() > 5 * 200 * 1000 / std::max(1.0, perSecond); }, 10000);
  state.counters["idle_stall_ms"] = idle.longestMs();
}

}  // namespace

BENCHMARK(BM_NewOrder)->Args({10000, 1})->Args({10000, 0})->Args({100000, 1})->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(300);
BENCHMARK(BM_ResentOrder)->Arg(10000)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(300);
BENCHMARK(BM_ActiveOrders)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK(BM_Bootstrap)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_MenuVersion)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(300);
BENCHMARK(BM_DayReport)->Arg(1)->Arg(30)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_Export)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Import)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Pictures)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
