// A till's floor without a screen, on a data folder: the floor's durability test and its benchmark script start it
// against a fake cloud and a shop hub on 127.0.0.1, let it pay and close tables through the bill and the close
// screen, and kill it with SIGKILL.
//
// It seats tables (a round each, sent and taken) and, one step after another, chosen by the seed: takes a part
// payment, pays a table up, closes one still owing, voids a payment of the records' ledger, or splits a plate out,
// each through the real bill and close-screen states over the real table store, the checkout answered by a script.
// Each step is written to the log (--log, a line a step, flushed, and the same line on the standard output) once
// its call has answered:
//   PART <sitting> <amount>     a part payment taken, the table still open
//   CLOSE <sitting>             a table paid up and closed
//   UNPAID <sitting>            a table closed still owing, with a reason
//   VOID <paymentId>            a payment of the ledger voided
//   SPLIT <sitting> <childId>   a plate split out to a table of its own (not paid there, so it went back)
// where a sitting is the tab's first id (the records' id replaces it on the tab once they have it).
// "ENDING <sitting>" is written before a table is paid up or closed still owing, so that a table ended by a call cut
// short is told from one lost; the checkout's answers once the turn it answered in has run
// ("ANSWERED <part|full|split> <sitting> <amount>").
// "PAYING <tabId>" says the checkout is open on a table whose paying lock is on this till's disk; "READY" that the
// store has started.
//
// With --check it takes no step: once the store has read what it keeps, heard the hub and delivered what was left,
// it prints each open tab ("TAB <sitting> <number> <owing> <payment amounts, comma-separated or ->"), how many tabs show
// a paying lock now ("LOCKS <n>") and with its clock 241 s on ("LAPSED <n>"), then "CHECKED".
//
// With --hold the checkout never answers: the till is killed while it pays, its paying lock on disk.
//
//   tavrin_floor_host --data DIR --cloud URL [--log FILE] [--seed N] [--check | --hold]

#include "checkout/checkout_services.h"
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
#include "floor/floor_services.h"
#include "floor/table_close_state.h"
#include "floor/table_detail_state.h"
#include "session/device_session.h"
#include "session/self_update.h"
#include "tables/tables_state.h"
#include "support/headless_tables_till.h"
#include "support/quit_on_term.h"

#include <QCommandLineParser>
#include <QGuiApplication>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTimer>
#include <QCoro/QCoroTimer>

#include <chrono>
#include <iostream>
#include <memory>

using namespace tavrin;
using namespace tavrin::floorplan;

namespace {

// The system clock, moved on by `shift` (the check's "later").
class ShiftedClock : public Clock {
 public:
  std::int64_t shiftMs = 0;
  QDateTime now() const override { return Clock::now().addMSecs(shiftMs); }
  std::int64_t nowMs() const override { return Clock::nowMs() + shiftMs; }
  std::int64_t nowMicros() const override { return Clock::nowMicros() + shiftMs * 1000; }
};

void say(const QString& line) { std::cout << line.toStdString() << std::endl; }

// The steps' log: each line written and flushed to the file before it is said.
class StepLog {
 public:
  explicit StepLog(const QString& path) : file_(path) {
    if (!path.isEmpty() && !file_.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
      std::cerr << "the step log cannot be written: " << path.toStdString() << std::endl;
  }
  void write(const QString& line) {
    if (file_.isOpen()) {
      file_.write(line.toUtf8() + '\n');
      file_.flush();
    }
    say(line);
  }

 private:
  QFile file_;
};

QCoro::Task<> pause(int ms) { co_await QCoro::sleepFor(std::chrono::milliseconds(ms)); }

std::optional<TableTab> openTabOf(TablesState& tables, const QString& number) {
  for (const TableTab& t : tables.tabs())
    if (t.tableNumber == number) return t;
  return std::nullopt;
}

bool isOpen(TablesState& tables, const QString& tabId) {
  for (const TableTab& t : tables.tabs())
    if (t.id == tabId) return true;
  return false;
}

// The sitting a tab is known by from start to end: its first id (the records' id replaces it on the tab once they
// have it).
QString sittingOf(const TablesState& tables, const QString& tabId) {
  for (const Json& d : tables.localTabs())
    if (jr::textOr(d, {"serverId"}) == tabId || jr::textOr(d, {"clientSessionId"}) == tabId) {
      const QString first = jr::textOr(d, {"clientSessionId"});
      return first.isEmpty() ? tabId : first;
    }
  return tabId;
}

// Whether this till's own document of the tab holds a paying lock.
bool lockedHere(const TablesState& tables, const QString& tabId) {
  for (const Json& d : tables.localTabs())
    if ((jr::textOr(d, {"serverId"}) == tabId || jr::textOr(d, {"clientSessionId"}) == tabId) &&
        !jr::textOr(d, {"lockedByStaff"}).isEmpty())
      return true;
  return false;
}

// Every question answered as staff would: yes, a manager's yes, and the reason given.
class AnsweringAsker : public checkout::CheckoutAsker {
 public:
  QCoro::Task<std::optional<QVariant>> ask(checkout::Question q) override {
    if (q.kind == QLatin1String("confirm") || q.kind == QLatin1String("manager")) co_return QVariant(true);
    if (q.kind == QLatin1String("reason")) co_return QVariant(QStringLiteral("Walked out"));
    co_return std::nullopt;
  }
  void show(const QString&, QObject*) override {}
  void hide(const QString&) override {}
  void dismiss(const QString&) override {}
  void dismissAll() override {}
};

// The pages the bill opens: the close screen answers "cash", a split part's bill is left unpaid, and the checkout
// answers what the step plans once the paying lock is on disk.
class ScriptedPages : public FloorPages {
 public:
  enum class Plan { part, full, split };
  ScriptedPages(TablesState& tables, StepLog& log, quint32 seed) : tables_(tables), log_(log), random_(seed) {}
  Plan plan = Plan::full;
  double amount = 0;
  bool hold = false;  // the checkout never answers: the till is killed while paying
  QString child;  // the tab a split opened

  QCoro::Task<> bill(BillArgs args) override {
    child = args.tabId;
    co_return;
  }
  QCoro::Task<std::optional<QString>> closeScreen(TableTab) override { co_return QStringLiteral("cash"); }
  QCoro::Task<> addItems(QString) override { co_return; }
  QCoro::Task<std::optional<checkout::CheckoutResult>> checkout(checkout::CheckoutInputs inputs) override {
    const QString tabId = inputs.tabId.value_or(QString());
    const QString sitting = sittingOf(tables_, tabId);
    for (int i = 0; i < 400 && !lockedHere(tables_, tabId); ++i) co_await pause(5);
    say(QStringLiteral("PAYING ") + tabId);
    while (hold) co_await pause(1000);
    co_await pause(int(random_.bounded(12)));
    checkout::CheckoutResult r;
    r.method = QStringLiteral("cash");
    r.orderType = QStringLiteral("eatin");
    QString kind;
    if (plan == Plan::part) {
      r.partial = true;
      r.partAmount = amount;
      kind = QStringLiteral("part");
    } else if (plan == Plan::split) {
      r.splitPlates = Json::array({Json{{"i", 0}, {"u", 0}, {"n", "Plate"}}});
      kind = QStringLiteral("split");
    } else {
      r.cashTaken = amount;
      kind = QStringLiteral("full");
    }
    // Said once the turn the answer arrives in has run: whatever the bill does with it in that turn is done.
    const QString line = QStringLiteral("ANSWERED %1 %2 %3").arg(kind, sitting, QString::number(amount, 'f', 2));
    StepLog* log = &log_;
    QTimer::singleShot(0, [log, line] { log->write(line); });
    co_return r;
  }

 private:
  TablesState& tables_;
  StepLog& log_;
  QRandomGenerator random_;
};

struct Floor {
  TablesState& tables;
  DeviceSession& session;
  DevLog& log;
  const Clock& clock;
  const BrandState& brand;
  ScriptedPages& pages;
  AnsweringAsker& asker;
  ReceiptPrinter& ownRoll;

  FloorServices services() const {
    FloorServices s{tables, session, log, clock, brand};
    s.ownRoll = &ownRoll;
    s.pages = &pages;
    s.asker = &asker;
    s.timings.splitLookMs = 5;
    s.timings.splitLooks = 4;
    return s;
  }
};

// An error said by a screen.
struct Heard {
  bool error = false;
  QString text;
};
void hear(FloorScreen& screen, std::shared_ptr<Heard> heard) {
  QObject::connect(&screen, &FloorScreen::toast, &screen, [heard](const QString& text, bool error) {
    if (!error) return;
    heard->error = true;
    heard->text = text;
  });
}

// Opens the table with a round of two lines and waits until the round is sent and taken.
QCoro::Task<> seat(TablesState& tables, QString number, QRandomGenerator& random) {
  static const QList<MenuItem> menu = [] {
    QList<MenuItem> items;
    for (const auto& [id, name, price] : {std::tuple{"m1", "Soup", 6.0}, std::tuple{"m2", "Steak", 21.5},
                                          std::tuple{"m3", "Wine", 9.0}})
      items.push_back(MenuItem::fromJson(Json{{"_id", id}, {"name", name}, {"price", price}}));
    return items;
  }();
  const TableTab tab = co_await tables.openTable(number);
  QList<PosLine> lines;
  for (int i = 0; i < 2; ++i) {
    PosLine l{.item = menu[int(random.bounded(3))], .qty = 1 + int(random.bounded(2))};
    l.eatIn = true;
    lines.push_back(l);
  }
  const std::optional<QDateTime> noPickup;
  co_await tables.sendRound(tab, lines, noPickup);
  for (int i = 0; i < 400; ++i) {
    const std::optional<TableTab> now = openTabOf(tables, number);
    if (!tables.hasUnsentRounds() && now && now->total > 0) break;
    co_await pause(10);
  }
}

// The tab's bill, its errors heard.
std::unique_ptr<TableDetailScreenState> billOf(const Floor& floor, const TableTab& tab, std::shared_ptr<Heard> heard) {
  BillArgs args;
  args.tabId = tab.id;
  auto bill = std::make_unique<TableDetailScreenState>(floor.services(), args);
  hear(*bill, std::move(heard));
  return bill;
}

QCoro::Task<> partOrClose(Floor floor, TableTab tab, bool part, QRandomGenerator& random, StepLog& log) {
  const QString sitting = sittingOf(floor.tables, tab.id);
  auto heard = std::make_shared<Heard>();
  const std::unique_ptr<TableDetailScreenState> bill = billOf(floor, tab, heard);
  co_await bill->loadNow();
  if (!bill->loaded() || bill->roundViews().isEmpty()) co_return;
  const double remaining = bill->figures().remaining;
  if (remaining < 1) co_return;
  double amount = remaining;
  if (part) {
    // A share of its own on the tab: no two payments of a tab have the same amount.
    QSet<qint64> taken;
    for (const TablePayment& p : tab.payments) taken.insert(qRound64(p.amount * 100));
    qint64 cents = 0;
    for (int i = 0; i < 50 && (cents == 0 || taken.contains(cents)); ++i) cents = 1 + qint64(random.bounded(99));
    if (taken.contains(cents)) co_return;
    amount = double(cents) / 100;
  }
  if (!part) log.write(QStringLiteral("ENDING ") + sitting);
  floor.pages.plan = part ? ScriptedPages::Plan::part : ScriptedPages::Plan::full;
  floor.pages.amount = amount;
  bool left = false;
  QObject::connect(bill.get(), &TableDetailScreenState::leave, bill.get(), [&left] { left = true; });
  co_await bill->closeNow(std::nullopt, 0, 0);
  if (!left) {
    say(QStringLiteral("REFUSED ") + heard->text);
    co_return;
  }
  if (part) log.write(QStringLiteral("PART %1 %2").arg(sitting, QString::number(amount, 'f', 2)));
  else if (!isOpen(floor.tables, tab.id)) log.write(QStringLiteral("CLOSE ") + sitting);
}

QCoro::Task<> split(Floor floor, TableTab tab, StepLog& log) {
  const QString sitting = sittingOf(floor.tables, tab.id);
  auto heard = std::make_shared<Heard>();
  const std::unique_ptr<TableDetailScreenState> bill = billOf(floor, tab, heard);
  co_await bill->loadNow();
  if (!bill->loaded() || bill->roundViews().isEmpty()) co_return;
  floor.pages.plan = ScriptedPages::Plan::split;
  floor.pages.amount = 0;
  floor.pages.child.clear();
  co_await bill->closeNow(std::nullopt, 0, 0);
  if (heard->error || floor.pages.child.isEmpty()) {
    say(QStringLiteral("REFUSED ") + heard->text);
    co_return;
  }
  log.write(QStringLiteral("SPLIT %1 %2").arg(sitting, floor.pages.child));
}

QCoro::Task<> unpaidOrVoid(Floor floor, TableTab tab, bool unpaid, StepLog& log) {
  const QString sitting = sittingOf(floor.tables, tab.id);
  auto screen = std::make_unique<TableCloseScreenState>(floor.services(), tab);
  auto heard = std::make_shared<Heard>();
  hear(*screen, heard);
  co_await screen->loadLedger();
  if (unpaid) {
    if (screen->closeFigures().settled) co_return;
    log.write(QStringLiteral("ENDING ") + sitting);
    bool left = false;
    QObject::connect(screen.get(), &TableCloseScreenState::leave, screen.get(), [&left] { left = true; });
    co_await screen->closeNow();
    if (left && !isOpen(floor.tables, tab.id)) log.write(QStringLiteral("UNPAID ") + sitting);
    else say(QStringLiteral("REFUSED ") + screen->noticeText());
    co_return;
  }
  const Ledger ledger = screen->ledger();
  for (int i = 0; i < ledger.payments.size(); ++i) {
    const LedgerPayment p = ledger.payments[i];
    if (p.voided || p.id.isEmpty() || p.orderId.isEmpty()) continue;
    co_await screen->voidNow(i);
    if (screen->noticeText().isEmpty()) log.write(QStringLiteral("VOID ") + p.id);
    else say(QStringLiteral("REFUSED ") + screen->noticeText());
    co_return;
  }
}

// One step after another on tables 1 to 6.
QCoro::Task<> run(Floor floor, quint32 seed, StepLog& log) {
  QRandomGenerator random(seed);
  TablesState& tables = floor.tables;
  while (true) {
    const QString number = QString::number(1 + random.bounded(6));
    const std::optional<TableTab> tab = openTabOf(tables, number);
    if (!tab) {
      co_await seat(tables, number, random);
      continue;
    }
    const int kind = int(random.bounded(20));
    if (kind < 7) co_await partOrClose(floor, *tab, true, random, log);
    else if (kind < 11) co_await partOrClose(floor, *tab, false, random, log);
    else if (kind < 13) co_await unpaidOrVoid(floor, *tab, true, log);
    else if (kind < 16) co_await unpaidOrVoid(floor, *tab, false, log);
    else co_await split(floor, *tab, log);
    co_await pause(int(random.bounded(10)));
  }
}

bool drained(const TablesState& tables) {
  return tables.outboxCount() == 0 && !tables.hasUnsentRounds() && tables.pendingCloses().empty() &&
         tables.actions().empty();
}

int locks(TablesState& tables) {
  int n = 0;
  for (const TableTab& t : tables.tabs())
    if (t.lockedByStaff && !t.lockedByStaff->isEmpty()) ++n;
  return n;
}

QString tabLine(const TablesState& tables, const TableTab& t) {
  QStringList amounts;
  for (const TablePayment& p : t.payments) amounts << QString::number(p.amount, 'f', 2);
  if (amounts.isEmpty()) amounts << QStringLiteral("-");
  return QStringLiteral("TAB %1 %2 %3 %4")
      .arg(sittingOf(tables, t.id), t.tableNumber, QString::number(t.total, 'f', 2), amounts.join(QLatin1Char(',')));
}

// What the floor shows once the store has read what it keeps, heard the hub and delivered what was left.
QCoro::Task<> check(TablesState& tables, ShiftedClock& clock, bool hub) {
  for (int i = 0; i < 3000 && !(tables.loaded() && (!hub || (tables.lanUp() && tables.hubIsSource())) && drained(tables));
       ++i)
    co_await pause(10);
  co_await tables.refresh();
  for (const TableTab& t : tables.tabs()) say(tabLine(tables, t));
  say(QStringLiteral("LOCKS ") + QString::number(locks(tables)));
  clock.shiftMs = 241'000;
  say(QStringLiteral("LAPSED ") + QString::number(locks(tables)));
  clock.shiftMs = 0;
  say(QStringLiteral("CHECKED"));
}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);  // the copies are drawn with fonts
  QCommandLineParser parser;
  parser.addOptions({{"data", "data folder", "dir"},
                     {"cloud", "cloud base address", "url"},
                     {"log", "the steps' log", "file"},
                     {"check", "take no step; print the open tabs and the paying locks"},
                     {"hold", "the checkout never answers"},
                     {"seed", "seed of the steps taken", "n", "1"}});
  parser.process(app);
  const QString folder = parser.value("data");
  if (folder.isEmpty() || !parser.isSet("cloud")) {
    std::cerr << "--data and --cloud are required\n";
    return 2;
  }
  QDir().mkpath(folder);
  ShiftedClock clock;
  test::HeadlessTablesTill till(folder, clock, parser.value("cloud"));
  DeviceSession& session = till.session;
  // The till's own roll takes every copy.
  till.channels.setHandler(QStringLiteral("tavrin/printer"), [](const QString& method, const QVariant&) {
    if (method == QLatin1String("printBytes")) return MethodResult::success(QVariantMap{{"ok", true}});
    return MethodResult::notImplemented();
  });

  TablesOptions options;
  options.tickMs = 500;
  options.retryDelaysMs = {100, 200, 400, 800};
  options.hubTimings.beaconPort = 0;
  options.hubTimings.failedRedialMs = 200;
  options.hubTimings.cleanRedialMs = 100;
  options.roomWaitMs = 300;
  std::unique_ptr<TablesState> tables;
  StepLog steps(parser.value("log"));

  test::quitOnTerm(app);

  TablesServices services = till.services();
  const quint32 seed = parser.value("seed").toUInt();
  AnsweringAsker asker;
  std::unique_ptr<ScriptedPages> pages;
  [](DeviceSession& session, std::unique_ptr<TablesState>& tables, std::unique_ptr<ScriptedPages>& pages,
     TablesServices services, TablesOptions options, bool checking, bool holding, quint32 seed, StepLog& steps,
     ShiftedClock& clock, const BrandState& brand, AnsweringAsker& asker) -> QCoro::Task<> {
    try {
      co_await test::loadPaired(session);
      services.lan->deviceId = session.deviceId();
      tables = std::make_unique<TablesState>(services, TablesState::LanOwner{}, options);
      tables->setStaff(QStringLiteral("Ann"));
      pages = std::make_unique<ScriptedPages>(*tables, steps, seed);
      pages->hold = holding;
      while (!tables->loaded()) co_await pause(10);
      const bool hub = !session.fields().masterHost.isEmpty();
      if (checking) {
        co_await check(*tables, clock, hub);
        co_return;
      }
      // The floor pays through the hub once it has heard it.
      for (int i = 0; hub && i < 1000 && !(tables->lanUp() && tables->hubIsSource()); ++i) co_await pause(10);
      say(QStringLiteral("READY"));
      const Floor floor{*tables, session, services.log, clock, brand, *pages, asker, services.ownRoll};
      co_await run(floor, seed, steps);
    } catch (const std::exception& e) {
      std::cerr << "the floor did not run: " << e.what() << std::endl;
      QCoreApplication::exit(1);
    }
  }(session, tables, pages, services, options, parser.isSet("check"), parser.isSet("hold"), seed, steps, clock, till.brand, asker);
  const int rc = app.exec();
  tables.reset();
  return rc;
}
