// Which tab sits at which table: opening a tab at a free table, merging one table's tab into another's, moving a
// tab to another table and asking the user for a table.

#include "tables/tables_moves.h"

#include "core/platform/clock.h"
#include "core/platform/dev_log.h"
#include "lan/lan_hub.h"
#include "net/http_client.h"
#include "session/device_session.h"
#include "tables/domain/order_payload.h"
#include "tables/domain/tab_rules.h"
#include "tables/ready_orders.h"
#include "tables/table_drafts.h"
#include "tables/tables_book.h"
#include "tables/tables_context.h"
#include "tables/tables_floor.h"
#include "tables/tables_groups.h"
#include "tables/tables_link.h"
#include "tables/tables_outbox.h"
#include "tables/tables_records.h"

#include <QPointer>

#include <algorithm>

namespace tavrin {

namespace {

// Opens, merges and moves tabs by changing the book's documents and then telling everyone who
// holds a copy. Merge and move share a pattern: inform the records server over HTTP, change and
// save the local document, announce it to the hub link and to a hub on this device, give the
// orders their new table, then refresh and notify. A refusal or failure of the records is logged
// and does not stop the local change. Since each step may suspend, documents are shared pointers
// and saves come before announcements.
const QString kTill = QStringLiteral("till");

}  // namespace

TableMoves::TableMoves(TablesContext& context, TableBook& book, TableFloor& floor, TablesLink& link,
                       TablesOutbox& outbox, TablesRecords& records, TableGroups& groups, TableDrafts& drafts,
                       ReadyOrders& ready)
    : TablesPart(context),
      book_(book),
      floor_(floor),
      link_(link),
      outbox_(outbox),
      records_(records),
      groups_(groups),
      drafts_(drafts),
      ready_(ready) {}

// Totals are gathered by the order's table number, so orders must follow their tab. The two lists
// hold separate Order objects, and the same order may need changing in both.
void TableMoves::retableOrders(const std::function<bool(const Order&)>& ofTab, const QString& table) {
  for (QList<Order>* list : {&ready_.mine(), &ready_.activeOrders()})
    for (Order& o : *list)
      if (ofTab(o)) o.tableNumber = table;
}

QCoro::Task<TableTab> TableMoves::openTable(QString tableNumber) {
  // Compared without regard to case, so "Bar 1" cannot be opened beside "bar 1"; the new tab keeps
  // the spelling that was typed.
  const QString wanted = tableNumber.toUpper();
  for (const TableTab& t : floor_.tabs())
    if (t.tableNumber.toUpper() == wanted)
      throw TablesError(QStringLiteral("Table ") + tableNumber + QStringLiteral(" already has an open tab."));
  Json doc = Json::object();
  doc["clientSessionId"] = jr::ss(payload::makeId(QStringLiteral("tab"), c_.s.clock.nowMs()));
  // Null until the records give the tab an id; until then it is found by its client session id.
  doc["serverId"] = nullptr;
  doc["tableNumber"] = jr::ss(tableNumber);
  doc["status"] = "open";
  doc["currency"] = jr::ss(c_.s.session.currency());
  const std::optional<QString> staff = drafts_.currentStaff();
  doc["staff"] = staff ? Json(jr::ss(*staff)) : Json(nullptr);
  doc["openedAtMs"] = c_.s.clock.nowMs();
  doc["rounds"] = Json::array();
  doc["closeSynced"] = false;
  auto made = std::make_shared<Json>(std::move(doc));
  // The book and `made` share one document, so the view built at the end also shows whatever the
  // save or the synchronising changed in it.
  book_.add(made);
  co_await c_.scope(book_.save());
  notify();
  // Not awaited: the caller gets its tab without waiting for the server, and the saved document is
  // there for a later attempt.
  c_.spawn(records_.kickSync(), "synchronising the tables");
  TableTab opened = floor_.view(*made);
  co_return opened;
}

QCoro::Task<std::optional<QString>> TableMoves::pickTable(QString note, QString title) {
  // With no picker set, the answer is the same as for a user who chose nothing.
  if (!picker_) co_return std::nullopt;
  std::optional<QString> table = co_await picker_->pick(std::move(note), std::move(title));
  co_return table;
}

// --- merging -----------------------------------------------------------------------------------------------------------

QCoro::Task<> TableMoves::mergeTable(TableTab source, TableTab target) {
  {
    const TableBook::Doc sourceDoc = book_.find(source.id);
    const TableBook::Doc targetDoc = book_.find(target.id);
    // The server's id is preferred because the tab passed in may be an older view that still
    // carries the client session id.
    QString sourceRef = sourceDoc ? jr::textOr(*sourceDoc, {"serverId"}) : QString();
    if (sourceRef.isEmpty()) sourceRef = source.id;
    QString targetRef = targetDoc ? jr::textOr(*targetDoc, {"serverId"}) : QString();
    if (targetRef.isEmpty()) targetRef = target.id;
    int refusedWith = 0;
    Json byId = Json::object();
    byId["targetId"] = jr::ss(targetRef);
    Json byTable = Json::object();
    byTable["targetId"] = jr::ss(target.tableNumber);
    try {
      const HttpResponse first = co_await c_.scope(c_.s.http.send(c_.request(
          "POST", c_.writeBase() + QStringLiteral("/api/device/tables/") + c_.segment(sourceRef) + QStringLiteral("/merge"),
          byId, c_.options.mergeTimeoutMs)));
      // A refusal by id is tried again by table number, in case the records know the tab under
      // another id. An exception skips the second try and goes straight to the log.
      if (first.status != 200) {
        const HttpResponse second = co_await c_.scope(c_.s.http.send(
            c_.request("POST",
                    c_.writeBase() + QStringLiteral("/api/device/tables/") + c_.segment(source.tableNumber) +
                        QStringLiteral("/merge"),
                    byTable, c_.options.mergeTimeoutMs)));
        // The first answer's status is the one kept for the log, though it takes both refusals to
        // get here.
        if (second.status != 200) refusedWith = first.status;
      }
    } catch (const std::exception& e) {
      c_.s.log.add(kTill, QStringLiteral("the records did not hear of the merge of table ") + source.tableNumber +
                            QStringLiteral(" into table ") + target.tableNumber,
                 QString::fromUtf8(e.what()), LogLevel::warn);
    }
    if (refusedWith)
      c_.s.log.add(kTill, QStringLiteral("the records refused the merge of table ") + source.tableNumber +
                            QStringLiteral(" into table ") + target.tableNumber,
                 QStringLiteral("HTTP ") + QString::number(refusedWith), LogLevel::warn);
  }
  // Noted before any refresh, so a list that still holds the source as open does not bring it back
  // to the floor.
  book_.noteJustClosed(source);
  // The group is read before the unlinking, which would otherwise leave nothing to ask for; the
  // source's whole group is then dissolved, not just the source.
  const QStringList group = groups_.mergedWith(source.tableNumber);
  groups_.unlinkTable(source.tableNumber);
  for (const QString& member : group) groups_.unlinkTable(member);

  // Looked up afresh because the book may have changed while the requests were awaited. The id is
  // tried before the table number, here and for the target.
  TableBook::Doc sourceLocal = book_.find(source.id);
  if (!sourceLocal) sourceLocal = book_.find(source.tableNumber);
  std::optional<Json> sourceRoom = book_.findLan(source.id);
  if (!sourceRoom) sourceRoom = book_.findLan(source.tableNumber);
  // Rounds come from one copy, local first, and from the room's if the local one has no rounds
  // array. Joining both would bill the same rounds twice.
  Json rounds = Json::array();
  if (sourceLocal && jr::field(*sourceLocal, "rounds") && (*sourceLocal)["rounds"].is_array()) rounds = (*sourceLocal)["rounds"];
  else if (sourceRoom && jr::field(*sourceRoom, "rounds") && (*sourceRoom)["rounds"].is_array()) rounds = (*sourceRoom)["rounds"];
  double paid = 0;
  // A local `paidAmount` decides even when it is 0; the room's figure is used when the local
  // document is absent or lacks the field.
  if (sourceLocal && jr::field(*sourceLocal, "paidAmount")) paid = jr::numberOr(*sourceLocal, {"paidAmount"}, 0);
  else if (sourceRoom) paid = jr::numberOr(*sourceRoom, {"paidAmount"}, 0);

  TableBook::Doc targetLocal = book_.find(target.id);
  if (!targetLocal) targetLocal = book_.find(target.tableNumber);
  if (!targetLocal) {
    std::optional<Json> targetRoom = book_.findLan(target.id);
    if (!targetRoom) targetRoom = book_.findLan(target.tableNumber);
    if (targetRoom) {
      // The room's document is copied into the book, so the merged rounds land in a document this
      // device saves itself.
      targetLocal = std::make_shared<Json>(*targetRoom);
    } else {
      Json made = Json::object();
      // Neither the book nor the room knows the target, so a bare document is made with the tab's
      // id in both id fields; later lookups by either will find it.
      made["clientSessionId"] = jr::ss(target.id);
      made["serverId"] = jr::ss(target.id);
      made["tableNumber"] = jr::ss(target.tableNumber);
      made["status"] = "open";
      made["openedAtMs"] = c_.s.clock.nowMs();
      made["currency"] = jr::ss(source.currency);
      made["rounds"] = Json::array();
      made["paidAmount"] = 0.0;
      targetLocal = std::make_shared<Json>(std::move(made));
    }
    book_.add(targetLocal);
  }
  Json& t = *targetLocal;
  if (!t.contains("rounds") || !t["rounds"].is_array()) t["rounds"] = Json::array();
  // The target's own rounds stay in front: 3 of its own and 2 from the source make 5, the last two
  // marked with the source's table.
  for (const Json& r : rounds) {
    if (!r.is_object()) continue;
    Json copy = r;
    copy["mergedFrom"] = jr::ss(source.tableNumber);
    t["rounds"].push_back(std::move(copy));
  }
  // Payments move with the rounds: 12.50 paid on the target and 7.50 on the source give 20.00.
  // Left behind, the source's money would be asked for again.
  t["paidAmount"] = jr::numberOr(t, {"paidAmount"}, 0) + paid;
  co_await c_.scope(book_.save());

  // A snapshot taken after the save, so the link and the hub here are given the same state.
  const Json targetCopy = *targetLocal;
  if (link_.senderUp()) {
    // The target goes out with its new rounds before the merge and the closing are announced, so
    // no listener sees the source vanish while its rounds are nowhere.
    link_.send(Json{{"type", "tab"}, {"tab", targetCopy}});
    Json merge = Json::object();
    merge["type"] = "mergeTables";
    merge["source"] = jr::ss(source.tableNumber);
    merge["target"] = jr::ss(target.tableNumber);
    merge["sourceId"] = jr::ss(source.id);
    merge["targetId"] = jr::ss(target.id);
    link_.send(merge);
  }
  if (lan::LanHub* hub = c_.hubHere()) hub->pushTab(targetCopy);
  const std::int64_t closedAt = c_.s.clock.nowMs();
  // Built from the tab, not from `sourceLocal`, so the room hears of the closing even when this
  // device never held the source's document.
  Json closing = Json::object();
  closing["clientSessionId"] = jr::ss(source.id);
  closing["serverId"] = jr::ss(source.id);
  closing["tableNumber"] = jr::ss(source.tableNumber);
  closing["status"] = "closed";
  closing["method"] = "merged";
  closing["closedAtMs"] = closedAt;
  link_.send(Json{{"type", "tab"}, {"tab", closing}});
  if (lan::LanHub* hub = c_.hubHere()) hub->pushTab(closing);

  if (sourceLocal) {
    (*sourceLocal)["status"] = "closed";
    (*sourceLocal)["payment"] = "merged";
    (*sourceLocal)["closedAtMs"] = closedAt;
    // Marked closed before it is removed, since others may still hold the shared pointer and would
    // otherwise see an open tab.
    book_.remove(sourceLocal);
    co_await c_.scope(book_.save());
    outbox_.refreshHubAlert();
  }
  // Removed under both the id and the table number, as the room's entry may be kept under either.
  book_.room().remove(source.id);
  book_.room().remove(source.tableNumber);
  const QString sourceKey = tabs::tableKey(source.tableNumber);
  const QString sourceId = source.id;
  retableOrders(
      [&](const Order& o) {
        // Any one match is enough: an order can be tied to the source by its table, by its
        // session, or by being the order whose id the tab carries.
        return tabs::tableKey(o.tableNumber.value_or(QString())) == sourceKey || o.details->sessionId == sourceId ||
               o.clientOrderId == sourceId;
      },
      target.tableNumber.trimmed());
  co_await c_.scope(records_.refresh());
  notify();
}

// --- moving ------------------------------------------------------------------------------------------------------------

QCoro::Task<> TableMoves::moveTable(TableTab tab, QString table) {
  const QString name = table.trimmed();
  const QString old = tab.tableNumber;
  // Moving "Bar 2" to " bar 2 " ends here: nothing is sent, saved or stamped.
  if (name.toUpper() == old.trimmed().toUpper()) co_return;
  TableBook::Doc doc = book_.find(tab.id);
  if (!doc) doc = book_.find(old);
  lan::MasterClient* link = link_.sender();
  const bool linkUp = link && link->greeted();
  // A hub with this capability is left to carry the move further, so the records are not called
  // from here; with any other hub, or none, this device tells them itself.
  const bool hubMoves = linkUp && link->hubCapabilities().contains(QStringLiteral("tabMove"));
  if (!hubMoves) {
    QString ref = doc ? jr::textOr(*doc, {"serverId"}) : QString();
    if (ref.isEmpty()) ref = tab.id;
    Json body = Json::object();
    body["tableNumber"] = jr::ss(name);
    int refusedWith = 0;
    try {
      const HttpResponse first = co_await c_.scope(c_.s.http.send(
          c_.request("PATCH", c_.writeBase() + QStringLiteral("/api/device/tables/") + c_.segment(ref), body, c_.options.moveTimeoutMs)));
      // As with a merge, a refused id is followed by a try under the old table number, and a
      // failure of both is logged while the move goes on locally.
      if (first.status != 200) {
        const HttpResponse second = co_await c_.scope(c_.s.http.send(
            c_.request("PATCH", c_.writeBase() + QStringLiteral("/api/device/tables/") + c_.segment(old), body, c_.options.moveTimeoutMs)));
        if (second.status != 200) refusedWith = first.status;
      }
    } catch (const std::exception& e) {
      c_.s.log.add(kTill, QStringLiteral("the records did not hear of the move of table ") + old + QStringLiteral(" to ") + name,
                 QString::fromUtf8(e.what()), LogLevel::warn);
    }
    if (refusedWith)
      c_.s.log.add(kTill, QStringLiteral("the records refused the move of table ") + old + QStringLiteral(" to ") + name,
                 QStringLiteral("HTTP ") + QString::number(refusedWith), LogLevel::warn);
  }
  // One stamp is used for the book, the room and the announcement, so the copies agree on when the
  // move happened.
  const std::int64_t now = c_.s.clock.nowMs();
  if (doc) {
    (*doc)["tableNumber"] = jr::ss(name);
    (*doc)["movedAtMs"] = now;
    co_await c_.scope(book_.save());
  }
  // Two passes, so an id match anywhere in the room beats a table match that comes earlier. The
  // pointer leads into the room's own storage: do not suspend or change the room before its last
  // use below.
  Json* roomDoc = nullptr;
  for (auto& [key, d] : book_.room())
    if (!roomDoc && (jr::textOr(d, {"clientSessionId"}) == tab.id || jr::textOr(d, {"serverId"}) == tab.id)) roomDoc = &d;
  for (auto& [key, d] : book_.room())
    if (!roomDoc && jr::textOr(d, {"tableNumber"}) == old) roomDoc = &d;
  if (roomDoc) {
    (*roomDoc)["tableNumber"] = jr::ss(name);
    (*roomDoc)["movedAtMs"] = now;
  }
  // The fullest copy at hand is announced: the book's, else the room's, else one built from the
  // tab.
  Json announce;
  if (doc) {
    announce = *doc;
  } else if (roomDoc) {
    announce = *roomDoc;
  } else {
    announce = Json::object();
    announce["clientSessionId"] = jr::ss(tab.id);
    announce["serverId"] = jr::ss(tab.id);
    announce["status"] = jr::ss(tab.status);
    announce["currency"] = jr::ss(tab.currency);
    // This version has no rounds to add up, so the tab's total and paid amount are sent as
    // figures.
    announce["totalAmount"] = tab.total;
    announce["paidAmount"] = tab.paidAmount;
    announce["openedAtMs"] = tab.openedAt ? tab.openedAt->toMSecsSinceEpoch() : now;
    announce["rounds"] = Json::array();
  }
  // Needed for the document built from the tab; the other two already carry both values.
  announce["tableNumber"] = jr::ss(name);
  announce["movedAtMs"] = now;
  c_.s.log.add(kTill, QStringLiteral("table ") + old + QStringLiteral(" moved to ") + name,
             hubMoves ? QStringLiteral("told the hub")
                      : (linkUp ? QStringLiteral("told the hub and the records") : QStringLiteral("no hub — told the records")));
  // `linkUp` was read before the awaits, but `send` checks the greeting again and drops the
  // message if the link has gone since.
  if (linkUp) link_.send(Json{{"type", "tab"}, {"tab", announce}});
  if (lan::LanHub* hub = c_.hubHere()) hub->pushTab(announce);
  // The draft is kept by table, so it has to be carried to the new name along with the tab.
  drafts_.moveDraft(old, name);
  const QString oldKey = tabs::tableKey(old);
  const QString id = tab.id;
  retableOrders(
      [&](const Order& o) {
        // The table key still compares with the old name, which was copied at the start; the
        // session and order id also catch orders filed under another table.
        return tabs::tableKey(o.tableNumber.value_or(QString())) == oldKey || o.details->sessionId == id || o.clientOrderId == id;
      },
      name);
  // Refreshed before notifying, so listeners redraw once, with the moved tab and its orders
  // already in place.
  co_await c_.scope(records_.refresh());
  notify();
}

}  // namespace tavrin
