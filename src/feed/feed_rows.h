#pragma once
// The live order feed's rules that need no state: reading the order board the cloud sends (on a worker thread),
// which LAN rows stay on the board, the log sentence about the board's size, the status ranks that decide which of
// two copies of an order is newer, the plain words for a status, a status change applied to a hub row, what the
// status queue does with each answer of the cloud, and the small tests that decide what an order announces.
//
// Qt Core, nlohmann and the domain records only, so every rule is tested on its own.

#include "core/domain/json.h"
#include "core/domain/order.h"
#include "net/http_client.h"

#include <QByteArray>
#include <QDateTime>
#include <QSet>
#include <QString>
#include <QUrl>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

namespace tavrin {

// One row of the board: its parsed order (none when the row could not be read as an order) and its whole document.
// The document is kept for the hub this till runs, which is shared it and writes the statuses it accepts into it,
// and for the rows the order does not stand for (none for the others: a busy day's documents hold many times the
// memory of its orders).
struct BoardRow {
  std::shared_ptr<Json> row;
  std::optional<Order> order;
};

// What a worker makes of the cloud's answer: plain values, safe to hand to the UI thread.
struct BoardRead {
  std::vector<BoardRow> rows;  // the JSON objects of the list, in order
  QStringList printedIds;      // the identifiers of rows that arrive marked as printed
  int unreadable = 0;          // rows that are objects but not readable orders
  QString firstProblem;        // why the first of those failed
  // A read that asked with a cursor: the next read's cursor, and whether `rows` are only the orders written since
  // the cursor (`ids` then names every order on the board, in the board's order).
  std::optional<qint64> version;
  bool partial = false;
  QStringList ids;
  // `ids` named the held board's orders in its order (a read that changed nothing, or only some orders' contents):
  // `ids` is then left empty, not made.
  bool idsAsHeld = false;
};

namespace feed {

// Decodes a board body one row at a time and reads every object in it. With `keepRows` each row keeps its whole
// document; otherwise only a row whose order does not stand for it (unreadable, or read under another id) keeps
// it. Runs on a worker: touches no object of the UI thread. Throws JsonError when the body is not a JSON list.
// `held`: the board the changes of a read with a cursor are merged into; each of the read's ids that stands where
// `held` has that order is the held order's own text, so a read that changes nothing makes no text of its ids, and
// ids that name every held order in its order make no list (`idsAsHeld`).
BoardRead readBoard(const QByteArray& body, bool keepRows = true, const QList<Order>& held = {});
// The board after a read of what changed: every order `ids` names, in that order, as `changed` has it, else as
// `held` has it (an id neither holds is left out: it was unreadable, or is not this device's). When nothing changed
// (no order came and `ids` names the held orders in their order) it is `held` itself, shared: no list is made.
QList<Order> mergedBoard(const QList<Order>& held, const QStringList& ids, const QList<Order>& changed);
// The board after a read of what changed whose ids are the held board's (`idsAsHeld`): every held order, in its
// place, as `changed` has it when it came; `held` itself, shared, when none came.
QList<Order> mergedBoard(const QList<Order>& held, const QList<Order>& changed);
// The board after `read`, a read of what changed, into `held`.
QList<Order> mergedBoard(const QList<Order>& held, const BoardRead& read, const QList<Order>& changed);
// A row's "_id" and "clientOrderId" ("" when absent), from its document or, without one, its order.
QString rowId(const BoardRow& row);
QString rowClientOrderId(const BoardRow& row);
// The documents of the rows that keep one, in order.
std::vector<std::shared_ptr<Json>> rowDocuments(const std::vector<BoardRow>& rows);
// Reads rows that are already decoded (the hub's lists).
BoardRead readRows(const std::vector<std::shared_ptr<Json>>& rows);

// The LAN rows of `old` that stay on the board: "_id" starts with "lan-", their "clientOrderId" is not among the
// non-empty client order ids of `fresh`, and the LAN queue still holds their client order id.
std::vector<BoardRow> keptLanRows(const std::vector<BoardRow>& old, const std::vector<BoardRow>& fresh,
                                  const QSet<QString>& lanQueueCids);

// The log sentence for a board of `n` rows after one of `before` rows (-1: none before); none when unchanged.
std::optional<QString> boardCountMessage(int before, int n);

// The rank of a status when two copies of an order meet: received 1 … delivered, cancelled, refunded 6, other 0.
int statusRank(const QString& status);
// The words for a status in log lines ("being cooked").
QString plainStatus(const QString& status);

// A board row with one status change applied, as the hub till shows it to the screens before the cloud has it.
// `station` empty: the whole order.
Json withStatus(const Json& row, const QString& status, const QString& station);

// What the status queue does with the cloud's answer to its first entry.
enum class QueueVerdict {
  taken,      // removed; the drain goes on
  wait,       // stays, tries unchanged; the drain stops
  refused,    // removed and set aside; the drain goes on
  retry       // one more try counted: stays below the limit (the drain stops), else set aside (the drain goes on)
};
// Every success (200 to 299) is taken, as are 404 and 409.
QueueVerdict queueVerdict(int httpStatus);

// The address of a device request about one order: `base` + "/api/device/orders/" + the id as one path segment +
// "/" + `what`.
QUrl orderUrl(const QString& base, const QString& orderId, const QString& what);

// The text to show for a refused request: the body's "message" when it is a JSON object with a text there,
// otherwise `fallback`.
QString messageOf(const HttpResponse& response, const QString& fallback);

// An order number is a key only when it contains "-" (a short callout is not unique).
inline bool uniqueNumber(const QString& number) { return number.contains(QLatin1Char('-')); }
// The keys an order is known by: its id, its dashed order number, its client order id (empty ones left out).
QStringList keysOf(const Order& order);
// The key under which two copies of an order meet: the client order id, else the id, else the order number.
QString copyKeyOf(const Order& order);

// The order's status says the kitchen should make it. `kitchenDevice`: the device's role is "kitchen";
// `unpaidToKitchen`: the shop sends unpaid orders to the kitchen.
bool isKitchens(const Order& order, bool kitchenDevice, bool unpaidToKitchen);
// Cancelled, or refunded before it was delivered.
bool stoppable(const Order& order);
// The latest cancelled or refunded step of its history, if any.
std::optional<QDateTime> killedAt(const Order& order);
// No cancelled or refunded step, or the latest one is later than `floor`.
bool killedSince(const Order& order, const QDateTime& floor);
// The order arrives marked as printed somewhere.
inline bool markedPrinted(const Order& order) { return order.printed; }
// An online order for the new-order banner.
bool fromTheWeb(const Order& order);

// The ticket kind of a device: `prints` the session's "app.prints" (empty: not set).
QString ticketKindOf(const QString& prints, bool kitchenDevice, bool printerEnabled);

// The ruler's segment line for a roll `dots` wide: "|", the digit, six blanks, for every 48 dots.
QString rulerSegments(int dots);

}  // namespace feed
}  // namespace tavrin
