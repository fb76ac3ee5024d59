#pragma once
// The self-order kiosk's one state object, which every kiosk screen reads and rebuilds from when it notifies
// (`changed`). The role app makes it with its services, loads it with the device session and disposes of it when
// the role ends. Everything runs on the user-interface thread; every wait goes through the state's scope, which
// `dispose` closes: nothing works after it.
//
// `KioskState` owns one part per job over a shared core (`KioskContext`, kiosk_context.h), and keeps the names the
// screens use, most of them handing straight on to a part:
//  - `KioskBasket` (kiosk_basket.h): the basket, the customer's settings for the visit, the menu it is priced from;
//  - `KioskOrders` (kiosk_orders.h): placement (hub, then device API, then the offline queue), the flush, the hub
//    link, the local numbers; every placed order is told once through `placed`, for its slip;
//  - `KioskCardSale` (kiosk_card_sale.h): the card sale and the sale held on disk, its recovery at start;
//  - `KioskDiscounts` (kiosk_discounts.h): voucher, partner pass, loyalty card and stamps, the app customer.
// The menu's cache and sync and the slips are parts of their own, joined through `setMenu`, `setMenuHooks` and
// `placed`.

#include "core/domain/menu.h"
#include "roles/kiosk/rules/basket.h"
#include "roles/kiosk/state/kiosk_basket.h"
#include "roles/kiosk/state/kiosk_card_sale.h"
#include "roles/kiosk/state/kiosk_context.h"
#include "roles/kiosk/state/kiosk_discounts.h"
#include "roles/kiosk/state/kiosk_orders.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace tavrin {

class DeviceSession;

namespace kiosk {

// What the bootstrap says of the kiosk and its branch (the menu part reads it).
struct KioskBranchInfo {
  QString deviceName;
  QString branchName;
  QString addressLine;
  QString postcode;
  QString phone;
  QString vatNumber;
  QString subdomain;
  QString menuVersion;
  QString imageVersion;
  QString currency = QStringLiteral("GBP");
  bool vatRegistered = false;
  bool hasScanner = false;
};

// The menu part's and the slip part's steps of loading and disposing, each optional.
struct KioskMenuHooks {
  // Load step 3: the cached bootstrap decoded and applied (through `setMenu`), not saved again.
  std::function<QCoro::Task<>()> applyCached{};
  // Load step 6: picture precaching, started without waiting.
  std::function<void()> startPrecache{};
  // Load step 7: the remote print handler registered with the device agent.
  std::function<void()> registerPrintHandler{};
  // Load step 8 (with a token): a menu check, the sync tick and the cloud event stream started.
  std::function<void()> startOnline{};
  // The hub's messages.
  std::function<void(const Json&)> onHubMessage{};
  // `dispose`: the sync timer, the menu event timer and the event stream stopped.
  std::function<void()> stop{};
};

class KioskState : public QObject {
  Q_OBJECT
  Q_PROPERTY(int cartCount READ cartCount NOTIFY changed)
  Q_PROPERTY(double cartTotal READ cartTotal NOTIFY changed)
  Q_PROPERTY(double totalDiscountOff READ totalDiscountOff NOTIFY changed)
  Q_PROPERTY(double payable READ payable NOTIFY changed)
  Q_PROPERTY(int queuedCount READ queuedCount NOTIFY changed)
  Q_PROPERTY(bool lowered READ lowered WRITE setLowered NOTIFY changed)
  Q_PROPERTY(QString locale READ locale NOTIFY changed)
  Q_PROPERTY(bool isPaired READ isPaired NOTIFY changed)

 public:
  static constexpr const char* kBootstrapKey = "kiosk.bootstrap.v2";
  static constexpr const char* kOldBootstrapKey = "kiosk.bootstrap";

  explicit KioskState(KioskServices services, KioskOptions options = {}, QObject* parent = nullptr);
  ~KioskState() override;

  // --- the parts ---
  KioskBasket& basket() { return basket_; }
  KioskOrders& orders() { return orders_; }
  KioskCardSale& cardSale() { return sale_; }
  KioskDiscounts& discounts() { return discounts_; }
  const KioskContext& context() const { return c_; }
  KioskContext& context() { return c_; }

  // --- life ---
  // The menu part's and the slip part's steps; set before `load`.
  void setMenuHooks(KioskMenuHooks hooks) { hooks_ = std::move(hooks); }
  // Takes the session's token, recovers what the last run left, and starts the background work (the steps in
  // their order; those of the menu and the slips through the hooks).
  QCoro::Task<> load(DeviceSession& session);
  // Stops the hub link and the menu part's timers and stream; nothing runs afterwards.
  void dispose();
  bool disposed() const { return c_.disposed; }
  DeviceSession* session() const { return c_.session; }
  const std::optional<QString>& deviceToken() const { return c_.deviceToken; }
  StationPrinters* printers() const { return c_.s.printers; }
  lan::MasterClient* hub() const { return c_.hub.get(); }

  // --- the menu (the menu part's seam) ---
  void setMenu(QList<MenuItem> items, QList<Category> categories, QSet<QString> disabledIds = {},
               std::optional<KioskBranchInfo> branch = std::nullopt);
  void setDisabled(QSet<QString> disabledIds) { basket_.setDisabled(std::move(disabledIds)); }
  const KioskBranchInfo& branch() const { return branch_; }
  const QList<MenuItem>& items() const { return basket_.items(); }
  const QList<MenuItem>& allItems() const { return basket_.allItems(); }
  const QList<Category>& categories() const { return basket_.categories(); }
  const QSet<QString>& disabledIds() const { return basket_.disabledIds(); }

  // --- the basket ---
  void add(const MenuItem& item, int quantity, const QList<SelectedOption>& chosen) { basket_.add(item, quantity, chosen); }
  void setQuantity(const QString& key, int quantity) { basket_.setQuantity(key, quantity); }
  void clearCart() { basket_.clearCart(); }
  // Ready for the next customer: discounts, card and customer let go, basket emptied, screen raised, allergens
  // and language reset (the dine mode stays).
  void startFresh();
  const QList<CartLine>& lines() const { return basket_.lines(); }
  int cartCount() const { return basket_.cartCount(); }
  double cartTotal() const { return basket_.cartTotal(); }
  double totalDiscountOff() const;
  double payable() const;
  DineMode dineMode() const { return basket_.dineMode(); }
  void setDineMode(DineMode mode) { basket_.setDineMode(mode); }
  QString locale() const { return basket_.locale(); }
  void setLocale(const QString& locale) { basket_.setLocale(locale); }
  void resetLocale() { basket_.resetLocale(); }
  bool lowered() const { return basket_.lowered(); }
  void setLowered(bool lowered) { basket_.setLowered(lowered); }
  const QStringList& avoidAllergens() const { return basket_.avoidAllergens(); }
  void toggleAllergen(const QString& name) { basket_.toggleAllergen(name); }
  bool isPaired() const { return c_.hasToken() && !basket_.items().isEmpty(); }

  // --- placement and the queue ---
  QCoro::Task<PlacementResult> placeOrder(QString name, std::optional<QString> paidRef = std::nullopt,
                                          std::optional<double> paidAmount = std::nullopt) {
    return orders_.placeOrder(std::move(name), std::move(paidRef), paidAmount);
  }
  QCoro::Task<> flushQueue() { return orders_.flushQueue(); }
  int queuedCount() const { return orders_.queuedCount(); }
  void setCardReceipt(Json lines) { orders_.cardReceipt = std::move(lines); }

  // --- the card sale ---
  QCoro::Task<> holdSaleForPayment(QString name, double total) { return sale_.holdSaleForPayment(std::move(name), total); }
  QCoro::Task<> refreshHeldSale(double total) { return sale_.refreshHeldSale(total); }
  QCoro::Task<SaleStart> startCardPaymentForAmount(double amount) { return sale_.startCardPaymentForAmount(amount); }
  QCoro::Task<SaleWatch> watchTerminal(QString at) { return sale_.watchTerminal(std::move(at)); }
  QCoro::Task<> cancelTerminal(QString at) { return sale_.cancelTerminal(std::move(at)); }
  QCoro::Task<> markHeldSalePaid(QString ref, double amount) { return sale_.markHeldSalePaid(std::move(ref), amount); }
  QCoro::Task<PlacementResult> queuePaidSale() { return sale_.queuePaidSale(); }
  QCoro::Task<PlacementResult> placeUnconfirmedSale(QString name, QString ref, double amount) {
    return sale_.placeUnconfirmedSale(std::move(name), std::move(ref), amount);
  }
  QCoro::Task<> releaseUnpaidHold() { return sale_.releaseUnpaidHold(); }
  QCoro::Task<> releaseHeldSale() { return sale_.releaseHeldSale(); }
  // The pay screen's slip printed (or kept for the done screen): the record of it as owed goes.
  QCoro::Task<> slipPrinted() { return orders_.forgetOwedSlip(); }
  // How a slip owed by the last run is printed at start (set before `load`).
  void setOwedSlipPrinter(std::function<QCoro::Task<>(PlacedOrder)> print) { orders_.printOwedSlip = std::move(print); }
  void payScreenOpened() { sale_.payScreenOpened(); }
  void payScreenClosed() { sale_.payScreenClosed(); }
  const std::optional<Json>& heldSale() const { return sale_.heldSale(); }

  // --- "order.paid" from the cloud's stream (the menu part's event, joined by the role app) ---
  // The open pay screen's answer to it (the event's order id and client order id); none: nothing to end.
  std::function<void(const QString& orderId, const QString& clientOrderId)> onOrderPaid{};
  void orderPaid(const QString& orderId, const QString& clientOrderId) {
    if (onOrderPaid) onOrderPaid(orderId, clientOrderId);
  }

 Q_SIGNALS:
  // Something the screens show changed.
  void changed();
  // An order was placed (by the hub, the cloud or into the queue): what its slip needs. The slip part prints from
  // it when `printHere` holds.
  void placed(const tavrin::kiosk::PlacedOrder& order);

 private:
  void onPartChanged();

  KioskContext c_;
  KioskBasket basket_;
  KioskDiscounts discounts_;
  KioskOrders orders_;
  KioskCardSale sale_;
  KioskMenuHooks hooks_;
  KioskBranchInfo branch_;
};

}  // namespace kiosk
}  // namespace tavrin
