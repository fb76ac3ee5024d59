// Restoring a stand-alone shop from its last backup: the whole file is checked before anything is written, the
// import and this till's keys go in one transaction, photographs are checked and written whole, and a restore that
// fails part way can be run again.
#include "solin/solin_env.h"

#include "solin/local/local_shop.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <optional>

using namespace tavrin;
using namespace tavrin::test;

namespace {

// Most tests begin with backedUpShop, which builds a shop, takes the body of its real backup
// upload from the scripted cloud and wipes the shop from the till. It ends signed out, so a test
// signs in again before handing those bytes, or a file altered from them, to restore() or
// failureOf(). Results are mostly read by opening the store for acc-1 directly rather than through
// a running shop. `before` is the store's export from just ahead of the backup and is empty until
// backedUpShop has run.
class SolinRestoreTest : public SolinTest {
 protected:
  SolinRestoreTest() {
    cloud.respond("POST", "/api/solin/backup", ScriptedResponse::json({{"missingPhotos", Json::array()}}));
  }

  // A shop with an order and two pictures, backed up and then gone from this till.
  QByteArray backedUpShop(bool cardMachine = false) {
    signIn();
    await(mode().activate(session(), *session_));
    ShopDb& db = *mode().db();
    db.put("orders", Json{{"_id", "o-1"}, {"payments", Json::array()}});
    // The pictures sit in two different fields, image and alt, so both names reach the backup only
    // if it looks beyond one field.
    db.put("fooditems", Json{{"_id", "fi-1"}, {"image", "solinimg/toast01.jpg"}, {"alt", "solinimg/bagel02.png"}});
    // This setting is what makes a restore report hadCardMachine; without it the result is false.
    if (cardMachine) db.setMetaJson("dojo", Json{{"terminalId", "T100"}});
    QDir().mkpath(db.imagesDir());
    // Each file is 100 bytes of one letter, and the scripted downloads below return the same
    // bytes, so the checksums in the backup match them.
    for (const auto& [name, fill] : {std::pair{"toast01.jpg", 't'}, std::pair{"bagel02.png", 'b'}}) {
      QFile f(QDir(db.imagesDir()).filePath(name));
      f.open(QIODevice::WriteOnly);
      f.write(QByteArray(100, fill));
    }
    // This export still holds the till's own token and branch key, which the uploaded backup
    // leaves out; the tests compare against them.
    before = db.exportAll();
    // The backup is sent before the shop is switched off and its folder removed, since afterwards
    // the uploaded bytes are all that is left of it.
    EXPECT_EQ(await(backup().sendNow("close")), BackupOutcome::sent);
    await(mode().deactivate(*session_));
    await(session().signOut());
    EXPECT_TRUE(QDir(mode().folderFor("acc-1")).removeRecursively());
    cloud.respond("GET", "/api/solin/photos/toast01.jpg", ScriptedResponse::make(200, QByteArray(100, 't')));
    cloud.respond("GET", "/api/solin/photos/bagel02.png", ScriptedResponse::make(200, QByteArray(100, 'b')));
    return cloud.requestsTo("POST", "/api/solin/backup").back().body;
  }

  RestoreResult restore(const QByteArray& bytes) {
    // A successful restore records this time as lastBackupAt, in place of the moment of restoring.
    SolinLatestBackup latest{bytes, QDateTime(QDate(2026, 1, 14), QTime(23, 0))};
    return await(backup().restore(latest, api(apiOptions)));
  }
  // What restoring `bytes` threw.
  QString failureOf(const QByteArray& bytes) {
    try {
      restore(bytes);
    } catch (const std::exception& e) {
      return QString::fromUtf8(e.what());
    }
    // A marker no refusal uses, so callers can compare against it to learn whether the restore
    // went through.
    return QStringLiteral("<restored>");
  }
  static QByteArray backupOf(const Json& file) { return gzip::compress(QByteArray::fromStdString(file.dump())); }

  Json before;
};

// The backup going (the stand-alone shop's objects let go) while a restore fetches a photograph: the restore's
// caller is answered with a failure, not left waiting.
TEST_F(SolinRestoreTest, ARestoreLeftPartWayFailsItsCaller) {
  const QByteArray file = backedUpShop();
  signIn();
  // An event stream stays open after its headers, so the restore is held in the middle of fetching
  // its first photograph.
  cloud.queue("GET", "/api/solin/photos/toast01.jpg", ScriptedResponse::eventStream(200));
  std::optional<QString> failure;
  // The lambda captures nothing: the task is moved into the coroutine's own frame, and `out`
  // refers to a local of the test that outlives it.
  auto restoring = [](QCoro::Task<RestoreResult> task, std::optional<QString>& out) -> QCoro::Task<> {
    // The exception is turned into a value here, so the test can wait for its text instead of
    // having it thrown at the final await.
    const Kept<RestoreResult> kept = co_await keepingFailure(std::move(task));
    out = kept.failed() ? kept.text() : QStringLiteral("<restored>");
  };
  SolinLatestBackup latest{file, QDateTime(QDate(2026, 1, 14), QTime(23, 0))};
  QCoro::Task<> restore = restoring(backup().restore(latest, api(apiOptions)), failure);
  // Waiting for the stream proves the download has begun; letting go any earlier would test a
  // restore that had not got that far.
  ASSERT_TRUE(cloud.waitForStreams(1));
  // The objects go first and the stream closes after, so the fetch ends when its owner no longer
  // exists.
  stack.reset();
  cloud.closeStreams();
  ASSERT_TRUE(waitUntil([&] { return failure.has_value(); }));
  EXPECT_EQ(*failure, "the restore was left");
  // The coroutine is awaited to its end before the locals it refers to go out of scope.
  await(std::move(restore));
}

TEST_F(SolinRestoreTest, TheShopComesBackAsThisTillsWithItsPhotographs) {
  const QByteArray file = backedUpShop(true);
  signIn();
  // Marked as owing a backup first, so the later check that nothing is owed shows the restore
  // cleared it.
  session().markBackupDue(clock.now());
  const RestoreResult result = restore(file);
  EXPECT_EQ(result.missing, 0);
  EXPECT_TRUE(result.hadCardMachine);

  auto db = mode().openDb("acc-1");
  const Json after = db->exportAll();
  // The collections must come back exactly, while the meta may differ where it describes the till
  // and not the shop.
  EXPECT_EQ(after["collections"], before["collections"]);
  const Json& meta = after["meta"];
  EXPECT_EQ(meta["accountId"], "acc-1");
  EXPECT_EQ(meta["deviceId"], session().deviceId().toStdString());
  EXPECT_TRUE(QString::fromStdString(meta["deviceToken"]).startsWith("tavrin_solin_"));
  // The prefix tavrin_solin_ is 13 characters and the random part 32, which makes 45.
  EXPECT_EQ(meta["deviceToken"].get<std::string>().size(), 13u + 32u);
  EXPECT_NE(meta["deviceToken"], before["meta"]["deviceToken"]);
  EXPECT_EQ(meta["branchKey"].get<std::string>().size(), 48u);  // a fresh one: the backup carries none
  EXPECT_NE(meta["branchKey"], before["meta"]["branchKey"]);
  EXPECT_FALSE(meta.contains("imagePort"));
  // The serials are stored as text and compared as numbers, since as text "10" would sort before
  // "9". The restored one must be higher than the old.
  EXPECT_GT(std::stoll(meta["menuSerial"].get<std::string>()), std::stoll(before["meta"]["menuSerial"].get<std::string>()));
  EXPECT_EQ(meta["createdAt"], before["meta"]["createdAt"]);
  for (const auto& [name, fill] : {std::pair{"toast01.jpg", 't'}, std::pair{"bagel02.png", 'b'}}) {
    QFile f(QDir(db->imagesDir()).filePath(name));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << name;
    EXPECT_EQ(f.readAll(), QByteArray(100, fill));
  }
  EXPECT_FALSE(session().backup().dueSince);
  EXPECT_EQ(session().backup().lastBackupAt, QDateTime(QDate(2026, 1, 14), QTime(23, 0)));
  EXPECT_EQ(logLine("the shop was restored from its last backup")->detail,
            std::optional<QString>("2 photographs, 0 missing"));

  // The restored shop opens on this till without being set up again.
  db->close();
  await(mode().activate(session(), *session_));
  // Not seeded means activation found the restored data and did not set up a new shop over it.
  EXPECT_FALSE(mode().shop()->seeded());
  EXPECT_TRUE(session_->isPaired());
}

TEST_F(SolinRestoreTest, PhotographsWithAWrongChecksumAreMissingAndUnsafeNamesAreLeftOut) {
  backedUpShop();
  signIn();
  // The six entries take different paths. toast01.jpg is fetched but fails its checksum,
  // bagel02.png is fetched and kept, and gone0001.jpg is asked for but has no scripted answer. The
  // two names with path separators and the entry that is no object are dropped without a request
  // and are not counted as missing.
  Json file = {{"format", "tavrin-solin-backup.v1"},
               {"trigger", "close"},
               {"summary", Json::object()},
               {"photos", Json::array({Json{{"name", "toast01.jpg"}, {"sha256", std::string(64, '0')}},
                                       Json{{"name", "../../evil.png"}, {"sha256", ""}},
                                       Json{{"name", "a\\b\\cdefg.png"}},
                                       Json{{"name", "bagel02.png"},
                                            {"sha256", QCryptographicHash::hash(QByteArray(100, 'b'),
                                                                                QCryptographicHash::Sha256)
                                                           .toHex()
                                                           .toStdString()}},
                                       Json{{"name", "gone0001.jpg"}}, "not an object"})},
               {"shop", before}};
  const RestoreResult result = restore(backupOf(file));
  EXPECT_EQ(result.missing, 2);  // the wrong checksum and the one the service does not have
  EXPECT_FALSE(result.hadCardMachine);
  const QString images = QDir(mode().folderFor("acc-1")).filePath("images");
  EXPECT_FALSE(QFile::exists(QDir(images).filePath("toast01.jpg")));
  EXPECT_TRUE(QFile::exists(QDir(images).filePath("bagel02.png")));
  // The exact listing also catches a partial or temporary file left under some other name.
  EXPECT_EQ(QDir(images).entryList(QDir::Files), QStringList{"bagel02.png"});
  EXPECT_FALSE(QFile::exists(QDir(data.support()).filePath("evil.png")));
  EXPECT_FALSE(QFile::exists(QDir(mode().folderFor("acc-1")).filePath("evil.png")));
  QStringList asked;
  // Only downloads are gathered, because the upload made by backedUpShop is in the same record.
  for (const RecordedRequest& r : cloud.requests())
    if (r.method == "GET") asked << r.path;
  EXPECT_EQ(asked, (QStringList{"/api/solin/photos/toast01.jpg", "/api/solin/photos/bagel02.png",
                                "/api/solin/photos/gone0001.jpg"}));
}

TEST_F(SolinRestoreTest, AFileThatIsNoBackupIsRefusedBeforeAnythingIsWritten) {
  const QByteArray good = backedUpShop();
  signIn();
  // Each altered file is a fresh copy of the good one with a single change, so a refusal can only
  // come from that change.
  Json otherFormat = gunzipJson(good);
  otherFormat["format"] = "tavrin-solin-backup.v2";
  Json shopOfAnotherFormat = gunzipJson(good);
  shopOfAnotherFormat["shop"]["format"] = "tavrin-solin-backup.v1";
  Json incomplete = gunzipJson(good);
  incomplete["shop"].erase("meta");
  // 9 * 1024 * 1024 is 9,437,184 spaces, which compress to very little; the size has to be limited
  // as the file unpacks, not by its length on arrival.
  QByteArray bomb = gzip::compress(QByteArray(9 * 1024 * 1024, ' '));
  // The cases run from the outer layer inward: the compression, the kind of JSON, the format marks
  // and the parts of the shop. The last one is well-formed JSON, 5,000 lists deep, so it is
  // refused for its depth alone.
  const std::vector<std::pair<const char*, QByteArray>> cases = {
      {"not gzip", QByteArray::fromStdString(gunzipJson(good).dump())},
      {"cut short", good.left(good.size() / 2)},
      {"damaged", QByteArray(good).replace(good.size() / 2, 8, QByteArray(8, '\xff'))},
      {"larger than any shop", bomb},
      {"gzip of something else", gzip::compress("hello")},
      {"gzip of a list", gzip::compress("[1,2,3]")},
      {"another format", backupOf(otherFormat)},
      {"a whole backup where the shop should be", backupOf(shopOfAnotherFormat)},
      {"a shop without its meta", backupOf(incomplete)},
      {"nested beyond reason", gzip::compress(QByteArray(5000, '[') + QByteArray(5000, ']'))},
  };
  for (const auto& [name, bytes] : cases) {
    SCOPED_TRACE(name);
    EXPECT_NE(failureOf(bytes), "<restored>");
    // backedUpShop removed this folder, so finding it again would mean something was written
    // before the file had been checked.
    EXPECT_FALSE(QDir(mode().folderFor("acc-1")).exists());
  }
  EXPECT_EQ(failureOf(backupOf(otherFormat)), "This is not a Tavrin Solin backup.");
  EXPECT_EQ(failureOf(backupOf(incomplete)), "The backup is incomplete.");

  // Over an existing store, a refused file leaves it as it was.
  restore(good);
  auto db = mode().openDb("acc-1");
  // The backup does not hold this order, so an import that had started before the refusal would
  // show as its loss.
  db->put("orders", Json{{"_id", "o-new"}});
  const Json kept = db->exportAll()["collections"];
  // The store is closed before the restore opens the same database for itself.
  db->close();
  EXPECT_NE(failureOf(backupOf(incomplete)), "<restored>");
  EXPECT_EQ(mode().openDb("acc-1")->exportAll()["collections"], kept);
}

// Found by generated files: a long text was held many times over (a 408 KB file whose meta holds a text of 400 MB
// took 3 GB), and a key that came twice was read once by the check and the other time by the import.
TEST_F(SolinRestoreTest, AFileBeyondAnyShopsIsRefusedAndTheShopLeftAsItWas) {
  const QByteArray good = backedUpShop();
  signIn();
  restore(good);
  auto shopNow = [this] {
    Json all = mode().openDb("acc-1")->exportAll();
    // The export time changes from one export to the next and would make two equal shops compare
    // as different.
    all.erase("exportedAt");
    return all;
  };
  const Json kept = shopNow();
  // The limit a till has.
  largestRestore = std::int64_t(1) << 30;
  restart();
  signIn();

  // The file is compressed block by block, so the test never holds the whole text itself: 400
  // blocks of 1,048,576 bytes make 419,430,400.
  gzip::Writer longMeta;
  longMeta.add(R"({"format":"tavrin-solin-backup.v1","photos":[],"shop":{"format":"tavrin-solin-shop.v1","meta":{"note":")");
  const QByteArray block(1024 * 1024, 'a');
  for (int mb = 0; mb < 400; ++mb) longMeta.add(block);
  longMeta.add(R"("},"collections":{}}})");
  const QByteArray longFile = longMeta.finish();
  // Under 430,080 bytes compressed, so the length of the file gives no hint of what it unpacks to.
  EXPECT_LT(longFile.size(), 420 * 1024);

  Json otherShop = before;
  otherShop["collections"]["orders"] = Json::array({Json{{"_id", "o-other"}}});
  const std::string shopText = before.dump();
  const std::string otherText = otherShop.dump();
  // Joined as text because a Json object cannot hold the same key twice. The two shops differ in
  // their orders, so it would matter which of them was checked and which imported.
  const QByteArray twice = gzip::compress(QByteArray::fromStdString(
      R"({"format":"tavrin-solin-backup.v1","photos":[],"shop":)" + shopText + R"(,"shop":)" + otherText + "}"));
  const std::vector<std::pair<QByteArray, QString>> cases = {
      {longFile, "The backup holds a text longer than any shop's."},
      {twice, "The backup names the same key twice in one place."},
  };
  for (const auto& [file, refusal] : cases) {
    SCOPED_TRACE(refusal.toStdString());
    EXPECT_EQ(failureOf(file), refusal);
    // Compared after every refusal, so a case that damaged the shop is named by its own trace.
    EXPECT_EQ(shopNow(), kept);
  }
}

TEST_F(SolinRestoreTest, AFailureAfterTheImportLeavesAConsistentStoreAndARetrySucceeds) {
  const QByteArray file = backedUpShop();
  signIn();
  // The pictures folder is a file: the first photograph cannot be written.
  const QString images = QDir(mode().folderFor("acc-1")).filePath("images");
  // The folder is made by hand because backedUpShop removed it, and the blocking file needs a
  // place to stand.
  QDir().mkpath(mode().folderFor("acc-1"));
  {
    QFile blocker(images);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  }
  // The blocked folder stops only the photographs, which are written after the import has been
  // committed, so the data is expected to be in the store already.
  EXPECT_NE(failureOf(file), "<restored>");
  auto db = mode().openDb("acc-1");
  EXPECT_EQ(db->meta("accountId"), std::optional<QString>("acc-1"));
  EXPECT_TRUE(SolinMode::isSolinToken(db->meta("deviceToken")));
  EXPECT_EQ(db->count("orders"), 1);
  db->close();

  // With the blocker gone the same bytes are restored again. The count of orders stays at 1, which
  // shows that a second import replaces the first and does not add to it.
  QFile::remove(images);
  const RestoreResult result = restore(file);
  EXPECT_EQ(result.missing, 0);
  EXPECT_EQ(mode().openDb("acc-1")->count("orders"), 1);
  EXPECT_TRUE(QFile::exists(QDir(images).filePath("toast01.jpg")));
}

TEST_F(SolinRestoreTest, AnOlderBackupWithTheTillsSecretsStillRestoresWithAFreshToken) {
  backedUpShop();
  signIn();
  Json file = {{"format", "tavrin-solin-backup.v1"}, {"trigger", "close"}, {"summary", Json::object()},
               {"photos", Json::array()}, {"shop", before}};
  // Three recognisable values are planted to follow each one: the token must be replaced, the port
  // dropped, and the branch key kept because the file carries one. A file without a branch key
  // gets a fresh one instead.
  file["shop"]["meta"]["deviceToken"] = "tavrin_solin_oldoldoldoldoldoldoldoldoldoldoldo";
  file["shop"]["meta"]["branchKey"] = std::string(48, 'a');
  file["shop"]["meta"]["imagePort"] = "5555";
  restore(backupOf(file));
  auto db = mode().openDb("acc-1");
  EXPECT_NE(db->meta("deviceToken"), std::optional<QString>("tavrin_solin_oldoldoldoldoldoldoldoldoldoldoldo"));
  EXPECT_EQ(db->meta("branchKey"), std::optional<QString>(QString(48, 'a')));
  EXPECT_FALSE(db->meta("imagePort"));
}

TEST_F(SolinRestoreTest, ARestoreNeedsASignedInAccount) {
  try {
    // An empty object is no backup either, so getting the sign-in message shows that the account
    // is checked before the file.
    restore(gzip::compress("{}"));
    FAIL() << "restored while signed out";
  } catch (const SolinStateError& e) {
    EXPECT_STREQ(e.what(), "Sign in to your shop first.");
  }
}

}  // namespace
