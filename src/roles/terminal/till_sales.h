#pragma once
// Where the till rings and takes money: the register and the checkout as the till's role app makes them.
//  - `TillSales`: the checkout host (every checkout the till opens, shown over the tab shell while one is open),
//    the register host the Sales tab's screen asks for its register ("registerHost" in the screen tree), the
//    checkout opener the register charges through, the till layout link the register opens ("tillLayout"), the
//    pages the checkout opens over itself (the diagnostics log), the table store as the register's store of the
//    counter's sales, and the table store's payments as the checkout's
//    openers use them;
//  - `RecoveringCardSlot`: the till's card-reader slot with the recovery of the payments a crash interrupted (the
//    pending takings settled against the day book, the card-reader ledger, the hub's takings and the card machine).

#include "core/platform/task_scope.h"
#include "payments/pending_recovery.h"
#include "payments/terminal_sale.h"
#include "checkout/checkout_services.h"
#include "register/register_links.h"
#include "tables/domain/table_tab.h"
#include "roles/terminal/till_parts.h"

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

namespace tavrin {

class AllowanceLedger;
class CardMachines;
class CustomerDisplay;
class DeviceSession;
class HubTakings;
class LocalStore;
class MenuRepo;
class PartnerPasses;
class PaymentGateway;
class PendingTakings;
class ReceiptPrinter;
class RegisterHost;
class SharedElements;
class StationPrinters;
class TablesState;
class TillRegisterTables;
class ZettleLedger;
struct FeedRoleServices;
namespace checkout {
class CheckoutHost;
class SaleBook;
}  // namespace checkout

// Staff's answer to a question with two answers: true for `yes`. Fails when nobody could be asked or the question
// was dismissed (asked again later).
using AskStaff = std::function<QCoro::Task<bool>(QString title, QString text, QString no, QString yes)>;

// What the till rings and takes money with; all of it belongs to the application and outlives the till. Without
// the required ones (`ready`) the till rings nothing and its Sales tab says so.
struct TillSaleServices {
  SharedElements* elements = nullptr;  // the till customisation and the menu's arranging
  ReceiptPrinter* ownRoll = nullptr;   // this device's own receipt roll
  CustomerDisplay* display = nullptr;  // none: no customer display
  checkout::SaleBook* book = nullptr;
  PendingTakings* pending = nullptr;
  ZettleLedger* ledger = nullptr;
  HubTakings* hub = nullptr;
  LocalStore* store = nullptr;  // the day book, asked whether a sale is recorded; none: nothing is
  PartnerPasses* partners = nullptr;
  AllowanceLedger* allowances = nullptr;
  checkout::CheckoutAsker* asker = nullptr;  // none: the checkout screen's own dialogs
  AskStaff askStaff;                         // none: a dialog over the till's screen
  checkout::CheckoutTimings checkoutTimings{};
  TerminalSaleTimings terminalTimings{};
  RecoveryTimings recoveryTimings{};

  bool ready() const;
};

// The table store's payments as the checkout's openers use them.
class TillCheckoutTables : public checkout::CheckoutTables {
 public:
  explicit TillCheckoutTables(TablesState& tables) : tables_(&tables) {}
  QList<Order> payTogether(const Order& order) override;
  QCoro::Task<> settleTakeaway(Order order, QString method, double serviceCharge, double discount,
                               std::optional<QString> discountReason) override;
  QCoro::Task<> setTableDiscount(checkout::TableRef tab, std::optional<Json> discount) override;
  QCoro::Task<checkout::SplitOutAnswer> splitOut(checkout::TableRef tab, Json plates,
                                                 std::optional<QString> discountReason, bool serviceOff,
                                                 std::optional<Json> tableDiscount, double discount) override;
  QCoro::Task<> payPartial(checkout::TableRef tab, QString method, std::optional<QString> person, double amount,
                           double serviceShare, bool inRoomBook, double serviceWaived, double tip) override;

 private:
  // The store's tab of that id, else one made of the reference.
  TableTab tabOf(const checkout::TableRef& ref);
  TablesState& store();

  QPointer<TablesState> tables_;
};

// The till layout screen, opened on the till's navigator: the till's page shows it on `openRequested` and calls
// `closed` when it has gone.
class TillLayoutOpener : public TillLayoutLink {
  Q_OBJECT

 public:
  using TillLayoutLink::TillLayoutLink;
  ~TillLayoutOpener() override;
  QCoro::Task<> open(QPointer<QQuickItem> caller) override;
  bool showing() const { return showing_; }
  Q_INVOKABLE void closed();

 Q_SIGNALS:
  void openRequested();
  void finished();

 private:
  bool showing_ = false;
};

// The pages the till's checkout opens over itself. The diagnostics log screen: the till's page opens it on
// `logScreenWanted` (over the checkout, which stays where it was). The loyalty desk's camera page
// (`LoyaltyCameraScan`): a full-screen page over the till's page with the till's camera scanners; it answers the
// first card or pass it reads, or nothing when it is left (or there is no page to open it over). One scan at a time.
class TillCheckoutPages : public QObject, public checkout::CheckoutPages {
  Q_OBJECT

 public:
  static constexpr const char* kCameraPage = "qrc:/Tavrin/Bookings/LoyaltyCameraScan.qml";

  using QObject::QObject;
  QCoro::Task<std::optional<QString>> scanWithCamera() override;
  void openLogScreen() override;
  // Where the camera page opens (the till's page, read at each scan) and the scanners it is given.
  void setCamera(std::function<QPointer<QQuickItem>()> screen, QObject* scanners);

 Q_SIGNALS:
  void logScreenWanted();

 private:
  std::function<QPointer<QQuickItem>()> screen_;
  QPointer<QObject> scanners_;
  bool scanning_ = false;
  TaskScope scope_;
};

// The card-reader slot over the payment gateway, with the recovery of interrupted payments.
class RecoveringCardSlot : public TillCardSlot {
  Q_OBJECT

 public:
  // `services` without its gateway: the slot's own is given to it.
  RecoveringCardSlot(RecoveryServices services, RecoveryTimings timings, QObject* parent = nullptr);
  ~RecoveringCardSlot() override;
  void startRecovery() override;
  void stopRecovery() override;
  PaymentGateway* gateway() const { return gateway_.get(); }
  PendingRecovery& recovery() { return *recovery_; }

 private:
  std::unique_ptr<PaymentGateway> gateway_;
  std::unique_ptr<PendingRecovery> recovery_;
};

class TillSales {
 public:
  // Everything named is the till's and outlives this. The sale book puts each cash sale into `drawer` (none: no
  // drawer) until this goes.
  TillSales(const FeedRoleServices& feed, const TillSaleServices& services, DeviceSession& session,
            TablesState& tables, MenuRepo& menu, PaymentGateway* gateway, checkout::CashDrawerLink* drawer = nullptr);
  ~TillSales();

  checkout::CheckoutHost& checkout() { return *checkout_; }
  RegisterHost& registers() { return *register_; }
  TillLayoutOpener& layout() { return *layout_; }
  checkout::CheckoutTables& tables() { return *tables_; }
  TillCheckoutPages& pages() { return *pages_; }

 private:
  std::unique_ptr<checkout::CheckoutDevice> device_;
  std::unique_ptr<CardMachines> machines_;
  std::unique_ptr<TillCheckoutTables> tables_;
  std::unique_ptr<TillCheckoutPages> pages_;
  std::unique_ptr<checkout::CheckoutHost> checkout_;
  std::unique_ptr<CheckoutHostOpener> opener_;
  std::unique_ptr<TillRegisterTables> registerTables_;
  std::unique_ptr<RegisterHost> register_;
  std::unique_ptr<TillLayoutOpener> layout_;
  checkout::SaleBook* book_ = nullptr;  // the application's, handed the till's drawer
};

// The recovery's services over the till's session and payments: the staff question `ask`, the day book of
// `store`, and the card machine's sales asked of the device API.
RecoveryServices recoveryServicesOf(const FeedRoleServices& feed, const TillSaleServices& services,
                                    DeviceSession& session, AskStaff ask);

}  // namespace tavrin
