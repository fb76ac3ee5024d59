// The order outbox. An order is numbered when nobody else will number it, written to the device database as one
// row (committed before the caller hears back), offered to the shop hub first and posted to the records when no
// hub takes it. It leaves the queue (one DELETE) when it is delivered, or when it is set aside for good, which
// keeps it as a dead letter with the answer that set it aside. Beside it: handing an order to the hub, the rounds
// this till sent that the day's orders do not list yet, and what waits for the hub.

#include "tables/tables_outbox.h"

#include "core/domain/trading_day.h"
#include "core/platform/clock.h"
#include "core/platform/dev_log.h"
#include "core/platform/tasks.h"
#include "core/storage/callout.h"
#include "core/storage/local_store.h"
#include "lan/lan_hub.h"
#include "lan/lan_room.h"
#include "net/http_client.h"
#include "tables/domain/order_payload.h"
#include "tables/domain/tab_rules.h"
#include "tables/ready_orders.h"
#include "tables/table_drafts.h"
#include "tables/tables_book.h"
#include "tables/tables_context.h"
#include "tables/tables_link.h"
#include "session/device_session.h"
#include "session/json_of.h"

#include <QCoro/QCoroTimer>
#include <QPointer>

#include <algorithm>

namespace tavrin {

namespace {

const QString kOrders = QStringLiteral("orders");
const QString kOrder = QStringLiteral("order");
// The kind ties the disk rows together: rows are written, read back, dequeued and buried under it,
// so a change of its text would leave rows already on disk unread by loadOutbox.
const QString kOrderKind = QStringLiteral("order");
// Refusals are counted per order in memory, so a restart begins again at zero. The twelfth sets
// the order aside.
constexpr int kHubRefusalLimit = 12;
constexpr std::int64_t kHourMs = 3'600'000;

// A status the outbox waits on (a redirect, a time-out, too many requests, a server fault, nothing sensible).
bool waitsOn(int status) { return status < 200 || (status >= 300 && status < 400) || status == 408 || status == 429 || status >= 500; }

}  // namespace

// Copied from kOrderKind, which has to stay defined above it in this file: statics of one file are
// initialised from top to bottom.
const QString TablesOutbox::kQueueKind = kOrderKind;

const QString TablesOutbox::kHubAlert =
    QStringLiteral("The hub has not taken this sale yet — it is not in the records and the kitchen may not have it");

TablesOutbox::TablesOutbox(TablesContext& context, TableBook& book, TablesLink& link, TableDrafts& drafts,
                           ReadyOrders& ready, std::function<QCoro::Task<>()> readTables)
    : TablesPart(context), book_(book), link_(link), drafts_(drafts), ready_(ready), readTables_(std::move(readTables)) {
  // Single shot, because each drain arms it again with the delay that fits the current retry step.
  retryTimer_.setSingleShot(true);
  connect(&retryTimer_, &QTimer::timeout, this, [this] {
    if (!c_.disposed) c_.spawn(drainOutbox(), "retrying the order queue");
  });
}

// --- queueing ------------------------------------------------------------------------------------------------------------

QCoro::Task<OrderPayload> TablesOutbox::queueOrder(OrderPayload payload) {
  // The shop is stamped now because the device may belong to another one by the time the order is
  // sent; drainLoop compares the two and drops an order from elsewhere.
  payload.branchRungAt = c_.s.session.branchSubdomain();
  lan::MasterClient* link = link_.sender();
  // The hub is left to number the order only when its server is in use and the link has been
  // greeted; with either missing, this till issues the number itself.
  const bool hubNumbers = c_.hubServerInUse() && link && link->greeted();
  if (!payload.callout && !payload.queuedCallout && !hubNumbers) {
    // The issuer may give no number. The order is then queued without one but still gets its
    // trading day, since a sale must not be held up by numbering.
    std::optional<QString> callout = co_await c_.scope(c_.s.callout.issue(c_.ownNumbersStandby()));
    if (callout) payload.queuedCallout = *callout;
    payload.tradingDay = trading_day::dayOf(c_.s.clock.now()).toString(QStringLiteral("yyyyMMdd"));
  }
  const QString cid = payload.clientOrderId;
  // From here to the return nothing is awaited, so no other queueOrder call can slip between the
  // queue entry, the journal entry and the disk row.
  outbox_.push_back(payload);
  drafts_.journalAdd(payload);
  if (!cid.isEmpty()) {
    // Marked as unsaved first; persistOutbox takes the mark off only once the row is written. A
    // mark still there below therefore means the write failed, and staff are told to keep the till
    // on because the order exists in memory alone. An order without an id is not marked and gets
    // no row.
    unsaved_.insert(cid);
    persistOutbox();
  }
  if (!cid.isEmpty() && unsaved_.contains(cid)) {
    outboxAlert_ = QStringLiteral("A sale could not be saved on this till — it is still being sent; keep the till on "
                                  "until it has gone");
    notify();
  }
  // Delivery runs on its own, so the caller gets the numbered payload without waiting for the hub
  // or the network. If a drain is already running, this call ends at once and the running loop
  // reaches the new order itself.
  c_.spawn(drainOutbox(), "sending the queued orders");
  co_return payload;
}

bool TablesOutbox::holds(const QString& clientOrderId) const {
  return std::any_of(outbox_.begin(), outbox_.end(),
                     [&](const OrderPayload& p) { return p.clientOrderId == clientOrderId; });
}

void TablesOutbox::persistOutbox() {
  if (unsaved_.isEmpty()) return;
  // A copy is walked because unsaved_ shrinks inside the loop.
  const QSet<QString> waiting = unsaved_;
  for (const OrderPayload& p : outbox_) {
    const QString cid = p.clientOrderId;
    if (!waiting.contains(cid)) continue;
    // Without a database the id stays in unsaved_, so the next drain tries again and logs again.
    if (!c_.s.store) {
      c_.s.log.add(kOrders, QStringLiteral("an order could not be written to the device database"),
                 QStringLiteral("cid=") + cid + QStringLiteral(": there is no device database"), LogLevel::error);
      continue;
    }
    try {
      const Json row = p.toJson();
      // enqueue answers false when the order already has a row, which is then overwritten so that
      // the disk holds the number and stamps given in queueOrder. The mark goes only after a call
      // that did not throw.
      if (!c_.s.store->enqueue(kOrderKind, cid, row)) c_.s.store->rewriteQueued(kOrderKind, cid, row);
      unsaved_.remove(cid);
    } catch (const std::exception& e) {
      // Caught per order, so one row that fails does not keep the others from being written.
      c_.s.log.add(kOrders, QStringLiteral("an order could not be written to the device database"),
                 QStringLiteral("cid=") + cid + QStringLiteral(": ") + QString::fromUtf8(e.what()), LogLevel::error);
    }
  }
  // Orders no longer queued need no row written.
  for (const QString& cid : waiting) {
    bool queued = false;
    for (const OrderPayload& p : outbox_)
      if (p.clientOrderId == cid) queued = true;
    if (!queued) unsaved_.remove(cid);
  }
}

void TablesOutbox::loadOutbox() {
  if (!c_.s.store) return;
  try {
    c_.s.store->adopt();
    // An order already in memory wins over its row, so loading twice does not queue it twice.
    QSet<QString> inMemory;
    for (const OrderPayload& p : outbox_) inMemory.insert(p.clientOrderId);
    std::vector<OrderPayload> loaded;
    // Rows are parsed into a separate list; a throw while reading leaves outbox_ as it was.
    for (const Json& row : c_.s.store->pending(kOrderKind)) {
      OrderPayload p = OrderPayload::fromJson(row);
      if (!inMemory.contains(p.clientOrderId)) loaded.push_back(std::move(p));
    }
    // The journal gets the time read from the order's id, not the time of this start.
    for (const OrderPayload& p : loaded) drafts_.journalAdd(p, payload::idTimeMs(p.clientOrderId));
    // Rows from disk go ahead of what was queued since the start, so the older orders are sent
    // first.
    for (OrderPayload& p : outbox_) loaded.push_back(std::move(p));
    outbox_ = std::move(loaded);
  } catch (const std::exception& e) {
    c_.s.log.add(kOrders, QStringLiteral("the queued orders could not be read"), QString::fromUtf8(e.what()),
               LogLevel::error);
  }
}

// A drain waiting on the hub or the network meanwhile finds the queue empty when it resumes, and
// its loop ends. The signal wakes whoever waits in untilOneLeft.
void TablesOutbox::clear() {
  outbox_.clear();
  unsaved_.clear();
  persistOutbox();
  Q_EMIT orderLeft();
}

QCoro::Task<> TablesOutbox::untilOneLeft(std::chrono::milliseconds most) {
  // The wait's own timer, woken early by an order leaving: it ends at `most` even when the outbox goes meanwhile.
  QTimer wake;
  wake.setSingleShot(true);
  // The local timer is the connection's context, so the connection ends with this coroutine and
  // the lambda cannot touch a timer that is gone. Restarting with 0 fires on the next turn of the
  // event loop.
  connect(this, &TablesOutbox::orderLeft, &wake, [&wake] { wake.start(0); });
  wake.start(most);
  // The caller is not told whether an order left or the time ran out, and has to look at the queue
  // itself.
  co_await wake;
}

void TablesOutbox::clearAlert() {
  outboxAlert_.reset();
  notify();
}

void TablesOutbox::bury(const QString& kind, const QString& ref, int status, const QString& message, const Json& row,
                       bool queued) {
  // Without a device database nothing is kept, and a failed write is only logged, so callers can
  // carry on with the queue either way.
  if (!c_.s.store) return;
  try {
    c_.s.store->bury(kind, ref, status, message, row, queued ? std::optional<QString>(kOrderKind) : std::nullopt);
  } catch (const std::exception& e) {
    c_.s.log.add(kOrders, QStringLiteral("a set-aside ") + kind + QStringLiteral(" could not be kept"),
               ref + QStringLiteral(": ") + QString::fromUtf8(e.what()), LogLevel::error);
  }
}

// --- draining ------------------------------------------------------------------------------------------------------------

void TablesOutbox::dropQueued(int status, const QString& why) {
  // The order at the front leaves for good: kept as a dead letter, its queue row removed in the same write.
  if (outbox_.empty()) return;
  // Copied before the erase, because the dead letter is written from it afterwards.
  const OrderPayload payload = outbox_.front();
  const QString cid = payload.clientOrderId;
  // An alert about an earlier obstacle is out of date once the queue moves. The hub alert is left
  // to refreshHubAlert, which also looks at the rounds in the book. A caller with its own message
  // must set it after this method, or it would be wiped here.
  if (outboxAlert_ && *outboxAlert_ != kHubAlert) outboxAlert_.reset();
  retryStep_ = 0;
  outbox_.erase(outbox_.begin());
  unsaved_.remove(cid);
  if (!cid.isEmpty()) bury(kOrderKind, cid, status, why, payload.toJson(), true);
  refreshHubAlert();
  Q_EMIT orderLeft();
  c_.spawn(readTables_(), "reading the tables");
}

QCoro::Task<> TablesOutbox::drainOutbox() {
  // One drain at a time: two loops would both take the front order and send it twice.
  if (draining_ || outbox_.empty() || c_.disposed) co_return;
  draining_ = true;
  persistOutbox();  // rows that could not be written before are tried again
  // The failure is held back so that draining_ is reset and the retry timer armed before it is
  // rethrown; otherwise one exception would block later drains.
  const Kept<void> run = co_await c_.scope(keepingFailure(drainLoop()));
  draining_ = false;
  refreshHubAlert();
  retrySoonIfWaiting();
  notify();
  run.rethrow();
}

// The order at the front left the queue for the hub or the records: its row goes with it.
void TablesOutbox::leftQueue(const QString& cid) {
  // Only the front is erased, and only if it is still this order.
  if (!outbox_.empty() && outbox_.front().clientOrderId == cid) outbox_.erase(outbox_.begin());
  unsaved_.remove(cid);
  retryStep_ = 0;
  if (outboxAlert_ && *outboxAlert_ != kHubAlert) outboxAlert_.reset();
  if (c_.s.store && !cid.isEmpty()) {
    try {
      // If this fails the order is still delivered, but its row stays and may be queued again at
      // the next start, under the same client order id.
      c_.s.store->dequeue(kOrderKind, cid);
    } catch (const std::exception& e) {
      c_.s.log.add(kOrders, QStringLiteral("a delivered order could not be taken off the device database"),
                 QStringLiteral("cid=") + cid + QStringLiteral(": ") + QString::fromUtf8(e.what()), LogLevel::warn);
    }
  }
  refreshHubAlert();
  Q_EMIT orderLeft();
  c_.spawn(readTables_(), "reading the tables");
}

QCoro::Task<> TablesOutbox::drainLoop() {
  while (!outbox_.empty()) {
    // A copy, not a reference: orders may be queued during the waits below, and a growing vector
    // moves its elements.
    const OrderPayload payload = outbox_.front();
    const QString cid = payload.clientOrderId;
    const QString rungAt = payload.branchRungAt.value_or(QString());
    const QString here = c_.s.session.branchSubdomain();
    // An order rung in "north" is dropped once the device belongs to "south". When either name is
    // empty this check cannot decide, and the order goes on.
    if (!rungAt.isEmpty() && !here.isEmpty() && rungAt != here) {
      c_.s.log.add(kOrders, QStringLiteral("a queued round from another shop was dropped rather than posted here"),
                 QStringLiteral("rung at ") + rungAt + QStringLiteral(", this device is ") + here, LogLevel::warn);
      // Status 0 marks a dead letter that this till decided on, with no server answer behind it.
      dropQueued(0, QStringLiteral("rung in another shop (") + rungAt + QLatin1Char(')'));
      continue;
    }
    if (rungAt.isEmpty()) {
      // The division gives whole hours: 12 h 59 min is 46,740,000 ms, which makes 12 and stays; 13
      // h is 46,800,000 ms, which makes 13 and is dropped. An id with no readable time is not
      // dropped here.
      if (const auto madeAt = payload::idTimeMs(cid); madeAt && (c_.s.clock.nowMs() - *madeAt) / kHourMs > 12) {
        c_.s.log.add(kOrders,
                   QStringLiteral("a round older than half a day, from before rounds said which shop they were "
                                  "rung in, was dropped rather than posted"),
                   cid, LogLevel::warn);
        dropQueued(0, QStringLiteral("older than half a day without a shop"));
        continue;
      }
    }
    const bool taken = co_await c_.scope(offerToHub(payload));
    // The queue may have been cleared or refilled during the wait, so the front is compared before
    // anything is struck off; otherwise the wrong order could be removed.
    if (outbox_.empty() || outbox_.front().clientOrderId != cid) continue;  // emptied meanwhile
    if (taken) {
      leftQueue(cid);
      continue;
    }
    // Counted only when a hub was there and did not take the order; an absent or standing-by hub
    // sets hubAbsent_ and costs nothing. Below the limit the order goes on to the records in the
    // same pass, so refusals add up only while that road fails too or is closed.
    if (!cid.isEmpty() && !hubAbsent_) {
      const int refusals = ++hubRefusals_[cid];
      if (refusals >= kHubRefusalLimit) {
        hubRefusals_.remove(cid);
        c_.s.log.add(kOrders,
                   QStringLiteral("the hub refused a round ") + QString::number(refusals) +
                       QStringLiteral(" times and it was taken off the queue"),
                   cid, LogLevel::error);
        dropQueued(0, QStringLiteral("the hub refused it %1 times").arg(refusals));
        outboxAlert_ = QStringLiteral("The hub would not take a sale (") + cid +
                       QStringLiteral(") — check the table and ring it again");
        notify();
        continue;
      }
    }
    // A hub-only till does not post to the records. The order stays at the front, the ones behind
    // it wait as well, and the retry timer tries again.
    if (c_.s.session.lanOnly()) break;
    // Just started, with a shop hub named that has not answered yet: the hub may hold this order already (this
    // till can stop between the hub taking it and striking it off here), and an order posted past it reaches no
    // kitchen printer of the hub's and is stored under this till's own number. It waits for the hub's first chance.
    if (hubAbsent_ && link_.waitsForHub()) {
      // Said once, not at each retry.
      if (!saidWaitingForHub_) {
        saidWaitingForHub_ = true;
        c_.s.log.add(kOrders, QStringLiteral("the queued orders wait for the shop hub, which has not answered since "
                                             "this till started"),
                     QString::number(outbox_.size()) + QStringLiteral(" order(s) queued"));
      }
      break;
    }

    HttpResponse response;
    try {
      response = co_await c_.scope(c_.s.http.send(c_.request("POST", c_.writeBase() + QStringLiteral("/api/device/orders"),
                                                    payload.toJson(), c_.options.orderPostTimeoutMs)));
    } catch (const HttpError&) {
      // No answer says nothing about whether the order arrived, so it stays and is sent again with
      // the same client order id.
      break;
    }
    if (outbox_.empty() || outbox_.front().clientOrderId != cid) continue;
    const int status = response.status;
    if (status >= 200 && status < 300) {
      if (!cid.isEmpty()) {
        // Remembers which server took the post: the hub's when it is in use, else the cloud.
        orderRoad_.insert(cid, c_.hubServerInUse() ? QStringLiteral("hub") : QStringLiteral("cloud"));
        hubRefusals_.remove(cid);
      }
      leftQueue(cid);
      continue;
    }
    // This concerns the device, not the order, so the order is kept and the whole queue waits.
    // Without this branch 401 and 403 would fall through to the refusal below and sales would be
    // dropped.
    if (status == 401 || status == 403) {
      outboxAlert_ = QStringLiteral("Device not authorised — ") + QString::number(outbox_.size()) +
                     QStringLiteral(" order(s) still waiting");
      notify();
      break;
    }
    // A 302, 408, 429 or 503 ends the pass and leaves the order queued; a 400, 404 or 422 goes on
    // to be set aside, since sending the same body again would not help.
    if (waitsOn(status)) break;
    const QString fallback =
        QStringLiteral("An order was rejected (") + QString::number(status) + QStringLiteral(") and removed from the queue");
    const QString message = messageOf(response, fallback);
    c_.s.log.add(kOrders, QStringLiteral("the records refused an order and it was taken off the queue"),
               QStringLiteral("cid=") + cid + QStringLiteral(" → ") + QString::number(status) + QStringLiteral(": ") +
                   message,
               LogLevel::error);
    dropQueued(status, message);
    // Set after dropQueued, which clears the previous alert.
    outboxAlert_ = message;
    notify();
  }
}

void TablesOutbox::retrySoonIfWaiting() {
  // Stopped first, so that an emptied queue or a disposed store is not left with a timer running.
  retryTimer_.stop();
  if (c_.disposed || outbox_.empty()) {
    retryStep_ = 0;
    return;
  }
  const int last = int(c_.options.retryDelaysMs.size()) - 1;
  // The step climbs by one per drain and stays at the last delay: with three delays the passes use
  // entries 0, 1, 2, 2 and so on. An order leaving the queue puts it back to 0.
  retryTimer_.start(c_.options.retryDelaysMs[std::clamp(retryStep_, 0, last)]);
  retryStep_ = std::min(retryStep_ + 1, last);
}

int TablesOutbox::retryIntervalMs() const { return retryTimer_.isActive() ? retryTimer_.interval() : 0; }

// --- counter sales left in the table book ------------------------------------------------------------------------------------

QCoro::Task<> TablesOutbox::rescueCounterSales() {
  // A round is marked synced only after queueOrder returns, so a second run during that wait would
  // queue the same sale again.
  if (rescuing_) co_return;
  rescuing_ = true;
  const Kept<void> run = co_await c_.scope(keepingFailure(rescueStuck()));
  rescuing_ = false;
  run.rethrow();
}

QCoro::Task<> TablesOutbox::rescueStuck() {
  // The tabs are gathered before anything is awaited, because the book's own list may change while
  // queueOrder is suspended.
  std::vector<TableBook::Doc> stuck;
  for (const TableBook::Doc& d : book_.docs()) {
    const QString table = jr::textOr(*d, {"tableNumber"});
    if (tabs::isClosedDoc(*d) && (table == QLatin1String("Counter") || table == QLatin1String("?"))) stuck.push_back(d);
  }
  if (stuck.empty()) co_return;
  int queued = 0;
  for (const TableBook::Doc& d : stuck) {
    const Json* rounds = jr::field(*d, "rounds");
    // Such a tab has nothing to queue but is still removed from the book with the rest.
    if (!rounds || !rounds->is_array()) continue;
    for (std::size_t i = 0; i < rounds->size(); ++i) {
      // This reference is used only before the wait; afterwards the flag is set by indexing again.
      Json& round = (*d)["rounds"][i];
      if (!round.is_object() || jr::trueOnly(round, {"synced"})) continue;
      QString cid = jr::textOr(round, {"clientOrderId"});
      // An order without an id would get no disk row and would not be offered to the hub, so one
      // is made here.
      if (cid.isEmpty()) cid = payload::makeId(QStringLiteral("pos"), c_.s.clock.nowMs());
      OrderPayload p = payload::keptRoundOrder(*d, round, cid, drafts_.currentStaff(), false);
      co_await c_.scope(queueOrder(std::move(p)));
      (*d)["rounds"][i]["synced"] = true;
      ++queued;
    }
  }
  // Matched against the gathered tabs, so one closed during the waits stays for the next run.
  book_.removeIf([&](const TableBook::Doc& d) { return std::find(stuck.begin(), stuck.end(), d) != stuck.end(); });
  // Saved after the sales are in the queue: a stop in between leaves a sale in both places, not in
  // neither.
  co_await c_.scope(book_.save());
  refreshHubAlert();
  if (queued > 0)
    c_.s.log.add(kOrders,
               QString::number(queued) +
                   QStringLiteral(" paid counter sale(s) found waiting in the table book — sent to the hub by the order queue"),
               std::nullopt, LogLevel::warn);
}

// --- this till's orders not listed yet -----------------------------------------------------------------------------------------

QList<Order> TablesOutbox::pendingLocalOrders() {
  const std::int64_t cutoff = c_.s.clock.nowMs() - 12 * kHourMs;
  QSet<QString> known;
  for (const Order& o : ready_.activeOrders())
    if (o.clientOrderId && !o.clientOrderId->isEmpty()) known.insert(*o.clientOrderId);
  // Reading the list also prunes it: a direct round is forgotten once the active orders show its
  // id, or after twelve hours.
  directRounds_.erase(std::remove_if(directRounds_.begin(), directRounds_.end(),
                                     [&](const DirectRound& r) {
                                       return known.contains(r.payload.clientOrderId) || r.atMs < cutoff;
                                     }),
                      directRounds_.end());
  auto isoOf = [](std::int64_t ms) {
    return jr::ss(payload::isoLocal(QDateTime::fromMSecsSinceEpoch(ms)));
  };
  QList<Order> out;
  auto add = [&](const Json& row) {
    try {
      out.push_back(Order::fromJson(row));
    } catch (const std::exception&) {
      // A round that cannot be read as an order is not shown here; the outbox still delivers it.
    }
  };
  for (const DirectRound& direct : directRounds_) {
    const OrderPayload& p = direct.payload;
    const QString cid = p.clientOrderId;
    Json row = Json::object();
    row["_id"] = jr::ss(cid);
    row["clientOrderId"] = jr::ss(cid);
    // No real number is looked up for a direct round; the tail of its id stands in.
    row["orderNumber"] = jr::ss(QStringLiteral("QUEUED-") + payload::idTail(cid));
    row["status"] = "received";
    row["orderType"] = "table";
    if (p.tableNumber) row["tableNumber"] = jr::ss(*p.tableNumber);
    if (p.sessionId) row["sessionId"] = jr::ss(*p.sessionId);
    row["totalAmount"] = p.totalAmount;
    row["currency"] = jr::ss(c_.s.session.currency());
    row["items"] = p.items;
    row["createdAt"] = isoOf(direct.atMs);
    row["source"] = "pos";
    if (p.takenBy) row["takenBy"] = jr::ss(*p.takenBy);
    Json allergens = Json::array();
    for (const QString& a : p.allergens) allergens.push_back(jr::ss(a));
    row["allergens"] = std::move(allergens);
    add(row);
  }
  // The second source is the rounds of local tabs not marked synced, read from the raw documents.
  for (const TableBook::Doc& d : book_.docs()) {
    const Json* rounds = jr::field(*d, "rounds");
    if (!rounds || !rounds->is_array()) continue;
    for (const Json& r : *rounds) {
      if (!r.is_object() || jr::trueOnly(r, {"synced"})) continue;
      // A round without a time counts as 0, falls before the cutoff and is not shown.
      const std::int64_t at = jr::integerOr(r, {"atMs"}, 0);
      if (at < cutoff) continue;
      const QString cid = jr::textOr(r, {"clientOrderId"});
      const QString callout = jr::textOr(r, {"callout"});
      Json row = Json::object();
      row["_id"] = jr::ss(cid);
      row["clientOrderId"] = jr::ss(cid);
      // With branch code "B1" and callout "27" this gives "B1-27"; without a callout it is
      // "QUEUED-" and the tail of the id.
      row["orderNumber"] = jr::ss(callout.isEmpty() ? QStringLiteral("QUEUED-") + payload::idTail(cid)
                                                     : c_.s.session.branchCode() + QLatin1Char('-') + callout);
      row["status"] = "received";
      row["orderType"] = "table";
      row["tableNumber"] = jr::ss(jr::textOr(*d, {"tableNumber"}));
      row["totalAmount"] = jr::numberOr(r, {"total"}, 0);
      // The tab's own currency comes first; the session's is used only when the tab names none.
      row["currency"] = jr::ss(jr::textOr(*d, {"currency"}, c_.s.session.currency()));
      row["items"] = jr::field(r, "items") ? r["items"] : Json::array();
      row["createdAt"] = isoOf(at);
      row["source"] = "pos";
      if (const Json* staff = jr::field(*d, "staff")) row["takenBy"] = *staff;
      row["allergens"] = jr::field(r, "allergens") ? r["allergens"] : Json::array();
      add(row);
    }
  }
  return out;
}

// --- handing an order to the shop hub -----------------------------------------------------------------------------------------

QCoro::Task<bool> TablesOutbox::offerToHub(OrderPayload payload) {
  // The flag describes the latest offer and tells the two kinds of false apart: true when no
  // acting hub was reached, false when one was there but did not take the order. drainLoop counts
  // refusals and decides whether to wait by it.
  hubAbsent_ = false;
  const QString cid = payload.clientOrderId;
  if (cid.isEmpty()) co_return false;
  // The hub run by this till is tried first, as it needs no socket. If it does not take the order,
  // the link is tried next.
  if (c_.s.session.shouldHostMaster())
    if (lan::LanHub* hub = c_.hubHere()) {
      if (hub->submitLocal(payload)) {
        orderRoad_.insert(cid, QStringLiteral("lan"));
        hubHereTook_.insert(cid);
        // The number the hub here gave the order (no acknowledgement carries it back on this road).
        if (const QString number = hub->room()->calloutOf(cid); !number.isEmpty()) hubCallouts_.insert(cid, number);
        co_return true;
      }
    }
  // A QPointer, because the link can be destroyed during a wait and then reads as null.
  QPointer<lan::MasterClient> link(link_.sender());
  // Only soon after a wake is a reconnect worth waiting for. The sender is fetched again
  // afterwards, since it may be another object by then.
  if (link && !link->greeted() && link_.wokeRecently()) {
    co_await c_.scope(link->waitConnected());
    link = link_.sender();
  }
  if (link && link->greeted()) {
    try {
      const bool taken = co_await c_.scope(link->submitOrder(payload));
      if (taken) {
        orderRoad_.insert(cid, QStringLiteral("lan"));
        // If the link went away during the wait the hub's number is not noted, but the order still
        // counts as taken.
        if (link)
          if (const QString number = link->takeCallout(cid); !number.isEmpty()) hubCallouts_.insert(cid, number);
        co_return true;
      }
      if (link && link->takeRefusal(cid) == QLatin1String(lan::kStandingByReason)) {
        // The hub reached stands by for the acting one: no refusal of the round, which goes by its other road.
        c_.s.log.add(kOrder, QStringLiteral("the hub reached stands by for the acting hub — the round goes another way"),
                     QStringLiteral("cid=") + cid);
        // Reported as absent, so drainLoop adds nothing to the refusals of this order.
        hubAbsent_ = true;
        co_return false;
      }
      c_.s.log.add(kOrder, QStringLiteral("the hub did not take the round"),
                   QStringLiteral("cid=") + cid + QStringLiteral(" — no acknowledgement inside four seconds"),
                   LogLevel::warn);
      co_return false;
    } catch (const std::exception& e) {
      // hubAbsent_ stays false here, so a failed hand-over counts towards the refusal limit.
      c_.s.log.add(kOrder, QStringLiteral("handing the round to the hub failed"),
                   QStringLiteral("cid=") + cid + QStringLiteral(": ") + QString::fromUtf8(e.what()), LogLevel::warn);
      co_return false;
    }
  }
  c_.s.log.add(kOrder, QStringLiteral("the hub was not there to take the round"),
               QStringLiteral("cid=") + cid + QStringLiteral(", socket=") +
                   (link ? QStringLiteral("closed") : QStringLiteral("none")),
               LogLevel::warn);
  hubAbsent_ = true;
  co_return false;
}

void TablesOutbox::notePosted(const QString& clientOrderId) {
  orderRoad_.insert(clientOrderId, c_.hubServerInUse() ? QStringLiteral("hub") : QStringLiteral("cloud"));
}

int TablesOutbox::heldForHub() const {
  if (!c_.s.session.lanOnly() || link_.up()) return 0;
  // With two orders queued and a tab of three rounds, one synced and one orphan, the result is 3.
  int n = int(outbox_.size());
  for (const TableBook::Doc& d : book_.docs())
    if (const Json* rounds = jr::field(*d, "rounds"); rounds && rounds->is_array())
      for (const Json& r : *rounds)
        if (r.is_object() && !jr::trueOnly(r, {"synced"}) && !tabs::isOrphanRound(r)) ++n;
  return n;
}

// --- what waits -----------------------------------------------------------------------------------------------------------

bool TablesOutbox::hasUnsentRounds() const { return !outbox_.empty() || book_.hasUnsentRounds(); }

void TablesOutbox::refreshHubAlert() {
  // Other alerts are left alone. The hub alert goes only when both the queue and the local tabs
  // have nothing left to send.
  if (outboxAlert_ == kHubAlert && !hasUnsentRounds()) {
    outboxAlert_.reset();
    notify();
  }
}

}  // namespace tavrin
