// The client link to the hub: dialling, the signed hello, the beacon, redials with their delays and the fall-back,
// refusals, acknowledgements and silences; intervals shortened through the timings.

#include "lan/master_client.h"

#include "core/platform/dev_log.h"
#include "core/platform/native_channel.h"
#include "core/platform/preferences.h"
#include "fake_hub.h"
#include "lan/lan_session.h"
#include "room_fixture.h"
#include "support/held_port.h"

#include <QElapsedTimer>
#include <QFile>
#include <QUdpSocket>

#include <optional>

using namespace tavrin;
using namespace tavrin::lan;
using namespace tavrin::test;

namespace {

class ClientTest : public DataTest {
 protected:
  ClientTest() {
    t.helloMs = 150;
    t.beatMs = 1000;
    t.dialMs = 500;
    t.cleanRedialMs = 30;
    t.failedRedialMs = 60;
    t.refusalMs = {50, 100, 200, 400};
    t.lockoutMs = 600;
    t.ackMs = 200;
    t.connectWaitMs = 400;
    t.beaconPort = beaconPort.port();  // held here, so no other program's socket takes the beacons
    registry.deviceId = "dev-1";
    channels.setHandler("tavrin/printer", [this](const QString& method, const QVariant& arg) {
      channelCalls << method + "=" + arg.toString();
      return MethodResult::success();
    });
  }
  ~ClientTest() override {
    for (auto& c : made) run(c->stop());
  }

  MasterClient& client(std::optional<Json> identity = Json{{"name", "Till 3"}, {"role", "pos"}, {"station", ""}}) {
    made.push_back(std::make_unique<MasterClient>(
        identity, [this](const Json& m) { messages.push_back(m); }, [this](bool up) { ups.push_back(up); }, log(),
        clock, registry, &channels, nullptr, t));
    return *made.back();
  }
  bool logged(const QString& text) {
    for (const auto& l : log().lines())
      if (l.message.contains(text) || l.detail.value_or(QString()).contains(text)) return true;
    return false;
  }
  int loggedCount(const QString& text) {
    int n = 0;
    for (const auto& l : log().lines())
      if (l.message.contains(text)) ++n;
    return n;
  }

  HeldPort beaconPort{HeldPort::Kind::udp};
  MasterClientTimings t;
  LanRegistry registry;
  NativeChannels channels;
  QStringList channelCalls;
  std::vector<Json> messages;
  std::vector<bool> ups;
  std::vector<std::unique_ptr<MasterClient>> made;
};

TEST_F(ClientTest, AFullHandshakeWithTheRealHubIsAdmittedAndOrdersAreAcknowledged) {
  RoomFixtureHost host;
  auto& c = client();
  c.setBranch(kKey, kBranchId);
  run(c.start(host.url(), std::nullopt, false));
  ASSERT_TRUE(waitUntil([&] { return host.room().peers().size() == 1 && host.room().peers()[0].proved; }, 3000));
  EXPECT_EQ(host.room().peers()[0].name, "Till 3");
  EXPECT_EQ(registry.currentClient(), &c);
  EXPECT_EQ(ups, (std::vector<bool>{true, true}));  // when the socket opened and again at the welcome
  ASSERT_TRUE(waitUntil([&] { return !messages.empty(); }, 1000));
  EXPECT_EQ(messages[0]["type"], "orders");
  EXPECT_TRUE(await(c.submitOrder(Json{{"items", Json::array()}}, "o1", 12.5)));
  EXPECT_EQ(c.takeCallout("o1"), "100");
  EXPECT_EQ(c.takeCallout("o1"), "");
  EXPECT_EQ(host.room().orders().size(), 1u);
  EXPECT_TRUE(channelCalls.contains("multicastLock=true"));
  run(c.stop());
  EXPECT_EQ(registry.currentClient(), nullptr);
  EXPECT_TRUE(channelCalls.contains("multicastLock=false"));
}

TEST_F(ClientTest, TheSignedIdentityInItsOrderAndNeverTheKey) {
  registry.menuVersion = [] { return QString("m7"); };
  auto& c = client(Json{{"name", "Till 3"}, {"role", "pos"}, {"station", "bar"}});
  FakeHub hub;
  c.setBranch(kKey, kBranchId);
  c.setBranch("", "");  // empty values leave the held ones
  run(c.start(hub.url(), std::nullopt, false));
  ASSERT_TRUE(waitUntil([&] { return hub.connections() == 1 && !hub.framesOf(0, "hello").empty(); }, 2000));
  const Json hello = hub.framesOf(0, "hello")[0];
  std::vector<std::string> keys;
  for (auto it = hello.begin(); it != hello.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"type", "id", "name", "role", "station", "branch", "menuVersion", "nonce",
                                            "sig", "bootAt", "willSign"}));
  EXPECT_EQ(hello["sig"], signature(kKey, kBranchId, "dev-1", "0123456789abcdef01234567").toStdString());
  EXPECT_EQ(hello["willSign"], true);
  EXPECT_EQ(hello.dump().find(kKey.toStdString()), std::string::npos);
}

TEST_F(ClientTest, WithoutANameNothingIsDialledUntilOneIsGiven) {
  FakeHub hub;
  auto& c = client(Json{{"name", "  "}});
  run(c.start(hub.url(), std::nullopt, false));
  ASSERT_TRUE(hub.barrier());  // a dial at the start would have been taken by now
  EXPECT_EQ(hub.connections(), 0);
  c.introduce(Json{{"name", "Kitchen 1"}, {"role", "kitchen"}});
  ASSERT_TRUE(waitUntil([&] { return hub.connections() == 1 && !hub.framesOf(0, "hello").empty(); }, 2000));
  EXPECT_EQ(hub.framesOf(0, "hello")[0]["name"], "Kitchen 1");
  ASSERT_TRUE(hub.barrier());
  EXPECT_EQ(hub.connections(), 1);
}

TEST_F(ClientTest, IntroducingTheSameNameChangesNothingAndANewNameSaysHelloAgain) {
  FakeHub hub;
  auto& c = client();
  run(c.start(hub.url(), std::nullopt, false));
  ASSERT_TRUE(waitUntil([&] { return hub.connections() == 1 && hub.framesOf(0, "hello").size() == 1; }, 2000));
  c.introduce(Json{{"name", " Till 3 "}});
  c.introduce(Json{{"name", "Till 4"}});
  // Frames arrive in the order they were sent: a hello for the same name would come before the new one.
  ASSERT_TRUE(waitUntil([&] { return hub.framesOf(0, "hello").size() >= 2; }, 3000));
  ASSERT_EQ(hub.framesOf(0, "hello").size(), 2u);
  const Json again = hub.framesOf(0, "hello")[1];
  EXPECT_EQ(again["name"], "Till 4");
  EXPECT_FALSE(again.contains("bootAt"));
  EXPECT_FALSE(again.contains("willSign"));
}

// A welcome that comes after the hello timer still gets a signed hello: an unsigned one would be refused and lock
// the screen out for five minutes.
TEST_F(ClientTest, AWelcomeAfterTheHelloTimerStillGetsASignedHello) {
  FakeHub hub;
  hub.welcomeAfterMs = 350;
  auto& c = client();
  c.setBranch(kKey, kBranchId);
  run(c.start(hub.url(), std::nullopt, false));
  ASSERT_TRUE(waitUntil([&] { return hub.connections() == 1; }, 1000));
  // The hello timer (150 ms) has passed, no welcome yet.
  ASSERT_TRUE(waitUntil([&] { return logged("no welcome after three seconds - waiting for it to sign the hello"); }));
  ASSERT_TRUE(waitUntil([&] { return !hub.framesOf(0, "hello").empty(); }, 3000));
  // A frame of the test's own goes out after every hello the client said.
  c.send(Json{{"type", "probe"}});
  ASSERT_TRUE(waitUntil([&] { return !hub.framesOf(0, "probe").empty(); }));
  const auto hellos = hub.framesOf(0, "hello");
  ASSERT_EQ(hellos.size(), 1u);
  EXPECT_EQ(hellos[0]["nonce"], "0123456789abcdef01234567");
  EXPECT_TRUE(hellos[0].contains("sig"));
  EXPECT_TRUE(logged("no welcome after three seconds - waiting for it to sign the hello"));
}

TEST_F(ClientTest, AClientThatCannotSignSaysHelloUnheardOnce) {
  FakeHub hub;
  hub.welcomeAfterMs = 350;
  auto& c = client();
  run(c.start(hub.url(), std::nullopt, false));
  ASSERT_TRUE(waitUntil([&] { return hub.connections() == 1 && !hub.framesOf(0, "hello").empty(); }, 1000));
  EXPECT_FALSE(hub.framesOf(0, "hello")[0].contains("sig"));
  // The welcome comes later; a frame of the test's own goes out after any hello it brought.
  ASSERT_TRUE(waitUntil([&] { return logged("the hub takes on"); }));
  c.send(Json{{"type", "probe"}});
  ASSERT_TRUE(waitUntil([&] { return !hub.framesOf(0, "probe").empty(); }));
  EXPECT_EQ(hub.framesOf(0, "hello").size(), 1u);
  EXPECT_TRUE(logged("no welcome after three seconds - saying hello unheard"));
}

TEST_F(ClientTest, ABeaconOfTheShopsHubIsDialledOneOfAnotherShopIsIgnoredAndLoggedOnce) {
  FakeHub ours;
  auto& c = client();
  c.setBranch(kKey, "b1");
  run(c.start(std::nullopt));
  ASSERT_TRUE(c.beaconListening());
  QUdpSocket shout;
  auto beacon = [&](const QByteArray& text) { shout.writeDatagram(text, QHostAddress::LocalHost, c.beaconPort()); };
  beacon("ZIVUVAV|Other|" + QByteArray::number(ours.port()) + "|b2");
  beacon("ZIVUVAV|Other|" + QByteArray::number(ours.port()) + "|b2");
  beacon("ZIVUVAV|Main St");
  beacon("HELLO|Main St|" + QByteArray::number(ours.port()) + "|b1");
  // Datagrams are read in the order they came: once a beacon of a third shop is logged, the four are handled.
  beacon("ZIVUVAV|Third|" + QByteArray::number(ours.port()) + "|b3");
  ASSERT_TRUE(waitUntil([&] { return logged("b3 beaconing at 127.0.0.1, we are b1"); }));
  ASSERT_TRUE(ours.barrier());
  EXPECT_EQ(ours.connections(), 0);
  EXPECT_EQ(loggedCount("ignored a hub belonging to another shop"), 2);  // b2 once, b3 once
  EXPECT_TRUE(logged("b2 beaconing at 127.0.0.1, we are b1"));
  beacon("ZIVUVAV|Main St|" + QByteArray::number(ours.port()) + "|b1");
  ASSERT_TRUE(waitUntil([&] { return ours.connections() == 1; }, 1000));
  EXPECT_EQ(c.currentAddress(), ours.url());
}

TEST_F(ClientTest, AfterThreeFailedDialsTheFallbackAndAfterItsWelcomeTheCurrentAgain) {
  // Refused while only held here; then the hub listens on it.
  const HeldPort held;
  const quint16 currentPort = held.port();
  FakeHub fallback;
  auto& c = client();
  run(c.start(QString("ws://127.0.0.1:%1").arg(currentPort), fallback.url(), false));
  ASSERT_TRUE(waitUntil([&] { return fallback.connections() == 1; }, 3000));
  FakeHub current(currentPort);
  ASSERT_TRUE(waitUntil([&] { return !fallback.framesOf(0, "hello").empty(); }, 1000));
  fallback.last()->close(QWebSocketProtocol::CloseCodeNormal);
  ASSERT_TRUE(waitUntil([&] { return current.connections() == 1; }, 1000));
  EXPECT_EQ(fallback.connections(), 1);
}

TEST_F(ClientTest, ARefusalOfTheShopWaitsTheLongDelayEvenWhenTheHubCloses) {
  FakeHub hub;
  hub.onFrame = [&](std::size_t link, const Json& f) {
    if (f["type"] == "hello" && link == 0) {
      hub.send(link, Json{{"type", "refused"}, {"reason", "wrong-branch"}});
      hub.links[link]->close(QWebSocketProtocol::CloseCodeNormal, "it belongs to b2");
    }
  };
  auto& c = client();
  run(c.start(hub.url(), std::nullopt, false));
  ASSERT_TRUE(waitUntil([&] { return hub.connections() == 1 && !ups.empty() && !ups.back(); }, 2000));
  QElapsedTimer since;
  since.start();
  ASSERT_TRUE(waitUntil([&] { return hub.connections() == 2; }, 2000));
  EXPECT_GE(since.elapsed(), 540);  // the 600 ms lock-out, not the 30 ms redial of a clean close
  EXPECT_TRUE(logged("the hub refused this screen; asking again in five minutes"));
}

// A device just paired may dial before its branch key has come: the hub refuses the unsigned hello. Once the key
// is given, the screen dials again at once and is admitted, without waiting out the lock-out.
TEST_F(ClientTest, RefusedForAnUnsignedHelloItDialsAgainOnceItHasTheKey) {
  t.lockoutMs = 60000;
  RoomFixtureHost host;
  auto& c = client();
  c.setBranch("", kBranchId);
  run(c.start(host.url(), std::nullopt, false));
  ASSERT_TRUE(waitUntil([&] { return logged("the hub refused this screen; asking again in five minutes"); }, 3000));
  const auto admitted = [&] {
    for (const auto& p : host.room().peers())
      if (p.proved) return true;
    return false;
  };
  EXPECT_FALSE(admitted());
  c.setBranch(kKey, kBranchId);
  EXPECT_TRUE(waitUntil(admitted, 5000));
}

// A screen that dialled before it had the shop's key is refused for want of proof; the key comes (the device API's
// answer after pairing) and the screen is admitted at once, not after the five-minute lock-out of a refused shop:
// whether the key came after the refusal (the real hub) or while the unproved hello was on its way.
TEST_F(ClientTest, AHelloRefusedForWantOfTheShopsKeyIsSignedOnceTheKeyComes) {
  t.lockoutMs = 300'000;
  {
    SCOPED_TRACE("the key comes after the refusal");
    RoomFixtureHost host;
    auto& c = client();
    run(c.start(host.url(), std::nullopt, false));
    ASSERT_TRUE(waitUntil([&] { return logged("the hub refused this screen; asking again in five minutes"); }, 5000));
    EXPECT_TRUE(host.room().peers().empty());
    c.setBranch(kKey, kBranchId);
    ASSERT_TRUE(waitUntil([&] { return host.room().peers().size() == 1 && host.room().peers()[0].proved; }, 10000));
    run(c.stop());
  }
  {
    SCOPED_TRACE("the key comes while the unproved hello is on its way");
    FakeHub hub;
    MasterClient* dialled = nullptr;
    hub.onFrame = [&](std::size_t link, const Json& f) {
      if (f["type"] == "hello" && link == 0) {
        if (dialled) dialled->setBranch(kKey, "b1");
        hub.send(link, Json{{"type", "refused"}, {"reason", "not-on-roster"}});
        hub.links[link]->close(QWebSocketProtocol::CloseCodeNormal, "it did not prove");
      }
    };
    auto& c = client();
    dialled = &c;
    run(c.start(hub.url(), std::nullopt, false));
    ASSERT_TRUE(waitUntil([&] { return hub.connections() == 2 && !hub.framesOf(1, "hello").empty(); }, 10000));
    EXPECT_TRUE(hub.framesOf(1, "hello")[0].contains("sig"));
  }
}

TEST_F(ClientTest, OtherRefusalsBackOffOneTwoFourEightAndAWelcomeResetsTheCount) {
  FakeHub hub;
  hub.welcomeAfterMs = -1;  // refusals without a welcome in between: the client says its hello unheard
  int hellos = 0;
  std::vector<int> waited;  // the redial delay that led to each later link
  MasterClient* dialer = nullptr;
  hub.onFrame = [&](std::size_t link, const Json& f) {
    if (f["type"] != "hello") return;
    if (++hellos > 1 && dialer) waited.push_back(dialer->lastRedialMs());
    if (hellos == 6) hub.send(link, hub.welcome);  // the sixth link is welcomed before it is refused
    hub.send(link, Json{{"type", "refused"}, {"reason", "busy"}});
    hub.links[link]->close(QWebSocketProtocol::CloseCodeNormal, "refused");  // as the hub does
  };
  auto& c = client();
  dialer = &c;
  run(c.start(hub.url(), std::nullopt, false));
  ASSERT_TRUE(waitUntil([&] { return hub.connections() == 7 && waited.size() == 6; }, 5000));
  const std::vector<int> expected{50, 100, 200, 400, 400, 50};
  EXPECT_EQ(waited, expected);
  for (int i = 1; i < 7; ++i)  // and the client did wait that long (timers may fire a little early)
    EXPECT_GE(hub.openedAtMs[i] - hub.openedAtMs[i - 1] - t.helloMs, expected[i - 1] * 9 / 10 - 10) << i;
  EXPECT_TRUE(logged("the hub refused this screen; asking again shortly"));
}

TEST_F(ClientTest, AnAcknowledgementAfterTheWaitIsLoggedAndItsCalloutKept) {
  FakeHub hub;
  std::optional<std::pair<std::size_t, Json>> held;  // the hub answers only once the till has stopped waiting
  hub.onFrame = [&](std::size_t link, const Json& f) {
    if (f["type"] == "order") held.emplace(link, f["clientOrderId"]);
  };
  auto& c = client();
  run(c.start(hub.url(), std::nullopt, false));
  ASSERT_TRUE(await(c.waitConnected()));
  EXPECT_FALSE(await(c.submitOrder(Json::object(), "o1")));
  ASSERT_TRUE(waitUntil([&] { return held.has_value(); }, 5000));
  hub.send(held->first, Json{{"type", "ack"},
                             {"clientOrderId", held->second},
                             {"callout", "321"},
                             {"voucherCode", "V1"},
                             {"voucherValue", 2.5}});
  ASSERT_TRUE(
      waitUntil([&] { return logged("the hub answered after we stopped waiting — it was busy, not gone"); }, 1000));
  EXPECT_TRUE(logged("clientOrderId o1"));
  EXPECT_EQ(c.takeCallout("o1"), "321");
  const auto voucher = c.takeVoucher("o1");
  ASSERT_TRUE(voucher);
  EXPECT_EQ(voucher->code, "V1");
  EXPECT_EQ(voucher->value, 2.5);
}

TEST_F(ClientTest, TwoSubmitsOfOneOrderTheAnswerGoesToTheSecond) {
  FakeHub hub;
  int orders = 0;
  hub.onFrame = [&](std::size_t link, const Json& f) {
    if (f["type"] == "order" && ++orders == 2) hub.send(link, Json{{"type", "nack"}, {"clientOrderId", "o1"}});
  };
  auto& c = client();
  run(c.start(hub.url(), std::nullopt, false));
  ASSERT_TRUE(await(c.waitConnected()));
  std::optional<bool> first, second;
  auto keep = [](QCoro::Task<bool> task, std::optional<bool>& into) -> QCoro::Task<> {
    into = co_await std::move(task);
  };
  keep(c.submitOrder(Json::object(), "o1"), first);
  keep(c.submitOrder(Json::object(), "o1"), second);
  ASSERT_TRUE(waitUntil([&] { return second.has_value(); }, 1000));
  EXPECT_FALSE(*second);  // the nack
  EXPECT_FALSE(first.has_value());
  ASSERT_TRUE(waitUntil([&] { return first.has_value(); }, 1000));
  EXPECT_FALSE(*first);  // timed out
  EXPECT_FALSE(await(c.submitOrder(Json::object(), "")));
}

TEST_F(ClientTest, WaitingForTheLinkEndsWhenTheSocketOpensBeforeAnyWelcome) {
  FakeHub hub;
  hub.welcomeAfterMs = -1;
  auto& c = client();
  run(c.start(hub.url(), std::nullopt, false));
  EXPECT_TRUE(await(c.waitConnected()));
  EXPECT_EQ(hub.connections(), 1);
}

TEST_F(ClientTest, AHubSilentForThreeBeatsIsTreatedAsGone) {
  t.beatMs = 100;
  FakeHub hub;
  auto& c = client();
  run(c.start(hub.url(), std::nullopt, false));
  ASSERT_TRUE(waitUntil([&] { return hub.connections() == 1; }, 1000));
  ASSERT_TRUE(waitUntil([&] { return hub.connections() == 2; }, 2000));
  EXPECT_EQ(hub.framesOf(0, "beat").size(), 2u);
  EXPECT_TRUE(logged("the hub has not said anything for thirty seconds — treating it as gone"));
  EXPECT_TRUE(logged("the hub socket ended (no code)"));
}

TEST_F(ClientTest, AWelcomeFromAnotherShopsHubClosesWithWrongBranchAndStops) {
  FakeHub hub;
  hub.welcome["branchId"] = "b2";
  auto& c = client();
  c.setBranch(kKey, "b1");
  run(c.start(hub.url(), std::nullopt, false));
  ASSERT_TRUE(waitUntil(
      [&] { return hub.connections() == 1 && hub.last()->state() == QAbstractSocket::UnconnectedState; }, 2000));
  EXPECT_EQ(closeCodeOf(*hub.last()), 4003);
  EXPECT_EQ(hub.last()->closeReason(), "wrong branch");
  EXPECT_TRUE(c.stopped());  // a stopped client never dials again
  ASSERT_TRUE(hub.barrier());
  EXPECT_EQ(hub.connections(), 1);
  EXPECT_TRUE(logged("left a hub belonging to another shop"));
  EXPECT_TRUE(logged("it is b2, we are b1"));
}

TEST_F(ClientTest, AnUncleanEndIsLoggedWithItsCodeAndRedialledAfterTheFailureDelay) {
  FakeHub hub;
  auto& c = client();
  run(c.start(hub.url(), std::nullopt, false));
  ASSERT_TRUE(waitUntil([&] { return hub.connections() == 1 && !hub.framesOf(0, "hello").empty(); }, 1000));
  closeWith(*hub.last(), 4000, "bye");
  ASSERT_TRUE(waitUntil([&] { return hub.connections() == 2; }, 2000));
  EXPECT_GE(hub.openedAtMs[1] - hub.openedAtMs[0], 54);  // the failure delay, not the 30 ms of a clean end
  EXPECT_TRUE(logged("the hub socket ended (4000)"));
  EXPECT_TRUE(logged("close 4000 · bye · loop was 0ms late at worst in the last minute"));
}

TEST_F(ClientTest, MessagesAndStatusesGoOutAsTheHubReadsThem) {
  FakeHub hub;
  auto& c = client();
  std::vector<Json> events;
  QObject::connect(&c, &MasterClient::event, [&](const Json& m) { events.push_back(m); });
  run(c.start(hub.url(), std::nullopt, false));
  ASSERT_TRUE(await(c.waitConnected()));
  c.sendStatus("o1", "ready", {"grill", true, false, false});
  c.sendStatus("", "ready");
  ASSERT_TRUE(waitUntil([&] { return !hub.framesOf(0, "status").empty(); }, 1000));
  EXPECT_EQ(hub.framesOf(0, "status")[0].dump(),
            R"({"type":"status","orderId":"o1","status":"ready","station":"grill","undo":true})");
  hub.send(0, Json{{"type", "orders"}, {"orders", Json::array()}});
  hub.send(0, Json{{"type", "ack"}, {"clientOrderId", "zz"}});
  hub.send(0, Json{{"type", "room"}, {"attached", 1}});  // after the acknowledgement
  ASSERT_TRUE(waitUntil([&] { return events.size() >= 2; }, 3000));
  ASSERT_EQ(events.size(), 2u);  // acknowledgements are the link's own
  EXPECT_EQ(events[1]["type"], "room");
  EXPECT_EQ(messages.size(), 2u);
}

TEST_F(ClientTest, AFrameOverTheBoundEndsTheLinkUnreadAndTheNextLinkReadsAgain) {
  t.maxFrameBytes = 64 * 1024;
  FakeHub hub;
  auto& c = client();
  run(c.start(hub.url(), std::nullopt, false));
  ASSERT_TRUE(await(c.waitConnected()));
  hub.send(0, Json{{"type", "orders"}, {"orders", Json::array({std::string(64 * 1024, 'x')})}});
  ASSERT_TRUE(waitUntil([&] { return hub.connections() == 2; }, 3000));
  EXPECT_TRUE(messages.empty());
  ASSERT_TRUE(await(c.waitConnected()));
  hub.send(1, Json{{"type", "orders"}, {"orders", Json::array({std::string(1000, 'x')})}});
  ASSERT_TRUE(waitUntil([&] { return messages.size() == 1; }, 3000));
  EXPECT_EQ(messages[0]["type"], "orders");
}

TEST_F(ClientTest, TheLoopWatchLogsAThreadBlockedForMoreThanTwoSecondsOncePerMinute) {
  t.loopTickMs = 20;
  t.loopTicksPerMinute = 3;
  // Each reading of the monotonic clock is 2.6 s after the one before: every tick comes 2.58 s late.
  struct LateTicks : FakeClock {
    std::int64_t monotonicMs() const override { return 1'000'000 + 2600 * ++reads; }
    mutable int reads = 0;
  } late;
  MasterClient c(Json{{"name", "Till 3"}}, nullptr, nullptr, log(), late, registry, nullptr, nullptr, t);
  run(c.start(std::nullopt, std::nullopt, false));
  // The start reads the clock once, each tick once: four ticks, and a second log line needs six.
  ASSERT_TRUE(waitUntil([&] { return late.reads >= 5; }));
  EXPECT_EQ(loggedCount("this app blocked its own thread for 2580ms — long enough to lose the hub for something that "
                        "was never the network"),
            1);
}

TEST_F(ClientTest, AnUnpairedDeviceDoesNotDial) {
  registry.mayDial = [] { return false; };
  FakeHub hub;
  auto& c = client();
  run(c.start(hub.url()));
  ASSERT_TRUE(hub.barrier());  // a dial at the start would have been taken by now
  EXPECT_EQ(hub.connections(), 0);
  EXPECT_FALSE(c.beaconListening());
  EXPECT_TRUE(logged("not dialling the shop hub — this device has not been paired yet"));
}

// The branch key is a secret: nothing the link does puts it in the log or the preferences file.
TEST_F(ClientTest, TheBranchKeyNeverReachesTheLogOrThePreferences) {
  const QString secret = "s3cret-branch-key-9d1";
  RoomFixtureHost host(secret);
  auto& c = client();
  c.setBranch(secret, kBranchId);
  run(c.start(host.url(), std::nullopt, false));
  ASSERT_TRUE(waitUntil([&] { return !host.room().peers().empty() && host.room().peers()[0].proved; }, 3000));
  // A refusal too (wrong key on another client).
  auto& other = client(Json{{"name", "Till 9"}});
  other.setBranch("wrong-key", kBranchId);
  run(other.start(host.url(), std::nullopt, false));
  ASSERT_TRUE(waitUntil([&] { return logged("the hub refused this screen"); }, 3000));
  log().flushPending();
  prefs().flush();
  QFile logFile(log().filePath()), prefsFile(data.prefsFile());
  ASSERT_TRUE(logFile.open(QIODevice::ReadOnly));
  const QByteArray logged = logFile.readAll();
  EXPECT_FALSE(logged.isEmpty());
  EXPECT_FALSE(logged.contains(secret.toUtf8()));
  EXPECT_FALSE(log().asText().contains(secret));
  EXPECT_FALSE(host.lines.join("\n").contains(secret));
  if (prefsFile.open(QIODevice::ReadOnly)) {
    EXPECT_FALSE(prefsFile.readAll().contains(secret.toUtf8()));
  }
}

}  // namespace
