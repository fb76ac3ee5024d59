// The role gate over a real device session paired against a fake cloud: what it shows, when a role app is
// replaced (and when it is not), and the chrome, lock and sharing effects.
#include "core/platform/dev_log.h"
#include "shell/role_gate.h"
#include "support/await.h"
#include "support/shell/shell_bench.h"

#include <QPointer>
#include <gtest/gtest.h>

using namespace tavrin;
using namespace tavrin::test;

namespace {

// Drives a RoleGate through a ShellBench: pairing and profile changes alter the session's role,
// hub flag and realtime mode, and the gate turns these into a view (unpaired, app, unknown or
// broken) and a key. The key decides whether the running role app stays or is replaced. Results of
// pairAs and applyProfile are checked straight away, while settings changed directly reach the
// gate later from the event loop, so those tests wait for a call on the bench's recording objects.
// The bench is loaded before the gate is started.
TEST(RoleTable, KeysAndPrefixes) {
  struct Case {
    QString role;
    bool isMaster;
    QString realtime;
    QString kind;
    QString key;
  };
  // A key joins four parts with underscores: a group, the role, the hub flag and the realtime
  // mode. The group is not always the role's name (mobile-till gives mobiletill, status-board
  // gives board). The pos and mobile-till roles share a kind, yet their keys differ, so a change
  // between them still replaces the app.
  const Case cases[] = {
      {"pos", false, "client", "TerminalRoleApp", "pos_pos_false_client"},
      {"pos", true, "hostWs", "TerminalRoleApp", "pos_pos_true_hostWs"},
      {"mobile-till", false, "client", "TerminalRoleApp", "mobiletill_mobile-till_false_client"},
      {"kitchen", true, "hostWs", "KdsRoleApp", "kitchen_kitchen_true_hostWs"},
      {"waiter", false, "client", "WaiterRoleApp", "waiter_waiter_false_client"},
      {"status-board", false, "timer", "BoardRoleApp", "board_status-board_false_timer"},
      {"signage", false, "client", "SignageRoleApp", "signage_signage_false_client"},
      {"kiosk", false, "client", "KioskRoleApp", "kiosk_kiosk_false_client"},
  };
  for (const auto& c : cases) {
    const RoleEntry* e = role_table::find(c.role);
    ASSERT_NE(e, nullptr) << c.role.toStdString();
    EXPECT_EQ(e->kind, c.kind);
    EXPECT_EQ(role_table::keyFor(*e, c.isMaster, c.realtime), c.key);
  }
  // The lookup is exact: capitals, an underscore for the hyphen, or an empty name find nothing.
  for (const char* other : {"printer", "POS", "Kitchen", "", "mobile_till"})
    EXPECT_EQ(role_table::find(other), nullptr) << other;
  for (const char* full : {"pos", "kiosk", "kitchen", "status-board", "signage", "waiter"})
    EXPECT_TRUE(role_table::isFullScreenRole(full)) << full;
  // The mobile till is a known role that is not full screen; a role missing from the table also
  // answers false.
  EXPECT_FALSE(role_table::isFullScreenRole("mobile-till"));
  EXPECT_FALSE(role_table::isFullScreenRole("printer"));
}

// A role app that counts its starts and stops.
class CountingApp : public RoleApp {
 public:
  // The counters are references to the fixture's integers, so the counts outlive each app and add
  // up across replacements.
  CountingApp(DeviceSession& s, QString key, RoleEntry e, int& starts, int& stops)
      : RoleApp(s, std::move(key), std::move(e)), starts_(starts), stops_(stops) {}
  QUrl page() const override { return QUrl("qrc:/counting.qml"); }

 protected:
  void onStart() override { ++starts_; }
  void onStop() override { ++stops_; }

 private:
  int& starts_;
  int& stops_;
};

// Puts CountingApp in place of TerminalRoleApp, the kind behind pos and mobile-till. The counters
// therefore say nothing about the other roles, such as kitchen or signage.
class RoleGateTest : public ::testing::Test {
 protected:
  RoleGateTest() {
    // Registered in the constructor, before a test can start the gate, so the first terminal app
    // made is already a counting one.
    bench.roleApps.set("TerminalRoleApp", [this](DeviceSession& s, const QString& key, const RoleEntry& e) {
      return std::make_unique<CountingApp>(s, key, e, starts, stops);
    });
  }
  RoleGate& gate() { return *bench.gate; }
  ShellBench bench;
  int starts = 0;
  int stops = 0;
};

TEST_F(RoleGateTest, UnpairedDeviceShowsTheUnpairedFrame) {
  bench.prefs->setString("app.role", "pos");  // a stored role without a token
  bench.load();
  gate().start();
  EXPECT_EQ(gate().view(), "unpaired");
  EXPECT_EQ(gate().app(), nullptr);
  EXPECT_EQ(gate().unpairedPage().toString(), "qrc:/Tavrin/Screens/UnpairedFrame.qml");
}

TEST_F(RoleGateTest, TokenWithAnEmptyRoleShowsTheUnpairedFrame) {
  // The opposite half is missing here: a token is stored but no role. The write is awaited so that
  // it is finished before the bench loads.
  await(bench.secrets.write("app.deviceToken", kBenchToken));
  bench.load();
  gate().start();
  EXPECT_EQ(gate().view(), "unpaired");
}

TEST_F(RoleGateTest, PairingReplacesTheUnpairedFrameWithTheRoleApp) {
  bench.load();
  gate().start();
  ASSERT_TRUE(bench.pairAs("pos", true, "hostWs"));
  EXPECT_EQ(gate().view(), "app");
  ASSERT_NE(gate().app(), nullptr);
  EXPECT_EQ(gate().key(), "pos_pos_true_hostWs");
  EXPECT_EQ(gate().app()->kind(), "TerminalRoleApp");
  // Compares addresses: the app must work on the bench's own session object, not on another with
  // equal values.
  EXPECT_EQ(&gate().app()->session(), bench.session.get());
  EXPECT_TRUE(gate().app()->running());
  EXPECT_EQ(starts, 1);
}

TEST_F(RoleGateTest, AnUnchangedKeyKeepsTheSameRoleAppObject) {
  bench.load();
  gate().start();
  ASSERT_TRUE(bench.pairAs("pos"));
  // A QPointer turns null when its object is destroyed, so the later check on it notices a
  // replacement even if a new app were to get the same address.
  QPointer<RoleApp> first = gate().app();
  ASSERT_TRUE(first);
  int shown = 0;
  QObject::connect(&gate(), &RoleGate::shownChanged, [&] { ++shown; });
  // Other settings change: the currency, the device name, a printer switch.
  bench.session->settings().setBellHere(false);
  bench.session->settings().setPrintArrivals(true);
  ASSERT_TRUE(bench.applyProfile("pos"));
  // Every decision applies the sharing setting: one more change, and its decision comes after the others.
  const int decisions = bench.sharing.calls.size();
  bench.session->settings().setBellHere(true);
  ASSERT_TRUE(waitUntil([&] { return bench.sharing.calls.size() > decisions; }));
  EXPECT_EQ(gate().app(), first.data());
  EXPECT_TRUE(first);
  EXPECT_EQ(shown, 0);
  EXPECT_EQ(starts, 1);
  EXPECT_EQ(stops, 0);
}

TEST_F(RoleGateTest, ANewKeyReplacesTheRoleAppWithANewOne) {
  bench.load();
  gate().start();
  ASSERT_TRUE(bench.pairAs("pos", false, "client"));
  struct Step {
    const char* what;
    QString role;
    bool isMaster;
    QString realtime;
    QString key;
  };
  const Step steps[] = {
      {"realtime client to hostWs", "pos", false, "hostWs", "pos_pos_false_hostWs"},
      {"hub flag on", "pos", true, "hostWs", "pos_pos_true_hostWs"},
      // A mobile till never hosts the hub: its profile is rewritten to timer mode without the hub flag.
      {"pos to mobile till", "mobile-till", true, "hostWs", "mobiletill_mobile-till_false_timer"},
  };
  // Pairing has already started one app. Each step adds one start and one stop, so stops trail
  // starts by one: after the third step there are 4 starts and 3 stops.
  int expectedStarts = 1;
  for (const auto& s : steps) {
    SCOPED_TRACE(s.what);
    // Taken before the profile changes, so that the old app can be followed past its replacement,
    // up to its deletion.
    QPointer<RoleApp> before = gate().app();
    ASSERT_TRUE(bench.applyProfile(s.role, s.isMaster, s.realtime));
    ++expectedStarts;
    ASSERT_NE(gate().app(), nullptr);
    EXPECT_NE(gate().app(), before.data());
    EXPECT_EQ(gate().key(), s.key);
    EXPECT_EQ(starts, expectedStarts);
    EXPECT_EQ(stops, expectedStarts - 1);
    // The old one is stopped at once and dropped once its page has let go of it.
    ASSERT_TRUE(waitUntil([&] { return before.isNull(); }));
  }
}

TEST_F(RoleGateTest, KnownRolesGetTheirPlaceholdersAndUnknownRolesTheUnknownPage) {
  bench.load();
  gate().start();
  ASSERT_TRUE(bench.pairAs("kitchen"));
  EXPECT_EQ(gate().key(), "kitchen_kitchen_false_client");
  // This fixture replaces only the terminal kind, so the kitchen gets the bench's placeholder. The
  // cast gives null for an app of another class.
  auto* placeholder = qobject_cast<PlaceholderRoleApp*>(gate().app());
  ASSERT_NE(placeholder, nullptr);
  EXPECT_EQ(placeholder->title(), "Kitchen display");
  EXPECT_EQ(placeholder->page().toString(), "qrc:/Tavrin/Screens/PlaceholderRoleApp.qml");

  QPointer<RoleApp> kitchen = gate().app();
  // The role table has no printer entry. The gate drops the kitchen app and keeps the role's name
  // for the page to show.
  ASSERT_TRUE(bench.applyProfile("printer"));
  EXPECT_EQ(gate().view(), "unknown");
  EXPECT_EQ(gate().unknownRole(), "printer");
  EXPECT_EQ(gate().app(), nullptr);
  ASSERT_TRUE(waitUntil([&] { return kitchen.isNull(); }));

  // An unknown role is not a dead end: the next known one brings an app back.
  ASSERT_TRUE(bench.applyProfile("signage"));
  EXPECT_EQ(gate().view(), "app");
  EXPECT_EQ(gate().key(), "signage_signage_false_client");
}

TEST_F(RoleGateTest, UnpairingStopsTheRoleAppAndShowsTheUnpairedFrame) {
  bench.load();
  gate().start();
  ASSERT_TRUE(bench.pairAs("pos"));
  bench.unpair();
  EXPECT_EQ(gate().view(), "unpaired");
  EXPECT_EQ(gate().app(), nullptr);
  EXPECT_EQ(stops, 1);
  const auto lines = bench.log->newest(10);
  bool startedLine = false, stoppedLine = false;
  for (const auto& l : lines) {
    // Both sides are optionals, so a line without a detail does not match. The key in the detail
    // ties the line to this very app.
    if (l.message == "role app started" && l.detail == std::optional<QString>("pos_pos_false_client")) startedLine = true;
    if (l.message == "role app stopped" && l.detail == std::optional<QString>("pos_pos_false_client")) stoppedLine = true;
  }
  EXPECT_TRUE(startedLine);
  EXPECT_TRUE(stoppedLine);
}

TEST_F(RoleGateTest, ChromeFollowsTheRole) {
  bench.load();
  gate().start();
  // Unpaired: bars shown; a gate that never forced portrait never touches the orientation.
  EXPECT_EQ(bench.chrome.calls, QStringList({"edgeToEdge"}));
  ASSERT_TRUE(bench.pairAs("pos"));
  EXPECT_EQ(bench.chrome.calls.last(), "immersive");
  bench.chrome.calls.clear();
  ASSERT_TRUE(bench.applyProfile("pos"));  // same role: chrome left alone
  EXPECT_TRUE(bench.chrome.calls.isEmpty());
  ASSERT_TRUE(bench.applyProfile("mobile-till"));
  // The mobile till is not a full-screen role, so it forces portrait and keeps the bars shown.
  EXPECT_EQ(bench.chrome.calls, QStringList({"portrait", "edgeToEdge"}));
  EXPECT_TRUE(gate().portraitLocked());
  bench.chrome.calls.clear();
  ASSERT_TRUE(bench.applyProfile("kitchen"));
  // Leaving the mobile till first gives back the orientation it had forced; the kitchen, a
  // full-screen role, then hides the bars. The orientation call appears only because portrait was
  // forced before.
  EXPECT_EQ(bench.chrome.calls, QStringList({"allOrientations", "immersive"}));
  EXPECT_FALSE(gate().portraitLocked());
  EXPECT_EQ(gate().appliedRole(), std::optional<QString>("kitchen"));
}

TEST_F(RoleGateTest, KioskLockIsEngagedOnlyOnLockableRolesWithTheSettingOn) {
  bench.lock.available = true;
  bench.load();
  gate().start();
  EXPECT_EQ(bench.lock.inits, 1);
  // Starting unpaired applies the unlocked state once, although nothing had been engaged.
  EXPECT_EQ(bench.lock.releases, 1);
  EXPECT_FALSE(gate().locked());
  ASSERT_TRUE(bench.pairAs("signage"));
  EXPECT_EQ(bench.lock.engages, 0);  // the setting is off
  int lockChanges = 0;
  QObject::connect(&gate(), &RoleGate::lockChanged, [&] { ++lockChanges; });
  // The last argument is the kiosk lock setting. Role, hub flag and realtime mode stay as they
  // were, so the lock has to follow the setting without a new key.
  ASSERT_TRUE(bench.applyProfile("signage", false, "client", true));
  EXPECT_EQ(bench.lock.engages, 1);
  EXPECT_TRUE(gate().locked());
  EXPECT_EQ(gate().appliedKioskLock(), std::optional<bool>(true));
  EXPECT_GE(lockChanges, 1);
  // Nothing about the lock changed: it is not applied again.
  ASSERT_TRUE(bench.applyProfile("signage", false, "client", true));
  EXPECT_EQ(bench.lock.engages, 1);
  // A mobile till is never locked, whatever the setting.
  ASSERT_TRUE(bench.applyProfile("mobile-till", false, "client", true));
  EXPECT_EQ(bench.lock.engages, 1);
  // The setting is still on; the change of role alone released the lock.
  EXPECT_FALSE(gate().locked());
}

TEST_F(RoleGateTest, WithoutAPlatformLockNothingIsEverLocked) {
  bench.load();
  gate().start();
  ASSERT_TRUE(bench.pairAs("kiosk"));
  // Unlike the test above, this one leaves the lock's availability as the bench sets it. A
  // lockable role with the setting on must not by itself make locked() true.
  ASSERT_TRUE(bench.applyProfile("kiosk", false, "client", true));
  EXPECT_FALSE(gate().locked());
}

TEST_F(RoleGateTest, PrinterSharingIsAppliedAtEveryChangeAndStartedOnce) {
  bench.load();
  gate().start();
  // Starting the gate already applies the setting once, as off.
  EXPECT_EQ(bench.sharing.calls, QList<bool>({false}));
  ASSERT_TRUE(bench.pairAs("pos"));
  const int before = bench.sharing.calls.size();
  bench.session->settings().setSharePrinter(true);
  ASSERT_TRUE(waitUntil([&] { return bench.sharing.calls.size() > before; }));
  // The rounds give client, hostWs, client. Pairing began with client, so the key changes in the
  // second and third rounds, and sharing has to survive both replacements without a restart.
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(bench.applyProfile("pos", false, i % 2 ? "hostWs" : "client"));
  bench.session->settings().setBellHere(true);
  ASSERT_TRUE(waitUntil([&] { return bench.sharing.calls.size() >= 6; }));
  // Calls count how often the setting was applied, starts how often sharing really began: repeated
  // calls with true must leave it running.
  EXPECT_EQ(bench.sharing.starts, 1);
  EXPECT_EQ(bench.sharing.stops, 0);
  bench.session->settings().setSharePrinter(false);
  ASSERT_TRUE(waitUntil([&] { return bench.sharing.stops >= 1; }));
  EXPECT_EQ(bench.sharing.stops, 1);
}

TEST_F(RoleGateTest, ManyNotificationsInOneTurnAreOneDecision) {
  bench.load();
  gate().start();
  ASSERT_TRUE(bench.pairAs("pos"));
  int shown = 0;
  QObject::connect(&gate(), &RoleGate::shownChanged, [&] { ++shown; });
  const int sharingBefore = bench.sharing.calls.size();
  // Within one turn the role goes to the hub till and back: the gate sees only where it ended.
  bench.session->settings().setMaster(true);
  bench.session->settings().setMaster(false);
  bench.session->settings().setBellHere(true);
  // The setters only queue a decision, so nothing has reached the sharing object before the event
  // loop runs.
  EXPECT_EQ(bench.sharing.calls.size(), sharingBefore);
  ASSERT_TRUE(waitUntil([&] { return bench.sharing.calls.size() > sharingBefore; }));
  // One more change: its decision comes after any the three notifications made.
  bench.session->settings().setBellHere(false);
  ASSERT_TRUE(waitUntil([&] { return bench.sharing.calls.size() >= sharingBefore + 2; }));
  // One decision for the three changes and one for the last. If every notification made its own,
  // there would be four. The wait above ends at two or more, so equality is checked separately.
  EXPECT_EQ(bench.sharing.calls.size(), sharingBefore + 2);
  // The hub flag ended where it began, so the key is the same and the app stays.
  EXPECT_EQ(shown, 0);
  EXPECT_EQ(starts, 1);
}

TEST_F(RoleGateTest, ARoleAppThatCannotBeMadeIsShownBroken) {
  // The return type is spelled out because the body only throws; it would otherwise be deduced as
  // void and not fit the factory.
  bench.roleApps.set("KdsRoleApp", [](DeviceSession&, const QString&, const RoleEntry&) -> std::unique_ptr<RoleApp> {
    throw std::runtime_error("no kitchen printer list");
  });
  bench.load();
  gate().start();
  ASSERT_TRUE(bench.pairAs("kitchen"));
  // Pairing itself succeeds. The gate catches the factory's exception, and the exception's text
  // becomes the failure shown.
  EXPECT_EQ(gate().view(), "broken");
  EXPECT_EQ(gate().failure(), "no kitchen printer list");
  // The broken state lasts only until a role whose app can be made.
  ASSERT_TRUE(bench.applyProfile("pos"));
  EXPECT_EQ(gate().view(), "app");
}

}  // namespace
