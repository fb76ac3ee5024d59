#pragma once
// The till: the role app of a device paired as a counter till ("pos") or a phone or tablet used as a till
// ("mobile-till"). It creates the till's shared state objects when it starts, in this order: the printers, the
// live order feed, the table store (which borrows the feed's hub link), the menu, the card-reader slot, the cash
// drawer and the bookings book, then what it rings and takes money with (the checkout host, the register host and
// the till layout link), the floor's host and what its diagnostics screens work with (`TillDiagnostics`); fills the hooks that join them (a new menu to the hub this till runs, a hub's menu
// and the hub's going to the menu, the bookings' changes); and ends them when the role gate replaces it: the feed,
// the register and the checkout, the table store, the bookings book, then the menu. The card refunds kept for
// the hub are made with the feed and settled (those a restart interrupted) as the till starts. Its screens
// (`TerminalRoleApp.qml`) reach every object by name from the page's root ("tillApp", "tableStore", "menuRepo",
// "registerHost", "tillLayout", "checkoutHost", "floorHost").

#include "feed/feed_role.h"
#include "roles/terminal/bookings/camera_scan.h"
#include "roles/terminal/bookings/reservations_state.h"
#include "roles/terminal/diagnostics/till_diagnostics.h"
#include "tables/tables_state.h"
#include "roles/terminal/till_sales.h"
#include "shell/role_app.h"

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QUrl>

#include <functional>
#include <map>
#include <memory>

namespace tavrin {

class ManagerSession;
class MenuRepoForScreens;
class TillBillOpener;
class TillBookingTables;
class TillCardSlot;
namespace bookings {
class CodeScanners;
class LoyaltyLink;
class ReservationsState;
}  // namespace bookings
namespace cash {
class CashDrawer;
}
namespace floorplan {
class FloorHost;
}
namespace refunds {
class CardRefundMachine;
class RefundBook;
}

// What the till gets of the application besides what the feed and the menu get; all of it outlives the till.
struct TillRoleServices {
  FeedRoleServices feed;
  // A table store for this till, lent the feed's hub link through `lanOwner`.
  std::function<std::unique_ptr<TablesState>(TablesState::LanOwner lanOwner)> makeTables{};
  ManagerSession* manager = nullptr;  // the till layout's saves
  int build = 0;                      // the application's build number, 0 when unknown
  // The card-reader slot; none: the slot over `sales`' payments that recovers interrupted ones (one that recovers
  // nothing when `sales` is not ready).
  std::function<std::unique_ptr<TillCardSlot>()> makeCardSlot{};
  // What the register and the checkout use; not ready: the till rings nothing.
  TillSaleServices sales{};
  // The printer search, sharing, the spooler and the sensors heard here, for the diagnostics screens.
  DiagnosticsParts diagnostics{};
  // The floor's questions; none: the screens' own dialogs (tests answer them from a script).
  checkout::CheckoutAsker* floorAsker = nullptr;
  // The bookings book's intervals and time-outs.
  bookings::BookTimings bookingTimings{};
  // The camera barcode scanner of the loyalty camera page; none: the device has none.
  bookings::CodeScanners::Maker makeCodeScanner{};
};

// The count of pages above the first on the till's root navigator, and of the dialogs and sheets over them. A
// change is applied right after the step that made it, never below 0.
class RouteDepth : public QObject {
  Q_OBJECT
  Q_PROPERTY(int depth READ depth NOTIFY depthChanged)

 public:
  using QObject::QObject;
  int depth() const { return depth_; }
  // Adds `change` (+1 for a page or dialog opened, -1 for one closed), deferred.
  Q_INVOKABLE void add(int change);

 Q_SIGNALS:
  void depthChanged();

 private:
  int depth_ = 0;
};

class TerminalRoleApp : public RoleApp {
  Q_OBJECT
  Q_PROPERTY(QObject* feed READ feedObject NOTIFY runningChanged)
  Q_PROPERTY(QObject* tables READ tablesObject NOTIFY runningChanged)
  Q_PROPERTY(QObject* menu READ menuObject NOTIFY runningChanged)
  Q_PROPERTY(QObject* menuLink READ menuLinkObject NOTIFY runningChanged)
  Q_PROPERTY(QObject* printers READ printersObject NOTIFY runningChanged)
  Q_PROPERTY(QObject* payments READ paymentsObject NOTIFY runningChanged)
  Q_PROPERTY(QObject* cash READ cashObject NOTIFY runningChanged)
  Q_PROPERTY(QObject* reservations READ reservationsObject NOTIFY runningChanged)
  Q_PROPERTY(QObject* routeDepth READ routeDepthObject CONSTANT)
  Q_PROPERTY(QObject* manager READ managerObject CONSTANT)
  Q_PROPERTY(int build READ build CONSTANT)
  Q_PROPERTY(QUrl salesPage READ salesPage CONSTANT)
  Q_PROPERTY(QObject* registerHost READ registerHostObject NOTIFY runningChanged)
  Q_PROPERTY(QObject* checkoutHost READ checkoutHostObject NOTIFY runningChanged)
  Q_PROPERTY(QObject* tillLayout READ tillLayoutObject NOTIFY runningChanged)
  Q_PROPERTY(QObject* floorHost READ floorHostObject NOTIFY runningChanged)
  Q_PROPERTY(QObject* diagnostics READ diagnosticsObject NOTIFY runningChanged)
  Q_PROPERTY(QObject* checkoutPages READ checkoutPagesObject NOTIFY runningChanged)
  Q_PROPERTY(QObject* loyalty READ loyaltyObject NOTIFY runningChanged)
  Q_PROPERTY(QObject* codeScanners READ codeScannersObject NOTIFY runningChanged)
  Q_PROPERTY(QObject* billOpener READ billOpenerObject NOTIFY runningChanged)

 public:
  static constexpr const char* kPage = "qrc:/Tavrin/Terminal/TerminalRoleApp.qml";
  // The Sales tab's page: the register's sales screen.
  static constexpr const char* kSalesPage = "qrc:/Tavrin/Register/RegisterScreen.qml";
  static constexpr int kRefusalStackLines = 8;

  TerminalRoleApp(TillRoleServices services, DeviceSession& session, QString key, RoleEntry entry,
                  QObject* parent = nullptr);
  ~TerminalRoleApp() override;

  QUrl page() const override { return QUrl(QString::fromLatin1(kPage)); }
  QUrl salesPage() const { return QUrl(QString::fromLatin1(kSalesPage)); }

  TerminalState* feed() const { return feed_.get(); }
  TablesState* tables() const { return tables_.get(); }
  MenuRepo* menu() const { return menu_.get(); }
  StationPrinters& printers() const { return s_.feed.printers; }
  TillCardSlot* payments() const { return payments_.get(); }
  cash::CashDrawer* cash() const { return cash_.get(); }
  bookings::ReservationsState* reservations() const { return reservations_.get(); }
  // The loyalty desk's link, the camera scanners and the table bill opener of the bookings screens.
  bookings::LoyaltyLink* loyalty() const { return loyalty_.get(); }
  bookings::CodeScanners* codeScanners() const { return scanners_.get(); }
  TillBillOpener* billOpener() const { return bills_.get(); }
  TillBookingTables* bookingTables() const { return bookingTables_.get(); }
  // The register and the checkout; none when the till rings nothing.
  TillSales* sales() const { return sales_.get(); }
  // The floor plan's, the table bills' and the close screens' host (also the table picker); none while stopped.
  floorplan::FloorHost* floorHost() const { return floor_.get(); }
  // The card refunds this till made that the hub's book does not show yet, and the card machine they run on.
  refunds::RefundBook* refundBook() const { return refunds_.get(); }
  std::shared_ptr<refunds::CardRefundMachine> refundMachine() const { return refundMachine_; }
  // What the printer screen, the diagnostics log and the Cold tab work with; none while the till is not running.
  TillDiagnostics* diagnostics() const { return diagnostics_.get(); }
  RouteDepth& routeDepth() { return depth_; }
  ManagerSession* manager() const { return s_.manager; }
  const TillRoleServices& services() const { return s_; }
  int build() const { return s_.build; }

  QObject* feedObject() const;
  QObject* tablesObject() const;
  QObject* menuObject() const;
  QObject* menuLinkObject() const;
  QObject* printersObject() const;
  QObject* paymentsObject() const;
  QObject* cashObject() const;
  QObject* reservationsObject() const;
  QObject* routeDepthObject() { return &depth_; }
  QObject* managerObject() const;
  QObject* registerHostObject() const;
  QObject* checkoutHostObject() const;
  QObject* tillLayoutObject() const;
  QObject* floorHostObject() const;
  QObject* diagnosticsObject() const;
  QObject* checkoutPagesObject() const;
  QObject* loyaltyObject() const;
  QObject* codeScannersObject() const;
  QObject* billOpenerObject() const;

  // The till's page, over which the till asks its own questions (an interrupted payment).
  Q_INVOKABLE void setScreen(QQuickItem* screen) { screen_ = screen; }
  // The till's screen, once shown (the dialogs of flows that outlive a sheet open over it).
  QQuickItem* screen() const { return screen_; }

  // Something tried to close the till body (the back key at the root of the tab shell): refused, and logged with
  // the first lines of `stack` (the script's call stack).
  Q_INVOKABLE void refusePop(const QString& stack);
  // The state object of the tab `label`, made by its entry of the tab table the first time it is asked for and
  // kept until the till stops; none for a tab without one, or while the till is not running.
  Q_INVOKABLE QObject* tabState(const QString& label);
  // The live room map's state, made the first time it is asked for and kept until the till stops; none while the
  // till is not running.
  Q_INVOKABLE QObject* roomMap();
  // The bookings popup opened a booking of `day` ("YYYY-MM-DD"): the book turns to it (the page then shows the
  // Reservations tab).
  Q_INVOKABLE void openBookingDay(const QString& day);

  // The log line's detail of a refused close: the stack's lines less the first, at most eight, joined by " | ".
  static QString stackDetail(const QString& stack);

 protected:
  void onStart() override;
  void onStop() override;

 private:
  TillRoleServices s_;
  std::unique_ptr<AppBell> bell_;
  RouteDepth depth_;
  // Made in the order they are listed.
  std::unique_ptr<TerminalState> feed_;
  std::unique_ptr<TablesState> tables_;
  std::unique_ptr<MenuRepo> menu_;
  std::unique_ptr<MenuRepoForScreens> menuLink_;
  std::unique_ptr<TillCardSlot> payments_;
  std::unique_ptr<cash::CashDrawer> cash_;
  std::unique_ptr<bookings::ReservationsState> reservations_;
  std::unique_ptr<TillBookingTables> bookingTables_;
  std::unique_ptr<TillBillOpener> bills_;
  std::unique_ptr<bookings::LoyaltyLink> loyalty_;
  std::unique_ptr<bookings::CodeScanners> scanners_;
  std::unique_ptr<TillSales> sales_;
  std::unique_ptr<floorplan::FloorHost> floor_;
  std::unique_ptr<refunds::RefundBook> refunds_;
  std::shared_ptr<refunds::CardRefundMachine> refundMachine_;
  std::unique_ptr<TillDiagnostics> diagnostics_;
  // The tabs' state objects, made on first use, ended first.
  std::map<QString, std::unique_ptr<QObject>> tabStates_;
  std::unique_ptr<QObject> roomMap_;
  QPointer<QQuickItem> screen_;
};

// Registers the till ("TerminalRoleApp") with the role gate's factory; `services` gives what each new till gets.
void registerTillRoleApp(RoleAppFactory& factory, std::function<TillRoleServices(DeviceSession&)> services);

}  // namespace tavrin
