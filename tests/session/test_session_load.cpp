// Loading the device session at start-up, its local setters and its derived tests.

#include "session/session_keys.h"
#include "session_env.h"

using namespace tavrin;
using namespace tavrin::test;

namespace {

// Adds nothing to SessionTest; it gives these tests a suite of their own. Values a test wants
// loaded go into prefs() or secrets before loaded() or restart(), because the session picks them
// up while loading.
class SessionLoad : public SessionTest {};

TEST_F(SessionLoad, FreshInstallLoadsEveryDefault) {
  DeviceSession& s = loaded();
  EXPECT_TRUE(s.loaded());
  EXPECT_FALSE(s.isPaired());
  EXPECT_EQ(s.role(), QString());
  EXPECT_EQ(s.currency(), QStringLiteral("GBP"));
  EXPECT_EQ(s.tradingDayStartHour(), 4);
  EXPECT_EQ(s.prints(), QStringLiteral("kitchen"));
  EXPECT_EQ(s.invoice(), QStringLiteral("auto"));
  EXPECT_TRUE(s.bell());
  EXPECT_TRUE(s.productSummary());
  EXPECT_EQ(s.fields().kioskReceipt, QStringLiteral("ask"));
  EXPECT_EQ(s.fields().kioskReceiptFromHour, 23);
  EXPECT_EQ(s.fields().printerTemplate, QStringLiteral("zurezidovi"));
  EXPECT_EQ(s.fields().slotCount, 1);
  EXPECT_EQ(s.config().cloudBase(), cloud.baseUrl());
  EXPECT_EQ(s.config().apiBase(), cloud.baseUrl());
  EXPECT_EQ(s.config().writeBase(), cloud.baseUrl());
  EXPECT_FALSE(s.heartbeatRunning());
  // Without a pairing neither the heartbeat nor the background jobs start.
  EXPECT_EQ(jobs.starts, 0);
  // The whole load counts as one notification, however many fields it fills.
  EXPECT_EQ(notified, 1);
  ASSERT_TRUE(waitUntil([&] { return http.network().underWay() == 0; }));  // a request it sent has been answered
  EXPECT_EQ(cloud.requestCount(), 0);
  // The own roll takes its stored settings; on a fresh install only the method and the shift have defaults.
  ASSERT_EQ(ownRoll.applied.size(), 1u);
  // The two empty values are the printer's dots and density, as the 576 and 9 of the next test
  // show in the same places.
  EXPECT_EQ(ownRoll.applied[0], (OwnRollValues{std::nullopt, std::nullopt, QStringLiteral("auto"), 0}));
  EXPECT_EQ(designs.loads, 1);
}

TEST_F(SessionLoad, StoredSettingsComeBack) {
  Preferences& p = prefs();
  p.setString(keys::role, QStringLiteral("kitchen"));
  p.setString(keys::deviceName, QStringLiteral("Pass"));
  p.setString(keys::branchSubdomain, QStringLiteral("the-crown"));
  p.setString(keys::currency, QStringLiteral("EUR"));
  p.setInt(keys::tradingDayStartHour, 6);
  p.setStringList(keys::services, {QStringLiteral("collection")});
  p.setStringList(keys::papersPending, {QStringLiteral("prints")});
  // One object and a bare number: the 3 is passed over and the good rule beside it is kept, so one
  // rule is expected below.
  p.setString(keys::discountRules, QStringLiteral(R"([{"name": "Staff", "percent": 10}, 3])"));
  p.setString(keys::kioskReceipt, QStringLiteral("always"));
  // 40 is not an hour of the day, so the session answers 23, the same hour a fresh install has.
  p.setInt(keys::kioskReceiptFromHour, 40);
  p.setDouble(keys::boardZoom, 1.5);
  p.setInt(keys::printerDots, 576);
  p.setInt(keys::printerDensity, 9);
  p.setString(keys::branding, QStringLiteral(R"({"displayName": "The Crown"})"));
  p.setString(keys::branchName, QStringLiteral("The Crown"));
  // The branch key is read from the secret store, unlike the other values here, which come from
  // the preferences.
  secrets.values.insert(QString::fromLatin1(keys::branchKey), QStringLiteral("bk-1"));

  DeviceSession& s = loaded();
  EXPECT_EQ(s.role(), QStringLiteral("kitchen"));
  EXPECT_FALSE(s.isPaired());  // a role without a token is not a pairing
  EXPECT_EQ(s.deviceName(), QStringLiteral("Pass"));
  EXPECT_EQ(s.currency(), QStringLiteral("EUR"));
  EXPECT_EQ(s.tradingDayStartHour(), 6);
  EXPECT_TRUE(s.takeawayOnly());
  EXPECT_TRUE(s.fields().papersPending.contains(QStringLiteral("prints")));
  ASSERT_EQ(s.fields().discountRules.size(), 1u);
  EXPECT_EQ(s.fields().discountRules[0].label(), QStringLiteral("Staff · 10% off everything"));
  EXPECT_EQ(s.kioskReceipt(), QStringLiteral("always"));
  EXPECT_EQ(s.kioskReceiptFromHour(), 23);
  EXPECT_EQ(s.boardZoom(), 1.5);
  EXPECT_EQ(s.fields().branchKey, QStringLiteral("bk-1"));
  EXPECT_EQ(brand.brand().displayName, QStringLiteral("The Crown"));
  EXPECT_EQ(brand.branchName(), QStringLiteral("The Crown"));
  ASSERT_EQ(ownRoll.applied.size(), 1u);
  EXPECT_EQ(ownRoll.applied[0], (OwnRollValues{576, 9, QStringLiteral("auto"), 0}));
}

TEST_F(SessionLoad, HubTillAddressesSplitIntoHostAndPort) {
  struct Case {
    const char* stored;
    const char* host;
    int port;
    bool url;
  } const cases[] = {
      {"10.0.0.5:8787", "10.0.0.5", 8787, true},
      {"10.0.0.5", "", 0, false},
      {"10.0.0.5:8787:1", "", 0, false},
      {"10.0.0.5:x", "10.0.0.5", 0, false},
  };
  for (const auto& c : cases) {
    // Both keys get the same text, which holds the hub and the standby to one rule.
    prefs().setString(keys::masterAddr, QString::fromLatin1(c.stored));
    prefs().setString(keys::standbyAddr, QString::fromLatin1(c.stored));
    // The addresses are split while the session loads, so each case needs a restart to be seen.
    DeviceSession& s = restart();
    EXPECT_EQ(s.fields().masterHost, QString::fromLatin1(c.host)) << c.stored;
    EXPECT_EQ(s.fields().masterPort, c.port) << c.stored;
    EXPECT_EQ(s.masterUrl().has_value(), c.url) << c.stored;
    EXPECT_EQ(s.standbyUrl().has_value(), c.url) << c.stored;
  }
  EXPECT_EQ(session->masterUrl(), std::nullopt);
  prefs().setString(keys::masterAddr, QStringLiteral("10.0.0.5:8787"));
  EXPECT_EQ(restart().masterUrl(), QStringLiteral("ws://10.0.0.5:8787"));
}

// Both values are stored as false because a fresh install answers true; only a value that was
// really read can make the first checks pass.
TEST_F(SessionLoad, DevicesOwnBellChoiceWinsOverTheConsole) {
  prefs().setBool(keys::bell, false);
  prefs().setBool(keys::productSummary, false);
  DeviceSession& s = loaded();
  EXPECT_FALSE(s.bell());
  EXPECT_FALSE(s.productSummary());
  s.settings().setBellHere(true);
  s.settings().setProductSummary(true);
  EXPECT_TRUE(s.bell());
  // The preferences held false until the setters ran, so true after a restart shows that the old
  // values were replaced on storage and not only in the running session.
  DeviceSession& again = restart();
  EXPECT_TRUE(again.bell());
  EXPECT_TRUE(again.productSummary());
  // bell() is also true on a device where nobody has chosen, so the field itself is checked to
  // show that the choice was kept.
  EXPECT_EQ(again.fields().bellHere, true);
}

// make() gives a session that has not loaded yet, which lets the test look at a setter on both
// sides of load().
TEST_F(SessionLoad, SettersStoreOnlyOnceLoadedAndNotify) {
  DeviceSession& s = make();
  s.settings().setSharePrinter(true);
  EXPECT_TRUE(s.sharePrinter());
  EXPECT_FALSE(prefs().contains(keys::sharePrinter));  // before load only the field changes
  await(s.load());
  // Taken after load(), which notifies too; the setter called before it is therefore not part of
  // the count below.
  const int before = notified;
  // The number of lanes is held between 0 and 5: 9 is stored as 5, and -1 as 0.
  s.settings().setKdsLanes(9);
  EXPECT_EQ(prefs().getInt(keys::kdsLanesHere), 5);
  s.settings().setKdsLanes(-1);
  EXPECT_EQ(prefs().getInt(keys::kdsLanesHere), 0);
  s.settings().setPrintArrivals(true);
  s.settings().setMaster(true);
  s.settings().chooseTerminal(QStringLiteral("  tm-9 "));
  // Five setter calls, each with a new value: lanes twice, then arrivals, the hub flag and the
  // terminal.
  EXPECT_EQ(notified, before + 5);
  // Reads the stored file and not the preferences object, so it shows that the values got as far
  // as the disk. The terminal id arrives there without its outer spaces.
  const Json disk = prefsOnDisk();
  EXPECT_EQ(disk["app.printArrivals"], true);
  EXPECT_EQ(disk["app.isMaster"], true);
  EXPECT_EQ(disk["app.terminalId"], "tm-9");
}

TEST_F(SessionLoad, TypedServerAddressIsNormalised) {
  struct Case {
    const char* typed;
    QString base;
  } const cases[] = {
      {"api.example.com///", QStringLiteral("https://api.example.com")},
      {" http://10.0.0.9:4000/ ", QStringLiteral("http://10.0.0.9:4000")},
      {"https://api.example.com", QStringLiteral("https://api.example.com")},
      {"   ", cloud.baseUrl()},
  };
  DeviceSession& s = loaded();
  // One session takes the cases in turn. The blank one follows a real address, so it shows that a
  // blank goes back to the default base and does not merely leave the last address standing.
  for (const auto& c : cases) {
    s.settings().setServer(QString::fromLatin1(c.typed));
    EXPECT_EQ(s.config().cloudBase(), c.base) << c.typed;
    EXPECT_EQ(s.config().apiBase(), c.base) << c.typed;
    EXPECT_EQ(prefs().getString(keys::serverBase), c.base) << c.typed;
  }
  // The address is only stored and read back here; nothing has to answer on it.
  s.settings().setServer(QStringLiteral("http://127.0.0.1:1"));
  EXPECT_EQ(restart().config().cloudBase(), QStringLiteral("http://127.0.0.1:1"));
}

// A paper choice takes effect on the device at once, but its name also stays in papersPending, in
// the order invoice, prints, until papersConfirmed() names it.
TEST_F(SessionLoad, PaperChoicesStayPendingUntilConfirmed) {
  DeviceSession& s = loaded();
  s.settings().applyPapers(QStringLiteral("ask"), QStringLiteral("none"));
  EXPECT_EQ(s.invoice(), QStringLiteral("ask"));
  EXPECT_EQ(s.prints(), QStringLiteral("none"));
  EXPECT_EQ(prefs().getStringList(keys::papersPending), (QStringList{"invoice", "prints"}));
  const int before = notified;
  // Confirming only takes the name off the pending list. No setting changes by it, so nobody is
  // notified, and the invoice choice, which was not named, stays pending.
  s.settings().papersConfirmed({QStringLiteral("prints")});
  EXPECT_EQ(notified, before);
  EXPECT_EQ(prefs().getStringList(keys::papersPending), QStringList{"invoice"});
}

// The code is made of the first four plain letters and digits, in capitals. " é-r2d2x " loses the
// spaces, the accented letter and the dash, and r2d2 is left, giving R2D2. A shorter name is not
// padded, and one with no usable character gives QUEN.
TEST_F(SessionLoad, BranchCodeFromTheSubdomain) {
  struct Case {
    const char* subdomain;
    const char* code;
  } const cases[] = {{"the-crown", "THEC"}, {"ab", "AB"}, {"--", "QUEN"}, {"", "QUEN"}, {" é-r2d2x ", "R2D2"}};
  for (const auto& c : cases) {
    // Read as UTF-8 because one of the subdomains has an accented letter, which takes more than
    // one byte.
    prefs().setString(keys::branchSubdomain, QString::fromUtf8(c.subdomain));
    EXPECT_EQ(restart().branchCode(), QString::fromLatin1(c.code)) << c.subdomain;
  }
}

// An empty list of services means no restriction: tables and collections are both on, and neither
// "only" test holds. With one service listed, its side alone is on; with both sides listed, the
// "only" tests are false again.
TEST_F(SessionLoad, ServicesDecideTheDerivedTests) {
  struct Case {
    QStringList services;
    bool tables, collections, eatIn, takeaway;
  } const cases[] = {
      {{}, true, true, false, false},
      {{"dine-in"}, true, false, true, false},
      {{"delivery"}, false, true, false, true},
      {{"dine-in", "collection"}, true, true, false, false},
  };
  for (const auto& c : cases) {
    prefs().setStringList(keys::services, c.services);
    DeviceSession& s = restart();
    EXPECT_EQ(s.tablesEnabled(), c.tables) << c.services.join(',').toStdString();
    EXPECT_EQ(s.collectionsEnabled(), c.collections);
    EXPECT_EQ(s.eatInOnly(), c.eatIn);
    EXPECT_EQ(s.takeawayOnly(), c.takeaway);
    // One service only is exactly the case where either of the two tests above holds, so the table
    // needs no column for it.
    EXPECT_EQ(s.oneServiceOnly(), c.eatIn || c.takeaway);
  }
}

// The stored wish for lanOnly has no effect by itself. The device must also have a hub address or
// be the hub.
TEST_F(SessionLoad, LanOnlyNeedsAKnownHub) {
  prefs().setString(keys::orderingNetwork, QStringLiteral("lanOnly"));
  EXPECT_FALSE(loaded().lanOnly());
  prefs().setString(keys::masterAddr, QStringLiteral("10.0.0.5:8787"));
  EXPECT_TRUE(restart().lanOnly());
  // The address is cleared first, so that the hub flag alone has to satisfy the last check.
  prefs().setString(keys::masterAddr, QString());
  prefs().setBool(keys::isMaster, true);
  EXPECT_TRUE(restart().lanOnly());
}

// Three texts are loaded in turn: a complete one, one that is not JSON, and one that parses but
// has unfit contents.
TEST_F(SessionLoad, StoredSignageComesBackAndBadTextLeavesNoSlides) {
  prefs().setString(keys::signage, QStringLiteral(
      R"({"slides": [{"kind": "item", "itemId": "i-1"}], "dwellSeconds": 12, "fit": "contain", "slot": 1, "slots": 3})"));
  DeviceSession& s = loaded();
  ASSERT_EQ(s.fields().slides.size(), 1u);
  EXPECT_EQ(s.dwellSeconds(), 12);
  EXPECT_EQ(s.slideFit(), QStringLiteral("contain"));
  EXPECT_EQ(s.slot(), 1);
  EXPECT_EQ(s.slotCount(), 3);

  // Unreadable text brings back every default, not only an empty list: 8 seconds, cover, slot 0 of
  // 1. None of the values stored before it may linger.
  prefs().setString(keys::signage, QStringLiteral("{not json"));
  DeviceSession& bad = restart();
  EXPECT_TRUE(bad.fields().slides.empty());
  EXPECT_EQ(bad.dwellSeconds(), 8);
  EXPECT_EQ(bad.slideFit(), QStringLiteral("cover"));
  EXPECT_EQ(bad.slot(), 0);
  EXPECT_EQ(bad.slotCount(), 1);

  // This one is valid JSON, but its slide names no kind and its dwell time is a string; no slide
  // comes out of it.
  prefs().setString(keys::signage, QStringLiteral(R"({"slides": [{"url": "u"}], "dwellSeconds": "x"})"));
  EXPECT_TRUE(restart().fields().slides.empty());
}

// A percent given as a word and text that is not JSON both end in an empty list of rules, and the
// load still completes.
TEST_F(SessionLoad, BadStoredDiscountRulesLeaveTheRules) {
  prefs().setString(keys::discountRules, QStringLiteral("[{\"percent\": \"ten\"}]"));
  EXPECT_TRUE(loaded().fields().discountRules.empty());
  prefs().setString(keys::discountRules, QStringLiteral("not json"));
  EXPECT_TRUE(restart().fields().discountRules.empty());
}

// The order is compared as well as the names. x-can-self-install stays last, so its index moves
// from 3 to 5 once the menu version and the build are known.
TEST_F(SessionLoad, HeadersInTheirOrder) {
  DeviceSession& s = loaded();
  auto names = [](const HttpHeaders& h) {
    QList<QByteArray> n;
    for (const auto& [k, v] : h) n << k;
    return n;
  };
  HttpHeaders h = s.headers();
  EXPECT_EQ(names(h), (QList<QByteArray>{"content-type", "x-device-token", "x-device-platform", "x-can-self-install"}));
  EXPECT_EQ(h[1].second, QByteArray());  // unpaired: empty token
  EXPECT_EQ(h[2].second, "windows");
  EXPECT_EQ(h[3].second, "no");

  menu.version = QStringLiteral("m-42");
  // The build number is the part after the plus sign, here 5645.
  selfUpdate.init(QStringLiteral("1.0.0+5645"));
  h = s.headers();
  EXPECT_EQ(names(h), (QList<QByteArray>{"content-type", "x-device-token", "x-device-platform", "x-menu-version",
                                         "x-app-build", "x-can-self-install"}));
  EXPECT_EQ(h[3].second, "m-42");
  EXPECT_EQ(h[4].second, "5645");
  // "abc" is not a number, so the build becomes 0 and its header is left out: five of the six
  // names remain.
  selfUpdate.init(QStringLiteral("1.0.0+abc"));
  EXPECT_EQ(selfUpdate.appBuild(), 0);
  EXPECT_EQ(names(s.headers()).size(), 5);
}

// The token, the role and the cloud's answers must all be in place before loaded(), because
// loading a paired session sends its requests straight away.
TEST_F(SessionLoad, PairedDeviceStartsItsBackgroundWorkAtLoad) {
  secrets.values.insert(QString::fromLatin1(keys::deviceToken), kToken);
  prefs().setString(keys::role, QStringLiteral("pos"));
  cloud.respond("GET", "/api/device/me", ScriptedResponse::json(tillProfile()));
  // The key comes with the first answer: a fetch that failed would rightly be tried again by the next profile.
  cloud.respond("GET", "/api/device/peers", ScriptedResponse::json({{"branchKey", "bk-secret-77"}}));
  DeviceSession& s = loaded();
  EXPECT_TRUE(s.isPaired());
  EXPECT_TRUE(s.heartbeatRunning());
  EXPECT_EQ(jobs.starts, 1);
  EXPECT_EQ(designs.refreshes, QStringList{kToken});
  // The start-up profile read (one header), the refresh and the branding read (device headers).
  ASSERT_TRUE(cloud.waitForRequests(3));
  ASSERT_TRUE(waitUntil([&] { return s.branchName() == QStringLiteral("The Crown"); }));
  // One of the three reads is the start-up read with its single header; the other two carry the device headers.
  const auto reads = cloud.requestsTo("GET", "/api/device/me");
  ASSERT_EQ(reads.size(), 3);
  int single = 0;
  for (const auto& r : reads) {
    EXPECT_EQ(r.header("x-device-token"), kToken.toUtf8());
    // The start-up read is recognised by the platform header it lacks; all three reads must carry
    // the token.
    if (!r.hasHeader("x-device-platform")) ++single;
  }
  EXPECT_EQ(single, 1);
  // The branch key is fetched once, however many answers found it missing.
  ASSERT_TRUE(waitUntil([&] { return s.fields().branchKey == QStringLiteral("bk-secret-77"); }));
  ASSERT_TRUE(waitUntil([&] { return http.network().underWay() == 0; }));  // every fetch started has been answered
  EXPECT_EQ(cloud.requestsTo("GET", "/api/device/peers").size(), 1);
}

// The two secrets never reach the preferences file or the log.
TEST_F(SessionLoad, SecretsStayInTheSecureStore) {
  // The session loads unpaired first. The answer with the branch key is then scripted before
  // pairing, since pairing is what fetches it.
  DeviceSession& s = loaded();
  cloud.respond("GET", "/api/device/peers", ScriptedResponse::json({{"branchKey", "bk-secret-77"}}));
  pairWith(tillProfile());
  ASSERT_TRUE(waitUntil([&] { return s.fields().branchKey == QStringLiteral("bk-secret-77"); }));
  // Both the log and the preferences may still hold text in memory. Without the two flushes, the
  // absence checks could pass only because nothing had been written yet.
  log().flushPending();
  prefs().flush();
  QFile file(data.prefsFile());
  // Must stop the test on failure: a file that did not open would read as empty and pass the
  // checks below.
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray all = file.readAll();
  EXPECT_FALSE(all.contains(kToken.toUtf8()));
  EXPECT_FALSE(all.contains("bk-secret-77"));
  EXPECT_FALSE(log().asText().contains(kToken));
  // Shows that both secrets were really saved, so their absence elsewhere means something.
  EXPECT_EQ(secrets.values.value(QString::fromLatin1(keys::deviceToken)), kToken);
  EXPECT_EQ(secrets.values.value(QString::fromLatin1(keys::branchKey)), QStringLiteral("bk-secret-77"));
}

}  // namespace
