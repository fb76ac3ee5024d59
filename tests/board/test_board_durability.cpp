// No status change a tap on the board handed over is lost across crashes: a till's Orders tab without a screen
// moves the orders of two or three stations on (the advance step, and now and then the close dialog's "Served")
// over its live order feed, linked to a real shop hub on 127.0.0.1 that takes the orders, against a fake device
// API that now and then answers 503, and is killed with SIGKILL at random moments (right after a tap's call
// returned, or while the queue is being sent), then started again on the same folder. At each start every change a
// tap printed before is at the records or in the status queue the till starts with ("terminal.statusQueue"), for
// each order in the order the taps handed them over. A last start sends what is left; then everything is at the records, in order. Changes the
// records took twice (a kill between their answer and the queue on disk) are counted, not failed: a status change
// sent again sets the same status.
//
// TAVRIN_BOARD_KILLS sets the number of kills (20 by default) and TAVRIN_BOARD_SEED the choice of moments;
// bench/board_kill_bench.sh runs 100.

#include "lan/lan_hub.h"
#include "lan/scripted_cloud.h"
#include "support/await.h"
#include "support/killed_host.h"
#include "support/tapped_changes.h"
#include "support/test_env.h"

#include "feed_env.h"

#include <QHostAddress>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <iostream>
#include <map>

using namespace tavrin;
using namespace tavrin::test;

namespace {

// One status change of one station: "status station".
using Changes = TapChanges;

// One run of the headless board, its lines read as they come.
class BoardHost : public KilledHost {
 public:
  BoardHost(const QString& folder, const QString& cloud, quint32 seed, bool drain, Changes& tapped)
      : KilledHost(QStringLiteral(TAVRIN_BOARD_HOST),
                   QStringList{"--data", folder, "--cloud", cloud, "--seed", QString::number(seed)} +
                       (drain ? QStringList{"--drain"} : QStringList{}),
                   [this](const QString& line) { read(line); }, withoutScreen()),
        tapped_(tapped) {}
  bool ready = false;
  bool idle = false;
  int tapsHere = 0;
  Changes queued;  // the status queue it started with

 private:
  void read(const QString& line) {
    if (line == "READY") ready = true;
    else if (line == "IDLE") idle = true;
    else if (line.startsWith("TAP ") || line.startsWith("QUEUE ")) {
      const bool tap = line.startsWith("TAP ");
      const QStringList parts = line.mid(tap ? 4 : 6).split(' ');
      if (parts.size() != 3) return;
      (tap ? tapped_ : queued)[parts[0]] << parts[1] + " " + parts[2];
      if (tap) ++tapsHere;
    }
  }
  Changes& tapped_;
};

using Tally = TapTally;

}  // namespace

TEST(BoardDurability, NoTappedStatusChangeIsLostAcrossKills) {
  const int kills =
      qEnvironmentVariableIsSet("TAVRIN_BOARD_KILLS") ? qEnvironmentVariableIntValue("TAVRIN_BOARD_KILLS") : 20;
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QRandomGenerator random(qEnvironmentVariableIsSet("TAVRIN_BOARD_SEED")
                              ? quint32(qEnvironmentVariableIntValue("TAVRIN_BOARD_SEED"))
                              : 20260302u);

  // The shop hub the till links to; it takes the orders the test rings and the statuses the till sends.
  FakeClock clock;
  clock.set(QDateTime::currentDateTime());
  ScriptedCloud hubCloud;
  hubCloud.answer = [](const QString& call) {
    return call.startsWith("order ") ? SendOutcome::delivered(call.mid(6)) : SendOutcome::delivered();
  };
  lan::LanHub::Settings settings;
  settings.room.wsPort = 0;
  settings.room.listenAddress = QHostAddress::LocalHost;
  settings.room.beaconTargets = QStringList{};
  lan::LanHub hub("The Crown", QString("b1"), kBranchKey, dir.filePath("hub"), [](const QString&) {}, nullptr,
                  nullptr, std::vector<lan_printer::StationPrinter>{}, hubCloud, clock, nullptr, settings);
  await(hub.start());
  int rung = 0;
  const auto ring = [&] {
    static const char* kStations[] = {"bar", "grill", "kitchen"};
    const int n = 2 + int(random.bounded(2));
    const int first = int(random.bounded(3));
    Json items = Json::array();
    for (int k = 0; k < n; ++k) {
      const char* station = kStations[(first + k) % 3];
      items.push_back(Json{{"name", std::string("Dish at ") + station}, {"quantity", 1}, {"price", 4},
                           {"station", station}});
    }
    const QString cid = QStringLiteral("pos-%1").arg(++rung);
    hub.submitLocal(Json{{"orderType", "collection"}, {"source", "pos"}, {"alreadyPaid", true}, {"items", items}},
                    cid);
  };

  // The records: each change they took, by order, in the order they came; now and then they are busy.
  FakeHttpServer cloud;
  cloud.respond("POST", "/api/device/claim", ScriptedResponse::json({{"token", kToken.toStdString()}}));
  cloud.respond("GET", "/api/device/me", ScriptedResponse::json(deviceProfile("pos", "Front till", "", hub.port())));
  cloud.respond("GET", "/api/device/orders", ScriptedResponse::json(Json::array()));
  cloud.respond("GET", "/api/device/print-template", ScriptedResponse::make(404));
  static const QRegularExpression statusPath(QStringLiteral("^/api/device/orders/([^/]+)/status$"));
  Changes atCloud;
  int patches = 0;
  bool busy = true;
  cloud.setResponder([&](const RecordedRequest& r) -> std::optional<ScriptedResponse> {
    const QRegularExpressionMatch m = statusPath.match(r.path);
    if (r.method != "PATCH" || !m.hasMatch()) return std::nullopt;
    ++patches;
    if (busy && random.bounded(5) == 0) return ScriptedResponse::make(503);
    const Json body = r.json();
    atCloud[m.captured(1)] << jr::textOr(body, {"status"}) + " " + jr::textOr(body, {"station"});
    return ScriptedResponse::json({{"ok", true}});
  });

  Changes tapped;
  const QString folder = dir.filePath("till");
  Tally afterKills;
  // What a start holds: every change tapped before is at the records or in the queue it starts with.
  const auto check = [&](const BoardHost& host) {
    const Tally t = compareTaps(tapped, atCloud, host.queued);
    afterKills.lost = std::max(afterKills.lost, t.lost);
    afterKills.outOfOrder = std::max(afterKills.outOfOrder, t.outOfOrder);
    return t.lost == 0 && t.outOfOrder == 0;
  };
  for (int k = 0; k < kills; ++k) {
    for (int i = 0; i < 3; ++i) ring();
    BoardHost host(folder, cloud.baseUrl(), quint32(k + 1), false, tapped);
    ASSERT_TRUE(host.started());
    ASSERT_TRUE(waitUntil([&] { return host.ready || host.ended(); }, 30000)) << "kill " << k;
    ASSERT_FALSE(host.ended()) << "the till ended by itself at run " << k;
    if (!check(host)) break;
    // A random moment: right after the n-th change a tap here handed over, or as the n-th change goes to the records.
    const int n = 1 + int(random.bounded(8));
    const bool afterTap = random.bounded(2) == 0;
    const int sent = patches;
    ASSERT_TRUE(waitUntil(
        [&] { return host.ended() || (afterTap ? host.tapsHere >= n : patches >= sent + n || host.tapsHere >= 3 * n); },
        30000))
        << "kill " << k;
    host.kill();
    ASSERT_TRUE(waitUntil([&] { return host.ended(); }, 10000));
  }

  // A last start sends what is left.
  busy = false;
  BoardHost last(folder, cloud.baseUrl(), 0, true, tapped);
  ASSERT_TRUE(waitUntil([&] { return last.ready || last.ended(); }, 30000));
  check(last);
  ASSERT_TRUE(waitUntil([&] { return last.idle || last.ended(); }, 60000));
  EXPECT_TRUE(last.idle);
  const Tally end = compareTaps(tapped, atCloud, {});
  std::cout << "kills: " << kills << " logged: " << end.logged << " lost: " << std::max(afterKills.lost, end.lost)
            << " duplicates: " << end.duplicates << std::endl;
  EXPECT_EQ(afterKills.lost, 0);
  EXPECT_EQ(end.lost, 0);
  EXPECT_EQ(afterKills.outOfOrder + end.outOfOrder, 0);
  EXPECT_GT(end.logged, kills);
  await(hub.stop());
}
