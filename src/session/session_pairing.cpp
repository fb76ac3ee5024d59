// The device session's pairing, mobile-till enrolment and unpairing, and the branch key.
#include "session/session_pairing.h"

#include "core/domain/brand.h"
#include "core/platform/dev_log.h"
#include "core/platform/preferences.h"
#include "core/platform/secure_store.h"
#include "core/platform/tasks.h"
#include "session/json_of.h"
#include "session/profile_reader.h"
#include "session/session_heartbeat.h"
#include "session/session_keys.h"
#include "session/session_profile.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QUrl>
#include <exception>
#include <functional>

namespace tavrin {

namespace {

const QString kDevice = QStringLiteral("device");
const QString kCannotKeep = QStringLiteral("This device could not keep its pairing. Try again.");

QByteArray bodyOf(const Json& j) { return QByteArray::fromStdString(j.dump()); }

}  // namespace

SessionPairing::SessionPairing(SessionCore& core) : SessionPart(core) {}

SessionPairing::~SessionPairing() = default;

// --- branch key -------------------------------------------------------------------------------------------------

QCoro::Task<> SessionPairing::ensureBranchKey() {
  // One request at a time, and only for a paired device that has no branch key yet. A failed ask
  // leaves the key empty, so a later call tries again.
  if (branchKeyBusy_ || !f_.branchKey.isEmpty() || !f_.deviceToken || f_.deviceToken->isEmpty()) co_return;
  const QString token = *f_.deviceToken;
  branchKeyBusy_ = true;
  // Free for the next ask however this one ends; nothing is touched once the pairing has gone.
  struct Release {
    std::function<void()> free;
    ~Release() { free(); }
  } release{scope_.guard([this] { branchKeyBusy_ = false; })};
  HttpRequest request;
  request.url = QUrl(config_.apiBase() + QStringLiteral("/api/device/peers"));
  request.headers = headers();
  request.timeoutMs = options_.peersTimeoutMs;
  HttpResponse response;
  try {
    response = co_await scope_(http_.send(std::move(request)));
  } catch (...) {
    co_return;
  }
  // An answer about a token that is no longer this device's changes nothing.
  if (f_.deviceToken != token || response.status != 200) co_return;
  QString key;
  try {
    key = jr::textOr(jsonOf(response), {"branchKey"});
  } catch (...) {
    co_return;
  }
  // An empty key may be passed on here; `rememberBranchKey` ignores it.
  co_await rememberBranchKey(key);
}

QCoro::Task<> SessionPairing::rememberBranchKey(QString key) {
  if (key.isEmpty() || key == f_.branchKey) co_return;
  // The key is taken into use before it is stored. If the secure store refuses it, the key still
  // serves in memory and still reaches the hub client below; only a warning is logged.
  f_.branchKey = key;
  const bool kept = co_await scope_(secrets_.write(keys::branchKey, key));
  if (!kept) log_.add(kDevice, QStringLiteral("the branch key could not be kept in the secure store"), std::nullopt,
                      LogLevel::warn);
  if (hubClient_) hubClient_->setBranch(key, f_.branchSubdomain);
}

// --- pairing ----------------------------------------------------------------------------------------------------

QString SessionPairing::installId() {
  static const QRegularExpression hex32(QStringLiteral("^[0-9a-f]{32}$"));
  const QString stored = prefs_.getString(keys::installId).value_or(QString());
  if (hex32.match(stored).hasMatch()) return stored;
  QByteArray bytes(16, Qt::Uninitialized);
  // Four 32-bit numbers fill the 16 bytes, which `toHex` writes as 32 lower-case digits, just what
  // the pattern above accepts on the next call.
  QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(bytes.data()), 4);
  const QString id = QString::fromLatin1(bytes.toHex());
  prefs_.setString(keys::installId, id);
  return id;
}

// Accepts either a 6-digit code, which is exchanged for a token, or a token itself. After
// trimming, " 123456 " is a code, "12345" is refused, and 20 characters or more are taken as a
// token and tried by `pairWithToken`.
QCoro::Task<> SessionPairing::pair(QString code) {
  static const QRegularExpression sixDigits(QStringLiteral("^[0-9]{6}$"));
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
    const HttpResponse response = co_await scope_(http_.send(std::move(request)));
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

QCoro::Task<> SessionPairing::enrolMobileTill(HttpHeaders managerHeaders, QString name) {
  Json body = Json::object();
  // The stored install id is sent, so enrolling again from the same installation names the same
  // device.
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
  const HttpResponse response = co_await scope_(http_.send(std::move(request)));
  if (response.status != 200 && response.status != 201)
    throw SessionError(messageOf(response, QStringLiteral("Could not set this phone up (%1)").arg(response.status)));
  QString token;
  try {
    // An answer that is not readable JSON is treated like one without a token, so both end in the
    // same message below.
    token = jr::textOr(jsonOf(response), {"token"});
  } catch (const JsonError&) {
    token.clear();
  }
  if (token.size() < 20) throw SessionError(QStringLiteral("Could not set this phone up: no token issued."));
  co_await pairWithToken(token);
}

QCoro::Task<> SessionPairing::pairWithToken(QString token) {
  HttpRequest request;
  request.url = QUrl(config_.apiBase() + QStringLiteral("/api/device/me"));
  // The token goes in by hand because `headers()` describes the session as it stands, and this
  // token is not yet the device's.
  request.headers.emplaceBack(QByteArrayLiteral("x-device-token"), token.toUtf8());
  request.timeoutMs = options_.pairingProfileTimeoutMs;
  const HttpResponse response = co_await scope_(http_.send(std::move(request)));
  if (response.status != 200)
    throw SessionError(messageOf(response, QStringLiteral("HTTP %1").arg(response.status)));

  // The whole profile is read before anything changes, so a profile that cannot be read leaves the device as it was.
  const Json profile = jsonOf(response);
  // Thrown while nothing has been changed, so there is nothing to put back.
  if (!profile.is_object()) throw JsonError("the device profile is not a JSON object");
  const Json* d = jr::field(profile, "device");
  const Json* b = jr::field(profile, "branch");
  const QString role = d ? jr::textOr(*d, {"role"}) : QString();
  const QString name = d ? jr::textOr(*d, {"name"}).trimmed() : QString();
  const QString deviceId = d ? jr::textOr(*d, {"_id"}) : QString();
  const QString branchName = b ? jr::textOr(*b, {"name"}) : QString();
  // `standAlone` works on a copy; the role, names and id above were read from the profile as it
  // arrived.
  Json rewritten = profile;
  profile::standAlone(rewritten, f_.terminalId);
  profile::FullProfile full = profile::readFull(rewritten);

  // From here the device changes; when anything fails, all of it is put back.
  const DeviceFields before = f_;
  const HubLink::State hubBefore = hub_.state();
  const Brand brandBefore = brand_.brand();
  const QString brandNameBefore = brand_.branchName();
  const bool heartbeatBefore = c_.heartbeat->running();
  const bool jobsBefore = jobsStarted_;
  // The stored token is read before the journal opens and before `takeProfile` overwrites it;
  // afterwards the old value could not be recovered.
  const auto storedTokenBefore = co_await scope_(secrets_.read(keys::deviceToken));
  // From here until the journal is reset, the first value of each preference written through the
  // core is kept for undoing.
  journal_.emplace();
  // The hub's two keys are recorded by name, so their old values are in the journal whether or not
  // a write through the core touches them.
  journal(keys::hubHost);
  journal(keys::hubPort);

  // The failure is kept as a value because C++ does not allow `co_await` inside a catch handler,
  // and putting things back has to wait for the secure store.
  const Kept<void> taken =
      co_await scope_(keepingFailure(takeProfile(token, role, name, deviceId, branchName, std::move(full))));
  if (!taken.failed()) co_return;

  // Put everything back as it was before this pairing.
  auto written = std::move(*journal_);
  // Closed before anything is restored, so that the restoring is not itself journaled.
  journal_.reset();
  // A key that had a value gets it back; one that was absent is removed. If the role was "till"
  // and a new key was added, the role returns to "till" and the new key disappears.
  for (const auto& [key, value] : written) {
    if (value)
      prefs_.setJson(key, *value);
    else
      prefs_.remove(key);
  }
  // Read before the fields are overwritten on the next line; it tells below whether the secure
  // store's branch key needs restoring.
  const QString branchKeyNow = f_.branchKey;
  f_ = before;
  hub_.restoreState(hubBefore);
  brand_.setBrand(brandBefore);
  brand_.setBranchName(brandNameBefore);
  // Only what this pairing started is stopped. A heartbeat or job poll that was already running
  // goes on with the restored token.
  if (!heartbeatBefore) c_.heartbeat->stop();
  if (!jobsBefore && jobsStarted_ && links_.remoteJobs) {
    links_.remoteJobs->stop();
    jobsStarted_ = false;
  }
  // The printer and the sensors were given the new profile's values, so they are set again now
  // that the fields hold the old ones.
  c_.profile->loadOwnRoll();
  if (links_.sensors) links_.sensors->serve(f_.bleScan, f_.bleScanNow, f_.bleWatch);
  if (storedTokenBefore)
    co_await scope_(secrets_.write(keys::deviceToken, *storedTokenBefore));
  else
    co_await scope_(secrets_.remove(keys::deviceToken));
  if (branchKeyNow != before.branchKey) {
    if (before.branchKey.isEmpty())
      co_await scope_(secrets_.remove(keys::branchKey));
    else
      co_await scope_(secrets_.write(keys::branchKey, before.branchKey));
  }
  notify();  // what was put back goes out with the next write
  // The first failure is passed on last, after the device is back as it was, so the screen shows
  // why the pairing failed.
  taken.rethrow();
}

QCoro::Task<> SessionPairing::takeProfile(QString token, QString role, QString name, QString deviceId,
                                          QString branchName, profile::FullProfile full) {
  // The token is stored first: if the secure store refuses it, no field has changed yet.
  const bool tokenKept = co_await scope_(secrets_.write(keys::deviceToken, token));
  if (!tokenKept) throw SessionError(kCannotKeep);
  f_.deviceToken = token;
  f_.role = role;
  // A profile with a blank name keeps the name the device already had.
  if (!name.isEmpty()) f_.deviceName = name;
  f_.deviceId = deviceId;
  putString(keys::deviceId, deviceId);
  f_.branchName = branchName;
  brand_.setBranchName(branchName);
  co_await scope_(c_.profile->applyFull(std::move(full)));
  // Waits until the preferences are reported written, because a pairing that is not on disk would
  // be lost at the next start. A failure here sends `pairWithToken` into its undo.
  const bool kept = co_await scope_(prefs_.written());
  if (!kept) throw SessionError(kCannotKeep);
  // This completes the pairing: without the journal its writes can no longer be undone. Any
  // earlier throw leaves the journal in place for `pairWithToken`.
  journal_.reset();
}

QCoro::Task<> SessionPairing::unpair() {
  // The heartbeat stops and the token goes before the first wait. Requests still under way compare
  // their token with the field afterwards, so `profileFromCloud` and `ensureBranchKey` drop their
  // late answers.
  c_.heartbeat->stop();
  f_.deviceToken.reset();
  field::clearForUnpair(f_);

  co_await scope_(secrets_.remove(keys::deviceToken));
  field::dropInOrder([this](const char* key) { drop(key); });

  if (links_.menu) {
    try {
      co_await scope_(links_.menu->forgetCache());
    } catch (const OwnerGone&) {
      // Passed on because the lines below touch the session, which no longer exists in this case.
      throw;
    } catch (...) {
      // A menu cache that cannot be deleted does not keep the device paired.
    }
  }
  brand_.setBrand(Brand());
  brand_.setBranchName(QString());
  // Reset here as well, since `noteAuth` calls this with the count at three; a later pairing then
  // starts from zero.
  f_.authRejections = 0;
  drop(keys::authRejections);
  notify();
}

UnpairQuestion SessionPairing::unpairQuestion() const {
  // A device without a name is called "This device", which also fits at the start of the sentence
  // below.
  const QString name = f_.deviceName.isEmpty() ? QStringLiteral("This device") : f_.deviceName;
  return {QStringLiteral("Unpair this device?"),
          name + QStringLiteral(" stops being a ") + f_.branchName +
              QStringLiteral(" device straight away. Nothing that has already reached the cloud is lost, but "
                             "anything still waiting to be sent goes with it.\n\nTo bring it back you need a fresh "
                             "6-digit code from Panel → Devices."),
          QStringLiteral("Keep it paired"), QStringLiteral("Unpair")};
}

}  // namespace tavrin
