// Rounds for a table's tab, and orders seated at a table afterwards.

#include "tables/tables_rounds.h"

#include "core/platform/clock.h"
#include "core/platform/dev_log.h"
#include "core/storage/callout.h"
#include "core/storage/printed_registry.h"
#include "lan/lan_hub.h"
#include "session/device_session.h"
#include "tables/domain/tab_rules.h"
#include "tables/table_drafts.h"
#include "tables/tables_context.h"
#include "tables/tables_floor.h"
#include "tables/tables_kitchen.h"
#include "tables/tables_link.h"
#include "tables/tables_moves.h"
#include "tables/tables_outbox.h"
#include "tables/tables_records.h"

#include <QPointer>

#include <algorithm>

namespace tavrin {

// Puts ticket lines on a table's bill as a new round, and takes an order that already exists onto
// one. A round goes into the tab's document in the book and is saved; a spawned task then waits
// for its delivery and decides whether this till has to print it. A tab without a document in the
// book sends its round through the outbox instead. The document is the state these steps share:
// after a suspension they look the round up in it again by its client order id, to see whether it
// has been marked as synced and which place it has.
TableRounds::TableRounds(TablesContext& context, TableBook& book, TableFloor& floor, TableMoves& moves,
                         TablesLink& link, TablesOutbox& outbox, TablesRecords& records, TablesKitchen& kitchen,
                         TableDrafts& drafts)
    : TablesPart(context),
      book_(book),
      floor_(floor),
      moves_(moves),
      link_(link),
      outbox_(outbox),
      records_(records),
      kitchen_(kitchen),
      drafts_(drafts) {}

// A callout number is issued only while no hub server is known; otherwise the document is built
// with an empty one. The client order id is made once here, and by this id the later steps find
// the round again.
QCoro::Task<Json> TableRounds::makeRoundDoc(QList<PosLine> lines, QStringList allergens, payload::RoundOptions options) {
  const QString cid = payload::makeId(QStringLiteral("pos"), c_.s.clock.nowMs());
  std::optional<QString> callout;
  if (!c_.hubServerKnown()) {
    callout = co_await c_.scope(c_.s.callout.issue(c_.ownNumbersStandby()));
  }
  Json round = payload::roundDoc(lines, allergens, cid, callout, c_.s.clock.nowMs(), options, kitchen_.stationLookup());
  co_return round;
}

// --- a round for a table ---------------------------------------------------------------------------------------------------

QCoro::Task<> TableRounds::sendRound(TableTab tab, QList<PosLine> lines, std::optional<QDateTime> pickupAt,
                                     QStringList extraAllergens) {
  const QList<TableTab> shown = floor_.tabs();
  const bool stillShown = std::any_of(shown.begin(), shown.end(), [&](const TableTab& t) { return t.id == tab.id; });
  // The tab handed in may no longer be on the floor. A shown tab of the same table takes its
  // place, compared without regard to case, so that "t4" finds "T4"; failing that, a document in
  // the book under the old id still serves, and the table is opened only when neither exists.
  if (!stillShown) {
    auto same = std::find_if(shown.begin(), shown.end(),
                             [&](const TableTab& t) { return t.tableNumber.toUpper() == tab.tableNumber.toUpper(); });
    if (same != shown.end()) {
      tab = *same;
    } else if (!book_.find(tab.id)) {
      TableTab opened = co_await c_.scope(moves_.openTable(tab.tableNumber));
      tab = opened;
    }
  }
  // Read after the tab is settled, as its id may have changed above. The extras are added without
  // duplicates: "nuts" on the tab and "nuts", "milk" as extras give "nuts", "milk".
  QStringList allergens = drafts_.allergensForTab(tab.id);
  for (const QString& a : extraAllergens)
    if (!allergens.contains(a)) allergens.push_back(a);

  const TableBook::Doc doc = book_.find(tab.id);
  if (!doc) {
    co_await sendRoundDirect(tab, lines, allergens, pickupAt);
    co_return;
  }
  payload::RoundOptions options;
  options.pickupAt = pickupAt;
  Json round = co_await c_.scope(makeRoundDoc(lines, allergens, options));
  if (!doc->contains("rounds") || !(*doc)["rounds"].is_array()) (*doc)["rounds"] = Json::array();
  (*doc)["rounds"].push_back(round);
  // The round is in the document and saved before its delivery starts, so a synchronisation that
  // fails leaves it there. Settling is spawned, so the caller waits neither for the delivery nor
  // for the printer.
  co_await c_.scope(book_.save());
  notify();
  c_.spawn(settleRound(doc, std::move(round), std::move(lines)), "settling a round");
}

QCoro::Task<> TableRounds::settleRound(TableBook::Doc doc, Json round, QList<PosLine> lines) {
  try {
    co_await c_.scope(records_.kickSync());
  } catch (const std::exception&) {
    // The round is in the tab; the next synchronisation delivers it.
  }
  const QString cid = jr::textOr(round, {"clientOrderId"});
  // A synchronisation that was running when the round was kept delivers it in the run after it: whether the hub
  // here took it is known then.
  auto delivered = [&] {
    if (const Json* rounds = jr::field(*doc, "rounds"); rounds && rounds->is_array())
      for (const Json& r : *rounds)
        if (r.is_object() && jr::textOr(r, {"clientOrderId"}) == cid) return jr::trueOnly(r, {"synced"});
    // A round that is no longer in the document counts as delivered, as there is no mark left to
    // wait for.
    return true;
  };
  // At most three runs are waited for, each up to `syncWaitMs`. The wait ends early once no
  // synchronisation is running or the round is marked as synced.
  for (int waits = 0; waits < 3 && records_.syncing() && !delivered(); ++waits) {
    lan::OneShot<bool> ended = records_.runEnded();
    co_await c_.scope(ended.wait(c_.options.syncWaitMs));
  }
  if (c_.hubServerKnown()) co_return;
  // The hub this till runs prints every order it takes.
  if (outbox_.takenByHubHere(cid)) co_return;
  c_.s.printed.add(cid);
  // The ticket's number is the round's place in the tab counted from one, so index 2 prints as
  // round 3. It is looked up after the waits, as the list may have changed meanwhile; 1 stands
  // when the round is not found.
  int number = 1;
  if (const Json* rounds = jr::field(*doc, "rounds"); rounds && rounds->is_array())
    for (std::size_t i = 0; i < rounds->size(); ++i)
      if ((*rounds)[i].is_object() && jr::textOr((*rounds)[i], {"clientOrderId"}) == cid) number = int(i) + 1;
  co_await kitchen_.printRound(*doc, number, std::move(lines));
}

// Without a document to hold it, the round becomes an order in the outbox, tied to its tab by
// table number and session id. There is no list to take its place from, so a ticket printed here
// goes out as round 1.
QCoro::Task<> TableRounds::sendRoundDirect(TableTab tab, QList<PosLine> lines, QStringList allergens,
                                           std::optional<QDateTime> pickupAt) {
  const QString tabId = tab.id;
  const Json items = payload::wireItems(
      lines, [this, tabId](int seat) { return drafts_.lineAllergens(tabId, seat); }, kitchen_.stationLookup());
  const QString cid = payload::makeId(QStringLiteral("pos"), c_.s.clock.nowMs());
  payload::PayloadOptions o;
  o.tableNumber = tab.tableNumber;
  o.sessionId = tab.id;
  if (pickupAt) o.pickupAtIso = payload::isoLocal(*pickupAt);
  o.discountBy = drafts_.currentStaff();
  OrderPayload p =
      payload::buildOrderPayload(items, QStringLiteral("table"), cid, allergens, drafts_.currentStaff(), o);
  OrderPayload queued = co_await c_.scope(outbox_.queueOrder(std::move(p)));
  outbox_.noteDirectRound(std::move(queued), c_.s.clock.nowMs());
  notify();
  if (!c_.hubServerKnown() && !outbox_.takenByHubHere(cid)) {
    co_await c_.scope(kitchen_.printRound(TablesKitchen::printDocFor(tab.tableNumber, jr::ss(tab.id), allergens), 1, lines));
  }
  c_.spawn(records_.refresh(), "reading the tables");
}

// --- an order seated at a table -----------------------------------------------------------------------------------------------

QCoro::Task<> TableRounds::seatOrder(Order order, QString tableNumber) {
  const QString table = tableNumber.trimmed();
  if (table.isEmpty()) co_return;
  TableBook::Doc local = book_.find(table);
  Json* roomDoc = nullptr;
  std::optional<Json> ownRoom;
  // The text given may be a session id, a server id or a table number, so the room's documents are
  // searched by id first and by number only when no id matches.
  if (!local) {
    for (auto& [key, d] : book_.room())
      if (jr::textOr(d, {"clientSessionId"}) == table || jr::textOr(d, {"serverId"}) == table) roomDoc = &d;
    if (!roomDoc)
      for (auto& [key, d] : book_.room())
        if (!roomDoc && jr::textOr(d, {"tableNumber"}) == table) roomDoc = &d;
    if (!roomDoc) ownRoom = book_.findLan(table);
  }
  if (!local && !roomDoc && !ownRoom) {
    co_await c_.scope(moves_.openTable(table));
    local = book_.find(table);
    if (!local) throw TablesError(QStringLiteral("Could not open table ") + table + QLatin1Char('.'));
  }
  // A local or room document is changed in place, while `ownRoom` is a copy whose change goes no
  // further than the messages sent below.
  Json& doc = local ? *local : (roomDoc ? *roomDoc : *ownRoom);
  const QString cid = order.clientOrderId && !order.clientOrderId->isEmpty() ? *order.clientOrderId : order.id;
  Json rounds = doc.contains("rounds") && doc["rounds"].is_array() ? doc["rounds"] : Json::array();
  // Seating the same order again adds no second round, but the document is still sent.
  const bool there = std::any_of(rounds.begin(), rounds.end(), [&](const Json& r) {
    return r.is_object() && jr::textOr(r, {"clientOrderId"}) == cid;
  });
  if (!there) {
    Json seated = Json::object();
    seated["clientOrderId"] = jr::ss(cid);
    seated["orderId"] = jr::ss(order.id);
    seated["atMs"] = order.createdAt ? order.createdAt->toMSecsSinceEpoch() : c_.s.clock.nowMs();
    seated["staff"] = jr::ss(order.takenBy.value_or(drafts_.currentStaff().value_or(QString())));
    seated["total"] = order.total;
    seated["synced"] = true;
    seated["seatedFrom"] = "takeaway";
    Json lines = Json::array();
    for (const OrderItem& it : order.items)
      lines.push_back(Json{{"name", jr::ss(it.name)}, {"qty", it.quantity}, {"subtotal", it.subtotal}});
    seated["lines"] = std::move(lines);
    rounds.push_back(std::move(seated));
    doc["rounds"] = std::move(rounds);
  }
  // Copied before the save suspends, so that the link and the hub here are told one and the same
  // state.
  const Json copy = doc;
  if (local) {
    co_await c_.scope(book_.save());
  }
  link_.send(Json{{"type", "tab"}, {"tab", copy}});
  if (lan::LanHub* hub = c_.hubHere()) hub->pushTab(copy);
  c_.s.log.add(QStringLiteral("till"), QStringLiteral("Order #") + order.shortRef() + QStringLiteral(" seated at table ") +
                                         table + QStringLiteral(" — on its bill now"));
  co_await c_.scope(records_.refresh());
  notify();
}

}  // namespace tavrin
