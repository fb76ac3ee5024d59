#pragma once
// The board's test bench: a device session paired as "status-board" against a fake device API on 127.0.0.1, the
// hub links' registry, and the board's state over them with every interval left to the test (it polls when the
// test says so) unless a test shortens one.

#include "core/domain/json.h"
#include "core/platform/secure_store.h"
#include "lan/lan_session.h"
#include "roles/status_board/cd_state.h"
#include "session/device_session.h"
#include "support/await.h"
#include "support/fake_http_server.h"
#include "support/graph/service_graph.h"
#include "support/test_env.h"

#include <memory>

namespace tavrin::test {

inline const QString kBoardToken = QStringLiteral("dev_tok_board_0123456789");
inline const char* kLive = "/api/device/orders";

// A board order as the device API or the hub sends it, created at `created` ("" leaves it out).
inline Json boardRow(const QString& number, const QString& status, const QString& created = "2026-03-02T11:55:00",
                     const QString& readyAt = {}) {
  Json o{{"_id", jr::ss(QStringLiteral("id-") + number)}, {"orderNumber", jr::ss(number)}, {"status", jr::ss(status)}};
  if (!created.isEmpty()) o["createdAt"] = jr::ss(created);
  if (!readyAt.isEmpty()) o["readyAt"] = jr::ss(readyAt);
  return o;
}

class BoardTest : public DataTest, public ServiceGraph {
 protected:
  BoardTest()
      : ServiceGraph(GraphRoots{clock, secrets, [this]() -> Preferences& { return prefs(); },
                                [this]() -> DevLog& { return log(); }}) {
    clock.set(QDateTime(QDate(2026, 3, 2), QTime(12, 0)));
    timings.pollMs = 3'600'000;  // the tests poll themselves
    timings.connectedPollMs = 3'600'000;
    timings.requestTimeoutMs = 2000;
    timings.listenBeacon = false;
    timings.hub.beaconPort = 0;
    timings.hub.helloMs = 300;
    timings.hub.cleanRedialMs = 50;
    timings.hub.failedRedialMs = 100;
  }
  ~BoardTest() override {
    state.reset();
    session.reset();
  }

  Json profile(std::optional<int> hubPort = std::nullopt, const Json& device = Json::object()) {
    Json p = Json::parse(R"({
      "device": {"_id": "dev-9", "role": "status-board", "name": "Front board", "realtime": "client"},
      "branch": {"name": "The Crown", "subdomain": "b1", "currency": "GBP"}
    })");
    for (auto it = device.begin(); it != device.end(); ++it) p["device"][it.key()] = it.value();
    if (hubPort) p["master"] = Json{{"host", "127.0.0.1"}, {"port", *hubPort}};
    return p;
  }
  void pair(const Json& profile) {
    SessionOptions so;
    so.defaultCloudBase = api.baseUrl();
    so.heartbeatMs = 3'600'000;
    so.hub.probeTimeoutMs = 500;
    so.hub.watchIntervalMs = 3'600'000;
    so.hub.addresses = [] { return QStringList{}; };
    session = newSession(so);
    await(session->load());
    api.respond("POST", "/api/device/claim", ScriptedResponse::json({{"token", kBoardToken.toStdString()}}));
    api.respond("GET", "/api/device/me", ScriptedResponse::json(profile));
    await(session->pair(QStringLiteral("123456")));
    await(session->rememberBranchKey(QStringLiteral("shop-secret-key")));
    registry.deviceId = session->deviceId();
  }
  CdState& make() {
    state = std::make_unique<CdState>(CdServices{http, clock, log(), &registry, &channels}, timings);
    QObject::connect(state.get(), &CdState::changed, [this] { ++told; });
    return *state;
  }
  // Pairs, makes the state and loads it; its first poll answered with `rows`.
  CdState& start(const Json& rows = Json::array(), const Json& p = Json()) {
    if (!session) pair(p.is_null() ? profile() : p);
    api.respond("GET", kLive, ScriptedResponse::json(rows));
    make();
    await(state->load(*session));
    if (!waitUntil([&] { return !state->busy(); })) ADD_FAILURE() << "the board's first read did not end";
    return *state;
  }
  int polled() const { return int(api.requestsTo("GET", kLive).size()); }
  // The API answers `rows` to the next poll, which runs now.
  void poll(const Json& rows) {
    api.respond("GET", kLive, ScriptedResponse::json(rows));
    await(state->refresh());
  }
  void pollAnswer(ScriptedResponse answer) {
    api.respond("GET", kLive, std::move(answer));
    await(state->refresh());
  }
  QStringList preparing() const {
    QStringList out;
    for (const BoardOrder& o : state->preparing()) out << o.callNumber();
    return out;
  }
  QStringList ready() const {
    QStringList out;
    for (const BoardOrder& o : state->ready()) out << o.callNumber();
    return out;
  }

  FakeHttpServer api;
  MemorySecureStore secrets;
  lan::LanRegistry registry;
  CdTimings timings;
  std::unique_ptr<DeviceSession> session;
  std::unique_ptr<CdState> state;
  int told = 0;
};

}  // namespace tavrin::test
