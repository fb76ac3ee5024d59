// Stand-alone mode on a real shop store with an in-memory secure store: switching it on pairs the till with its
// own shop, a launch puts it back (or starts unpaired when it cannot), and switching it off leaves nothing
// answering for the shop.
#include "solin/solin_env.h"

#include "session/session_keys.h"
#include "solin/local/local_shop.h"
#include "solin/local/solin_image_server.h"

#include <QTcpServer>

using namespace tavrin;
using namespace tavrin::test;

namespace {

// The tests drive the mode through activate, prepareAtLaunch, uninstall and deactivate, then look
// at what each leaves in the session, the secure store, the preferences and the shop folder.
// Signing in comes before every activation that is meant to succeed, because activation without an
// account throws. A launch is played in a fixed order: session().load(), prepareAtLaunch, then
// session_->load(), so the pairing is read only after the token and role have been kept or
// removed. The scripted cloud records its requests, which lets a test tell network traffic from an
// answer given on the device.
class SolinModeTest : public SolinTest {
 protected:
  SolinModeTest() {
    // The empty list asks for no photographs to follow, so an owed backup can be settled by this
    // one answer.
    cloud.respond("POST", "/api/solin/backup", ScriptedResponse::json({{"missingPhotos", Json::array()}}));
  }
  // Reads the secure store itself, not the session's view of it, so it shows what the next launch
  // would find.
  std::optional<QString> storedToken() { return await(secrets.read(keys::deviceToken)); }
  bool shopFolderExists() { return QDir(mode().folderFor("acc-1")).exists(); }
};

TEST_F(SolinModeTest, ActivatingPairsTheTillWithItsOwnShopAndASecondActivationInstallsNothingNew) {
  signIn();
  await(mode().activate(session(), *session_));
  EXPECT_TRUE(session_->isPaired());
  EXPECT_EQ(session_->role(), "pos");
  EXPECT_TRUE(session_->isSolin());
  EXPECT_FALSE(session().settingUp());
  EXPECT_EQ(logCount("a new shop was set up on this device"), 1);
  EXPECT_EQ(logLine("a new shop was set up on this device")->detail, std::optional<QString>("menu: empty"));
  EXPECT_TRUE(session().backup().dueSince);  // a new shop owes its first backup
  // The pointer is kept for its identity: the second activation must leave this same object in
  // place, not build an equal one.
  LocalShop* first = mode().shop();
  ASSERT_TRUE(first);
  EXPECT_EQ(graph.http.localHandler(), &first->api());

  await(mode().activate(session(), *session_));
  EXPECT_EQ(mode().shop(), first);
  EXPECT_EQ(logCount("a new shop was set up on this device"), 1);
  EXPECT_TRUE(session_->isPaired());
  EXPECT_EQ(device("GET", "/api/device/me").status, 200);
}

TEST_F(SolinModeTest, ActivationNeedsASignedInAccount) {
  try {
    await(mode().activate(session(), *session_));
    // FAIL returns from the test, so the checks after the catch run only when the expected
    // exception was thrown.
    FAIL() << "activated without an account";
  } catch (const SolinStateError& e) {
    EXPECT_STREQ(e.what(), "Sign in to your shop first.");
  }
  // The refusal must come before anything is built: no shop object and no folder on disk.
  EXPECT_FALSE(mode().shop());
  EXPECT_FALSE(shopFolderExists());
}

TEST_F(SolinModeTest, ALaunchPutsAStandAloneTillBackAndSendsTheBackupItOwes) {
  signIn();
  session().setMenuChoice("starter");
  await(mode().activate(session(), *session_));
  const auto token = storedToken();
  ASSERT_TRUE(SolinMode::isSolinToken(token));
  // Without a backup still owed here, the wait after the restart would succeed at once and prove
  // nothing.
  ASSERT_TRUE(session().backup().dueSince);

  restart();
  await(session().load());
  // This must run before session_->load(), which then finds the token still in the secure store
  // and comes up paired.
  await(mode().prepareAtLaunch(session()));
  await(session_->load());
  EXPECT_TRUE(session_->isPaired());
  EXPECT_TRUE(session().showsTill());
  EXPECT_EQ(storedToken(), token);
  // The backup may still be under way when prepareAtLaunch returns, hence the wait. The count of
  // one afterwards shows the launch did not send it twice.
  ASSERT_TRUE(waitUntil([&] { return !session().backup().dueSince; }));
  ASSERT_EQ(cloud.requestsTo("POST", "/api/solin/backup").size(), 1);
  EXPECT_EQ(gunzipJson(cloud.requestsTo("POST", "/api/solin/backup")[0].body)["trigger"], "launch");
  EXPECT_EQ(device("GET", "/api/device/me").status, 200);
}

TEST_F(SolinModeTest, ALaunchWithAnotherShopsTokenStartsAgainUnpaired) {
  signIn();
  await(mode().activate(session(), *session_));
  // This token has the stand-alone prefix but is not the one this shop was given, so recognising
  // the prefix is not enough for the launch to accept it.
  await(secrets.write(keys::deviceToken, "tavrin_solin_00000000000000000000000000000000"));

  restart();
  await(session().load());
  await(mode().prepareAtLaunch(session()));
  EXPECT_TRUE(logged("this till belonged to another shop; it starts again"));
  EXPECT_FALSE(mode().shop());
  EXPECT_FALSE(graph.http.localHandler());
  EXPECT_EQ(storedToken(), std::nullopt);
  // The role has to go together with the token, so that no half of the old pairing outlives the
  // other.
  EXPECT_FALSE(prefs().contains(keys::role));
  await(session_->load());
  EXPECT_FALSE(session_->isPaired());
}

TEST_F(SolinModeTest, ALaunchSignedOutRemovesTheTokenWithoutOpeningAnyStore) {
  // Nobody signs in here, so there is no account whose shop the token could be matched with.
  await(secrets.write(keys::deviceToken, "tavrin_solin_0123456789abcdef0123456789abcdef"));
  prefs().setString(keys::role, "pos");
  await(session().load());
  await(mode().prepareAtLaunch(session()));
  EXPECT_EQ(storedToken(), std::nullopt);
  EXPECT_FALSE(prefs().contains(keys::role));
  EXPECT_FALSE(shopFolderExists());
  // The parent folder is checked as well, which would reveal a store opened under any other
  // account.
  EXPECT_FALSE(QDir(data.support() + "/solin").exists());
}

TEST_F(SolinModeTest, ALaunchKeepsOtherTokens) {
  // This token lacks the tavrin_solin_ prefix, so it belongs to another kind of pairing and must
  // survive a signed-out launch, unlike the one in the test before.
  await(secrets.write(keys::deviceToken, "dev_tok_0123456789abcdef"));
  prefs().setString(keys::role, "kitchen");
  await(session().load());
  await(mode().prepareAtLaunch(session()));
  EXPECT_EQ(storedToken(), std::optional<QString>("dev_tok_0123456789abcdef"));
  EXPECT_EQ(prefs().getString(keys::role), std::optional<QString>("kitchen"));
}

TEST_F(SolinModeTest, AShopWhoseStoreCannotBeOpenedIsLoggedAndTheTillStartsUnpaired) {
  signIn();
  await(mode().activate(session(), *session_));
  // The running shop is let go first, so that its files are not replaced under an open database.
  mode().uninstall();
  // The shop's database becomes a folder: nothing can open it.
  const QString file = QDir(mode().folderFor("acc-1")).filePath("shop.db");
  QFile::remove(file);
  // SQLite keeps its write-ahead log and shared memory beside the database; they go too, leaving
  // nothing of the old store.
  QFile::remove(file + "-wal");
  QFile::remove(file + "-shm");
  ASSERT_TRUE(QDir().mkpath(file));
  await(mode().prepareAtLaunch(session()));
  EXPECT_TRUE(logged("the shop on this device could not be opened"));
  EXPECT_EQ(storedToken(), std::nullopt);
  EXPECT_FALSE(mode().shop());
}

TEST_F(SolinModeTest, APicturePortThatIsTakenGivesTheShopAnotherAndTheShopRuns) {
  signIn();
  await(mode().activate(session(), *session_));
  ASSERT_GT(mode().db()->metaInt("imagePort"), 0);
  // The port the shop will ask for again is one held here (a port just let go could be taken by anybody).
  QTcpServer squatter;
  // Port 0 lets the system choose a free port. The squatter lives to the end of the test, so the
  // port stays taken while the shop starts.
  ASSERT_TRUE(squatter.listen(QHostAddress::LocalHost, 0));
  const int port = int(squatter.serverPort());
  // The port is written while the shop is still open, because db() is the running shop's store;
  // the next activation reads it back.
  mode().db()->setMeta("imagePort", QString::number(port));
  mode().uninstall();
  await(mode().activate(session(), *session_));
  ASSERT_TRUE(mode().shop()->pictures());
  EXPECT_NE(int(mode().shop()->pictures()->port()), port);
  // The replacement port must be stored too, or the next start would ask for the taken one again.
  EXPECT_EQ(mode().db()->metaInt("imagePort"), mode().shop()->pictures()->port());
  EXPECT_EQ(device("GET", "/api/device/me").status, 200);
}

TEST_F(SolinModeTest, AfterSwitchingOffNothingAnswersForTheShopAndItsDataStays) {
  signIn();
  await(mode().activate(session(), *session_));
  // Copied before switching off, which unpairs the session; the copy plays a caller that still
  // holds the old credentials.
  const HttpHeaders oldHeaders = session_->headers();
  const Json order = {{"clientOrderId", "c-1"},
                      {"orderType", "collection"},
                      {"items", Json::array({Json{{"foodItemId", "fi-1"}, {"name", "Flat white"}, {"quantity", 1},
                                                  {"unitPrice", 3.2}, {"station", "kitchen"}}})}};
  ASSERT_EQ(device("POST", "/api/device/orders", order).status, 201);
  await(mode().deactivate(*session_));
  EXPECT_FALSE(session_->isPaired());
  EXPECT_FALSE(mode().shop());
  EXPECT_FALSE(graph.http.localHandler());

  HttpRequest r;
  // The address is the scripted cloud's, so a request that slipped past the local refusal would
  // show up in its record.
  r.url = QUrl(cloud.baseUrl() + "/api/device/me");
  r.headers = oldHeaders;
  const HttpResponse answer = await(graph.http.send(r));
  EXPECT_EQ(answer.status, 404);
  EXPECT_EQ(Json::parse(answer.body.toStdString())["error"], "This till is signed out.");
  EXPECT_TRUE(cloud.requestsTo("GET", "/api/device/me").isEmpty());  // nothing went to the network

  // The store is opened directly, without switching the mode on again, to show the order is still
  // on disk.
  auto store = mode().openDb("acc-1");
  EXPECT_EQ(store->count("orders"), 1);
}

TEST_F(SolinModeTest, StartingPinsAreMadeOnceWhenNoneAreSet) {
  signIn();
  await(mode().activate(session(), *session_));
  const auto boss = prefs().getString(StaffPin::kBossStartKey);
  const auto staff = prefs().getString(StaffPin::kStaffStartKey);
  ASSERT_TRUE(boss && StaffPin::isPinText(*boss, 6));
  ASSERT_TRUE(staff && StaffPin::isPinText(*staff, 4));
  // A second call must keep the PIN already made, and below, one set by hand: 123456 stays 123456.
  mode().ensureStartingPins();
  EXPECT_EQ(prefs().getString(StaffPin::kBossStartKey), boss);
  prefs().setString(StaffPin::kBossStartKey, "123456");
  mode().ensureStartingPins();
  EXPECT_EQ(prefs().getString(StaffPin::kBossStartKey), std::optional<QString>("123456"));
  // `boss` still holds the generated PIN, which must not have been written to the log.
  EXPECT_FALSE(log().asText().contains(*boss));
}

}  // namespace
