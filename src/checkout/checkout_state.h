#pragma once
// The till's pay screen as a state object: a screen that wants money for a sale opens it with the bill lines and
// the terms of the sale (`CheckoutInputs`) and waits for its `CheckoutResult`: a finished sale, a part-paid bill
// left open, or ticked plates moved to a table of their own. Going back before any money was taken answers none.
//
// It is a thin object over the checkout's parts (checkout_core.h): the screens bind to `view` (every figure and
// list the screen shows as typed values, checkout_view.h, made once per change), the notice, the dialogs and the
// actions below.

#include "checkout/checkout_types.h"
#include "checkout/checkout_services.h"
#include "checkout/checkout_view.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QVariantList>
#include <QVariantMap>
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace tavrin::checkout {

struct CheckoutCore;
class QmlCheckoutAsker;

class CheckoutState : public QObject {
  Q_OBJECT
  Q_PROPERTY(tavrin::checkout::CheckoutView view READ view NOTIFY changed)
  Q_PROPERTY(QString notice READ notice NOTIFY noticeChanged)
  Q_PROPERTY(bool noticeError READ noticeError NOTIFY noticeChanged)
  Q_PROPERTY(QObject* dialogs READ dialogs CONSTANT)
  Q_PROPERTY(bool closed READ closed NOTIFY closedChanged)
  Q_PROPERTY(QString pad READ pad NOTIFY changed)
  Q_PROPERTY(QString mode READ mode NOTIFY changed)

 public:
  CheckoutState(CheckoutInputs inputs, CheckoutServices services, QObject* parent = nullptr);
  ~CheckoutState() override;

  // The opening steps that wait for the first frame: focus, then the preset tender's charge. The screen calls it
  // once it has drawn; `open` alone (tests, a headless till) calls it at once.
  Q_INVOKABLE void shown();
  // Waits for the result; none when the staff went back before any money was taken.
  QCoro::Task<std::optional<CheckoutResult>> result();
  const std::optional<CheckoutResult>& resultIfClosed() const;
  bool closed() const;
  CheckoutCore& core() { return *core_; }
  const CheckoutCore& core() const { return *core_; }

  // --- what the screens read -------------------------------------------------------------------------------------
  CheckoutView view() const;
  QString notice() const { return notice_; }
  bool noticeError() const { return noticeError_; }
  QObject* dialogs() const;
  QString pad() const;
  QString mode() const;
  // The result as the screens pass it on (undefined when there is none).
  Q_INVOKABLE QVariant resultForScreens() const;

  // --- the number pad and the keys -------------------------------------------------------------------------------
  Q_INVOKABLE void press(const QString& key);
  // A long press of the back key: clears the pad, or opens the log screen when "8293" is typed.
  Q_INVOKABLE void longBack();
  Q_INVOKABLE void cashKey();
  Q_INVOKABLE void cardKey();
  Q_INVOKABLE void tipKey();
  // The charge bar.
  Q_INVOKABLE void charge();
  // The keep-open bar.
  Q_INVOKABLE void keepOpen();
  // The back gesture or key: true when the screen may close (nothing taken, or finished); otherwise the bill is
  // left open with its result.
  Q_INVOKABLE bool back();

  // --- splits ------------------------------------------------------------------------------------------------------
  Q_INVOKABLE void switchMode(const QString& mode);
  Q_INVOKABLE void setPeople(int people);
  Q_INVOKABLE void askPeople();
  Q_INVOKABLE void pickGuest(int key);
  Q_INVOKABLE void takeGuest(int key);
  Q_INVOKABLE void toggleUnit(int plate);
  Q_INVOKABLE void payCustom(double amount);
  Q_INVOKABLE void takeCustom();
  Q_INVOKABLE void setCustomText(const QString& text);
  Q_INVOKABLE int peopleChips(double width) const;

  // --- service, discounts, extras, scans -------------------------------------------------------------------------
  Q_INVOKABLE void toggleService();
  Q_INVOKABLE void setServiceOn(bool on);
  Q_INVOKABLE void setServiceRate(double rate);
  Q_INVOKABLE void serviceOnItems();
  Q_INVOKABLE void setExtra(int line, const QString& text);
  Q_INVOKABLE void applyDiscount();
  Q_INVOKABLE void clearDiscount();
  Q_INVOKABLE void setTableText(const QString& text);
  // Physical keys: a typed character, and Enter, which hands a scan over.
  Q_INVOKABLE void keyText(const QString& text);
  Q_INVOKABLE void keyEnter();
  Q_INVOKABLE void scan(const QString& text);
  Q_INVOKABLE void printBill();
  // The cash dialog's change line for a typed text.
  Q_INVOKABLE QVariantMap changeLineFor(const QString& typed, double due) const;

  // --- used by the parts ---------------------------------------------------------------------------------------------
  void sayNotice(const QString& text, bool error, bool longer);
  void emitChanged();
  void emitClosed();

 Q_SIGNALS:
  void changed();
  void noticeChanged();
  void said(const QString& text);
  void closedChanged();
  // The screen opens the diagnostics log page.
  void logScreenWanted();

 private:
  void run(QCoro::Task<> task, const QString& what);

  std::unique_ptr<QmlCheckoutAsker> ownAsker_;
  std::unique_ptr<CheckoutCore> core_;
  QString notice_;
  bool noticeError_ = false;
  QTimer noticeTimer_;
  bool shown_ = false;
  bool closedFlag_ = false;
};

}  // namespace tavrin::checkout
