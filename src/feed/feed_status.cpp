// The live order feed: status changes, the hub's copy of them, and the queue that takes them to the cloud.
#include "feed/feed_status.h"

#include "core/domain/trading_day.h"
#include "core/platform/clock.h"
#include "core/platform/dev_log.h"
#include "core/platform/preferences.h"
#include "core/platform/tasks.h"
#include "lan/lan_hub.h"
#include "lan/lan_session.h"
#include "feed/feed_hosting.h"
#include "feed/terminal_state.h"
#include "session/device_session.h"

#include <QSet>
#include <QUrl>
#include <QUuid>

#include <exception>

namespace tavrin {

namespace {

// Carries one status change from a till to the other screens, the hub and the cloud. setStatus
// puts it into three paths: a broadcast by this till's own hub, a message or held entry for the
// hub, and a journalled entry in the cloud queue. A drain then sends the cloud queue from the
// front, one request at a time, and a change ends up taken, left for a later drain or set aside.
// The queue is shared between setStatus, which appends, and the running drain, which erases, so
// positions count only while nothing but appends happens.
const QString kOrder = QStringLiteral("order");
const QString kSync = QStringLiteral("sync");

QString isoLocal(const QDateTime& t) { return t.toString(Qt::ISODateWithMs); }

// The stored list under `key`: its JSON objects; an undecodable value gives an empty list.
std::vector<Json> storedObjects(const Preferences& prefs, const char* key) {
  std::vector<Json> out;
  const Json* v = prefs.value(key);
  if (!v) return out;
  Json list = *v;
  // The list may be stored as text that holds JSON; text that does not parse becomes null here and
  // fails the array test below.
  if (list.is_string()) {
    const std::optional<Json> decoded = jr::parse(list.get<std::string>());
    list = decoded ? *decoded : Json();
  }
  if (!list.is_array()) return out;
  for (const Json& e : list)
    if (e.is_object()) out.push_back(e);
  return out;
}

// Starting from an explicit array makes an empty list store as [] and not as null.
Json listOf(const std::vector<Json>& entries) {
  Json list = Json::array();
  for (const Json& e : entries) list.push_back(e);
  return list;
}

}  // namespace

FeedStatus::FeedStatus(FeedCore& core)
    : c_(core), s_(core.s), options_(core.options), journal_(core.s.prefs.path()) {}

FeedStatus::~FeedStatus() = default;

// The stored queue and dead letters must be read before the journal, because their keys decide
// which journal lines are already accounted for.
void FeedStatus::load() {
  if (s_.prefs.contains(TerminalState::kStatusQueueKey))
    statusQueue_ = storedObjects(s_.prefs, TerminalState::kStatusQueueKey);
  // Dead letters are read even without a stored queue: they are never sent again, but they must stay in sight.
  if (s_.prefs.contains(TerminalState::kDeadLettersKey))
    deadLetters_ = storedObjects(s_.prefs, TerminalState::kDeadLettersKey);
  hubPending_ = storedObjects(s_.prefs, TerminalState::kHubStatusQueueKey);

  // Changes the last run handed over but did not get into the preferences file come back, after the stored ones
  // (they are newer than anything that file holds). A change set aside meanwhile is not queued again.
  QSet<QString> known;
  for (const std::vector<Json>* list : {&statusQueue_, &deadLetters_})
    for (const Json& e : *list)
      if (const QString key = jr::textOr(e, {"key"}); !key.isEmpty()) known.insert(key);
  std::vector<Json> back;
  for (Json& e : journal_.read()) {
    const QString key = jr::textOr(e, {"key"});
    // A line without a key cannot be matched against the stored lists, so it is passed over;
    // inserting the key below also lets a line that stands twice in the journal come back once.
    if (key.isEmpty() || known.contains(key)) continue;
    known.insert(key);
    statusQueue_.push_back(e);
    back.push_back(std::move(e));
  }
  const std::uint64_t mark = journal_.adopt(back);
  if (!back.empty()) {
    s_.log.add(kSync, QStringLiteral("%1 status change(s) the last run had not stored are back in the queue")
                          .arg(back.size()));
    saveStatusQueue();
    // This has to follow the save: the callback then belongs to a write that includes the restored
    // changes.
    settleJournal(mark);
  }
}

// The mark is captured by value, so lines journalled after this call are not covered by it. When
// the write fails nothing is settled, and the lines remain for the next load.
void FeedStatus::settleJournal(std::uint64_t mark) {
  s_.prefs.whenWritten(this, [this, mark](bool ok) {
    if (ok) journal_.settled(mark);
  });
}

void FeedStatus::saveStatusQueue() {
  s_.prefs.setJson(TerminalState::kStatusQueueKey, listOf(statusQueue_));
  s_.prefs.whenWritten(this, [&log = s_.log](bool ok) {
    if (!ok) log.add(kSync, QStringLiteral("The status queue could not be stored"), std::nullopt, LogLevel::warn);
  });
}

void FeedStatus::saveHubPending() {
  s_.prefs.setJson(TerminalState::kHubStatusQueueKey, listOf(hubPending_));
}

// Holds no wait of its own: the cloud request runs in a spawned drain, so the caller does not
// depend on the network. Order and status are taken by value because a coroutine's references
// could outlive the caller's objects.
QCoro::Task<> FeedStatus::setStatus(Order order, QString status, StatusChange change) {
  const QString reason = change.reason.value_or(QString());
  QString message =
      QStringLiteral("Order #") + order.shortRef() + QStringLiteral(" is now ") + feed::plainStatus(status);
  if (!reason.isEmpty()) message += QStringLiteral(" — ") + reason;
  if (change.moneyBack) message += QStringLiteral(" (money given back)");
  s_.log.add(kOrder, message, QStringLiteral("status → ") + status,
             status == QLatin1String("cancelled") ? LogLevel::warn : LogLevel::info);

  // The screens attached to this till's hub see the change at once.
  if (lan::LanHub* h = c_.hosting->hub(); h && !c_.boardRows.empty()) {
    // The changed order gets a fresh row while the others share their pointers, so the board's own
    // rows keep the old status until something else updates them.
    std::vector<std::shared_ptr<Json>> rows;
    rows.reserve(c_.boardRows.size());
    const QString station = change.station.value_or(QString());
    for (const BoardRow& r : c_.boardRows) {
      if (!r.row) continue;
      if (jr::textOr(*r.row, {"_id"}) == order.id)
        rows.push_back(std::make_shared<Json>(feed::withStatus(*r.row, status, station)));
      else
        rows.push_back(r.row);
    }
    h->broadcastOrders(rows);
  }

  sendToHub(order, status, change);

  Json entry = Json::object();
  entry["id"] = jr::ss(order.id);
  entry["status"] = jr::ss(status);
  // An empty reason is still written when one was given, whereas an empty station or a blank note
  // is left out.
  if (change.reason) entry["reason"] = jr::ss(*change.reason);
  if (change.by) entry["by"] = jr::ss(*change.by);
  if (change.note && !change.note->trimmed().isEmpty()) entry["note"] = jr::ss(change.note->trimmed());
  if (change.station && !change.station->isEmpty()) entry["station"] = jr::ss(*change.station);
  if (change.undo) entry["undo"] = true;
  if (order.id.startsWith(QLatin1String("lan-"))) {
    // The cloud knows this order under another id once the hub has delivered it: the change waits for that id.
    entry["cid"] = jr::ss(order.clientOrderId.value_or(order.id.mid(4)));
    // The time is kept for "lan-" orders because sendQueued uses it to give up on an order the
    // cloud has not listed in time.
    entry["at"] = jr::ss(isoLocal(s_.clock.now()));
  }
  // A fresh key for each change lets load tell a journal line from an entry already stored, even
  // when two changes have the same order and status.
  entry["key"] = jr::ss(QUuid::createUuid().toString(QUuid::WithoutBraces));
  bool journalled = false;
  // The journal takes the entry before it is moved into the queue, and before the preferences are
  // asked to store it.
  const std::uint64_t mark = journal_.add(entry, &journalled);
  // The warning appears on the first failure of a run of failures; a successful write resets the
  // flag, so a later failure is logged again.
  if (!journalled && !journalFailed_)
    s_.log.add(kSync, QStringLiteral("The status journal could not be written — a change waits only in memory until "
                                     "the preferences are stored"),
               std::nullopt, LogLevel::warn);
  journalFailed_ = !journalled;
  statusQueue_.push_back(std::move(entry));
  saveStatusQueue();
  settleJournal(mark);
  c_.notify();
  // If a drain is already running, the new one returns at once, and the running loop still reaches
  // this entry because it checks the queue's size again on each pass.
  c_.spawn(drainStatusQueue(), "sending status changes");
  co_return;
}

// Takes the first route that applies: the hub run by this till, a greeted link to another hub, or
// the held list when the till uses the LAN. The client order id is preferred as key, with the
// order's id when that is missing or empty.
void FeedStatus::sendToHub(const Order& order, const QString& status, const StatusChange& change) {
  const QString key = order.clientOrderId && !order.clientOrderId->isEmpty() ? *order.clientOrderId : order.id;
  if (c_.hosting->hosting()) {
    if (lan::LanHub* h = c_.hosting->hub()) {
      h->setStatus(key, status, change.station.value_or(QString()), change.undo);
      return;
    }
  }
  lan::MasterClient* client = c_.hosting->hubClient();
  if (!client && c_.links.lan) client = c_.links.lan->currentClient();
  lan::StatusFlags flags;
  flags.station = change.station.value_or(QString());
  flags.undo = change.undo;
  flags.moneyBack = change.moneyBack;
  if (client && client->greeted()) {
    client->sendStatus(key, status, flags);
    return;
  }
  if (!c_.hosting->usesLan()) return;
  // The hub link is down: the change waits here and goes to the hub when the link is back.
  Json pending = Json::object();
  pending["key"] = jr::ss(key);
  pending["status"] = jr::ss(status);
  if (!flags.station.isEmpty()) pending["station"] = jr::ss(flags.station);
  if (flags.undo) pending["undo"] = true;
  if (flags.moneyBack) pending["moneyBack"] = true;
  pending["at"] = jr::ss(isoLocal(s_.clock.now()));
  hubPending_.push_back(std::move(pending));
  pruneHubPending();
  saveHubPending();
}

// On trading day 10 May the oldest day kept is 9 May, so a change from 8 May goes and one from 9
// May stays. An entry whose time is missing or unreadable is not dropped for age, but the size
// limit can still remove it.
void FeedStatus::pruneHubPending() {
  const QDate oldest = trading_day::dayOf(s_.clock.now()).addDays(-1);
  std::erase_if(hubPending_, [&](const Json& p) {
    std::optional<QDateTime> at;
    try {
      at = jr::time(p, {"at"});
    } catch (const std::exception&) {
    }
    return at && trading_day::dayOf(*at) < oldest;  // days old: the hub has long moved on
  });
  // New entries are appended, so cutting from the front removes the oldest.
  if (hubPending_.size() > std::size_t(TerminalState::kHubPendingLimit))
    hubPending_.erase(hubPending_.begin(), hubPending_.end() - TerminalState::kHubPendingLimit);
}

void FeedStatus::flushHubPending() {
  if (hubPending_.empty()) return;
  lan::MasterClient* client = c_.hosting->hubClient();
  if (!client && c_.links.lan) client = c_.links.lan->currentClient();
  // Without a greeted link the list stays untouched for a later call.
  if (!client || !client->greeted()) return;
  pruneHubPending();
  for (const Json& p : hubPending_) {
    lan::StatusFlags flags;
    flags.station = jr::textOr(p, {"station"});
    flags.undo = jr::trueOnly(p, {"undo"});
    flags.moneyBack = jr::trueOnly(p, {"moneyBack"});
    client->sendStatus(jr::textOr(p, {"key"}), jr::textOr(p, {"status"}), flags);
  }
  hubPending_.clear();
  saveHubPending();
}

// For "lan-a1" without a cid, a1 is looked for among the board rows and then the orders; a match
// that itself has a "lan-" id is skipped, since that is not the cloud's id. Other ids come back
// unchanged.
std::optional<QString> FeedStatus::cloudIdFor(const Json& entry) const {
  const QString id = jr::textOr(entry, {"id"});
  if (!id.startsWith(QLatin1String("lan-"))) return id;
  const QString cid = jr::textOr(entry, {"cid"}, id.mid(4));
  for (const BoardRow& r : c_.boardRows) {
    const QString rowId = feed::rowId(r);
    if (!rowId.isEmpty() && !rowId.startsWith(QLatin1String("lan-")) && feed::rowClientOrderId(r) == cid)
      return rowId;
  }
  for (const Order& o : std::as_const(c_.orders))
    if (!o.id.isEmpty() && !o.id.startsWith(QLatin1String("lan-")) && o.clientOrderId == cid) return o.id;
  return std::nullopt;
}

QCoro::Task<> FeedStatus::drainStatusQueue() {
  if (statusDraining_ || statusQueue_.empty() || !c_.deviceToken) co_return;
  statusDraining_ = true;
  // The failure is held back so that the draining flag is cleared and the queue saved first;
  // otherwise one exception would block later drains.
  const Kept<void> sent = co_await scope_(keepingFailure(sendQueued()));
  statusDraining_ = false;
  saveStatusQueue();
  c_.notify();
  c_.spawnRefresh();
  sent.rethrow();
}

// With the queue lan-a, b, lan-a and lan-a unknown to the cloud, i moves to 1, b is sent and
// erased, and i then points at the second lan-a, which is skipped too. Orders that wait do not
// hold up others, and one order's changes keep their sequence.
QCoro::Task<> FeedStatus::sendQueued() {
  std::size_t i = 0;
  QSet<QString> waiting;  // orders whose changes wait for the cloud to know them; their later changes wait too
  const QDate oldest = trading_day::dayOf(s_.clock.now()).addDays(-1);
  while (i < statusQueue_.size()) {
    // A copy is needed, because an append during the request may move the vector's storage.
    const Json entry = statusQueue_[i];
    const QString id = jr::textOr(entry, {"id"});
    if (waiting.contains(id)) {
      ++i;
      continue;
    }
    const std::optional<QString> target = cloudIdFor(entry);
    if (!target) {
      std::optional<QDateTime> at;
      try {
        at = jr::time(entry, {"at"});
      } catch (const std::exception&) {
      }
      if (at && trading_day::dayOf(*at) < oldest) {
        statusQueue_.erase(statusQueue_.begin() + qsizetype(i));
        // No request was made here; 404 is recorded to stand for an order the cloud does not know.
        quarantine(entry, 404);
        continue;
      }
      waiting.insert(id);
      ++i;
      continue;
    }

    Json body = Json::object();
    body["status"] = entry.value("status", Json(""));
    for (const char* k : {"reason", "by", "note", "station"})
      if (const auto it = entry.find(k); it != entry.end() && !it->is_null()) body[k] = *it;
    if (jr::trueOnly(entry, {"undo"})) body["undo"] = true;
    HttpRequest request =
        c_.orderRequest("PATCH", c_.writeBase(), *target, QStringLiteral("status"), body, options_.statusTimeoutMs);

    HttpResponse response;
    try {
      response = co_await scope_(s_.http.send(std::move(request)));
    } catch (const HttpError&) {
      break;  // no answer: the change stays for the next drain
    }
    // Only appends happen meanwhile, so the entry is still at `i`.
    const int status = response.status;
    bool stop = false;
    const feed::QueueVerdict verdict = feed::queueVerdict(status);
    if (verdict == feed::QueueVerdict::taken) {
      statusQueue_.erase(statusQueue_.begin() + qsizetype(i));
    } else if (verdict == feed::QueueVerdict::wait) {
      // Ends the whole pass without counting a try, so such answers do not bring the change nearer
      // to being set aside.
      stop = true;
    } else if (verdict == feed::QueueVerdict::refused) {
      statusQueue_.erase(statusQueue_.begin() + qsizetype(i));
      quarantine(entry, status);
    } else {
      // The count lives in the entry and so survives a restart. A missing count gives 1 on the
      // first failure, and the pass stops after it, so a change uses up at most one try per drain.
      const std::int64_t tries = jr::integerOr(entry, {"tries"}, 0) + 1;
      if (tries < TerminalState::kStatusTries) {
        statusQueue_[i]["tries"] = tries;
        stop = true;
      } else {
        Json last = entry;
        last["tries"] = tries;
        statusQueue_.erase(statusQueue_.begin() + qsizetype(i));
        quarantine(last, status);
      }
    }
    if (stop) break;
    // What the records took is off the stored queue at once: a crash later in the pass does not send it again.
    saveStatusQueue();
  }
}

void FeedStatus::quarantine(Json entry, int httpStatus) {
  entry["droppedAt"] = jr::ss(isoLocal(s_.clock.now()));
  entry["httpStatus"] = httpStatus;
  // The log detail is built before the entry is moved into the dead letters.
  const QString detail = QStringLiteral("order ") + jr::textOr(entry, {"id"}) + QStringLiteral(", status ") +
                         jr::textOr(entry, {"status"}) + QStringLiteral(", HTTP ") + QString::number(httpStatus);
  deadLetters_.push_back(std::move(entry));
  while (deadLetters_.size() > std::size_t(TerminalState::kDeadLetterLimit)) deadLetters_.erase(deadLetters_.begin());
  s_.prefs.setJson(TerminalState::kDeadLettersKey, listOf(deadLetters_));
  s_.log.add(kSync, QStringLiteral("the records would not take one change - setting it aside so the rest can go"),
             detail, LogLevel::error);
  c_.notify();
}

}  // namespace tavrin
