/*
 * Builds the test bench in the order its parts depend on each other and takes it down in a
 * matching order. pair() scripts the cloud's answers and leaves the rest to pairBy(), which makes
 * the services, the session and then the parts that need a paired session; newTill() starts a till
 * over them. serveMenu() has to come before the till that should read it. The bench keeps
 * ownership and the till gets references and raw pointers, so a till has to be gone before its
 * bench.
 */
#include "till_env.h"

#include "services/menu_repo.h"

namespace tavrin::test {

TillTest::TillTest() {
  clock.set(QDateTime(QDate(2026, 3, 2), QTime(12, 0)));
  feedOptions.tickMs = 3'600'000;  // the tests run the ticks themselves
  feedOptions.hubTimings.beaconPort = 0;
  cloud.respond("GET", "/api/device/orders", ScriptedResponse::json(Json::array()));
  cloud.respond("GET", "/api/device/print-template", ScriptedResponse::make(404));
  cloud.respond("GET", "/api/device/tables", ScriptedResponse::json(Json::array()));
  cloud.respond("GET", "/api/device/table-defs", ScriptedResponse::json(Json::array()));
  cloud.respond("GET", "/api/device/events", ScriptedResponse::make(404));
}

// Taken down by hand because the session was given a pointer to the store, which is declared after
// it and would otherwise go first. The book goes before the takings it refers to, the elements
// before the session they were given, and the services last.
TillTest::~TillTest() {
  book.reset();
  hubTakings.reset();
  elements.reset();
  manager.reset();
  session.reset();
  graph.dropServices();
}

Json TillTest::tillProfile(const QString& role, const Json& branch) {
  Json profile = Json::parse(R"({
    "device": {"_id": "dev-1", "name": "Front till", "realtime": "client", "screens": "full"},
    "branch": {"name": "The Crown", "subdomain": "the-crown", "currency": "GBP"}
  })");
  profile["device"]["role"] = jr::ss(role);
  // Replaces whole top-level fields of the branch: a given object takes the place of the old one
  // and is not merged into it.
  for (auto it = branch.begin(); it != branch.end(); ++it) profile["branch"][it.key()] = it.value();
  return profile;
}

void TillTest::pair(const Json& profile) {
  pairBy([&] {
    cloud.respond("POST", "/api/device/claim", ScriptedResponse::json({{"token", kTillToken.toStdString()}}));
    cloud.respond("GET", "/api/device/me", ScriptedResponse::json(profile));
    await(session->pair(QStringLiteral("123456")));
  });
}

void TillTest::pairBy(const std::function<void()>& pairing) {
  graph.makeServices();
  store = std::make_unique<LocalStore>(data.support() + QStringLiteral("/tavrin.db"), prefs(), log(), clock);
  callout = std::make_unique<Callout>(prefs(), clock, log());
  menuCache = std::make_unique<MenuCacheStore>(data.support());
  SessionOptions so;
  so.defaultCloudBase = cloud.baseUrl();
  so.heartbeatMs = 3'600'000;
  so.hub.watchIntervalMs = 3'600'000;
  so.hub.addresses = [] { return QStringList{}; };
  session = graph.newSession(so, {}, store.get());
  await(session->load());
  pairing();
  // Read after pairing, so that it is the paired device's id, and before HubTakings is made over
  // this registry.
  registry.deviceId = session->deviceId();
  manager = graph.newManager([this] { return cloud.baseUrl(); });

  elements = std::make_unique<SharedElements>(
      ElementServices{prefs(), log(), clock, graph.http, graph.channels, graph.brand});
  elements->setSession(session.get());
  pending = std::make_unique<PendingTakings>(data.support(), &log());
  ledger = std::make_unique<ZettleLedger>(prefs(), clock, &log());
  hubTakings = std::make_unique<HubTakings>(store.get(), registry, log());
  book = std::make_unique<checkout::SaleBook>(
      checkout::SaleBook::Services{store.get(), *hubTakings, *pending, log(), clock, graph.http});
  sales.elements = elements.get();
  sales.ownRoll = graph.receiptPrinter.get();
  sales.book = book.get();
  sales.pending = pending.get();
  sales.ledger = ledger.get();
  sales.hub = hubTakings.get();
  sales.store = store.get();
  sales.recoveryTimings.firstMs = 10;
}

std::unique_ptr<TerminalRoleApp> TillTest::newTill() {
  FeedRoleServices feed{.feed = graph.feedServices(), .printers = *graph.printers, .menuCache = *menuCache};
  feed.lan = &registry;
  feed.options = feedOptions;
  TillRoleServices services{.feed = feed};
  // Captures the bench itself, so the app must not call it once the bench is gone.
  services.makeTables = [this](TablesState::LanOwner lanOwner) {
    TablesServices s{*session, prefs(), log(), clock, graph.http, *callout, *graph.registry, *graph.receiptPrinter,
                     addOns, store.get(), &graph.http, &registry, nullptr, &graph.channels};
    return std::make_unique<TablesState>(s, std::move(lanOwner), tablesOptions);
  };
  services.manager = manager.get();
  services.build = 7;
  // Copied here, so a test that adjusts sales must do it after pair() has filled it and before
  // newTill().
  services.sales = sales;
  const RoleEntry* entry = role_table::find(session->role());
  auto app = std::make_unique<TerminalRoleApp>(
      services, *session, role_table::keyFor(*entry, session->isMaster(), session->realtime()), *entry);
  app->start();
  return app;
}

void TillTest::serveMenu(const Json& categories) {
  Json items = Json::array();
  // One item per category: a, named Mains, gives item i-a, Item of Mains, at 2.50.
  for (const Json& c : categories)
    items.push_back(Json{{"_id", "i-" + c.value("_id", std::string())},
                         {"name", "Item of " + c.value("name", std::string())},
                         {"price", 2.5},
                         {"categoryId", c.value("_id", std::string())}});
  Json boot{{"menuVersion", "v1"},
            {"menu", {{"categories", categories}, {"items", items}}},
            {"staff", Json::array({Json{{"_id", "m1"}, {"name", "Bo"}, {"role", "manager"}}})}};
  // Names the same version as the bootstrap, so that the two answers agree; change both together.
  cloud.respond("GET", "/api/device/menu-version", ScriptedResponse::json(Json{{"menuVersion", "v1"}}));
  cloud.respond("GET", "/api/device/bootstrap", ScriptedResponse::json(boot));
}

}  // namespace tavrin::test
