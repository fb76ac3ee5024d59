#pragma once
// A card sale on the shop's network card machine, run through the device API: start it for an amount on the
// machine chosen for this device, ask every second how the machine is getting on, pass on what it shows, send a
// cancel when staff ask for one, let staff answer the machine's signature check, and give up after 120 seconds
// without an end. The live order feed's card refund uses the same words, outcomes and session actions.
//
// No call throws to its caller: every failure is logged on channel "pay" and turned into an answer.

#include "core/domain/json.h"
#include "net/http_client.h"

#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace tavrin {

class Clock;
class DevLog;

enum class TerminalOutcome { approved, declined, cancelled, timedOut, expired, notPaired, networkError, offline,
                             wouldNotStart };

struct TerminalResult {
  TerminalOutcome outcome = TerminalOutcome::wouldNotStart;
  std::optional<QString> ref;     // the acquirer's reference of an ended sale
  std::optional<QString> detail;  // the machine's result text, or the start error, or "CLIENT_TIMEOUT"
  std::optional<QString> tpi;     // the terminal of a sale that did not reach the machine
  Json receipt = Json::array();   // the machine's receipt lines
  std::optional<QString> card;    // the card brand of an ended sale
  std::optional<QString> last4;
  // The device API answered that this basket was already paid and the sale followed was that earlier payment: the
  // money was taken before this charge, by a charge this till may never have heard the end of.
  bool earlier = false;

  // The human text of the outcome.
  QString message() const;
  // Brand and last digits of the card ("VISA •••• 1234"), from the receipt when the sale named neither.
  QString cardLabel() const;
};

namespace terminal_sale {

// The human line for the machine's prompt code ("PRESENT_CARD" → "Present the card on the machine").
QString machineSays(const QString& code);
// The human label of a terminal session status ("Initiated" → "In progress"); an unknown one as it is.
QString sessionStatusLabel(const QString& status);
// `machineSays(code)`, then a line break, "Machine status: " and the status label when it is not empty.
QString tillLine(const QString& code, const QString& status);
// Whether a refusal's text reads like a machine that is not on the network.
bool looksOffline(const QString& text);

}  // namespace terminal_sale

// The answer of `TerminalSale::start`.
struct TerminalStart {
  std::optional<QString> at;     // the sale's handle on the device API, when it started
  std::optional<QString> error;  // the reason, when it did not
  std::optional<QString> tid;    // the terminal that was asked
  bool earlier = false;          // the basket was already paid: `at` is that earlier payment's handle
};

// One usable answer of `TerminalSale::poll`.
struct TerminalPoll {
  std::optional<QString> card;
  bool finished = false;
  std::optional<QString> last4;
  bool ok = false;
  Json receipt = Json::array();
  std::optional<QString> ref;
  std::optional<QString> result;
  std::optional<QString> showing;
  std::optional<QString> status;
};

// What a sale needs of the device: its token, its chosen card machine, and a refresh of the device profile before
// a sale starts (so that a machine chosen in the back office is used). Each is read at every sale.
struct TerminalDevice {
  std::function<std::optional<QString>()> token;
  std::function<QString()> terminalId;
  std::function<QCoro::Task<>()> refresh;
  // What the device is called in the log ("no card machine paired with this device").
  QString noun = QStringLiteral("device");
  // The headers of its requests; none: `TerminalSale::saleHeaders` of the token.
  std::function<HttpHeaders()> headers{};
};

struct TerminalSaleTimings {
  int startTimeoutMs = 25000;
  int pollTimeoutMs = 10000;
  int cancelTimeoutMs = 8000;
  int signatureTimeoutMs = 10000;
  int pollEveryMs = 1000;
  int giveUpMs = 120000;
};

// The caller's side of one charge.
struct TerminalChargeCalls {
  // Read once a second; true once staff asked to cancel.
  std::function<bool()> cancelRequested;
  // Replaces the caller's one status line.
  std::function<void(const QString&)> onStatus;
  // Asks staff whether the signature matches: true, false, or none for no answer.
  std::function<QCoro::Task<std::optional<bool>>()> onSignature;
  // The machine no longer waits for the signature answer: close the question.
  std::function<void()> onSignatureGone;
  // The sale started on the machine under this handle; the first poll waits until it completes (so the handle can
  // be kept on disk before the machine is asked how the sale is getting on).
  std::function<QCoro::Task<>(QString)> onStarted;
  // The basket's identity (none or empty: the sale carries none), the same when the same ticket is rung again: the
  // device API answers a sale of a basket it already took the money for with that earlier payment.
  std::optional<QString> reference;
};

// A copy of the headers whose "content-type" is "application/json".
HttpHeaders withJsonType(HttpHeaders headers);

class TerminalSale {
 public:
  using Headers = std::function<HttpHeaders()>;
  using Base = std::function<QString()>;
  using Timings = TerminalSaleTimings;

  // `base` gives the device API's read base, `headers` the headers of these requests, each read at every call.
  TerminalSale(HttpClient& http, DevLog& log, Base base, Headers headers, int cancelTimeoutMs = 8000,
               int signatureTimeoutMs = 10000);
  // A sale for this device: `device` gives its token, machine and profile refresh; `clock` paces the give-up.
  TerminalSale(HttpClient& http, DevLog& log, const Clock& clock, Base base, TerminalDevice device,
               Timings timings = {});

  // The headers of the card sale requests: "authorization" "Bearer <token>", "x-device-token" and
  // "content-type" "application/json".
  static HttpHeaders saleHeaders(const std::optional<QString>& token);

  // Runs one card payment to its end; never fails.
  QCoro::Task<TerminalResult> charge(QString currency, double amount, TerminalChargeCalls calls);
  // Starts a sale for the amount on this device's machine; never fails.
  // With a `reference` (the order's id; empty: none), it is logged and sent as the sale's "reference".
  QCoro::Task<TerminalStart> start(QString currency, double amount,
                                   std::optional<QString> reference = std::nullopt);
  // How the sale is getting on; none when no usable answer came. Never fails.
  QCoro::Task<std::optional<TerminalPoll>> poll(QString at);
  // Asks the machine to cancel the session; none when the cloud took it (202), else the text to show.
  QCoro::Task<std::optional<QString>> cancel(QString at);
  // Answers the signature question; whether the cloud took it (202).
  QCoro::Task<bool> signature(QString at, bool accepted);

 private:
  HttpClient& http_;
  DevLog& log_;
  const Clock* clock_ = nullptr;
  Base base_;
  Headers headers_;
  TerminalDevice device_;
  Timings t_;
};

}  // namespace tavrin
