#pragma once
// The order-status board's rules as plain functions: the status ranks, the one table of orders keyed by call
// number that the device API's list and the hub's broadcasts merge into, what drops out of it (absent, finished,
// too old), the two lists the board shows, the numbers that have just become ready, the text that says whether
// anything on screen changed, and the readers of the list answer and the hub's "orders" frame.

#include "core/domain/board_order.h"
#include "core/domain/json.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace tavrin::board {

// A status's rank: received 1, accepted 2, preparing 3, ready 4, delivered, cancelled and refunded 5; any other 0.
int rankOf(const QString& status);
inline constexpr int kReadyRank = 4;

// An order missing from the newest list goes once it is this old (or has no creation time).
inline constexpr qint64 kAbsentMs = 45'000;
// An order older than this is never shown.
inline constexpr qint64 kMaxAgeMs = 14'400'000;

// The merged orders, keyed by call number, in the order the keys first came.
class OrderTable {
 public:
  const BoardOrder* find(const QString& key) const;
  // Replaces the order under `key` in its place, or adds it at the end.
  void put(const QString& key, BoardOrder order);
  void remove(const QString& key);
  // Removes every order `drop` answers true for.
  template <typename Drop>
  void removeIf(Drop drop);
  int size() const { return int(keys_.size()); }
  bool empty() const { return keys_.empty(); }
  const std::vector<QString>& keys() const { return keys_; }
  const BoardOrder& at(const QString& key) const { return orders_.find(key).value(); }

 private:
  std::vector<QString> keys_;
  QHash<QString, BoardOrder> orders_;
};

template <typename Drop>
void OrderTable::removeIf(Drop drop) {
  std::vector<QString> kept;
  kept.reserve(keys_.size());
  for (const QString& k : keys_) {
    if (drop(orders_.find(k).value()))
      orders_.remove(k);
    else
      kept.push_back(k);
  }
  keys_ = std::move(kept);
}

// Merges a list into the table, element by element: a ready number never goes back (an incoming rank below 4 is
// skipped), "delivered", "cancelled" and "refunded" remove it, anything else replaces what is there. Every call
// number of the list goes into `seen`, skipped or not. Orders without a call number are passed over.
void merge(OrderTable& table, const std::vector<BoardOrder>& list, QSet<QString>& seen);
// Removes the orders the list lacked that were created `kAbsentMs` or more before `now`, or have no creation time.
void dropAbsent(OrderTable& table, const QSet<QString>& seen, const QDateTime& now);
// Removes the orders created more than `kMaxAgeMs` before `now` (not those without a creation time).
void pruneOld(OrderTable& table, const QDateTime& now);

struct Groups {
  std::vector<BoardOrder> preparing;  // oldest first; a missing creation time first
  std::vector<BoardOrder> ready;      // most recently ready first
};
Groups group(const OrderTable& table);

// The call numbers of `ready` not in `knownReady`; none before the first regroup (`primed` false).
QStringList freshlyReady(const std::vector<BoardOrder>& ready, const QSet<QString>& knownReady, bool primed);
QSet<QString> callNumbers(const std::vector<BoardOrder>& orders);

// What the board shows, as one text: the numbers in progress, the ready ones, the fresh ones sorted, each part
// joined by "," and the parts by "|".
QString onScreen(const std::vector<BoardOrder>& preparing, const std::vector<BoardOrder>& ready,
                 const QSet<QString>& fresh);

// A failed answer's text: the "message" text of a JSON object body, else `fallback`.
QString messageOf(const QByteArray& body, const QString& fallback);

// The largest list answer the board reads; a longer one is refused unread.
inline constexpr std::size_t kMaxListBytes = 32u * 1024 * 1024;
// Reads the device API's live list: a JSON list of order objects. Throws JsonError with the text to show for a
// body that is too large, not JSON, not a list, or holds an element that is not an object. Orders without a call
// number are dropped.
std::vector<BoardOrder> readList(const QByteArray& body);
// The orders of a hub frame {"type": "orders", "orders": [...]}; none for another frame, an "orders" value that is
// not a list, or a list with an element that is not an object. Orders without a call number are dropped.
std::optional<std::vector<BoardOrder>> readHubOrders(const Json& message);

}  // namespace tavrin::board
