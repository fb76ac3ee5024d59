#pragma once
// Settles the payments the till was in the middle of taking when it closed or crashed: the entries left in the
// file of pending takings. For each one it decides whether the money was taken, books it into the day's takings
// when it was, and removes the entry. It never rings an order again.
//
// Where a payment is booked: on a till linked to the shop hub, a reader card payment goes into the card-reader
// ledger and every payment to the hub's day book as a "taken" message; in stand-alone mode every payment goes to
// the device API's takings, which the local shop backend answers.
//
// How it is decided: a taking whose sale is already in this till's day book was booked with its sale; a reader
// payment that the ledger knows was booked before the till closed; a sale on the network card machine is asked of
// the device API (approved: booked; ended otherwise: dropped; still running or no answer: asked again at the next
// run); anything else is put to staff.

#include "core/domain/json.h"
#include "core/platform/task_scope.h"
#include "net/http_client.h"
#include "payments/pending_takings.h"
#include "payments/terminal_sale.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace tavrin {

class Clock;
class DevLog;
class HubTakings;
class PaymentGateway;
class ZettleLedger;
struct PaymentResult;

struct RecoveryTimings {
  int firstMs = 12000;             // the first run after `start`
  int againMs = 60000;             // after a run that left something open
  std::int64_t youngMs = 120000;   // a taking younger than this may still be in progress
  std::int64_t oldMs = 72000000;   // 20 hours: older takings are dropped without booking
  int recoverTimeoutMs = 60000;
  int takingsTimeoutMs = 15000;
};

struct RecoveryServices {
  PendingTakings& pending;
  ZettleLedger& ledger;
  HubTakings& hub;
  DevLog& log;
  const Clock& clock;
  HttpClient& http;
  QPointer<PaymentGateway> gateway{};  // may be absent
  // The device session's values, read at every run.
  std::function<bool()> isSolin{};
  std::function<QString()> currency{};
  std::function<QString()> writeBase{};
  std::function<HttpHeaders()> headers{};
  // Staff's answer to the question: true only for "Yes, record it".
  std::function<QCoro::Task<bool>(QString title, QString text, QString no, QString yes)> ask{};
  // Whether this till's day book holds a sale under the reference.
  std::function<bool(const QString& saleRef)> saleRecorded{};
  // How a sale on the network card machine ended; none when no usable answer came.
  std::function<QCoro::Task<std::optional<TerminalPoll>>(QString at)> pollSale{};
};

class PendingRecovery : public QObject {
  Q_OBJECT

 public:
  using Timings = RecoveryTimings;

  explicit PendingRecovery(RecoveryServices services, Timings timings = {}, QObject* parent = nullptr);
  ~PendingRecovery() override;

  // Cancels a scheduled run and schedules one after `firstMs`.
  void start();
  // Cancels the scheduled run; a run in progress finishes and schedules nothing more.
  void stop();
  // One run; returns at once when one is running.
  QCoro::Task<> run();

  bool busy() const { return busy_; }
  bool scheduled() const { return timer_.isActive(); }
  int runs() const { return runs_; }

  // The label a booked taking carries: its label (or "Sale"), " · till closed", then " · " and its line list; at
  // most 60 characters.
  static QString bookedLabel(const PendingTaking& taking);
  // "<amount> by <method> at <hh:mm>[ — label][ (what)] · ref <id>".
  static QString describe(const PendingTaking& taking, const QString& currency);
  // The question put to staff.
  static QString questionText(const PendingTaking& taking, const QString& currency);
  // The sale a taking belongs to, read from its id ("<sale>-cash<n>", "<sale>-card-<ms>"); none for others.
  static std::optional<QString> saleOf(const QString& takingId);
  // The hub's payment id of a sale on the network card machine that the till did not hear end, named by the sale's
  // handle on the device API: the recovery books it under this id, and so does a checkout that rings the same
  // basket again and is answered with that earlier payment, so the hub holds the money once whichever comes first.
  static QString terminalPaymentId(const QString& saleHandle) { return QStringLiteral("terminal-") + saleHandle; }

 Q_SIGNALS:
  void ranOnce();

 private:
  // Asks the stand-alone shop to settle the card sales its machine finished unheard; true when the run must come
  // again: a sale is still open, or the shop could not be asked (told in the log).
  QCoro::Task<bool> settleDojo();
  void schedule(int ms);

  RecoveryServices s_;
  Timings t_;
  QTimer timer_;
  bool busy_ = false;
  bool stopped_ = false;  // set by `stop`: a run in progress then schedules nothing
  int runs_ = 0;
  TaskScope scope_;
};

}  // namespace tavrin
