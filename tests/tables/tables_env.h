#pragma once
// The table store's test bench: a paired device session against a fake cloud on 127.0.0.1, the device database
// in a temporary folder, callout numbers, the printed-order registry, the own roll and the bell answered on the
// "tavrin/printer" channel (each call recorded), station printers (none unless a test adds one) and a store over
// all of it. Time rules run on the fake clock; the intervals that pace real waiting are shortened, and the tick
// is left to the test.

#include "core/domain/brand.h"
#include "core/domain/json.h"
#include "core/platform/clock.h"
#include "core/platform/dev_log.h"
#include "core/platform/native_channel.h"
#include "core/platform/preferences.h"
#include "core/platform/secure_store.h"
#include "core/storage/callout.h"
#include "core/storage/local_store.h"
#include "core/storage/printed_registry.h"
#include "lan/lan_hub.h"
#include "lan/lan_session.h"
#include "lan/master_client.h"
#include "net/zone_client.h"
#include "printing/printer_settings.h"
#include "printing/raw_printer.h"
#include "printing/receipt_printer.h"
#include "printing/star_printing.h"
#include "printing/station_printers.h"
#include "tables/tables_state.h"
#include "session/device_session.h"
#include "session/self_update.h"
#include "lan/scripted_cloud.h"
#include "starxpand/starxpand.h"
#include "support/await.h"
#include "support/fake_http_server.h"
#include "support/fake_tcp_printer.h"
#include "support/graph/service_graph.h"
#include "support/test_env.h"
#include "ui/bell.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <memory>

namespace tavrin::test {

inline const QString kTablesToken = QStringLiteral("dev_tok_tables_0123456789");
inline const QString kTablesKey = QStringLiteral("shop-secret-key");

// Bell rings without the pauses between them.
class NoWaits : public Waits {
 public:
  QCoro::Task<> wait(int) override { co_return; }
};

// A paired till's profile; `masterPort`: the shop hub it dials.
Json tillProfile(const QString& role = QStringLiteral("pos"), std::optional<int> masterPort = std::nullopt);

// A menu item, a line of it, and a chosen option.
MenuItem menuItem(const QString& id, const QString& name, double price, std::optional<double> takeawayPrice = std::nullopt,
                  const QString& station = QStringLiteral("kitchen"));
PosLine line(const MenuItem& item, int qty = 1, bool eatIn = true);

// Compares `value` (pretty JSON) with tests/tables/golden/<name>.json; TAVRIN_UPDATE_GOLDEN=1 writes it.
void expectGolden(const QString& name, const Json& value);

// An order of the day as the cloud or the hub lists it.
Json dayOrder(const QString& id, const QString& status, const QString& takenBy = {}, const QString& table = {},
              double total = 10, const QString& createdAt = QStringLiteral("2026-03-02T11:55:00"));

// The HTTP client, the printing services and the printed-order registry are the service graph's.
class TablesTest : public DataTest, public ServiceGraph {
 protected:
  TablesTest();
  ~TablesTest() override;

  // Pairs the session with `profile` (the cloud's answers to the store's reads are set to empty lists).
  void pair(const Json& profile = tillProfile());
  // The token the cloud hands out when the till pairs.
  QString claimToken = kTablesToken;
  // Makes the store (after `pair`) and waits for its start-up reading.
  TablesState& start(TablesState::LanOwner lanOwner = {});
  // The store goes and a new one starts on the same data, as after a restart of the role app.
  TablesState& restart();
  // Names the hub server (the fake cloud answers "/healthz") so that it takes reads and writes.
  void useHubServer();
  // A shop hub on 127.0.0.1 with its own data folder, as another till runs it (`into`: the registry it is the
  // running hub of; the store's own `lanRegistry` for a hub that runs on this till).
  lan::LanHub& startHub(lan::LanRegistry* into = nullptr);
  // A link to `hub` lent to the store as the till's feed lends it; connected and greeted.
  lan::MasterClient& lentLink();
  // Waits until the store's link to the hub is greeted.
  bool linkUp();
  // Pairs, starts a shop hub and the store over a link to it lent as the till's feed lends it (the room answering
  // within 50 ms); false unless the link came up.
  bool startOnTheHub();
  // Rung orders the cloud received, by client order id.
  QStringList postedCids() const;
  int ownRollJobs() const { return int(rollJobs.size()); }
  int bellRings() const { return bellCalls; }
  // Adds a network kitchen printer for "kitchen" and a station lookup.
  void addKitchenPrinter();
  TablesOptions options();
  // The sending operations, each handed named values (docs/layout.md, "Coroutines", rule 2).
  std::optional<QString> takeaway(QList<PosLine> lines, QStringList allergens = {},
                                  std::optional<Order> addTo = std::nullopt);
  void printKitchen(QList<PosLine> lines, QStringList allergens = {});
  void sendRound(const TableTab& tab, QList<PosLine> lines);
  void ring(QList<Order> batch);
  // One synchronisation run of its own, once the runs the store started itself have ended.
  bool syncNow();

  FakeHttpServer cloud;
  MemorySecureStore secrets;
  NoWaits noWaits;
  SystemAlert alert;
  QList<QByteArray> rollJobs;
  bool rollPrints = true;
  int bellCalls = 0;
  FakeTcpPrinter kitchen;
  std::unique_ptr<LocalStore> store;
  std::unique_ptr<DeviceSession> session;
  std::unique_ptr<Callout> callout;
  std::unique_ptr<Bell> bell;
  day_orders::AddOnLinks addOns;
  lan::LanRegistry lanRegistry;
  TablesOptions tablesOptions;
  // Runs on every new store right after it is made (the role app's menu, station lookup, ...).
  std::function<void(TablesState&)> configure;
  std::unique_ptr<TablesState> tables;

  // The hub of `startHub` and its own pieces.
  ScriptedCloud hubCloud;
  lan::LanRegistry hubRegistry;
  std::unique_ptr<QTemporaryDir> hubDir;
  std::unique_ptr<lan::LanHub> hub;
  lan::LanRegistry linkRegistry;
  std::unique_ptr<lan::MasterClient> link;

 private:
  void makeStore(TablesState::LanOwner lanOwner);
  TablesState::LanOwner lastOwner_;
};

}  // namespace tavrin::test
