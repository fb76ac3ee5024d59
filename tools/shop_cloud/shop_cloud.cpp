// The shop: its store and first content, the paired devices, what only a shop of several devices asks of the
// device API, and the events its devices are told of. The connections are in shop_cloud_wire.cpp.

#include "tools/shop_cloud/shop_cloud.h"

#include "core/platform/clock.h"
#include "core/platform/dev_log.h"
#include "core/platform/preferences.h"
#include "core/platform/task_scope.h"
#include "net/http_stream.h"
#include "net/zone_client.h"
#include "solin/local/local_shop.h"
#include "solin/local/shop_db.h"
#include "ui/staff_pin.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTextStream>
#include <QUrl>
#include <QUrlQuery>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <cmath>

namespace tavrin::shopcloud {

namespace {

std::string u8(const QString& s) { return s.toStdString(); }

// Tokens are kept only in this form. `claim()` stores the hash and `deviceOf()` hashes what a
// request brings, so a change here unpairs the devices already in devices.json.
QString hashOf(const QByteArray& token) {
  return QString::fromLatin1(QCryptographicHash::hash(token, QCryptographicHash::Sha256).toHex());
}

// Text that is not valid UTF-8 is written with replacement characters; with the library's default
// handler `dump()` would throw instead.
ShopCloud::Answer json(int status, const Json& value) {
  ShopCloud::Answer a;
  a.status = status;
  a.body = QByteArray::fromStdString(value.dump(-1, ' ', false, Json::error_handler_t::replace));
  return a;
}

ShopCloud::Answer refusal(int status, const char* message) { return json(status, Json{{"message", message}}); }

// The starter menu's prices, and the station each section's tickets go to.
struct Price {
  const char* item;
  double price;
};
const Price kPrices[] = {
    {"Soup of the day", 5.5}, {"Garlic bread", 4.25},   {"Salad", 6.0},       {"Steak", 18.5},
    {"Chicken", 13.0},        {"Fish of the day", 14.5}, {"Pasta", 11.0},      {"Vegetarian main", 12.0},
    {"Ice cream", 4.5},       {"Cheesecake", 5.75},      {"Brownie", 5.0},     {"Still water", 2.0},
    {"Sparkling water", 2.2}, {"Soft drink", 2.8},       {"Juice", 3.1},       {"Tea", 2.2},
    {"Coffee", 2.6},
};
// Any other section, a nameless one included, falls to the kitchen.
QString stationOf(const QString& section) {
  return section == QLatin1String("Drinks") || section == QLatin1String("Hot drinks") ? QStringLiteral("bar")
                                                                                     : QStringLiteral("kitchen");
}

// The staff beside the owner: name, role, PIN.
struct Member {
  const char* first;
  const char* last;
  const char* role;
  const char* pin;
};
const Member kStaff[] = {{"Ann", "Waite", "waiter", "1111"},
                         {"Ben", "Cole", "staff", "2222"},
                         {"Cara", "Lane", "manager", "333333"}};

}  // namespace

// The order matters while running: `loadDevices()` builds `devices_` in the same order, so one
// index serves for both, and `acting_`, the keys of `hubAddress_` and `Sale::device` are such
// indexes too. The files store the role's code instead, so their entries still find their role
// when the table is reordered.
const std::vector<Role>& roles() {
  static const std::vector<Role> table = {
      {"till", "pos", "Front till"},       {"till2", "pos", "Bar till"},
      {"kitchen", "kitchen", "Kitchen"},   {"board", "status-board", "Collection board"},
      {"signage", "signage", "Menu screen"}, {"kiosk", "kiosk", "Kiosk"},
      {"waiter", "waiter", "Handset"},
  };
  return table;
}

// Reads "station=host:port", for example "bar=localhost:9100". The pattern admits up to five
// digits, so 70000 gets through it and is turned away by the range check. A station in capitals or
// a host with a colon in it does not match.
std::optional<Printer> Printer::parse(const QString& text) {
  static const QRegularExpression form(QStringLiteral("^([a-z0-9_-]+)=([A-Za-z0-9.-]+):([0-9]{1,5})$"));
  const auto m = form.match(text.trimmed());
  if (!m.hasMatch()) return std::nullopt;
  const int port = m.captured(3).toInt();
  if (port < 1 || port > 65535) return std::nullopt;
  return Printer{m.captured(1), m.captured(2), port};
}

// The order of the steps counts. The log and the PINs are built on the preferences, and the PINs
// on the zone client as well. `setUp()` must come before `loadDevices()`, which takes new ids from
// the shop's store, and the codes can be written only once the devices have them.
ShopCloud::ShopCloud(QString folder, Options options, QObject* parent)
    : QObject(parent), folder_(std::move(folder)), options_(std::move(options)) {
  QDir().mkpath(folder_);
  clock_ = std::make_unique<Clock>();
  random_ = std::make_unique<ShopRandom>();
  prefs_ = std::make_unique<Preferences>(QDir(folder_).filePath(QStringLiteral("preferences.json")));
  log_ = std::make_unique<DevLog>(*prefs_, *clock_, QString());
  zone_ = std::make_unique<ZoneClient>(*clock_, ZoneClientOptions{{QStringLiteral("support.invalid")}});
  // The address is asked for at each call rather than stored, because the port is not settled
  // until `listen()` has run.
  pins_ = std::make_unique<StaffPin>(*prefs_, *zone_, [this] { return base(); });
  // Stands in for the last time a till was heard until it is first heard, so both tills get a full
  // quiet period after a start.
  startedAt_ = now().nowMs();
  setUp();
  loadDevices();
  writeCodes();

  server_.setMaxPendingConnections(1);
  connect(&server_, &QTcpServer::newConnection, this, &ShopCloud::accept);
  ping_.setInterval(options_.eventPingMs);
  connect(&ping_, &QTimer::timeout, this, [this] {
    // In an event stream a line that begins with a colon is a comment: it puts bytes on an idle
    // connection without the device seeing an event.
    for (Connection* c : held_) streamWrite(c, QByteArrayLiteral(": ping\n\n"));
  });
  ping_.start();
}

ShopCloud::~ShopCloud() {
  scope_.close();
  server_.close();
  // Moved out first, so the loop runs over a list that nothing done while ending a connection can
  // change through `held_`. The shop goes last, after the tasks and connections that use it.
  const QList<Connection*> held = std::exchange(held_, {});
  for (Connection* c : held) endConnection(c);
  if (shop_) shop_->uninstall();
}

bool ShopCloud::listen(quint16 port) { return server_.listen(QHostAddress::LocalHost, port); }

QString ShopCloud::base() const { return QStringLiteral("http://127.0.0.1:%1").arg(port()); }

QString ShopCloud::codesFile() const { return QDir(folder_).filePath(QStringLiteral("codes.txt")); }

// Gives an empty string for a role that is not in the table.
QString ShopCloud::codeOf(const QString& role) const {
  for (const Device& d : devices_)
    if (d.role == role) return d.code;
  return {};
}

ShopDb& ShopCloud::db() { return shop_->db(); }

// Needs only the folder, not a running service, and returns the orders by row id. SQLiteCpp throws
// when the database cannot be opened, for example because there is none yet, so a caller has to
// expect that.
std::vector<Json> ShopCloud::ordersIn(const QString& folder) {
  const QString file =
      QDir(QDir(folder).filePath(QStringLiteral("shop"))).filePath(QString::fromLatin1(ShopDb::kFileName));
  // Read only, beside the stand-in's own connection: a write under way makes this wait for it, not fail.
  SQLite::Database db(file.toStdString(), SQLite::OPEN_READONLY, 5000);
  SQLite::Statement st(db, "SELECT json FROM docs WHERE coll = 'orders' ORDER BY rowid");
  std::vector<Json> out;
  while (st.executeStep()) {
    const std::string text = st.getColumn(0).getString();
    // Parsing without exceptions gives a discarded value for broken text. That is not an object,
    // so such a row is left out and the rest are still returned.
    Json order = Json::parse(text, nullptr, false);
    if (order.is_object()) out.push_back(std::move(order));
  }
  return out;
}

void ShopCloud::say(const QString& line) const {
  if (options_.say) {
    options_.say(line);
    return;
  }
  QTextStream(stdout) << line << Qt::endl;
}

// --- the shop ----------------------------------------------------------------------------------------------------

// A plain card of the dish's name as a picture in the folder, its address ("" when it could not be written).
QString ShopCloud::pictureOf(const QString& id, const QString& name) const {
  static const QRegularExpression safe(QStringLiteral("[^A-Za-z0-9_-]"));
  // The id becomes a file name, so everything but letters, digits, underscore and hyphen goes:
  // "../a.b" becomes "ab" and stays inside the pictures folder. An id with nothing left gets no
  // picture.
  const QString file = QString(id).remove(safe);
  if (file.isEmpty() || !QDir().mkpath(QDir(folder_).filePath(QStringLiteral("pictures")))) return {};
  const QString path = QDir(folder_).filePath(QStringLiteral("pictures/%1.svg").arg(file));
  // The name is placed inside XML, where a bare "&" or "<" would make the picture unreadable:
  // "Fish & chips" goes in as "Fish &amp; chips".
  QString text = name.toHtmlEscaped();
  QSaveFile f(path);
  if (!f.open(QIODevice::WriteOnly)) return {};
  f.write(QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"1920\" height=\"1080\">"
                         "<rect width=\"1920\" height=\"1080\" fill=\"#3f2a1d\"/>"
                         "<text x=\"960\" y=\"420\" font-size=\"120\" font-family=\"sans-serif\" fill=\"#f5e6d3\" "
                         "text-anchor=\"middle\">%1</text></svg>\n")
              .arg(text)
              .toUtf8());
  if (!f.commit()) return {};
  return QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString();
}

// Runs at each start. Installing the shop is needed every time, while the prices, pictures and
// staff are written only when the shop reports that it was seeded.
void ShopCloud::setUp() {
  SolinAccount account;
  account.id = QStringLiteral("shopcloud");
  account.businessName = QStringLiteral("The Crown");
  account.kind = QStringLiteral("restaurant");
  account.email = QStringLiteral("owner@the-crown.invalid");
  account.postcode = QStringLiteral("AB1 2CD");

  LocalShopSetup setup;
  setup.folder = QDir(folder_).filePath(QStringLiteral("shop"));
  setup.menuChoice = QStringLiteral("starter");
  setup.random = random_.get();
  setup.services.account = [account] { return std::optional<SolinAccount>(account); };
  setup.services.bases = ApiBases{[this] { return base(); }, [this] { return base(); }, [this] { return base(); }};
  setup.services.clock = clock_.get();
  setup.services.log = log_.get();
  setup.services.pins = pins_.get();
  shop_ = LocalShop::install(*zone_, std::move(setup));
  // The device API is reached over this service's connections only, never through the client.
  zone_->clearLocalHandler();
  // Without this return each start would add the three staff members again under new ids and put
  // the listed prices back over any changed since.
  if (!shop_->seeded()) return;

  ShopDb& store = shop_->db();
  store.tx([&] {
    // Filled from the sections and read by the items, so the sections have to come first. An item
    // whose category is not among them gets an empty station.
    QHash<QString, QString> stations;
    for (Json section : store.all(QStringLiteral("foodcategories"))) {
      const QString station = stationOf(QString::fromStdString(section.value("name", std::string())));
      stations.insert(QString::fromStdString(section.value("_id", std::string())), station);
      section["station"] = u8(station);
      store.put(QStringLiteral("foodcategories"), section);
    }
    for (Json item : store.all(QStringLiteral("fooditems"))) {
      const std::string name = item.value("name", std::string());
      for (const Price& p : kPrices)
        if (name == p.item) item["price"] = p.price;
      // A picture of each dish, so the menu screen has something to show (and a call to show over it).
      const QString picture = pictureOf(QString::fromStdString(item.value("_id", std::string())),
                                        QString::fromStdString(name));
      if (!picture.isEmpty()) item["image"] = u8(picture);
      item["needsPrice"] = false;
      item["isActive"] = true;
      item["showInKiosk"] = true;
      item["station"] = u8(stations.value(QString::fromStdString(item.value("categoryId", std::string()))));
      store.put(QStringLiteral("fooditems"), item);
    }
    const Json now = u8(QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs));
    // Done before the other staff are added; after them, this loop would give them the owner's PIN
    // too. The hash is made with the record's own id, so it holds for that record alone.
    for (Json owner : store.all(QStringLiteral("staffs"))) {
      owner["pinHash"] = u8(StaffPin::hashWith(QStringLiteral("123456"), QString::fromStdString(owner["_id"]),
                                               QString::fromLatin1(StaffPin::kDefaultSalt)));
      store.put(QStringLiteral("staffs"), owner);
    }
    for (const Member& m : kStaff) {
      const QString id = store.newId();
      store.put(QStringLiteral("staffs"),
                Json{{"_id", u8(id)},
                     {"firstName", m.first},
                     {"lastName", m.last},
                     {"email", ""},
                     {"role", m.role},
                     {"isActive", true},
                     {"cardUid", nullptr},
                     {"pinHash", u8(StaffPin::hashWith(QString::fromLatin1(m.pin), id,
                                                       QString::fromLatin1(StaffPin::kDefaultSalt)))},
                     {"createdAt", now}});
    }
    store.bumpMenu(true);
  });
}

// --- the devices -------------------------------------------------------------------------------------------------

void ShopCloud::loadDevices() {
  // Makes one device for each role, taking id, code and tokens from devices.json where they are
  // kept there. A missing or unreadable file counts as empty: the devices then get new ids and
  // codes, and have no tokens until they pair again. Needs the shop's store to be open.
  Json kept = Json::object();
  QFile f(QDir(folder_).filePath(QStringLiteral("devices.json")));
  if (f.open(QIODevice::ReadOnly)) {
    kept = Json::parse(f.readAll().toStdString(), nullptr, false);
    if (!kept.is_object()) kept = Json::object();
  }
  const Json list = kept.value("devices", Json::array());
  QStringList taken;
  for (const Role& r : roles()) {
    Device d;
    d.role = QString::fromLatin1(r.code);
    for (const Json& k : list) {
      if (!k.is_object() || k.value("role", std::string()) != r.code) continue;
      d.id = QString::fromStdString(k.value("id", std::string()));
      d.code = QString::fromStdString(k.value("code", std::string()));
      for (const Json& t : k.value("tokens", Json::array()))
        if (t.is_string()) d.tokens << QString::fromStdString(t.get<std::string>());
    }
    static const QRegularExpression sixDigits(QStringLiteral("^[0-9]{6}$"));
    // A good code from the file is kept, so pairing codes last across restarts. Otherwise one is
    // drawn until it is free, because `claim()` takes the first device with a matching code. The
    // sum stays within 100000 to 999999: n = 900001 gives 100001.
    while (!sixDigits.match(d.code).hasMatch() || taken.contains(d.code)) {
      quint32 n = 0;
      random_->fill(&n, sizeof n);
      d.code = QStringLiteral("%1").arg(100000 + n % 900000);
    }
    taken << d.code;
    if (d.id.isEmpty()) d.id = shop_->db().newId();
    devices_.push_back(std::move(d));
  }
  // Each hosting till's address under its code, and which of them acts.
  for (const char* code : {"till", "till2"}) {
    const Json* at = kept.contains("hubs") && kept["hubs"].is_object() && kept["hubs"].contains(code)
                         ? &kept["hubs"][code]
                         : nullptr;
    // Port 0 stands for no known hub, so such an entry is passed over.
    if (at && at->is_object() && at->value("port", 0) > 0)
      hubAddress_.insert(hostingIndex(QString::fromLatin1(code)),
                         Peer{QString::fromStdString(at->value("host", std::string())), at->value("port", 0)});
  }
  const int acting = hostingIndex(QString::fromStdString(kept.value("acting", std::string())));
  // An absent or unknown role gives -1 and falls back to the first till. `acting_` is therefore a
  // valid index from here on, which `saveDevices()` and `reviewActing()` rely on without checking.
  acting_ = acting >= 0 ? acting : hostingIndex(QStringLiteral("till"));
  // Written back at once, so that ids and codes drawn just now are the same after the next start.
  saveDevices();

  // Read after the devices are built, since a sale is filed under its role and that has to be
  // turned back into an index.
  QFile salesFile(QDir(folder_).filePath(QStringLiteral("card-sales.json")));
  if (salesFile.open(QIODevice::ReadOnly)) {
    const Json list = Json::parse(salesFile.readAll().toStdString(), nullptr, false);
    for (const Json& k : list.is_array() ? list : Json::array()) {
      if (!k.is_object()) continue;
      Sale sale;
      const QString role = QString::fromStdString(k.value("device", std::string()));
      for (size_t i = 0; i < devices_.size(); ++i)
        if (devices_[i].role == role) sale.device = int(i);
      // A sale whose role is no longer in the table is skipped, and is gone from the file the next
      // time `saveSales()` rewrites it.
      if (sale.device < 0) continue;
      sale.at = QString::fromStdString(k.value("at", std::string()));
      sale.terminalId = QString::fromStdString(k.value("terminalId", std::string()));
      sale.amount = k.value("amount", 0.0);
      sale.currency = QString::fromStdString(k.value("currency", std::string()));
      sale.reference = QString::fromStdString(k.value("reference", std::string()));
      sale.approved = k.value("approved", false);
      sale.ref = QString::fromStdString(k.value("ref", std::string()));
      sale.time = QString::fromStdString(k.value("time", std::string()));
      sale.toldAt = QString::fromStdString(k.value("toldAt", std::string()));
      sales_.push_back(std::move(sale));
    }
  }
}

// Rewrites the whole file from memory, so it must not run before `devices_` and `acting_` are set.
// `QSaveFile` replaces the old file only on commit, which leaves the previous state in place when
// writing fails.
void ShopCloud::saveDevices() {
  Json list = Json::array();
  for (const Device& d : devices_) {
    Json tokens = Json::array();
    for (const QString& t : d.tokens) tokens.push_back(u8(t));
    list.push_back(Json{{"role", u8(d.role)}, {"id", u8(d.id)}, {"code", u8(d.code)}, {"tokens", tokens}});
  }
  Json all{{"devices", list}};
  Json hubs = Json::object();
  for (auto it = hubAddress_.cbegin(); it != hubAddress_.cend(); ++it)
    hubs[u8(devices_[size_t(it.key())].role)] = Json{{"host", u8(it->host)}, {"port", it->port}};
  all["hubs"] = hubs;
  all["acting"] = u8(devices_[size_t(acting_)].role);
  QSaveFile f(QDir(folder_).filePath(QStringLiteral("devices.json")));
  if (f.open(QIODevice::WriteOnly)) {
    f.write(QByteArray::fromStdString(all.dump(2)));
    f.commit();
  }
}

// One line for each device, the role, a space and its code, as in "till 123456".
void ShopCloud::writeCodes() {
  QByteArray text;
  for (const Device& d : devices_) text += d.role.toLatin1() + ' ' + d.code.toLatin1() + '\n';
  QSaveFile f(codesFile());
  if (f.open(QIODevice::WriteOnly)) {
    f.write(text);
    f.commit();
  }
}

// Returns the index of the device the token belongs to, or -1 for none. The length is checked
// before hashing, so an oversized header costs no work. The lookup uses the lower-case header
// name.
int ShopCloud::deviceOf(const Request& head) const {
  const QByteArray token = head.headers.value("x-device-token");
  if (token.isEmpty() || token.size() > 512) return -1;
  const QString hash = hashOf(token);
  for (size_t i = 0; i < devices_.size(); ++i)
    if (devices_[i].tokens.contains(hash)) return int(i);
  return -1;
}

// Claiming is how a device gets its token, so it is the one route that `answer()` serves before it
// asks for a known device.
bool ShopCloud::open(const Request& head) {
  return head.method == "POST" && head.path == QLatin1String("/api/device/claim");
}

// --- answers -----------------------------------------------------------------------------------------------------

QCoro::Task<ShopCloud::Answer> ShopCloud::answer(Request r, int device) {
  // Requests are sorted in a fixed order: claiming, then the check for a known device, then the
  // routes answered here, and what is left goes to the local shop's API. An empty body stays null,
  // and the handlers refuse it themselves where they need one.
  Json body;
  if (!r.body.isEmpty()) {
    // The depth is measured on the raw bytes, so a body 65 levels deep is refused before a tree is
    // built from it.
    if (jr::nestingDepth(r.body, 64) > 64) co_return refusal(400, "That body is nested too deeply.");
    body = Json::parse(r.body.cbegin(), r.body.cend(), nullptr, false);
    if (body.is_discarded()) co_return refusal(400, "That body is not JSON.");
  }
  if (open(r)) co_return claim(body);
  if (device < 0 || size_t(device) >= devices_.size()) co_return refusal(401, "Unknown device.");
  // A reference into `r`, which the coroutine holds by value. It stays good across the awaits
  // below as long as `r` is neither moved from nor passed by reference instead.
  const QString& path = r.path;
  if (r.method == "GET" && path == QLatin1String("/api/device/me")) {
    // Noted before the profile is made, so a takeover that this very request brings about already
    // shows in the answer.
    heard(device);
    co_return json(200, profileOf(device));
  }
  if (r.method == "GET" && path == QLatin1String("/api/device/bootstrap")) co_return json(200, bootstrapOf(device));
  if (r.method == "POST" && path == QLatin1String("/api/device/me/lan")) {
    heard(device);
    co_return tellLan(device, body);
  }
  if (r.method == "GET" && path == QLatin1String("/api/device/peers")) co_return json(200, peers());
  if (r.method == "GET" && path == QLatin1String("/api/device/signage-board")) co_return json(200, signageBoard());
  if (path.startsWith(QLatin1String("/api/device/terminal"))) {
    if (r.method == "GET" && path == QLatin1String("/api/device/terminals")) {
      const QString tid = terminalOf(device);
      Json list = Json::array();
      if (!tid.isEmpty()) list.push_back(Json{{"tid", u8(tid)}, {"name", "Card machine"}, {"status", "Available"}});
      co_return json(200, Json{{"terminals", list}});
    }
    if (r.method == "POST" && path == QLatin1String("/api/device/terminal/sale")) co_return terminalSale(device, body);
    if (r.method == "GET" && path == QLatin1String("/api/device/terminal/status"))
      co_return terminalStatus(device, QUrlQuery(QUrl(QString::fromLatin1(r.target))).queryItemValue(
                                           QStringLiteral("at"), QUrl::FullyDecoded));
    // `terminalSale()` settles the outcome at once, so there is never a sale in progress to stop:
    // both calls just report that it has ended.
    if (r.method == "POST" && (path == QLatin1String("/api/device/terminal/cancel") ||
                               path == QLatin1String("/api/device/terminal/signature")))
      co_return json(200, Json{{"ok", true}, {"message", "The sale has ended on the machine."}});
  }
  if (!path.startsWith(QLatin1String("/api/")) || path.startsWith(QLatin1String("/api/solin/")))
    co_return refusal(404, "Not found.");

  HttpRequest h;
  h.method = r.method;
  // Strict parsing turns a malformed target into an invalid URL, which is refused below instead of
  // being silently repaired.
  h.url = QUrl(base() + QString::fromLatin1(r.target), QUrl::StrictMode);
  if (!h.url.isValid()) co_return refusal(400, "That address cannot be read.");
  for (auto it = r.headers.cbegin(); it != r.headers.cend(); ++it) h.headers.emplaceBack(it.key(), it.value());
  // Copied, not moved: `noteChange()` still needs the request once the shop has answered.
  h.body = r.body;
  std::unique_ptr<HttpStream> stream = co_await scope_(shop_->api().handle(std::move(h)));
  if (!stream) co_return refusal(404, "Not found.");
  const HttpResponse whole = co_await scope_(readWhole(std::move(stream)));
  // A route the stand-alone shop has no answer for is said once here, and answered without the shop's own words.
  if (whole.status == 404 && whole.body.contains("\"code\":\"solin\"")) {
    const QString asked = QString::fromLatin1(r.method) + QLatin1Char(' ') + path.left(200);
    // Both limits bound what is remembered and printed: at most 200 different routes, with the
    // path of each cut to 200 characters.
    if (unknownSaid_.size() < 200 && !unknownSaid_.contains(asked)) {
      unknownSaid_.insert(asked);
      say(QStringLiteral("Not answered here: ") + asked);
    }
    co_return refusal(404, "The shop cloud stand-in does not answer that.");
  }
  Answer a;
  a.status = whole.status;
  a.contentType = whole.header("content-type").value_or(QByteArrayLiteral("application/json"));
  a.body = whole.body;
  // The name goes in before the change is announced, because it rewrites the body that
  // `noteChange()` reads. Reads and failed calls announce nothing.
  if (a.status == 201 && r.method == "POST" && path == QLatin1String("/api/device/orders")) nameTheDevice(a, device);
  if (a.status >= 200 && a.status < 300 && r.method != "GET") noteChange(r, a, body);
  co_return a;
}

// Puts the device's name into the stored order and into the answer, so both agree. The stored
// order is fetched again by its id. When the answer has no id or the order is not found, both stay
// as they are.
void ShopCloud::nameTheDevice(Answer& a, int device) {
  Json answer = Json::parse(a.body.cbegin(), a.body.cend(), nullptr, false);
  if (!answer.is_object() || !answer.contains("_id") || !answer["_id"].is_string()) return;
  const QString id = QString::fromStdString(answer["_id"].get<std::string>());
  std::optional<Json> order = shop_->db().get(QStringLiteral("orders"), id);
  if (!order) return;
  const Json name = roles()[size_t(device)].name;
  (*order)["deviceName"] = name;
  shop_->db().put(QStringLiteral("orders"), *order);
  if (answer.contains("order") && answer["order"].is_object()) answer["order"]["deviceName"] = name;
  a.body = QByteArray::fromStdString(answer.dump(-1, ' ', false, Json::error_handler_t::replace));
}

// Pairs whichever device has the code and gives it a new token. The code is not used up, so the
// same one pairs again later. The plain token appears only in this answer; the hash is what stays.
ShopCloud::Answer ShopCloud::claim(const Json& body) {
  const Json* code = body.is_object() && body.contains("code") ? &body["code"] : nullptr;
  if (!code || !code->is_string()) return refusal(400, "Send the 6-digit code.");
  const QString given = QString::fromStdString(code->get<std::string>());
  for (Device& d : devices_) {
    if (d.code != given) continue;
    const QString token = QStringLiteral("shopcloud_") + random_->hex(24);
    d.tokens << hashOf(token.toLatin1());
    // A role paired again on a new folder keeps the tokens of its last few pairings.
    while (d.tokens.size() > 8) d.tokens.removeFirst();
    // Saved before the token is handed out, so that a restart right after pairing still knows it.
    saveDevices();
    say(QStringLiteral("Paired the %1.").arg(d.role));
    return json(200, Json{{"token", u8(token)}});
  }
  return refusal(404, "That code is not valid.");
}

// Starts from the local shop's own profile and lays over it what depends on the role and on which
// till acts now. The index must be a valid one, as `answer()` has checked.
Json ShopCloud::profileOf(int index) {
  const Device& d = devices_[size_t(index)];
  const Role& role = roles()[size_t(index)];
  Json p = shop_->api().me();
  Json& dev = p["device"];
  // Must come before `acting_` is read below, otherwise the profile could still name a hub that
  // has gone quiet.
  reviewActing();
  const bool till = hostingIndex(d.role) >= 0;
  const bool acting = index == acting_;
  const int standbyIndex = otherHub(acting_);
  dev["_id"] = u8(d.id);
  dev["name"] = role.name;
  dev["role"] = role.role;
  // The kitchen display shows both stations, the kitchen's and the bar's.
  dev["station"] = "";
  // The branch master as paired stays so whichever till acts: a till's role app is made for that and its realtime
  // mode, both kept steady, so that neither till starts its screens again when the other takes over.
  dev["isBranchMaster"] = d.role == QLatin1String("till");
  // This one does follow the acting till. While till2 acts, the first till is branch master and
  // standby at once, and till2 is neither.
  dev["isStandbyMaster"] = till && !acting;
  dev["realtime"] = till ? "hostWs" : "client";
  dev["requireSignIn"] = d.role == QLatin1String("waiter");
  dev["takesPayment"] = till;
  dev["hasDrawer"] = till;
  // Only the acting hub prints, so two running tills do not both print the same kitchen ticket.
  dev["prints"] = acting ? "kitchen" : "none";
  dev["terminalId"] = u8(terminalOf(index));
  // The second way to pay is offered only where `terminalOf()` gives the device a card machine.
  if (!dev["terminalId"].get<std::string>().empty()) p["branch"]["tenders"] = Json::array({"cash", "dojo"});
  if (!till) dev["tabs"] = Json::array();
  // The kiosk takes the money at its card machine before the kitchen sees the order once the shop says so (the
  // file "kiosk-pays-first" in this service's folder); otherwise its customers pay at the counter. A device reads
  // it when it next asks for its profile (a kiosk, as it starts).
  if (d.role == QLatin1String("kiosk")) p["branch"]["payBeforeKitchen"] = kioskPaysFirst();
  Json printers = Json::array();
  for (const Printer& printer : options_.printers)
    printers.push_back(Json{{"station", u8(printer.station)},
                            {"host", u8(printer.host)},
                            {"port", printer.port},
                            {"roles", Json::array({u8(printer.station)})},
                            {"wide", true}});
  p["branch"]["stationPrinters"] = printers;
  // The acting hub is named no master, so it acts as the hub; the standby is named the acting hub; the others are
  // named both.
  const auto address = [](const Peer& peer) { return Json{{"host", u8(peer.host)}, {"port", peer.port}}; };
  // A hub that has not told its port yet is left out, rather than sent with an empty address.
  if (!acting && hubAddress_.contains(acting_)) p["master"] = address(hubAddress_.value(acting_));
  if (!till && hubAddress_.contains(standbyIndex)) p["standby"] = address(hubAddress_.value(standbyIndex));
  return p;
}

// Only whether the file exists counts, not what is in it. It is looked up at each call, so the
// setting can be switched while the service runs.
bool ShopCloud::kioskPaysFirst() const {
  return QFileInfo::exists(QDir(folder_).filePath(QStringLiteral("kiosk-pays-first")));
}

Json ShopCloud::bootstrapOf(int index) {
  Json b = shop_->api().bootstrap();
  const Role& role = roles()[size_t(index)];
  b["device"] = Json{{"_id", u8(devices_[size_t(index)].id)}, {"name", role.name}, {"role", role.role}};
  return b;
}

// A till reports the port of its hub here. Other devices, and a till sending port 0, get the same
// "ok" but change nothing: 0 does not remove an address already known.
ShopCloud::Answer ShopCloud::tellLan(int index, const Json& body) {
  const Device& d = devices_[size_t(index)];
  const Json* port = body.is_object() && body.contains("port") ? &body["port"] : nullptr;
  if (!port || !port->is_number_integer()) return refusal(400, "Send the port.");
  const std::int64_t p = port->get<std::int64_t>();
  if (p < 0 || p > 65535) return refusal(400, "That is not a port.");
  // Every device of this shop is on this machine: a hub is reached on loopback whatever address it names.
  if (p > 0 && hostingIndex(d.role) >= 0) {
    // A till may report the same port again and again; only a new one is announced and saved.
    const auto known = hubAddress_.constFind(index);
    if (known == hubAddress_.cend() || known->port != int(p)) {
      say(QStringLiteral("The %1's hub listens on port %2.").arg(QString::fromLatin1(roles()[size_t(index)].name)).arg(p));
      hubAddress_.insert(index, Peer{QStringLiteral("127.0.0.1"), int(p)});
      saveDevices();
    }
  }
  return json(200, Json{{"ok", true}});
}

// The index of a role that can host the hub, or -1 for the others. It doubles as the test for
// being a till.
int ShopCloud::hostingIndex(const QString& role) {
  if (role != QLatin1String("till") && role != QLatin1String("till2")) return -1;
  for (size_t i = 0; i < roles().size(); ++i)
    if (role == QLatin1String(roles()[i].code)) return int(i);
  return -1;
}

QString ShopCloud::actingHub() const { return devices_[size_t(acting_)].role; }

// For example, with a quiet limit of 30 s, the acting till was last heard at 0 s, the standby at
// 20 s, and the acting till comes back at 35 s. It is judged on its 35 s of silence and loses the
// role if the standby's address is known. Stamping its time first would hide that silence.
void ShopCloud::heard(int device) {
  if (hostingIndex(devices_[size_t(device)].role) < 0) return;
  // The acting hub heard again after its silence finds the standby acting (when it was heard meanwhile); the
  // standby heard is heard before the question.
  if (device != acting_) heardAt_.insert(device, now().nowMs());
  reviewActing();
  heardAt_.insert(device, now().nowMs());
}

// Silence of exactly the limit counts as quiet. A till not heard yet is measured from the start of
// the service.
bool ShopCloud::quiet(int device) const {
  return now().nowMs() - heardAt_.value(device, startedAt_) >= options_.masterQuietMs;
}

// Hands the role over at most once in a call. The new hub has just passed the quiet test, so
// calling this again straight away changes nothing. The old hub becomes the standby and gets the
// role back only by the same rule.
void ShopCloud::reviewActing() {
  const int standby = otherHub(acting_);
  // Only a standby that is heard from, and whose hub the others can be sent to, takes over.
  if (!quiet(acting_) || quiet(standby) || !hubAddress_.contains(standby)) return;
  // Said before `acting_` changes, as the line needs the outgoing till's name and silence.
  say(QStringLiteral("The %1 has not been heard from for %2 s: the %3 acts as the hub.")
          .arg(QString::fromLatin1(roles()[size_t(acting_)].name))
          .arg((now().nowMs() - heardAt_.value(acting_, startedAt_)) / 1000)
          .arg(QString::fromLatin1(roles()[size_t(standby)].name)));
  acting_ = standby;
  // Kept on disk, so a restart does not hand the role back to the first till.
  saveDevices();
}

// Lists every device of the shop, paired or not. A key missing from the store goes out as an empty
// string.
Json ShopCloud::peers() {
  Json out = Json::object();
  out["branchKey"] = u8(shop_->db().meta(QStringLiteral("branchKey")).value_or(QString()));
  out["branch"] = u8(shop_->db().meta(QStringLiteral("subdomain")).value_or(QString()));
  Json list = Json::array();
  for (size_t i = 0; i < devices_.size(); ++i)
    list.push_back(Json{{"_id", u8(devices_[i].id)}, {"name", roles()[i].name}, {"role", roles()[i].role}});
  out["devices"] = list;
  out["peers"] = Json::array();
  return out;
}

// Goes through up to 500 recent orders once, counting those still being worked on and picking the
// one that became ready last. "mine" is left out when no order is ready.
Json ShopCloud::signageBoard() {
  // Gives an empty string for a missing field or one of another type, where a direct read would
  // throw.
  const auto text = [](const Json& m, const char* key) {
    return m.is_object() && m.contains(key) && m[key].is_string() ? m[key].get<std::string>() : std::string();
  };
  const QDateTime since = QDateTime::currentDateTimeUtc().addSecs(-12 * 3600);
  std::optional<Json> mine;
  std::string mineAt;
  int waiting = 0;
  for (const Json& order : shop_->db().latest(500)) {
    const std::string status = text(order, "status");
    const QDateTime created = QDateTime::fromString(QString::fromStdString(text(order, "createdAt")), Qt::ISODateWithMs);
    // An order older than twelve hours is passed over; one whose creation time cannot be read
    // still counts.
    if (created.isValid() && created < since) continue;
    if (status == "received" || status == "accepted" || status == "preparing") ++waiting;
    if (status != "ready") continue;
    // The order's last change is the fallback. When the history has "ready" steps with a time, the
    // last of them wins, so an order that was ready twice shows the later time.
    std::string readyAt = text(order, "updatedAt");
    if (order.contains("statusHistory") && order["statusHistory"].is_array())
      for (const Json& step : order["statusHistory"])
        if (text(step, "status") == "ready" && !text(step, "at").empty()) readyAt = text(step, "at");
    // The times are compared as text, which gives the order in time as long as they share one ISO
    // format and zone. On a tie the order met first stays.
    if (mine && readyAt <= mineAt) continue;
    Json ids = Json::array();
    if (order.contains("items") && order["items"].is_array())
      for (const Json& line : order["items"])
        if (!text(line, "foodItemId").empty()) ids.push_back(text(line, "foodItemId"));
    mine = Json{{"orderNumber", text(order, "orderNumber")}, {"status", "ready"}, {"ready", true},
                {"readyAt", readyAt}, {"itemIds", ids}};
    mineAt = readyAt;
  }
  Json out{{"waiting", waiting}, {"slot", 0}, {"slots", 1}};
  if (mine) out["mine"] = *mine;
  return out;
}

// --- the card machines --------------------------------------------------------------------------------------------

QString ShopCloud::terminalOf(int index) const {
  // The machine's id is derived from the role, so till2 has "tm-till2". The kitchen and the two
  // screens have none and get an empty string.
  const QString& role = devices_[size_t(index)].role;
  static const QStringList paying{QStringLiteral("till"), QStringLiteral("till2"), QStringLiteral("kiosk"),
                                  QStringLiteral("waiter")};
  return paying.contains(role) ? QStringLiteral("tm-") + role : QString();
}

// Checks the request, decides the outcome on the spot and records it, but answers only with the
// sale's id. The device learns the result by asking `terminalStatus()` with that id, as it would
// with a real machine.
ShopCloud::Answer ShopCloud::terminalSale(int device, const Json& body) {
  if (!body.is_object()) return refusal(400, "Send the sale.");
  const QString tid = terminalOf(device);
  const Json* given = body.contains("terminalId") ? &body["terminalId"] : nullptr;
  if (tid.isEmpty() || !given || !given->is_string() || QString::fromStdString(given->get<std::string>()) != tid)
    return refusal(400, "That card machine is not this device's.");
  const Json* amount = body.contains("amount") ? &body["amount"] : nullptr;
  if (!amount || !amount->is_number()) return refusal(400, "Send the amount.");
  const double value = amount->get<double>();
  // The finite check comes first, since NaN would slip through both comparisons after it.
  if (!std::isfinite(value) || value <= 0 || value > 100000) return refusal(400, "That amount cannot be charged.");
  // Rounded because a decimal amount is rarely exact in binary: 1.15 * 100 comes out just below
  // 115 and would otherwise lose a penny.
  const double pence = std::round(value * 100);
  // Identifies the basket. Without one the check for a repeated sale is skipped. Only an approved
  // sale of the same device counts there, so a basket that was declined can be tried again.
  QString reference;
  if (body.contains("reference") && body["reference"].is_string())
    reference = QString::fromStdString(body["reference"].get<std::string>()).left(200);
  // The same basket asked again is the sale already made for it.
  if (!reference.isEmpty())
    for (const Sale& s : sales_)
      if (s.device == device && s.reference == reference && s.approved)
        return json(409, Json{{"at", u8(s.at)}, {"paidAmount", s.amount}, {"message", "This basket is paid already."}});
  Sale sale;
  sale.at = QStringLiteral("sale-") + random_->hex(12);
  sale.device = device;
  sale.terminalId = tid;
  sale.amount = pence / 100;
  sale.currency = body.contains("currency") && body["currency"].is_string()
                      ? QString::fromStdString(body["currency"].get<std::string>()).left(8)
                      : QStringLiteral("GBP");
  sale.reference = reference;
  // Amounts ending in 13 pence are declined, which lets a tester choose the outcome: 4.13 is 413
  // pence and is declined, 13.00 is 1300 and is approved.
  sale.approved = std::llround(pence) % 100 != 13;
  sale.ref = sale.approved ? QStringLiteral("auth-") + random_->hex(6) : QString();
  sale.time = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
  sales_.push_back(sale);
  // Saved before the answer, so the id given to the device can still be looked up after a restart.
  saveSales();
  say(QStringLiteral("Card machine %1: %2 pence %3.").arg(tid).arg(std::llround(pence)).arg(
      sale.approved ? QStringLiteral("approved") : QStringLiteral("declined")));
  return json(202, Json{{"at", u8(sale.at)}});
}

// A sale is found only by the device that made it; for another device it does not exist. The first
// question already gets the final result.
ShopCloud::Answer ShopCloud::terminalStatus(int device, const QString& at) {
  for (Sale& s : sales_) {
    if (s.at != at || s.device != device) continue;
    // The moment the device learnt the outcome: what it does with the sale starts from here.
    if (s.toldAt.isEmpty()) {
      // Set once and saved: asking again does not move the time at which the outcome was first
      // told.
      s.toldAt = QString::number(QDateTime::currentMSecsSinceEpoch());
      saveSales();
    }
    Json out{{"finished", true},
             {"ok", s.approved},
             {"result", s.approved ? "SUCCESSFUL" : "DECLINED"},
             {"status", s.approved ? "Captured" : "Declined"},
             {"receipt", Json::array()}};
    if (s.approved) {
      out["ref"] = u8(s.ref);
      out["card"] = "VISA";
      out["last4"] = "4242";
    }
    return json(200, out);
  }
  return refusal(404, "No such sale.");
}

// Writes the role instead of the index, matching what `loadDevices()` looks up. The whole list is
// rewritten for each change.
void ShopCloud::saveSales() {
  Json list = Json::array();
  for (const Sale& s : sales_)
    list.push_back(Json{{"at", u8(s.at)},
                        {"device", u8(devices_[size_t(s.device)].role)},
                        {"terminalId", u8(s.terminalId)},
                        {"amount", s.amount},
                        {"currency", u8(s.currency)},
                        {"reference", u8(s.reference)},
                        {"approved", s.approved},
                        {"ref", u8(s.ref)},
                        {"time", u8(s.time)},
                        {"toldAt", u8(s.toldAt)}});
  QSaveFile f(QDir(folder_).filePath(QStringLiteral("card-sales.json")));
  if (f.open(QIODevice::WriteOnly)) {
    f.write(QByteArray::fromStdString(list.dump(2)));
    f.commit();
  }
}

// --- events ------------------------------------------------------------------------------------------------------

void ShopCloud::noteChange(const Request& r, const Answer& a, const Json& body) {
  // With "/api/device/orders/42/status" the parts are api, device, orders, 42, status. Once "api"
  // is dropped, the first two choose the kind of event and the third is the id. At least three
  // parts are required, so both of the first two exist below.
  QStringList parts = r.path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
  if (parts.size() < 3 || parts[0] != QLatin1String("api")) return;
  parts.removeFirst();
  Json answerJson = Json::parse(a.body.cbegin(), a.body.cend(), nullptr, false);
  // With an empty object the lookups below give empty strings, so an answer without usable JSON
  // still leads to an event.
  if (!answerJson.is_object()) answerJson = Json::object();
  // An order sent again is answered with the one made before: nothing changed.
  if (answerJson.contains("deduplicated") && answerJson["deduplicated"] == true) return;
  // A new order is answered inside "order".
  if (answerJson.contains("order") && answerJson["order"].is_object()) answerJson = Json(answerJson["order"]);
  const auto text = [](const Json& m, const char* key) {
    return m.is_object() && m.contains(key) && m[key].is_string() ? m[key].get<std::string>() : std::string();
  };
  Json event = Json::object();
  if (parts[0] == QLatin1String("device") && parts[1] == QLatin1String("orders")) {
    if (parts.size() == 2 && r.method == "POST") {
      event["type"] = "order.created";
      event["orderId"] = text(answerJson, "_id");
      event["clientOrderId"] = text(answerJson, "clientOrderId");
    } else if (parts.size() >= 4) {
      event["orderId"] = u8(parts[2]);
      event["clientOrderId"] = text(answerJson, "clientOrderId");
      if (parts[3] == QLatin1String("payment")) {
        event["type"] = "order.paid";
      } else {
        event["type"] = "order.updated";
        // The new status is taken from what the device sent, not from the answer.
        if (parts[3] == QLatin1String("status")) event["status"] = text(body, "status");
      }
    } else {
      // A call on an order itself with nothing after its id, or one on the list that is not a
      // POST, tells the devices nothing.
      return;
    }
  } else if (parts[0] == QLatin1String("device") && parts[1] == QLatin1String("tables")) {
    event["type"] = "table_updated";
    if (parts.size() >= 3) event["tableId"] = u8(parts[2]);
  } else if ((parts[0] == QLatin1String("admin") && parts[1] == QLatin1String("menu")) ||
             (parts[0] == QLatin1String("device") && parts[1] == QLatin1String("menu")) ||
             (parts[0] == QLatin1String("manage") && parts[1] == QLatin1String("menu"))) {
    event["type"] = "menu.changed";
  } else if (parts[0] == QLatin1String("device") && parts[1] == QLatin1String("takings")) {
    event["type"] = "payment_added";
  } else {
    return;
  }
  publish(std::move(event));
}

// Numbers the event, keeps its frame for `eventsSince()` and sends the same bytes to each held
// connection. The JSON is dumped without line breaks, and those inside strings are escaped, so it
// fits the single "data:" line and the blank line ends the event.
void ShopCloud::publish(Json event) {
  const std::int64_t serial = ++eventSerial_;
  event["streamId"] = u8(QString::number(serial));
  event["at"] = u8(QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs));
  const QByteArray frame = "id: " + QByteArray::number(serial) + "\ndata: " +
                           QByteArray::fromStdString(event.dump(-1, ' ', false, Json::error_handler_t::replace)) +
                           "\n\n";
  // Frames are added in serial order and dropped from the front, so the kept serials have no gaps,
  // which `eventsSince()` relies on.
  events_.emplace_back(serial, frame);
  while (events_.size() > size_t(kEventsKept)) events_.pop_front();
  for (Connection* c : held_) streamWrite(c, frame);
}

// With events 5 to 9 kept, "7" gives 8 and 9. "4" gives all five, since 5 is the very next one.
// "3" gives nothing, because 4 is lost and a replay would hide the gap. "9" has nothing newer, and
// text that is not a number gives nothing either.
std::vector<QByteArray> ShopCloud::eventsSince(const QString& since) const {
  std::vector<QByteArray> out;
  bool ok = false;
  const std::int64_t from = since.toLongLong(&ok);
  // A position from before the service started again, or older than what is kept, has nothing to replay: the
  // device reads its lists afresh as it connects.
  if (!ok || events_.empty() || from < events_.front().first - 1 || from > eventSerial_) return out;
  for (const auto& [serial, frame] : events_)
    if (serial > from) out.push_back(frame);
  return out;
}

}  // namespace tavrin::shopcloud
