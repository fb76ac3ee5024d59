#pragma once
// The Hub tab's rules without a screen: the tab's day keys (its day turns at a fixed 04:00), the key of an order,
// the day as the hub's answer and the till's live feed make it, the status changes seen, sittings, the day's
// totals, and the small texts of order rows and cards (short number, status colour, road, tender, payment state,
// who did a step, the summary of the lines). Plain code over plain values.

#include "core/domain/order.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace tavrin::hubday {

// The Hub tab's day turns at this hour, whatever the shop's own start hour says.
inline constexpr int kTabDayHour = 4;

// Today's day key: the local date, the date before while the hour is below 04:00.
QString todayKey(const QDateTime& now);
// The picked day's key, else today's.
QString wantKey(const std::optional<QDate>& day, const QDateTime& now);

// The order's client order id when it is not empty, else its id when not empty, else its order number.
QString orderKey(const Order& order);

// The day's orders. A picked day: the hub's answer (none: nothing). Today without an answer: nothing while a link
// is open (an answer is on its way), else the live feed's list. Today with an answer: the hub's orders by key in
// the answer's order (a repeated key keeps its first place with the last copy), each replaced by the live copy
// unless the hub's copy is paid and the live one is not; live orders the answer lacks are left out.
QList<Order> withDay(const std::optional<QList<Order>>& hubDay, bool dayPicked, bool linkOpen, const QList<Order>& live);

// The statuses seen by order key, and when each last changed.
struct SeenStatuses {
  QHash<QString, QString> last;
  QHash<QString, QDateTime> changedAt;
};
// Notes the orders' statuses: a status that differs from the last one seen sets its time of change (the first
// sighting sets none). Keys of orders no longer in the day are forgotten.
void noteChanges(const QList<Order>& orders, const QDateTime& now, SeenStatuses& seen);

// The orders grouped by sitting ("s:" and the sitting, else "o:" and the order key), groups in the order their
// keys are first seen, each group earliest first (an order without a creation time first).
QList<QList<Order>> bySitting(const QList<Order>& orders);

struct DayTotals {
  int cancelled = 0;
  double cancelledAmount = 0;
  double card = 0;
  double cash = 0;
  double other = 0;
  double owed = 0;
  int owedCount = 0;
  int sales = 0;
  double service = 0;
  double total = 0;
  bool operator==(const DayTotals&) const = default;
};
// A cancelled or refunded order (by its status, or a payment status "refunded") counts only as cancelled; every
// other order is a sale, owed unless its payment status is exactly "paid", else counted by its payment method.
DayTotals dayTotals(const QList<Order>& orders);
// Whether `dayTotals` counts the order as cancelled.
bool crossedOut(const Order& order);

// The part of the order number after its last "-".
QString num(const Order& order);
// The status colour as "#RRGGBB".
QString colourOf(const QString& status);
// "lan", "hub", "cloud" or empty: the road this till's outbox used for the order.
QString road(const Order& order, const std::function<QString(const QString& clientOrderId)>& roads);
// How a paid order was paid: "card", "cash", another word, or empty ("pay_at_counter", or not paid).
QString tender(const Order& order);
struct PayState {
  QString text;
  bool paid = false;
  bool loud = false;  // a refund: upper-cased, drawn one size larger and heaviest
};
PayState payState(const Order& order);
// Who did a step: empty for none or blank, "device:" dropped, a name beginning "hub" whole, others cut to 12
// characters and "…".
QString who(const std::optional<QString>& by);
// The order's device name trimmed when not blank, else its source.
QString deviceOf(const Order& order);
// hh:mm:ss of the local time; "·" for none.
QString timeText(const std::optional<QDateTime>& moment);
// The step of a stage ("accepted" falls back to "received").
std::optional<OrderStep> stageStep(const Order& order, const QString& status, const QDateTime& now);
// The hub itself marked the order collected.
bool hubDropped(const Order& order, const QDateTime& now);
// "Chips · 3 items", "Chips  +2 more · 5 items"; `singular` writes "1 item".
QString linesSummary(const Order& order, bool singular);
// The quantities of the order's lines added up.
std::int64_t itemCount(const Order& order);

// Whether the order matches a search (trimmed, lower-cased): its number, short number, client order id, place,
// device, who took it, a line's name or option label.
bool matches(const Order& order, const QString& search);

// A sitting row's table: "Table " and the number with its trailing letters removed ("12B" → "Table 12").
QString sittingTable(const std::optional<QString>& tableNumber);
// The one device a sitting came from, else their count and " devices".
QString devicesOf(const QList<Order>& group);
// "PAID" (every order paid), "UNPAID" (none), "PART PAID".
QString sittingPayState(const QList<Order>& group);
// The colour of the last order not delivered, cancelled or refunded; "delivered"'s when there is none.
QString sittingColour(const QList<Order>& group);
// The sheet's place: "Counter" for none, "Counter" or "?", else "Table " and the number.
QString sheetPlace(const std::optional<QString>& tableNumber);

// Newest first by creation time, orders without one last.
QList<Order> newestFirst(QList<Order> orders);
// Earliest first; two orders of which either lacks a creation time count as equal.
QList<Order> earliestFirst(QList<Order> orders);

}  // namespace tavrin::hubday
