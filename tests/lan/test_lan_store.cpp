// The hub's journal store on a real SQLite file.

#include "lan/lan_store.h"

#include "core/platform/clock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <SQLiteCpp/Statement.h>
#include <gtest/gtest.h>

using namespace tavrin;
using namespace tavrin::lan;

namespace {

// The fixture gives each test a hub store in its own temporary folder, on a fake clock that the
// tests set or advance by hand. store() opens the database on first use and hands back the same
// one until reopen() drops it, so a test reads back from disk by calling reopen() and then
// store(). Tests go through the store's own calls, and through count() or raw statements where the
// tables themselves matter. store_ is declared last so that the database is closed before the
// temporary folder is removed.
class StoreTest : public ::testing::Test {
 protected:
  // Two levels below the temporary folder, neither of them there yet, so opening has to create the
  // whole path.
  QString folder() const { return dir.filePath("support/room"); }
  LanStore& store() {
    if (!store_) store_ = LanStore::open(folder(), clock);
    return *store_;
  }
  // Only closes; the next store() call does the opening. A reference taken from store() before
  // this is dangling afterwards.
  void reopen() { store_.reset(); }
  int count(const char* sql) {
    SQLite::Statement st(store().db(), sql);
    return st.executeStep() ? st.getColumn(0).getInt() : -1;
  }

  QTemporaryDir dir;
  FakeClock clock;
  std::unique_ptr<LanStore> store_;
};

TEST_F(StoreTest, OpeningCreatesTheFolderAndEveryTableInWalWithFullSync) {
  ASSERT_FALSE(QDir(folder()).exists());
  // Called for its effect alone: the first call opens the database and so makes the folder and
  // file.
  store();
  EXPECT_TRUE(QFile::exists(folder() + "/hub.db"));
  std::vector<std::string> tables;
  SQLite::Statement st(store().db(),
                       "SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite_%' ORDER BY name");
  while (st.executeStep()) tables.push_back(st.getColumn(0).getString());
  EXPECT_EQ(tables, (std::vector<std::string>{"callout", "creates", "disabled", "journal", "menu", "pays", "statuses",
                                              "tabs", "takings"}));
  EXPECT_EQ(count("SELECT count(*) FROM sqlite_master WHERE type='index' AND name IN ('journal_ms','journal_cid')"), 2);
  SQLite::Statement mode(store().db(), "PRAGMA journal_mode");
  ASSERT_TRUE(mode.executeStep());
  EXPECT_EQ(mode.getColumn(0).getString(), "wal");
  EXPECT_EQ(count("PRAGMA synchronous"), 2);  // FULL
}

TEST_F(StoreTest, ReopeningKeepsEveryRow) {
  store().writeOrder("o1", Json{{"items", Json::array()}});
  store().queueCreate("o1");
  store().writeCallout("2026-01-15", 101);
  reopen();
  // One journal row, since the queued create and the callout are kept outside the journal.
  EXPECT_EQ(store().since(0).size(), 1u);
  EXPECT_EQ(store().openCreates(), std::vector<QString>{"o1"});
  EXPECT_EQ(store().readCallout(), std::make_pair(QString("2026-01-15"), 101));
}

TEST_F(StoreTest, JournalRowsComeBackInWritingOrderWithTheirTimes) {
  // The 250 is microseconds on top of the 5 ms, which gives the .005250 in the row's text time;
  // the row's ms value leaves them out.
  clock.set(QDateTime(QDate(2026, 1, 15), QTime(12, 0, 0, 5)), 250);
  store().writeOrder("o1", Json{{"a", 1}});
  clock.advance(10);
  store().writeMeta("o1", Json{{"callout", "100"}});
  store().writeOrder("o2", Json{{"a", 2}});
  const auto rows = store().since(0);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].cid, "o1");
  EXPECT_EQ(rows[0].at, "2026-01-15T12:00:00.005250");
  EXPECT_EQ(rows[0].ms, QDateTime(QDate(2026, 1, 15), QTime(12, 0, 0, 5)).toMSecsSinceEpoch());
  EXPECT_EQ((*rows[0].payload)["a"], 1);
  EXPECT_FALSE(rows[0].meta);
  EXPECT_FALSE(rows[1].payload);
  EXPECT_EQ((*rows[1].meta)["callout"], "100");
  EXPECT_EQ(rows[2].cid, "o2");
  EXPECT_EQ(rows[1].at, "2026-01-15T12:00:00.015250");
  // The lower bound is inclusive. The clock did not move between the second and third writes, so
  // both rows carry the same ms and both come back.
  EXPECT_EQ(store().since(rows[1].ms).size(), 2u);
}

// Meta passed along with the order lands in the order's own row, so the two writes here make two
// rows, not three. The cloud id is then found in the later, meta-only row.
TEST_F(StoreTest, AnOrderAndItsCalloutShareOneRow) {
  store().writeOrder("o1", Json{{"a", 1}}, Json{{"callout", "100"}});
  store().writeMeta("o1", Json{{"cloudId", "c1"}});
  const auto rows = store().since(0);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ((*rows[0].payload)["a"], 1);
  EXPECT_EQ((*rows[0].meta)["callout"], "100");
  EXPECT_TRUE(store().hasOrder("o1"));
  EXPECT_EQ(store().payloadOf("o1"), Json({{"a", 1}}));
  EXPECT_EQ(store().cloudIdOf("o1"), QString("c1"));
}

// The write-ahead log is written out to its working length at opening, so that commits overwrite instead of
// growing the file, and it starts over within that length though commits go on while it is copied back into the
// file; the zeros past the last commit are nothing to a reader, whether the hub closed or died.
TEST_F(StoreTest, TheLogIsWrittenOutAtOpeningAndReadsBackAfterAClose) {
  store().writeOrder("o1", Json{{"a", 1}}, Json{{"callout", "100"}});
  const QString wal = folder() + "/hub.db-wal";
  // A log file is a 32-byte header followed by frames, each a 24-byte header and one page. With
  // 4096-byte pages, 1500 frames come to 32 + 1500 * 4120 = 6,180,032 bytes.
  const qint64 length = 32 + 1500 * (24 + count("PRAGMA page_size"));
  EXPECT_GE(QFileInfo(wal).size(), length);
  for (int i = 0; i < 500; ++i) store().writeOrder(QString("n%1").arg(i), Json{{"i", i}});  // past a checkpoint
  // Exact on purpose: a log that grew with the commits would be longer, and one cut back at a
  // checkpoint would be shorter.
  EXPECT_EQ(QFileInfo(wal).size(), length);
  reopen();
  EXPECT_EQ(store().since(0).size(), 501u);
  EXPECT_EQ((*store().since(0)[0].meta)["callout"], "100");
}

TEST_F(StoreTest, TheFilesOfAHubThatDiedWithAWrittenOutLogReadBack) {
  store().writeOrder("o1", Json{{"a", 1}}, Json{{"callout", "100"}});
  store().writeOrder("o2", Json{{"a", 2}});
  // The files as a hub killed now leaves them: the commits only in the log, which is longer than they are.
  const QString dead = dir.filePath("dead");
  ASSERT_TRUE(QDir().mkpath(dead));
  // Copied while the store is still open, because closing the last connection would fold the log
  // into hub.db and remove it. The -shm file is left out, as SQLite rebuilds that index from the
  // log.
  for (const char* name : {"hub.db", "hub.db-wal"})
    ASSERT_TRUE(QFile::copy(folder() + "/" + name, dead + "/" + name));
  auto copy = LanStore::open(dead, clock);
  const auto rows = copy->since(0);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ((*rows[0].meta)["callout"], "100");
  EXPECT_EQ((*rows[1].payload)["a"], 2);
  copy->writeOrder("o3", Json{{"a", 3}});
  copy.reset();
  EXPECT_EQ(LanStore::open(dead, clock)->since(0).size(), 3u);
}

TEST_F(StoreTest, OrderLookUpsAcrossDays) {
  // A meta row with no order behind it: the id is in the journal, yet it counts neither as an
  // order nor as having a payload.
  store().writeMeta("cloud-order", Json{{"status", "ready"}});
  store().writeOrder("o1", Json{{"n", 1}});
  store().writeMeta("o1", Json{{"cloudId", "c1"}});
  store().writeMeta("o1", Json{{"cloudId", "c2"}});
  EXPECT_TRUE(store().hasOrder("o1"));
  EXPECT_FALSE(store().hasOrder("cloud-order"));
  EXPECT_EQ(store().payloadOf("o1"), Json({{"n", 1}}));
  EXPECT_FALSE(store().payloadOf("cloud-order"));
  // With several cloud ids written for one order, the latest wins.
  EXPECT_EQ(store().cloudIdOf("o1"), QString("c2"));
  EXPECT_FALSE(store().cloudIdOf("cloud-order"));
}

TEST_F(StoreTest, QueuesKeepOneEntryPerKeyAndReopenWhenWrittenAgain) {
  store().queueStatus("o1", "preparing");
  clock.advance(5);
  store().queueStatus("o1", "ready");
  EXPECT_EQ(store().openStatuses(), (std::vector<std::pair<QString, QString>>{{"o1", "ready"}}));
  store().markStatusDone("o1", "preparing");  // sent before "ready" was written: "ready" still waits
  EXPECT_EQ(store().openStatus("o1"), QString("ready"));
  store().markStatusDone("o1", "ready");
  EXPECT_TRUE(store().openStatuses().empty());
  EXPECT_FALSE(store().openStatus("o1"));
  store().queueStatus("o1", "delivered");
  EXPECT_EQ(store().openStatuses(), (std::vector<std::pair<QString, QString>>{{"o1", "delivered"}}));

  store().setDisabled("i1", true);
  clock.advance(5);
  store().setDisabled("i1", false);
  // Switching the item back on is itself an open entry, held as false, while disabledItems() no
  // longer names the item.
  EXPECT_EQ(store().openDisabled(), (std::vector<std::pair<QString, bool>>{{"i1", false}}));
  EXPECT_TRUE(store().disabledItems().empty());

  store().queueCreate("a");
  clock.advance(5);
  store().queueCreate("b");
  store().setAsideCreate("a", "refused 8 times");
  EXPECT_EQ(store().openCreates(), std::vector<QString>{"b"});
  EXPECT_EQ(store().createWhy("a"), QString("refused 8 times"));
  clock.advance(5);
  // Queuing again clears the reason and takes a fresh place in the queue, so "a" now comes after
  // "b".
  store().queueCreate("a");
  EXPECT_EQ(store().openCreates(), (std::vector<QString>{"b", "a"}));
  EXPECT_FALSE(store().createWhy("a"));
}

TEST_F(StoreTest, ATakingWrittenAgainKeepsItsFirstTime) {
  store().writeTaking("t1", 1000, Json{{"v", 1}});
  store().writeTaking("t1", 5000, Json{{"v", 2}});
  EXPECT_EQ(count("SELECT count(*) FROM takings"), 1);
  EXPECT_EQ(count("SELECT ms FROM takings"), 1000);
  EXPECT_EQ(store().taking("t1"), Json({{"v", 2}}));
}

TEST_F(StoreTest, TakingsIncludeTheLowerBoundNotTheUpperNewestFirst) {
  store().writeTaking("a", 100, Json{{"id", "a"}});
  store().writeTaking("b", 150, Json{{"id", "b"}});
  store().writeTaking("c", 200, Json{{"id", "c"}});
  // Put in by raw SQL, with a time inside the range but JSON that is an array, not an object; the
  // read has to skip it and still return the others.
  store().db().exec("INSERT INTO takings (id, ms, json) VALUES ('bad', 120, '[1,2]')");
  const auto list = store().takings(100, 200);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0]["id"], "b");
  EXPECT_EQ(list[1]["id"], "a");
}

TEST_F(StoreTest, AFailureInsideOneTransactionLeavesNothingOfIt) {
  // The trigger refuses only the create for o2, the third write of its transaction. ABORT undoes
  // just the failing statement, so the two journal rows before it go only if inOne() rolls back
  // the whole.
  store().db().exec(
      "CREATE TRIGGER boom BEFORE INSERT ON creates WHEN NEW.cid = 'o2' BEGIN SELECT RAISE(ABORT, 'disk full'); END");
  store().inOne([&] {
    store().writeOrder("o1", Json::object());
    store().writeMeta("o1", Json{{"callout", "100"}});
    store().queueCreate("o1");
  });
  EXPECT_THROW(store().inOne([&] {
    store().writeOrder("o2", Json::object());
    store().writeMeta("o2", Json{{"callout", "101"}});
    store().queueCreate("o2");
  }),
               std::exception);
  EXPECT_EQ(count("SELECT count(*) FROM journal WHERE cid = 'o2'"), 0);
  EXPECT_EQ(count("SELECT count(*) FROM creates WHERE cid = 'o2'"), 0);
  EXPECT_EQ(count("SELECT count(*) FROM journal WHERE cid = 'o1'"), 2);
  // The connection is usable after the rollback.
  store().inOne([&] { store().queueCreate("o3"); });
  EXPECT_EQ(store().openCreates(), (std::vector<QString>{"o1", "o3"}));
}

TEST_F(StoreTest, TabsMenuAndSoldOut) {
  store().saveTab("t1", Json{{"n", 1}});
  clock.advance(5);
  store().saveTab("t2", Json{{"n", 2}});
  clock.advance(5);
  // Saving again replaces the content and moves the tab to the end, so t2 is now listed first.
  store().saveTab("t1", Json{{"n", 3}});  // saved last now
  auto tabs = store().allTabs();
  ASSERT_EQ(tabs.size(), 2u);
  EXPECT_EQ(tabs[0].first, "t2");
  EXPECT_EQ(tabs[1].second, Json({{"n", 3}}));
  store().dropTab("t2");
  // Dropping a tab that was never saved does nothing.
  store().dropTab("none");
  EXPECT_EQ(store().allTabs().size(), 1u);

  EXPECT_FALSE(store().readMenu());
  store().writeMenu("v1", "img1", Json{{"items", Json::array()}});
  // The second menu replaces the first entirely, leaving a single row.
  store().writeMenu("v2", "img2", Json{{"categories", Json::array()}});
  auto menu = store().readMenu();
  ASSERT_TRUE(menu);
  EXPECT_EQ(menu->version, "v2");
  EXPECT_EQ(menu->images, "img2");
  EXPECT_TRUE(menu->menu.contains("categories"));
  EXPECT_EQ(count("SELECT count(*) FROM menu"), 1);

  store().setDisabled("i2", true);
  clock.advance(5);
  store().setDisabled("i1", true);
  // Listed by when they were switched off, not by id.
  EXPECT_EQ(store().disabledItems(), (std::vector<QString>{"i2", "i1"}));
}

}  // namespace
