#pragma once
// Taking money against a table and ending it.
//
// Each operation records what happened on the tab's local document first (one is made from the tab when the till
// has none), tells the hub over the hub link and the records over the device API, and then reads the tables again:
//  - `payPartial`: a part payment; the document closes once paid within a penny. Told to the hub server, else to
//    the cloud when no hub link is up; a payment that reached neither raises the outbox alert;
//  - `closeTable`: the table paid up: closed here at once, the close told to the room, and to the records by the
//    next synchronisation (a tab without a local document is closed at the records now, under its id, then its
//    table number; `queued` when no network answered and the close waits on this till);
//  - `forceCloseTable`: a table let go while it still owes (allowed by a manager), through the hub when it can;
//  - `voidPayment`: a payment already taken cancelled at the records;
//  - `lockTable`: the paying lock, a hint to the other tills;
//  - `splitOut` / `splitBack`: plates moved to a tab of their own at the hub, and back.
// Refusals throw `TablesError` with the records' message.

#include "core/domain/json.h"
#include "tables/domain/table_tab.h"
#include "tables/domain/table_values.h"
#include "tables/tables_context.h"

#include <QObject>
#include <QString>
#include <QCoro/QCoroTask>

#include <optional>

namespace tavrin {

class ReadyOrders;
class TableBook;
class TableDrafts;
class TableGroups;
class TablesLink;
class TablesOutbox;
class TablesRecords;

// The named inputs of the paying operations (passed as named values: a braced temporary
// handed to a coroutine is destroyed twice: docs/layout.md, "Coroutines", rule 2).
struct PartialOptions {
  bool inRoomBook = false;  // the checkout has told the hub of this payment already
  double serviceWaived = 0;
  double tip = 0;
};
struct CloseOptions {
  double discount = 0;
  std::optional<QString> discountReason{};
  double service = 0;
  double tip = 0;  // taken with the payment that settled the bill
};

class TablePay : public TablesPart {
  Q_OBJECT

 public:
  TablePay(TablesContext& context, TableBook& book, TablesLink& link, TablesOutbox& outbox, TablesRecords& records,
           TableGroups& groups, TableDrafts& drafts, ReadyOrders& ready);

  QCoro::Task<> payPartial(TableTab tab, QString method, std::optional<QString> person, double amount,
                           double serviceShare, PartialOptions options);
  // Throws TablesError when refused.
  QCoro::Task<CloseResult> closeTable(TableTab tab, QString method, CloseOptions options);
  QCoro::Task<> forceCloseTable(TableTab tab, QString by, QString reason);
  QCoro::Task<> voidPayment(QString orderId, QString paymentId, QString reason);
  // Never fails.
  QCoro::Task<> lockTable(QString table, bool locked);
  QCoro::Task<SplitOutcome> splitOut(TableTab tab, Json plates, QString discountReason, bool serviceOff,
                                     std::optional<Json> tableDiscount, double discount);
  // True when the hub took the plates back; never fails.
  QCoro::Task<bool> splitBack(QString tabId);

 private:
  TableBook& book_;
  TablesLink& link_;
  TablesOutbox& outbox_;
  TablesRecords& records_;
  TableGroups& groups_;
  TableDrafts& drafts_;
  ReadyOrders& ready_;
};

}  // namespace tavrin
