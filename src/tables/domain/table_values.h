#pragma once
// The values the table store hands to the screens around it: a parked ticket, a table's bill with its rounds and
// lines, and the terms the bill screen passes on to the checkout. Plain values, safe to copy and keep.

#include "core/domain/json.h"
#include "core/domain/order_payload.h"
#include "tables/domain/pos_line.h"
#include "tables/domain/table_tab.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <stdexcept>

namespace tavrin {

// A ticket parked at the till (kept with the drafts until it is put back or discarded).
struct HeldTicket {
  QString id;     // "held-…"
  QString label;  // "Table 5", or empty for a counter ticket
  bool eatIn = true;
  QStringList allergens{};
  QList<PosLine> lines{};
  QDateTime heldAt{};

  int count() const;
  double total() const;
};

// A sale paid at the till as the order it becomes, made at once (nothing awaited) so that it can go to disk with
// the sale itself: its round (as a kitchen ticket printed here shows it), its payload (not numbered yet) and the
// kind of queue row it is kept under (its reference is the payload's "clientOrderId", its row the payload's JSON).
// The counter sale given it queues this order rather than a new one.
struct PaidOrder {
  Json round;
  OrderPayload payload;
  QString table;  // "Counter", or the eat-in sale's table ("?" when none was typed)
  QString queueKind;
};

// One line of a bill's round.
struct BillLine {
  bool eatIn = true;
  QString name;
  QStringList options;
  QString person;  // the line's comment ("Person 2"), empty when none
  int qty = 0;
  QStringList removed;
  int seat = 0;
  double subtotal = 0;
};

// A line already taken off an order.
struct RemovedBillLine {
  QString name;
  int qty = 0;
  QString reason;
};

// One round of a table's bill.
struct RoundView {
  std::optional<QDateTime> at{};
  QString status;
  bool synced = false;
  QList<BillLine> lines;
  QString staff;
  QString clientOrderId;
  QString mergedFrom;
  QList<RemovedBillLine> removed;

  double total() const;
};

struct TableBill {
  QList<RoundView> rounds;
  TableTab tab;
};

// What the records keep of a part split out of a table.
struct SplitTerms {
  double discount = 0;
  std::optional<QString> reason{};
  bool serviceOff = false;
};

// The plates of a table already paid for on their own.
struct PaidPlates {
  double amount = 0;
  QList<Json> plates;
};

// A line to take off a sent round: its position in the round (from 0) and how many.
struct LineRemoval {
  int index = 0;
  int qty = 0;
};

// The new tab of a split.
struct SplitOutcome {
  QString tabId;
  QString table;
};

// How a close ended: told to the hub or the records (or to be told by the next synchronisation of the local tab), or
// queued on this till because no network answered.
enum class CloseResult { closed, queued };

// A refusal whose text the screen shows as it stands (no leading "Exception: ").
class TablesError : public std::runtime_error {
 public:
  explicit TablesError(const QString& text) : std::runtime_error(text.toStdString()) {}
  QString text() const { return QString::fromStdString(what()); }
};

// The hub is the source of table data and nothing is known of the table.
class HubBillMissing : public TablesError {
 public:
  HubBillMissing() : TablesError(QStringLiteral("Could not get this table's bill from the hub — try again in a moment")) {}
};

}  // namespace tavrin
