/*
 * Runs a real till role app on the shell bench's paired session and lets QML tests drive it.
 * start() takes down the former app, makes the stores and printer parts that are still missing,
 * and hands them to a new app by reference or raw pointer, so the bench has to keep them alive
 * until stop() has ended it. The other methods feed the app orders, menus, tables and hub state,
 * or read back what it logged, requested and sold. Asynchronous work is awaited, so its effect is
 * there when the call returns to QML. attachTillBench() publishes the bench as `TestTill`.
 */
#include "till_bench.h"

#include "core/platform/dev_log.h"
#include "lan/fake_hub.h"
#include "lan/master_client.h"
#include "roles/terminal/terminal_role_app.h"
#include "tables/tables_state.h"
#include "runner/raw_printer_channel.h"
#include "services/menu_cache_store.h"
#include "services/menu_repo.h"
#include "support/await.h"
#include "support/test_env.h"
#include "tables/tables_state.h"
#include "support/quiet_tables.h"
#include "support/shell/shell_bench.h"
#include "ui/qml_services.h"

#include <QJSValue>
#include <algorithm>
#include <QJsonDocument>
#include <QQmlContext>
#include <QQmlEngine>

namespace tavrin::test {

TillBench::TillBench(ShellBench& shell, SharedElements& elements, QObject* parent)
    : QObject(parent), shell_(shell), elements_(elements) {}

TillBench::~TillBench() {
  // The engine ends its benches in the order they were made: the shell's, with its cloud, may have gone already.
  responding_ = false;
  // With `responding_` already false, stop() does not reach for the shell's cloud.
  stop();
  // The sale book was built on `*hubTakings_`, so it goes first.
  book_.reset();
  hubTakings_.reset();
}

// Gives a fresh app on each call, while the store, sale book and printer parts carry over: sales
// recorded under an earlier app are still in the store. Returns null when the session is not
// paired or its role is not in the role table, and the former app is gone by then too.
QObject* TillBench::start() {
  stop();
  if (!shell_.session || !shell_.session->isPaired()) return nullptr;
  // The printers are dereferenced for the feed below, so the graph's services have to exist first.
  if (!shell_.graph.printers) shell_.graph.makeServices();
  if (!menuCache_) menuCache_ = std::make_unique<MenuCacheStore>(shell_.data.support());
  if (!store_)
    store_ = std::make_unique<LocalStore>(shell_.data.support() + QStringLiteral("/tavrin.db"), *shell_.prefs,
                                          *shell_.log, shell_.clock);
  if (!callout_) callout_ = std::make_unique<Callout>(*shell_.prefs, shell_.clock, *shell_.log);
  // Set on each start because `registry_` outlives the app and the session may have been paired
  // anew in between.
  registry_.deviceId = shell_.session->deviceId();
  // These four are made together and `book_` stands for them all. It comes last because it takes
  // the other objects and the store made above.
  if (!book_) {
    pending_ = std::make_unique<PendingTakings>(shell_.data.support(), shell_.log.get());
    ledger_ = std::make_unique<ZettleLedger>(*shell_.prefs, shell_.clock, shell_.log.get());
    hubTakings_ = std::make_unique<HubTakings>(store_.get(), registry_, *shell_.log);
    book_ = std::make_unique<checkout::SaleBook>(checkout::SaleBook::Services{
        store_.get(), *hubTakings_, *pending_, *shell_.log, shell_.clock, shell_.graph.http});
  }

  FeedRoleServices feed{.feed = shell_.graph.feedServices(), .printers = *shell_.graph.printers,
                        .menuCache = *menuCache_};
  feed.lan = &registry_;
  // 3'600'000 ms is one hour.
  feed.options.tickMs = 3'600'000;  // the tests run the ticks themselves
  feed.options.hubTimings.beaconPort = 0;
  TillRoleServices services{.feed = feed};
  DeviceSession* session = shell_.session.get();
  // The app calls this when it needs its tables, and the bench's members are read at that moment,
  // not now. They must therefore still stand then, which holds because stop() ends the app before
  // anything it uses.
  services.makeTables = [this, session](TablesState::LanOwner lanOwner) {
    TablesServices s{*session,          *shell_.prefs, *shell_.log, shell_.clock, shell_.graph.http,
                     *callout_,         *shell_.graph.registry,   *shell_.graph.receiptPrinter,
                     addOns_,           store_.get(),  &shell_.graph.http, &registry_, nullptr,
                     &shell_.graph.channels};
    return std::make_unique<TablesState>(s, std::move(lanOwner), quietTablesOptions());
  };
  services.manager = shell_.manager.get();
  services.build = 42;
  // Plain pointers: the bench stays the owner of all of these.
  services.sales.elements = &elements_;
  services.sales.ownRoll = shell_.graph.receiptPrinter.get();
  services.sales.book = book_.get();
  services.sales.pending = pending_.get();
  services.sales.ledger = ledger_.get();
  services.sales.hub = hubTakings_.get();
  services.sales.store = store_.get();
  services.sales.checkoutTimings.summarySecondMs = 20;  // the sale summary counts down quickly
  // Made on the first start and kept, so the raw printer channel is installed once. The address
  // list and the listening address keep both the printer search and the share on this machine.
  if (!scan_) {
    scan_ = std::make_unique<PrinterScan>(
        *shell_.log, PrinterScanNetwork{.addresses = [] { return QStringList{QStringLiteral("127.0.0.1")}; }});
    share_ = std::make_unique<PrinterShare>(*shell_.log, *shell_.graph.raw, *shell_.graph.printers,
                                            PrinterShareOptions{.port = 0, .listenAddress = QHostAddress::LocalHost});
    // The channel shares this very object, so names set later through setComputerPrinters() show
    // up without a new install.
    spooler_ = std::make_shared<FakeSpooler>();
    runner::installRawPrinterChannel(shell_.graph.channels, spooler_);
  }
  // Printer names and hub state from an earlier test are wiped here, so a test sets its own after
  // start(), not before.
  spooler_->printerNames.clear();
  hub_ = {};
  services.diagnostics.star = shell_.graph.starPrinting.get();
  services.diagnostics.bridge = shell_.graph.star.get();
  services.diagnostics.scan = scan_.get();
  services.diagnostics.share = share_.get();
  services.diagnostics.spooler = shell_.graph.raw.get();
  services.diagnostics.options.searchPort = network_.port();
  // Returns `hub_` as it is at each call, so setHub() takes effect without a restart.
  services.diagnostics.hub = [this] { return hub_; };
  const RoleEntry* entry = role_table::find(session->role());
  if (!entry) return nullptr;
  app_ = std::make_unique<TerminalRoleApp>(services, *session,
                                           role_table::keyFor(*entry, session->isMaster(), session->realtime()),
                                           *entry);
  // A QObject without a parent that an invokable returns would otherwise belong to the JS engine,
  // whose garbage collector could delete it while `app_` still holds it.
  QJSEngine::setObjectOwnership(app_.get(), QJSEngine::CppOwnership);
  app_->start();
  return app_.get();
}

// May be called with nothing running, as start() does the first time. The app ends before the hub
// link, and the link is closed before the fake hub it talks to is destroyed. The printer share is
// switched off but kept for the next start.
void TillBench::stop() {
  // Takes back the responder that seat() installed, which would otherwise go on answering requests
  // of the next app.
  if (responding_) shell_.cloud.setResponder(nullptr);
  responding_ = false;
  if (app_) app_->stop();
  app_.reset();
  if (hubLink_) await(hubLink_->stop());
  hubLink_.reset();
  fakeHub_.reset();
  if (share_) share_->apply(false);
}

// Removes from the end, so the index is valid at each step: three printers go as 2, 1, 0.
void TillBench::clearPrinters() {
  if (StationPrinters* printers = shell_.graph.printers.get())
    while (!printers->printers().empty()) printers->removeAt(int(printers->printers().size()) - 1);
  if (shell_.graph.starPrinting) await(shell_.graph.starPrinting->forget());
}

// Has no effect before the first start(), which makes the spooler.
void TillBench::setComputerPrinters(const QStringList& names) {
  if (spooler_) spooler_->printerNames = names;
}

// Replaces the whole hub state, peers included. The signal tells the diagnostics that the value
// behind their hub callback has changed.
void TillBench::setHub(bool running, const QVariantList& peers) {
  hub_.running = running;
  hub_.peers.clear();
  for (const QVariant& v : peers) {
    const QVariantMap m = v.toMap();
    lan::RoomPeer p;
    p.name = m.value(QStringLiteral("name")).toString();
    p.address = m.value(QStringLiteral("address")).toString();
    p.role = m.value(QStringLiteral("role")).toString();
    p.station = m.value(QStringLiteral("station")).toString();
    hub_.peers.push_back(p);
  }
  if (app_ && app_->diagnostics()) Q_EMIT app_->diagnostics()->hubChanged();
}

// An empty detail is logged as no detail. The level is held to 0..2 before the cast, so 5 becomes
// 2 and -1 becomes 0.
void TillBench::addLog(const QString& channel, const QString& message, const QString& detail, int level) {
  shell_.log->add(channel, message, detail.isEmpty() ? std::nullopt : std::optional<QString>(detail),
                  static_cast<LogLevel>(std::clamp(level, 0, 2)));
}

// Hands the orders to the tables' ring check and waits for it to end. True means the batch was
// passed on, not that anything rang. False means there is no app with tables, or the value is no
// list.
bool TillBench::offerOrders(const QVariant& orders) {
  if (!app_ || !app_->tables()) return false;
  QVariant v = orders;
  if (v.typeId() == qMetaTypeId<QJSValue>()) v = v.value<QJSValue>().toVariant();
  const QByteArray text = QJsonDocument::fromVariant(v).toJson(QJsonDocument::Compact);
  const auto json = jr::parse(std::string_view(text.constData(), std::size_t(text.size())));
  if (!json || !json->is_array()) return false;
  QList<Order> batch;
  for (const Json& o : *json) batch.push_back(Order::fromJson(o));
  await(app_->tables()->ringForReady(batch));
  return true;
}

namespace {

// Goes by way of JSON text, since that is what the domain records read. Text that does not parse
// gives a null Json, which callers turn away with their is_array() or is_object() checks.
Json jsonOf(QVariant v) {
  if (v.typeId() == qMetaTypeId<QJSValue>()) v = v.value<QJSValue>().toVariant();
  const QByteArray text = QJsonDocument::fromVariant(v).toJson(QJsonDocument::Compact);
  return jr::parse(std::string_view(text.constData(), std::size_t(text.size()))).value_or(Json());
}

// The answer to an ask, for the day it named.
Json answerOf(const char* type, const char* field, const Json& list, const Json& ask) {
  // The field is a list in every answer: data that is no array is sent as an empty one.
  Json m{{"type", type}, {field, list.is_array() ? list : Json::array()}};
  // The day is echoed just when the ask carried one.
  if (ask.contains("day")) m["day"] = ask["day"];
  return m;
}

}  // namespace

// Call it after start(), whose stop() drops any link. The data sits in members that are read for
// each frame, so a second call changes the hub's later answers over the link already open.
void TillBench::linkHub(const QVariant& orders, const QVariant& takings) {
  hubOrders_ = jsonOf(orders);
  hubPayments_ = jsonOf(takings);
  if (!fakeHub_) {
    fakeHub_ = std::make_unique<FakeHub>();
    fakeHub_->onFrame = [this](std::size_t link, const Json& f) {
      const QString type = jr::textOr(f, {"type"});
      if (type == QLatin1String("dayOrdersGet")) fakeHub_->send(link, answerOf("dayOrders", "orders", hubOrders_, f));
      if (type == QLatin1String("takingsGet")) fakeHub_->send(link, answerOf("takings", "takings", hubPayments_, f));
    };
  }
  if (hubLink_) return;
  lan::MasterClientTimings t;
  t.beaconPort = 0;
  // The client gets the same `registry_` that start() gives to the feed, the tables and the hub
  // takings, which is what ties this link to the app.
  hubLink_ = std::make_unique<lan::MasterClient>(Json{{"name", "Front till"}, {"role", "pos"}}, nullptr, nullptr,
                                                 *shell_.log, shell_.clock, registry_, nullptr, nullptr, t);
  hubLink_->setBranch(QStringLiteral("shop-secret-key"), QStringLiteral("b1"));
  await(hubLink_->start(fakeHub_->url(), std::nullopt, false));
}

// A link that was greeted and has closed since does not count.
bool TillBench::hubLinked() const { return hubLink_ && hubLink_->greeted() && hubLink_->isOpen(); }

// All records are read before the feed is touched, so a single unreadable one returns false and
// leaves the shown orders as they were.
bool TillBench::showOrders(const QVariant& orders) {
  if (!app_ || !app_->feed()) return false;
  const Json json = jsonOf(orders);
  if (!json.is_array()) return false;
  QList<Order> list;
  try {
    for (const Json& row : json) list << Order::fromJson(row);
  } catch (const std::exception&) {
    return false;
  }
  await(app_->feed()->applyOrders(list));
  // As the feed's own read does once the list is applied.
  Q_EMIT app_->feed()->changed();
  return true;
}

// Scripts the cloud's answers and then has the menu repo refresh itself, so the menu comes in by
// the app's own download path. The message must hold staff as well: with items but no staff the
// result is false.
bool TillBench::offerMenu(const QVariant& message) {
  if (!app_ || !app_->menu()) return false;
  const Json json = jsonOf(message);
  if (!json.is_object()) return false;
  // The cloud's bootstrap, as a version check downloads it: the menu and the staff.
  Json version = Json::object();
  // Takes the version from the message itself, so the version answer and the bootstrap agree. A
  // message without one answers with an empty version.
  version["menuVersion"] = json.value("menuVersion", "");
  shell_.cloud.respond(QStringLiteral("GET"), QStringLiteral("/api/device/menu-version"), ScriptedResponse::json(version));
  shell_.cloud.respond(QStringLiteral("GET"), QStringLiteral("/api/device/bootstrap"), ScriptedResponse::json(json));
  await(app_->menu()->forceRefresh());
  return app_->menu()->hasMenu() && !app_->menu()->staff().isEmpty();
}

// An empty name means nobody is chosen.
void TillBench::setStaff(const QString& name) {
  if (app_ && app_->tables()) app_->tables()->setStaff(name.isEmpty() ? std::nullopt : std::optional<QString>(name));
}

// Ending the shifts is not enough: the chosen member is cleared as well, so the next test starts
// with nobody.
void TillBench::clearShift() {
  if (!app_ || !app_->tables()) return;
  for (const QString& name : app_->tables()->onShift()) app_->tables()->endShiftFor(name);
  app_->tables()->setStaff(std::nullopt);
}

// Compares the whole message, so a line that merely contains the text is not counted.
int TillBench::logCount(const QString& message) const {
  int n = 0;
  for (const LogLine& l : shell_.log->lines())
    if (l.message == message) ++n;
  return n;
}

int TillBench::requests(const QString& method, const QString& path) const {
  return int(shell_.cloud.requestsTo(method, path).size());
}

// The range runs from 0 to the largest 64-bit value, so it takes in sales made under earlier apps.
// Before the first start() there is no store and the list is empty.
QStringList TillBench::sales() const {
  QStringList refs;
  if (!store_) return refs;
  for (const Json& row : store_->sales(0, std::numeric_limits<std::int64_t>::max())) refs << jr::textOr(row, {"ref"});
  return refs;
}

bool TillBench::hasSale(const QString& ref) const { return store_ && store_->hasSale(ref); }

// Opens the table, sends one eat-in round with a single line and returns the tab's id, or an empty
// string when there is no app with tables or a step throws.
QString TillBench::seat(const QString& number, const QString& name, double price, int qty) {
  if (!app_ || !app_->tables()) return {};
  TablesState& tables = *app_->tables();
  // The records take every table and round, each with an id of its own for as long as the process runs.
  responding_ = true;
  // Stays installed after seat() returns, until stop(), so later rounds and closes by POST are
  // answered too. Ids are the counter padded to 24 digits: the first ends in 1 after 23 zeros.
  shell_.cloud.setResponder([](const RecordedRequest& r) -> std::optional<ScriptedResponse> {
    static int n = 0;
    if (r.method != QLatin1String("POST")) return std::nullopt;
    if (r.path == QLatin1String("/api/device/tables") || r.path == QLatin1String("/api/device/orders"))
      return ScriptedResponse::json({{"_id", QStringLiteral("%1").arg(++n, 24, 10, QLatin1Char('0')).toStdString()}}, 201);
    if (r.path.startsWith(QLatin1String("/api/device/tables/"))) return ScriptedResponse::json(Json::object());
    return std::nullopt;
  });
  try {
    const TableTab tab = await(tables.openTable(number));
    Json item = Json::object();
    // The id joins table and dish, so the same dish at tables 4 and 5 gives two different items.
    item["_id"] = jr::ss(QStringLiteral("seat-") + number + QLatin1Char('-') + name);
    item["name"] = jr::ss(name);
    item["price"] = price;
    QList<PosLine> lines{PosLine{.item = MenuItem::fromJson(item), .qty = qty}};
    lines[0].eatIn = true;
    const std::optional<QDateTime> pickup;
    await(tables.sendRound(tab, lines, pickup));
    // The round may still be on its way to the cloud when sendRound() returns, so the tabs are
    // read after the queue has come to rest.
    waitUntil([&tables] { return !tables.draining() && !tables.syncing(); });
    // The id is looked up afresh after the sync. The one openTable() gave is the fallback when no
    // tab has this number.
    for (const TableTab& t : tables.tabs())
      if (t.tableNumber == number) return t.id;
    return tab.id;
  } catch (const std::exception& e) {
    qWarning("seating table %s: %s", qPrintable(number), e.what());
    return {};
  }
}

// Stops after 50 closes, so a table that stays on the floor cannot keep the loop going for ever. A
// close that throws ends it at once, and the remaining tables stay open.
void TillBench::clearTables() {
  if (!app_ || !app_->tables()) return;
  TablesState& tables = *app_->tables();
  // One at a time, each from the floor as it is after the last close.
  for (int i = 0; i < 50 && !tables.tabs().isEmpty(); ++i) {
    // A copy, because closing the table changes the list it comes from.
    const TableTab t = tables.tabs().front();
    try {
      await(tables.closeTable(t, QStringLiteral("none")));
    } catch (const std::exception& e) {
      qWarning("closing table %s: %s", qPrintable(t.tableNumber), e.what());
      return;
    }
  }
  if (!tables.tabs().isEmpty()) qWarning("tables still open: %d", int(tables.tabs().size()));
}

// Pays on the first tab with this table number. False means no such tab, no app with tables, or a
// payment that threw.
bool TillBench::payPart(const QString& number, double amount) {
  if (!app_ || !app_->tables()) return false;
  for (const TableTab& t : app_->tables()->tabs())
    if (t.tableNumber == number) {
      try {
        await(app_->tables()->payPartial(t, QStringLiteral("card"), std::nullopt, amount, 0));
        return true;
      } catch (const std::exception&) {
        return false;
      }
    }
  return false;
}

// Needs attachTestServices() to have run on this engine. Without a `TestShell` there, nothing is
// attached and `TestTill` stays undefined in QML.
void attachTillBench(QQmlEngine& engine) {
  auto* shell = qobject_cast<ShellBench*>(engine.rootContext()->contextProperty(QStringLiteral("TestShell")).value<QObject*>());
  if (!shell) return;
  engine.rootContext()->setContextProperty(QStringLiteral("TestTill"),
                                           new TillBench(*shell, qml_services::elementsOf(engine), &engine));
}

}  // namespace tavrin::test
