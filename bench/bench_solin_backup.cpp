// Backups of the stand-alone shop and their restore, in shops of 10,000 and 100,000 orders over 30 days with 50
// menu photographs of 150 KB: the whole send (made on a worker: the export read through its own connection,
// summarised, the photographs hashed, gzip) until the account service's answer, the file's size, the longest the
// UI thread was held meanwhile (a 1 ms probe timer's largest gap; a frame is 16 ms) and the process's peak memory;
// then the restore of that file onto another account's empty store, photographs downloaded, the same way.
//
// And what restoring a hostile or very large file costs in memory, each as the growth of the process's resident
// memory above what it held before (the kernel's high-water mark is reset first) and that mark itself: a 408 KB file
// whose shop's meta holds a text of 400 MB, gzip bombs over the 1 GiB a restore may inflate to (blanks whose trailer
// says so; 4 GiB and 2 MiB of blanks, and of short texts, whose trailer, counting modulo 4 GiB, says 2 MiB), and
// shops of 256 and 960 MiB of text within that cap (documents of 3.5 MiB texts) restored whole.
//
//   QT_QPA_PLATFORM=offscreen build/bench/bench_solin_backup
//
// The account service is a fake on 127.0.0.1; the shops are built once per run (the larger one takes a while).

#include "bench_memory.h"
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
#include <zlib.h>

#include <functional>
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

// What `run` took in resident memory: the growth above what the process held before and the high-water mark, in MB.
struct Peak {
  double grownMb = 0;
  double peakMb = 0;
};
template <typename F>
Peak peakOf(F&& run) {
  {
    // "5" resets the high-water mark to the memory held now.
    QFile marks(QStringLiteral("/proc/self/clear_refs"));
    if (marks.open(QIODevice::WriteOnly)) marks.write("5");
  }
  const long before = tavrin::bench::rssKiB();
  run();
  const long peak = tavrin::bench::statusKiB(QStringLiteral("self"), "VmHWM:");
  return Peak{double(peak - before) / 1024.0, double(peak) / 1024.0};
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
  Peak peak;
  for (auto _ : state) {
    state.PauseTiming();
    QDir(b.stack->mode.folderFor(other.id)).removeRecursively();
    state.ResumeTiming();
    Peak once = peakOf([&] {
      auto restoring = b.stack->backup.restore(SolinLatestBackup{b.lastBackup, std::nullopt}, b.stack->backup.api());
      gap = std::max(gap, longestHold(std::move(restoring)));
    });
    peak.grownMb = std::max(peak.grownMb, once.grownMb);
    peak.peakMb = std::max(peak.peakMb, once.peakMb);
  }
  state.counters["longestHoldMs"] = gap;
  state.counters["missing"] = missing;
  state.counters["grownMB"] = peak.grownMb;
  state.counters["peakMB"] = peak.peakMb;
}
BENCHMARK(BM_Restore)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// --- restoring hostile and very large files ------------------------------------------------------------------------

// A gzip file of `pieces` written one after another (none held whole), at the fastest level unless told.
template <typename F>
QByteArray gzipOf(F&& pieces, int level = Z_BEST_SPEED) {
  z_stream z{};
  deflateInit2(&z, level, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
  QByteArray out;
  auto feed = [&](QByteArrayView piece, int flush) {
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(piece.data()));
    z.avail_in = uInt(piece.size());
    do {
      const qsizetype at = out.size();
      out.resize(at + 1024 * 1024);
      z.next_out = reinterpret_cast<Bytef*>(out.data() + at);
      z.avail_out = 1024 * 1024;
      deflate(&z, flush);
      out.resize(at + 1024 * 1024 - qsizetype(z.avail_out));
    } while (z.avail_in > 0 || z.avail_out == 0);
  };
  pieces([&](QByteArrayView piece) { feed(piece, Z_NO_FLUSH); });
  feed(QByteArrayView(), Z_FINISH);
  deflateEnd(&z);
  return out;
}

constexpr std::int64_t kMiB = 1024 * 1024;

QByteArray backupOpening() {
  return R"({"format":"tavrin-solin-backup.v1","trigger":"close","summary":{},"photos":[],"shop":{"format":"tavrin-solin-shop.v1","exportedAt":"2026-01-14T23:00:00.000Z",)";
}

// The shop's meta holds one text of `mb` MB.
QByteArray longMetaText(int mb) {
  return gzipOf([mb](auto add) {
    add(backupOpening() + R"("meta":{"createdAt":"2026-01-01T00:00:00.000Z","note":")");
    const QByteArray block(int(kMiB), 'a');
    for (int i = 0; i < mb; ++i) add(block);
    add(R"("},"collections":{}}})");
  }, Z_DEFAULT_COMPRESSION);
}

// `bytes` of spaces.
QByteArray spaces(std::int64_t bytes) {
  return gzipOf([bytes](auto add) {
    const QByteArray block(int(kMiB), ' ');
    std::int64_t left = bytes;
    for (; left >= kMiB; left -= kMiB) add(block);
    add(block.left(qsizetype(left)));
  });
}

// `bytes` of short texts in the file's summary.
QByteArray shortTexts(std::int64_t bytes) {
  return gzipOf([bytes](auto add) {
    add(R"({"format":"tavrin-solin-backup.v1","summary":[)");
    const QByteArray block = QByteArray(R"("abcdefgh",)").repeated(int(kMiB / 11));
    for (std::int64_t left = bytes; left > 0; left -= block.size()) add(block);
  });
}

// A shop of about `mb` MiB of text: orders of one 3.5 MiB note each.
QByteArray largeShop(int mb) {
  return gzipOf([mb](auto add) {
    add(backupOpening() + R"("meta":{"createdAt":"2026-01-01T00:00:00.000Z"},"collections":{"orders":[)");
    const QByteArray note(int(3.5 * double(kMiB)), 'n');
    const int orders = int(double(mb) / 3.5);
    for (int i = 0; i < orders; ++i) {
      add((i ? QByteArray(",") : QByteArray()) + R"({"_id":"o-)" + QByteArray::number(i) +
          R"(","totalAmount":12.5,"note":")");
      add(note);
      add(R"("})");
    }
    add("]}}}");
  });
}

void BM_RestoreFile(benchmark::State& state) {
  Bench& b = shop(0);
  SolinAccount other;
  other.id = QStringLiteral("restored-file");
  await(b.stack->session.signIn(QStringLiteral("tok"), other, std::nullopt));
  const int kind = int(state.range(0));
  const std::int64_t overTheCap = (std::int64_t(4) << 30) + 2 * kMiB;  // its trailer says 2 MiB
  const std::vector<std::pair<const char*, std::function<QByteArray()>>> kinds = {
      {"meta text of 400 MB", [] { return longMetaText(400); }},
      {"gzip bomb of blanks over the cap", [] { return spaces((std::int64_t(1) << 30) + 1024); }},
      {"gzip bomb of 4 GiB of blanks, trailer 2 MiB", [=] { return spaces(overTheCap); }},
      {"gzip bomb of 4 GiB of short texts, trailer 2 MiB", [=] { return shortTexts(overTheCap); }},
      {"shop of 256 MiB", [] { return largeShop(256); }},
      {"shop of 960 MiB", [] { return largeShop(960); }},
  };
  const QByteArray file = kinds[std::size_t(kind)].second();
  state.SetLabel(kinds[std::size_t(kind)].first);
  Peak peak;
  QString outcome;
  for (auto _ : state) {
    state.PauseTiming();
    QDir(b.stack->mode.folderFor(other.id)).removeRecursively();
    state.ResumeTiming();
    peak = peakOf([&] {
      try {
        await(b.stack->backup.restore(SolinLatestBackup{file, std::nullopt}, b.stack->backup.api()));
        outcome = QStringLiteral("restored");
      } catch (const std::exception& e) {
        outcome = QString::fromUtf8(e.what());
      }
    });
  }
  state.counters["fileKB"] = double(file.size()) / 1024.0;
  state.counters["grownMB"] = peak.grownMb;
  state.counters["peakMB"] = peak.peakMb;
  state.counters["restored"] = outcome == QStringLiteral("restored") ? 1 : 0;
  // A hostile file that was restored is shown by "restored", a large shop that was not by the skip.
  if (kind >= 4 && outcome != QStringLiteral("restored")) state.SkipWithError(outcome.toStdString().c_str());
}
BENCHMARK(BM_RestoreFile)->DenseRange(0, 5)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace
