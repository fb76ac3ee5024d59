#pragma once
// The floor as the till shows it: which tabs are open (the local, room and records' tabs merged, one per table)
// and what each still owes with the table's orders and the service charge. It keeps nothing between looks; one
// look (`tabs`) indexes the documents and the orders once.

#include "core/domain/json.h"
#include "core/domain/order.h"
#include "tables/domain/tab_rules.h"
#include "tables/domain/table_tab.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace tavrin {

class ReadyOrders;
class TableBook;
class TablesOutbox;
struct TablesContext;

class TableFloor {
 public:
  TableFloor(TablesContext& context, TableBook& book, TablesOutbox& outbox, ReadyOrders& ready);

  // The open tabs: the room's when the hub is the floor's source, else the local, room and records' tabs.
  QList<TableTab> tabs();
  // The same, and `whileLooking` is handed them while the look's indexes still stand (what each owes is then
  // worked out without indexing the documents and orders again).
  QList<TableTab> tabs(const std::function<void(const QList<TableTab>&)>& whileLooking);
  // A local document as a tab, and a room document as one (throws JsonError for a field it cannot read).
  TableTab view(const Json& doc);
  TableTab lanView(const Json& room);
  // What the document still owes, service included.
  double tabTotal(const Json& doc);
  // The day's open orders and this till's own not listed yet.
  QList<Order> tableOrders();
  // The table's orders among those; valid until they change.
  QList<const Order*> ordersOfTable(const QString& key);
  tabs::ServiceRule serviceRule() const;
  // A line per open local tab and its orders (the diagnostics screen).
  QStringList tabDiagnostics();

 private:
  // The orders one look reads again and again, by table key.
  struct Orders {
    QList<Order> pending;  // this till's own orders not listed yet
    QHash<QString, QList<const Order*>> byKey;
  };
  // What a local and a room view share: id, table, status, what is due and paid, currency, the paying lock.
  TableTab docView(const Json& doc);
  QList<TableTab> tabsFromRoom();
  QList<TableTab> tabsLooked();

  TablesContext& c_;
  TableBook& book_;
  TablesOutbox& outbox_;
  ReadyOrders& ready_;
  Orders* orders_ = nullptr;  // while one look at the floor runs
  QList<Order> pendingHeld_;  // the own orders a look without an index points into
};

}  // namespace tavrin
