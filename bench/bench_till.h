/*
 * Constructing the struct makes the graph's services, opens a session and pairs it against
 * scripted answers, so a benchmark begins with a till ready for use. The table store is made
 * separately by start(), which returns once the store has loaded. Both share the preferences, log,
 * clock and local store held here, so the order of the members and of the teardown matters.
 */
#pragma once
// A paired till for the benchmarks: its preferences, log, device database and table store over a temporary
// folder and a fake cloud on 127.0.0.1, its services from the test graph.

#include "core/platform/clock.h"
#include "core/platform/dev_log.h"
#include "core/platform/preferences.h"
#include "core/platform/secure_store.h"
#include "core/storage/callout.h"
#include "core/storage/local_store.h"
#include "lan/lan_session.h"
#include "tables/tables_state.h"
#include "session/device_session.h"
#include "support/await.h"
#include "support/fake_http_server.h"
#include "support/graph/service_graph.h"
#include "support/test_env.h"

#include <QTemporaryDir>

#include <memory>

namespace tavrin::test {

// A paired till's store over a temporary folder and a fake cloud on 127.0.0.1, its services from the test graph.
struct Till {
  // Declared first because the paths below are built from it, and so destroyed last, after the
  // preferences and the store that have files in it.
  QTemporaryDir dir;
  // The waiter benchmark counts its orders' ages back from this same noon, so the two must change
  // together.
  FakeClock clock{QDateTime(QDate(2026, 3, 2), QTime(12, 0))};
  Preferences prefs{dir.filePath("preferences.json")};
  DevLog log{prefs, clock, QString()};
  MemorySecureStore secrets;
  // The lambdas capture this, so they hold only while the struct stays at its address.
  ServiceGraph graph{GraphRoots{clock, secrets, [this]() -> Preferences& { return prefs; },
                                [this]() -> DevLog& { return log; }}};
  LocalStore store{dir.filePath("tavrin.db"), prefs, log, clock};
  FakeHttpServer cloud;
  Callout callout{prefs, clock, log};
  day_orders::AddOnLinks addOns;
  lan::LanRegistry registry;
  std::unique_ptr<DeviceSession> session;
  std::unique_ptr<TablesState> tables;

  Till() {
    graph.makeServices();
    SessionOptions so;
    so.defaultCloudBase = cloud.baseUrl();
    // An hour, so the heartbeat doesn't fall inside a shorter measurement.
    so.heartbeatMs = 3'600'000;
    so.hub.watchIntervalMs = 3'600'000;
    so.hub.addresses = [] { return QStringList{}; };
    session = graph.newSession(so, SessionLinks{}, &store);
    await(session->load());
    Json profile = Json::parse(R"({"device": {"_id": "d", "role": "pos", "name": "Till", "prints": "none"},
                                   "branch": {"name": "Crown", "subdomain": "crown", "currency": "GBP",
                                              "serviceCharge": {"rate": 10, "services": ["dine-in"]}}})");
    // Both answers are scripted before pair() is awaited, so that its requests find them.
    cloud.respond("POST", "/api/device/claim", ScriptedResponse::json({{"token", "dev_tok_bench_012345678"}}));
    cloud.respond("GET", "/api/device/me", ScriptedResponse::json(profile));
    await(session->pair("123456"));
    for (const char* path : {"/api/device/tables", "/api/device/table-defs", "/api/device/orders"})
      cloud.respond("GET", path, ScriptedResponse::json(Json::array()));
    cloud.respond("GET", "/api/device/events", ScriptedResponse::make(404));
  }
  // The table store was given a reference to the session, so it goes first. Both are reset by hand
  // because members outlive the destructor's body, and dropServices() would otherwise run while
  // they were still alive.
  ~Till() {
    tables.reset();
    session.reset();
    graph.dropServices();
  }
  // A second call replaces the store and leaves the earlier reference dangling.
  TablesState& start() {
    TablesOptions options;
    options.tickMs = 3'600'000;
    options.retryDelaysMs = {3'600'000};
    options.hubTimings.beaconPort = 0;
    TablesServices services{*session, prefs,  log,    clock,       graph.http, callout,  *graph.registry,
                            *graph.receiptPrinter, addOns, &store, &graph.http, &registry, nullptr, &graph.channels};
    tables = std::make_unique<TablesState>(services, TablesState::LanOwner{}, options);
    waitUntil([&] { return tables->loaded(); });
    return *tables;
  }
};

}  // namespace tavrin::test
