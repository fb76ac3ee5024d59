// No card sale the machine approved is lost or booked twice across crashes: a till without a screen takes card
// sales one after another on a fake card machine, and is killed with SIGKILL at random moments of a sale (as the
// sale reaches the machine, while the machine is being asked how it is getting on, just after the sale finished),
// then started again on the same folder, where it first settles what the crash interrupted and rings again the
// ticket left on it. At the end every approved sale must be in the hub's takings under exactly one payment id, and
// nothing the machine did not approve may be there; every sale in the till's day book has the order row kept with
// it, once, and no order row is there without its sale; every approved charge has its one order, the ones the till
// was killed before it heard of included; and no ticket is charged twice.
//
// A till killed while the summary of an approved card shows is checked on its own, the same way.
//
// TAVRIN_CHECKOUT_KILLS sets the number of kills (20 by default); bench/checkout_kill_bench.sh runs 100.

#include "lan/fake_hub.h"
#include "support/fake_card_terminal.h"
#include "support/fake_http_server.h"
#include "support/fake_hub_book.h"
#include "support/killed_host.h"
#include "support/test_env.h"

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <deque>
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

  // Starts the till; its lines wait in `out` for lineWith.
  void start(std::unique_ptr<KilledHost>& till, int sales, QStringList more = {}) {
    out.clear();
    till = std::make_unique<KilledHost>(
        QStringLiteral(TAVRIN_CHECKOUT_HOST),
        QStringList{"--data", dir.filePath("till"), "--cloud", cloud.baseUrl(), "--hub", hub.url(), "--sales",
                    QString::number(sales)} +
            more,
        [this](const QString& line) { out.push_back(line); });
    ASSERT_TRUE(till->started(5000));
  }

  // Reads the till's lines until one begins with `word`; false when the till ended or the time ran out.
  bool lineWith(KilledHost& till, const QString& word, int timeoutMs = 20000) {
    return waitUntil(
        [&] {
          while (!out.empty()) {
            const QString line = out.front();
            out.pop_front();
            if (line.startsWith(word)) return true;
          }
          return till.ended();
        },
        timeoutMs);
  }
  // The lines not read yet.
  std::string unread() const {
    std::string text;
    for (const QString& line : out) text += line.toStdString() + "\n";
    return text;
  }

  // What the fakes and the till's folder hold at the end, each fault added as a failure.
  struct Figures {
    int approved = 0, booked = 0, duplicates = 0, lost = 0, wrong = 0, sales = 0, unmatched = 0, orderless = 0;
    int unheard = 0;       // approved charges the till was stopped before it heard of, rung again and followed
    int chargedTwice = 0;  // tickets the machine approved more than once
  };
  // The last start settles what the last crash left, and ends.
  void lastStart() {
    std::unique_ptr<KilledHost> last;
    start(last, 0);
    ASSERT_TRUE(lineWith(*last, "DONE", 60000));
    ASSERT_TRUE(waitUntil([&] { return last->ended(); }, 10000));
  }

  Figures settle() {
    std::map<QString, std::set<QString>> bookedUnder;  // the machine's reference → the hub's payment ids
    for (const Json& p : book.takings) bookedUnder[jr::textOr(p, {"providerRef"})].insert(jr::textOr(p, {"id"}));
    Figures f;
    std::set<QString> approvedRefs;
    for (const TerminalSaleRecord& s : machine.sales) {
      if (!s.finished || !s.approved) continue;
      ++f.approved;
      approvedRefs.insert(s.ref);
      const auto it = bookedUnder.find(s.ref);
      const std::size_t n = it == bookedUnder.end() ? 0 : it->second.size();
      if (n == 0) {
        ++f.lost;
        ADD_FAILURE() << "the approved sale " << s.ref.toStdString() << " is not in the hub's takings";
      } else {
        ++f.booked;
      }
      if (n > 1) {
        ++f.duplicates;
        ADD_FAILURE() << "the approved sale " << s.ref.toStdString() << " is booked " << n << " times";
      }
    }
    for (const auto& [ref, ids] : bookedUnder)
      if (!approvedRefs.count(ref)) {
        ++f.wrong;
        ADD_FAILURE() << "payments " << ref.toStdString() << " that the machine did not approve were booked";
      }

    // The day book's sales and the order rows kept with them, one for one; and every approved charge is a sale with
    // one order: a customer who paid by card is never left without the order they paid for.
    std::map<QString, int> ordersOf;      // sale reference → order rows
    std::map<QString, int> ordersOfCard;  // the machine's reference → order rows
    {
      SQLite::Database db(dir.filePath("till/tavrin.db").toStdString(), SQLite::OPEN_READONLY);
      SQLite::Statement rows(db, "SELECT json FROM queue WHERE kind = 'order'");
      while (rows.executeStep()) {
        const Json order = jr::parse(rows.getColumn(0).getString()).value_or(Json::object());
        ++ordersOf[jr::textOr(order, {"saleRef"})];
        ++ordersOfCard[jr::textOr(order, {"cardRef"})];
      }
      SQLite::Statement booked(db, "SELECT ref FROM sales");
      while (booked.executeStep()) {
        ++f.sales;
        const QString ref = QString::fromStdString(booked.getColumn(0).getString());
        const int n = ordersOf[ref];
        if (n != 1) {
          ++f.unmatched;
          ADD_FAILURE() << "the sale " << ref.toStdString() << " has " << n << " order rows";
        }
        ordersOf.erase(ref);
      }
    }
    for (const auto& [ref, n] : ordersOf) {
      ++f.unmatched;
      ADD_FAILURE() << n << " order rows of " << ref.toStdString() << ", a sale the day book does not hold";
    }
    // Every approved charge ends as its sale with one order, the ones the till was stopped before it heard of
    // too: the ticket left on the till is rung again, and the device API answers it with the earlier payment. The
    // recovery may have booked that money first; the sale books it under the same id, so it is in the takings once.
    std::map<QString, int> approvedOf;  // basket → charges the machine approved
    for (const TerminalSaleRecord& s : machine.sales)
      if (s.finished && s.approved && !s.reference.isEmpty()) ++approvedOf[s.reference];
    for (const auto& [basket, n] : approvedOf)
      if (n > 1) {
        ++f.chargedTwice;
        ADD_FAILURE() << "the ticket " << basket.toStdString() << " was charged " << n << " times";
      }
    for (const QString& ref : approvedRefs) {
      for (const QString& id : bookedUnder[ref])
        if (id.startsWith(QStringLiteral("terminal-"))) ++f.unheard;
      const int n = ordersOfCard[ref];
      if (n != 1) {
        ++f.orderless;
        ADD_FAILURE() << "the approved charge " << ref.toStdString() << " has " << n << " orders";
      }
    }
    return f;
  }

  QTemporaryDir dir;
  FakeHttpServer cloud;
  FakeCardTerminal machine{cloud};
  FakeHub hub;
  FakeHubBook book{hub};
  std::deque<QString> out;
};

TEST_F(CheckoutDurability, EveryApprovedCardIsBookedOnceAcrossKills) {
  const int kills =
      qEnvironmentVariableIsSet("TAVRIN_CHECKOUT_KILLS") ? qEnvironmentVariableIntValue("TAVRIN_CHECKOUT_KILLS") : 20;
  QRandomGenerator random(20261218);
  for (int round = 0; round < kills; ++round) {
    std::unique_ptr<KilledHost> till;
    start(till, 1000000);
    ASSERT_TRUE(lineWith(*till, "RECOVERED"));
    // A random moment of a random sale: as it reaches the machine, after a few questions to the machine, or
    // just after the till finished it.
    const std::size_t sale = machine.sales.size() + random.bounded(3);
    const int moment = int(random.bounded(3));
    const int polls = int(random.bounded(4));
    ASSERT_TRUE(waitUntil(
        [&] {
          if (till->ended()) return true;
          if (machine.sales.size() <= sale) return false;
          const TerminalSaleRecord& s = machine.sales[sale];
          if (moment == 0) return true;
          if (moment == 1) return s.polls >= polls;
          return s.finished;
        },
        20000))
        << "the till took no sale: " << unread();
    if (moment == 2) lineWith(*till, "SOLD", 5000);
    till->kill();
    ASSERT_TRUE(waitUntil([&] { return till->ended(); }, 5000));
  }
  ASSERT_NO_FATAL_FAILURE(lastStart());

  const Figures f = settle();
  EXPECT_GT(f.approved, kills / 2);
  std::cout << "kills: " << kills << ", approved: " << f.approved << ", booked: " << f.booked
            << ", duplicates: " << f.duplicates << ", lost: " << f.lost << ", booked without approval: " << f.wrong
            << ", sales in the day book: " << f.sales << ", without their order or with it twice: " << f.unmatched
            << ", approved charges without one order: " << f.orderless << ", tickets charged twice: " << f.chargedTwice
            << ", approved charges the till was killed before it heard of (rung again, answered with the earlier "
               "payment): "
            << f.unheard << std::endl;
}

// A till killed while the summary of an approved card shows (the money taken, the staff not yet done with the
// summary) starts again with that sale booked once and its one order, and charges nothing again.
TEST_F(CheckoutDurability, ATillKilledWhileTheSummaryShowsKeepsTheSaleAndItsOrder) {
  for (int round = 0; round < 3; ++round) {
    std::unique_ptr<KilledHost> till;
    start(till, 1, {QStringLiteral("--hold-summary")});
    ASSERT_TRUE(lineWith(*till, "RECOVERED"));
    ASSERT_TRUE(lineWith(*till, "SUMMARY")) << "no summary showed: " << unread();
    till->kill();
    ASSERT_TRUE(waitUntil([&] { return till->ended(); }, 5000));
  }
  ASSERT_NO_FATAL_FAILURE(lastStart());

  const Figures f = settle();
  EXPECT_EQ(machine.sales.size(), 3u) << "a card was charged again";
  EXPECT_EQ(f.approved, 3);
  EXPECT_EQ(f.sales, 3);
}

}  // namespace
