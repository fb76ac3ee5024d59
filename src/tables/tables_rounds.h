#pragma once
// Rounds for a table's tab and orders seated at a table.
//  - `sendRound`: the lines go to the tab's document as one round (numbered here when no hub server numbers
//    it), kept in the book, delivered by the next synchronisation, and printed in the kitchen by this till when no
//    hub prints it. A tab that is no longer on the floor is found again by its table, or opened; a tab without a
//    local document (the room's or the records') sends its round straight through the outbox;
//  - `seatOrder`: a takeaway order put on a table's bill (the table's tab opened when it has none; throws
//    `TablesError` "Could not open table …." when that fails, or "Table … already has an open tab.").

#include "core/domain/json.h"
#include "core/domain/order.h"
#include "tables/domain/order_payload.h"
#include "tables/domain/pos_line.h"
#include "tables/domain/table_tab.h"
#include "tables/tables_book.h"
#include "tables/tables_context.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QCoro/QCoroTask>

#include <optional>

namespace tavrin {

class TableDrafts;
class TableFloor;
class TableMoves;
class TablesKitchen;
class TablesLink;
class TablesOutbox;
class TablesRecords;

class TableRounds : public TablesPart {
  Q_OBJECT

 public:
  TableRounds(TablesContext& context, TableBook& book, TableFloor& floor, TableMoves& moves, TablesLink& link,
              TablesOutbox& outbox, TablesRecords& records, TablesKitchen& kitchen, TableDrafts& drafts);

  QCoro::Task<> sendRound(TableTab tab, QList<PosLine> lines, std::optional<QDateTime> pickupAt,
                          QStringList extraAllergens);
  QCoro::Task<> seatOrder(Order order, QString tableNumber);
  // A round's document with a new client order id and, without a hub server, this till's callout number.
  QCoro::Task<Json> makeRoundDoc(QList<PosLine> lines, QStringList allergens, payload::RoundOptions options);

 private:
  QCoro::Task<> settleRound(TableBook::Doc doc, Json round, QList<PosLine> lines);
  QCoro::Task<> sendRoundDirect(TableTab tab, QList<PosLine> lines, QStringList allergens,
                                std::optional<QDateTime> pickupAt);

  TableBook& book_;
  TableFloor& floor_;
  TableMoves& moves_;
  TablesLink& link_;
  TablesOutbox& outbox_;
  TablesRecords& records_;
  TablesKitchen& kitchen_;
  TableDrafts& drafts_;
};

}  // namespace tavrin
