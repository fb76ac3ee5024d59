// Backups of the stand-alone shop: the file exactly as it goes to the account service, the summary at its head,
// the photographs it lists and uploads, one send at a time, and what the screens say of it.
#include "solin/solin_env.h"

#include "solin/local/local_shop.h"
#include "solin/mode/backup_summary.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <optional>

using namespace tavrin;
using namespace tavrin::test;

namespace {

// Checks the backup of a shop on its way from the store to the account service: what the gzipped
// file holds, how its summary is counted, which photographs are listed and uploaded, and how sends
// wait, fail and stay owed. The fixture answers a backup with no photographs wanted unless a test
// scripts something else. open() must come before db(), images(), picture() and fill(), since
// these work on the activated shop's store. Sale times are written with isoAgo(), counted back
// from the test's own now, so that each falls in a known window of the summary.
QString isoAgo(const QDateTime& now, qint64 seconds) {
  return now.addSecs(-seconds).toUTC().toString(Qt::ISODate);
}

// Also serves for takings, which share these three fields. The extra fields are set last, so they
// add to the payment or replace what it has.
Json payment(const QString& at, double amount, const char* method, Json extra = Json::object()) {
  Json p = {{"at", at.toStdString()}, {"amount", amount}, {"method", method}};
  for (auto& [k, v] : extra.items()) p[k] = v;
  return p;
}

class SolinBackupTest : public SolinTest {
 protected:
  SolinBackupTest() {
    // A standing answer for each backup. An answer queued for the same request is used first, and
    // for one request, so a test can refuse a single send and let the next succeed.
    cloud.respond("POST", "/api/solin/backup", ScriptedResponse::json({{"missingPhotos", Json::array()}}));
  }

  // The sign-in comes first, since activation takes the shop of the signed-in account.
  void open() {
    signIn();
    await(mode().activate(session(), *session_));
  }
  ShopDb& db() { return *mode().db(); }
  QString images() { return db().imagesDir(); }
  // Makes the folder if need be and replaces a file of the same name. The fill letter lets a test
  // change the bytes without changing the size.
  void picture(const QString& name, qint64 size, char fill = 'x') {
    QDir().mkpath(images());
    QFile f(QDir(images()).filePath(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(size, fill));
  }
  // A shop with sales over the last month, a taking, a Dojo merchant check and pictures on its items.
  void fill() {
    const QDateTime now = clock.now();
    // Two live payments inside one day, 10.50 in cash and 4.25 by card through Dojo. By the rules
    // of the summary cases below they make one sale of 14.75.
    db().put("orders", Json{{"_id", "o-1"},
                            {"payments", Json::array({payment(isoAgo(now, 3600), 10.5, "cash"),
                                                      payment(isoAgo(now, 1800), 4.25, "Card",
                                                              {{"provider", "dojo"}})})}});
    // The payments are 3 and 10 days old: the first counts in the 7 and 30 day windows, the second
    // in the 30 day window alone.
    db().put("orders", Json{{"_id", "o-2"},
                            {"payments", Json::array({payment(isoAgo(now, 3 * 86400), 3, "card"),
                                                      payment(isoAgo(now, 10 * 86400), 7, "cash")})}});
    // None of these three may count: a refund, a failed payment and a voided one. Amounts near 100
    // would stand out at once in the totals.
    db().put("orders", Json{{"_id", "o-3"},
                            {"payments", Json::array({payment(isoAgo(now, 7200), 99, "refund"),
                                                      payment(isoAgo(now, 7200), 98, "cash", {{"isSuccess", false}}),
                                                      payment(isoAgo(now, 7200), 97, "cash",
                                                              {{"voidedAt", "2026-01-15T10:00:00Z"}})})}});
    // Payments that are no list must be passed over without stopping the backup.
    db().put("orders", Json{{"_id", "o-4"}, {"payments", "not a list"}});
    // The amount is text and "card" stands inside the method in mixed case. Together with o-1 the
    // last day comes to 2 sales and 14.75 + 2.50 = 17.25, of which 6.75 by card.
    db().put("takings", Json{{"_id", "t-1"}, {"at", isoAgo(now, 600).toStdString()}, {"amount", "2.50"},
                             {"method", "debit-CARD"}});
    // Five mentions that should come to two photographs: toast01.jpg appears three times, one name
    // climbs out of the folder, and gone99.webp has no file.
    db().put("fooditems", Json{{"_id", "fi-pic"}, {"name", "Toast"}, {"image", "solinimg/toast01.jpg"},
                               {"gallery", Json::array({"solinimg/toast01.jpg", "solinimg/bagel_2.png",
                                                        "solinimg/toast01.jpg", "solinimg/../etc.png",
                                                        "solinimg/gone99.webp"})}});
    db().setMetaJson("dojo", Json{{"terminalId", "T1"},
                                  {"lastPaymentAt", "2026-01-15T11:59:00Z"},
                                  {"midCheck", {{"result", "same"}}}});
    picture("toast01.jpg", 1000, 't');
    picture("bagel_2.png", 2000, 'b');
  }
  Json lastFile() {
    // Gives a null value where no backup has gone. Reading a key with value() throws on null, so
    // callers need a send before they ask.
    const auto sent = cloud.requestsTo("POST", "/api/solin/backup");
    return sent.isEmpty() ? Json() : gunzipJson(sent.back().body);
  }
};

TEST_F(SolinBackupTest, TheFileIsTheShopExportWithItsSummaryAndPhotographsInKeyOrder) {
  open();
  fill();
  ASSERT_EQ(await(backup().sendNow("manual")), BackupOutcome::sent);
  const auto sent = cloud.requestsTo("POST", "/api/solin/backup");
  ASSERT_EQ(sent.size(), 1);
  EXPECT_EQ(sent[0].header("content-type"), "application/gzip");
  EXPECT_EQ(sent[0].header("authorization"), "Bearer tok-acc-1");
  const Json file = gunzipJson(sent[0].body);

  // Json keeps the order in which keys were added, so this checks the order in the file: the
  // summary and the photographs stand ahead of the much larger shop.
  std::vector<std::string> keys;
  for (const auto& [k, v] : file.items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"format", "trigger", "summary", "photos", "shop"}));
  EXPECT_EQ(file["format"], "tavrin-solin-backup.v1");
  EXPECT_EQ(file["trigger"], "manual");

  // The summary, against the stored one (TAVRIN_UPDATE_GOLDEN=1 rewrites it); the worker's reading of stored
  // documents gives what reading the decoded export gives.
  const QString golden = QStringLiteral(TAVRIN_TEST_AREA_DIR) + "/golden/backup_summary.json";
  // In this mode the summary just made is written and then compared with itself, so the run passes
  // whatever it holds. A changed file has to be read through before it is kept.
  if (qEnvironmentVariable("TAVRIN_UPDATE_GOLDEN") == "1") {
    QFile out(golden);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(QByteArray::fromStdString(file["summary"].dump(2) + "\n"));
  }
  QFile in(golden);
  ASSERT_TRUE(in.open(QIODevice::ReadOnly)) << "no stored summary (TAVRIN_UPDATE_GOLDEN=1 writes it)";
  EXPECT_EQ(file["summary"], Json::parse(in.readAll().toStdString()));
  // The windows and exportedAt both hang on the time, so the clock must stand where it stood when
  // the backup was made.
  EXPECT_EQ(file["summary"], BackupSummary::fromExport(file["shop"], clock.now()));

  // Each picture once, safe names of files that exist only, with their checksums.
  ASSERT_EQ(file["photos"].size(), 2u);
  EXPECT_EQ(file["photos"][0]["name"], "toast01.jpg");
  EXPECT_EQ(file["photos"][0]["size"], 1000);
  EXPECT_EQ(file["photos"][0]["sha256"],
            QCryptographicHash::hash(QByteArray(1000, 't'), QCryptographicHash::Sha256).toHex().toStdString());
  // The order is that of first mention in the shop's data, where the item's image names
  // toast01.jpg before the gallery names this one.
  EXPECT_EQ(file["photos"][1]["name"], "bagel_2.png");

  // The shop is the store's export, without this till's secrets.
  Json shop = file["shop"];
  Json expected = db().exportAll();
  // Shows that the store does hold the token, so that its absence from the file below proves it
  // was taken out.
  EXPECT_TRUE(expected["meta"].contains("deviceToken"));
  expected["meta"].erase("deviceToken");
  expected["meta"].erase("branchKey");
  EXPECT_FALSE(shop["meta"].contains("deviceToken"));
  EXPECT_FALSE(shop["meta"].contains("branchKey"));
  // The two exports are made at different moments, so this field may differ. The rest is compared
  // as text, order included.
  shop.erase("exportedAt");
  expected.erase("exportedAt");
  EXPECT_EQ(shop.dump(), expected.dump());
  EXPECT_TRUE(logged("the backup went to Tavrin"));
  // The size logged is that of the compressed body as sent, in units of 1024 bytes rounded to the
  // nearest whole one.
  EXPECT_EQ(logLine("the backup went to Tavrin")->detail,
            QStringLiteral("manual, %1 KB, 0 photographs to send").arg(qRound64(sent[0].body.size() / 1024.0)));
}

struct SummaryCase {
  const char* name;
  Json collections;
  Json meta;
  // A case names the fields it is about, and others are not looked at.
  Json expected;  // the fields checked
};

TEST(BackupSummaryTest, Cases) {
  const QDateTime now(QDate(2026, 3, 5), QTime(12, 0), Qt::UTC);
  auto ago = [&](qint64 s) { return isoAgo(now, s); };
  // An order is one sale in each window that holds at least one live payment of it, however many
  // it has, and its amounts go to the windows by the age of each payment. So payments 3 and 10
  // days old give no sale in the last day, one of 3 in the last 7 days and one of 13 in the last
  // 30. A taking is a sale by itself.
  auto window = [](int sales, double total, double card, double cash, double dojo) {
    return Json{{"sales", sales}, {"total", total}, {"card", card}, {"cash", cash}, {"dojo", dojo}};
  };
  // Total, card and cash are each rounded from their own sum, so they need not add up: 1.005 in
  // cash, held just below that value, gives 1.0, while 3.005 in all gives 3.01. Reading is lenient
  // about amounts but not about times: "lots" counts as a sale of 0, "yesterday" drops the taking.
  // A voidedAt of null does not void a payment, and a taking without a method is cash, which makes
  // 4 + 8 + 16 = 28 in that case.
  const std::vector<SummaryCase> cases = {
      {"an empty shop", Json::object(), Json::object(),
       {{"itemCount", 0}, {"orderCount", 0}, {"firstSaleAt", nullptr}, {"lastSaleAt", nullptr},
        {"lastDojoPaymentAt", nullptr}, {"midCheck", nullptr}, {"last1d", window(0, 0, 0, 0, 0)},
        {"last7d", window(0, 0, 0, 0, 0)}, {"last30d", window(0, 0, 0, 0, 0)}}},
      {"two live payments in the last day are one sale",
       {{"orders", Json::array({Json{{"payments", Json::array({payment(ago(60), 1.005, "cash"),
                                                             payment(ago(120), 2, "card")})}}})}},
       Json::object(),
       {{"last1d", window(1, 3.01, 2, 1.0, 0)}, {"last7d", window(1, 3.01, 2, 1.0, 0)},
        {"last30d", window(1, 3.01, 2, 1.0, 0)}}},
      {"payments 3 and 10 days old",
       {{"orders", Json::array({Json{{"payments", Json::array({payment(ago(3 * 86400), 3, "cash"),
                                                             payment(ago(10 * 86400), 10, "cash")})}}})}},
       Json::object(),
       {{"last1d", window(0, 0, 0, 0, 0)}, {"last7d", window(1, 3, 0, 3, 0)}, {"last30d", window(1, 13, 0, 13, 0)},
        {"firstSaleAt", now.addSecs(-10 * 86400).toString(Qt::ISODateWithMs).toStdString()}}},
      {"voided, failed and refund payments are not counted",
       {{"orders", Json::array({Json{{"payments",
                                      Json::array({payment(ago(60), 5, "refund"),
                                                   payment(ago(60), 6, "cash", {{"isSuccess", false}}),
                                                   payment(ago(60), 7, "cash", {{"voidedAt", "x"}}),
                                                   payment(ago(60), 8, "cash", {{"voidedAt", nullptr},
                                                                                 {"isSuccess", true}})})}}})}},
       Json::object(), {{"last1d", window(1, 8, 0, 8, 0)}}},
      {"card in any case and inside a word; anything else is cash",
       {{"takings", Json::array({payment(ago(60), 1, "CaRd"), payment(ago(60), 2, "giftcards"),
                                 payment(ago(60), 4, "voucher"), payment(ago(60), 8, ""),
                                 Json{{"at", ago(60).toStdString()}, {"amount", 16}}})}},
       Json::object(), {{"last1d", window(5, 31, 3, 28, 0)}}},
      {"amounts as text, unreadable times left out",
       {{"takings", Json::array({Json{{"at", ago(60).toStdString()}, {"amount", "2.50"}, {"method", "cash"}},
                                 Json{{"at", "yesterday"}, {"amount", 100}, {"method", "cash"}},
                                 Json{{"at", ago(60).toStdString()}, {"amount", "lots"}, {"method", "cash"}}})}},
       Json::object(), {{"last1d", window(2, 2.5, 0, 2.5, 0)}}},
      {"the meta's later Dojo payment and its merchant check",
       {{"orders", Json::array({Json{{"payments", Json::array({payment(ago(600), 5, "card",
                                                                       {{"provider", "dojo"}})})}}})},
        {"fooditems", Json::array({Json{{"_id", "a"}}, Json{{"_id", "b"}}})}},
       {{"dojo", R"({"lastPaymentAt":"2026-03-05T11:59:00Z","midCheck":{"result":"differs"}})"}},
       {{"lastDojoPaymentAt", "2026-03-05T11:59:00.000Z"}, {"midCheck", "differs"}, {"itemCount", 2},
        {"orderCount", 1}, {"last1d", window(1, 5, 5, 0, 5)}}},
      {"an earlier meta Dojo payment keeps the sale's",
       {{"orders", Json::array({Json{{"payments", Json::array({payment(ago(60), 5, "card",
                                                                       {{"provider", "dojo"}})})}}})}},
       {{"dojo", R"({"lastPaymentAt":"2026-03-01T00:00:00Z"})"}},
       {{"lastDojoPaymentAt", QDateTime::fromString(ago(60), Qt::ISODate).toString(Qt::ISODateWithMs).toStdString()},
        {"midCheck", nullptr}}},
  };
  for (const SummaryCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Json exportMap = {{"format", "tavrin-solin-shop.v1"}, {"meta", c.meta}, {"collections", c.collections}};
    const Json s = BackupSummary::fromExport(exportMap, now);
    EXPECT_EQ(s["exportedAt"], "2026-03-05T12:00:00.000Z");
    // The summary is const here, and the JSON library does not allow reading an absent key from a
    // const object, so an expected name must be one that the summary writes.
    for (const auto& [key, value] : c.expected.items()) EXPECT_EQ(s[key], value) << key;
  }
}

TEST_F(SolinBackupTest, PhotographsAreListedOnceWithinTheirSizeBoundsAndTheirChecksumsAreKept) {
  open();
  // The bound is inclusive: a picture of exactly the largest size is taken and one byte more is
  // not.
  picture("exact3m.jpg", SolinBackup::kLargestPhoto);
  picture("over3mb.jpg", SolinBackup::kLargestPhoto + 1);
  picture("empty0.png", 0);
  picture("good01.webp", 10, 'a');
  const std::string text =
      R"({"a":"solinimg/exact3m.jpg","b":"solinimg/over3mb.jpg","c":"solinimg/empty0.png","d":"solinimg/good01.webp",)"
      R"("e":"solinimg/exact3m.jpg","f":"solinimg/short.jpg","g":"solinimg/good01.webpX","h":"solinimg/x.gif"})";
  // Names are picked out of plain text, once each and in order of first mention. The files are not
  // looked at, so the oversized and the empty one are still listed; photoOf() is the step that
  // drops them.
  EXPECT_EQ(SolinBackup::photoNames(text),
            (QStringList{"exact3m.jpg", "over3mb.jpg", "empty0.png", "good01.webp"}));
  // One store of checksums is passed to each call, which is what lets the later calls find the
  // earlier result.
  PhotoHashes hashes;
  EXPECT_TRUE(SolinBackup::photoOf(images(), "exact3m.jpg", hashes));
  EXPECT_FALSE(SolinBackup::photoOf(images(), "over3mb.jpg", hashes));
  EXPECT_FALSE(SolinBackup::photoOf(images(), "empty0.png", hashes));
  EXPECT_FALSE(SolinBackup::photoOf(images(), "absent.jpg", hashes));
  // A name with a path in it gives nothing, so a name cannot lead out of the pictures folder.
  EXPECT_FALSE(SolinBackup::photoOf(images(), "../x/good01.webp", hashes));
  const auto first = SolinBackup::photoOf(images(), "good01.webp", hashes);
  ASSERT_TRUE(first);
  // The checksum is kept by name and size: the file is not read again while they stay.
  picture("good01.webp", 10, 'b');
  // The bytes are now all 'b', yet the old checksum comes back. A picture whose contents change
  // has to change its name or size as well to be noticed.
  EXPECT_EQ(SolinBackup::photoOf(images(), "good01.webp", hashes)->sha256, first->sha256);
  picture("good01.webp", 11, 'b');
  // One byte longer, so the kept checksum no longer fits and the file is read again.
  EXPECT_NE(SolinBackup::photoOf(images(), "good01.webp", hashes)->sha256, first->sha256);
}

TEST_F(SolinBackupTest, MissingPhotographsAreUploadedAndARefusalStopsOrSkipsByItsCode) {
  open();
  picture("aaaaaa.jpg", 5);
  picture("bbbbbb.png", 5);
  picture("cccccc.webp", 5);
  // The service's list is not taken as it comes: the name with a path and the one without a file
  // must lead to no upload, and the names after them still have their turn.
  const Json missing = Json::array({"aaaaaa.jpg", "bbbbbb.png", "../../x.png", "nothere.jpg", "cccccc.webp"});
  cloud.respond("POST", "/api/solin/backup", ScriptedResponse::json({{"missingPhotos", missing}}));
  // This code concerns one picture, so the refusal skips it and the next one goes.
  cloud.queue("PUT", "/api/solin/photos/aaaaaa.jpg", ScriptedResponse::json({{"error", "Odd picture"},
                                                                             {"code", "bad_photo"}}, 400));
  cloud.respond("PUT", "/api/solin/photos/bbbbbb.png", ScriptedResponse::make(200));
  cloud.queue("PUT", "/api/solin/photos/cccccc.webp", ScriptedResponse::make(200));
  // The outcome speaks for the backup file. A photograph that was refused does not turn it into a
  // failure.
  EXPECT_EQ(await(backup().sendNow("manual")), BackupOutcome::sent);
  QStringList puts;
  for (const RecordedRequest& r : cloud.requests())
    if (r.method == "PUT") puts << r.path + " " + r.header("content-type");
  // Uploads follow the order of the service's list, and the content type comes from the file's
  // extension.
  EXPECT_EQ(puts, (QStringList{"/api/solin/photos/aaaaaa.jpg image/jpeg", "/api/solin/photos/bbbbbb.png image/png",
                               "/api/solin/photos/cccccc.webp image/webp"}));
  // Three uploads were tried and one was refused, so the line counts two.
  EXPECT_TRUE(logged("2 photographs went with the backup"));
  EXPECT_EQ(logLine("a photograph did not go with the backup")->detail, std::optional<QString>("aaaaaa.jpg: Odd picture"));

  // "too_many" leaves the rest for the next backup.
  cloud.clearRequests();
  // Unlike the refusal above, this code is about the sender and not the picture, so trying the
  // next one would be refused as well.
  cloud.queue("PUT", "/api/solin/photos/aaaaaa.jpg",
              ScriptedResponse::json({{"error", "Slow down"}, {"code", "too_many"}}, 429));
  EXPECT_EQ(await(backup().sendNow("manual")), BackupOutcome::sent);
  int putsAfter = 0;
  for (const RecordedRequest& r : cloud.requests()) putsAfter += r.method == "PUT";
  // The first upload was refused and the other two were not tried.
  EXPECT_EQ(putsAfter, 1);
}

TEST_F(SolinBackupTest, TwoSendsGoOneAfterTheOther) {
  open();
  // A stream keeps the answer open, which holds the first send at the service for as long as the
  // test needs.
  cloud.queue("POST", "/api/solin/backup", ScriptedResponse::eventStream(200));
  // Both tasks start as they are made, and neither is awaited until the stream is closed; awaiting
  // the first here would not end.
  auto first = backup().sendNow("manual");
  auto second = backup().dayClosed();
  ASSERT_TRUE(cloud.waitForRequests(1));
  ASSERT_TRUE(waitUntil([&] { return backup().waiting() == 1; }));
  // The second send is known to be waiting by now, so a count of one shows that it has not gone
  // out beside the first.
  EXPECT_EQ(cloud.requestsTo("POST", "/api/solin/backup").size(), 1);
  ASSERT_TRUE(cloud.waitForStreams(1));
  // The answer is complete only when the stream closes. It names no photographs list, which is
  // read as nothing wanted.
  cloud.push(R"({"notice":"Got it."})");
  cloud.closeStreams();
  EXPECT_EQ(await(std::move(first)), BackupOutcome::sent);
  EXPECT_EQ(await(std::move(second)), BackupOutcome::sent);
  const auto sent = cloud.requestsTo("POST", "/api/solin/backup");
  ASSERT_EQ(sent.size(), 2);
  // The triggers show the order: the send asked for first went first, and the close of the day
  // went after it as a file of its own.
  EXPECT_EQ(gunzipJson(sent[0].body)["trigger"], "manual");
  EXPECT_EQ(gunzipJson(sent[1].body)["trigger"], "close");
  EXPECT_FALSE(backup().sending());
}

// The backup going (the stand-alone shop's objects let go) while a send is at the service and another waits its
// turn: each caller is answered failed, and neither waits on.
TEST_F(SolinBackupTest, ASendAndTheOneWaitingItsTurnAreAnsweredFailedWhenTheBackupGoes) {
  open();
  cloud.queue("POST", "/api/solin/backup", ScriptedResponse::eventStream(200));
  std::optional<BackupOutcome> first;
  std::optional<BackupOutcome> second;
  // Writes the outcome down as soon as the task has one, so an empty optional means that the
  // caller is still waiting. The optional is held by reference and has to outlive the coroutine.
  auto keep = [](QCoro::Task<BackupOutcome> task, std::optional<BackupOutcome>& out) -> QCoro::Task<> {
    const BackupOutcome outcome = co_await std::move(task);
    out = outcome;
  };
  QCoro::Task<> sending = keep(backup().sendNow("manual"), first);
  QCoro::Task<> waiting = keep(backup().dayClosed(), second);
  ASSERT_TRUE(cloud.waitForStreams(1));
  ASSERT_TRUE(waitUntil([&] { return backup().waiting() == 1; }));
  // Lets the backup go with both calls open, so backup() must not be used from here on.
  stack.reset();
  // Ends the held answer after the backup has gone, so the first send resumes with its owner no
  // longer there.
  cloud.closeStreams();
  ASSERT_TRUE(waitUntil([&] { return first && second; }));
  EXPECT_EQ(*first, BackupOutcome::failed);
  EXPECT_EQ(*second, BackupOutcome::failed);
  // Both coroutines have to finish before the optionals they write to go out of scope.
  await(std::move(sending));
  await(std::move(waiting));
  EXPECT_EQ(cloud.requestsTo("POST", "/api/solin/backup").size(), 1) << "nothing is sent once the backup has gone";
}

TEST_F(SolinBackupTest, OutcomesAndTheDueMark) {
  // Nothing owed: no network.
  open();
  // One full send first, since a sent backup clears the due mark and the case needs a shop that
  // owes nothing.
  await(backup().sendNow("setup"));
  ASSERT_FALSE(session().backup().dueSince);
  cloud.clearRequests();
  EXPECT_EQ(await(backup().whenOwed("launch")), BackupOutcome::notDue);
  EXPECT_EQ(cloud.requestCount(), 0);

  // A refusal keeps the due mark and says so.
  session().markBackupDue(clock.now());
  // Queued for one request, so the second try below meets the fixture's standing answer and
  // succeeds.
  cloud.queue("POST", "/api/solin/backup", ScriptedResponse::json({{"error", "Full"}, {"code", "quota"}}, 507));
  EXPECT_EQ(await(backup().whenOwed("launch")), BackupOutcome::failed);
  EXPECT_TRUE(session().backup().dueSince);
  EXPECT_EQ(logLine("the backup did not go; it goes at the next launch or close")->detail,
            std::optional<QString>("quota: Full"));
  // The failed try left the mark in place, which is why the same call now sends where it answered
  // notDue before.
  EXPECT_EQ(await(backup().whenOwed("launch")), BackupOutcome::sent);
  EXPECT_FALSE(session().backup().dueSince);

  // A cash-up on the till closes the day: the backup goes with "close".
  ASSERT_EQ(device("POST", "/api/device/cash-session",
                   Json{{"openedAt", "2026-01-15T08:00:00Z"}, {"closedAt", "2026-01-15T11:00:00Z"}})
                .status,
            200);
  // Nobody here awaits the send that the cash-up starts, so the test watches for it. The file
  // before it had the trigger "launch", so "close" can come only from this one; sending() must be
  // false as well, so that the due mark is read after the send is done.
  ASSERT_TRUE(waitUntil([&] { return lastFile().value("trigger", "") == "close" && !backup().sending(); }));
  EXPECT_FALSE(session().backup().dueSince);

  // A signed-in account whose installed shop is another's.
  signIn("acc-2");
  // The open shop is still that of acc-1. Sending it now would put one account's shop into
  // another's backup.
  EXPECT_EQ(await(backup().sendNow("manual")), BackupOutcome::noShop);
  await(session().signOut());
  EXPECT_EQ(await(backup().sendNow("manual")), BackupOutcome::noShop);
}

TEST_F(SolinBackupTest, AStoreThatCannotBeReadFailsTheBackupAndKeepsItOwed) {
  open();
  session().markBackupDue(clock.now());
  const QString file = QDir(db().folder()).filePath("shop.db");
  // Moving the file away makes the store unreadable for the backup while the shop stays activated.
  QFile::rename(file, file + ".away");
  EXPECT_EQ(await(backup().whenOwed("manual")), BackupOutcome::failed);
  EXPECT_TRUE(logged("the backup could not be made"));
  EXPECT_TRUE(session().backup().dueSince);
  // Put back so that the shop is taken down over the store it was opened with.
  QFile::rename(file + ".away", file);
}

TEST_F(SolinBackupTest, WhatTheScreensSay) {
  // The four lines cover each mix of "a backup has gone" and "one is owed": neither, owed, both,
  // and gone.
  SolinBackupState s;
  EXPECT_EQ(SolinBackup::statusLine(s), "Backed up to Tavrin when you close the day.");
  s.dueSince = clock.now();
  EXPECT_EQ(SolinBackup::statusLine(s), "Not backed up yet. It goes the next time the till is online.");
  // Built without a time zone, so it is local time, which is what the line shows.
  s.lastBackupAt = QDateTime(QDate(2026, 3, 5), QTime(9, 7));
  EXPECT_EQ(SolinBackup::statusLine(s),
            "Last backup 05/03/2026 at 09:07. The latest one goes the next time the till is online.");
  s.dueSince.reset();
  EXPECT_EQ(SolinBackup::statusLine(s), "Last backup 05/03/2026 at 09:07.");

  const QDateTime now(QDate(2026, 3, 5), QTime(12, 0));
  // A service that was never reached has no time to count from and is not taken as quiet for too
  // long.
  EXPECT_FALSE(SolinBackup::serverQuietTooLong(s, now));
  // The limit is 2592000 seconds, which is 30 days. One second short of it is still in order, and
  // exactly 30 days is too long.
  s.lastReachedAt = now.addSecs(-2592000 + 1);
  EXPECT_FALSE(SolinBackup::serverQuietTooLong(s, now));
  s.lastReachedAt = now.addSecs(-2592000);
  EXPECT_TRUE(SolinBackup::serverQuietTooLong(s, now));

  // Nothing has been made for this account yet, and that counts as an empty shop.
  EXPECT_TRUE(backup().shopIsEmpty("acc-new"));
  open();
  EXPECT_FALSE(backup().shopIsEmpty("acc-1"));  // set up: it has "createdAt"
  // A store opened beside the active one and given a single order, with no activation to set it
  // up. One order is enough for it not to be empty.
  auto blank = mode().openDb("acc-blank");
  blank->put("orders", Json{{"_id", "o"}});
  EXPECT_FALSE(SolinBackup::isEmptyShop(*blank));
  // A store that cannot be opened counts as not empty.
  QDir().mkpath(QDir(mode().folderFor("acc-broken")).filePath("shop.db"));
  // A folder stands where the store's file should be, so it cannot be opened. Counting it as empty
  // would let a shop that could not be looked into pass for a blank one.
  EXPECT_FALSE(backup().shopIsEmpty("acc-broken"));
}

}  // namespace
