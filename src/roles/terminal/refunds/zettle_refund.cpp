/*
 * Runs one reader refund as a single coroutine, from the first question to the record of the
 * outcome. The amount and reason, the confirmation and the manager's approval are asked in turn,
 * and a step that is left or refused ends the refund with none before the provider is called. Only
 * an ok result goes on to the ledger, the day book, the hub's note, the slip and the log. The slip
 * is printed by a detached task, so a slow printer does not hold up the result.
 */
#include "roles/terminal/refunds/zettle_refund.h"

#include "core/platform/clock.h"
#include "core/platform/dev_log.h"
#include "core/platform/tasks.h"
#include "core/storage/local_store.h"
#include "payments/payment_gateway.h"
#include "payments/zettle_ledger.h"
#include "printing/receipt_printer.h"
#include "printing/station_printers.h"
#include "roles/terminal/refunds/refund_book.h"

#include <QPointer>

namespace tavrin::refunds {

namespace {

const QString kTill = QStringLiteral("till");
const QString kPrint = QStringLiteral("print");

QString call(const std::function<QString()>& f) { return f ? f() : QString(); }

// The questions' texts (built outside the coroutine: braced lists of literals do not compile inside one here).
ReaderRefundQuestion questionOf(const ReaderPayment& p, const QDateTime& now) {
  ReaderRefundQuestion q;
  q.title = QStringLiteral("Refund ") + (p.label.isEmpty() ? QStringLiteral("card payment") : p.label);
  q.taken = zettleMoney(p.paidMinor) + QStringLiteral(" taken ") + zettleWhen(p.paidAt, now);
  if (!p.card.isEmpty()) q.taken += QStringLiteral(" · ") + p.card;
  // What earlier refunds took is derived, not stored: 2000 paid with 1250 still refundable gives
  // 750, shown as "£7.50 already refunded". With nothing refunded yet the line stays empty.
  const std::int64_t already = p.paidMinor - p.refundableMinor;
  if (already > 0) q.alreadyLine = zettleMoney(already) + QStringLiteral(" already refunded");
  q.amountLabel = QStringLiteral("Amount to refund (up to ") + zettleMoney(p.refundableMinor) + QLatin1Char(')');
  // Drops the leading "£", so the amount is offered as a plain number that readPence accepts:
  // "£12.50" becomes "12.50".
  q.amount = zettleMoney(p.refundableMinor).mid(1);
  q.reasons = QStringList{QStringLiteral("Customer changed mind"), QStringLiteral("Wrong amount charged"),
                          QStringLiteral("Charged twice"), QStringLiteral("Item not available"),
                          QStringLiteral("Complaint")};
  return q;
}

QString cardWords(const QString& card) { return card.isEmpty() ? QStringLiteral("the card") : card; }

QString confirmText(std::int64_t pence, const ReaderPayment& p) {
  QString text = zettleMoney(pence) + QStringLiteral(" goes back to ") +
                 (p.card.isEmpty() ? QStringLiteral("the card") : p.card);
  if (!p.label.isEmpty()) text += QStringLiteral(" for ") + p.label;
  return text + QStringLiteral(".\n\nThe money leaves the shop and cannot be taken back.");
}

// Declared ahead because its body calls printRefundSlip, which is defined further down. It drops
// the bool to give runDetached a plain task, and takes its arguments by value so they live in the
// coroutine's own frame.
QCoro::Task<> slipTask(std::shared_ptr<ReaderRefundServices> s, RefundSlipFacts facts);

// A slip the counter's printers were handed counts as printed only when one took it.
PrintResult counterResult(bool taken) {
  return taken ? PrintResult(PrintOutcome::printed, QStringLiteral("Sent to the counter printer"))
               : PrintResult(PrintOutcome::notSent, QStringLiteral("No counter printer took it"));
}

void logSlip(DevLog& log, const PrintResult& result) {
  const bool printed = result.printed();
  log.add(kPrint, printed ? QStringLiteral("Refund slip printed") : QStringLiteral("Refund slip FAILED"), result.message,
          printed ? LogLevel::info : LogLevel::warn);
}

}  // namespace

QCoro::Task<bool> printRefundSlip(std::shared_ptr<ReaderRefundServices> s, RefundSlipFacts facts) {
  const Receipt receipt = refundSlip(facts);
  // Starting as notSent sends a device without its own roll straight on to the counter's printers.
  // With neither, this is the result that gets logged.
  PrintResult result(PrintOutcome::notSent, QStringLiteral("No printer"));
  if (s->ownRoll) {
    ReceiptPrintOptions options;
    options.ownRoll = true;
    if (s->printers) options.width = s->printers->ownRollWidth();
    result = co_await s->ownRoll->print(receipt, options);
  }
  // What the own roll may have printed without saying so is not printed again elsewhere.
  if (result.outcome == PrintOutcome::notSent && s->printers && !s->printers->printers().empty()) {
    const bool taken = co_await s->printers->printFor(QStringLiteral("counter"), receipt);
    result = counterResult(taken);
  }
  const bool printed = result.printed();
  logSlip(s->log, result);
  co_return printed;
}

namespace {
QCoro::Task<> slipTask(std::shared_ptr<ReaderRefundServices> s, RefundSlipFacts facts) {
  co_await printRefundSlip(std::move(s), std::move(facts));
}
}  // namespace

QCoro::Task<std::optional<std::int64_t>> refundZettleCard(std::shared_ptr<ReaderRefundServices> s,
                                                          std::shared_ptr<RefundAsks> asks, ReaderPayment p) {
  const QDateTime asked = s->clock.now();
  // Built once before the loop, so asking again shows the same texts and the same offered amount.
  const ReaderRefundQuestion question = questionOf(p, asked);
  std::optional<ReaderRefundAnswer> answer;
  // The dialog keeps its place until a reason is given.
  do {
    answer = co_await asks->readerRefund(question);
    // The screen may have gone during the wait, so it is checked after this and each later
    // question, before the next step towards moving money.
    if (!answer || !asks->shown()) co_return std::nullopt;
  } while (answer->reason.trimmed().isEmpty());
  const std::optional<std::int64_t> read = readPence(answer->amount);
  // Text that cannot be read becomes 0, which the range check below refuses with the same notice
  // as an amount that is too small or too large.
  const std::int64_t pence = read.value_or(0);
  const QString reason = answer->reason.trimmed();
  if (pence < 1 || pence > p.refundableMinor) {
    asks->notice(outOfRangeText(p.refundableMinor), true);
    co_return std::nullopt;
  }
  const QString title = QStringLiteral("Refund this card payment?");
  const QString text = confirmText(pence, p);
  const QString no = QStringLiteral("Cancel");
  const QString yes = QStringLiteral("Yes, refund ") + zettleMoney(pence);
  const bool sure = co_await asks->confirm(title, text, no, yes, true);
  if (!sure || !asks->shown()) co_return std::nullopt;
  const QString why = QStringLiteral("Manager PIN to refund ") + zettleMoney(pence);
  const bool approved = co_await asks->askManager(why);
  if (!approved || !asks->shown()) co_return std::nullopt;
  PaymentProvider* reader = s->gateway ? s->gateway->provider() : nullptr;
  if (!reader) co_return std::nullopt;
  // Read before the reader's wait, so the records name whoever was on the till when the refund was
  // sent.
  const QString staff = call(s->staffName);
  const PaymentResult result = co_await reader->refund(pence, p.zettleRef);
  if (result.ok) {
    // From here the provider has confirmed the refund, so the steps below only record it, and each
    // is skipped when its service is absent.
    if (s->ledger) co_await s->ledger->markRefunded(p.zettleRef, pence);
    const QDateTime now = s->clock.now();
    // The time in milliseconds tells apart several part refunds of one payment, which share the
    // same zettleRef.
    const QString ref = QStringLiteral("refund-") + p.zettleRef + QLatin1Char('-') + QString::number(now.toMSecsSinceEpoch());
    if (s->store) {
      try {
        s->store->logSale(ref, now.toMSecsSinceEpoch(), readerRefundRecord(ref, now, p.zettleRef, reason, p.label, staff, pence));
      } catch (const std::exception&) {
        // The day book's copy is not needed for the rest.
      }
    }
    if (s->book) {
      RefundNote note;
      note.zettleRef = p.zettleRef;
      // The note carries pounds, not pence: 1250 becomes 12.5.
      note.amount = double(pence) / 100.0;
      note.reason = reason;
      note.by = staff;
      co_await s->book->add(note, p.paidAt);
    }
    if (asks->shown()) {
      // Filled by position, so the order must match the fields of RefundSlipFacts. Several
      // neighbours are both QString, and a swap would still compile.
      RefundSlipFacts facts{call(s->brandName), call(s->branchName), p.label, now, pence, p.card, p.paidMinor,
                            p.paidAt, reason, staff};
      runDetached(slipTask(s, std::move(facts)), QPointer<DevLog>(&s->log), kPrint,
                  QStringLiteral("printing a refund slip"));
    }
    s->log.add(kTill, QStringLiteral("refunded ") + zettleMoney(pence) + QStringLiteral(" to a card"),
               p.label + QStringLiteral(" · ") + p.card + QStringLiteral(" · ") + reason, LogLevel::warn);
    const QString done = zettleMoney(pence) + QStringLiteral(" refunded to ") + cardWords(p.card);
    asks->notice(done, false);
    co_return pence;
  }
  // A cancelled refund ends without a notice; any other failure shows the provider's message, or
  // the general text when it gave none.
  if (result.cancelled) co_return std::nullopt;
  const QString failed = result.message.value_or(QStringLiteral("The refund did not go through."));
  asks->notice(failed, true);
  co_return std::nullopt;
}

}  // namespace tavrin::refunds
