// What the parts of the device session share: the preference writes a pairing can undo, background tasks, headers.
#include "session/session_core.h"

#include "core/platform/dev_log.h"
#include "core/platform/preferences.h"
#include "session/device_session.h"
#include "session/self_update.h"

#include <exception>

namespace tavrin {

namespace {

const QString kDevice = QStringLiteral("device");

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

}  // namespace

SessionCore::SessionCore(DeviceSession& owner, SessionServices services, SessionLinks links, SessionOptions options)
    : owner(owner),
      prefs(services.prefs),
      secrets(services.secrets),
      log(services.log),
      clock(services.clock),
      http(services.http),
      brand(services.brand),
      selfUpdate(services.selfUpdate),
      store(services.store),
      links(links),
      options(std::move(options)),
      config(this->options.defaultCloudBase),
      hub(config, prefs, log, clock, http, this->options.hub) {}

SessionCore::~SessionCore() = default;

void SessionCore::notify() { Q_EMIT owner.changed(); }

void SessionCore::spawn(QCoro::Task<> task, const char* what) {
  guarded(std::move(task), QPointer<DevLog>(&log), QString::fromLatin1(what));
}

// --- preference writes ------------------------------------------------------------------------------------------

void SessionCore::journal(const char* key) {
  if (!written || written->count(key)) return;
  const Json* v = prefs.value(key);
  written->emplace(key, v ? std::optional<Json>(*v) : std::nullopt);
}

void SessionCore::putString(const char* key, const QString& v) {
  journal(key);
  prefs.setString(key, v);
}
void SessionCore::putBool(const char* key, bool v) {
  journal(key);
  prefs.setBool(key, v);
}
void SessionCore::putInt(const char* key, std::int64_t v) {
  journal(key);
  prefs.setInt(key, v);
}
void SessionCore::putDouble(const char* key, double v) {
  journal(key);
  prefs.setDouble(key, v);
}
void SessionCore::putStringList(const char* key, const QStringList& v) {
  journal(key);
  prefs.setStringList(key, v);
}
void SessionCore::drop(const char* key) {
  journal(key);
  prefs.remove(key);
}

// --- headers ----------------------------------------------------------------------------------------------------

HttpHeaders SessionCore::headers() const {
  HttpHeaders h;
  h.emplaceBack(QByteArrayLiteral("content-type"), QByteArrayLiteral("application/json"));
  h.emplaceBack(QByteArrayLiteral("x-device-token"), f.deviceToken ? f.deviceToken->toUtf8() : QByteArray());
  h.emplaceBack(QByteArrayLiteral("x-device-platform"), QByteArrayLiteral("windows"));
  if (links.menu) {
    const QString version = links.menu->currentVersion();
    if (!version.isEmpty()) h.emplaceBack(QByteArrayLiteral("x-menu-version"), version.toUtf8());
  }
  if (selfUpdate.appBuild() > 0)
    h.emplaceBack(QByteArrayLiteral("x-app-build"), QByteArray::number(selfUpdate.appBuild()));
  h.emplaceBack(QByteArrayLiteral("x-can-self-install"), QByteArrayLiteral("no"));
  return h;
}

HeadersProvider SessionCore::headersProvider() const {
  QPointer<const DeviceSession> self(&owner);
  return [self] { return self ? self->headers() : HttpHeaders{}; };
}

// --- the parts' view --------------------------------------------------------------------------------------------

SessionPart::SessionPart(SessionCore& core)
    : c_(core),
      prefs_(core.prefs),
      secrets_(core.secrets),
      log_(core.log),
      clock_(core.clock),
      http_(core.http),
      brand_(core.brand),
      selfUpdate_(core.selfUpdate),
      store_(core.store),
      links_(core.links),
      options_(core.options),
      config_(core.config),
      hub_(core.hub),
      f_(core.f),
      prefsOpen_(core.prefsOpen),
      jobsStarted_(core.jobsStarted),
      branchChangeHook_(core.branchChangeHook),
      stationPrinters_(core.stationPrinters),
      hubClient_(core.hubClient),
      journal_(core.written) {}

SessionPart::~SessionPart() = default;

}  // namespace tavrin
