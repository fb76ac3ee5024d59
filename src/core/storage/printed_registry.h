#pragma once
// The identifiers of orders whose kitchen ticket has already been printed, kept across restarts, so that an order
// that arrives again (from the cloud poll, the hub or after a restart) is printed once.
//
// The identifiers are opaque texts chosen by the callers: an order's id, its order number, its client order id, or
// "cancel:" and the order's id for a cancellation ticket. The set in memory keeps the newest 5,000 (a few busy
// days, so that a till running for weeks does not grow without end); the preferences store keeps the newest 500.

#include <QSet>
#include <QString>
#include <QStringList>

#include <deque>
#include <optional>
#include <string>

namespace tavrin {

class DevLog;
class Preferences;

class PrintedRegistry {
 public:
  static constexpr const char* kKey = "app.printedRegistry";
  static constexpr int kStoredLimit = 500;
  static constexpr int kMemoryLimit = 5000;

  PrintedRegistry(Preferences& prefs, DevLog& log);

  // Remembers an identifier and stores the list (the preferences' writer puts it on disk); an empty identifier is
  // ignored. The stored list is always read before the first write, so a write never drops identifiers stored by
  // an earlier run, and the stored list keeps the newest identifiers, this one included. A failed write is logged
  // and tried again with the next identifier; the set in memory still has the identifier.
  void add(const QString& id);
  // Remembers a batch with one write (the identifiers that a list of orders from the server marks printed).
  void addAll(const QStringList& ids);
  // Whether the identifier is known; false for none or an empty text.
  bool contains(const std::optional<QString>& id);

 private:
  void load();
  void insert(const QString& id);
  void store();

  Preferences& prefs_;
  DevLog& log_;
  bool loaded_ = false;
  bool storedCurrent_ = true;  // whether the stored list already holds the newest identifiers of the set
  std::deque<QString> order_;
  std::deque<std::string> storedText_;  // the newest `kStoredLimit` of `order_` as the file holds them
  QSet<QString> ids_;
};

}  // namespace tavrin
