// Applying a whole device profile: the branch change and what it clears, the mobile-till rewrite, the console's
// values against the device's own choices, the printers and sensors handed on, and profiles that cannot be read.

#include "session/session_keys.h"
#include "session_env.h"

using namespace tavrin;
using namespace tavrin::test;

namespace {

// Base for the tests below: a session already paired with a profile, variants of that profile with
// another branch, and the length of the unsent order queue.
class ProfileApply : public SessionTest {
 protected:
  // The profile is applied through a real pairing, so later applyMe calls meet a device that
  // already has a branch and stored values.
  DeviceSession& paired(const Json& profile = tillProfile()) {
    DeviceSession& s = loaded();
    pairWith(profile);
    return s;
  }
  // A null pointer removes the subdomain key altogether, which stands for an answer that says
  // nothing about the branch.
  Json withBranch(const char* subdomain) {
    Json p = tillProfile();
    if (subdomain)
      p["branch"]["subdomain"] = subdomain;
    else
      p["branch"].erase("subdomain");
    return p;
  }
  int queued() { return int(store().pending(QStringLiteral("order")).size()); }
};

// Moves a paired device to another branch and back. The first move has a signed-in person and two
// unsent orders to clear, the second has neither.
TEST_F(ProfileApply, ChangeOfBranchClearsWhatBelongsToTheOldShop) {
  DeviceSession& s = paired();
  // Two items, so that the number in the log line can be checked as 2.
  store().enqueue(QStringLiteral("order"), QStringLiteral("pos-1"), Json{{"id", 1}});
  store().enqueue(QStringLiteral("order"), QStringLiteral("pos-2"), Json{{"id", 2}});
  prefs().setString(keys::currentStaff, QStringLiteral("Ann"));
  int hookRuns = 0;
  s.setBranchChangeHook([&] { ++hookRuns; });

  // Hands the profile straight to the session, with no request to the cloud in between.
  await(s.applyMe(withBranch("the-anchor")));

  EXPECT_EQ(s.branchSubdomain(), QStringLiteral("the-anchor"));
  EXPECT_FALSE(prefs().contains(keys::currentStaff));
  EXPECT_EQ(queued(), 0);
  EXPECT_EQ(hookRuns, 1);
  const auto cleared = logLine(QStringLiteral("branch changed — the old branch's staff sign-in was cleared"));
  // An ASSERT, because the line is dereferenced next.
  ASSERT_TRUE(cleared);
  EXPECT_EQ(cleared->detail, QStringLiteral("the-crown → the-anchor"));
  const auto dropped = logLine(QStringLiteral(
      "branch changed — 2 unsent item(s) from the old shop were dropped rather than posted here"));
  ASSERT_TRUE(dropped);
  EXPECT_EQ(dropped->level, LogLevel::warn);

  // An empty queue is cleared without the line about dropped items.
  await(s.applyMe(withBranch("the-crown")));
  EXPECT_EQ(hookRuns, 2);
  // The line appears for the second change as well, although nobody was signed in by then.
  EXPECT_EQ(logCount(QStringLiteral("branch changed — the old branch's staff sign-in was cleared")), 2);
  EXPECT_EQ(logCount(QStringLiteral(
                "branch changed — 2 unsent item(s) from the old shop were dropped rather than posted here")),
            1);
}

// Separates a missing branch from a changed one: the first must not cost the device its queue or
// run the hook.
TEST_F(ProfileApply, ProfileWithoutABranchKeepsTheStoredOne) {
  DeviceSession& s = paired();
  // The waiting order is what would be lost if a missing branch were taken for a new one.
  store().enqueue(QStringLiteral("order"), QStringLiteral("pos-1"), Json{{"id", 1}});
  int hookRuns = 0;
  s.setBranchChangeHook([&] { ++hookRuns; });
  await(s.applyMe(withBranch(nullptr)));
  EXPECT_EQ(s.branchSubdomain(), QStringLiteral("the-crown"));
  EXPECT_EQ(queued(), 1);
  EXPECT_EQ(hookRuns, 0);
  const auto kept = logLine(QStringLiteral("an answer arrived with no branch on it — kept the-crown"));
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->level, LogLevel::warn);

  // The same branch written with blanks around it is not another branch.
  await(s.applyMe(withBranch(" the-crown ")));
  // The blanks are removed before the comparison, so " the-crown " equals the stored the-crown.
  EXPECT_EQ(queued(), 1);
  EXPECT_EQ(hookRuns, 0);
}

// Checks the two edges of the hook: it does not run when there was no earlier branch, and an
// exception from it is logged while the rest of the profile is still applied.
TEST_F(ProfileApply, FirstBranchIsNotAChangeAndAFailingHookDoesNotStopTheApply) {
  DeviceSession& s = loaded();
  int hookRuns = 0;
  // Set before pairing, so a run caused by the very first branch would be counted.
  s.setBranchChangeHook([&] { ++hookRuns; });
  pairWith(tillProfile());
  EXPECT_EQ(hookRuns, 0);

  s.setBranchChangeHook([] { throw std::runtime_error("tables locked"); });
  Json p = withBranch("the-anchor");
  // A second change in the same profile; finding EUR afterwards shows that the apply went on after
  // the hook threw.
  p["branch"]["currency"] = "EUR";
  await(s.applyMe(p));
  EXPECT_EQ(s.currency(), QStringLiteral("EUR"));
  const auto failed = logLine(QStringLiteral("could not clear the old branch's room"));
  ASSERT_TRUE(failed);
  // The exception's own text ends up as the detail of the log line.
  EXPECT_EQ(failed->detail, QStringLiteral("tables locked"));
  EXPECT_EQ(failed->level, LogLevel::error);
}

// Gives a mobile till a profile full of values meant for a fixed till and checks that each is
// replaced or ignored.
TEST_F(ProfileApply, MobileTillEndsWithoutHubAndWithItsOwnTerminal) {
  FakeHttpServer hubServer;
  DeviceSession& s = loaded();
  // Chosen before pairing, so the profile has a local choice that it must leave in place.
  s.settings().chooseTerminal(QStringLiteral("my-terminal"));
  Json p = tillProfile();
  p["device"]["role"] = "mobile-till";
  p["device"]["isBranchMaster"] = true;
  p["device"]["realtime"] = "hostWs";
  p["branch"]["orderingNetwork"] = "lanOnly";
  p["branch"]["syncMode"] = "offline";
  p["branch"]["cloudSync"] = "daily";
  p["hub"] = {{"host", "127.0.0.1"}, {"port", hubServer.port()}};
  p["master"] = {{"host", "10.0.0.3"}, {"port", 8787}};
  p["standby"] = {{"host", "10.0.0.4"}, {"port", 8787}};
  pairWith(p);
  EXPECT_FALSE(s.hubLink().host());
  // The hub server is running and could have answered, so zero requests means it was not even
  // tried.
  EXPECT_EQ(hubServer.requestCount(), 0);
  EXPECT_EQ(s.fields().masterHost, QString());
  EXPECT_EQ(s.realtime(), QStringLiteral("timer"));
  EXPECT_FALSE(s.isMaster());
  EXPECT_EQ(s.terminalId(), QStringLiteral("my-terminal"));
  // The three branch modes sent above are rewritten: lanOnly becomes lanFirst, offline becomes
  // hybrid and daily becomes instant.
  EXPECT_EQ(s.fields().orderingNetwork, QStringLiteral("lanFirst"));
  EXPECT_EQ(s.fields().syncMode, QStringLiteral("hybrid"));
  EXPECT_EQ(s.fields().cloudSync, QStringLiteral("instant"));
}

TEST_F(ProfileApply, PaperChoicesMadeHereHoldUntilConfirmed) {
  DeviceSession& s = paired();
  // The invoice choice comes first and the prints choice second, as the checks below show.
  s.settings().applyPapers(QStringLiteral("ask"), QStringLiteral("none"));
  Json p = tillProfile();
  p["device"]["prints"] = "kitchen";
  p["device"]["invoice"] = "off";
  await(s.applyMe(p));
  EXPECT_EQ(s.prints(), QStringLiteral("none"));
  EXPECT_EQ(s.invoice(), QStringLiteral("ask"));
  // Until this call the console's values are held back. Naming both settings as confirmed releases
  // them, so the same profile now takes effect.
  s.settings().papersConfirmed({QStringLiteral("prints"), QStringLiteral("invoice")});
  await(s.applyMe(p));
  EXPECT_EQ(s.prints(), QStringLiteral("kitchen"));
  EXPECT_EQ(s.invoice(), QStringLiteral("off"));
}

// Walks the console's bell through true, false and true again, with a local "off" set at the
// start.
TEST_F(ProfileApply, ConsoleBellWinsOnlyWhenItChangesItsMind) {
  DeviceSession& s = paired();
  s.settings().setBellHere(false);
  Json p = tillProfile();
  p["device"]["bell"] = true;
  await(s.applyMe(p));
  EXPECT_FALSE(s.bell());  // unchanged console value: the device's choice holds
  p["device"]["bell"] = false;
  await(s.applyMe(p));
  EXPECT_FALSE(s.bell());
  // The bell is off by either choice at this point, so the sound setting alone proves nothing. The
  // local choice must be gone from memory and from the preferences.
  EXPECT_FALSE(s.fields().bellHere);
  EXPECT_FALSE(prefs().contains(keys::bellHere));
  p["device"]["bell"] = true;
  await(s.applyMe(p));
  // With no local choice left, the console's value decides again.
  EXPECT_TRUE(s.bell());
}

// Reads the summary lines in the log, first for a complete profile and then for one without its
// device block, and compares them with the values the session keeps.
TEST_F(ProfileApply, SettingsAreLoggedAndAMissingDeviceBlockKeepsThem) {
  DeviceSession& s = paired();
  const auto settings = logLine(QStringLiteral("settings from the console"));
  ASSERT_TRUE(settings);
  EXPECT_EQ(settings->detail,
            QStringLiteral("takesPayment=true screens=full orientation=landscape role=pos station=bar"));

  Json p = tillProfile();
  p.erase("device");
  // Keeps the branch the same, so that nothing here comes from a change of branch.
  p["branch"]["subdomain"] = "the-crown";
  await(s.applyMe(p));
  const auto warned =
      logLine(QStringLiteral("an answer arrived with nothing about this machine — kept what the panel last said"));
  ASSERT_TRUE(warned);
  EXPECT_EQ(warned->detail, QStringLiteral("tabs=home,orders orders=lanes drawer=true"));
  EXPECT_EQ(s.orientation(), QStringLiteral("landscape"));
  EXPECT_EQ(s.station(), QStringLiteral("bar"));
  EXPECT_EQ(s.terminalId(), QString());  // the device keys of step 9 take their defaults
  // The last line logged is the summary of this apply: the role shows as null, since the answer
  // gave none, while orientation and station show their kept values.
  EXPECT_EQ(log().lines().back().detail,
            QStringLiteral("takesPayment=true screens=full orientation=landscape role=null station=bar"));
}

TEST_F(ProfileApply, PrintersSensorsAndHubClientAreHandedOn) {
  DeviceSession& s = loaded();
  RecordingPrinters printers;
  RecordingHubClient hubClient;
  // Attached before pairing, so that they see the very first apply.
  s.attachStationPrinters(&printers);
  s.attachHubClient(&hubClient);
  cloud.respond("GET", "/api/device/peers", ScriptedResponse::json({{"branchKey", "bk-9"}}));
  Json p = tillProfile();
  // One printer on the network and one built into the device; the second has no host and is set up
  // through ownRoll.
  p["branch"]["stationPrinters"] = Json::parse(
      R"([{"host": "10.0.0.9", "station": "bar"}, {"integrated": true, "wide": false, "density": 4, "template": "t2"}])");
  p["device"]["bleWatch"] = Json::parse(R"([{"mac": "AA:BB", "label": "Fridge"}])");
  p["master"] = {{"host", "10.0.0.3"}, {"port", 8787}};
  pairWith(p);

  ASSERT_EQ(printers.lists.size(), 1u);
  EXPECT_EQ(printers.lists[0], p["branch"]["stationPrinters"]);
  // "wide": false turns into 384 dots and the density of 4 is passed on; the last two values are
  // defaults, as the profile does not name them.
  EXPECT_EQ(ownRoll.applied.back(), (OwnRollValues{384, 4, QStringLiteral("auto"), 0}));
  EXPECT_EQ(prefs().getInt(keys::printerDots), 384);
  EXPECT_EQ(prefs().getString(keys::ownPrinterTemplate), QStringLiteral("t2"));
  // The address AA:BB is reduced to lower case without colons, and 300 is filled in because the
  // profile gives no interval.
  EXPECT_EQ(sensors.watch, (std::vector<BleWatch>{{"aabb", "Fridge", 300}}));
  EXPECT_TRUE(sensors.enabled);
  EXPECT_EQ(prefs().getString(keys::masterAddr), QStringLiteral("10.0.0.3:8787"));
  EXPECT_EQ(s.masterUrl(), QStringLiteral("ws://10.0.0.3:8787"));

  // The branch key is fetched once with the device headers, kept secret and handed to the hub client.
  ASSERT_TRUE(waitUntil([&] { return s.fields().branchKey == QStringLiteral("bk-9"); }));
  const auto peers = cloud.requestsTo("GET", "/api/device/peers");
  ASSERT_EQ(peers.size(), 1);
  EXPECT_EQ(peers[0].header("x-device-token"), kToken.toUtf8());
  EXPECT_EQ(peers[0].header("x-device-platform"), "windows");
  EXPECT_EQ(secrets.values.value(QString::fromLatin1(keys::branchKey)), QStringLiteral("bk-9"));
  ASSERT_FALSE(hubClient.calls.isEmpty());
  // The hub client is first called with an empty key and the branch, and once more when the key
  // has arrived, so it has to cope with both.
  EXPECT_EQ(hubClient.calls.first(), (QPair<QString, QString>{QString(), QStringLiteral("the-crown")}));
  EXPECT_EQ(hubClient.calls.last(), (QPair<QString, QString>{QStringLiteral("bk-9"), QStringLiteral("the-crown")}));

  // With a key held, no further fetch.
  await(s.applyMe(p));
  // Counting at once could miss a request still on its way, so the test waits until the network is
  // idle.
  ASSERT_TRUE(waitUntil([&] { return http.network().underWay() == 0; }));  // a fetch it started has been answered
  EXPECT_EQ(cloud.requestsTo("GET", "/api/device/peers").size(), 1);

  Json empty = p;
  empty["master"] = {{"host", ""}, {"port", 8787}};
  await(s.applyMe(empty));
  EXPECT_EQ(prefs().getString(keys::masterAddr), QString());
}

// Applies rules, then a profile without them, then an empty list, and last restarts, to show which
// values stay in memory, which have a stored copy, and which go back to defaults.
TEST_F(ProfileApply, BranchRulesAndTheirStoredCopies) {
  DeviceSession& s = paired();
  Json p = tillProfile();
  p["branch"]["discountRules"] = Json::parse(R"([{"name": "Staff", "percent": 10}, {"name": "Zero", "percent": 0}])");
  p["branch"]["vat"] = {{"registered", true}, {"number", "GB1"}};
  p["branch"]["serviceCharge"] = {{"rate", 12.5}};
  await(s.applyMe(p));
  // The rule of 0 percent is dropped from the rules in use, while the stored copy below keeps the
  // array as it was sent, with both entries.
  ASSERT_EQ(s.fields().discountRules.size(), 1u);
  EXPECT_EQ(Json::parse(prefs().getString(keys::discountRules)->toStdString()), p["branch"]["discountRules"]);
  EXPECT_TRUE(s.vatRegistered());
  // The profile gives no rate, so the default of 20 applies.
  EXPECT_EQ(s.vatRate(), 20.0);
  EXPECT_EQ(s.serviceChargeRate(), 12.5);

  Json q = tillProfile();  // no rules at all: the rules and their copy stay
  q["branch"]["vat"] = {{"registered", false}};
  await(s.applyMe(q));
  EXPECT_EQ(s.fields().discountRules.size(), 1u);
  EXPECT_EQ(s.fields().vatNumber, QString());
  // The number disappears from the fields, but its stored copy is left as it was.
  EXPECT_EQ(prefs().getString(keys::vatNumber), QStringLiteral("GB1"));

  // An empty list is a statement that there are no rules, unlike a missing list, which leaves the
  // old ones in place.
  q["branch"]["discountRules"] = Json::array();
  await(s.applyMe(q));
  EXPECT_TRUE(s.fields().discountRules.empty());

  // Money rules live in memory only: after a restart they are back at their defaults.
  DeviceSession& again = restart();
  EXPECT_EQ(again.serviceChargeRate(), 0);
  EXPECT_FALSE(again.vatRegistered());
  EXPECT_EQ(again.vatRate(), 20.0);
  EXPECT_TRUE(again.fields().tenders.isEmpty());
  EXPECT_TRUE(again.tableService());
}

// Refreshes twice with answers that cannot be used, one with a single bad value and one that is
// not JSON at all, and requires memory and disk to stay as they were.
TEST_F(ProfileApply, UnreadableProfileAtStartUpChangesNothing) {
  DeviceSession& s = paired();
  const DeviceFields before = s.fields();
  const Json diskBefore = prefsOnDisk();
  Json p = tillProfile();
  // These two changes are valid by themselves, so a profile applied piece by piece would leave the
  // new name or branch behind.
  p["branch"]["name"] = "Renamed";
  p["branch"]["subdomain"] = "the-anchor";
  p["build"] = "412";  // the wrong kind, after everything above
  // Removes the answers scripted for the pairing, so the refresh gets the damaged profile.
  cloud.clearScripts();
  cloud.respond("GET", "/api/device/me", ScriptedResponse::json(p));
  await(s.refreshMe());
  cloud.respond("GET", "/api/device/me", ScriptedResponse::text("<html>"));
  await(s.refreshMe());
  EXPECT_EQ(s.fields(), before);
  EXPECT_EQ(prefsOnDisk(), diskBefore);
  EXPECT_TRUE(s.isPaired());
}

}  // namespace
