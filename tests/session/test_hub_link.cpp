// The hub server that the cloud names: it takes the reads at once, keeps them while it answers "/healthz", loses
// them when its first failed probe lies 5 minutes back, wins them back at its next answer, and takes the writes for
// as long as it is named.

#include "session/config.h"
#include "session/hub_link.h"
#include "session/session_keys.h"
#include "session_env.h"

using namespace tavrin;
using namespace tavrin::test;

namespace {

// Runs a HubLink against a fake hub server and reads the outcome from Config, where apiBase()
// takes the reads and writeBase() the writes. adopt() with a usable host points both at the hub
// server, and without one sends both back; probeAndSwitch() asks "/healthz" once and moves only
// the reads. The watch interval is an hour unless a test shortens it, so the tests probe by hand
// and move the fake clock in between. The cloud's name does not resolve, so the tests compare
// addresses rather than wait for requests there.
class HubLinkTest : public DataTest {
 protected:
  HubLinkTest() : http(clock) {
    clock.set(QDateTime(QDate(2026, 3, 2), QTime(12, 0)));
    config.setCloudBase(QStringLiteral("https://cloud.invalid"));
    config.setApiBase(QStringLiteral("https://cloud.invalid"));
    hub.respond("GET", "/healthz", ScriptedResponse::text("ok"));
  }

  // Built at the first call, so watchMs has to be set before it. The addresses are read through
  // the lambda and can still change afterwards.
  HubLink& link() {
    if (!link_) {
      HubLinkOptions o;
      o.probeTimeoutMs = 1000;
      o.watchIntervalMs = watchMs;
      o.addresses = [this] { return addresses; };
      link_ = std::make_unique<HubLink>(config, prefs(), log(), clock, http, o);
    }
    return *link_;
  }
  Json named() { return {{"host", "127.0.0.1"}, {"port", hub.port()}}; }
  QString hubBase() const { return QStringLiteral("http://127.0.0.1:%1").arg(hub.port()); }
  int logged(const QString& message) {
    int n = 0;
    for (const auto& l : log().lines())
      if (l.tag == QLatin1String("hub") && l.message == message) ++n;
    return n;
  }
  int probes() const { return int(hub.requestsTo("GET", "/healthz").size()); }
  // Clears first, so that the "ok" scripted in the constructor does not go on answering.
  void hubAnswers(int status) {
    hub.clearScripts();
    hub.respond("GET", "/healthz", ScriptedResponse::make(status));
  }

  FakeHttpServer hub;
  ZoneClient http;
  Config config;
  QStringList addresses;
  int watchMs = 3'600'000;
  // Declared last and so destroyed first, while the config and the client it was built with still
  // exist.
  std::unique_ptr<HubLink> link_;
};

TEST_F(HubLinkTest, NamedHubTakesReadsAndWritesAtOnceEvenWhenItIsSilent) {
  // An answer with an error status counts as a miss, just like silence.
  hubAnswers(503);
  await(link().adopt(named()));
  const QString address = QStringLiteral("127.0.0.1:%1").arg(hub.port());
  EXPECT_EQ(link().address(), address);
  EXPECT_EQ(prefs().getString(keys::hubHost), QStringLiteral("127.0.0.1"));
  EXPECT_EQ(prefs().getInt(keys::hubPort), hub.port());
  EXPECT_EQ(config.writeBase(), hubBase());
  EXPECT_EQ(config.apiBase(), hubBase());
  // The first miss is counted but costs nothing yet: the reads stay with the hub server until that
  // miss is five minutes old.
  EXPECT_TRUE(link().live());
  EXPECT_EQ(link().misses(), 1);
  EXPECT_TRUE(link().watching());
  EXPECT_EQ(logged(address + QStringLiteral(" did not answer — waiting for it, not going to the cloud")), 1);
  const auto probe = hub.requestsTo("GET", "/healthz");
  ASSERT_EQ(probe.size(), 1);
  // The probe goes out without the device token, unlike the profile and log requests.
  EXPECT_FALSE(probe[0].hasHeader("x-device-token"));
}

TEST_F(HubLinkTest, HubWithoutAPortIsOnTheDefaultPort) {
  await(link().adopt(Json{{"host", "127.0.0.1"}}));
  EXPECT_EQ(link().address(), QStringLiteral("127.0.0.1:8790"));
  EXPECT_EQ(config.writeBase(), QStringLiteral("http://127.0.0.1:8790"));
  EXPECT_EQ(prefs().getInt(keys::hubPort), 8790);
  // A port given as text is not read as a number, so the default stands; a fraction is cut off,
  // not rounded, so 9000.9 gives 9000.
  await(link().adopt(Json{{"host", "127.0.0.1"}, {"port", "9000"}}));
  EXPECT_EQ(link().port(), 8790);
  await(link().adopt(Json{{"host", "127.0.0.1"}, {"port", 9000.9}}));
  EXPECT_EQ(link().port(), 9000);
}

TEST_F(HubLinkTest, ReadsGoBackToTheCloudWhenTheFirstMissLiesFiveMinutesBack) {
  await(link().adopt(named()));
  EXPECT_TRUE(link().live());
  const QString address = *link().address();

  hubAnswers(500);
  // First failed probe at 12:00:00, then one every 30 s: the hub server keeps the reads until 12:05:00.
  for (int i = 0; i < 10; ++i) {
    // The age of the first miss decides, not the number of misses. Probe i goes out at i x 30 s,
    // so the tenth, at 12:04:30, still leaves the reads where they are, and the loop ends with the
    // clock at 12:05:00.
    EXPECT_TRUE(await(link().probeAndSwitch())) << i;
    EXPECT_EQ(config.apiBase(), hubBase()) << i;
    clock.advance(30'000);
  }
  EXPECT_EQ(clock.now().time(), QTime(12, 5));
  // Exactly 300,000 ms after the first miss is already enough to switch.
  EXPECT_FALSE(await(link().probeAndSwitch()));
  EXPECT_FALSE(link().live());
  EXPECT_EQ(config.apiBase(), QStringLiteral("https://cloud.invalid"));
  EXPECT_EQ(config.writeBase(), hubBase());  // the writes stay with the hub server
  EXPECT_EQ(logged(address + QStringLiteral(" did not answer — waiting for it, not going to the cloud")), 1);
  EXPECT_EQ(logged(address + QStringLiteral(" has not answered for 5 minutes — back to the cloud")), 1);

  // Further misses do not log the switch again, and the watch goes on, since a later probe is what
  // wins the reads back.
  clock.advance(30'000);
  EXPECT_FALSE(await(link().probeAndSwitch()));
  EXPECT_EQ(logged(address + QStringLiteral(" has not answered for 5 minutes — back to the cloud")), 1);
  EXPECT_TRUE(link().watching());

  // One good answer is enough. It also clears the first miss, so that the next outage gets five
  // full minutes of its own.
  hubAnswers(200);
  EXPECT_TRUE(await(link().probeAndSwitch()));
  EXPECT_TRUE(link().live());
  EXPECT_EQ(link().misses(), 0);
  EXPECT_FALSE(link().firstMissMs());
  EXPECT_EQ(config.apiBase(), hubBase());
  // Logged once when the hub server was named and once on its return.
  EXPECT_EQ(logged(QStringLiteral("talking to ") + address + QStringLiteral(" instead of the cloud")), 2);
}

TEST_F(HubLinkTest, NamingTheSameHubAgainProbesOnlyWhenItIsNotInUse) {
  await(link().adopt(named()));
  EXPECT_EQ(probes(), 1);
  // The profile can name the same hub server again and again; while it has the reads, that costs
  // no probe.
  await(link().adopt(named()));
  EXPECT_EQ(probes(), 1);

  hubAnswers(500);
  // Two misses suffice here: the first sets the time, and the second finds it 300,000 ms old.
  await(link().probeAndSwitch());
  clock.advance(300'000);
  await(link().probeAndSwitch());
  ASSERT_FALSE(link().live());
  const int before = probes();
  hubAnswers(200);
  // Naming it again probes at once, so the reads return without waiting for the next turn of the
  // watch.
  await(link().adopt(named()));
  EXPECT_EQ(probes(), before + 1);
  EXPECT_TRUE(link().live());
}

TEST_F(HubLinkTest, BranchWithoutAHubSendsEverythingBackToTheCloud) {
  // Null, an object without a host, an empty host, text in place of an object, and a null host all
  // mean that there is no hub server.
  const Json drops[] = {Json(), Json::object(), Json{{"host", ""}, {"port", 1}}, Json("10.0.0.2"),
                        Json{{"host", nullptr}}};
  for (const Json& drop : drops) {
    // Named afresh in each round, so that each of the five drops has something to drop and logs
    // its line once.
    await(link().adopt(named()));
    ASSERT_TRUE(link().live());
    await(link().adopt(drop));
    EXPECT_FALSE(link().host()) << drop.dump();
    EXPECT_FALSE(link().live());
    EXPECT_FALSE(link().watching());
    EXPECT_EQ(config.apiBase(), QStringLiteral("https://cloud.invalid"));
    EXPECT_EQ(config.writeBase(), QStringLiteral("https://cloud.invalid"));
    // restore() reads these two at start, so a value left behind would bring the dropped hub
    // server back.
    EXPECT_FALSE(prefs().contains(keys::hubHost));
    EXPECT_FALSE(prefs().contains(keys::hubPort));
  }
  EXPECT_EQ(logged(QStringLiteral("the branch has no hub, back to the cloud")), 5);
  // Dropping when nothing was in use says nothing.
  await(link().adopt(Json()));
  EXPECT_EQ(logged(QStringLiteral("the branch has no hub, back to the cloud")), 5);
}

TEST_F(HubLinkTest, HostThatIsNotAPlainNameIsNeverDialled) {
  // Put into an address as they are, these would add a path and query, a user name, a second port,
  // a fragment or a second scheme.
  const char* bad[] = {"127.0.0.1/admin?x=", "evil@127.0.0.1", "127.0.0.1:80", "127.0.0.1#", "http://127.0.0.1"};
  for (const char* host : bad) {
    await(link().adopt(Json{{"host", host}, {"port", hub.port()}}));
    EXPECT_FALSE(link().host()) << host;
    EXPECT_EQ(config.writeBase(), QStringLiteral("https://cloud.invalid")) << host;
  }
  EXPECT_EQ(hub.requestCount(), 0);
  // A host from the preferences has to pass the same check as one from the cloud.
  prefs().setString(keys::hubHost, QStringLiteral("127.0.0.1/x"));
  await(link().restore());
  EXPECT_FALSE(link().host());
  EXPECT_EQ(hub.requestCount(), 0);
}

TEST_F(HubLinkTest, StoredHubTakesTheReadsAgainAtStart) {
  prefs().setString(keys::hubHost, QStringLiteral("127.0.0.1"));
  prefs().setInt(keys::hubPort, hub.port());
  await(link().restore());
  EXPECT_TRUE(link().live());
  EXPECT_EQ(config.apiBase(), hubBase());
  EXPECT_EQ(probes(), 1);
}

TEST_F(HubLinkTest, WatchProbesForAsLongAsTheHubIsNamed) {
  watchMs = 40;
  await(link().adopt(named()));
  // Naming the hub server makes one probe; the other three have to come from the watch timer.
  ASSERT_TRUE(waitUntil([&] { return probes() >= 4; }, 3000));
  await(link().adopt(Json()));
  EXPECT_FALSE(link().watching());  // its timer is what would probe again
  ASSERT_TRUE(waitUntil([&] { return http.network().underWay() == 0; }));  // a probe on its way has been answered
  const int after = probes();
  ASSERT_TRUE(nextTurn());
  EXPECT_EQ(probes(), after);
}

TEST_F(HubLinkTest, ProbeForAHubThatWasDroppedMeanwhileChangesNothing) {
  hub.clearScripts();
  // The delay leaves time to drop the hub server while its probe is still under way.
  hub.respond("GET", "/healthz", ScriptedResponse::text("ok").delay(300));
  // Not awaited: the task runs by itself up to the probe, and awaiting it would leave no moment to
  // drop the hub server before the answer.
  link().adopt(named());  // probing
  // Makes sure that the probe has arrived, so that the drop falls between question and answer.
  ASSERT_TRUE(hub.waitForRequests(1));
  await(link().adopt(Json()));
  ASSERT_TRUE(waitUntil([&] { return http.network().underWay() == 0; }));  // the probe's late answer has come
  ASSERT_TRUE(nextTurn());
  EXPECT_FALSE(link().live());
  EXPECT_FALSE(link().watching());
  EXPECT_EQ(config.apiBase(), QStringLiteral("https://cloud.invalid"));
}

TEST_F(HubLinkTest, OwnAddressOnTheShopNetwork) {
  struct Case {
    QStringList addresses;
    std::optional<QString> picked;
  } const cases[] = {
      {{"172.32.0.4", "169.254.3.3"}, std::nullopt},
      {{"127.0.0.1", "172.20.1.9"}, QStringLiteral("172.20.1.9")},
      {{"8.8.8.8", "192.168.1.30", "10.0.0.2"}, QStringLiteral("192.168.1.30")},
      {{"172.15.0.1", "172.31.255.1"}, QStringLiteral("172.31.255.1")},
      {{}, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(pickLanAddress(c.addresses), c.picked) << c.addresses.join(',').toStdString();
}

TEST_F(HubLinkTest, ReportsItsOwnAddressToTheApiBase) {
  FakeHttpServer cloud;
  config.setApiBase(cloud.baseUrl());
  HttpHeaders headers;
  // A content type that must not survive: the body is JSON, so the request has to replace it while
  // the token goes through unchanged.
  headers.emplaceBack(QByteArrayLiteral("content-type"), QByteArrayLiteral("text/plain"));
  headers.emplaceBack(QByteArrayLiteral("x-device-token"), QByteArrayLiteral("tok"));

  // Neither address is on a shop network, so there is nothing to report and no request is made.
  addresses = {QStringLiteral("169.254.3.3"), QStringLiteral("172.32.0.4")};
  await(link().reportLan(headers));
  EXPECT_EQ(cloud.requestCount(), 0);

  addresses = {QStringLiteral("172.20.1.9")};
  await(link().reportLan(headers));
  ASSERT_EQ(cloud.requestCount(), 1);
  const RecordedRequest r = cloud.lastRequest();
  EXPECT_EQ(r.method, QStringLiteral("POST"));
  EXPECT_EQ(r.path, QStringLiteral("/api/device/me/lan"));
  EXPECT_EQ(r.header("content-type"), "application/json");
  EXPECT_EQ(r.header("x-device-token"), "tok");
  EXPECT_EQ(r.body, R"({"host":"172.20.1.9","port":0})");

  // An answer of any kind, or none, is ignored.
  config.setApiBase(QStringLiteral("http://127.0.0.1:1"));
  // A failure let out of reportLan() would come out of await() and fail the test, so returning is
  // the whole check.
  await(link().reportLan(headers));
}

}  // namespace
