// The services started once the device session has loaded: the customer display only on a till, the hub
// client's values as loaded, the support agent's configuration, the sensor service and the number pad, in order.
#include "core/platform/dev_log.h"
#include "session/session_keys.h"
#include "shell/launch_services.h"
#include "support/await.h"
#include "support/shell/shell_bench.h"

#include <QQmlEngine>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace tavrin;
using namespace tavrin::test;

namespace {

// Checks what runLaunchServices starts, in which order and with which values. One recorder plays
// the support agent, the sensor service, the hub client and the number pad, so all their calls
// land in a single ordered list. The fixture's launch() joins it to a bench session and waits for
// the run to finish. Tests prepare storage, load the session and then launch, since the values
// handed over come from what was loaded. Some launch again or pair afterwards to see which values
// follow the change.
struct Recorder : SupportAgent, SensorStarter, HubClientValues, NumberPadInstaller {
  QStringList order;
  std::optional<SupportAgentConfig> config;
  std::optional<bool> bleScan;
  std::function<bool()> pairedCheck;
  QString deviceId;
  void start(SupportAgentConfig c) override {
    order << "agent";
    config = std::move(c);
  }
  void start(bool scan) override {
    order << "sensors";
    bleScan = scan;
  }
  void set(std::function<bool()> check, QString id) override {
    order << "hub";
    pairedCheck = std::move(check);
    deviceId = std::move(id);
  }
  void install(QQmlEngine&) override { order << "pad"; }
};

class LaunchTest : public ::testing::Test {
 protected:
  void launch() {
    LaunchContext c(*bench.session, bench.customerDisplay.get());
    c.links.supportAgent = &recorder;
    c.links.sensors = &recorder;
    c.links.hubClient = &recorder;
    c.links.numberPad = &recorder;
    c.supportConfig = [this] {
      return supportConfigFor(*bench.session, *bench.log, 5645, "https://support.invalid", [] { return nullptr; });
    };
    // Adds its own entry to the list, which proves that this step runs after the hub client has
    // its values and before the agent starts.
    c.afterHubValues = [this]() -> QCoro::Task<> {
      recorder.order << "hub started";
      co_return;
    };
    c.engine = &engine;
    // Waits for the whole run, so the recorder is complete when launch() returns.
    await(runLaunchServices(std::move(c)));
  }
  ShellBench bench;
  Recorder recorder;
  QQmlEngine engine;
};

TEST_F(LaunchTest, ServicesStartInOrder) {
  bench.load();
  launch();
  EXPECT_EQ(recorder.order, QStringList({"hub", "hub started", "agent", "sensors", "pad"}));
  EXPECT_EQ(recorder.bleScan, std::optional<bool>(true));
}

TEST_F(LaunchTest, OnlyATillReadsTheCustomerDisplaySwitch) {
  // With two monitors and the stored switch on, the role is all that can keep the display off.
  bench.window.screens = {QRectF(0, 0, 1920, 1080), QRectF(1920, 0, 1024, 768)};
  bench.prefs->setBool("customerDisplay", true);
  bench.load();
  ASSERT_TRUE(bench.pairAs("kitchen"));
  launch();
  EXPECT_FALSE(bench.customerDisplay->enabled());
  EXPECT_TRUE(bench.window.calls.isEmpty());
  ASSERT_TRUE(bench.applyProfile("pos"));
  // The same session is launched again under the new role, and this time the stored switch is
  // read.
  launch();
  EXPECT_TRUE(bench.customerDisplay->enabled());
  EXPECT_TRUE(bench.customerDisplay->split());
}

TEST_F(LaunchTest, HubClientGetsTheDeviceIdAsLoadedAndAPairingCheckReadAtEachCall) {
  bench.load();
  launch();
  EXPECT_EQ(recorder.deviceId, "");
  EXPECT_FALSE(recorder.pairedCheck());
  // Paired later in the same run: the check follows, the id stays as it was at start.
  ASSERT_TRUE(bench.pairAs("pos"));
  EXPECT_TRUE(recorder.pairedCheck());
  EXPECT_EQ(recorder.deviceId, "");
}

TEST_F(LaunchTest, AStandAloneDeviceMayNotDial) {
  // The token, role and id must be stored before load(), which is why the hub client gets "dev-9"
  // here and not an empty id.
  await(bench.secrets.write(keys::deviceToken, "tavrin_solin_0123456789abcdef"));
  bench.prefs->setString(keys::role, "pos");
  bench.prefs->setString(keys::deviceId, "dev-9");
  bench.load();
  // The session itself counts as paired, so the refusal below shows that the check asks for more
  // than isPaired().
  ASSERT_TRUE(bench.session->isPaired());
  launch();
  EXPECT_EQ(recorder.deviceId, "dev-9");
  EXPECT_FALSE(recorder.pairedCheck());
}

TEST_F(LaunchTest, SupportAgentConfiguration) {
  bench.load();
  bench.log->add("till", "drawer opened");
  launch();
  ASSERT_TRUE(recorder.config);
  // Refers into the recorder, so another launch() would replace the configuration under it.
  const SupportAgentConfig& c = *recorder.config;
  EXPECT_EQ(c.app, "tavrin");
  EXPECT_EQ(c.os, "windows");
  EXPECT_EQ(c.version, "5645");
  EXPECT_EQ(c.pollEverySeconds, 20);
  EXPECT_FALSE(c.model);
  EXPECT_FALSE(c.extraDiag);
  EXPECT_TRUE(c.actions.isEmpty());
  // Device, customer and logs are functions, not stored values; the same configuration gives an
  // empty id now and the new one after pairing.
  EXPECT_EQ(c.device(), "");
  ASSERT_TRUE(bench.pairAs("pos"));
  EXPECT_EQ(c.device(), "dev-1");  // read each time the agent asks
  EXPECT_EQ(c.customer(), "the-crown");
  const QStringList logs = c.logs();
  ASSERT_FALSE(logs.isEmpty());
  bool found = false;
  // Each entry opens with its time of day, which the test cannot know, so only the digits' shape
  // is matched.
  const QRegularExpression line("^\\d\\d:\\d\\d:\\d\\d till: drawer opened$");
  // Other entries may stand in the log, so one matching line is enough.
  for (const QString& l : logs) found = found || line.match(l).hasMatch();
  EXPECT_TRUE(found) << logs.join("\n").toStdString();
  // Zero in place of the number that launch() passes gives "unknown" instead of "0".
  EXPECT_EQ(supportConfigFor(*bench.session, *bench.log, 0, "x", {}).version, "unknown");
}

}  // namespace
