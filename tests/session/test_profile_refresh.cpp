// The periodic profile refresh: it applies what can change while the device runs, and stores and announces the
// change-tracked settings only when one of them (or a hub address) changed; each read that succeeds tells that the
// office answered.

#include "session/session_keys.h"
#include "session_env.h"

using namespace tavrin;
using namespace tavrin::test;

namespace {

// The tests first pair a device, then replay the refresh with an altered profile and compare what
// was written and announced. The notified counter comes from the base fixture; notifiedBefore
// holds its value from just before the latest refresh.
class ProfileRefresh : public SessionTest {
 protected:
  // The given profile is the one the device is paired with, so it is the state that later
  // refreshes are compared against.
  DeviceSession& paired(const Json& profile = tillProfile()) {
    DeviceSession& s = loaded();
    pairWith(profile);
    // What the pairing started (branch key, branding, designs, the profile refresh) has been answered.
    EXPECT_TRUE(waitUntil([&] { return http.network().underWay() == 0; }));
    // Connected only after the pairing has settled, so its own writes are not recorded. The
    // session is the context object, which ends the recording when that session is destroyed.
    QObject::connect(&prefs(), &Preferences::changed, session.get(), [this](const QString& key) { written << key; });
    return s;
  }
  // Refreshes against a profile.
  void refreshWith(const Json& profile) {
    // Earlier scripts are dropped so that this profile is the answer served. The records are reset
    // just before the call, so wrote() and the notified comparisons cover this refresh alone.
    cloud.clearScripts();
    cloud.respond("GET", "/api/device/me", ScriptedResponse::json(profile));
    written.clear();
    notifiedBefore = notified;
    // Waiting here lets the checks that follow see the finished refresh.
    await(session->refreshMaster());
  }
  bool wrote(const char* key) const { return written.contains(QString::fromLatin1(key)); }
  QStringList written;
  int notifiedBefore = 0;
};

TEST_F(ProfileRefresh, SameSettingsWriteNothingAndTellNobody) {
  paired();
  refreshWith(tillProfile());
  for (const char* key : {keys::role, keys::isMaster, keys::realtime, keys::station, keys::prints, keys::terminalId,
                          keys::signage, keys::kioskLock, keys::orderingNetwork, keys::syncMode, keys::branding,
                          keys::branchName, keys::deviceName})
    EXPECT_FALSE(wrote(key)) << key;
  EXPECT_TRUE(wrote(keys::payBeforeKitchen));  // the branch's rules are written on every refresh
  // The branch rules written above do not count as a change, so nothing is announced for them.
  EXPECT_EQ(notified, notifiedBefore);
}

// A live hub server is set up on purpose: the profile must still be read from the cloud, and
// without a live hub the last check would prove nothing.
TEST_F(ProfileRefresh, RequestGoesToTheCloudWithTheDeviceHeaders) {
  FakeHttpServer hubServer;
  // The hub link needs a good health answer before it counts as live, which the assertion after
  // pairing depends on.
  hubServer.respond("GET", "/healthz", ScriptedResponse::text("ok"));
  Json p = tillProfile();
  p["hub"] = {{"host", "127.0.0.1"}, {"port", hubServer.port()}};
  DeviceSession& s = paired(p);
  ASSERT_TRUE(s.hubLink().live());
  menu.version = QStringLiteral("m-3");
  // Pairing has already read the profile, so its requests are cleared to leave exactly one read to
  // inspect.
  cloud.clearRequests();
  refreshWith(p);
  const auto reads = cloud.requestsTo("GET", "/api/device/me");
  ASSERT_EQ(reads.size(), 1);
  QList<QByteArray> names;
  for (const auto& [name, value] : reads[0].headerList)
    if (name.startsWith("x-") || name == "content-type") names << name;
  // The list is compared in the order sent, so an added, missing or moved header of this kind
  // fails the test.
  EXPECT_EQ(names, (QList<QByteArray>{"content-type", "x-device-token", "x-device-platform", "x-menu-version",
                                      "x-can-self-install"}));
  EXPECT_EQ(reads[0].header("x-menu-version"), "m-3");
  EXPECT_TRUE(hubServer.requestsTo("GET", "/api/device/me").isEmpty());
}

TEST_F(ProfileRefresh, ChangedRoleIsStoredAndAnnounced) {
  DeviceSession& s = paired();
  Json p = tillProfile();
  p["device"]["role"] = "kitchen";
  refreshWith(p);
  EXPECT_EQ(s.role(), QStringLiteral("kitchen"));
  EXPECT_EQ(prefs().getString(keys::role), QStringLiteral("kitchen"));
  EXPECT_GT(notified, notifiedBefore);
  // Keys are appended as they are written, so comparing positions pins the ordering network being
  // stored before the role.
  EXPECT_EQ(written.indexOf(QStringLiteral("device.orderingNetwork")) < written.indexOf(QStringLiteral("app.role")),
            true);

  // The profile keeps the kitchen role from the step before, so only the master flag and realtime
  // differ now. Together they make the device host the master.
  p["device"]["isBranchMaster"] = true;
  p["device"]["realtime"] = "hostWs";
  refreshWith(p);
  EXPECT_TRUE(s.isMaster());
  EXPECT_TRUE(s.shouldHostMaster());
  EXPECT_EQ(prefs().getBool(keys::isMaster), true);
  EXPECT_GT(notified, notifiedBefore);

  // A missing realtime key goes back to "client"; the earlier "hostWs" is not kept.
  p["device"].erase("realtime");
  refreshWith(p);
  EXPECT_EQ(s.realtime(), QStringLiteral("client"));
}

// The ordering network is stored along with the tracked settings but does not count as a change by
// itself. The first refresh therefore leaves "lanFirst" in memory and in storage, and the new
// value arrives only when the station changes as well.
TEST_F(ProfileRefresh, OrderingNetworkAloneWaitsForAnotherChange) {
  DeviceSession& s = paired();
  Json p = tillProfile();
  p["branch"]["orderingNetwork"] = "lanOnly";
  refreshWith(p);
  EXPECT_EQ(s.fields().orderingNetwork, QStringLiteral("lanFirst"));
  EXPECT_FALSE(wrote(keys::orderingNetwork));
  EXPECT_EQ(notified, notifiedBefore);

  p["device"]["station"] = "grill";
  refreshWith(p);
  EXPECT_EQ(s.station(), QStringLiteral("grill"));
  EXPECT_EQ(s.fields().orderingNetwork, QStringLiteral("lanOnly"));
  EXPECT_EQ(prefs().getString(keys::orderingNetwork), QStringLiteral("lanOnly"));
}

TEST_F(ProfileRefresh, KioskSignageAndBoardSettings) {
  DeviceSession& s = paired();
  Json p = tillProfile();
  p["device"]["kiosk"] = {{"lock", true}, {"unlockHash", "h-1"}};
  // The second slide has a blank URL and must be dropped, while the first must have its 6.7
  // seconds cut to 6.
  p["device"]["signage"] = Json::parse(
      R"({"slides": [{"kind": "item", "itemId": "i-1", "seconds": 6.7}, {"url": " "}], "dwellSeconds": 10,
          "fit": "contain", "slot": 2, "slots": 3})");
  p["device"]["board"] = {{"template", "bold"}, {"imageUrl", "https://x/b.png"}, {"imageX", 0.25}};
  refreshWith(p);
  EXPECT_TRUE(s.kioskLock());
  EXPECT_EQ(s.fields().kioskUnlockHash, QStringLiteral("h-1"));
  ASSERT_EQ(s.fields().slides.size(), 1u);
  EXPECT_EQ(s.fields().slides[0].seconds, 6);
  EXPECT_EQ(s.slotCount(), 3);
  EXPECT_EQ(s.boardTemplate(), QStringLiteral("bold"));
  EXPECT_EQ(s.boardX(), 0.25);
  // The profile gave no vertical position, so this is the default beside a horizontal one that was
  // set.
  EXPECT_EQ(s.boardY(), 0.5);
  // Both sides are parsed, so spacing does not matter. What is stored is the cleaned slide list,
  // not the text as it arrived.
  EXPECT_EQ(Json::parse(prefs().getString(keys::signage)->toStdString()),
            Json::parse(R"({"slides": [{"kind": "item", "itemId": "i-1", "seconds": 6}], "dwellSeconds": 10,
                            "fit": "contain", "slot": 2, "slots": 3})"));
  EXPECT_EQ(prefs().getDouble(keys::boardX), 0.25);

  // Returning to the plain profile does not reset everything alike: the lock, the unlock hash and
  // the slides are cleared, but the dwell time and the board stay as they were.
  refreshWith(tillProfile());
  EXPECT_FALSE(s.kioskLock());
  EXPECT_EQ(s.fields().kioskUnlockHash, QString());
  EXPECT_TRUE(s.fields().slides.empty());
  EXPECT_EQ(s.dwellSeconds(), 10);  // the other signage settings stay
  EXPECT_EQ(s.boardTemplate(), QStringLiteral("bold"));

  // A restarted session reads its settings from storage, which shows that the cleared slides were
  // stored too and not just emptied in memory.
  DeviceSession& again = restart();
  EXPECT_EQ(again.boardTemplate(), QStringLiteral("bold"));
  EXPECT_EQ(again.dwellSeconds(), 10);
  EXPECT_TRUE(again.fields().slides.empty());
}

// Hub addresses are handled apart from the device block. Without that block they are still applied
// and stored, but the tracked settings are not written and the screens are not told.
TEST_F(ProfileRefresh, HubAddressesChangeEvenWithoutADeviceBlock) {
  DeviceSession& s = paired();
  Json p = tillProfile();
  p.erase("device");
  p["master"] = {{"host", "10.0.0.3"}, {"port", 8787}};
  p["standby"] = {{"host", "10.0.0.4"}, {"port", 8787}};
  refreshWith(p);
  // The stored form is host and port only; the ws scheme is added when the URL is asked for.
  EXPECT_EQ(s.masterUrl(), QStringLiteral("ws://10.0.0.3:8787"));
  EXPECT_EQ(s.standbyUrl(), QStringLiteral("ws://10.0.0.4:8787"));
  EXPECT_EQ(prefs().getString(keys::standbyAddr), QStringLiteral("10.0.0.4:8787"));
  EXPECT_FALSE(wrote(keys::role));
  EXPECT_EQ(notified, notifiedBefore);

  // With the device block the same move stores the tracked settings and tells the screens.
  Json q = tillProfile();
  q["master"] = {{"host", "10.0.0.5"}, {"port", 8787}};
  q["standby"] = p["standby"];
  refreshWith(q);
  // The role itself has not changed. It is written because the tracked settings are stored as one
  // group once a hub address has moved.
  EXPECT_TRUE(wrote(keys::role));
  EXPECT_GT(notified, notifiedBefore);
}

TEST_F(ProfileRefresh, NamesBrandingAndBuildOffer) {
  FakeHttpServer hubServer;
  hubServer.respond("GET", "/healthz", ScriptedResponse::text("ok"));
  DeviceSession& s = paired();
  Json p = tillProfile();
  p["branch"]["name"] = "The Crown & Anchor";
  // The surrounding spaces are there to be trimmed; the session must report "Bar till".
  p["device"]["name"] = "  Bar till ";
  p["branding"] = {{"displayName", "Crown & Anchor"}};
  p["build"] = 412;
  p["device"]["update"] = "auto";
  p["hub"] = {{"host", "127.0.0.1"}, {"port", hubServer.port()}};
  refreshWith(p);
  EXPECT_EQ(s.branchName(), QStringLiteral("The Crown & Anchor"));
  // The branch name has to reach the branding object as well as the session.
  EXPECT_EQ(brand.branchName(), QStringLiteral("The Crown & Anchor"));
  EXPECT_EQ(s.deviceName(), QStringLiteral("Bar till"));
  EXPECT_EQ(brand.brand().displayName, QStringLiteral("Crown & Anchor"));
  EXPECT_EQ(s.fields().build, 412);
  EXPECT_EQ(s.fields().update, QStringLiteral("auto"));
  // The offer is made with the branch's rules, before this answer's hub server was taken.
  EXPECT_FALSE(selfUpdate.lastOffer());

  const int before = notified;
  // The hub server from the first answer is known by now, so this second refresh is the one that
  // makes the offer, with a URL built from the hub's host and port.
  refreshWith(p);  // same branding: nothing to tell
  EXPECT_EQ(notified, before);
  // Fatal, because the checks below dereference the offer.
  ASSERT_TRUE(selfUpdate.lastOffer());
  EXPECT_EQ(selfUpdate.lastOffer()->build, 412);
  EXPECT_EQ(selfUpdate.lastOffer()->host, QStringLiteral("127.0.0.1"));
  EXPECT_EQ(selfUpdate.lastOffer()->url, QStringLiteral("http://127.0.0.1:%1/build").arg(hubServer.port()));
}

// The cloud says "kitchen" but the device chose "none". The station is changed in the same refresh
// so that the tracked settings really are stored; the local choice must survive that path, not
// merely a refresh that finds nothing to do.
TEST_F(ProfileRefresh, PaperChoiceMadeHereSurvivesTheRefresh) {
  DeviceSession& s = paired();
  s.settings().applyPapers(std::nullopt, QStringLiteral("none"));
  Json p = tillProfile();
  p["device"]["prints"] = "kitchen";
  p["device"]["station"] = "grill";
  refreshWith(p);
  EXPECT_EQ(s.prints(), QStringLiteral("none"));
  EXPECT_EQ(s.station(), QStringLiteral("grill"));
}

TEST_F(ProfileRefresh, AnswerForAnUnpairedDeviceIsDropped) {
  DeviceSession& s = paired();
  Json p = tillProfile();
  p["device"]["role"] = "kitchen";
  cloud.clearScripts();
  // The 200 ms delay keeps the answer on its way while the device is being unpaired.
  cloud.respond("GET", "/api/device/me", ScriptedResponse::json(p).delay(200));
  // The task is held without waiting so that unpair can finish first. It is awaited afterwards, so
  // the late answer has been dealt with before the checks run.
  auto refresh = s.refreshMaster();
  await(s.unpair());
  await(std::move(refresh));
  EXPECT_FALSE(s.isPaired());
  EXPECT_EQ(s.role(), QString());
  // A late answer that was still applied would bring the role back into storage after unpairing
  // had cleared it.
  EXPECT_FALSE(prefs().contains(keys::role));
  EXPECT_FALSE(secrets.values.contains(QString::fromLatin1(keys::deviceToken)));
}

TEST_F(ProfileRefresh, TheOfficesAnswerIsToldOnlyWhenAProfileReadSucceeds) {
  DeviceSession& s = paired();
  int told = 0;
  QObject::connect(&s, &DeviceSession::officeAnswered, [&] { ++told; });
  struct Case {
    const char* name;
    ScriptedResponse answer;
    // Whether this answer should raise the counter by one. The page with status 200 shows that a
    // good status is not enough: the body must be a profile.
    bool told;
  } cases[] = {
      {"the profile", ScriptedResponse::json(tillProfile()), true},
      {"the office is failing", ScriptedResponse::make(503), false},
      {"an answer that is no profile", ScriptedResponse::make(200, "<html>", "text/html"), false},
      {"the profile again", ScriptedResponse::json(tillProfile()), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    cloud.clearScripts();
    cloud.respond("GET", "/api/device/me", c.answer);
    const int before = told;
    // A failed read ends quietly, since an exception leaving this call would fail the test.
    await(s.refreshMaster());
    EXPECT_EQ(told, before + (c.told ? 1 : 0));
  }
  // No office to reach.
  const int before = told;
  s.settings().setServer(QStringLiteral("http://127.0.0.1:1"));
  await(s.refreshMaster());
  EXPECT_EQ(told, before);
}

}  // namespace
