#include "core/printed_registry.h"

#include "core/dev_log.h"
#include "core/preferences.h"

#include <QPointer>
#include <QSet>
#include <QStringList>

#include <exception>
#include <vector>

namespace tavrin {

namespace {

struct _Registry {
  // The store the set was loaded from. The process keeps one store for its whole life; when a test drops it, the
  // set starts over with the next one.
  QPointer<Preferences> store;
  bool loaded = false;
  // Whether the stored list already holds the newest identifiers of the set.
  bool storedCurrent = true;
  std::vector<QString> order;
  QSet<QString> ids;

  void insert(const QString& id) {
    if (ids.contains(id)) return;
    ids.insert(id);
    order.push_back(id);
    storedCurrent = false;
  }
};

_Registry& _registry() {
  static _Registry r;
  Preferences* current = &Preferences::instance();
  if (r.store != current) {
    r = _Registry{};
    r.store = current;
  }
  return r;
}

void _load(_Registry& r) {
  if (r.loaded) return;
  r.loaded = true;
  const bool wasCurrent = r.storedCurrent;
  try {
    const QStringList stored = r.store->getStringList(PrintedRegistry::kKey).value_or(QStringList{});
    for (const QString& id : stored)
      if (!id.isEmpty()) r.insert(id);
  } catch (const std::exception& e) {
    DevLog::add(QStringLiteral("print"), QStringLiteral("Printed orders could not be read"),
                QString::fromUtf8(e.what()), LogLevel::warn);
  }
  // Identifiers that came from the store are already stored.
  r.storedCurrent = wasCurrent;
}

void _store(_Registry& r) {
  try {
    const std::size_t limit = PrintedRegistry::kStoredLimit;
    const std::size_t from = r.order.size() > limit ? r.order.size() - limit : 0;
    QStringList list;
    list.reserve(static_cast<qsizetype>(r.order.size() - from));
    for (std::size_t i = from; i < r.order.size(); ++i) list.push_back(r.order[i]);
    r.store->setStringList(PrintedRegistry::kKey, list);
    // On disk at once: a ticket printed just before a power cut must not print again after it.
    if (!r.store->flush()) throw std::runtime_error("the preferences file could not be written");
    r.storedCurrent = true;
  } catch (const std::exception& e) {
    DevLog::add(QStringLiteral("print"), QStringLiteral("Printed orders could not be stored"),
                QString::fromUtf8(e.what()), LogLevel::warn);
  }
}

}  // namespace

void PrintedRegistry::add(const QString& id) {
  if (id.isEmpty()) return;
  _Registry& r = _registry();
  r.insert(id);
  _load(r);
  if (!r.storedCurrent) _store(r);
}

bool PrintedRegistry::contains(const std::optional<QString>& id) {
  if (!id || id->isEmpty()) return false;
  _Registry& r = _registry();
  _load(r);
  return r.ids.contains(*id);
}

QCoro::Task<> PrintedRegistry::ensureLoaded() {
  _load(_registry());
  co_return;
}

}  // namespace tavrin
