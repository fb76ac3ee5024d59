// No card refund the machine approved is lost from the hub's book or booked twice across crashes, and no payment
// is refunded beyond its amount: a till without a screen refunds the hub's card-machine payments one after another
// on a fake card machine behind a fake device API, and is killed with SIGKILL at random moments (as a refund
// reaches the machine, while the machine is being asked how it is getting on, just after the till heard the
// approval and before or after the hub heard of it), then started again on the same folder, where it first settles
// what the crash left. At the end, for every payment, the refunds the hub's book holds are those the machine
// approved: as many, as much, none twice.
//
// TAVRIN_REFUND_KILLS sets the number of kills (20 by default); bench/refunds_kill_bench.sh runs 100.

#include "lan/lan_room.h"
#include "lan/lan_store.h"
#include "lan/master_client.h"
#include "support/await.h"
#include "support/fake_refund_machine.h"
#include "support/test_env.h"

#include "feed_env.h"

#include <QHostAddress>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <csignal>
#include <iostream>
#include <map>
#include <set>

using namespace tavrin;
using namespace tavrin::test;

namespace {

constexpr int kPayments = 400;

class RefundDurability : public ::testing::Test {
 protected:
  RefundDurability() {
    clock.set(QDateTime::currentDateTime());
    cloud.respond("POST", "/api/device/claim", ScriptedResponse::json({{"token", kToken.toStdString()}}));
    cloud.respond("GET", "/api/device/me", ScriptedResponse::json(deviceProfile("pos", "Headless till")));
    cloud.respond("GET", "/api/device/orders", ScriptedResponse::json(Json::array()));
    cloud.respond("GET", "/api/device/print-template", ScriptedResponse::make(404));
    // Every fifth refund is declined; the rest are approved on their third question to the machine.
    for (int i = 0; i < 5000; ++i) {
      RefundScript s;
      s.pollsBeforeEnd = 2;
      s.ok = i % 5 != 4;
      s.result = s.ok ? QStringLiteral("SUCCESSFUL") : QStringLiteral("DECLINED");
      machine.next.push_back(s);
    }
    store = lan::LanStore::open(dir.filePath("hub"), clock);
    lan::LanRoom::Settings settings;
    settings.wsPort = 0;
    settings.listenAddress = QHostAddress::LocalHost;
    settings.beaconTargets = QStringList{};
    room = std::make_unique<lan::LanRoom>("The Crown", QStringLiteral("b1"), kBranchKey, [](const QString&) {}, nullptr,
                                          *store, clock, settings);
    await(room->start());
    // The day's card-machine payments, one order each; every third already had 5.00 refunded.
    for (int i = 0; i < kPayments; ++i) {
      Json p{{"id", QStringLiteral("pay-%1").arg(i).toStdString()}, {"at", jr::ss(QDateTime::currentDateTime().toString(Qt::ISODate))},
             {"amount", 20}, {"method", "card"}, {"provider", "dojo"},
             {"providerRef", QStringLiteral("tx-%1").arg(i).toStdString()}, {"label", QStringLiteral("Table %1").arg(i).toStdString()},
             {"orders", Json::array({QStringLiteral("o-%1").arg(i).toStdString()})}};
      if (i % 3 == 0) p["refunds"] = Json::array({Json{{"amount", 5}}});
      store->writeTaking(QStringLiteral("pay-%1").arg(i), clock.nowMs(), p);
    }
  }
  ~RefundDurability() override {
    await(room->stop());
    room.reset();
  }

  void start(QProcess& till, int refunds) {
    till.setProgram(QStringLiteral(TAVRIN_REFUNDS_HOST));
    till.setArguments({"--data", dir.filePath("till"), "--cloud", cloud.baseUrl(), "--hub",
                       QStringLiteral("ws://127.0.0.1:%1").arg(room->port()), "--refunds", QString::number(refunds)});
    till.setProcessChannelMode(QProcess::SeparateChannels);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    till.setProcessEnvironment(env);
    till.start();
    ASSERT_TRUE(till.waitForStarted(5000));
  }

  // Reads the till's lines until one begins with `word`; false when the till ended or the time ran out.
  bool lineWith(QProcess& till, const QByteArray& word, int timeoutMs = 30000) {
    return waitUntil(
        [&] {
          out += till.readAllStandardOutput();
          for (;;) {
            const int eol = out.indexOf('\n');
            if (eol < 0) break;
            const QByteArray line = out.left(eol);
            out.remove(0, eol + 1);
            if (line.startsWith(word)) return true;
          }
          return till.state() == QProcess::NotRunning;
        },
        timeoutMs);
  }

  FakeClock clock;
  QTemporaryDir dir;
  FakeHttpServer cloud;
  FakeRefundMachine machine{cloud};
  std::unique_ptr<lan::LanStore> store;
  std::unique_ptr<lan::LanRoom> room;
  QByteArray out;
};

TEST_F(RefundDurability, EveryApprovedRefundReachesTheHubsBookOnce) {
  const int kills =
      qEnvironmentVariableIsSet("TAVRIN_REFUND_KILLS") ? qEnvironmentVariableIntValue("TAVRIN_REFUND_KILLS") : 20;
  QRandomGenerator random(20260302);
  for (int round = 0; round < kills; ++round) {
    QProcess till;
    out.clear();
    start(till, 1000000);
    ASSERT_TRUE(lineWith(till, "RECOVERED")) << till.readAllStandardError().toStdString();
    // A random moment of a random refund: as it reaches the machine, after some questions to the machine, or just
    // after the till heard the approval (the hub's message may or may not be out).
    const std::size_t refund = machine.refunds.size() + random.bounded(3);
    const int moment = int(random.bounded(3));
    const int polls = int(random.bounded(3));
    ASSERT_TRUE(waitUntil(
        [&] {
          if (till.state() == QProcess::NotRunning) return true;
          if (machine.refunds.size() <= refund) return false;
          const RefundRecord& r = machine.refunds[refund];
          if (moment == 0) return true;
          if (moment == 1) return r.polls >= polls;
          return r.finished;
        },
        30000))
        << "the till made no refund: " << out.toStdString() << till.readAllStandardError().toStdString();
    if (moment == 2 && random.bounded(2) == 1) lineWith(till, "APPROVED", 5000);
    ::kill(static_cast<pid_t>(till.processId()), SIGKILL);
    ASSERT_TRUE(till.waitForFinished(5000));
  }
  // The last start settles what the last crash left, delivers it, and ends.
  QProcess last;
  out.clear();
  start(last, 0);
  ASSERT_TRUE(lineWith(last, "DONE", 60000)) << last.readAllStandardError().toStdString();
  ASSERT_TRUE(last.waitForFinished(10000));

  int approved = 0, booked = 0, duplicates = 0, lost = 0, beyond = 0;
  for (int i = 0; i < kPayments; ++i) {
    const QString order = QStringLiteral("o-%1").arg(i);
    int machineCount = 0;
    double machineSum = 0;
    for (const RefundRecord& r : machine.refunds)
      if (r.orderId == order && r.finished && r.approved) {
        ++machineCount;
        machineSum += r.amount;
      }
    const std::optional<Json> t = store->taking(QStringLiteral("pay-%1").arg(i));
    ASSERT_TRUE(t);
    int hubCount = 0;
    double hubSum = 0, before = 0;
    std::set<QString> ids;
    if (t->contains("refunds"))
      for (const Json& r : (*t)["refunds"]) {
        const QString id = jr::textOr(r, {"refundId"});
        if (id.isEmpty()) {
          before += jr::numberOr(r, {"amount"}, 0);
          continue;
        }
        ++hubCount;
        hubSum += jr::numberOr(r, {"amount"}, 0);
        if (!ids.insert(id).second) ++duplicates;
      }
    approved += machineCount;
    booked += std::min(hubCount, machineCount);
    if (hubCount > machineCount) {
      duplicates += hubCount - machineCount;
      ADD_FAILURE() << "payment " << i << " has " << hubCount << " refunds booked for " << machineCount << " approved";
    }
    if (hubCount < machineCount) {
      lost += machineCount - hubCount;
      ADD_FAILURE() << "payment " << i << " lost " << machineCount - hubCount << " approved refunds";
    }
    EXPECT_NEAR(hubSum, machineSum, 0.001) << "payment " << i;
    if (machineSum + before > 20.004) {
      ++beyond;
      ADD_FAILURE() << "payment " << i << " was refunded " << machineSum + before << " of 20";
    }
  }
  EXPECT_GT(approved, kills / 2);
  std::cout << "kills: " << kills << ", approved: " << approved << ", booked: " << booked
            << ", duplicates: " << duplicates << ", lost: " << lost << ", refunded beyond the amount: " << beyond
            << std::endl;
}

}  // namespace
