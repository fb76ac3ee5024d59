// A backup file read as it is inflated: gzip handed out in pieces within its limit, what checking a file finds and
// the documents as their own text, and the bounds beyond which a file is no shop's (over-long texts, over-large
// parts, keys that come twice where a restore reads them, nesting, collections).
#include "solin/gzip.h"
#include "solin/local/shop_db.h"
#include "solin/mode/backup_file.h"

#include <gtest/gtest.h>

using namespace tavrin;

namespace {

constexpr std::int64_t kMiB = 1024 * 1024;
constexpr std::int64_t kLargest = std::int64_t(1) << 30;

// The file's text round a shop whose meta and collections are given as JSON text.
QByteArray backupText(const QByteArray& meta, const QByteArray& collections, const QByteArray& more = {}) {
  return R"({"format":"tavrin-solin-backup.v1","trigger":"close","summary":{},)" + more +
         R"("shop":{"format":"tavrin-solin-shop.v1","meta":)" + meta + R"(,"collections":)" + collections + "}}";
}

// What checking and reading `text` threw, or "" when it was read.
std::string refusalOf(const QByteArray& text) {
  try {
    const QByteArray file = gzip::compress(text);
    backup_file::check(file, kLargest);
    backup_file::readDocuments(file, kLargest, [](const std::string&, const QString&, const std::string&) {});
  } catch (const std::exception& e) {
    return e.what();
  }
  return "";
}

// All of `reader`'s data, `room` bytes at a time; throws as the reader does.
QByteArray readAll(gzip::Reader& reader, qsizetype room) {
  QByteArray out;
  QByteArray piece(room, '\0');
  while (const qsizetype got = reader.read(piece.data(), room)) out += piece.left(got);
  return out;
}

TEST(GzipReader, HandsOutTheDataInPiecesAndChecksTheWholeFile) {
  QByteArray data;
  for (int i = 0; i < 20000; ++i) data += QByteArray::number(i * 7919 % 10007) + ',';
  const QByteArray file = gzip::compress(data);
  for (qsizetype room : {1, 7, 4096, 1 << 20}) {
    gzip::Reader reader(file, data.size());
    EXPECT_EQ(readAll(reader, room), data) << room;
    EXPECT_EQ(reader.delivered(), data.size());
    QByteArray more(10, '\0');
    EXPECT_EQ(reader.read(more.data(), 10), 0);
  }
  EXPECT_EQ(gzip::decompress(file, data.size()), data);

  QByteArray badCheck = file;
  badCheck[badCheck.size() - 6] = char(badCheck[badCheck.size() - 6] ^ 0x55);
  const std::vector<std::pair<QByteArray, const char*>> broken = {
      {"not gzip at all, not at all", "This is not a gzip file."},
      {file.left(file.size() - 9), "The gzip file is cut short."},
      {badCheck, "The gzip file is damaged."},
      {file + file, "The gzip file carries more than one file."},
  };
  for (const auto& [bytes, message] : broken) {
    try {
      // A limit no trailer can pass: the last bytes of a file cut short are no size.
      gzip::Reader reader(bytes, std::int64_t(8) << 30);
      readAll(reader, 4096);
      ADD_FAILURE() << message;
    } catch (const gzip::GzipError& e) {
      EXPECT_STREQ(e.what(), message);
    }
  }
}

TEST(GzipReader, ABombIsRefusedBeforeItIsInflatedOrAsSoonAsItPassesTheLimit) {
  const QByteArray bomb = gzip::compress(QByteArray(9 * kMiB, ' '));
  // Its trailer says how large it is: nothing is inflated.
  try {
    gzip::Reader refused(bomb, 8 * kMiB);
    ADD_FAILURE() << "the bomb was opened";
  } catch (const gzip::GzipError& e) {
    EXPECT_STREQ(e.what(), "The gzip file says it is larger than any shop's backup.");
  }
  // A trailer counts modulo 4 GiB, so a larger file can say anything: one that says 10 bytes is refused once the
  // data passes the limit, and nothing beyond it is handed out.
  QByteArray lying = bomb;
  lying.replace(lying.size() - 4, 4, QByteArray("\x0a\x00\x00\x00", 4));
  gzip::Reader reader(lying, 8 * kMiB);
  try {
    readAll(reader, 256 * 1024);
    ADD_FAILURE() << "the bomb was read whole";
  } catch (const gzip::GzipError& e) {
    EXPECT_STREQ(e.what(), "The backup is larger than any shop's.");
  }
  EXPECT_EQ(reader.delivered(), 8 * kMiB + 1);
}

TEST(BackupFile, ACheckFindsTheFormatsTheMetaAndThePhotographs) {
  const QByteArray text =
      R"({"format":"tavrin-solin-backup.v1","photos":[{"name":"toast01.jpg","sha256":"ab"},{"name":["x"]},)"
      R"({"sha256":7},"no entry",{"name":"bagel02.png","more":{"a":1}}],"shop":{"format":"tavrin-solin-shop.v1",)"
      R"("meta":{"shopName":"Joe's","orderSeq":12,"dojo": {"terminalId" : "T1", "n": [1, 2]},"none":null},)"
      R"("collections":{"orders":[]}}})";
  const backup_file::Checked c = backup_file::check(gzip::compress(text), kLargest);
  EXPECT_EQ(c.format, std::optional<std::string>("tavrin-solin-backup.v1"));
  EXPECT_TRUE(c.shopIsObject);
  EXPECT_EQ(c.shopFormat, std::optional<std::string>("tavrin-solin-shop.v1"));
  ASSERT_TRUE(c.meta);
  // A map or list in the meta comes as its text, as the store keeps it.
  EXPECT_EQ(c.meta->dump(),
            R"({"shopName":"Joe's","orderSeq":12,"dojo":"{\"terminalId\" : \"T1\", \"n\": [1, 2]}","none":null})");
  EXPECT_TRUE(c.collectionsIsObject);
  ASSERT_EQ(c.photos.size(), 3u);
  EXPECT_EQ(c.photos[0].name, "toast01.jpg");
  EXPECT_EQ(c.photos[0].sha256, "ab");
  EXPECT_EQ(c.photos[1].name, "");
  EXPECT_EQ(c.photos[1].sha256, "7");
  EXPECT_EQ(c.photos[2].name, "bagel02.png");

  const backup_file::Checked none = backup_file::check(gzip::compress(R"({"shop":[],"format":5})"), kLargest);
  EXPECT_FALSE(none.format);
  EXPECT_FALSE(none.shopIsObject);
  EXPECT_FALSE(none.meta);
}

TEST(BackupFile, DocumentsComeOneByOneAsTheirOwnTextWithTheTextOfTheirIds) {
  const QByteArray big(600 * 1024, 'b');  // a document over more than one block of the inflated text
  const QByteArray text = backupText(
      "{}", R"({"orders":[{ "_id" : "a", "n": [1, {"b": 2}] },{"_id":5,"total":12},{"_id":null},{"_id":{"x":1}},)"
            R"({"v":1},7,[1],{"_id":"big","note":")" + big +
                R"("}],"odd":{"_id":"x"},"fooditems":[{"_id":"f","p":1.5}]})");
  std::vector<std::tuple<std::string, QString, std::string>> got;
  backup_file::readDocuments(gzip::compress(text), kLargest,
                             [&](const std::string& c, const QString& id, const std::string& doc) {
                               got.emplace_back(c, id, doc);
                             });
  ASSERT_EQ(got.size(), 4u);
  EXPECT_EQ(got[0], std::make_tuple(std::string("orders"), QString("a"),
                                    std::string(R"({ "_id" : "a", "n": [1, {"b": 2}] })")));
  EXPECT_EQ(got[1], std::make_tuple(std::string("orders"), QString("5"), std::string(R"({"_id":5,"total":12})")));
  EXPECT_EQ(got[2], std::make_tuple(std::string("orders"), QString("big"),
                                    std::string(R"({"_id":"big","note":")") + big.toStdString() + "\"}"));
  EXPECT_EQ(got[3], std::make_tuple(std::string("fooditems"), QString("f"), std::string(R"({"_id":"f","p":1.5})")));
}

TEST(BackupFile, AKeyThatComesTwiceWhereARestoreReadsIsRefused) {
  const std::string twice = "The backup names the same key twice in one place.";
  const QByteArray shop = R"({"format":"tavrin-solin-shop.v1","meta":{},"collections":{}})";
  struct Case {
    const char* name;
    QByteArray text;
    std::string refusal;
  };
  const std::vector<Case> cases = {
      {"the shop", R"({"format":"tavrin-solin-backup.v1","shop":)" + shop + R"(,"shop":)" + shop + "}", twice},
      {"the file's format", R"({"format":"tavrin-solin-backup.v1","format":"x","shop":)" + shop + "}", twice},
      {"the photographs", backupText("{}", "{}", R"("photos":[],"photos":[],)"), twice},
      {"the shop's meta", R"({"format":"tavrin-solin-backup.v1","shop":{"meta":{},"meta":{"a":"1"}}})", twice},
      {"the shop's collections", R"({"format":"tavrin-solin-backup.v1","shop":{"collections":{},"collections":{}}})",
       twice},
      {"a meta value", backupText(R"({"menuSerial":"1","menuSerial":"2"})", "{}"), twice},
      {"a collection", backupText("{}", R"({"orders":[{"_id":"a"}],"orders":[{"_id":"b"}]})"), twice},
      {"a document's key", backupText("{}", R"({"orders":[{"_id":"a","total":1,"total":2}]})"), twice},
      {"a document's id", backupText("{}", R"({"orders":[{"_id":"a","_id":"b"}]})"), twice},
      {"a key deep in a document", backupText("{}", R"({"orders":[{"_id":"a","items":[{"n":1,"n":2}]}]})"), twice},
      {"a key in a map of the meta", backupText(R"({"dojo":{"a":1,"a":2}})", "{}"), twice},
      {"a photograph's name", backupText("{}", "{}", R"("photos":[{"name":"a.jpg","name":"b.jpg"}],)"), twice},
      // Where a restore does not read, a key may come twice; two maps may share keys.
      {"a map the restore skips", backupText("{}", "{}", R"("summary2":{"a":1,"a":2},)"), ""},
      {"the file's own other keys", backupText("{}", "{}", R"("trigger2":"a","trigger2":"b",)"), ""},
      {"the same key in two documents", backupText("{}", R"({"orders":[{"_id":"a","t":1},{"_id":"b","t":1}]})"), ""},
  };
  for (const Case& c : cases) EXPECT_EQ(refusalOf(c.text), c.refusal) << c.name;
}

TEST(BackupFile, TextsPartsNestingAndCollectionsBeyondAnyShopsAreRefused) {
  const std::string tooLong = "The backup holds a text longer than any shop's.";
  const std::string tooLarge = "The backup holds a part larger than any shop's.";
  const QByteArray longest(qsizetype(backup_file::kLongestText), 'a');
  // Nine texts of 1 MiB in one map; a list of small values over 8 MiB; nine photographs' names of 1 MiB.
  QByteArray nine;
  for (int i = 0; i < 9; ++i) nine += ",\"k" + QByteArray::number(i) + "\":\"" + QByteArray(kMiB, 'x') + '"';
  QByteArray zeros = "[0";
  for (std::int64_t i = 0; i < 9 * kMiB / 2; ++i) zeros += ",0";
  zeros += ']';
  QByteArray photos = "\"photos\":[";
  for (int i = 0; i < 9; ++i) photos += (i ? ",{\"name\":\"" : "{\"name\":\"") + QByteArray(kMiB, 'p') + "\"}";
  photos += "],";
  QByteArray collections;
  for (int i = 0; i < backup_file::kMostCollections; ++i)
    collections += (i ? ",\"c" : "\"c") + QByteArray::number(i) + "\":[]";
  auto deep = [](int levels) {
    // The file's map, the shop, its meta and a value nested to `levels` in all.
    return backupText(R"({"x":)" + QByteArray(levels - 3, '[') + QByteArray(levels - 3, ']') + "}", "{}");
  };
  struct Case {
    const char* name;
    QByteArray text;
    std::string refusal;
  };
  const std::vector<Case> cases = {
      {"a text of the longest length", backupText(R"({"note":")" + longest + R"("})", "{}"), ""},
      {"a text one byte longer", backupText(R"({"note":"a)" + longest + R"("})", "{}"), tooLong},
      {"an escaped text is measured as it is written",
       backupText(R"({"note":")" + QByteArray(qsizetype(backup_file::kLongestText) / 2 + 1, 'n').replace("n", "\\n") +
                      R"("})",
                  "{}"),
       tooLong},
      {"a number", backupText(R"({"n":)" + QByteArray(qsizetype(backup_file::kLongestText) + 1, '1') + "}", "{}"),
       tooLong},
      {"a key", backupText(R"({")" + longest + R"(x":1})", "{}"), tooLong},
      // The parser gathers what stands between two texts as well.
      {"blanks between two texts",
       backupText("{}", "{}", R"("summary2":)" + QByteArray(qsizetype(backup_file::kLongestText), ' ') + "1,"),
       tooLong},
      {"a list of nulls", backupText("{}", "{}", R"("summary2":[null)" + QByteArray("," "null").repeated(kMiB) + "],"),
       tooLong},
      {"a text where a restore does not read", backupText("{}", "{}", R"("summary2":")" + longest + R"(x",)"),
       tooLong},
      {"a document", backupText("{}", R"({"orders":[{"_id":"a","v":)" + zeros + "}]}"), tooLarge},
      {"a document of texts", backupText("{}", R"({"orders":[{"_id":"a")" + nine + "}]}"), tooLarge},
      {"the meta", backupText("{\"a\":1" + nine + "}", "{}"), tooLarge},
      {"the photographs", backupText("{}", "{}", photos), tooLarge},
      {"as many collections as a shop may have", backupText("{}", "{" + collections + "}"), ""},
      {"one more", backupText("{}", "{" + collections + ",\"one more\":[]}"),
       "The backup holds more collections than any shop's."},
      {"nesting as deep as a backup may", deep(backup_file::kDeepest), ""},
      {"one deeper", deep(backup_file::kDeepest + 1), "This is not a Tavrin Solin backup."},
      {"no JSON", "{\"format\":", "This is not a Tavrin Solin backup."},
  };
  for (const Case& c : cases) EXPECT_EQ(refusalOf(c.text), c.refusal) << c.name;
}

}  // namespace
