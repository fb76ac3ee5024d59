// The kiosk's menu against a fake device API and a fake shop hub on 127.0.0.1: the cache kept without the staff
// and the branch key, the menu check, overlapping checks, bad answers, the hub's sold-out and menu messages, the
// burst of menu events and the tick, and the pictures fetched six at a time.

#include "kiosk_env.h"
#include "lan/fake_hub.h"
#include "lan/master_client.h"

#include <gtest/gtest.h>

namespace tavrin::test {
namespace {

using kiosk::kBootstrapKey;
using kiosk::kPrecachedVersionKey;

// The array order is b, a, c while the kiosk orders are 2, 1, 3, so an expected "a", "b", "c"
// shows that the sync sorts by the kiosk's order and does not keep the order of arrival.
Json threeItems() {
  return Json::array({kioskItem("b", 2), kioskItem("a", 1), kioskItem("c", 3)});
}

class KioskMenu : public KioskTest {};

// Pairing without the key leaves the bootstrap as the only place the session can learn it from.
// The test follows that key to the session and checks that it stays out of the preferences, in
// memory and on disk.
TEST_F(KioskMenu, ABootstrapIsCachedWithoutStaffOrKeyAndTheKeyGoesToTheSession) {
  pair(false);
  make();
  serve(kioskBootstrap("v1", threeItems(), "shop-key-9"));
  await(sync->refreshMenuIfChanged());
  EXPECT_EQ(sync->menuVersion(), QStringLiteral("v1"));
  EXPECT_EQ(itemIds(), (QStringList{"a", "b", "c"}));
  EXPECT_EQ(sync->shop().branchName, QStringLiteral("The Crown"));
  EXPECT_EQ(told, 1);
  const RecordedRequest ask = api.requestsTo("GET", kVersionPath).first();
  EXPECT_EQ(ask.header("content-type"), QByteArray("application/json"));
  EXPECT_EQ(ask.header("x-device-token"), kKioskToken.toUtf8());
  EXPECT_EQ(api.requestsTo("GET", kBootstrapPath).first().header("x-device-token"), kKioskToken.toUtf8());

  // Both the secret values and the quoted member names are looked for, so a member kept with an
  // emptied value would fail as well.
  const std::optional<QString> cached = prefs().getString(kBootstrapKey);
  ASSERT_TRUE(cached);
  EXPECT_FALSE(cached->contains(QLatin1String("shop-key-9")));
  EXPECT_FALSE(cached->contains(QLatin1String("pin-hash-secret")));
  EXPECT_FALSE(cached->contains(QLatin1String("\"staff\"")));
  EXPECT_FALSE(cached->contains(QLatin1String("\"branchKey\"")));
  // The session may take the key only after the refresh has returned, so this waits instead of
  // checking at once.
  EXPECT_TRUE(waitUntil([&] { return session->fields().branchKey == QLatin1String("shop-key-9"); }));
  // Flushed first, so that the file read below holds what the preferences hold now.
  ASSERT_TRUE(prefs().flush());
  QFile file(data.prefsFile());
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray onDisk = file.readAll();
  EXPECT_FALSE(onDisk.contains("shop-key-9"));
  EXPECT_FALSE(onDisk.contains("pin-hash-secret"));

  // The same version with the key known: the check ends without reading the bootstrap.
  await(sync->refreshMenuIfChanged());
  // Two checks but one fetch: the second check asked for the version alone, found v1 again and
  // stopped there.
  EXPECT_EQ(checks(), 2);
  EXPECT_EQ(fetches(), 1);
  EXPECT_EQ(told, 1);

  // After a restart the cache shows the menu before any check.
  await(sync->dispose());
  reopen();
  make();
  await(sync->loadCached());
  EXPECT_EQ(sync->menuVersion(), QStringLiteral("v1"));
  EXPECT_EQ(itemIds(), (QStringList{"a", "b", "c"}));
  EXPECT_EQ(sync->shop().deviceName, QStringLiteral("Kiosk 1"));
  // Still two, so loading the cache asked nothing of the server.
  EXPECT_EQ(checks(), 2);
  // The cache carries no key, and the session keeps the one it has.
  ASSERT_TRUE(nextTurn());
  // The turn before this gives a late hand-over the chance to run; an empty key from the cache
  // would otherwise overwrite the known one unseen.
  EXPECT_EQ(session->fields().branchKey, QStringLiteral("shop-key-9"));
}

// The version stays v1 and the bootstrap's key is empty, so the session still lacks the key after
// the first check. An unchanged version alone would end the second check early; the missing key
// makes it fetch again, which gives two fetches.
TEST_F(KioskMenu, AKioskWithoutTheKeyReadsTheBootstrapAtEveryCheck) {
  pair(false);
  make();
  api.respond("GET", kVersionPath, ScriptedResponse::json({{"menuVersion", "v1"}}));
  api.respond("GET", kBootstrapPath, ScriptedResponse::json(kioskBootstrap("v1", threeItems(), "")));
  await(sync->refreshMenuIfChanged());
  await(sync->refreshMenuIfChanged());
  EXPECT_EQ(fetches(), 2);
  EXPECT_TRUE(session->fields().branchKey.isEmpty());  // an empty key is never handed over
}

// The cache is seeded before the sync exists, in the form that still holds staff and key. Loading
// it must pass the key on to the session and write the entry back without it, so the key is moved
// and not lost. The entry under the old name is removed in the same load.
TEST_F(KioskMenu, AnOldCacheWithStaffAndKeyIsWrittenAgainWithoutThem) {
  prefs().setString(kBootstrapKey, QString::fromStdString(kioskBootstrap("v0", threeItems(), "old-key").dump()));
  prefs().setString(kiosk::kOldBootstrapKey, QStringLiteral("{}"));
  pair(false);
  make();
  await(sync->loadCached());
  EXPECT_EQ(sync->menuVersion(), QStringLiteral("v0"));
  EXPECT_FALSE(prefs().contains(kiosk::kOldBootstrapKey));
  const QString cached = prefs().getString(kBootstrapKey).value_or(QString());
  EXPECT_FALSE(cached.contains(QLatin1String("old-key")));
  EXPECT_FALSE(cached.contains(QLatin1String("pin-hash-secret")));
  EXPECT_TRUE(waitUntil([&] { return session->fields().branchKey == QLatin1String("old-key"); }));
}

TEST_F(KioskMenu, AnUnreadableCacheIsLoggedAndLeftAsItIs) {
  // The texts fail at three depths: no JSON at all, JSON whose top level is an array, and an
  // object whose items are a number.
  for (const char* text : {"not json", "[1, 2]", "{\"menu\": {\"items\": 5}}"}) {
    prefs().setString(kBootstrapKey, QString::fromLatin1(text));
    // A new sync for each text, so nothing from the load before can hide a failure. No session is
    // paired, since reading the cache needs none.
    make();
    await(sync->loadCached());
    EXPECT_TRUE(sync->allItems().isEmpty()) << text;
    EXPECT_EQ(prefs().getString(kBootstrapKey), QString::fromLatin1(text));
  }
  EXPECT_EQ(logCount(QStringLiteral("the cached menu could not be read")), 3);
}

// A good v1 is loaded first, so there is a menu to lose. Each case then breaks one of the two
// answers, and version, items and the count of notices must stay as v1 left them.
TEST_F(KioskMenu, BadAnswersLeaveTheMenuAsItWas) {
  pair();
  make();
  serve(kioskBootstrap("v1", threeItems()));
  await(sync->refreshMenuIfChanged());
  struct Case {
    ScriptedResponse version;
    std::optional<ScriptedResponse> bootstrap;
  };
  // The first four cases break the version answer and script no bootstrap. The other five announce
  // v2, which gets the check past the version comparison, and break the bootstrap that follows.
  const Case cases[] = {
      {ScriptedResponse::make(500, "oops"), std::nullopt},
      {ScriptedResponse::text("not json"), std::nullopt},
      {ScriptedResponse::make(200, "<html>bad gateway</html>", "text/html"), std::nullopt},
      {ScriptedResponse::json(Json::array()), std::nullopt},
      {ScriptedResponse::json({{"menuVersion", "v2"}}), ScriptedResponse::make(502, "<html></html>", "text/html")},
      {ScriptedResponse::json({{"menuVersion", "v2"}}), ScriptedResponse::make(200, "<html></html>", "text/html")},
      {ScriptedResponse::json({{"menuVersion", "v2"}}), ScriptedResponse::json(Json::array())},
      {ScriptedResponse::json({{"menuVersion", "v2"}}), ScriptedResponse::json({{"menu", {{"items", 7}}}})},
      {ScriptedResponse::json({{"menuVersion", "v2"}}), ScriptedResponse::make(200, "")},
  };
  for (const Case& c : cases) {
    // Drops the answers of the case before, so a case without a bootstrap cannot be served an
    // earlier one.
    api.clearScripts();
    api.respond("GET", kVersionPath, c.version);
    if (c.bootstrap) api.respond("GET", kBootstrapPath, *c.bootstrap);
    await(sync->refreshMenuIfChanged());
    EXPECT_EQ(sync->menuVersion(), QStringLiteral("v1"));
    EXPECT_EQ(itemIds(), (QStringList{"a", "b", "c"}));
  }
  // The single notice is the one for v1; no bad answer told of a change.
  EXPECT_EQ(told, 1);
  // The bootstraps of the wrong kind are logged once, not once each.
  EXPECT_EQ(logCount(QStringLiteral("skipped a bootstrap of the wrong kind")), 1);
}

// The first check is held up for 400 ms with a v1 bootstrap while a second one is answered with v2
// at once. When the late v1 arrives it must be dropped, although it is the last answer to come in.
TEST_F(KioskMenu, OfOverlappingChecksOnlyTheNewestAnswerApplies) {
  pair();
  make();
  api.respond("GET", kVersionPath, ScriptedResponse::json({{"menuVersion", "v2"}}));
  api.respond("GET", kBootstrapPath,
              ScriptedResponse::json(kioskBootstrap("v1", Json::array({kioskItem("old", 1)}))).delay(400));
  bool firstEnded = false;
  // The sync and the flag are passed as parameters and not captured: a coroutine keeps its
  // parameters in its own frame, while captures would go with the temporary lambda at its first
  // suspension.
  runDetached([](KioskMenuSync& s, bool& ended) -> QCoro::Task<> {
    co_await s.refreshMenuIfChanged();
    ended = true;
  }(*sync, firstEnded), [](const QString&) {});
  // The first bootstrap request must have reached the server before the script changes, or the new
  // answer could go to the first check.
  ASSERT_TRUE(waitUntil([&] { return fetches() == 1; }));
  // A newer check starts while the first one's answer is on its way, and is answered at once.
  api.respond("GET", kBootstrapPath, ScriptedResponse::json(kioskBootstrap("v2", Json::array({kioskItem("new", 1)}))));
  await(sync->refreshMenuIfChanged());
  EXPECT_EQ(sync->menuVersion(), QStringLiteral("v2"));
  // Only after the first check has ended does the second look at the version prove that the late
  // answer was dropped.
  ASSERT_TRUE(waitUntil([&] { return firstEnded; }));
  EXPECT_EQ(sync->menuVersion(), QStringLiteral("v2"));
  EXPECT_EQ(itemIds(), QStringList{"new"});
  EXPECT_EQ(told, 1);
  EXPECT_TRUE(logged(QStringLiteral("an older menu answer came after a newer check")));
}

TEST_F(KioskMenu, SoldOutItemsFromTheHub) {
  pair();
  make();
  serve(kioskBootstrap("v1", threeItems()));
  await(sync->refreshMenuIfChanged());
  const int before = told;
  struct Step {
    const char* message;
    QStringList offered;
    int notices;  // how many changes were told, counted from the start
    const char* detail;  // the log line's detail, when one was written
  };
  // The rows run in order against one sync, so each starts from the set the row before left. The
  // list is accepted under "disabledItems" or "ids". ["c", "b"] is logged as "b, c", and the same
  // two in another order change nothing. A list of the wrong kind keeps the last good set, so only
  // "a" stays on offer, while an empty list is valid and brings everything back.
  const Step steps[] = {
      {R"({"type": "disabledItems", "disabledItems": ["b"]})", {"a", "c"}, 1, "b"},
      {R"({"type": "disabledItems", "disabledItems": ["b"]})", {"a", "c"}, 1, nullptr},  // the same set again
      {R"({"type": "disabledItems", "ids": ["c", "b"]})", {"a"}, 2, "b, c"},
      {R"({"type": "disabledItems", "ids": ["b", "c"]})", {"a"}, 2, nullptr},
      {R"({"type": "disabledItems", "disabledItems": 4})", {"a"}, 2, nullptr},  // wrong kind: skipped
      {R"({"type": "disabledItems", "disabledItems": {"x": 1}})", {"a"}, 2, nullptr},
      {R"({"type": "disabledItems", "disabledItems": []})", {"a", "b", "c"}, 3, "nothing"},
      {R"({"type": "beat"})", {"a", "b", "c"}, 3, nullptr},
  };
  for (const Step& s : steps) {
    const int lines = logCount(QStringLiteral("the room says what has run out"));
    sync->onHubMessage(Json::parse(s.message));
    EXPECT_EQ(itemIds(), s.offered) << s.message;
    // A sold-out item leaves only the offered items; the full list keeps all three.
    EXPECT_EQ(allIds(), (QStringList{"a", "b", "c"})) << s.message;
    EXPECT_EQ(told - before, s.notices) << s.message;
    if (s.detail) {
      EXPECT_EQ(logCount(QStringLiteral("the room says what has run out")), lines + 1) << s.message;
      EXPECT_EQ(logLine(QStringLiteral("the room says what has run out"))->detail, QString::fromLatin1(s.detail));
    } else {
      EXPECT_EQ(logCount(QStringLiteral("the room says what has run out")), lines) << s.message;
    }
  }
  // Two rows carry a wrong kind, yet one line is written.
  EXPECT_EQ(logCount(QStringLiteral("skipped a sold-out list of the wrong kind")), 1);
}

// The menu travels from the fake hub through a real MasterClient into onHubMessage(), and the
// acknowledgement goes back over the same link. The hub's message holds only the menu and its
// versions, so the shop's details must survive from the bootstrap loaded before it.
TEST_F(KioskMenu, TheHubsMenuIsTakenCachedAndAcknowledged) {
  pair();
  make();
  serve(kioskBootstrap("v1", threeItems()));
  await(sync->refreshMenuIfChanged());

  FakeHub hub;
  lan::LanRegistry registry;
  lan::MasterClientTimings t;
  t.beaconPort = 0;
  lan::MasterClient link(Json{{"name", "Kiosk 1"}, {"role", "kiosk"}, {"station", ""}},
                    [this](const Json& m) { sync->onHubMessage(m); }, nullptr, log(), clock, registry, nullptr,
                    nullptr, t);
  // Set before the link starts, so the sync has a way to acknowledge the first menu that comes in.
  sync->setHubLink(&link);
  await(link.start(hub.url(), std::nullopt, false));
  // The hub addresses connection 0 below, which exists only once the link is up.
  ASSERT_TRUE(waitUntil([&] { return link.greeted(); }));

  hub.send(0, Json::parse(R"({"type": "menu", "menuVersion": "v9", "imageVersion": "i9",
                              "menu": {"categories": [], "items": [{"_id": "n1", "name": "New", "price": 2}]}})"));
  ASSERT_TRUE(waitUntil([&] { return !hub.framesOf(0, "menuAck").empty(); }));
  EXPECT_EQ(hub.framesOf(0, "menuAck").front(), (Json{{"type", "menuAck"}, {"version", "v9"}}));
  EXPECT_EQ(sync->menuVersion(), QStringLiteral("v9"));
  EXPECT_EQ(itemIds(), QStringList{"n1"});
  EXPECT_EQ(sync->shop().branchName, QStringLiteral("The Crown"));  // the rest of the cached bootstrap stays
  EXPECT_EQ(logLine(QStringLiteral("the hub gave us the menu"))->detail, QStringLiteral("version v9"));
  const QString cached = prefs().getString(kBootstrapKey).value_or(QString());
  EXPECT_TRUE(cached.contains(QLatin1String("\"v9\"")));
  // Writing the hub's menu into the cache must not bring the branch key back into it.
  EXPECT_FALSE(cached.contains(QLatin1String("shop-key-1")));

  // Menus of the wrong kind are skipped, logged once, and not acknowledged.
  hub.send(0, Json::parse(R"({"type": "menu", "menuVersion": "v10", "menu": []})"));
  hub.send(0, Json::parse(R"({"type": "menu", "menuVersion": 11, "menu": {}})"));
  // This valid message is the marker that the two before it were handled: frames on one connection
  // arrive in order, so once "n1" is gone both bad menus have been through the sync. Without it, a
  // skipped menu would look the same as one still on its way.
  hub.send(0, Json::parse(R"({"type": "disabledItems", "ids": ["n1"]})"));
  ASSERT_TRUE(waitUntil([&] { return sync->items().isEmpty(); }));
  EXPECT_EQ(sync->menuVersion(), QStringLiteral("v9"));
  EXPECT_EQ(hub.framesOf(0, "menuAck").size(), 1u);
  EXPECT_EQ(logCount(QStringLiteral("skipped a hub menu of the wrong kind")), 1);
  // The sync holds a plain pointer to the link, a local of this test, so it is disposed of before
  // the link stops and goes.
  await(sync->dispose());
  await(link.stop());
}

// Events come at 0, 100 and 200 ms and each restarts the 400 ms wait, so the check is due at 600.
// At 599 nothing may fire, and 1 ms later it must.
TEST_F(KioskMenu, ABurstOfMenuEventsGivesOneCheckAfterTheLast) {
  pair();
  make();
  serve(kioskBootstrap("v1", threeItems()));
  const std::int64_t start = clock.monotonicMs();
  for (int i = 0; i < 3; ++i) {
    if (i > 0) clock.advance(100);
    sync->onCloudEvent(Json{{"type", "menu.changed"}});
    EXPECT_FALSE(timer->fireIfDue());
  }
  sync->onCloudEvent(Json{{"type", "order.created"}});  // other events leave the wait alone
  clock.advance(399);
  EXPECT_FALSE(timer->fireIfDue());
  // Lets anything already started run, so that zero checks means none was begun and not merely
  // none had arrived.
  ASSERT_TRUE(nextTurn());
  EXPECT_EQ(checks(), 0);
  clock.advance(1);
  EXPECT_TRUE(timer->fireIfDue());
  // The last event's 200 ms plus the full wait of 400; counted from the first event it would have
  // been 400.
  EXPECT_EQ(timer->firedAt, start + 200 + 400);
  ASSERT_TRUE(waitUntil([&] { return sync->menuVersion() == QLatin1String("v1"); }));
  ASSERT_TRUE(waitUntil([&] { return !api.requestsTo("GET", "/api/device/me").isEmpty() && checks() == 1; }));
  EXPECT_FALSE(timer->active());
  EXPECT_EQ(checks(), 1);

  // "diag" asking for a refresh does the same; another "diag" does nothing.
  sync->onCloudEvent(Json{{"type", "diag"}, {"action", "ping"}});
  EXPECT_FALSE(timer->active());
  sync->onCloudEvent(Json{{"type", "diag"}, {"action", "refresh"}});
  EXPECT_TRUE(timer->active());

  QStringList paid;
  QObject::connect(sync.get(), &KioskMenuSync::orderPaid,
                   [&](const QString& id, const QString& cid) { paid << id + "/" + cid; });
  sync->onCloudEvent(Json{{"type", "order.paid"}, {"orderId", "o1"}, {"clientOrderId", "kiosk-1"}});
  sync->onCloudEvent(Json{{"type", "order.paid"}});
  // An event without ids is still passed on, with both ids empty, which the lambda joins to "/".
  EXPECT_EQ(paid, (QStringList{"o1/kiosk-1", "/"}));
}

TEST_F(KioskMenu, TheCloudsEventStreamReachesTheMenu) {
  pair();
  make();
  api.respond("GET", "/api/device/events", ScriptedResponse::eventStream());
  sync->startEvents();
  // Events are pushed to open streams, so the stream has to be there before the first push.
  ASSERT_TRUE(api.waitForStreams(1));
  EXPECT_EQ(api.requestsTo("GET", "/api/device/events").first().header("x-device-token"), kKioskToken.toUtf8());
  QStringList paid;
  QObject::connect(sync.get(), &KioskMenuSync::orderPaid,
                   [&](const QString& id, const QString& cid) { paid << id + "/" + cid; });
  api.push(sseEvent(R"({"type":"order.paid","orderId":"o7","clientOrderId":"kiosk-7"})"));
  api.push(sseEvent(R"({"type":"menu.changed"})"));
  // The payment was pushed before the menu event, so once the timer runs the payment has been
  // handled too and can be checked without a wait.
  ASSERT_TRUE(waitUntil([&] { return timer->active(); }));
  EXPECT_EQ(paid, QStringList{"o7/kiosk-7"});
  // Started again, the running stream is stopped first: one stream stays open.
  sync->startEvents();
  // The second request shows that a new stream was asked for; the open count below then has to
  // fall back to one.
  ASSERT_TRUE(waitUntil([&] { return api.requestsTo("GET", "/api/device/events").size() == 2; }));
  ASSERT_TRUE(waitUntil([&] { return api.openStreamCount() == 1; }));
  await(sync->stopEvents());
  ASSERT_TRUE(waitUntil([&] { return api.openStreamCount() == 0; }));
}

TEST_F(KioskMenu, TheTickChecksTheMenuEveryFourthTime) {
  make();  // not paired: the tick does nothing and is not counted
  // Four ticks would be enough for a check if ticks without a session did anything.
  for (int i = 0; i < 4; ++i) sync->syncTick();
  ASSERT_TRUE(nextTurn());
  EXPECT_EQ(checks(), 0);
  // The sync took its session pointer when it was made, so it has to be made again after pairing.
  sync.reset();
  pair();
  make();
  api.respond("GET", kVersionPath, ScriptedResponse::json({{"menuVersion", ""}}));
  int expected = 0;
  // Twelve ticks give checks at 4, 8 and 12, three in all. That the first comes at 4 also shows
  // that the unpaired ticks left nothing behind.
  for (int tick = 1; tick <= 12; ++tick) {
    sync->syncTick();
    if (tick % 4 == 0) ++expected;
    ASSERT_TRUE(waitUntil([&] { return checks() == expected; })) << tick;
    // On ticks that should not check, the wait above passes at once; the extra turn gives an
    // unwanted check time to show up.
    ASSERT_TRUE(nextTurn());
    EXPECT_EQ(checks(), expected) << tick;
  }
}

// Twelve item pictures and one category picture make 13 addresses, and the item "same" repeats the
// first of them. The held fetches let the test look at each group while it is in flight, before it
// lets that group end.
TEST_F(KioskMenu, PicturesAreFetchedSixAtATimeOncePerVersion) {
  pair();
  make();
  Json items = Json::array();
  for (int i = 0; i < 12; ++i)
    items.push_back(kioskItem(QString::number(i), i, QStringLiteral("https://img.example/%1.png").arg(i)));
  items.push_back(kioskItem("same", 20, QStringLiteral("https://img.example/0.png")));  // a repeat
  Json boot = kioskBootstrap("v1", items);
  boot["menu"]["categories"][0]["image"] = "https://img.example/cat.png";
  api.respond("GET", kVersionPath, ScriptedResponse::json({{"menuVersion", "v1"}}));
  api.respond("GET", kBootstrapPath, ScriptedResponse::json(boot));
  QList<double> progress;
  QObject::connect(sync.get(), &KioskMenuSync::precacheChanged, [&] { progress << sync->precacheProgress(); });
  await(sync->refreshMenuIfChanged());  // starts the fetch without waiting for it

  // 13 pictures: groups of 6, 6 and 1, each begun when the one before has ended.
  int asked = 0;
  for (const int group : {6, 6, 1}) {
    asked += group;
    ASSERT_TRUE(waitUntil([&] { return int(held.asked.size()) == asked && held.inFlight == group; })) << group;
    // A seventh fetch begun too early would show up in this turn.
    ASSERT_TRUE(nextTurn());
    EXPECT_EQ(held.inFlight, group);
    EXPECT_EQ(int(held.asked.size()), asked);
    EXPECT_TRUE(sync->precaching());
    held.release();
  }
  ASSERT_TRUE(waitUntil([&] { return !sync->precaching(); }));
  EXPECT_EQ(held.peak, 6);
  // The category's picture is asked for before those of the items.
  EXPECT_EQ(held.asked.first(), QStringLiteral("https://img.example/cat.png"));
  EXPECT_EQ(held.asked.size(), 13);
  EXPECT_EQ(progress.last(), 1.0);
  // The second value told stands for one finished picture out of 13.
  EXPECT_DOUBLE_EQ(progress[1], 1.0 / 13);
  EXPECT_EQ(prefs().getString(kPrecachedVersionKey), QStringLiteral("img-v1"));

  // The same picture version again: nothing is fetched.
  await(sync->precacheAllImages());
  // The stored picture version already equals img-v1, so the run ends before it asks for anything.
  EXPECT_EQ(held.asked.size(), 13);

  // A new picture version while a fetch runs: the second run waits for the first and then fetches what is new,
  // never more than six at once.
  held.asked.clear();
  // Counted anew, so that the peak below belongs to the two runs that follow.
  held.peak = 0;
  // The addresses are the same as before; the changed picture version alone makes the sync ask for
  // all 13 again.
  sync->onHubMessage(Json{{"type", "menu"}, {"menuVersion", "v2"}, {"imageVersion", "img-v2"}, {"menu", boot["menu"]}});
  ASSERT_TRUE(waitUntil([&] { return held.inFlight == 6; }));
  Json moreItems = items;
  moreItems.push_back(kioskItem("extra", 30, QStringLiteral("https://img.example/extra.png")));
  Json menu3 = boot["menu"];
  menu3["items"] = moreItems;
  sync->onHubMessage(Json{{"type", "menu"}, {"menuVersion", "v3"}, {"imageVersion", "img-v3"}, {"menu", menu3}});
  ASSERT_TRUE(waitUntil([&] { return sync->menuVersion() == QLatin1String("v3"); }));
  // Releases one group after another until both runs are over: 6, 6 and 1 for v2, then 6, 6 and 2
  // for v3. The loop does not rely on those numbers; it waits for something to release or for the
  // end.
  while (sync->precaching() || held.inFlight > 0) {
    ASSERT_TRUE(waitUntil([&] { return held.inFlight > 0 || !sync->precaching(); }));
    if (held.inFlight > 0) held.release();
    ASSERT_TRUE(nextTurn());
  }
  // Two runs side by side would have reached 12.
  EXPECT_LE(held.peak, 6);
  EXPECT_EQ(held.asked.size(), 13 + 14);  // the whole of v2's, then the whole of v3's
  EXPECT_EQ(prefs().getString(kPrecachedVersionKey), QStringLiteral("img-v3"));
}

// Here the pictures go through the real PictureFiles, one answered and one missing with a 404. The
// missing one must not hold up the run: progress still reaches 1.0 and the picture version is
// stored.
TEST_F(KioskMenu, PicturesLandInThePictureFiles) {
  pair();
  FakeHttpServer pictures;
  pictures.respond("GET", "/a.png", ScriptedResponse::make(200, "PNG-A", "image/png"));
  pictures.respond("GET", "/b.png", ScriptedResponse::make(404));
  PictureFiles files(http, data.support() + QStringLiteral("/pictures"), 5000);
  make(&files);
  Json items = Json::array({kioskItem("a", 1, pictures.baseUrl() + "/a.png"),
                            kioskItem("b", 2, pictures.baseUrl() + "/b.png")});
  api.respond("GET", kVersionPath, ScriptedResponse::json({{"menuVersion", "v1"}}));
  api.respond("GET", kBootstrapPath, ScriptedResponse::json(kioskBootstrap("v1", items)));
  await(sync->refreshMenuIfChanged());
  // The sync outlives this test body and refers to files, a local of it, so the run has to be over
  // before the body ends.
  ASSERT_TRUE(waitUntil([&] { return pictures.requestCount() == 2 && !sync->precaching(); }));
  EXPECT_TRUE(files.has(pictures.baseUrl() + "/a.png"));
  EXPECT_FALSE(files.has(pictures.baseUrl() + "/b.png"));
  EXPECT_EQ(sync->precacheProgress(), 1.0);
  EXPECT_EQ(prefs().getString(kPrecachedVersionKey), QStringLiteral("img-v1"));
}

}  // namespace
}  // namespace tavrin::test
