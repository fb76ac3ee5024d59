// Sales, refunds, their status, cancels and signature answers on the shop's Dojo machines, and the tables that keep
// a sale from being taken twice on one machine: the sale last started on each terminal (and the reverse), the
// unpaid payment intents a retry of the same amount pays on, and the terminals with a sale being started.

#include "solin/local/dojo_client.h"

#include "core/platform/clock.h"
#include "core/platform/dev_log.h"
#include "core/platform/owed_answer.h"
#include "solin/local/dojo_rules.h"

#include <qcoro/qcorotimer.h>

#include <chrono>
#include <cmath>
#include <functional>

namespace tavrin {

namespace {

const QString kPay = QStringLiteral("pay");

// The small makers below fix the HTTP status and body shape of each outcome in one place, so that
// the coroutines only choose between them. A missing key is 409 and a foreign reference 400, both
// with a message and no "ok" field.
DojoAnswer noKey() { return DojoAnswer{409, Json{{"message", jr::ss(dojo::kNoKey)}}}; }
DojoAnswer notOurs() { return DojoAnswer{400, Json{{"message", jr::ss(dojo::kNotOurs)}}}; }
DojoAnswer gone() { return DojoAnswer{402, Json{{"ok", false}, {"message", "Could not reach Dojo: the shop closed"}}}; }
// Serves two cases: a second sale while the first is still being started, and an earlier sale that
// would not end in settleEarlier().
DojoAnswer busy() {
  return DojoAnswer{409, Json{{"ok", false}, {"busy", true}, {"message", jr::ss(dojo::kBusy)}}};
}
// The 402 is what lets saleHere() tell a failed start from a started one: it is outside ok2xx(),
// so the tables are left as they were.
DojoAnswer cannotStart(const QString& message) {
  return DojoAnswer{402, Json{{"ok", false}, {"message", jr::ss(message)}}};
}
bool ok2xx(int status) { return status >= 200 && status <= 299; }
bool finished(const Json& read) { return jr::trueOnly(read, {"finished"}); }
// In capitals, so "Success" and "SUCCESS" compare alike in the tests for "SUCCESS" and "DECLINED".
QString resultOf(const Json& read) { return jr::textOr(read, {"result"}).toUpper(); }
// The bodies of the requests and the start answer, made outside the coroutines (the compiler mishandles
// braced initializer lists kept in a coroutine's frame).
Json refundDetails(const QString& intentId, const Json& amount) {
  // An empty intent id gives a refund tied to no payment. refundHere() has already turned an
  // ill-formed id into an empty one, so here empty is the only case to tell apart.
  if (intentId.isEmpty()) return Json{{"sessionType", "UnlinkedRefund"}, {"unlinkedRefund", Json{{"amount", amount}}}};
  return Json{{"sessionType", "MatchedRefund"},
              {"matchedRefund", Json{{"paymentIntentId", jr::ss(intentId)}, {"amount", amount}}}};
}
Json saleDetails(const QString& intentId) {
  // A sale's session carries no amount of its own, unlike a refund's: the payment intent it names
  // holds it.
  return Json{{"sessionType", "Sale"}, {"sale", Json{{"paymentIntentId", jr::ss(intentId)}}}};
}
Json intentBody(const Json& amount, std::int64_t nowMs) {
  // The reference is made from the wall clock: at 1700000000000 ms it is "tavrin-1700000000000".
  // It is not the till's own sale reference, which stays in the key of the unpaid table.
  return Json{{"amount", amount},
              {"reference", jr::ss(QStringLiteral("tavrin-") + QString::number(nowMs))},
              {"captureMode", "Auto"}};
}
Json sessionBody(const QString& apiId, const Json& details) {
  return Json{{"terminalId", jr::ss(apiId)}, {"details", details}};
}
DojoAnswer started(const QString& at, const QString& session, const QString& intent, const QString& apiId) {
  // For a refund the intent is empty, and "requestId" is then the session. saleHere() reads
  // "intent" and "at" back out of this body to fill its tables, so those two names must stay in
  // step with it.
  return DojoAnswer{202, Json{{"ok", true},
                              {"at", jr::ss(at)},
                              {"requestId", jr::ss(session.isEmpty() ? intent : session)},
                              {"intent", jr::ss(intent)},
                              {"session", jr::ss(session)},
                              {"terminalApiId", jr::ss(apiId)}}};
}
DojoAnswer alreadyPaid(const QString& at, const Json& read) {
  return DojoAnswer{409, Json{{"ok", false},
                              {"alreadyPaid", true},
                              {"at", jr::ss(at)},
                              {"paidAmount", read.value("amount", Json(0))},
                              {"message", jr::ss(dojo::kAlreadyPaid)}}};
}
DojoAnswer cancelTaken(const QString& status) {
  // A taken cancel is only a request: the body shows "CANCELLING" and says nothing of how the sale
  // ended, which a later status read has to tell. An answer without a status reads as
  // "CancelRequested".
  return DojoAnswer{202, Json{{"ok", true}, {"status", jr::ss(status.isEmpty() ? QStringLiteral("CancelRequested") : status)},
                              {"showing", "CANCELLING"}}};
}
DojoAnswer cancelRefused(int status, const QString& words) {
  return DojoAnswer{409, Json{{"ok", false}, {"showing", "UNABLE_TO_CANCEL"},
                              {"message", jr::ss(dojo::cancelRefusal(status, words))}}};
}
DojoAnswer plain(int status, Json body) { return DojoAnswer{status, std::move(body)}; }
Json message(const char* text) { return Json{{"message", text}}; }
Json refusal(const char* text) { return Json{{"ok", false}, {"message", text}}; }
Json signed_(bool ok, bool accepted) { return Json{{"ok", ok}, {"accepted", accepted}}; }
Json acceptedBody(bool accepted) { return Json{{"accepted", accepted}}; }
Json supersededRead() { return Json{{"finished", false}, {"superseded", true}, {"showing", "SUPERSEDED"}}; }

QString idOf(const Json& body) {
  // A numeric id is accepted as its text. A missing id, or one of another kind, gives an empty
  // text, which dojo::isId() then refuses, so callers need one check for both.
  const Json* id = jr::field(body, "id");
  return id && (id->is_string() || id->is_number()) ? jr::textOf(*id) : QString();
}

}  // namespace

// --- starting a session ------------------------------------------------------------------------------------------

QCoro::Task<DojoAnswer> DojoClient::start(bool refund, QString knownApiId, QString currency, QString terminalId,
                                          std::int64_t minorUnits, QString intentId) {
  const Json amount = dojo::amountObject(minorUnits, currency);
  // The outer try spans the terminal lookup and both posts, so a failed call in any of them ends
  // as a 402 answer and not as an exception in saleHere() or refundHere().
  try {
    const QString apiId = co_await scope_(apiIdFor(terminalId, knownApiId));
    Json details;
    QString intent;
    if (refund) {
      details = refundDetails(intentId, amount);
    } else {
      // The id goes into the request path as it stands, so its form is checked first. An empty id,
      // meaning nothing to reuse, fails the same check and leads to a new intent.
      if (dojo::isId(intentId)) {
        try {
          // The remembered intent is asked for again because it may have been paid or changed
          // since. It is reused only while it is "Created" and for exactly this amount: for a sale
          // of 12.50 the value must round to 1250, or a new intent is made.
          const Reply r = co_await scope_(call("GET", QStringLiteral("/payment-intents/") + intentId));
          const Json* amountOf = jr::field(r.body, "amount");
          const Json* value = amountOf ? jr::field(*amountOf, "value") : nullptr;
          const QString answered = idOf(r.body);
          // An id the client would not hand out itself means no reuse.
          if (r.status == 200 && r.body.is_object() && jr::textOr(r.body, {"status"}) == QLatin1String("Created") &&
              value && value->is_number() && jr::clampToInt64(std::round(value->get<double>())) == minorUnits &&
              (answered.isEmpty() || dojo::isId(answered))) {
            intent = answered.isEmpty() ? intentId : answered;
          }
        } catch (const std::exception&) {
          // No reuse: a new intent is made.
        }
      }
      if (!intent.isEmpty()) {
        s_.log.add(kPay, QStringLiteral("retrying on the same Dojo payment intent"), intent);
      } else {
        const Json body = intentBody(amount, s_.clock.nowMs());
        const Reply r = co_await scope_(call("POST", QStringLiteral("/payment-intents"), body));
        intent = idOf(r.body);
        // An intent without an id of the provider's form could not be followed: the sale fails here.
        if (!ok2xx(r.status) || !dojo::isId(intent))
          co_return cannotStart(masked(dojo::intentRefusal(r.status, dojo::said(r.body))));
      }
      details = saleDetails(intent);
    }
    const Json body = sessionBody(apiId, details);
    const Reply r = co_await scope_(call("POST", QStringLiteral("/terminal-sessions"), body));
    const QString session = idOf(r.body);
    // A session taken without an id of the provider's form could never be followed, cancelled or settled: it
    // counts as not started, and nothing is kept as the machine's live sale.
    if (!ok2xx(r.status) || !dojo::isId(session)) {
      // Masked once, before either use, since the provider's words go both to the log and to the
      // till.
      const QString words = masked(dojo::said(r.body));
      s_.log.add(kPay, QStringLiteral("Dojo would not start a session on ") + terminalId,
                 QStringLiteral("http=%1  ").arg(r.status) + dojo::cut(words, dojo::kLogText), LogLevel::warn);
      co_return cannotStart(dojo::sessionRefusal(r.status, words, terminalId));
    }
    // The shape of the reference decides what can be followed later: statusHere() forgets an
    // unpaid intent only for a reference with "/payment-intents/", so a refund's does not touch
    // that table.
    const QString at = refund ? dojo::refundAt(s_.base, session) : dojo::saleAt(s_.base, intent, session);
    co_return started(at, session, refund ? QString() : intent, apiId);
  } catch (const std::exception& e) {
    // Masking comes before cutting, because a key cut in half would no longer match and its first
    // part would stay readable. The fixed words count towards the 160 characters, leaving 138 for
    // the error's text.
    co_return cannotStart(dojo::cut(QStringLiteral("Could not reach Dojo: ") + masked(QString::fromUtf8(e.what()))));
  }
}

// --- sales -------------------------------------------------------------------------------------------------------

QCoro::Task<std::optional<DojoAnswer>> DojoClient::settleEarlier(QString terminalId) {
  // Settles what this terminal was last doing before a new sale opens on it. No value means go
  // ahead; an answer means the new sale must stop with it.
  const QString earlier = liveSessions_.value(terminalId);
  if (earlier.isEmpty()) co_return std::nullopt;
  Json r = co_await scope_(readHere(earlier));
  // A sale already over at the first read lets the new one go ahead, whatever its result. Only a
  // payment that completes during the cancelling below is reported as already paid.
  if (finished(r)) {
    dropLive(terminalId, earlier);
    co_return std::nullopt;
  }
  const QString session = sessionOf(earlier);
  // The earlier sale is still open, so its session is asked to stop. A reference without a session
  // has nothing to cancel and is only read again.
  if (dojo::isId(session)) {
    try {
      co_await scope_(call("PUT", QStringLiteral("/terminal-sessions/") + session + QStringLiteral("/cancel")));
    } catch (const std::exception&) {
      // Its answer, and its failure, change nothing: the re-reads tell.
    }
  }
  const int rereads = s_.timings.rereads;
  const auto pause = std::chrono::milliseconds(s_.timings.rereadPauseMs);
  // Stops at the first finished read. With 3 rereads and a pause of 500 ms, a sale that does not
  // end costs at least 1.5 seconds before the till is told the machine is busy.
  for (int i = 0; i < rereads && !finished(r); ++i) {
    co_await scope_(QCoro::sleepFor(pause));
    Json again = co_await scope_(readHere(earlier));
    r = std::move(again);
  }
  // The live entry is kept here, so the next attempt on this terminal goes through the same
  // settling again and cannot slip past the open sale.
  if (!finished(r)) co_return busy();
  // The customer paid before the cancel took hold. Starting the new sale now could charge twice,
  // so the caller gets the paid sale's reference and amount in its place.
  if (resultOf(r).contains(QLatin1String("SUCCESS"))) {
    dropLive(terminalId, earlier);
    co_return alreadyPaid(earlier, r);
  }
  // It ended unpaid, so the new sale may start. The old entry is replaced by markLive() once that
  // start succeeds; if it fails, the next attempt finds the entry finished and drops it.
  co_return std::nullopt;
}

QCoro::Task<DojoAnswer> DojoClient::sale(QString terminalApiId, QString currency, QString reference,
                                         QString terminalId, double amount) {
  // Made before the wait, so an answer is at hand if the client goes away while the sale is being
  // started.
  const DojoAnswer closed = gone();
  DojoAnswer a = co_await answeredWhenGone(
      saleHere(std::move(terminalApiId), std::move(currency), std::move(reference), std::move(terminalId), amount),
      closed);
  co_return a;
}

QCoro::Task<DojoAnswer> DojoClient::saleHere(QString terminalApiId, QString currency, QString reference,
                                             QString terminalId, double amount) {
  co_await scope_(ready());
  if (!hasKey()) co_return noKey();
  if (!isTerminalId(terminalId)) co_return plain(400, message("Which terminal?"));
  // Written as "not greater than zero" so that a NaN is refused too, since every comparison with
  // it is false.
  if (!(amount > 0) || std::isinf(amount)) co_return plain(400, message("How much?"));

  // One sale at a time on a machine: a second one while the first is being started would open a second session.
  const QString machine = terminalId.toLower();
  // There is no wait between this test and the insert, so another sale cannot come in between
  // them. The busy return also stands before the release object exists, so a refused second sale
  // does not free the first one's entry.
  if (starting_.contains(machine)) co_return busy();
  starting_.insert(machine);
  // The machine is free again however the sale's start ends; nothing is touched once the client has gone.
  struct Release {
    std::function<void()> free;
    ~Release() { free(); }
  } release{scope_.guard([this, machine] { starting_.remove(machine); })};

  const std::optional<DojoAnswer> settled = co_await scope_(settleEarlier(terminalId));
  if (settled) co_return DojoAnswer(*settled);

  const std::int64_t minorUnits = dojo::minor(amount);
  const QString trimmed = reference.trimmed();
  // A retry is known by its reference and amount: " T12 " with 12.50 gives "T12|1250", and an
  // empty reference gives "till|1250". The terminal is not part of it, so a retry on another
  // machine can pay on the same intent.
  const QString key = (trimmed.isEmpty() ? QStringLiteral("till") : trimmed) + QLatin1Char('|') +
                      QString::number(minorUnits);
  // Pruned before the lookup, so an intent past its time is not offered. An unknown key yields an
  // empty id, which start() takes as nothing to reuse.
  pruneUnpaid();
  const QString reuse = unpaid_.value(key).intentId;

  DojoAnswer a = co_await scope_(start(false, terminalApiId, currency, terminalId, minorUnits, reuse));
  // A failed start leaves the unpaid table alone, so an intent remembered from an earlier try is
  // still there for the next one.
  if (!ok2xx(a.status)) co_return DojoAnswer(a);
  const QString intent = jr::textOr(a.body, {"intent"});
  if (!intent.isEmpty()) {
    // Storing a reused intent again also renews its time, so its age counts from the latest try.
    unpaid_.insert(key, Unpaid{intent, s_.clock.monotonicMs()});
    // Each pass removes the entry with the smallest time. With a cap of 3, a fourth key pushes out
    // the oldest of the four.
    while (unpaid_.size() > s_.timings.unpaidCap) {
      auto oldest = unpaid_.begin();
      for (auto it = unpaid_.begin(); it != unpaid_.end(); ++it)
        if (it->atMs < oldest->atMs) oldest = it;
      unpaid_.erase(oldest);
    }
  }
  // Marked only once a session is open. From here the next sale on this terminal has to settle
  // this one first.
  markLive(terminalId, jr::textOr(a.body, {"at"}));
  a.status = 202;
  a.body["amount"] = amount;
  a.body["ok"] = true;
  co_return DojoAnswer(a);
}

QCoro::Task<DojoAnswer> DojoClient::refund(QString terminalApiId, QString currency, QString intentId,
                                           QString terminalId, double amount) {
  const DojoAnswer closed = gone();
  DojoAnswer a = co_await answeredWhenGone(
      refundHere(std::move(terminalApiId), std::move(currency), std::move(intentId), std::move(terminalId), amount),
      closed);
  co_return a;
}

QCoro::Task<DojoAnswer> DojoClient::refundHere(QString terminalApiId, QString currency, QString intentId,
                                               QString terminalId, double amount) {
  co_await scope_(ready());
  if (!hasKey()) co_return noKey();
  if (!isTerminalId(terminalId)) co_return plain(400, message("Which terminal?"));
  // An id of the wrong form is not an error: the refund goes out unlinked.
  const QString intent = dojo::isId(intentId) ? intentId : QString();
  // A refund is entered in none of the tables, so settleEarlier() does not see it and a later sale
  // does not wait for it.
  DojoAnswer a = co_await scope_(start(true, terminalApiId, currency, terminalId, dojo::minor(amount), intent));
  co_return DojoAnswer(a);
}

// --- following a sale --------------------------------------------------------------------------------------------

bool DojoClient::superseded(const QString& at) const {
  // A reference without an owner entry, such as a refund's, does not count as superseded and is
  // read from the provider. One with an entry is superseded when its terminal's live sale is
  // another or gone.
  const auto owner = liveOwners_.constFind(at);
  if (owner == liveOwners_.cend()) return false;
  const auto live = liveSessions_.constFind(*owner);
  return live == liveSessions_.cend() || *live != at;
}

QCoro::Task<DojoAnswer> DojoClient::status(QString at) {
  // Should the client go away, the poll gets a 200 with the out-of-reach read, in the same form as
  // other reads, and not a refusal.
  const DojoAnswer closed = plain(200, dojo::unreachable());
  DojoAnswer a = co_await answeredWhenGone(statusHere(std::move(at)), closed);
  co_return a;
}

QCoro::Task<DojoAnswer> DojoClient::statusHere(QString at) {
  co_await scope_(ready());
  if (!hasKey()) co_return noKey();
  // Checked before any request is made, because the reference comes from the caller and decides
  // which provider object is read.
  if (!ownsAt(at)) co_return notOurs();
  if (superseded(at)) co_return plain(200, supersededRead());
  Json r = co_await scope_(readHere(at));
  if (finished(r)) {
    // A declined intent stays on offer for the next try of the same sale.
    if (resultOf(r) != QLatin1String("DECLINED") && at.contains(QLatin1String("/payment-intents/")))
      forgetUnpaid(intentOf(at));
    // Dropped only while both tables agree on it, so a late read of an old sale cannot clear a
    // newer one on the same terminal.
    if (const auto owner = liveOwners_.constFind(at);
        owner != liveOwners_.cend() && liveSessions_.value(*owner) == at)
      dropLive(*owner, at);
  }
  co_return DojoAnswer{200, std::move(r)};
}

QCoro::Task<DojoAnswer> DojoClient::cancel(QString at) {
  const DojoAnswer closed = noKey();
  DojoAnswer a = co_await answeredWhenGone(cancelHere(std::move(at)), closed);
  co_return a;
}

QCoro::Task<DojoAnswer> DojoClient::cancelHere(QString at) {
  co_await scope_(ready());
  if (!hasKey()) co_return noKey();
  if (!ownsAt(at)) co_return notOurs();
  const QString session = sessionOf(at);
  // A reference can be this shop's and still name no session, and only a session can be cancelled.
  if (!dojo::isId(session)) co_return plain(400, refusal("Nothing on a machine to cancel."));
  // Asked, the cancel is answered from the provider's answer alone (masked with the key it went with).
  const QString key = key_.value_or(QString());
  try {
    const Reply r = co_await call("PUT", QStringLiteral("/terminal-sessions/") + session + QStringLiteral("/cancel"));
    if (ok2xx(r.status)) co_return cancelTaken(jr::textOr(r.body, {"status"}));
    co_return cancelRefused(r.status, dojo::maskKey(dojo::said(r.body), key));
  } catch (const std::exception&) {
  }
  co_return plain(502, refusal("Could not reach Dojo."));
}

QCoro::Task<DojoAnswer> DojoClient::signature(QString at, bool accepted) {
  const DojoAnswer closed = noKey();
  DojoAnswer a = co_await answeredWhenGone(signatureHere(std::move(at), accepted), closed);
  co_return a;
}

QCoro::Task<DojoAnswer> DojoClient::signatureHere(QString at, bool accepted) {
  co_await scope_(ready());
  if (!hasKey()) co_return noKey();
  if (!ownsAt(at)) co_return notOurs();
  const QString session = sessionOf(at);
  if (!dojo::isId(session)) co_return plain(400, refusal("Nothing on a machine to answer."));
  try {
    const Reply r = co_await call("PUT", QStringLiteral("/terminal-sessions/") + session + QStringLiteral("/signature"),
                                  acceptedBody(accepted));
    // The provider's status is passed on when it refuses, unlike a refused cancel, which becomes
    // 409. "accepted" repeats what the till sent, and "ok" tells whether it was taken.
    if (ok2xx(r.status)) co_return plain(202, signed_(true, accepted));
    co_return plain(r.status, signed_(false, accepted));
  } catch (const std::exception&) {
  }
  co_return plain(502, refusal("Could not reach the card machine."));
}

// --- the tables --------------------------------------------------------------------------------------------------

void DojoClient::markLive(const QString& terminalId, const QString& at) {
  // The two tables mirror each other, so the replaced sale's reverse entry goes before the new
  // pair is written. Marking the same reference twice removes nothing.
  if (const QString older = liveSessions_.value(terminalId); !older.isEmpty() && older != at) liveOwners_.remove(older);
  liveSessions_.insert(terminalId, at);
  liveOwners_.insert(at, terminalId);
  // A sweep against growth, run only above the limit: it erases references that are not their
  // terminal's live sale, so the one just marked stays.
  if (liveOwners_.size() > s_.timings.ownersPruneAbove)
    for (auto it = liveOwners_.begin(); it != liveOwners_.end();)
      it = liveSessions_.value(*it) != it.key() ? liveOwners_.erase(it) : std::next(it);
}

void DojoClient::dropLive(const QString& terminalId, const QString& at) {
  // The live entry goes only if it is still this sale. It must also go first: statusHere() passes
  // a terminal id that lives inside the owners entry, which the next line removes.
  if (liveSessions_.value(terminalId) == at) liveSessions_.remove(terminalId);
  liveOwners_.remove(at);
}

void DojoClient::forgetUnpaid(const QString& intentId) {
  if (intentId.isEmpty()) return;
  // The table is keyed by reference and amount, not by intent, so it is walked whole and each key
  // holding this intent is removed.
  for (auto it = unpaid_.begin(); it != unpaid_.end();)
    it = it->intentId == intentId ? unpaid_.erase(it) : std::next(it);
}

void DojoClient::pruneUnpaid() {
  // Monotonic time, as stored by saleHere(), so a changed wall clock neither expires an intent
  // early nor keeps it on. With a limit of 600000 ms, an entry from 1000 goes at 601000.
  const std::int64_t now = s_.clock.monotonicMs();
  for (auto it = unpaid_.begin(); it != unpaid_.end();)
    it = now - it->atMs >= s_.timings.unpaidMs ? unpaid_.erase(it) : std::next(it);
}

}  // namespace tavrin
