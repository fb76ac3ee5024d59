// The settings screen's sections against the fake cloud: the paper choices (held here at once, sent again after
// the next profile read when the console did not take them), the PIN change, the branch policy behind a manager's
// sign-in, the kiosk hour, the sensor key, the room's rows, "This till" (its copy of the book written on a worker)
// and the backup tile.
#include "settings_env.h"

#include "core/platform/preferences.h"
#include "core/platform/secure_store.h"
#include "core/storage/local_store.h"
#include "feed/terminal_state.h"
#include "roles/terminal/settings/settings_device.h"
#include "roles/terminal/settings/settings_payments.h"
#include "roles/terminal/settings/settings_room.h"
#include "roles/terminal/settings/settings_shop.h"
#include "roles/terminal/settings/settings_staff.h"
#include "roles/terminal/settings/settings_printing.h"
#include "services/menu_repo.h"
#include "session/session_keys.h"
#include "solin/solin_session.h"
#include "tables/tables_state.h"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThreadPool>

using namespace tavrin;
using namespace tavrin::test;

namespace {

// The notice expected when the cloud did not take a paper choice but the till keeps it.
const QString kCatchUp = QStringLiteral("Changed on this machine. The console will catch up.");


// --- papers ------------------------------------------------------------------------------------------------------

TEST_F(SettingsTest, NeverSendsTheInvoiceKeyAlone) {
  open();
  cloud.respond("POST", "/api/device/me/papers", ScriptedResponse::json({{"ok", true}}));
  SettingsStaff& staff = *screen().staff();
  // A nullopt paper is left as it is and stays out of the request, so the body holds the invoice
  // key and nothing for prints.
  await(staff.setPapers(QStringLiteral("off"), std::nullopt));
  const auto sent = cloud.requestsTo("POST", "/api/device/me/papers");
  ASSERT_EQ(sent.size(), 1);
  EXPECT_EQ(sent[0].json(), Json::parse(R"({"invoice":"off"})"));
  EXPECT_EQ(sent[0].header("x-device-token"), kTillToken.toUtf8());
  EXPECT_EQ(session->invoice(), "off");
  // The cloud took the choice at the first try, so nothing is left pending and nobody is told
  // anything.
  EXPECT_TRUE(session->fields().papersPending.isEmpty());
  EXPECT_TRUE(notices.isEmpty());
}

// Follows one choice through its whole life: held on the till while the cloud is down, kept
// against a profile that disagrees, sent again, confirmed, and then given up to the profile once
// more.
TEST_F(SettingsTest, AKitchenTicketSwitchedOffWhileTheCloudIsDownHoldsAndReachesTheConsoleLater) {
  open();
  SettingsStaff& staff = *screen().staff();
  // The ticket must start switched on, or switching it off below would prove nothing.
  ASSERT_TRUE(staff.kitchenTicket());
  cloudDown();
  await(staff.setPapers(std::nullopt, QStringLiteral("none")));
  EXPECT_FALSE(staff.kitchenTicket());
  EXPECT_EQ(notices, QStringList{kCatchUp});
  // What is stored is the name of the setting still to be sent, and it is in the preferences as
  // well as in the session's fields.
  EXPECT_EQ(prefs().getStringList(keys::papersPending), QStringList{"prints"});

  // The cloud is back, with a profile that still says "kitchen": the choice holds, and goes again at once.
  cloudUp();
  Json kitchen = tillProfile();
  kitchen["device"]["prints"] = "kitchen";
  cloud.respond("GET", "/api/device/me", ScriptedResponse::json(kitchen));
  cloud.respond("POST", "/api/device/me/papers", ScriptedResponse::json({{"ok", true}}));
  await(session->refreshMaster());
  // The profile just read says "kitchen"; the pending mark is what keeps it from overwriting the
  // choice.
  EXPECT_EQ(session->prints(), "none");
  // The second send is not part of what refreshMaster waits for, so the test waits for the request
  // to arrive.
  ASSERT_TRUE(waitUntil([&] { return cloud.requestsTo("POST", "/api/device/me/papers").size() == 1; }));
  EXPECT_EQ(cloud.requestsTo("POST", "/api/device/me/papers")[0].json(), Json::parse(R"({"prints":"none"})"));
  // The request arriving is not enough: the mark goes only once the reply is in, which needs a
  // wait of its own.
  ASSERT_TRUE(waitUntil([&] { return session->fields().papersPending.isEmpty(); }));
  EXPECT_EQ(prefs().getStringList(keys::papersPending), QStringList{});

  // Confirmed: the next profile rules again.
  await(session->refreshMaster());
  // With no mark left the same "kitchen" profile now wins, which shows that the till's own choice
  // is protected only while it is pending.
  EXPECT_EQ(session->prints(), "kitchen");
  // A choice already taken is not sent again at a later profile read.
  EXPECT_EQ(cloud.requestsTo("POST", "/api/device/me/papers").size(), 1);
}

// Three sends meet three answers in turn: a 500, a slow success and a 503. The slow success
// belongs to "auto", so it must not clear the mark that "off" has set in the meantime.
TEST_F(SettingsTest, ARefusedPaperChangeStaysPendingAndAChoiceMadeMeanwhileIsNotConfirmedByAnOlderSend) {
  open();
  SettingsStaff& staff = *screen().staff();
  // A queued answer serves one request, while respond sets the answer for the requests after the
  // queue is empty.
  cloud.queue("POST", "/api/device/me/papers", ScriptedResponse::make(500));
  await(staff.setPapers(QStringLiteral("ask"), std::nullopt));
  EXPECT_EQ(notices, QStringList{kCatchUp});
  EXPECT_TRUE(session->fields().papersPending.contains("invoice"));

  // A slow send of "auto"; "off" is chosen while it is under way and goes after it.
  cloud.queue("POST", "/api/device/me/papers", ScriptedResponse::json({{"ok", true}}).delay(300));
  cloud.respond("POST", "/api/device/me/papers", ScriptedResponse::make(503));
  auto first = staff.setPapers(QStringLiteral("auto"), std::nullopt);
  // "off" must be chosen while "auto" is on its way. Waiting for the second request to arrive
  // makes that certain; the 300 ms delay keeps its reply back.
  ASSERT_TRUE(waitUntil([&] { return cloud.requestsTo("POST", "/api/device/me/papers").size() == 2; }));
  auto second = staff.setPapers(QStringLiteral("off"), std::nullopt);
  await(std::move(first));
  await(std::move(second));
  const auto sent = cloud.requestsTo("POST", "/api/device/me/papers");
  // Both choices went out, in the order they were made, instead of being merged into one.
  ASSERT_EQ(sent.size(), 3);
  EXPECT_EQ(sent[1].json(), Json::parse(R"({"invoice":"auto"})"));
  EXPECT_EQ(sent[2].json(), Json::parse(R"({"invoice":"off"})"));
  EXPECT_EQ(session->invoice(), "off");
  // Still pending for two reasons: the success answered an older value, and the send of "off"
  // itself got the 503.
  EXPECT_TRUE(session->fields().papersPending.contains("invoice"));
  // Said once per run of refusals: the first, and the first after the console took one.
  EXPECT_EQ(logCount("a paper choice was kept on this device for the console to take later"), 2);
}

// --- PIN change ----------------------------------------------------------------------------------------------------

TEST_F(SettingsTest, APinChangeOfTheOnlyMemberAsksNoListAndAnOwnerGetsSixDigits) {
  // The id holds a space on purpose: the path must carry it as %20, or the request would miss the
  // scripted answer.
  open(tillProfile(), Json::parse(R"([{"_id":"o 1","name":"Bo","role":"owner"}])"));
  asks.pin = PinChangeAnswer{"907580", "112233", "112233"};
  cloud.respond("POST", "/api/device/staff/o%201/pin", ScriptedResponse::json({{"ok", true}}));
  await(screen().staff()->changePinNow());
  // With one member there is nobody to choose between, so the PIN dialog comes straight away.
  EXPECT_TRUE(asks.chooseTitles.isEmpty());
  ASSERT_EQ(asks.pinAsked.size(), 1);
  // The second value is the number of digits asked for: six for an owner, where the staff member
  // in the next test gets four.
  EXPECT_EQ(asks.pinAsked[0], (QPair<QString, int>{"Bo", 6}));
  const auto sent = cloud.requestsTo("POST", "/api/device/staff/o%201/pin");
  ASSERT_EQ(sent.size(), 1);
  // The repeat serves the form alone and is not sent.
  EXPECT_EQ(sent[0].json(), Json::parse(R"({"current":"907580","next":"112233"})"));
  EXPECT_EQ(notices, QStringList{"Bo has a new PIN. Tell them now — it cannot be read back."});
  // Neither the new PIN nor the one in use may reach the log, even when the change succeeds.
  EXPECT_FALSE(inLog("112233"));
  EXPECT_FALSE(inLog("907580"));
}

// Three ways to fail, three sources for the notice: the server's own message, the status when the
// body is not JSON, and a fixed sentence when the reply takes four seconds, longer than the change
// waits.
TEST_F(SettingsTest, APinChangeSaysWhatTheServerSaidOrWhatWentWrong) {
  open();
  const struct {
    ScriptedResponse answer;
    const char* notice;
  } cases[] = {
      {ScriptedResponse::json({{"message", "The PIN in use is not right."}}, 403), "! The PIN in use is not right."},
      {ScriptedResponse::make(500, "<html>broken</html>", "text/html"), "! That did not work (500)."},
      {ScriptedResponse::json({{"ok", true}}).delay(4000), "! Could not reach the records — the PIN is unchanged."},
  };
  for (const auto& c : cases) {
    // Cleared for each round, so that the comparison with a one-entry list also proves there was
    // no second notice.
    notices.clear();
    asks.choices = {2};  // Cy
    asks.pin = PinChangeAnswer{"8069", "4321", "4321"};
    cloud.queue("POST", "/api/device/staff/s1/pin", c.answer);
    await(screen().staff()->changePinNow());
    EXPECT_EQ(notices, QStringList{c.notice});
    EXPECT_FALSE(inLog("4321"));
    // The notices are read by people at the till, so they are held to the same rule as the log: no
    // PIN, old or new, in their text.
    for (const QString& n : notices) EXPECT_FALSE(n.contains("4321") || n.contains("8069"));
  }
  EXPECT_EQ(asks.chooseTitles.first(), "Whose PIN?");
  // The list offered is the roster in its own order, which is why choice 2 above is Cy.
  EXPECT_EQ(asks.chooseEntries.first()[0].toMap().value("label").toString(), "Ada  ·  manager");
  EXPECT_EQ(asks.chooseEntries.first()[2].toMap().value("label").toString(), "Cy");
  EXPECT_EQ(asks.pinAsked.last(), (QPair<QString, int>{"Cy", 4}));
}

// Four ways to end without a request: an empty roster, the list dismissed, the PIN dialog
// dismissed, and a repeat that does not match.
TEST_F(SettingsTest, APinChangeWithNobodyOnTheRosterOrDismissedSendsNothing) {
  open(tillProfile(), Json::array());
  await(screen().staff()->changePinNow());
  EXPECT_EQ(notices, QStringList{"Nobody on the roster yet."});
  serveStaff(defaultStaff());
  // A nullopt choice is the list being dismissed, whereas 0 below picks the first member and goes
  // on to the PIN dialog.
  asks.choices = {std::nullopt};
  await(screen().staff()->changePinNow());
  asks.choices = {0};
  asks.pin = std::nullopt;
  await(screen().staff()->changePinNow());
  asks.choices = {0};
  // changePinNow checks the repeat again itself and does not rely on the dialog for it.
  asks.pin = PinChangeAnswer{"907580", "123456", "123457"};  // the dialog would not let it through
  await(screen().staff()->changePinNow());
  // Member m1 is the first on the default roster, the one picked by choice 0, so a request from
  // the last two attempts would show up here.
  EXPECT_EQ(cloud.requestsTo("POST", "/api/device/staff/m1/pin").size(), 0);
}

TEST_F(SettingsTest, WhoIsServingAndLoggingOut) {
  open();
  SettingsStaff& staff = *screen().staff();
  EXPECT_EQ(staff.roster().size(), 3);
  staff.choose(QStringLiteral("Cy"));
  // The choice lands in the till's tables state, and the roster's "chosen" flag follows it.
  EXPECT_EQ(till->tables()->currentStaff(), std::optional<QString>("Cy"));
  EXPECT_TRUE(staff.roster()[2].toMap().value("chosen").toBool());
  staff.logOut();
  EXPECT_EQ(staff.serving(), "");
  // Logging out leaves nobody chosen, so each row is checked and not just the one that was.
  for (const QVariant& m : staff.roster()) EXPECT_FALSE(m.toMap().value("chosen").toBool());
}

// --- the shop --------------------------------------------------------------------------------------------------------

TEST_F(SettingsTest, APolicySwitchWithoutAManagerOpensTheSignInAndBackedOutSendsNothing) {
  open();
  SettingsShop& shop = *screen().shop();
  // Read first so that the request asks for a real change and the value can be compared
  // afterwards.
  const bool before = shop.tableService();
  // No onSignIn is set yet, so the sign-in screen is opened and left without a manager.
  await(shop.setShop(Json{{"tableService", !before}}));
  EXPECT_EQ(asks.signInAsked, 1);
  EXPECT_EQ(cloud.requestsTo("POST", "/api/manage/branch/settings").size(), 0);
  EXPECT_EQ(shop.tableService(), before);
  // The busy flag must fall on this path too, although nothing was sent.
  EXPECT_FALSE(shop.saving());

  // Signed in on the sign-in screen: sent, and the switches read the profile again.
  asks.onSignIn = [this] { signInManager(); };
  Json p = tillProfile();
  p["branch"]["tableService"] = false;
  // The switch shows what the profile says, so the served profile has to carry the new value for
  // the change to be seen.
  cloud.respond("GET", "/api/device/me", ScriptedResponse::json(p));
  cloud.respond("POST", "/api/manage/branch/settings", ScriptedResponse::json({{"ok", true}}));
  await(shop.setShop(Json{{"tableService", false}}));
  const auto sent = cloud.requestsTo("POST", "/api/manage/branch/settings");
  ASSERT_EQ(sent.size(), 1);
  EXPECT_EQ(sent[0].json(), Json::parse(R"({"tableService":false})"));
  // Policy goes out under the manager's sign-in, unlike the paper choices, which carry the
  // device's token.
  EXPECT_EQ(sent[0].header("authorization"), "Bearer tok-123");
  EXPECT_FALSE(shop.tableService());

  // A refusal leaves the switch as the profile says, and says why.
  cloud.respond("POST", "/api/manage/branch/settings", ScriptedResponse::json({{"message", "Not allowed"}}, 403));
  await(shop.setShop(Json{{"tableService", true}}));
  // The asked value was true; the switch stays false because it was not moved ahead of the answer.
  EXPECT_FALSE(shop.tableService());
  EXPECT_EQ(notices.last(), "! Not allowed");
}

TEST_F(SettingsTest, TheKioskHourOffersAnOfficeHourLastAndNeverIsMinusOne) {
  Json p = tillProfile();
  // Hour 5 is outside the usual choices, so it has to be added for the hour in force to be on the
  // list.
  p["branch"]["kioskReceiptFromHour"] = 5;
  open(p);
  signInManager();
  SettingsShop& shop = *screen().shop();
  EXPECT_EQ(shop.kioskHourLabel(), "05:00");
  cloud.respond("POST", "/api/manage/branch/settings", ScriptedResponse::json({{"ok", true}}));
  asks.choices = {0};
  await(shop.askKioskHourNow());
  const QVariantList entries = asks.chooseEntries.last();
  // "Never", six evening hours and four after midnight make eleven; the added hour 5 is the
  // twelfth, at index 11.
  ASSERT_EQ(entries.size(), 12);
  EXPECT_EQ(entries.last().toMap().value("label").toString(), "05:00");
  EXPECT_TRUE(entries.last().toMap().value("current").toBool());
  EXPECT_EQ(entries.first().toMap().value("label").toString(), "Never");
  EXPECT_EQ(asks.chooseTitles.last(), "Always print it from");
  const auto sent = cloud.requestsTo("POST", "/api/manage/branch/settings");
  ASSERT_EQ(sent.size(), 1);
  // "Never" is sent as -1, not as null or by leaving the key out.
  EXPECT_EQ(sent[0].json(), Json::parse(R"({"kioskReceiptFromHour":-1})"));

  // Choosing the hour in force sends nothing.
  asks.choices = {11};
  await(shop.askKioskHourNow());
  EXPECT_EQ(cloud.requestsTo("POST", "/api/manage/branch/settings").size(), 1);
}

TEST_F(SettingsTest, TheSensorKeyGoesWithTheDeviceTokenOnlyAndRemovingItSendsAnEmptyKey) {
  open();
  SettingsShop& shop = *screen().shop();
  cloud.respond("POST", "/api/device/sensor-key", ScriptedResponse::json({{"ok", true}}));
  // The spaces around the key, as a paste may leave them, are trimmed before it is sent.
  asks.sensor = QStringLiteral("  ro_live_abc123  ");
  await(shop.askSensorKeyNow());
  EXPECT_TRUE(shop.sensorKeySet());
  EXPECT_EQ(shop.sensorLine(), "A key is set. Tap to replace it.");
  auto sent = cloud.requestsTo("POST", "/api/device/sensor-key");
  ASSERT_EQ(sent.size(), 1);
  EXPECT_EQ(sent[0].json(), Json::parse(R"({"key":"ro_live_abc123"})"));
  EXPECT_EQ(sent[0].header("x-device-token"), kTillToken.toUtf8());
  // Gathers the names of the x- headers and the authorization header, so that comparing the whole
  // list proves that no sign-in went along with the device's token.
  QStringList names;
  for (const auto& h : sent[0].headerList)
    if (h.first.startsWith("x-") || h.first == "authorization") names << QString::fromLatin1(h.first);
  EXPECT_EQ(names, QStringList{"x-device-token"});

  // An empty answer is not a dismissal: it goes out as an empty key, and once that is accepted the
  // row says there is none.
  asks.sensor = QString();
  await(shop.askSensorKeyNow());
  sent = cloud.requestsTo("POST", "/api/device/sensor-key");
  ASSERT_EQ(sent.size(), 2);
  EXPECT_EQ(sent[1].json(), Json::parse(R"({"key":""})"));
  EXPECT_FALSE(shop.sensorKeySet());
  EXPECT_EQ(shop.sensorLine(), "No key yet — temperatures will not show on the Cold tab.");

  // The body is plain text, so the notice falls back to the status wording checked in the rules'
  // tests.
  cloud.respond("POST", "/api/device/sensor-key", ScriptedResponse::make(502, "nope"));
  asks.sensor = QStringLiteral("ro_live_zzz");
  await(shop.askSensorKeyNow());
  EXPECT_EQ(notices.last(), "! The key was not saved (502)");
  EXPECT_FALSE(shop.saving());
  // Both keys typed in this test begin this way, so one search covers the accepted one and the
  // refused one.
  EXPECT_FALSE(inLog("ro_live"));
  // The till remembers that a key is set but does not keep the key in its preferences.
  EXPECT_FALSE(prefs().getString("sensorKey").has_value());
}

TEST_F(SettingsTest, CustomisingAndUnlockingTheMenuWaitForAManagersApproval) {
  open();
  SettingsShop& shop = *screen().shop();
  int home = 0, closed = 0;
  QObject::connect(&shop, &SettingsShop::homeRequested, [&] { ++home; });
  QObject::connect(&shop, &SettingsShop::closeRequested, [&] { ++closed; });
  // asks.approve has not been set, so both requests for a manager are turned down.
  await(shop.customiseNow());
  await(shop.unlockMenuNow());
  EXPECT_EQ(asks.managerAsked, (QStringList{"Customise this till", "Unlock the menu to move tiles"}));
  // The sum covers both signals at once: a refusal must neither go home nor close the settings.
  EXPECT_EQ(home + closed, 0);
  EXPECT_FALSE(shop.menuUnlocked());
  asks.approve = true;
  await(shop.unlockMenuNow());
  EXPECT_TRUE(shop.menuUnlocked());
  // Unlocking also asks for the settings to close, as the tiles are dragged on the menu screen.
  EXPECT_EQ(closed, 1);
  EXPECT_EQ(shop.menuLockLine(), "Drag a tile onto another on the menu screen.");
  // Cancelling the arrangement locks the menu again.
  shop.cancelArrangement();
  EXPECT_FALSE(shop.menuUnlocked());
}

// --- the room, this till, payments ------------------------------------------------------------------------------------

TEST_F(SettingsTest, TheRoomIsLockedWithoutAManagerAndCountsEachScreensOrders) {
  Json p = tillProfile();
  p["master"] = {{"host", "127.0.0.1"}, {"port", 1}};  // nobody listens there
  // Set before the screen opens, so that this is the address the screen finds.
  lanAddress = QStringLiteral("127.0.0.57");
  open(p);
  SettingsRoom& room = *screen().room();
  // The address is looked up in the background, and the rows that compare networks need it.
  ASSERT_TRUE(waitUntil([&] { return screen().context()->lanAddress().has_value(); }));
  EXPECT_FALSE(room.managerSignedIn());
  EXPECT_EQ(room.lockedLine(), "Reading from: the room, then the internet");
  // Ignored without a manager; the check after it would fail if the mode had moved.
  room.chooseFeed(QStringLiteral("online"));
  EXPECT_EQ(room.feedMode(), "lan-online");
  signInManager();
  room.chooseFeed(QStringLiteral("online"));
  // The mode changes some time after chooseFeed returns, hence the wait here and below.
  ASSERT_TRUE(waitUntil([&] { return room.feedMode() == "online"; }));
  // "online" leaves the hub out altogether, so a missing connection is no fault and the row stays
  // neutral.
  EXPECT_EQ(room.connected().value("text").toString(), "Not used");
  room.chooseFeed(QStringLiteral("online-lan"));
  ASSERT_TRUE(waitUntil([&] { return room.feedMode() == "online-lan"; }));
  // This mode does use the hub and nothing answers at its port, so the same missing connection now
  // counts as bad.
  EXPECT_EQ(room.connected().value("text").toString(), "No — using the internet");
  EXPECT_EQ(room.connected().value("tone").toString(), "bad");
  ASSERT_TRUE(room.hubSet());
  EXPECT_EQ(room.hubAddress(), "127.0.0.1:1");
  // The till's address and the hub's differ only in their last part, which is enough for "Yes".
  EXPECT_EQ(room.sameNetwork().value("text").toString(), "Yes");
  room.copyHubAddress();
  // The copied text is the host alone, while the row above also shows the port.
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "127.0.0.1");
  EXPECT_EQ(notices.last(), "Hub address copied");
}

// A blank name or branch shows a dash, but a blank station stays empty, so the two must not be
// treated alike.
TEST_F(SettingsTest, ThisTillShowsDashesForWhatIsNotSetAndTheBuild) {
  Json p = tillProfile();
  p["device"]["name"] = "";
  p["branch"]["name"] = "";
  open(p);
  SettingsDevice& device = *screen().device();
  EXPECT_EQ(device.name(), "—");
  EXPECT_EQ(device.branch(), "—");
  EXPECT_EQ(device.job(), "pos");
  EXPECT_EQ(device.station(), "");
  EXPECT_EQ(device.runsTheRoom(), "No");
  EXPECT_EQ(screen().buildLabel(), "Build 7");
  ASSERT_TRUE(waitUntil([&] { return device.address() == "192.168.1.57"; }));
  device.copyAddress();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "192.168.1.57");
  EXPECT_EQ(notices.last(), "Address copied");

  // Handing it back: the sign-in first, the question only for a manager.
  await(device.handBackNow());
  EXPECT_EQ(asks.signInAsked, 1);
  EXPECT_EQ(asks.unpairAsked, 0);
  signInManager();
  await(device.handBackNow());
  EXPECT_EQ(asks.unpairAsked, 1);
  // The question was asked but not agreed to, so the till stays paired.
  EXPECT_TRUE(session->isPaired());

  // The menu refresh says how it went.
  await(device.updateMenuNow());
  EXPECT_EQ(notices.last(), "Menu updated");
  cloudDown();
  await(device.updateMenuNow());
  // A failed refresh is told as working from the saved menu, and the section keeps the offline
  // flag for its row.
  EXPECT_EQ(notices.last(), "Offline — using saved menu");
  EXPECT_TRUE(device.menuOffline());
}

// Holds the application's workers: the pool runs one task at a time, and that one waits until `letGo`.
class WorkersHeld {
 public:
  // Lowering the limit to one thread before queueing the holding task makes it take the only
  // place, so whatever is started later has to wait behind it. Tasks already running keep their
  // threads until they finish.
  WorkersHeld() : pool_(*QThreadPool::globalInstance()), max_(pool_.maxThreadCount()) {
    pool_.setMaxThreadCount(1);
    pool_.start([this] {
      // Tells the test's thread that the task has really started; being queued alone would not
      // hold anything.
      started_.release();
      go_.acquire();
    });
  }
  // Runs on a failed ASSERT too. The release must come first, or the holding task would wait for
  // good, and the old thread limit is then put back for the tests that follow.
  ~WorkersHeld() {
    letGo();
    pool_.setMaxThreadCount(max_);
  }
  // Whether the holding task runs (the pool's other tasks finished first).
  bool holding() {
    // The answer is remembered because tryAcquire uses up the single permit; asking again without
    // it would wait for one that never comes.
    if (!held_) held_ = waitUntil([this] { return started_.tryAcquire(); });
    return held_;
  }
  void letGo() {
    // Called by the test and again by the destructor, so the permit is given once at most.
    if (!released_) go_.release();
    released_ = true;
  }

 private:
  QThreadPool& pool_;
  // Initialised from pool_, so it has to stay declared after it. The semaphores and flags are also
  // ready before the constructor's body queues the task that uses them.
  const int max_;
  QSemaphore started_, go_;
  bool held_ = false;
  bool released_ = false;
};

TEST_F(SettingsTest, TheBooksCopyIsWrittenOnAWorkerAndTheScreenSaysWhereItWent) {
  open();
  SettingsDevice& device = *screen().device();
  // One sale goes into the book so that the copy can later be told from an empty file.
  store->recordSale(QStringLiteral("s-1"), clock.nowMs(), Json{{"ref", "s-1"}, {"total", 4.5}}, QStringLiteral("counter"), {});
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const qsizetype start = notices.size();

  // The three cases differ in where the book may go: nowhere set, a folder that exists, and a path
  // whose parents do not.
  struct Case {
    const char* name;
    std::optional<QString> folder;
    bool copied;
  } cases[] = {
      {"no folder to write to", std::nullopt, false},
      {"a folder", folder.path(), true},
      {"a folder that is not there", folder.path() + "/gone/deeper", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    clock.advance(1000);  // each copy has a name of its own
    store->setExternalFolder(c.folder);
    const qsizetype before = notices.size();
    if (!c.folder) {
      // No worker is held here: with no folder set, the case needs only the notice at the end.
      device.copyBook();
    } else {
      // Every worker is held: the tap returns with the copy waiting for one (had it been made on this thread, it
      // would be over), the row shows it is busy, and a second tap adds none. Let go, the copy is made.
      WorkersHeld held;
      // The tap must come after this; otherwise a free worker could finish the copy before the
      // busy flag is looked at.
      ASSERT_TRUE(held.holding());
      device.copyBook();
      EXPECT_TRUE(device.bookBusy());
      EXPECT_EQ(notices.size(), before);
      // Tapped twice, yet one more notice is expected below, which is how a second copy would
      // show.
      device.copyBook();
      held.letGo();
      ASSERT_TRUE(waitUntil([&] { return !device.bookBusy(); }));
    }
    // Counting from the size taken before the tap keeps the earlier cases' notices out of it.
    ASSERT_TRUE(waitUntil([&] { return notices.size() == before + 1; }));
    if (!c.copied) {
      EXPECT_EQ(notices.last(), "This device has nowhere to write it.");
      continue;
    }
    ASSERT_TRUE(notices.last().startsWith("Copied to " + folder.path() + "/tavrin-book-")) << notices.last().toStdString();
    // Cuts the path out of the notice itself, so the file opened below is the very one the screen
    // named.
    const QString copy = notices.last().mid(QStringLiteral("Copied to ").size());
    // One of the three cases writes to this folder, and it was tapped twice, so a single file
    // shows that the second tap made no copy.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files).size(), 1);
    // The copy is the book: its sale is in it.
    EXPECT_EQ(LocalStore::readSaleTexts(copy, 0, clock.nowMs() + 1).size(), 1u);
  }
  // Two cases end in the same notice, yet the export error is logged once over the whole test.
  EXPECT_EQ(logCount("The device database could not be exported."), 1);
  // Gives anything still queued for the event loop its turn, so that a late notice would be
  // counted on the next line.
  ASSERT_TRUE(nextTurn());
  EXPECT_EQ(notices.size(), start + 3);  // nothing said twice
}

TEST_F(SettingsTest, PrintingAsksForThePrinterScreenByItsAddress) {
  open();
  SettingsPrinting& printing = *screen().printing();
  QList<QUrl> asked;
  // The section only asks, through a signal with an address; opening the screen is left to whoever
  // listens.
  QObject::connect(&printing, &SettingsPrinting::openRequested, [&](const QUrl& u) { asked << u; });
  printing.open();
  EXPECT_EQ(asked, QList<QUrl>{QUrl("qrc:/Tavrin/Diagnostics/DevicePrinterScreen.qml")});
  // The reason passed in is not shown: the notice is a fixed sentence without "no such file".
  printing.notAvailable(QStringLiteral("no such file"));
  EXPECT_EQ(notices.last(), "! The printer screen cannot be opened on this till yet.");
}

TEST_F(SettingsTest, PaymentsOfAMobileTillAndOfACounterTill) {
  open(tillProfile("mobile-till"));
  SettingsPayments& pay = *screen().payments();
  EXPECT_TRUE(pay.mobile());
  EXPECT_EQ(pay.offeredFirst(), "None chosen yet");
  // The spaces are trimmed, so the terminal is offered as it is named and not as it was typed.
  session->settings().chooseTerminal(QStringLiteral(" T-7 "));
  EXPECT_EQ(pay.offeredFirst(), "T-7");
  EXPECT_FALSE(pay.backup().shown());
}

// "Card machine" opens the stand-alone card-machine set-up and, once it closes, reads the device profile again (a
// machine chosen there is the till's from then on).
TEST_F(SettingsTest, TheCardMachineEntryOpensTheSetUpThenReadsTheProfile) {
  open();
  SettingsPayments& pay = *screen().payments();
  // Opening the settings has already read the profile, so the check is against this starting count
  // and not a fixed number.
  const int reads = int(cloud.requestsTo("GET", "/api/device/me").size());
  await(pay.openCardMachineNow());
  EXPECT_EQ(asks.cardMachineOpened, 1);
  // Exactly one more read: none would leave a newly chosen machine unseen.
  EXPECT_EQ(int(cloud.requestsTo("GET", "/api/device/me").size()), reads + 1);
}

// The backup tile over a stand-alone account whose service was last reached `daysAgo` days ago.
class BackupTileTest : public SettingsTest {
 protected:
  // Puts the backup's state, the account and the token in place first, and only then builds a
  // session and loads it, because load picks up what is stored. Each call replaces the session
  // held by the fixture.
  void signInAccount(int daysAgo, bool withToken) {
    SolinBackupState state = SolinBackupState::fresh("acc-1");
    // Counted back from the test's clock, so the age in days does not depend on the real date.
    state.lastReachedAt = clock.now().addDays(-daysAgo);
    prefs().setString(SolinSession::kBackupKey, QString::fromStdString(state.toJson().dump()));
    prefs().setString(SolinSession::kAccountKey, QStringLiteral(R"({"id":"acc-1","businessName":"Joe's"})"));
    // The token is removed outright when it is not wanted, since an earlier call in the same test
    // may have stored one.
    if (withToken)
      await(secrets.write(QString::fromLatin1(SolinSession::kTokenKey), QStringLiteral("sol-token")));
    else
      await(secrets.remove(QString::fromLatin1(SolinSession::kTokenKey)));
    solin = std::make_unique<SolinSession>(SolinSessionServices{prefs(), secrets, clock, log(), [] { return QString(); }});
    await(solin->load());
  }
  // Owns the session. The services hold a bare pointer to it, which has to be set again after each
  // signInAccount.
  std::unique_ptr<SolinSession> solin;
};

TEST_F(BackupTileTest, ThirtyOneDaysWithoutTheServiceWarnsFirstAndNoTokenShowsNothing) {
  open();
  signInAccount(31, true);
  // The services are shared as const; the cast lets the test put its own session into them.
  auto s = std::const_pointer_cast<SettingsServices>(services());
  s->solin = solin.get();
  SettingsContext ctx(s, &asks);
  BackupTile tile(ctx);
  ASSERT_TRUE(tile.shown());
  EXPECT_TRUE(tile.warning());
  EXPECT_TRUE(tile.subtitle().startsWith("This till has not reached Tavrin for over 30 days")) << tile.subtitle().toStdString();

  // 31 days is past the 30-day limit and 29 is within it, so the pair sits on either side of the
  // change.
  signInAccount(29, true);
  // The call above destroyed the session this pointed to, so it is set again before the next tile
  // reads it.
  s->solin = solin.get();
  BackupTile fresh(ctx);
  EXPECT_FALSE(fresh.warning());

  // The same 31 days as the first case, but without a token: the account alone does not bring up
  // the tile, however old its last contact.
  signInAccount(31, false);
  s->solin = solin.get();
  BackupTile none(ctx);
  EXPECT_FALSE(none.shown());
  EXPECT_EQ(none.subtitle(), "");
}

}  // namespace
