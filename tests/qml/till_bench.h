#pragma once
// The till's QML test bench (QML: `TestTill`): a real till role app over the shell bench's paired device session
// and fake cloud, with the graph's printing services, a device database, its own hub registry, and what the
// register and the checkout use (the engine's shared elements, pending takings, the card-reader ledger, the hub's
// takings, the sale book). QML tests show it with `TerminalRoleApp.qml` and drive it from there.
//
//   verify(TestShell.pairAs("pos"))
//   const app = TestTill.start()
//   TestTill.offerMenu({ menuVersion: "v1", menu: {...}, staff: [...] })
//
// `linkHub` gives the till a shop hub on 127.0.0.1 that answers the Hub tab's asks for the day's orders and
// payments with what the test set.

#include "core/storage/callout.h"
#include "core/storage/local_store.h"
#include "lan/lan_session.h"
#include "payments/hub_takings.h"
#include "payments/pending_takings.h"
#include "payments/zettle_ledger.h"
#include "checkout/sale_book.h"
#include "printing/printer_scan.h"
#include "printing/printer_share.h"
#include "roles/terminal/diagnostics/till_diagnostics.h"
#include "support/fake_spooler.h"
#include "support/fake_tcp_printer.h"
#include "tables/domain/day_orders.h"

#include <QObject>
#include <QVariant>

#include <memory>

class QQmlEngine;

namespace tavrin {
class MenuCacheStore;
class SharedElements;
class TerminalRoleApp;
}  // namespace tavrin

namespace tavrin::lan {
class MasterClient;
}

namespace tavrin::test {

class FakeHub;
class ShellBench;

class TillBench : public QObject {
  Q_OBJECT

 public:
  TillBench(ShellBench& shell, SharedElements& elements, QObject* parent = nullptr);
  ~TillBench() override;

  // A new till over the paired session (the one before is stopped first).
  Q_INVOKABLE QObject* start();
  Q_INVOKABLE void stop();
  // The cloud answers the till's next menu check with this bootstrap ({menuVersion, menu: {categories, items},
  // staff}), and the till checks; true once the menu and the staff are in.
  Q_INVOKABLE bool offerMenu(const QVariant& message);
  // The day's orders as the records list them, handed to the till's table store (the shelf and the sheets read
  // them there).
  Q_INVOKABLE bool offerOrders(const QVariant& orders);
  // The live order feed shows these orders (cloud order maps), as a read of the cloud's board delivers them; false
  // when the list does not read.
  Q_INVOKABLE bool showOrders(const QVariant& orders);
  // Signs a member in at the till (or nobody with "").
  Q_INVOKABLE void setStaff(const QString& name);
  // Ends every shift at the till.
  Q_INVOKABLE void clearShift();
  // Lines of the device log with this message.
  Q_INVOKABLE int logCount(const QString& message) const;
  // The number of requests the fake cloud took for a path.
  Q_INVOKABLE int requests(const QString& method, const QString& path) const;
  // The references of the sales in the till's day book, and whether the day book holds one.
  Q_INVOKABLE QStringList sales() const;
  Q_INVOKABLE bool hasSale(const QString& ref) const;
  // Seats a table with one round of `qty` × `name` at `price`, sent (the cloud answers as the test told it); the
  // tab's id, or "" when the store refused.
  Q_INVOKABLE QString seat(const QString& number, const QString& name, double price, int qty = 1);
  // Closes every open tab of the till's store (as paid, nothing owed), so the next test starts with a free floor.
  Q_INVOKABLE void clearTables();
  // A part payment by card on the table's tab; whether the store took it.
  Q_INVOKABLE bool payPart(const QString& number, double amount);
  // A hub on 127.0.0.1 that answers "dayOrdersGet" with `orders` and "takingsGet" with `takings` (lists of maps
  // as the hub sends them), and the till's current link to it; `hubLinked` once the hub has welcomed it.
  Q_INVOKABLE void linkHub(const QVariant& orders, const QVariant& takings);
  Q_INVOKABLE bool hubLinked() const;

  // The diagnostics: the computer's printers the spooler lists; the shop hub as the log screen is to show it
  // (`peers` of {name, address, role, station}); a line in the device log.
  Q_INVOKABLE void setComputerPrinters(const QStringList& names);
  Q_INVOKABLE void setHub(bool running, const QVariantList& peers);
  Q_INVOKABLE void addLog(const QString& channel, const QString& message, const QString& detail, int level);
  // Forgets this device's printers: the list and the paired Star printer.
  Q_INVOKABLE void clearPrinters();
  // The network printer on 127.0.0.1 that the printer search finds.
  Q_INVOKABLE int networkPrinterPort() const { return int(network_.port()); }

 private:
  ShellBench& shell_;
  SharedElements& elements_;
  std::unique_ptr<MenuCacheStore> menuCache_;
  std::unique_ptr<LocalStore> store_;
  std::unique_ptr<Callout> callout_;
  day_orders::AddOnLinks addOns_;
  lan::LanRegistry registry_;
  std::unique_ptr<PendingTakings> pending_;
  std::unique_ptr<ZettleLedger> ledger_;
  std::unique_ptr<HubTakings> hubTakings_;
  std::unique_ptr<checkout::SaleBook> book_;
  // What the diagnostics screens find, share and list: a network printer on 127.0.0.1 that the search (knocking
  // there alone) finds, a share on a free loopback port, the recording spooler.
  FakeTcpPrinter network_;
  std::unique_ptr<PrinterScan> scan_;
  std::unique_ptr<PrinterShare> share_;
  std::shared_ptr<FakeSpooler> spooler_;
  HubView hub_;
  std::unique_ptr<TerminalRoleApp> app_;
  std::unique_ptr<FakeHub> fakeHub_;
  bool responding_ = false;  // the cloud answers through a responder `seat` set
  std::unique_ptr<lan::MasterClient> hubLink_;
  Json hubOrders_ = Json::array();
  Json hubPayments_ = Json::array();
};

// Finds the shell bench attached to the engine and gives its screens `TestTill`.
void attachTillBench(QQmlEngine& engine);

}  // namespace tavrin::test
