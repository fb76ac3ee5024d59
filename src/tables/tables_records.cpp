// Synchronisation with the records: delivering pending closes, table sessions, unsent rounds and closes of local
// tabs; reading the records' open tabs; and the floor's table definitions.

#include "tables/tables_records.h"

#include "core/platform/clock.h"
#include "core/platform/dev_log.h"
#include "core/platform/preferences.h"
#include "core/platform/tasks.h"
#include "lan/master_client.h"
#include "net/http_client.h"
#include "session/device_session.h"
#include "session/json_of.h"
#include "tables/domain/order_payload.h"
#include "tables/domain/tab_rules.h"
#include "tables/read_worker.h"
#include "tables/table_drafts.h"
#include "tables/tables_book.h"
#include "tables/tables_context.h"
#include "tables/tables_link.h"
#include "tables/tables_outbox.h"

#include <QPointer>
#include <QCoro/QCoroFuture>
#include <QtConcurrent/QtConcurrent>

#include <algorithm>

namespace tavrin {

namespace {

const QString kTables = QStringLiteral("tables");

bool delivered(int status) { return status >= 200 && status < 300; }
// A refusal for good: a client error that is not a time-out or a request to slow down.
bool refused(int status) { return status >= 400 && status < 500 && status != 408 && status != 429; }

Json closeBody(const Json& from, std::string_view methodKey) {
  Json body = Json::object();
  body["method"] = jr::field(from, methodKey) ? from[std::string(methodKey)] : Json(nullptr);
  for (const char* key : {"service", "discount", "discountReason", "tip"})
    if (const Json* v = jr::field(from, key)) body[key] = *v;
  return body;
}

}  // namespace

TablesRecords::TablesRecords(TablesContext& context, TableBook& book, TablesOutbox& outbox, TablesLink& link,
                             TableDrafts& drafts)
    : TablesPart(context), book_(book), outbox_(outbox), link_(link), drafts_(drafts) {}

// --- one run ---------------------------------------------------------------------------------------------------------------

QCoro::Task<bool> TablesRecords::sync() {
  if (!c_.s.session.fields().deviceToken) co_return false;
  if (syncing_) {
    syncAgain_ = true;
    co_return false;
  }
  syncing_ = true;
  const Kept<bool> run = co_await c_.scope(keepingFailure(syncRun()));
  const bool ok = run.value.value_or(false);
  syncing_ = false;
  outbox_.refreshHubAlert();
  notify();
  if (syncAgain_) {
    syncAgain_ = false;
    c_.spawn([](TablesRecords* records) -> QCoro::Task<> {
      co_await records->sync();
    }(this), "synchronising the tables");
  }
  for (const lan::OneShot<bool>& waiter : std::exchange(syncWaiters_, {})) waiter.give(true);
  run.rethrow();
  co_return ok;
}

QCoro::Task<bool> TablesRecords::syncRun() {
  bool ok = true;

  // Pending closes.
  const std::vector<TableBook::Doc> closes = book_.closes();
  for (const TableBook::Doc& close : closes) {
    const QString serverId = jr::textOr(*close, {"serverId"});
    if (const bool listed = co_await c_.scope(roundsListed(*close)); !listed) {
      ok = false;
      continue;
    }
    const std::optional<int> status =
        co_await c_.scope(postClose(serverId, closeBody(*close, "method"), QStringLiteral("the records refused a table close"), *close));
    if (status && (delivered(*status) || refused(*status))) {
      book_.removeClose(close);
      co_await c_.scope(book_.save());
    } else {
      ok = false;
    }
  }

  // Local tabs.
  QSet<QString> closedInRecords;  // sittings whose close the records took in this run
  const std::vector<TableBook::Doc> docs = book_.docs();
  // A shop hub keeps a room of the open tables: a close it has not heard of leaves its copy open there.
  const bool roomToTell =
      book_.hubIsSource() || c_.s.session.masterUrl().has_value() || c_.s.session.shouldHostMaster();
  for (const TableBook::Doc& doc : docs) {
    const QString table = jr::textOr(*doc, {"tableNumber"});
    if (jr::textOr(*doc, {"serverId"}).isEmpty()) {
      Json body = Json::object();
      body["tableNumber"] = jr::ss(table);
      body["clientSessionId"] = jr::field(*doc, "clientSessionId") ? (*doc)["clientSessionId"] : Json(nullptr);
      if (const Json* staff = jr::field(*doc, "staff")) body["staffName"] = *staff;
      HttpResponse response;
      try {
        response = co_await c_.scope(c_.s.http.send(
            c_.request("POST", c_.writeBase() + QStringLiteral("/api/device/tables"), body, c_.options.sessionTimeoutMs)));
      } catch (const HttpError&) {
        ok = false;
        continue;
      }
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
          c_.s.log.add(kTables, QStringLiteral("table ") + table + QStringLiteral(": the records refused its session"),
                     QString::number(status) + QStringLiteral(": ") + message, LogLevel::error);
          outbox_.bury(QStringLiteral("session"), tabs::tabRef(*doc), status, message, *doc, false);
        }
        (*doc)["rounds"] = Json::array();
        (*doc)["closeSynced"] = true;
        ok = false;
        continue;
      } else {
        ok = false;
        continue;
      }
    }
    if (jr::textOr(*doc, {"serverId"}).isEmpty()) continue;

    // Rounds.
    const std::size_t roundCount = (*doc)["rounds"].is_array() ? (*doc)["rounds"].size() : 0;
    for (std::size_t i = 0; i < roundCount; ++i) {
      if (!(*doc)["rounds"].is_array() || i >= (*doc)["rounds"].size()) break;
      Json& round = (*doc)["rounds"][i];
      if (!round.is_object() || jr::trueOnly(round, {"synced"})) continue;
      try {
        const Json* items = jr::field(round, "items");
        if (tabs::isOrphanRound(round) || !items || !items->is_array() || items->empty()) {
          round["synced"] = true;
          round["orphan"] = true;
          c_.s.log.add(kTables,
                     QStringLiteral("table ") + (table.isEmpty() ? QStringLiteral("?") : table) +
                         QStringLiteral(": a round of £") +
                         QString::number(jr::numberOr(round, {"total"}, 0), 'f', 2) +
                         QStringLiteral(" with no items could never be sent — set aside"),
                     QStringLiteral("held since ") + jr::textOr(round, {"heldSince"}, QStringLiteral("unknown")),
                     LogLevel::warn);
          co_await c_.scope(book_.save());
          outbox_.refreshHubAlert();
          continue;
        }
        const QString cid = jr::textOr(round, {"clientOrderId"});
        const OrderPayload p = payload::keptRoundOrder(*doc, round, cid, drafts_.currentStaff(), true);

        const bool taken = co_await c_.scope(outbox_.offerToHub(p));
        Json* live = nullptr;  // the round again: the document may have changed while the hub answered
        if ((*doc)["rounds"].is_array())
          for (Json& r : (*doc)["rounds"])
            if (r.is_object() && jr::textOr(r, {"clientOrderId"}) == cid) live = &r;
        if (!live) continue;
        if (taken) {
          (*live)["synced"] = true;
          if (outbox_.alert() == TablesOutbox::kHubAlert) {
            outbox_.setAlert(std::nullopt);
            notify();
          }
          if (const QString number = outbox_.takeHubCallout(cid); !number.isEmpty())
            (*live)["orderNumber"] = jr::ss(number);
          co_await c_.scope(book_.save());
          continue;
        }
        if (!c_.s.session.lanOnly() && link_.waitsForHub()) {
          ok = false;  // the hub's first chance since this till started has not run out: it may hold the round
          continue;
        }
        if (!c_.s.session.lanOnly()) {
          HttpResponse response;
          try {
            response = co_await c_.scope(c_.s.http.send(
                c_.request("POST", c_.writeBase() + QStringLiteral("/api/device/orders"), p.toJson(),
                           c_.options.orderPostTimeoutMs)));
          } catch (const HttpError&) {
            ok = false;
            continue;
          }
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
              const QString number = jr::textOr(order && order->is_object() ? *order : answer, {"orderNumber"});
              if (!number.isEmpty()) (*live)["orderNumber"] = jr::ss(number);
            } catch (const std::exception&) {
              // An unreadable answer still delivered the round.
            }
            outbox_.notePosted(cid);
          } else if (refused(response.status)) {
            const QString message = messageOf(response, QStringLiteral("HTTP ") + QString::number(response.status));
            c_.s.log.add(kTables,
                       QStringLiteral("table ") + table + QStringLiteral(": the records refused a round and it was given up"),
                       QStringLiteral("cid=") + cid + QStringLiteral(" → ") + QString::number(response.status) +
                           QStringLiteral(": ") + message,
                       LogLevel::error);
            outbox_.bury(QStringLiteral("round"), cid, response.status, message, p.toJson(), false);
            (*live)["synced"] = true;
            (*live)["givenUp"] = true;  // never in the records: the close does not wait for it
          } else {
            ok = false;
          }
          continue;
        }
        // Held for the hub: a lasting hold raises the hub alert.
        const std::optional<QDateTime> since = jr::time(*live, {"heldSince"});
        if (!since) {
          (*live)["heldSince"] = jr::ss(payload::isoLocal(c_.s.clock.now()));
        } else if (since->msecsTo(c_.s.clock.now()) > 20'000) {
          outbox_.setAlert(TablesOutbox::kHubAlert);
          notify();
        }
        ok = false;
      } catch (const std::exception& e) {
        c_.s.log.add(kTables, QStringLiteral("a round could not be sent"), QString::fromUtf8(e.what()), LogLevel::warn);
        ok = false;
      }
    }

    // Close.
    // The records hear of a close from this till, whether or not the room was told of it too: the hub keeps the
    // room and marks the sitting's orders paid in its own day, but tells the records nothing of a table. With a hub
    // in the shop the document stays in the book until the room no longer lists the sitting as well ("roomLetGo"),
    // else the room's open copy would come back on the floor as owing.
    if (tabs::isClosedDoc(*doc) && !jr::trueOnly(*doc, {"closeSynced"}) && !jr::trueOnly(*doc, {"recordsTold"})) {
      if (jr::textOr(*doc, {"payment"}).isEmpty()) {
        (*doc)["closeSynced"] = true;  // nothing to tell the records of a close without payment
      } else if (TableBook::allRoundsSynced(*doc)) {
        const bool listed = co_await c_.scope(roundsListed(*doc));
        const QString serverId = jr::textOr(*doc, {"serverId"});
        std::optional<int> status;
        if (listed)
          status = co_await c_.scope(postClose(serverId, closeBody(*doc, "payment"),
                                      QStringLiteral("table ") + table + QStringLiteral(": the records refused its close"), *doc));
        if (status && (delivered(*status) || refused(*status))) {
          if (delivered(*status)) closedInRecords.insert(serverId);
          if (roomToTell && !jr::trueOnly(*doc, {"roomLetGo"})) (*doc)["recordsTold"] = true;
          else (*doc)["closeSynced"] = true;
        } else {
          ok = false;
        }
      }
    }
  }

  // Documents with nothing left to deliver leave the book. The records' tab of a sitting whose close they now hold
  // is dropped from the last reading of them too, or the paid table would be back on the floor until the next one.
  book_.removeIf([&closedInRecords](const TableBook::Doc& d) {
    const bool leaves = tabs::isClosedDoc(*d) && jr::trueOnly(*d, {"closeSynced"}) && TableBook::allRoundsSynced(*d);
    if (leaves && jr::trueOnly(*d, {"recordsTold"})) closedInRecords.insert(jr::textOr(*d, {"serverId"}));
    return leaves;
  });
  closedInRecords.remove(QString());
  if (!closedInRecords.isEmpty())
    book_.cloudTabs().removeIf([&closedInRecords](const TableTab& t) { return closedInRecords.contains(t.id); });
  co_await c_.scope(book_.save());
  if (ok) {
    cloudPushedAt_ = c_.s.clock.now();
    c_.s.prefs.setString(kCloudPushedAtKey, payload::isoLocal(*cloudPushedAt_));
  }
  co_return ok;
}

// The rounds of a sitting reach the records by two roads: posted by this till, or handed to the shop hub, whose
// outbox posts them when it can. A close that overtook a round would leave that round filed under a sitting already
// paid and closed, owing. So the close goes once the records' ledger of the sitting lists every round the bill held:
// until then it stays in the book and the next run asks again. Records whose ledger lists no orders, or that do not
// know the sitting, are told at once (the close's own answer says the rest); a round the records still do not list
// after kCloseWaitLimitMs is no longer waited for, and said.
QCoro::Task<bool> TablesRecords::roundsListed(const Json& doc) {
  QStringList awaited;
  if (const Json* rounds = jr::field(doc, "rounds"); rounds && rounds->is_array())
    for (const Json& r : *rounds) {
      if (!r.is_object() || jr::trueOnly(r, {"orphan"}) || jr::trueOnly(r, {"givenUp"}) || jr::field(r, "seatedFrom"))
        continue;
      if (const QString cid = jr::textOr(r, {"clientOrderId"}); !cid.isEmpty()) awaited << cid;
    }
  const QString serverId = jr::textOr(doc, {"serverId"});
  if (awaited.isEmpty() || serverId.isEmpty()) co_return true;
  const QString table = jr::textOr(doc, {"tableNumber"});

  HttpResponse response;
  try {
    response = co_await c_.scope(c_.s.http.send(c_.request(
        "GET", c_.writeBase() + QStringLiteral("/api/device/tables/") + c_.segment(serverId) + QStringLiteral("/payments"),
        std::nullopt, c_.options.tablesTimeoutMs)));
  } catch (const HttpError&) {
    co_return false;  // the records are out of reach: the close could not go either
  }
  if (refused(response.status)) co_return true;
  if (!delivered(response.status)) co_return false;
  std::optional<Json> ledger;
  try {
    ledger = jsonOf(response);
  } catch (const std::exception&) {
    co_return false;
  }
  const Json* listed = ledger && ledger->is_object() ? jr::field(*ledger, "orderIds") : nullptr;
  if (!listed || !listed->is_array()) co_return true;
  QSet<QString> there;
  for (const Json& id : *listed) there.insert(jr::textOf(id));
  QStringList missing;
  for (const QString& cid : awaited)
    if (!there.contains(cid)) missing << cid;
  if (missing.isEmpty()) {
    closeWaitSaid_.remove(serverId);
    co_return true;
  }
  const std::int64_t closedAt = jr::integerOr(doc, {"closedAtMs"}, jr::integerOr(doc, {"atMs"}, 0));
  if (closedAt > 0 && c_.s.clock.nowMs() - closedAt >= kCloseWaitLimitMs) {
    c_.s.log.add(kTables,
                 QStringLiteral("table ") + table +
                     QStringLiteral(": the records still do not list every round of the bill — closed without them"),
                 QStringLiteral("sitting ") + serverId + QStringLiteral(", missing ") + missing.join(QStringLiteral(", ")),
                 LogLevel::warn);
    closeWaitSaid_.remove(serverId);
    co_return true;
  }
  if (!closeWaitSaid_.contains(serverId)) {
    closeWaitSaid_.insert(serverId);
    c_.s.log.add(kTables, QStringLiteral("table ") + table + QStringLiteral(": the close waits for the records to list every round"),
                 QStringLiteral("sitting ") + serverId + QStringLiteral(", missing ") + missing.join(QStringLiteral(", ")),
                 LogLevel::info);
  }
  co_return false;
}

QCoro::Task<std::optional<int>> TablesRecords::postClose(QString serverId, Json body, QString said, Json kept) {
  const Kept<HttpResponse> answer = co_await c_.scope(keepingFailure(c_.s.http.send(
      c_.request("POST", c_.writeBase() + QStringLiteral("/api/device/tables/") + c_.segment(serverId) + QStringLiteral("/close"),
              body, c_.options.closeTimeoutMs))));
  if (!answer.value) co_return std::nullopt;
  const int status = answer.value->status;
  if (refused(status)) {
    const QString message = messageOf(*answer.value, QStringLiteral("HTTP ") + QString::number(status));
    c_.s.log.add(kTables, said, serverId + QStringLiteral(" → ") + QString::number(status) + QStringLiteral(": ") + message,
               LogLevel::warn);
    outbox_.bury(QStringLiteral("close"), serverId, status, message, kept, false);
  }
  co_return status;
}

// --- when a synchronisation runs ---------------------------------------------------------------------------------------------

QCoro::Task<> TablesRecords::kickSync() {
  lan::MasterClient* lent = c_.lanOwner ? c_.lanOwner() : nullptr;
  const bool up = link_.up() || (lent && lent->greeted());
  if (c_.s.session.fields().syncMode == QLatin1String("offline") && !up && !c_.s.session.lanOnly()) co_return;
  if (!cloudMayWait()) co_await sync();
}

bool TablesRecords::talksToTheOutside(const Json& order) {
  const QString method = jr::textOr(order, {"paymentMethod", "method"});
  const QString source = jr::textOr(order, {"source", "channel"});
  return method.contains(QLatin1String("card")) || source == QLatin1String("online") || source == QLatin1String("web") ||
         source == QLatin1String("app");
}

bool TablesRecords::cloudMayWait() {
  const QString mode = c_.s.session.fields().cloudSync;
  std::int64_t allowanceS = 0;
  if (mode == QLatin1String("daily")) allowanceS = 86'400;
  else if (mode == QLatin1String("hourly")) allowanceS = 3'600;
  else return false;
  const std::vector<OrderPayload>& queued = outbox_.entries();
  const std::size_t n = queued.size() + book_.closes().size();
  if (n == 0 || n >= 200) return false;
  if (std::any_of(queued.begin(), queued.end(), [](const OrderPayload& o) { return talksToTheOutside(o.toJson()); }))
    return false;
  if (!cloudPushedAt_)
    if (auto stored = c_.s.prefs.getString(kCloudPushedAtKey)) cloudPushedAt_ = jr::parseTime(*stored);
  if (!cloudPushedAt_) return false;
  return cloudPushedAt_->secsTo(c_.s.clock.now()) < allowanceS;
}

// --- reading the records ------------------------------------------------------------------------------------------------------

QCoro::Task<> TablesRecords::refresh() {
  if (!c_.s.session.fields().deviceToken || c_.disposed) co_return;
  if (c_.s.session.isMaster() && c_.s.session.lanOnly()) {
    notify();
    co_return;
  }
  // Reads asked for while one runs are answered by one more read after it.
  if (refreshing_) {
    refreshAgain_ = true;
    lan::OneShot<bool> read;
    refreshWaiters_.push_back(read);
    co_await read.wait(c_.options.tablesTimeoutMs * 3);
    co_return;
  }
  refreshing_ = true;
  do {
    refreshAgain_ = false;
    try {
      co_await c_.scope(refreshOnce());
    } catch (const std::exception& e) {
      c_.s.log.add(kTables, QStringLiteral("reading the tables failed"), QString::fromUtf8(e.what()), LogLevel::warn);
    }
  } while (refreshAgain_);
  refreshing_ = false;
  for (const lan::OneShot<bool>& waiter : std::exchange(refreshWaiters_, {})) waiter.give(true);
}

QCoro::Task<> TablesRecords::refreshOnce() {
  HttpResponse response;
  try {
    response = co_await c_.scope(c_.s.http.send(
        c_.request("GET", c_.apiBase() + QStringLiteral("/api/device/tables"), std::nullopt, c_.options.tablesTimeoutMs)));
  } catch (const HttpError&) {
    co_return;
  }
  if (response.status != 200) co_return;
  TabsRead read = co_await c_.scope(QtConcurrent::run(readTabsOnWorker, response.body));
  if (read.notAList) co_return;
  book_.sayUnreadableEntries(QStringLiteral("tab(s) from the records"), read.unreadable, read.firstProblem);
  book_.cloudTabs() = std::move(read.tabs);
  const QList<TableTab>& cloudTabs = book_.cloudTabs();
  QSet<QString> cloudIds;
  for (const TableTab& t : cloudTabs) cloudIds.insert(t.id);
  book_.forgetRoomClosesBut(cloudIds);
  bool matched = false;
  const std::vector<TableBook::Doc>& localTabs = book_.docs();
  for (const TableTab& tab : cloudTabs) {
    auto match = std::find_if(localTabs.begin(), localTabs.end(),
                              [&](const TableBook::Doc& d) { return tabs::sameSitting(*d, tab); });
    if (match == localTabs.end()) continue;
    matched = true;
    Json& doc = **match;
    doc["serverId"] = jr::ss(tab.id);
    const double paid = std::max(jr::numberOr(doc, {"paidAmount"}, 0), tab.paidAmount);
    doc["paidAmount"] = paid;
    doc["totalAmount"] = std::max(std::max(tab.total + tab.paidAmount, tabs::roundsTotal(doc)) - paid, 0.0);
  }
  // The book is written again only when a document took something from the records.
  if (matched) {
    co_await c_.scope(book_.save());
  }
  int openWithServer = 0;
  for (const TableBook::Doc& d : book_.docs())
    if (tabs::isOpenDoc(*d) && !jr::textOr(*d, {"serverId"}).isEmpty()) ++openWithServer;
  if (!book_.cloudTabs().isEmpty() || openWithServer <= 1) {
    bool closed = false;
    const std::int64_t now = c_.s.clock.nowMs();
    for (const TableBook::Doc& d : book_.docs()) {
      if (!tabs::isOpenDoc(*d)) continue;
      const QString serverId = jr::textOr(*d, {"serverId"});
      if (serverId.isEmpty() || cloudIds.contains(serverId)) continue;
      if (now - jr::integerOr(*d, {"openedAtMs"}, 0) < 90'000 || !TableBook::allRoundsSynced(*d)) continue;
      (*d)["status"] = "closed";
      (*d)["closeSynced"] = true;
      (*d)["closedAtMs"] = now;
      closed = true;
    }
    if (closed) {
      co_await c_.scope(book_.save());
    }
  }
  notify();
}

// --- table definitions -------------------------------------------------------------------------------------------------

void TablesRecords::applyDefs(const QByteArray& body) {
  const std::optional<Json> decoded = jr::parse(std::string_view(body.constData(), std::size_t(body.size())), jr::kPeerLimits);
  if (!decoded || !decoded->is_array()) return;
  std::vector<Json> defs;
  for (const Json& d : *decoded) {
    if (!d.is_object()) continue;
    Json def = Json::object();
    def["name"] = jr::ss(jr::textOr(d, {"name"}));
    def["number"] = jr::ss(jr::textOr(d, {"number"}));
    def["room"] = jr::ss(jr::textOr(d, {"room"}));
    const Json* seats = jr::field(d, "seats");
    def["seats"] = seats && seats->is_number() ? Json(jr::clampToInt(seats->get<double>())) : Json(nullptr);
    if (!jr::textOr(def, {"number"}).isEmpty()) defs.push_back(std::move(def));
  }
  tableDefs_ = std::move(defs);
}

QCoro::Task<> TablesRecords::loadTableDefs() {
  if (tableDefs_.empty())
    if (auto stored = c_.s.prefs.getString(kDefsKey)) applyDefs(stored->toUtf8());
  if (!c_.s.session.fields().deviceToken) co_return;
  HttpResponse response;
  try {
    response = co_await c_.scope(c_.s.http.send(
        c_.request("GET", c_.apiBase() + QStringLiteral("/api/device/table-defs"), std::nullopt, c_.options.defsTimeoutMs)));
  } catch (const std::exception&) {
    co_return;  // the cached definitions stay
  }
  if (response.status != 200) co_return;
  const std::optional<Json> decoded =
      jr::parse(std::string_view(response.body.constData(), std::size_t(response.body.size())), jr::kPeerLimits);
  // Only a list is kept for the next start: anything else would leave the floor without tables then.
  if (decoded && decoded->is_array()) {
    applyDefs(response.body);
    c_.s.prefs.setString(kDefsKey, QString::fromUtf8(response.body));
  }
  notify();
}

}  // namespace tavrin
