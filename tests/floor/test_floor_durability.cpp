// No money the floor took is lost or taken twice: a headless till (tests/floor_host) pays and closes tables through
// the real bill and close-screen states over the real table store, on a data folder, against a fake cloud (the
// records) and a real shop hub on 127.0.0.1, and is killed with SIGKILL at random moments: after a step was logged,
// right after the checkout answered, and while the checkout is open. Each run starts again on the same folder. At
// the end a last start shows what the floor holds, and:
//  - every part payment logged, or answered by the checkout, is on its tab once (unless the table was ended since);
//  - no table paid up, closed unpaid or answered for in full by the checkout shows as owing;
//  - every void and split-out logged reached the records once;
//  - the paying lock of the till killed while paying shows, and lapses once the store's clock is 241 s on.
//
// TAVRIN_FLOOR_KILLS sets the number of kills (20 by default), TAVRIN_FLOOR_SEED the choice of moments and
// TAVRIN_FLOOR_KEEP keeps the data folders and the step log;
// bench/floor_kill_bench.sh runs 100.

#include "lan/lan_hub.h"
#include "lan/lan_session.h"
#include "lan/scripted_cloud.h"
#include "support/await.h"
#include "support/fake_http_server.h"
#include "support/killed_host.h"
#include "support/test_env.h"

#include "core/platform/clock.h"

#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <iostream>
#include <map>
#include <set>

using namespace tavrin;
using namespace tavrin::test;

namespace {

const QString kKey = QStringLiteral("shop-secret-key");

Json profileWithHub(int hubPort) {
  Json profile = Json::parse(R"({
    "device": {"_id": "dev-7", "role": "pos", "name": "Floor till", "prints": "none", "realtime": "client"},
    "branch": {"name": "The Crown", "subdomain": "crown", "currency": "GBP", "syncMode": "hybrid"}
  })");
  profile["master"] = Json{{"host", "127.0.0.1"}, {"port", hubPort}};
  return profile;
}

// What the records took, by what each is known by.
struct Records {
  std::map<QString, int> voids;   // payment id → voids taken
  std::map<QString, int> splits;  // child tab id → split-outs answered
  std::set<QString> voided;
  int nextTable = 0;
  int nextOrder = 0;
  int nextSplit = 0;

  // The ledger of a tab: two card payments of the records, the voided ones marked.
  Json ledger(const QString& tabId) const {
    Json payments = Json::array();
    for (int k = 1; k <= 2; ++k) {
      const QString id = QStringLiteral("pay-%1-%2").arg(tabId).arg(k);
      Json p{{"id", id.toStdString()}, {"orderId", ("ord-" + tabId).toStdString()}, {"method", "card"}, {"amount", 1.5}};
      if (voided.count(id)) {
        p["voidedAt"] = "2026-03-02T12:00:00Z";
        p["voidReason"] = "Walked out";
      }
      payments.push_back(std::move(p));
    }
    return Json{{"payments", std::move(payments)}, {"paid", 3}};
  }
};

void answerAsTheRecords(FakeHttpServer& cloud, Records& records, int hubPort) {
  cloud.respond("POST", "/api/device/claim", ScriptedResponse::json({{"token", "dev_tok_floor_durability_01"}}));
  cloud.respond("GET", "/api/device/me", ScriptedResponse::json(profileWithHub(hubPort)));
  for (const char* path : {"/api/device/tables", "/api/device/table-defs", "/api/device/orders"})
    cloud.respond("GET", path, ScriptedResponse::json(Json::array()));
  cloud.respond("GET", "/api/device/events", ScriptedResponse::make(404));
  static const QRegularExpression ledger(QStringLiteral("^/api/device/tables/([^/]+)/payments$"));
  static const QRegularExpression voiding(QStringLiteral("^/api/device/orders/[^/]+/payments/([^/]+)/void$"));
  static const QRegularExpression splitting(QStringLiteral("^/api/device/tables/([^/]+)/split-out$"));
  cloud.setResponder([&records](const RecordedRequest& r) -> std::optional<ScriptedResponse> {
    const QString path = r.decodedPath();
    if (r.method == "GET") {
      if (const QRegularExpressionMatch m = ledger.match(path); m.hasMatch())
        return ScriptedResponse::json(records.ledger(m.captured(1)));
      return std::nullopt;
    }
    if (r.method != "POST") return std::nullopt;
    if (path == "/api/device/tables") {
      const QString id = QStringLiteral("%1").arg(++records.nextTable, 24, 10, QLatin1Char('0'));
      return ScriptedResponse::json({{"_id", id.toStdString()}}, 201);
    }
    if (path == "/api/device/orders")
      return ScriptedResponse::json({{"_id", QStringLiteral("o%1").arg(++records.nextOrder).toStdString()}}, 201);
    if (const QRegularExpressionMatch m = voiding.match(path); m.hasMatch()) {
      ++records.voids[m.captured(1)];
      records.voided.insert(m.captured(1));
      return ScriptedResponse::json({{"ok", true}});
    }
    if (const QRegularExpressionMatch m = splitting.match(path); m.hasMatch()) {
      const QString child = QStringLiteral("split-%1").arg(++records.nextSplit);
      ++records.splits[child];
      return ScriptedResponse::json({{"ok", true}, {"tabId", child.toStdString()}, {"table", "9A"}});
    }
    // Part payments, closes, locks, split-backs: taken.
    if (path.startsWith("/api/device/tables/")) return ScriptedResponse::json({{"ok", true}});
    return std::nullopt;
  });
}

// One run of the headless floor, its lines counted as they come.
class FloorHost : public KilledHost {
 public:
  FloorHost(const QString& folder, const QString& cloud, const QString& log, quint32 seed, const QString& mode)
      : KilledHost(QStringLiteral(TAVRIN_FLOOR_HOST), arguments(folder, cloud, log, seed, mode),
                   [this](const QString& line) { read(line); }, withoutScreen()) {}
  bool ready = false;
  bool checked = false;
  int steps = 0;
  int answered = 0;
  int paying = 0;
  QStringList shown;  // the check's lines

 private:
  static QStringList arguments(const QString& folder, const QString& cloud, const QString& log, quint32 seed,
                               const QString& mode) {
    QStringList args{"--data", folder, "--cloud", cloud, "--log", log, "--seed", QString::number(seed)};
    if (!mode.isEmpty()) args << mode;
    return args;
  }
  void read(const QString& line) {
    if (qEnvironmentVariableIsSet("TAVRIN_FLOOR_VERBOSE")) std::cerr << "  | " << line.toStdString() << std::endl;
    static const QRegularExpression step(QStringLiteral("^(PART|CLOSE|UNPAID|VOID|SPLIT) "));
    if (line == "READY") ready = true;
    else if (line == "CHECKED") checked = true;
    else if (line.startsWith("PAYING ")) ++paying;
    else if (line.startsWith("ANSWERED ")) ++answered;
    else if (step.match(line).hasMatch()) ++steps;
    if (line.startsWith("TAB ") || line.startsWith("LOCKS ") || line.startsWith("LAPSED ")) shown << line;
  }
};

struct Figures {
  int logged = 0;
  int lost = 0;
  int duplicates = 0;
};

}  // namespace

TEST(FloorDurability, NoPaymentTheFloorTookIsLostOrTakenTwiceAcrossKills) {
  const int kills = qEnvironmentVariableIsSet("TAVRIN_FLOOR_KILLS") ? qEnvironmentVariableIntValue("TAVRIN_FLOOR_KILLS")
                                                                     : 20;
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // TAVRIN_FLOOR_KEEP (or TAVRIN_FLOOR_VERBOSE) keeps the data folders and the step log to read after a failure.
  const bool keep = qEnvironmentVariableIsSet("TAVRIN_FLOOR_VERBOSE") || qEnvironmentVariableIsSet("TAVRIN_FLOOR_KEEP");
  dir.setAutoRemove(!keep);
  if (keep) std::cout << "kept in " << dir.path().toStdString() << std::endl;
  const QString folder = dir.filePath("till");
  const QString logPath = dir.filePath("steps.log");
  QRandomGenerator random(qEnvironmentVariableIsSet("TAVRIN_FLOOR_SEED") ? quint32(qEnvironmentVariableIntValue("TAVRIN_FLOOR_SEED"))
                                                                         : 20261219u);

  // The shop hub outlives the till it serves.
  Clock clock;
  ScriptedCloud hubCloud;
  lan::LanRegistry hubRegistry;
  lan::LanHub::Settings settings;
  settings.room.wsPort = 0;
  settings.room.listenAddress = QHostAddress::LocalHost;
  settings.room.beaconTargets = QStringList{};
  settings.outboxIntervalMs = 3'600'000;
  lan::LanHub hub("The Crown", QString("crown"), kKey, dir.filePath("room"), [](const QString&) {}, nullptr, nullptr,
                  std::vector<lan_printer::StationPrinter>{}, hubCloud, clock, &hubRegistry, settings);
  await(hub.start());

  FakeHttpServer cloud;
  Records records;
  answerAsTheRecords(cloud, records, hub.port());

  for (int k = 0; k < kills; ++k) {
    // The last run is killed while its checkout is open, the table's paying lock on its disk.
    const bool last = k == kills - 1;
    FloorHost host(folder, cloud.baseUrl(), logPath, quint32(k + 1), last ? QStringLiteral("--hold") : QString());
    ASSERT_TRUE(waitUntil([&] { return host.ready || host.ended(); }, 30000)) << "kill " << k;
    ASSERT_FALSE(host.ended()) << "the floor ended by itself at run " << k;
    // A random moment: after the n-th step logged here, right after the n-th answer of the checkout, or while the
    // checkout is open for the n-th time.
    const int n = last ? 1 : 1 + int(random.bounded(4));
    const int moment = last ? 2 : int(random.bounded(3));
    ASSERT_TRUE(waitUntil(
        [&] {
          if (host.ended()) return true;
          if (moment == 0) return host.steps >= n;
          if (moment == 1) return host.answered >= n;
          return host.paying >= n;
        },
        30000))
        << "kill " << k << " waited for " << moment << "/" << n;
    ASSERT_FALSE(host.ended()) << "the floor ended by itself at run " << k;
    host.kill();
    ASSERT_TRUE(waitUntil([&] { return host.ended(); }, 10000));
  }

  // A last start shows what the floor holds.
  FloorHost check(folder, cloud.baseUrl(), dir.filePath("check.log"), 0, QStringLiteral("--check"));
  ASSERT_TRUE(waitUntil([&] { return check.checked || check.ended(); }, 60000));
  ASSERT_TRUE(check.checked);

  std::map<QString, std::multiset<QString>> open;  // tab id → its payments' amounts
  int locks = -1;
  int lapsed = -1;
  for (const QString& line : check.shown) {
    const QStringList f = line.split(' ');
    if (f[0] == "TAB" && f.size() == 5) {
      auto& amounts = open[f[1]];
      if (f[4] != "-")
        for (const QString& a : f[4].split(',')) amounts.insert(a);
    } else if (f[0] == "LOCKS") {
      locks = f[1].toInt();
    } else if (f[0] == "LAPSED") {
      lapsed = f[1].toInt();
    }
  }

  QFile file(logPath);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QStringList lines = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
  std::set<QString> ending;                        // tabs a call was ending
  std::set<QString> ended;                         // tabs paid up or closed unpaid, or paid in full at the checkout
  std::set<std::pair<QString, QString>> parts;     // (tab id, amount) taken in part
  std::set<std::pair<QString, QString>> loggedParts;
  Figures fig;
  for (const QString& line : lines) {
    const QStringList f = line.split(' ');
    const QString& what = f[0];
    if (what == "ENDING") ending.insert(f.value(1));
    else if (what == "CLOSE" || what == "UNPAID" || (what == "ANSWERED" && f.value(1) == "full"))
      ended.insert(what == "ANSWERED" ? f.value(2) : f.value(1));
    else if (what == "ANSWERED" && f.value(1) == "part") parts.insert({f.value(2), f.value(3)});
    else if (what == "PART") {
      parts.insert({f.value(1), f.value(2)});
      loggedParts.insert({f.value(1), f.value(2)});
    }
    if (what == "PART" || what == "CLOSE" || what == "UNPAID" || what == "VOID" || what == "SPLIT") ++fig.logged;
    if (what == "VOID") {
      const int taken = records.voids[f.value(1)];
      if (taken == 0) {
        ++fig.lost;
        ADD_FAILURE() << "a void the records never took: " << line.toStdString();
      }
      if (taken > 1) ++fig.duplicates;
    }
    if (what == "SPLIT") {
      const int taken = records.splits[f.value(2)];
      if (taken == 0) {
        ++fig.lost;
        ADD_FAILURE() << "a split-out the records never took: " << line.toStdString();
      }
      if (taken > 1) ++fig.duplicates;
    }
  }
  for (const QString& id : ended)
    if (open.count(id)) {
      ++fig.lost;
      ADD_FAILURE() << "tab " << id.toStdString() << " was paid up or closed, yet shows as owing";
    }
  for (const auto& [id, amount] : parts) {
    const auto tab = open.find(id);
    if (tab == open.end()) {
      // The table was ended since (a close logged, or one under way when the till was killed).
      if (!ended.count(id) && !ending.count(id)) {
        ++fig.lost;
        ADD_FAILURE() << "tab " << id.toStdString() << " with a part payment of " << amount.toStdString()
                      << " went from the floor with no close";
      }
      continue;
    }
    const std::size_t times = tab->second.count(amount);
    if (times == 0) {
      ++fig.lost;
      ADD_FAILURE() << "a part payment of " << amount.toStdString() << " is not on tab " << id.toStdString()
                    << (loggedParts.count({id, amount}) ? " (logged)" : " (the checkout answered)");
    }
    if (times > 1) {
      ++fig.duplicates;
      ADD_FAILURE() << "a part payment of " << amount.toStdString() << " is on tab " << id.toStdString() << " "
                    << times << " times";
    }
  }
  std::cout << "kills: " << kills << " logged: " << fig.logged << " lost: " << fig.lost
            << " duplicates: " << fig.duplicates << " (open tabs: " << open.size() << ", paying locks: " << locks
            << ", after 241 s: " << lapsed << ")" << std::endl;
  EXPECT_EQ(fig.lost, 0);
  EXPECT_EQ(fig.duplicates, 0);
  EXPECT_GT(fig.logged, kills) << "the runs took too few steps to say anything";
  EXPECT_GE(locks, 1) << "the till killed while paying left its lock on the table";
  EXPECT_EQ(lapsed, 0) << "a dead till's paying lock lapses after 240 s";
  await(hub.stop());
}
