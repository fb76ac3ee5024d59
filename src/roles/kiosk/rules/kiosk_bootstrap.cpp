/*
 * Turns a bootstrap body into the shop's details, the menu on offer and the text to cache, and
 * merges a hub's menu into that cached text. The body is gone through twice: decoded here for the
 * shop and the cache, and handed whole to the shared menu reader. Shop fields that are absent or
 * of the wrong kind become empty values instead of errors. Both ways of producing cache text take
 * out the staff list and branch key just before writing.
 */
#include "roles/kiosk/rules/kiosk_bootstrap.h"

#include "services/menu_reading.h"

namespace tavrin::kiosk {
namespace {

const Json& objectIn(const Json& obj, const char* key) {
  // Static because a reference is returned: a local object would be gone by the time the caller
  // read it. The other result points into `obj`, which must outlive its use.
  static const Json empty = Json::object();
  const Json* v = jr::field(obj, key);
  return v && v->is_object() ? *v : empty;
}

QString textIn(const Json& obj, const char* key) {
  const Json* v = jr::field(obj, key);
  return v && !v->is_object() && !v->is_array() ? jr::textOf(*v) : QString();
}

bool trueIn(const Json& obj, const char* key) {
  const Json* v = jr::field(obj, key);
  // Only a JSON true counts; the text "true" or the number 1 gives false.
  return v && v->is_boolean() && v->get<bool>();
}

}  // namespace

KioskBootstrap readKioskBootstrap(const QByteArray& body) {
  Json boot = decodeBody(body);
  if (!boot.is_object()) throw JsonError("the bootstrap is not an object");
  KioskBootstrap out;
  // These three may point into `boot`, so every read through them has to come before `boot` is
  // moved away at the end.
  const Json& device = objectIn(boot, "device");
  const Json& branch = objectIn(boot, "branch");
  const Json& vat = objectIn(branch, "vat");
  out.shop.deviceName = textIn(device, "name");
  out.shop.hasScanner = trueIn(device, "scanner");
  out.shop.branchName = textIn(branch, "name");
  out.shop.subdomain = textIn(branch, "subdomain");
  out.shop.addressLine = textIn(branch, "addressLine");
  out.shop.postcode = textIn(branch, "postcode");
  out.shop.phone = textIn(branch, "phone");
  out.shop.vatRegistered = trueIn(vat, "registered");
  out.shop.vatNumber = textIn(vat, "number");
  // `textIn` gives an empty text for an absent field, which would overwrite the GBP default; hence
  // the check first.
  if (jr::field(branch, "currency")) out.shop.currency = textIn(branch, "currency");

  // Reads `body` and not `boot`, so the branch key is found whatever is erased from `boot`.
  const BootstrapMenu read = readBootstrap(body, menuChannelFor(QStringLiteral("kiosk")), false);
  out.branchKey = read.branchKey;
  out.menu.menuVersion = read.menuVersion;
  out.menu.imageVersion = read.imageVersion;
  out.menu.categories = read.menu.categories;
  out.menu.allItems.reserve(read.menu.items.size());
  for (const MenuItem& item : read.menu.items)
    if (!read.menu.offSale.contains(item.id)) out.menu.allItems.append(item);

  // Must be noted before the two erasures, after which it would be false for any input.
  out.heldSecrets = boot.contains("staff") || boot.contains("branchKey");
  boot.erase("staff");
  boot.erase("branchKey");
  out.stored = QByteArray::fromStdString(boot.dump());
  dropLater(std::move(boot));
  return out;
}

QList<MenuItem> offeredItems(const QList<MenuItem>& allItems, const QSet<QString>& soldOut) {
  // Returning the list itself shares its data under Qt's implicit sharing, so nothing is copied
  // item by item.
  if (soldOut.isEmpty()) return allItems;
  QList<MenuItem> out;
  out.reserve(allItems.size());
  for (const MenuItem& item : allItems)
    if (!soldOut.contains(item.id)) out.append(item);
  return out;
}

QStringList pictureAddresses(const QList<Category>& categories, const QList<MenuItem>& items) {
  QStringList out;
  QSet<QString> seen;
  auto add = [&](const std::optional<QString>& image) {
    // `seen` answers for repeats while `out` keeps the order. A category with picture a and items
    // with a and b give a, b.
    if (!image || image->isEmpty() || seen.contains(*image)) return;
    seen.insert(*image);
    out.append(*image);
  };
  for (const Category& c : categories) add(c.image);
  for (const MenuItem& i : items) add(i.image);
  return out;
}

std::optional<QSet<QString>> soldOutIdsOf(const Json& message) {
  const Json* ids = jr::field(message, "disabledItems");
  // The fallback also applies when "disabledItems" is there but is not a list. An empty list is a
  // real answer, nothing sold out, and differs from nullopt.
  if (!ids || !ids->is_array()) ids = jr::field(message, "ids");
  if (!ids || !ids->is_array()) return std::nullopt;
  QSet<QString> out;
  for (const Json& id : *ids)
    if (id.is_string() || id.is_number()) out.insert(jr::textOf(id));
  return out;
}

bool hubMenuReadable(const Json& message) {
  const Json* menu = jr::field(message, "menu");
  if (!menu || !menu->is_object()) return false;
  for (const char* key : {"menuVersion", "imageVersion"}) {
    const Json* v = jr::field(message, key);
    if (v && !v->is_string()) return false;
  }
  return true;
}

QByteArray withHubMenu(const QByteArray& cached, const Json& message) {
  Json boot = Json::object();
  if (!cached.isEmpty()) {
    try {
      // Decoded into a separate value so that `boot` is still an empty object when the text throws
      // or holds something other than an object.
      Json read = decodeBody(cached);
      if (read.is_object()) boot = std::move(read);
    } catch (const JsonError&) {
      // An unreadable cache is replaced by the hub's menu alone.
    }
  }
  for (const char* key : {"menuVersion", "imageVersion", "menu"}) {
    const Json* v = jr::field(message, key);
    // A field the message lacks is written as null, so an old version from the cache cannot stay
    // beside the new menu.
    boot[key] = v ? *v : Json();
  }
  boot.erase("staff");
  boot.erase("branchKey");
  return QByteArray::fromStdString(boot.dump());
}

}  // namespace tavrin::kiosk
