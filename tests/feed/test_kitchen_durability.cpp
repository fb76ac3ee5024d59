// No bump or take back a kitchen display handed over is lost across crashes: two kitchen displays without a screen,
// the grill's and the bar's, work the orders of their stations as the kitchen screen does (bumps to the station's
// next step, and now and then the last bump taken back with the undo mark) over their live order feeds, linked to
// a real shop hub on 127.0.0.1 that takes the orders, against a fake device API that now and then answers 503. One
// of them is killed with SIGKILL at a random moment (right after a tap's call returned, or while its queue is being
// sent) while the other goes on, then started again on the same folder. At each start every change a tap of that
// display printed before is at the records or in the status queue it starts with, for each order in the order the
// taps handed them over. A last start of both sends what is left; then everything is at the records, in order.
// Changes the records took twice (a kill between their answer and the queue on disk) are counted, not failed: a
// status change sent again sets the same status.
//
// TAVRIN_KDS_KILLS sets the number of kills (20 by default) and TAVRIN_KDS_SEED the choice of moments.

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
#include <memory>

using namespace tavrin;
using namespace tavrin::test;

namespace {

// One display's changes: order id → "status station[ undo]", in order.
using Changes = TapChanges;

const QString kStations[] = {QStringLiteral("grill"), QStringLiteral("bar")};

// One run of a headless kitchen display, its lines read as they come.
class KitchenHost : public KilledHost {
 public:
  KitchenHost(const QString& folder, const QString& cloud, const QString& token, quint32 seed, bool drain,
              Changes& tapped)
      : KilledHost(QStringLiteral(TAVRIN_KDS_HOST),
                   QStringList{"--data", folder, "--cloud", cloud, "--token", token, "--seed", QString::number(seed)} +
                       (drain ? QStringList{"--drain"} : QStringList{}),
                   [this](const QString& line) { read(line); }, withoutScreen()),
        tapped_(tapped) {}
  bool ready = false;
  bool idle = false;
  QString station;
  int tapsHere = 0;
  Changes queued;  // the status queue it started with
  QStringList dead;  // the changes it had set aside

 private:
  void read(const QString& line) {
    if (line == "READY") ready = true;
    else if (line == "IDLE") idle = true;
    else if (line.startsWith("STATION ")) station = line.mid(8);
    else if (line.startsWith("DEAD ")) dead << line.mid(5);
    else if (line.startsWith("TAP ") || line.startsWith("QUEUE ")) {
      const bool tap = line.startsWith("TAP ");
      const QStringList parts = line.mid(tap ? 4 : 6).split(' ');
      if (parts.size() < 3) return;
      (tap ? tapped_ : queued)[parts[0]] << QStringList(parts.mid(1)).join(' ');
      if (tap) ++tapsHere;
    }
  }
  Changes& tapped_;
};

using Tally = TapTally;

}  // namespace

TEST(KitchenDurability, NoBumpOrTakeBackIsLostAcrossKills) {
  const int kills = qEnvironmentVariableIsSet("TAVRIN_KDS_KILLS") ? qEnvironmentVariableIntValue("TAVRIN_KDS_KILLS") : 20;
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QRandomGenerator random(qEnvironmentVariableIsSet("TAVRIN_KDS_SEED")
                              ? quint32(qEnvironmentVariableIntValue("TAVRIN_KDS_SEED"))
                              : 20260310u);

  // The shop hub the displays link to; it takes the orders the test rings and the statuses the displays send.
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
  // Most orders have lines at both stations, some at one of them only.
  const auto ring = [&] {
    const int kind = int(random.bounded(4));
    Json items = Json::array();
    for (int s = 0; s < 2; ++s) {
      if ((kind == 0 && s == 1) || (kind == 1 && s == 0)) continue;
      const std::string station = kStations[s].toStdString();
      items.push_back(Json{{"name", "Dish at " + station}, {"quantity", 1}, {"price", 4}, {"station", station}});
    }
    hub.submitLocal(Json{{"orderType", "collection"}, {"source", "pos"}, {"alreadyPaid", true}, {"items", items}},
                    QStringLiteral("pos-%1").arg(++rung));
  };

  // The records: each change they took, by station and order, in the order they came; now and then they are busy.
  // Each display pairs with a device token of its own, which names its station.
  FakeHttpServer cloud;
  static const QRegularExpression statusPath(QStringLiteral("^/api/device/orders/([^/]+)/status$"));
  std::map<QString, Changes> atCloud;  // station → its changes
  int patches = 0;
  bool busy = true;
  cloud.respond("GET", "/api/device/orders", ScriptedResponse::json(Json::array()));
  cloud.respond("GET", "/api/device/print-template", ScriptedResponse::make(404));
  cloud.setResponder([&](const RecordedRequest& r) -> std::optional<ScriptedResponse> {
    if (r.method == "GET" && r.path == "/api/device/me") {
      const QString station = QString::fromUtf8(r.header("x-device-token")).section('-', -1);
      return ScriptedResponse::json(deviceProfile("kitchen", station + QStringLiteral(" pass"), station, hub.port()));
    }
    const QRegularExpressionMatch m = statusPath.match(r.path);
    if (r.method != "PATCH" || !m.hasMatch()) return std::nullopt;
    ++patches;
    if (busy && random.bounded(5) == 0) return ScriptedResponse::make(503);
    const Json body = r.json();
    QString c = jr::textOr(body, {"status"}) + " " + jr::textOr(body, {"station"});
    if (jr::trueOnly(body, {"undo"})) c += QStringLiteral(" undo");
    atCloud[jr::textOr(body, {"station"})][m.captured(1)] << c;
    return ScriptedResponse::json({{"ok", true}});
  });

  std::map<QString, Changes> tapped;  // station → its taps
  Tally afterKills;
  // What a start holds: every change that display tapped before is at the records or in the queue it starts with.
  const auto check = [&](const KitchenHost& host) {
    const Tally t = compareTaps(tapped[host.station], atCloud[host.station], host.queued);
    if (t.lost) ADD_FAILURE() << "set aside at " << host.station.toStdString() << ": " << host.dead.join(", ").toStdString();
    afterKills.lost = std::max(afterKills.lost, t.lost);
    afterKills.outOfOrder = std::max(afterKills.outOfOrder, t.outOfOrder);
    return t.lost == 0 && t.outOfOrder == 0;
  };
  std::unique_ptr<KitchenHost> hosts[2];
  const auto startHost = [&](int i, quint32 seed, bool drain) {
    hosts[i] = std::make_unique<KitchenHost>(dir.filePath(kStations[i]), cloud.baseUrl(),
                                             kToken + QStringLiteral("-") + kStations[i], seed, drain,
                                             tapped[kStations[i]]);
    if (!hosts[i]->started()) {
      ADD_FAILURE() << "the display did not start";
      return false;
    }
    if (!waitUntil([&] { return hosts[i]->ready || hosts[i]->ended(); }, 30000) || hosts[i]->ended()) {
      ADD_FAILURE() << "the display did not get ready";
      return false;
    }
    EXPECT_EQ(hosts[i]->station, kStations[i]);
    return hosts[i]->station == kStations[i];
  };
  for (int i = 0; i < 2; ++i)
    ASSERT_TRUE(startHost(i, quint32(100 + i), false)) << "kitchen display " << kStations[i].toStdString();

  for (int k = 0; k < kills; ++k) {
    for (int i = 0; i < 3; ++i) ring();
    KitchenHost& host = *hosts[random.bounded(2)];
    // A random moment: right after the n-th change a tap here handed over, or as the n-th change goes to the records.
    const int n = 1 + int(random.bounded(6));
    const bool afterTap = random.bounded(2) == 0;
    const int taps = host.tapsHere;
    const int sent = patches;
    const auto moment = [&] {
      return host.ended() || (afterTap ? host.tapsHere >= taps + n : patches >= sent + n || host.tapsHere >= taps + 3 * n);
    };
    // A display that has bumped all it has gets more orders until the moment comes.
    for (int round = 0; round < 30 && !waitUntil(moment, 1000); ++round) ring();
    ASSERT_TRUE(moment()) << "kill " << k;
    ASSERT_FALSE(host.ended()) << "the display ended by itself at kill " << k;
    host.kill();
    ASSERT_TRUE(waitUntil([&] { return host.ended(); }, 10000));
    const int i = &host == hosts[0].get() ? 0 : 1;
    ASSERT_TRUE(startHost(i, quint32(k + 1), false)) << "kill " << k;
    if (!check(*hosts[i])) break;
  }

  // Both go down; a last start of each sends what is left.
  for (auto& h : hosts) {
    h->kill();
    ASSERT_TRUE(waitUntil([&] { return h->ended(); }, 10000));
  }
  busy = false;
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(startHost(i, 0, true));
    check(*hosts[i]);
  }
  for (auto& h : hosts) {
    ASSERT_TRUE(waitUntil([&] { return h->idle || h->ended(); }, 60000));
    EXPECT_TRUE(h->idle);
  }
  Tally end;
  for (const QString& station : kStations) {
    const Tally t = compareTaps(tapped[station], atCloud[station], {});
    end.logged += t.logged;
    end.takenBack += t.takenBack;
    end.lost += t.lost;
    end.duplicates += t.duplicates;
    end.outOfOrder += t.outOfOrder;
  }
  std::cout << "kills: " << kills + 2 << " logged: " << end.logged << " taken back: " << end.takenBack
            << " lost: " << std::max(afterKills.lost, end.lost) << " duplicates: " << end.duplicates << std::endl;
  if (afterKills.lost || end.lost) {
    dir.setAutoRemove(false);  // the displays' folders and the hub's, for whoever looks into it
    std::cout << "folders kept in " << dir.path().toStdString() << std::endl;
  }
  EXPECT_EQ(afterKills.lost, 0);
  EXPECT_EQ(end.lost, 0);
  EXPECT_EQ(afterKills.outOfOrder + end.outOfOrder, 0);
  EXPECT_GT(end.logged, kills);
  EXPECT_GT(end.takenBack, 0);
  for (const QString& station : kStations) EXPECT_FALSE(tapped[station].empty()) << station.toStdString();
  hosts[0].reset();
  hosts[1].reset();
  await(hub.stop());
}
