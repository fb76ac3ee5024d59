#pragma once
// The questions and dialogs of card refunds, asked through one interface: the screens answer them with their
// dialogs (`QmlRefundAsks`), the tests and the headless till from a script. Each completes when its dialog has
// closed; a dialog whose screen went answers as dismissed.

#include "payments/card_waiting.h"
#include "roles/terminal/refunds/refund_rules.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

#include <optional>

namespace tavrin::refunds {

// The progress of one refund on the card machine, shown by a dialog that cannot be dismissed.
using RefundProgress = payments::CardWaiting;

// The card reader's refund dialog: what it shows, and what staff typed.
struct ReaderRefundQuestion {
  QString title;
  QString taken;          // "£12.50 taken Today 14:05 · Visa •• 4242"
  QString alreadyLine;    // "£2.50 already refunded", or empty
  QString amountLabel;    // "Amount to refund (up to £10.00)"
  QString amount;         // the field's first text ("10.00")
  QStringList reasons;    // the chips
};
struct ReaderRefundAnswer {
  QString amount;  // as typed
  QString reason;  // as typed; the dialog closes only with one that is not blank
};

class RefundAsks {
 public:
  virtual ~RefundAsks() = default;
  // Whether the screen that started the refund is still shown.
  virtual bool shown() const = 0;
  // A question with `no` and `yes`; true for `yes`. `danger`: `yes` in red.
  virtual QCoro::Task<bool> confirm(QString title, QString text, QString no, QString yes, bool danger) = 0;
  // A manager's PIN, asked every time (also while a manager is signed in or on shift).
  virtual QCoro::Task<bool> askManager(QString reason) = 0;
  // A short message at the bottom of the screen; `failure` in red, else green.
  virtual void notice(QString text, bool failure) = 0;
  // Shows the progress dialog until `progress` finishes.
  virtual void showProgress(RefundProgress* progress) = 0;
  // "Check the signature": true "Signature matches", false "Does not match"; none when the screen went.
  virtual QCoro::Task<std::optional<bool>> signature() = 0;
  // The failure dialog: "again", "manual" (offered only when unconfirmed) or "close"; empty when the screen went.
  virtual QCoro::Task<QString> failure(RefundFailure failure) = 0;
  // The card reader's refund dialog; none for "Cancel".
  virtual QCoro::Task<std::optional<ReaderRefundAnswer>> readerRefund(ReaderRefundQuestion question) = 0;
};

}  // namespace tavrin::refunds
