// No card sale that Dojo captured is lost or booked twice across crashes of a stand-alone till: a till and its shop
// without a screen take card sales one after another on the fake provider (approved on their third read, every
// sixth declined) and are killed with SIGKILL at random moments of a sale (as it reaches the machine, while it is
// followed, just after it was booked), then started again on the same folder, where they first settle what the
// crash left. The last start runs the shop's clock ahead so that its own recovery reads every open card attempt.
// At the end every sale the provider captured is in the shop's book exactly once (on an order, or as a taking),
// nothing it did not capture is there, and every sale the till reported approved was captured for its amount.
//
// TAVRIN_DOJO_KILLS sets the number of kills (20 by default); bench/dojo_kill_bench.sh runs 100.

#include "core/platform/clock.h"
#include "solin/local/shop_db.h"
#include "support/fake_dojo_api.h"
#include "support/test_env.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <csignal>
#include <iostream>
#include <map>

using namespace tavrin;
using namespace tavrin::test;

namespace {

class DojoDurability : public ::testing::Test {
 protected:
  DojoDurability() {
    for (int i = 0; i < 5000; ++i) {
      DojoSessionScript s = DojoSessionScript::endingAt(3);
      if (i % 6 == 5) s.end = QStringLiteral("Declined");
      api.next.push_back(s);
    }
    // A session nobody follows any more ends on the machine after a while.
    api.expireAfterMs = 4000;
  }

  void start(QProcess& till, int sales, qint64 aheadMs = 0) {
    till.setProgram(QStringLiteral(TAVRIN_DOJO_HOST));
    till.setArguments({"--data", dir.path(), "--dojo", api.base(), "--ca", FakeHttpServer::testAuthorityFile(),
                       "--key", FakeDojoApi::kKey, "--sales", QString::number(sales), "--ahead-ms",
                       QString::number(aheadMs)});
    till.setProcessChannelMode(QProcess::SeparateChannels);
    till.start();
    ASSERT_TRUE(till.waitForStarted(5000));
  }

  // Takes the till's whole lines printed so far; whether one begins with `word`.
  bool take(QProcess& till, const QByteArray& word) {
    out += till.readAllStandardOutput();
    bool seen = false;
    for (;;) {
      const int eol = out.indexOf('\n');
      if (eol < 0) break;
      const QByteArray line = out.left(eol);
      out.remove(0, eol + 1);
      if (line.startsWith("SOLD ")) sold.push_back(line);
      if (!word.isEmpty() && line.startsWith(word)) seen = true;
    }
    return seen;
  }
  // Reads the till's lines until one begins with `word`; false when the till ended or the time ran out.
  bool lineWith(QProcess& till, const QByteArray& word, int timeoutMs = 30000) {
    bool seen = false;
    waitUntil([&] { return (seen = take(till, word)) || till.state() == QProcess::NotRunning; }, timeoutMs);
    return seen || take(till, word);
  }

  QTemporaryDir dir;
  FakeDojoApi api;
  QByteArray out;
  std::vector<QByteArray> sold;
};

TEST_F(DojoDurability, EveryCapturedCardIsBookedOnceAcrossKills) {
  const int kills = qEnvironmentVariableIsSet("TAVRIN_DOJO_KILLS") ? qEnvironmentVariableIntValue("TAVRIN_DOJO_KILLS") : 20;
  QRandomGenerator random(20261219);
  for (int round = 0; round < kills; ++round) {
    QProcess till;
    start(till, 1000000);
    ASSERT_TRUE(lineWith(till, "RECOVERED")) << till.readAllStandardError().toStdString();
    const std::size_t session = api.sessions.size() + random.bounded(3);
    const int moment = int(random.bounded(3));
    const int reads = 1 + int(random.bounded(3));
    ASSERT_TRUE(waitUntil(
        [&] {
          take(till, {});
          if (till.state() == QProcess::NotRunning) return true;
          if (api.sessions.size() <= session) return false;
          const DojoSession& s = api.sessions[session];
          if (moment == 0) return true;
          if (moment == 1) return s.reads >= reads || s.ended();
          return s.ended();
        },
        30000))
        << "the till took no sale: " << till.readAllStandardError().toStdString();
    if (moment == 2) lineWith(till, "SOLD", 3000);
    ::kill(static_cast<pid_t>(till.processId()), SIGKILL);
    ASSERT_TRUE(till.waitForFinished(5000));
    take(till, {});
  }
  // The last start settles what the last crash left, its shop's clock ahead, and ends.
  QProcess last;
  start(last, 0, 600'000);
  ASSERT_TRUE(lineWith(last, "DONE", 60000)) << last.readAllStandardError().toStdString();
  ASSERT_TRUE(last.waitForFinished(10000));

  // What the shop booked, by the machine's session.
  FakeClock clock;
  ShopRandom rng(1);
  std::map<QString, int> bookings;
  {
    auto db = ShopDb::openIn(dir.filePath(QStringLiteral("shop")), clock, rng);
    for (const Json& o : db->all(QStringLiteral("orders")))
      for (const Json& p : o.value("payments", Json::array()))
        if (jr::textOr(p, {"provider"}) == QLatin1String("dojo")) ++bookings[jr::textOr(p, {"providerRef"})];
    for (const Json& t : db->all(QStringLiteral("takings")))
      if (jr::textOr(t, {"provider"}) == QLatin1String("dojo")) ++bookings[jr::textOr(t, {"providerRef"})];
  }
  const std::map<QString, std::int64_t> captured = api.captured();
  int booked = 0, duplicates = 0, lost = 0, wrong = 0, misreported = 0;
  for (const auto& [session, minor] : captured) {
    const int n = bookings.count(session) ? bookings.at(session) : 0;
    if (n == 0) {
      ++lost;
      ADD_FAILURE() << "the captured sale " << session.toStdString() << " is not in the shop's book";
    } else {
      ++booked;
    }
    if (n > 1) {
      ++duplicates;
      ADD_FAILURE() << "the captured sale " << session.toStdString() << " is booked " << n << " times";
    }
  }
  for (const auto& [session, n] : bookings)
    if (!captured.count(session)) {
      ++wrong;
      ADD_FAILURE() << "a payment " << session.toStdString() << " that Dojo did not capture was booked";
    }
  for (const QByteArray& line : sold) {
    const QList<QByteArray> parts = line.split(' ');  // SOLD <n> <ref> <amount>
    ASSERT_EQ(parts.size(), 4) << line.toStdString();
    const auto it = captured.find(QString::fromLatin1(parts[2]));
    if (it == captured.end() || it->second != std::llround(parts[3].toDouble() * 100)) {
      ++misreported;
      ADD_FAILURE() << "the till reported " << line.toStdString() << " approved; Dojo did not capture that";
    }
  }
  EXPECT_GT(int(captured.size()), kills / 2);
  std::cout << "kills: " << kills << ", captured: " << captured.size() << ", booked: " << booked
            << ", duplicates: " << duplicates << ", lost: " << lost << ", booked without a capture: " << wrong
            << ", reported approved without a capture: " << misreported << std::endl;
}

}  // namespace
