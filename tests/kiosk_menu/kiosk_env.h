/*
 * Joins a fake HTTP server, a device session and the menu sync under test, with time and picture
 * fetches driven by hand. A test calls pair() first and make() second, because make() hands the
 * sync whatever session exists at that moment, or null. Answers are scripted on the server before
 * the call that asks for them, by serve() or directly. A delayed check starts only once the test
 * has advanced the shared fake clock and called fireIfDue(). Teardown disposes of the sync before
 * it drops the session the sync points to.
 */
#pragma once
// The bench of the kiosk's menu and slip parts: a device session paired as a kiosk against a fake device API on
// 127.0.0.1, a one-shot timer the test fires by its fake clock, and a picture store whose fetches the test lets
// end group by group.

#include "core/domain/json.h"
#include "core/platform/secure_store.h"
#include "lan/lan_session.h"
#include "roles/kiosk/menu/kiosk_menu_sync.h"
#include "services/picture_files.h"
#include "session/device_session.h"
#include "support/await.h"
#include "support/fake_http_server.h"
#include "support/graph/service_graph.h"
#include "support/test_env.h"

#include <QCoro/QCoroSignal>
#include <QObject>

#include <memory>
#include <vector>

namespace tavrin::test {

inline const QString kKioskToken = QStringLiteral("dev_tok_kiosk_0123456789");
inline const char* kVersionPath = "/api/device/menu-version";
inline const char* kBootstrapPath = "/api/device/bootstrap";

// A one-shot timer that fires when the test says and the fake clock has reached its due time.
class ClockTimer : public KioskTimer {
 public:
  explicit ClockTimer(const FakeClock& clock) : clock_(clock) {}
  // A second start replaces both the due time and the callback, so restarts push the moment back:
  // 400 ms asked at 0 and again at 100 is due at 500, not 400.
  void start(int ms, std::function<void()> fire) override {
    due_ = clock_.monotonicMs() + ms;
    fire_ = std::move(fire);
    ++starts;
  }
  void stop() override { due_.reset(); }
  bool active() const override { return due_.has_value(); }
  // Fires when due; whether it fired.
  bool fireIfDue() {
    // The due moment itself counts: a timer due at 600 stays quiet at 599 and fires at 600.
    if (!due_ || clock_.monotonicMs() < *due_) return false;
    // Keeps the planned moment, not the clock's, so a late call still shows when the timer was
    // due.
    firedAt = *due_;
    // Cleared before the callback runs, so a callback that starts the timer again keeps its new
    // due time.
    due_.reset();
    if (fire_) fire_();
    return true;
  }
  std::optional<std::int64_t> due() const { return due_; }
  int starts = 0;
  std::int64_t firedAt = 0;

 private:
  const FakeClock& clock_;
  std::optional<std::int64_t> due_;
  std::function<void()> fire_;
};

// Fetches that end only when the test releases them.
class HeldPictures : public QObject, public PicturePrefetch {
  Q_OBJECT
 public:
  QCoro::Task<bool> fetch(QString url) override {
    asked << url;
    ++inFlight;
    peak = std::max(peak, inFlight);
    // One emit resumes the fetches waiting at that moment; a fetch begun later waits for the next
    // one.
    co_await qCoro(this, &HeldPictures::released);
    --inFlight;
    co_return true;
  }
  void release() { Q_EMIT released(); }
  QStringList asked;
  int inFlight = 0;
  int peak = 0;
 Q_SIGNALS:
  void released();
};

inline Json kioskItem(const QString& id, int order, const QString& image = {}) {
  Json i{{"_id", jr::ss(id)}, {"name", jr::ss("Item " + id)}, {"price", 4.5}, {"categoryId", "c1"},
         {"channelOrders", {{"kiosk", order}}}};
  if (!image.isEmpty()) i["image"] = jr::ss(image);
  return i;
}

// A bootstrap of `version` with the given items.
inline Json kioskBootstrap(const QString& version, Json items = Json::array(), const QString& key = "shop-key-1") {
  // The pin hash and the branch key are in here so that tests can search the cache for them.
  Json b = Json::parse(R"({
    "device": {"name": "Kiosk 1", "scanner": true},
    "branch": {"name": "The Crown", "subdomain": "crown", "addressLine": "1 High St", "postcode": "AB1 2CD",
               "phone": "0123", "vat": {"registered": true, "number": "GB1"}},
    "menu": {"categories": [{"_id": "c1", "name": "Wraps"}]},
    "staff": [{"_id": "s1", "name": "Ann", "pinHash": "pin-hash-secret"}]
  })");
  b["branchKey"] = jr::ss(key);
  b["menuVersion"] = jr::ss(version);
  // Derived from the menu version: "v1" gives "img-v1", so a new menu version also means a new
  // picture version.
  b["imageVersion"] = jr::ss("img-" + version);
  b["menu"]["items"] = std::move(items);
  return b;
}

class KioskTest : public DataTest, public ServiceGraph {
 protected:
  KioskTest()
      : ServiceGraph(GraphRoots{clock, secrets, [this]() -> Preferences& { return prefs(); },
                                [this]() -> DevLog& { return log(); }}) {
    clock.set(QDateTime(QDate(2026, 3, 2), QTime(12, 0)));
  }
  ~KioskTest() override {
    if (sync) await(sync->dispose());
    sync.reset();
    session.reset();
  }

  // Pairs the device as a kiosk; with `key`, the session knows the branch key already.
  void pair(bool key = true) {
    SessionOptions so;
    so.defaultCloudBase = api.baseUrl();
    // An hour is far longer than a test runs, so no heartbeat adds requests in between.
    so.heartbeatMs = 3'600'000;
    so.hub.probeTimeoutMs = 500;
    so.hub.watchIntervalMs = 3'600'000;
    so.hub.addresses = [] { return QStringList{}; };
    session = newSession(so);
    await(session->load());
    // The token given here is the one that later requests must carry in x-device-token.
    api.respond("POST", "/api/device/claim", ScriptedResponse::json({{"token", kKioskToken.toStdString()}}));
    api.respond("GET", "/api/device/me", ScriptedResponse::json(Json::parse(R"({
      "device": {"_id": "dev-k", "role": "kiosk", "name": "Kiosk 1"},
      "branch": {"name": "The Crown", "subdomain": "crown", "currency": "GBP"}})")));
    await(session->pair(QStringLiteral("123456")));
    if (key) await(session->rememberBranchKey(QStringLiteral("shop-key-1")));
  }

  KioskMenuSync& make(PicturePrefetch* pictures = nullptr) {
    KioskMenuServices s{http, prefs(), log(), pictures ? *pictures : held, session.get(), &http,
                        [this]() -> std::unique_ptr<KioskTimer> {
                          auto t = std::make_unique<ClockTimer>(clock);
                          // The sync owns the timer; this plain pointer is valid only as long as
                          // that sync lives.
                          timer = t.get();
                          return t;
                        }};
    sync = std::make_unique<KioskMenuSync>(std::move(s));
    QObject::connect(sync.get(), &KioskMenuSync::menuChanged, [this] { ++told; });
    return *sync;
  }

  void serve(const Json& bootstrap) {
    api.respond("GET", kVersionPath, ScriptedResponse::json({{"menuVersion", bootstrap["menuVersion"]}}));
    api.respond("GET", kBootstrapPath, ScriptedResponse::json(bootstrap));
  }
  int checks() const { return int(api.requestsTo("GET", kVersionPath).size()); }
  int fetches() const { return int(api.requestsTo("GET", kBootstrapPath).size()); }
  QStringList itemIds() const {
    QStringList out;
    for (const MenuItem& i : sync->items()) out << i.id;
    return out;
  }
  QStringList allIds() const {
    QStringList out;
    for (const MenuItem& i : sync->allItems()) out << i.id;
    return out;
  }

  FakeHttpServer api;
  MemorySecureStore secrets;
  HeldPictures held;
  std::unique_ptr<DeviceSession> session;
  std::unique_ptr<KioskMenuSync> sync;
  ClockTimer* timer = nullptr;
  int told = 0;
};

}  // namespace tavrin::test
