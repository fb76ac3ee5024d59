#pragma once
// The till's test bench: a device session paired as a till against a fake cloud on 127.0.0.1, the application's
// services from the test builder, a device database, what the register and the checkout use (the shared elements,
// the pending takings, the card-reader ledger, the hub's takings over the bench's hub registry, the sale book), and
// a factory of till role apps over all of it.

#include "core/platform/secure_store.h"
#include "core/storage/callout.h"
#include "core/storage/local_store.h"
#include "lan/lan_session.h"
#include "payments/hub_takings.h"
#include "payments/pending_takings.h"
#include "payments/zettle_ledger.h"
#include "checkout/sale_book.h"
#include "roles/manager/manager_session.h"
#include "tables/domain/day_orders.h"
#include "roles/terminal/terminal_role_app.h"
#include "services/menu_cache_store.h"
#include "session/device_session.h"
#include "support/await.h"
#include "support/fake_http_server.h"
#include "support/graph/service_graph.h"
#include "support/quiet_tables.h"
#include "support/test_env.h"
#include "ui/shared_elements.h"

#include <functional>
#include <memory>

namespace tavrin::test {

inline const QString kTillToken = QStringLiteral("dev_tok_0123456789abcdef");

class TillTest : public DataTest {
 protected:
  TillTest();
  ~TillTest() override;

  // A device profile of a till; `branch` fields are merged into the branch.
  static Json tillProfile(const QString& role = QStringLiteral("pos"), const Json& branch = Json::object());
  // Pairs the session with `profile`.
  void pair(const Json& profile = tillProfile());
  // Makes the services and the session, pairs it through `pairing` and makes what the register and the checkout use.
  void pairBy(const std::function<void()>& pairing);
  // A new till role app over the paired session, started.
  std::unique_ptr<TerminalRoleApp> newTill();
  // The cloud's bootstrap for the till's next menu check: two categories, items and a manager among the staff.
  void serveMenu(const Json& categories);

  FakeHttpServer cloud;
  MemorySecureStore secrets;
  ServiceGraph graph{GraphRoots{clock, secrets, [this]() -> Preferences& { return prefs(); },
                                [this]() -> DevLog& { return log(); }}};
  std::unique_ptr<DeviceSession> session;
  std::unique_ptr<ManagerSession> manager;
  std::unique_ptr<MenuCacheStore> menuCache;
  std::unique_ptr<LocalStore> store;
  std::unique_ptr<Callout> callout;
  day_orders::AddOnLinks addOns;
  lan::LanRegistry registry;
  FeedOptions feedOptions;
  TablesOptions tablesOptions = quietTablesOptions();
  // What the register and the checkout use, made by `pair`; `sales` is handed to every new till (tests adjust it).
  std::unique_ptr<SharedElements> elements;
  std::unique_ptr<PendingTakings> pending;
  std::unique_ptr<ZettleLedger> ledger;
  std::unique_ptr<HubTakings> hubTakings;
  std::unique_ptr<checkout::SaleBook> book;
  TillSaleServices sales;
};

}  // namespace tavrin::test
