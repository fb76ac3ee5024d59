// No card sale the machine approved is lost or booked twice across crashes: a till without a screen takes card
// sales one after another on a fake card machine, and is killed with SIGKILL at random moments of a sale (as the
// sale reaches the machine, while the machine is being asked how it is getting on, just after the sale finished),
// then started again on the same folder, where it first settles what the crash interrupted. At the end every
// approved sale must be in the hub's takings under exactly one payment id, and nothing the machine did not approve
// may be there.
//
// TAVRIN_CHECKOUT_KILLS sets the number of kills (20 by default); bench/checkout_kill_bench.sh runs 100.

#include "lan/fake_hub.h"
#include "support/fake_card_terminal.h"
#include "support/fake_http_server.h"
#include "support/fake_hub_book.h"
#include "support/test_env.h"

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

class CheckoutDurability : public ::testing::Test {
 protected:
  CheckoutDurability() {
    // Every sixth sale is declined; the rest are approved on their third question to the machine.
    for (int i = 0; i < 5000; ++i) {
      TerminalScript s;
      s.pollsBeforeEnd = 2;
      s.approve = i % 6 != 5;
      s.result = s.approve ? QStringLiteral("SUCCESSFUL") : QStringLiteral("DECLINED");
      machine.next.push_back(s);
    }
  }

  void start(QProcess& till, int sales) {
    till.setProgram(QStringLiteral(TAVRIN_CHECKOUT_HOST));
    till.setArguments({"--data", dir.filePath("till"), "--cloud", cloud.baseUrl(), "--hub", hub.url(), "--sales",
                       QString::number(sales)});
    till.setProcessChannelMode(QProcess::SeparateChannels);
    till.start();
    ASSERT_TRUE(till.waitForStarted(5000));
  }

  // Reads the till's lines until one begins with `word`; false when the till ended or the time ran out.
  bool lineWith(QProcess& till, const QByteArray& word, int timeoutMs = 20000) {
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

  QTemporaryDir dir;
  FakeHttpServer cloud;
  FakeCardTerminal machine{cloud};
  FakeHub hub;
  FakeHubBook book{hub};
  QByteArray out;
};

TEST_F(CheckoutDurability, EveryApprovedCardIsBookedOnceAcrossKills) {
  const int kills =
      qEnvironmentVariableIsSet("TAVRIN_CHECKOUT_KILLS") ? qEnvironmentVariableIntValue("TAVRIN_CHECKOUT_KILLS") : 20;
  QRandomGenerator random(20261218);
  for (int round = 0; round < kills; ++round) {
    QProcess till;
    out.clear();
    start(till, 1000000);
    ASSERT_TRUE(lineWith(till, "RECOVERED")) << till.readAllStandardError().toStdString();
    // A random moment of a random sale: as it reaches the machine, after a few questions to the machine, or
    // just after the till finished it.
    const std::size_t sale = machine.sales.size() + random.bounded(3);
    const int moment = int(random.bounded(3));
    const int polls = int(random.bounded(4));
    ASSERT_TRUE(waitUntil(
        [&] {
          if (till.state() == QProcess::NotRunning) return true;
          if (machine.sales.size() <= sale) return false;
          const TerminalSaleRecord& s = machine.sales[sale];
          if (moment == 0) return true;
          if (moment == 1) return s.polls >= polls;
          return s.finished;
        },
        20000))
        << "the till took no sale: " << out.toStdString() << till.readAllStandardOutput().toStdString()
        << till.readAllStandardError().toStdString();
    if (moment == 2) lineWith(till, "SOLD", 5000);
    ::kill(static_cast<pid_t>(till.processId()), SIGKILL);
    ASSERT_TRUE(till.waitForFinished(5000));
  }
  // The last start settles what the last crash left, and ends.
  QProcess last;
  out.clear();
  start(last, 0);
  ASSERT_TRUE(lineWith(last, "DONE", 60000)) << last.readAllStandardError().toStdString();
  ASSERT_TRUE(last.waitForFinished(10000));

  std::map<QString, std::set<QString>> bookedUnder;  // the machine's reference → the hub's payment ids
  for (const Json& p : book.takings) bookedUnder[jr::textOr(p, {"providerRef"})].insert(jr::textOr(p, {"id"}));
  int approved = 0, booked = 0, duplicates = 0, lost = 0, wrong = 0;
  std::set<QString> approvedRefs;
  for (const TerminalSaleRecord& s : machine.sales) {
    if (!s.finished || !s.approved) continue;
    ++approved;
    approvedRefs.insert(s.ref);
    const auto it = bookedUnder.find(s.ref);
    const std::size_t n = it == bookedUnder.end() ? 0 : it->second.size();
    if (n == 0) {
      ++lost;
      ADD_FAILURE() << "the approved sale " << s.ref.toStdString() << " is not in the hub's takings";
    } else {
      ++booked;
    }
    if (n > 1) {
      ++duplicates;
      ADD_FAILURE() << "the approved sale " << s.ref.toStdString() << " is booked " << n << " times";
    }
  }
  for (const auto& [ref, ids] : bookedUnder)
    if (!approvedRefs.count(ref)) {
      ++wrong;
      ADD_FAILURE() << "payments " << ref.toStdString() << " that the machine did not approve were booked";
    }
  EXPECT_GT(approved, kills / 2);

  std::cout << "kills: " << kills << ", approved: " << approved << ", booked: " << booked
            << ", duplicates: " << duplicates << ", lost: " << lost << ", booked without approval: " << wrong
            << std::endl;
}

}  // namespace
