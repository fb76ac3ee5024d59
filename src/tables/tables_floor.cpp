// Which tabs are open and what each still owes: the merged tab list of local, room and cloud tabs, the amount due
// on a tab document, the floor from the room, and the diagnostics text.

#include "tables/tables_floor.h"

#include "core/domain/format.h"
#include "core/platform/clock.h"
#include "session/device_session.h"
#include "tables/ready_orders.h"
#include "tables/tables_book.h"
#include "tables/tables_context.h"
#include "tables/tables_outbox.h"

#include <algorithm>

namespace tavrin {

namespace {

// Merges tabs from three sources in order of precedence: local documents, then room documents,
// then cloud records, where a tab taken from an earlier source keeps its later copies out. tabs()
// first indexes the orders by table key in a stack object that orders_ points at, so the totals
// worked out during that look share it; outside a look, ordersOfTable scans the orders afresh.
// When the book says the hub is the source, tabsFromRoom replaces the three-way merge. A document
// that throws while being viewed is reported to the book and skipped, so the rest of the list
// still appears.
double paidOf(const Json& doc) { return jr::numberOr(doc, {"paidAmount"}, 0); }

}  // namespace

TableFloor::TableFloor(TablesContext& context, TableBook& book, TablesOutbox& outbox, ReadyOrders& ready)
    : c_(context), book_(book), outbox_(outbox), ready_(ready) {}

// Inside a look the answer comes from the index. Outside one, each call refills pendingHeld_, so
// pointers to pending orders from an earlier call no longer hold: finish with one table's orders
// before asking for the next.
QList<const Order*> TableFloor::ordersOfTable(const QString& key) {
  if (orders_) return orders_->byKey.value(key);
  // Held in a member because the returned pointers point into it and must outlive this call.
  pendingHeld_ = outbox_.pendingLocalOrders();
  QList<const Order*> out;
  // Orders that ofClosedTab claims are left out, so they add nothing to what the table owes now.
  for (const QList<Order>* list : {&ready_.activeOrders(), &pendingHeld_})
    for (const Order& o : *list)
      if (!ready_.ofClosedTab(o) && tabs::tableKey(o.tableNumber.value_or(QString())) == key) out.push_back(&o);
  return out;
}

// A joined copy without the closed-tab filter, so it can hold orders that ordersOfTable leaves
// out.
QList<Order> TableFloor::tableOrders() { return ready_.activeOrders() + outbox_.pendingLocalOrders(); }

tabs::ServiceRule TableFloor::serviceRule() const {
  return tabs::ServiceRule{c_.s.session.serviceChargeRate(), c_.s.session.fields().serviceChargeServices};
}

// --- finding and viewing ---------------------------------------------------------------------------------------------

double TableFloor::tabTotal(const Json& doc) {
  // The orders are found by the document's table key, not by its session, so two documents at one
  // table are both totalled with the same orders.
  return tabs::tabTotal(doc, ordersOfTable(tabs::tableKeyOf(doc)), serviceRule(), book_.roomSum(doc));
}

TableTab TableFloor::docView(const Json& doc) {
  TableTab t;
  // The server id is asked for first; a tab without one goes by its client session id.
  t.id = jr::textOr(doc, {"serverId", "clientSessionId"});
  t.tableNumber = jr::textOr(doc, {"tableNumber"});
  t.status = jr::textOr(doc, {"status"}, QStringLiteral("open"));
  t.total = tabTotal(doc);
  t.paidAmount = paidOf(doc);
  t.currency = jr::textOr(doc, {"currency"}, c_.s.session.currency());
  t.lockedByStaff = book_.liveLock(doc);
  // The payments taken here so far: the close screen and the checkout show them as the table's earlier payments.
  if (const Json* payments = jr::field(doc, "payments"); payments && payments->is_array())
    for (const Json& p : *payments)
      if (p.is_object()) t.payments.push_back(TablePayment::fromJson(p));
  return t;
}

TableTab TableFloor::view(const Json& doc) {
  TableTab t = docView(doc);
  // A missing opening time reads as 0, which is the start of 1970, and does not fail the view.
  t.openedAt = QDateTime::fromMSecsSinceEpoch(jr::integerOr(doc, {"openedAtMs"}, 0));
  t.isLocal = true;
  t.pendingSync = TableBook::needsSync(doc);
  return t;
}

// --- the tab list ----------------------------------------------------------------------------------------------------

QList<TableTab> TableFloor::tabs() { return tabs({}); }

QList<TableTab> TableFloor::tabs(const std::function<void(const QList<TableTab>&)>& whileLooking) {
  Orders orders;
  // The index holds pointers into this list, so it is filled before the indexing loop and must not
  // change afterwards.
  orders.pending = outbox_.pendingLocalOrders();
  for (const QList<Order>* list : {&ready_.activeOrders(), &orders.pending})
    for (const Order& o : *list)
      if (!ready_.ofClosedTab(o)) orders.byKey[tabs::tableKey(o.tableNumber.value_or(QString()))].push_back(&o);
  orders_ = &orders;
  // Clears orders_ on a throw as well as on a normal return; otherwise it would keep pointing at a
  // stack object that is gone.
  struct Reset {
    Orders*& held;
    ~Reset() { held = nullptr; }
  } reset{orders_};
  // Declared before the list is built and alive until the function returns, so it also covers the
  // callback.
  const TableBook::Look look(book_);
  QList<TableTab> out = book_.hubIsSource() ? tabsFromRoom() : tabsLooked();
  // The callback may call tabTotal or ordersOfTable cheaply here, but must not keep the order
  // pointers: those to pending orders die with this call.
  if (whileLooking) whileLooking(out);
  return out;
}

QList<TableTab> TableFloor::tabsLooked() {
  // Local views: one per table, the better-paid (else the later) document of a table in the first one's place.
  tables::OrderedMap<TableBook::Doc> byTable;
  for (const TableBook::Doc& d : book_.docs()) {
    if (!tabs::isOpenDoc(*d)) continue;
    const QString key = tabs::tableKeyOf(*d);
    if (const TableBook::Doc* kept = byTable.find(key)) {
      // With paid amounts 10, 10 and 5 in that order, the second document stays: a tie goes to the
      // later one, and 5 does not beat 10.
      if (paidOf(*d) >= paidOf(**kept)) byTable.put(key, d);
    } else {
      byTable.put(key, d);
    }
  }
  QList<TableTab> out;
  QSet<QString> localTables;
  for (const auto& [key, d] : byTable) {
    try {
      TableTab v = view(*d);
      // Skipped before the table is noted in localTables, so a table closed a moment ago does not
      // hide a new tab that the room or the cloud has for it. A document that throws leaves its
      // table unmarked in the same way.
      if (book_.isJustClosed(v.tableNumber, v.id, v.openedAt)) continue;
      localTables.insert(tabs::tableKey(v.tableNumber));
      out.push_back(std::move(v));
    } catch (const std::exception& e) {
      book_.sayUnreadable(*d, QString::fromUtf8(e.what()));
    }
  }
  // These are filled from every local document, closed ones included, so a room copy that still
  // says open does not bring back a session already held here.
  QSet<QString> localServerIds;
  QSet<QString> localSessionIds;
  // Server id → (table key, session id) of the local documents, for the shadow test.
  QMultiHash<QString, std::pair<QString, QString>> shadows;
  for (const TableBook::Doc& d : book_.docs()) {
    const QString serverId = jr::textOr(*d, {"serverId"});
    const QString sessionId = jr::textOr(*d, {"clientSessionId"});
    localServerIds.insert(serverId);
    localSessionIds.insert(sessionId);
    if (!serverId.isEmpty()) shadows.insert(serverId, {tabs::tableKeyOf(*d), sessionId});
  }
  // A shared server id alone is not enough: the table or the session must match too. With a local
  // document s1 at table 5, a cloud tab s1 at table 5 is shadowed, while one at table 7 without a
  // session id is not.
  auto shadowed = [&](const QString& serverId, const QString& tableNumber, const std::optional<QString>& sessionId) {
    if (serverId.isEmpty() || !localServerIds.contains(serverId)) return false;
    const QString key = tabs::tableKey(tableNumber);
    // Entries with the same key lie next to each other in a QMultiHash, so the walk can stop at
    // the first other key.
    for (auto it = shadows.constFind(serverId); it != shadows.constEnd() && it.key() == serverId; ++it)
      if (it->first == key || (sessionId && !sessionId->isEmpty() && *sessionId == it->second)) return true;
    return false;
  };

  // Room views.
  QSet<QString> roomServerIds;
  QSet<QString> roomTables;
  for (const auto& [key, d] : book_.room()) {
    // Noted before the open test, so a room document that is already closed still keeps the cloud
    // record with its id off the list.
    if (const QString id = jr::textOr(d, {"serverId"}); !id.isEmpty()) roomServerIds.insert(id);
    if (!tabs::isOpenDoc(d)) continue;
    if (localSessionIds.contains(jr::textOr(d, {"clientSessionId"}))) continue;
    if (shadowed(jr::textOr(d, {"serverId"}), jr::textOr(d, {"tableNumber"}), jr::text(d, {"clientSessionId"})))
      continue;
    if (localTables.contains(tabs::tableKeyOf(d))) continue;
    try {
      TableTab v = lanView(d);
      if (book_.isJustClosed(v.tableNumber, v.id, v.openedAt)) continue;
      roomTables.insert(tabs::tableKey(v.tableNumber));
      out.push_back(std::move(v));
    } catch (const std::exception& e) {
      book_.sayUnreadable(d, QString::fromUtf8(e.what()));
    }
  }

  // Cloud tabs.
  QSet<QString> closing;
  // Cloud records whose server id is among the book's closes are left out below.
  for (const TableBook::Doc& c : book_.closes()) closing.insert(jr::textOr(*c, {"serverId"}));
  for (const TableTab& t : book_.cloudTabs()) {
    const QString key = tabs::tableKey(t.tableNumber);
    if (book_.isJustClosed(t.tableNumber, t.id, t.openedAt) || book_.closedInRoom(t)) continue;
    if (shadowed(t.id, t.tableNumber, t.clientSessionId)) continue;
    if (localTables.contains(key) || closing.contains(t.id) || roomServerIds.contains(t.id) || roomTables.contains(key))
      continue;
    // The id is tried before the table, so a document of this very tab is preferred to another one
    // at the same table.
    TableBook::Doc local = book_.find(t.id);
    if (!local) local = book_.find(key);
    const Json* room = book_.findLanRef(t.id);
    if (!room) room = book_.findLanRef(key);
    // The highest of the three amounts is taken, not their sum, because the copies can each count
    // the same payments.
    double paid = t.paidAmount;
    if (local) paid = std::max(paid, paidOf(*local));
    if (room) paid = std::max(paid, paidOf(*room));
    double orders = 0;
    for (const Order* o : ordersOfTable(key))
      if (o->status != QLatin1String("cancelled")) orders += o->total;
    // A record owing 30 with 20 paid gives 50 gross, which stands against orders of 45. If the
    // local document has 35 paid, 15 is left to pay; with 60 paid the result is held at 0.
    const double gross = std::max(t.total + t.paidAmount, orders);
    TableTab v = t;
    v.total = std::max(gross - paid, 0.0);
    v.paidAmount = paid;
    if (local) {
      // The local document's payments replace the record's even when it has none, so the list can
      // be empty while paidAmount is not.
      v.payments.clear();
      if (const Json* payments = jr::field(*local, "payments"); payments && payments->is_array())
        for (const Json& p : *payments)
          if (p.is_object()) v.payments.push_back(TablePayment::fromJson(p));
    }
    // The shadow test has already read the session id from the record; the view goes out without
    // it.
    v.clientSessionId.reset();
    out.push_back(std::move(v));
  }
  return out;
}

// --- diagnostics -----------------------------------------------------------------------------------------------------

QStringList TableFloor::tabDiagnostics() {
  QStringList out;
  const QString pound = QStringLiteral("GBP");
  // The ISO text has ten characters of date and a T before the time, so eight characters from
  // position 11 give the clock, such as 18:42:07.
  auto clockOf = [](const QDateTime& t) { return t.toString(Qt::ISODateWithMs).mid(11, 8); };
  for (const TableBook::Doc& d : book_.docs()) {
    if (!tabs::isOpenDoc(*d)) continue;
    const QString table = jr::textOr(*d, {"tableNumber"});
    const QDateTime opened = QDateTime::fromMSecsSinceEpoch(jr::integerOr(*d, {"openedAtMs"}, 0));
    const Json* rounds = jr::field(*d, "rounds");
    const int n = rounds && rounds->is_array() ? int(rounds->size()) : 0;
    QString shown;
    // A total that cannot be worked out prints as a question mark, so the tab keeps its line in
    // the diagnostics.
    try {
      shown = format::money(tabTotal(*d), pound);
    } catch (const std::exception&) {
      shown = QStringLiteral("?");
    }
    out.push_back(QStringLiteral("table ") + table + QStringLiteral("  opened ") + clockOf(opened) +
                  QStringLiteral("  serverId=") + jr::textOr(*d, {"serverId"}, QStringLiteral("-")) +
                  QStringLiteral("  rounds=") + QString::number(n) + QLatin1Char('/') +
                  format::money(tabs::roundsTotal(*d), pound) + QStringLiteral("  shown=") + shown);
    const QString key = tabs::tableKey(table);
    // Goes through tableOrders, not ordersOfTable, so orders of closed tabs are listed too,
    // although the shown amount does not count them.
    for (const Order& o : tableOrders()) {
      if (tabs::tableKey(o.tableNumber.value_or(QString())) != key) continue;
      out.push_back(QStringLiteral("    ") + o.orderNumber + QStringLiteral("  ") + format::money(o.total, pound) +
                    QStringLiteral("  ") + o.status + QStringLiteral("  ") +
                    (o.isUnpaid() ? QStringLiteral("UNPAID") : QStringLiteral("paid")) + QStringLiteral("  session=") +
                    o.details->sessionId.value_or(QStringLiteral("-")) + QStringLiteral("  at=") +
                    (o.createdAt ? clockOf(*o.createdAt) : QStringLiteral("-")));
    }
  }
  if (out.isEmpty()) out.push_back(QStringLiteral("no open tabs on this device"));
  return out;
}

// --- the floor from the room ---------------------------------------------------------------------------------------------

QList<TableTab> TableFloor::tabsFromRoom() {
  // The room's documents by session key, the hub here's first; a later one of the same key wins.
  const std::vector<Json>* held = book_.lookingOwnRoom();
  // Fetched only when the look holds no list already. It needs a name of its own because gathered
  // keeps pointers into it until the end of the function.
  const std::vector<Json> own = held ? std::vector<Json>{} : book_.roomOwnTabs();
  const std::vector<Json>& ownRoom = held ? *held : own;
  tables::OrderedMap<const Json*> gathered;
  for (const Json& d : ownRoom)
    if (const QString key = tabs::sessionKey(d); !key.isEmpty()) gathered.put(key, &d);
  for (const auto& [key, d] : book_.room())
    if (!key.isEmpty()) gathered.put(key, &d);
  // A session closed here stays off the floor even while the room's copy still says open.
  QSet<QString> closedLocal;
  for (const TableBook::Doc& d : book_.docs())
    if (tabs::isClosedDoc(*d))
      if (const QString key = tabs::sessionKey(*d); !key.isEmpty()) closedLocal.insert(key);
  // Taken from closed room documents as well, so a local tab that the room knows as closed is not
  // added again below.
  QSet<QString> ids;
  for (const auto& [key, d] : gathered)
    for (const QString& id : {jr::textOr(*d, {"clientSessionId"}), jr::textOr(*d, {"serverId"})})
      if (!id.isEmpty()) ids.insert(id);
  QList<TableTab> out;
  for (const auto& [key, d] : gathered) {
    if (!tabs::isOpenDoc(*d) || closedLocal.contains(key)) continue;
    try {
      TableTab v = lanView(*d);
      if (!book_.isJustClosed(v.tableNumber, v.id, v.openedAt)) out.push_back(std::move(v));
    } catch (const std::exception& e) {
      book_.sayUnreadable(*d, QString::fromUtf8(e.what()));
    }
  }
  for (const TableBook::Doc& d : book_.docs()) {
    // Local tabs are added only when the room does not hold them and roomSeen is not true; once it
    // is true, the room's list alone decides whether the tab shows.
    if (!tabs::isOpenDoc(*d) || jr::trueOnly(*d, {"roomSeen"})) continue;
    if (ids.contains(jr::textOr(*d, {"clientSessionId"})) || ids.contains(jr::textOr(*d, {"serverId"}))) continue;
    try {
      TableTab v = view(*d);
      if (!book_.isJustClosed(v.tableNumber, v.id, v.openedAt)) out.push_back(std::move(v));
    } catch (const std::exception& e) {
      book_.sayUnreadable(*d, QString::fromUtf8(e.what()));
    }
  }
  return out;
}

TableTab TableFloor::lanView(const Json& room) {
  TableTab t = docView(room);
  const Json* opened = jr::field(room, "openedAtMs");
  // Stricter than view: a value such as 1.5 is refused here, and tabsLooked and tabsFromRoom catch
  // the throw and report the document.
  if (opened && !opened->is_number_integer()) throw JsonError("\"openedAtMs\" is not a whole number");
  const QDateTime at = QDateTime::fromMSecsSinceEpoch(opened ? jr::integerOr(room, {"openedAtMs"}, 0) : 0);
  // A whole number can still lie beyond what QDateTime can represent, which shows only as an
  // invalid time.
  if (!at.isValid()) throw JsonError("\"openedAtMs\" is out of range");
  t.openedAt = at;
  // Its payments are the document's, read once by `docView`.
  return t;
}

}  // namespace tavrin
