// The shop's document store and its first-run content.

#include "solin/local/seed_shop.h"
#include "solin/local/shop_db.h"
#include "support/test_env.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace tavrin;
using namespace tavrin::test;

namespace {

class Store : public DataTest {
 protected:
  // The same folder on each call, so a test that needs a second shop has to open another folder
  // itself.
  std::shared_ptr<ShopDb> open() { return ShopDb::openIn(QDir(data.root()).filePath("shop"), clock, random); }
  ShopRandom random{7};
};

// Each character other than a plain letter, a digit, "-" or "_" becomes one "_"; é counts as one
// character, not as its two bytes. The dots and the slash of "../up" go the same way, so an
// account id cannot lead out of the solin folder.
TEST_F(Store, SafeNamesAndFolders) {
  EXPECT_EQ(ShopDb::safeName("a.b/c d\\é-_9"), "a_b_c_d__-_9");
  EXPECT_EQ(ShopDb::safeName(""), "shop");
  EXPECT_EQ(ShopDb::folderFor("/x/support", "../up"), QDir("/x/support/solin").filePath("___up"));
}

// Putting a known id again replaces the document but keeps its place, so "a" is still first with
// its new value 3. A numeric id is found by its text, "2", and a missing or empty id is refused.
TEST_F(Store, DocumentsKeepTheirFirstPlaceAndBadRowsAreLeftOut) {
  auto db = open();
  db->put("c", Json{{"_id", "a"}, {"v", 1}});
  db->put("c", Json{{"_id", 2}, {"v", 2}});
  db->put("c", Json{{"_id", "a"}, {"v", 3}});
  EXPECT_THROW(db->put("c", Json{{"v", 4}}), ShopDbError);
  EXPECT_THROW(db->put("c", Json{{"_id", ""}}), ShopDbError);
  const auto all = db->all("c");
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0]["v"], 3);
  EXPECT_EQ(db->get("c", "2")->at("v"), 2);
  EXPECT_EQ(db->where("c", "v", "3").size(), 0u);  // a number is not the text "3"
  db->put("c", Json{{"_id", "t"}, {"v", "3"}});
  EXPECT_EQ(db->where("c", "v", "3").size(), 1u);
  EXPECT_EQ(db->count("c"), 3);
  // Removing an id that is not there is no error.
  db->remove("c", "missing");
  EXPECT_EQ(db->latest(5).size(), 0u);
}

// A missing or unreadable value reads as 0 or as an empty object instead of throwing, so callers
// need no check of their own.
TEST_F(Store, MetaValuesReadForgivingly) {
  auto db = open();
  EXPECT_EQ(db->metaInt("none"), 0);
  db->setMeta("n", "x12");
  EXPECT_EQ(db->metaInt("n"), 0);
  db->setMeta("j", "[1]");
  EXPECT_EQ(db->metaJson("j"), Json::object());
  db->bumpMenu();
  EXPECT_EQ(db->meta("menuSerial"), "1");
  // The image serial moves only when bumpMenu is told so; the menu serial moves either way.
  EXPECT_FALSE(db->meta("imageSerial"));
  db->bumpMenu(true);
  EXPECT_EQ(db->meta("menuSerial"), "2");
  EXPECT_EQ(db->meta("imageSerial"), "1");
  EXPECT_EQ(db->meta("menuAt"), QString::number(clock.nowMs()));
  db->setMeta("imagePort", "4000");
  db->deleteMeta();
  EXPECT_FALSE(db->meta("imagePort"));
}

// The last serial accepted is 9007199254740991, which is 2^53 - 1. It still reads as itself, but
// its next is 1, as it is for anything larger, negative or not wholly a number.
TEST_F(Store, ASerialOutOfRangeReadsAsZeroSoItsNextIsOne) {
  struct Case {
    const char* stored;
    std::int64_t reads;
    const char* next;
  };
  // A restored backup may hold any text; raising the largest 64-bit number by one overflowed.
  const std::vector<Case> cases = {
      {"41", 41, "42"},
      {"9007199254740990", 9007199254740990, "9007199254740991"},
      {"9007199254740991", 9007199254740991, "1"},
      {"9007199254740992", 0, "1"},
      {"9223372036854775807", 0, "1"},
      {"99999999999999999999999", 0, "1"},
      {"-5", 0, "1"},
      {"12abc", 0, "1"},
  };
  auto db = open();
  for (const char* key : {"menuSerial", "imageSerial", "orderSeq"}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(key) + " " + c.stored);
      db->setMeta(key, c.stored);
      // Read first, because nextSerial stores the raised value as well as returning it.
      EXPECT_EQ(db->serial(key), c.reads);
      EXPECT_EQ(db->nextSerial(key), QString(c.next).toLongLong());
      EXPECT_EQ(db->meta(key), QString(c.next));
    }
  }
  // bumpMenu raises its two serials under the same rule, so both start again at 1.
  db->setMeta("menuSerial", "9223372036854775807");
  db->setMeta("imageSerial", "9223372036854775807");
  db->bumpMenu(true);
  EXPECT_EQ(db->meta("menuSerial"), "1");
  EXPECT_EQ(db->meta("imageSerial"), "1");
}

// An id is 24 hex digits: the first eight are the clock's seconds and the last six a counter. The
// clock stands still here, so only the counter is sure to tell the two apart.
TEST_F(Store, IdsInOneSecondDifferInTheCounter) {
  auto db = open();
  const QString a = db->newId(), b = db->newId();
  ASSERT_EQ(a.size(), 24);
  EXPECT_EQ(a.left(8), QString::number(clock.nowMs() / 1000, 16).rightJustified(8, '0'));
  EXPECT_EQ(a.left(8), b.left(8));
  // The mask lets the counter wrap: from ffffff to 000000 the unsigned difference is ff000001, and
  // its low 24 bits are still 1.
  EXPECT_EQ((b.right(6).toUInt(nullptr, 16) - a.right(6).toUInt(nullptr, 16)) & 0xffffff, 1u);
  // The argument counts bytes, and each byte is two digits.
  EXPECT_EQ(db->randomHex(16).size(), 32);
}

// An exception inside tx undoes the writes and still reaches the caller. A tx within a tx is
// refused; the call after it shows that the refusal left no transaction open.
TEST_F(Store, TransactionsRollBackAndDoNotNest) {
  auto db = open();
  EXPECT_THROW(db->tx([&] {
    db->put("c", Json{{"_id", "x"}});
    throw std::runtime_error("stop");
  }),
               std::runtime_error);
  EXPECT_FALSE(db->get("c", "x"));
  EXPECT_THROW(db->tx([&] { db->tx([] {}); }), ShopDbError);
  EXPECT_EQ(db->tx([&] { return 5; }), 5);
  db->close();
  EXPECT_THROW(db->get("c", "x"), ShopDbError);
}

TEST_F(Store, LookupsUseTheirIndexes) {
  auto db = open();
  SQLite::Database raw(QDir(db->folder()).filePath("shop.db").toStdString());
  // SQLite uses an index on an expression only when the query spells that expression the same way,
  // so the field's path is written into the SQL and not bound as a parameter.
  for (const char* field : ShopDb::indexedFields()) {
    SQLite::Statement plan(raw, std::string("EXPLAIN QUERY PLAN SELECT json FROM docs WHERE coll = 'orders' AND "
                                            "json_extract(json, '$.") + field + "') = 'x' ORDER BY rowid");
    std::string detail;
    while (plan.executeStep()) detail += plan.getColumn(3).getString() + ";";
    // A plan that scanned the table would not name the index.
    EXPECT_NE(detail.find(std::string("docs_by_") + field), std::string::npos) << field << ": " << detail;
  }
}

// o1 is put before o0 so that the export shows the order of putting, not of ids.
TEST_F(Store, ExportAndImportRoundTrip) {
  auto db = open();
  db->put("orders", Json{{"_id", "o1"}, {"total", 12.0}});
  db->put("orders", Json{{"_id", "o0"}, {"total", 12}});
  db->put("staffs", Json{{"_id", "s1"}, {"name", "Ann"}});
  db->setMeta("orderSeq", "2");
  const Json exported = db->exportAll();
  EXPECT_EQ(exported["format"], "tavrin-solin-shop.v1");
  // The written text is compared because Json holds 12 and 12.0 to be equal; the export has to
  // keep a whole number whole.
  EXPECT_EQ(exported["collections"]["orders"][1]["total"].dump(), "12");
  std::vector<std::string> order;
  for (auto& [k, v] : exported["collections"].items()) order.push_back(k);
  EXPECT_EQ(order, (std::vector<std::string>{"orders", "staffs"}));

  auto other = ShopDb::openIn(QDir(data.root()).filePath("other"), clock, random);
  // An import replaces everything: this taking and the stale meta value must be gone afterwards,
  // or the comparison below fails.
  other->put("takings", Json{{"_id", "t"}});
  other->setMeta("stale", "1");
  Json withStray = exported;
  // An order without an id and a collection that is not a list are skipped, and the rest is still
  // imported.
  withStray["collections"]["orders"].push_back(Json{{"total", 1}});
  withStray["collections"]["notes"] = "not a list";
  other->importAll(withStray);
  Json back = other->exportAll();
  // The time of export is stamped anew on each export, so it is left out of the comparison.
  back.erase("exportedAt");
  Json want = exported;
  want.erase("exportedAt");
  EXPECT_EQ(back, want);

  // An empty shop exports no collections; importing it empties the documents and keeps its meta values only.
  auto empty = ShopDb::openIn(QDir(data.root()).filePath("empty"), clock, random);
  empty->setMeta("createdAt", "then");
  const Json nothing = empty->exportAll();
  EXPECT_EQ(nothing["collections"], Json::object());
  other->importAll(nothing);
  EXPECT_EQ(other->count("orders"), 0);
  EXPECT_EQ(other->exportAll()["meta"], (Json{{"createdAt", "then"}}));
}

// A wrong format, or a map without its collections, is refused with ShopFormatError. A failure in
// the middle of writing must leave the old documents and meta values as they were.
TEST_F(Store, ImportRefusesWrongMapsAndRollsBackWhole) {
  auto db = open();
  db->put("orders", Json{{"_id", "keep"}});
  const Json before = db->exportAll()["collections"];
  EXPECT_THROW(db->importAll(Json{{"format", "tavrin-solin-backup.v1"}}), ShopFormatError);
  try {
    db->importAll(Json{{"format", "tavrin-solin-shop.v1"}, {"meta", Json::array()}});
    ADD_FAILURE();
  } catch (const ShopFormatError& e) {
    EXPECT_STREQ(e.what(), "The backup is incomplete.");
  }
  // A trigger refuses one row half-way through: nothing of the import stays.
  SQLite::Database raw(QDir(db->folder()).filePath("shop.db").toStdString(), SQLite::OPEN_READWRITE);
  raw.exec("CREATE TRIGGER refuse BEFORE INSERT ON docs WHEN NEW.id = 'bad' BEGIN SELECT RAISE(ABORT, 'no'); END");
  const Json map = Json{{"format", "tavrin-solin-shop.v1"},
                        {"meta", Json{{"a", "1"}}},
                        {"collections", Json{{"orders", Json::array({Json{{"_id", "new"}}, Json{{"_id", "bad"}}})}}}};
  // "new" is accepted before "bad" is refused. RAISE(ABORT) undoes only the failing statement, so
  // importAll itself has to roll back the rest to bring "keep" back.
  EXPECT_ANY_THROW(db->importAll(map));
  EXPECT_EQ(db->exportAll()["collections"], before);
  EXPECT_FALSE(db->meta("a"));
}

class Seed : public Store {
 protected:
  SolinAccount account(const char* kind, const char* name = "Joe's Café & Grill", const char* id = "A1-b2") {
    SolinAccount a;
    a.id = id;
    a.businessName = name;
    a.kind = kind;
    // The spaces and capitals are there on purpose: the owner's staff entry must get the address
    // trimmed and in small letters.
    a.email = " Joe@Example.com ";
    return a;
  }
};

// The kind is read without regard to capitals or outer spaces, as "Restaurant " shows. A bar and a
// pub have table service but start with no tables, and the empty menu changes only the sections
// and items.
TEST_F(Seed, EachKindGetsItsOwnShop) {
  struct Case {
    const char* kind;
    const char* menu;
    int sections;
    int items;
    int tables;
    int seats;
    bool tableService;
  } cases[] = {{"cafe", "starter", 4, 18, 10, 2, true},   {"Restaurant ", "starter", 5, 17, 10, 4, true},
               {"takeaway", "starter", 3, 9, 0, 0, false}, {"bar", "starter", 6, 17, 0, 0, true},
               {"pub", "starter", 4, 18, 0, 0, true},      {"cafe", "empty", 0, 0, 10, 2, true}};
  for (const Case& c : cases) {
    // Each case needs a folder of its own, because seedShop leaves a shop that is already set up
    // alone; cafe comes twice, so the menu is part of the name.
    auto db = ShopDb::openIn(QDir(data.root()).filePath(QString("k-%1-%2").arg(c.kind, c.menu)), clock, random);
    ASSERT_TRUE(seedShop(*db, account(c.kind), "", c.menu)) << c.kind;
    EXPECT_EQ(db->count("foodcategories"), c.sections) << c.kind;
    EXPECT_EQ(db->count("fooditems"), c.items) << c.kind;
    EXPECT_EQ(db->count("tabledefs"), c.tables) << c.kind;
    // Without tables there is no first one to look at.
    if (c.tables) {
      EXPECT_EQ(db->all("tabledefs")[0]["seats"], c.seats);
    }
    const Json branch = db->metaJson("branch");
    EXPECT_EQ(branch["tableService"], c.tableService) << c.kind;
    const Json tabs = db->metaJson("device")["tabs"];
    // The Tables tab follows table service, not the number of tables: the pub has the tab and no
    // tables.
    EXPECT_EQ(std::find(tabs.begin(), tabs.end(), Json("Tables")) != tabs.end(), c.tableService) << c.kind;
    for (const Json& item : db->all("fooditems")) {
      // Starter items come without a price and stay inactive until they get one.
      EXPECT_EQ(item["needsPrice"], true);
      EXPECT_EQ(item["isActive"], false);
    }
    const auto staff = db->all("staffs");
    ASSERT_EQ(staff.size(), 1u);
    EXPECT_EQ(staff[0]["role"], "owner");
    EXPECT_EQ(staff[0]["email"], "joe@example.com");
    EXPECT_EQ(db->meta("menuSerial"), "1");
    EXPECT_EQ(db->meta("imageSerial"), "1");
    EXPECT_TRUE(db->meta("deviceToken")->startsWith("tavrin_solin_"));
    EXPECT_EQ(db->meta("deviceToken")->size(), 13 + 32);
    EXPECT_EQ(db->meta("branchKey")->size(), 48);
    // The device id passed in was empty, so the shop made one; a given id, such as dev-1 below, is
    // kept.
    EXPECT_EQ(db->meta("deviceId")->size(), 24);
  }
  EXPECT_EQ(branchDefaultsFor("takeaway")["services"], Json::array({"collection"}));
}

// The second call returns false and changes neither the documents nor the device id, even for
// another kind of shop.
TEST_F(Seed, ASetUpShopIsLeftAsItIs) {
  auto db = open();
  ASSERT_TRUE(seedShop(*db, account("cafe"), "dev-1", "starter"));
  const Json before = db->exportAll()["collections"];
  EXPECT_FALSE(seedShop(*db, account("bar"), "dev-2", "starter"));
  EXPECT_EQ(db->exportAll()["collections"], before);
  EXPECT_EQ(db->meta("deviceId"), "dev-1");
}

// Of the name "joes" is left, and of the id its letters and digits in small letters. With no name
// and nothing usable in the id, "shop-" is followed by 12 made-up characters, so only the start
// and the length can be checked.
TEST_F(Seed, SubdomainsFromNameAndId) {
  auto db = open();
  EXPECT_EQ(subdomainFor(*db, account("cafe")), "joes-a1b2");
  const QString made = subdomainFor(*db, account("cafe", "", "@@"));
  EXPECT_TRUE(made.startsWith("shop-"));
  EXPECT_EQ(made.size(), 5 + 12);
}

}  // namespace
