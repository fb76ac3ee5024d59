#pragma once
// The waiter handset's rules as plain functions, without a screen or a network: the ready banner's words, the text
// factor by the handset's shortest side, how much of the header fits a width, whose an order is, the orders
// screen's sort, ages and their colours, card titles and summaries, and the label of a collected order.

#include "core/domain/order.h"

#include <QDateTime>
#include <QList>
#include <QString>

namespace tavrin::waiter {

// The banner's line for one ready order: "READY — Table 12 is up", or the stations that are ready
// ("READY — #0042 · drinks & food up": "bar" reads "drinks", "kitchen" reads "food").
QString readyLine(const Order& order);
// The banner's text for the ready alerts: the one order's line, else "<n> of your orders are ready"; empty when
// there are none.
QString readyBanner(const QList<Order>& alerts);

// The factor every text of the handset is scaled by, from the shortest side of the screen in logical pixels: 1
// (unchanged) below 600, 1.15 below 834, 1.2 from 834.
double textFactor(double shortestSide);
// The type scale: a font size of `size` points drawn with `factor`.
double scaledSize(double size, double factor);

// The header's own keys shown at width `w` out of `given`: four from 560 px, two below.
int headerKeysShown(double w, int given);
// The hub badge in the header carries its text label from 480 px.
bool headerBadgeLabel(double w);

// The order is the current staff member's: `me` (trimmed) is not empty and equals the order's taken-by, trimmed,
// letter case counting.
bool isMine(const Order& order, const QString& me);

// The orders screen's rank of a status: "ready" 0, "preparing" 1, "accepted" and "received" 2, others 3.
int statusRank(const QString& status);
// The active orders in the screen's order: by rank, then newest first (no creation time counts as 1970).
QList<Order> sortActive(QList<Order> orders);

// Whole minutes since the order was created; 0 without a creation time, never below 0.
int ageMinutes(const Order& order, const QDateTime& now);
enum class AgeTone { grey, amber, red };
// Grey below 10 minutes, amber from 10, red from 18.
AgeTone ageTone(int minutes);

// The first character upper-cased, the rest unchanged; "" stays "".
QString titleCase(const QString& text);
// A card's title: "Table <n>" when the table number is not empty, else the order type title-cased.
QString cardTitle(const Order& order);
// A card's second line: each line as "<qty>× <name>", with " (<priced labels>)" when it has options, joined by
// "  ·  ".
QString summary(const QList<OrderItem>& lines);

// What a collected order is called in its confirmation: each active order with that identifier as "Table <n>", else
// its short reference, joined with no separator.
QString collectLabel(const QList<Order>& active, const QString& orderId);
// The confirmation: "Collected · <label>", or "Collected" alone.
QString collectedText(const QString& label);

}  // namespace tavrin::waiter
