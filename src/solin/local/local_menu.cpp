// Menu administration: items, sections, option groups, switch-offs, favourites, the till's order of tiles and
// the shop's own pictures. Every change moves the menu version in the same transaction, so the till reloads.

#include "solin/local/local_core.h"
#include "solin/local/shop_db.h"
#include "solin/local/solin_image_server.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QSaveFile>
#include <algorithm>

namespace tavrin::local::menu {

namespace {

const QString kItems = QStringLiteral("fooditems");
const QString kSections = QStringLiteral("foodcategories");
const QString kGroups = QStringLiteral("foodoptions");
const QString kOverrides = QStringLiteral("menu_overrides");
// In bytes, 12 × 1024 × 1024. It is held against the decoded picture, not the base64 text.
constexpr qsizetype kLargestPicture = 12582912;

// An item as the menu screens see it. "isActive" is worked out from three things: the stored flag,
// a price, and no switch-off. It can thus differ from the record: an item stored as active but
// switched off at the till is shown as inactive.
Json adminItem(Core& c, const Json& doc, const QSet<QString>& offItems) {
  Json out = doc;
  out["image"] = c.url(at(doc, "image"));
  out["imageThumb"] = c.url(at(doc, "imageThumb"));
  const bool active = !isFalse(at(doc, "isActive")) && !Core::unpriced(doc) && !offItems.contains(s(doc, "_id"));
  out["isActive"] = active;
  return out;
}

// Lays the body over the stored item: keys that are not sent keep their value. The price rule at
// the end looks at the merged item, so it must stay after the loop.
void applyItem(Json& doc, const Json& body) {
  for (const auto& [key, value] : body.items()) {
    // The body may not set these: the id would store the item under another key, and the others
    // are set by the code itself. Skipping them lets a client send back an item just as it
    // received it.
    if (key == "_id" || key == "createdAt" || key == "updatedAt" || key == "branchDisabled" || key == "needsPrice")
      continue;
    // Answers carry pictures as `c.url` makes them, so what comes back goes through Core::ref
    // before it is stored.
    if (key == "image" || key == "imageThumb" || key == "imageBg")
      doc[key] = Core::ref(value);
    else if (key == "categoryId" && value.is_object())
      doc[key] = u8(s(value, "_id"));
    else
      doc[key] = value;
  }
  // A new picture without a thumbnail of its own clears the old thumbnail, which would otherwise
  // go on showing the previous picture.
  if (has(body, "image") && !has(body, "imageThumb")) doc["imageThumb"] = "";
  // The first price, of either kind, brings an item into sale. One created at 0 has "needsPrice"
  // set and is inactive; an update to 4.50 removes the mark and activates it. Later price changes
  // find no mark and leave "isActive" alone.
  if (isTrue(at(doc, "needsPrice")) && (n(doc, "price") > 0 || n(doc, "takeawayPrice") > 0)) {
    doc.erase("needsPrice");
    doc["isActive"] = true;
  }
}

// Only "off" is ever stored, and being on means there is no record. The id is built from the
// item's, so an item has one record at most. Call it inside the transaction that bumps the menu.
void setItemOverride(Core& c, const QString& itemId, bool active) {
  const QString id = QStringLiteral("item:") + itemId;
  if (active)
    c.db().remove(kOverrides, id);
  else
    c.db().put(kOverrides, Json{{"_id", u8(id)}, {"itemId", u8(itemId)}, {"active", false}, {"at", c.isoJson()}});
}

// A section as it is answered: its picture made fit to show.
Json sectionOut(Core& c, const Json& doc) {
  Json out = doc;
  out["image"] = c.url(at(doc, "image"));
  return out;
}

// Like applyItem for sections, with only the id protected. Both picture fields are turned into
// references.
void applySection(Json& doc, const Json& body) {
  for (const auto& [key, value] : body.items()) {
    if (key == "_id") continue;
    doc[key] = (key == "image" || key == "tileImage") ? Core::ref(value) : value;
  }
}

// Stores each document's place in the list as its "till" order. "sortOrder" is not touched, and
// documents that the list leaves out keep the place they had.
Res reorder(Core& c, Req& req, const QString& coll) {
  const Json& order = at(req.map(), "order");
  if (!order.is_array() || order.empty()) return Res::bad(QStringLiteral("order (a list of ids) is required."));
  // One transaction for the whole list, so a failure midway does not leave the tiles half moved,
  // and the menu version moves once.
  c.db().tx([&] {
    std::int64_t i = 0;
    for (const Json& e : order) {
      // The place is counted before the lookup, so unknown ids leave a gap: ["a", "gone", "b"]
      // gives a 0 and b 2, which still sorts correctly. An id listed twice ends up at its last
      // place.
      const std::int64_t place = i++;
      const QString id = jr::textOf(e);
      auto doc = c.db().get(coll, id);
      if (!doc) continue;
      // The existing object is extended rather than replaced, so orders kept for other channels
      // survive.
      Json orders = at(*doc, "channelOrders").is_object() ? at(*doc, "channelOrders") : Json::object();
      orders["till"] = place;
      (*doc)["channelOrders"] = std::move(orders);
      c.db().put(coll, *doc);
    }
    c.db().bumpMenu();
  });
  return Res::ok();
}

// The group's fields from a body; none when it has no name.
std::optional<Json> optionBody(const Json& body, Json doc) {
  const QString name = s(body, "name");
  if (name.isEmpty()) return std::nullopt;
  doc["name"] = u8(name);
  // Unlike the optional fields at the end, this one is reset when it is not sent: an update
  // without "displayType" turns the group into "checkbox".
  const QString type = s(body, "displayType");
  doc["displayType"] = u8(type.isEmpty() ? QStringLiteral("checkbox") : type);
  // The old values, by their text in lower case, so that extra fields a client does not send can
  // be carried over.
  QHash<QString, Json> old;
  for (const Json& v : mapsOf(at(doc, "values"))) old.insert(s(v, "value").toLower(), v);
  // Rebuilt from the body, which decides both the order and which values remain. A stored value
  // that is not sent is gone, and a body without "values" empties the list.
  Json values = Json::array();
  for (const Json& given : mapsOf(at(body, "values"))) {
    const QString text = s(given, "value");
    if (text.isEmpty()) continue;
    // A value that differs only in case is the same one: stored "Oat" with an extra field, sent as
    // "oat", keeps the field and takes the new spelling. A renamed value matches nothing and
    // starts empty.
    Json v = old.value(text.toLower(), Json::object());
    for (const auto& [key, value] : given.items()) v[key] = value;
    v["value"] = u8(text);
    // The price always comes from what was sent. If it is missing there, the old price is not
    // carried over as the other fields are.
    v["price"] = n(given, "price");
    values.push_back(std::move(v));
  }
  doc["values"] = std::move(values);
  // Tested with `has`, so a field that is not sent keeps its stored value. Fields outside this
  // list are not taken from the body.
  for (const char* key : {"required", "minChoices", "maxChoices", "freeChoices", "extraPrice", "defaultAll",
                          "noneLabel", "defaultValue", "role", "allowsMany"})
    if (has(body, key)) doc[key] = at(body, key);
  return doc;
}

}  // namespace

Res adminItems(Core& c, Req&) {
  // Read once for the whole list rather than once per item.
  const QSet<QString> off = c.offItems();
  Json list = Json::array();
  for (const Json& doc : c.db().all(kItems)) list.push_back(adminItem(c, doc, off));
  return Res::json(200, list);
}

Res createItem(Core& c, Req& req) {
  const Json body = req.map();
  if (s(body, "name").isEmpty()) return Res::bad(QStringLiteral("An item needs a name."));
  // The defaults go in first and the body over them, so a client can set "sortOrder" but not the
  // id or the creation time. With five items stored the new one gets 5, which puts it last as long
  // as the orders run from 0 without gaps.
  Json doc = Json{{"_id", u8(c.db().newId())},
                  {"price", 0},
                  {"options", Json::array()},
                  {"ingredients", Json::array()},
                  {"isActive", true},
                  {"sortOrder", c.db().count(kItems)},
                  {"createdAt", c.isoJson()}};
  applyItem(doc, body);
  // This comes after the body is applied, so an item without a price starts inactive even if the
  // client asked for it to be active. applyItem lifts the mark once a price arrives.
  if (n(doc, "price") <= 0 && n(doc, "takeawayPrice") <= 0) {
    doc["needsPrice"] = true;
    doc["isActive"] = false;
  }
  c.db().tx([&] {
    c.db().put(kItems, doc);
    // bumpMenu is told whether a picture is involved; a new item without one has none to report.
    c.db().bumpMenu(!s(doc, "image").isEmpty());
  });
  return Res::json(201, adminItem(c, doc, c.offItems()));
}

Res updateItem(Core& c, Req& req) {
  auto doc = c.db().get(kItems, req.param("id"));
  if (!doc) return Res::bad(QStringLiteral("Item not found."), 404);
  const Json body = req.map();
  // The time of change is set by the till itself, as applyItem ignores one in the body.
  applyItem(*doc, body);
  (*doc)["updatedAt"] = c.isoJson();
  c.db().tx([&] {
    c.db().put(kItems, *doc);
    // Goes by whether the field was sent and not by its value, so removing a picture counts as a
    // picture change too.
    c.db().bumpMenu(has(body, "image") || has(body, "imageThumb"));
  });
  return Res::json(200, adminItem(c, *doc, c.offItems()));
}

// An id that is not there gets the same empty answer, so a repeated delete does no harm. The
// item's switch-off goes in the same transaction, as nothing else would clear it once the item is
// gone.
Res deleteItem(Core& c, Req& req) {
  const QString id = req.param("id");
  c.db().tx([&] {
    c.db().remove(kItems, id);
    c.db().remove(kOverrides, QStringLiteral("item:") + id);
    c.db().bumpMenu(true);
  });
  return Res::empty();
}

// The office's switch, which sets the item's own flag and the switch-off together. Turning an item
// on here therefore also undoes a switch-off made at the till.
Res adminAvailability(Core& c, Req& req) {
  auto doc = c.db().get(kItems, req.param("id"));
  if (!doc) return Res::bad(QStringLiteral("Item not found."), 404);
  const Json& active = at(req.map(), "active");
  if (!isBool(active)) return Res::bad(QStringLiteral("active (true or false) is required."));
  const bool on = active.get<bool>();
  // Without a price the item would be shown as inactive anyway, so turning it on is refused with a
  // reason. Turning it off needs no price.
  if (on && Core::unpriced(*doc))
    return Res::bad(QStringLiteral("Set a price for ") + s(*doc, "name") + QStringLiteral(" first."), 409);
  (*doc)["isActive"] = on;
  c.db().tx([&] {
    c.db().put(kItems, *doc);
    setItemOverride(c, s(*doc, "_id"), on);
    c.db().bumpMenu();
  });
  return Res::json(200, Json{{"itemId", at(*doc, "_id")}, {"active", on}});
}

// The till's switch changes only the switch-off and leaves the item's own flag alone. Turning on
// here does not bring back an item that adminAvailability made inactive.
Res deviceAvailability(Core& c, Req& req) {
  auto doc = c.db().get(kItems, req.param("id"));
  if (!doc) return Res::bad(QStringLiteral("Item not found."), 404);
  const Json& active = at(req.map(), "active");
  if (!isBool(active)) return Res::bad(QStringLiteral("active (true or false) is required."));
  const bool on = active.get<bool>();
  c.db().tx([&] {
    setItemOverride(c, s(*doc, "_id"), on);
    c.db().bumpMenu();
  });
  return Res::json(200, Json{{"itemId", at(*doc, "_id")}, {"active", on}});
}

// Switches off an option value by its text, in whatever group it appears. The text is not looked
// up, so a value that no group has is accepted as well.
Res optionAvailability(Core& c, Req& req) {
  const Json body = req.map();
  const QString value = s(body, "value").toLower();
  const Json& active = at(body, "active");
  if (value.isEmpty() || !isBool(active))
    return Res::bad(QStringLiteral("value and active (true or false) are required."));
  const bool on = active.get<bool>();
  // "Oat Milk" becomes "opt:oat milk". The lower case matches how `menuOf` compares values, and
  // the prefix keeps these apart from the "item:" records in the same collection.
  const QString id = QStringLiteral("opt:") + value;
  c.db().tx([&] {
    if (on) {
      c.db().remove(kOverrides, id);
    } else {
      Json doc = Json{{"_id", u8(id)}, {"optionValue", u8(value)}, {"active", false}};
      if (const QString by = s(body, "by"); !by.isEmpty()) doc["by"] = u8(by);
      doc["at"] = c.isoJson();
      c.db().put(kOverrides, doc);
    }
    c.db().bumpMenu();
  });
  return Res::json(200, Json{{"value", u8(value)}, {"active", on}});
}

// The client's "favorite" is stored on the item as "isFeatured"; the answer uses the client's name
// for it.
Res feature(Core& c, Req& req) {
  auto doc = c.db().get(kItems, req.param("id"));
  if (!doc) return Res::bad(QStringLiteral("Item not found."), 404);
  const Json& favorite = at(req.map(), "favorite");
  if (!isBool(favorite)) return Res::bad(QStringLiteral("favorite (boolean) is required."));
  (*doc)["isFeatured"] = favorite;
  c.db().tx([&] {
    c.db().put(kItems, *doc);
    c.db().bumpMenu();
  });
  return Res::json(200, Json{{"itemId", at(*doc, "_id")}, {"favorite", favorite}});
}

Res reorderCategories(Core& c, Req& req) { return reorder(c, req, kSections); }
Res reorderItems(Core& c, Req& req) { return reorder(c, req, kItems); }

// Sections with a false "status" are listed here, though the till's menu leaves them out. The
// sorting is the same as there, with ties left in store order.
Res adminCategories(Core& c, Req&) {
  std::vector<Json> docs = c.db().all(kSections);
  std::stable_sort(docs.begin(), docs.end(),
                   [](const Json& a, const Json& b) { return n(a, "sortOrder") < n(b, "sortOrder"); });
  Json list = Json::array();
  for (const Json& d : docs) list.push_back(sectionOut(c, d));
  return Res::json(200, list);
}

// As with items, the defaults come first and the body may override them, so a section can be
// created hidden by sending a false "status".
Res createCategory(Core& c, Req& req) {
  const Json body = req.map();
  if (s(body, "name").isEmpty()) return Res::bad(QStringLiteral("A section needs a name."));
  Json doc = Json{{"_id", u8(c.db().newId())},
                  {"sortOrder", c.db().count(kSections)},
                  {"status", true},
                  {"createdAt", c.isoJson()}};
  applySection(doc, body);
  c.db().tx([&] {
    c.db().put(kSections, doc);
    c.db().bumpMenu(!s(doc, "image").isEmpty());
  });
  return Res::json(201, sectionOut(c, doc));
}

Res updateCategory(Core& c, Req& req) {
  auto doc = c.db().get(kSections, req.param("id"));
  if (!doc) return Res::bad(QStringLiteral("Category not found."), 404);
  const Json body = req.map();
  applySection(*doc, body);
  c.db().tx([&] {
    c.db().put(kSections, *doc);
    // The tile picture counts as well, since the till shows it from the same bootstrap.
    c.db().bumpMenu(has(body, "image") || has(body, "tileImage"));
  });
  return Res::json(200, sectionOut(c, *doc));
}

// Only the section is removed. Its items stay and keep its id as their "categoryId".
Res deleteCategory(Core& c, Req& req) {
  const QString id = req.param("id");
  c.db().tx([&] {
    c.db().remove(kSections, id);
    c.db().bumpMenu(true);
  });
  return Res::empty();
}

Res categorySlot(Core& c, Req& req) {
  auto doc = c.db().get(kSections, req.param("id"));
  if (!doc) return Res::bad(QStringLiteral("Category not found."), 404);
  const Json body = req.map();
  // Without "posSlot" the slot stays as it is. "top" and "side" set it, and any other value that
  // is sent, an empty one included, removes it.
  if (has(body, "posSlot")) {
    const QString slot = s(body, "posSlot");
    if (slot == QLatin1String("top") || slot == QLatin1String("side"))
      (*doc)["posSlot"] = u8(slot);
    else
      doc->erase("posSlot");
  }
  if (const Json& order = at(body, "posOrder"); order.is_number()) (*doc)["posOrder"] = whole(order.get<double>());
  c.db().tx([&] {
    c.db().put(kSections, *doc);
    c.db().bumpMenu();
  });
  return Res::json(200, *doc);
}

Res options(Core& c, Req&) {
  Json list = Json::array();
  for (Json& d : c.db().all(kGroups)) list.push_back(std::move(d));
  return Res::json(200, list);
}

// The group starts from just an id and a creation time, so optionBody finds no old values. Those
// two cannot be overridden, because it does not copy them from the body.
Res createOption(Core& c, Req& req) {
  auto doc = optionBody(req.map(), Json{{"_id", u8(c.db().newId())}, {"createdAt", c.isoJson()}});
  if (!doc) return Res::bad(QStringLiteral("A group needs a name."));
  c.db().tx([&] {
    c.db().put(kGroups, *doc);
    c.db().bumpMenu();
  });
  return Res::json(201, *doc);
}

Res updateOption(Core& c, Req& req) {
  auto stored = c.db().get(kGroups, req.param("id"));
  if (!stored) return Res::bad(QStringLiteral("Option group not found."), 404);
  // Works on a copy of the stored group, and nothing is saved unless a name was sent, so even a
  // small change has to include the name.
  auto doc = optionBody(req.map(), *stored);
  if (!doc) return Res::bad(QStringLiteral("A group needs a name."));
  c.db().tx([&] {
    c.db().put(kGroups, *doc);
    c.db().bumpMenu();
  });
  return Res::json(200, *doc);
}

// Only stores the file and answers with its address. No item or section uses it until it is saved
// with that address, which is why the menu version does not move here.
Res upload(Core& c, Req& req) {
  const Json body = req.map();
  QString data = s(body, "dataBase64");
  if (data.startsWith(QLatin1String("data:"))) {
    // Takes the part after the comma: "data:image/png;base64,iVBO" leaves "iVBO". Text without
    // that prefix is used as it is.
    const qsizetype comma = data.indexOf(QLatin1Char(','), 1);
    if (comma > 0) data = data.mid(comma + 1);
  }
  // Decoding stops at the first bad character. Without the abort flag such characters are skipped,
  // and damaged text would yield a damaged picture.
  const auto decoded =
      QByteArray::fromBase64Encoding(data.toLatin1(), QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
  // toLatin1 cannot carry every character, so the text itself is tested and not the converted
  // bytes.
  bool ascii = true;
  for (QChar ch : data) ascii = ascii && ch.unicode() < 128;
  if (!decoded || !ascii) return Res::bad(QStringLiteral("The picture could not be read."));
  const QByteArray& bytes = *decoded;
  // Empty text decodes without an error, so it needs a check of its own.
  if (bytes.isEmpty()) return Res::bad(QStringLiteral("No picture was sent."));
  if (bytes.size() > kLargestPicture) return Res::bad(QStringLiteral("That picture is too large (12 MB at most)."), 413);
  const QString type = s(body, "contentType").toLower();
  // Any other type, a missing one included, is stored as jpg. The ending matters later, as `image`
  // takes the content type from the file name.
  const QString ext = type.contains(QLatin1String("png"))    ? QStringLiteral("png")
                      : type.contains(QLatin1String("webp")) ? QStringLiteral("webp")
                                                             : QStringLiteral("jpg");
  // A fresh id for each upload means that no earlier picture is overwritten, even when the same
  // one is sent twice.
  const QString name = c.db().newId() + QLatin1Char('.') + ext;
  const QDir folder(c.db().imagesDir());
  if (!QDir().mkpath(folder.path())) throw std::runtime_error("the picture folder could not be made");
  // Written under a temporary name, flushed to disk and renamed into place, so a crash leaves no half picture.
  QSaveFile file(folder.filePath(name));
  // commit runs only after every byte was written. If a step fails, the exception leaves the
  // temporary file to QSaveFile, which discards it.
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
    throw std::runtime_error("the picture could not be written");
  const QString reference = QStringLiteral("solinimg/") + name;
  QString shown = jr::textOf(c.url(text(reference)));
  // With no address to show, the bare reference is answered, so the client still has something to
  // save with the item.
  if (shown.isEmpty()) shown = reference;
  return Res::json(200, Json{{"url", u8(shown)}, {"thumbUrl", u8(shown)}});
}

Res image(Core& c, Req& req) {
  const QString p = req.q("p");
  if (p.startsWith(QLatin1String("solinimg/"))) {
    // Cuts off "solinimg/", which is nine characters long; change the two together, and with the
    // prefix that `upload` writes.
    const QString name = p.mid(9);
    // The name is tested before it is joined to the folder, so that only names isSafeFile accepts
    // reach the disk.
    if (!SolinImageServer::isSafeFile(name)) return Res::bad(QStringLiteral("Bad picture name."));
    QFile file(QDir(c.db().imagesDir()).filePath(name));
    // A file that is missing or cannot be opened falls through to the same 404 as a reference with
    // another prefix.
    if (file.exists() && file.open(QIODevice::ReadOnly))
      return Res::bytes(file.readAll(), SolinImageServer::contentTypeOf(name).toLatin1());
  }
  return Res::bad(QStringLiteral("No such picture on this till."), 404);
}

}  // namespace tavrin::local::menu
