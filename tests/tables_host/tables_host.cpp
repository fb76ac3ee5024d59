// A till's table store without a screen, on a data folder: the durability test and its benchmark script start it
// against a fake cloud and a fake shop hub on 127.0.0.1, let it ring rounds, counter sales and takeaways, and kill
// it. Each order is printed as "RUNG <clientOrderId>" once the call that rang it has returned; "READY" once the
// store has started. With --drain it rings nothing and prints "IDLE" once nothing is left to deliver. With --keep
// it parks a ticket of custom items and keeps the counter's open ticket of custom items as its draft, and prints
// "KEPT" once both are on disk; with --pay it keeps groups of three payments in the action queue and prints "PAID <id>"
// for each once the queue is on disk; with --show it prints each parked ticket ("HELD <json>") and the counter's kept
// ticket ("DRAFT <json>") as they came back, then "SHOWN". It runs until it is killed or sent SIGTERM.
//
//   tavrin_tables_host --data DIR --cloud URL [--drain | --keep | --show | --pay] [--seed N]

#include "core/domain/brand.h"
#include "core/platform/clock.h"
#include "core/platform/dev_log.h"
#include "core/platform/native_channel.h"
#include "core/platform/preferences.h"
#include "core/platform/secure_store.h"
#include "core/storage/callout.h"
#include "core/storage/local_store.h"
#include "core/storage/printed_registry.h"
#include "lan/lan_session.h"
#include "net/zone_client.h"
#include "printing/printer_settings.h"
#include "printing/receipt_printer.h"
#include "tables/table_drafts.h"
#include "tables/tables_state.h"
#include "session/device_session.h"
#include "session/self_update.h"
#include "support/headless_tables_till.h"
#include "support/quit_on_term.h"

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
                                          std::tuple{"m3", "Chips", 3.5}})
      items.push_back(MenuItem::fromJson(Json{{"_id", id}, {"name", name}, {"price", price}}));
    return items;
  }();
  QList<PosLine> lines;
  const int n = 1 + int(random.bounded(3));
  for (int i = 0; i < n; ++i) lines.push_back(PosLine{.item = menu[int(random.bounded(3))], .qty = 1 + int(random.bounded(2))});
  return lines;
}

// Rings one order after another, each of a random kind, and says each once its call returned.
QCoro::Task<> ring(QPointer<TablesState> tables, quint32 seed) {
  QRandomGenerator random(seed);
  int table = 0;
  while (tables) {
    const QList<PosLine> lines = someLines(random);
    const int kind = int(random.bounded(3));
    if (kind == 0) {
      const QString number = QString::number(1 + (table++ % 12));
      QList<TableTab> open = tables->tabs();
      std::optional<TableTab> tab;
      for (const TableTab& t : open)
        if (t.tableNumber == number) tab = t;
      if (!tab) {
        TableTab made = co_await tables->openTable(number);
        if (!tables) co_return;
        tab = made;
      }
      const std::optional<QDateTime> noPickup;
      co_await tables->sendRound(*tab, lines, noPickup);
      if (!tables) co_return;
      // The round just kept is the newest round of the table's document.
      QString cid;
      for (const Json& doc : tables->localTabs())
        if (jr::textOr(doc, {"tableNumber"}) == number && doc["rounds"].is_array() && !doc["rounds"].empty())
          cid = jr::textOr(doc["rounds"].back(), {"clientOrderId"});
      say(QStringLiteral("RUNG ") + cid);
    } else if (kind == 1) {
      const std::optional<QString> noCard;
      co_await tables->counterSale(lines, QStringLiteral("cash"), noCard, QStringLiteral("takeaway"),
                                   QStringLiteral("sale"), 0);
      if (!tables) co_return;
      say(QStringLiteral("RUNG ") + tables->journalCids(1, 0).value(0));
    } else {
      const std::optional<Order> noParent;
      const QStringList noAllergens;
      const std::optional<QDateTime> noPickup;
      co_await tables->takeawayTicket(lines, noParent, noAllergens, noPickup);
      if (!tables) co_return;
      say(QStringLiteral("RUNG ") + tables->journalCids(1, 0).value(0));
    }
    co_await QCoro::sleepFor(std::chrono::milliseconds(int(random.bounded(20))));
  }
}

// Pays groups of three orders one after another as the journey does: each group's payments kept in the action
// queue in one step, and each order said ("PAID <id>") once the queue is on disk.
QCoro::Task<> pay(QPointer<TablesState> tables, quint32 seed) {
  QRandomGenerator random(seed);
  for (int n = 0; tables; ++n) {
    std::vector<TablesActions::Queued> group;
    QStringList ids;
    for (int k = 0; k < 3; ++k) {
      const QString id = QStringLiteral("pay-%1-%2-%3").arg(seed).arg(n).arg(k);
      ids << id;
      Json body = Json::object();
      body["paymentMethod"] = "card_online";
      group.push_back({QStringLiteral("/api/device/orders/") + id + QStringLiteral("/payment"), std::move(body), id});
    }
    tables->actionQueue().queueActions(std::move(group));
    const bool kept = co_await tables->actionQueue().kept();
    if (!tables) co_return;
    if (kept)
      for (const QString& id : ids) say(QStringLiteral("PAID ") + id);
    co_await QCoro::sleepFor(std::chrono::milliseconds(int(random.bounded(20))));
  }
}

// Custom items as staff make them on a shop with nothing priced on its menu yet: one with an option, a note and
// allergens, one taken away.
QList<PosLine> customLines() {
  PosLine soup{.item = MenuItem::custom(QStringLiteral("Soup of the day"), QStringLiteral("kitchen"), 5.5), .qty = 2};
  soup.selections = {ChosenOption{QStringLiteral("Bread"), QStringLiteral("Sourdough"), 0.8, 0.6}};
  soup.note = QStringLiteral("no croutons");
  soup.allergens = {QStringLiteral("Gluten"), QStringLiteral("Milk")};
  soup.seat = 2;
  PosLine cake{.item = MenuItem::custom(QStringLiteral("Birthday cake"), QStringLiteral("bar"), 12)};
  cake.eatIn = false;
  cake.extras = {QStringLiteral("Candles")};
  return {soup, cake};
}

Json linesJson(const QList<PosLine>& lines) {
  Json list = Json::array();
  for (const PosLine& l : lines) {
    Json j = l.toDraftJson();
    j["name"] = jr::ss(l.item.name);
    j["unitPrice"] = l.unitPrice();
    list.push_back(std::move(j));
  }
  return list;
}

// Parks a ticket and keeps the counter's draft, and says "KEPT" once the preferences file holds both.
QCoro::Task<> keep(QPointer<TablesState> tables, Preferences& prefs) {
  const QList<PosLine> lines = customLines();
  tables->holdTicket({QStringLiteral("Peanuts")}, true, QStringLiteral("Birthday"), lines);
  tables->saveDraft(QString::fromLatin1(TableDrafts::kCounterKey), {lines.front()});
  if (co_await prefs.written()) say(QStringLiteral("KEPT"));
}

// Says what came back of the parked tickets and the counter's draft, once the store has read what it keeps.
QCoro::Task<> show(QPointer<TablesState> store) {
  while (store && !store->loaded()) co_await QCoro::sleepFor(std::chrono::milliseconds(20));
  if (!store) co_return;
  TablesState& tables = *store;
  for (const HeldTicket& t : tables.heldTickets()) {
    Json j = Json::object();
    j["label"] = jr::ss(t.label);
    j["eatIn"] = t.eatIn;
    Json names = Json::array();
    for (const QString& a : t.allergens) names.push_back(jr::ss(a));
    j["allergens"] = std::move(names);
    j["lines"] = linesJson(t.lines);
    say(QStringLiteral("HELD ") + QString::fromStdString(j.dump()));
  }
  if (const auto draft = tables.recoveredFor(QString::fromLatin1(TableDrafts::kCounterKey)))
    say(QStringLiteral("DRAFT ") + QString::fromStdString(linesJson(*draft).dump()));
  say(QStringLiteral("SHOWN"));
}

// Says "IDLE" once nothing is left to deliver.
QCoro::Task<> drain(QPointer<TablesState> tables) {
  while (tables) {
    const bool idle = tables->outboxCount() == 0 && !tables->hasUnsentRounds() && tables->pendingCloses().empty() &&
                      tables->actions().empty();
    if (idle) {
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
                     {"cloud", "cloud base address (it names the shop hub)", "url"},
                     {"drain", "ring nothing; say IDLE once everything is delivered"},
                     {"keep", "ring nothing; park a ticket and keep a draft of custom items; say KEPT"},
                     {"show", "ring nothing; say what came back of the parked tickets and drafts"},
                     {"pay", "ring nothing; keep groups of payments in the action queue; say PAID for each"},
                     {"seed", "seed of the orders rung", "n", "1"}});
  parser.process(app);
  const QString folder = parser.value("data");
  if (folder.isEmpty() || !parser.isSet("cloud")) {
    std::cerr << "--data and --cloud are required\n";
    return 2;
  }
  QDir().mkpath(folder);
  Clock clock;
  test::HeadlessTablesTill till(folder, clock, parser.value("cloud"));
  DeviceSession& session = till.session;

  TablesOptions options;
  options.tickMs = 500;
  options.retryDelaysMs = {100, 200, 400, 800};
  options.hubTimings.beaconPort = 0;
  options.hubTimings.failedRedialMs = 200;
  options.hubTimings.cleanRedialMs = 100;
  std::unique_ptr<TablesState> tables;

  test::quitOnTerm(app);

  const bool draining = parser.isSet("drain");
  const QString mode = draining ? QStringLiteral("drain")
                       : parser.isSet("keep") ? QStringLiteral("keep")
                       : parser.isSet("show") ? QStringLiteral("show")
                       : parser.isSet("pay")  ? QStringLiteral("pay")
                                              : QStringLiteral("ring");
  TablesServices services = till.services();
  const quint32 seed = parser.value("seed").toUInt();
  [](DeviceSession& session, std::unique_ptr<TablesState>& tables, TablesServices services, TablesOptions options,
     QString mode, quint32 seed) -> QCoro::Task<> {
    try {
      co_await test::loadPaired(session);
      services.lan->deviceId = session.deviceId();
      tables = std::make_unique<TablesState>(services, TablesState::LanOwner{}, options);
      say(QStringLiteral("READY"));
      QPointer<TablesState> store(tables.get());
      if (mode == QLatin1String("drain")) co_await drain(store);
      else if (mode == QLatin1String("keep")) co_await keep(store, services.prefs);
      else if (mode == QLatin1String("show")) co_await show(store);
      else if (mode == QLatin1String("pay")) co_await pay(store, seed);
      else co_await ring(store, seed);
    } catch (const std::exception& e) {
      std::cerr << "the store did not start: " << e.what() << std::endl;
      QCoreApplication::exit(1);
    }
  }(session, tables, services, options, mode, seed);
  const int rc = app.exec();
  tables.reset();
  return rc;
}
