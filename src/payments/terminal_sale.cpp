/*
 * Carries one card payment from the request to its outcome. `charge` calls `start` for a handle,
 * then repeats `cancel` (when asked for), a pause and `poll` on that handle until the machine
 * reports an end or the time runs out, and it turns the last answer into a `TerminalResult`. A
 * signature question runs beside that loop, and the two agree through one shared flag on whether
 * the answer still counts. The functions in `terminal_sale` put codes into words and hold no state
 * between calls. Failed requests become return values, so the loop can simply ask again.
 */
#include "payments/terminal_sale.h"

#include "core/platform/clock.h"
#include "core/platform/dev_log.h"
#include "core/platform/tasks.h"

#include <QHash>
#include <QPointer>
#include <QUrl>
#include <qcoro/qcorotimer.h>

#include <chrono>
#include <cmath>
#include <exception>
#include <memory>

namespace tavrin {

namespace {
const QString kPay = QStringLiteral("pay");

// Gives the JSON as UTF-8 bytes, the form in which the start, cancel and signature requests are
// sent.
QByteArray bodyOf(const Json& j) { return QByteArray::fromStdString(j.dump()); }

// A machine's receipt is printed and passed on to the hub; a list longer than any real slip is cut here.
constexpr std::size_t kReceiptLinesKept = 200;
// A status read that failed is told at most once a minute: the sale polls every second or so.
constexpr std::int64_t kPollFailureLogEveryMs = 60'000;

// The view borrows the bytes of `body`, so the text is parsed without being copied first. Callers
// treat none as "not JSON" and still check for an object themselves, since a bare number or list
// is valid JSON too.
std::optional<Json> jsonOf(const QByteArray& body) {
  return jr::parse(std::string_view(body.constData(), std::size_t(body.size())), jr::kPeerLimits);
}

// The text under a key of an answer map, none when absent or null.
std::optional<QString> textAt(const Json& m, const char* key) {
  if (const Json* v = jr::field(m, key)) return jr::textOf(*v);
  return std::nullopt;
}

// An answer that the basket was already paid names what was paid; it stands for this basket only when that is
// the amount asked, to half a penny. An answer that says "alreadyPaid" without a readable amount proves nothing.
bool paidFor(const Json& body, double asked) {
  std::optional<double> paid;
  try {
    // An amount that is present but cannot be read as a number throws here, and it counts as not
    // paid: following the wrong payment would hand over goods for nothing, while a refusal only
    // makes staff look again.
    paid = jr::numberLoose(body, {"paidAmount"});
  } catch (const JsonError&) {
    return false;
  }
  // With no amount at all, the answer is taken for this basket only when it makes no "alreadyPaid"
  // claim and has no "paidAmount" key.
  if (!paid) return !jr::trueOnly(body, {"alreadyPaid"}) && !jr::has(body, {"paidAmount"});
  // The margin absorbs the rounding of doubles but not a penny: asked 12.50, a paid 12.5 differs
  // by 0 and passes, while 12.51 differs by about 0.01 and fails.
  return std::fabs(*paid - asked) <= 0.005;
}

// Rounds to two decimals and then drops trailing zeros and a bare point for the log: 12.50 gives
// "12.5" and 12.00 gives "12". The loop stops once the point is gone, so 100.00 ends as "100" and
// keeps its own zeros.
QString plainAmount(double amount) {
  QString t = QString::number(amount, 'f', 2);
  while (t.contains(QLatin1Char('.')) && (t.endsWith(QLatin1Char('0')) || t.endsWith(QLatin1Char('.')))) t.chop(1);
  return t;
}

}  // namespace

// The switch has no default, so a compiler that checks enum switches can point out an outcome
// added later without a text; the empty return after it serves only a value outside the
// enumerators.
QString TerminalResult::message() const {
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
      // The trailing space belongs to the name, so that the sentence keeps single spaces both with
      // a terminal id and without one.
      const QString named = tpi && !tpi->isEmpty() ? *tpi + QLatin1Char(' ') : QString();
      return QStringLiteral("Card machine ") + named + QStringLiteral("is off the network — check the machine itself");
    }
    case TerminalOutcome::wouldNotStart:
      return QStringLiteral("The card machine would not start") +
             (detail ? QStringLiteral(" — ") + *detail : QString());
  }
  return {};
}

// Tries the sources from best to weakest: brand with digits, digits alone, the digits on the
// receipt, then the brand alone. The result is empty when none of them is known.
QString TerminalResult::cardLabel() const {
  const QString brand = card.value_or(QString());
  const QString four = last4.value_or(QString());
  if (!brand.isEmpty() && !four.isEmpty()) return brand + QStringLiteral(" •••• ") + four;
  if (!four.isEmpty()) return QStringLiteral("•••• ") + four;
  // The receipt is searched only when the sale gave no last digits. A line whose value is "Card
  // no: ************1234" loses its label and mask and yields "•••• 1234".
  if (receipt.is_array()) {
    for (const Json& line : receipt) {
      if (!line.is_object()) continue;
      QString value = jr::textOr(line, {"value"});
      if (!value.startsWith(QLatin1String("Card no:"))) continue;
      value.remove(QStringLiteral("Card no: ************"));
      value = value.trimmed();
      // A card line with nothing left after the mask is passed over, and the search goes on with
      // the next line. The brand is not put in front here, even when it is known.
      if (!value.isEmpty()) return QStringLiteral("•••• ") + value;
    }
  }
  return brand;
}

namespace terminal_sale {

// The table is built on the first call and shared by later ones. An empty code means that the
// machine has shown nothing yet, and a code outside the table is still made readable: "ENTER_TIP"
// becomes "enter tip".
QString machineSays(const QString& code) {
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
  if (code.isEmpty()) return QStringLiteral("Waiting for the card machine…");
  if (const auto it = table.constFind(code); it != table.constEnd()) return *it;
  QString words = code;
  words.replace(QLatin1Char('_'), QLatin1Char(' '));
  return words.toLower();
}

// Matching is exact, case included. Both spellings of the cancelled status are listed so that they
// read the same, and an empty status comes back empty, which callers use to leave the status line
// out.
QString sessionStatusLabel(const QString& status) {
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
  return status;
}

// For "PIN_ENTRY" and "Initiated" this gives "Customer is entering their PIN", then on a second
// line "Machine status: In progress".
QString tillLine(const QString& code, const QString& status) {
  QString line = machineSays(code);
  const QString label = sessionStatusLabel(status);
  if (!label.isEmpty()) line += QStringLiteral("\nMachine status: ") + label;
  return line;
}

// Works on free text from the other side, so it compares in lower case and looks for fragments
// anywhere: "Terminal is OFFLINE" matches. The result only chooses between the outcomes `offline`
// and `wouldNotStart`.
bool looksOffline(const QString& text) {
  const QString t = text.toLower();
  return t.contains(QLatin1String("unavailable")) || t.contains(QLatin1String("not available")) ||
         t.contains(QLatin1String("offline")) || t.contains(QLatin1String("no terminal"));
}

}  // namespace terminal_sale

HttpHeaders withJsonType(HttpHeaders h) {
  // Header names are case-insensitive in HTTP, so "Content-Type" must be found as well; otherwise
  // the request would carry the header twice. An existing entry keeps its place and its spelling,
  // and only its value changes.
  for (auto& [name, value] : h)
    if (name.compare("content-type", Qt::CaseInsensitive) == 0) {
      value = "application/json";
      return h;
    }
  h.emplaceBack(QByteArrayLiteral("content-type"), QByteArrayLiteral("application/json"));
  return h;
}

// Leaves `clock_` null and `device_` empty. An object built this way can poll, cancel and answer
// signatures for a handle it is given, but its `start` ends with "pay_no_terminal", because there
// is no token to read.
TerminalSale::TerminalSale(HttpClient& http, DevLog& log, Base base, Headers headers, int cancelTimeoutMs,
                           int signatureTimeoutMs)
    : http_(http), log_(log), base_(std::move(base)), headers_(std::move(headers)) {
  t_.cancelTimeoutMs = cancelTimeoutMs;
  t_.signatureTimeoutMs = signatureTimeoutMs;
}

TerminalSale::TerminalSale(HttpClient& http, DevLog& log, const Clock& clock, Base base, TerminalDevice device,
                           Timings timings)
    : http_(http), log_(log), clock_(&clock), base_(std::move(base)), device_(std::move(device)), t_(timings) {
  // Reads the member `device_`, since the parameter `device` has already been moved from. The
  // fallback keeps the token function and not a token, so a token renewed later is used by the
  // next request.
  headers_ = device_.headers ? device_.headers
                             : Headers([token = device_.token] { return saleHeaders(token ? token() : std::nullopt); });
}

// A missing token gives an empty "x-device-token" and a bare "Bearer "; `start` therefore checks
// for the token itself before it sends anything.
HttpHeaders TerminalSale::saleHeaders(const std::optional<QString>& token) {
  const QByteArray t = token.value_or(QString()).toUtf8();
  return {{QByteArrayLiteral("authorization"), QByteArrayLiteral("Bearer ") + t},
          {QByteArrayLiteral("x-device-token"), t},
          {QByteArrayLiteral("content-type"), QByteArrayLiteral("application/json")}};
}

QCoro::Task<TerminalStart> TerminalSale::start(QString currency, double amount, std::optional<QString> reference) {
  DevLog& log = log_;
  // The refresh comes before the terminal id and the token are read, so that both come from the
  // renewed profile. Its failure does not stop the sale, which goes on with whatever the device
  // already holds.
  if (device_.refresh) {
    try {
      co_await device_.refresh();
    } catch (const std::exception& e) {
      log.add(kPay, QStringLiteral("could not refresh the device profile before the sale"), QString::fromUtf8(e.what()),
              LogLevel::warn);
    }
  }
  const QString id = device_.terminalId ? device_.terminalId().trimmed() : QString();
  const std::optional<QString> token = device_.token ? device_.token() : std::nullopt;
  // Nothing has been sent at this point, so no sale can be running. The reason is a fixed word
  // that `outcomeOfStart` compares exactly; changing it here alone would turn `notPaired` into
  // `wouldNotStart`.
  if (!token || token->isEmpty() || id.isEmpty()) {
    log.add(kPay, QStringLiteral("no card machine paired with this ") + device_.noun, std::nullopt, LogLevel::warn);
    co_return TerminalStart{std::nullopt, QStringLiteral("pay_no_terminal"), std::nullopt};
  }
  // Keeps two cases apart in the log: no reference given leaves the detail out, and an empty one
  // is told as "no reference". Neither is sent in the request.
  std::optional<QString> refDetail;
  if (reference) refDetail = reference->isEmpty() ? QStringLiteral("no reference") : *reference;
  log.add(kPay, QStringLiteral("asking terminal ") + id + QStringLiteral(" for £") + plainAmount(amount), refDetail);
  HttpRequest request;
  request.method = "POST";
  request.url = QUrl(base_() + QStringLiteral("/api/device/terminal/sale"));
  request.headers = headers_();
  Json saleBody{{"terminalId", jr::ss(id)}, {"amount", amount}, {"currency", jr::ss(currency)}};
  if (reference && !reference->isEmpty()) saleBody["reference"] = jr::ss(*reference);
  request.body = bodyOf(saleBody);
  request.timeoutMs = t_.startTimeoutMs;
  try {
    const HttpResponse response = co_await http_.send(std::move(request));
    const std::optional<Json> body = jsonOf(response.body);
    // Thrown to reach the catch below, so an answer that is not JSON, such as a proxy's HTML page,
    // ends as "pay_unreachable" and not as a refusal by the machine.
    if (!body) throw std::runtime_error("the answer was not JSON");
    // `at` can only be set when the body is an object, so the branches that test it may read other
    // keys of the body without checking again.
    const std::optional<QString> at = body->is_object() ? textAt(*body, "at") : std::nullopt;
    // Both parts are needed: a 202 without a handle leaves nothing to poll, and falls through to
    // the refusal at the end.
    if (response.status == 202 && at) {
      log.add(kPay, QStringLiteral("the terminal took it — waiting for the customer"));
      co_return TerminalStart{at, std::nullopt, id};
    }
    // Must stand before the plain 409 branch, which accepts any handle. Asked 12.50 and told 10,
    // the gap of 2.5 is over the margin, so no handle is returned and `charge` stops with the
    // answer's message as the reason.
    if (response.status == 409 && at && !paidFor(*body, amount)) {
      // The machine's earlier payment was not this basket's amount: following it would report this basket paid.
      const QString reason = textAt(*body, "message").value_or(QStringLiteral("pay_would_not_start"));
      log.add(kPay, QStringLiteral("the terminal's earlier payment was for another amount — this basket is not paid"),
              QStringLiteral("at=") + *at + QStringLiteral("  paid=") +
                  textAt(*body, "paidAmount").value_or(QStringLiteral("?")) + QStringLiteral("  asked=") +
                  plainAmount(amount),
              LogLevel::warn);
      co_return TerminalStart{std::nullopt, reason, id};
    }
    if (response.status == 409 && at) {
      const QString paid = textAt(*body, "paidAmount").value_or(QStringLiteral("?"));
      log.add(kPay, QStringLiteral("this basket was already paid for — recovering"),
              QStringLiteral("at=") + *at + QStringLiteral("  paid=") + paid);
      // The earlier payment's handle is returned like a new one, so `charge` polls it in the usual
      // way and takes card, receipt and outcome from it; the last field is what tells the caller
      // that no new payment was begun.
      co_return TerminalStart{at, std::nullopt, id, true};
    }
    QString reason = QStringLiteral("pay_would_not_start");
    if (body->is_object())
      if (auto message = textAt(*body, "message")) reason = *message;
    log.add(kPay, QStringLiteral("the terminal would not start"),
            QStringLiteral("http=%1  ").arg(response.status) + reason, LogLevel::warn);
    co_return TerminalStart{std::nullopt, reason, id};
  } catch (const std::exception& e) {
    log.add(kPay, QStringLiteral("could not reach the card machine"), QString::fromUtf8(e.what()), LogLevel::warn);
  }
  // Reached only through the catch, after the request was prepared. `outcomeOfStart` turns this
  // reason into `networkError`.
  co_return TerminalStart{std::nullopt, QStringLiteral("pay_unreachable"), id};
}

QCoro::Task<std::optional<TerminalPoll>> TerminalSale::poll(QString at) {
  HttpRequest request;
  // The handle is percent-encoded because a "&", "+" or "#" inside it would otherwise change the
  // query.
  request.url = QUrl(base_() + QStringLiteral("/api/device/terminal/status?at=") +
                     QString::fromLatin1(QUrl::toPercentEncoding(at)));
  request.headers = headers_();
  request.timeoutMs = t_.pollTimeoutMs;
  // The reference is taken before the request is awaited, so the code that runs after the
  // suspension writes its log lines without going through `this`.
  DevLog& log = log_;
  try {
    const HttpResponse response = co_await http_.send(std::move(request));
    // A machine that answered badly is not one that has not answered yet: both are asked again, but the first is
    // told in the log.
    if (response.status != 200) {
      log.addLimited(kPay, QStringLiteral("the card machine's status could not be read"),
                     QStringLiteral("http=%1").arg(response.status), LogLevel::warn, kPollFailureLogEveryMs);
      co_return std::nullopt;
    }
    const std::optional<Json> body = jsonOf(response.body);
    if (!body || !body->is_object()) {
      log.addLimited(kPay, QStringLiteral("the card machine's status could not be read"),
                     QStringLiteral("the answer was not a JSON object"), LogLevel::warn, kPollFailureLogEveryMs);
      co_return std::nullopt;
    }
    // The text fields stay none when the answer leaves them out or gives null, which lets `charge`
    // and `cardLabel` tell "not said" from a value. A missing or unusable receipt leaves the empty
    // array.
    TerminalPoll p;
    p.finished = jr::trueOnly(*body, {"finished"});
    p.ok = jr::trueOnly(*body, {"ok"});
    if (const Json* receipt = jr::list(*body, {"receipt"})) {
      for (const Json& line : *receipt) {
        if (p.receipt.size() >= kReceiptLinesKept) break;
        p.receipt.push_back(line);
      }
    }
    p.card = textAt(*body, "card");
    p.last4 = textAt(*body, "last4");
    p.ref = textAt(*body, "ref");
    p.result = textAt(*body, "result");
    p.showing = textAt(*body, "showing");
    p.status = textAt(*body, "status");
    // The end is logged with its authorisation and brand, as a warning when the sale was not
    // approved; polls before the end write nothing when they succeed.
    if (p.finished) {
      log.add(kPay, QStringLiteral("terminal says ") + p.result.value_or(QString()),
              QStringLiteral("auth=") + textAt(*body, "auth").value_or(QStringLiteral("-")) +
                  QStringLiteral("  card=") + p.card.value_or(QStringLiteral("-")),
              p.ok ? LogLevel::info : LogLevel::warn);
    }
    co_return p;
  } catch (const std::exception& e) {
    log.addLimited(kPay, QStringLiteral("the card machine's status could not be read"), QString::fromUtf8(e.what()),
                   LogLevel::warn, kPollFailureLogEveryMs);
  }
  co_return std::nullopt;
}

namespace {

// The two fixed words are tested before the free text, so that the search for offline phrases only
// sees what the other side wrote. Other texts, the default "pay_would_not_start" among them,
// become `wouldNotStart`.
TerminalOutcome outcomeOfStart(const QString& error) {
  if (error == QLatin1String("pay_no_terminal")) return TerminalOutcome::notPaired;
  if (error == QLatin1String("pay_unreachable")) return TerminalOutcome::networkError;
  if (terminal_sale::looksOffline(error)) return TerminalOutcome::offline;
  return TerminalOutcome::wouldNotStart;
}

// The order decides: `ok` wins over any text, and a result that names both a cancel and a time-out
// counts as cancelled. "TIMED_OUT" and "TIMEOUT" both contain "TIME"; a text that matches nothing,
// or none at all, is a decline.
TerminalOutcome outcomeOfEnd(const TerminalPoll& p) {
  if (p.ok) return TerminalOutcome::approved;
  const QString result = p.result.value_or(QString()).toUpper();
  if (result.contains(QLatin1String("CANCEL"))) return TerminalOutcome::cancelled;
  if (result == QLatin1String("EXPIRED")) return TerminalOutcome::expired;
  if (result.contains(QLatin1String("TIME"))) return TerminalOutcome::timedOut;
  return TerminalOutcome::declined;
}

// What the polling loop and the signature question share.
struct SignatureShared {
  // True from the moment staff are asked until either side ends the question: the answer arriving,
  // or the loop seeing the machine move on. Whichever clears it first decides whether the answer
  // is sent.
  bool waiting = false;
};

}  // namespace

QCoro::Task<TerminalResult> TerminalSale::charge(QString currency, double amount, TerminalChargeCalls calls) {
  // The later steps need the handle, so a failed start returns before any callback has run. The
  // raw reason is kept in `detail`, where `message` can show it.
  const TerminalStart started = co_await start(currency, amount, calls.reference);
  if (!started.at) {
    TerminalResult r;
    r.outcome = outcomeOfStart(started.error.value_or(QString()));
    r.detail = started.error;
    r.tpi = started.tid;
    co_return r;
  }
  const QString at = *started.at;
  if (calls.onStarted) co_await calls.onStarted(at);
  // Holds `calls` by reference, which works across the awaits because the parameter was taken by
  // value and lives in the coroutine's frame until the end.
  auto status = [&calls](const QString& text) {
    if (calls.onStatus) calls.onStatus(text);
  };
  const Clock fallback;
  const Clock& clock = clock_ ? *clock_ : fallback;
  // Counted on the monotonic clock, so setting the device's time during a payment neither shortens
  // nor stretches the wait. The time spent in `start` and `onStarted` is not included.
  const std::int64_t deadline = clock.monotonicMs() + t_.giveUpMs;
  bool cancelSent = false;
  bool signatureAsked = false;
  std::optional<QString> cancelReply;
  // Held by a shared pointer because the detached question can finish after `charge` has returned,
  // and it still reads and writes the flag then.
  auto shared = std::make_shared<SignatureShared>();
  DevLog& log = log_;
  // An open signature question keeps the loop going past the deadline, so that staff are not cut
  // off while they compare the slip.
  while (clock.monotonicMs() < deadline || shared->waiting) {
    // A cancel is sent at most once in a charge and does not end it: the card may already be in
    // and the payment may still be approved, so only a later poll settles the outcome.
    if (!cancelSent && calls.cancelRequested && calls.cancelRequested()) {
      status(QStringLiteral("Cancelling on the card machine…"));
      cancelReply = co_await cancel(at);
      cancelSent = true;
    }
    // The pause stands before the poll, so a failed poll, which jumps back to the top, also waits
    // before the next request instead of repeating at once.
    co_await QCoro::sleepFor(std::chrono::milliseconds(t_.pollEveryMs));
    const std::optional<TerminalPoll> p = co_await poll(at);
    if (!p) continue;
    const QString showing = p->showing.value_or(QString());
    // Compared by its beginning, so a longer code that starts with the same words also counts. A
    // finished sale is left out here, because it must reach the ending below whatever the machine
    // still shows.
    if (!p->finished && showing.startsWith(QLatin1String("SIGNATURE_VERIFICATION"))) {
      status(QStringLiteral("Check the signature on the slip"));
      // Staff are asked once per charge, however many polls show the prompt. Without an
      // `onSignature` only the status line asks for the check, and the loop goes on polling.
      if (!signatureAsked && calls.onSignature) {
        shared->waiting = true;
        // The question runs beside the polling; its answer is sent from its own completion.
        auto ask = [](std::shared_ptr<SignatureShared> s, TerminalChargeCalls c, TerminalSale* sale,
                      QString handle) -> QCoro::Task<> {
          std::optional<bool> answer;
          try {
            answer = co_await c.onSignature();
          } catch (const std::exception&) {
            // A question that fails counts as no answer: nothing is sent to the machine, and the
            // flag is still cleared below so that it no longer holds the loop open.
            answer.reset();
          }
          // Read before it is cleared. If the loop has already cleared it, the machine has moved
          // on and a late answer is dropped instead of being sent to a session that no longer
          // asks.
          const bool stillWaiting = s->waiting;
          s->waiting = false;
          if (answer && stillWaiting) co_await sale->signature(handle, *answer);
        };
        runDetached(ask(shared, calls, this, at), QPointer<DevLog>(&log), kPay, QStringLiteral("signature question"));
      }
      signatureAsked = true;
      continue;
    }
    // Still true here means that the prompt went away with no answer from staff. An end counts as
    // well, so the question is closed before the result is returned; after an answer the flag is
    // false and `onSignatureGone` is not called.
    if (shared->waiting) {
      shared->waiting = false;
      log.add(kPay, QStringLiteral("the machine moved on without a signature answer"),
              QStringLiteral("showing=") + (showing.isEmpty() ? QStringLiteral("-") : showing) +
                  QStringLiteral(" finished=") + (p->finished ? QStringLiteral("true") : QStringLiteral("false")));
      if (calls.onSignatureGone) calls.onSignatureGone();
    }
    if (p->finished) {
      TerminalResult r;
      r.outcome = outcomeOfEnd(*p);
      r.ref = p->ref;
      r.detail = p->result;
      r.receipt = p->receipt;
      r.card = p->card;
      r.last4 = p->last4;
      r.earlier = started.earlier;
      co_return r;
    }
    QString line = terminal_sale::machineSays(showing);
    const QString label = terminal_sale::sessionStatusLabel(p->status.value_or(QString()));
    if (!label.isEmpty()) line += QStringLiteral("\nMachine status: ") + label;
    // The reply to a cancel is repeated under each later status line, because `onStatus` replaces
    // the whole text and staff would otherwise lose it after one poll. A cancel that was taken has
    // no reply and adds nothing.
    if (cancelReply) line += QStringLiteral("\n") + *cancelReply;
    status(line);
  }
  log.add(kPay, QStringLiteral("gave up waiting on the terminal"), std::nullopt, LogLevel::warn);
  TerminalResult r;
  r.outcome = TerminalOutcome::timedOut;
  // The outcome is the same as for a time-out told by the machine; this detail is what shows that
  // the till stopped waiting by itself.
  r.detail = QStringLiteral("CLIENT_TIMEOUT");
  r.earlier = started.earlier;
  co_return r;
}

QCoro::Task<std::optional<QString>> TerminalSale::cancel(QString at) {
  HttpRequest request;
  request.method = "POST";
  request.url = QUrl(base_() + QStringLiteral("/api/device/terminal/cancel"));
  request.headers = withJsonType(headers_());
  request.body = bodyOf(Json{{"at", jr::ss(at)}});
  request.timeoutMs = t_.cancelTimeoutMs;
  DevLog& log = log_;
  try {
    const HttpResponse response = co_await http_.send(std::move(request));
    log.add(kPay, QStringLiteral("asked the terminal to cancel"), QStringLiteral("http=%1").arg(response.status));
    // Means only that the request was taken, not that the payment was stopped, which is why
    // `charge` keeps polling after it.
    if (response.status == 202) co_return std::nullopt;
    // A refusal without a readable body is still a refusal, not a machine out of reach.
    const std::optional<Json> body =
        jr::parse(std::string_view(response.body.constData(), std::size_t(response.body.size())), jr::kPeerLimits);
    // A message is used only when it is there and not null; otherwise the fixed sentence below is
    // returned, so a refusal does not come back as none and look like success.
    if (body && body->is_object())
      if (const auto it = body->find("message"); it != body->end() && !it->is_null()) co_return jr::textOf(*it);
    co_return QStringLiteral("The card machine did not take the cancel.");
  } catch (const std::exception& e) {
    log.add(kPay, QStringLiteral("could not ask the terminal to cancel"), QString::fromUtf8(e.what()),
            LogLevel::warn);
  }
  co_return QStringLiteral("Could not reach the card machine to cancel.");
}

// False covers both a refusal and a request that failed. `charge` does not use the result: its
// next polls show whether the machine took the answer.
QCoro::Task<bool> TerminalSale::signature(QString at, bool accepted) {
  HttpRequest request;
  request.method = "POST";
  request.url = QUrl(base_() + QStringLiteral("/api/device/terminal/signature"));
  request.headers = withJsonType(headers_());
  request.body = bodyOf(Json{{"at", jr::ss(at)}, {"accepted", accepted}});
  request.timeoutMs = t_.signatureTimeoutMs;
  DevLog& log = log_;
  try {
    const HttpResponse response = co_await http_.send(std::move(request));
    log.add(kPay,
            QStringLiteral("signature ") + (accepted ? QStringLiteral("accepted") : QStringLiteral("rejected")) +
                QStringLiteral(" on the till"),
            QStringLiteral("http=%1").arg(response.status));
    co_return response.status == 202;
  } catch (const std::exception& e) {
    log.add(kPay, QStringLiteral("could not send the signature answer"), QString::fromUtf8(e.what()), LogLevel::warn);
  }
  co_return false;
}

}  // namespace tavrin
