// The live order feed: settling, moving and refunding orders in the cloud.
#include "feed/feed_payments.h"

#include "core/platform/clock.h"
#include "core/platform/dev_log.h"
#include "feed/feed_sources.h"
#include "session/device_session.h"

#include <QCoro/QCoroTimer>
#include <QUrl>

#include <chrono>
#include <cmath>
#include <exception>

namespace tavrin {

namespace {

// Log categories: the PATCH calls that settle or move an order write under "net", the refunds
// under "pay".
const QString kNet = QStringLiteral("net");
const QString kPay = QStringLiteral("pay");

// Rounds to whole hundredths while staying a double: 2.499 becomes 249.9, then 250, then 2.5. The
// amounts put into the request bodies below go through it, so the cloud gets no longer fractions.
double pence(double x) { return std::round(x * 100) / 100; }
// The whole 2xx range counts here. The start of a card refund is stricter and takes only 200 and
// 202.
bool success(int status) { return status >= 200 && status <= 299; }

// Parses under the limits meant for a peer's data. A value need not be an object, so callers check
// both that there is one and that it is an object before they look up keys.
std::optional<Json> bodyJson(const HttpResponse& r) {
  return jr::parse(std::string_view(r.body.constData(), size_t(r.body.size())), jr::kPeerLimits);
}

// A money amount as the log writes it: two decimals.
QString plainAmount(double amount) { return QString::number(pence(amount), 'f', 2); }


// What a card refund needs, taken from the feed when it starts.
struct CardRefund {
  std::shared_ptr<QSet<QString>> refunding;  // the orders whose card refund is running
  HttpClient* http = nullptr;
  DevLog* log = nullptr;
  const Clock* clock = nullptr;
  // Becomes null when the board's object is destroyed, so it is tested before each use.
  QPointer<FeedSources> board;
  QPointer<DeviceSession> session;
  QString base;
  // Taken at the start: the polls use these, and cancel and signature fall back on them once the
  // session is gone.
  HttpHeaders deviceHeaders;
  // A length of time, not a point in time: the end is worked out only after the cloud has accepted
  // the start.
  std::int64_t deadlineMs = 0;
  int pollMs = 0;
  int statusTimeoutMs = 0;
  QString orderId;
  QString ref;
  QString terminal;
  // Built beforehand, because building it needs the feed core, which the running refund must not
  // touch.
  HttpRequest start;
};
}  // namespace

// Reads the board again after the cloud took a change; a read that fails changes nothing of what was done.
static QCoro::Task<> refreshAfterChange(QPointer<FeedSources> board) {
  // The board may have gone while the caller waited for the cloud; then there is nothing to read
  // again.
  if (!board) co_return;
  try {
    co_await board->refresh();
  } catch (...) {
    // The read logs or shows its own failure; the change itself went through.
  }
}

// Starts a card refund on the machine and follows it until the machine answers or the time is up. It holds what it
// needs itself (the services outlive the feed) and never touches the feed, so it runs to its end without it; the
// order's mark as refunding goes with it.
QCoro::Task<TerminalResult> followCardRefund(CardRefund r, std::function<bool()> cancelRequested,
                                             std::function<void(const QString&)> onStatus,
                                             FeedPayments::SignatureQuestion askSignature) {
  // The destructor takes the mark off on every way out of the coroutine, early returns and
  // exceptions included. Without it a later refund of the order would be turned away as already
  // running. The shared pointer keeps the set alive even if FeedPayments is gone by then.
  struct Release {
    std::shared_ptr<QSet<QString>> refunding;
    QString id;
    ~Release() { refunding->remove(id); }
  } release{r.refunding, r.orderId};
  HttpClient& http = *r.http;
  DevLog& log = *r.log;
  const Clock& clock = *r.clock;
  const QPointer<FeedSources> board = r.board;
  const QPointer<DeviceSession> session = r.session;
  const QString base = r.base;
  const HttpHeaders deviceHeaders = r.deviceHeaders;
  const QString orderId = r.orderId;
  const QString ref = r.ref;
  const QString terminal = r.terminal;
  const std::int64_t deadlineMs = r.deadlineMs;
  const int pollMs = r.pollMs;
  const int statusTimeoutMs = r.statusTimeoutMs;
  // The callback may be empty, so status lines go through this check.
  const auto show = [&](const QString& line) {
    if (onStatus) onStatus(line);
  };
  TerminalResult result;
  // Set first so that the early failures below also name the terminal; a started refund replaces
  // it with the one the cloud answers.
  result.tpi = terminal;

  HttpResponse answer;
  try {
    // A request that throws ends the refund here as networkError, with the exception's text as
    // detail; no polling follows.
    answer = co_await http.send(std::move(r.start));
  } catch (const std::exception& e) {
    log.add(kPay, QStringLiteral("card refund for #") + ref + QStringLiteral(" could not be sent"),
            QString::fromUtf8(e.what()), LogLevel::warn);
    result.outcome = TerminalOutcome::networkError;
    result.detail = QString::fromUtf8(e.what());
    co_return result;
  }
  // Anything but 200 or 202 means there is no refund to follow. The message decides between
  // offline and wouldNotStart, and the caller gets it as the detail.
  if (answer.status != 200 && answer.status != 202) {
    const QString message = feed::messageOf(answer, QStringLiteral("HTTP %1").arg(answer.status));
    log.add(kPay, QStringLiteral("card refund for #") + ref + QStringLiteral(" would not start: ") + message,
            std::nullopt, LogLevel::warn);
    result.outcome = terminal_sale::looksOffline(message) ? TerminalOutcome::offline : TerminalOutcome::wouldNotStart;
    result.detail = message;
    co_return result;
  }

  // The session id is needed only to cancel and to answer a signature; without it the refund is still followed.
  std::optional<QString> at;
  // The cloud may name another terminal than the one asked for; an unreadable answer leaves the
  // one asked for.
  QString tpi = terminal;
  if (const auto body = bodyJson(answer); body && body->is_object()) {
    at = jr::text(*body, {"at"});
    tpi = jr::text(*body, {"tpi"}).value_or(terminal);
  }
  result.tpi = tpi;
  log.add(kPay, QStringLiteral("card refund for #") + ref + QStringLiteral(" on ") + tpi);
  show(terminal_sale::tillLine(QStringLiteral("PRESENT_CARD"), QString()));
  // Used only to cancel and to answer a signature. Its headers come from the session at the time
  // of each call while that exists, since a refund can run for a long while.
  TerminalSale sale(
      http, log, [base] { return base; },
      [session, deviceHeaders] { return session ? session->headers() : deviceHeaders; });

  // Measured on the monotonic clock, so setting the device's time neither shortens nor stretches
  // the wait. With the clock at 5000 and a limit of 90000 the last round begins before 95000.
  const std::int64_t deadline = clock.monotonicMs() + deadlineMs;
  bool cancelSent = false;
  bool signatureAsked = false;
  std::optional<QString> cancelText;
  // The time is checked only between rounds: a round that has begun, with a signature question in
  // it, is finished even when the deadline passes meanwhile.
  while (clock.monotonicMs() < deadline) {
    // A cancel is asked for once, and only with a session id. The loop then goes on, because the
    // outcome is what the machine finally reports: a payment back to the card that was approved
    // first still ends as approved.
    if (!cancelSent && at && cancelRequested && cancelRequested()) {
      show(QStringLiteral("Cancelling on the card machine…"));
      cancelText = co_await sale.cancel(*at);
      cancelSent = true;
    }
    // Stands before the request so that each continue below comes back through this pause; a cloud
    // that fails at once is not asked in a tight loop.
    co_await QCoro::sleepFor(std::chrono::milliseconds(pollMs));
    HttpRequest poll;
    poll.url = feed::orderUrl(base, orderId, QStringLiteral("terminal-status"));
    poll.headers = deviceHeaders;
    poll.timeoutMs = statusTimeoutMs;
    HttpResponse status;
    try {
      // A poll that fails says nothing about the refund itself, so the next round asks again until
      // the deadline.
      status = co_await http.send(std::move(poll));
    } catch (const std::exception&) {
      continue;
    }
    // A 404 ends the following without a result from the machine. The outcome is timedOut, as when
    // the time runs out, so the detail is what tells the two apart.
    if (status.status == 404) {
      co_await refreshAfterChange(board);
      result.outcome = TerminalOutcome::timedOut;
      result.detail = QStringLiteral("ANSWERED_ELSEWHERE");
      co_return result;
    }
    // Other statuses, and below them bodies that are no JSON object, are treated like a failed
    // poll.
    if (status.status != 200) continue;
    const std::optional<Json> body = bodyJson(status);
    if (!body || !body->is_object()) continue;
    // An answer that does not say it is waiting is taken as final, even when it carries no result;
    // the text is then "nothing".
    const bool waiting = jr::trueOnly(*body, {"waiting"});
    if (!waiting) {
      const QString text = jr::textOr(*body, {"result"}, QStringLiteral("nothing"));
      const bool ok = jr::trueOnly(*body, {"ok"});
      log.add(kPay, QStringLiteral("card refund for #") + ref + QStringLiteral(": machine says ") + text,
              QStringLiteral("session=") + jr::textOr(*body, {"status"}, QStringLiteral("-")) +
                  QStringLiteral("  intent=") + jr::textOr(*body, {"intentStatus"}, QStringLiteral("-")),
              ok ? LogLevel::info : LogLevel::warn);
      // Read before returning, so the caller gets the result after the board has had its chance to
      // show the refund.
      co_await refreshAfterChange(board);
      const QString upper = text.toUpper();
      // The order of the tests matters. The ok flag wins over the text; then "CANCEL" is looked
      // for before "TIME". So without ok, "USER_CANCELLED" gives cancelled, "TIMED_OUT" and
      // "EXPIRED" give timedOut, and "nothing" gives declined.
      if (ok)
        result.outcome = TerminalOutcome::approved;
      else if (upper.contains(QLatin1String("CANCEL")))
        result.outcome = TerminalOutcome::cancelled;
      else if (upper.contains(QLatin1String("TIME")) || upper == QLatin1String("EXPIRED"))
        result.outcome = TerminalOutcome::timedOut;
      else
        result.outcome = TerminalOutcome::declined;
      result.ref = jr::text(*body, {"ref"});
      result.detail = text;
      // The receipt is passed on only as a list; in another shape it is left out and the outcome
      // stands.
      if (const Json* receipt = jr::first(*body, {"receipt"}); receipt && receipt->is_array())
        result.receipt = *receipt;
      co_return result;
    }
    const QString showing = jr::textOr(*body, {"showing"});
    if (showing.startsWith(QLatin1String("SIGNATURE_VERIFICATION"))) {
      show(QStringLiteral("Check the signature on the slip"));
      // Asked once, though the machine may show this state over many polls. Polling stands still
      // until the question is answered. Without a session id only the line is shown, as the answer
      // could not be delivered.
      if (!signatureAsked && at) {
        signatureAsked = true;
        std::optional<bool> accepted;
        if (askSignature) accepted = co_await askSignature();
        // No value means that nobody decided, and nothing is sent; false is a decision and is sent
        // as a rejection.
        if (accepted) co_await sale.signature(*at, *accepted);
      }
      // Skips the ordinary status line below, which would overwrite the request to check the slip.
      continue;
    }
    QString line = terminal_sale::tillLine(showing, jr::textOr(*body, {"status"}));
    // The reply to the cancel stays under each later line, so it is not lost at the next poll.
    if (cancelText) line += QLatin1Char('\n') + *cancelText;
    show(line);
  }
  log.add(kPay, QStringLiteral("card refund for #") + ref + QStringLiteral(": gave up waiting"), std::nullopt,
          LogLevel::warn);
  // Here timedOut means that the till stopped waiting; it does not say that the machine refused.
  result.outcome = TerminalOutcome::timedOut;
  result.detail = QStringLiteral("CLIENT_TIMEOUT");
  co_return result;
}

// Only references are kept, so the core must outlive this object.
FeedPayments::FeedPayments(FeedCore& core) : c_(core), s_(core.s), options_(core.options) {}

FeedPayments::~FeedPayments() = default;

// Returns only once the cloud has accepted the payment; a refusal is thrown as FeedError with the
// cloud's message, and an exception from sending passes through to the caller.
QCoro::Task<> FeedPayments::payOrder(Order order, QString method, std::optional<QString> discountReason,
                                      double discount, double serviceCharge) {
  // Board and log are taken before the first co_await, and the code after it uses only these and
  // the by-value parameters, not members. The two methods below that change orders do the same.
  const QPointer<FeedSources> board(c_.sources);
  DevLog& log = s_.log;
  const QString ref = order.shortRef();
  log.add(kNet, QStringLiteral("Settling order #") + ref + QStringLiteral(" by ") + method);
  Json body = Json::object();
  body["paymentMethod"] = jr::ss(method);
  if (serviceCharge > 0.001) body["serviceCharge"] = pence(serviceCharge);
  // A discount of 0.003 would round to nothing and is left out. The reason is nested here so that
  // it never goes without a discount.
  if (discount > 0.004) {
    body["discount"] = pence(discount);
    if (discountReason && !discountReason->isEmpty()) body["discountReason"] = jr::ss(*discountReason);
  }
  const HttpResponse response = co_await s_.http.send(
      c_.orderRequest("PATCH", c_.writeBase(), order.id, QStringLiteral("payment"), body, options_.paymentTimeoutMs));
  const QString detail = QStringLiteral("PATCH /orders/") + order.id + QStringLiteral("/payment → ") +
                         QString::number(response.status);
  // Logged before the throw, so the status code is on record whatever the caller does with the
  // error.
  if (!success(response.status)) {
    log.add(kNet, QStringLiteral("The cloud would not settle order #") + ref, detail, LogLevel::error);
    throw FeedError(feed::messageOf(response, QStringLiteral("Payment failed (%1)").arg(response.status)));
  }
  log.add(kNet, QStringLiteral("Order #") + ref + QStringLiteral(" is settled"), detail);
  co_await refreshAfterChange(board);
}

// Gives the order as the cloud answers it. An empty result still means that the move went through
// and only the answer could not be read; a refused move throws.
QCoro::Task<std::optional<Order>> FeedPayments::changeService(Order order, std::optional<QString> by, bool toTable,
                                                               QString tableNumber, std::optional<QString> reason) {
  const QPointer<FeedSources> board(c_.sources);
  DevLog& log = s_.log;
  Json body = Json::object();
  body["orderType"] = toTable ? "table" : "collection";
  // A table number goes only with a move to a table; empty texts are left out rather than sent as
  // "".
  if (toTable && !tableNumber.isEmpty()) body["tableNumber"] = jr::ss(tableNumber);
  if (reason && !reason->isEmpty()) body["reason"] = jr::ss(*reason);
  if (by && !by->isEmpty()) body["by"] = jr::ss(*by);
  const HttpResponse response = co_await s_.http.send(c_.orderRequest(
      "PATCH", c_.writeBase(), order.id, QStringLiteral("service-type"), body, options_.paymentTimeoutMs));
  const QString detail = QStringLiteral("PATCH /orders/") + order.id + QStringLiteral("/service-type → ") +
                         QString::number(response.status);
  const QString ref = order.shortRef();
  if (!success(response.status)) {
    log.add(kNet, QStringLiteral("The cloud would not move order #") + ref, detail, LogLevel::error);
    throw FeedError(feed::messageOf(response, QStringLiteral("Could not change service (%1)").arg(response.status)));
  }
  log.add(kNet,
          QStringLiteral("Order #") + ref + QStringLiteral(" moved to ") +
              (toTable ? QStringLiteral("a table") : QStringLiteral("takeaway")) + QStringLiteral(" and re-priced"),
          detail);
  co_await refreshAfterChange(board);
  const std::optional<Json> answer = bodyJson(response);
  if (!answer || !answer->is_object()) co_return std::nullopt;
  // The cloud has already moved the order, so an unreadable answer must not reach the caller as a
  // failed move.
  try {
    co_return Order::fromJson(*answer);
  } catch (const std::exception&) {
    co_return std::nullopt;
  }
}

// Only tells the cloud of a refund already given; no card machine is involved.
QCoro::Task<> FeedPayments::recordRefundByHand(QString orderId, double amount) {
  const QPointer<FeedSources> board(c_.sources);
  DevLog& log = s_.log;
  Json body = Json::object();
  body["amount"] = pence(amount);
  // Sent even without a session, then as an empty text, unlike the card refund below, which leaves
  // the key out.
  body["terminalId"] = jr::ss(c_.session ? c_.session->terminalId().trimmed() : QString());
  const HttpResponse response = co_await s_.http.send(c_.orderRequest(
      "POST", c_.apiBase(), orderId, QStringLiteral("refund-recorded"), body, options_.refundRecordTimeoutMs));
  if (!success(response.status))
    throw FeedError(feed::messageOf(response, QStringLiteral("HTTP %1").arg(response.status)));
  log.add(kPay, QStringLiteral("card refund recorded by hand for ") + orderId,
          QStringLiteral("£") + plainAmount(amount));
  co_await refreshAfterChange(board);
}

QCoro::Task<TerminalResult> FeedPayments::refundCardById(QString orderId, QString orderRef,
                                                          std::function<bool()> cancelRequested,
                                                          std::function<void(const QString&)> onStatus,
                                                          SignatureQuestion askSignature, double amount) {
  DevLog& log = s_.log;
  QString ref = orderRef;
  // The log lines put their own "#" before the reference: "#A12" becomes "A12" here, or they would
  // read "##A12".
  if (const qsizetype hash = ref.indexOf(QLatin1Char('#')); hash >= 0) ref.remove(hash, 1);
  const QString terminal = c_.session ? c_.session->terminalId().trimmed() : QString();

  // One refund of an order at a time on this till: a second one would ask the machine for the money twice.
  if (refunding_->contains(orderId)) {
    log.add(kPay, QStringLiteral("card refund for #") + ref + QStringLiteral(" is already running"), std::nullopt,
            LogLevel::warn);
    TerminalResult busy;
    busy.outcome = TerminalOutcome::wouldNotStart;
    busy.detail = QStringLiteral("A card refund for this order is already running");
    busy.tpi = terminal;
    co_return busy;
  }
  // followCardRefund takes the mark off again, not this method.
  refunding_->insert(orderId);

  // Everything of the feed that the refund needs is taken now: the refund is followed to the machine's answer, and
  // that answer given, whatever becomes of the feed meanwhile.
  CardRefund run;
  run.refunding = refunding_;
  run.http = &s_.http;
  run.log = &log;
  run.clock = &s_.clock;
  run.board = c_.sources;
  run.session = c_.session;
  run.base = c_.apiBase();
  run.deviceHeaders = c_.headers();
  run.deadlineMs = options_.refundDeadlineMs;
  run.pollMs = options_.refundPollMs;
  run.statusTimeoutMs = options_.refundStatusTimeoutMs;
  run.orderId = orderId;
  run.ref = ref;
  run.terminal = terminal;
  Json start = Json::object();
  if (!terminal.isEmpty()) start["terminalId"] = jr::ss(terminal);
  start["amount"] = pence(amount);
  // Uses run.base so that the start and the later polls go to the same host, even if the feed
  // changes its base meanwhile.
  run.start =
      c_.orderRequest("POST", run.base, orderId, QStringLiteral("terminal-refund"), start, options_.refundStartTimeoutMs);
  const TerminalResult result =
      co_await followCardRefund(std::move(run), std::move(cancelRequested), std::move(onStatus), std::move(askSignature));
  co_return result;
}


}  // namespace tavrin
