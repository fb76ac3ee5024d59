#pragma once
// The Orders tab's rules as plain functions over orders and the clock: how long an order has waited and how hot
// its tile is, where it goes, the colour and word of each kitchen station's stage, the stamps of its steps, the
// advance step (which stations one tap moves, and to what), the three lanes and the list rows, today's history
// (each server's takings, the status chips, the orders a table paid together), which orders the tab shows, the
// working strip, and the hub link dot. None keeps state; "now" and the trading day's start hour come from the
// caller. Colours are ARGB words.

#include "core/domain/order.h"
#include "core/domain/order_rules.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <optional>

namespace tavrin::orders {

using Argb = std::uint32_t;

// --- tiles ---------------------------------------------------------------------------------------------------------

// Whole minutes since the order was created, truncated; 0 without a creation time or for a time in the future.
int waitMins(const Order& order, const QDateTime& now);
// The same from the creation time alone (both times in UTC cost no time zone look-up).
int waitMins(const std::optional<QDateTime>& createdAt, const QDateTime& now);
// "59m", "1h 0m", "2h 5m".
QString waitLabel(int minutes);
QString waitLabel(const Order& order, const QDateTime& now);

struct Heat {
  Argb border = 0xFFE6E3DE;
  Argb fill = 0x00000000;
  Argb text = 0xFF1A1A1A;
  double width = 1.0;
  bool hot() const { return width > 1.0; }
  bool operator==(const Heat&) const = default;
};
// Neutral for an order that is not received, accepted, preparing or ready; else by its wait.
Heat heat(const Order& order, const QDateTime& now);
// The same from the order's status and its wait in minutes.
Heat heat(const QString& status, int waitMinutes);

// Where the order goes, with " · " and the pickup time's hour and minute (as the order carries it) when it has one.
QString orderTypeLabel(const Order& order);
Argb stationColor(const QString& station);

struct Stage {
  Argb colour;
  QString word;
};
Stage stationStage(const QString& status);

// The sum of the line quantities with "item" or "items", and " · " who took it when the order names them.
QString tileItems(const Order& order);
// The note as the tile shows it ("Note: …"), or empty for no note or a note that only says how the order is served.
QString tileNote(const Order& order);
// Under a line's name: its priced labels (no "✎ " ones) and "no …" for each removal, when it has options or
// removals; empty otherwise.
QString lineDetail(const OrderItem& item);
// "rung 09:02  ·  started 09:05  ·  ready 09:20": the first step of each told status, oldest first, in local time.
QString stamps(const Order& order);

// --- the advance step --------------------------------------------------------------------------------------------

// 0 received (and any unknown word), 1 accepted, 2 preparing, 3 ready, 4 delivered and out_for_delivery,
// 5 cancelled.
int advanceRank(const QString& status);
// The status one tap moves the order to: the next step of its least advanced station, "cancelled" aside; none when
// the order cannot move.
std::optional<QString> advanceTarget(const QList<StationRow>& rows);
// The stations, in row order, that take the target (every row whose own next steps include it).
QStringList advanceStations(const QList<StationRow>& rows, const QString& target);
// "START", "READY", "DONE", or the status in upper case.
QString advanceLabel(const QString& target);
// Green for a step to ready or delivered; the brand's colour otherwise.
bool advanceIsGreen(const QString& target);
// "Close " + the order number + "?".
QString closeTitle(const Order& order);

// --- lanes and list rows -----------------------------------------------------------------------------------------

struct Lane {
  const char* title;
  Argb colour;
  std::array<const char*, 2> statuses;  // an empty second one when the lane has one status
  bool holds(const QString& status) const;
};
const std::array<Lane, 3>& lanes();
// The rows whose status is among the lane's; an order is in the lane when there is one.
QList<StationRow> laneRows(const QList<StationRow>& rows, const Lane& lane);
// Whether the order still has a station to make or hand over (the list layout shows those).
bool waitingAnywhere(const QList<StationRow>& rows);

// Signed whole minutes since creation (a time in the future gives a negative age); none without a creation time.
std::optional<int> rowAge(const Order& order, const QDateTime& now);
std::optional<int> rowAge(const std::optional<QDateTime>& createdAt, const QDateTime& now);
QString ageLabel(int minutes);
bool rowLate(std::optional<int> age);
QString rowStatusWord(const QString& status);
Argb rowStatusColour(const QString& status, bool late);
// The type label, " · " and the number of lines: "Table 4 · 1 item".
QString rowLine(const Order& order);

// --- today's history -----------------------------------------------------------------------------------------------

// `takenBy` trimmed; "Unassigned" when there is none.
QString serverKey(const Order& order);
struct ServerTotal {
  QString key;
  int count = 0;
  double total = 0;
  bool operator==(const ServerTotal&) const = default;
};
// Every key with its count and takings, highest takings first; equal takings in the order their servers first occur.
QList<ServerTotal> serverTotals(const QList<Order>& orders);
// The chip row shows with more than one named server, or while a filter is set.
bool chipRowShown(const QList<ServerTotal>& totals, const std::optional<QString>& filter);
QList<Order> listedOrders(const QList<Order>& orders, const std::optional<QString>& filter);
// What a tap on a chip sets the filter to ("Everyone" is none).
std::optional<QString> filterAfterTap(const std::optional<QString>& filter, const std::optional<QString>& chip);
// "1 order", "3 orders".
QString orderCount(int n);

struct StatusUi {
  Argb colour;
  QString label;
};
// None for "received" and "delivered", which show no chip.
std::optional<StatusUi> statusUi(const QString& status);
// The grey line under a history row's type label.
QString historyDetail(const Order& order);

// The key under which orders a table paid together are gathered; empty when the order is not gathered.
QString paidKey(const Order& order);
// The orders in their order, those paid together gathered into one entry where the first of them stood.
QList<QList<Order>> paidTogether(const QList<Order>& orders);
// The same over the orders' paid keys: the places of the orders of each entry.
QList<QList<qsizetype>> paidTogetherAt(const QList<QString>& keys);
// "Table 4 · paid together · Card · 12:40".
QString paidTogetherTitle(const QList<Order>& group);

// --- the screen's orders -----------------------------------------------------------------------------------------

bool isActive(const QString& status);
// This till's orders waiting for the hub or the cloud, then the feed's; in the "all" view those of today's trading
// day, newest first, otherwise the active ones with lines, oldest first (no creation time last). A local order whose
// id or client order id the feed already holds is the feed's, so it is not shown (and made) twice.
QList<Order> chooseOrders(const QList<Order>& pending, const QList<Order>& feed, const QString& view,
                          const QDateTime& now, int startHour);

// --- the strip, the displays dialog and the dot -----------------------------------------------------------------

struct Strip {
  bool shown = false;
  bool red = false;
  QString text;
  bool operator==(const Strip&) const = default;
};
Strip workingStrip(int queued, int aside, bool attached);
// "just now", "5m ago", "1h 1m ago".
QString ago(const QDateTime& then, const QDateTime& now);
QString displaysTitle(bool hosting, int screens);

struct Dot {
  bool blue = false;
  bool flashing = false;
  QString label;
  QString tooltip;
  bool operator==(const Dot&) const = default;
};
Dot connectionDot(bool hosting, bool linked, bool masterNamed, int screens);

// Narrow below 520 logical pixels.
inline constexpr int kNarrowBelow = 520;
inline bool narrow(double width) { return width < kNarrowBelow; }

}  // namespace tavrin::orders
