/*
 * Turns the device profile's JSON into plain structs and fills gaps from deviceDefaults().
 * standAlone() edits the profile in place, so it has to run before the readers if they are to see
 * its overrides. readFull() and readRefresh() both take the branch rules from readBranchPolicy()
 * and the sensor settings from sensorTasksOf(); the first settles most missing keys with defaults,
 * while the second leaves many of them absent so that the caller can tell "not sent" from a value.
 * Lookups of nested objects go through member(), whose null result lets a missing "branch" or
 * "device" be read like an empty one.
 */
#include "session/profile_reader.h"

#include "session/host_check.h"

#include <algorithm>
#include <cmath>

namespace tavrin::profile {

using jr::field;

namespace {

// A default-built Json is null. It sits at namespace scope because member() hands out references
// to it, which must outlive the call.
const Json kNull;

// The member of an object, or null.
const Json& member(const Json& obj, std::string_view key) {
  // The result refers into `obj` itself, so it holds only as long as `obj` lives and is not
  // restructured.
  const Json* v = field(obj, key);
  return v ? *v : kNull;
}

QString textOr(const Json& obj, std::string_view key, const QString& fallback = {}) {
  return jr::textOr(obj, {key}, fallback);
}

// Absent stays distinct from an empty text here, which the refresh needs in order to leave a
// current value alone.
std::optional<QString> textIf(const Json& obj, std::string_view key) { return jr::text(obj, {key}); }

// A whole number: a present value that is not a number throws; the integer part, held within int.
std::optional<int> wholeIf(const Json& obj, std::string_view key) {
  auto n = jr::integer(obj, {key});
  if (!n) return std::nullopt;
  // The clamp comes before the narrowing, so 3000000000 becomes 2147483647 instead of wrapping to
  // a negative number.
  return int(std::clamp<std::int64_t>(*n, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// The fallback covers a missing value only; a value of the wrong kind still throws out of
// wholeIf().
int wholeOr(const Json& obj, std::string_view key, int fallback) { return wholeIf(obj, key).value_or(fallback); }

// Each entry's text form.
QStringList textsOf(const Json& list) {
  QStringList out;
  for (const Json& e : list) out << jr::textOf(e);
  return out;
}

// A list whose entries are read as texts; a present value that is not a list throws.
QStringList textListOr(const Json& obj, std::string_view key) {
  // A missing list and an empty one both come back as an empty QStringList, so callers that must
  // tell them apart test is_array() themselves.
  const Json* l = jr::list(obj, {key});
  return l ? textsOf(*l) : QStringList{};
}

}  // namespace

// Profiles of any other role, or without a "device" object, pass through unchanged. The overrides
// replace what the server sent: readers then see no master, standby or hub, and the terminal id is
// the one passed in, even when the profile names another.
void standAlone(Json& profile, const QString& currentTerminalId) {
  if (!profile.is_object()) return;
  auto d = profile.find("device");
  if (d == profile.end() || !d->is_object()) return;
  const Json* role = field(*d, "role");
  if (!role || jr::textOf(*role) != QLatin1String("mobile-till")) return;
  // The nested objects first: adding a top-level key may move the others (the object keeps its key order).
  (*d)["isBranchMaster"] = false;
  (*d)["isStandbyMaster"] = false;
  (*d)["realtime"] = "timer";
  (*d)["terminalId"] = jr::ss(currentTerminalId);
  // A missing "branch" is not created, since readBranchPolicy() treats the presence of that object
  // as a sign that contact details were delivered.
  auto b = profile.find("branch");
  if (b != profile.end() && b->is_object()) {
    (*b)["orderingNetwork"] = "lanFirst";
    (*b)["syncMode"] = "hybrid";
    (*b)["cloudSync"] = "instant";
  }
  profile["hub"] = nullptr;
  profile["master"] = nullptr;
  profile["standby"] = nullptr;
}

QString PeerAddress::stored() const {
  // An IPv4 address or a name as it always was; an IPv6 address in brackets, so that its colons stay apart from
  // the port's.
  return host.isEmpty() ? QString() : hostInAddress(host) + QLatin1Char(':') + QString::number(port);
}

// A value that is not an object, or a host that plainHost() refuses, gives the default peer with
// port 0. An empty host keeps the delivered port, and because operator== compares both fields, two
// peers without a host can still differ.
PeerAddress peerOf(const Json& value) {
  if (!value.is_object()) return {};
  const QString text = textOr(value, "host");
  const int port = wholeOr(value, "port", 0);
  if (text.isEmpty()) return {QString(), port};
  auto host = plainHost(text);
  if (!host) return {};
  return {*host, port};
}

// Reads back what stored() writes. "till:8080" gives host "till" and port 8080, "till:abc" keeps
// the host with port 0, and a text without a colon gives the default peer.
PeerAddress peerFromStored(const QString& text) {
  // The port follows the last colon; the host before it is a name, an IPv4 address or an IPv6 address (in
  // brackets, or without them as an older build wrote it).
  const qsizetype colon = text.lastIndexOf(QLatin1Char(':'));
  // Covers the empty text too, which is what stored() writes for a peer without a host.
  if (colon < 0) return {};
  // Cutting at the last colon is what makes an unbracketed IPv6 address work: "fe80::1:8080"
  // splits into "fe80::1" and "8080".
  auto host = plainHost(text.left(colon));
  if (!host) return {};
  bool ok = false;
  const int port = text.mid(colon + 1).toInt(&ok);
  return {*host, ok ? port : 0};
}

std::vector<DiscountRule> readDiscountRules(const Json& list) {
  std::vector<DiscountRule> rules;
  if (!list.is_array()) return rules;
  for (const Json& e : list) {
    if (!e.is_object()) continue;
    const double percent = jr::numberOr(e, {"percent"}, 0);
    // Written as a negated comparison so that NaN is skipped along with zero and negative numbers;
    // a missing percent arrives here as 0 and is skipped as well.
    if (!(percent > 0)) continue;
    DiscountRule r;
    r.name = textOr(e, "name");
    r.percent = percent;
    // Missing categories leave the rule with an empty list, while a present value that is not a
    // list throws and ends the whole reading.
    if (const Json* cats = jr::list(e, {"categories"}))
      for (const Json& c : *cats) r.categories << jr::textOf(c);
    r.scope = textOr(e, "scope");
    rules.push_back(std::move(r));
  }
  return rules;
}

std::vector<SignageSlide> slidesOf(const Json& signage) {
  std::vector<SignageSlide> slides;
  if (!signage.is_object()) return slides;
  const Json* list = field(signage, "slides");
  if (!list || !list->is_array()) return slides;
  for (const Json& e : *list) {
    if (!e.is_object()) continue;
    SignageSlide s;
    // Read before the checks below, so a "seconds" that is not a number throws even for a slide
    // that would have been skipped. Absent stays absent for the caller to settle.
    s.seconds = wholeIf(e, "seconds");
    const QString kind = textOr(e, "kind", QStringLiteral("image"));
    if (kind == QLatin1String("item")) {
      s.kind = kind;
      s.itemId = textOr(e, "itemId").trimmed();
      if (s.itemId.isEmpty()) continue;
    } else {
      // Every kind other than "item" is treated as an image: a slide of kind "video" with a url is
      // kept as an image, and one without a url is dropped.
      s.kind = QStringLiteral("image");
      s.url = textOr(e, "url").trimmed();
      if (s.url.isEmpty()) continue;
    }
    slides.push_back(std::move(s));
  }
  return slides;
}

// The first object entry whose "integrated" or "local" is the boolean true wins, and later ones
// are not looked at. A text "true" or the number 1 does not count.
std::optional<OwnHead> ownHeadOf(const Json& list) {
  if (!list.is_array()) return std::nullopt;
  for (const Json& e : list) {
    if (!e.is_object()) continue;
    const Json& integrated = member(e, "integrated");
    const Json& local = member(e, "local");
    if (!(integrated.is_boolean() && integrated.get<bool>()) && !(local.is_boolean() && local.get<bool>())) continue;
    OwnHead head;
    const Json& dots = member(e, "dots");
    const Json& wide = member(e, "wide");
    // A width below 200 is ignored in favour of the "wide" flag. With dots 150 and wide false the
    // result is 384; with wide missing or true it is 576.
    if (dots.is_number() && dots.get<double>() >= 200)
      head.dots = jr::clampToInt(dots.get<double>());
    else
      head.dots = (wide.is_boolean() && !wide.get<bool>()) ? 384 : 576;
    const Json& density = member(e, "density");
    if (density.is_number()) {
      const int d = jr::clampToInt(density.get<double>());
      // Out of range means absent here, not clamped: 20 leaves the density unset, so the current
      // darkness stays. The shift below is clamped instead, so 1500 becomes 1200 and -5 becomes 0.
      if (d >= 1 && d <= 15) head.density = d;
    }
    head.method = textOr(e, "method", QStringLiteral("auto"));
    head.designName = textOr(e, "template");
    const Json& shift = member(e, "shift");
    head.shift = shift.is_number() ? std::clamp(jr::clampToInt(shift.get<double>()), 0, 1200) : 0;
    return head;
  }
  return std::nullopt;
}

SensorTasks sensorTasksOf(const Json& device) {
  SensorTasks t;
  if (!device.is_object()) return t;
  // The key test keeps "not sent" apart from "sent as false", which trueOnly() alone could not
  // express.
  if (device.contains("bleScan")) t.bleScan = jr::trueOnly(device, {"bleScan"});
  t.now = jr::trueOnly(device, {"bleScanNow"});
  // The limits apply to the default as well as to a delivered value; 2 becomes 5 and 1000 becomes
  // 300.
  t.seconds = std::clamp(wholeOr(device, "bleScanSeconds", deviceDefaults().bleScanSeconds), 5, 300);
  const Json* watch = field(device, "bleWatch");
  if (watch && watch->is_array()) {
    // Collected apart from the result so that an empty "bleWatch" list yields a present but empty
    // watch list, while a missing one stays absent.
    std::vector<BleWatch> list;
    for (const Json& e : *watch) {
      if (!e.is_object()) continue;
      const QString mac = textOr(e, "mac");
      if (mac.trimmed().isEmpty()) continue;
      BleWatch w;
      // Lower case without colons gives one spelling per address: "AA:BB:CC:00:11:22" becomes
      // "aabbcc001122".
      w.mac = mac.toLower().remove(QLatin1Char(':'));
      w.everySeconds = std::clamp(wholeOr(e, "everySeconds", 300), 30, 86400);
      w.label = textOr(e, "label");
      list.push_back(std::move(w));
    }
    t.watch = std::move(list);
  }
  return t;
}

KioskReceipt kioskReceiptOf(const Json& branch) {
  KioskReceipt k;
  if (!branch.is_object()) return k;
  const Json& mode = member(branch, "kioskReceipt");
  k.mode = (mode.is_string() && mode.get_ref<const std::string&>() == "always") ? QStringLiteral("always")
                                                                                 : deviceDefaults().kioskReceipt;
  const Json& hour = member(branch, "kioskReceiptFromHour");
  if (hour.is_number()) {
    const double h = hour.get<double>();
    // Only whole hours from -1 to 23 are taken; 8.5 or 24 leaves the default in place instead of
    // being rounded or clamped.
    if (std::isfinite(h) && h == std::floor(h) && h >= -1 && h <= 23) k.fromHour = int(h);
  }
  return k;
}

// Applies the rule of kioskReceiptOf() to a value from storage, so an unknown or missing mode
// falls back in the same way.
QString kioskReceiptModeOf(const std::optional<QString>& stored) {
  return stored && *stored == QLatin1String("always") ? QStringLiteral("always") : deviceDefaults().kioskReceipt;
}

int kioskReceiptFromHourOf(const std::optional<std::int64_t>& stored) {
  return stored && *stored >= -1 && *stored <= 23 ? int(*stored) : deviceDefaults().kioskReceiptFromHour;
}

BranchPolicy readBranchPolicy(const Json& profile) {
  BranchPolicy p;
  const Json& b = member(profile, "branch");
  // Contact details are set as a whole: a "branch" without any of these keys still yields a
  // present value with empty texts, whereas no "branch" yields none.
  if (b.is_object()) {
    ContactDetails c;
    c.address = textOr(b, "addressLine");
    c.postcode = textOr(b, "postcode");
    c.phone = textOr(b, "phone");
    c.email = textOr(b, "email");
    c.website = textOr(b, "website");
    c.legalName = textOr(b, "legalName");
    c.legalAddress = textOr(b, "legalAddress");
    p.contact = c;
  }
  const Json& sc = member(b, "serviceCharge");
  if (sc.is_object()) {
    ServiceCharge s;
    s.rate = jr::numberOr(sc, {"rate"}, deviceDefaults().serviceChargeRate);
    s.services = textListOr(sc, "services");
    s.removable = jr::unlessFalse(sc, {"removable"});
    p.serviceCharge = s;
  }
  const Json& rules = member(b, "discountRules");
  if (rules.is_array()) {
    p.discountRules = readDiscountRules(rules);
    // The raw list is kept beside the parsed rules because readDiscountRules() drops entries and
    // keeps only the fields it knows.
    p.discountRulesValue = rules;
  }
  const Json& vat = member(b, "vat");
  if (vat.is_object()) {
    VatRule v;
    v.registered = jr::trueOnly(vat, {"registered"});
    v.rate = jr::numberOr(vat, {"rate"}, deviceDefaults().vatRate);
    v.number = textOr(vat, "number");
    p.vat = v;
  }
  const Json& tenders = member(b, "tenders");
  if (tenders.is_array()) p.tenders = textsOf(tenders);
  const Json& services = member(b, "services");
  if (services.is_array()) p.services = textsOf(services);
  // From here on the plain fields are read even when `b` is null, so a missing "branch" gives them
  // their defaults rather than marking them absent.
  p.payBeforeKitchen = jr::trueOnly(b, {"payBeforeKitchen"});
  p.tableService = jr::unlessFalse(b, {"tableService"});
  p.unpaidToKitchen = jr::trueOnly(b, {"unpaidToKitchen"});
  p.loyaltyCard = jr::trueOnly(b, {"loyaltyCard"});
  p.loyaltyJoinUrl = textOr(b, "loyaltyJoinUrl");
  p.loyaltyCardName = textOr(b, "loyaltyCardName");
  p.askFeedback = jr::unlessFalse(b, {"askFeedback"});
  p.kioskReceipt = kioskReceiptOf(b);
  const Json& hour = member(b, "tradingDayStartHour");
  // Unlike the kiosk hour, this one is clamped: 25 becomes 23 and -3 becomes 0.
  if (hour.is_number()) p.tradingDayStartHour = std::clamp(jr::clampToInt(hour.get<double>()), 0, 23);
  const Json& printers = member(b, "stationPrinters");
  if (printers.is_array()) {
    p.stationPrinters = printers;
    p.ownHead = ownHeadOf(printers);
  }
  return p;
}

FullProfile readFull(const Json& profile) {
  if (!profile.is_object()) throw JsonError("the device profile is not a JSON object");
  const DeviceFields& fallback = deviceDefaults();
  FullProfile f;
  f.policy = readBranchPolicy(profile);
  const Json& b = member(profile, "branch");
  f.subdomain = jr::strictText(b, {"subdomain"}).value_or(QString());
  f.currency = jr::strictText(b, {"currency"}).value_or(deviceDefaults().currency);
  f.nfcToken = textOr(b, "nfcToken");

  const Json& d = member(profile, "device");
  f.hasDevice = d.is_object();
  // Without a "device" object these fields keep the initial values of FullProfile. The device
  // fields after this block are read in either case and reach their fallbacks through the null
  // `d`.
  if (f.hasDevice) {
    f.station = textOr(d, "station");
    f.screens = textOr(d, "screens", fallback.screens);
    f.orientation = textOr(d, "orientation", fallback.orientation);
    const Json& tabs = member(d, "tabs");
    if (tabs.is_array()) f.tabs = textsOf(tabs);
    f.hasDrawer = jr::unlessFalse(d, {"hasDrawer"});
    f.sharePrinter = jr::trueOnly(d, {"sharePrinter"});
    f.printArrivals = jr::trueOnly(d, {"printArrivals"});
    f.ordersView = textOr(d, "ordersView", fallback.ordersView);
    f.takesPayment = jr::trueOnly(d, {"takesPayment"});
    f.requireSignIn = jr::unlessFalse(d, {"requireSignIn"});
    f.productSummary = jr::unlessFalse(d, {"productSummary"});
    f.bell = jr::unlessFalse(d, {"bell"});
    f.sensors = sensorTasksOf(d);
  }
  // The word "null" stands for a missing role, so a reader of this field cannot tell it from a
  // role sent as that text.
  f.roleAsArrived = textIf(d, "role").value_or(QStringLiteral("null"));
  f.prints = textOr(d, "prints", fallback.prints);
  const Json& printer = member(d, "printer");
  if (printer.is_object()) f.printerTemplate = textIf(printer, "template");
  f.invoice = textOr(d, "invoice", fallback.invoice);
  f.update = textOr(d, "update", fallback.update);
  f.build = wholeOr(profile, "build", fallback.build);
  f.terminalId = textOr(d, "terminalId");
  f.isMaster = jr::trueOnly(d, {"isBranchMaster"});
  f.realtime = textOr(d, "realtime", fallback.realtime);

  f.master = peerOf(member(profile, "master"));
  // Copied as it came, without a check of its kind; a missing hub is stored as JSON null.
  f.hub = member(profile, "hub");

  f.syncMode = textOr(b, "syncMode", fallback.syncMode);
  f.syncIntervalMinutes = wholeOr(b, "syncIntervalMinutes", fallback.syncIntervalMinutes);
  f.cloudSync = textOr(b, "cloudSync", fallback.cloudSync);
  f.orderingNetwork = textOr(b, "orderingNetwork", fallback.orderingNetwork);

  const Json& branding = member(profile, "branding");
  if (branding.is_object()) f.branding = branding;
  return f;
}

RefreshProfile readRefresh(const Json& profile) {
  if (!profile.is_object()) throw JsonError("the device profile is not a JSON object");
  RefreshProfile r;
  r.policy = readBranchPolicy(profile);
  const Json& build = member(profile, "build");
  // A build that is not a number is ignored here, while readFull() reads the same key through
  // wholeOr(), which throws.
  if (build.is_number()) r.build = jr::clampToInt(build.get<double>());
  const Json& d = member(profile, "device");
  const Json& b = member(profile, "branch");
  r.update = textIf(d, "update");
  r.hub = member(profile, "hub");
  r.hasDevice = d.is_object();
  if (r.hasDevice) r.sensors = sensorTasksOf(d);
  if (auto name = textIf(b, "name"); name && !name->isEmpty()) r.branchName = name;
  // The device name is trimmed before it is judged and stored, so " Till 2 " becomes "Till 2" and
  // blanks alone count as absent. The branch name above is taken untrimmed.
  if (auto name = textIf(d, "name"); name && !name->trimmed().isEmpty()) r.deviceName = name->trimmed();
  const Json& branding = member(profile, "branding");
  if (branding.is_object()) r.branding = branding;
  r.master = peerOf(member(profile, "master"));
  r.standby = peerOf(member(profile, "standby"));

  r.role = textIf(d, "role");
  // These two flags and `realtime` are not optional: a key missing from the profile yields the
  // default, not "keep the current value".
  r.isMaster = jr::trueOnly(d, {"isBranchMaster"});
  r.isStandbyMaster = jr::trueOnly(d, {"isStandbyMaster"});
  r.realtime = textOr(d, "realtime", deviceDefaults().realtime);
  r.station = textIf(d, "station");
  r.prints = textIf(d, "prints");
  r.terminalId = textIf(d, "terminalId");

  const Json& board = member(d, "board");
  if (board.is_object()) {
    r.board.templ = textIf(board, "template");
    r.board.imageUrl = textIf(board, "imageUrl");
    r.board.imageFit = textIf(board, "imageFit");
    r.board.x = jr::number(board, {"imageX"});
    r.board.y = jr::number(board, {"imageY"});
    r.board.zoom = jr::number(board, {"imageZoom"});
  }
  const Json& signage = member(d, "signage");
  // Recorded separately because an empty slide list alone would not show whether signage was sent
  // without usable slides or not sent at all.
  r.signage.isObject = signage.is_object();
  if (r.signage.isObject) {
    r.signage.slides = slidesOf(signage);
    r.signage.dwellSeconds = wholeIf(signage, "dwellSeconds");
    r.signage.fit = textIf(signage, "fit");
    r.signage.slot = wholeIf(signage, "slot");
    r.signage.slotCount = wholeIf(signage, "slots");
  }
  const Json& kiosk = member(d, "kiosk");
  r.kioskLock = jr::trueOnly(kiosk, {"lock"});
  r.kioskUnlockHash = textOr(kiosk, "unlockHash");

  // The same keys as in readFull(), but without defaults, so an absent one can leave the current
  // setting alone.
  r.syncMode = textIf(b, "syncMode");
  r.syncIntervalMinutes = wholeIf(b, "syncIntervalMinutes");
  r.cloudSync = textIf(b, "cloudSync");
  r.orderingNetwork = textIf(b, "orderingNetwork");
  return r;
}

}  // namespace tavrin::profile
