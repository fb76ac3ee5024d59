// The hub inside the application: started when the device session says this till hosts it, stopped when it no
// longer does.

#include "lan/lan_hosting.h"

#include "core/platform/dev_log.h"
#include "lan/lan_session.h"
#include "room_fixture.h"
#include "scripted_cloud.h"

#include <QTcpServer>

using namespace tavrin;
using namespace tavrin::lan;
using namespace tavrin::test;

namespace {

// A session whose answers are fixed except for `hosts` and `key`, which a test can change while a
// LanHosting is following it.
class FakeSession : public LanSession {
 public:
  QString branchName() const override { return "Main St"; }
  QString branchId() const override { return "b1"; }
  QString branchKey() const override { return key; }
  QString deviceId() const override { return "dev-1"; }
  QString deviceName() const override { return "Till 1"; }
  QString role() const override { return "pos"; }
  QString station() const override { return {}; }
  bool hostsHub() const override { return hosts; }
  bool mayDial() const override { return true; }
  std::optional<QString> masterUrl() const override { return std::nullopt; }
  std::optional<QString> standbyUrl() const override { return std::nullopt; }
  // The flag is written before the signal goes out, so a slot called directly by `changed` already
  // reads the new answer. Assigning `hosts` on its own changes the answer without announcing it.
  void set(bool on) {
    hosts = on;
    emit changed();
  }
  bool hosts = false;
  QString key = "hosting-secret-key";
};

class HostingTest : public DataTest {
 protected:
  // Port 0 lets the system pick a free port, so a test that connects has to ask the running hub
  // for its port. A test that needs the start to collide passes a port already in use.
  LanHosting::Setup setup(quint16 port = 0) {
    LanHosting::Setup s;
    s.storeDirectory = data.support() + "/room";
    s.settings.room.wsPort = port;
    s.settings.room.listenAddress = QHostAddress::LocalHost;
    s.settings.room.beaconTargets = QStringList{};
    return s;
  }
  FakeSession session;
  LanRegistry registry;
  ScriptedCloud cloud;
};

TEST_F(HostingTest, TheHubRunsWhileTheSessionSaysThisTillHostsIt) {
  LanHosting hosting(session, registry, log(), clock, cloud, setup());
  std::vector<QString> taken;
  hosting.setOrderHook([&](const Json&, const QString& id, const QString&) { taken.push_back(id); });
  run(hosting.sync());
  EXPECT_EQ(hosting.hub(), nullptr);
  session.set(true);
  // Waits for the room as well as the hub, because the client below needs a port that is being
  // listened on.
  ASSERT_TRUE(waitUntil([&] { return hosting.hub() && hosting.hub()->room(); }, 2000));
  EXPECT_EQ(registry.runningHub(), hosting.hub());
  // The hook has run by the time `submitLocal` returns: the next line compares `taken` without
  // waiting.
  EXPECT_TRUE(hosting.hub()->submitLocal(Json::object(), "o1"));
  EXPECT_EQ(taken, std::vector<QString>{"o1"});
  HubTestClient screen(static_cast<quint16>(hosting.hub()->port()));
  EXPECT_TRUE(screen.join(session.key, "b1"));
  session.set(false);
  ASSERT_TRUE(waitUntil([&] { return hosting.hub() == nullptr; }, 2000));
  EXPECT_TRUE(screen.waitClosed());
  EXPECT_EQ(screen.closeReason(), "the room is shutting down");
  EXPECT_EQ(registry.runningHub(), nullptr);
  bool roomLogged = false;
  // Read after the hub has gone, so the lines of both its start and its stop are checked for the
  // key.
  for (const auto& l : log().lines()) {
    EXPECT_EQ(l.tag, "lan");
    EXPECT_FALSE(l.message.contains(session.key));
    roomLogged = roomLogged || l.message.startsWith("LAN: room open on");
  }
  EXPECT_TRUE(roomLogged);
}

TEST_F(HostingTest, AHubThatCannotStartIsLogged) {
  QTcpServer taken;
  ASSERT_TRUE(taken.listen(QHostAddress::LocalHost, 0));
  // Set without a signal, as no hosting exists yet; the explicit `sync()` below is what reads it.
  session.hosts = true;
  LanHosting hosting(session, registry, log(), clock, cloud, setup(taken.serverPort()));
  // `run` passes exceptions on, so a failed start that escaped `sync()` would end the test here
  // instead of reaching the log.
  run(hosting.sync());
  bool logged = false;
  for (const auto& l : log().lines()) logged = logged || l.message == "the shop hub did not start";
  EXPECT_TRUE(logged);
  EXPECT_EQ(registry.runningHub(), nullptr);
  run(hosting.shutdown());
}

// A pass that fails (here the session cannot say whether this till hosts) is logged, and hosting still follows
// the session afterwards.
TEST_F(HostingTest, APassThatFailsLeavesHostingFollowingTheSession) {
  // Throws on the first question only, then answers from `hosts`; `fail` is mutable because
  // `hostsHub` is const.
  struct FailingOnce : FakeSession {
    bool hostsHub() const override {
      if (fail) {
        fail = false;
        throw std::runtime_error("the profile is being read");
      }
      return FakeSession::hostsHub();
    }
    mutable bool fail = true;
  } failing;
  LanHosting hosting(failing, registry, log(), clock, cloud, setup());
  failing.set(false);  // the session changes: the pass it starts fails
  // The failure must be logged before the next change, or the single throw could fall on the pass
  // meant to start the hub.
  ASSERT_TRUE(waitUntil([&] {
    const auto line = logLine(QStringLiteral("a background step failed"));
    return line && line->detail.value_or(QString()).contains("following the hub setting");
  }));
  failing.set(true);
  ASSERT_TRUE(waitUntil([&] { return hosting.hub() && hosting.hub()->room(); }, 3000));
  run(hosting.shutdown());
}

}  // namespace
