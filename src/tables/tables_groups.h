#pragma once
// Linked table groups: tables the floor plan shows as one while the group has an open tab. The groups are kept in
// "tables.mergedGroups", written into the members' tab documents ("linked") and told to the hub, and brought in
// line with what the room's documents say after every list of the room.

#include "core/domain/json.h"
#include "tables/ordered_map.h"
#include "tables/tables_context.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

namespace tavrin {

class TableBook;
class TablesLink;

class TableGroups : public TablesPart {
  Q_OBJECT

 public:
  static constexpr const char* kMergedGroupsKey = "tables.mergedGroups";

  TableGroups(TablesContext& context, TableBook& book, TablesLink& link);

  // Reads the groups kept (start-up).
  void load();
  // Links two tables or more (by their clean numbers); fewer than two do nothing.
  void linkTables(const QStringList& tables);
  // Takes the table's whole group apart, at the hub too.
  void unlinkTable(const QString& table);
  // The table's group, sorted, while it has an open tab; empty otherwise (a group without one is dropped).
  QStringList mergedWith(const QString& table);
  // The groups of many tables at once, by table key, as `mergedWith` finds them but without changing anything (a
  // group without an open tab is only left out): what the floor plan draws from.
  QHash<QString, QStringList> groupsOf(const QStringList& tables) const;
  // Brings the groups in line with the room's documents: groups without an open tab or unlinked at the hub go,
  // documents that do not carry their group yet are told it.
  void reconcile();
  // The tables a document says it is linked with (table keys).
  static QSet<QString> linkedOf(const Json& doc);

 private:
  void save();
  void publishLinks(const QSet<QString>& group, bool clear);
  bool hasActiveTabInGroup(const QSet<QString>& group);
  // The clean numbers of the tables shown open on the floor or with an open room document.
  QSet<QString> openCleanTables() const;
  static bool activeIn(const QSet<QString>& group, const QSet<QString>& openClean);
  void dropGroup(const QSet<QString>& group);

  TableBook& book_;
  TablesLink& link_;
  tables::OrderedMap<QSet<QString>> mergedGroups_;
};

}  // namespace tavrin
