#pragma once
// A table's bill and the terms the bill screen hands to the checkout.
//
// `bill` asks the records for the tab and its orders, adds the rounds only this till knows (its own orders not
// listed yet, the local document's rounds), works out what is due with the service charge, and writes what it
// learnt back into the local document; when the records cannot answer, the bill is what the till knows (a tab only
// the records' open tabs name takes the day's orders of its sitting, a tab with a document its rounds and the day's
// orders of its sitting that none of them names; with the hub as the floor's source and nothing known, it throws
// `HubBillMissing`). The terms (`splitTermsOf`, `paidPlatesOf`, `tableDiscountOf`) come from the
// room's document of the tab; `serviceStillOn` and `serviceWaivedOf` from its local or room document. `setTableDiscount` and `removeLines` change what the records
// hold; `tableLedger` reads the tab's payments. Every request throws `TablesError` with the records' message when
// it is refused, and the transport's error when nothing answered.

#include "core/domain/json.h"
#include "core/domain/order.h"
#include "tables/domain/table_tab.h"
#include "tables/domain/table_values.h"
#include "tables/tables_context.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QCoro/QCoroTask>

#include <optional>

namespace tavrin {

class ReadyOrders;
class TableBook;
class TableFloor;
class TablesOutbox;
class TablesRecords;

class TableBills : public TablesPart {
  Q_OBJECT

 public:
  TableBills(TablesContext& context, TableBook& book, TableFloor& floor, TablesOutbox& outbox, TablesRecords& records,
             ReadyOrders& ready);

  // The bill of a tab (its id) or a table (its number).
  QCoro::Task<TableBill> bill(QString key);
  QCoro::Task<Json> tableLedger(TableTab tab);

  // What the floor tile shows as due: the service charge added to tabs the records total without it.
  double effectiveDueOf(const std::optional<TableTab>& tab);
  // Whether the tab's service charge is still on (its documented share); none when no document says.
  std::optional<bool> serviceStillOn(const TableTab& tab) const;
  SplitTerms splitTermsOf(const TableTab& tab) const;
  PaidPlates paidPlatesOf(const TableTab& tab) const;
  double serviceWaivedOf(const TableTab& tab) const;
  std::optional<Json> tableDiscountOf(const TableTab& tab) const;
  // The orders to pay together with `order` (its add-on chain); never empty.
  QList<Order> payTogether(const Order& order);

  // Throws TablesError "HTTP …" when the records refuse.
  QCoro::Task<> setTableDiscount(TableTab tab, std::optional<Json> discount);
  // Takes lines off a sent order, then reads the tables again.
  QCoro::Task<> removeLines(QString orderId, QList<LineRemoval> removals, QString by, QString reason);

 private:
  RoundView roundViewFromDoc(const Json& round) const;
  RoundView roundOfOrder(const Order& order, bool synced) const;
  // The bill of a tab only the records list, found by its id or client session id; none when they list no such tab.
  std::optional<TableBill> billOfListedTab(const QString& key);
  // The rounds of the day's unpaid orders that count toward the document's sitting and that no round in `named`
  // (client order ids) stands for.
  QList<RoundView> sittingOrdersBeyond(const Json& doc, const QSet<QString>& named) const;
  // The tab's local document, else its room document.
  std::optional<Json> tableDocOf(const TableTab& tab) const;
  std::optional<Json> roomDocOfTab(const TableTab& tab) const;

  TableBook& book_;
  TableFloor& floor_;
  TablesOutbox& outbox_;
  TablesRecords& records_;
  ReadyOrders& ready_;
};

}  // namespace tavrin
