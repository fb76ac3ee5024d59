// Who the till is and what it sells: the device profile, the bootstrap, the menu version, the peer list, the event
// stream and the till's and the branch's small settings. A stand-alone shop has exactly one device, this till.

#include "solin/local/dojo_local.h"
#include "solin/local/local_core.h"
#include "solin/local/shop_db.h"

#include <QCoroFuture>
#include <QHash>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <cmath>
#include <limits>

namespace tavrin::local::device {

namespace {

// Meta keys of the two settings documents. Each is stored whole as one JSON object, so a writer
// reads it, changes fields and puts it back. Writing a fresh object would drop the settings the
// writer does not know about.
const QString kDevice = QStringLiteral("device");
const QString kBranch = QStringLiteral("branch");

// Anything but an array, null included, becomes an empty list, so whoever reads the answer can
// loop over it without a check.
Json listOr(const Json& v) { return v.is_array() ? v : Json::array(); }

// Only the exact string "always" counts; null, numbers and other words give "ask". The type test
// has to come first, since get_ref throws on a value that is not a string.
QString kioskReceiptModeOf(const Json& v) {
  return v.is_string() && v.get_ref<const std::string&>() == "always" ? QStringLiteral("always")
                                                                       : QStringLiteral("ask");
}

// A whole number from -1 to 23, else 23: 7 and 7.0 give 7, while 7.5, 24, "7" and a missing value
// give 23. The number is checked as a double before the cast, because casting an out-of-range or
// non-finite double is undefined.
std::int64_t kioskReceiptFromHourOf(const Json& v) {
  if (!v.is_number()) return 23;
  const double d = v.get<double>();
  if (!std::isfinite(d) || d != std::floor(d) || d < -1 || d > 23) return 23;
  return std::int64_t(d);
}

// The shop's card terminal as the till is told of it: none with an in-app reader or without a Dojo key.
QString terminalIdOf(Core& c) {
  // The order matters: each pointer is tested before it is followed. The empty answer also steers
  // `me`, which then does not offer the "dojo" tender.
  if (c.zettle() || !c.dojo() || !c.dojo()->hasKey() || !c.dojoShop()) return {};
  return c.dojoShop()->terminalId();
}

Json branding(const QString& name) { return Json{{"displayName", u8(name)}, {"receiptName", u8(name)}}; }

// Only null takes the fallback. Any other stored value, an empty string included, goes through
// jr::textOf and is not replaced.
QString orDefault(const Json& v, const char* fallback) {
  return v.is_null() ? QString::fromLatin1(fallback) : jr::textOf(v);
}

// `_s` of a branch field, else of the account's.
QString contact(const Json& branch, std::string_view key, const QString& fromAccount) {
  const QString own = s(branch, key);
  return own.isEmpty() ? fromAccount.trimmed() : own;
}

// The short form of the till for the device list, a subset of what `me` reports. It reads the
// settings from the store at each call, so updateSelfDevice can save first and answer with the
// result.
Json selfDevice(Core& c) {
  const Json device = c.db().metaJson(kDevice);
  Json d = Json::object();
  d["_id"] = u8(c.db().meta(QStringLiteral("deviceId")).value_or(QString()));
  d["name"] = "Till";
  d["role"] = "pos";
  d["station"] = "";
  d["isBranchMaster"] = false;
  d["status"] = "active";
  d["lastSeenAt"] = c.isoJson();
  d["tabs"] = listOr(at(device, "tabs"));
  // On unless the setting is false, so a till whose drawer was never configured still reports one.
  // `me` uses the same rule, and the two must agree.
  d["hasDrawer"] = !isFalse(at(device, "hasDrawer"));
  d["ordersView"] = u8(orDefault(at(device, "ordersView"), "lanes"));
  d["orientation"] = u8(orDefault(at(device, "orientation"), "landscape"));
  return d;
}

// What the bootstrap's menu is made from, read from the store on the UI thread. The items go as they are stored:
// decoding them and laying the option groups into each is done by `menuOf`, which the route runs on a worker.
struct MenuInputs {
  QString pictureBase;
  QString shopName;
  std::vector<Json> categories;
  std::vector<std::string> items;
  std::vector<Json> groups;
  QSet<QString> offItems;
  QSet<QString> offValues;
};

MenuInputs menuInputs(Core& c) {
  MenuInputs in;
  in.pictureBase = c.pictureBase();
  in.shopName = c.shopName();
  in.categories = c.db().all(QStringLiteral("foodcategories"));
  // The lowest possible time as the starting point lets every item through, whatever its stamp.
  // This call is used instead of `all` because it hands over the stored text, which leaves the
  // parsing to `menuOf`.
  for (auto& stored : c.db().storedTouchedSince(QStringLiteral("fooditems"), std::numeric_limits<std::int64_t>::min(), {}))
    in.items.push_back(std::move(stored.json));
  in.groups = c.db().all(QStringLiteral("foodoptions"));
  in.offItems = c.offItems();
  in.offValues = c.offValues();
  return in;
}

// Equal sortOrder values keep the order they came in: with orders 2, 1, 1 the two 1s stay as they
// were and go before the 2. The documents come by value so that they can be moved into the list
// and not copied.
Json sortedBySortOrder(std::vector<Json> docs) {
  std::stable_sort(docs.begin(), docs.end(),
                   [](const Json& a, const Json& b) { return n(a, "sortOrder") < n(b, "sortOrder"); });
  Json list = Json::array();
  for (Json& d : docs) list.push_back(std::move(d));
  return list;
}

// {"restaurant", "categories", "items"}; pure, so it may run on a worker.
Json menuOf(const MenuInputs& in) {
  std::vector<Json> categories;
  // Copied on purpose: the inputs are const and the picture fields are rewritten below.
  for (Json doc : in.categories) {
    // Only the section is left out. Items that belong to it are not filtered here and still go
    // into the list.
    if (isFalse(at(doc, "status"))) continue;
    doc["image"] = Core::urlWith(in.pictureBase, at(doc, "image"));
    // Unlike "image", which is written for each section, this is touched only when set, so a
    // section without a tile picture does not gain an empty one.
    if (!at(doc, "tileImage").is_null()) doc["tileImage"] = Core::urlWith(in.pictureBase, at(doc, "tileImage"));
    categories.push_back(std::move(doc));
  }
  // The table points into `in.groups` and copies nothing, so it holds only while `in` lives and
  // its vector is unchanged. If two groups shared an id, the later one would win.
  QHash<QString, const Json*> groups;
  for (const Json& g : in.groups) groups.insert(s(g, "_id"), &g);
  std::vector<Json> items;
  for (const std::string& text : in.items) {
    // With exceptions turned off, text that cannot be parsed gives a discarded value, which is not
    // an object. The item is then skipped, and one damaged record does not cost the till its whole
    // menu.
    Json item = Json::parse(text, nullptr, false);
    if (!item.is_object()) continue;
    item["image"] = Core::urlWith(in.pictureBase, at(item, "image"));
    item["imageThumb"] = Core::urlWith(in.pictureBase, at(item, "imageThumb"));
    // An item without a price stays in the list but is marked inactive. The stored record is not
    // changed.
    if (Core::unpriced(item)) item["isActive"] = false;
    // A switch-off gets its own flag and leaves "isActive" alone, so the two states can be told
    // apart.
    if (in.offItems.contains(s(item, "_id"))) item["branchDisabled"] = true;
    Json options = Json::array();
    for (const Json& entry : mapsOf(at(item, "options"))) {
      const Json& ref = at(entry, "optionId");
      // The reference may be a bare id or an object that carries "_id"; both lead to the same
      // group.
      const QString groupId = ref.is_object() ? s(ref, "_id") : s(ref);
      auto found = groups.constFind(groupId);
      // An item may still refer to a group that has been deleted. Such an entry is dropped and the
      // item keeps its others.
      if (found == groups.cend()) continue;
      Json values = Json::array();
      for (Json v : mapsOf(at(**found, "values"))) {
        // Switch-offs go by the value's text in lower case and not by group, so one for "oat milk"
        // also covers "Oat Milk" in each group that has it.
        if (in.offValues.contains(s(v, "value").toLower())) v["available"] = false;
        values.push_back(std::move(v));
      }
      // The group goes out twice: its fields at the top of the entry and the whole group again
      // under "optionId". The values must be set before the copy is made, or the two would differ.
      Json group = **found;
      group["values"] = values;
      Json copy = group;
      copy["optionId"] = group;
      // Whether a choice is required is decided by the item's own entry, which overrides the
      // group's field at the top level. The group under "optionId" keeps its own.
      copy["required"] = isTrue(at(entry, "required"));
      options.push_back(std::move(copy));
    }
    item["options"] = std::move(options);
    items.push_back(std::move(item));
  }
  return Json{{"restaurant", Json{{"name", u8(in.shopName)}}},
              {"categories", sortedBySortOrder(std::move(categories))},
              {"items", sortedBySortOrder(std::move(items))}};
}

// The port is part of the version, so a picture server that comes up on another port gives a new
// version even when no picture changed. Serial 7 on port 8080 gives "i7-8080".
QString imageVersion(Core& c) {
  return QStringLiteral("i") + QString::number(c.db().serial(QStringLiteral("imageSerial"))) + QLatin1Char('-') +
         QString::number(c.pictureServerPort());
}

}  // namespace

// The full profile: the settings of the device and branch documents, the account's contact
// details, and fixed values for what a lone till does not vary. Nothing is written here; missing
// settings are filled in only in the answer.
Json me(Core& c) {
  const Json device = c.db().metaJson(kDevice);
  const Json branch = c.db().metaJson(kBranch);
  // Without an account the fallbacks are those of a blank one, so the contact fields below still
  // get a value.
  const SolinAccount account = c.account().value_or(SolinAccount{});
  // Looked up once, so that the device's "terminalId" and the branch's tenders cannot disagree
  // within one answer.
  const QString terminalId = terminalIdOf(c);
  const bool zettle = c.zettle();

  Json d = Json::object();
  d["_id"] = u8(c.db().meta(QStringLiteral("deviceId")).value_or(QString()));
  d["name"] = "Till";
  d["role"] = "pos";
  d["station"] = "";
  d["screens"] = "full";
  d["orientation"] = u8(orDefault(at(device, "orientation"), "landscape"));
  d["tabs"] = listOr(at(device, "tabs"));
  d["hasDrawer"] = !isFalse(at(device, "hasDrawer"));
  d["sharePrinter"] = false;
  d["printArrivals"] = false;
  d["ordersView"] = u8(orDefault(at(device, "ordersView"), "lanes"));
  d["takesPayment"] = true;
  d["requireSignIn"] = true;
  d["productSummary"] = true;
  d["bell"] = true;
  d["bleScan"] = false;
  d["bleScanNow"] = false;
  d["bleWatch"] = Json::array();
  d["prints"] = u8(orDefault(at(device, "prints"), "kitchen"));
  d["invoice"] = u8(orDefault(at(device, "invoice"), "auto"));
  d["update"] = "approve";
  d["terminalId"] = u8(terminalId);
  d["isBranchMaster"] = false;
  d["isStandbyMaster"] = false;
  d["realtime"] = "timer";

  const QString name = c.shopName();
  Json b = Json::object();
  b["name"] = u8(name);
  b["subdomain"] = u8(c.subdomain());
  b["currency"] = "GBP";
  b["addressLine"] = u8(s(branch, "addressLine"));
  // Postcode, phone and email fall back to the account's when the branch has none. The address,
  // website and legal fields have no such fallback.
  b["postcode"] = u8(contact(branch, "postcode", account.postcode));
  b["phone"] = u8(contact(branch, "phone", account.phone));
  b["email"] = u8(contact(branch, "email", account.email));
  b["website"] = u8(s(branch, "website"));
  b["legalName"] = u8(s(branch, "legalName"));
  b["legalAddress"] = u8(s(branch, "legalAddress"));
  // A stored object is passed on whole, and the default is used only when there is none. A partial
  // object is therefore not filled up with the default's missing keys; "vat" below works the same
  // way.
  b["serviceCharge"] = at(branch, "serviceCharge").is_object()
                           ? at(branch, "serviceCharge")
                           : Json{{"rate", 0}, {"services", Json::array()}, {"removable", true}};
  b["discountRules"] = listOr(at(branch, "discountRules"));
  b["vat"] = at(branch, "vat").is_object() ? at(branch, "vat")
                                           : Json{{"registered", false}, {"rate", 20}, {"number", ""}};
  // Cash plus exactly one way to take cards. The in-app reader comes first, and "card_manual" is
  // what remains when there is neither a reader nor a terminal.
  b["tenders"] = zettle                  ? Json::array({"cash", "zettle"})
                 : !terminalId.isEmpty() ? Json::array({"cash", "dojo"})
                                         : Json::array({"cash", "card_manual"});
  b["services"] = listOr(at(branch, "services"));
  b["payBeforeKitchen"] = false;
  b["loyaltyCard"] = false;
  b["loyaltyJoinUrl"] = "";
  b["loyaltyCardName"] = "";
  b["tableService"] = !isFalse(at(branch, "tableService"));
  b["defaultOrderType"] = u8(orDefault(at(branch, "defaultOrderType"), "takeaway"));
  b["unpaidToKitchen"] = isTrue(at(branch, "unpaidToKitchen"));
  b["askFeedback"] = isTrue(at(branch, "askFeedback"));
  b["kioskReceipt"] = u8(kioskReceiptModeOf(at(branch, "kioskReceipt")));
  b["kioskReceiptFromHour"] = kioskReceiptFromHourOf(at(branch, "kioskReceiptFromHour"));
  b["tradingDayStartHour"] = c.dayStartHour();
  b["syncMode"] = "hybrid";
  b["syncIntervalMinutes"] = 15;
  b["cloudSync"] = "instant";
  b["orderingNetwork"] = "lanFirst";

  Json out = Json::object();
  out["device"] = std::move(d);
  out["branch"] = std::move(b);
  out["hub"] = nullptr;
  out["master"] = nullptr;
  out["standby"] = nullptr;
  out["build"] = 0;
  out["branding"] = branding(name);
  return out;
}

// With menuAt "1700000000000", serial 12 and subdomain "soho" this gives
// "s4-1700000000000-12-soho". Padding the time to 13 digits keeps its width fixed, so a missing
// time sorts before a real one as text. The local `at` hides the helper of that name in this
// function.
QString menuVersion(Core& c) {
  const QString at = c.db().meta(QStringLiteral("menuAt")).value_or(QStringLiteral("0"));
  return QStringLiteral("s4-") + at.rightJustified(13, QLatin1Char('0')) + QLatin1Char('-') +
         QString::number(c.db().serial(QStringLiteral("menuSerial"))) + QLatin1Char('-') + c.subdomain();
}

// The bootstrap around its menu: everything but "menu", which `menu` is put in place of.
static Json bootstrapAround(Core& c, Json menu) {
  const Json branch = c.db().metaJson(kBranch);
  const QString name = c.shopName();
  const QString deviceId = c.db().meta(QStringLiteral("deviceId")).value_or(QString());

  Json staff = Json::array();
  for (const Json& m : c.db().all(QStringLiteral("staffs"))) {
    // Staff are left out only when "isActive" is false, so a record without the field is still
    // sent.
    if (isFalse(at(m, "isActive"))) continue;
    const QString role = s(m, "role");
    staff.push_back(Json{{"_id", u8(s(m, "_id"))},
                         {"name", u8((s(m, "firstName") + QLatin1Char(' ') + s(m, "lastName")).trimmed())},
                         {"role", u8(role.isEmpty() ? QStringLiteral("staff") : role)},
                         {"cardUid", at(m, "cardUid")},
                         {"pinHash", at(m, "pinHash")}});
  }

  Json b = Json::object();
  b["name"] = u8(name);
  b["subdomain"] = u8(c.subdomain());
  b["currency"] = "GBP";
  b["tradingDayStartHour"] = c.dayStartHour();
  b["tableService"] = !isFalse(at(branch, "tableService"));
  b["askFeedback"] = isTrue(at(branch, "askFeedback"));
  b["kioskReceipt"] = u8(kioskReceiptModeOf(at(branch, "kioskReceipt")));
  b["kioskReceiptFromHour"] = kioskReceiptFromHourOf(at(branch, "kioskReceiptFromHour"));
  b["payBeforeKitchen"] = false;
  b["orderingNetwork"] = "lanFirst";

  Json out = Json::object();
  out["device"] = Json{{"_id", u8(deviceId)}, {"name", "Till"}, {"role", "pos"}};
  out["staff"] = std::move(staff);
  out["branch"] = std::move(b);
  out["branchKey"] = u8(c.db().meta(QStringLiteral("branchKey")).value_or(QString()));
  out["branding"] = branding(name);
  out["menu"] = std::move(menu);
  // The same string that the version and profile routes' neighbours compute from `menuVersion`, so
  // a till can hold this one against a later answer of `version` to see whether its menu is out of
  // date.
  out["menuVersion"] = u8(menuVersion(c));
  out["imageVersion"] = u8(imageVersion(c));
  return out;
}

// Does all the work on the calling thread and returns the object itself; `boot` gives the same
// content as text, with the heavy part moved off.
Json bootstrap(Core& c) { return bootstrapAround(c, menuOf(menuInputs(c))); }

QCoro::Task<Res> boot(std::shared_ptr<Core> c, Req) {
  // A menu of hundreds of items is made and written out away from the UI thread; the rest is small. The inputs
  // stay this coroutine's, so memory the UI thread allocated is freed there (freed on a worker, it held the UI
  // thread up for as long as the work took).
  const Json around = bootstrapAround(*c, nullptr);
  // Read right after `around` with no co_await in between, so nothing else on this thread can
  // change the store between them and the version sent matches the menu.
  const MenuInputs inputs = menuInputs(*c);
  // Plain pointers keep the lambda from copying the inputs. They stay valid because both objects
  // live in the coroutine's frame, which waits at the co_await until the worker is done. A
  // co_return before that point would leave the worker reading freed memory.
  const Json* head = &around;
  const MenuInputs* reading = &inputs;
  QFuture<QByteArray> making = QtConcurrent::run([head, reading] {
    // The worker fills a copy of its own, since `around` is const and belongs to the UI thread.
    // The null "menu" in it is replaced on the next line.
    Json out = *head;
    out["menu"] = menuOf(*reading);
    // The replace handler swaps broken UTF-8, say in an item's name, for the replacement
    // character. The default handler would throw, and the till would get no bootstrap at all.
    return QByteArray::fromStdString(out.dump(-1, ' ', false, Json::error_handler_t::replace));
  });
  QByteArray text = co_await making;
  co_return Res::jsonText(200, std::move(text));
}

Res profile(Core& c, Req&) { return Res::json(200, me(c)); }


Res version(Core& c, Req&) { return Res::json(200, Json{{"menuVersion", u8(menuVersion(c))}}); }

// The answer keeps the shape of a list of peers, with the branch named and no devices in it.
Res peers(Core& c, Req&) {
  return Res::json(200, Json{{"branchKey", u8(c.db().meta(QStringLiteral("branchKey")).value_or(QString()))},
                             {"branch", u8(c.subdomain())},
                             {"branchName", u8(c.shopName())},
                             {"devices", Json::array()}});
}

Res jobs(Core&, Req&) { return Res::json(200, Json{{"jobs", Json::array()}}); }

Res events(Core& c, Req&) { return c.openEventStream(); }

Res appUpdate(Core&, Req&) { return Res::empty(); }

// Sets what the till prints. Both fields are optional, and an empty or missing one keeps its
// stored value. The answer repeats just the fields that were set, so {"prints": "none"} gives
// {"ok": true, "prints": "none"}.
Res papers(Core& c, Req& req) {
  const Json body = req.map();
  const QString prints = s(body, "prints");
  const QString invoice = s(body, "invoice");
  static const QStringList printChoices{QStringLiteral("kitchen"), QStringLiteral("collection"),
                                        QStringLiteral("none")};
  static const QStringList invoiceChoices{QStringLiteral("auto"), QStringLiteral("ask"), QStringLiteral("off")};
  // Both fields are checked before anything is stored, so a wrong "invoice" also stops a valid
  // "prints" in the same request.
  if (!prints.isEmpty() && !printChoices.contains(prints))
    return Res::bad(QStringLiteral("prints must be kitchen, collection or none."));
  if (!invoice.isEmpty() && !invoiceChoices.contains(invoice))
    return Res::bad(QStringLiteral("invoice must be auto, ask or off."));
  Json device = c.db().metaJson(kDevice);
  Json out = Json{{"ok", true}};
  if (!prints.isEmpty()) {
    device["prints"] = u8(prints);
    out["prints"] = u8(prints);
  }
  if (!invoice.isEmpty()) {
    device["invoice"] = u8(invoice);
    out["invoice"] = u8(invoice);
  }
  c.db().setMetaJson(kDevice, device);
  return Res::json(200, out);
}

// Accepted fields are gathered in `taken` first and merged into the branch at the end. A field
// with a wrong type or value is passed over without an error, and the request is refused only when
// nothing at all was accepted.
Res branchSettings(Core& c, Req& req) {
  const Json body = req.map();
  Json taken = Json::object();
  for (const char* key : {"tableService", "askFeedback", "unpaidToKitchen"})
    if (isBool(at(body, key))) taken[key] = at(body, key);
  if (const QString type = s(body, "defaultOrderType");
      type == QLatin1String("eat-in") || type == QLatin1String("takeaway"))
    taken["defaultOrderType"] = u8(type);
  if (const Json& v = at(body, "kioskReceipt");
      v.is_string() && (v.get_ref<const std::string&>() == "ask" || v.get_ref<const std::string&>() == "always"))
    taken["kioskReceipt"] = v;
  // Only integers are taken here, so 9.0 is passed over.
  if (const Json& v = at(body, "kioskReceiptFromHour"); v.is_number_integer()) {
    // An unsigned value is capped at 99 before it becomes signed. Without that,
    // 18446744073709551615 would turn into -1 and pass the range check; capped, it is 99 and is
    // passed over.
    const std::int64_t hour = v.is_number_unsigned() ? std::int64_t(std::min<std::uint64_t>(v.get<std::uint64_t>(), 99))
                                                     : v.get<std::int64_t>();
    if (hour >= -1 && hour <= 23) taken["kioskReceiptFromHour"] = hour;
  }
  // The list replaces the stored one, and names other than these three are dropped. An empty list
  // still counts as a change.
  if (const Json& v = at(body, "services"); v.is_array()) {
    Json services = Json::array();
    for (const Json& e : v) {
      const QString t = jr::textOf(e);
      if (t == QLatin1String("dine-in") || t == QLatin1String("collection") || t == QLatin1String("delivery"))
        services.push_back(u8(t));
    }
    taken["services"] = std::move(services);
  }
  if (taken.empty()) return Res::bad(QStringLiteral("Nothing to change."));
  Json branch = c.db().metaJson(kBranch);
  // Merged key by key, so branch fields outside this request, such as the address or VAT, keep
  // their values.
  for (const auto& [key, value] : taken.items()) branch[key] = value;
  c.db().setMetaJson(kBranch, branch);
  // The answer holds only what was accepted, which lets the caller see which of its fields were
  // passed over. "ok" is added to this copy and does not reach the stored branch.
  Json out = taken;
  out["ok"] = true;
  return Res::json(200, out);
}

Res selfDevices(Core& c, Req&) { return Res::json(200, Json::array({selfDevice(c)})); }

Res updateSelfDevice(Core& c, Req& req) {
  // The only device that can be changed is this till, so an id other than its own is answered as
  // not found.
  if (req.param("id") != c.db().meta(QStringLiteral("deviceId")).value_or(QString()))
    return Res::bad(QStringLiteral("Device not found."), 404);
  const Json body = req.map();
  Json device = c.db().metaJson(kDevice);
  // The list replaces the old one as a whole, each entry turned into text. An empty list clears
  // the tabs, while a missing or non-array value leaves them alone.
  if (const Json& tabs = at(body, "tabs"); tabs.is_array()) {
    Json list = Json::array();
    for (const Json& t : tabs) list.push_back(u8(jr::textOf(t)));
    device["tabs"] = std::move(list);
  }
  if (isBool(at(body, "hasDrawer"))) device["hasDrawer"] = at(body, "hasDrawer");
  // An empty or missing text keeps what is stored, so these two can be changed but not cleared
  // from here.
  for (const char* key : {"ordersView", "orientation"})
    if (const QString v = s(body, key); !v.isEmpty()) device[key] = u8(v);
  c.db().setMetaJson(kDevice, device);
  return Res::json(200, selfDevice(c));
}

}  // namespace tavrin::local::device
