#pragma once
// Dojo's card-terminal REST API as the tests play it, over HTTPS on 127.0.0.1 (the fake server's test
// certificate): terminals, payment intents and terminal sessions, with the key checked on every request.
//
// A terminal session plays a script, one step per read of it ("GET /terminal-sessions/<id>"): it asks for the
// card on its first read, may ask for a signature, and ends on its `pollsToEnd`-th read as the script says (a
// captured sale captures its intent; a declined one leaves the intent "Created", as Dojo does). A cancel moves it
// to "CancelRequested" and its next read to "Canceled", unless the script refuses the cancel. A terminal with a
// session that has not ended refuses a new one (409). A session nobody reads ends "Expired" after
// `expireAfterMs` of wall time (a machine left alone times out).
//
// A route may also be given one-time answers (`queue`), played before the fake's own in the order given; a path
// ending in "*" stands for every path that begins with what comes before it.

#include "core/domain/json.h"
#include "support/fake_http_server.h"

#include <QElapsedTimer>
#include <QString>
#include <deque>
#include <map>
#include <optional>
#include <vector>

namespace tavrin::test {

struct DojoSessionScript {
  // A session that ends on its `polls`-th read, its cancel answered with `cancelStatus`.
  static DojoSessionScript endingAt(int polls, int cancelStatus = 200);

  int pollsToEnd = 3;
  // "Captured", "Declined", "Expired" or "Canceled".
  QString end = QStringLiteral("Captured");
  int signatureAtPoll = -1;  // the read at which the machine asks for a signature (−1: never)
  int cancelStatus = 200;    // the cancel's answer; 422: the card was presented, the sale carries on
  int signatureStatus = 200;
  // Receipt lines of a captured sale; empty: a short slip with "MID: <mid>".
  Json receipt;
  QString mid = QStringLiteral("12345678");
  bool captureIntent = true;  // a captured session captures its intent (false: the intent stays "Created")
};

struct DojoIntent {
  QString id;
  QString status = QStringLiteral("Created");
  std::int64_t value = 0;
  QString currency;
  QString reference;
};

struct DojoSession {
  QString id;
  QString terminalApiId;
  QString type;  // "Sale", "MatchedRefund", "UnlinkedRefund"
  QString intentId;
  std::int64_t value = 0;
  QString status = QStringLiteral("InitiateRequested");
  QString notification;
  int reads = 0;
  bool cancelAsked = false;
  std::optional<bool> signature;
  DojoSessionScript script;
  qint64 startedMs = 0;  // wall time of the fake's clock
  bool ended() const;
};

class FakeDojoApi {
 public:
  static constexpr const char* kKey = "sk_sandbox_0123456789abcdefWXYZ";

  FakeDojoApi();
  FakeDojoApi(const FakeDojoApi&) = delete;
  FakeDojoApi& operator=(const FakeDojoApi&) = delete;

  FakeHttpServer server{FakeHttpServer::tls};
  // "https://127.0.0.1:<port>"
  QString base() const { return server.baseUrl(); }

  // The key the fake takes ("Authorization: Basic <key>"); any other is answered 401.
  QString key = QString::fromLatin1(kKey);
  // The machines: API id → {tid, status}; "tm_1" ("T100") and "tm_2" ("T200") to begin with.
  struct Machine {
    QString tid;
    QString status = QStringLiteral("Available");
  };
  std::map<QString, Machine> machines;
  // The scripts of the next sessions, in order; `standing` once they are used up.
  std::deque<DojoSessionScript> next;
  DojoSessionScript standing;
  qint64 expireAfterMs = 60'000;

  std::map<QString, DojoIntent> intents;
  std::vector<DojoSession> sessions;  // in the order they started

  DojoSession* session(const QString& id);
  const DojoIntent* intent(const QString& id) const;
  // The sales captured, for their amount in minor units (session id → minor units).
  std::map<QString, std::int64_t> captured() const;
  // Requests to a path that begins with `prefix` (any method when empty).
  int count(const QString& prefix, const QString& method = {}) const;
  void queue(const QString& method, const QString& path, ScriptedResponse answer);

 private:
  std::optional<ScriptedResponse> answer(const RecordedRequest& r);
  ScriptedResponse sessionRead(DojoSession& s);
  Json sessionJson(const DojoSession& s) const;
  void end(DojoSession& s, const QString& status);
  std::vector<std::pair<QString, ScriptedResponse>> queued_;  // "METHOD path" → answer
  int intentCounter_ = 0;
  int sessionCounter_ = 0;
  QElapsedTimer wall_;
};

}  // namespace tavrin::test
