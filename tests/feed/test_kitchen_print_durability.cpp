// A kitchen ticket is printed exactly once per order and station across crashes: a kitchen display without a
// screen prints the orders that come onto the cloud's board on its station's network printer (a fake on 127.0.0.1)
// and is killed with SIGKILL while a ticket is on its way there, then started again on the same folder. The kill
// comes at one of two moments, in turn:
//   - while the printer is asked whether it can print (it does not answer the paper query yet), before the ticket
//     is drawn: nothing of it is on paper, so the next start prints it;
//   - once the ticket's first bytes have reached the printer (the raster drawn, the send under way or just ended):
//     it is on paper, so the next start does not print it again.
// After each start one more order comes in, and once its ticket is there too the printer must hold exactly one
// ticket for every order so far.
//
// TAVRIN_FEED_PRINT_KILLS sets the number of kills (6 by default).

#include "support/killed_host.h"
#include "support/test_env.h"

#include "feed_env.h"

#include <QDateTime>
#include <QTemporaryDir>

#include <iostream>
#include <memory>

using namespace tavrin;
using namespace tavrin::test;

namespace {

// One run of the headless display, its lines read as they come.
class PrintingHost : public KilledHost {
 public:
  PrintingHost(const QString& folder, const QString& cloud, quint16 printerPort)
      : KilledHost(QStringLiteral(TAVRIN_FEED_PRINT_HOST),
                   {"--data", folder, "--cloud", cloud, "--printer", QString::number(printerPort)},
                   [this](const QString& line) { ready = ready || line == "READY"; }, withoutScreen()) {}
  bool ready = false;
};

const QByteArray kPaperQuery = QByteArray::fromHex("100404");

}  // namespace

TEST(KitchenPrintDurability, EachOrderIsPrintedOnceAcrossKills) {
  const int kills = qEnvironmentVariableIsSet("TAVRIN_FEED_PRINT_KILLS")
                        ? qEnvironmentVariableIntValue("TAVRIN_FEED_PRINT_KILLS")
                        : 6;
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  FakeTcpPrinter printer;
  ASSERT_TRUE(printer.listening());

  // The cloud: the display pairs as the kitchen, and reads a board that grows by one order at a time.
  FakeHttpServer cloud;
  Json board = Json::array();
  int rung = 0;
  const auto ring = [&] {
    Json row = orderRow(QStringLiteral("o%1").arg(++rung), "accepted");
    row["createdAt"] = jr::ss(QDateTime::currentDateTime().toString(Qt::ISODate));
    board.push_back(std::move(row));
  };
  cloud.respond("POST", "/api/device/claim", ScriptedResponse::json({{"token", kToken.toStdString()}}));
  cloud.respond("GET", "/api/device/me", ScriptedResponse::json(deviceProfile("kitchen", "Pass", "kitchen")));
  cloud.respond("GET", "/api/device/print-template", ScriptedResponse::make(404));
  cloud.setResponder([&](const RecordedRequest& r) -> std::optional<ScriptedResponse> {
    if (r.method == "GET" && r.path == "/api/device/orders") return ScriptedResponse::json(board);
    return std::nullopt;
  });

  std::unique_ptr<PrintingHost> host;
  const auto startHost = [&] {
    host = std::make_unique<PrintingHost>(dir.filePath("kitchen"), cloud.baseUrl(), printer.port());
    if (!host->started()) {
      ADD_FAILURE() << "the display did not start";
      return false;
    }
    if (!waitUntil([&] { return host->ready || host->ended(); }, 30000) || host->ended()) {
      ADD_FAILURE() << "the display did not get ready";
      return false;
    }
    return true;
  };
  const auto jobs = [&] { return int(printer.jobs().size()); };

  ASSERT_TRUE(startHost());
  // The first list after the very first start only marks what is on it: the orders come after it, once a second
  // read has begun.
  ASSERT_TRUE(waitUntil([&] { return cloud.requestsTo("GET", "/api/device/orders").size() >= 2; }, 10000));
  int killedInProbe = 0;
  int killedInSend = 0;
  for (int k = 0; k < kills; ++k) {
    const bool inProbe = k % 2 == 0;
    const int connections = int(printer.connections().size());
    const int before = jobs();
    printer.setStatus(inProbe ? FakeTcpPrinter::Status::silent : FakeTcpPrinter::Status::ready);
    ring();
    const auto moment = [&] {
      if (host->ended()) return true;
      if (!inProbe) return jobs() > before;
      const QList<QByteArray> all = printer.connections();
      for (int i = connections; i < int(all.size()); ++i)
        if (all[i].startsWith(kPaperQuery)) return true;
      return false;
    };
    ASSERT_TRUE(waitUntil(moment, 20000)) << "kill " << k;
    ASSERT_FALSE(host->ended()) << "the display ended by itself at kill " << k;
    host->kill();
    ASSERT_TRUE(waitUntil([&] { return host->ended(); }, 10000));
    ++(inProbe ? killedInProbe : killedInSend);
    EXPECT_EQ(jobs(), inProbe ? before : before + 1) << "kill " << k;

    printer.setStatus(FakeTcpPrinter::Status::ready);
    ASSERT_TRUE(startHost()) << "kill " << k;
    ring();
    // Both orders of this round printed, then nothing more: one ticket for every order so far.
    const int expected = 2 * (k + 1);
    const bool reached = waitUntil([&] { return jobs() >= expected; }, 20000);
    ASSERT_TRUE(printer.settle());
    EXPECT_TRUE(reached) << "an order was never printed (kill " << k << (inProbe ? ", in the probe)" : ", in the send)");
    EXPECT_EQ(jobs(), expected) << "kill " << k;
    if (jobs() != expected) break;
  }
  host->kill();
  ASSERT_TRUE(waitUntil([&] { return host->ended(); }, 10000));
  ASSERT_TRUE(printer.settle());
  std::cout << "kills: " << killedInProbe + killedInSend << " in the probe: " << killedInProbe
            << " in the send: " << killedInSend << " orders: " << rung << " tickets: " << jobs() << std::endl;
  EXPECT_EQ(jobs(), rung);
}
