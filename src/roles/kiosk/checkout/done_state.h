#pragma once
// The kiosk done page's state (QML: the `state` of `DoneScreen`). It takes the kiosk's kept slip when it starts
// (so no later page offers it again) and starts the 30-second return; `print` prints the kept slip, or the card
// receipt when there is none, and `printCard` the card receipt beside a kept slip, each once and one print at a
// time; the return is held while a print runs and is 12 seconds from the end of a print. `done` (a tap, or the
// return) tells `leave` once: a late timer or a second tap does nothing. Printing failures leave the page usable
// and are logged.

#include "core/domain/json.h"
#include "core/platform/task_scope.h"
#include "printing/receipt.h"
#include "roles/kiosk/checkout/checkout_link.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QVariantMap>

#include <memory>
#include <optional>

namespace tavrin {

class KioskDeadline;

// The done page's arguments.
struct DoneArgs {
  QString number;
  bool offline = false;
  double amount = 0;
  QString currency = QStringLiteral("GBP");
  bool eatIn = false;
  bool paid = false;
  bool cardUnconfirmed = false;
  Json cardReceipt = Json::array();

  static DoneArgs of(const QVariantMap& args);
};

class DoneState : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool busy READ busy NOTIFY changed)
  Q_PROPERTY(bool printed READ printed NOTIFY changed)
  Q_PROPERTY(bool cardPrinted READ cardPrinted NOTIFY changed)
  Q_PROPERTY(bool hasSlip READ hasSlip NOTIFY changed)
  Q_PROPERTY(bool canPrint READ canPrint NOTIFY changed)
  Q_PROPERTY(bool showCardButton READ showCardButton NOTIFY changed)
  Q_PROPERTY(bool left READ left NOTIFY changed)
  // "paid_thank_you", "card_unconfirmed_counter" or "please_pay_counter".
  Q_PROPERTY(QString wordingKey READ wordingKey CONSTANT)

 public:
  DoneState(const KioskCheckoutServices& services, DoneArgs args, QObject* parent = nullptr);
  ~DoneState() override;

  const DoneArgs& args() const { return args_; }
  bool busy() const { return busy_; }
  bool printed() const { return printed_; }
  bool cardPrinted() const { return cardPrinted_; }
  bool hasSlip() const { return slip_.has_value(); }
  bool hasCardReceipt() const { return args_.cardReceipt.is_array() && !args_.cardReceipt.empty(); }
  bool canPrint() const { return hasSlip() || hasCardReceipt(); }
  bool showCardButton() const { return hasSlip() && hasCardReceipt() && !cardPrinted_; }
  bool left() const { return left_; }
  QString wordingKey() const;
  // The return's deadline (tests move the clock and look).
  KioskDeadline& returnDeadline() { return *return_; }

  // The kept slip, or the card receipt when there is none.
  Q_INVOKABLE void printSlip();
  Q_INVOKABLE void printCard();
  Q_INVOKABLE void done();
  QCoro::Task<> printNow();
  QCoro::Task<> printCardNow();

 Q_SIGNALS:
  void changed();
  // Back to the kiosk's first page.
  void leave();

 private:
  QCoro::Task<> printReceipt(Receipt receipt);
  void startPrint();
  void endPrint();

  KioskCheckoutServices s_;
  DoneArgs args_;
  std::optional<Receipt> slip_;
  std::unique_ptr<KioskDeadline> return_;
  bool busy_ = false;
  bool printed_ = false;
  bool cardPrinted_ = false;
  bool left_ = false;
  TaskScope scope_;
};

}  // namespace tavrin
