#pragma once
// The shop hub as the menu edits of the till reach it: the hub this till runs, or this device's link to the hub.
// The hub subsystem fills it in; without it, edits go to the device API.

#include "core/domain/json.h"

#include <QString>

namespace tavrin {

class MenuHubRoute {
 public:
  virtual ~MenuHubRoute() = default;
  // Asks the hub that this till runs to switch an item off (or back on) for sale; true when the hub recorded it.
  // False when this device runs no hub, or the hub did not change the item.
  virtual bool markOnHub(const QString& itemId, bool off) = 0;
  // Sends a message over this device's connected link to the hub; false when there is no connected link.
  virtual bool sendOnLink(const Json& message) = 0;
};

}  // namespace tavrin
