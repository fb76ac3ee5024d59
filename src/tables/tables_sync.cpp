// Synchronisation with the hub and the records: delivering pending closes, table sessions, unsent rounds and
// closes of local tabs; handing an order to the shop hub; reading the records' open tabs; keeping the store on a
// hub link; and the store's own event stream, which refreshes the tables after events that concern them.

#include "tables/tables_state.h"

#include "core/platform/clock.h"
#include "core/platform/dev_log.h"
#include "core/platform/preferences.h"
#include "core/platform/tasks.h"
#include "lan/lan_hub.h"
#include "lan/lan_room.h"
#include "lan/lan_session.h"
#include "net/http_client.h"
#include "net/http_stream.h"
#include "net/zone_client.h"
#include "tables/read_worker.h"
#include "session/device_session.h"
#include "session/json_of.h"

#include <QGuiApplication>
#include <QCoro/QCoroFuture>
#include <QtConcurrent/QtConcurrent>

#include <algorithm>

namespace tavrin {

namespace {

// Moves table data both ways between this device and the records, with the shop hub as the first
// road for orders. A run of sync() settles pendingCloses_, then takes the documents in localTabs_
// through session, rounds and close, because rounds and a close wait until the tab has a serverId.
// refresh() goes the other way: it replaces cloudTabs_ and folds paid and total amounts into
// matching local documents. The hub link and the event stream mostly decide when those two run.
// The coroutines suspend often, so they hold a QPointer to the store and test it after waiting,
// before touching members again.
const QString kTables = QStringLiteral("tables");
const QString kOrder = QStringLiteral("order");
// 1 << 20 is 1,048,576 bytes; runSse applies it to the unfinished tail of its buffer, after
// complete lines have been taken out.
constexpr qsizetype kLongestEventLine = 1 << 20;

// Statuses that are neither delivered nor refused, such as 408, 429 or 503, mean "try again in a
// later run": the work stays where it is and the run reports false.
bool delivered(int status) { return status >= 200 && status < 300; }
// A refusal for good: a client error that is not a time-out or a request to slow down.
bool refused(int status) { return status >= 400 && status < 500 && status != 408 && status != 429; }

// Missing or non-array rounds count as synced, and entries that are not objects are ignored, so a
// tab that holds nothing sendable can still be closed and leave the book.
bool allRoundsSynced(const Json& doc) {
  const Json* rounds = jr::field(doc, "rounds");
  if (!rounds || !rounds->is_array()) return true;
  return std::all_of(rounds->begin(), rounds->end(),
                     [](const Json& r) { return !r.is_object() || jr::trueOnly(r, {"synced"}); });
}

// Pending closes keep the method under "method" and tab documents under "payment", hence
// methodKey. The method is sent even when absent, as null, while the other amounts are left out if
// the source lacks them.
Json closeBody(const Json& from, std::string_view methodKey) {
  Json body = Json::object();
  body["method"] = jr::field(from, methodKey) ? from[std::string(methodKey)] : Json(nullptr);
  for (const char* key : {"service", "discount", "discountReason", "tip"})
    if (const Json* v = jr::field(from, key)) body[key] = *v;
  return body;
}

}  // namespace

// --- one run ---------------------------------------------------------------------------------------------------------------

QCoro::Task<bool> TablesState::sync() {
  if (!s_.session.fields().deviceToken) co_return false;
  // Only one run is active at a time. A call made meanwhile returns false at once and leaves a
  // flag, so however many calls arrive during a run, they add up to one further run.
  if (syncing_) {
    syncAgain_ = true;
    co_return false;
  }
  QPointer<TablesState> self(this);
  syncing_ = true;
  // The failure is held rather than thrown here, because syncing_ must be reset and the waiters
  // released first; otherwise one exception would block later runs. It is rethrown at the end.
  const Kept<bool> run = co_await keepingFailure(syncRun());
  const bool ok = run.value.value_or(false);
  if (!self) co_return false;
  syncing_ = false;
  refreshHubAlert();
  notify();
  if (syncAgain_ && !disposed_) {
    syncAgain_ = false;
    // The store is passed as a parameter, not captured: parameters are copied into the coroutine
    // frame, while captures would die with this temporary lambda.
    spawn([](QPointer<TablesState> self) -> QCoro::Task<> {
      if (self) co_await self->sync();
    }(self), "synchronising the tables");
  }
  // The list is swapped out before anyone is woken, so a waiter added by resumed code lands in the
  // fresh list. The value true means the run has ended, not that it succeeded.
  for (const lan::OneShot<bool>& waiter : std::exchange(syncWaiters_, {})) waiter.give(true);
  run.rethrow();
  co_return ok;
}

// Returns true only if no step set ok to false. A failing item does not end the run; the loop
// moves on to the next one and the failed item stays for a later run.
QCoro::Task<bool> TablesState::syncRun() {
  QPointer<TablesState> self(this);
  bool ok = true;

  // Pending closes.
  const std::vector<Doc> closes = pendingCloses_;
  for (const Doc& close : closes) {
    const QString serverId = jr::textOr(*close, {"serverId"});
    const std::optional<int> status =
        co_await postClose(serverId, closeBody(*close, "method"), QStringLiteral("the records refused a table close"), *close);
    if (!self) co_return false;
    // A refusal settles the close as well, since postClose has already buried it. No answer, or a
    // status such as 503, leaves it pending.
    if (status && (delivered(*status) || refused(*status))) {
      pendingCloses_.erase(std::remove(pendingCloses_.begin(), pendingCloses_.end(), close), pendingCloses_.end());
      // Written after each settled close, so that a stop later in the run does not bring this one
      // back.
      co_await save();
      if (!self) co_return false;
    } else {
      ok = false;
    }
  }

  // Local tabs.
  const std::vector<Doc> docs = localTabs_;
  for (const Doc& doc : docs) {
    const QString table = jr::textOr(*doc, {"tableNumber"});
    // First stage: a tab without a serverId has no session in the records yet, and the stages
    // below need that id.
    if (jr::textOr(*doc, {"serverId"}).isEmpty()) {
      Json body = Json::object();
      body["tableNumber"] = jr::ss(table);
      body["clientSessionId"] = jr::field(*doc, "clientSessionId") ? (*doc)["clientSessionId"] : Json(nullptr);
      if (const Json* staff = jr::field(*doc, "staff")) body["staffName"] = *staff;
      HttpResponse response;
      try {
        response = co_await s_.http.send(
            request("POST", writeBase() + QStringLiteral("/api/device/tables"), body, options_.sessionTimeoutMs));
      } catch (const HttpError&) {
        if (!self) co_return false;
        ok = false;
        // Without an answer there is no id, so this tab's rounds and close are passed over until
        // the next run, while the other tabs are still tried.
        continue;
      }
      if (!self) co_return false;
      const int status = response.status;
      if (delivered(status)) {
        try {
          (*doc)["serverId"] = jr::ss(jr::textOr(jsonOf(response), {"_id"}));
        } catch (const std::exception&) {
          (*doc)["serverId"] = "";
        }
      } else if (status == 409) {
        QString id;
        try {
          const Json answer = jsonOf(response);
          if (const Json* session = jr::field(answer, "session"); session && session->is_object())
            id = jr::textOr(*session, {"_id"});
        } catch (const std::exception&) {
        }
        // A conflict that names no session gives nothing to adopt, so the tab is left unchanged
        // for another attempt.
        if (id.isEmpty()) {
          ok = false;
          continue;
        }
        (*doc)["serverId"] = jr::ss(id);
      } else if (refused(status)) {
        // The records will never open this sitting: what it holds is kept as a dead letter and the tab stops
        // waiting for them.
        // The refusal is said, and the document kept, whenever it takes rounds with it.
        if (const Json* rounds = jr::field(*doc, "rounds"); rounds && rounds->is_array() && !rounds->empty()) {
          const QString message = messageOf(response, QStringLiteral("HTTP ") + QString::number(status));
          s_.log.add(kTables, QStringLiteral("table ") + table + QStringLiteral(": the records refused its session"),
                     QString::number(status) + QStringLiteral(": ") + message, LogLevel::error);
          bury(QStringLiteral("session"), tabs::tabRef(*doc), status, message, *doc, false);
        }
        (*doc)["rounds"] = Json::array();
        (*doc)["closeSynced"] = true;
        // Work lost to a refusal makes the run count as failed, so the time of the last push is
        // not moved forward.
        ok = false;
        continue;
      } else {
        ok = false;
        continue;
      }
    }
    // Still empty when a successful answer carried no readable _id; the tab then asks for its
    // session again in the next run.
    if (jr::textOr(*doc, {"serverId"}).isEmpty()) continue;

    // Rounds.
    const std::size_t roundCount = (*doc)["rounds"].is_array() ? (*doc)["rounds"].size() : 0;
    for (std::size_t i = 0; i < roundCount; ++i) {
      if (!(*doc)["rounds"].is_array() || i >= (*doc)["rounds"].size()) break;
      // This reference points into the array and may dangle after a wait that changes the
      // document. What is needed later is therefore copied into cid and the payload before the hub
      // is asked.
      Json& round = (*doc)["rounds"][i];
      if (!round.is_object() || jr::trueOnly(round, {"synced"})) continue;
      try {
        const Json* items = jr::field(round, "items");
        // A round with no items can't be built into an order. Marking it synced keeps it from
        // blocking the tab's close for good, and the log entry preserves its amount.
        if (tabs::isOrphanRound(round) || !items || !items->is_array() || items->empty()) {
          round["synced"] = true;
          round["orphan"] = true;
          s_.log.add(kTables,
                     QStringLiteral("table ") + (table.isEmpty() ? QStringLiteral("?") : table) +
                         QStringLiteral(": a round of £") +
                         QString::number(jr::numberOr(round, {"total"}, 0), 'f', 2) +
                         QStringLiteral(" with no items could never be sent — set aside"),
                     QStringLiteral("held since ") + jr::textOr(round, {"heldSince"}, QStringLiteral("unknown")),
                     LogLevel::warn);
          co_await save();
          if (!self) co_return false;
          // The round just set aside may have been the last one unsent, in which case the hub
          // alert has nothing left to report.
          if (outboxAlert_ == kHubAlert && !hasUnsentRounds()) {
            outboxAlert_.reset();
            notify();
          }
          continue;
        }
        // The client order id identifies the round from here on: it finds the round again after
        // each wait, and keys the hub's answer, the callout number and orderRoad_.
        const QString cid = jr::textOr(round, {"clientOrderId"});
        const QStringList allergens = tabs::textsOf(jr::field(round, "allergens"));
        payload::PayloadOptions o;
        o.callout = jr::textOr(round, {"callout"});
        o.tableNumber = table;
        const QString payment = jr::textOr(*doc, {"payment"});
        // A payment method goes with the round only once the tab is closed; the rounds of an open
        // tab are sent without one.
        if (tabs::isClosedDoc(*doc) && !payment.isEmpty()) o.paidMethod = payment;
        o.cardRef = jr::text(*doc, {"cardRef"});
        o.saleRef = jr::text(*doc, {"saleRef"});
        o.clientSessionId = jr::text(*doc, {"clientSessionId"});
        o.pickupAtIso = jr::text(round, {"pickupAt"});
        o.serviceCharge = jr::number(round, {"serviceCharge"});
        o.discountAmount = jr::number(round, {"discount"});
        o.discountReason = jr::text(round, {"discountReason"});
        o.tip = jr::number(round, {"tip"});
        o.discountBy = drafts_.currentStaff();
        // The table name "Counter" stands for a sale without a table and is sent as a collection;
        // other names go out as table orders.
        const Json p = payload::buildOrderPayload(
            *items, table == QLatin1String("Counter") ? QStringLiteral("collection") : QStringLiteral("table"), cid,
            allergens, jr::text(*doc, {"staff"}), o);

        // The hub is tried first, for each round. The records are asked only if it did not take
        // the round, and not at all on a device that is lanOnly.
        const bool taken = co_await viaMaster(p);
        if (!self) co_return false;
        Json* live = nullptr;  // the round again: the document may have changed while the hub answered
        if ((*doc)["rounds"].is_array())
          for (Json& r : (*doc)["rounds"])
            if (r.is_object() && jr::textOr(r, {"clientOrderId"}) == cid) live = &r;
        // The round left the document during the wait, so there is nothing left to mark.
        if (!live) continue;
        if (taken) {
          (*live)["synced"] = true;
          // One accepted round shows that the hub is answering, so the alert goes even if other
          // rounds are still waiting; a long-held one raises it again on its next failed attempt.
          if (outboxAlert_ == kHubAlert) {
            outboxAlert_.reset();
            notify();
          }
          if (const QString number = hubCallouts_.take(cid); !number.isEmpty()) (*live)["orderNumber"] = jr::ss(number);
          // Saved at once, so that a stop before the end of the run does not hand the same round
          // to the hub a second time.
          co_await save();
          if (!self) co_return false;
          continue;
        }
        if (!s_.session.lanOnly()) {
          HttpResponse response;
          try {
            response = co_await s_.http.send(
                request("POST", writeBase() + QStringLiteral("/api/device/orders"), p, options_.orderPostTimeoutMs));
          } catch (const HttpError&) {
            if (!self) co_return false;
            ok = false;
            continue;
          }
          if (!self) co_return false;
          // The second wait may have moved or removed the round, so the earlier pointer is dropped
          // and the search by cid repeated.
          live = nullptr;
          if ((*doc)["rounds"].is_array())
            for (Json& r : (*doc)["rounds"])
              if (r.is_object() && jr::textOr(r, {"clientOrderId"}) == cid) live = &r;
          if (!live) continue;
          if (delivered(response.status)) {
            (*live)["synced"] = true;
            try {
              const Json answer = jsonOf(response);
              const Json* order = jr::field(answer, "order");
              // The order number may sit inside an "order" object or at the top level of the
              // answer; both shapes are read.
              const QString number = jr::textOr(order && order->is_object() ? *order : answer, {"orderNumber"});
              if (!number.isEmpty()) (*live)["orderNumber"] = jr::ss(number);
            } catch (const std::exception&) {
              // An unreadable answer still delivered the round.
            }
            // The same request reaches either a hub server or the cloud, depending on the base
            // address in use, and the road is noted accordingly.
            orderRoad_.insert(cid, hubServerInUse() ? QStringLiteral("hub") : QStringLiteral("cloud"));
          } else if (refused(response.status)) {
            const QString message = messageOf(response, QStringLiteral("HTTP ") + QString::number(response.status));
            s_.log.add(kTables,
                       QStringLiteral("table ") + table + QStringLiteral(": the records refused a round and it was given up"),
                       QStringLiteral("cid=") + cid + QStringLiteral(" → ") + QString::number(response.status) +
                           QStringLiteral(": ") + message,
                       LogLevel::error);
            // The dead letter keeps the full payload. Marking the round synced afterwards stops
            // further attempts and lets the tab's close go ahead.
            bury(QStringLiteral("round"), cid, response.status, message, p, false);
            (*live)["synced"] = true;
          } else {
            ok = false;
          }
          continue;
        }
        // Held for the hub: a lasting hold raises the hub alert.
        const std::optional<QDateTime> since = jr::time(*live, {"heldSince"});
        if (!since) {
          (*live)["heldSince"] = jr::ss(payload::isoLocal(s_.clock.now()));
        } else if (since->msecsTo(s_.clock.now()) > 20'000) {
          outboxAlert_ = kHubAlert;
          notify();
        }
        ok = false;
      } catch (const std::exception& e) {
        s_.log.add(kTables, QStringLiteral("a round could not be sent"), QString::fromUtf8(e.what()), LogLevel::warn);
        ok = false;
      }
    }

    // Close.
    if (tabs::isClosedDoc(*doc) && !jr::trueOnly(*doc, {"closeSynced"})) {
      if (jr::textOr(*doc, {"payment"}).isEmpty()) {
        (*doc)["closeSynced"] = true;  // nothing to tell the records of a close without payment
      } else if (allRoundsSynced(*doc)) {
        const QString serverId = jr::textOr(*doc, {"serverId"});
        const std::optional<int> status =
            co_await postClose(serverId, closeBody(*doc, "payment"),
                               QStringLiteral("table ") + table + QStringLiteral(": the records refused its close"), *doc);
        if (!self) co_return false;
        // A refused close is finished too, because postClose has buried it; repeating it would
        // only collect the same refusal.
        if (status && (delivered(*status) || refused(*status))) {
          (*doc)["closeSynced"] = true;
        } else {
          ok = false;
        }
      }
    }
  }

  // Documents with nothing left to deliver leave the book.
  localTabs_.erase(std::remove_if(localTabs_.begin(), localTabs_.end(),
                                  [](const Doc& d) {
                                    // All three conditions are needed: an open tab stays even when
                                    // fully delivered, and a closed one stays while a round or its
                                    // close is outstanding.
                                    return tabs::isClosedDoc(*d) && jr::trueOnly(*d, {"closeSynced"}) &&
                                           allRoundsSynced(*d);
                                  }),
                   localTabs_.end());
  co_await save();
  if (!self) co_return false;
  // Only a run without failures moves the push time. cloudMayWait measures its allowance from it,
  // so a failed run does not buy another hour or day of waiting.
  if (ok) {
    cloudPushedAt_ = s_.clock.now();
    s_.prefs.setString(kCloudPushedAtKey, payload::isoLocal(*cloudPushedAt_));
  }
  co_return ok;
}

// Sends body but buries kept, the fuller document, if the records refuse. The result is empty when
// no answer came or the store has gone, so callers test their own pointer first. Arguments are
// taken by value because the coroutine outlives the caller's temporaries.
QCoro::Task<std::optional<int>> TablesState::postClose(QString serverId, Json body, QString said, Json kept) {
  QPointer<TablesState> self(this);
  const Kept<HttpResponse> answer = co_await keepingFailure(s_.http.send(
      request("POST", writeBase() + QStringLiteral("/api/device/tables/") + segment(serverId) + QStringLiteral("/close"),
              body, options_.closeTimeoutMs)));
  if (!self || !answer.value) co_return std::nullopt;
  const int status = answer.value->status;
  if (refused(status)) {
    const QString message = messageOf(*answer.value, QStringLiteral("HTTP ") + QString::number(status));
    s_.log.add(kTables, said, serverId + QStringLiteral(" → ") + QString::number(status) + QStringLiteral(": ") + message,
               LogLevel::warn);
    bury(QStringLiteral("close"), serverId, status, message, kept, false);
  }
  co_return status;
}

// --- when a synchronisation runs ---------------------------------------------------------------------------------------------

QCoro::Task<> TablesState::kickSync() {
  lan::MasterClient* lent = lanOwner_ ? lanOwner_() : nullptr;
  // The link may be this store's own, reported through lanUp_, or one lent by another owner, which
  // is asked directly.
  const bool up = lanUp_ || (lent && lent->greeted());
  if (s_.session.fields().syncMode == QLatin1String("offline") && !up && !s_.session.lanOnly()) co_return;
  if (!cloudMayWait()) co_await sync();
}

// Picks out orders that should not sit in a delayed queue. A cash order from source "app"
// qualifies, and so does any method containing "card"; the comparison is case-sensitive.
bool TablesState::talksToTheOutside(const Json& order) {
  const QString method = jr::textOr(order, {"paymentMethod", "method"});
  const QString source = jr::textOr(order, {"source", "channel"});
  return method.contains(QLatin1String("card")) || source == QLatin1String("online") || source == QLatin1String("web") ||
         source == QLatin1String("app");
}

// True means the queue may be held back. With "hourly", 3 queued entries and a push 50 minutes
// ago, 3,000 s is under 3,600 and they wait; after 61 minutes, or with 200 entries, they do not.
bool TablesState::cloudMayWait() {
  const QString mode = s_.session.fields().cloudSync;
  std::int64_t allowanceS = 0;
  if (mode == QLatin1String("daily")) allowanceS = 86'400;
  else if (mode == QLatin1String("hourly")) allowanceS = 3'600;
  else return false;
  const std::size_t n = outbox_.size() + pendingCloses_.size();
  // An empty queue answers false, so callers go ahead with the synchronisation as usual.
  if (n == 0 || n >= 200) return false;
  if (std::any_of(outbox_.begin(), outbox_.end(), [](const Json& o) { return talksToTheOutside(o); })) return false;
  // The stored time is read only when none is in memory, so the allowance carries over a restart.
  // Without a readable time nothing waits.
  if (!cloudPushedAt_)
    if (auto stored = s_.prefs.getString(kCloudPushedAtKey)) cloudPushedAt_ = jr::parseTime(*stored);
  if (!cloudPushedAt_) return false;
  return cloudPushedAt_->secsTo(s_.clock.now()) < allowanceS;
}

// Tests the same three stages as syncRun, in the same order: session, rounds, close.
bool TablesState::needsSync(const Json& doc) const {
  if (jr::textOr(doc, {"serverId"}).isEmpty()) return true;
  if (!allRoundsSynced(doc)) return true;
  return tabs::isClosedDoc(doc) && !jr::trueOnly(doc, {"closeSynced"});
}

void TablesState::refreshHubAlert() {
  // Only the hub's own alert is cleared here; an alert with another text is left standing.
  if (outboxAlert_ == kHubAlert && !hasUnsentRounds()) {
    outboxAlert_.reset();
    notify();
  }
}

// --- handing an order to the shop hub -----------------------------------------------------------------------------------------

QCoro::Task<bool> TablesState::viaMaster(Json payload) {
  QPointer<TablesState> self(this);
  hubAbsent_ = false;
  const QString cid = jr::textOr(payload, {"clientOrderId"});
  // The hub calls, the road and the callout number are all keyed by this id, so an order without
  // one is not offered.
  if (cid.isEmpty()) co_return false;
  if (s_.session.shouldHostMaster())
    if (lan::LanHub* hub = hubHere()) {
      if (hub->submitLocal(payload, cid)) {
        orderRoad_.insert(cid, QStringLiteral("lan"));
        hubHereTook_.insert(cid);
        // The number the hub here gave the order (no acknowledgement carries it back on this road).
        if (const QString number = hub->room()->calloutOf(cid); !number.isEmpty()) hubCallouts_.insert(cid, number);
        co_return true;
      }
    }
  QPointer<lan::MasterClient> link(sender());
  // Shortly after waking, a link may still be reconnecting, so it is given a chance. Woken at
  // 100,000 ms, an order at 115,000 waits for the connection; one at 121,000 does not.
  if (link && !link->greeted() && wokeAtMs_ && s_.clock.monotonicMs() - *wokeAtMs_ < 20'000) {
    co_await link->waitConnected();
    if (!self) co_return false;
    // Asked again because the link in use may have been replaced during the wait.
    link = sender();
  }
  if (link && link->greeted()) {
    try {
      const bool taken = co_await link->submitOrder(payload, cid);
      if (!self) co_return false;
      if (taken) {
        orderRoad_.insert(cid, QStringLiteral("lan"));
        // The link can disappear while the order is being acknowledged. The order still counts as
        // taken; only its callout number is then missing.
        if (link)
          if (const QString number = link->takeCallout(cid); !number.isEmpty()) hubCallouts_.insert(cid, number);
        co_return true;
      }
      s_.log.add(kOrder, QStringLiteral("the hub did not take the round"),
                 QStringLiteral("cid=") + cid + QStringLiteral(" — no acknowledgement inside four seconds"),
                 LogLevel::warn);
      co_return false;
    } catch (const std::exception& e) {
      if (!self) co_return false;
      s_.log.add(kOrder, QStringLiteral("handing the round to the hub failed"),
                 QStringLiteral("cid=") + cid + QStringLiteral(": ") + QString::fromUtf8(e.what()), LogLevel::warn);
      co_return false;
    }
  }
  s_.log.add(kOrder, QStringLiteral("the hub was not there to take the round"),
             QStringLiteral("cid=") + cid + QStringLiteral(", socket=") + (link ? QStringLiteral("closed") : QStringLiteral("none")),
             LogLevel::warn);
  hubAbsent_ = true;
  co_return false;
}

// --- reading the records ------------------------------------------------------------------------------------------------------

QCoro::Task<> TablesState::refresh() {
  if (!s_.session.fields().deviceToken || disposed_) co_return;
  // A lanOnly master does not read the records, so it only tells listeners to draw what is already
  // held.
  if (s_.session.isMaster() && s_.session.lanOnly()) {
    notify();
    co_return;
  }
  // Reads asked for while one runs are answered by one more read after it.
  if (refreshing_) {
    refreshAgain_ = true;
    lan::OneShot<bool> read;
    refreshWaiters_.push_back(read);
    // The wait is bounded at three times the request time-out, so a caller is not held
    // indefinitely if the running read stalls.
    co_await read.wait(options_.tablesTimeoutMs * 3);
    co_return;
  }
  QPointer<TablesState> self(this);
  refreshing_ = true;
  // A request that arrives mid-read could otherwise be answered with data older than itself.
  // Waiters are therefore released only after the loop, once a read begun after their request has
  // ended.
  do {
    refreshAgain_ = false;
    try {
      co_await refreshOnce();
    } catch (const std::exception& e) {
      if (!self) co_return;
      s_.log.add(kTables, QStringLiteral("reading the tables failed"), QString::fromUtf8(e.what()), LogLevel::warn);
    }
    if (!self) co_return;
  } while (refreshAgain_ && !disposed_);
  refreshing_ = false;
  for (const lan::OneShot<bool>& waiter : std::exchange(refreshWaiters_, {})) waiter.give(true);
}

// A failed request, a status other than 200 or a body that is not a list leaves cloudTabs_ as it
// was, so the last good list stays in use.
QCoro::Task<> TablesState::refreshOnce() {
  QPointer<TablesState> self(this);
  HttpResponse response;
  try {
    response = co_await s_.http.send(
        request("GET", apiBase() + QStringLiteral("/api/device/tables"), std::nullopt, options_.tablesTimeoutMs));
  } catch (const HttpError&) {
    co_return;
  }
  if (!self || disposed_ || response.status != 200) co_return;
  // The body is parsed on a worker thread so a long list does not hold up this one. The store may
  // be disposed meanwhile, hence the second check.
  TabsRead read = co_await QtConcurrent::run(readTabsOnWorker, response.body);
  if (!self || disposed_ || read.notAList) co_return;
  sayUnreadableEntries(QStringLiteral("tab(s) from the records"), read.unreadable, read.firstProblem);
  cloudTabs_ = std::move(read.tabs);
  QSet<QString> cloudIds;
  for (const TableTab& t : cloudTabs_) cloudIds.insert(t.id);
  for (auto it = roomCloses_.begin(); it != roomCloses_.end();) {
    // A close noted for a tab is dropped once the records no longer list that tab. Entries without
    // a serverId cannot be compared and stay.
    if (it->serverId && !cloudIds.contains(*it->serverId)) it = roomCloses_.erase(it);
    else ++it;
  }
  bool matched = false;
  for (const TableTab& tab : cloudTabs_) {
    auto match = std::find_if(localTabs_.begin(), localTabs_.end(), [&](const Doc& d) { return tabs::sameSitting(*d, tab); });
    if (match == localTabs_.end()) continue;
    matched = true;
    Json& doc = **match;
    doc["serverId"] = jr::ss(tab.id);
    // The larger paid amount wins, so a payment known to one side only is kept. With 10 paid here
    // and a record showing 25 due and 15 paid, paid becomes 15 and the total 40 - 15 = 25. If the
    // local rounds add up to 48, the total is 33 instead. It does not fall below zero.
    const double paid = std::max(jr::numberOr(doc, {"paidAmount"}, 0), tab.paidAmount);
    doc["paidAmount"] = paid;
    doc["totalAmount"] = std::max(std::max(tab.total + tab.paidAmount, tabs::roundsTotal(doc)) - paid, 0.0);
  }
  // The book is written again only when a document took something from the records.
  if (matched) {
    co_await save();
    if (!self) co_return;
  }
  int openWithServer = 0;
  for (const Doc& d : localTabs_)
    if (tabs::isOpenDoc(*d) && !jr::textOr(*d, {"serverId"}).isEmpty()) ++openWithServer;
  // Tabs missing from the list are taken as closed elsewhere, but an empty list is doubted when
  // several tabs should be on it: with three known open tabs nothing is closed, with one it is.
  if (!cloudTabs_.isEmpty() || openWithServer <= 1) {
    bool closed = false;
    const std::int64_t now = s_.clock.nowMs();
    for (const Doc& d : localTabs_) {
      if (!tabs::isOpenDoc(*d)) continue;
      const QString serverId = jr::textOr(*d, {"serverId"});
      if (serverId.isEmpty() || cloudIds.contains(serverId)) continue;
      // A tab opened 60 seconds ago may be too new for the list, and one with unsent rounds still
      // has work to deliver, so both stay open. Without openedAtMs the time counts as 0, which
      // makes the tab old enough.
      if (now - jr::integerOr(*d, {"openedAtMs"}, 0) < 90'000 || !allRoundsSynced(*d)) continue;
      (*d)["status"] = "closed";
      (*d)["closeSynced"] = true;
      (*d)["closedAtMs"] = now;
      // closeSynced is set along with the status because the records no longer list the tab and
      // need no close from here; the next syncRun can then drop the document.
      closed = true;
    }
    if (closed) {
      co_await save();
      if (!self) co_return;
    }
  }
  notify();
}

// --- the hub link ---------------------------------------------------------------------------------------------------------------

QCoro::Task<> TablesState::syncLan() {
  if (disposed_ || !s_.session.fields().deviceToken) co_return;
  QPointer<TablesState> self(this);
  if (!lanOwner_) {
    const bool hosts = s_.session.shouldHostMaster();
    // A device that hosts the hub dials its own loopback address instead of the configured master.
    const std::optional<QString> address = hosts ? std::optional<QString>(options_.loopbackHub) : s_.session.masterUrl();
    if (ownLink_) {
      // With no address known, the existing link keeps its present target.
      if (address) co_await ownLink_->retarget(*address);
      co_return;
    }
    if (!s_.lan) co_return;
    // Connected once and only in a GUI application; the cast gives null under a plain core
    // application.
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()); app && !lifecycleConnection_)
      lifecycleConnection_ = connect(app, &QGuiApplication::applicationStateChanged, this,
                                     [this](Qt::ApplicationState state) { onLifecycleChange(state); });
    const Json identity{{"name", jr::ss(s_.session.deviceName())},
                        {"role", jr::ss(s_.session.role())},
                        {"station", jr::ss(s_.session.station())}};
    QPointer<TablesState> weak(this);
    ownLink_ = std::make_unique<lan::MasterClient>(
        identity,
        [weak](const Json& m) {
          if (weak) weak->onLanEvent(m, weak->ownLink_.get());
        },
        [weak](bool up) {
          if (weak) weak->onLanConn(up);
        },
        s_.log, s_.clock, *s_.lan, s_.channels,
        [weak]() -> std::optional<QString> {
          // Gives the link a line about queued rounds, or nothing when the outbox is empty.
          if (!weak || weak->outbox_.empty()) return std::nullopt;
          return QString::number(weak->outbox_.size()) + QStringLiteral(" round(s) still to send");
        },
        options_.hubTimings);
    ownLink_->setBranch(s_.session.fields().branchKey, s_.session.branchSubdomain());
    lan::MasterClient* link = ownLink_.get();
    co_await link->start(address, s_.session.standbyUrl(), !hosts);
    co_return;
  }
  lan::MasterClient* link = lanOwner_();
  // Connecting to the same link twice would deliver each of its events twice.
  if (!link || link == lentLink_) co_return;
  // The previous link may live on with its owner, so its signals are cut before the new one is
  // connected.
  if (lentEvents_) disconnect(lentEvents_);
  if (lentConn_) disconnect(lentConn_);
  lentLink_ = link;
  QPointer<lan::MasterClient> weakLink(link);
  lentEvents_ = connect(link, &lan::MasterClient::event, this, [this, weakLink](const Json& m) {
    if (!disposed_ && weakLink) onLanEvent(m, weakLink.data());
  });
  lentConn_ = connect(link, &lan::MasterClient::connectivity, this, [this](bool up) {
    if (!disposed_) onLanConn(up);
  });
  // A link that was already up sent its signal before these connections existed, so the handler is
  // called by hand.
  if (link->greeted()) onLanConn(true);
}

// Link up starts everything that may have been waiting for a hub. Only the synchronisation
// respects the hourly or daily allowance; the queued orders, queued changes and the read of the
// tables start regardless.
void TablesState::onLanConn(bool up) {
  if (disposed_) return;
  lanUp_ = up;
  QPointer<TablesState> self(this);
  if (up) {
    spawn(rescueCounterSales(), "rescuing counter sales");
    roomWait_.start(options_.roomWaitMs);
    if (!cloudMayWait())
      spawn([](QPointer<TablesState> self) -> QCoro::Task<> {
        if (self) co_await self->sync();
      }(self), "synchronising the tables");
    spawn(drainOutbox(), "sending the queued orders");
    spawn(drainActions(), "sending the queued order changes");
    spawn(refresh(), "reading the tables");
  } else {
    // Going down stops the room timer and empties pushedTabs_, while localTabs_ and cloudTabs_
    // remain to work from.
    roomHeard_ = false;
    roomWait_.stop();
    pushedTabs_.clear();
  }
  notify();
}

// --- the store's own event stream -------------------------------------------------------------------------------------------

bool TablesState::touchesTables(const Json& event) {
  const QString type = jr::textOr(event, {"type"});
  return type.isEmpty() || type.startsWith(QLatin1String("table_")) || type == QLatin1String("payment_added") ||
         type.startsWith(QLatin1String("order."));
}

void TablesState::connectSse() {
  if (disposed_ || !s_.session.fields().deviceToken) return;
  // Raising the number retires earlier streams: a running loop compares its own number after each
  // wait and ends when it no longer matches.
  const std::uint64_t generation = ++sseGeneration_;
  spawn(runSse(generation), "the tables' event stream");
}

void TablesState::sseAgain(int delayMs, std::uint64_t generation) {
  // A retired stream must not schedule a reconnect, or two streams would end up running side by
  // side.
  if (disposed_ || generation != sseGeneration_) return;
  sseAgain_.start(delayMs);
}

// Opens the stream, splits it into lines and starts the debounce timer for relevant events. A
// failed opening and a stream that ends later each ask for a reconnect, with separate delays.
QCoro::Task<> TablesState::runSse(std::uint64_t generation) {
  QPointer<TablesState> self(this);
  HttpRequest r = request("GET", apiBase() + QStringLiteral("/api/device/events"), std::nullopt,
                          options_.eventsHeadTimeoutMs);
  std::unique_ptr<HttpStream> opened;
  try {
    if (s_.zone) {
      opened = co_await s_.zone->stream(std::move(r));
    } else {
      // Created on first use and kept as a member, because the opened stream works through its
      // network manager.
      if (!plainClient_) plainClient_ = std::make_unique<NetworkHttpClient>();
      opened = co_await NetworkHttpStream::open(plainClient_->manager(), std::move(r));
    }
  } catch (const std::exception&) {
    if (!self) co_return;
    sseAgain(options_.eventsFailedAgainMs, generation);
    co_return;
  }
  if (!self || disposed_ || generation != sseGeneration_) {
    // The stream was opened for a store or generation that has since gone, so it is cancelled
    // rather than read.
    if (opened) opened->cancel();
    co_return;
  }
  if (opened->status() != 200) {
    s_.log.add(kTables, QStringLiteral("the tables' event stream was refused; the tables are read every tick instead"),
               QString::number(opened->status()), LogLevel::warn);
    // No reconnect is scheduled after a refusal, unlike after a failed opening.
    co_return;
  }
  std::unique_ptr<HttpStream> stream = std::move(opened);
  // A borrowed pointer: the stream belongs to this coroutine's frame and is destroyed with it.
  sseStream_ = stream.get();
  QByteArray partial;
  try {
    for (;;) {
      std::optional<QByteArray> piece = co_await stream->next();
      if (!self || disposed_ || generation != sseGeneration_) co_return;
      if (!piece) break;
      partial += *piece;
      qsizetype end;
      // Pieces may break anywhere, even inside a line, so only text up to a newline is used. The
      // rest stays in partial until the next piece completes it.
      while ((end = partial.indexOf('\n')) >= 0) {
        QByteArray line = partial.left(end);
        partial.remove(0, end + 1);
        if (line.endsWith('\r')) line.chop(1);
        // Event names, comments and the blank lines between events carry no JSON and are skipped.
        if (!line.startsWith("data: ")) continue;
        const QByteArray data = line.mid(6);
        const std::optional<Json> event = jr::parse(std::string_view(data.constData(), std::size_t(data.size())), jr::kPeerLimits);
        // The event only starts the debounce timer; its content is not applied to the tabs here.
        if (event && event->is_object() && touchesTables(*event)) sseDebounce_.start(options_.eventsDebounceMs);
      }
      if (partial.size() > kLongestEventLine) partial.clear();  // a line this long is not an event of ours
    }
  } catch (const std::exception&) {
    if (!self) co_return;
  }
  // A newer run may have stored its own stream in sseStream_, so a retired one leaves without
  // touching it.
  if (!self || generation != sseGeneration_) co_return;
  sseStream_ = nullptr;
  // Reached both when the server ends the stream and when reading it fails; either way a new one
  // is opened after the delay.
  sseAgain(options_.eventsAgainMs, generation);
}

}  // namespace tavrin
