#pragma once
// Opening a checkout: one call. The till role makes one host with the services every checkout uses; a screen that
// wants money for a sale calls `open` (C++) or `openFor` (QML) with the inputs and gets the `CheckoutResult`, or
// none when the staff went back before any money was taken. While a checkout is open the host shows it as
// `current`, which the till's frame puts on screen as a full page (CheckoutPage.qml).
//
//   C++:  std::optional<CheckoutResult> r = co_await host.open(inputs);
//   QML:  checkoutHost.openFor({lines: [...], currency: "GBP", title: "Checkout", eatIn: true,
//                               serviceAllowed: true}).then(function(result) { ... })
//
// Also the openers' helpers: the inputs of orders paid together, recording those orders paid from the result, and
// the share and discount callbacks of a table's bill over the table store.

#include "checkout/checkout_services.h"
#include "checkout/checkout_state.h"
#include "checkout/checkout_types.h"
#include "core/platform/task_scope.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QVariantMap>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace tavrin {
class QmlAnswer;
}

namespace tavrin::checkout {

class CheckoutState;

class CheckoutHost : public QObject {
  Q_OBJECT
  Q_PROPERTY(QObject* current READ current NOTIFY currentChanged)

 public:
  // `services` gives what every checkout opened here uses; it is asked at each opening.
  explicit CheckoutHost(std::function<CheckoutServices()> services, QObject* parent = nullptr);
  ~CheckoutHost() override;

  // Opens a checkout, shows it as `current`, waits for its result and takes it off the screen again.
  QCoro::Task<std::optional<CheckoutResult>> open(CheckoutInputs inputs);
  // For screens: the inputs as a map (the names of `CheckoutInputs`; lines as maps of `BillLine`'s fields); the
  // answer is the result as a map, or undefined.
  Q_INVOKABLE tavrin::QmlAnswer* openFor(const QVariantMap& inputs);

  CheckoutState* current() const;
  int openCount() const { return int(open_.size()); }

 Q_SIGNALS:
  void currentChanged();

 private:
  // Takes a checkout that ended off the screen.
  void takeOff(QPointer<CheckoutState> state);

  std::function<CheckoutServices()> services_;
  QList<QPointer<CheckoutState>> open_;
  TaskScope scope_;
};

// The inputs from a screen's map; unknown keys are ignored, amounts that are not finite count as 0.
CheckoutInputs inputsFromMap(const QVariantMap& map);
// The result as a map for screens.
QVariantMap resultToMap(const CheckoutResult& result);

// --- the openers' helpers --------------------------------------------------------------------------------------------

// The inputs of orders paid together: their lines and title, each order's client order id (else its id), the first
// order's number, service allowed, the currency of the order staff chose, eat-in when `eatIn`.
CheckoutInputs inputsForOrders(const QList<Order>& orders, const Order& chosen, bool eatIn);

// Records each order paid with its share of the result's discount and service charge: on the orders board through
// the feed's order payment ("card_online" for card, "card_at_door" for a delivery, else "cash"), on the collections
// shelf through the table store ("card_online" or "cash").
using SettleOrder = std::function<QCoro::Task<>(Order order, QString method, std::optional<QString> discountReason,
                                                double discount, double service)>;
QCoro::Task<> settleOrdersPaid(QList<Order> orders, CheckoutResult result, bool chosenIsDelivery, bool shelf,
                               SettleOrder settle);
// The collections shelf's notice after paying: "#41 + #42 paid".
QString ordersPaidNotice(const QList<Order>& orders);

// A table bill's share callback: each share written to the table's tab as a part payment.
CheckoutInputs::OnShare tableShareWriter(CheckoutTables& tables, TableRef tab);
// A table bill's discount callback: what is left of the table discount stored on the table.
CheckoutInputs::OnKeepDiscount tableDiscountKeeper(CheckoutTables& tables, TableRef tab);

// What a table bill records when a checkout ends with the bill paid (the table closed) or left part paid: the
// tender of the payment that settled it (the shares before it were written to the table as they were taken), the
// service charge and discount of the whole bill, and the tips not yet handed to the table with a share.
struct TableSettlement {
  QString method;
  double service = 0;
  double discount = 0;
  std::optional<QString> discountReason;
  double tip = 0;
};
TableSettlement tableSettlementOf(const CheckoutResult& result);

}  // namespace tavrin::checkout
