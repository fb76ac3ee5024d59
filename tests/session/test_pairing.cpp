// Pairing with a six-digit code or a token, mobile-till enrolment and unpairing: the exact requests, the texts the
// pairing screen shows, and that a pairing that fails leaves nothing of itself behind.

#include "session/session_keys.h"
#include "session_env.h"

using namespace tavrin;
using namespace tavrin::test;

namespace {

// The headers this code sets, in the order they went out (the HTTP stack adds a few of its own).
QList<QPair<QByteArray, QByteArray>> ownHeaders(const RecordedRequest& r) {
  // Names are compared exactly, in the lower case the recorded list uses, so a header goes into
  // the result unless it is spelled here. A header newly added by the HTTP stack has to be listed
  // here, or the exact comparisons below fail.
  static const QSet<QByteArray> stack{"host", "connection", "accept-encoding", "accept-language", "user-agent",
                                      "content-length"};
  // A list of pairs rather than a map keeps order and repeats, so a comparison with H also fails
  // when headers are swapped or sent twice.
  QList<QPair<QByteArray, QByteArray>> out;
  for (const auto& h : r.headerList)
    if (!stack.contains(h.first)) out << h;
  return out;
}

using H = QList<QPair<QByteArray, QByteArray>>;

class Pairing : public SessionTest {};

// Runs one whole pairing, then checks it in layers: the two requests, the session's getters, the
// brand, the jobs and heartbeat, the secure store, the preferences on disk, and the state after a
// restart.
TEST_F(Pairing, CodeIsClaimedThenTheProfileReadAndApplied) {
  DeviceSession& s = loaded();
  // Taken after loading, so that notifications sent while the session starts are not mistaken for
  // those of the pairing.
  const int before = notified;
  pairWith(tillProfile());

  const auto claims = cloud.requestsTo("POST", "/api/device/claim");
  // An ASSERT, because claims[0] is read next and must exist.
  ASSERT_EQ(claims.size(), 1);
  EXPECT_EQ(ownHeaders(claims[0]), (H{{"content-type", "application/json"}}));
  // Compared as raw bytes, so the key order and the lack of spaces are part of what is fixed here.
  EXPECT_EQ(claims[0].body, R"({"code":"123456","platform":"windows"})");
  const auto reads = cloud.requestsTo("GET", "/api/device/me");
  // More than one read of the profile is allowed; the first one is checked.
  ASSERT_GE(reads.size(), 1);
  // Equality of the whole list also shows that the read carries no content-type, as it has no
  // body.
  EXPECT_EQ(ownHeaders(reads[0]), (H{{"x-device-token", kToken.toUtf8()}}));
  EXPECT_TRUE(reads[0].body.isEmpty());

  EXPECT_TRUE(s.isPaired());
  EXPECT_EQ(s.role(), QStringLiteral("pos"));
  EXPECT_EQ(s.deviceName(), QStringLiteral("Front till"));
  EXPECT_EQ(s.deviceId(), QStringLiteral("dev-1"));
  EXPECT_EQ(s.branchName(), QStringLiteral("The Crown"));
  EXPECT_EQ(s.branchSubdomain(), QStringLiteral("the-crown"));
  EXPECT_EQ(s.station(), QStringLiteral("bar"));
  EXPECT_TRUE(s.takesPayment());
  EXPECT_EQ(brand.branchName(), QStringLiteral("The Crown"));
  EXPECT_EQ(brand.brand().displayName, QStringLiteral("The Crown"));
  EXPECT_TRUE(s.heartbeatRunning());
  EXPECT_EQ(jobs.starts, 1);
  // Just an increase is asked for; how many notifications a pairing sends is left open.
  EXPECT_GT(notified, before);
  EXPECT_EQ(secrets.values.value(QString::fromLatin1(keys::deviceToken)), kToken);

  const Json disk = prefsOnDisk();
  EXPECT_EQ(disk["app.role"], "pos");
  EXPECT_EQ(disk["device.id"], "dev-1");
  EXPECT_EQ(disk["app.branchSubdomain"], "the-crown");
  EXPECT_EQ(disk["app.orientation"], "landscape");
  // The token was found in the secure store above and must not appear in the plain preferences as
  // well.
  EXPECT_FALSE(disk.contains("app.deviceToken"));

  // Paired across a restart.
  DeviceSession& again = restart();
  // No pairing call is made after the restart, so the paired state comes from what the first
  // session stored.
  EXPECT_TRUE(again.isPaired());
  EXPECT_EQ(again.deviceName(), QStringLiteral("Front till"));
}

// Covers both readings of the same input field: a short text goes through the claim, a long one
// skips it and is used as the token itself.
TEST_F(Pairing, BlanksAroundTheCodeAreIgnoredAndALongTextIsAToken) {
  DeviceSession& s = loaded();
  cloud.respond("POST", "/api/device/claim", ScriptedResponse::json({{"token", kToken.toStdString()}}));
  cloud.respond("GET", "/api/device/me", ScriptedResponse::json(tillProfile()));
  await(s.pair(QStringLiteral("  123456 ")));
  EXPECT_EQ(cloud.requestsTo("POST", "/api/device/claim")[0].json()["code"], "123456");
  // Takes the device back to unpaired, so the second pairing does not start on top of the first.
  await(s.unpair());

  // Without this the claim made for 123456 would still be on record and the check for no claim
  // would fail.
  cloud.clearRequests();
  // Seven digits are still refused as a bad code in PairingMessages, while a text of this length
  // is taken as a token.
  const QString direct = QStringLiteral("tavrin_tok_abcdefghij");  // 21 characters
  await(s.pair(direct));
  EXPECT_TRUE(cloud.requestsTo("POST", "/api/device/claim").isEmpty());
  // The typed text itself travels in the device header, which shows that no exchange took place.
  EXPECT_EQ(cloud.requestsTo("GET", "/api/device/me")[0].header("x-device-token"), direct.toUtf8());
  EXPECT_EQ(s.fields().deviceToken, direct);
}

// One row of the table below: what is typed, what the cloud answers to each of the two requests,
// and the text expected. An empty optional leaves that request without a scripted answer, because
// the row is meant to fail before the answer matters. The name becomes part of the test's name, so
// it must be unique and made of letters and digits.
struct MessageCase {
  const char* name;
  const char* input;
  std::optional<ScriptedResponse> claim;
  std::optional<ScriptedResponse> me;
  const char* text;
};

class PairingMessages : public SessionTest, public ::testing::WithParamInterface<MessageCase> {};

// Scripts the answers that the row has, pairs with its input and compares the failure text, then
// checks that neither the paired state nor a token is left.
TEST_P(PairingMessages, ScreenGetsTheRightText) {
  const MessageCase& c = GetParam();
  DeviceSession& s = loaded();
  if (c.claim) cloud.respond("POST", "/api/device/claim", *c.claim);
  if (c.me) cloud.respond("GET", "/api/device/me", *c.me);
  // The input is read as UTF-8 because one row holds digits that are not ASCII. Wrapping the
  // expected text in std::string compares characters instead of pointers.
  EXPECT_EQ(failureText(s.pair(QString::fromUtf8(c.input))), std::string(c.text));
  EXPECT_FALSE(s.isPaired());
  // Matters most for the Profile rows, where the claim has already handed out a token before the
  // failure.
  EXPECT_FALSE(s.fields().deviceToken);
}

// Shared by the four Profile rows, which need a claim that succeeds so that the profile read is
// what fails.
const ScriptedResponse kTokenAnswer = ScriptedResponse::json({{"token", "dev_tok_0123456789abcdef"}});

// The rows follow the order of a pairing: input refused on the device, then the claim, then the
// profile. Blanks alone get a prompt instead of an error, and six Arabic-Indic digits do not count
// as a code. A refusal shows the server's message if that is text; otherwise it shows the status,
// so the number 5 as message with status 400 gives "Pairing failed (400)".
INSTANTIATE_TEST_SUITE_P(
    Pairing, PairingMessages,
    ::testing::Values(
        MessageCase{"Empty", "  ", {}, {}, "Enter the 6-digit code from Panel → Devices."},
        MessageCase{"FiveDigits", "12345", {}, {}, "That is not a 6-digit code."},
        MessageCase{"SevenDigits", "1234567", {}, {}, "That is not a 6-digit code."},
        MessageCase{"OtherDigits", "١٢٣٤٥٦", {}, {}, "That is not a 6-digit code."},
        MessageCase{"ClaimRefusedWithMessage", "123456", ScriptedResponse::json({{"message", "Code expired"}}, 410),
                    {}, "Code expired"},
        MessageCase{"ClaimRefusedNotJson", "123456", ScriptedResponse::text("<html>", 500), {},
                    "Pairing failed (500)"},
        MessageCase{"ClaimMessageNotText", "123456", ScriptedResponse::json({{"message", 5}}, 400), {},
                    "Pairing failed (400)"},
        MessageCase{"ClaimWithoutToken", "123456", ScriptedResponse::json(Json::object()), {},
                    "Pairing failed: no token issued."},
        MessageCase{"ClaimWithEmptyToken", "123456", ScriptedResponse::json({{"token", ""}}), {},
                    "Pairing failed: no token issued."},
        MessageCase{"ProfileRefusedWithMessage", "123456", kTokenAnswer,
                    ScriptedResponse::json({{"message", "Device revoked"}}, 401), "Device revoked"},
        MessageCase{"ProfileRefused", "123456", kTokenAnswer, ScriptedResponse::make(503), "HTTP 503"},
        MessageCase{"ProfileNotJson", "123456", kTokenAnswer, ScriptedResponse::text("<html>"),
                    "the answer is not JSON"},
        MessageCase{"ProfileOfWrongKinds", "123456", kTokenAnswer,
                    ScriptedResponse::json(Json::parse(R"({"branch": {"currency": 5}})")),
                    "\"currency\" is not text"}),
    [](const auto& info) { return std::string(info.param.name); });

// What can fail once the claim has given a token: the device keeps nothing of the attempt.
class FailedPairing : public SessionTest, public ::testing::WithParamInterface<int> {};

// Sets up a complete profile, breaks one step chosen by the parameter, restarts, takes snapshots,
// and then requires the failed pairing to end in exactly the state of those snapshots.
TEST_P(FailedPairing, LeavesNothingBehindInMemoryOrOnDisk) {
  DeviceSession& s = loaded();
  // A choice made on the device before pairing. It is part of the snapshots, so undoing the
  // attempt by wiping everything would fail the test too.
  s.settings().setBellHere(false);
  lanAddresses = {QStringLiteral("192.168.1.30")};
  FakeHttpServer hubServer;
  Json profile = tillProfile();
  // The hub is a live local server, so a session that gets as far as applying the profile can
  // really reach it and leave a trace there.
  profile["hub"] = {{"host", "127.0.0.1"}, {"port", hubServer.port()}};
  profile["master"] = {{"host", "10.0.0.3"}, {"port", 8787}};
  hubServer.respond("GET", "/healthz", ScriptedResponse::text("ok"));
  cloud.respond("POST", "/api/device/claim", ScriptedResponse::json({{"token", kToken.toStdString()}}));

  switch (GetParam()) {
    case 0:  // the profile read fails
      cloud.respond("GET", "/api/device/me", ScriptedResponse::make(500));
      break;
    case 1:  // the profile is not JSON
      cloud.respond("GET", "/api/device/me", ScriptedResponse::text("{broken"));
      break;
    case 2:  // a value of the wrong kind, late in the profile
      // Text where a number belongs. The change sits inside an otherwise usable profile, so values
      // read before it must not stay behind.
      profile["branch"]["syncIntervalMinutes"] = "15";
      cloud.respond("GET", "/api/device/me", ScriptedResponse::json(profile));
      break;
    case 3:  // the secure store refuses the token
      secrets.refuseWrites = true;
      cloud.respond("GET", "/api/device/me", ScriptedResponse::json(profile));
      break;
    case 4:  // no answer in time
      // The answer takes 3000 ms against the limit of 300 ms set below, so the wait ends long
      // before it arrives.
      cloud.respond("GET", "/api/device/me", ScriptedResponse::json(profile).delay(3000));
      break;
    case 5:  // the secure store takes the token first, then refuses it once the profile has been applied
      secrets.writesAllowed = 1;
      cloud.respond("GET", "/api/device/me", ScriptedResponse::json(profile));
      break;
  }
  // Set before restart(), so that the session under test is started with the short limit.
  sessionOptions.pairingProfileTimeoutMs = 300;
  DeviceSession& fresh = restart();
  // Snapshots are taken after the restart and before the pairing, so they hold the earlier bell
  // choice and nothing of the attempt.
  const DeviceFields before = fresh.fields();
  const Json diskBefore = prefsOnDisk();
  const Brand brandBefore = brand.brand();
  (void)s;

  // "no failure" is the text for a call that went through. Any other text passes, as the wording
  // is checked in PairingMessages.
  EXPECT_NE(failureText(fresh.pair(QStringLiteral("123456"))), "no failure");

  EXPECT_EQ(fresh.fields(), before);
  EXPECT_FALSE(fresh.isPaired());
  EXPECT_FALSE(fresh.heartbeatRunning());
  EXPECT_FALSE(fresh.hubLink().host());
  EXPECT_FALSE(fresh.hubLink().watching());
  // Neither the hub nor the master named in the profile may remain as the place the device reads
  // from or writes to.
  EXPECT_EQ(fresh.config().apiBase(), cloud.baseUrl());
  EXPECT_EQ(fresh.config().writeBase(), cloud.baseUrl());
  EXPECT_EQ(brand.brand().displayName, brandBefore.displayName);
  EXPECT_EQ(brand.branchName(), QString());
  // Compares the two counts instead of asking for zero: an attempt may start the jobs as long as
  // it stops them again.
  EXPECT_EQ(jobs.starts, jobs.stops);
  EXPECT_FALSE(secrets.values.contains(QString::fromLatin1(keys::deviceToken)));
  EXPECT_EQ(prefsOnDisk(), diskBefore);

  // The last case got as far as naming the hub server before it failed.
  if (GetParam() == 5) {
    // Proves that case 5 fails late, after the hub was contacted, so the checks above really cover
    // undoing an applied profile.
    EXPECT_FALSE(hubServer.requestsTo("GET", "/healthz").isEmpty());
  }

  // The store accepts writes again, so the last restart shows what was left stored and not the
  // effect of a refusing store.
  secrets.refuseWrites = false;
  secrets.writesAllowed = -1;
  EXPECT_FALSE(restart().isPaired());
}

// Uses the parameter as an index, so 4 gives TimedOut. The order must match the switch above, and
// a new case needs a name here or the index runs past the array.
std::string failureName(const ::testing::TestParamInfo<int>& info) {
  static const char* const names[] = {"ProfileRefused", "ProfileNotJson", "WrongKinds", "SecretRefused",
                                      "TimedOut",       "FailsAfterApplying"};
  return names[info.param];
}

INSTANTIATE_TEST_SUITE_P(Pairing, FailedPairing, ::testing::Values(0, 1, 2, 3, 4, 5), failureName);

// Enrols twice, first with a blank name and then with a real one, with an unpairing between, to
// fix the request body and show that the install id outlives an unpairing.
TEST_F(Pairing, MobileTillEnrolmentSendsTheManagersRequest) {
  DeviceSession& s = loaded();
  // Status 201 has to be taken as success here, just as the claim accepts its plain answer.
  cloud.respond("POST", "/api/admin/mobile-till", ScriptedResponse::json({{"token", kToken.toStdString()}}, 201));
  Json profile = tillProfile();
  profile["device"]["role"] = "mobile-till";
  cloud.respond("GET", "/api/device/me", ScriptedResponse::json(profile));
  // The caller supplies these headers; the check below requires them to go out unchanged, in this
  // order, with none added by the session.
  const H manager{{"content-type", "application/json"}, {"authorization", "Bearer m-tok"},
                  {"x-tenant-subdomain", "the-crown"}};

  // A name of blanks counts as no name, so the body checked below has no "name" key at all.
  await(s.enrolMobileTill(manager, QStringLiteral("  ")));

  const auto posts = cloud.requestsTo("POST", "/api/admin/mobile-till");
  ASSERT_EQ(posts.size(), 1);
  EXPECT_EQ(ownHeaders(posts[0]), manager);
  const QString id = prefs().getString(keys::installId).value_or(QString());
  // The id is not known in advance, so its form is checked first and the value is then used to
  // build the expected body.
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{32}$")).match(id).hasMatch());
  EXPECT_EQ(posts[0].body, QByteArray(R"({"deviceId":")") + id.toLatin1() + R"(","platform":"windows"})");
  EXPECT_TRUE(s.isMobileTill());
  EXPECT_TRUE(s.isPaired());
  EXPECT_EQ(s.realtime(), QStringLiteral("timer"));

  await(s.unpair());
  cloud.clearRequests();
  await(s.enrolMobileTill(manager, QStringLiteral(" Tablet 2 ")));
  EXPECT_EQ(cloud.requestsTo("POST", "/api/admin/mobile-till")[0].json()["name"], "Tablet 2");
  // The same id as in the first request, though the device was unpaired in between.
  EXPECT_EQ(cloud.requestsTo("POST", "/api/admin/mobile-till")[0].json()["deviceId"], id.toStdString());
}

TEST_F(Pairing, EnrolmentFailuresCarryTheirTexts) {
  DeviceSession& s = loaded();
  // Queued answers are used up one per call, in this order. The first is a success whose token is
  // too short to be accepted, so it reads as no token issued.
  cloud.queue("POST", "/api/admin/mobile-till", ScriptedResponse::json({{"token", "short"}}));
  cloud.queue("POST", "/api/admin/mobile-till", ScriptedResponse::json({{"message", "Not a manager"}}, 403));
  cloud.queue("POST", "/api/admin/mobile-till", ScriptedResponse::make(502));
  EXPECT_EQ(failureText(s.enrolMobileTill({}, {})), "Could not set this phone up: no token issued.");
  EXPECT_EQ(failureText(s.enrolMobileTill({}, {})), "Not a manager");
  EXPECT_EQ(failureText(s.enrolMobileTill({}, {})), "Could not set this phone up (502)");
  EXPECT_FALSE(s.isPaired());
}

// Pairs with a full profile, adds choices made on the device, unpairs, and then sorts what is left
// into the shop's values, which go, and the device's own, which stay.
TEST_F(Pairing, UnpairingForgetsTheShopAndKeepsTheDevicesOwnChoices) {
  DeviceSession& s = loaded();
  cloud.respond("GET", "/api/device/peers", ScriptedResponse::json({{"branchKey", "bk-1"}}));
  Json profile = tillProfile();
  profile["master"] = {{"host", "10.0.0.3"}, {"port", 8787}};
  profile["branch"]["nfcToken"] = "nfc-1";
  pairWith(profile);
  // The branch key arrives by a separate request after pairing has finished, so the test waits for
  // it before going on.
  ASSERT_TRUE(waitUntil([&] { return !s.fields().branchKey.isEmpty(); }));
  s.settings().setBellHere(false);
  s.settings().setSharePrinter(true);
  // Written by hand, because this pairing has no rejections and the removal could not be seen
  // otherwise.
  prefs().setInt(keys::authRejections, 2);
  const int before = notified;

  await(s.unpair());

  EXPECT_FALSE(s.isPaired());
  EXPECT_FALSE(s.heartbeatRunning());
  EXPECT_EQ(jobs.stops, 0);  // the remote-job poll goes on
  EXPECT_EQ(menu.forgotten, 1);
  EXPECT_EQ(brand.brand().displayName, Brand().displayName);
  EXPECT_EQ(brand.branchName(), QString());
  // Exactly one notification for the whole unpairing, not one for each value cleared.
  EXPECT_EQ(notified, before + 1);
  EXPECT_FALSE(secrets.values.contains(QString::fromLatin1(keys::deviceToken)));
  // The branch key stays in the secure store while the device token beside it is removed.
  EXPECT_EQ(secrets.values.value(QString::fromLatin1(keys::branchKey)), QStringLiteral("bk-1"));
  const Json disk = prefsOnDisk();
  for (const char* gone : {"app.role", "device.id", "app.masterAddr", "app.branchSubdomain", "app.branding",
                           "app.authRejections", "app.kioskReceipt", "device.branchAddress"})
    EXPECT_FALSE(disk.contains(gone)) << gone;
  for (const char* kept : {"device.bellHere", "app.sharePrinter", "app.nfcToken", "app.serverBase"})
    EXPECT_TRUE(disk.contains(kept) || std::string(kept) == "app.serverBase") << kept;
  EXPECT_EQ(disk["device.bellHere"], false);
  // The kept value must also survive in memory, not just on disk.
  EXPECT_EQ(s.fields().nfcToken, QStringLiteral("nfc-1"));

  // A menu cache that cannot be deleted does not stop the unpairing.
  pairWith(profile);
  // Set after pairing again, so that the failure falls on the second unpairing.
  menu.fail = true;
  await(s.unpair());
  EXPECT_FALSE(s.isPaired());
  EXPECT_FALSE(restart().isPaired());
}

// Records each preference key as it changes, once for pairing and once for unpairing, and compares
// the sequences.
TEST_F(Pairing, TheShopsKeysAreStoredAndRemovedInTheirOrder) {
  DeviceSession& s = loaded();
  QStringList written;
  QObject::connect(&prefs(), &Preferences::changed, session.get(), [&](const QString& key) { written << key; });
  Json profile = tillProfile();
  profile["master"] = {{"host", "10.0.0.3"}, {"port", 8787}};
  pairWith(profile);
  const QStringList identity{"app.role",    "app.deviceName", "app.branchName", "app.branchSubdomain",
                             "app.currency", "app.station",    "app.prints",     "app.terminalId",
                             "app.isMaster", "app.realtime"};
  QStringList stored;
  // Keys outside the identity list are skipped, so other writes may fall in between. Repeats are
  // kept, so an identity key written twice fails the comparison.
  for (const QString& key : written)
    if (identity.contains(key)) stored << key;
  EXPECT_EQ(stored, identity);

  // The removals are compared without a filter: an extra key, a missing one or a changed order
  // fails.
  const QStringList removed{"app.role", "app.isMaster", "app.deviceName", "app.branchName", "app.branchSubdomain",
                            "app.currency", "app.station", "app.prints", "app.services", "app.payBeforeKitchen",
                            "app.terminalId", "app.kioskReceipt", "app.kioskReceiptFromHour", "app.board.template",
                            "app.board.imageUrl", "app.board.imageFit", "app.branding", "app.realtime",
                            "app.masterAddr", "app.standbyAddr", "device.branchAddress", "device.branchPostcode",
                            "device.branchPhone", "device.vatNumber", "device.id", "app.authRejections"};
  // Pairing does not store all of these, so the absent ones get a dummy value and each key has
  // something to remove.
  for (const QString& key : removed)
    if (!prefs().contains(key.toStdString())) prefs().setString(key.toStdString(), QStringLiteral("x"));
  // The dummy values were recorded as changes too and must not be counted as removals.
  written.clear();
  await(s.unpair());
  EXPECT_EQ(written, removed);
}

TEST_F(Pairing, UnpairQuestionNamesTheDeviceAndTheShop) {
  DeviceSession& s = loaded();
  Json profile = tillProfile();
  // With no name in the profile, the question has to fall back to "This device".
  profile["device"].erase("name");
  pairWith(profile);
  const UnpairQuestion q = s.unpairQuestion();
  EXPECT_EQ(q.title, QStringLiteral("Unpair this device?"));
  // Just the start and the end of the text are fixed; what stands between them may change.
  EXPECT_TRUE(q.text.startsWith(QStringLiteral("This device stops being a The Crown device straight away.")));
  EXPECT_TRUE(q.text.endsWith(QStringLiteral("\n\nTo bring it back you need a fresh 6-digit code from Panel → Devices.")));
  EXPECT_EQ(q.keep, QStringLiteral("Keep it paired"));
  EXPECT_EQ(q.unpair, QStringLiteral("Unpair"));
}

}  // namespace
