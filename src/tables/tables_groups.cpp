// Linked table groups: tables that the floor plan shows as one while the group has an open tab. The groups are
// kept in "tables.mergedGroups", written into the members' tab documents ("linked") and told to the hub, and
// brought in line with what the hub's documents say.

#include "tables/tables_groups.h"

#include "core/platform/preferences.h"
#include "lan/lan_hub.h"
#include "tables/domain/tab_rules.h"
#include "tables/domain/table_tab.h"
#include "tables/stored_json.h"
#include "tables/tables_book.h"
#include "tables/tables_context.h"
#include "tables/tables_link.h"

#include <algorithm>

namespace tavrin {

namespace {

// Stores each group as a full set under every member's name, so finding a table's group is one
// lookup, while dropping it means removing all its names. Linking and unlinking change memory
// first, then the preferences, then the tab documents through publishLinks, and notify last. Names
// may be table keys or clean numbers, so lookups try both. mergedWith and reconcile drop groups
// that have no open tab, whereas groupsOf answers the same question for many tables without
// changing anything.
QStringList sortedOf(const QSet<QString>& set) {
  QStringList list(set.begin(), set.end());
  list.sort();
  return list;
}

bool sameTable(const QString& key, const QString& member) {
  return key == member || tabs::cleanTableNumber(key) == tabs::cleanTableNumber(member);
}

}  // namespace

TableGroups::TableGroups(TablesContext& context, TableBook& book, TablesLink& link)
    : TablesPart(context), book_(book), link_(link) {}

// A missing field, a value that is no array and an empty array all give an empty set. Callers that
// must tell them apart look at the field themselves, as reconcile does.
QSet<QString> TableGroups::linkedOf(const Json& doc) {
  QSet<QString> out;
  if (const Json* linked = jr::field(doc, "linked"); linked && linked->is_array())
    for (const Json& t : *linked)
      if (const QString key = tabs::tableKey(jr::textOf(t)); !key.isEmpty()) out.insert(key);
  return out;
}

void TableGroups::linkTables(const QStringList& tables) {
  QStringList members;
  for (const QString& t : tables) {
    const QString clean = tabs::cleanTableNumber(t);
    // Empty names and repeats go before the count, so 5, 5 and 6 link two tables, while 5 and 5
    // link nothing.
    if (!clean.isEmpty() && !members.contains(clean)) members.push_back(clean);
  }
  if (members.size() < 2) return;
  const QSet<QString> group(members.begin(), members.end());
  for (const QString& m : members) mergedGroups_.put(m, group);
  save();
  publishLinks(group, false);
  notify();
}

// The set passed in must not be one that lives in mergedGroups_, since removing its entry would
// destroy it during the loop. That is why callers hand over copies.
void TableGroups::dropGroup(const QSet<QString>& group) {
  for (const QString& name : group) {
    mergedGroups_.remove(name);
    mergedGroups_.remove(tabs::cleanTableNumber(name));
  }
}

void TableGroups::unlinkTable(const QString& table) {
  const QString key = tabs::tableKey(table);
  const QString clean = tabs::cleanTableNumber(table);
  QSet<QString> group;
  if (const auto* g = mergedGroups_.find(key)) group = *g;
  else if (const auto* g2 = mergedGroups_.find(clean)) group = *g2;
  else {
    // No group is kept under either name, so the documents are asked; this finds a group that was
    // linked on another till.
    const QStringList linked = mergedWith(key);
    group = QSet<QString>(linked.begin(), linked.end());
  }
  dropGroup(group);
  // Removes the table's own two names as well, in case the group found does not contain them in
  // that form.
  dropGroup({key, clean});
  save();
  if (!group.isEmpty()) publishLinks(group, true);
  notify();
}

QStringList TableGroups::mergedWith(const QString& table) {
  const QString key = tabs::tableKey(table);
  const QString clean = tabs::cleanTableNumber(table);
  const QSet<QString>* group = mergedGroups_.find(key);
  if (!group) group = mergedGroups_.find(clean);
  // A kept group of two or more settles the answer: if it has no open tab, it is dropped and the
  // documents are not asked.
  if (group && group->size() >= 2) {
    // Copied because dropGroup below removes the entry that the pointer leads to.
    const QSet<QString> found = *group;
    if (hasActiveTabInGroup(found)) return sortedOf(found);
    dropGroup(found);
    save();
    return {};
  }
  // The room's documents in their order (open local ones, the hub here's, the hub's), read where they are.
  auto decide = [&](const Json& d) -> std::optional<QStringList> {
    // No value means that this document says nothing about the table and the search goes on. An
    // empty list means that its group was found without an open tab, which ends the search.
    if (!d.contains("linked")) return std::nullopt;
    const QSet<QString> linked = linkedOf(d);
    if (linked.size() < 2 || (!linked.contains(key) && !linked.contains(clean))) return std::nullopt;
    return hasActiveTabInGroup(linked) ? sortedOf(linked) : QStringList{};
  };
  for (const TableBook::Doc& d : book_.docs())
    if (tabs::isOpenDoc(*d))
      if (auto found = decide(*d)) return *found;
  for (const Json& d : book_.roomOwnTabs())
    if (auto found = decide(d)) return *found;
  for (const auto& [k, d] : book_.room())
    if (auto found = decide(d)) return *found;
  return {};
}

QSet<QString> TableGroups::openCleanTables() const {
  // The tables shown on the floor and those with an open room document, worked out without drawing the floor:
  // open room documents (local ones included), and the records' tabs that the floor would show.
  QSet<QString> open;
  QSet<QString> roomServerIds;
  for (const Json& d : book_.roomDocs())
    if (tabs::isOpenDoc(d)) open.insert(tabs::cleanTableNumber(tabs::tableKeyOf(d)));
  // Closed room documents count here too, so a record that still looks open cannot keep a group
  // alive when the room holds its tab as closed.
  for (const auto& [k, d] : book_.room())
    if (const QString id = jr::textOr(d, {"serverId"}); !id.isEmpty()) roomServerIds.insert(id);
  // With the hub as source the floor does not show the cloud records, so they must not make a
  // group active either.
  if (!book_.hubIsSource()) {
    QSet<QString> closing;
    for (const TableBook::Doc& c : book_.closes()) closing.insert(jr::textOr(*c, {"serverId"}));
    QSet<QString> localServerIds;
    for (const TableBook::Doc& d : book_.docs()) localServerIds.insert(jr::textOr(*d, {"serverId"}));
    for (const TableTab& t : book_.cloudTabs()) {
      if (book_.isJustClosed(t.tableNumber, t.id, t.openedAt) || book_.closedInRoom(t)) continue;
      if (closing.contains(t.id) || roomServerIds.contains(t.id) || localServerIds.contains(t.id)) continue;
      open.insert(tabs::cleanTableNumber(t.tableNumber));
    }
  }
  return open;
}

// One open member is enough: a group of 5 and 6 is active when only 6 has a tab.
bool TableGroups::activeIn(const QSet<QString>& group, const QSet<QString>& openClean) {
  // A member and an open table are one table when their clean numbers are.
  for (const QString& m : group)
    if (openClean.contains(tabs::cleanTableNumber(m))) return true;
  return false;
}

bool TableGroups::hasActiveTabInGroup(const QSet<QString>& group) { return activeIn(group, openCleanTables()); }

// Works out the open tables and the linked sets once for the whole list, where calling mergedWith
// for each table would gather them again every time.
QHash<QString, QStringList> TableGroups::groupsOf(const QStringList& tables) const {
  const QSet<QString> open = openCleanTables();
  // The first linked set each table appears in, from the documents in `mergedWith`'s order.
  QHash<QString, QSet<QString>> linkedFirst;
  auto index = [&](const Json& d) {
    if (!d.contains("linked")) return;
    const QSet<QString> linked = linkedOf(d);
    if (linked.size() < 2) return;
    // Filed under the name and its clean number, because the lookup below tries both. The first
    // document to name a table wins, as in mergedWith.
    for (const QString& m : linked)
      for (const QString& k : {m, tabs::cleanTableNumber(m)})
        if (!linkedFirst.contains(k)) linkedFirst.insert(k, linked);
  };
  for (const TableBook::Doc& d : book_.docs())
    if (tabs::isOpenDoc(*d)) index(*d);
  for (const Json& d : book_.roomOwnTabs()) index(d);
  for (const auto& [k, d] : book_.room()) index(d);

  QHash<QString, QStringList> out;
  for (const QString& table : tables) {
    const QString key = tabs::tableKey(table);
    if (out.contains(key)) continue;
    const QString clean = tabs::cleanTableNumber(table);
    const QSet<QString>* group = mergedGroups_.find(key);
    if (!group) group = mergedGroups_.find(clean);
    if (!group || group->size() < 2) {
      auto at = linkedFirst.constFind(key);
      if (at == linkedFirst.constEnd()) at = linkedFirst.constFind(clean);
      group = at == linkedFirst.constEnd() ? nullptr : &*at;
    }
    // Each table asked for gets an entry, empty when it has no active group.
    out.insert(key, group && activeIn(*group, open) ? sortedOf(*group) : QStringList{});
  }
  return out;
}

void TableGroups::publishLinks(const QSet<QString>& group, bool clear) {
  // When clearing, the field is written as an empty array and not removed: reconcile reads an
  // empty array as unlinked, but a missing field as not told yet, and would publish the group
  // again.
  Json list = Json::array();
  if (!clear)
    for (const QString& m : sortedOf(group)) list.push_back(jr::ss(m));
  bool localChanged = false;
  for (const QString& member : group) {
    Json* target = nullptr;
    for (const TableBook::Doc& d : book_.docs())
      if (!target && tabs::isOpenDoc(*d) && sameTable(tabs::tableKeyOf(*d), member)) {
        target = d.get();
        localChanged = true;
      }
    // A copy of the own-room document, kept here so that target can point at it until it has been
    // sent.
    std::optional<Json> ownRoom;
    if (!target)
      for (Json& d : book_.roomOwnTabs())
        if (!ownRoom && sameTable(tabs::tableKeyOf(d), member)) ownRoom = d;
    if (!target && ownRoom) target = &*ownRoom;
    if (!target)
      for (auto& [key, d] : book_.room())
        if (!target && sameTable(tabs::tableKeyOf(d), member)) target = &d;
    // A member without a document is passed over; reconcile publishes the group again once one
    // turns up without the field.
    if (!target) continue;
    (*target)["linked"] = list;
    link_.send(Json{{"type", "tab"}, {"tab", *target}});
    if (lan::LanHub* hub = c_.hubHere()) hub->pushTab(*target);
  }
  // Only a change to a local document has to be written to the book, and the write runs on without
  // holding up the caller.
  if (localChanged) c_.spawn(book_.save(), "writing the table book");
}

void TableGroups::reconcile() {
  const std::vector<Json> docs = book_.roomDocs();
  auto docOf = [&](const QString& member) -> const Json* {
    for (const Json& d : docs)
      if (sameTable(tabs::tableKeyOf(d), member)) return &d;
    return nullptr;
  };
  // A group of 5 and 6 is kept under both names but has the one id 5+6, so it is handled once.
  // Collecting copies first also lets the loop below drop entries without disturbing the map it
  // came from.
  QSet<QString> seen;
  std::vector<QSet<QString>> groups;
  for (const auto& [name, group] : mergedGroups_) {
    const QString id = sortedOf(group).join(QLatin1Char('+'));
    if (seen.contains(id)) continue;
    seen.insert(id);
    groups.push_back(group);
  }
  bool removed = false;
  for (const QSet<QString>& group : groups) {
    std::vector<const Json*> memberDocs;
    for (const QString& m : group)
      if (const Json* d = docOf(m)) memberDocs.push_back(d);
    if (memberDocs.empty() || !hasActiveTabInGroup(group)) {
      dropGroup(group);
      removed = true;
      continue;
    }
    // One member with an empty linked array is enough to end the whole group.
    const bool unlinkedAtHub = std::any_of(memberDocs.begin(), memberDocs.end(), [](const Json* d) {
      const Json* linked = jr::field(*d, "linked");
      return linked && linked->is_array() && linkedOf(*d).isEmpty();
    });
    if (unlinkedAtHub) {
      dropGroup(group);
      removed = true;
      continue;
    }
    if (std::any_of(memberDocs.begin(), memberDocs.end(), [](const Json* d) { return !d->contains("linked"); }))
      publishLinks(group, false);
  }
  if (removed) save();
}

void TableGroups::save() {
  try {
    // The whole map is written each time; a group of 5 and 6 is stored as two entries, each
    // listing both.
    Json stored = Json::object();
    for (const auto& [name, group] : mergedGroups_) {
      Json list = Json::array();
      for (const QString& m : sortedOf(group)) list.push_back(jr::ss(m));
      stored[jr::ss(name)] = std::move(list);
    }
    tables::writeStored(c_.s.prefs, kMergedGroupsKey, stored);
  } catch (const std::exception&) {
    // The groups stay in memory; the next change writes them again.
  }
}

void TableGroups::load() {
  const std::optional<Json> stored = tables::readStored(c_.s.prefs, kMergedGroupsKey);
  if (!stored || !stored->is_object()) return;
  // Read into a map of its own, so the groups in memory stay as they are until the reading is
  // over.
  tables::OrderedMap<QSet<QString>> read;
  for (const auto& [name, members] : stored->items()) {
    // An entry that is no array ends the reading; those before it are kept.
    if (!members.is_array()) break;
    QSet<QString> group;
    for (const Json& m : members) group.insert(tabs::tableKey(jr::textOf(m)));
    read.put(tabs::tableKey(QString::fromStdString(name)), std::move(group));
  }
  mergedGroups_ = std::move(read);
}

}  // namespace tavrin
