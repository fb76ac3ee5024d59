#pragma once
// What the live order feed's card refund needs of the card-payment side: the outcome of a run on the card
// machine (`TerminalOutcome`, `TerminalResult` with its human text), the words for the machine's prompts and
// session statuses, and the two calls that act on a terminal session (cancel it, answer its signature question).
// The card-payment subsystem's own sale runs on the same pieces when it is built.

#include "core/domain/json.h"
#include "net/http_client.h"

#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace tavrin {

class DevLog;

enum class TerminalOutcome { approved, declined, cancelled, expired, timedOut, offline, networkError, notPaired,
                             wouldNotStart };

struct TerminalResult {
  TerminalOutcome outcome = TerminalOutcome::wouldNotStart;
  std::optional<QString> ref;     // the machine's reference
  std::optional<QString> detail;  // the machine's result text, or the error
  std::optional<QString> tpi;     // the terminal that ran it
  Json receipt = Json::array();   // the machine's receipt lines

  // The human text of the outcome.
  QString message() const;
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

// The two actions on a terminal session that a running card payment or refund needs.
class TerminalSale {
 public:
  using Headers = std::function<HttpHeaders()>;
  using Base = std::function<QString()>;

  // `base` gives the device API's read base, `headers` the device headers, each read at every call.
  TerminalSale(HttpClient& http, DevLog& log, Base base, Headers headers, int cancelTimeoutMs = 8000,
               int signatureTimeoutMs = 10000);

  // Asks the machine to cancel the session; none when the cloud took it (202), else the text to show.
  QCoro::Task<std::optional<QString>> cancel(QString at);
  // Answers the signature question; whether the cloud took it (202).
  QCoro::Task<bool> signature(QString at, bool accepted);

 private:
  HttpClient& http_;
  DevLog& log_;
  Base base_;
  Headers headers_;
  int cancelTimeoutMs_;
  int signatureTimeoutMs_;
};

}  // namespace tavrin
