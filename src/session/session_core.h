#pragma once
// What every part of the device session shares: the application's services, the links and options, the device
// API's addresses (`Config`) and the hub server (`HubLink`), the device's fields (`DeviceFields`), the hooks later
// subsystems register, and the preference writes that a pairing can undo.
//
// The session is one `DeviceSession` (device_session.h) that keeps the names every screen and state object reads,
// around one part per job:
//  - `SessionSettings` (session_settings.h): loading what is stored at start-up, the choices made on the device;
//  - `SessionProfile` (session_profile.h): applying the device profile whole and refreshing it;
//  - `SessionPairing` (session_pairing.h): pairing, mobile-till enrolment, unpairing, the branch key;
//  - `SessionHeartbeat` (session_heartbeat.h): the heartbeat, refused answers, log shipping, the branding and
//    build checks, and the reports to the cloud.
// Each field is declared once, in the table of device_fields.h; a new device setting goes there.

#include "core/domain/json.h"
#include "core/platform/notify_groups.h"
#include "core/platform/task_scope.h"
#include "net/http_client.h"
#include "session/config.h"
#include "session/device_fields.h"
#include "session/hub_link.h"
#include "session/session_links.h"

#include <QObject>
#include <QPointer>
#include <QCoro/QCoroTask>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

namespace tavrin {

class BrandState;
class Clock;
class DeviceSession;
class DevLog;
class LocalStore;
class Preferences;
class SecureStore;
class SelfUpdate;

class SessionSettings;
class SessionProfile;
class SessionPairing;
class SessionHeartbeat;
class SessionPapers;

// A failure whose text the screen shows as it stands.
class SessionError : public std::runtime_error {
 public:
  explicit SessionError(const QString& text) : std::runtime_error(text.toStdString()) {}
  QString text() const { return QString::fromStdString(what()); }
};

// The confirmation asked before unpairing.
struct UnpairQuestion {
  QString title;
  QString text;
  QString keep;
  QString unpair;
};

struct SessionServices {
  Preferences& prefs;
  SecureStore& secrets;
  DevLog& log;
  const Clock& clock;
  HttpClient& http;
  BrandState& brand;
  SelfUpdate& selfUpdate;
  LocalStore* store = nullptr;  // absent when the device database could not be opened
};

struct SessionOptions {
  QString defaultCloudBase = QString::fromLatin1(Config::kBuiltInCloudBase);
  int heartbeatMs = 60000;
  int claimTimeoutMs = 15000;
  int pairingProfileTimeoutMs = 15000;
  int enrolTimeoutMs = 20000;
  int startupProfileTimeoutMs = 12000;
  int refreshTimeoutMs = 10000;
  int brandingTimeoutMs = 8000;
  int logShipTimeoutMs = 8000;
  int peersTimeoutMs = 10000;
  int printReportTimeoutMs = 5000;
  int cashSessionTimeoutMs = 20000;
  HubLinkOptions hub;
};

class SessionCore {
 public:
  SessionCore(DeviceSession& owner, SessionServices services, SessionLinks links, SessionOptions options);
  ~SessionCore();
  SessionCore(const SessionCore&) = delete;
  SessionCore& operator=(const SessionCore&) = delete;

  DeviceSession& owner;
  SessionServices s;
  SessionLinks links;
  SessionOptions options;
  Config config;
  HubLink hub;
  DeviceFields f;
  bool prefsOpen = false;
  bool jobsStarted = false;

  // The hooks of later subsystems.
  std::function<void()> branchChangeHook;
  StationPrinterList* stationPrinters = nullptr;
  HubClientLink* hubClient = nullptr;

  // The parts, set by the owner once they are made; each lives exactly as long as the owner.
  SessionSettings* settings = nullptr;
  SessionProfile* profile = nullptr;
  SessionPairing* pairing = nullptr;
  SessionHeartbeat* heartbeat = nullptr;
  SessionPapers* papers = nullptr;

  // The owner's property groups and what was last announced.
  std::unique_ptr<NotifyGroups> groups;
  DeviceFields announced;
  QString announcedCloudBase;

  // While a pairing runs: the value every written key had before it (none: the key was absent).
  std::optional<std::map<std::string, std::optional<Json>>> written;

  // Preference writes go through these so that a pairing can undo the writes it made.
  void putString(const char* key, const QString& v);
  void putBool(const char* key, bool v);
  void putInt(const char* key, std::int64_t v);
  void putDouble(const char* key, double v);
  void putStringList(const char* key, const QStringList& v);
  void drop(const char* key);
  void journal(const char* key);
  // The typed write for a field's value.
  void putValue(const char* key, const QString& v) { putString(key, v); }
  void putValue(const char* key, bool v) { putBool(key, v); }
  void putValue(const char* key, int v) { putInt(key, v); }
  void putValue(const char* key, double v) { putDouble(key, v); }
  void putValue(const char* key, const QStringList& v) { putStringList(key, v); }
  // Sets a field and stores it under its key, as the table of device_fields.h gives it.
  template <auto Member, typename V>
  void set(V&& value) {
    constexpr const char* key = field::keyOf<Member>();
    static_assert(key != nullptr, "this field is not kept under a key of its own");
    f.*Member = std::forward<V>(value);
    putValue(key, f.*Member);
  }
  // Stores the fields of a sequence (device_fields.h) under their keys, in its order; `own` writes a key that holds
  // several fields.
  template <field::Sequence S>
  void storeInOrder(const std::function<void(const char* key)>& own = {}) {
    field::storeInOrder<S>(
        f, [this](const char* key, const auto& value) { putValue(key, value); },
        [&](const char* key) {
          if (own) own(key);
        });
  }

  // Tells the property groups whose values changed and then, when any field (or the cloud address) differs from
  // what was last announced, `changed`; a call after which everything is as it was tells nobody.
  void notify();
  // Takes the fields as they stand as announced (the owner, once its parts exist).
  void startAnnouncing();
  // Runs a task that nobody awaits; anything it throws is logged, never lost.
  void spawn(QCoro::Task<> task, const char* what);
  HttpHeaders headers() const;
  HeadersProvider headersProvider() const;
};

// A part of the session: the core's services and state under the names the session's code uses.
class SessionPart : public QObject {
 protected:
  explicit SessionPart(SessionCore& core);
  ~SessionPart() override;

  void putString(const char* key, const QString& v) { c_.putString(key, v); }
  void putBool(const char* key, bool v) { c_.putBool(key, v); }
  void putInt(const char* key, std::int64_t v) { c_.putInt(key, v); }
  void putDouble(const char* key, double v) { c_.putDouble(key, v); }
  void putStringList(const char* key, const QStringList& v) { c_.putStringList(key, v); }
  void drop(const char* key) { c_.drop(key); }
  void journal(const char* key) { c_.journal(key); }
  template <auto Member, typename V>
  void set(V&& value) {
    c_.set<Member>(std::forward<V>(value));
  }
  void notify() { c_.notify(); }
  void spawn(QCoro::Task<> task, const char* what) { c_.spawn(std::move(task), what); }
  HttpHeaders headers() const { return c_.headers(); }
  HeadersProvider headersProvider() const { return c_.headersProvider(); }

  SessionCore& c_;
  Preferences& prefs_;
  SecureStore& secrets_;
  DevLog& log_;
  const Clock& clock_;
  HttpClient& http_;
  BrandState& brand_;
  SelfUpdate& selfUpdate_;
  LocalStore* const& store_;
  const SessionLinks& links_;
  const SessionOptions& options_;
  Config& config_;
  HubLink& hub_;
  DeviceFields& f_;
  bool& prefsOpen_;
  bool& jobsStarted_;
  std::function<void()>& branchChangeHook_;
  StationPrinterList*& stationPrinters_;
  HubClientLink*& hubClient_;
  std::optional<std::map<std::string, std::optional<Json>>>& journal_;
  // What its tasks (and those of the classes made on it) wait through; the last member, so that it closes first.
  TaskScope scope_;
};

}  // namespace tavrin
