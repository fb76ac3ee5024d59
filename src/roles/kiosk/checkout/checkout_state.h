#pragma once
// The kiosk checkout's state (QML: the `state` of `CheckoutScreen`): what the page shows of the kiosk's basket, its
// discounts and its customer, worked out again whenever the kiosk's state changes (`changed`), and placing the
// order (`place`) on one of its three roads:
//  - pay at the counter: placed at once, then `doneAsked` with the done page's arguments;
//  - pay first (the shop takes payment before the kitchen): the basket held on disk as the held sale, then
//    `payAsked` with the pay screen's;
//  - nothing to pay: placed as paid by a reward ("free_reward", 0); while the shop takes payment first its slip is
//    printed here and the basket emptied, as placement leaves both to the payment; then `doneAsked`.
// One placement per tap: busy is set before anything is awaited, and a tap while busy does nothing. A failure
// clears busy and is told through `failed` without its leading "Exception: "; the basket, the name and the
// discounts stay. On success busy stays set: the page is replaced. Every wait goes through the state's scope, so
// an answer after the page has gone changes only the kiosk's state.

#include "core/platform/task_scope.h"
#include "roles/kiosk/checkout/checkout_link.h"
#include "roles/kiosk/state/kiosk_orders.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QVariantList>
#include <QVariantMap>

#include <optional>

namespace tavrin {

class CheckoutState : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool busy READ busy NOTIFY changed)
  Q_PROPERTY(QVariantList lines READ lines NOTIFY changed)
  Q_PROPERTY(QString heading READ heading NOTIFY changed)
  Q_PROPERTY(int cartCount READ cartCount NOTIFY changed)
  Q_PROPERTY(QString currency READ currency NOTIFY changed)
  Q_PROPERTY(double payable READ payable NOTIFY changed)
  Q_PROPERTY(QVariantList suggestions READ suggestions NOTIFY changed)
  Q_PROPERTY(QVariantMap loyalty READ loyalty NOTIFY changed)
  Q_PROPERTY(QVariantMap voucher READ voucher NOTIFY changed)
  Q_PROPERTY(double voucherOff READ voucherOff NOTIFY changed)
  Q_PROPERTY(QString firstName READ firstName NOTIFY changed)
  Q_PROPERTY(bool partnerBusy READ partnerBusy NOTIFY changed)
  Q_PROPERTY(bool canPlace READ canPlace NOTIFY changed)
  Q_PROPERTY(bool eatIn READ eatIn NOTIFY changed)

 public:
  CheckoutState(const KioskCheckoutServices& services, QObject* parent = nullptr);
  ~CheckoutState() override;

  bool busy() const { return busy_; }
  // Each line: {key, foodItemId, name, image, unitPrice, quantity, total, options (texts), chosen ([{optionName,
  // value, price, none}]), rewardNote ("" unless it is the loyalty reward's line)}.
  QVariantList lines() const;
  QString heading() const;
  int cartCount() const;
  QString currency() const;
  double payable() const;
  // Each: {id, name, image, price, wasPrice (0 when none is shown), opensSheet}.
  QVariantList suggestions() const;
  QVariantMap loyalty() const;
  QVariantMap voucher() const;
  double voucherOff() const;
  QString firstName() const;
  bool partnerBusy() const;
  bool canPlace() const;
  bool eatIn() const;

  Q_INVOKABLE void setQuantity(const QString& key, int quantity);
  Q_INVOKABLE void applyLoyaltyReward();
  Q_INVOKABLE void forgetLoyalty();
  Q_INVOKABLE void releasePartnerPass();
  Q_INVOKABLE void releaseVoucher();
  // A suggestion without questions or avoided allergens is added once with no options (true); otherwise nothing is
  // added and the page opens the item sheet (false).
  Q_INVOKABLE bool addSuggestion(const QString& itemId);

  // Started, not awaited; see the head of the file.
  Q_INVOKABLE void place(const QString& name);
  // The same, for tests and C++ callers that wait for it.
  QCoro::Task<> placeOrder(QString name);

 Q_SIGNALS:
  void changed();
  void payAsked(const QVariantMap& args);
  void doneAsked(const QVariantMap& args);
  void failed(const QString& message);

 private:
  void setBusy(bool busy);
  bool payFirst() const;

  KioskCheckoutServices s_;
  bool busy_ = false;
  std::optional<kiosk::PlacedOrder> lastPlaced_;
  // Its tasks wait through it; the last member.
  TaskScope scope_;
};

}  // namespace tavrin
