#pragma once
// The device session's test bench: a fake cloud (and hub server) on 127.0.0.1, the application-wide client in
// front of it, an in-memory secure store that can be told to refuse, a real preferences file and device database
// in a temporary folder, a fake clock, and recording stand-ins for the subsystems the session calls.

#include "core/domain/brand.h"
#include "core/platform/dev_log.h"
#include "core/platform/preferences.h"
#include "core/platform/secure_store.h"
#include "core/storage/local_store.h"
#include "net/zone_client.h"
#include "session/device_session.h"
#include "session/self_update.h"
#include "support/await.h"
#include "support/fake_http_server.h"
#include "support/graph/service_graph.h"
#include "support/test_env.h"

#include <QFile>
#include <gtest/gtest.h>
#include <memory>

namespace tavrin::test {

class RecordingJobs : public RemoteJobs {
 public:
  int starts = 0;
  int stops = 0;
  HeadersProvider headers;
  void start(HeadersProvider h) override {
    ++starts;
    headers = std::move(h);
  }
  void stop() override { ++stops; }
};

class FakeMenuCache : public MenuCache {
 public:
  QString version;
  int forgotten = 0;
  bool fail = false;
  QString currentVersion() const override { return version; }
  QCoro::Task<> forgetCache() override {
    ++forgotten;
    if (fail) throw std::runtime_error("disk gone");
    co_return;
  }
};

class RecordingSensors : public SensorService {
 public:
  int calls = 0;
  bool enabled = false;
  bool now = false;
  std::vector<BleWatch> watch;
  void serve(bool e, bool n, std::vector<BleWatch> w) override {
    ++calls;
    enabled = e;
    now = n;
    watch = std::move(w);
  }
};

class RecordingDesigns : public TicketDesigns {
 public:
  int loads = 0;
  QStringList refreshes;
  QCoro::Task<> load() override {
    ++loads;
    co_return;
  }
  QCoro::Task<> refresh(QString token) override {
    refreshes << token;
    co_return;
  }
};

class RecordingOwnRoll : public OwnRollSettings {
 public:
  std::vector<OwnRollValues> applied;
  void apply(const OwnRollValues& v) override { applied.push_back(v); }
};

class RecordingPrinters : public StationPrinterList {
 public:
  std::vector<Json> lists;
  QCoro::Task<> applyServer(Json list) override {
    lists.push_back(std::move(list));
    co_return;
  }
};

class RecordingHubClient : public HubClientLink {
 public:
  QList<QPair<QString, QString>> calls;
  void setBranch(const QString& key, const QString& id) override { calls.append({key, id}); }
};

// The in-memory store, which can be told to refuse writes.
class TestSecureStore : public SecureStore {
 public:
  bool refuseWrites = false;
  int writesAllowed = -1;  // the number of writes it takes before it refuses; -1: no limit
  QHash<QString, QString> values;
  QCoro::Task<std::optional<QString>> read(QString key) override {
    if (!values.contains(key)) co_return std::nullopt;
    co_return values.value(key);
  }
  QCoro::Task<bool> write(QString key, QString value) override {
    if (refuseWrites || writesAllowed == 0) co_return false;
    if (writesAllowed > 0) --writesAllowed;
    values.insert(key, value);
    co_return true;
  }
  QCoro::Task<bool> remove(QString key) override {
    values.remove(key);
    co_return true;
  }
};

// A token long enough to be taken as one.
inline const QString kToken = QStringLiteral("dev_tok_0123456789abcdef");

// A typical device profile of a counter till.
inline Json tillProfile() {
  return Json::parse(R"({
    "device": {"_id": "dev-1", "name": "Front till", "role": "pos", "station": "bar", "screens": "full",
               "orientation": "landscape", "tabs": ["home", "orders"], "hasDrawer": true, "takesPayment": true,
               "prints": "kitchen", "invoice": "auto", "terminalId": "tm-1", "realtime": "client"},
    "branch": {"name": "The Crown", "subdomain": "the-crown", "currency": "GBP", "addressLine": "1 High St",
               "postcode": "AB1 2CD", "phone": "01234", "syncMode": "hybrid", "syncIntervalMinutes": 15,
               "cloudSync": "instant", "orderingNetwork": "lanFirst"},
    "branding": {"displayName": "The Crown", "primaryColor": "#112233"}
  })");
}

class SessionTest : public DataTest, public ServiceGraph {
 protected:
  SessionTest()
      : ServiceGraph(GraphRoots{clock, secrets, [this]() -> Preferences& { return prefs(); },
                                [this]() -> DevLog& { return log(); }}) {
    clock.set(QDateTime(QDate(2026, 3, 2), QTime(12, 0)));
  }
  ~SessionTest() override { session.reset(); }

  SessionOptions options() {
    SessionOptions o;
    o.defaultCloudBase = cloud.baseUrl();
    o.heartbeatMs = 3'600'000;  // tests run the beats themselves
    o.hub.probeTimeoutMs = 1000;
    o.hub.watchIntervalMs = 3'600'000;
    o.hub.addresses = [this] { return lanAddresses; };
    return o;
  }

  LocalStore& store() {
    if (!store_)
      store_ = std::make_unique<LocalStore>(data.paths().supportFile(QStringLiteral("tavrin.db")), prefs(), log(),
                                            clock);
    return *store_;
  }

  DeviceSession& make() {
    SessionLinks links;
    links.remoteJobs = &jobs;
    links.menu = &menu;
    links.sensors = &sensors;
    links.designs = &designs;
    links.ownRoll = &ownRoll;
    session = newSession(sessionOptions, links, &store());
    QObject::connect(session.get(), &DeviceSession::changed, [this] { ++notified; });
    return *session;
  }

  DeviceSession& loaded() {
    make();
    await(session->load());
    return *session;
  }

  // The process ends and starts again: the session, the preferences and the log are read from disk.
  DeviceSession& restart() {
    session.reset();
    store_.reset();
    reopen();
    return loaded();
  }

  // Pairs with a six-digit code against the fake cloud, which answers with `profile`.
  void pairWith(const Json& profile) {
    cloud.respond("POST", "/api/device/claim", ScriptedResponse::json({{"token", kToken.toStdString()}}));
    cloud.respond("GET", "/api/device/me", ScriptedResponse::json(profile));
    await(session->pair(QStringLiteral("123456")));
  }

  // The failure text of a task, or "no failure".
  template <typename T>
  std::string failureText(QCoro::Task<T> task) {
    try {
      await(std::move(task));
    } catch (const std::exception& e) {
      return e.what();
    }
    return "no failure";
  }

  // The preferences file as it is on disk.
  Json prefsOnDisk() {
    prefs().flush();
    QFile f(data.prefsFile());
    if (!f.open(QIODevice::ReadOnly)) return Json::object();
    return Json::parse(f.readAll().toStdString(), nullptr, false);
  }


  FakeHttpServer cloud;
  TestSecureStore secrets;
  RecordingJobs jobs;
  FakeMenuCache menu;
  RecordingSensors sensors;
  RecordingDesigns designs;
  RecordingOwnRoll ownRoll;
  QStringList lanAddresses;
  SessionOptions sessionOptions = options();
  std::unique_ptr<DeviceSession> session;
  int notified = 0;

 private:
  std::unique_ptr<LocalStore> store_;
};

}  // namespace tavrin::test
