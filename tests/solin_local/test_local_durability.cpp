// No answered write of the stand-alone shop is lost across forced kills: a headless shop rings orders, part
// payments, closes and takings through the application-wide client and is killed with SIGKILL at random moments;
// after each kill its store is opened and checked against every answer it had printed.
//
// TAVRIN_SHOP_KILLS sets the number of kills (20 unless set; bench/shop_kill_bench.sh runs 100).

#include "support/killed_host.h"
#include "support/test_env.h"

#include <QDir>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <iostream>
#include <map>
#include <set>

using namespace tavrin::test;
using Json = nlohmann::ordered_json;

namespace {

struct Answered {
  std::map<std::string, std::pair<std::string, std::pair<double, std::size_t>>> orders;  // cid -> number, total, lines
  std::set<std::string> takings;
  int writes = 0;
};

double money(double v) { return std::round(v * 100) / 100; }

class ShopDurability : public ::testing::Test {
 protected:
  // Reads an answer a run printed.
  void take(const QString& line) {
    const QList<QByteArray> w = line.toUtf8().split(' ');
    if (w.isEmpty() || w[0].isEmpty() || w[0] == "READY") return;
    ++answered.writes;
    if (w[0] == "ORDER" && w.size() == 5) {
      answered.orders[w[1].toStdString()] = {w[2].toStdString(), {w[3].toDouble(), std::size_t(w[4].toUInt())}};
    } else if (w[0] == "TAKING" && w.size() == 3) {
      answered.takings.insert(w[1].toStdString());
    }
  }

  // The store of the dead shop against everything it answered; the number of writes lost.
  int check() {
    SQLite::Database db(QDir(dir.path()).filePath("shop/shop.db").toStdString(), SQLite::OPEN_READWRITE);
    SQLite::Statement integrity(db, "PRAGMA integrity_check");
    EXPECT_TRUE(integrity.executeStep());
    EXPECT_EQ(integrity.getColumn(0).getString(), "ok");

    std::map<std::string, Json> orders, sessions;
    std::set<std::string> takings;
    SQLite::Statement docs(db, "SELECT coll, id, json FROM docs");
    while (docs.executeStep()) {
      const std::string coll = docs.getColumn(0).getString();
      if (coll == "orders") orders[docs.getColumn(1).getString()] = Json::parse(docs.getColumn(2).getString());
      if (coll == "tablesessions") sessions[docs.getColumn(1).getString()] = Json::parse(docs.getColumn(2).getString());
      if (coll == "takings") takings.insert(docs.getColumn(1).getString());
    }
    int lost = 0;
    for (const auto& [cid, facts] : answered.orders) {
      auto it = orders.find(cid);
      const bool whole = it != orders.end() && it->second["orderNumber"] == facts.first &&
                         it->second["items"].size() == facts.second.second &&
                         std::abs(it->second["totalAmount"].get<double>() - facts.second.first) < 0.001;
      if (!whole) {
        ++lost;
        ADD_FAILURE() << "order " << cid << " (" << facts.first << ") is not as it was answered";
      }
    }
    for (const std::string& id : answered.takings)
      if (!takings.count(id)) {
        ++lost;
        ADD_FAILURE() << "taking " << id << " is missing";
      }
    // Numbers never repeat, and the counter is not below the highest number given out.
    std::set<std::string> numbers;
    long highest = 0;
    for (const auto& [cid, o] : orders) {
      const std::string number = o["orderNumber"].get<std::string>();
      EXPECT_TRUE(numbers.insert(number).second) << "number " << number << " given twice";
      highest = std::max(highest, std::stol(number.substr(number.find('-') + 1)));
    }
    SQLite::Statement seq(db, "SELECT value FROM meta WHERE key = 'orderSeq'");
    const long counter = seq.executeStep() ? std::stol(seq.getColumn(0).getString()) : 0;
    EXPECT_GE(counter, highest);
    // Each sitting's paid amount is the sum of its payments.
    for (const auto& [id, s] : sessions) {
      double sum = 0;
      for (const Json& p : s["payments"]) sum += p["amount"].get<double>();
      EXPECT_NEAR(s["paidAmount"].get<double>(), money(sum), 0.001) << "sitting " << id;
    }
    return lost;
  }

  QTemporaryDir dir;
  Answered answered;
};

TEST_F(ShopDurability, NoAnsweredWriteIsLostAcrossKills) {
  const int kills = qEnvironmentVariableIsSet("TAVRIN_SHOP_KILLS") ? qEnvironmentVariableIntValue("TAVRIN_SHOP_KILLS") : 20;
  QRandomGenerator random(20260115);
  int lost = 0;
  for (int run = 0; run < kills; ++run) {
    int lines = 0;
    KilledHost shop(QStringLiteral(TAVRIN_SHOP_HOST), {"--data", dir.path(), "--run", QString::number(run)},
                    [&](const QString& line) {
                      ++lines;
                      take(line);
                    });
    ASSERT_TRUE(shop.started(5000));
    // Killed after a random number of answers, while it goes on writing.
    const int answers = 1 + int(random.bounded(60));
    ASSERT_TRUE(waitUntil([&] { return lines > answers || shop.ended(); }, 30000)) << "run " << run;
    ASSERT_FALSE(shop.ended());
    shop.kill();
    ASSERT_TRUE(waitUntil([&] { return shop.ended(); }, 5000));
    lost += check();
    ASSERT_EQ(lost, 0) << "after kill " << run + 1;
  }
  EXPECT_GT(answered.orders.size(), std::size_t(kills));
  std::cout << "kills: " << kills << ", answered writes: " << answered.writes << ", lost: " << lost << std::endl;
}

}  // namespace
