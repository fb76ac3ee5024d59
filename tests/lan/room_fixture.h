#pragma once
// A hub room on 127.0.0.1 with an ephemeral port, a real store in a temporary folder, a fake clock and a log that
// the test reads.

#include "core/platform/clock.h"
#include "hub_test_client.h"
#include "lan/lan_room.h"
#include "lan/lan_store.h"
#include "support/await.h"
#include "support/test_env.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

namespace tavrin::test {

// Runs a task without a value to its end; rethrows what it threw.
inline void run(QCoro::Task<> task) {
  Failure f = QCoro::waitFor(failureOf(std::move(task)));
  if (f) std::rethrow_exception(f.error);
}

inline const QString kKey = QStringLiteral("shop-secret-key");
inline const QString kBranchId = QStringLiteral("b1");

class RoomTest : public ::testing::Test {
 protected:
  RoomTest() {
    settings.wsPort = 0;
    settings.listenAddress = QHostAddress::LocalHost;
    settings.beaconTargets = QStringList{};
    settings.muteMs = 10000;
    settings.pingIntervalMs = 60000;
  }
  ~RoomTest() override { stopRoom(); }

  QString folder() const { return dir.filePath("support/room"); }
  lan::LanStore& store() {
    if (!store_) store_ = lan::LanStore::open(folder(), clock);
    return *store_;
  }
  lan::LanRoom& room() { return *room_; }

  // Builds and starts the room (again, after `restart`).
  lan::LanRoom& startRoom(QString key = kKey, std::optional<QString> branchId = kBranchId) {
    room_ = std::make_unique<lan::LanRoom>(
        "Main St", branchId, key, [this](const QString& line) { lines.push_back(line); },
        [this](const Json& payload, const QString& id, const QString& from) {
          took.push_back({payload, id, from});
        },
        store(), clock, settings);
    run(room_->start());
    return *room_;
  }
  void stopRoom() {
    if (room_) {
      run(room_->stop());
      room_.reset();
    }
  }
  // Stops the room and closes the store, as a till that is switched off and on.
  void restart() {
    clients.clear();
    stopRoom();
    store_.reset();
    lines.clear();
    startRoom();
  }

  // A screen that has joined (signed hello proved).
  HubTestClient& joined(const QString& name = QStringLiteral("Till 2")) {
    auto c = std::make_unique<HubTestClient>(room_->port());
    EXPECT_TRUE(c->join(kKey, kBranchId, name)) << name.toStdString();
    clients.push_back(std::move(c));
    return *clients.back();
  }
  HubTestClient& opened() {
    auto c = std::make_unique<HubTestClient>(room_->port());
    EXPECT_TRUE(c->open());
    clients.push_back(std::move(c));
    return *clients.back();
  }

  int logCount(const QString& part) const {
    int n = 0;
    for (const QString& l : lines)
      if (l.contains(part)) ++n;
    return n;
  }
  bool logged(const QString& part) const { return logCount(part) > 0; }
  std::string logText() const { return lines.join(QStringLiteral("\n")).toStdString(); }

  int journalRows(const QString& cid = {}) {
    int n = 0;
    for (const auto& row : store().since(0))
      if (cid.isEmpty() || row.cid == cid) ++n;
    return n;
  }

  struct Took {
    Json payload;
    QString id;
    QString from;
  };

  QTemporaryDir dir;
  FakeClock clock{QDateTime(QDate(2026, 1, 15), QTime(12, 0))};
  lan::LanRoom::Settings settings;
  QStringList lines;
  std::vector<Took> took;
  std::vector<std::unique_ptr<HubTestClient>> clients;

 private:
  std::unique_ptr<lan::LanStore> store_;
  std::unique_ptr<lan::LanRoom> room_;
};

// A running room outside a fixture, for tests whose fixture is something else (the client link's).
class RoomFixtureHost {
 public:
  explicit RoomFixtureHost(const QString& key = kKey) : store_(lan::LanStore::open(dir_.filePath("room"), clock_)) {
    lan::LanRoom::Settings s;
    s.wsPort = 0;
    s.listenAddress = QHostAddress::LocalHost;
    s.beaconTargets = QStringList{};
    room_ = std::make_unique<lan::LanRoom>(
        "Main St", kBranchId, key, [this](const QString& l) { lines << l; }, nullptr, *store_, clock_, s);
    run(room_->start());
  }
  ~RoomFixtureHost() { run(room_->stop()); }
  lan::LanRoom& room() { return *room_; }
  QString url() const { return QStringLiteral("ws://127.0.0.1:%1").arg(room_->port()); }
  QStringList lines;

 private:
  QTemporaryDir dir_;
  FakeClock clock_{QDateTime(QDate(2026, 1, 15), QTime(12, 0))};
  std::unique_ptr<lan::LanStore> store_;
  std::unique_ptr<lan::LanRoom> room_;
};

// {"type": "order", "clientOrderId": id, "payload": payload}
inline Json orderMessage(const QString& id, Json payload = Json::object()) {
  Json m = Json::object();
  m["type"] = "order";
  m["clientOrderId"] = id.toStdString();
  m["payload"] = std::move(payload);
  return m;
}

}  // namespace tavrin::test
