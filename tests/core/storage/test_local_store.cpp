// The device database: queue, book, sales day book, legacy adoption and a damaged file at start.
#include "core/storage/local_store.h"

#include "core/platform/dev_log.h"
#include "core/platform/preferences.h"
#include "support/test_env.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <SQLiteCpp/Statement.h>
#include <gtest/gtest.h>

using namespace tavrin;

namespace {

// The fixture builds one store on first request, from the database path, the preferences, the log
// and the test clock, and the tests drive it through its public calls. Raw SQL on the store's own
// connection checks what those calls can't show, such as a row kept on disk but left out of a
// result. Because the store is made late, a test can plant or damage a file at that path first.
// Calling closeStore() and then store() opens the same file again with a new object.
class LocalStoreTest : public test::DataTest {
 protected:
  LocalStore& store() {
    if (!store_) store_ = std::make_unique<LocalStore>(dbPath(), prefs(), log(), clock);
    return *store_;
  }
  // Needs no store, so a test can reach the file before one is opened or after it was closed.
  QString dbPath() const { return QDir(data.support()).filePath(QStringLiteral("tavrin.db")); }
  void closeStore() { store_.reset(); }
  // A row without the key gives an empty string instead of being dropped, so the result has one
  // entry per row and a missing field shows up in the comparison.
  static std::vector<std::string> field(const std::vector<Json>& rows, const char* key) {
    std::vector<std::string> out;
    for (const auto& r : rows) out.push_back(r.value(key, std::string()));
    return out;
  }
  // The table name is joined into the SQL because SQLite can't bind a name as a parameter, so pass
  // only fixed names. The call goes through store() and opens the database if it was closed.
  int count(const char* table) {
    SQLite::Statement q(store().db(), std::string("SELECT COUNT(*) FROM ") + table);
    q.executeStep();
    return q.getColumn(0).getInt();
  }
  void TearDown() override { store_.reset(); }

 private:
  // Empty until store() is first called, and again after closeStore() or TearDown().
  std::unique_ptr<LocalStore> store_;
};

}  // namespace

TEST_F(LocalStoreTest, SchemaUsesWalAndTheFileLivesInTheSupportFolder) {
  EXPECT_EQ(store().path(), QDir(data.support()).filePath(QStringLiteral("tavrin.db")));
  SQLite::Statement q(store().db(), "PRAGMA journal_mode");
  ASSERT_TRUE(q.executeStep());
  EXPECT_EQ(q.getColumn(0).getString(), "wal");
  // SQLite's own automatic indexes have names that start with sqlite_ and are left out. The sort
  // by name makes the result comparable with a fixed list.
  SQLite::Statement idx(store().db(), "SELECT name FROM sqlite_master WHERE type = 'index' AND name NOT LIKE 'sqlite_%' ORDER BY name");
  std::vector<std::string> names;
  while (idx.executeStep()) names.push_back(idx.getColumn(0).getString());
  EXPECT_EQ(names, (std::vector<std::string>{"dead_at", "queue_kind", "queue_ref", "sales_at"}));
}

TEST_F(LocalStoreTest, ASetAsideRowLeavesTheQueueInTheSameWriteAndIsKeptThirtyDays) {
  store().enqueue(QStringLiteral("order"), QStringLiteral("pos-1"), Json{{"clientOrderId", "pos-1"}});
  store().enqueue(QStringLiteral("order"), QStringLiteral("pos-2"), Json{{"clientOrderId", "pos-2"}});
  // The last argument names the queue kind that pos-1 must leave, so only pos-2 is pending
  // afterwards. The round below was never queued and leaves that argument out.
  store().bury(QStringLiteral("order"), QStringLiteral("pos-1"), 422, QStringLiteral("not on this menu"),
               Json{{"clientOrderId", "pos-1"}}, QStringLiteral("order"));
  store().bury(QStringLiteral("round"), QStringLiteral("pos-9"), 400, QStringLiteral("closed"), Json{{"n", 1}});
  ASSERT_EQ(store().pending(QStringLiteral("order")).size(), 1u);
  const auto dead = store().deadLetters(QStringLiteral("order"));
  ASSERT_EQ(dead.size(), 1u);
  EXPECT_EQ(dead[0].ref, "pos-1");
  EXPECT_EQ(dead[0].status, 422);
  EXPECT_EQ(dead[0].message, "not on this menu");
  EXPECT_EQ(dead[0].row["clientOrderId"], "pos-1");
  // One millisecond past the keep time. Another row is buried after the clock moves, so the check
  // holds whether old rows go at a write or at a read. Of the two rounds only pos-10 is left.
  clock.advance(LocalStore::kDeadKeepMs + 1);
  store().bury(QStringLiteral("round"), QStringLiteral("pos-10"), 400, QStringLiteral("closed"), Json{{"n", 2}});
  EXPECT_TRUE(store().deadLetters(QStringLiteral("order")).empty());
  EXPECT_EQ(store().deadLetters(QStringLiteral("round")).size(), 1u);
}

TEST_F(LocalStoreTest, QueueKeepsTheFirstCopyAndSkipsRowsThatAreNotObjects) {
  EXPECT_TRUE(store().enqueue(QStringLiteral("order"), QStringLiteral("pos-1"), Json{{"n", "first"}}));
  // Kind and reference together identify a queued row. A second one is refused with false, and the
  // stored JSON stays that of the first.
  EXPECT_FALSE(store().enqueue(QStringLiteral("order"), QStringLiteral("pos-1"), Json{{"n", "second"}}));
  // An array is stored like any other row, but pending() leaves it out of its result.
  store().enqueue(QStringLiteral("order"), QStringLiteral("pos-2"), Json::array({1, 2}));
  store().enqueue(QStringLiteral("order"), QStringLiteral("pos-3"), Json{{"n", "third"}});
  EXPECT_EQ(field(store().pending(QStringLiteral("order")), "n"), (std::vector<std::string>{"first", "third"}));
  store().dequeue(QStringLiteral("order"), QStringLiteral("pos-1"));
  EXPECT_EQ(field(store().pending(QStringLiteral("order")), "n"), (std::vector<std::string>{"third"}));
  EXPECT_EQ(count("queue"), 2);  // the row that is not an object stays on disk
}

// Of the five entries two are adopted. The second pos-1 is a duplicate, one object has no
// clientOrderId, and 7 is not an object. The first pos-1 wins, so n is 1. The key is then removed,
// which is why a second call finds nothing.
TEST_F(LocalStoreTest, AdoptMovesTheOldOutboxOnce) {
  prefs().setString(
      "app.orderOutbox",
      QStringLiteral(R"([{"clientOrderId":"pos-1","n":1},{"clientOrderId":"pos-1","n":2},{"n":3},7,{"clientOrderId":"pos-2"}])"));
  EXPECT_EQ(store().adopt(), 2);
  EXPECT_FALSE(prefs().contains("app.orderOutbox"));
  auto rows = store().pending(QStringLiteral("order"));
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0]["n"], 1);
  EXPECT_EQ(store().adopt(), 0);

  // Malformed text keeps the key for the next try.
  prefs().setString("app.orderOutbox", QStringLiteral("[{broken"));
  // The return value is 0 here as it is for a missing key, so only the key's presence tells the
  // two cases apart.
  EXPECT_EQ(store().adopt(), 0);
  EXPECT_TRUE(prefs().contains("app.orderOutbox"));
}

TEST_F(LocalStoreTest, PutAllReplacesAKindInOneTransaction) {
  // Passed as b then a, the rows are read back as a then b, so a caller can't count on getting its
  // own order back.
  store().putAll(QStringLiteral("tab"), {{QStringLiteral("b"), Json{{"ref", "b"}}}, {QStringLiteral("a"), Json{{"ref", "a"}}}});
  store().putAll(QStringLiteral("close"), {{QStringLiteral("c1"), Json{{"ref", "c1"}}}});
  EXPECT_EQ(field(store().read(QStringLiteral("tab")), "ref"), (std::vector<std::string>{"a", "b"}));
  store().putAll(QStringLiteral("tab"), {{QStringLiteral("z"), Json{{"ref", "z"}}}});
  // The new list replaces the old one and is not merged into it: a and b are gone, while the rows
  // of the other kind stay.
  EXPECT_EQ(field(store().read(QStringLiteral("tab")), "ref"), (std::vector<std::string>{"z"}));
  EXPECT_EQ(field(store().read(QStringLiteral("close")), "ref"), (std::vector<std::string>{"c1"}));

  // A failure part-way rolls the whole kind back.
  store().db().exec("CREATE TRIGGER refuse BEFORE INSERT ON book WHEN NEW.ref = 'bad' BEGIN SELECT RAISE(ABORT, 'no'); END;");
  // The trigger refuses only the row named bad. Afterwards z must still be there and ok must not,
  // so removing the old rows and inserting the new ones succeed or fail together.
  EXPECT_ANY_THROW(store().putAll(QStringLiteral("tab"), {{QStringLiteral("ok"), Json::object()}, {QStringLiteral("bad"), Json::object()}}));
  EXPECT_EQ(field(store().read(QStringLiteral("tab")), "ref"), (std::vector<std::string>{"z"}));
}

TEST_F(LocalStoreTest, AdoptBookNamesRowsWithoutAReference) {
  store().putAll(QStringLiteral("tab"), {{QStringLiteral("old"), Json{{"ref", "old"}}}});
  prefs().setString("app.localTabs",
                                    QStringLiteral(R"([{"ref":"t1"},{"other":true},{"ref":"t3"}])"));
  // The callback picks the reference out of each row. The entry at index 1 has no ref, gets an
  // empty one from the callback and is stored as row-1.
  const int n = store().adoptBook(QStringLiteral("tab"), "app.localTabs",
                                  [](const Json& row) { return jr::textOr(row, {"ref"}); });
  EXPECT_EQ(n, 3);
  SQLite::Statement q(store().db(), "SELECT ref FROM book WHERE kind = 'tab' ORDER BY ref");
  std::vector<std::string> refs;
  while (q.executeStep()) refs.push_back(q.getColumn(0).getString());
  // The row named old is missing because adoption replaces what the kind held before.
  EXPECT_EQ(refs, (std::vector<std::string>{"row-1", "t1", "t3"}));
  EXPECT_FALSE(prefs().contains("app.localTabs"));

  // A list without objects is removed and adopts nothing; a throwing refOf names the row too.
  prefs().setString("app.pendingCloses", QStringLiteral("[1, 2]"));
  EXPECT_EQ(store().adoptBook(QStringLiteral("close"), "app.pendingCloses", [](const Json&) { return QString(); }), 0);
  EXPECT_FALSE(prefs().contains("app.pendingCloses"));
  prefs().setString("app.pendingCloses", QStringLiteral(R"([{"a":1}])"));
  // The exception does not leave adoptBook(), and the row still counts as adopted.
  EXPECT_EQ(store().adoptBook(QStringLiteral("close"), "app.pendingCloses",
                              [](const Json&) -> QString { throw std::runtime_error("x"); }),
            1);
}

TEST_F(LocalStoreTest, SalesRangeIsHalfOpenAndPruneKeeps72Hours) {
  const std::int64_t now = clock.nowMs();
  const std::int64_t hour = 3'600'000;
  // One millisecond older than the 72 hours that pruning keeps, so this is the only sale that
  // pruneSales() removes.
  store().logSale(QStringLiteral("s-old"), now - 72 * hour - 1, Json{{"ref", "s-old"}});
  store().logSale(QStringLiteral("s-71"), now - 71 * hour, Json{{"ref", "s-71"}});
  store().logSale(QStringLiteral("s-from"), now - 2 * hour, Json{{"ref", "s-from"}});
  store().logSale(QStringLiteral("s-to"), now, Json{{"ref", "s-to"}});
  // The reference is already logged, so this write must change nothing. Its time lies inside the
  // range read next, so a replaced or added row would show up there.
  store().logSale(QStringLiteral("s-to"), now - hour, Json{{"ref", "duplicate"}});
  // The start of the range is included and the end is not: s-from sits exactly on the start and is
  // returned, s-to sits exactly on the end and is left out.
  EXPECT_EQ(field(store().sales(now - 2 * hour, now), "ref"), (std::vector<std::string>{"s-from"}));
  store().pruneSales();
  // The end is now + 1 because a range ending at now would leave out s-to.
  EXPECT_EQ(field(store().sales(0, now + 1), "ref"), (std::vector<std::string>{"s-71", "s-from", "s-to"}));
}

TEST_F(LocalStoreTest, ClearAllCountsTheQueueAndExportHasNowhereToWrite) {
  EXPECT_EQ(store().clearAll(), 0);
  store().enqueue(QStringLiteral("order"), QStringLiteral("a"), Json::object());
  store().enqueue(QStringLiteral("order"), QStringLiteral("b"), Json::object());
  store().putAll(QStringLiteral("tab"), {{QStringLiteral("t"), Json::object()}});
  store().logSale(QStringLiteral("s"), clock.nowMs(), Json::object());
  // All three tables are emptied, but only the two queued orders are counted, not the tab or the
  // sale.
  EXPECT_EQ(store().clearAll(), 2);
  EXPECT_EQ(count("queue") + count("book") + count("sales"), 0);
  EXPECT_FALSE(store().exportBook());
  // Looks only at files directly in the data root, since entryList() does not descend into
  // subfolders.
  EXPECT_EQ(QDir(data.root()).entryList({QStringLiteral("tavrin-book-*")}, QDir::Files).size(), 0);
}

TEST_F(LocalStoreTest, ADamagedDatabaseIsMovedAsideAndAFreshOneStarted) {
  const QString path = QDir(data.support()).filePath(QStringLiteral("tavrin.db"));
  {
    // The inner block closes the file, so the bytes are written out before a store opens it.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(8192, '\x5a'));
  }
  ASSERT_NO_THROW(store());
  EXPECT_TRUE(store().enqueue(QStringLiteral("order"), QStringLiteral("pos-1"), Json::object()));
  const QStringList aside = QDir(data.support()).entryList({QStringLiteral("tavrin.db.corrupt-*")}, QDir::Files);
  ASSERT_EQ(aside.size(), 1);
  // The size shows that the file set aside is the planted one and not a new database.
  EXPECT_EQ(QFileInfo(QDir(data.support()).filePath(aside.first())).size(), 8192);
  EXPECT_TRUE(logged(QStringLiteral("moved aside")));
}

TEST_F(LocalStoreTest, ADamagedPageLosesOnlyItsOwnRows) {
  // 50 orders not yet sent, and a day of sales that spans many pages.
  for (int i = 0; i < 50; ++i)
    store().enqueue(QStringLiteral("order"), QStringLiteral("pos-%1").arg(i), Json{{"n", i}});
  for (int i = 0; i < 2000; ++i)
    store().logSale(QStringLiteral("s-%1").arg(i), clock.nowMs(), Json{{"ref", "s"}, {"pad", std::string(200, 'x')}});
  // Both values are read while the database is open and used after it is closed, to find the page
  // in the raw file.
  int page = 0;
  int pageSize = 0;
  {
    // The dbstat table lists the pages of each table. A leaf holds rows only, so damage to it
    // leaves the way to the other leaves intact. The inner block ends both statements before the
    // checkpoint, which an open read would block.
    SQLite::Statement leaf(store().db(), "SELECT pageno FROM dbstat WHERE name = 'sales' AND pagetype = 'leaf' "
                                         "ORDER BY pageno LIMIT 1 OFFSET 10");
    ASSERT_TRUE(leaf.executeStep());
    page = leaf.getColumn(0).getInt();
    SQLite::Statement size(store().db(), "PRAGMA page_size");
    ASSERT_TRUE(size.executeStep());
    pageSize = size.getColumn(0).getInt();
  }
  // Moves every page from the write-ahead log into the main file and empties the log. A page still
  // in the log would be read instead of the bytes damaged below.
  store().db().exec("PRAGMA wal_checkpoint(TRUNCATE)");
  closeStore();
  {
    QFile f(dbPath());
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    // SQLite numbers pages from 1, so with 4096-byte pages, page 12 starts at byte 11 * 4096 =
    // 45056.
    ASSERT_TRUE(f.seek(qint64(page - 1) * pageSize));
    f.write(QByteArray(pageSize, '\xa5'));
  }

  ASSERT_NO_THROW(store());
  // Every unsent order survives; only the sales on the damaged page are gone.
  EXPECT_EQ(store().pending(QStringLiteral("order")).size(), 50u);
  // A sale takes more than 200 bytes, so a 4096-byte page holds fewer than 20 of them. The loss
  // must be above zero and stay well below 100.
  const int sales = count("sales");
  EXPECT_GT(sales, 1900);
  EXPECT_LT(sales, 2000);
  ASSERT_TRUE(store().lastSalvage());
  // Saved rows are counted over all tables. If 1984 sales survive, saved is 50 + 1984 = 2034 and
  // lost is 2000 - 1984 = 16.
  EXPECT_EQ(store().lastSalvage()->saved, 50 + sales);
  EXPECT_EQ(store().lastSalvage()->lost, std::optional<int>(2000 - sales));
  EXPECT_TRUE(logged(QStringLiteral("Rows were saved from the damaged device database.")));
  // The damaged file is kept whole, with its write-ahead log beside it.
  EXPECT_EQ(QDir(data.support()).entryList({QStringLiteral("tavrin.db.corrupt-*[0-9]")}, QDir::Files).size(), 1);
}

TEST_F(LocalStoreTest, AnUnversionedDatabaseKeepsItsRowsAndGetsTheCurrentVersion) {
  {
    // A database written before schema versions were kept: the tables, user_version 0.
    SQLite::Database db(dbPath().toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    // Only the queue table is made, with one row in it, so the store has to add the others without
    // touching this one.
    db.exec("CREATE TABLE queue (id INTEGER PRIMARY KEY AUTOINCREMENT, kind TEXT NOT NULL, ref TEXT NOT NULL,"
            " at INTEGER NOT NULL, json TEXT NOT NULL);"
            "INSERT INTO queue (kind, ref, at, json) VALUES ('order', 'pos-1', 1, '{\"n\":1}');");
  }
  EXPECT_EQ(store().schemaVersion(), 2);
  EXPECT_EQ(store().pending(QStringLiteral("order")).size(), 1u);
  EXPECT_EQ(count("sales"), 0);  // the missing tables were added
  closeStore();
  // Opened again, now on a file that a store has already brought up to date.
  EXPECT_EQ(store().schemaVersion(), 2);
}

// A store made to open at its first use touches no file until something reads or writes it; one whose file cannot
// be opened throws at every use, and opens at the first use once it can.
TEST_F(LocalStoreTest, OpensAtItsFirstUseAndTriesAgainWhileItCannot) {
  // Built directly, because store() does not pass an opening mode.
  LocalStore lazy(dbPath(), prefs(), log(), clock, LocalStore::Opening::atFirstUse);
  EXPECT_FALSE(lazy.isOpen());
  EXPECT_FALSE(QFile::exists(dbPath()));
  EXPECT_TRUE(lazy.enqueue(QStringLiteral("order"), QStringLiteral("pos-1"), Json::object()));
  EXPECT_TRUE(lazy.isOpen());
  EXPECT_TRUE(QFile::exists(dbPath()));

  const QString blocked = QDir(data.support()).filePath(QStringLiteral("blocked.db"));
  ASSERT_TRUE(QDir().mkpath(blocked));  // a folder where the file should be
  LocalStore later(blocked, prefs(), log(), clock, LocalStore::Opening::atFirstUse);
  // Two rounds show that a failed open is not remembered as done: the second use tries again and
  // throws again.
  for (int attempt = 0; attempt < 2; ++attempt) {
    EXPECT_ANY_THROW(later.pending(QStringLiteral("order")));
    EXPECT_FALSE(later.isOpen());
  }
  ASSERT_TRUE(QDir(blocked).removeRecursively());
  // The same object recovers once the folder is gone; it does not have to be built anew.
  EXPECT_TRUE(later.pending(QStringLiteral("order")).empty());
  EXPECT_TRUE(later.isOpen());
}

TEST_F(LocalStoreTest, ADamagedFileOpenedAtFirstUseIsSalvagedThen) {
  {
    QFile f(dbPath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(8192, '\x5a'));
  }
  LocalStore lazy(dbPath(), prefs(), log(), clock, LocalStore::Opening::atFirstUse);
  // Building the store has not looked at the file yet, so the damage is still unnoticed.
  EXPECT_FALSE(logged(QStringLiteral("moved aside")));
  // An explicit open() does the same work as a first use: the damaged file is moved aside and the
  // call does not throw.
  ASSERT_NO_THROW(lazy.open());
  EXPECT_TRUE(logged(QStringLiteral("moved aside")));
  EXPECT_TRUE(lazy.enqueue(QStringLiteral("order"), QStringLiteral("pos-1"), Json::object()));
}
