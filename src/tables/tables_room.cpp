// The table store's side of the shop hub's room: the hub messages it handles and the ones it sends, how the
// room's tab documents take their place on this till's floor, how moves, merged rounds, links and payments made
// on other tills flow into the local documents, and how this till learns that a table was closed elsewhere.

#include "tables/tables_state.h"

#include "core/platform/clock.h"
#include "core/platform/dev_log.h"
#include "lan/lan_hub.h"
#include "session/device_session.h"

#include <algorithm>

namespace tavrin {

namespace {

const QString kTables = QStringLiteral("tables");

bool hasUnsent(const Json& doc) {
  const Json* rounds = jr::field(doc, "rounds");
  if (!rounds || !rounds->is_array()) return false;
  return std::any_of(rounds->begin(), rounds->end(), [](const Json& r) {
    return r.is_object() && !jr::trueOnly(r, {"synced"}) && !tabs::isOrphanRound(r);
  });
}

}  // namespace

bool TablesState::hubIsSource() const { return hubHere() != nullptr || hubIsSource_; }

// --- messages --------------------------------------------------------------------------------------------------------

void TablesState::onLanEvent(const Json& m, lan::MasterClient* link) {
  if (disposed_) return;
  try {
    const QString type = jr::textOr(m, {"type"});
    if (type == QLatin1String("recap")) {
      const int offset = std::max(0, jr::clampToInt(double(jr::integerOr(m, {"offset"}, 0))));
      const int count = std::max(0, jr::clampToInt(double(jr::integerOr(m, {"count"}, 10))));
      Json cids = Json::array();
      for (const QString& cid : drafts_.journalCids(count, offset)) cids.push_back(jr::ss(cid));
      Json reply = Json::object();
      reply["type"] = "recapList";
      reply["offset"] = offset;
      reply["cids"] = std::move(cids);
      reply["exhausted"] = std::int64_t(offset) + count >= std::int64_t(drafts_.journal().size());
      if (link) link->send(reply);
    } else if (type == QLatin1String("recapFetch")) {
      Json orders = Json::array();
      for (Json& p : drafts_.journalPayloads(tabs::textsOf(jr::field(m, "cids")))) orders.push_back(std::move(p));
      if (link) link->send(Json{{"type", "recapPayloads"}, {"orders", std::move(orders)}});
    } else if (type == QLatin1String("tabEnded")) {
      onTabEnded(m);
    } else if (type == QLatin1String("orders")) {
      QSet<QString> gone;
      for (const QString& id : tabs::textsOf(jr::field(m, "gone"))) gone.insert(id);
      if (!gone.isEmpty()) ready_.forgetGone(gone);
      QList<Order> batch;
      int unreadable = 0;
      QString firstProblem;
      if (const Json* list = jr::field(m, "orders"); list && list->is_array())
        for (const Json& o : *list) {
          if (!o.is_object()) continue;
          try {
            batch.push_back(Order::fromJson(o));
          } catch (const std::exception& e) {
            if (unreadable++ == 0) firstProblem = QString::fromUtf8(e.what());
          }
        }
      sayUnreadableEntries(QStringLiteral("order(s) from the hub"), unreadable, firstProblem);
      spawn(ready_.ringForReady(std::move(batch)), "taking in the hub's orders");
    } else if (type == QLatin1String("tabs")) {
      onTabs(m);
    }
  } catch (const std::exception& e) {
    s_.log.add(kTables, QStringLiteral("a message from the hub could not be handled"), QString::fromUtf8(e.what()),
               LogLevel::warn);
  }
}

void TablesState::onTabEnded(const Json& m) {
  QStringList ids;
  for (const QString& id : {jr::textOr(m, {"clientSessionId"}), jr::textOr(m, {"serverId"})})
    if (!id.isEmpty()) ids.push_back(id);
  bool changed = false;
  for (auto it = localTabs_.begin(); it != localTabs_.end();) {
    Json& doc = **it;
    if (!ids.contains(jr::textOr(doc, {"clientSessionId"})) && !ids.contains(jr::textOr(doc, {"serverId"}))) {
      ++it;
      continue;
    }
    changed = true;
    if (hasUnsent(doc)) {
      // Rounds the records have not heard of yet still go to them: the tab is closed, not forgotten.
      doc["status"] = "closed";
      doc["closeSynced"] = true;
      if (!doc.contains("closedAtMs")) doc["closedAtMs"] = s_.clock.nowMs();
      ++it;
    } else {
      it = localTabs_.erase(it);
    }
  }
  for (const QString& id : ids) hubDocs_.remove(id);
  if (changed) {
    s_.log.add(kTables, QStringLiteral("table ") + jr::textOr(m, {"tableNumber"}, QStringLiteral("?")) +
                            QStringLiteral(" was finished at the hub — dropped this device's copy"));
    spawn(save(), "writing the table book");
  }
  refreshHubAlert();
  notify();
}

void TablesState::onTabs(const Json& m) {
  std::vector<Json> incoming;
  if (const Json* list = jr::field(m, "tabs"); list && list->is_array())
    for (const Json& d : *list)
      if (d.is_object()) incoming.push_back(d);
  std::vector<Json> old;
  for (const auto& [key, d] : hubDocs_) old.push_back(d);
  hubDocs_.clear();
  for (const Json& d : incoming) {
    const QString key = tabs::sessionKey(d);
    if (!key.isEmpty()) hubDocs_.put(key, d);
  }
  noteRoomCloses(old, incoming);

  // Places: a tab moved on another till is renamed here, its draft with it.
  bool placed = false;
  for (const Doc& d : localTabs_) {
    if (!tabs::isOpenDoc(*d)) continue;
    const Json* room = hubDocs_.find(tabs::sessionKey(*d));
    if (!room) continue;
    if (!jr::trueOnly(*d, {"roomSeen"})) {
      (*d)["roomSeen"] = true;
      placed = true;
    }
    const QString before = jr::textOr(*d, {"tableNumber"});
    if (tabs::adoptRoomPlace(*d, *room)) {
      placed = true;
      const QString after = jr::textOr(*d, {"tableNumber"});
      if (after != before) {
        drafts_.moveDraft(before, after);
        s_.log.add(kTables, QStringLiteral("table ") + before + QStringLiteral(" is table ") + after +
                                QStringLiteral(" in the room"),
                   QStringLiteral("moved on another screen — taken from the hub"));
      }
    }
  }
  if (placed) spawn(save(), "writing the table book");

  const bool firstHeard = !roomHeard_;
  roomHeard_ = true;
  hubIsSource_ = true;
  roomWait_.stop();
  if (firstHeard) pushTabsToLan();

  // Rounds merged in from other tables and the links.
  bool merged = false;
  for (const Doc& d : localTabs_) {
    if (!tabs::isOpenDoc(*d)) continue;
    const Json* room = hubDocs_.find(tabs::sessionKey(*d));
    if (!room) continue;
    QSet<QString> mine;
    if (const Json* rounds = jr::field(*d, "rounds"); rounds && rounds->is_array())
      for (const Json& r : *rounds)
        if (r.is_object()) mine.insert(jr::textOr(r, {"clientOrderId"}));
    Json rounds = jr::field(*d, "rounds") && (*d)["rounds"].is_array() ? (*d)["rounds"] : Json::array();
    bool appended = false;
    if (const Json* theirs = jr::field(*room, "rounds"); theirs && theirs->is_array())
      for (const Json& r : *theirs) {
        if (!r.is_object() || !jr::field(r, "mergedFrom") || mine.contains(jr::textOr(r, {"clientOrderId"}))) continue;
        rounds.push_back(r);
        appended = true;
      }
    if (appended) {
      (*d)["rounds"] = std::move(rounds);
      const double theirsPaid = jr::numberOr(*room, {"paidAmount"}, 0);
      if (theirsPaid > jr::numberOr(*d, {"paidAmount"}, 0)) (*d)["paidAmount"] = theirsPaid;
      merged = true;
    }
    if (room->contains("linked")) {
      const QSet<QString> l = linkedOf(*room);
      const QSet<QString> mineLinked = linkedOf(*d);
      if (!(l.size() == mineLinked.size() && l.contains(mineLinked))) {
        QStringList sorted(l.begin(), l.end());
        sorted.sort();
        Json list = Json::array();
        for (const QString& t : sorted) list.push_back(jr::ss(t));
        (*d)["linked"] = std::move(list);
        merged = true;
      }
    }
  }
  if (merged) spawn(save(), "writing the table book");
  reconcileGroups();

  // Tables the room no longer lists were closed on another till.
  QSet<QString> keys;
  for (const auto& [key, d] : hubDocs_) keys.insert(key);
  QSet<QString> tablesInRoom;
  for (const Json& d : incoming) tablesInRoom.insert(tabs::tableKeyOf(d));
  const int openLocal = int(std::count_if(localTabs_.begin(), localTabs_.end(), [](const Doc& d) { return tabs::isOpenDoc(*d); }));
  bool closed = false;
  if (!incoming.empty() || openLocal <= 1) {
    const std::int64_t now = s_.clock.nowMs();
    for (const Doc& d : localTabs_) {
      if (!tabs::isOpenDoc(*d)) continue;
      if (keys.contains(tabs::sessionKey(*d)) || tablesInRoom.contains(tabs::tableKeyOf(*d))) continue;
      if (now - jr::integerOr(*d, {"openedAtMs"}, 0) < 20'000) continue;
      (*d)["status"] = "closed";
      (*d)["closeSynced"] = true;
      closed = true;
    }
  }

  // Payments taken on other tills.
  bool paid = false;
  for (const Doc& d : localTabs_) {
    if (!tabs::isOpenDoc(*d)) continue;
    const Json* room = hubDocs_.find(tabs::sessionKey(*d));
    std::optional<Json> byTable;
    if (!room) {
      const QString key = tabs::tableKeyOf(*d);
      for (const Json& r : incoming)
        if (tabs::isOpenDoc(r) && tabs::tableKeyOf(r) == key) {
          byTable = r;
          break;
        }
      if (byTable) room = &*byTable;
    }
    if (room && tabs::adoptRoomPayments(*d, *room)) paid = true;
  }
  if (paid || closed) spawn(save(), "writing the table book");
  notify();
}

void TablesState::noteRoomCloses(const std::vector<Json>& oldDocs, const std::vector<Json>& newDocs) {
  QSet<QString> present;
  for (const Json& d : newDocs) present.insert(tabs::tableKeyOf(d));
  for (const QString& t : present) roomCloses_.remove(t);
  if (newDocs.empty() && oldDocs.size() >= 2) return;
  for (const Json& d : oldDocs) {
    const QString key = tabs::tableKeyOf(d);
    if (!tabs::isOpenDoc(d) || key.isEmpty() || present.contains(key)) continue;
    const QString serverId = jr::textOr(d, {"serverId"});
    roomCloses_.insert(key, RoomClose{s_.clock.nowMs(), serverId.isEmpty() ? std::nullopt : std::optional(serverId)});
  }
}

void TablesState::pushTabsToLan() {
  lan::MasterClient* link = sender();
  if (!link || !link->greeted() || !roomHeard_) return;
  for (const Doc& d : localTabs_) {
    const bool closed = tabs::isClosedDoc(*d);
    if (closed && (jr::textOr(*d, {"payment"}).isEmpty() || jr::trueOnly(*d, {"roomTold"}))) continue;
    const QString text = QString::fromStdString(d->dump());
    const QString key = tabs::sessionKey(*d);
    if (!key.isEmpty() && pushedTabs_.value(key) == text) continue;
    link->send(Json{{"type", "tab"}, {"tab", *d}});
    if (!key.isEmpty()) pushedTabs_.insert(key, text);
    if (closed) (*d)["roomTold"] = true;
  }
}

// --- the floor from the room -------------------------------------------------------------------------------------------

std::vector<Json> TablesState::roomOwnTabs() const {
  if (lan::LanHub* hub = hubHere()) return hub->roomTabs();
  return {};
}

QList<TableTab> TablesState::tabsFromRoom() {
  // The room's documents by session key, the hub here's first; a later one of the same key wins.
  const std::vector<Json> own = index_ ? std::vector<Json>{} : roomOwnTabs();
  const std::vector<Json>& ownRoom = index_ ? index_->ownRoom : own;
  tables::OrderedMap<const Json*> gathered;
  for (const Json& d : ownRoom)
    if (const QString key = tabs::sessionKey(d); !key.isEmpty()) gathered.put(key, &d);
  for (const auto& [key, d] : hubDocs_)
    if (!key.isEmpty()) gathered.put(key, &d);
  QSet<QString> closedLocal;
  for (const Doc& d : localTabs_)
    if (tabs::isClosedDoc(*d))
      if (const QString key = tabs::sessionKey(*d); !key.isEmpty()) closedLocal.insert(key);
  QSet<QString> ids;
  for (const auto& [key, d] : gathered)
    for (const QString& id : {jr::textOr(*d, {"clientSessionId"}), jr::textOr(*d, {"serverId"})})
      if (!id.isEmpty()) ids.insert(id);
  QList<TableTab> out;
  for (const auto& [key, d] : gathered) {
    if (!tabs::isOpenDoc(*d) || closedLocal.contains(key)) continue;
    try {
      TableTab v = lanView(*d);
      if (!isJustClosed(v.tableNumber, v.id, v.openedAt)) out.push_back(std::move(v));
    } catch (const std::exception& e) {
      sayUnreadable(*d, QString::fromUtf8(e.what()));
    }
  }
  for (const Doc& d : localTabs_) {
    if (!tabs::isOpenDoc(*d) || jr::trueOnly(*d, {"roomSeen"})) continue;
    if (ids.contains(jr::textOr(*d, {"clientSessionId"})) || ids.contains(jr::textOr(*d, {"serverId"}))) continue;
    try {
      TableTab v = view(*d);
      if (!isJustClosed(v.tableNumber, v.id, v.openedAt)) out.push_back(std::move(v));
    } catch (const std::exception& e) {
      sayUnreadable(*d, QString::fromUtf8(e.what()));
    }
  }
  return out;
}

TableTab TablesState::lanView(const Json& room) {
  TableTab t = docView(room);
  const Json* opened = jr::field(room, "openedAtMs");
  if (opened && !opened->is_number_integer()) throw JsonError("\"openedAtMs\" is not a whole number");
  const QDateTime at = QDateTime::fromMSecsSinceEpoch(opened ? jr::integerOr(room, {"openedAtMs"}, 0) : 0);
  if (!at.isValid()) throw JsonError("\"openedAtMs\" is out of range");
  t.openedAt = at;
  if (const Json* payments = jr::field(room, "payments"); payments && payments->is_array())
    for (const Json& p : *payments)
      if (p.is_object()) t.payments.push_back(TablePayment::fromJson(p));
  return t;
}

void TablesState::sayUnreadableEntries(const QString& what, int count, const QString& fault) {
  if (count <= 0 || saidUnreadableEntries_.contains(what + fault)) return;
  saidUnreadableEntries_.insert(what + fault);
  s_.log.add(kTables, QString::number(count) + QLatin1Char(' ') + what + QStringLiteral(" could not be read — left out"),
             fault, LogLevel::warn);
}

void TablesState::sayUnreadable(const Json& doc, const QString& fault) {
  const QString key = jr::textOr(doc, {"clientSessionId", "serverId", "tableNumber"});
  if (saidUnreadable_.contains(key)) return;
  saidUnreadable_.insert(key);
  // The document's text, without what it says of people and money.
  Json shown = doc;
  for (const char* personal : {"staff", "lockedByStaff", "payments", "paidPlates", "rounds"}) shown.erase(personal);
  s_.log.add(kTables,
             QStringLiteral("table ") + jr::textOr(doc, {"tableNumber"}, QStringLiteral("?")) +
                 QStringLiteral(" from the hub could not be read — left off the floor"),
             fault + QStringLiteral(" · ") + QString::fromStdString(shown.dump()).left(300), LogLevel::error);
}

std::vector<Json> TablesState::roomDocs() const {
  std::vector<Json> out;
  for (const Doc& d : localTabs_)
    if (tabs::isOpenDoc(*d)) out.push_back(*d);
  for (Json& d : roomOwnTabs()) out.push_back(std::move(d));
  for (const auto& [key, d] : hubDocs_) out.push_back(d);
  return out;
}

const Json* TablesState::findLanRef(const QString& key) const {
  if (key.isEmpty()) return nullptr;
  if (index_) {
    if (auto it = index_->roomById.constFind(key); it != index_->roomById.constEnd()) return *it;
    if (auto it = index_->roomByTable.constFind(key); it != index_->roomByTable.constEnd()) return *it;
    return nullptr;
  }
  for (const auto& [k, d] : hubDocs_)
    if (jr::textOr(d, {"clientSessionId"}) == key || jr::textOr(d, {"serverId"}) == key) return &d;
  for (const auto& [k, d] : hubDocs_)
    if (jr::textOr(d, {"tableNumber"}) == key) return &d;
  return nullptr;
}

std::optional<Json> TablesState::findLan(const QString& key) const {
  if (key.isEmpty()) return std::nullopt;
  if (index_) {
    if (const Json* d = findLanRef(key)) return *d;
    return std::nullopt;
  }
  // The hub here's documents come first.
  const std::vector<Json> own = roomOwnTabs();
  for (const Json& d : own)
    if (jr::textOr(d, {"clientSessionId"}) == key || jr::textOr(d, {"serverId"}) == key) return d;
  for (const auto& [k, d] : hubDocs_)
    if (jr::textOr(d, {"clientSessionId"}) == key || jr::textOr(d, {"serverId"}) == key) return d;
  for (const Json& d : own)
    if (jr::textOr(d, {"tableNumber"}) == key) return d;
  for (const auto& [k, d] : hubDocs_)
    if (jr::textOr(d, {"tableNumber"}) == key) return d;
  return std::nullopt;
}

std::optional<double> TablesState::roomSum(const Json& doc) const {
  auto isBill = [](const Json& d) {
    const Json* payments = jr::field(d, "payments");
    return payments && payments->is_array() && d.contains("paidPlatesAmount");
  };
  std::optional<Json> bill;
  for (const QString& key :
       {jr::textOr(doc, {"serverId"}), jr::textOr(doc, {"clientSessionId"}), jr::textOr(doc, {"tableNumber"})}) {
    if (key.isEmpty()) continue;
    if (index_ || !hubHere()) {
      if (const Json* found = findLanRef(key); found && isBill(*found)) {
        bill = *found;
        break;
      }
    } else if (auto found = findLan(key); found && isBill(*found)) {
      bill = std::move(found);
      break;
    }
  }
  if (!bill && isBill(doc)) bill = doc;
  if (!bill) return std::nullopt;
  const Json* total = jr::field(*bill, "totalAmount");
  if (!total || !total->is_number()) return std::nullopt;
  return tabs::roundToPence(total->get<double>());
}

bool TablesState::closedInRoom(const TableTab& tab) {
  const std::int64_t now = s_.clock.nowMs();
  for (auto it = roomCloses_.begin(); it != roomCloses_.end();) {
    if (now - it->at > 21'600'000) it = roomCloses_.erase(it);
    else ++it;
  }
  auto it = roomCloses_.constFind(tabs::tableKey(tab.tableNumber));
  if (it == roomCloses_.constEnd()) return false;
  if (it->serverId) return *it->serverId == tab.id;
  return !tab.openedAt || tab.openedAt->toMSecsSinceEpoch() <= it->at;
}

bool TablesState::isJustClosed(const QString& tableNumber, const QString& id, const std::optional<QDateTime>& openedAt) {
  const std::int64_t now = s_.clock.nowMs();
  for (auto it = justClosed_.begin(); it != justClosed_.end();) {
    if (now - *it > 60'000) it = justClosed_.erase(it);
    else ++it;
  }
  if (justClosed_.contains(id)) return true;
  auto it = justClosed_.constFind(tabs::tableKey(tableNumber));
  if (it == justClosed_.constEnd()) return false;
  if (!openedAt || openedAt->toMSecsSinceEpoch() == 0) return true;
  return *it >= openedAt->toMSecsSinceEpoch();
}

std::optional<QString> TablesState::liveLock(const Json& doc) const {
  const QString by = jr::textOr(doc, {"lockedByStaff"});
  const Json* at = jr::field(doc, "lockedAtMs");
  if (by.isEmpty() || !at || !at->is_number_integer()) return std::nullopt;
  if (s_.clock.nowMs() - at->get<std::int64_t>() > 240'000) return std::nullopt;
  return by;
}

}  // namespace tavrin
