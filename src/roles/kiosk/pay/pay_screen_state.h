#pragma once
// The kiosk pay screen's state (`PayScreenState`; its screen is PayScreen.qml): the card sale for the amount due at
// the shop's terminal, watched once a second with one status request at a time, and its three finishes (approved,
// sent to the counter as unconfirmed, paid elsewhere), of which the first to come wins: the done mark is set before
// anything is awaited, so a late status answer, a second "order.paid" or a timer that fires afterwards does
// nothing. At most two sales are started; each start arms the 240 s limit, which a cancelled sale replaces by a 3 s
// return to the order screen. The screen itself makes no requests: everything goes through `KioskState`, and every
// wait goes through this state's scope, so an answer after the screen has gone changes only `KioskState`.
//
// An "order.paid" event ends the sale when it names this screen's order id, or, since the checkout opens the screen
// without one, when its client order id is the held sale's: the order the customer is paying for. An event that
// names neither matches nothing.

#include "core/domain/json.h"
#include "core/platform/task_scope.h"
#include "roles/kiosk/slips/kiosk_slips.h"
#include "roles/kiosk/state/kiosk_card_sale.h"
#include "roles/kiosk/state/kiosk_orders.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

namespace tavrin {

namespace kiosk {
class KioskState;
}

// The slip of a finished sale, as the screen prints it (the kiosk's slips in the application).
using PaySlipPrinter = std::function<QCoro::Task<>(KioskPlacedOrder order, bool always)>;

// A placed order as its slip needs it (the pay screen's and the role app's slips alike).
KioskPlacedOrder kioskSlipOrderOf(const kiosk::PlacedOrder& placed);

class PayScreenState : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(bool starting READ starting NOTIFY changed)
  Q_PROPERTY(bool done READ done NOTIFY changed)
  Q_PROPERTY(int tries READ tries NOTIFY changed)
  Q_PROPERTY(bool saleRunning READ saleRunning NOTIFY changed)
  Q_PROPERTY(bool pollInFlight READ pollInFlight NOTIFY changed)
  // The outcome's text key; empty while the screen shows its progress circle.
  Q_PROPERTY(QString messageKey READ messageKey NOTIFY changed)
  Q_PROPERTY(QString showing READ showing NOTIFY changed)
  // The status line's text key: the message, else the machine's word read through the table.
  Q_PROPERTY(QString statusKey READ statusKey NOTIFY changed)
  Q_PROPERTY(bool canTryAgain READ canTryAgain NOTIFY changed)
  Q_PROPERTY(double due READ due NOTIFY changed)
  Q_PROPERTY(QString currency READ currency NOTIFY changed)
  // "partner", "voucher", "button" (the voucher sheet may be opened) or "" (nothing shown).
  Q_PROPERTY(QString discountKind READ discountKind NOTIFY changed)
  Q_PROPERTY(QString discountName READ discountName NOTIFY changed)
  Q_PROPERTY(double discountOff READ discountOff NOTIFY changed)
  Q_PROPERTY(double voucherOff READ voucherOff NOTIFY changed)
  // The intervals, which tests shorten.
  Q_PROPERTY(int pollMs MEMBER pollMs_)
  Q_PROPERTY(int limitMs MEMBER limitMs_)
  Q_PROPERTY(int cancelledReturnMs MEMBER cancelledReturnMs_)
  Q_PROPERTY(int stampWaitMs MEMBER stampWaitMs_)

 public:
  static constexpr int kMaxTries = 2;

  explicit PayScreenState(QObject* parent = nullptr);
  ~PayScreenState() override;

  // Opens the screen over the kiosk's state (`kiosk::KioskState`) and slips (`KioskSlips`, or none): counts it open,
  // answers "order.paid", starts the first sale and the poll.
  Q_INVOKABLE void open(QObject* state, QObject* slips, const QString& orderId, const QString& number,
                        const QString& name, double amount);
  void open(kiosk::KioskState& state, PaySlipPrinter printSlip, const QString& orderId, const QString& number,
            const QString& name, double amount);
  // Try again: a new sale, while fewer than two were started and an outcome is shown.
  Q_INVOKABLE void tryAgain();
  // Back: the sale running is cancelled at the machine, and the screen asks to leave for the order screen.
  Q_INVOKABLE void back();
  // However the screen goes: counted closed, an unpaid held sale dropped when no sale runs, the timers stopped.
  Q_INVOKABLE void close();

  bool starting() const { return starting_; }
  bool done() const { return done_; }
  int tries() const { return tries_; }
  bool saleRunning() const { return handle_.has_value(); }
  const std::optional<QString>& handle() const { return handle_; }
  bool pollInFlight() const { return inFlight_; }
  const QString& messageKey() const { return message_; }
  const QString& showing() const { return showing_; }
  QString statusKey() const;
  bool canTryAgain() const { return !done_ && !message_.isEmpty() && tries_ < kMaxTries; }
  double due() const;
  QString currency() const;
  QString discountKind() const;
  QString discountName() const;
  double discountOff() const;
  double voucherOff() const;
  bool isOpen() const { return open_; }
  bool polling() const { return poll_.isActive(); }
  bool limitArmed() const { return limit_.isActive(); }

  // One tick of the poll (the timer's).
  void pollTick();
  // The state's "order.paid".
  void orderPaid(const QString& orderId, const QString& clientOrderId);

 Q_SIGNALS:
  void changed();
  // The screen has finished: it is replaced by the done screen with these arguments (number, offline, amount,
  // currency, eatIn, paid, cardUnconfirmed, cardReceipt).
  void finished(const QVariantMap& doneArgs);
  // Back to the order screen with the basket.
  void leave();
  // Back to the kiosk's first screen.
  void toFirstPage();

 private:
  QCoro::Task<> startPayment();
  QCoro::Task<> pollOnce(QString handle);
  QCoro::Task<> finishApproved(kiosk::SaleWatch watch);
  QCoro::Task<> sendUnconfirmed();
  QCoro::Task<> paidElsewhere();
  QCoro::Task<> earnWithin(double amount);
  QCoro::Task<> printSlip(const QString& number, bool paid, bool unconfirmed, bool always);
  void armLimit(int ms, bool cancelled);
  void limitFired(bool cancelled);
  void cancelAtMachine(const QString& handle);
  QVariantMap doneArgs(const QString& number, bool offline, double amount, bool paid, bool unconfirmed,
                       const Json& receipt) const;
  void run(QCoro::Task<> task, const char* what);
  void notify() { Q_EMIT changed(); }

  QPointer<kiosk::KioskState> state_;
  PaySlipPrinter printSlip_;
  QString orderId_;
  QString number_;
  QString name_;
  double amount_ = 0;
  bool open_ = false;
  bool closed_ = false;
  bool starting_ = false;
  bool done_ = false;
  // The customer was sent on (back, or the time limit) while a sale may still have been starting at the machine.
  bool left_ = false;
  int tries_ = 0;
  std::optional<QString> handle_;
  bool inFlight_ = false;
  QString message_;
  QString showing_;
  std::optional<kiosk::PlacedOrder> placed_;  // the order this screen placed, for its slip
  bool limitCancelled_ = false;
  int pollMs_ = 1000;
  int limitMs_ = 240000;
  int cancelledReturnMs_ = 3000;
  int stampWaitMs_ = 7000;
  QTimer poll_;
  QTimer limit_;
  QMetaObject::Connection placedLink_;
  TaskScope scope_;
};

}  // namespace tavrin
