// Signage's state against a fake device API and a fake shop hub on 127.0.0.1: the menu and the call it polls, the
// newest of overlapping answers, the bootstrap it keeps, the hub's messages, and its end.

#include "feed_env.h"

#include "../lan/fake_hub.h"
#include "roles/signage/signage_role_app.h"
#include "roles/signage/signage_state.h"

#include <QSignalSpy>

using namespace tavrin;
using namespace tavrin::test;

namespace {

// Carries a staff roster and a branch key on purpose, so that a test can look for their values in
// what the state stores.
Json bootstrap(const Json& items) {
  return Json{{"branch", {{"name", "The Crown"}, {"currency", "GBP"}}},
              {"menu", {{"items", items}}},
              {"staff", Json::array({{{"_id", "s1"}, {"pinHash", "9f86d08"}}})},
              {"branchKey", "shop-secret-key"}};
}

Json dish(const std::string& id, const std::string& image) {
  return Json{{"_id", id}, {"name", "Dish " + id}, {"price", 6.5}, {"image", image}};
}

// The extras are copied last, so an extra "mine" replaces the first argument; one case below uses
// this to send a call that is plain text.
Json boardAnswerOf(const Json& mine, const Json& extra = Json::object()) {
  Json b{{"mine", mine}};
  for (auto it = extra.begin(); it != extra.end(); ++it) b[it.key()] = it.value();
  return b;
}

// "ready" follows from the status, so the two cannot disagree. The only dish is "a", which makes
// that dish's picture the held one.
Json call(const std::string& status) {
  return Json{{"orderNumber", "CROW-42"}, {"status", status}, {"ready", status == "ready"}, {"itemIds", {"a"}}};
}

// Runs one SignageState against the fixture's scripted cloud. A test changes `options` first, then
// calls startSignage, then waits for the first answers, and drives later polls itself.
class SignageTest : public FeedTest {
 protected:
  // Both poll intervals are an hour, far longer than a test, so no timed poll disturbs the request
  // counts the tests compare.
  SignageTest() {
    options.bootstrapEveryMs = 3'600'000;  // the tests poll themselves
    options.callsEveryMs = 3'600'000;
    options.hubTimings = feedOptions.hubTimings;
  }
  // The state goes before the fixture's services, which it uses by reference and pointer.
  ~SignageTest() override { state.reset(); }

  // The registry, the channels and the brand are lent by address, so they must outlive any state
  // made from this.
  SignageServices services() { return SignageServices{prefs(), log(), clock, http, &lanRegistry, &channels, &brand}; }

  // Pairs as a signage screen (with the hub at `hubPort`) and loads the state; the first answers as given.
  void startSignage(const Json& menuAnswer, const Json& boardAnswer, std::optional<int> hubPort = std::nullopt) {
    // The order matters: load() takes the paired session and sets off the first requests, so
    // pairing and both scripted answers must come before it. Its end does not mean the answers are
    // in; tests wait for those with waitUntil or idle().
    pairAs(deviceProfile("signage", "Window", "", hubPort));
    cloud.respond("GET", "/api/device/bootstrap", ScriptedResponse::json(menuAnswer));
    cloud.respond("GET", "/api/device/signage-board", ScriptedResponse::json(boardAnswer));
    state = std::make_unique<SignageState>(services(), options);
    await(state->load(*session));
  }
  // Counts the requests that reached the server, answered or not, so a test can tell that a poll
  // is under way.
  int boardReads() const { return int(cloud.requestsTo("GET", "/api/device/signage-board").size()); }
  // No request under way and none of the state's answers still being read.
  bool idle() {
    // A finished request is not enough, as its answer may still be being read, hence the check of
    // loading() and one more turn. Having no state counts as idle, since the role app test uses
    // this without filling `state`.
    return waitUntil([&] { return http.network().underWay() == 0 && (!state || !state->loading()); }) && nextTurn();
  }

  // Handed over when the state is made, so a change after startSignage comes too late.
  SignageOptions options;
  std::unique_ptr<SignageState> state;
};

TEST_F(SignageTest, APairedScreenReadsItsMenuAndItsCallWithItsTokenAndKeepsNoSecrets) {
  startSignage(bootstrap(Json::array({dish("a", "pa"), dish("b", "pb")})), boardAnswerOf(call("preparing")));
  // The menu and the call come from separate requests that may end in either order, so the test
  // waits for both.
  ASSERT_TRUE(waitUntil([&] { return state->menuItems().size() == 2 && state->holdsCall(); }));
  ASSERT_TRUE(idle());
  for (const auto& r : cloud.requestsTo("GET", "/api/device/signage-board"))
    EXPECT_EQ(r.header("x-device-token"), kToken.toUtf8());
  EXPECT_EQ(cloud.requestsTo("GET", "/api/device/bootstrap").at(0).header("x-device-token"), kToken.toUtf8());
  EXPECT_EQ(state->advertSlides().size(), 2u);
  // The call names dish "a", whose picture is "pa".
  EXPECT_EQ(state->heldImage(), QStringLiteral("pa"));
  EXPECT_TRUE(state->timersRunning());

  const std::optional<QString> kept = prefs().getString(SignageState::kBootstrapKey);
  ASSERT_TRUE(kept);
  EXPECT_FALSE(kept->contains(QStringLiteral("pinHash")));
  EXPECT_FALSE(kept->contains(QStringLiteral("shop-secret-key")));
  // Shows that a menu really was stored; otherwise the two checks above would also pass on an
  // empty text.
  EXPECT_TRUE(kept->contains(QStringLiteral("Dish a")));
}

TEST_F(SignageTest, ACallThatTurnsReadyIsAnnouncedAndTheSameAnswerAgainIsNot) {
  startSignage(bootstrap(Json::array()), boardAnswerOf(call("preparing"), {{"blinkSeconds", 30}, {"waiting", 2}}));
  ASSERT_TRUE(waitUntil([&] { return state->holdsCall(); }));
  ASSERT_TRUE(idle());
  EXPECT_EQ(state->blinkSeconds(), 30);
  EXPECT_EQ(state->waiting(), 2);
  // Made only once the state is idle, so the first answers are not counted as changes.
  QSignalSpy changes(state.get(), &SignageState::changed);

  // The steps build on each other: each one starts from the call and the numbers the step before
  // it left. A waiting count that changes alone, as from 2 to 0 in the second step, is not
  // announced; a new status or the end of the call is.
  struct Step {
    const char* name;
    Json answer;
    int announced;
    QString status;
    int blinkSeconds;
    int waiting;
  } steps[] = {
      {"the same call again", boardAnswerOf(call("preparing"), {{"blinkSeconds", 30}, {"waiting", 2}}), 0, "preparing", 30,
       2},
      {"without waiting and blinkSeconds", boardAnswerOf(call("preparing")), 0, "preparing", 30, 0},
      {"junk numbers keep the last", boardAnswerOf(call("preparing"), {{"blinkSeconds", "x"}, {"slot", "y"}}), 0,
       "preparing", 30, 0},
      {"ready", boardAnswerOf(call("ready"), {{"waiting", 1}}), 1, "ready", 30, 1},
      {"an HTML page", Json(), 0, "ready", 30, 1},
      {"no call any more", boardAnswerOf(nullptr), 1, "", 30, 0},
  };
  for (const Step& s : steps) {
    changes.clear();
    // A null answer stands for the page that is not JSON. It has status 200, so only reading the
    // body can show that it is no board answer.
    if (s.answer.is_null())
      cloud.respond("GET", "/api/device/signage-board",
                    ScriptedResponse::make(200, "<html><body>Bad gateway</body></html>", "text/html"));
    else
      cloud.respond("GET", "/api/device/signage-board", ScriptedResponse::json(s.answer));
    await(state->refreshCalls());
    EXPECT_EQ(changes.size(), s.announced) << s.name;
    EXPECT_EQ(state->mine() ? state->mine()->status : QString(), s.status) << s.name;
    EXPECT_EQ(state->blinkSeconds(), s.blinkSeconds) << s.name;
    EXPECT_EQ(state->waiting(), s.waiting) << s.name;
  }
  // The text "y" never replaced the slot's 0.
  EXPECT_EQ(state->slot(), 0);
  // The two are CROW-42 preparing and CROW-42 ready; a repeated answer is not counted again.
  EXPECT_EQ(state->callsSeen(), 2);
}

TEST_F(SignageTest, FailedAndOversizedAnswersKeepTheLastCallAndMenu) {
  // Must be set before startSignage makes the state. The limits leave room for the small first
  // answers, which have to get through.
  options.maxBoardBytes = 4096;
  options.maxBootstrapBytes = 4096;
  startSignage(bootstrap(Json::array({dish("a", "pa")})), boardAnswerOf(call("ready")));
  ASSERT_TRUE(waitUntil([&] { return state->holdsCall() && state->menuItems().size() == 1; }));
  ASSERT_TRUE(idle());
  Json huge = Json::array();
  // Each dish takes about 50 bytes, so 200 of them make some 10,000, well over the 4,096 allowed.
  // The board answer passes its limit through the 5,000 characters of padding alone.
  for (int i = 0; i < 200; ++i) huge.push_back(dish("d" + std::to_string(i), "p"));
  struct Case {
    const char* name;
    ScriptedResponse menu;
    ScriptedResponse calls;
  } cases[] = {
      {"server error", ScriptedResponse::make(500, R"({"message":"x"})", "application/json"),
       ScriptedResponse::make(503, "down")},
      {"a list", ScriptedResponse::json(Json::array({1})), ScriptedResponse::json(Json::array({call("preparing")}))},
      {"too large", ScriptedResponse::json(bootstrap(huge)),
       ScriptedResponse::json(boardAnswerOf(call("preparing"), {{"pad", std::string(5000, 'x')}}))},
      {"a dish the reader refuses", ScriptedResponse::json(bootstrap(Json::array({{{"_id", 5}}}))),
       ScriptedResponse::json(boardAnswerOf(call("preparing"), {{"mine", "CROW-42"}}))},
  };
  // Where a bad answer holds a call, that call is "preparing", and no menu has exactly the one
  // good dish in readable form. If anything were applied by mistake, the status or the dish count
  // would show it.
  for (Case& c : cases) {
    cloud.respond("GET", "/api/device/bootstrap", c.menu);
    cloud.respond("GET", "/api/device/signage-board", c.calls);
    // Neither call may throw for these answers: a failed poll ends quietly and leaves the state as
    // it was.
    await(state->refresh());
    await(state->refreshCalls());
    EXPECT_EQ(state->menuItems().size(), 1u) << c.name;
    ASSERT_TRUE(state->mine()) << c.name;
    EXPECT_EQ(state->mine()->status, QStringLiteral("ready")) << c.name;
    // A failed read must also end its loading mark, or idle() would wait in vain.
    EXPECT_FALSE(state->loading()) << c.name;
  }
}

TEST_F(SignageTest, OfOverlappingPollsOnlyTheNewestAnswerApplies) {
  startSignage(bootstrap(Json::array({dish("a", "pa")})), boardAnswerOf(nullptr));
  ASSERT_TRUE(idle());
  // A timed poll that the server answers late with what it knew then; a poll at the hub's word answers at once.
  cloud.queue("GET", "/api/device/signage-board", ScriptedResponse::json(boardAnswerOf(call("preparing"))).delay(600));
  cloud.queue("GET", "/api/device/signage-board", ScriptedResponse::json(boardAnswerOf(call("ready"))));
  // The first poll has to reach the server before the second starts, because queued answers go out
  // in the order of the requests. Otherwise the second poll could be given the delayed answer.
  const int before = boardReads();
  runDetached(state->refreshCalls(), [](const QString&) {});
  ASSERT_TRUE(waitUntil([&] { return boardReads() == before + 1; }));
  // This poll takes the second queued answer and ends while the first is still held back for its
  // 600 ms.
  await(state->refreshCalls());
  ASSERT_TRUE(state->mine());
  EXPECT_EQ(state->mine()->status, QStringLiteral("ready"));
  // Waits until the late answer has come in too; only then does the next check say anything about
  // it.
  ASSERT_TRUE(idle());
  EXPECT_EQ(state->mine()->status, QStringLiteral("ready")) << "the late answer took the call back";

  // The same for the menu.
  cloud.queue("GET", "/api/device/bootstrap", ScriptedResponse::json(bootstrap(Json::array())).delay(600));
  // Here the late answer is an empty menu and the newest has two dishes, so a count of 0 at the
  // end would mean the old answer had won.
  cloud.queue("GET", "/api/device/bootstrap",
              ScriptedResponse::json(bootstrap(Json::array({dish("a", "pa"), dish("b", "pb")}))));
  const auto menus = cloud.requestsTo("GET", "/api/device/bootstrap").size();
  runDetached(state->refresh(), [](const QString&) {});
  ASSERT_TRUE(waitUntil([&] { return cloud.requestsTo("GET", "/api/device/bootstrap").size() == menus + 1; }));
  await(state->refresh());
  ASSERT_TRUE(waitUntil([&] { return !state->loading(); }));
  ASSERT_TRUE(idle());
  EXPECT_EQ(state->menuItems().size(), 2u);
}

TEST_F(SignageTest, TheKeptBootstrapIsShownAtStartAndOneThatCannotBeReadIsRemoved) {
  // The state keeps its bootstrap as text, so the readable case stores a dumped string. The third
  // case stores an object under the same key, which is the wrong type even though its JSON is
  // valid.
  struct Case {
    const char* name;
    std::optional<Json> stored;
    std::size_t items;
    bool kept;
  } cases[] = {
      {"readable", Json(bootstrap(Json::array({dish("a", "pa")})).dump()), 1, true},
      {"not JSON", Json("<html>"), 0, false},
      {"not text", Json{{"menu", 1}}, 0, false},
      {"a dish the reader refuses", Json(R"({"menu":{"items":[{"_id":5}]}})"), 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The state of the case before goes first, then the session it was loaded with, so each case
    // starts like a fresh launch.
    state.reset();
    session.reset();
    // Has to be stored before load(), which reads it.
    prefs().setJson(SignageState::kBootstrapKey, *c.stored);
    pairAs(deviceProfile("signage", "Window"));
    // With both answers failing, dishes can come only from the stored bootstrap, and nothing from
    // the cloud can write the key again after it was removed.
    cloud.respond("GET", "/api/device/bootstrap", ScriptedResponse::make(503));
    cloud.respond("GET", "/api/device/signage-board", ScriptedResponse::make(503));
    state = std::make_unique<SignageState>(services(), options);
    await(state->load(*session));
    ASSERT_TRUE(idle());
    EXPECT_EQ(state->menuItems().size(), c.items);
    EXPECT_EQ(prefs().contains(SignageState::kBootstrapKey), c.kept);
  }
}

TEST_F(SignageTest, TheHubsOrdersStartAPollAndAReportAfterTheEndTouchesNothing) {
  FakeHub hub;
  startSignage(bootstrap(Json::array()), boardAnswerOf(nullptr), hub.port());
  ASSERT_TRUE(waitUntil([&] { return state->hubConnected(); }));
  ASSERT_TRUE(idle());
  const int before = boardReads();
  // The beat goes first and must not cause a poll: the count may rise by exactly one, for the
  // orders message.
  hub.send(0, Json{{"type", "beat"}});
  hub.send(0, Json{{"type", "orders"}, {"orders", Json::array()}});
  ASSERT_TRUE(waitUntil([&] { return boardReads() == before + 1; }));
  const int menus = int(cloud.requestsTo("GET", "/api/device/bootstrap").size());
  hub.send(0, Json{{"type", "menuUpdate"}});
  ASSERT_TRUE(waitUntil([&] { return int(cloud.requestsTo("GET", "/api/device/bootstrap").size()) == menus + 1; }));
  ASSERT_TRUE(idle());
  // A menu update reads the bootstrap only and leaves the calls alone.
  EXPECT_EQ(boardReads(), before + 1);

  QSignalSpy changes(state.get(), &SignageState::changed);
  state->dispose();
  // dispose() stops the timers and lets go of the hub client at once, while the state object
  // itself lives on, so the late reports below still have something to reach.
  EXPECT_FALSE(state->timersRunning());
  EXPECT_FALSE(state->hubClient());
  // The hub drops the link while it stops; and a link can still report, and deliver, after the end.
  hub.links.at(0)->abort();
  ASSERT_TRUE(waitUntil([&] { return hub.links.at(0)->state() == QAbstractSocket::UnconnectedState; }));
  // The handlers are called directly to play a link that reports after the end. Each must return
  // without a signal or a request.
  state->onHubConnection(false);
  state->onHubMessage(Json{{"type", "orders"}, {"orders", Json::array()}});
  state->onHubMessage(Json{{"type", "menuUpdate"}});
  ASSERT_TRUE(nextTurn());
  ASSERT_TRUE(idle());
  // Still true because the report of the lost link came after dispose() and was ignored.
  EXPECT_TRUE(state->hubConnected());
  EXPECT_FALSE(state->timersRunning());
  EXPECT_EQ(changes.size(), 0);
  EXPECT_EQ(boardReads(), before + 1);
  EXPECT_EQ(int(cloud.requestsTo("GET", "/api/device/bootstrap").size()), menus + 1);
}

// The cloud names another hub (the standby acts as the shop's hub now): the screen's link follows it.
TEST_F(SignageTest, TheHubLinkFollowsTheHubTheCloudNamesNext) {
  FakeHub first;
  FakeHub next;
  startSignage(bootstrap(Json::array()), boardAnswerOf(nullptr), first.port());
  ASSERT_TRUE(waitUntil([&] { return state->hubConnected(); }));
  // The hub is closed before its link is dropped, so that the state cannot simply join it again.
  first.close();
  first.links.at(0)->close();
  ASSERT_TRUE(waitUntil([&] { return !state->hubConnected(); }));
  cloud.respond("GET", "/api/device/me", ScriptedResponse::json(deviceProfile("signage", "Window", "", next.port())));
  // The session reads its profile again and learns the new port; applySession then passes it to
  // the state. The test does this by hand, as it has no role app to do it.
  await(session->refreshMaster());
  state->applySession(*session);
  // Waits up to ten seconds for the hello, which shows that the state spoke to the new hub and did
  // not just open a socket.
  ASSERT_TRUE(waitUntil([&] { return next.connections() > 0 && !next.framesOf(0, "hello").empty(); }, 10000));
  EXPECT_TRUE(waitUntil([&] { return state->hubConnected(); }));
}

TEST_F(SignageTest, ADayOfCallsKeepsTheSignaturesItHasSeenBounded) {
  startSignage(bootstrap(Json::array()), boardAnswerOf(nullptr));
  ASSERT_TRUE(idle());
  // 500 calls, each met preparing and then ready: 1,000 signatures, never more than 401 of them held.
  qsizetype most = 0;
  // Two rounds share each order number: rounds 0 and 1 are CROW-0 preparing and then ready, rounds
  // 998 and 999 are CROW-499. Each round therefore gives a signature not seen before.
  for (int i = 0; i < 1000; ++i) {
    Json mine = call(i % 2 ? "ready" : "preparing");
    mine["orderNumber"] = "CROW-" + std::to_string(i / 2);
    cloud.respond("GET", "/api/device/signage-board", ScriptedResponse::json(boardAnswerOf(mine)));
    await(state->refreshCalls());
    // Measured after every poll, because a look at the end alone would miss a peak in between.
    most = std::max(most, state->seenCallsHeld());
  }
  // The count of calls seen goes on to 1,000 although older signatures are let go.
  EXPECT_EQ(state->callsSeen(), 1000);
  EXPECT_LE(most, 401);
  ASSERT_TRUE(state->mine());
  EXPECT_EQ(state->mine()->orderNumber, QStringLiteral("CROW-499"));
}

TEST_F(SignageTest, AnswersThatArriveAfterTheEndTouchNothing) {
  startSignage(bootstrap(Json::array({dish("a", "pa")})), boardAnswerOf(nullptr));
  ASSERT_TRUE(waitUntil([&] { return state->menuItems().size() == 1; }));
  ASSERT_TRUE(idle());
  // A call poll and a menu refresh under way when the screen goes; the server answers both later.
  cloud.respond("GET", "/api/device/signage-board", ScriptedResponse::json(boardAnswerOf(call("ready"))).delay(300));
  cloud.respond("GET", "/api/device/bootstrap", ScriptedResponse::json(bootstrap(Json::array())).delay(300));
  const int reads = boardReads();
  const auto menus = cloud.requestsTo("GET", "/api/device/bootstrap").size();
  // The tasks are kept rather than awaited, so both are waiting for their answers when dispose()
  // comes.
  QCoro::Task<> poll = state->refreshCalls();
  QCoro::Task<> menu = state->refresh();
  // Both requests must be at the server before the end, or the test would show only that nothing
  // was sent.
  ASSERT_TRUE(waitUntil([&] {
    return boardReads() == reads + 1 && cloud.requestsTo("GET", "/api/device/bootstrap").size() == menus + 1;
  }));
  QSignalSpy changes(state.get(), &SignageState::changed);
  state->dispose();
  // Each task ends at its wait without a line of it run.
  EXPECT_THROW(await(std::move(poll)), OwnerGone);
  EXPECT_THROW(await(std::move(menu)), OwnerGone);
  // Lets the delayed answers run out first, so that the checks below would notice one that still
  // got through.
  ASSERT_TRUE(waitUntil([&] { return http.network().underWay() == 0; }) && nextTurn());
  EXPECT_FALSE(state->holdsCall());
  // The delayed menu was empty, so it would have brought this to 0.
  EXPECT_EQ(state->menuItems().size(), 1u);
  EXPECT_EQ(changes.size(), 0);
  EXPECT_FALSE(state->timersRunning());
}

TEST_F(SignageTest, TheLongPressIsToldOnTheShellsChannel) {
  startSignage(bootstrap(Json::array()), boardAnswerOf(nullptr));
  ASSERT_TRUE(idle());
  state->noteLongPress(QStringLiteral("askCode"));
  state->noteLongPress(QStringLiteral("setupAfterCode"));
  state->noteLongPress(QStringLiteral("setup"));
  // The log holds lines from other parts as well, so only those with the shell's tag are compared,
  // in the order of the calls.
  QStringList lines;
  for (const LogLine& l : log().lines())
    if (l.tag == QLatin1String("shell")) lines << l.message;
  EXPECT_EQ(lines, (QStringList{"Signage: the long press asked for the venue code before the device setup",
                                "Signage: the venue code was right; the device setup opened",
                                "Signage: the long press opened the device setup"}));
}

// The role app makes and owns its state here; the fixture's own `state` stays empty throughout.
TEST_F(SignageTest, ADevicePairedAsSignageOpensSignagesRoleAppWhichEndsItsState) {
  pairAs(deviceProfile("signage", "Window"));
  cloud.respond("GET", "/api/device/bootstrap", ScriptedResponse::json(bootstrap(Json::array({dish("a", "pa")}))));
  cloud.respond("GET", "/api/device/signage-board", ScriptedResponse::json(boardAnswerOf(nullptr)));
  RoleAppFactory factory;
  registerSignageRoleApp(factory, [this](DeviceSession&) { return services(); }, options);
  const RoleEntry* entry = role_table::find(session->role());
  ASSERT_TRUE(entry);
  // The false and "client" given to keyFor reappear at the end of the key checked below.
  auto app = factory.make(*session, role_table::keyFor(*entry, false, "client"), *entry);
  auto* signage = qobject_cast<SignageRoleApp*>(app.get());
  ASSERT_TRUE(signage);
  EXPECT_EQ(signage->key(), QStringLiteral("signage_signage_false_client"));
  EXPECT_EQ(signage->title(), QStringLiteral("Tavrin Signage"));
  EXPECT_EQ(signage->page(), QUrl(QStringLiteral("qrc:/Tavrin/Signage/SignageApp.qml")));
  // start() makes the state, so both answers had to be scripted before it.
  app->start();
  ASSERT_TRUE(signage->state());
  ASSERT_TRUE(waitUntil([&] { return signage->state()->menuItems().size() == 1; }));
  // The state follows the session.
  QSignalSpy changes(signage->state(), &SignageState::changed);
  // Emitted by hand: the role app passes a change of the session on to its state, which announces
  // it once.
  Q_EMIT session->changed();
  EXPECT_EQ(changes.size(), 1);
  ASSERT_TRUE(idle());
  app->stop();
  // stop() destroys the state, so the pointer the spy was made with must not be used from here on.
  EXPECT_FALSE(signage->state());
  const int reads = boardReads();
  // A session change after the stop must find no listener left; the unchanged request count shows
  // that no poll came of it.
  Q_EMIT session->changed();
  ASSERT_TRUE(idle());
  EXPECT_EQ(boardReads(), reads);
}

}  // namespace
