#include "core/storage/printed_registry.h"

#include "core/platform/dev_log.h"
#include "core/platform/preferences.h"

#include <exception>
#include <stdexcept>

namespace tavrin {

PrintedRegistry::PrintedRegistry(Preferences& prefs, DevLog& log) : prefs_(prefs), log_(log) {}

void PrintedRegistry::insert(const QString& id) {
  if (id.isEmpty() || ids_.contains(id)) return;
  ids_.insert(id);
  order_.push_back(id);
  storedCurrent_ = false;
  while (order_.size() > std::size_t(kMemoryLimit)) {
    ids_.remove(order_.front());
    order_.pop_front();
  }
}

void PrintedRegistry::load() {
  if (loaded_) return;
  loaded_ = true;
  try {
    const QStringList stored = prefs_.getStringList(kKey).value_or(QStringList{});
    for (const QString& id : stored) insert(id);
  } catch (const std::exception& e) {
    log_.add(QStringLiteral("print"), QStringLiteral("Printed orders could not be read"), QString::fromUtf8(e.what()),
             LogLevel::warn);
  }
  // Identifiers that came from the store are already stored.
  storedCurrent_ = true;
}

void PrintedRegistry::store() {
  try {
    const std::size_t limit = kStoredLimit;
    const std::size_t from = order_.size() > limit ? order_.size() - limit : 0;
    QStringList list;
    list.reserve(static_cast<qsizetype>(order_.size() - from));
    for (std::size_t i = from; i < order_.size(); ++i) list.push_back(order_[i]);
    prefs_.setStringList(kKey, list);
    // On disk at once: a ticket printed just before a power cut must not print again after it.
    if (!prefs_.flush()) throw std::runtime_error("the preferences file could not be written");
    storedCurrent_ = true;
  } catch (const std::exception& e) {
    log_.add(QStringLiteral("print"), QStringLiteral("Printed orders could not be stored"), QString::fromUtf8(e.what()),
             LogLevel::warn);
  }
}

void PrintedRegistry::add(const QString& id) { addAll(QStringList{id}); }

void PrintedRegistry::addAll(const QStringList& ids) {
  // The stored list goes in first, so the new identifiers are the newest and survive the cut to the limit.
  load();
  for (const QString& id : ids) insert(id);
  if (!storedCurrent_) store();
}

bool PrintedRegistry::contains(const std::optional<QString>& id) {
  if (!id || id->isEmpty()) return false;
  load();
  return ids_.contains(*id);
}

}  // namespace tavrin
