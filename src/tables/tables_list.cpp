// Which tabs are open and what each still owes: the merged tab list of local, room and cloud tabs, the amount due
// on a tab document, the due a floor tile shows, the lookup of a local document, the diagnostics text and the
// ledger request.

#include "tables/tables_state.h"

#include "core/domain/format.h"
#include "core/platform/clock.h"
#include "net/http_client.h"
#include "session/device_session.h"
#include "session/json_of.h"

#include <algorithm>

namespace tavrin {

namespace {

// Merges local, room and cloud tabs into one list and works out what each owes. `tabs` builds an
// index on its stack and publishes it through `index_`, so `find` and `ordersOfTable` answer from
// hashes during that call and scan the lists otherwise; both ways must give the same answer. Local
// documents are taken first, then room ones, then cloud ones, each source skipping what an earlier
// one covers. When the hub is the source, the list comes from the room alone. The due, the
// diagnostics and the ledger request stand beside this.
double paidOf(const Json& doc) { return jr::numberOr(doc, {"paidAmount"}, 0); }

}  // namespace

// The index holds pointers into `hubDocs_`, the active orders and its own `pending` and `ownRoom`
// lists, so those two are filled before anything points into them, and none of the lists may
// change while the index is in use.
void TablesState::buildIndex(LookIndex& index) {
  index.pending = pendingLocalOrders();
  for (const QList<Order>* list : {&ready_.activeOrders(), &index.pending})
    for (const Order& o : *list) index.ordersByKey[tabs::tableKey(o.tableNumber.value_or(QString()))].push_back(&o);
  index.ownRoom = roomOwnTabs();
  auto add = [&](const Json& d) {
    // The first document to claim an id keeps it, so this till's own room tabs win over
    // `hubDocs_`. Session and server ids share one map, letting a caller look up either without
    // knowing which it has.
    for (const QString& id : {jr::textOr(d, {"clientSessionId"}), jr::textOr(d, {"serverId"})})
      if (!id.isEmpty() && !index.roomById.contains(id)) index.roomById.insert(id, &d);
  };
  for (const Json& d : index.ownRoom) add(d);
  for (const auto& [key, d] : hubDocs_) add(d);
  auto addTable = [&](const Json& d) {
    const QString table = jr::textOr(d, {"tableNumber"});
    if (!index.roomByTable.contains(table)) index.roomByTable.insert(table, &d);
  };
  for (const Json& d : index.ownRoom) addTable(d);
  for (const auto& [key, d] : hubDocs_) addTable(d);
  for (int i = 0; i < int(localTabs_.size()); ++i) {
    // The position in the book is stored with the document so that `find` can tell which of
    // several matches comes first.
    const Doc& d = localTabs_[i];
    for (const QString& id : {jr::textOr(*d, {"clientSessionId"}), jr::textOr(*d, {"serverId"})})
      if (!id.isEmpty() && !index.localById.contains(id)) index.localById.insert(id, {i, d});
    const QString table = tabs::tableKeyOf(*d);
    if (!index.localByTable.contains(table)) index.localByTable.insert(table, {i, d});
  }
}

QList<const Order*> TablesState::ordersOfTable(const QString& key) {
  if (index_) return index_->ordersByKey.value(key);
  // The returned pointers lead into this member, not into a temporary. They hold until the next
  // call without an index or the next change to the active orders, so callers must not keep them.
  pendingHeld_ = pendingLocalOrders();
  QList<const Order*> out;
  for (const QList<Order>* list : {&ready_.activeOrders(), &pendingHeld_})
    for (const Order& o : *list)
      if (tabs::tableKey(o.tableNumber.value_or(QString())) == key) out.push_back(&o);
  return out;
}

QList<Order> TablesState::tableOrders() { return ready_.activeOrders() + pendingLocalOrders(); }

tabs::ServiceRule TablesState::serviceRule() const {
  return tabs::ServiceRule{s_.session.serviceChargeRate(), s_.session.fields().serviceChargeServices};
}

// --- finding and viewing ---------------------------------------------------------------------------------------------

TablesState::Doc TablesState::find(const QString& key) const {
  if (key.isEmpty()) return nullptr;
  const QString k = tabs::tableKey(key);
  const QString tableK = QStringLiteral("TABLE ") + k;
  if (index_) {
    // An id match beats any table match, as in the scan below, where the whole book is searched by
    // id before tables are tried.
    if (auto it = index_->localById.constFind(key); it != index_->localById.constEnd()) return it->second;
    // The first in the book of the tables written k, "TABLE " + k, or k without a leading "TABLE ".
    std::optional<std::pair<int, Doc>> best;
    // Taking the lowest position gives the scan's answer: if "TABLE 5" sits at position 1 and "5"
    // at position 3, a search for 5 returns the one at position 1.
    auto consider = [&](const QString& t) {
      if (auto it = index_->localByTable.constFind(t); it != index_->localByTable.constEnd())
        if (!best || it->first < best->first) best = *it;
    };
    consider(k);
    consider(tableK);
    if (k.startsWith(QLatin1String("TABLE "))) consider(k.mid(6));
    return best ? best->second : nullptr;
  }
  for (const Doc& d : localTabs_)
    if (jr::textOr(*d, {"clientSessionId"}) == key || jr::textOr(*d, {"serverId"}) == key) return d;
  // With k as "5" this accepts tabs keyed "5" and "TABLE 5"; with k as "TABLE 5" the middle test
  // also accepts "5".
  for (const Doc& d : localTabs_) {
    const QString t = tabs::tableKeyOf(*d);
    if (t == k || QStringLiteral("TABLE ") + t == k || t == tableK) return d;
  }
  return nullptr;
}

// Not const because `ordersOfTable` may refill `pendingHeld_`. The orders are gathered by table
// key, so an order still carrying another table's number is not handed to this total.
double TablesState::tabTotal(const Json& doc) {
  return tabs::tabTotal(doc, ordersOfTable(tabs::tableKeyOf(doc)), serviceRule(), roomSum(doc));
}

TableTab TablesState::docView(const Json& doc) {
  TableTab t;
  // A tab the server has not numbered yet goes by its client session id, so a tab's id can change
  // once it is synchronised.
  t.id = jr::textOr(doc, {"serverId", "clientSessionId"});
  t.tableNumber = jr::textOr(doc, {"tableNumber"});
  t.status = jr::textOr(doc, {"status"}, QStringLiteral("open"));
  t.total = tabTotal(doc);
  t.paidAmount = paidOf(doc);
  t.currency = jr::textOr(doc, {"currency"}, s_.session.currency());
  t.lockedByStaff = liveLock(doc);
  return t;
}

TableTab TablesState::view(const Json& doc) {
  TableTab t = docView(doc);
  // A document without `openedAtMs` gets the epoch as its opening time, not an empty one.
  t.openedAt = QDateTime::fromMSecsSinceEpoch(jr::integerOr(doc, {"openedAtMs"}, 0));
  t.isLocal = true;
  t.pendingSync = needsSync(doc);
  return t;
}

// --- the tab list ----------------------------------------------------------------------------------------------------

QList<TableTab> TablesState::tabs() {
  LookIndex index;
  buildIndex(index);
  index_ = &index;
  // Clears `index_` on every way out, including the early return and an exception; otherwise later
  // lookups would read an index whose stack frame is gone.
  struct Reset {
    LookIndex*& held;
    ~Reset() { held = nullptr; }
  } reset{index_};

  if (hubIsSource()) return tabsFromRoom();

  // Local views: one per table, the better-paid (else the later) document of a table in the first one's place.
  tables::OrderedMap<Doc> byTable;
  for (const Doc& d : localTabs_) {
    if (!tabs::isOpenDoc(*d)) continue;
    const QString key = tabs::tableKeyOf(*d);
    if (const Doc* kept = byTable.find(key)) {
      // On equal payments the later document wins: 10.00 then 10.00 takes the second, 10.00 then
      // 8.00 keeps the first.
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
      if (isJustClosed(v.tableNumber, v.id, v.openedAt)) continue;
      // Recorded after the view succeeded and passed the just-closed test, so a local tab left out
      // of the list does not block a room or cloud tab of the same table.
      localTables.insert(tabs::tableKey(v.tableNumber));
      out.push_back(std::move(v));
    } catch (const std::exception& e) {
      sayUnreadable(*d, QString::fromUtf8(e.what()));
    }
  }
  QSet<QString> localServerIds;
  QSet<QString> localSessionIds;
  // Server id → (table key, session id) of the local documents, for the shadow test.
  QMultiHash<QString, std::pair<QString, QString>> shadows;
  // Closed documents are included on purpose of the shadow test: a tab closed here still hides the
  // copy that the room or cloud shows as open.
  for (const Doc& d : localTabs_) {
    const QString serverId = jr::textOr(*d, {"serverId"});
    const QString sessionId = jr::textOr(*d, {"clientSessionId"});
    localServerIds.insert(serverId);
    localSessionIds.insert(sessionId);
    if (!serverId.isEmpty()) shadows.insert(serverId, {tabs::tableKeyOf(*d), sessionId});
  }
  // A shared server id is not enough; the table or the session must agree too. If S9 is held here
  // at table 5, a room copy of S9 at table 7 with another session is still listed.
  auto shadowed = [&](const QString& serverId, const QString& tableNumber, const std::optional<QString>& sessionId) {
    if (serverId.isEmpty() || !localServerIds.contains(serverId)) return false;
    const QString key = tabs::tableKey(tableNumber);
    for (auto it = shadows.constFind(serverId); it != shadows.constEnd() && it.key() == serverId; ++it)
      if (it->first == key || (sessionId && !sessionId->isEmpty() && *sessionId == it->second)) return true;
    return false;
  };

  // Room views.
  QSet<QString> roomServerIds;
  QSet<QString> roomTables;
  for (const auto& [key, d] : hubDocs_) {
    // Collected before the filters, so a room document that is closed or skipped below still keeps
    // the cloud's copy of that id off the list.
    if (const QString id = jr::textOr(d, {"serverId"}); !id.isEmpty()) roomServerIds.insert(id);
    if (!tabs::isOpenDoc(d)) continue;
    if (localSessionIds.contains(jr::textOr(d, {"clientSessionId"}))) continue;
    if (shadowed(jr::textOr(d, {"serverId"}), jr::textOr(d, {"tableNumber"}), jr::text(d, {"clientSessionId"})))
      continue;
    if (localTables.contains(tabs::tableKeyOf(d))) continue;
    try {
      TableTab v = lanView(d);
      if (isJustClosed(v.tableNumber, v.id, v.openedAt)) continue;
      roomTables.insert(tabs::tableKey(v.tableNumber));
      out.push_back(std::move(v));
    } catch (const std::exception& e) {
      sayUnreadable(d, QString::fromUtf8(e.what()));
    }
  }

  // Cloud tabs.
  QSet<QString> closing;
  // The cloud may go on listing a tab whose close is still waiting to be sent; these ids hide it
  // meanwhile.
  for (const Doc& c : pendingCloses_) closing.insert(jr::textOr(*c, {"serverId"}));
  for (const TableTab& t : cloudTabs_) {
    const QString key = tabs::tableKey(t.tableNumber);
    if (isJustClosed(t.tableNumber, t.id, t.openedAt) || closedInRoom(t)) continue;
    if (shadowed(t.id, t.tableNumber, t.clientSessionId)) continue;
    if (localTables.contains(key) || closing.contains(t.id) || roomServerIds.contains(t.id) || roomTables.contains(key))
      continue;
    Doc local = find(t.id);
    if (!local) local = find(key);
    const Json* room = findLanRef(t.id);
    if (!room) room = findLanRef(key);
    // The three figures are views of the same payments, so the largest is taken; adding them would
    // count money twice.
    double paid = t.paidAmount;
    if (local) paid = std::max(paid, paidOf(*local));
    if (room) paid = std::max(paid, paidOf(*room));
    double orders = 0;
    for (const Order* o : ordersOfTable(key))
      if (o->status != QLatin1String("cancelled")) orders += o->total;
    // The cloud's `total` is treated as what is left, so paid is added back to reach the gross.
    // Cloud left 30 and paid 10, orders 38, local paid 25: gross is max(40, 38) = 40 and the due
    // is 15.
    const double gross = std::max(t.total + t.paidAmount, orders);
    TableTab v = t;
    // Held at zero when more was paid than the gross: 40 against 45 shows 0, not -5.
    v.total = std::max(gross - paid, 0.0);
    v.paidAmount = paid;
    // The local document's payments replace the cloud's instead of joining them, which would list
    // a payment known to both twice.
    if (local) {
      v.payments.clear();
      if (const Json* payments = jr::field(*local, "payments"); payments && payments->is_array())
        for (const Json& p : *payments)
          if (p.is_object()) v.payments.push_back(TablePayment::fromJson(p));
    }
    v.clientSessionId.reset();
    out.push_back(std::move(v));
  }
  return out;
}

double TablesState::effectiveDueOf(const std::optional<TableTab>& tab) {
  if (!tab) return 0;
  // `serviceStillOn` has three answers; a definite false takes the service charge off, while no
  // answer leaves it to the split terms.
  const bool serviceOff = splitTermsOf(*tab).serviceOff || serviceStillOn(*tab) == std::optional<bool>(false);
  const bool hasDocument = find(tab->id) || find(tab->tableNumber) || findLan(tab->id) || findLan(tab->tableNumber);
  return tabs::effectiveDue(*tab, serviceRule(), serviceOff, hasDocument, ordersOfTable(tabs::tableKey(tab->tableNumber)));
}

bool TablesState::hasUnsentRounds() const {
  if (!outbox_.empty()) return true;
  // Looks at closed documents too, since their rounds may still be unsent. A round without a
  // `synced` flag counts as unsent; an orphan round does not.
  for (const Doc& d : localTabs_)
    if (const Json* rounds = jr::field(*d, "rounds"); rounds && rounds->is_array())
      for (const Json& r : *rounds)
        if (r.is_object() && !jr::trueOnly(r, {"synced"}) && !tabs::isOrphanRound(r)) return true;
  return false;
}

// --- diagnostics -----------------------------------------------------------------------------------------------------

QStringList TablesState::tabDiagnostics() {
  QStringList out;
  const QString pound = QStringLiteral("GBP");
  // In ISO form the date and its T fill the first 11 characters, and the next 8 are the hours,
  // minutes and seconds.
  auto clockOf = [](const QDateTime& t) { return t.toString(Qt::ISODateWithMs).mid(11, 8); };
  for (const Doc& d : localTabs_) {
    if (!tabs::isOpenDoc(*d)) continue;
    const QString table = jr::textOr(*d, {"tableNumber"});
    const QDateTime opened = QDateTime::fromMSecsSinceEpoch(jr::integerOr(*d, {"openedAtMs"}, 0));
    const Json* rounds = jr::field(*d, "rounds");
    const int n = rounds && rounds->is_array() ? int(rounds->size()) : 0;
    QString shown;
    // A document whose total cannot be worked out still gets its line, with a question mark as the
    // shown amount.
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
    // Orders are matched by table alone, so those of another sitting at the table appear too; the
    // printed session tells them apart.
    for (const Order& o : tableOrders()) {
      if (tabs::tableKey(o.tableNumber.value_or(QString())) != key) continue;
      out.push_back(QStringLiteral("    ") + o.orderNumber + QStringLiteral("  ") + format::money(o.total, pound) +
                    QStringLiteral("  ") + o.status + QStringLiteral("  ") +
                    (o.isUnpaid() ? QStringLiteral("UNPAID") : QStringLiteral("paid")) + QStringLiteral("  session=") +
                    o.sessionId.value_or(QStringLiteral("-")) + QStringLiteral("  at=") +
                    (o.createdAt ? clockOf(*o.createdAt) : QStringLiteral("-")));
    }
  }
  if (out.isEmpty()) out.push_back(QStringLiteral("no open tabs on this device"));
  return out;
}

// The tab is taken by value because the coroutine still needs it after it suspends. Any status but
// 200 becomes a TablesError, so a caller never takes an error body for a ledger.
QCoro::Task<Json> TablesState::tableLedger(TableTab tab) {
  const HttpResponse response = co_await s_.http.send(
      request("GET", apiBase() + QStringLiteral("/api/device/tables/") + segment(tab.id) + QStringLiteral("/payments"),
              std::nullopt, options_.ledgerTimeoutMs));
  if (response.status != 200) throw TablesError(messageOf(response, QStringLiteral("Could not read the ledger.")));
  Json ledger = jsonOf(response);
  co_return ledger;
}

}  // namespace tavrin
