/*
 * Plays a card-terminal REST service on top of the scripted HTTP server. The constructor installs
 * `answer` as the server's responder; it tries one-time answers first, then checks the key, then
 * routes by path segments. Creating an intent stores it, starting a sale session refers to it by
 * id, and each read of the session moves its state on through `sessionRead`. `end` is the one
 * place where a captured sale reaches its intent. A session gets its own copy of the script when
 * it starts, so later changes to `standing` do not touch sessions already running.
 */
#include "support/fake_dojo_api.h"

namespace tavrin::test {

namespace {

ScriptedResponse refusal(int status, const char* detail) {
  return ScriptedResponse::json(Json{{"status", status}, {"detail", detail}}, status);
}

// `value` goes out as the integer it is, in minor units: 1250 stays 1250, not 12.50. An intent
// created without a currency is reported in GBP.
Json amountJson(std::int64_t value, const QString& currency) {
  return Json{{"value", value}, {"currencyCode", jr::ss(currency.isEmpty() ? QStringLiteral("GBP") : currency)}};
}

Json intentJson(const DojoIntent& i) {
  Json j{{"id", jr::ss(i.id)},
         {"status", jr::ss(i.status)},
         {"amount", amountJson(i.value, i.currency)},
         {"reference", jr::ss(i.reference)},
         {"captureMode", "Auto"}};
  // This code never sets "Authorized" itself, but `intents` is public, so a test may.
  if (i.status == QLatin1String("Captured") || i.status == QLatin1String("Authorized"))
    j["paymentMethod"] = Json{{"authCode", "A1B2C3"}, {"cardScheme", "VISA"}, {"type", "Card"}};
  return j;
}

Json slip(const QString& mid) {
  return Json::array(
      {Json{{"lineType", "Text"},
            {"text", Json{{"value", "CARD SALE"}, {"emphasisBold", true}, {"size", "SizeHeader1"}, {"align", "AlignCenter"}}}},
       Json{{"lineType", "NewLine"}},
       Json{{"lineType", "Text"}, {"text", Json{{"value", jr::ss(QStringLiteral("MID: ") + mid)}}}},
       Json{{"lineType", "SingleLineSeperator"}},
       Json{{"lineType", "Text"}, {"text", Json{{"value", "Card no: ************4242"}}}}});
}

}  // namespace

// The other fields keep their defaults, so `endingAt(1)` ends "Captured" on the first read and the
// card prompt is never shown.
DojoSessionScript DojoSessionScript::endingAt(int polls, int cancelStatus) {
  DojoSessionScript s;
  s.pollsToEnd = polls;
  s.cancelStatus = cancelStatus;
  return s;
}

// "CancelRequested" and "SignatureVerificationAccepted" still count as running, so the terminal
// stays busy until a read or the expiry ends the session.
bool DojoSession::ended() const {
  return status == QLatin1String("Captured") || status == QLatin1String("Declined") ||
         status == QLatin1String("Expired") || status == QLatin1String("Canceled");
}

FakeDojoApi::FakeDojoApi() {
  // Must run before any session starts: start times and expiry are both measured on this clock.
  wall_.start();
  machines[QStringLiteral("tm_1")] = Machine{QStringLiteral("T100")};
  // The status is only reported in the terminals list; starting a session on "tm_2" is not refused
  // because of it.
  machines[QStringLiteral("tm_2")] = Machine{QStringLiteral("T200"), QStringLiteral("InUse")};
  server.setResponder([this](const RecordedRequest& r) { return answer(r); });
}

// The pointer goes into a vector that grows with each started session, so don't hold it across
// another start.
DojoSession* FakeDojoApi::session(const QString& id) {
  for (DojoSession& s : sessions)
    if (s.id == id) return &s;
  return nullptr;
}

const DojoIntent* FakeDojoApi::intent(const QString& id) const {
  const auto it = intents.find(id);
  return it == intents.end() ? nullptr : &it->second;
}

// Goes by the session's own status, so a sale whose script leaves the intent "Created" is still
// counted. Captured refunds are left out.
std::map<QString, std::int64_t> FakeDojoApi::captured() const {
  std::map<QString, std::int64_t> out;
  for (const DojoSession& s : sessions)
    if (s.type == QLatin1String("Sale") && s.status == QLatin1String("Captured")) out[s.id] = s.value;
  return out;
}

// Query strings are not part of the path. The prefix "/terminal-sessions" counts starts and reads
// as well as cancel and signature requests.
int FakeDojoApi::count(const QString& prefix, const QString& method) const {
  int n = 0;
  for (const RecordedRequest& r : server.requests())
    if (r.path.startsWith(prefix) && (method.isEmpty() || r.method.compare(method, Qt::CaseInsensitive) == 0)) ++n;
  return n;
}

void FakeDojoApi::queue(const QString& method, const QString& path, ScriptedResponse answer) {
  queued_.emplace_back(method.toUpper() + u' ' + path, std::move(answer));
}

void FakeDojoApi::end(DojoSession& s, const QString& status) {
  s.status = status;
  // A matched refund names an intent too, but its capture must not mark that intent as paid.
  if (status == QLatin1String("Captured") && s.type == QLatin1String("Sale") && s.script.captureIntent)
    if (auto it = intents.find(s.intentId); it != intents.end()) it->second.status = QStringLiteral("Captured");
}

Json FakeDojoApi::sessionJson(const DojoSession& s) const {
  Json details{{"sessionType", jr::ss(s.type)}};
  const Json amount = amountJson(s.value, QStringLiteral("GBP"));
  // A sale names only its intent, while refunds carry their amount here. Any type other than the
  // first two is written as an unlinked refund.
  if (s.type == QLatin1String("Sale")) details["sale"] = Json{{"paymentIntentId", jr::ss(s.intentId)}};
  else if (s.type == QLatin1String("MatchedRefund"))
    details["matchedRefund"] = Json{{"paymentIntentId", jr::ss(s.intentId)}, {"amount", amount}};
  else details["unlinkedRefund"] = Json{{"amount", amount}};
  Json j{{"id", jr::ss(s.id)}, {"terminalId", jr::ss(s.terminalApiId)}, {"status", jr::ss(s.status)}, {"details", details}};
  if (!s.notification.isEmpty())
    j["notificationEvents"] = Json::array({Json{{"notificationType", jr::ss(s.notification)}}});
  if (s.status == QLatin1String("Captured")) {
    j["paymentDetails"] = Json{{"authCode", "A1B2C3"}, {"amount", amount},
                               {"card", Json{{"cardType", "VISA"}, {"last4PAN", "4242"}}}};
    // A script's receipt is null until set, which selects the slip. Any array, even an empty one,
    // is sent as it is.
    j["receipt"] = Json{{"lines", s.script.receipt.is_array() ? s.script.receipt : slip(s.script.mid)}};
  }
  return j;
}

// Plays one step of the script. The order of the checks decides what wins: expiry, then a cancel,
// then a pending signature, then the script's own steps. A session that has ended no longer
// changes or counts reads.
ScriptedResponse FakeDojoApi::sessionRead(DojoSession& s) {
  if (!s.ended() && wall_.elapsed() - s.startedMs > expireAfterMs) end(s, QStringLiteral("Expired"));
  if (!s.ended()) {
    ++s.reads;
    if (s.cancelAsked) {
      end(s, QStringLiteral("Canceled"));
    } else if (s.status == QLatin1String("SignatureVerificationRequired")) {
      if (s.signature && !*s.signature) end(s, QStringLiteral("Declined"));
      else if (s.signature) s.status = QStringLiteral("SignatureVerificationAccepted");
    } else if (s.reads == s.script.signatureAtPoll) {
      s.status = QStringLiteral("SignatureVerificationRequired");
    } else if (s.reads >= s.script.pollsToEnd) {
      end(s, s.script.end);
    } else {
      s.status = QStringLiteral("Initiated");
      s.notification = s.reads == 1 ? QStringLiteral("PresentCard") : QStringLiteral("EnterPin");
    }
    // Ends in the same read when the signature used up the remaining polls. With `signatureAtPoll`
    // 2 and `pollsToEnd` 3, a verdict given before read 3 makes that read accept the signature and
    // end the sale.
    if (s.status == QLatin1String("SignatureVerificationAccepted") && s.reads >= s.script.pollsToEnd)
      end(s, s.script.end);
  }
  return ScriptedResponse::json(sessionJson(s));
}

std::optional<ScriptedResponse> FakeDojoApi::answer(const RecordedRequest& r) {
  const QString method = r.method.toUpper();
  // One-time answers come before the key check, so they are played even to a request with a wrong
  // key. The first match in queue order is used up.
  for (auto it = queued_.begin(); it != queued_.end(); ++it) {
    const QString& route = it->first;
    const bool wild = route.endsWith(QLatin1Char('*'));
    const QString want = method + u' ' + r.path;
    if (wild ? want.startsWith(route.chopped(1)) : want == route) {
      ScriptedResponse a = it->second;
      queued_.erase(it);
      return a;
    }
  }
  if (r.header("authorization") != QByteArray("Basic ") + key.toUtf8()) return refusal(401, "Invalid API key.");
  // `value(n)` gives an empty string past the end, so short paths need no separate check before
  // they are compared.
  const QStringList path = r.path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
  const Json parsed = r.json();
  const Json body = parsed.is_object() ? parsed : Json::object();

  if (path.value(0) == QLatin1String("terminals") && path.size() == 1 && method == QLatin1String("GET")) {
    Json list = Json::array();
    for (const auto& [id, m] : machines)
      list.push_back(Json{{"id", jr::ss(id)}, {"status", jr::ss(m.status)},
                          {"properties", Json{{"tid", jr::ss(m.tid)}}}, {"updatedAt", "2026-01-15T11:00:00Z"}});
    return ScriptedResponse::json(list);
  }

  if (path.value(0) == QLatin1String("payment-intents")) {
    if (path.size() == 1 && method == QLatin1String("POST")) {
      DojoIntent i;
      i.id = QStringLiteral("pi_%1").arg(++intentCounter_);
      i.value = jr::integerOr(body.value("amount", Json::object()), {"value"}, 0);
      i.currency = jr::textOr(body.value("amount", Json::object()), {"currencyCode"});
      i.reference = jr::textOr(body, {"reference"});
      intents[i.id] = i;
      return ScriptedResponse::json(intentJson(i));
    }
    auto it = intents.find(path.value(1));
    if (path.size() != 2 || it == intents.end()) return refusal(404, "Payment intent not found.");
    if (method == QLatin1String("GET")) return ScriptedResponse::json(intentJson(it->second));
    if (method == QLatin1String("DELETE")) {
      // The record is kept, so later reads show "Canceled" and a sale on this intent is refused.
      it->second.status = QStringLiteral("Canceled");
      return ScriptedResponse::json(intentJson(it->second));
    }
    return std::nullopt;
  }

  if (path.value(0) == QLatin1String("terminal-sessions")) {
    if (path.size() == 1 && method == QLatin1String("POST")) {
      const QString terminal = jr::textOr(body, {"terminalId"});
      if (!machines.count(terminal)) return refusal(404, "Terminal not found.");
      for (DojoSession& other : sessions) {
        if (other.terminalApiId != terminal) continue;
        // Expiry is checked here as well as on reads, so a session that nobody polls does not
        // block its terminal for good.
        if (!other.ended() && wall_.elapsed() - other.startedMs > expireAfterMs) end(other, QStringLiteral("Expired"));
        if (!other.ended()) return refusal(409, "The terminal is busy.");
      }
      const Json raw = body.value("details", Json::object());
      const Json details = raw.is_object() ? raw : Json::object();
      DojoSession s;
      // The number is taken before the intent is checked, so a sale refused below leaves a gap in
      // the ids.
      s.id = QStringLiteral("ts_%1").arg(++sessionCounter_);
      s.terminalApiId = terminal;
      s.type = jr::textOr(details, {"sessionType"});
      s.startedMs = wall_.elapsed();
      if (s.type == QLatin1String("Sale")) {
        s.intentId = jr::textOr(details.value("sale", Json::object()), {"paymentIntentId"});
        auto intent = intents.find(s.intentId);
        // A paid or cancelled intent cannot be charged again, while one whose sale was declined
        // can be tried once more.
        if (intent == intents.end() || intent->second.status != QLatin1String("Created"))
          return refusal(400, "The payment intent cannot be paid.");
        s.value = intent->second.value;
      } else if (s.type == QLatin1String("MatchedRefund")) {
        const Json refund = details.value("matchedRefund", Json::object());
        s.intentId = jr::textOr(refund, {"paymentIntentId"});
        s.value = jr::integerOr(refund.value("amount", Json::object()), {"value"}, 0);
      } else {
        s.value = jr::integerOr(details.value("unlinkedRefund", Json::object()).value("amount", Json::object()),
                                {"value"}, 0);
      }
      // The script is taken only after all refusals, so a start that is turned down does not use
      // one up.
      if (!next.empty()) {
        s.script = next.front();
        next.pop_front();
      } else {
        s.script = standing;
      }
      sessions.push_back(s);
      return ScriptedResponse::json(sessionJson(sessions.back()));
    }
    DojoSession* s = session(path.value(1));
    if (!s) return refusal(404, "Terminal session not found.");
    if (path.size() == 2 && method == QLatin1String("GET")) return sessionRead(*s);
    if (path.size() == 3 && path.at(2) == QLatin1String("cancel") && method == QLatin1String("PUT")) {
      // Checked before the session's state, so a scripted refusal is given even after the session
      // has ended.
      if (s->script.cancelStatus != 200) return refusal(s->script.cancelStatus, "The card has been presented.");
      if (s->ended()) return refusal(422, "The session has ended.");
      s->cancelAsked = true;
      s->status = QStringLiteral("CancelRequested");
      return ScriptedResponse::json(Json{{"status", "CancelRequested"}});
    }
    if (path.size() == 3 && path.at(2) == QLatin1String("signature") && method == QLatin1String("PUT")) {
      if (s->script.signatureStatus != 200) return refusal(s->script.signatureStatus, "No signature asked.");
      // Only stored; the next read acts on it. A verdict sent before the machine asks is kept and
      // used on the read after the prompt.
      s->signature = jr::trueOnly(body, {"accepted"});
      return ScriptedResponse::json(Json::object());
    }
  }
  // Leaves the request to the server's own routes and queue, and finally to its 404.
  return std::nullopt;
}

}  // namespace tavrin::test
