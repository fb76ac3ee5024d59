/*
 * Takes a card refund from the first question to the till's written record, as coroutines that
 * wait on dialogs, the card machine and the network. `refundHubPayment` asks for consent and a
 * manager, opens an entry in the refund book, hands over to `runCardRefund`, and closes the entry
 * with the result. `runCardRefund` repeats single machine runs until one is approved, recorded by
 * hand or given up. Screens and services can go during a wait, so guarded or shared pointers are
 * held and looked at again afterwards. `followCardRefund` stands apart and polls for the outcome
 * of a refund already under way.
 */
#include "roles/terminal/refunds/card_refund_flow.h"

#include "core/platform/clock.h"
#include "core/platform/dev_log.h"
#include "feed/feed_rows.h"
#include "feed/terminal_state.h"
#include "roles/terminal/refunds/refund_book.h"

#include <QTimer>
#include <qcoro/qcorotimer.h>

#include <chrono>

namespace tavrin::refunds {

namespace {

const QString kPay = QStringLiteral("pay");

// A sale's words for the question (kept out of the coroutine: a conditional that makes a temporary is not safe
// there with this compiler).
QString saleWords(const QString& label) { return label.isEmpty() ? QStringLiteral("This sale") : label; }
// The base address is a function asked anew for each request; when none was given the base is
// empty.
QString baseOf(const FollowUpServices& s) { return s.apiBase ? s.apiBase() : QString(); }

QString withoutException(const std::exception& e) {
  QString text = QString::fromUtf8(e.what());
  // The prefix is 11 characters long with its space, so "Exception: no answer" is shown as "no
  // answer".
  if (text.startsWith(QLatin1String("Exception: "))) text = text.mid(11);
  return text;
}

// One run on the machine: the progress dialog from the start until the machine's answer.
QCoro::Task<TerminalResult> onTheMachine(std::shared_ptr<CardRefundMachine> machine, std::shared_ptr<RefundAsks> asks,
                                         QString orderId, QString amountText, QString orderRef, double amount) {
  // The progress lives for this run only; the dialog closes when it finishes, whoever is on screen by then.
  std::unique_ptr<RefundProgress, void (*)(RefundProgress*)> progress(
      new RefundProgress(QStringLiteral("Refund · ") + amountText), [](RefundProgress* p) {
        // Runs on every way out of the coroutine, a thrown error included, so the dialog cannot
        // stay open. Deletion is left to the event loop, which keeps the object alive while
        // handlers of `finish` still run.
        p->finish();
        p->deleteLater();
      });
  asks->showProgress(progress.get());
  // The machine receives copies of the callbacks and may call them after this run; with the
  // progress gone, they then report no cancel and drop the status line.
  QPointer<RefundProgress> shown(progress.get());
  std::weak_ptr<RefundAsks> askLater = asks;
  const CardRefundMachine::SignatureQuestion askSignature = [askLater]() -> QCoro::Task<std::optional<bool>> {
    // The lock is held in a local for the whole question, so the dialogs stay alive until it is
    // answered. With no screen left to ask on, the answer is none, which differs from a refused
    // signature.
    std::shared_ptr<RefundAsks> a = askLater.lock();
    if (!a || !a->shown()) co_return std::nullopt;
    const std::optional<bool> answer = co_await a->signature();
    co_return answer;
  };
  // Named before the wait: a lambda made inside an awaited expression is not safe with this compiler.
  std::function<bool()> cancelled = [shown] { return shown && shown->cancelling(); };
  std::function<void(const QString&)> onStatus = [shown](const QString& line) {
    if (shown) shown->setStatus(line);
  };
  TerminalResult result;
  try {
    result = co_await machine->refund(orderId, orderRef, cancelled, onStatus, askSignature, amount);
  } catch (const std::exception& e) {
    // A thrown error becomes an ordinary result, so `runCardRefund` offers the same failure dialog
    // for it as for an outcome the machine reported.
    result.outcome = TerminalOutcome::networkError;
    result.detail = withoutException(e);
  }
  co_return result;
}

}  // namespace

FeedRefundMachine::FeedRefundMachine(TerminalState* feed) : feed_(feed) {}
FeedRefundMachine::~FeedRefundMachine() = default;

QCoro::Task<TerminalResult> FeedRefundMachine::refund(QString orderId, QString orderRef,
                                                      std::function<bool()> cancelRequested,
                                                      std::function<void(const QString&)> onStatus,
                                                      SignatureQuestion askSignature, double amount) {
  QPointer<TerminalState> feed = feed_;
  if (!feed) {
    TerminalResult gone;
    // The refund was never sent in this case, so the outcome says it would not start, not that the
    // connection failed on the way.
    gone.outcome = TerminalOutcome::wouldNotStart;
    gone.detail = QStringLiteral("the till's order feed has stopped");
    co_return gone;
  }
  TerminalResult result = co_await feed->refundCardById(std::move(orderId), std::move(orderRef),
                                                        std::move(cancelRequested), std::move(onStatus),
                                                        std::move(askSignature), amount);
  co_return result;
}

QCoro::Task<> FeedRefundMachine::recordByHand(QString orderId, double amount) {
  QPointer<TerminalState> feed = feed_;
  // Thrown, as there is no result to return; `runCardRefund` catches it and shows the words as a
  // notice.
  if (!feed) throw std::runtime_error("the till's order feed has stopped");
  co_await feed->recordRefundByHand(std::move(orderId), amount);
}

QCoro::Task<bool> runCardRefund(std::shared_ptr<CardRefundMachine> machine, std::shared_ptr<RefundAsks> asks,
                                DevLog& log, QString orderId, QString amountText, QString orderRef, double amount) {
  // The log comes by reference but may go during the waits below, so it is reached only through
  // this guarded pointer after them.
  QPointer<DevLog> logAlive(&log);
  for (;;) {
    const TerminalResult result = co_await onTheMachine(machine, asks, orderId, amountText, orderRef, amount);
    // Checked before the screen is: an approved refund counts as made even when nobody is there to
    // see it.
    if (result.outcome == TerminalOutcome::approved) co_return true;
    if (!asks->shown()) co_return false;
    const RefundFailure failure = failureOf(result.outcome, result.message());
    const QString choice = co_await asks->failure(failure);
    if (!asks->shown()) co_return false;
    if (choice == QLatin1String("again")) {
      if (logAlive) logAlive->add(kPay, QStringLiteral("card refund: trying again"), result.message());
      continue;
    }
    // The choice alone is not enough: a refund is recorded by hand only when the failure leaves
    // open whether the money went.
    if (choice == QLatin1String("manual") && failure.unconfirmed) {
      QString refusal;
      try {
        co_await machine->recordByHand(orderId, amount);
        co_return true;
      } catch (const std::exception& e) {
        refusal = withoutException(e);
      }
      const QString said = QStringLiteral("Could not record the refund: ") + refusal;
      asks->notice(said, true);
      co_return false;
    }
    co_return false;
  }
}

QCoro::Task<bool> refundHubPayment(RefundBook& bookRef, std::shared_ptr<CardRefundMachine> machine,
                                   std::shared_ptr<RefundAsks> asks, DevLog& log, HubPaymentRefund payment) {
  QPointer<RefundBook> book(&bookRef);
  // Sums up to 0.004 count as nothing left to refund, while a single penny, 0.01, passes. Asking
  // `busy` here spares the manager the questions when another refund is already running.
  if (payment.refundable <= 0.004 || bookRef.busy()) co_return false;
  const QString amountText = payment.amountText;
  const QString title = QStringLiteral("Refund ") + amountText + QStringLiteral(" to the card?");
  const QString text = saleWords(payment.label) +
                       QStringLiteral(". The refund goes to this till's card machine; the customer presents the card "
                                      "it was paid with.");
  const QString no = QStringLiteral("Keep the payment");
  const QString yesText = QStringLiteral("Yes, refund ") + amountText;
  const bool yes = co_await asks->confirm(title, text, no, yesText, false);
  if (!yes || !asks->shown()) co_return false;
  const QString reason = QStringLiteral("Manager PIN to refund ") + amountText;
  const bool approved = co_await asks->askManager(reason);
  // Each of the waits above can outlive the screen or the book, so both are looked at again before
  // anything is written down.
  if (!approved || !asks->shown() || !book) co_return false;

  RefundNote note;
  note.paymentId = payment.paymentId;
  note.providerRef = payment.providerRef;
  note.amount = payment.refundable;
  note.by = payment.by;
  // The machine is asked under the payment's last order, so orders A and B give B; a payment
  // without orders goes under its own id.
  QString orderId = payment.paymentId;
  if (!payment.orders.isEmpty()) orderId = payment.orders.last();
  const std::optional<QString> refundId = co_await book->start(note, orderId, payment.paidAt);
  // Another refund may have started while the questions were open, after the `busy` check above,
  // so `start` can still refuse.
  if (!refundId) {
    asks->notice(QStringLiteral("Another card refund is running on this till."), true);
    co_return false;
  }
  // The result is carried out of the try block because C++ allows no `co_await` inside a catch
  // handler, and the entry in the book must be closed after an error too.
  bool went = false;
  try {
    went = co_await runCardRefund(machine, asks, log, orderId, amountText, payment.label, payment.refundable);
  } catch (const std::exception&) {
    went = false;
  }
  if (!book) co_return went;
  if (went)
    co_await book->made(*refundId);
  else
    co_await book->notMade(*refundId);
  const QString done = amountText + QStringLiteral(" refunded to the card");
  // Only success is announced here; the failures were already put to the user inside
  // `runCardRefund`.
  if (went) asks->notice(done, false);
  co_return went;
}

// The services are taken by value, so their functions live in the coroutine across its waits. The
// HTTP client and the clock inside are references and must outlive the whole follow-up.
QCoro::Task<std::optional<bool>> followCardRefund(FollowUpServices s, QString orderId) {
  const std::int64_t deadline = s.clock.monotonicMs() + s.deadlineMs;
  HttpClient& http = s.http;
  // Bounded by the count of questions as well, whatever the clock does.
  const int most = s.pollMs > 0 ? s.deadlineMs / s.pollMs + 1 : 1;
  for (int asked = 1;; ++asked) {
    HttpRequest poll;
    poll.url = feed::orderUrl(baseOf(s), orderId, QStringLiteral("terminal-status"));
    if (s.headers) poll.headers = s.headers();
    poll.timeoutMs = s.requestTimeoutMs;
    std::optional<HttpResponse> answer;
    try {
      answer = co_await http.send(std::move(poll));
    } catch (const std::exception&) {
      // A failed request counts as no answer yet and is asked again, as are statuses other than
      // 200 and 404 and bodies that do not parse to an object.
      answer.reset();
    }
    if (answer && answer->status == 404) co_return std::nullopt;
    if (answer && answer->status == 200) {
      const std::optional<Json> body =
          jr::parse(std::string_view(answer->body.constData(), std::size_t(answer->body.size())), jr::kPeerLimits);
      // An answer that still says "waiting" is not final and leads to another round; any other
      // object ends the loop with its "ok".
      if (body && body->is_object() && !jr::trueOnly(*body, {"waiting"})) {
        const bool ok = jr::trueOnly(*body, {"ok"});
        co_return ok;
      }
    }
    // Tested after the answer and before the sleep, so at least one question is asked and no pause
    // follows the last one.
    if (asked >= most || s.clock.monotonicMs() >= deadline) co_return std::nullopt;
    co_await QCoro::sleepFor(std::chrono::milliseconds(s.pollMs));
  }
}

}  // namespace tavrin::refunds
