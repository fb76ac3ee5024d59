// A shop hub without a screen, on a data folder: the durability test and the intake benchmark start it, talk to
// it over real WebSockets on 127.0.0.1, and kill it. It prints "READY <port>" once it listens and then runs until
// it is killed or sent SIGTERM.
//
//   tavrin_hub_host --data DIR [--port 0] [--branch "Main St"] [--branch-id b1] [--key K] [--cloud URL]
//                   [--prefill N] [--quiet]

#include "core/platform/clock.h"
#include "core/platform/memory.h"
#include "lan/lan_callout.h"
#include "lan/lan_cloud.h"
#include "lan/lan_hub.h"
#include "lan/lan_store.h"
#include "net/http_client.h"
#include "support/quit_on_term.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>
#include <iostream>

using namespace tavrin;

namespace {

// A cloud that is never there: the outbox keeps every order.
class NoCloud : public lan::LanCloud {
 public:
  QCoro::Task<lan::SendOutcome> sendOrder(QString, Json) override {
    co_return lan::SendOutcome::unreachable(QStringLiteral("no cloud"));
  }
  QCoro::Task<lan::SendOutcome> sendStatus(QString, QString, QString) override {
    co_return lan::SendOutcome::unreachable(QStringLiteral("no cloud"));
  }
  QCoro::Task<lan::SendOutcome> sendDisabled(QString, bool) override {
    co_return lan::SendOutcome::unreachable(QStringLiteral("no cloud"));
  }
};

// A busy day already in the journal: N orders of today, each numbered and queued as the hub would have done.
void prefill(const QString& folder, const Clock& clock, int count) {
  auto store = lan::LanStore::open(folder, clock);
  lan::LanCallout callouts(*store, clock);
  const std::int64_t stamp = clock.nowMs();
  for (int i = 0; i < count; ++i) {
    const QString cid = QStringLiteral("prefill-%1-%2").arg(stamp).arg(i);
    Json payload = {
        {"clientOrderId", cid.toStdString()},
        {"orderType", "takeaway"},
        {"totalAmount", 23.5},
        {"items", Json::array({{{"foodItemId", "m1"},
                                {"name", "Chicken wrap"},
                                {"quantity", 2},
                                {"selectedOptions", Json::array({{{"groupName", "Sauces"}, {"value", "Garlic"}},
                                                                 {{"groupName", "Salad"}, {"value", "Lettuce"}}})}},
                               {{"foodItemId", "m2"}, {"name", "Chips"}, {"quantity", 1}}})}};
    store->inOne([&] {
      const QString callout = callouts.issue();
      store->writeOrder(cid, payload, Json{{"callout", callout.toStdString()}});
      store->queueCreate(cid);
    });
  }
}

}  // namespace

int main(int argc, char** argv) {
  keepLargeBuffersApart();
  QCoreApplication app(argc, argv);
  QCommandLineParser parser;
  parser.addOptions({{"data", "hub folder", "dir"},
                     {"port", "listening port (0: any)", "port", "0"},
                     {"branch", "branch name", "name", "Main St"},
                     {"branch-id", "branch id", "id", "b1"},
                     {"key", "branch key", "key", "test-branch-key"},
                     {"cloud", "cloud base address", "url"},
                     {"prefill", "orders already in the day", "n", "0"},
                     {"quiet", "log nothing"}});
  parser.process(app);
  const QString folder = parser.value("data");
  if (folder.isEmpty()) {
    std::cerr << "--data is required\n";
    return 2;
  }
  const bool quiet = parser.isSet("quiet");
  Clock clock;
  if (const int n = parser.value("prefill").toInt(); n > 0) prefill(folder, clock, n);

  NetworkHttpClient http;
  NoCloud noCloud;
  const QString cloudBase = parser.value("cloud");
  std::unique_ptr<lan::LanHub> hub;
  lan::LanCloudSenders senders(http, {[cloudBase] { return cloudBase; },
                                      [] {
                                        return lan::LanCloudSenders::Headers{{"x-device-token", "hub-host"}};
                                      },
                                      [&hub](const QString& id) {
                                        if (!hub || !hub->room()) return QString();
                                        return hub->room()->calloutOf(id);
                                      },
                                      3000});
  lan::LanCloud& cloud = cloudBase.isEmpty() ? static_cast<lan::LanCloud&>(noCloud) : senders;

  lan::LanHub::Settings settings;
  settings.room.wsPort = static_cast<quint16>(parser.value("port").toUInt());
  settings.room.listenAddress = QHostAddress::LocalHost;
  settings.room.beaconTargets = QStringList{};  // no beacon off this machine
  settings.outboxIntervalMs = 500;
  auto log = [quiet](const QString& text) {
    if (!quiet) std::cerr << text.toStdString() << '\n';
  };
  hub = std::make_unique<lan::LanHub>(parser.value("branch"), parser.value("branch-id"), parser.value("key"), folder,
                                      log, nullptr, nullptr, std::vector<lan_printer::StationPrinter>{}, cloud, clock,
                                      nullptr, settings);

  // SIGTERM ends the loop cleanly (SIGKILL, of course, does not).
  test::quitOnTerm(app);

  bool failed = false;
  [](lan::LanHub& hub, bool& failed) -> QCoro::Task<> {
    try {
      co_await hub.start();
      std::cout << "READY " << hub.port() << std::endl;
    } catch (const std::exception& e) {
      std::cerr << "the hub did not start: " << e.what() << std::endl;
      failed = true;
      QCoreApplication::exit(1);
    }
  }(*hub, failed);
  const int rc = failed ? 1 : app.exec();
  return rc;
}
