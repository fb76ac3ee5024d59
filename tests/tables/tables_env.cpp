/*
 * Builds the sample data of the table tests and runs a table store against a fake cloud, hub and
 * printers. `pair` comes first, since it makes the session, database and services that `makeStore`
 * hands to the store; `start` then makes the store and runs the event loop until it has loaded.
 * For a hub, `startHub` comes before `lentLink`, which dials its port, and the store reaches that
 * link through the owner callback given to `start`. The sending helpers block until their
 * coroutine has ended, so a test can check the recorded calls right after them.
 */
#include "tables_env.h"

#include "session/session_keys.h"

namespace tavrin::test {

Json tillProfile(const QString& role, std::optional<int> masterPort) {
  Json profile = Json::parse(R"({
    "device": {"_id": "dev-1", "screens": "full", "orientation": "landscape", "hasDrawer": true,
               "prints": "kitchen", "invoice": "auto", "terminalId": "tm-1", "realtime": "client"},
    "branch": {"name": "The Crown", "subdomain": "crown", "currency": "GBP", "addressLine": "1 High St",
               "postcode": "AB1 2CD", "phone": "01234", "syncMode": "hybrid", "cloudSync": "instant",
               "serviceCharge": {"rate": 10, "services": ["dine-in"]}},
    "branding": {"displayName": "The Crown"}
  })");
  profile["device"]["role"] = jr::ss(role);
  profile["device"]["name"] = "Front till";
  // Without a port the profile has no `master` key at all, rather than a null one.
  if (masterPort) profile["master"] = Json{{"host", "127.0.0.1"}, {"port", *masterPort}};
  return profile;
}

MenuItem menuItem(const QString& id, const QString& name, double price, std::optional<double> takeawayPrice,
                  const QString& station) {
  Json j = Json::object();
  j["_id"] = jr::ss(id);
  j["name"] = jr::ss(name);
  j["price"] = price;
  // A missing takeaway price or an empty station is left out of the JSON, so `fromJson` meets an
  // absent field, not a zero or an empty text.
  if (takeawayPrice) j["takeawayPrice"] = *takeawayPrice;
  if (!station.isEmpty()) j["station"] = jr::ss(station);
  return MenuItem::fromJson(j);
}

PosLine line(const MenuItem& item, int qty, bool eatIn) {
  PosLine l{.item = item, .qty = qty};
  l.eatIn = eatIn;
  return l;
}

// The comparison is of the text, so indentation and the closing newline count as well. In update
// mode the file is written and nothing is compared. A failed ASSERT leaves this function alone;
// the calling test goes on.
void expectGolden(const QString& name, const Json& value) {
  const QString dir = QStringLiteral(TAVRIN_TABLES_GOLDEN_DIR);
  const QString path = QDir(dir).filePath(name + QStringLiteral(".json"));
  const QByteArray text = QByteArray::fromStdString(value.dump(2)) + '\n';
  if (qEnvironmentVariableIntValue("TAVRIN_UPDATE_GOLDEN") == 1) {
    QDir().mkpath(dir);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
    return;
  }
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << "no stored file at " << path.toStdString()
                                          << " (TAVRIN_UPDATE_GOLDEN=1 writes it)";
  const QByteArray stored = f.readAll();
  EXPECT_EQ(stored.toStdString(), text.toStdString()) << name.toStdString() << " differs from " << path.toStdString();
}

// An id of "o1" gives the client id "pos-o1" and the number "CROW-o1". An empty `table` makes a
// collection order without `tableNumber`, and an empty `takenBy` is left out. The one item carries
// the whole total, so lines and total agree.
Json dayOrder(const QString& id, const QString& status, const QString& takenBy, const QString& table, double total,
              const QString& createdAt) {
  Json o = Json::object();
  o["_id"] = jr::ss(id);
  o["clientOrderId"] = jr::ss(QStringLiteral("pos-") + id);
  o["orderNumber"] = jr::ss(QStringLiteral("CROW-") + id);
  o["status"] = jr::ss(status);
  o["orderType"] = table.isEmpty() ? "collection" : "table";
  if (!table.isEmpty()) o["tableNumber"] = jr::ss(table);
  if (!takenBy.isEmpty()) o["takenBy"] = jr::ss(takenBy);
  o["totalAmount"] = total;
  o["createdAt"] = jr::ss(createdAt);
  o["items"] = Json::array({Json{{"name", "Chips"}, {"quantity", 1}, {"subtotal", total}}});
  return o;
}

// `secrets` is a member of this class and is not yet constructed while the `ServiceGraph` base is,
// so that constructor must not use it. Preferences and log go in as callables, which leaves
// `DataTest` to make them on first use.
TablesTest::TablesTest()
    : ServiceGraph(GraphRoots{clock, secrets, [this]() -> Preferences& { return prefs(); },
                              [this]() -> DevLog& { return log(); }}) {
  // The default `createdAt` of `dayOrder` reads 11:55 on this same date, so its orders belong to
  // the fake clock's day.
  clock.set(QDateTime(QDate(2026, 3, 2), QTime(12, 0)));
  tablesOptions = options();
  channels.setHandler(QStringLiteral("tavrin/printer"), [this](const QString& method, const QVariant& arg) {
    if (method == QLatin1String("bell")) {
      ++bellCalls;
      return MethodResult::success();
    }
    if (method == QLatin1String("printBytes")) {
      // A refused print is not recorded, so `ownRollJobs` counts the jobs the roll took.
      if (!rollPrints) return MethodResult::error("offline", "the roll is off");
      rollJobs.push_back(arg.toMap().value(QStringLiteral("bytes")).toByteArray());
      return MethodResult::success(QVariantMap{{"ok", true}});
    }
    return MethodResult::notImplemented();
  });
}

TablesTest::~TablesTest() {
  // The own roll's handler writes into this fixture: a print that is still finishing (a ticket that goes on after
  // its store) must not reach it once the fixture's members are gone.
  channels.clearHandler(QStringLiteral("tavrin/printer"));
  // The store goes first, as it may still use the lent link and the session. Left to the members'
  // own order, `link`, declared after `tables`, would be destroyed before it. The link then goes
  // before the hub it dialled, and the hub is stopped before it is destroyed.
  tables.reset();
  link.reset();
  if (hub) await(hub->stop());
  hub.reset();
  session.reset();
}

// The constructor copies these into `tablesOptions`, which a test may still change until the store
// is made. Intervals of 3'600'000 ms are an hour, far beyond the five seconds `waitUntil` allows
// by default, so those repeats stay out of a test's way.
TablesOptions TablesTest::options() {
  TablesOptions o;
  o.tickMs = 3'600'000;  // the tests run the ticks themselves
  o.retryDelaysMs = {3'600'000};
  o.counterLookMs = 5;
  o.staffLookMs = 5;
  o.eventsDebounceMs = 20;
  o.eventsAgainMs = 3'600'000;
  o.eventsFailedAgainMs = 3'600'000;
  o.orderPostTimeoutMs = 3000;
  o.hubTimings.helloMs = 300;
  o.hubTimings.cleanRedialMs = 50;
  o.hubTimings.failedRedialMs = 100;
  o.hubTimings.ackMs = 1500;
  o.hubTimings.beaconPort = 0;
  o.loopbackHub = QStringLiteral("ws://127.0.0.1:1");
  return o;
}

void TablesTest::addKitchenPrinter() {
  printers->add(StationPrinter(QStringLiteral("kitchen"), kitchen.host(), true, {.port = int(kitchen.port())}));
}

void TablesTest::pair(const Json& profile) {
  // A store made before goes first: it never outlives the session it was made with.
  tables.reset();
  PrinterTimeouts timeouts;
  timeouts.connectMs = 1000;
  timeouts.writeMs = 1000;
  makeServices(timeouts);
  // Made before the session, which is given a pointer to it.
  store = std::make_unique<LocalStore>(data.support() + QStringLiteral("/tavrin.db"), prefs(), log(), clock);
  callout = std::make_unique<Callout>(prefs(), clock, log());
  bell = std::make_unique<Bell>(channels, noWaits, alert);
  SessionOptions so;
  so.defaultCloudBase = cloud.baseUrl();
  so.heartbeatMs = 3'600'000;
  so.hub.probeTimeoutMs = 500;
  so.hub.watchIntervalMs = 3'600'000;
  so.hub.addresses = [] { return QStringList{}; };
  session = newSession(so, SessionLinks{}, store.get());
  await(session->load());
  // The claim and the profile have to be scripted before `session->pair` is awaited below.
  cloud.respond("POST", "/api/device/claim", ScriptedResponse::json({{"token", claimToken.toStdString()}}));
  cloud.respond("GET", "/api/device/me", ScriptedResponse::json(profile));
  await(session->pair(QStringLiteral("123456")));
  // `startHub` and `lentLink` use this same key, so till, hub and link belong to one shop.
  await(session->rememberBranchKey(kTablesKey));
  lanRegistry.deviceId = session->deviceId();
  // The lent link has a registry and device id of its own, distinct from this till's.
  linkRegistry.deviceId = QStringLiteral("dev-2");
  // Defaults for the store's reads: a test that wants other answers scripts them after `pair`, or
  // they are replaced here.
  cloud.respond("GET", "/api/device/tables", ScriptedResponse::json(Json::array()));
  cloud.respond("GET", "/api/device/table-defs", ScriptedResponse::json(Json::array()));
  cloud.respond("GET", "/api/device/orders", ScriptedResponse::json(Json::array()));
  cloud.respond("GET", "/api/device/events", ScriptedResponse::make(404));
  cloud.respond("GET", "/healthz", ScriptedResponse::json(Json{{"ok", true}}));
}

void TablesTest::makeStore(TablesState::LanOwner lanOwner) {
  TablesServices services{*session,        prefs(), log(),       clock, http,         *callout,   *registry,
                          *receiptPrinter, addOns,  store.get(), &http, &lanRegistry, bell.get(), &channels};
  tables = std::make_unique<TablesState>(services, std::move(lanOwner), tablesOptions);
  tables->setPrinters(printers.get());
  // Runs after the printers are set, so a test can replace them, and before `start` turns the
  // event loop to wait for loading.
  if (configure) configure(*tables);
}

TablesState& TablesTest::start(TablesState::LanOwner lanOwner) {
  // Copied before the move below, because `restart` passes the same owner again.
  lastOwner_ = lanOwner;
  makeStore(std::move(lanOwner));
  // A time-out marks the test as failed but still returns the store, so the test goes on with one
  // that has not loaded.
  if (!waitUntil([&] { return tables->loaded(); })) ADD_FAILURE() << "the store did not finish its start-up";
  return *tables;
}

// The old store is gone before the new one is made, so the two never work on the same data at
// once. The session, database and preferences objects stay in place; `reopen` is what drops the
// preferences.
TablesState& TablesTest::restart() {
  tables.reset();
  return start(lastOwner_);
}

void TablesTest::useHubServer() {
  // The fake cloud plays the hub server too, so requests to either are recorded in `cloud`.
  await(session->hubLink().adopt(Json{{"host", "127.0.0.1"}, {"port", int(cloud.port())}}));
  ASSERT_TRUE(session->hubLink().live());
}

lan::LanHub& TablesTest::startHub(lan::LanRegistry* into) {
  hubDir = std::make_unique<QTemporaryDir>();
  lan::LanHub::Settings s;
  // Port 0 lets the system pick a free port; `lentLink` asks the hub for the number.
  s.room.wsPort = 0;
  s.room.listenAddress = QHostAddress::LocalHost;
  s.room.beaconTargets = QStringList{};
  s.outboxIntervalMs = 3'600'000;
  hub = std::make_unique<lan::LanHub>("The Crown", QString("crown"), kTablesKey, hubDir->path() + "/room",
                                      [](const QString&) {}, nullptr, nullptr, std::vector<lan_printer::StationPrinter>{},
                                      hubCloud, clock, into ? into : &hubRegistry, s);
  await(hub->start());
  return *hub;
}

lan::MasterClient& TablesTest::lentLink() {
  lan::MasterClient::Timings t = tablesOptions.hubTimings;
  link = std::make_unique<lan::MasterClient>(Json{{"name", "Front till"}, {"role", "pos"}, {"station", ""}}, nullptr,
                                             nullptr, log(), clock, linkRegistry, nullptr, nullptr, t);
  // The branch key is set before the link starts, so it is there when the hub is greeted.
  link->setBranch(kTablesKey, "crown");
  await(link->start(QString("ws://127.0.0.1:%1").arg(hub->port()), std::nullopt, false));
  EXPECT_TRUE(waitUntil([&] { return link->greeted(); }));
  return *link;
}

bool TablesTest::linkUp() {
  return waitUntil([&] {
    // The store's own client is preferred and the lent link is the fallback; with neither, the
    // wait goes on until it times out. A greeted link is not enough: the store itself must also
    // report `lanUp`.
    lan::MasterClient* l = tables->masterClient() ? tables->masterClient() : link.get();
    return l && l->greeted() && tables->lanUp();
  });
}

bool TablesTest::startOnTheHub() {
  pair();
  startHub();
  lentLink();
  // Set before `start`, since the store receives the options when it is made.
  tablesOptions.roomWaitMs = 50;
  // The callback looks `link` up at each call, so it gives null once the link has been reset.
  start([this] { return link.get(); });
  return linkUp();
}

std::optional<QString> TablesTest::takeaway(QList<PosLine> lines, QStringList allergens, std::optional<Order> addTo) {
  // An empty pickup time. It is a named local, as are the parameters, so they outlive the
  // coroutine that `await` runs to its end.
  const std::optional<QDateTime> pickup;
  return await(tables->takeawayTicket(lines, addTo, allergens, pickup));
}

void TablesTest::printKitchen(QList<PosLine> lines, QStringList allergens) {
  await(tables->printKitchenFor(lines, allergens));
}

void TablesTest::sendRound(const TableTab& tab, QList<PosLine> lines) {
  const std::optional<QDateTime> pickup;
  await(tables->sendRound(tab, lines, pickup));
}

void TablesTest::ring(QList<Order> batch) { await(tables->ringForReady(batch)); }

bool TablesTest::syncNow() {
  // A run already under way may have begun before the test scripted its answers, so its result
  // would say nothing about them.
  if (!waitUntil([&] { return !tables->syncing(); })) ADD_FAILURE() << "a synchronisation did not end";
  return await(tables->sync());
}

// Refused posts are listed too, and an order posted twice appears twice, so a test can tell a
// repeat from a single post.
QStringList TablesTest::postedCids() const {
  QStringList out;
  for (const RecordedRequest& r : cloud.requestsTo("POST", "/api/device/orders"))
    out.push_back(jr::textOr(r.json(), {"clientOrderId"}));
  return out;
}

}  // namespace tavrin::test
