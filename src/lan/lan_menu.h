#pragma once
// The menu the hub hands to the screens and the shop's list of sold-out items, both kept in the hub's store so that
// they survive a restart. The store is always written before the held values change: a failed write leaves both
// as they were.

#include "core/domain/json.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

namespace tavrin {

class Clock;

namespace lan {

class LanStore;

class LanMenu {
 public:
  LanMenu(LanStore& store, const Clock& clock);

  const QString& menuVersion() const { return menuVersion_; }
  const QString& imageVersion() const { return imageVersion_; }
  bool hasMenu() const { return menu_.has_value(); }
  const std::optional<Json>& menu() const { return menu_; }

  // The sold-out ids in the order they were marked.
  QStringList disabled() const { return disabledIds_; }
  int soldOutCount() const { return static_cast<int>(disabledIds_.size()); }
  // {"type": "disabledItems", "ids": [...]}
  Json disabledMessage() const;
  // {"type": "menu", "menuVersion", "imageVersion", "menu", "disabledItems", "at"}
  Json asMessage() const;

  // Takes an item off (`off`) or puts it back; whether the list changed. Throws what the store throws, and then
  // nothing has changed.
  bool mark(const QString& id, bool off);
  // Takes a menu message {"menuVersion", "imageVersion", "menu", ...}; whether the held menu changed.
  bool take(const Json& message);

  // The kitchen station of a menu item by its id, from the item or its category; empty when unknown.
  QString stationOf(const QString& itemId);

 private:
  void indexStations();

  LanStore& store_;
  const Clock& clock_;
  QString menuVersion_;
  QString imageVersion_;
  std::optional<Json> menu_;
  QStringList disabledIds_;
  std::optional<QHash<QString, QString>> stationIndex_;
};

}  // namespace lan
}  // namespace tavrin
