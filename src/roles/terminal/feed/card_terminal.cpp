/*
 * Words a card payment's outcome and progress for the till, and sends the staff's cancel and
 * signature answers to the server. The wording functions are plain lookups, while the two requests
 * are coroutines that post JSON and turn failures into a return value instead of letting an
 * exception from the send reach the caller. Both requests count only status 202 as taken. That
 * means the request was accepted, not that the payment has ended.
 */
#include "roles/terminal/feed/card_terminal.h"

#include "core/platform/dev_log.h"

#include <QHash>
#include <QUrl>

#include <exception>

namespace tavrin {

namespace {
const QString kPay = QStringLiteral("pay");

QByteArray bodyOf(const Json& j) { return QByteArray::fromStdString(j.dump()); }

HttpHeaders jsonHeaders(HttpHeaders h) {
  // Header names are compared without regard to case, so an existing "Content-Type" is overwritten
  // in place and the request does not carry two that disagree.
  for (auto& [name, value] : h)
    if (name.compare("content-type", Qt::CaseInsensitive) == 0) {
      value = "application/json";
      return h;
    }
  h.emplaceBack(QByteArrayLiteral("content-type"), QByteArrayLiteral("application/json"));
  return h;
}
}  // namespace

QString TerminalResult::message() const {
  // There is no default case, so a compiler that warns about unhandled enum values can point here
  // when an outcome is added.
  switch (outcome) {
    case TerminalOutcome::approved:
      return QStringLiteral("Approved");
    case TerminalOutcome::declined:
      return QStringLiteral("Card declined — try another card");
    case TerminalOutcome::cancelled:
      return QStringLiteral("Cancelled on the machine");
    case TerminalOutcome::timedOut:
      return QStringLiteral("The machine timed out — start again");
    case TerminalOutcome::expired:
      return QStringLiteral("The payment timed out on the machine — nothing was charged");
    case TerminalOutcome::notPaired:
      return QStringLiteral(
          "No card machine is linked to this till — take it on the machine, then confirm it below");
    case TerminalOutcome::networkError:
      return QStringLiteral("This till has no line to the card machine — check its own network");
    case TerminalOutcome::offline: {
      // The trailing blank belongs to the name, so the sentence has single spaces whether or not
      // the machine's identifier is known.
      const QString named = tpi && !tpi->isEmpty() ? *tpi + QLatin1Char(' ') : QString();
      return QStringLiteral("Card machine ") + named + QStringLiteral("is off the network — check the machine itself");
    }
    case TerminalOutcome::wouldNotStart:
      // The dash is added only together with a detail, so the message does not end in a loose
      // dash.
      return QStringLiteral("The card machine would not start") +
             (detail ? QStringLiteral(" — ") + *detail : QString());
  }
  // Reached only if the outcome holds a value outside the cases above.
  return {};
}

namespace terminal_sale {

QString machineSays(const QString& code) {
  // Several codes share one text on purpose: the till shows "Please wait…" for each connection
  // step. Keys must match the code exactly, including case.
  static const QHash<QString, QString> table{
      {QStringLiteral("PRESENT_CARD"), QStringLiteral("Present the card on the machine")},
      {QStringLiteral("RE_PRESENT_CARD"), QStringLiteral("Present the card again")},
      {QStringLiteral("PRESENT_ONLY_ONE_CARD"), QStringLiteral("Present only one card")},
      {QStringLiteral("INSERT_CARD"), QStringLiteral("Insert the card into the machine")},
      {QStringLiteral("BAD_SWIPE"), QStringLiteral("The swipe did not read — try again")},
      {QStringLiteral("PIN_ENTRY"), QStringLiteral("Customer is entering their PIN")},
      {QStringLiteral("PLEASE_WAIT"), QStringLiteral("Please wait…")},
      {QStringLiteral("CONNECTING"), QStringLiteral("Please wait…")},
      {QStringLiteral("CONNECTION_MADE"), QStringLiteral("Please wait…")},
      {QStringLiteral("REQUEST_SENT"), QStringLiteral("Please wait…")},
      {QStringLiteral("TRANSACTION_STARTED"), QStringLiteral("Waiting for the card")},
      {QStringLiteral("REMOVE_CARD"), QStringLiteral("Remove the card")},
      {QStringLiteral("APPROVED"), QStringLiteral("Approved")},
      {QStringLiteral("DECLINED"), QStringLiteral("Declined")},
      {QStringLiteral("DECLINED_BY_CARD"), QStringLiteral("Declined")},
      {QStringLiteral("CARD_NOT_SUPPORTED"), QStringLiteral("Card not supported — try another card")},
      {QStringLiteral("CARD_ERROR"), QStringLiteral("Card could not be read — try again")},
      {QStringLiteral("CARD_EXPIRED"), QStringLiteral("The card has expired")},
      {QStringLiteral("SIGNATURE_VERIFICATION"), QStringLiteral("Check the signature on the slip")},
      {QStringLiteral("CANCELLING"), QStringLiteral("Cancelling on the card machine…")},
      {QStringLiteral("ATTEMPTING_CANCEL"), QStringLiteral("Cancelling on the card machine…")},
      {QStringLiteral("UNABLE_TO_CANCEL"), QStringLiteral("The card is already in — the payment carries on")},
      {QStringLiteral("CANCELLED"), QStringLiteral("Cancelled")},
  };
  // No code yet means that the machine has reported nothing, so the till says it is waiting.
  if (code.isEmpty()) return QStringLiteral("Waiting for the card machine…");
  if (const auto it = table.constFind(code); it != table.constEnd()) return *it;
  // A code that is not in the table is still made readable: "CARD_REMOVED" becomes "card removed".
  QString words = code;
  words.replace(QLatin1Char('_'), QLatin1Char(' '));
  return words.toLower();
}

QString sessionStatusLabel(const QString& status) {
  // Both spellings, "Canceled" and "Cancelled", are listed so that either shows the same label.
  static const QHash<QString, QString> table{
      {QStringLiteral("InitiateRequested"), QStringLiteral("Sending to the machine")},
      {QStringLiteral("Initiated"), QStringLiteral("In progress")},
      {QStringLiteral("Authorized"), QStringLiteral("Authorised")},
      {QStringLiteral("Captured"), QStringLiteral("Captured")},
      {QStringLiteral("CancelRequested"), QStringLiteral("Cancel requested")},
      {QStringLiteral("Canceled"), QStringLiteral("Cancelled")},
      {QStringLiteral("Cancelled"), QStringLiteral("Cancelled")},
      {QStringLiteral("SignatureVerificationRequired"), QStringLiteral("Signature check needed")},
      {QStringLiteral("SignatureVerificationAccepted"), QStringLiteral("Signature accepted")},
      {QStringLiteral("SignatureVerificationRejected"), QStringLiteral("Signature rejected")},
      {QStringLiteral("Declined"), QStringLiteral("Declined")},
      {QStringLiteral("Expired"), QStringLiteral("Expired")},
  };
  if (const auto it = table.constFind(status); it != table.constEnd()) return *it;
  // An unlisted status is shown as it came. An empty one stays empty, and tillLine relies on that
  // to leave out its second line.
  return status;
}

QString tillLine(const QString& code, const QString& status) {
  // The code's text always comes first. "PIN_ENTRY" with "Initiated" gives "Customer is entering
  // their PIN" and, on the next line, "Machine status: In progress".
  QString line = machineSays(code);
  const QString label = sessionStatusLabel(status);
  if (!label.isEmpty()) line += QStringLiteral("\nMachine status: ") + label;
  return line;
}

bool looksOffline(const QString& text) {
  // Lowered once so that the searches below ignore case. They match anywhere in the text, so
  // "Terminal Unavailable" counts as offline.
  const QString t = text.toLower();
  return t.contains(QLatin1String("unavailable")) || t.contains(QLatin1String("not available")) ||
         t.contains(QLatin1String("offline")) || t.contains(QLatin1String("no terminal"));
}

}  // namespace terminal_sale

TerminalSale::TerminalSale(HttpClient& http, DevLog& log, Base base, Headers headers, int cancelTimeoutMs,
                           int signatureTimeoutMs)
    : http_(http),
      log_(log),
      base_(std::move(base)),
      headers_(std::move(headers)),
      cancelTimeoutMs_(cancelTimeoutMs),
      signatureTimeoutMs_(signatureTimeoutMs) {}

// Returns nothing when the cancel was accepted, otherwise the sentence to show. The argument is
// taken by value because the coroutine must own it while it is suspended.
QCoro::Task<std::optional<QString>> TerminalSale::cancel(QString at) {
  HttpRequest request;
  request.method = "POST";
  // The base address and the headers are asked for on each request, so a change between two calls
  // is picked up.
  request.url = QUrl(base_() + QStringLiteral("/api/device/terminal/cancel"));
  request.headers = jsonHeaders(headers_());
  request.body = bodyOf(Json{{"at", jr::ss(at)}});
  request.timeoutMs = cancelTimeoutMs_;
  // The reference is taken before the wait so that the code after it does not reach through this
  // object. The log itself must still outlive the request.
  DevLog& log = log_;
  try {
    const HttpResponse response = co_await http_.send(std::move(request));
    log.add(kPay, QStringLiteral("asked the terminal to cancel"), QStringLiteral("http=%1").arg(response.status));
    // Other success codes do not count: a 200 goes on to the refusal handling below.
    if (response.status == 202) co_return std::nullopt;
    // A refusal without a readable body is still a refusal, not a machine out of reach.
    const std::optional<Json> body =
        jr::parse(std::string_view(response.body.constData(), std::size_t(response.body.size())));
    // A message from the server is preferred as the reason. The body must be an object before it
    // is searched, and a null message counts as none.
    if (body && body->is_object())
      if (const auto it = body->find("message"); it != body->end() && !it->is_null()) co_return jr::textOf(*it);
    co_return QStringLiteral("The card machine did not take the cancel.");
  } catch (const std::exception& e) {
    // An exception here means that no usable response came back. It is logged as a warning and
    // ends in the "could not reach" text below, which differs from a refusal.
    log.add(kPay, QStringLiteral("could not ask the terminal to cancel"), QString::fromUtf8(e.what()),
            LogLevel::warn);
  }
  co_return QStringLiteral("Could not reach the card machine to cancel.");
}

// True only when the server took the answer. A refusal and a failed send both give false, and only
// the log tells them apart.
QCoro::Task<bool> TerminalSale::signature(QString at, bool accepted) {
  HttpRequest request;
  request.method = "POST";
  request.url = QUrl(base_() + QStringLiteral("/api/device/terminal/signature"));
  request.headers = jsonHeaders(headers_());
  // The same request carries both answers; the flag alone says whether the signature was accepted
  // or rejected.
  request.body = bodyOf(Json{{"at", jr::ss(at)}, {"accepted", accepted}});
  request.timeoutMs = signatureTimeoutMs_;
  DevLog& log = log_;
  try {
    const HttpResponse response = co_await http_.send(std::move(request));
    // Logged before the status is judged, so the entry records what the staff chose even when the
    // server refused it; the status is in the detail.
    log.add(kPay,
            QStringLiteral("signature ") + (accepted ? QStringLiteral("accepted") : QStringLiteral("rejected")) +
                QStringLiteral(" on the till"),
            QStringLiteral("http=%1").arg(response.status));
    co_return response.status == 202;
  } catch (const std::exception& e) {
    log.add(kPay, QStringLiteral("could not send the signature answer"), QString::fromUtf8(e.what()), LogLevel::warn);
  }
  // Reached only after an exception, since the response path has already returned.
  co_return false;
}

}  // namespace tavrin
