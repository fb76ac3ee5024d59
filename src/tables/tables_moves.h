#pragma once
// Which tab sits at which table.
//  - `openTable`: a tab at a free table, kept in the book at once and opened at the records by the next
//    synchronisation (throws `TablesError` "Table … already has an open tab.");
//  - `mergeTable`: one table's tab into another's: the records asked (under the source's id, then its table
//    number), the rounds and what was paid moved into the target's document, the room told of both, the source
//    closed "merged" and its orders shown under the target;
//  - `moveTable`: a tab to another table: through the hub when it moves tabs, else told to the records; the local
//    and room documents, the draft and the orders follow it;
//  - `pickTable`: the floor plan in pick mode asks the user for a table.
// None of them fails for a network fault: what the records did not hear is logged.

#include "core/domain/order.h"
#include "tables/domain/table_tab.h"
#include "tables/tables_context.h"

#include <QObject>
#include <QString>
#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace tavrin {

class ReadyOrders;
class TableBook;
class TableDrafts;
class TableFloor;
class TableGroups;
class TablesLink;
class TablesOutbox;
class TablesRecords;

// The floor plan's pick mode: asks the user for a table; none when the picker was left.
class TablePicker {
 public:
  virtual ~TablePicker() = default;
  virtual QCoro::Task<std::optional<QString>> pick(QString note, QString title) = 0;
};

class TableMoves : public TablesPart {
  Q_OBJECT

 public:
  TableMoves(TablesContext& context, TableBook& book, TableFloor& floor, TablesLink& link, TablesOutbox& outbox,
             TablesRecords& records, TableGroups& groups, TableDrafts& drafts, ReadyOrders& ready);

  void setTablePicker(TablePicker* picker) { picker_ = picker; }
  QCoro::Task<TableTab> openTable(QString tableNumber);
  // None when there is no picker or it was left.
  QCoro::Task<std::optional<QString>> pickTable(QString note, QString title);
  QCoro::Task<> mergeTable(TableTab source, TableTab target);
  QCoro::Task<> moveTable(TableTab tab, QString table);

 private:
  // Orders of a table moved or merged elsewhere are shown under their new table until the next batch.
  void retableOrders(const std::function<bool(const Order&)>& ofTab, const QString& table);

  TableBook& book_;
  TableFloor& floor_;
  TablesLink& link_;
  TablesOutbox& outbox_;
  TablesRecords& records_;
  TableGroups& groups_;
  TableDrafts& drafts_;
  ReadyOrders& ready_;
  TablePicker* picker_ = nullptr;
};

}  // namespace tavrin
