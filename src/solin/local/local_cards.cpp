// Card terminals: the shop's own Dojo terminals driven through its card-terminal client. Sales, their status
// polls, cancels and signature checks pass the client's answers on; refunds of orders are started, followed and
// booked here; and card payments whose outcome the till never heard are recovered from the card-attempt log.
//
// These routes wait for the terminal. They hold the shop (`Core`, and with it the store) while they wait, so a
// route that resumes after the shop was uninstalled still books what happened on the terminal. After each wait
// an order is read again before it is written, so two polls of one refund book it once.

#include "core/platform/clock.h"
#include "core/platform/dev_log.h"
#include "solin/local/dojo_local.h"
#include "solin/local/dojo_rules.h"
#include "solin/local/local_core.h"
#include "solin/local/shop_db.h"

namespace tavrin::local::cards {

namespace {

const QString kAttempts = QStringLiteral("card_attempts");
const QString kTakings = QStringLiteral("takings");
const QString kOrders = QStringLiteral("orders");

// The parameter decides whether the body has an "ok" field, not what it says: with true, the
// default, the body carries "ok": false.
Res noKey(bool ok = true) {
  Json body = Json::object();
  if (ok) body["ok"] = false;
  body["message"] = "This shop has no Connect key saved. Add your Dojo API key under Card machine.";
  return Res::json(409, body);
}

Res answer(const DojoAnswer& a) { return Res::json(a.status, a.body); }

bool hasKey(Core& c) { return c.dojo() && c.dojo()->hasKey(); }

// The shop's chosen terminal, "" without a key.
QString dojoTerminal(Core& c) { return hasKey(c) && c.dojoShop() ? c.dojoShop()->terminalId() : QString(); }

// Dojo's API id of the terminal when it is the shop's chosen one; "" lets the client look it up.
QString apiIdFor(Core& c, const QString& terminal) {
  if (!c.dojoShop()) return {};
  return terminal.toLower() == c.dojoShop()->terminalId().toLower() ? c.dojoShop()->terminalApiId() : QString();
}

bool isRefund(const Json& p) { return s(p, "method") == QLatin1String("refund"); }

struct TakenAndBack {
  double taken = 0;
  double back = 0;
};

// Sums the payments by direction. Refund rows are stored negative, so their size is taken:
// payments of 20 and 5 with a refund of -8 give taken 25 and back 8. Rows that Core::live turns
// down, and other rows that are not above zero, count on neither side.
TakenAndBack takenAndBack(const Json& order) {
  TakenAndBack t;
  for (const Json& p : mapsOf(at(order, "payments"))) {
    if (!Core::live(p)) continue;
    if (isRefund(p))
      t.back += std::abs(n(p, "amount"));
    else if (n(p, "amount") > 0)
      t.taken += n(p, "amount");
  }
  t.taken = money(t.taken);
  t.back = money(t.back);
  return t;
}

// What is left to give back, or less when the till asked for less.
double refundable(const Json& order, const Json& asked) {
  const TakenAndBack t = takenAndBack(order);
  double amount = money(t.taken - t.back);
  // With 25 taken and 8 given back, 17 is left: asking for 5 gives 5, and asking for 30 or for 0
  // gives 17. The result can be zero or less when nothing is left, and callers must refuse that.
  if (const double want = n(asked); want > 0 && want < amount) amount = money(want);
  return amount;
}

// Adds a refund row to the order in memory and, when everything has been given back, closes the
// order. The caller must save it.
void pushRefund(Core& c, Json& order, const QString& ref, const Json& request, double amount) {
  Json row = Json::object();
  row["_id"] = u8(c.db().newId());
  row["method"] = "refund";
  row["amount"] = -money(std::abs(amount));
  row["at"] = c.isoJson();
  row["provider"] = "dojo";
  row["providerRef"] = u8(ref);
  row["isSuccess"] = true;
  row["request"] = request;
  listAt(order, "payments").push_back(std::move(row));
  const TakenAndBack t = takenAndBack(order);
  // The totals are taken after the new row went in, so they include it. Half a penny of slack
  // absorbs rounding: with 25.00 taken, 25.00 back is a full refund and 24.99 is not.
  if (t.back >= t.taken - 0.005) {
    order["paymentStatus"] = "refunded";
    const QString status = s(order, "status");
    // A delivered order stays delivered, and one cancelled earlier keeps its own reason and time;
    // just the payment status changes for them.
    if (status != QLatin1String("cancelled") && status != QLatin1String("delivered")) {
      order["status"] = "cancelled";
      order["cancelReason"] = "Refunded in full";
      order["cancelledAt"] = c.isoJson();
    }
  }
}

// The order as it is in the store now, or the earlier copy when it is gone.
Json again(Core& c, const Json& earlier) {
  auto now = c.db().get(kOrders, s(earlier, "_id"));
  return now ? *now : earlier;
}

Json receiptOf(const Json& r) {
  const Json& receipt = at(r, "receipt");
  return receipt.is_array() ? receipt : Json::array();
}

// Called once the machine has approved a sale. Whatever goes wrong is logged and swallowed, since
// an exception here would turn the answer about money already taken into a 500.
void noteCaptured(Core& c, const QDateTime& when, const Json& receipt) {
  if (!c.dojoShop()) return;
  try {
    const auto account = c.account();
    c.dojoShop()->noteCapturedSale(account ? account->dojoMid : std::nullopt, when, receipt);
  } catch (const std::exception& e) {
    // The merchant check never fails a route.
    c.log().addLimited(QStringLiteral("solin"), QStringLiteral("the card sale could not be noted for the merchant check"),
                       QString::fromUtf8(e.what()));
  } catch (...) {
    c.log().addLimited(QStringLiteral("solin"), QStringLiteral("the card sale could not be noted for the merchant check"));
  }
}

// A payment of this terminal session is on an order written in the last 48 hours.
bool recordedSomewhere(Core& c, const QString& sessionId) {
  // An empty id would equal the reference of a payment that has none. The 48 hours are wider than
  // the 20 hours that recover looks back, so an order paid after the attempt began is still within
  // reach.
  if (sessionId.isEmpty()) return false;
  for (const Json& o : c.db().touchedSince(kOrders, c.clock().nowMs() - 172800 * 1000LL))
    for (const Json& p : mapsOf(at(o, "payments")))
      if (s(p, "providerRef") == sessionId) return true;
  return false;
}

// A missing result is stored as "FINISHED", so a closed attempt carries a text in any case.
QString resultOf(const Json& r) {
  const QString result = s(r, "result");
  return result.isEmpty() ? QStringLiteral("FINISHED") : result;
}

// The answer to a sale of a basket whose money the machine already took: the earlier payment, to be followed.
Res paidBefore(const QString& handle, double amount) {
  return Res::json(409, Json{{"ok", false},
                             {"alreadyPaid", true},
                             {"at", u8(handle)},
                             {"paidAmount", amount},
                             {"message", u8(dojo::kAlreadyPaid)}});
}

// The finishedAt field is what closes an attempt: paidAlready, status and recover treat an attempt
// without it as one whose end is still unknown.
Json endedFields(const QString& ref, const Json& read, const Json& now) {
  return Json{{"at", u8(ref)}, {"result", u8(resultOf(read))}, {"finishedAt", now}};
}

// A basket sold again (its till was stopped before it heard how the card went, and its ticket is rung again) is
// the payment the machine already took for it, not a second charge: the basket's earlier sale of the same amount
// that the machine approved. One whose end nobody has seen yet is read first; one still going, or one that took
// nothing, leaves the sale to start as any other.
QCoro::Task<std::optional<Res>> paidAlready(std::shared_ptr<Core> c, QString reference, double amount) {
  // Sales without a reference cannot be told apart, so one must not be taken for a repeat of
  // another.
  if (reference.trimmed().isEmpty()) co_return std::nullopt;
  std::vector<Json> same = c->db().where(kAttempts, QStringLiteral("reference"), reference);
  // Walks from the end of the list, so that later entries are tried first.
  for (auto it = same.rbegin(); it != same.rend(); ++it) {
    const Json attempt = *it;
    const QString earlier = s(attempt, "at");
    if (s(attempt, "kind") != QLatin1String("sale") || earlier.isEmpty()) continue;
    // The same basket at another amount is a new sale. Within half a penny counts as equal: 12.50
    // matches 12.50 but not 12.51.
    if (std::abs(money(n(attempt, "amount")) - money(amount)) > 0.005) continue;
    bool approved = false;
    if (at(attempt, "finishedAt").is_null()) {
      const Json r = co_await c->dojo()->read(earlier);
      if (!isTrue(at(r, "finished"))) continue;
      approved = isTrue(at(r, "ok"));
      // The end is written down at once, so the next look at this attempt uses the stored result
      // and the sale is not noted twice for the merchant check.
      c->noteAttempt(endedFields(earlier, r, c->isoJson()));
      if (approved) noteCaptured(*c, c->now(), receiptOf(r));
    } else {
      // A closed attempt is judged by its stored text without asking the machine again.
      // "ABANDONED", which recover writes, does not count as approved.
      approved = s(attempt, "result").toUpper().contains(QLatin1String("SUCCESS"));
    }
    if (!approved) continue;
    c->log().add(QStringLiteral("pay"), QStringLiteral("this basket was paid before — answered with its earlier payment"),
                 QStringLiteral("at=") + earlier);
    co_return paidBefore(earlier, n(attempt, "amount"));
  }
  co_return std::nullopt;
}

}  // namespace

QCoro::Task<Res> terminals(std::shared_ptr<Core> c, Req) {
  if (!c->dojo()) co_return noKey();
  const DojoAnswer a = co_await c->dojo()->terminals();
  if (a.status < 200 || a.status > 299) co_return answer(a);
  const QString chosen = dojoTerminal(*c).toLower();
  Json list = Json::array();
  for (Json t : mapsOf(at(a.body, "terminals"))) {
    // Without the test for an empty choice, a terminal that has no "tpi" would be marked as the
    // till's own.
    const bool ours = !chosen.isEmpty() && chosen == s(t, "tpi").toLower();
    t["usedBy"] = ours ? Json::array({"Till"}) : Json::array();
    list.push_back(std::move(t));
  }
  co_return Res::json(200, Json{{"ok", true}, {"terminals", std::move(list)}});
}

// Looks for an earlier payment of the same basket, then starts the sale on the terminal and logs
// the attempt. It does not wait for the card: the outcome comes through status, or through recover
// if the till stops first.
QCoro::Task<Res> sale(std::shared_ptr<Core> c, Req req) {
  if (!c->dojo()) co_return noKey();
  const Json body = req.map();
  const QString terminal = s(body, "terminalId");
  const double amount = keepable(body, "amount");
  QString currency = s(body, "currency");
  if (currency.isEmpty()) currency = QStringLiteral("GBP");
  const QString reference = s(body, "reference");
  // The lookup may have to read an open attempt through the client, so it is skipped without a
  // key, and the client's own sale call gives the answer.
  if (hasKey(*c)) {
    std::optional<Res> paid = co_await paidAlready(c, reference, amount);
    if (paid) co_return Res(std::move(*paid));
  }
  const QString apiId = apiIdFor(*c, terminal);
  DojoAnswer a = co_await c->dojo()->sale(apiId, currency, reference, terminal, amount);
  // 202 means the terminal has the sale. The attempt is logged now, with its ids and no
  // finishedAt, because this entry is what recover and a repeated sale go by if the till stops
  // before the outcome is known.
  if (a.status == 202) {
    c->noteAttempt(Json{{"at", at(a.body, "at")},
                        {"sessionId", at(a.body, "session")},
                        {"intentId", at(a.body, "intent")},
                        {"requestId", at(a.body, "requestId")},
                        {"terminalId", u8(terminal)},
                        {"amount", amount},
                        {"currency", u8(currency)},
                        {"reference", u8(reference)},
                        {"kind", "sale"},
                        {"route", "solin"}});
  } else if (a.status == 402) {
    // Logged as closed from the start and without an "at", so neither recover nor the repeat check
    // takes it for a sale that may have gone through.
    c->noteAttempt(Json{{"terminalId", u8(terminal)},
                        {"amount", amount},
                        {"currency", u8(currency)},
                        {"kind", "sale"},
                        {"route", "solin"},
                        {"result", "NOT_STARTED"},
                        {"finishedAt", c->isoJson()}});
  }
  if (a.body.is_object()) {
    // Taken out of the answer after the attempt above has been logged, since that reads the
    // session from this same body.
    a.body.erase("session");
    a.body.erase("terminalApiId");
  }
  co_return answer(a);
}

// Passes the client's answer on, and on a finished one also closes the attempt. A till may poll
// again after the end, so the steps below must bear repeating.
QCoro::Task<Res> status(std::shared_ptr<Core> c, Req req) {
  if (!c->dojo()) co_return noKey();
  const QString ref = req.q("at");
  const DojoAnswer a = co_await c->dojo()->status(ref);
  if (a.status == 200 && isTrue(at(a.body, "finished"))) {
    auto prior = c->db().where(kAttempts, QStringLiteral("at"), ref);
    // Must be worked out before noteAttempt below, which sets finishedAt; after it, no poll would
    // look like the first. A later poll still updates the attempt but does not note the sale
    // again.
    const bool firstSight = prior.empty() || at(prior.back(), "finishedAt").is_null();
    Json fields = Json{{"at", u8(ref)}, {"result", u8(resultOf(a.body))}, {"finishedAt", c->isoJson()}};
    // An empty receipt is left out, so the update carries no receipt field unless there are lines
    // to keep.
    if (const Json& receipt = at(a.body, "receipt"); receipt.is_array() && !receipt.empty()) fields["receipt"] = receipt;
    for (const char* key : {"auth", "last4"})
      if (!at(a.body, key).is_null()) fields[key] = at(a.body, key);
    // With no logged attempt for this handle, the session and intent ids are taken from the handle
    // itself.
    if (prior.empty()) {
      fields["sessionId"] = u8(DojoLocal::sessionOf(ref));
      fields["intentId"] = u8(DojoLocal::intentOf(ref));
    }
    c->noteAttempt(fields);
    const QString kind = s(a.body, "kind");
    // Money going back to a card is not a captured sale, so refunds do not count for the merchant
    // check.
    if (firstSight && isTrue(at(a.body, "ok")) && kind != QLatin1String("MatchedRefund") &&
        kind != QLatin1String("UnlinkedRefund"))
      noteCaptured(*c, c->now(), receiptOf(a.body));
  }
  co_return answer(a);
}

QCoro::Task<Res> cancel(std::shared_ptr<Core> c, Req req) {
  if (!c->dojo()) co_return noKey();
  const DojoAnswer a = co_await c->dojo()->cancel(s(req.map(), "at"));
  co_return answer(a);
}

QCoro::Task<Res> signature(std::shared_ptr<Core> c, Req req) {
  if (!c->dojo()) co_return noKey();
  const Json body = req.map();
  const DojoAnswer a = co_await c->dojo()->signature(s(body, "at"), isTrue(at(body, "accepted")));
  co_return answer(a);
}

// Starts a refund on the terminal and marks the order as waiting for it. No refund row is added
// here: the money has not moved yet, and orderStatus books it once the machine says so.
QCoro::Task<Res> refund(std::shared_ptr<Core> c, Req req) {
  auto found = c->findOrder(req.param("id"));
  if (!found) co_return Res::bad(QStringLiteral("Order not found."), 404);
  if (!hasKey(*c)) co_return noKey();
  const Json order = *found;
  const Json body = req.map();

  std::vector<Json> dojoRows;
  for (const Json& p : mapsOf(at(order, "payments")))
    if (Core::live(p) && s(p, "provider") == QLatin1String("dojo") && !isRefund(p)) dojoRows.push_back(p);

  // Remembered before the fallbacks fill the terminal in, so that "chosenBy" can tell the till's
  // choice from one found here.
  const bool named = !s(body, "terminalId").isEmpty();
  QString terminal = s(body, "terminalId");
  // The terminal named in the request wins, then the one that took the latest Dojo payment on the
  // order, then the shop's chosen one.
  for (auto it = dojoRows.rbegin(); terminal.isEmpty() && it != dojoRows.rend(); ++it)
    terminal = s(at(*it, "request"), "terminal");
  if (terminal.isEmpty()) terminal = dojoTerminal(*c);
  // Refused before anything is sent to a machine. "needsTerminal" tells the till to ask for one
  // and try again.
  if (!DojoLocal::isTerminalId(terminal))
    co_return Res::json(409, Json{{"message", "This order does not say which card machine took it. Choose one and try again."},
                                  {"needsTerminal", true}});

  const double amount = refundable(order, at(body, "amount"));
  if (amount <= 0) co_return Res::bad(QStringLiteral("Nothing has been taken on this order."), 409);

  QString intent;
  // Looks for the intent of the original payment, from the last Dojo row back. In each row it
  // tries the stored request, then the reference taken apart, then the reference itself when it
  // starts with "pi_", then the attempt log. The first one found ends the search; if none is, an
  // empty intent goes to the client.
  for (auto it = dojoRows.rbegin(); intent.isEmpty() && it != dojoRows.rend(); ++it) {
    const QString ref = s(*it, "providerRef");
    intent = s(at(*it, "request"), "intent");
    if (intent.isEmpty()) intent = DojoLocal::intentOf(ref);
    if (intent.isEmpty() && ref.startsWith(QLatin1String("pi_"))) intent = ref;
    if (intent.isEmpty())
      if (auto attempt = c->attemptBySession(ref)) intent = s(*attempt, "intentId");
  }
  QString currency = s(order, "currency");
  if (currency.isEmpty()) currency = QStringLiteral("GBP");
  const QString apiId = apiIdFor(*c, terminal);
  const DojoAnswer a = co_await c->dojo()->refund(apiId, currency, intent, terminal, amount);
  if (a.status < 200 || a.status > 299) co_return answer(a);

  // The order may have been changed while the terminal was asked, so the mark goes on a fresh
  // copy. Saving the copy from before the wait would undo that change.
  Json now = again(*c, order);
  // The "at" kept here is how orderStatus finds the transaction, and clearing this field is what
  // ends the wait.
  now["terminalRequest"] = Json{{"at", at(a.body, "at")},
                                {"id", at(a.body, "requestId")},
                                {"tpi", u8(terminal)},
                                {"amount", amount},
                                {"kind", "refund"}};
  c->saveOrder(now);
  c->noteAttempt(Json{{"at", at(a.body, "at")},
                      {"sessionId", at(a.body, "session")},
                      {"intentId", u8(intent)},
                      {"terminalId", u8(terminal)},
                      {"amount", amount},
                      {"currency", u8(currency)},
                      {"kind", "refund"},
                      {"route", "solin"},
                      {"clientOrderId", u8(s(order, "_id"))}});
  co_return Res::json(202, Json{{"ok", true},
                                {"at", at(a.body, "at")},
                                {"requestId", at(a.body, "requestId")},
                                {"amount", amount},
                                {"tpi", u8(terminal)},
                                {"chosenBy", named ? "you" : "the order"},
                                {"message", "On the terminal. Present the card to refund."}});
}

// Follows what is on the terminal for an order. While it runs, the order is left alone; once it
// has finished, the outcome is booked and the mark removed in one transaction.
QCoro::Task<Res> orderStatus(std::shared_ptr<Core> c, Req req) {
  auto found = c->findOrder(req.param("id"));
  if (!found) co_return Res::bad(QStringLiteral("Order not found."), 404);
  const QString ref = s(at(*found, "terminalRequest"), "at");
  if (ref.isEmpty()) co_return Res::bad(QStringLiteral("Nothing is on a terminal for this order."), 404);
  if (!hasKey(*c)) co_return noKey();
  if (!c->dojo()->ownsAt(ref)) co_return Res::bad(QStringLiteral("That is not one of this shop's transactions."));
  const Json earlier = *found;

  Json r = co_await c->dojo()->read(ref);
  if (!r.is_object()) r = Json::object();
  if (!isTrue(at(r, "finished"))) {
    r["waiting"] = true;
    co_return Res::json(200, r);
  }
  Json order = again(*c, earlier);
  const Json request = at(order, "terminalRequest");
  // Two polls can wait on the same refund. The first to resume books it and removes the mark; the
  // second reads the order again, finds no matching "at" and gets 404 without booking anything.
  if (s(request, "at") != ref) co_return Res::bad(QStringLiteral("Nothing is on a terminal for this order."), 404);

  // The amount the machine reports comes before the one asked for, which serves when the machine
  // gives none.
  const double amount = n(r, "amount") > 0 ? n(r, "amount") : n(request, "amount");
  const QString kind = s(request, "kind");
  const QString cardRef = s(r, "ref");
  // The payment row, the cleared mark and the closed attempt belong together: a refund saved with
  // its mark still on would be booked again by the next poll. There is no wait inside, so no other
  // poll comes between.
  c->db().tx([&] {
    if (isTrue(at(r, "ok")) && kind == QLatin1String("refund")) {
      Json how = Json{{"terminal", u8(s(request, "tpi"))}, {"via", "solin-dojo"}};
      for (const char* key : {"auth", "intentStatus"})
        if (!at(r, key).is_null()) how[key] = at(r, key);
      pushRefund(*c, order, cardRef, how, amount);
    } else if (isTrue(at(r, "ok")) && kind == QLatin1String("sale")) {
      Json row = c->payment(QStringLiteral("card"), amount, 0, QString(), Json(), cardRef);
      c->tieToDojo(row, cardRef, s(order, "_id"));
      listAt(order, "payments").push_back(std::move(row));
      // Anything up to 0.004 still owed is rounding and counts as paid; a whole penny does not.
      if (Core::owedOf(order) <= 0.004) c->markPaid(order, QStringLiteral("card"));
    }
    // Removed whatever the outcome, so a declined transaction also frees the order for another
    // try.
    order.erase("terminalRequest");
    c->saveOrder(order);
    Json fields = Json{{"at", u8(ref)}, {"result", u8(resultOf(r))}, {"finishedAt", c->isoJson()}};
    if (const Json& receipt = at(r, "receipt"); receipt.is_array() && !receipt.empty()) fields["receipt"] = receipt;
    c->noteAttempt(fields);
  });
  r["waiting"] = false;
  r["order"] = order;
  co_return Res::json(200, r);
}

// Books a refund that staff confirmed on the machine themselves, without asking the client. The
// amount is limited to what is left, as in refund.
Res refundRecorded(Core& c, Req& req) {
  auto found = c.findOrder(req.param("id"));
  if (!found) return Res::bad(QStringLiteral("Order not found."), 404);
  Json order = *found;
  const Json body = req.map();
  const double amount = refundable(order, at(body, "amount"));
  if (amount <= 0) return Res::bad(QStringLiteral("Nothing is left to refund on this order."), 409);
  pushRefund(c, order, QStringLiteral("recorded-by-hand"),
             Json{{"terminal", u8(s(body, "terminalId"))},
                  {"via", "by-hand"},
                  {"reason", "The card machine result could not be confirmed; checked on the machine."},
                  {"device", "Till"}},
             amount);
  // With the mark gone, a poll of the same transaction that is still waiting finds nothing to
  // book, so the refund is not counted twice.
  order.erase("terminalRequest");
  c.saveOrder(order);
  return Res::json(200, Json{{"ok", true}, {"amount", amount}, {"order", order}});
}

// Goes through the logged sales whose end is unknown and asks the machine about each. An approved
// one that is on no recent order becomes a taking of its own, so the money still shows in the
// day's figures. "open" counts the sales that remain undecided.
QCoro::Task<Res> recover(std::shared_ptr<Core> c, Req) {
  // Without a key nothing can be read, so the answer is an empty success and the attempts stay as
  // they are for a later call.
  if (!hasKey(*c)) co_return Res::json(200, Json{{"ok", true}, {"recovered", Json::array()}, {"open", 0}});
  Json recovered = Json::array();
  std::int64_t open = 0;
  const std::vector<Json> attempts = c->db().all(kAttempts);
  for (const Json& attempt : attempts) {
    const QString ref = s(attempt, "at");
    const auto created = Core::date(at(attempt, "createdAt"));
    if (s(attempt, "kind") != QLatin1String("sale") || !at(attempt, "finishedAt").is_null() || ref.isEmpty() ||
        !created)
      continue;
    const qint64 age = created->secsTo(c->now());
    // A sale younger than five minutes may still be on the terminal with its till polling it, so
    // it is left alone and counted as open.
    if (age < 300) {
      ++open;
      continue;
    }
    // After 20 hours the attempt is closed unread, which keeps later calls from going over it
    // again.
    if (age > 72000) {
      c->noteAttempt(Json{{"at", u8(ref)}, {"result", "ABANDONED"}, {"finishedAt", c->isoJson()}});
      continue;
    }
    const Json r = co_await c->dojo()->read(ref);
    if (!isTrue(at(r, "finished"))) {
      ++open;
      continue;
    }
    Json fields = Json{{"at", u8(ref)}, {"result", u8(resultOf(r))}, {"finishedAt", c->isoJson()}};
    if (const Json& receipt = at(r, "receipt"); receipt.is_array() && !receipt.empty()) fields["receipt"] = receipt;
    fields["recovered"] = true;
    c->noteAttempt(fields);
    if (!isTrue(at(r, "ok"))) continue;
    const QString sessionId = s(attempt, "sessionId");
    // The till had put the payment on an order after all; a taking as well would count the money
    // twice.
    if (recordedSomewhere(*c, sessionId)) continue;
    const double amount = money(n(r, "amount") > 0 ? n(r, "amount") : n(attempt, "amount"));
    // The id is made from the session, so one session can have just one taking: session "abc"
    // gives "dojo-abc", and a repeated call finds it and moves on.
    const QString id = QStringLiteral("dojo-") + sessionId;
    if (c->db().get(kTakings, id)) continue;
    Json taking = Json::object();
    taking["_id"] = u8(id);
    // Dated by when the sale was started, so it falls on the day the card was used; createdAt
    // tells when it was recovered.
    taking["at"] = at(attempt, "createdAt");
    taking["amount"] = amount;
    taking["method"] = "card";
    taking["provider"] = "dojo";
    taking["providerRef"] = u8(sessionId);
    taking["label"] = "Card payment · till closed";
    taking["request"] = Json{{"terminal", at(attempt, "terminalId")}, {"intent", at(attempt, "intentId")}};
    taking["deviceName"] = "Till";
    taking["createdAt"] = c->isoJson();
    c->db().put(kTakings, taking);
    // Noted with the time of the sale, not of the recovery, which can be hours later.
    noteCaptured(*c, *created, receiptOf(r));
    recovered.push_back(Json{{"amount", amount}, {"at", at(attempt, "createdAt")}, {"ref", u8(sessionId)}});
  }
  co_return Res::json(200, Json{{"ok", true}, {"recovered", std::move(recovered)}, {"open", open}});
}

}  // namespace tavrin::local::cards
