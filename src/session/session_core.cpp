// What the parts of the device session share: the preference writes a pairing can undo, background tasks, headers.
#include "session/session_core.h"

#include "core/platform/dev_log.h"
#include "core/platform/preferences.h"
#include "core/platform/tasks.h"
#include "session/device_session.h"
#include "session/self_update.h"

namespace tavrin {

namespace {

const QString kDevice = QStringLiteral("device");

}  // namespace

// `this->options` names the member, because the parameter of the same name has already been moved
// from when `config` and `hub` are built. `hub` also takes `config`, so the members have to be
// initialised in this order.
SessionCore::SessionCore(DeviceSession& owner, SessionServices services, SessionLinks links, SessionOptions options)
    : owner(owner),
      s(services),
      links(links),
      options(std::move(options)),
      config(this->options.defaultCloudBase),
      hub(config, s.prefs, s.log, s.clock, s.http, this->options.hub) {}

SessionCore::~SessionCore() = default;

void SessionCore::startAnnouncing() {
  groups = std::make_unique<NotifyGroups>(owner);
  // The present state becomes the baseline, so the next notify() does not report what was already
  // there.
  announced = f;
  announcedCloudBase = config.cloudBase();
}

void SessionCore::notify() {
  // The groups are refreshed before the comparison, so they are brought up to date even when the
  // session's own fields did not change.
  const bool told = groups && groups->refresh();
  if (!told && f == announced && config.cloudBase() == announcedCloudBase) return;
  // Stored before the signal, so a slot that calls notify() again compares with the state being
  // announced.
  announced = f;
  announcedCloudBase = config.cloudBase();
  Q_EMIT owner.changed();
}

void SessionCore::spawn(QCoro::Task<> task, const char* what) {
  // The task may outlast the log, so the log goes along as a QPointer, which turns null when its
  // object is destroyed.
  runDetached(std::move(task), QPointer<DevLog>(&s.log), kDevice, QString::fromLatin1(what));
}

// --- preference writes ------------------------------------------------------------------------------------------

void SessionCore::journal(const char* key) {
  // Must run before the write it belongs to. Only the first change of a key is recorded: for a
  // value going from A to B to C, A is kept. Without an open journal nothing is recorded.
  if (!written || written->count(key)) return;
  const Json* v = s.prefs.value(key);
  // An empty optional means the key did not exist, so undoing it takes a removal rather than a
  // write.
  written->emplace(key, v ? std::optional<Json>(*v) : std::nullopt);
}

void SessionCore::putString(const char* key, const QString& v) {
  journal(key);
  s.prefs.setString(key, v);
}
void SessionCore::putBool(const char* key, bool v) {
  journal(key);
  s.prefs.setBool(key, v);
}
void SessionCore::putInt(const char* key, std::int64_t v) {
  journal(key);
  s.prefs.setInt(key, v);
}
void SessionCore::putDouble(const char* key, double v) {
  journal(key);
  s.prefs.setDouble(key, v);
}
void SessionCore::putStringList(const char* key, const QStringList& v) {
  journal(key);
  s.prefs.setStringList(key, v);
}
void SessionCore::drop(const char* key) {
  // A removal is journalled like a write, so the deleted value can be put back.
  journal(key);
  s.prefs.remove(key);
}

// --- headers ----------------------------------------------------------------------------------------------------

HttpHeaders SessionCore::headers() const {
  HttpHeaders h;
  h.emplaceBack(QByteArrayLiteral("content-type"), QByteArrayLiteral("application/json"));
  // Sent even without a token, then with an empty value.
  h.emplaceBack(QByteArrayLiteral("x-device-token"), f.deviceToken ? f.deviceToken->toUtf8() : QByteArray());
  h.emplaceBack(QByteArrayLiteral("x-device-platform"), QByteArrayLiteral("windows"));
  if (links.menu) {
    const QString version = links.menu->currentVersion();
    if (!version.isEmpty()) h.emplaceBack(QByteArrayLiteral("x-menu-version"), version.toUtf8());
  }
  if (s.selfUpdate.appBuild() > 0)
    h.emplaceBack(QByteArrayLiteral("x-app-build"), QByteArray::number(s.selfUpdate.appBuild()));
  h.emplaceBack(QByteArrayLiteral("x-can-self-install"), QByteArrayLiteral("no"));
  return h;
}

HeadersProvider SessionCore::headersProvider() const {
  // The provider may be kept longer than the session, in which case it returns no headers. It asks
  // the session on each call, so a changed token or menu version is picked up.
  QPointer<const DeviceSession> self(&owner);
  return [self] { return self ? self->headers() : HttpHeaders{}; };
}

// --- the parts' view --------------------------------------------------------------------------------------------

SessionPart::SessionPart(SessionCore& core)
    : c_(core),
      prefs_(core.s.prefs),
      secrets_(core.s.secrets),
      log_(core.s.log),
      clock_(core.s.clock),
      http_(core.s.http),
      brand_(core.s.brand),
      selfUpdate_(core.s.selfUpdate),
      store_(core.s.store),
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
