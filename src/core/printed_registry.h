#pragma once
// The identifiers of orders whose kitchen ticket has already been printed, kept across restarts, so that an order
// that arrives again (from the cloud poll, the hub or after a restart) is printed once.
//
// The identifiers are opaque texts chosen by the callers: an order's id, its order number, its client order id, or
// "cancel:" and the order's id for a cancellation ticket. The set in memory lives for the whole process; the
// preferences store keeps the newest 500.

#include <QString>
#include <qcoro/qcorotask.h>

#include <optional>

namespace tavrin {

class PrintedRegistry {
 public:
  static constexpr const char* kKey = "app.printedRegistry";
  static constexpr int kStoredLimit = 500;

  // Remembers an identifier and writes the list to disk at once; an empty identifier is ignored. The stored list
  // is always read before the first write, so a write never drops identifiers stored by an earlier run. A failed
  // write is logged and tried again with the next identifier; the set in memory still has the identifier.
  static void add(const QString& id);
  // Whether the identifier is known; false for none or an empty text.
  static bool contains(const std::optional<QString>& id);
  // Merges the stored list into the set, once per process. The live order feed awaits it before it works through a
  // batch of orders.
  static QCoro::Task<> ensureLoaded();

  PrintedRegistry() = delete;
};

}  // namespace tavrin
