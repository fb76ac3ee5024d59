#include "session/device_session.h"

#include "core/domain/brand.h"
#include "core/platform/clock.h"
#include "core/platform/dev_log.h"
#include "core/platform/preferences.h"
#include "core/platform/secure_store.h"
#include "core/storage/local_store.h"
#include "session/host_check.h"
#include "session/json_of.h"
#include "session/self_update.h"
#include "session/session_keys.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QVariantMap>
#include <algorithm>
#include <exception>

namespace tavrin {

namespace {

const QString kDevice = QStringLiteral("device");
const QString kPrints = QStringLiteral("prints");
const QString kInvoice = QStringLiteral("invoice");
const QString kCannotKeep = QStringLiteral("This device could not keep its pairing. Try again.");

// The keys that unpairing removes from the preferences store, in this order (the device token goes first, from
// the secure store).
constexpr const char* kUnpairKeys[] = {
    keys::role, keys::isMaster, keys::deviceName, keys::branchName, keys::branchSubdomain, keys::currency,
    keys::station, keys::prints, keys::services, keys::payBeforeKitchen, keys::terminalId, keys::kioskReceipt,
    keys::kioskReceiptFromHour, keys::boardTemplate, keys::boardImageUrl, keys::boardImageFit, keys::branding,
    keys::realtime, keys::masterAddr, keys::standbyAddr, keys::branchAddress, keys::branchPostcode,
    keys::branchPhone, keys::vatNumber, keys::deviceId};

QString yesNo(bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); }

// A copy of the headers whose "content-type" is "application/json".
HttpHeaders withJsonType(HttpHeaders headers) {
  for (auto& [name, value] : headers)
    if (name.compare("content-type", Qt::CaseInsensitive) == 0) {
      value = "application/json";
      return headers;
    }
  headers.emplaceBack(QByteArrayLiteral("content-type"), QByteArrayLiteral("application/json"));
  return headers;
}

QByteArray bodyOf(const Json& j) { return QByteArray::fromStdString(j.dump()); }

// The log line's local time as the log file writes it: milliseconds, and microseconds only when there are any.
QString isoOf(const LogLine& line) {
  QString t = line.at.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
  if (line.micros != 0) t += QStringLiteral("%1").arg(line.micros, 3, 10, QLatin1Char('0'));
  return t;
}

QCoro::Task<> guarded(QCoro::Task<> task, QPointer<DevLog> log, QString what) {
  try {
    co_await std::move(task);
  } catch (const std::exception& e) {
    if (log) log->add(kDevice, QStringLiteral("a background step failed"), what + QStringLiteral(": ") +
                      QString::fromUtf8(e.what()), LogLevel::error);
  } catch (...) {
    if (log) log->add(kDevice, QStringLiteral("a background step failed"), what, LogLevel::error);
  }
}

QStringList sortedList(const QSet<QString>& set) {
  QStringList l(set.begin(), set.end());
  l.sort();
  return l;
}

}  // namespace

DeviceSession::DeviceSession(SessionServices services, SessionLinks links, SessionOptions options, QObject* parent)
    : QObject(parent),
      prefs_(services.prefs),
      secrets_(services.secrets),
      log_(services.log),
      clock_(services.clock),
      http_(services.http),
      brand_(services.brand),
      selfUpdate_(services.selfUpdate),
      store_(services.store),
      links_(links),
      options_(std::move(options)),
      config_(options_.defaultCloudBase),
      hub_(config_, prefs_, log_, clock_, http_, options_.hub) {
  heartbeat_.setInterval(options_.heartbeatMs);
  connect(&heartbeat_, &QTimer::timeout, this, &DeviceSession::beat);
}

DeviceSession::~DeviceSession() = default;

void DeviceSession::spawn(QCoro::Task<> task, const char* what) {
  guarded(std::move(task), QPointer<DevLog>(&log_), QString::fromLatin1(what));
}

void DeviceSession::dispose() { heartbeat_.stop(); }

// --- preference writes ------------------------------------------------------------------------------------------

void DeviceSession::journal(const char* key) {
  if (!journal_ || journal_->count(key)) return;
  const Json* v = prefs_.value(key);
  journal_->emplace(key, v ? std::optional<Json>(*v) : std::nullopt);
}

void DeviceSession::putString(const char* key, const QString& v) {
  journal(key);
  prefs_.setString(key, v);
}
void DeviceSession::putBool(const char* key, bool v) {
  journal(key);
  prefs_.setBool(key, v);
}
void DeviceSession::putInt(const char* key, std::int64_t v) {
  journal(key);
  prefs_.setInt(key, v);
}
void DeviceSession::putDouble(const char* key, double v) {
  journal(key);
  prefs_.setDouble(key, v);
}
void DeviceSession::putStringList(const char* key, const QStringList& v) {
  journal(key);
  prefs_.setStringList(key, v);
}
void DeviceSession::drop(const char* key) {
  journal(key);
  prefs_.remove(key);
}

// --- derived ----------------------------------------------------------------------------------------------------

HttpHeaders DeviceSession::headers() const {
  HttpHeaders h;
  h.emplaceBack(QByteArrayLiteral("content-type"), QByteArrayLiteral("application/json"));
  h.emplaceBack(QByteArrayLiteral("x-device-token"), f_.deviceToken ? f_.deviceToken->toUtf8() : QByteArray());
  h.emplaceBack(QByteArrayLiteral("x-device-platform"), QByteArrayLiteral("windows"));
  if (links_.menu) {
    const QString version = links_.menu->currentVersion();
    if (!version.isEmpty()) h.emplaceBack(QByteArrayLiteral("x-menu-version"), version.toUtf8());
  }
  if (selfUpdate_.appBuild() > 0) h.emplaceBack(QByteArrayLiteral("x-app-build"), QByteArray::number(selfUpdate_.appBuild()));
  h.emplaceBack(QByteArrayLiteral("x-can-self-install"), QByteArrayLiteral("no"));
  return h;
}

HeadersProvider DeviceSession::headersProvider() const {
  QPointer<const DeviceSession> self(this);
  return [self] { return self ? self->headers() : HttpHeaders{}; };
}

bool DeviceSession::isSolin() const {
  return f_.deviceToken && f_.deviceToken->startsWith(QLatin1String("tavrin_solin_"));
}

std::optional<QString> DeviceSession::masterUrl() const {
  if (f_.masterHost.isEmpty() || f_.masterPort == 0) return std::nullopt;
  return QStringLiteral("ws://") + hostInAddress(f_.masterHost) + QLatin1Char(':') + QString::number(f_.masterPort);
}

std::optional<QString> DeviceSession::standbyUrl() const {
  if (f_.standbyHost.isEmpty() || f_.standbyPort == 0) return std::nullopt;
  return QStringLiteral("ws://") + hostInAddress(f_.standbyHost) + QLatin1Char(':') +
         QString::number(f_.standbyPort);
}

bool DeviceSession::lanOnly() const {
  return f_.orderingNetwork == QLatin1String("lanOnly") &&
         (f_.isMaster || hub_.host().has_value() || !f_.masterHost.isEmpty());
}

bool DeviceSession::eatInOnly() const {
  const auto& s = f_.services;
  return !s.isEmpty() && s.contains(QStringLiteral("dine-in")) && !s.contains(QStringLiteral("collection")) &&
         !s.contains(QStringLiteral("delivery"));
}

bool DeviceSession::takeawayOnly() const {
  const auto& s = f_.services;
  return !s.isEmpty() && !s.contains(QStringLiteral("dine-in")) &&
         (s.contains(QStringLiteral("collection")) || s.contains(QStringLiteral("delivery")));
}

bool DeviceSession::collectionsEnabled() const {
  const auto& s = f_.services;
  return s.isEmpty() || s.contains(QStringLiteral("collection")) || s.contains(QStringLiteral("delivery"));
}

bool DeviceSession::tablesEnabled() const {
  return f_.services.isEmpty() || f_.services.contains(QStringLiteral("dine-in"));
}

QString DeviceSession::branchCode() const {
  const QString sub = f_.branchSubdomain.trimmed();
  QString code;
  for (QChar c : sub)
    if ((c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
        (c >= QLatin1Char('0') && c <= QLatin1Char('9')))
      code += c;
  if (code.isEmpty()) return QStringLiteral("QUEN");
  return code.left(4).toUpper();
}

QVariantList DeviceSession::slidesForScreens() const {
  QVariantList out;
  for (const SignageSlide& s : f_.slides) {
    QVariantMap m;
    m.insert(QStringLiteral("kind"), s.kind);
    if (s.kind == QLatin1String("item"))
      m.insert(QStringLiteral("itemId"), s.itemId);
    else
      m.insert(QStringLiteral("url"), s.url);
    if (s.seconds) m.insert(QStringLiteral("seconds"), *s.seconds);
    out << m;
  }
  return out;
}

// --- loading ----------------------------------------------------------------------------------------------------

QCoro::Task<> DeviceSession::load() {
  QPointer<DeviceSession> self(this);
  prefsOpen_ = true;

  const QString stored = prefs_.getString(keys::serverBase).value_or(QString());
  const QString cloud = stored.isEmpty() ? config_.defaultCloudBase() : stored;
  config_.setCloudBase(cloud);
  config_.setApiBase(cloud);

  co_await hub_.restore();
  if (!self) co_return;

  // Both secrets are read here, so that nothing below waits and a profile answer cannot land halfway through.
  const auto token = co_await secrets_.read(keys::deviceToken);
  if (!self) co_return;
  const auto branchKey = co_await secrets_.read(keys::branchKey);
  if (!self) co_return;
  if (token && !token->isEmpty()) f_.deviceToken = *token;
  if (f_.deviceToken) {
    if (links_.remoteJobs) {
      links_.remoteJobs->start(headersProvider());
      jobsStarted_ = true;
    }
    spawn(refreshMe(), "profile at start-up");
  }

  auto str = [this](const char* key, const QString& fallback) {
    return prefs_.getString(key).value_or(fallback);
  };
  auto boolean = [this](const char* key, bool fallback) { return prefs_.getBool(key).value_or(fallback); };
  auto integer = [this](const char* key, int fallback) {
    auto v = prefs_.getInt(key);
    return v ? jr::clampToInt(double(*v)) : fallback;
  };
  auto dbl = [this](const char* key, double fallback) { return prefs_.getDouble(key).value_or(fallback); };
  const DeviceFields d;

  f_.role = str(keys::role, d.role);
  f_.deviceName = str(keys::deviceName, d.deviceName);
  f_.deviceId = str(keys::deviceId, d.deviceId);
  f_.branchName = str(keys::branchName, d.branchName);
  f_.screens = str(keys::screens, d.screens);
  f_.orientation = str(keys::orientation, d.orientation);
  f_.tabs = prefs_.getStringList(keys::tabs).value_or(d.tabs);
  f_.hasDrawer = boolean(keys::hasDrawer, d.hasDrawer);
  f_.sharePrinter = boolean(keys::sharePrinter, d.sharePrinter);
  f_.printArrivals = boolean(keys::printArrivals, d.printArrivals);
  f_.ordersView = str(keys::ordersView, d.ordersView);
  f_.takesPayment = boolean(keys::takesPayment, d.takesPayment);
  f_.requireSignIn = boolean(keys::requireSignIn, d.requireSignIn);

  f_.productSummaryHere = prefs_.getBool(keys::productSummaryHere);
  f_.productSummary = f_.productSummaryHere.value_or(boolean(keys::productSummary, true));
  f_.kdsLanesHere = integer(keys::kdsLanesHere, 0);
  f_.bellHere = prefs_.getBool(keys::bellHere);
  f_.bell = f_.bellHere.value_or(boolean(keys::bell, true));

  f_.bleScan = boolean(keys::bleScan, d.bleScan);
  f_.tileColumns = integer(keys::tileColumns, d.tileColumns);
  f_.branchAddress = str(keys::branchAddress, {});
  f_.branchPostcode = str(keys::branchPostcode, {});
  f_.branchPhone = str(keys::branchPhone, {});
  f_.branchEmail = str(keys::branchEmail, {});
  f_.branchWebsite = str(keys::branchWebsite, {});
  f_.legalName = str(keys::legalName, {});
  f_.legalAddress = str(keys::legalAddress, {});
  f_.vatNumber = str(keys::vatNumber, {});
  f_.branchSubdomain = str(keys::branchSubdomain, {});
  f_.branchKey = branchKey.value_or(QString());
  f_.nfcToken = str(keys::nfcToken, {});
  f_.currency = str(keys::currency, d.currency);
  f_.tradingDayStartHour = integer(keys::tradingDayStartHour, d.tradingDayStartHour);
  f_.isMaster = boolean(keys::isMaster, d.isMaster);
  f_.realtime = str(keys::realtime, d.realtime);

  const profile::PeerAddress master = profile::peerFromStored(str(keys::masterAddr, {}));
  f_.masterHost = master.host;
  f_.masterPort = master.port;
  const profile::PeerAddress standby = profile::peerFromStored(str(keys::standbyAddr, {}));
  f_.standbyHost = standby.host;
  f_.standbyPort = standby.port;

  f_.syncMode = str(keys::syncMode, d.syncMode);
  f_.syncIntervalMinutes = integer(keys::syncIntervalMinutes, d.syncIntervalMinutes);
  f_.cloudSync = str(keys::cloudSync, d.cloudSync);
  f_.orderingNetwork = str(keys::orderingNetwork, d.orderingNetwork);
  f_.station = str(keys::station, d.station);
  f_.prints = str(keys::prints, d.prints);
  f_.printerTemplate = str(keys::printerTemplate, d.printerTemplate);
  f_.invoice = str(keys::invoice, d.invoice);

  f_.papersPending.clear();
  for (const QString& name : prefs_.getStringList(keys::papersPending).value_or(QStringList{}))
    f_.papersPending.insert(name);
  f_.services = prefs_.getStringList(keys::services).value_or(d.services);

  if (auto text = prefs_.getString(keys::discountRules)) {
    try {
      if (auto rules = jr::parse(text->toStdString()); rules && rules->is_array())
        f_.discountRules = profile::readDiscountRules(*rules);
    } catch (...) {
      // A stored list that cannot be read leaves the rules as they were.
    }
  }

  f_.payBeforeKitchen = boolean(keys::payBeforeKitchen, d.payBeforeKitchen);
  f_.kioskReceipt = profile::kioskReceiptModeOf(prefs_.getString(keys::kioskReceipt));
  f_.kioskReceiptFromHour = profile::kioskReceiptFromHourOf(prefs_.getInt(keys::kioskReceiptFromHour));

  f_.terminalId = str(keys::terminalId, d.terminalId);
  f_.boardTemplate = str(keys::boardTemplate, d.boardTemplate);
  f_.boardImageUrl = str(keys::boardImageUrl, d.boardImageUrl);
  f_.boardImageFit = str(keys::boardImageFit, d.boardImageFit);
  readSignage(str(keys::signage, {}));
  f_.kioskLock = boolean(keys::kioskLock, d.kioskLock);
  f_.kioskUnlockHash = str(keys::kioskUnlockHash, d.kioskUnlockHash);
  f_.boardX = dbl(keys::boardX, d.boardX);
  f_.boardY = dbl(keys::boardY, d.boardY);
  f_.boardZoom = dbl(keys::boardZoom, d.boardZoom);
  f_.authRejections = integer(keys::authRejections, 0);

  loadOwnRoll();
  f_.ownPrinterTemplate = str(keys::ownPrinterTemplate, {});
  if (links_.designs) spawn(links_.designs->load(), "ticket designs");

  applyBrand(str(keys::branding, {}));

  f_.loaded = true;
  notify();

  if (f_.deviceToken) {
    spawn(refreshBranding(), "branding");
    if (links_.designs) spawn(links_.designs->refresh(*f_.deviceToken), "ticket designs");
    spawn(refreshMaster(), "profile refresh");
    startHeartbeat();
  }
}

void DeviceSession::loadOwnRoll() {
  if (!links_.ownRoll) return;
  OwnRollValues v;
  if (auto dots = prefs_.getInt(keys::printerDots)) v.dots = jr::clampToInt(double(*dots));
  if (auto density = prefs_.getInt(keys::printerDensity)) v.density = jr::clampToInt(double(*density));
  v.method = prefs_.getString(keys::printerMethod).value_or(QStringLiteral("auto"));
  v.shift = jr::clampToInt(double(prefs_.getInt(keys::printerShift).value_or(0)));
  links_.ownRoll->apply(v);
}

void DeviceSession::readSignage(const QString& text) {
  if (text.isEmpty()) return;
  try {
    auto json = jr::parse(text.toStdString());
    if (!json) throw JsonError("stored signage is not JSON");
    if (!json->is_object()) return;
    f_.slides = profile::slidesOf(*json);
    f_.dwellSeconds = jr::clampToInt(double(jr::integerOr(*json, {"dwellSeconds"}, 8)));
    f_.slideFit = jr::textOr(*json, {"fit"}, QStringLiteral("cover"));
    f_.slot = jr::clampToInt(double(jr::integerOr(*json, {"slot"}, 0)));
    f_.slotCount = jr::clampToInt(double(jr::integerOr(*json, {"slots"}, 1)));
  } catch (...) {
    f_.slides.clear();
  }
}

void DeviceSession::storeSignage() {
  Json slides = Json::array();
  for (const SignageSlide& s : f_.slides) slides.push_back(s.toJson());
  Json j = Json::object();
  j["slides"] = std::move(slides);
  j["dwellSeconds"] = f_.dwellSeconds;
  j["fit"] = jr::ss(f_.slideFit);
  j["slot"] = f_.slot;
  j["slots"] = f_.slotCount;
  putString(keys::signage, QString::fromStdString(j.dump()));
}

// --- local setters ----------------------------------------------------------------------------------------------

void DeviceSession::setBellHere(bool on) {
  f_.bellHere = on;
  f_.bell = on;
  if (prefsOpen_) putBool(keys::bellHere, on);
  notify();
}

void DeviceSession::setTradingDayStartHour(int hour) {
  hour = std::clamp(hour, 0, 23);
  // Every menu download gives the hour again; the same hour is neither written (a preferences write waits for the
  // disk) nor announced.
  if (prefsOpen_ && prefs_.getInt(keys::tradingDayStartHour) != hour) putInt(keys::tradingDayStartHour, hour);
  if (f_.tradingDayStartHour == hour) return;
  f_.tradingDayStartHour = hour;
  notify();
}

void DeviceSession::setProductSummary(bool on) {
  f_.productSummaryHere = on;
  f_.productSummary = on;
  if (prefsOpen_) putBool(keys::productSummaryHere, on);
  notify();
}

void DeviceSession::setKdsLanes(int n) {
  f_.kdsLanesHere = std::clamp(n, 0, 5);
  if (prefsOpen_) putInt(keys::kdsLanesHere, f_.kdsLanesHere);
  notify();
}

void DeviceSession::setSharePrinter(bool on) {
  f_.sharePrinter = on;
  if (prefsOpen_) putBool(keys::sharePrinter, on);
  notify();
}

void DeviceSession::setPrintArrivals(bool on) {
  f_.printArrivals = on;
  if (prefsOpen_) putBool(keys::printArrivals, on);
  notify();
}

void DeviceSession::setMaster(bool on) {
  f_.isMaster = on;
  if (prefsOpen_) putBool(keys::isMaster, on);
  notify();
}

void DeviceSession::chooseTerminal(const QString& id) {
  f_.terminalId = id.trimmed();
  if (prefsOpen_) putString(keys::terminalId, f_.terminalId);
  notify();
}

void DeviceSession::setServer(const QString& address) {
  QString base = address.trimmed();
  if (base.isEmpty()) base = config_.defaultCloudBase();
  if (!base.startsWith(QLatin1String("http://")) && !base.startsWith(QLatin1String("https://")))
    base = QStringLiteral("https://") + base;
  while (base.endsWith(QLatin1Char('/'))) base.chop(1);
  config_.setCloudBase(base);
  config_.setApiBase(base);
  if (prefsOpen_) putString(keys::serverBase, base);
  notify();
}

void DeviceSession::applyPapers(std::optional<QString> invoice, std::optional<QString> prints) {
  if (prints) {
    f_.prints = *prints;
    f_.papersPending.insert(kPrints);
    if (prefsOpen_) {
      putString(keys::prints, *prints);
      putStringList(keys::papersPending, sortedList(f_.papersPending));
    }
  }
  if (invoice) {
    f_.invoice = *invoice;
    f_.papersPending.insert(kInvoice);
    if (prefsOpen_) {
      putString(keys::invoice, *invoice);
      putStringList(keys::papersPending, sortedList(f_.papersPending));
    }
  }
  notify();
}

void DeviceSession::papersConfirmed(const QStringList& names) {
  for (const QString& n : names) f_.papersPending.remove(n);
  if (prefsOpen_) putStringList(keys::papersPending, sortedList(f_.papersPending));
}

void DeviceSession::detachStationPrinters(StationPrinterList* printers) {
  if (stationPrinters_ == printers) stationPrinters_ = nullptr;
}

void DeviceSession::detachHubClient(HubClientLink* client) {
  if (hubClient_ == client) hubClient_ = nullptr;
}

// --- branch key -------------------------------------------------------------------------------------------------

QCoro::Task<> DeviceSession::ensureBranchKey() {
  if (branchKeyBusy_ || !f_.branchKey.isEmpty() || !f_.deviceToken || f_.deviceToken->isEmpty()) co_return;
  QPointer<DeviceSession> self(this);
  const QString token = *f_.deviceToken;
  branchKeyBusy_ = true;
  struct Release {
    QPointer<DeviceSession> s;
    ~Release() {
      if (s) s->branchKeyBusy_ = false;
    }
  } release{self};
  HttpRequest request;
  request.url = QUrl(config_.apiBase() + QStringLiteral("/api/device/peers"));
  request.headers = headers();
  request.timeoutMs = options_.peersTimeoutMs;
  HttpResponse response;
  try {
    response = co_await http_.send(std::move(request));
  } catch (...) {
    co_return;
  }
  // An answer about a token that is no longer this device's changes nothing.
  if (!self || f_.deviceToken != token || response.status != 200) co_return;
  QString key;
  try {
    key = jr::textOr(jsonOf(response), {"branchKey"});
  } catch (...) {
    co_return;
  }
  co_await rememberBranchKey(key);
}

QCoro::Task<> DeviceSession::rememberBranchKey(QString key) {
  if (key.isEmpty() || key == f_.branchKey) co_return;
  QPointer<DeviceSession> self(this);
  f_.branchKey = key;
  const bool kept = co_await secrets_.write(keys::branchKey, key);
  if (!self) co_return;
  if (!kept) log_.add(kDevice, QStringLiteral("the branch key could not be kept in the secure store"), std::nullopt,
                      LogLevel::warn);
  if (hubClient_) hubClient_->setBranch(key, f_.branchSubdomain);
}

// --- pairing ----------------------------------------------------------------------------------------------------

QString DeviceSession::installId() {
  static const QRegularExpression hex32(QStringLiteral("^[0-9a-f]{32}$"));
  const QString stored = prefs_.getString(keys::installId).value_or(QString());
  if (hex32.match(stored).hasMatch()) return stored;
  QByteArray bytes(16, Qt::Uninitialized);
  QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(bytes.data()), 4);
  const QString id = QString::fromLatin1(bytes.toHex());
  prefs_.setString(keys::installId, id);
  return id;
}

QCoro::Task<> DeviceSession::pair(QString code) {
  static const QRegularExpression sixDigits(QStringLiteral("^[0-9]{6}$"));
  QPointer<DeviceSession> self(this);
  const QString input = code.trimmed();
  QString token;
  if (sixDigits.match(input).hasMatch()) {
    Json body = Json::object();
    body["code"] = jr::ss(input);
    body["platform"] = "windows";
    HttpRequest request;
    request.method = "POST";
    request.url = QUrl(config_.apiBase() + QStringLiteral("/api/device/claim"));
    request.headers.emplaceBack(QByteArrayLiteral("content-type"), QByteArrayLiteral("application/json"));
    request.body = bodyOf(body);
    request.timeoutMs = options_.claimTimeoutMs;
    const HttpResponse response = co_await http_.send(std::move(request));
    if (!self) co_return;
    if (response.status != 200)
      throw SessionError(messageOf(response, QStringLiteral("Pairing failed (%1)").arg(response.status)));
    token = jr::strictText(jsonOf(response), {"token"}).value_or(QString());
    if (token.isEmpty()) throw SessionError(QStringLiteral("Pairing failed: no token issued."));
  } else if (input.size() < 20) {
    throw SessionError(input.isEmpty() ? QStringLiteral("Enter the 6-digit code from Panel → Devices.")
                                       : QStringLiteral("That is not a 6-digit code."));
  } else {
    token = input;
  }
  co_await pairWithToken(token);
}

QCoro::Task<> DeviceSession::enrolMobileTill(HttpHeaders managerHeaders, QString name) {
  QPointer<DeviceSession> self(this);
  Json body = Json::object();
  body["deviceId"] = jr::ss(installId());
  body["platform"] = "windows";
  const QString trimmed = name.trimmed();
  if (!trimmed.isEmpty()) body["name"] = jr::ss(trimmed);
  HttpRequest request;
  request.method = "POST";
  request.url = QUrl(config_.cloudBase() + QStringLiteral("/api/admin/mobile-till"));
  request.headers = std::move(managerHeaders);
  request.body = bodyOf(body);
  request.timeoutMs = options_.enrolTimeoutMs;
  const HttpResponse response = co_await http_.send(std::move(request));
  if (!self) co_return;
  if (response.status != 200 && response.status != 201)
    throw SessionError(messageOf(response, QStringLiteral("Could not set this phone up (%1)").arg(response.status)));
  QString token;
  try {
    token = jr::textOr(jsonOf(response), {"token"});
  } catch (const JsonError&) {
    token.clear();
  }
  if (token.size() < 20) throw SessionError(QStringLiteral("Could not set this phone up: no token issued."));
  co_await pairWithToken(token);
}

QCoro::Task<> DeviceSession::pairWithToken(QString token) {
  QPointer<DeviceSession> self(this);
  HttpRequest request;
  request.url = QUrl(config_.apiBase() + QStringLiteral("/api/device/me"));
  request.headers.emplaceBack(QByteArrayLiteral("x-device-token"), token.toUtf8());
  request.timeoutMs = options_.pairingProfileTimeoutMs;
  const HttpResponse response = co_await http_.send(std::move(request));
  if (!self) co_return;
  if (response.status != 200)
    throw SessionError(messageOf(response, QStringLiteral("HTTP %1").arg(response.status)));

  // The whole profile is read before anything changes, so a profile that cannot be read leaves the device as it was.
  const Json profile = jsonOf(response);
  if (!profile.is_object()) throw JsonError("the device profile is not a JSON object");
  const Json* d = jr::field(profile, "device");
  const Json* b = jr::field(profile, "branch");
  const QString role = d ? jr::textOr(*d, {"role"}) : QString();
  const QString name = d ? jr::textOr(*d, {"name"}).trimmed() : QString();
  const QString deviceId = d ? jr::textOr(*d, {"_id"}) : QString();
  const QString branchName = b ? jr::textOr(*b, {"name"}) : QString();
  Json rewritten = profile;
  profile::standAlone(rewritten, f_.terminalId);
  profile::FullProfile full = profile::readFull(rewritten);

  // From here the device changes; when anything fails, all of it is put back.
  const DeviceFields before = f_;
  const HubLink::State hubBefore = hub_.state();
  const Brand brandBefore = brand_.brand();
  const QString brandNameBefore = brand_.branchName();
  const bool heartbeatBefore = heartbeat_.isActive();
  const bool jobsBefore = jobsStarted_;
  const auto storedTokenBefore = co_await secrets_.read(keys::deviceToken);
  if (!self) co_return;
  journal_.emplace();
  journal(keys::hubHost);
  journal(keys::hubPort);

  std::exception_ptr failure;
  try {
    if (!co_await secrets_.write(keys::deviceToken, token)) throw SessionError(kCannotKeep);
    if (!self) co_return;
    f_.deviceToken = token;
    f_.role = role;
    if (!name.isEmpty()) f_.deviceName = name;
    f_.deviceId = deviceId;
    putString(keys::deviceId, deviceId);
    f_.branchName = branchName;
    brand_.setBranchName(branchName);
    co_await applyFull(std::move(full));
    if (!self) co_return;
    const bool kept = co_await prefs_.written();
    if (!self) co_return;
    if (!kept) throw SessionError(kCannotKeep);
    journal_.reset();
    co_return;
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) std::rethrow_exception(failure);

  // Put everything back as it was before this pairing.
  auto written = std::move(*journal_);
  journal_.reset();
  for (const auto& [key, value] : written) {
    if (value)
      prefs_.setJson(key, *value);
    else
      prefs_.remove(key);
  }
  const QString branchKeyNow = f_.branchKey;
  f_ = before;
  hub_.restoreState(hubBefore);
  brand_.setBrand(brandBefore);
  brand_.setBranchName(brandNameBefore);
  if (!heartbeatBefore) heartbeat_.stop();
  if (!jobsBefore && jobsStarted_ && links_.remoteJobs) {
    links_.remoteJobs->stop();
    jobsStarted_ = false;
  }
  loadOwnRoll();
  if (links_.sensors) links_.sensors->serve(f_.bleScan, f_.bleScanNow, f_.bleWatch);
  if (storedTokenBefore)
    co_await secrets_.write(keys::deviceToken, *storedTokenBefore);
  else
    co_await secrets_.remove(keys::deviceToken);
  if (self && branchKeyNow != before.branchKey) {
    if (before.branchKey.isEmpty())
      co_await secrets_.remove(keys::branchKey);
    else
      co_await secrets_.write(keys::branchKey, before.branchKey);
  }
  if (self) notify();  // what was put back is written with the next write
  std::rethrow_exception(failure);
}

QCoro::Task<> DeviceSession::unpair() {
  QPointer<DeviceSession> self(this);
  heartbeat_.stop();
  f_.deviceToken.reset();
  f_.role.clear();
  f_.deviceName.clear();
  f_.branchName.clear();
  f_.branchSubdomain.clear();
  f_.branchAddress.clear();
  f_.branchPostcode.clear();
  f_.branchPhone.clear();
  f_.station.clear();
  f_.vatNumber.clear();
  f_.isMaster = false;
  f_.isStandbyMaster = false;
  f_.vatRegistered = false;
  f_.services.clear();
  f_.kioskReceipt = QStringLiteral("ask");
  f_.kioskReceiptFromHour = 23;

  co_await secrets_.remove(keys::deviceToken);
  if (!self) co_return;
  for (const char* key : kUnpairKeys) drop(key);

  if (links_.menu) {
    try {
      co_await links_.menu->forgetCache();
    } catch (...) {
      // A menu cache that cannot be deleted does not keep the device paired.
    }
    if (!self) co_return;
  }
  brand_.setBrand(Brand());
  brand_.setBranchName(QString());
  f_.authRejections = 0;
  drop(keys::authRejections);
  notify();
}

UnpairQuestion DeviceSession::unpairQuestion() const {
  const QString name = f_.deviceName.isEmpty() ? QStringLiteral("This device") : f_.deviceName;
  return {QStringLiteral("Unpair this device?"),
          name + QStringLiteral(" stops being a ") + f_.branchName +
              QStringLiteral(" device straight away. Nothing that has already reached the cloud is lost, but "
                             "anything still waiting to be sent goes with it.\n\nTo bring it back you need a fresh "
                             "6-digit code from Panel → Devices."),
          QStringLiteral("Keep it paired"), QStringLiteral("Unpair")};
}

QVariantMap DeviceSession::unpairQuestionForScreens() const {
  const UnpairQuestion q = unpairQuestion();
  return {{QStringLiteral("title"), q.title},
          {QStringLiteral("text"), q.text},
          {QStringLiteral("keep"), q.keep},
          {QStringLiteral("unpair"), q.unpair}};
}

void DeviceSession::unpairNow() { spawn(unpair(), "unpairing"); }

// --- the device profile -----------------------------------------------------------------------------------------

QCoro::Task<> DeviceSession::applyMe(Json profile) {
  profile::standAlone(profile, f_.terminalId);
  co_await applyFull(profile::readFull(profile));
}

void DeviceSession::applyContact(const profile::ContactDetails& c) {
  f_.branchAddress = c.address;
  f_.branchPostcode = c.postcode;
  f_.branchPhone = c.phone;
  f_.branchEmail = c.email;
  f_.branchWebsite = c.website;
  f_.legalName = c.legalName;
  f_.legalAddress = c.legalAddress;
  putString(keys::branchAddress, c.address);
  putString(keys::branchPostcode, c.postcode);
  putString(keys::branchPhone, c.phone);
  putString(keys::branchEmail, c.email);
  putString(keys::branchWebsite, c.website);
  putString(keys::legalName, c.legalName);
  putString(keys::legalAddress, c.legalAddress);
}

void DeviceSession::applyRulesFirst(const profile::BranchPolicy& p) {
  if (p.serviceCharge) {
    f_.serviceChargeRate = p.serviceCharge->rate;
    f_.serviceChargeServices = p.serviceCharge->services;
    f_.serviceChargeRemovable = p.serviceCharge->removable;
  }
  if (p.discountRules) {
    f_.discountRules = *p.discountRules;
    putString(keys::discountRules, QString::fromStdString(p.discountRulesValue->dump()));
  }
  if (p.vat) {
    f_.vatRegistered = p.vat->registered;
    f_.vatRate = p.vat->rate;
    f_.vatNumber = p.vat->number;
    if (!p.vat->number.isEmpty()) putString(keys::vatNumber, p.vat->number);
  }
  if (p.tenders) f_.tenders = *p.tenders;
  if (p.services) {
    f_.services = *p.services;
    putStringList(keys::services, f_.services);
  }
}

void DeviceSession::applyRulesSecond(const profile::BranchPolicy& p, bool refresh) {
  f_.payBeforeKitchen = p.payBeforeKitchen;
  putBool(keys::payBeforeKitchen, p.payBeforeKitchen);
  if (refresh) {
    f_.loyaltyCard = p.loyaltyCard;
    f_.loyaltyJoinUrl = p.loyaltyJoinUrl;
    f_.loyaltyCardName = p.loyaltyCardName;
    f_.askFeedback = p.askFeedback;
  }
  f_.tableService = p.tableService;
  f_.unpaidToKitchen = p.unpaidToKitchen;
  f_.kioskReceipt = p.kioskReceipt.mode;
  f_.kioskReceiptFromHour = p.kioskReceipt.fromHour;
  putString(keys::kioskReceipt, f_.kioskReceipt);
  putInt(keys::kioskReceiptFromHour, f_.kioskReceiptFromHour);
  if (p.tradingDayStartHour) {
    f_.tradingDayStartHour = *p.tradingDayStartHour;
    putInt(keys::tradingDayStartHour, f_.tradingDayStartHour);
  }
  if (p.stationPrinters) {
    if (stationPrinters_) spawn(stationPrinters_->applyServer(*p.stationPrinters), "branch printers");
    if (p.ownHead) applyOwnHead(*p.ownHead);
  }
}

void DeviceSession::applyOwnHead(const profile::OwnHead& head) {
  f_.ownPrinterTemplate = head.designName;
  putString(keys::ownPrinterTemplate, head.designName);
  OwnRollValues v;
  v.dots = head.dots;
  v.density = head.density;
  v.method = head.method;
  v.shift = head.shift;
  if (links_.ownRoll) links_.ownRoll->apply(v);
  putInt(keys::printerDots, head.dots);
  if (head.density) putInt(keys::printerDensity, *head.density);
  putString(keys::printerMethod, head.method);
  putInt(keys::printerShift, head.shift);
}

void DeviceSession::applySensorTasks(const profile::SensorTasks& t) {
  if (t.bleScan) f_.bleScan = *t.bleScan;
  f_.bleScanNow = t.now;
  f_.bleScanSeconds = t.seconds;
  if (t.watch) f_.bleWatch = *t.watch;
  putBool(keys::bleScan, f_.bleScan);
  if (links_.sensors) links_.sensors->serve(f_.bleScan, f_.bleScanNow, f_.bleWatch);
}

void DeviceSession::applyBellFromConsole(bool bell) {
  const auto previous = prefs_.getBool(keys::bell);
  putBool(keys::bell, bell);
  if (previous && *previous != bell) {
    // The console changed its mind: it wins over the choice made on this device.
    f_.bellHere.reset();
    drop(keys::bellHere);
  }
  f_.bell = f_.bellHere.value_or(bell);
}

bool DeviceSession::applyMaster(const profile::PeerAddress& a) {
  if (a.host == f_.masterHost && a.port == f_.masterPort) return false;
  f_.masterHost = a.host;
  f_.masterPort = a.port;
  putString(keys::masterAddr, a.stored());
  return true;
}

bool DeviceSession::applyStandby(const profile::PeerAddress& a) {
  if (a.host == f_.standbyHost && a.port == f_.standbyPort) return false;
  f_.standbyHost = a.host;
  f_.standbyPort = a.port;
  putString(keys::standbyAddr, a.stored());
  return true;
}

void DeviceSession::applyBrand(const QString& text) {
  brand_.setBrand(Brand::fromJsonString(text));
  brand_.setBranchName(f_.branchName);
}

void DeviceSession::branchChange(const QString& old, const QString& now) {
  drop(keys::currentStaff);
  const QString detail = old + QStringLiteral(" → ") + now;
  log_.add(kDevice, QStringLiteral("branch changed — the old branch's staff sign-in was cleared"), detail);
  try {
    if (!store_) throw std::runtime_error("the device database is not open");
    const int dropped = store_->clearAll();
    if (dropped > 0)
      log_.add(kDevice,
               QStringLiteral("branch changed — %1 unsent item(s) from the old shop were dropped rather than posted "
                              "here")
                   .arg(dropped),
               detail, LogLevel::warn);
  } catch (const std::exception& e) {
    log_.add(kDevice, QStringLiteral("could not clear the old branch's queue"), QString::fromUtf8(e.what()),
             LogLevel::error);
  }
  if (branchChangeHook_) {
    try {
      branchChangeHook_();
    } catch (const std::exception& e) {
      log_.add(kDevice, QStringLiteral("could not clear the old branch's room"), QString::fromUtf8(e.what()),
               LogLevel::error);
    } catch (...) {
      log_.add(kDevice, QStringLiteral("could not clear the old branch's room"), std::nullopt, LogLevel::error);
    }
  }
}

QCoro::Task<> DeviceSession::applyFull(profile::FullProfile p) {
  QPointer<DeviceSession> self(this);

  if (p.policy.contact) applyContact(*p.policy.contact);
  applyRulesFirst(p.policy);

  // The branch, and what a change of branch leaves behind.
  const QString old = f_.branchSubdomain.trimmed();
  const QString now = p.subdomain.trimmed();
  if (!old.isEmpty() && now.isEmpty()) {
    log_.add(kDevice, QStringLiteral("an answer arrived with no branch on it — kept %1").arg(old), std::nullopt,
             LogLevel::warn);
  } else {
    if (!old.isEmpty() && old != now) branchChange(old, now);
    f_.branchSubdomain = p.subdomain;
  }
  if (hubClient_) hubClient_->setBranch(f_.branchKey, f_.branchSubdomain);
  if (f_.branchKey.isEmpty()) spawn(ensureBranchKey(), "branch key");

  f_.currency = p.currency;
  if (!p.nfcToken.isEmpty()) {
    f_.nfcToken = p.nfcToken;
    putString(keys::nfcToken, p.nfcToken);
  }
  applyRulesSecond(p.policy, false);

  if (p.hasDevice) {
    f_.station = p.station;
    f_.screens = p.screens;
    putString(keys::screens, p.screens);
    f_.orientation = p.orientation;
    putString(keys::orientation, p.orientation);
    f_.tabs = p.tabs;
    putStringList(keys::tabs, p.tabs);
    f_.hasDrawer = p.hasDrawer;
    putBool(keys::hasDrawer, p.hasDrawer);
    f_.sharePrinter = p.sharePrinter;
    putBool(keys::sharePrinter, p.sharePrinter);
    f_.printArrivals = p.printArrivals;
    putBool(keys::printArrivals, p.printArrivals);
    f_.ordersView = p.ordersView;
    putString(keys::ordersView, p.ordersView);
    f_.takesPayment = p.takesPayment;
    f_.requireSignIn = p.requireSignIn;
    putBool(keys::requireSignIn, p.requireSignIn);
    putBool(keys::productSummary, p.productSummary);
    f_.productSummary = f_.productSummaryHere.value_or(p.productSummary);
    applyBellFromConsole(p.bell);
    applySensorTasks(p.sensors);
  } else {
    log_.add(kDevice,
             QStringLiteral("an answer arrived with nothing about this machine — kept what the panel last said"),
             QStringLiteral("tabs=%1 orders=%2 drawer=%3")
                 .arg(f_.tabs.join(QLatin1Char(',')), f_.ordersView, yesNo(f_.hasDrawer)),
             LogLevel::warn);
  }
  log_.add(kDevice, QStringLiteral("settings from the console"),
           QStringLiteral("takesPayment=%1 screens=%2 orientation=%3 role=%4 station=%5")
               .arg(yesNo(f_.takesPayment), f_.screens, f_.orientation, p.roleAsArrived, f_.station));
  putBool(keys::takesPayment, f_.takesPayment);

  if (!f_.papersPending.contains(kPrints)) f_.prints = p.prints;
  if (p.printerTemplate) {
    f_.printerTemplate = *p.printerTemplate;
    putString(keys::printerTemplate, f_.printerTemplate);
  }
  if (!f_.papersPending.contains(kInvoice)) {
    f_.invoice = p.invoice;
    putString(keys::invoice, f_.invoice);
  }
  f_.update = p.update;
  f_.build = p.build;
  f_.terminalId = p.terminalId;
  f_.isMaster = p.isMaster;
  f_.realtime = p.realtime;

  applyMaster(p.master);
  co_await hub_.adopt(p.hub);
  if (!self) co_return;
  offerBuild();
  co_await hub_.reportLan(headers());
  if (!self) co_return;
  if (f_.deviceToken && links_.remoteJobs) {
    links_.remoteJobs->start(headersProvider());
    jobsStarted_ = true;
  }

  f_.syncMode = p.syncMode;
  putString(keys::syncMode, p.syncMode);
  f_.syncIntervalMinutes = p.syncIntervalMinutes;
  putInt(keys::syncIntervalMinutes, p.syncIntervalMinutes);
  f_.cloudSync = p.cloudSync;
  putString(keys::cloudSync, p.cloudSync);
  f_.orderingNetwork = p.orderingNetwork;
  putString(keys::orderingNetwork, p.orderingNetwork);

  if (p.branding) {
    const QString text = QString::fromStdString(p.branding->dump());
    putString(keys::branding, text);
    applyBrand(text);
  }

  if (f_.deviceToken) {
    const bool kept = co_await secrets_.write(keys::deviceToken, *f_.deviceToken);
    if (!self) co_return;
    if (!kept) throw SessionError(kCannotKeep);
  }
  putString(keys::role, f_.role);
  putString(keys::deviceName, f_.deviceName);
  putString(keys::branchName, f_.branchName);
  putString(keys::branchSubdomain, f_.branchSubdomain);
  putString(keys::currency, f_.currency);
  putString(keys::station, f_.station);
  putString(keys::prints, f_.prints);
  putString(keys::terminalId, f_.terminalId);
  putBool(keys::isMaster, f_.isMaster);
  putString(keys::realtime, f_.realtime);

  clearRejections();
  startHeartbeat();
  notify();
}

QCoro::Task<> DeviceSession::refreshMe() {
  if (!f_.deviceToken || f_.deviceToken->isEmpty()) co_return;
  QPointer<DeviceSession> self(this);
  const QString token = *f_.deviceToken;
  HttpRequest request;
  request.url = QUrl(config_.cloudBase() + QStringLiteral("/api/device/me"));
  request.headers.emplaceBack(QByteArrayLiteral("x-device-token"), token.toUtf8());
  request.timeoutMs = options_.startupProfileTimeoutMs;
  try {
    const HttpResponse response = co_await http_.send(std::move(request));
    if (!self || f_.deviceToken != token || response.status != 200) co_return;
    co_await applyMe(jsonOf(response));
  } catch (...) {
    // The profile comes again with the next refresh.
  }
}

QCoro::Task<bool> DeviceSession::noteAuth(int status) {
  if (status != 401) {
    clearRejections();
    co_return false;
  }
  f_.authRejections += 1;
  putInt(keys::authRejections, f_.authRejections);
  if (f_.authRejections >= 3) co_await unpair();
  co_return true;
}

void DeviceSession::clearRejections() {
  if (f_.authRejections == 0) return;
  f_.authRejections = 0;
  drop(keys::authRejections);
}

QCoro::Task<std::optional<HttpResponse>> DeviceSession::profileFromCloud(int timeoutMs) {
  if (!f_.deviceToken || f_.deviceToken->isEmpty()) co_return std::nullopt;
  QPointer<DeviceSession> self(this);
  const QString token = *f_.deviceToken;
  // An answer that arrives after the device was unpaired or paired again is about another token: it is dropped.
  auto current = [&] { return self && f_.deviceToken == token; };

  HttpRequest request;
  request.url = QUrl(config_.cloudBase() + QStringLiteral("/api/device/me"));
  request.headers = headers();
  request.timeoutMs = timeoutMs;
  HttpResponse response;
  try {
    response = co_await http_.send(std::move(request));
  } catch (...) {
    if (current()) clearRejections();
    co_return std::nullopt;
  }
  if (!current()) co_return std::nullopt;
  if (co_await noteAuth(response.status)) co_return std::nullopt;
  if (!current() || response.status != 200) co_return std::nullopt;
  co_return response;
}

QCoro::Task<> DeviceSession::refreshMaster() {
  const auto answer = co_await profileFromCloud(options_.refreshTimeoutMs);
  if (!answer) co_return;
  const HttpResponse& response = *answer;
  // Alive and still paired with the same token, as the answer came; checked again after every later wait.
  QPointer<DeviceSession> self(this);
  const QString token = f_.deviceToken.value_or(QString());
  auto current = [&] { return self && f_.deviceToken == token; };

  profile::RefreshProfile r;
  try {
    Json profile = jsonOf(response);
    profile::standAlone(profile, f_.terminalId);
    r = profile::readRefresh(profile);
  } catch (...) {
    clearRejections();
    co_return;
  }

  // Branch rules, build and update policy.
  if (r.policy.contact) applyContact(*r.policy.contact);
  applyRulesFirst(r.policy);
  applyRulesSecond(r.policy, true);
  if (r.build) f_.build = *r.build;
  if (r.update) f_.update = *r.update;
  offerBuild();

  co_await hub_.adopt(r.hub);
  if (!current()) co_return;
  if (r.hasDevice) applySensorTasks(r.sensors);
  if (r.branchName && *r.branchName != f_.branchName) {
    f_.branchName = *r.branchName;
    putString(keys::branchName, f_.branchName);
    brand_.setBranchName(f_.branchName);
  }
  if (r.deviceName && *r.deviceName != f_.deviceName) {
    f_.deviceName = *r.deviceName;
    putString(keys::deviceName, f_.deviceName);
  }
  co_await hub_.reportLan(headers());
  if (!current()) co_return;
  if (r.branding) {
    const QString text = QString::fromStdString(r.branding->dump());
    if (text != prefs_.getString(keys::branding).value_or(QString())) {
      putString(keys::branding, text);
      applyBrand(text);
      notify();
    }
  }
  const bool masterMoved = applyMaster(r.master);
  const bool standbyMoved = applyStandby(r.standby);
  if (!r.hasDevice) co_return;
  if (f_.branchKey.isEmpty()) spawn(ensureBranchKey(), "branch key");

  // The change-tracked settings.
  DeviceFields n = f_;
  n.role = r.role.value_or(f_.role);
  n.isMaster = r.isMaster;
  n.isStandbyMaster = r.isStandbyMaster;
  n.realtime = r.realtime;
  n.station = r.station.value_or(f_.station);
  // A paper choice made on this device holds until the console confirms it.
  if (!f_.papersPending.contains(kPrints)) n.prints = r.prints.value_or(f_.prints);
  n.terminalId = r.terminalId.value_or(f_.terminalId);
  n.boardTemplate = r.board.templ.value_or(f_.boardTemplate);
  n.boardImageUrl = r.board.imageUrl.value_or(f_.boardImageUrl);
  n.boardImageFit = r.board.imageFit.value_or(f_.boardImageFit);
  n.boardX = r.board.x.value_or(f_.boardX);
  n.boardY = r.board.y.value_or(f_.boardY);
  n.boardZoom = r.board.zoom.value_or(f_.boardZoom);
  n.slides = r.signage.isObject ? r.signage.slides : std::vector<SignageSlide>{};
  n.dwellSeconds = r.signage.dwellSeconds.value_or(f_.dwellSeconds);
  n.slideFit = r.signage.fit.value_or(f_.slideFit);
  n.slot = r.signage.slot.value_or(f_.slot);
  n.slotCount = r.signage.slotCount.value_or(f_.slotCount);
  n.kioskLock = r.kioskLock;
  n.kioskUnlockHash = r.kioskUnlockHash;
  n.syncMode = r.syncMode.value_or(f_.syncMode);
  n.syncIntervalMinutes = r.syncIntervalMinutes.value_or(f_.syncIntervalMinutes);
  n.cloudSync = r.cloudSync.value_or(f_.cloudSync);
  n.orderingNetwork = r.orderingNetwork.value_or(f_.orderingNetwork);

  const bool same = n.role == f_.role && n.isMaster == f_.isMaster && n.isStandbyMaster == f_.isStandbyMaster &&
                    n.realtime == f_.realtime && n.station == f_.station && n.prints == f_.prints &&
                    n.terminalId == f_.terminalId && n.boardTemplate == f_.boardTemplate &&
                    n.boardImageUrl == f_.boardImageUrl && n.boardImageFit == f_.boardImageFit &&
                    n.boardX == f_.boardX && n.boardY == f_.boardY && n.boardZoom == f_.boardZoom &&
                    n.slides == f_.slides && n.dwellSeconds == f_.dwellSeconds && n.slideFit == f_.slideFit &&
                    n.slot == f_.slot && n.slotCount == f_.slotCount && n.kioskLock == f_.kioskLock &&
                    n.kioskUnlockHash == f_.kioskUnlockHash && n.syncMode == f_.syncMode &&
                    n.syncIntervalMinutes == f_.syncIntervalMinutes && n.cloudSync == f_.cloudSync;
  if (same && !masterMoved && !standbyMoved) co_return;

  f_.role = n.role;
  f_.isMaster = n.isMaster;
  f_.isStandbyMaster = n.isStandbyMaster;
  f_.realtime = n.realtime;
  f_.station = n.station;
  f_.prints = n.prints;
  f_.terminalId = n.terminalId;
  f_.boardTemplate = n.boardTemplate;
  f_.boardImageUrl = n.boardImageUrl;
  f_.boardImageFit = n.boardImageFit;
  f_.boardX = n.boardX;
  f_.boardY = n.boardY;
  f_.boardZoom = n.boardZoom;
  f_.slides = n.slides;
  f_.dwellSeconds = n.dwellSeconds;
  f_.slideFit = n.slideFit;
  f_.slot = n.slot;
  f_.slotCount = n.slotCount;
  f_.kioskLock = n.kioskLock;
  f_.kioskUnlockHash = n.kioskUnlockHash;
  f_.syncMode = n.syncMode;
  f_.syncIntervalMinutes = n.syncIntervalMinutes;
  f_.cloudSync = n.cloudSync;
  f_.orderingNetwork = n.orderingNetwork;

  putString(keys::orderingNetwork, f_.orderingNetwork);
  putString(keys::role, f_.role);
  putBool(keys::isMaster, f_.isMaster);
  putString(keys::realtime, f_.realtime);
  putString(keys::station, f_.station);
  putString(keys::prints, f_.prints);
  putString(keys::terminalId, f_.terminalId);
  putString(keys::boardTemplate, f_.boardTemplate);
  putString(keys::boardImageUrl, f_.boardImageUrl);
  putString(keys::boardImageFit, f_.boardImageFit);
  putDouble(keys::boardX, f_.boardX);
  putDouble(keys::boardY, f_.boardY);
  putDouble(keys::boardZoom, f_.boardZoom);
  storeSignage();
  putBool(keys::kioskLock, f_.kioskLock);
  putString(keys::kioskUnlockHash, f_.kioskUnlockHash);
  putString(keys::syncMode, f_.syncMode);
  putInt(keys::syncIntervalMinutes, f_.syncIntervalMinutes);
  putString(keys::cloudSync, f_.cloudSync);
  notify();
}

QCoro::Task<> DeviceSession::refreshBranding() {
  const auto answer = co_await profileFromCloud(options_.brandingTimeoutMs);
  if (!answer) co_return;
  const HttpResponse& response = *answer;
  try {
    const Json profile = jsonOf(response);
    const Json* branding = jr::field(profile, "branding");
    if (branding && branding->is_object()) {
      const QString text = QString::fromStdString(branding->dump());
      putString(keys::branding, text);
      applyBrand(text);
      notify();
    }
  } catch (...) {
    clearRejections();
  }
}

void DeviceSession::startHeartbeat() {
  heartbeat_.stop();
  if (!f_.deviceToken) return;
  spawn(maybeAskForBuild(), "build check");
  heartbeat_.start(options_.heartbeatMs);
}

void DeviceSession::beat() {
  spawn(refreshMaster(), "profile refresh");
  spawn(maybeAskForBuild(), "build check");
  spawn(refreshBranding(), "branding");
  spawn(shipLog(), "log shipping");
}

QCoro::Task<> DeviceSession::shipLog() {
  if (!f_.deviceToken) co_return;
  const std::vector<LogLine> lines = log_.newest(kMaxLogLinesShipped);
  if (lines.empty()) co_return;
  Json list = Json::array();
  for (const LogLine& line : lines) {
    Json j = Json::object();
    j["at"] = jr::ss(isoOf(line));
    j["tag"] = jr::ss(line.tag);
    j["message"] = jr::ss(line.message);
    j["detail"] = line.detail ? Json(jr::ss(*line.detail)) : Json();
    j["level"] = logLevelName(line.level);
    list.push_back(std::move(j));
  }
  Json body = Json::object();
  body["lines"] = std::move(list);
  HttpRequest request;
  request.method = "POST";
  request.url = QUrl(config_.apiBase() + QStringLiteral("/api/device/me/log"));
  request.headers = withJsonType(headers());
  request.body = bodyOf(body);
  request.timeoutMs = options_.logShipTimeoutMs;
  try {
    co_await http_.send(std::move(request));
  } catch (...) {
    // The same lines go again with the next beat.
  }
}

QCoro::Task<> DeviceSession::maybeAskForBuild() {
  const std::int64_t now = clock_.nowMs();
  if (now - f_.lastBuildCheck.toMSecsSinceEpoch() < 3'600'000) co_return;
  if (hub_.address()) co_return;
  f_.lastBuildCheck = QDateTime::fromMSecsSinceEpoch(now);
  co_await selfUpdate_.check(config_.cloudBase(), headers());
}

void DeviceSession::offerBuild() {
  if (f_.build <= 0) return;
  QString host;
  int port = 0;
  if (hub_.host()) {
    host = *hub_.host();
    port = hub_.port();
  } else if (!f_.masterHost.isEmpty()) {
    host = f_.masterHost;
    port = f_.masterPort;
  } else {
    return;
  }
  selfUpdate_.offered(f_.build, host,
                      QStringLiteral("http://") + hostInAddress(host) + QLatin1Char(':') + QString::number(port) +
                          QStringLiteral("/build"));
}

// --- reports ----------------------------------------------------------------------------------------------------

QCoro::Task<> DeviceSession::reportOrderPrint(QString orderId, QString station, QString status,
                                              std::optional<QString> printer, std::optional<QString> error) {
  if (!f_.deviceToken || orderId.isEmpty()) co_return;
  Json body = Json::object();
  body["station"] = jr::ss(station);
  body["status"] = jr::ss(status);
  body["printer"] = printer ? Json(jr::ss(*printer)) : Json();
  body["error"] = error ? Json(jr::ss(*error)) : Json();
  HttpRequest request;
  request.method = "POST";
  // The id is one path segment, whatever it holds.
  request.url = QUrl(config_.writeBase() + QStringLiteral("/api/device/orders/") +
                         QString::fromLatin1(QUrl::toPercentEncoding(orderId)) + QStringLiteral("/print"),
                     QUrl::StrictMode);
  request.headers = withJsonType(headers());
  request.body = bodyOf(body);
  request.timeoutMs = options_.printReportTimeoutMs;
  try {
    co_await http_.send(std::move(request));
  } catch (...) {
    // Best effort: the office learns of the print from the order's status anyway.
  }
}

QCoro::Task<> DeviceSession::postCashSession(Json record) {
  if (!f_.deviceToken) throw SessionError(QStringLiteral("this till is not paired"));
  QPointer<DeviceSession> self(this);
  HttpRequest request;
  request.method = "POST";
  request.url = QUrl(config_.writeBase() + QStringLiteral("/api/device/cash-session"));
  request.headers = withJsonType(headers());
  request.body = bodyOf(record);
  request.timeoutMs = options_.cashSessionTimeoutMs;
  const HttpResponse response = co_await http_.send(std::move(request));
  if (!response.ok())
    throw SessionError(QStringLiteral("the office refused the cash-up (%1)").arg(response.status));
  if (self) log_.add(QStringLiteral("till"), QStringLiteral("cash-up sent to the office"));
}

}  // namespace tavrin
