// The menu repository against a fake cloud: the saved menu, the version check and the bootstrap, the hub relay
// with its cut-time rule, pictures six at a time, the cache file under overlapping writes, and the readers.
#include "menu_env.h"

#include <QDir>

using namespace tavrin;
using namespace tavrin::test;

TEST_F(MenuTest, AFirstCheckDownloadsTheBootstrapShowsItAndKeepsItInTheCacheFile) {
  // The items are served as i2, i1 with sortOrder 2 and 1, so the order i1, i2 expected below has
  // to come from sorting and not from the order of arrival.
  const Json boot = bootstrapOf("s1-1767225600000-a",
                                {item("i2", "c1", {{"sortOrder", 2}}), item("i1", "c1", {{"sortOrder", 1}})},
                                {category("c1", {{"station", "grill"}})});
  serveMenu(boot);
  Json handed;
  menuCache.setOnDownloaded([&](const Json& menu) { handed = menu; });
  auto& m = repo();
  await(m.load());
  // Awaiting load() is not enough: the version check and the download it leads to may still be
  // running, so the test waits until a menu is held and the loading flag has dropped.
  ASSERT_TRUE(waitUntil([&] { return m.hasMenu() && !m.loading(); }));

  EXPECT_EQ(ids(m.items()), (QStringList{"i1", "i2"}));
  EXPECT_EQ(m.menuVersion(), QStringLiteral("s1-1767225600000-a"));
  EXPECT_EQ(menuCache.currentVersion(), QStringLiteral("s1-1767225600000-a"));
  EXPECT_EQ(m.staff().size(), 1);
  EXPECT_EQ(session().fields().branchKey, QStringLiteral("bk-1"));
  EXPECT_FALSE(m.offline());

  // The cache holds the menu and the staff as they came, in the file's key order.
  ASSERT_TRUE(waitUntil([&] { return !handed.is_null(); }));
  // The download callback is the signal that the file can be read. The read follows it at once, so
  // the write has to be finished before the callback is called.
  const Json cache = cacheOnDisk();
  // The keys are collected in the order they are met and compared as a list, so their order counts
  // too. Sorted by name they would begin with imageVersion, so the Json type has to keep insertion
  // order.
  std::vector<std::string> keys;
  for (const auto& [k, v] : cache.items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"menuVersion", "imageVersion", "menu", "staff"}));
  EXPECT_EQ(cache["menu"], boot["menu"]);
  EXPECT_EQ(cache["staff"], boot["staff"]);
  EXPECT_EQ(handed, cache);

  // The version now travels with the device headers; the check sent them.
  const RecordedRequest check = cloud.requestsTo("GET", kVersion).front();
  EXPECT_EQ(check.header("x-device-token"), kDeviceToken.toUtf8());
  bool sent = false;
  for (const auto& [name, value] : session().headers())
    if (name == "x-menu-version") sent = value == "s1-1767225600000-a";
  EXPECT_TRUE(sent);
}

// setPinHash changes the held staff entry with the given id: text sets the hash and nullopt clears
// it. An unknown id is ignored and adds no entry, so the list still has one member after the call
// for "nobody".
TEST_F(MenuTest, APinChangeIsKeptInTheStaffListHeld) {
  serveMenu(bootstrapOf("v1", {item("i1", "c1")}));
  auto& m = repo();
  await(m.refreshIfChanged());
  m.setPinHash(QStringLiteral("s1"), QStringLiteral("abc"));
  EXPECT_EQ(m.staff().front().pinHash, QStringLiteral("abc"));
  m.setPinHash(QStringLiteral("s1"), std::nullopt);
  EXPECT_EQ(m.staff().front().pinHash, std::nullopt);
  m.setPinHash(QStringLiteral("nobody"), QStringLiteral("x"));
  EXPECT_EQ(m.staff().size(), 1);
}

// The request counts add up over the whole test, so each step is judged by the growth: the first
// check brings one download because nothing is held yet, the unchanged one brings none, and the
// changed and the forced ones bring one each.
TEST_F(MenuTest, TheVersionCheckDownloadsOnlyWhenSomethingIsMissingOrChanged) {
  serveMenu(bootstrapOf("v1", {item("i1", "c1")}));
  auto& m = repo();
  await(m.refreshIfChanged());
  EXPECT_EQ(asked(kBootstrap), 1);

  // Same version, a menu held and the branch key known: nothing downloaded.
  await(m.refreshIfChanged());
  EXPECT_EQ(asked(kVersion), 2);
  EXPECT_EQ(asked(kBootstrap), 1);

  // A new version downloads.
  cloud.respond("GET", kVersion, ScriptedResponse::json({{"menuVersion", "v2"}}));
  await(m.refreshIfChanged());
  EXPECT_EQ(asked(kBootstrap), 2);

  // Forcing forgets the version held, so the check downloads whatever it answers.
  await(m.forceRefresh());
  EXPECT_EQ(asked(kBootstrap), 3);
}

// The version answered equals the version held and the branch key is known, so it is the empty
// item list alone that makes the second check download again.
TEST_F(MenuTest, AnEmptyMenuAlwaysDownloads) {
  serveMenu(bootstrapOf("v1", Json::array()));
  auto& m = repo();
  await(m.refreshIfChanged());
  await(m.refreshIfChanged());
  EXPECT_EQ(asked(kBootstrap), 2);
}

// awaitingPrices() needs at least one item, and each item must be inactive because its price is
// missing. One item on sale, or one that is inactive without needsPrice, turns it off, and an
// empty menu does not count as waiting.
TEST_F(MenuTest, AMenuWhoseEveryItemWaitsForItsPriceSaysSo) {
  const Json unpriced{{"isActive", false}, {"needsPrice", true}, {"price", 0}};
  const Json off{{"isActive", false}};
  struct Case {
    const char* name;
    Json items;
    bool awaiting;
  };
  const Case cases[] = {
      {"every item waits for its price", Json::array({item("i1", "c1", unpriced), item("i2", "c1", unpriced)}), true},
      {"one item is on sale", Json::array({item("i1", "c1", unpriced), item("i2", "c1")}), false},
      {"one is switched off, not unpriced", Json::array({item("i1", "c1", unpriced), item("i2", "c1", off)}), false},
      {"an empty menu", Json::array(), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case has its own version text, so the check sees a change and downloads that case's
    // menu instead of keeping the one from the case before.
    serveMenu(bootstrapOf(std::string("v-") + c.name, c.items));
    auto& m = repo();
    await(m.refreshIfChanged());
    EXPECT_EQ(m.awaitingPrices(), c.awaiting);
  }
}

TEST_F(MenuTest, AnUnknownBranchKeyAlwaysDownloads) {
  Json noKey = bootstrapOf("v1", {item("i1", "c1")});
  // Only the branch key is missing: a menu is held and the version matches from the second check
  // on. The second download therefore shows that an unknown key is reason enough by itself.
  noKey.erase("branchKey");
  serveMenu(noKey);
  auto& m = repo();
  await(m.refreshIfChanged());
  await(m.refreshIfChanged());
  EXPECT_EQ(asked(kBootstrap), 2);
}

TEST_F(MenuTest, TheTradingDayHourOfTheBootstrapIsClampedAndStored) {
  struct Case {
    Json hour;
    int expected;
  };
  // Numbers are cut to whole hours and held within 0 to 23: 27 becomes 23, -2 becomes 0 and 7.9
  // becomes 7. Text is not converted, so "5" gives the default 4, just as null does.
  const Case cases[] = {{27, 23}, {-2, 0}, {7.9, 7}, {"5", 4}, {nullptr, 4}};
  for (const Case& c : cases) {
    // The stored hour is removed first, otherwise the cases that expect the default 4 could meet
    // the hour an earlier case had saved, such as 7.
    prefs().remove("device.tradingDayStartHour");
    serveMenu(bootstrapOf("v1", {item("i1", "c1")}, Json::array(), {{"branch", {{"tradingDayStartHour", c.hour}}}}));
    // The version is v1 in every case, so the repository is dropped as well: one that still held
    // v1 would find nothing changed and would not read the new hour.
    repo_.reset();
    auto& m = repo();
    await(m.refreshIfChanged());
    EXPECT_EQ(session().tradingDayStartHour(), c.expected) << c.hour.dump();
    if (c.expected != 4) {
      EXPECT_EQ(prefs().getInt("device.tradingDayStartHour"), c.expected);
    }
  }
}

TEST_F(MenuTest, TheMenuShownIsTheChannelsCut) {
  // Each item tests one rule of the cut: inactive in the panel, disabled at the branch, hidden
  // from the till, a place of its own on the till (3 beside the general 5), a plain item, and a
  // null isActive, which counts as active.
  const Json items = Json::array({
      item("off-panel", "c1", {{"isActive", false}, {"branchDisabled", true}}),
      item("sold-out", "c1", {{"branchDisabled", true}, {"sortOrder", 1}}),
      item("kiosk-only", "c1", {{"hiddenChannels", {"till"}}, {"sortOrder", 2}}),
      item("second", "c1", {{"sortOrder", 5}, {"channelOrders", {{"till", 3}}}}),
      item("first", "c1", {{"sortOrder", 0}}),
      item("active-null", "c1", {{"isActive", nullptr}, {"sortOrder", 9}}),
  });
  const Json categories = Json::array({category("c2", {{"sortOrder", 2}}), category("c1", {{"sortOrder", 1}}),
                                       category("hidden", {{"hiddenChannels", {"till"}}})});
  serveMenu(bootstrapOf("v1", items, categories));
  auto& m = repo();
  await(m.refreshIfChanged());
  // A sold-out item stays in the list so that it can still be shown, while an item switched off in
  // the panel leaves it. On the till the places are 0, 1, 3 and 9.
  EXPECT_EQ(ids(m.items()), (QStringList{"first", "sold-out", "second", "active-null"}));
  EXPECT_EQ(ids(m.offInPanel()), QStringList{"off-panel"});
  // off-panel is disabled at the branch too, yet it is not in this set: being switched off in the
  // panel comes first, and such an item is reported by offInPanel() alone.
  EXPECT_EQ(m.offSale(), QSet<QString>{"sold-out"});
  QStringList cats;
  for (const auto& c : m.categories()) cats << c.id;
  EXPECT_EQ(cats, (QStringList{"c1", "c2"}));

  // A kitchen display shows everything in the panel's own order.
  repo_.reset();
  auto& kds = repo(QStringLiteral("kitchen"));
  await(kds.refreshIfChanged());
  // The hidden channels do not apply here, so kiosk-only appears at its place 2 and second stands
  // at its general 5. The item switched off in the panel stays out on this screen as well.
  EXPECT_EQ(ids(kds.items()), (QStringList{"first", "sold-out", "kiosk-only", "second", "active-null"}));
}

TEST_F(MenuTest, TheSavedMenuShowsAtLoadBeforeTheCloudAnswers) {
  const Json boot = bootstrapOf("v-saved", {item("i1", "c1")});
  ASSERT_TRUE(await(menuCache.write(QByteArray::fromStdString(
      Json{{"menuVersion", "v-saved"}, {"imageVersion", "img"}, {"menu", boot["menu"]}, {"staff", boot["staff"]}}.dump()))));
  // The answer is held back for 300 ms, so a menu present right after load() must have come from
  // the file. It names the saved version, which leaves the check no reason to download.
  cloud.respond("GET", kVersion, ScriptedResponse::json({{"menuVersion", "v-saved"}}).delay(300));
  // The second argument supplies the branch key. Without it the key would be unknown, the check
  // would download even though the versions match, and the count of zero bootstraps at the end
  // would not hold.
  auto& m = repo(QStringLiteral("pos"), QStringLiteral("bk-1"));
  await(m.load());
  EXPECT_TRUE(m.hasMenu());
  EXPECT_EQ(menuCache.currentVersion(), QStringLiteral("v-saved"));
  EXPECT_EQ(m.staff().size(), 1);
  EXPECT_TRUE(m.watching());
  // The check started by load() must have reached the server before the second one is sent,
  // otherwise the two could arrive in the other order and the reasoning below would fail.
  ASSERT_TRUE(cloud.waitForRequests(1));
  // A second check, answered after the first: when it ends, the first has long decided.
  await(m.refreshIfChanged());
  EXPECT_EQ(asked(kVersion), 2);
  EXPECT_EQ(asked(kBootstrap), 0);
}

// Two earlier forms are stored as preferences. The first is simply deleted. The second has the
// layout of the cache file, so its content moves into the file unchanged and is shown as the saved
// menu.
TEST_F(MenuTest, OlderCacheFormsAreCleanedUpAtLoad) {
  prefs().setString("app.menuCache", QStringLiteral("{\"old\":true}"));
  const Json v2{{"menuVersion", "v-old"}, {"imageVersion", ""}, {"menu", {{"items", {item("i1", "c1")}}}}, {"staff", Json::array()}};
  prefs().setString("app.menuCache.v2", jr::qs(v2.dump()));
  // The check is refused with 500, so no download can fill in a menu or version: what the
  // repository holds afterwards was carried over from the preference.
  cloud.respond("GET", kVersion, ScriptedResponse::make(500));
  auto& m = repo();
  await(m.load());
  EXPECT_FALSE(prefs().contains("app.menuCache"));
  EXPECT_FALSE(prefs().contains("app.menuCache.v2"));
  EXPECT_EQ(cacheOnDisk(), v2);
  EXPECT_EQ(m.menuVersion(), QStringLiteral("v-old"));
  EXPECT_TRUE(m.hasMenu());
}

TEST_F(MenuTest, ACacheFileThatIsNotAMenuIsIgnored) {
  // The texts fail at different depths: nothing at all, a map without a menu, JSON that is not a
  // map, a menu whose only item is a number, and broken JSON.
  for (const QByteArray& text : {QByteArray(), QByteArray(" {\"menuVersion\":\"x\"}"), QByteArray("[1]"),
                                 QByteArray("{\"menuVersion\": \"x\", \"menu\": {\"items\": [4]}}"), QByteArray("{broken")}) {
    QFile f(menuCache.path());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
    f.close();
    repo_.reset();
    cloud.respond("GET", kVersion, ScriptedResponse::make(500));
    auto& m = repo();
    await(m.load());
    EXPECT_FALSE(m.hasMenu()) << text.toStdString();
    // The version is tested as well as the menu, because two of the texts carry a well-formed
    // menuVersion "x". It must not be taken over from a file that is otherwise rejected.
    EXPECT_EQ(m.menuVersion(), QString()) << text.toStdString();
  }
}

TEST_F(MenuTest, ABootstrapThatCannotBeReadIsLeftOutWholeAndAskedForAgain) {
  serveMenu(bootstrapOf("v1", {item("i1", "c1")}));
  auto& m = repo();
  await(m.refreshIfChanged());
  ASSERT_EQ(m.menuVersion(), QStringLiteral("v1"));

  // Version 2 lists an item that is not a map: that entry is left out, said once, and the rest is taken.
  serveMenu(bootstrapOf("v2", {item("i9", "c1"), 42}));
  // One bad entry does not spoil the answer: the number 42 is dropped, i9 is kept, and the new
  // version is accepted without setting offline.
  await(m.refreshIfChanged());
  EXPECT_FALSE(m.offline());
  EXPECT_EQ(m.menuVersion(), QStringLiteral("v2"));
  EXPECT_EQ(ids(m.items()), QStringList{"i9"});
  EXPECT_EQ(logCount(QStringLiteral("menu entries that could not be read were left out")), 1);

  // A version that is not text is refused the same way.
  serveMenu(bootstrapOf("v3", {item("i3", "c1")}));
  // serveMenu has already set the version answer to v3, so the check sees a change and downloads.
  // Only the bootstrap is then replaced by one whose menuVersion is the number 3.
  cloud.respond("GET", kBootstrap, ScriptedResponse::json(bootstrapOf("v3", {item("i3", "c1")}, Json::array(), {{"menuVersion", 3}})));
  await(m.refreshIfChanged());
  // A bootstrap that is refused sets offline even though the server replied, and the version held
  // stays v2. A refused version check behaves differently and leaves the flag alone.
  EXPECT_TRUE(m.offline());
  EXPECT_EQ(m.menuVersion(), QStringLiteral("v2"));
}

TEST_F(MenuTest, AnUnreachableCloudSetsOfflineAndARefusedCheckChangesNothing) {
  // A 503 is still an answer: the cloud was reached, so offline stays false, and without a version
  // to compare nothing is downloaded, although no menu is held.
  cloud.respond("GET", kVersion, ScriptedResponse::make(503));
  auto& m = repo();
  await(m.refreshIfChanged());
  EXPECT_FALSE(m.offline());
  EXPECT_EQ(asked(kBootstrap), 0);

  // The delay outlasts the time the check is willing to wait, so this counts as no answer at all.
  // The loading flag must drop on this path too, or the screen would seem to load for good.
  cloud.respond("GET", kVersion, ScriptedResponse::json({{"menuVersion", "v1"}}).delay(3000));
  await(m.refreshIfChanged());
  EXPECT_TRUE(m.offline());
  EXPECT_FALSE(m.loading());
}

TEST_F(MenuTest, NoCheckWithoutADeviceToken) {
  auto& m = repo(QString());
  await(m.refreshIfChanged());
  EXPECT_EQ(asked(kVersion), 0);
}

// A hub menu is refused in one situation only: both versions contain a readable cut time and the
// offered one is lower. If either time cannot be read there is nothing to compare, and the hub's
// menu is taken.
TEST_F(MenuTest, TheHubsMenuIsTakenUnlessItIsOlderThanTheOneHeld) {
  struct Case {
    const char* held;
    const char* offered;
    bool taken;
  };
  // In the first case 1767225500000 is 100000 below 1767225600000, so the held menu stays. A
  // middle part of ten digits is used as a readable time, nine digits are too few, and twenty do
  // not fit in a 64-bit number.
  const Case cases[] = {
      {"s1-1767225600000-a", "s2-1767225500000-b", false},  // older cut time
      {"s1-1767225600000-a", "s2-1767225700000-b", true},   // newer
      {"s1-1767225600000-a", "hub-menu-7", true},           // the offered one has no cut time
      {"v1", "s2-1000000000-b", true},                      // the held one has none
      {"s1-1767225600000-a", "s2-99999999999999999999-b", true},  // digits that do not fit
      {"s1-176722560-a", "s2-1767225500000-b", true},       // nine digits are no cut time
  };
  for (const Case& c : cases) {
    // A new repository for each case keeps the hub-fed state of the case before from leaking into
    // this one, where it would affect hubFed() when the offer is refused.
    repo_.reset();
    serveMenu(bootstrapOf(c.held, {item("i1", "c1")}));
    auto& m = repo();
    await(m.refreshIfChanged());
    ASSERT_EQ(m.menuVersion(), QString::fromLatin1(c.held));
    await(m.applyFromHub({{"type", "menu"}, {"menuVersion", c.offered}, {"imageVersion", "hub-img"},
                          {"menu", {{"items", {item("h1", "c1"), item("h2", "c1")}}}}}));
    EXPECT_EQ(m.menuVersion(), QString::fromLatin1(c.taken ? c.offered : c.held)) << c.held << " / " << c.offered;
    EXPECT_EQ(m.hubFed(), c.taken);
    EXPECT_EQ(m.items().size(), c.taken ? 2 : 1);
  }
  // Only the first case is refused, so a single pair of versions can stand in the detail of this
  // line.
  const auto line = logLine(QStringLiteral("the hub offered an older menu — kept the newer one"));
  ASSERT_TRUE(line);
  EXPECT_EQ(line->tag, QStringLiteral("menu"));
  EXPECT_EQ(line->detail, QStringLiteral("have s1-1767225600000-a, offered s2-1767225500000-b"));
}

TEST_F(MenuTest, TheHubsMenuStopsOwnChecksUntilTheHubIsGoneAndIsKeptInTheCache) {
  serveMenu(bootstrapOf("v1", {item("i1", "c1")}));
  MenuRepoOptions o;
  auto& m = repo();
  await(m.load());
  ASSERT_TRUE(waitUntil([&] { return m.hasMenu(); }));
  // The checks made so far are the base for the counts below: none may be added while the hub
  // feeds the menu, and one when it goes.
  const int checks = asked(kVersion);
  await(m.applyFromHub({{"menuVersion", "hub-2"}, {"menu", {{"items", {item("h1", "c1")}}}}}));
  EXPECT_FALSE(m.watching());
  EXPECT_EQ(m.staff().size(), 1) << "a hub menu leaves the staff as they are";
  // The current version changes as soon as the hub's menu is applied, while the file is written in
  // the background. That is why the file is polled below and this value is not.
  EXPECT_EQ(menuCache.currentVersion(), QStringLiteral("hub-2"));

  // Kept in the cache with the staff of the old cache file, since the hub sent none.
  ASSERT_TRUE(waitUntil([&] { const Json c = cacheOnDisk();
    return c.is_object() && c.value("menuVersion", "") == "hub-2"; }));
  EXPECT_EQ(cacheOnDisk()["staff"], bootstrapOf("v1", Json::array())["staff"]);
  EXPECT_EQ(asked(kVersion), checks);

  // Losing the hub turns watching on again and checks at once. The cloud answers v1 while hub-2 is
  // held, so the versions differ and the cloud's own menu is downloaded and replaces the hub's.
  m.hubGone();
  EXPECT_TRUE(m.watching());
  ASSERT_TRUE(waitUntil([&] { return asked(kVersion) == checks + 1; }));
  ASSERT_TRUE(waitUntil([&] { return m.menuVersion() == QStringLiteral("v1"); }));

  // Without a hub menu before, hubGone does nothing.
  m.hubGone();
  await(m.refreshIfChanged());  // a check that hubGone started would have gone out before this one
  // Two checks on top of the base: one from the first hubGone() and the one just awaited. A third
  // would mean that the second hubGone() had started one.
  EXPECT_EQ(asked(kVersion), checks + 2);
}

TEST_F(MenuTest, AHubMenuThatComesWhileTheSavedMenuIsReadStaysAndTheSavedStaffAreStillTaken) {
  // A screen starts with yesterday's menu on disk and the hub hands it today's before that file has been read.
  const Json saved = bootstrapOf("v-saved", {item("old", "c1")});
  ASSERT_TRUE(await(menuCache.write(QByteArray::fromStdString(
      Json{{"menuVersion", "v-saved"}, {"imageVersion", "img"}, {"menu", saved["menu"]}, {"staff", saved["staff"]}}.dump()))));
  // With the check refused no download can happen, so the menu below can come only from the hub
  // and the staff only from the file.
  cloud.respond("GET", kVersion, ScriptedResponse::make(500));
  auto& m = repo(QStringLiteral("kitchen"), QStringLiteral("bk-1"));
  // Both tasks are started before either is awaited, so the hub's menu arrives while load() is
  // waiting for the file. When load() continues it has to notice this and take only the staff, not
  // the older menu.
  auto loading = m.load();
  auto fromHub = m.applyFromHub({{"type", "menu"}, {"menuVersion", "hub-2"}, {"imageVersion", "hub-img"},
                                 {"menu", {{"items", {item("new", "c1")}}}}});
  await(std::move(fromHub));
  await(std::move(loading));
  EXPECT_EQ(m.menuVersion(), QStringLiteral("hub-2"));
  EXPECT_EQ(menuCache.currentVersion(), QStringLiteral("hub-2"));
  EXPECT_EQ(ids(m.items()), QStringList{"new"});
  EXPECT_TRUE(m.hubFed());
  // The hub's menu brings no staff: the ones on disk are the roster.
  ASSERT_EQ(m.staff().size(), 1);
  EXPECT_EQ(m.staff().at(0).name, QStringLiteral("Ann"));
}

TEST_F(MenuTest, AHubMenuThatCannotBeReadKeepsTheMenuHeld) {
  serveMenu(bootstrapOf("v1", {item("i1", "c1")}));
  auto& m = repo();
  await(m.refreshIfChanged());
  // The items are text instead of a list, so no single entry can be left out and the whole menu is
  // refused. hubFed() stays false, which means a failed offer does not hand the menu over to the
  // hub.
  await(m.applyFromHub({{"menuVersion", "hub-2"}, {"menu", {{"items", "lots"}}}}));
  EXPECT_EQ(m.menuVersion(), QStringLiteral("v1"));
  EXPECT_FALSE(m.hubFed());
  EXPECT_EQ(logCount(QStringLiteral("the hub's menu could not be read — kept the one held")), 1);
}

TEST_F(MenuTest, PicturesAreFetchedSixAtATimeOncePerPictureVersion) {
  Json items = Json::array();
  // The 14 items give 12 addresses: i12 and i13 repeat 0.jpg and 1.jpg, and i3 has broken.jpg in
  // place of 3.jpg. With the category's picture that makes 13.
  for (int i = 0; i < 14; ++i)
    items.push_back(item(("i" + std::to_string(i)).c_str(), "c1",
                         {{"image", i == 3 ? "https://cdn.test/broken.jpg" : "https://cdn.test/" + std::to_string(i % 12) + ".jpg"}}));
  serveMenu(bootstrapOf("v1", items, {category("c1", {{"image", "https://cdn.test/cat.jpg"}})}));
  auto& m = repo();
  std::vector<double> progress;
  // Progress is noted only while fetching is still on. The last value can be 1.0 only if the
  // repository announces the full count before it turns the precaching state off.
  QObject::connect(&m, &MenuRepo::changed, [&] {
    if (m.precaching()) progress.push_back(m.precacheProgress());
  });
  await(m.refreshIfChanged());
  // The fetched picture version is written to the preferences once the run is complete, so it
  // serves as the sign that the run has ended. The later call finds the same version there and
  // fetches nothing.
  ASSERT_TRUE(waitUntil([&] { return prefs().getString(MenuRepo::kPrecachedKey) == QStringLiteral("img-v1"); }));
  EXPECT_FALSE(m.precaching());
  // The category's picture first, then the items' in order, each address once: 13 addresses.
  ASSERT_EQ(pictures.fetched.size(), 13);
  EXPECT_EQ(pictures.fetched.front(), QStringLiteral("https://cdn.test/cat.jpg"));
  EXPECT_EQ(pictures.mostAtOnce, 6);
  ASSERT_FALSE(progress.empty());
  EXPECT_DOUBLE_EQ(progress.back(), 1.0);

  await(m.precacheAllImages());
  EXPECT_EQ(pictures.fetched.size(), 13) << "the picture version is already fetched";
}

TEST_F(MenuTest, AMenuWithoutPicturesIsMarkedFetchedAndAnEmptyPictureVersionFetchesEveryTime) {
  Json boot = bootstrapOf("v1", {item("i1", "c1")});
  serveMenu(boot);
  auto& m = repo();
  await(m.refreshIfChanged());
  ASSERT_TRUE(waitUntil([&] { return prefs().getString(MenuRepo::kPrecachedKey) == QStringLiteral("img-v1"); }));
  EXPECT_TRUE(pictures.fetched.isEmpty());

  boot = bootstrapOf("v2", {item("i1", "c1", {{"image", "https://cdn.test/1.jpg"}})});
  // An empty picture version cannot be remembered as fetched, so the same picture is fetched again
  // by the direct call below and the count goes from 1 to 2.
  boot["imageVersion"] = "";
  serveMenu(boot);
  await(m.refreshIfChanged());
  // Both conditions are needed: the count reaches 1 while the run may still be going on, and the
  // next call should start after that run and not during it.
  ASSERT_TRUE(waitUntil([&] { return pictures.fetched.size() == 1 && !m.precaching(); }));
  await(m.precacheAllImages());
  EXPECT_EQ(pictures.fetched.size(), 2);
}

TEST_F(MenuTest, ItemsOfAPageAndTheirStations) {
  const Json items = Json::array({
      item("own", "c1", {{"sortOrder", 1}}),
      item("gathered", "c9", {{"labels", {"vegan"}}, {"sortOrder", 0}}),
      item("stationed", "c2", {{"station", "bar"}, {"sortOrder", 2}}),
      item("plain", "c2", {{"sortOrder", 3}}),
      item("orphan", "c7", {{"sortOrder", 4}}),
      item("in-hidden", "hidden", {{"sortOrder", 5}}),
  });
  const Json categories = Json::array({category("c1", {{"station", "grill"}, {"gathers", "vegan"}}),
                                       category("c2", {{"station", ""}}),
                                       category("hidden", {{"station", "pizza"}, {"hiddenChannels", {"till"}}})});
  serveMenu(bootstrapOf("v1", items, categories));
  auto& m = repo();
  await(m.refreshIfChanged());
  // A category lists its own items first and then those it gathers by label. That is why gathered
  // comes second in spite of its lower sortOrder, 0 against 1.
  EXPECT_EQ(ids(m.itemsIn(QStringLiteral("c1"))), (QStringList{"own", "gathered"}));
  // Items are found by the category id they carry, so an id missing from the category list, or one
  // hidden on this channel, still returns its items.
  EXPECT_EQ(ids(m.itemsIn(QStringLiteral("c7"))), QStringList{"orphan"});
  EXPECT_EQ(ids(m.itemsIn(QStringLiteral("hidden"))), QStringList{"in-hidden"});

  // The station is looked up in steps: the item's own, then that of its visible category, then
  // "kitchen". An empty text counts as no station, so plain falls through c2 to the default. "?"
  // means the item was not in the list.
  auto stationOf = [&](const char* id) {
    for (const auto& i : m.items())
      if (i.id == QLatin1String(id)) return m.stationFor(i);
    return QStringLiteral("?");
  };
  EXPECT_EQ(stationOf("own"), QStringLiteral("grill"));
  EXPECT_EQ(stationOf("stationed"), QStringLiteral("bar"));
  EXPECT_EQ(stationOf("plain"), QStringLiteral("kitchen"));
  EXPECT_EQ(stationOf("orphan"), QStringLiteral("kitchen"));
  EXPECT_EQ(stationOf("in-hidden"), QStringLiteral("kitchen")) << "a category hidden here is not consulted";
}

TEST_F(MenuTest, TwoOverlappingChecksLeaveAWholeCacheFileWithTheLaterAnswer) {
  Json many = Json::array();
  // 400 descriptions of 500 characters make the first menu at least 200,000 characters long. Its
  // write takes longer than the small one's, and leftovers of it would show if the files were
  // mixed.
  for (int i = 0; i < 400; ++i) many.push_back(item(("i" + std::to_string(i)).c_str(), "c1", {{"description", std::string(500, 'x')}}));
  cloud.respond("GET", kVersion, ScriptedResponse::json({{"menuVersion", "v2"}}));
  cloud.queue("GET", kBootstrap, ScriptedResponse::json(bootstrapOf("v1", many)).delay(50));
  cloud.queue("GET", kBootstrap, ScriptedResponse::json(bootstrapOf("v2", {item("small", "c1")})).delay(150));
  auto& m = repo();
  // The second check starts while the first is still under way. The queued answers go out in
  // order, v1 after 50 ms and v2 after 150 ms, so the later request also gets the later answer.
  auto first = m.refreshIfChanged();
  auto second = m.forceRefresh();
  await(std::move(first));
  await(std::move(second));
  ASSERT_EQ(asked(kBootstrap), 2);
  EXPECT_EQ(m.menuVersion(), QStringLiteral("v2"));
  const Json cache = cacheOnDisk();
  ASSERT_TRUE(cache.is_object()) << "the cache file is whole";
  EXPECT_EQ(cache["menuVersion"], "v2");
  // No temporary file is left behind.
  const QStringList left = QDir(data.support()).entryList({QStringLiteral("menu-cache*")}, QDir::Files | QDir::Hidden);
  EXPECT_EQ(left, QStringList{QStringLiteral("menu-cache.json")});
}

TEST(MenuCacheStore, ManyOverlappingWritesLeaveTheNewestWholeAndForgettingDropsTheWritesUnderWay) {
  TempDataDir data;
  MenuCacheStore store(data.support());
  std::vector<QCoro::Task<bool>> writes;
  for (int i = 0; i < 12; ++i) {
    Json big{{"menuVersion", "v" + std::to_string(i)}, {"menu", {{"pad", std::string(200'000 + i * 1000, 'a' + i)}}}};
    // All twelve writes are started before any is awaited, so they overlap. The texts grow from
    // about 200,000 to 211,000 characters, and each uses its own letter as padding.
    writes.push_back(store.write(QByteArray::fromStdString(big.dump())));
  }
  for (auto& w : writes) await(std::move(w));
  const QByteArray text = fileText(store.path());
  // The last argument turns exceptions off: a torn file gives a discarded value, which is not an
  // object, so the next line fails cleanly instead of the test being cut short by a throw.
  const Json cache = Json::parse(text.toStdString(), nullptr, false);
  ASSERT_TRUE(cache.is_object());
  EXPECT_EQ(cache["menuVersion"], "v11");
  EXPECT_EQ(QDir(data.support()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("menu-cache.json")});

  // The write begins first and the forgetting overtakes it. A write that finished afterwards would
  // bring the deleted cache back, so it has to be dropped, and reading then gives no value.
  auto late = store.write(QByteArray("{\"menuVersion\":\"after\"}"));
  auto forget = store.forgetCache();
  await(std::move(late));
  await(std::move(forget));
  EXPECT_FALSE(QFile::exists(store.path()));
  EXPECT_FALSE(await(store.read()).has_value());
}
