// The table book: reading and writing the local documents and closes, finding a document by id or table, the
// index of one look at the floor, the room's bill sums, and the memory of closes.

#include "tables/tables_book.h"

#include "core/platform/clock.h"
#include "core/platform/dev_log.h"
#include "core/storage/local_store.h"
#include "lan/lan_hub.h"
#include "tables/domain/tab_rules.h"
#include "tables/tables_context.h"

#include <algorithm>

namespace tavrin {

namespace {

// The log category shared by the messages of the book.
const QString kTables = QStringLiteral("tables");

}  // namespace

TableBook::TableBook(TablesContext& context) : TablesPart(context) {}

// --- the book ------------------------------------------------------------------------------------------------------------

void TableBook::load() {
  // Without a store the book lives in memory only, and `saveBook` returns early in the same way.
  if (!c_.s.store) return;
  try {
    // Pruning and the two adoptions come before the reads, so that entries kept under the old keys
    // are in the store by the time it is read.
    c_.s.store->pruneSales();
    c_.s.store->adoptBook(QStringLiteral("tab"), kOldTabsKey, [](const Json& doc) { return tabs::tabRef(doc); });
    c_.s.store->adoptBook(QStringLiteral("close"), kOldClosesKey,
                          [](const Json& close) { return jr::textOr(close, {"serverId"}); });
    // Both lists are read in full before either member is replaced. If a read throws, the book
    // keeps what it had instead of new tabs beside old closes.
    std::vector<Doc> tabsRead;
    for (Json& doc : c_.s.store->read(QStringLiteral("tab"))) tabsRead.push_back(std::make_shared<Json>(std::move(doc)));
    std::vector<Doc> closesRead;
    for (Json& c : c_.s.store->read(QStringLiteral("close"))) closesRead.push_back(std::make_shared<Json>(std::move(c)));
    localTabs_ = std::move(tabsRead);
    pendingCloses_ = std::move(closesRead);
  } catch (const std::exception& e) {
    c_.s.log.add(kTables, QStringLiteral("The table book could not be read"), QString::fromUtf8(e.what()),
                 LogLevel::warn);
  }
}

// Hands over every tab and close, not just changed ones, under the same row keys that `load` gives
// to adopted entries. A failure is logged and not thrown, so callers do not learn of it.
void TableBook::saveBook() {
  if (!c_.s.store) return;
  try {
    std::vector<std::pair<QString, Json>> tabRows;
    for (const Doc& d : localTabs_) tabRows.emplace_back(tabs::tabRef(*d), *d);
    c_.s.store->putAll(QStringLiteral("tab"), tabRows);
    std::vector<std::pair<QString, Json>> closeRows;
    for (const Doc& c : pendingCloses_) closeRows.emplace_back(jr::textOr(*c, {"serverId"}), *c);
    c_.s.store->putAll(QStringLiteral("close"), closeRows);
  } catch (const std::exception& e) {
    c_.s.log.add(kTables, QStringLiteral("The table book could not be written"), QString::fromUtf8(e.what()),
                 LogLevel::warn);
  }
}

QCoro::Task<> TableBook::save() {
  saveBook();
  // The listener runs after the write attempt, even when that failed, because the documents in
  // memory have changed all the same.
  if (saved_) saved_();
  co_return;
}

// Empties memory without writing; the stored book stays until a later save. The memory of closes
// and the hub's documents are not touched.
void TableBook::clear() {
  localTabs_.clear();
  pendingCloses_.clear();
  cloudTabs_.clear();
}

// Compares pointers, not contents, so it needs the very `Doc` that `find` returned; an equal copy
// removes nothing. The change reaches the store at the next save.
void TableBook::remove(const Doc& doc) {
  localTabs_.erase(std::remove(localTabs_.begin(), localTabs_.end(), doc), localTabs_.end());
}

void TableBook::removeIf(const std::function<bool(const Doc&)>& gone) {
  localTabs_.erase(std::remove_if(localTabs_.begin(), localTabs_.end(), gone), localTabs_.end());
}

// Matches by pointer too, so the close has to come from this list.
void TableBook::removeClose(const Doc& close) {
  pendingCloses_.erase(std::remove(pendingCloses_.begin(), pendingCloses_.end(), close), pendingCloses_.end());
}

// Gives copies, so editing them leaves the book as it was; to change a document, go through the
// pointer from `find`.
std::vector<Json> TableBook::localTabs() const {
  std::vector<Json> out;
  for (const Doc& d : localTabs_) out.push_back(*d);
  return out;
}

std::vector<Json> TableBook::pendingCloses() const {
  std::vector<Json> out;
  for (const Doc& d : pendingCloses_) out.push_back(*d);
  return out;
}

// --- the room's documents ------------------------------------------------------------------------------------------------

bool TableBook::hubIsSource() const { return c_.hubHere() != nullptr || roomSpoke_; }

// The hub's tabs come back by value. Anyone who keeps a pointer into them must keep the vector
// too, which is why the index stores it.
std::vector<Json> TableBook::roomOwnTabs() const {
  if (lan::LanHub* hub = c_.hubHere()) return hub->roomTabs();
  return {};
}

// The three sources are joined without removing repeats, so a tab known locally and in the room
// appears more than once. Closed documents are filtered from the local ones alone.
std::vector<Json> TableBook::roomDocs() const {
  std::vector<Json> out;
  for (const Doc& d : localTabs_)
    if (tabs::isOpenDoc(*d)) out.push_back(*d);
  for (Json& d : roomOwnTabs()) out.push_back(std::move(d));
  for (const auto& [key, d] : hubDocs_) out.push_back(d);
  return out;
}

// --- one look at the floor -----------------------------------------------------------------------------------------------

TableBook::Look::Look(TableBook& book) : book_(book), index_(std::make_unique<Index>()) {
  // While a `Look` lives, lookups go through this index. It holds pointers into the hub's
  // documents and a snapshot of the local ones, so neither collection should change until the
  // `Look` ends.
  book_.buildIndex(*index_);
  book_.index_ = index_.get();
}

// Resets the pointer to null, not to an earlier index, so one `Look` is meant to be alive at a
// time; afterwards lookups scan again.
TableBook::Look::~Look() { book_.index_ = nullptr; }

void TableBook::buildIndex(Index& index) const {
  // Filled before any address is taken, because growing the vector later would leave the maps
  // pointing at freed memory.
  index.ownRoom = roomOwnTabs();
  auto add = [&](const Json& d) {
    // The first document to claim an id keeps it, and the hub's own tabs are added before the
    // others, so they win. This is the order `findLan` follows without the index.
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
  // The position is stored beside the document so that `find` can pick the earlier of two matches,
  // as a plain scan would.
  for (int i = 0; i < int(localTabs_.size()); ++i) {
    const Doc& d = localTabs_[i];
    for (const QString& id : {jr::textOr(*d, {"clientSessionId"}), jr::textOr(*d, {"serverId"})})
      if (!id.isEmpty() && !index.localById.contains(id)) index.localById.insert(id, {i, d});
    // Local tables are indexed under their normalised key, whereas the room's use the number
    // exactly as written, so `findLanRef` needs the same spelling.
    const QString table = tabs::tableKeyOf(*d);
    if (!index.localByTable.contains(table)) index.localByTable.insert(table, {i, d});
  }
}

// --- finding -------------------------------------------------------------------------------------------------------------

TableBook::Doc TableBook::find(const QString& key) const {
  // An empty key would otherwise match the first document that lacks an id.
  if (key.isEmpty()) return nullptr;
  const QString k = tabs::tableKey(key);
  const QString tableK = QStringLiteral("TABLE ") + k;
  if (index_) {
    if (auto it = index_->localById.constFind(key); it != index_->localById.constEnd()) return it->second;
    // The first in the book of the tables written k, "TABLE " + k, or k without a leading "TABLE ".
    std::optional<std::pair<int, Doc>> best;
    // Keeps the lowest position among the spellings tried. For "5" these are "5" and "TABLE 5";
    // for "TABLE 5" the bare "5" is tried as well.
    auto consider = [&](const QString& t) {
      if (auto it = index_->localByTable.constFind(t); it != index_->localByTable.constEnd())
        if (!best || it->first < best->first) best = *it;
    };
    consider(k);
    consider(tableK);
    if (k.startsWith(QLatin1String("TABLE "))) consider(k.mid(6));
    return best ? best->second : nullptr;
  }
  // Ids get a full pass of their own, so a document that matches by id wins over an earlier one
  // that merely has the same table.
  for (const Doc& d : localTabs_)
    if (jr::textOr(*d, {"clientSessionId"}) == key || jr::textOr(*d, {"serverId"}) == key) return d;
  for (const Doc& d : localTabs_) {
    const QString t = tabs::tableKeyOf(*d);
    if (t == k || QStringLiteral("TABLE ") + t == k || t == tableK) return d;
  }
  return nullptr;
}

// Returns a pointer that lasts only as long as the document it points into. Without an index it
// searches `hubDocs_` alone, since the hub's own tabs are temporary copies that cannot be pointed
// at.
const Json* TableBook::findLanRef(const QString& key) const {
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

std::optional<Json> TableBook::findLan(const QString& key) const {
  if (key.isEmpty()) return std::nullopt;
  if (index_) {
    if (const Json* d = findLanRef(key)) return *d;
    return std::nullopt;
  }
  // The hub here's documents come first.
  const std::vector<Json> own = roomOwnTabs();
  // The order is ids in the hub's own tabs, ids in the other documents, then tables in the same
  // two. An id match anywhere therefore comes before a table match.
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

std::optional<double> TableBook::roomSum(const Json& doc) const {
  // A document counts as a bill when it has a list of payments and the `paidPlatesAmount` key,
  // whatever that key holds; others carry no sum to rely on.
  auto isBill = [](const Json& d) {
    const Json* payments = jr::field(d, "payments");
    return payments && payments->is_array() && d.contains("paidPlatesAmount");
  };
  std::optional<Json> bill;
  for (const QString& key :
       {jr::textOr(doc, {"serverId"}), jr::textOr(doc, {"clientSessionId"}), jr::textOr(doc, {"tableNumber"})}) {
    if (key.isEmpty()) continue;
    // The pointer lookup avoids a copy but misses the hub's own tabs when there is no index, so
    // that one case goes through `findLan`.
    if (index_ || !c_.hubHere()) {
      if (const Json* found = findLanRef(key); found && isBill(*found)) {
        bill = *found;
        break;
      }
    } else if (auto found = findLan(key); found && isBill(*found)) {
      bill = std::move(found);
      break;
    }
  }
  // The document passed in is the last resort, after its three keys have found no bill in the
  // room.
  if (!bill && isBill(doc)) bill = doc;
  if (!bill) return std::nullopt;
  const Json* total = jr::field(*bill, "totalAmount");
  // The first bill found settles it: if its total is not a number the answer is none, and no other
  // key is tried.
  if (!total || !total->is_number()) return std::nullopt;
  return tabs::roundToPence(total->get<double>());
}

// --- closes seen ---------------------------------------------------------------------------------------------------------

void TableBook::noteJustClosed(const TableTab& tab) {
  // One close is stored under both the table key and the tab id in the same map, so `isJustClosed`
  // can recognise it by either.
  const std::int64_t now = c_.s.clock.nowMs();
  justClosed_.insert(tabs::tableKey(tab.tableNumber), now);
  justClosed_.insert(tab.id, now);
}

bool TableBook::isJustClosed(const QString& tableNumber, const QString& id, const std::optional<QDateTime>& openedAt) {
  const std::int64_t now = c_.s.clock.nowMs();
  for (auto it = justClosed_.begin(); it != justClosed_.end();) {
    // Entries are dropped here, when the question is asked, and not by a timer: a close at
    // 12:00:00 still counts at 12:01:00 and is gone after that.
    if (now - *it > 60'000) it = justClosed_.erase(it);
    else ++it;
  }
  if (justClosed_.contains(id)) return true;
  auto it = justClosed_.constFind(tabs::tableKey(tableNumber));
  if (it == justClosed_.constEnd()) return false;
  if (!openedAt || openedAt->toMSecsSinceEpoch() == 0) return true;
  // Tells a new sitting from the closed one: after a close at 12:00:00, a tab opened at 11:30 is
  // the closed one, while one opened at 12:00:20 is not. An unknown opening time counts as closed.
  return *it >= openedAt->toMSecsSinceEpoch();
}

void TableBook::noteRoomCloses(const std::vector<Json>& oldDocs, const std::vector<Json>& newDocs) {
  QSet<QString> present;
  for (const Json& d : newDocs) present.insert(tabs::tableKeyOf(d));
  // A table that is in the new list is open again, so its remembered close must not hide it.
  for (const QString& t : present) roomCloses_.remove(t);
  // Two or more documents vanishing at once are not taken for closes, since an empty list may just
  // mean the room went silent; a single one vanishing is.
  if (newDocs.empty() && oldDocs.size() >= 2) return;
  for (const Json& d : oldDocs) {
    const QString key = tabs::tableKeyOf(d);
    if (!tabs::isOpenDoc(d) || key.isEmpty() || present.contains(key)) continue;
    const QString serverId = jr::textOr(d, {"serverId"});
    roomCloses_.insert(key, RoomClose{c_.s.clock.nowMs(), serverId.isEmpty() ? std::nullopt : std::optional(serverId)});
  }
}

bool TableBook::closedInRoom(const TableTab& tab) {
  const std::int64_t now = c_.s.clock.nowMs();
  for (auto it = roomCloses_.begin(); it != roomCloses_.end();) {
    // 21,600,000 ms is six hours; older closes are forgotten when the next question is asked.
    if (now - it->at > 21'600'000) it = roomCloses_.erase(it);
    else ++it;
  }
  auto it = roomCloses_.constFind(tabs::tableKey(tab.tableNumber));
  if (it == roomCloses_.constEnd()) return false;
  // When the close recorded a server id, that alone decides, so a new sitting at the same table is
  // not taken for the closed one. The opening time is used only without an id.
  if (it->serverId) return *it->serverId == tab.id;
  return !tab.openedAt || tab.openedAt->toMSecsSinceEpoch() <= it->at;
}

void TableBook::forgetRoomClosesBut(const QSet<QString>& cloudIds) {
  for (auto it = roomCloses_.begin(); it != roomCloses_.end();) {
    // Drops closes whose tab is no longer among the given ids. Those without a server id cannot be
    // checked this way and stay until they expire or the table reappears.
    if (it->serverId && !cloudIds.contains(*it->serverId)) it = roomCloses_.erase(it);
    else ++it;
  }
}

// --- rules of a document -------------------------------------------------------------------------------------------------

std::optional<QString> TableBook::liveLock(const Json& doc) const {
  const QString by = jr::textOr(doc, {"lockedByStaff"});
  const Json* at = jr::field(doc, "lockedAtMs");
  if (by.isEmpty() || !at || !at->is_number_integer()) return std::nullopt;
  // A lock lapses after 240,000 ms: one set at 10:00:00 still holds at 10:04:00 and no longer
  // after that, so a device that never released it does not block the table for good.
  if (c_.s.clock.nowMs() - at->get<std::int64_t>() > 240'000) return std::nullopt;
  return by;
}

bool TableBook::hasUnsentRounds() const {
  for (const Doc& d : localTabs_)
    if (const Json* rounds = jr::field(*d, "rounds"); rounds && rounds->is_array())
      for (const Json& r : *rounds)
        if (r.is_object() && !jr::trueOnly(r, {"synced"}) && !tabs::isOrphanRound(r)) return true;
  return false;
}

bool TableBook::allRoundsSynced(const Json& doc) {
  const Json* rounds = jr::field(doc, "rounds");
  // A document without a list of rounds has nothing left to send, so it counts as synced.
  if (!rounds || !rounds->is_array()) return true;
  return std::all_of(rounds->begin(), rounds->end(),
                     [](const Json& r) { return !r.is_object() || jr::trueOnly(r, {"synced"}); });
}

bool TableBook::needsSync(const Json& doc) {
  // Any one of three things is enough: no server id yet, a round not sent, or a close not yet
  // passed on. An open document with its id and all rounds sent needs nothing.
  if (jr::textOr(doc, {"serverId"}).isEmpty()) return true;
  if (!allRoundsSynced(doc)) return true;
  return tabs::isClosedDoc(doc) && !jr::trueOnly(doc, {"closeSynced"});
}

// --- said once -----------------------------------------------------------------------------------------------------------

void TableBook::sayUnreadableEntries(const QString& what, int count, const QString& fault) {
  // The count is not part of what is remembered, so the same fault is said once even when the
  // number of entries changes.
  if (count <= 0 || saidUnreadableEntries_.contains(what + fault)) return;
  saidUnreadableEntries_.insert(what + fault);
  c_.s.log.add(kTables, QString::number(count) + QLatin1Char(' ') + what + QStringLiteral(" could not be read — left out"),
               fault, LogLevel::warn);
}

void TableBook::sayUnreadable(const Json& doc, const QString& fault) {
  // Remembered by document alone, so a second, different fault of the same one stays unsaid.
  // Documents with neither ids nor a table number share the empty key.
  const QString key = jr::textOr(doc, {"clientSessionId", "serverId", "tableNumber"});
  if (saidUnreadable_.contains(key)) return;
  saidUnreadable_.insert(key);
  // The document's text, without what it says of people and money.
  Json shown = doc;
  // The fields are erased from a copy, before the text is made and cut to 300 characters, so the
  // log holds none of them and the document keeps them.
  for (const char* personal : {"staff", "lockedByStaff", "payments", "paidPlates", "rounds"}) shown.erase(personal);
  c_.s.log.add(kTables,
               QStringLiteral("table ") + jr::textOr(doc, {"tableNumber"}, QStringLiteral("?")) +
                   QStringLiteral(" from the hub could not be read — left off the floor"),
               fault + QStringLiteral(" · ") + QString::fromStdString(shown.dump()).left(300), LogLevel::error);
}

}  // namespace tavrin
