/*
 * Plays a card machine behind a fake HTTP server: it answers the start, status, cancel and
 * signature requests for sales from scripts set beforehand. A start request picks a script and
 * stores a copy with the new sale, and the answer's `at` is the key that the other three requests
 * must send back. Time is counted in status polls, so a sale moves on only when it is asked about.
 * A cancel or a signature is just noted on the sale, and the poll that ends the sale decides
 * whether it was approved.
 */
#include "support/fake_card_terminal.h"

namespace tavrin::test {

FakeCardTerminal::FakeCardTerminal(FakeHttpServer& server) {
  // The responder holds `this`, so this object must outlive the server's use of it.
  server.setResponder([this](const RecordedRequest& r) { return answer(r); });
}

TerminalSaleRecord* FakeCardTerminal::find(const QString& at) {
  for (TerminalSaleRecord& s : sales)
    if (s.at == at) return &s;
  return nullptr;
}

const TerminalSaleRecord* FakeCardTerminal::saleAt(const QString& at) const {
  for (const TerminalSaleRecord& s : sales)
    if (s.at == at) return &s;
  return nullptr;
}

int FakeCardTerminal::approvedCount() const {
  int n = 0;
  for (const TerminalSaleRecord& s : sales)
    if (s.finished && s.approved) ++n;
  return n;
}

int FakeCardTerminal::approvedFor(const QString& reference) const {
  int n = 0;
  for (const TerminalSaleRecord& s : sales)
    if (s.finished && s.approved && s.reference == reference) ++n;
  return n;
}

std::optional<ScriptedResponse> FakeCardTerminal::answer(const RecordedRequest& r) {
  const QString path = r.decodedPath();
  if (r.method == QLatin1String("POST") && path == QLatin1String("/api/device/terminal/sale")) {
    // Runs before the duplicate check and the choice of script, so it also sees starts that are
    // then refused, and a change it makes to `standing` or `next` counts for this request.
    if (onStart) onStart(r);
    const QString reference = jr::textOr(r.json(), {"reference"});
    // A reference blocks a second start while its sale is running or once it is approved; after a
    // decline the same reference may try again. This returns before a script is taken, so `next`
    // keeps its front entry. Starts without a reference are not compared.
    if (!reference.isEmpty())
      for (const TerminalSaleRecord& s : sales)
        if (s.reference == reference && (!s.finished || s.approved))
          return ScriptedResponse::json(
              Json{{"at", jr::ss(s.at)}, {"paidAmount", s.amount}, {"message", "This basket is paid already."}}, 409);
    TerminalScript script = standing;
    if (!next.empty()) {
      script = next.front();
      next.pop_front();
    }
    const Json body = r.json();
    if (script.startStatus != 202 && script.startStatus != 409) {
      if (!script.startBody.isEmpty()) return ScriptedResponse::make(script.startStatus, script.startBody, "text/html");
      return ScriptedResponse::json(Json{{"message", jr::ss(script.refusal)}}, script.startStatus);
    }
    if (script.startStatus == 409 && !script.startBody.isEmpty())
      return ScriptedResponse::make(409, script.startBody, "application/json");
    // With no sale to point at and no body scripted, a 409 script falls through and starts a sale
    // with 202.
    if (script.startStatus == 409 && !sales.empty())
      return ScriptedResponse::json(Json{{"at", jr::ss(sales.back().at)}, {"paidAmount", sales.back().amount}}, 409);
    TerminalSaleRecord sale;
    sale.at = QStringLiteral("at-%1").arg(++counter_);
    sale.terminalId = jr::textOr(body, {"terminalId"});
    sale.amount = jr::numberOr(body, {"amount"}, 0);
    sale.currency = jr::textOr(body, {"currency"});
    sale.reference = reference;
    sale.script = script;
    sales.push_back(sale);
    return ScriptedResponse::json(Json{{"at", jr::ss(sale.at)}}, 202);
  }
  if (r.method == QLatin1String("GET") && path == QLatin1String("/api/device/terminal/status")) {
    TerminalSaleRecord* sale = find(r.query.value(QStringLiteral("at")));
    if (!sale) return ScriptedResponse::json(Json{{"message", "no such sale"}}, 404);
    const TerminalScript& s = sale->script;
    // Scripted errors and bodies return before the poll is counted, so they never bring the sale
    // nearer its end.
    if (s.statusStatus != 200) return ScriptedResponse::json(Json{{"message", "busy"}}, s.statusStatus);
    if (!s.statusBody.isEmpty()) return ScriptedResponse::make(200, s.statusBody, "application/json");
    const int poll = ++sale->polls;
    // With `signatureAtPoll` 2 and `signaturePolls` 0, poll 2 alone asks for a signature; a
    // negative `signatureAtPoll` never asks.
    const bool signing = s.signatureAtPoll >= 0 && poll >= s.signatureAtPoll &&
                         poll < s.signatureAtPoll + std::max(s.signaturePolls, 1);
    // With `pollsBeforeEnd` 2 and `signaturePolls` 1, polls 1 to 3 are unfinished and poll 4 ends
    // the sale.
    if (sale->finished || poll > s.pollsBeforeEnd + std::max(s.signaturePolls, 0)) {
      // The outcome is set once, so a cancel that arrives after an approval does not undo it.
      if (!sale->finished) {
        sale->finished = true;
        sale->approved = s.approve && sale->cancels == 0;
        sale->ref = QStringLiteral("ref-") + sale->at;
      }
      Json end{{"finished", true},
               {"ok", sale->approved},
               {"showing", sale->approved ? "APPROVED" : "DECLINED"},
               {"status", sale->approved ? "Captured" : "Declined"},
               {"ref", jr::ss(sale->ref)},
               {"result", jr::ss(sale->approved ? s.result : (sale->cancels ? QStringLiteral("CANCELLED") : s.result))},
               {"receipt", Json::array({Json{{"value", "Card no: ************" + jr::ss(s.last4)}}})},
               {"card", jr::ss(s.card)},
               {"last4", jr::ss(s.last4)},
               {"auth", "A1B2"}};
      return ScriptedResponse::json(end);
    }
    return ScriptedResponse::json(Json{{"finished", false},
                                       {"ok", false},
                                       {"showing", signing ? "SIGNATURE_VERIFICATION" : "PRESENT_CARD"},
                                       {"status", signing ? "SignatureVerificationRequired" : "Initiated"}});
  }
  if (r.method == QLatin1String("POST") && path == QLatin1String("/api/device/terminal/cancel")) {
    TerminalSaleRecord* sale = find(jr::textOr(r.json(), {"at"}));
    if (!sale) return ScriptedResponse::json(Json{{"message", "no such sale"}}, 404);
    if (!sale->script.cancelRefusal.isEmpty())
      return ScriptedResponse::json(Json{{"message", jr::ss(sale->script.cancelRefusal)}}, 409);
    // The sale stays open after this 202: the caller learns of the cancel only from the poll that
    // ends it.
    ++sale->cancels;
    return ScriptedResponse::json(Json::object(), 202);
  }
  if (r.method == QLatin1String("POST") && path == QLatin1String("/api/device/terminal/signature")) {
    TerminalSaleRecord* sale = find(jr::textOr(r.json(), {"at"}));
    if (!sale) return ScriptedResponse::json(Json{{"message", "no such sale"}}, 404);
    sale->signature = jr::trueOnly(r.json(), {"accepted"});
    return ScriptedResponse::json(Json::object(), 202);
  }
  // Any other request gets no value instead of a 404, which here means an unknown sale.
  return std::nullopt;
}

}  // namespace tavrin::test
