/*
 * Holds the menu and the sold-out ids in memory, loaded from the store at construction, and builds
 * the messages that carry them. Changes come through take and mark, which write to the store first
 * and report whether anything changed. Station lookups go through an index built from the menu at
 * the first question and dropped when a new menu is taken.
 */
#include "lan/lan_menu.h"

#include "core/platform/clock.h"
#include "lan/lan_store.h"
#include "lan/lan_wire.h"

namespace tavrin::lan {

using jr::ss;

LanMenu::LanMenu(LanStore& store, const Clock& clock) : store_(store), clock_(clock) {
  if (auto stored = store_.readMenu()) {
    menuVersion_ = stored->version;
    imageVersion_ = stored->images;
    menu_ = std::move(stored->menu);
  }
  for (const QString& id : store_.disabledItems()) disabledIds_.push_back(id);
}

Json LanMenu::disabledMessage() const {
  Json ids = Json::array();
  for (const QString& id : disabledIds_) ids.push_back(ss(id));
  Json m = Json::object();
  m["type"] = "disabledItems";
  m["ids"] = std::move(ids);
  return m;
}

Json LanMenu::asMessage() const {
  Json ids = Json::array();
  for (const QString& id : disabledIds_) ids.push_back(ss(id));
  Json m = Json::object();
  m["type"] = "menu";
  m["menuVersion"] = ss(menuVersion_);
  m["imageVersion"] = ss(imageVersion_);
  m["menu"] = menu_ ? *menu_ : Json::object();
  m["disabledItems"] = std::move(ids);
  m["at"] = ss(isoLocal(clock_.now()));
  return m;
}

bool LanMenu::mark(const QString& id, bool off) {
  if (id.isEmpty()) return false;
  // Nothing to do when the list already agrees: marking a listed id off, or putting back one that
  // is not listed, writes nothing and returns false.
  if (off == disabledIds_.contains(id)) return false;
  store_.setDisabled(id, off);
  if (off)
    disabledIds_.push_back(id);
  else
    disabledIds_.removeAll(id);
  return true;
}

bool LanMenu::take(const Json& message) {
  const QString version = jr::textOr(message, {"menuVersion"});
  // Only a version that is not empty can show that the menu is already held; a message without one
  // is stored every time.
  if (!version.isEmpty() && version == menuVersion_ && menu_) return false;
  const QString images = jr::textOr(message, {"imageVersion"});
  const Json* given = jr::field(message, "menu");
  // A message without a menu replaces the held one with an empty object.
  Json menu = given ? *given : Json::object();
  store_.writeMenu(version, images, menu);
  menuVersion_ = version;
  imageVersion_ = images;
  menu_ = std::move(menu);
  // The index was drawn from the menu just replaced; the next stationOf builds it again.
  stationIndex_.reset();
  return true;
}

QString LanMenu::stationOf(const QString& itemId) {
  if (itemId.isEmpty()) return {};
  if (!stationIndex_) indexStations();
  return stationIndex_->value(itemId);
}

void LanMenu::indexStations() {
  // Set even when there is no menu, so that an empty index counts as built and later lookups do
  // not come back here.
  stationIndex_.emplace();
  if (!menu_ || !menu_->is_object()) return;
  auto& index = *stationIndex_;
  QHash<QString, QString> byCategory;
  const Json& menu = *menu_;
  if (const Json* cats = jr::field(menu, "categories"); cats && cats->is_array()) {
    for (const Json& c : *cats) {
      if (!c.is_object()) continue;
      const QString id = jr::textOr(c, {"_id", "id"});
      const QString station = trimmedText(c, {"station"});
      if (!id.isEmpty() && !station.isEmpty()) byCategory.insert(id, station);
    }
  }
  if (const Json* items = jr::field(menu, "items"); items && items->is_array()) {
    for (const Json& it : *items) {
      if (!it.is_object()) continue;
      const QString id = jr::textOr(it, {"_id", "id"});
      if (id.isEmpty()) continue;
      QString station = trimmedText(it, {"station"});
      // The item's own station wins. With category "c1" at "grill", an item of "c1" without a
      // station gets "grill", and one that names "bar" keeps "bar".
      if (station.isEmpty()) station = byCategory.value(jr::textOr(it, {"categoryId", "category"}));
      if (!station.isEmpty()) index.insert(id, station);
    }
  }
}

}  // namespace tavrin::lan
