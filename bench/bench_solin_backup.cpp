// Backups of the stand-alone shop and their restore, in shops of 10,000 and 100,000 orders over 30 days with 50
// menu photographs of 150 KB: the whole send (made on a worker: the export read through its own connection,
// summarised, the photographs hashed, gzip) until the account service's answer, the file's size, the longest the
// UI thread was held meanwhile (a 1 ms probe timer's largest gap; a frame is 16 ms) and the process's peak memory;
// then the restore of that file onto another account's empty store, photographs downloaded, the same way.
//
//   QT_QPA_PLATFORM=offscreen build/bench/bench_solin_backup
//
// The account service is a fake on 127.0.0.1; the shops are built once per run (the larger one takes a while).

#include "core/platform/clock.h"
#include "core/platform/dev_log.h"
#include "core/platform/preferences.h"
#include "core/platform/secure_store.h"
#include "net/zone_client.h"
#include "solin/local/seed_shop.h"
#include "solin/local/shop_db.h"
#include "solin/mode/solin_stack.h"
#include "support/await.h"
#include "support/fake_http_server.h"
#include "ui/staff_pin.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <map>
#include <memory>

using namespace tavrin;
using tavrin::test::await;
using tavrin::test::FakeHttpServer;
using tavrin::test::RecordedRequest;
using tavrin::test::ScriptedResponse;

namespace {

constexpr int kPhotos = 50;
constexpr int kPhotoBytes = 150 * 1024;

std::string iso(const QDateTime& t) { return t.toUTC().toString(Qt::ISODateWithMs).toStdString(); }

Json orderDoc(int serial, const QDateTime& at) {
  Json lines = Json::array();
  for (int l = 0; l < 3; ++l)
    lines.push_back(Json{{"foodItemId", "item-" + std::to_string((serial + l) % 200)},
                         {"name", "Chicken doner wrap " + std::to_string(l)},
                         {"quantity", 1 + l},
                         {"unitPrice", 7.5},
                         {"station", "kitchen"},
                         {"selectedOptions", Json::array({Json{{"groupName", "Sauces"}, {"value", "Garlic"}, {"price", 0}},
                                                          Json{{"groupName", "Extras"}, {"value", "Cheese"}, {"price", 0.5}}})},
                         {"subtotal", 8.0 * (1 + l)}});
  const std::string id = "pos-" + std::to_string(serial);
  return Json{{"_id", id}, {"clientOrderId", id}, {"orderType", "collection"}, {"items", lines},
              {"orderNumber", std::to_string(100 + serial % 900)}, {"status", "delivered"}, {"source", "pos"},
              {"deviceName", "Till"}, {"currency", "GBP"}, {"createdAt", iso(at)},
              {"statusHistory", Json::array({Json{{"status", "received"}, {"at", iso(at)}}})}, {"totalAmount", 48.0},
              {"payments", Json::array({Json{{"_id", "p" + std::to_string(serial)},
                                             {"method", serial % 2 ? "card" : "cash"}, {"amount", 48.0},
                                             {"at", iso(at)}, {"isSuccess", true}}})},
              {"paymentStatus", "paid"}};
}

// The process's peak resident memory so far, in MB.
double peakMb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return double(usage.ru_maxrss) / 1024.0;
}

// A fake account service on a thread of its own, so that its work is not counted as the till's.
struct Service {
  Service() {
    thread.start();
    QObject* inThread = new QObject;
    inThread->moveToThread(&thread);
    QMetaObject::invokeMethod(inThread, [this, inThread] {
      server = new FakeHttpServer;
      delete inThread;
    }, Qt::BlockingQueuedConnection);
  }
  ~Service() {
    QMetaObject::invokeMethod(server, [this] { delete server; }, Qt::BlockingQueuedConnection);
    thread.quit();
    thread.wait();
  }
  QThread thread;
  QObject context;
  FakeHttpServer* server = nullptr;
};

// Everything one shop needs: the application's services over a temporary folder, a fake account service, and a
// stand-alone shop of `orders` orders installed and signed in.
struct Bench {
  explicit Bench(int orders) : cloud(*service.server) {
    prefs = std::make_unique<Preferences>(QDir(dir.path()).filePath("preferences.json"));
    log = std::make_unique<DevLog>(*prefs, clock, QDir(dir.path()).filePath("devlog.txt"));
    zone = std::make_unique<ZoneClient>(clock);
    pins = std::make_unique<StaffPin>(*prefs, *zone, [this] { return cloud.baseUrl(); });
    stack = std::make_unique<SolinStack>(SolinStackServices{
        *prefs, secrets, clock, *log, *zone, *pins, dir.path(), ApiBases::fixed(cloud.baseUrl()),
        [] { return QStringLiteral("0123456789abcdef0123456789abcdef"); }, [this] { return cloud.baseUrl(); }});
    QMetaObject::invokeMethod(&cloud, [this] { cloud.setResponder([this](const RecordedRequest& r) -> std::optional<ScriptedResponse> {
      if (r.method == "POST" && r.path == "/api/solin/backup") {
        lastBackup = r.body;
        return ScriptedResponse::json({{"missingPhotos", Json::array()}});
      }
      if (r.method == "GET" && r.path.startsWith("/api/solin/photos/")) return ScriptedResponse::make(200, photoBytes);
      return std::nullopt;
    }); }, Qt::BlockingQueuedConnection);
    SolinAccount account;
    account.id = QStringLiteral("bench-%1").arg(orders);
    account.businessName = QStringLiteral("Bench Kitchen");
    account.kind = QStringLiteral("restaurant");
    fill(account, orders);
    await(stack->session.signIn(QStringLiteral("tok"), account, std::nullopt));
    stack->mode.install(stack->session, account);
  }

  void fill(const SolinAccount& account, int orders) {
    auto db = stack->mode.openDb(account.id);
    seedShop(*db, account, QString(), QStringLiteral("starter"));
    const QDateTime now = QDateTime::currentDateTime();
    const QString images = db->imagesDir();
    QDir().mkpath(images);
    db->tx([&] {
      for (int p = 0; p < kPhotos; ++p) {
        const QString name = QStringLiteral("photo%1.jpg").arg(p, 3, 10, QLatin1Char('0'));
        QFile f(QDir(images).filePath(name));
        f.open(QIODevice::WriteOnly);
        QByteArray bytes(kPhotoBytes, char('a' + p % 26));
        f.write(bytes);
        db->put("fooditems", Json{{"_id", "item-" + std::to_string(p)}, {"name", "Dish " + std::to_string(p)},
                                  {"price", 7.5}, {"image", "solinimg/" + name.toStdString()}});
      }
      for (int i = 0; i < orders; ++i) db->put("orders", orderDoc(i, now.addSecs(-qint64(i) * 2592000 / orders)));
    });
    db->close();
  }

  QTemporaryDir dir;
  Clock clock;
  MemorySecureStore secrets;
  Service service;
  FakeHttpServer& cloud;
  std::unique_ptr<Preferences> prefs;
  std::unique_ptr<DevLog> log;
  std::unique_ptr<ZoneClient> zone;
  std::unique_ptr<StaffPin> pins;
  std::unique_ptr<SolinStack> stack;
  QByteArray lastBackup;
  const QByteArray photoBytes = QByteArray(kPhotoBytes, 'j');
};

Bench& shop(int orders) {
  static std::map<int, std::unique_ptr<Bench>> shops;
  auto& b = shops[orders];
  if (!b) b = std::make_unique<Bench>(orders);
  return *b;
}

// Runs `task` to its end and gives the longest gap between two ticks of a 1 ms timer meanwhile, in ms.
template <typename T>
double longestHold(QCoro::Task<T> task) {
  QElapsedTimer since;
  double gap = 0;
  QTimer probe;
  probe.setTimerType(Qt::PreciseTimer);
  since.start();
  QObject::connect(&probe, &QTimer::timeout, [&] {
    gap = std::max(gap, double(since.nsecsElapsed()) / 1e6);
    since.restart();
  });
  probe.start(1);
  await(std::move(task));
  probe.stop();
  return gap;
}

void BM_Backup(benchmark::State& state) {
  Bench& b = shop(int(state.range(0)));
  double gap = 0;
  for (auto _ : state) {
    b.stack->session.markBackupDue(QDateTime::currentDateTime());
    gap = std::max(gap, longestHold(b.stack->backup.sendNow(QStringLiteral("manual"))));
  }
  if (b.stack->session.backup().dueSince) state.SkipWithError("the backup did not go");
  state.counters["fileMB"] = double(b.lastBackup.size()) / (1024.0 * 1024.0);
  state.counters["longestHoldMs"] = gap;
  state.counters["peakMB"] = peakMb();
}
BENCHMARK(BM_Backup)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_Restore(benchmark::State& state) {
  Bench& b = shop(int(state.range(0)));
  if (b.lastBackup.isEmpty()) await(b.stack->backup.sendNow(QStringLiteral("manual")));
  SolinAccount other;
  other.id = QStringLiteral("restored-%1").arg(state.range(0));
  await(b.stack->session.signIn(QStringLiteral("tok"), other, std::nullopt));
  double gap = 0;
  int missing = 0;
  for (auto _ : state) {
    state.PauseTiming();
    QDir(b.stack->mode.folderFor(other.id)).removeRecursively();
    state.ResumeTiming();
    auto restoring = b.stack->backup.restore(SolinLatestBackup{b.lastBackup, std::nullopt}, b.stack->backup.api());
    gap = std::max(gap, longestHold(std::move(restoring)));
  }
  state.counters["longestHoldMs"] = gap;
  state.counters["missing"] = missing;
  state.counters["peakMB"] = peakMb();
}
BENCHMARK(BM_Restore)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace
