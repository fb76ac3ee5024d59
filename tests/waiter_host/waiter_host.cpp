// A waiter's handset without a screen, on a data folder: its durability test and the benchmark script start it
// against a fake cloud and a shop hub on 127.0.0.1 and kill it. It runs the waiter's role app as the role gate
// does (its own printers, its table store with a hub link of its own, its navigation) and rings rounds at the
// tables one after another through the app's table store; each round is printed as "RUNG <clientOrderId>" once the
// call that sent it has returned, and "READY" once the app has started. With --drain it rings nothing and prints
// "IDLE" once nothing is left to deliver. It runs until it is killed or sent SIGTERM.
//
//   tavrin_waiter_host --data DIR --cloud URL [--drain] [--seed N]

#include "core/platform/clock.h"
#include "roles/waiter/waiter_role_app.h"
#include "support/headless_tables_till.h"
#include "support/quit_on_term.h"
#include "tables/tables_state.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QRandomGenerator>
#include <QCoro/QCoroTimer>

#include <iostream>

using namespace tavrin;

namespace {

void say(const QString& line) { std::cout << line.toStdString() << std::endl; }

QList<PosLine> someLines(QRandomGenerator& random) {
  static const QList<MenuItem> menu = [] {
    QList<MenuItem> items;
    for (const auto& [id, name, price] : {std::tuple{"m1", "Soup", 6.0}, std::tuple{"m2", "Steak", 21.5},
                                          std::tuple{"m3", "Lager", 5.0}})
      items.push_back(MenuItem::fromJson(Json{{"_id", id}, {"name", name}, {"price", price}}));
    return items;
  }();
  QList<PosLine> lines;
  const int n = 1 + int(random.bounded(3));
  for (int i = 0; i < n; ++i) lines.push_back(PosLine{.item = menu[int(random.bounded(3))], .qty = 1 + int(random.bounded(2))});
  return lines;
}

// Rings a round at one table after another and says each once its send returned.
QCoro::Task<> ring(QPointer<TablesState> tables, quint32 seed) {
  QRandomGenerator random(seed);
  int table = int(random.bounded(12));
  while (tables) {
    const QList<PosLine> lines = someLines(random);
    const QString number = QString::number(1 + (table++ % 12));
    std::optional<TableTab> tab;
    for (const TableTab& t : tables->tabs())
      if (t.tableNumber == number) tab = t;
    if (!tab) {
      TableTab made = co_await tables->openTable(number);
      if (!tables) co_return;
      tab = made;
    }
    const std::optional<QDateTime> noPickup;
    co_await tables->sendRound(*tab, lines, noPickup);
    if (!tables) co_return;
    QString cid;
    for (const Json& doc : tables->localTabs())
      if (jr::textOr(doc, {"tableNumber"}) == number && doc["rounds"].is_array() && !doc["rounds"].empty())
        cid = jr::textOr(doc["rounds"].back(), {"clientOrderId"});
    say(QStringLiteral("RUNG ") + cid);
    co_await QCoro::sleepFor(std::chrono::milliseconds(int(random.bounded(20))));
  }
}

QCoro::Task<> drain(QPointer<TablesState> tables) {
  while (tables) {
    if (tables->outboxCount() == 0 && !tables->hasUnsentRounds()) {
      say(QStringLiteral("IDLE"));
      co_return;
    }
    co_await QCoro::sleepFor(std::chrono::milliseconds(50));
  }
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QCommandLineParser parser;
  parser.addOptions({{"data", "data folder", "dir"},
                     {"cloud", "cloud base address", "url"},
                     {"drain", "ring nothing; say IDLE once everything is delivered"},
                     {"seed", "seed of the rounds rung", "n", "1"}});
  parser.process(app);
  const QString folder = parser.value("data");
  if (folder.isEmpty() || !parser.isSet("cloud")) {
    std::cerr << "--data and --cloud are required\n";
    return 2;
  }
  QDir().mkpath(folder);
  Clock clock;
  test::HeadlessTablesTill till(folder, clock, parser.value("cloud"));
  test::quitOnTerm(app);

  TablesOptions options;
  options.tickMs = 500;
  options.retryDelaysMs = {100, 200, 400, 800};
  options.hubTimings.beaconPort = 0;
  options.hubTimings.failedRedialMs = 200;
  options.hubTimings.cleanRedialMs = 100;

  WaiterServices services{till.log, clock, till.prefs};
  services.makeTables = [&till, options] {
    return std::make_unique<TablesState>(till.services(), TablesState::LanOwner{}, options);
  };
  std::unique_ptr<WaiterRoleApp> waiter;
  const bool draining = parser.isSet("drain");
  const quint32 seed = parser.value("seed").toUInt();
  [](test::HeadlessTablesTill& till, std::unique_ptr<WaiterRoleApp>& waiter, WaiterServices services, bool draining,
     quint32 seed) -> QCoro::Task<> {
    try {
      co_await test::loadPaired(till.session);
      till.registry.deviceId = till.session.deviceId();
      const RoleEntry entry{QStringLiteral("waiter"), QStringLiteral("WaiterRoleApp"), QStringLiteral("waiter_")};
      waiter = std::make_unique<WaiterRoleApp>(services, till.session, QStringLiteral("waiter_waiter_false_client"),
                                               entry);
      waiter->start();
      say(QStringLiteral("READY"));
      QPointer<TablesState> store(waiter->tables());
      if (draining) co_await drain(store);
      else co_await ring(store, seed);
    } catch (const std::exception& e) {
      std::cerr << "the waiter did not start: " << e.what() << std::endl;
      QCoreApplication::exit(1);
    }
  }(till, waiter, services, draining, seed);
  const int rc = app.exec();
  if (waiter) waiter->stop();
  waiter.reset();
  return rc;
}
