// The frame of the stand-alone shop's device API: which requests it takes, the route table and matching, the
// unmatched and failed answers, and the event streams it holds open.

#include "solin/local/local_api.h"

#include "core/platform/dev_log.h"
#include "net/http_stream.h"
#include "session/config.h"
#include "solin/local/dojo_local.h"
#include "solin/local/local_core.h"
#include "solin/local/shop_db.h"

#include <QUrlQuery>

namespace tavrin {

using local::Core;
using local::Req;
using local::Res;

// --- LocalApi ----------------------------------------------------------------------------------------------------

LocalApi::LocalApi(Services services) : core_(std::make_shared<Core>(std::move(services))) {}

// A running request may still hold the core, so the streams are ended here and not left to the
// core's own destructor, which can come much later.
LocalApi::~LocalApi() { dispose(); }

QCoro::Task<std::unique_ptr<HttpStream>> LocalApi::handle(HttpRequest request) {
  if (!core_->takes(request.url)) co_return std::unique_ptr<HttpStream>();
  // From here on only the shared core is used: the request keeps it (and the shop) for as long as it runs.
  std::shared_ptr<Core> core = core_;
  std::unique_ptr<HttpStream> answer = co_await Core::serve(std::move(core), std::move(request));
  co_return answer;
}

void LocalApi::dispose() { core_->dispose(); }

// Compares host names without regard to case. Scheme and port play no part: any port on localhost
// matches.
bool LocalApi::isTavrinHost(const QUrl& uri, const ApiBases& bases) {
  const QString host = uri.host().toLower();
  if (host.isEmpty()) return false;
  if (host == QLatin1String("127.0.0.1") || host == QLatin1String("localhost") || host == QLatin1String("::1"))
    return true;
  const std::function<QString()>* getters[] = {&bases.api, &bases.cloud, &bases.write};
  QStringList addresses;
  // The bases are getters asked on each call, so a changed address counts from the next request
  // on. A getter that was not set is skipped.
  for (const auto* getter : getters)
    if (*getter) addresses << (*getter)();
  addresses << QString::fromLatin1(Config::kBuiltInCloudBase);
  for (const QString& address : addresses) {
    const QUrl url(address);
    if (!url.isValid()) continue;
    const QString other = url.host().toLower();
    if (!other.isEmpty() && other == host) return true;
  }
  return false;
}

Json LocalApi::me() { return local::device::me(*core_); }
Json LocalApi::bootstrap() { return local::device::bootstrap(*core_); }
QString LocalApi::menuVersion() { return local::device::menuVersion(*core_); }
int LocalApi::openEventStreams() const { return core_->openStreams(); }

namespace local {

// --- matching ----------------------------------------------------------------------------------------------------

std::optional<QMap<QString, QString>> Route::match(const QStringList& segments) const {
  // The counts must agree, so a ":name" part stands for exactly one segment and a pattern does not
  // match a longer path that begins like it.
  if (segments.size() != parts.size()) return std::nullopt;
  QMap<QString, QString> captures;
  for (qsizetype i = 0; i < parts.size(); ++i) {
    const QString& part = parts.at(i);
    // A part with a colon takes whatever stands in its place. With the pattern
    // api/device/orders/:id/status, the path api/device/orders/42/status gives id = 42; the other
    // parts must be equal, case included.
    if (part.startsWith(QLatin1Char(':')))
      captures.insert(part.mid(1), QUrl::fromPercentEncoding(segments.at(i).toUtf8()));
    else if (part != segments.at(i))
      return std::nullopt;
  }
  return captures;
}

// Tells ids from fixed words in a path, for the log. An id starts with "pos-" or "tab-", is all
// digits, or is exactly 24 hex digits: "12" is one, "me" and "12a" are not.
bool looksLikeId(const QString& segment) {
  if (segment.isEmpty()) return false;
  if (segment.startsWith(QLatin1String("pos-")) || segment.startsWith(QLatin1String("tab-"))) return true;
  // The hex flag starts out false for any other length, and the loop can clear the flags but not
  // set them.
  bool digits = true, hex = segment.size() == 24;
  for (QChar c : segment) {
    const char16_t u = c.unicode();
    const bool digit = u >= '0' && u <= '9';
    digits = digits && digit;
    hex = hex && (digit || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F'));
  }
  return digits || hex;
}

// Replaces the ids so that requests differing just in them share one text: GET
// /api/device/things/41 and GET /api/device/things/42 both become "GET /api/device/things/:id".
QString shapeOf(const QString& method, const QStringList& segments) {
  QStringList parts;
  for (const QString& s : segments) parts << (looksLikeId(s) ? QStringLiteral(":id") : s);
  return method + QStringLiteral(" /") + parts.join(QLatin1Char('/'));
}

// --- the core ----------------------------------------------------------------------------------------------------

Core::Core(LocalApiServices services) : services_(std::move(services)) {
  // These four services are used without a check later on. The others may be absent. Q_ASSERT
  // tests this in debug builds and is normally compiled out of release builds.
  Q_ASSERT(services_.db && services_.clock && services_.log && services_.pins);
  buildRoutes();
}

Core::~Core() { dispose(); }

bool Core::takes(const QUrl& url) const {
  // Both prefixes include the closing slash, so "/api" alone is not taken. Paths under
  // "/api/solin/" are left to the network even when the host matches.
  const QString path = url.path();
  return path.startsWith(QLatin1String("/api/")) && !path.startsWith(QLatin1String("/api/solin/")) &&
         LocalApi::isTavrinHost(url, services_.bases);
}

namespace {

// A handler either hands over a stream, which is passed on as it is and may stay open, or fills in
// status, headers and body, which become a stream that is already complete.
std::unique_ptr<HttpStream> streamedOf(Res res) {
  if (res.stream) return std::move(res.stream);
  HttpResponse whole;
  whole.status = res.status;
  whole.headers = std::move(res.headers);
  whole.body = std::move(res.body);
  return BufferedHttpStream::whole(whole);
}

}  // namespace

// Static, and it takes the core by value: the coroutine frame then owns a share of it, so the core
// outlives the LocalApi if that is destroyed while the request waits. Parses the request, lets
// dispatch find the route, and turns exceptions into answers.
QCoro::Task<std::unique_ptr<HttpStream>> Core::serve(std::shared_ptr<Core> self, HttpRequest request) {
  Req req;
  req.method = QString::fromLatin1(request.method).toUpper();
  // The path is split while still percent-encoded and each piece is decoded afterwards. An encoded
  // slash therefore stays inside its segment: "a%2Fb" is one segment "a/b", not two.
  for (const QString& segment : request.url.path(QUrl::FullyEncoded).split(QLatin1Char('/'), Qt::SkipEmptyParts))
    req.segments << QUrl::fromPercentEncoding(segment.toUtf8());
  // When a query key is repeated the first value counts.
  for (const auto& [key, value] : QUrlQuery(request.url).queryItems(QUrl::FullyDecoded))
    if (!req.query.contains(key)) req.query.insert(key, value);
  const bool tooLarge = request.body.size() > LocalApi::kLargestBody;
  // Size and nesting are checked before parsing, so an oversized or deeply nested body is not
  // built into a tree. A body that is too deep or does not parse leaves the request without one,
  // and the route is still called; just the oversized one is refused outright, with 413 below.
  if (!tooLarge && !request.body.isEmpty() && jr::nestingDepth(request.body, LocalApi::kDeepestBody) <= LocalApi::kDeepestBody) {
    // The parser refuses text that is not UTF-8 as well as text that is not JSON.
    Json body = Json::parse(request.body.cbegin(), request.body.cend(), nullptr, false);
    if (!body.is_discarded()) req.setBody(std::move(body));
  }
  // The raw bytes can run to 32 MB, and the frame would otherwise keep them for as long as a card
  // route waits.
  request.body.clear();

  Res res;
  QString failure;
  try {
    if (tooLarge) {
      res = Res::bad(QStringLiteral("That request is too large."), 413);
    } else {
      // The client is loaded before each dispatch, whichever route is asked for, so handlers can
      // ask it for its key straight away. A throw from here is answered like a throw from a
      // handler.
      if (DojoLocal* dojo = self->dojo()) co_await dojo->load();
      Res answer = co_await self->dispatch(req);
      res = std::move(answer);
    }
  } catch (const local::NotMoney& e) {
    res = Res::bad(QString::fromUtf8(e.what()));
  } catch (const std::exception& e) {
    failure = QString::fromUtf8(e.what());
  } catch (...) {
    failure = QStringLiteral("unknown failure");
  }
  // Tests for null and not for empty: an exception whose text is empty still gives a non-null
  // string and so still gets its 500.
  if (!failure.isNull()) {
    self->log().add(QStringLiteral("solin"), QStringLiteral("the till's own records could not answer"),
                    req.method + QLatin1Char(' ') + request.url.path() + QStringLiteral(": ") + failure,
                    LogLevel::error);
    res = Res::json(500, Json{{"message", ("The till could not do that: " + failure).toStdString()}});
  }
  co_return streamedOf(std::move(res));
}

// Takes the first route whose method and pattern both fit, in the order of the table. A new
// pattern with a fixed word where another has a ":name" must stand before that one. A known path
// with the wrong method ends up in the 404 like an unknown path.
QCoro::Task<Res> Core::dispatch(Req& req) {
  for (const Route& route : routes_) {
    if (route.method != req.method) continue;
    auto captures = route.match(req.segments);
    if (!captures) continue;
    req.params = std::move(*captures);
    // A synchronous handler gets plain references, which hold because serve owns both the core and
    // the request until the answer is back.
    if (route.sync) co_return route.sync(*this, req);
    // The asynchronous handlers wait (for the card terminal) and hold the core themselves meanwhile.
    std::shared_ptr<Core> self = shared_from_this();
    Res answer = co_await route.async(std::move(self), req);
    co_return answer;
  }
  logUnmatched(req);
  co_return Res::json(404, Json{{"error", "Not available on Tavrin Solin."},
                                {"code", "solin"},
                                {"message", "Not available on Tavrin Solin."}});
}

// Logs each shape once in the life of the core, so a screen that polls a route the shop lacks does
// not fill the log.
void Core::logUnmatched(const Req& req) {
  const QString shape = shapeOf(req.method, req.segments);
  if (loggedShapes_.contains(shape)) return;
  loggedShapes_.insert(shape);
  log().add(QStringLiteral("solin"), QStringLiteral("asked for something Solin does not have"), shape,
            LogLevel::warn);
}

// --- event streams -----------------------------------------------------------------------------------------------

Res Core::openEventStream() {
  auto stream = std::make_unique<BufferedHttpStream>(
      200, HttpHeaders{{QByteArrayLiteral("content-type"), QByteArrayLiteral("text/event-stream; charset=utf-8")},
                       {QByteArrayLiteral("cache-control"), QByteArrayLiteral("no-cache")}});
  if (disposed_) {
    // The shop is being uninstalled: the listener sees the stream end at once.
    stream->finish();
  } else {
    // The list does not own the streams; the caller does. QPointer turns null by itself when a
    // stream is destroyed, and such entries are cleared out whenever another stream is opened.
    BufferedHttpStream* raw = stream.get();
    streams_.removeIf([](const QPointer<BufferedHttpStream>& p) { return p.isNull(); });
    streams_.append(QPointer<BufferedHttpStream>(raw));
    stream->setOnCancel([this, raw] {
      streams_.removeIf([raw](const QPointer<BufferedHttpStream>& p) { return p.isNull() || p.data() == raw; });
    });
  }
  Res r = Res::streamed(std::move(stream));
  return r;
}

// Null entries stay in the list until the next open or cancel, so its size would count too many.
int Core::openStreams() const {
  int count = 0;
  for (const auto& p : streams_)
    if (!p.isNull()) ++count;
  return count;
}

// May run more than once: the second call finds an empty list. The flag is set first, so a stream
// asked for while the others are being closed is ended at once and not added.
void Core::dispose() {
  disposed_ = true;
  // The list is emptied before the walk, so nothing that runs while a stream finishes can change
  // the list being walked.
  const QList<QPointer<BufferedHttpStream>> open = std::exchange(streams_, {});
  for (const auto& p : open) {
    if (p.isNull()) continue;
    // The callback holds a bare pointer to this core, and the stream can outlive it, so the
    // callback is taken off before the stream is finished.
    p->setOnCancel({});
    p->finish();
  }
}

// --- the route table ---------------------------------------------------------------------------------------------

namespace {

// For routes that are known but need the online service. They answer 404 with the code "solin"
// like an unmatched request, but leave no line in the log.
Res solinOnly(Core&, Req&) {
  return Res::json(404, Json{{"message", "Not available on Tavrin Solin."}, {"code", "solin"}});
}

}  // namespace

void Core::buildRoutes() {
  if (!routes_.empty()) throw std::logic_error("the route table is built once");
  // Each route gets either a synchronous or an asynchronous handler. Dispatch tests the
  // synchronous one first and calls the other without a check, so one of them must be set.
  auto add = [this](const char* method, const char* pattern, SyncHandler sync, AsyncHandler async = nullptr) {
    Route r;
    r.method = QString::fromLatin1(method);
    // "api" is put in front here, so the patterns below leave it out: "device/me" becomes the
    // parts api, device, me.
    r.parts = QStringList{QStringLiteral("api")} + QString::fromLatin1(pattern).split(QLatin1Char('/'));
    r.sync = sync;
    r.async = async;
    routes_.push_back(std::move(r));
  };
  auto sync = [&add](const char* method, const char* pattern, SyncHandler h) { add(method, pattern, h); };
  auto async = [&add](const char* method, const char* pattern, AsyncHandler h) {
    add(method, pattern, nullptr, h);
  };
  // Acknowledges a request and stores nothing. It serves calls for which the shop keeps no data of
  // its own, such as the device log, so that their callers see success.
  const SyncHandler ok = [](Core&, Req&) { return Res::ok(); };

  sync("GET", "device/me", device::profile);
  async("GET", "device/bootstrap", device::boot);
  sync("GET", "device/menu-version", device::version);
  sync("GET", "device/peers", device::peers);
  sync("GET", "device/me/jobs", device::jobs);
  sync("POST", "device/me/log", ok);
  sync("POST", "device/me/lan", ok);
  sync("GET", "device/events", device::events);
  sync("GET", "device/app-update", device::appUpdate);
  sync("POST", "device/me/papers", device::papers);
  sync("POST", "device/me/printers", ok);
  sync("POST", "device/me/share-printer", ok);
  sync("POST", "device/me/print-arrivals", ok);
  // The fixed answers here and below keep the shape a caller reads, with empty lists or objects,
  // so a feature the shop does not have looks like one with no entries.
  sync("GET", "device/print-template",
       [](Core&, Req&) { return Res::json(200, Json{{"version", ""}, {"templates", Json::object()}}); });
  sync("GET", "device/known-printers", [](Core&, Req&) { return Res::json(200, Json::array()); });
  sync("GET", "printers/scan", [](Core&, Req&) { return Res::json(200, Json{{"printers", Json::array()}}); });
  // Card routes wait for the terminal and are asynchronous. They receive a shared pointer to the
  // core, where the synchronous handlers get a reference.
  async("GET", "device/terminals", cards::terminals);
  async("POST", "device/terminal/sale", cards::sale);
  async("GET", "device/terminal/status", cards::status);
  async("POST", "device/terminal/cancel", cards::cancel);
  async("POST", "device/terminal/signature", cards::signature);
  async("POST", "device/orders/:id/terminal-refund", cards::refund);
  async("GET", "device/orders/:id/terminal-status", cards::orderStatus);
  sync("POST", "device/orders/:id/refund-recorded", cards::refundRecorded);
  async("POST", "device/terminal/recover", cards::recover);
  sync("POST", "device/takings", cash::taking);
  sync("GET", "device/room", [](Core&, Req&) { return Res::json(200, Json{{"devices", Json::array()}}); });
  sync("GET", "device/sensors",
       [](Core&, Req&) { return Res::json(200, Json{{"sensors", Json::array()}, {"configured", false}}); });
  sync("POST", "device/sensor-key", solinOnly);
  sync("GET", "device/attendance-qr", solinOnly);
  sync("POST", "device/cash-session", cash::cashSession);
  sync("POST", "device/loyalty/earn", ok);
  sync("GET", "device/partner/list", [](Core&, Req&) { return Res::json(200, Json{{"partners", Json::array()}}); });
  sync("POST", "device/partner/verify",
       [](Core&, Req&) { return Res::bad(QStringLiteral("Partner passes need the online service.")); });
  sync("POST", "device/orders", orders::create);
  sync("GET", "device/orders", orders::list);
  sync("PATCH", "device/orders/:id/status", orders::setStatus);
  sync("PATCH", "device/orders/:id/payment", orders::pay);
  sync("PATCH", "device/orders/:id/service-type", orders::serviceType);
  sync("PATCH", "device/orders/:id/lines", tables::removeLines);
  sync("POST", "device/orders/:id/payments/:pid/void", tables::voidPayment);
  sync("POST", "device/orders/:id/print", orders::printed);
  async("GET", "device/report/day", report::day);
  sync("GET", "staff/orders", orders::staffOrders);
  sync("GET", "device/table-defs", tables::deviceDefs);
  sync("GET", "device/tables", tables::open);
  sync("POST", "device/tables", tables::openTable);
  sync("GET", "device/tables/:id/payments", tables::ledger);
  sync("GET", "device/tables/:id", tables::readOne);
  sync("POST", "device/tables/:id/close", tables::close);
  sync("POST", "device/tables/:id/partial-payment", tables::partialPayment);
  sync("POST", "device/tables/:id/lock", tables::lock);
  sync("PATCH", "device/tables/:id", tables::move);
  sync("POST", "device/tables/:id/merge", tables::merge);
  sync("POST", "device/tables/:id/discount", ok);
  sync("GET", "staff/table-defs", tables::allDefs);
  sync("POST", "staff/table-defs", tables::createDef);
  sync("PATCH", "staff/table-defs/:id", tables::updateDef);
  sync("DELETE", "staff/table-defs/:id", tables::deleteDef);
  sync("POST", "auth/login", staff::login);
  sync("POST", "device/staff/:id/pin", staff::changePin);
  sync("POST", "device/staff/:id/pin/reset", staff::resetPin);
  sync("GET", "admin/staff", staff::list);
  sync("POST", "admin/staff", staff::create);
  sync("PUT", "admin/staff/:id", staff::update);
  sync("DELETE", "admin/staff/:id", staff::deactivate);
  sync("GET", "admin/menu/items", menu::adminItems);
  sync("POST", "admin/menu/items", menu::createItem);
  sync("PUT", "admin/menu/items/:id", menu::updateItem);
  sync("DELETE", "admin/menu/items/:id", menu::deleteItem);
  sync("PATCH", "admin/menu/items/:id/availability", menu::adminAvailability);
  sync("GET", "admin/menu/categories", menu::adminCategories);
  sync("POST", "admin/menu/categories", menu::createCategory);
  sync("PUT", "admin/menu/categories/:id", menu::updateCategory);
  sync("DELETE", "admin/menu/categories/:id", menu::deleteCategory);
  sync("PATCH", "manage/menu/categories/:id", menu::categorySlot);
  sync("GET", "admin/menu/options", menu::options);
  sync("POST", "admin/menu/options", menu::createOption);
  sync("PUT", "admin/menu/options/:id", menu::updateOption);
  sync("POST", "device/menu/categories/reorder", menu::reorderCategories);
  sync("POST", "device/menu/items/reorder", menu::reorderItems);
  sync("PATCH", "device/menu/items/:id/availability", menu::deviceAvailability);
  sync("POST", "device/menu/option-availability", menu::optionAvailability);
  sync("PATCH", "device/menu/items/:id/feature", menu::feature);
  sync("POST", "admin/menu/upload", menu::upload);
  sync("GET", "menu/img", menu::image);
  sync("POST", "manage/branch/settings", device::branchSettings);
  sync("GET", "admin/devices", device::selfDevices);
  sync("PATCH", "admin/devices/:id", device::updateSelfDevice);
  // Adding or dropping a route means changing kRouteCount as well, or debug builds stop here.
  Q_ASSERT(routes_.size() == std::size_t(LocalApi::kRouteCount));
}

}  // namespace local
}  // namespace tavrin
