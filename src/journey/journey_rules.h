#pragma once
// The order journey and the collections shelf as plain rules over orders: the timeline and the bar of time spent
// between statuses, the words, icons and colours of each step, the sheet's action bar and button labels, the
// collection card's sums, chips, actions and menu, the shelf's three lists and the rail's count. None keeps state;
// the time is always handed in.
//
// Colours are "#AARRGGBB" texts, or "primary" for the brand's colour, which only the screen knows.

#include "core/domain/order.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace tavrin::journey {

inline const QString kPrimary = QStringLiteral("primary");
inline const QString kOpen = QStringLiteral("_open");

// --- timeline and bar ------------------------------------------------------------------------------------------------

// The order's history oldest first, steps without a readable time left out; none at all and a creation time: one
// "received" step at the creation time by who took the order.
QList<StatusStep> timeline(const Order& order);

// A span of whole seconds ended by `status` ("_open" for the one still running).
struct Segment {
  std::int64_t seconds = 0;
  QString status;
  bool operator==(const Segment&) const = default;
};
// The bar's spans: each step from the second on after the one before (one second or more), then the running span
// when the order still moves. A step in the future counts no time.
QList<Segment> segments(const Order& order, const QDateTime& now);
// Each span's share of 1000 in whole numbers, clamped to 1 … 1000000.
QList<int> weights(const QList<Segment>& segments);
// "45s", "12m", "1h 15m".
QString dur(std::int64_t seconds);
QString segLabel(const QString& status);
QString segColor(const QString& status);
// The bar segment's tooltip.
QString segTip(const Segment& segment);

// The author of a step worth showing, or none (an identifier of 16 hexadecimal digits or more is no name).
std::optional<QString> who(const std::optional<QString>& by);
QString stageWords(const QString& status);
QString icon(const QString& status);
QString color(const QString& status);
// The grey line under a step: its time, the time since the step before, who made it.
QString stepLine(const std::optional<StatusStep>& previous, const StatusStep& entry);
QString payWords(const QString& method);

// --- the sheet -------------------------------------------------------------------------------------------------------

// One row of the payment section: words at the left, an amount (empty for none) at the right.
struct PayRow {
  QString words;
  QString amount;
  bool operator==(const PayRow&) const = default;
};
// The payment section's rows; none when the order lists no payments and is not paid.
QList<PayRow> payRows(const Order& order);
// The grey words beside the total: the method, then who took it or the device that placed it.
QString totalWords(const Order& order);
// "Table 7 · 0042-17" style header line.
QString typeLine(const Order& order);

// The elements of the sheet's action bar, in order: "print", "refund", "freeReward", "cancel", "service",
// "collect", "addItems", "pay". `settlementQueued`: a payment of the order waits in the store's queue, so paying
// is not offered again.
QStringList actionBar(const Order& order, bool tablesEnabled, bool settlementQueued);
bool isEatIn(const Order& order);
// "Delivered", "Served" or "Collect".
QString collectLabel(const Order& order);
QString serviceLabel(const Order& order);
QString payLabel(const Order& order);
QString refundLabel(const Order& order);
// The method sent for a checkout method: "card_at_door" or "card_online" for card, else "cash".
QString wireMethod(const QString& checkoutMethod, const Order& order);
QStringList quickReasons();

// A reason or note as it may leave the till: control characters out, trimmed, at most 500 characters.
QString cleanText(const QString& text);

// --- the collection card -----------------------------------------------------------------------------------------

// "#41 + #42".
QString refs(const QList<Order>& orders);
// Who a bill's slip says served it: whoever took the order, or else this till.
QString servedByOf(const Order& bill, const QString& device);
double cardTotal(const QList<Order>& orders);
bool allPaid(const QList<Order>& orders);
bool anyUnpaid(const QList<Order>& orders);
// The least advanced status of the group on the ladder received … delivered, the first order's when off it.
QString groupStatus(const QList<Order>& orders);
// Seconds since the first order was made (0 for one in the future), none without a creation time.
std::optional<std::int64_t> waited(const QList<Order>& orders, const QDateTime& now);
bool late(const QList<Order>& orders, const QDateTime& now);
QString statusChip(const QString& status);
QString payChip(const QList<Order>& orders);
// The card's elements after the total: "collected" alone, or "more", "toTable", "addItems", "paidOnMachine",
// "takePayment", then "accept" or "handOver".
QStringList cardActions(const QList<Order>& orders, bool collected, bool tablesEnabled, bool canAccept);
struct MenuItemOf {
  QString label;
  QString value;
  bool operator==(const MenuItemOf&) const = default;
};
QList<MenuItemOf> moreMenu(const QList<Order>& orders);
// The order's card-unconfirmed record has something in it (a record at all).
bool hasCardUnconfirmed(const Order& order);
QString cardUnconfirmedLine(const Order& order);
bool fromOutside(const Order& order);
// "Collection ASAP", "Collection 18:30", or empty when the row is not shown.
QString pickupLine(const Order& order);
// The note an unpaid hand-over leaves.
QString unpaidNote(const QString& reason, const std::optional<QString>& staff);
QStringList unpaidReasons();
QStringList cancelReasons();

// --- the shelf and the badge -------------------------------------------------------------------------------------------

// New orders waiting for a person (or Auto) to confirm them.
bool toConfirm(const Order& order);
QList<Order> toConfirmOf(const QList<Order>& awaiting);
QList<Order> waitingOf(const QList<Order>& awaiting);
// "Collections" or "Collections · 3".
QString shelfTitle(int awaiting);
// "To confirm · 2".
QString chipLabel(int tab, int groups);
QString emptyText(int tab);

struct Badge {
  int count = 0;
  bool late = false;
  bool operator==(const Badge&) const = default;
};
Badge badge(const QList<Order>& awaiting, const QDateTime& now);

}  // namespace tavrin::journey
