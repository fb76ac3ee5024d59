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
  storedText_.push_back(id.toStdString());
  if (storedText_.size() > std::size_t(kStoredLimit)) storedText_.pop_front();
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
    // The same list as the newest of `order_`, kept as the file's text so that a ticket converts one identifier.
    Json list = Json::array();
    list.get_ref<Json::array_t&>().reserve(storedText_.size());
    for (const std::string& id : storedText_) list.push_back(id);
    prefs_.setJson(kKey, std::move(list));
    // The preferences' writer takes it; a kitchen ticket's own mark was on disk before its first byte went out.
    if (prefs_.failing()) throw std::runtime_error("the preferences file could not be written");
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
