#pragma once
// The kiosk's reading of the device bootstrap: the shop's details a slip and the screens show, the branch key
// (handed to the session, never kept with the menu), the menu offered on the kiosk's channel in its order, and the
// text the kiosk keeps as its menu cache, which holds neither the staff list nor the branch key. Also the hub's two
// menu messages: a menu handed over in place of the cached one, and the ids that have run out. Plain values, so a
// large bootstrap is read on a worker.

#include "core/domain/json.h"
#include "core/domain/menu.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace tavrin::kiosk {

// The preferences the menu keeps.
inline constexpr const char* kBootstrapKey = "kiosk.bootstrap.v2";
inline constexpr const char* kOldBootstrapKey = "kiosk.bootstrap";
inline constexpr const char* kPrecachedVersionKey = "kiosk.menuPrecachedVersion";

// What the bootstrap says of the device and its shop. Texts are empty when absent.
struct KioskShop {
  QString deviceName;     // "device" → "name"
  bool hasScanner = false;  // "device" → "scanner" is true
  QString branchName;     // "branch" → "name"
  QString subdomain;      // "branch" → "subdomain"
  QString addressLine;
  QString postcode;
  QString phone;
  bool vatRegistered = false;  // "branch" → "vat" → "registered" is true
  QString vatNumber;
  QString currency = QStringLiteral("GBP");
  bool operator==(const KioskShop&) const = default;
};

// The menu as the kiosk offers it.
struct KioskMenu {
  QString menuVersion;
  QString imageVersion;
  QList<Category> categories;  // not hidden on the kiosk, in the kiosk's order
  QList<MenuItem> allItems;    // active, not switched off at the branch, not hidden on the kiosk, in its order
};

struct KioskBootstrap {
  KioskShop shop;
  QString branchKey;
  KioskMenu menu;
  // The menu cache's text: the bootstrap as it came, without "staff" and "branchKey".
  QByteArray stored;
  // The text read held either of them (a cache kept before they were left out).
  bool heldSecrets = false;
};

// Reads a bootstrap (or the cache's text). Throws JsonError when it is not a JSON object or a value the menu needs
// has the wrong kind; "device", "branch" and "vat" of another kind than an object count as empty.
KioskBootstrap readKioskBootstrap(const QByteArray& body);

// The items on offer: `allItems` without the sold-out ids, in the same order.
QList<MenuItem> offeredItems(const QList<MenuItem>& allItems, const QSet<QString>& soldOut);
// The pictures to fetch ahead: each category's, then each offered item's, without empty ones and repeats.
QStringList pictureAddresses(const QList<Category>& categories, const QList<MenuItem>& items);

// The sold-out ids of a hub "disabledItems" message: its "disabledItems", else its "ids", as texts (numbers
// written as digits; entries of other kinds left out); none when neither is a list.
std::optional<QSet<QString>> soldOutIdsOf(const Json& message);
// Whether a hub "menu" message can be taken: its "menu" is an object and its versions, when present, are texts.
bool hubMenuReadable(const Json& message);
// The cache's text with the hub's "menuVersion", "imageVersion" and "menu" in place of its own (an empty or
// unreadable cache counts as an empty object). The message must be readable.
QByteArray withHubMenu(const QByteArray& cached, const Json& message);

}  // namespace tavrin::kiosk
