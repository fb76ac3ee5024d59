// The heartbeat: refused answers counted across both profile requests, log shipping, the build check and the
// update offer; and answers that cannot be read, which never cost the device its state.

#include "session/session_keys.h"
#include "session_env.h"

using namespace tavrin;
using namespace tavrin::test;

namespace {

// Takes a paired DeviceSession through the steps of its heartbeat and checks what it keeps, sends
// and forgets. refreshMaster() and refreshBranding() both read "/api/device/me", so a list given
// to profileAnswers() is used up in the order in which the test calls them. SessionTest sets the
// beat to an hour, so a test calls the steps itself unless it shortens that time.
class Heartbeat : public SessionTest {
 protected:
  // Changes to sessionOptions must come before this call, since loaded() builds the session from
  // them.
  DeviceSession& paired(const Json& profile = tillProfile()) {
    DeviceSession& s = loaded();
    pairWith(profile);
    // What the pairing started (branch key, branding, designs, the profile refresh) has been answered.
    EXPECT_TRUE(waitUntil([&] { return http.network().underWay() == 0; }));
    return s;
  }
  // Clears first, so that the profile scripted for the pairing, or what an earlier list left over,
  // is not served in place of these answers.
  void profileAnswers(std::initializer_list<ScriptedResponse> answers) {
    cloud.clearScripts();
    for (const auto& a : answers) cloud.queue("GET", "/api/device/me", a);
  }
  int rejections() const { return session->fields().authRejections; }
};

TEST_F(Heartbeat, ThirdRefusalInARowFromEitherRequestUnpairs) {
  DeviceSession& s = paired();
  // One refusal for each call below: the count goes 1, 2, and the third unpairs, although the
  // second came from the other request.
  profileAnswers({ScriptedResponse::make(401), ScriptedResponse::make(401), ScriptedResponse::make(401)});
  await(s.refreshMaster());
  EXPECT_EQ(rejections(), 1);
  EXPECT_EQ(prefs().getInt(keys::authRejections), 1);
  await(s.refreshBranding());
  EXPECT_EQ(rejections(), 2);
  EXPECT_TRUE(s.isPaired());
  await(s.refreshMaster());
  EXPECT_FALSE(s.isPaired());
  EXPECT_FALSE(s.heartbeatRunning());
  // Unpairing clears the count in memory and on disk, so that refusals of the old token do not
  // count against the next pairing.
  EXPECT_EQ(rejections(), 0);
  EXPECT_FALSE(prefs().contains(keys::authRejections));
  EXPECT_FALSE(restart().isPaired());
}

TEST_F(Heartbeat, AnyOtherOutcomeResetsTheCount) {
  DeviceSession& s = paired();
  // The count goes 1, 2, back to 0 with the readable profile, then 1 with the last refusal.
  profileAnswers({ScriptedResponse::make(401), ScriptedResponse::make(401), ScriptedResponse::json(tillProfile()),
                  ScriptedResponse::make(401)});
  await(s.refreshMaster());
  await(s.refreshBranding());
  await(s.refreshMaster());
  EXPECT_EQ(rejections(), 0);
  await(s.refreshBranding());
  EXPECT_EQ(rejections(), 1);

  // Five 403 answers in a row, more than the three 401 answers that unpair, and shared by both
  // requests: a 403 does not count as a refusal of the device.
  for (int i = 0; i < 5; ++i) {
    profileAnswers({ScriptedResponse::make(403)});
    await(i % 2 ? s.refreshBranding() : s.refreshMaster());
  }
  EXPECT_TRUE(s.isPaired());
  EXPECT_EQ(rejections(), 0);
}

TEST_F(Heartbeat, NoAnswerOrAnUnreadableOneResetsTheCountAndKeepsTheState) {
  // Shorter than the 1500 ms delay of the first answer below, which therefore counts as no answer
  // at all.
  sessionOptions.refreshTimeoutMs = 200;
  sessionOptions.brandingTimeoutMs = 200;
  DeviceSession& s = paired();
  const DeviceFields before = s.fields();
  // Well-formed JSON that cannot be read as a profile. It is dropped as a whole, so the changed
  // role must not reach the fields either.
  Json wrong = tillProfile();
  wrong["device"]["role"] = "kitchen";
  wrong["device"]["board"] = {{"imageZoom", "big"}};
  const ScriptedResponse unreadable[] = {ScriptedResponse::json(tillProfile()).delay(1500),
                                         ScriptedResponse::text("<html>"), ScriptedResponse::json(Json::array()),
                                         ScriptedResponse::json(wrong)};
  for (const auto& answer : unreadable) {
    // Each request gets a refusal and then the unreadable answer, so the count goes 1, 0 for the
    // refresh and again 1, 0 for the branding.
    profileAnswers({ScriptedResponse::make(401), answer, ScriptedResponse::make(401), answer});
    await(s.refreshMaster());
    EXPECT_EQ(rejections(), 1);
    await(s.refreshMaster());
    EXPECT_EQ(rejections(), 0);
    await(s.refreshBranding());
    await(s.refreshBranding());
    EXPECT_EQ(rejections(), 0);
  }
  EXPECT_TRUE(s.isPaired());
  DeviceFields after = s.fields();
  // The count has its own checks above; here it is levelled so that the comparison covers all the
  // other fields.
  after.authRejections = before.authRejections;
  EXPECT_EQ(after, before);
}

TEST_F(Heartbeat, CountSurvivesARestart) {
  DeviceSession& s = paired();
  profileAnswers({ScriptedResponse::make(401), ScriptedResponse::make(401)});
  // Two refusals leave the count at 2 in the preferences, so after the restart a single one is
  // enough.
  await(s.refreshMaster());
  await(s.refreshMaster());
  cloud.clearScripts();
  cloud.respond("GET", "/api/device/me", ScriptedResponse::make(401));
  // At start the branding read and the refresh both ask; the first refusal unpairs.
  DeviceSession& again = restart();
  // The requests that unpair are sent by the start itself, not by a call of this test, so their
  // answers have to be waited for.
  ASSERT_TRUE(waitUntil([&] { return !again.isPaired(); }));
  EXPECT_FALSE(secrets.values.contains(QString::fromLatin1(keys::deviceToken)));
}

TEST_F(Heartbeat, BrandingIsStoredAndAppliedEveryTime) {
  DeviceSession& s = paired();
  Json p = tillProfile();
  p["branding"] = {{"displayName", "New look"}};
  // The same branding twice: neither the read that changes the look nor the one that repeats it
  // may raise the session's changed signal.
  profileAnswers({ScriptedResponse::json(p), ScriptedResponse::json(p)});
  int before = notified;
  await(s.refreshBranding());
  EXPECT_EQ(brand.brand().displayName, QStringLiteral("New look"));
  EXPECT_EQ(Json::parse(prefs().getString(keys::branding)->toStdString()), p["branding"]);
  // The look is the brand's own to announce; the device's fields stayed as they were.
  EXPECT_EQ(notified, before);
  await(s.refreshBranding());
  EXPECT_EQ(notified, before);

  // A branding of the wrong type is passed over, and the look applied before stays.
  p["branding"] = "not an object";
  profileAnswers({ScriptedResponse::json(p)});
  before = notified;
  await(s.refreshBranding());
  EXPECT_EQ(brand.brand().displayName, QStringLiteral("New look"));
  EXPECT_EQ(notified, before);
}

TEST_F(Heartbeat, ShipsTheNewestLogLinesOldestFirst) {
  DeviceSession& s = paired();
  log().clear();
  cloud.clearRequests();
  await(s.shipLog());
  EXPECT_EQ(cloud.requestCount(), 0);  // an empty log sends nothing

  // The second argument adds microseconds: 5.120 s and 456 µs are sent as "05.120456". The next
  // line has none and keeps three digits, "06.007".
  clock.set(QDateTime(QDate(2026, 3, 2), QTime(12, 0, 5, 120)), 456);
  log().add(QStringLiteral("print"), QStringLiteral("ticket printed"), QStringLiteral("bar"), LogLevel::warn);
  clock.set(QDateTime(QDate(2026, 3, 2), QTime(12, 0, 6, 7)));
  log().add(QStringLiteral("hub"), QStringLiteral("no detail"));
  await(s.shipLog());
  ASSERT_EQ(cloud.requestCount(), 1);
  const RecordedRequest r = cloud.lastRequest();
  EXPECT_EQ(r.method, QStringLiteral("POST"));
  EXPECT_EQ(r.path, QStringLiteral("/api/device/me/log"));
  EXPECT_EQ(r.header("content-type"), "application/json");
  EXPECT_EQ(r.header("x-device-token"), kToken.toUtf8());
  // Compared as text, so the order of the keys counts too, and a missing detail must be sent as
  // null, not left out.
  EXPECT_EQ(r.body, R"({"lines":[{"at":"2026-03-02T12:00:05.120456","tag":"print","message":"ticket printed",)"
                    R"("detail":"bar","level":"warn"},{"at":"2026-03-02T12:00:06.007","tag":"hub",)"
                    R"("message":"no detail","detail":null,"level":"info"}]})");

  log().clear();
  for (int i = 0; i < 30; ++i) log().add(QStringLiteral("till"), QStringLiteral("line %1").arg(i));
  await(s.shipLog());
  EXPECT_EQ(cloud.lastRequest().json()["lines"].size(), 30u);

  // The numbers run on from the 30 lines above. With 80 lines sent at most, the newest is 1199 and
  // the oldest 1199 - 79 = 1120.
  for (int i = 30; i < 1200; ++i) log().add(QStringLiteral("till"), QStringLiteral("line %1").arg(i));
  await(s.shipLog());
  const Json lines = cloud.lastRequest().json()["lines"];
  ASSERT_EQ(lines.size(), 80u);
  EXPECT_EQ(lines.front()["message"], "line 1120");
  EXPECT_EQ(lines.back()["message"], "line 1199");
}

TEST_F(Heartbeat, LogGoesToTheHubServerWhileItTakesTheReads) {
  FakeHttpServer hubServer;
  hubServer.respond("GET", "/healthz", ScriptedResponse::text("ok"));
  Json p = tillProfile();
  // This entry is what makes the session take up the hub server while it pairs; the test never
  // calls adopt() itself.
  p["hub"] = {{"host", "127.0.0.1"}, {"port", hubServer.port()}};
  DeviceSession& s = paired(p);
  log().add(QStringLiteral("till"), QStringLiteral("hello"));
  await(s.shipLog());
  EXPECT_EQ(hubServer.requestsTo("POST", "/api/device/me/log").size(), 1);
}

TEST_F(Heartbeat, UnpairedDeviceHasNoHeartbeatAndShipsNothing) {
  // Loaded but not paired, so there is no token to send: each of the three calls has to return
  // without a request.
  DeviceSession& s = loaded();
  log().add(QStringLiteral("till"), QStringLiteral("hello"));
  await(s.shipLog());
  await(s.refreshMaster());
  await(s.refreshBranding());
  EXPECT_FALSE(s.heartbeatRunning());
  EXPECT_EQ(cloud.requestCount(), 0);
}

TEST_F(Heartbeat, EveryBeatRefreshesChecksBrandsAndShips) {
  sessionOptions.heartbeatMs = 60;
  DeviceSession& s = paired();
  ASSERT_TRUE(s.heartbeatRunning());
  // Forgets the requests of the pairing, so that the counts below come from the beats.
  cloud.clearRequests();
  // The test relies on a beat sending its log after its profile reads: the second log then proves
  // two beats, and so 2 x 2 = 4 reads.
  ASSERT_TRUE(waitUntil([&] { return cloud.requestsTo("POST", "/api/device/me/log").size() >= 2; }, 3000));
  // Two profile reads per beat: the refresh and the branding.
  EXPECT_GE(cloud.requestsTo("GET", "/api/device/me").size(), 4);
  s.dispose();
  EXPECT_FALSE(s.heartbeatRunning());
}

TEST_F(Heartbeat, BuildCheckAtMostHourlyAndNeverWithAHubServer) {
  DeviceSession& s = paired();  // the heartbeat's start ran the first check
  EXPECT_EQ(cloud.requestsTo("GET", "/api/device/app-update").size(), 1);
  EXPECT_EQ(cloud.requestsTo("GET", "/api/device/app-update")[0].header("x-device-token"), kToken.toUtf8());
  // 59 minutes and 59 seconds after the first check is too early; the one second added below makes
  // the full hour, which is enough.
  clock.advance(3'599'000);
  await(s.maybeAskForBuild());
  EXPECT_EQ(cloud.requestsTo("GET", "/api/device/app-update").size(), 1);
  clock.advance(1000);
  await(s.maybeAskForBuild());
  EXPECT_EQ(cloud.requestsTo("GET", "/api/device/app-update").size(), 2);

  FakeHttpServer hubServer;
  hubServer.respond("GET", "/healthz", ScriptedResponse::text("ok"));
  await(s.hubLink().adopt(Json{{"host", "127.0.0.1"}, {"port", hubServer.port()}}));
  // Two hours on, the check is long due, so only the hub server can be what holds it back.
  clock.advance(7'200'000);
  await(s.maybeAskForBuild());
  EXPECT_EQ(cloud.requestsTo("GET", "/api/device/app-update").size(), 2);
}

TEST_F(Heartbeat, UpdateOfferNamesTheHubServerOrTheHubTill) {
  FakeHttpServer hubServer;
  DeviceSession& s = paired();
  Json p = tillProfile();
  await(s.applyMe(p));
  EXPECT_FALSE(selfUpdate.lastOffer());  // no build offered

  p["build"] = 412;
  await(s.applyMe(p));
  EXPECT_FALSE(selfUpdate.lastOffer());  // offered, but no hub to fetch it from

  // The hub till alone is enough to fetch from, at the host and port given here.
  p["master"] = {{"host", "10.0.0.3"}, {"port", 8787}};
  await(s.applyMe(p));
  ASSERT_TRUE(selfUpdate.lastOffer());
  EXPECT_EQ(selfUpdate.lastOffer()->url, QStringLiteral("http://10.0.0.3:8787/build"));

  // "master" is still in the profile, but the hub server goes before it. It has no port here, so
  // the default 8790 is used.
  p["hub"] = {{"host", "127.0.0.1"}};
  await(s.applyMe(p));
  EXPECT_EQ(selfUpdate.lastOffer()->url, QStringLiteral("http://127.0.0.1:8790/build"));
  EXPECT_EQ(selfUpdate.lastOffer()->build, 412);
}

}  // namespace
