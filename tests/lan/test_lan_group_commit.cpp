// Orders of many links that arrive together are written down in one synced commit, and each is acknowledged only
// after that sync. The syncs are counted by a file layer under SQLite that counts every sync it is asked for.

#include "lan/lan_hub.h"
#include "lan/lan_store.h"
#include "room_fixture.h"
#include "scripted_cloud.h"
#include "support/test_env.h"

#include <QTimer>
#include <sqlite3.h>

#include <atomic>
#include <cstring>
#include <thread>

using namespace tavrin;
using namespace tavrin::test;

namespace {

// A file layer over the default one that counts the syncs of every file opened through it (the journal, its
// write-ahead log) and runs a hook at each.
class CountingFiles {
 public:
  static CountingFiles& instance() {
    static CountingFiles files;
    return files;
  }
  // Makes this layer the default for files opened from now on, until `stop`.
  void start() {
    real_ = sqlite3_vfs_find(nullptr);
    vfs_ = *real_;
    vfs_.szOsFile = int(sizeof(File)) + real_->szOsFile;
    vfs_.zName = "tavrin-counting";
    vfs_.pAppData = this;
    vfs_.pNext = nullptr;
    vfs_.xOpen = &CountingFiles::open;
    ASSERT_EQ(sqlite3_vfs_register(&vfs_, 1), SQLITE_OK);
  }
  // The real layer is the default again (files already open through this one go on through it).
  void stop() {
    if (real_) sqlite3_vfs_register(real_, 1);
  }
  std::atomic<int> syncs{0};
  std::function<void()> onSync;

 private:
  struct File {
    sqlite3_file base;
    sqlite3_file* real;
  };
  static sqlite3_file* real(sqlite3_file* f) { return reinterpret_cast<File*>(f)->real; }

  static int open(sqlite3_vfs* vfs, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
    auto* self = static_cast<CountingFiles*>(vfs->pAppData);
    auto* f = reinterpret_cast<File*>(file);
    f->real = reinterpret_cast<sqlite3_file*>(f + 1);
    f->base.pMethods = nullptr;
    const int rc = self->real_->xOpen(self->real_, name, f->real, flags, outFlags);
    if (f->real->pMethods) {
      self->methods_ = *f->real->pMethods;
      self->methods_.xClose = [](sqlite3_file* x) { return real(x)->pMethods->xClose(real(x)); };
      self->methods_.xRead = [](sqlite3_file* x, void* b, int n, sqlite3_int64 at) {
        return real(x)->pMethods->xRead(real(x), b, n, at);
      };
      self->methods_.xWrite = [](sqlite3_file* x, const void* b, int n, sqlite3_int64 at) {
        return real(x)->pMethods->xWrite(real(x), b, n, at);
      };
      self->methods_.xTruncate = [](sqlite3_file* x, sqlite3_int64 n) {
        return real(x)->pMethods->xTruncate(real(x), n);
      };
      self->methods_.xSync = [](sqlite3_file* x, int how) {
        CountingFiles& c = instance();
        ++c.syncs;
        if (c.onSync) c.onSync();
        return real(x)->pMethods->xSync(real(x), how);
      };
      self->methods_.xFileSize = [](sqlite3_file* x, sqlite3_int64* n) {
        return real(x)->pMethods->xFileSize(real(x), n);
      };
      self->methods_.xLock = [](sqlite3_file* x, int l) { return real(x)->pMethods->xLock(real(x), l); };
      self->methods_.xUnlock = [](sqlite3_file* x, int l) { return real(x)->pMethods->xUnlock(real(x), l); };
      self->methods_.xCheckReservedLock = [](sqlite3_file* x, int* out) {
        return real(x)->pMethods->xCheckReservedLock(real(x), out);
      };
      self->methods_.xFileControl = [](sqlite3_file* x, int op, void* arg) {
        return real(x)->pMethods->xFileControl(real(x), op, arg);
      };
      self->methods_.xSectorSize = [](sqlite3_file* x) { return real(x)->pMethods->xSectorSize(real(x)); };
      self->methods_.xDeviceCharacteristics = [](sqlite3_file* x) {
        return real(x)->pMethods->xDeviceCharacteristics(real(x));
      };
      if (self->methods_.iVersion >= 2) {
        self->methods_.xShmMap = [](sqlite3_file* x, int page, int size, int extend, void volatile** out) {
          return real(x)->pMethods->xShmMap(real(x), page, size, extend, out);
        };
        self->methods_.xShmLock = [](sqlite3_file* x, int offset, int n, int flags) {
          return real(x)->pMethods->xShmLock(real(x), offset, n, flags);
        };
        self->methods_.xShmBarrier = [](sqlite3_file* x) { real(x)->pMethods->xShmBarrier(real(x)); };
        self->methods_.xShmUnmap = [](sqlite3_file* x, int del) { return real(x)->pMethods->xShmUnmap(real(x), del); };
      }
      if (self->methods_.iVersion >= 3) {
        self->methods_.xFetch = [](sqlite3_file* x, sqlite3_int64 at, int n, void** out) {
          return real(x)->pMethods->xFetch(real(x), at, n, out);
        };
        self->methods_.xUnfetch = [](sqlite3_file* x, sqlite3_int64 at, void* p) {
          return real(x)->pMethods->xUnfetch(real(x), at, p);
        };
      }
      f->base.pMethods = &self->methods_;
    }
    return rc;
  }

  sqlite3_vfs* real_ = nullptr;
  sqlite3_vfs vfs_{};
  sqlite3_io_methods methods_{};  // the same for every file: one real layer under all of them
};

class GroupCommitTest : public RoomTest {
 protected:
  GroupCommitTest() { CountingFiles::instance().start(); }
  ~GroupCommitTest() override {
    CountingFiles::instance().onSync = nullptr;
    CountingFiles::instance().stop();
  }
};

// Twenty links each hand over one order at nearly the same moment: the first reaches the hub alone, and the other
// nineteen are written to their sockets in the next pass of the event loop, just after the hub's turn would have
// ended had it not waited for them. One sync writes all twenty down, and no link has its acknowledgement before
// that sync. Each order is in the journal with a callout of its own.
TEST_F(GroupCommitTest, TwentyLinksOrdersArrivingTogetherShareOneSyncAndAreAcknowledgedAfterIt) {
  constexpr int kLinks = 20;
  settings.gatherMs = 60000;  // a loaded test machine's slow pass does not end the turn
  startRoom();
  std::vector<HubTestClient*> links;
  for (int i = 0; i < kLinks; ++i) links.push_back(&joined(QStringLiteral("Till %1").arg(i + 1)));
  for (HubTestClient* link : links) ASSERT_TRUE(link->settle());
  for (HubTestClient* link : links) link->forget();
  auto id = [](int i) { return QStringLiteral("together-%1").arg(i); };

  // Once the hub holds the first order, the others are sent in the next pass (a timer started after the hub's own
  // for the end of the turn, so it fires after the hub's).
  QList<QWebSocket*> hubEnds = room().server().sockets();
  ASSERT_EQ(hubEnds.size(), kLinks);
  bool othersSent = false;
  bool othersDue = false;
  for (QWebSocket* end : hubEnds)
    QObject::connect(end, &QWebSocket::textMessageReceived, &room(), [&] {
      if (othersDue || !room().server().holdsOrder(id(0))) return;
      othersDue = true;
      QTimer::singleShot(0, &room(), [&] {
        othersSent = true;
        for (int i = 1; i < kLinks; ++i) {
          links[i]->sendJson(orderMessage(id(i)));
          links[i]->socket().flush();
        }
      });
    });

  CountingFiles& files = CountingFiles::instance();
  files.syncs = 0;
  std::vector<int> acksAtSync;
  files.onSync = [&] {
    int acks = 0;
    for (HubTestClient* link : links) acks += link->countOf("ack");
    acksAtSync.push_back(acks);
  };
  links[0]->sendJson(orderMessage(id(0)));
  for (int i = 0; i < kLinks; ++i)
    ASSERT_TRUE(links[i]->waitFor("ack", 5000, [&](const Json& m) { return jr::textOr(m, {"clientOrderId"}) == id(i); }))
        << id(i).toStdString();
  files.onSync = nullptr;

  EXPECT_TRUE(othersSent);
  EXPECT_EQ(files.syncs, 1);
  EXPECT_EQ(acksAtSync, std::vector<int>{0});
  QSet<QString> callouts;
  for (int i = 0; i < kLinks; ++i) {
    EXPECT_EQ(journalRows(id(i)), 1);
    EXPECT_EQ(links[i]->countOf("ack"), 1);
    callouts.insert(jr::textOr(links[i]->messagesOf("ack").front(), {"callout"}));
  }
  EXPECT_EQ(callouts.size(), kLinks);
  stopRoom();
}

// The hub on a till, which marks each order's ticket in the journal once it has been printed (here at once: there
// is no printer to print on).
class HubGroupCommitTest : public ::testing::Test {
 protected:
  HubGroupCommitTest() { CountingFiles::instance().start(); }
  ~HubGroupCommitTest() override {
    CountingFiles::instance().onSync = nullptr;
    CountingFiles::instance().stop();
  }
  std::unique_ptr<lan::LanHub> make() {
    lan::LanHub::Settings s;
    s.room.wsPort = 0;
    s.room.listenAddress = QHostAddress::LocalHost;
    s.room.beaconTargets = QStringList{};
    s.room.gatherMs = 60000;  // a loaded test machine's slow pass does not end the turn
    // The outbox stays out of the way: its own writes are not the orders'.
    s.outboxIntervalMs = 600000;
    s.outboxAfterOrderMs = 600000;
    // The owner keeps each order it is handed and says so, as the till's feed does.
    auto hub = std::make_unique<lan::LanHub>(
        "Kebab Co", QString(kBranchId), kKey, dir.filePath("room"), [this](const QString& l) { lines << l; },
        [this](const Json&, const QString& id, const QString&) {
          hooked << id;
          if (holder) holder->ownerHolds(id);
        },
        nullptr, std::vector<lan_printer::StationPrinter>{}, cloud, clock, nullptr, s);
    holder = hub.get();
    return hub;
  }
  // The orders of `ids` whose tickets the journal marks as printed.
  int marked(lan::LanStore& store, const QStringList& ids) {
    int n = 0;
    for (const auto& row : store.since(0))
      if (ids.contains(row.cid) && row.meta && jr::textOr(*row.meta, {"ticket"}) == QLatin1String("printed")) ++n;
    return n;
  }

  QTemporaryDir dir;
  FakeClock clock{QDateTime(QDate(2026, 1, 15), QTime(12, 0))};
  ScriptedCloud cloud;
  QStringList lines;
  QStringList hooked;
  lan::LanHub* holder = nullptr;  // the hub made last
};

// Twenty tills each hand over an order at the same moment: the orders are written down with one sync per turn at
// most (one for each four orders at the very worst), every acknowledgement comes after that sync, and the marks of
// their twenty tickets are journalled afterwards without a sync of their own. They are on disk all the same: the
// hub started again on the same folder owes none of the twenty tickets.
TEST_F(HubGroupCommitTest, TheTicketMarksOfTheOrdersOfATurnAreJournalledWithoutASyncOfTheirOwn) {
  constexpr int kTills = 20;
  auto hub = make();
  run(hub->start());
  std::vector<std::unique_ptr<HubTestClient>> tills;
  for (int i = 0; i < kTills; ++i) {
    tills.push_back(std::make_unique<HubTestClient>(hub->port()));
    ASSERT_TRUE(tills.back()->join(kKey, kBranchId, QStringLiteral("Till %1").arg(i + 1)));
  }
  for (auto& till : tills) ASSERT_TRUE(till->settle());
  QStringList ids;
  for (int i = 0; i < kTills; ++i) ids << QStringLiteral("marked-%1").arg(i);

  CountingFiles& files = CountingFiles::instance();
  files.syncs = 0;
  std::vector<int> acksAtSync;
  files.onSync = [&] {
    int acks = 0;
    for (auto& till : tills) acks += till->countOf("ack");
    acksAtSync.push_back(acks);
  };
  for (int i = 0; i < kTills; ++i) {
    tills[i]->forget();
    tills[i]->sendJson(orderMessage(ids[i]));
    tills[i]->socket().flush();
  }
  for (int i = 0; i < kTills; ++i)
    ASSERT_TRUE(tills[i]->waitFor("ack", 5000, [&](const Json& m) { return jr::textOr(m, {"clientOrderId"}) == ids[i]; }))
        << ids[i].toStdString();
  const int syncsForOrders = files.syncs;
  ASSERT_TRUE(waitUntil([&] { return marked(*hub->store(), ids) == kTills; }, 5000));
  files.onSync = nullptr;

  EXPECT_GE(syncsForOrders, 1);
  EXPECT_LE(syncsForOrders * 4, kTills);
  EXPECT_EQ(files.syncs, syncsForOrders);  // the marks added none
  ASSERT_FALSE(acksAtSync.empty());
  EXPECT_EQ(acksAtSync.front(), 0);
  EXPECT_EQ(hooked.size(), kTills);

  tills.clear();
  run(hub->stop());
  hub.reset();
  hooked.clear();
  auto again = make();
  run(again->start());
  EXPECT_TRUE(hooked.isEmpty()) << hooked.join(' ').toStdString();
  EXPECT_EQ(again->orders().size(), std::size_t(kTills));
  run(again->stop());
}

// The store's transaction that is not synced on its own costs no sync, and every transaction after it is synced
// again, the one-action and the many-action kinds alike; what it wrote is read back.
TEST_F(HubGroupCommitTest, AfterATransactionLeftUnsyncedTheStoresNextTransactionsAreSynced) {
  auto store = lan::LanStore::open(dir.filePath("store"), clock);
  CountingFiles& files = CountingFiles::instance();
  const auto write = [&store](const char* cid) {
    return std::function<void()>([&store, cid] { store->writeMeta(cid, Json{{"ticket", "printed"}}); });
  };
  std::vector<std::optional<QString>> failures;
  struct Step {
    const char* what;
    std::function<void()> run;
    int syncs;
  };
  const std::vector<Step> steps{
      {"unsynced", [&] { store->inOneEachUnsynced({write("a"), write("b")}, failures); }, 0},
      {"one action", [&] { store->inOne(write("c")); }, 1},
      {"unsynced again", [&] { store->inOneEachUnsynced({write("d")}, failures); }, 0},
      {"many actions", [&] { store->inOneEach({write("e"), write("f")}, failures); }, 1},
  };
  for (const Step& step : steps) {
    files.syncs = 0;
    step.run();
    EXPECT_EQ(files.syncs, step.syncs) << step.what;
    EXPECT_EQ(store->db().execAndGet("PRAGMA synchronous").getInt(), 2) << step.what;  // FULL
  }
  int rows = 0;
  for (const auto& row : store->since(0)) rows += row.meta && jr::textOr(*row.meta, {"ticket"}) == QLatin1String("printed");
  EXPECT_EQ(rows, 6);
}

// Once the store's write-ahead log reaches its checkpoint's length it is copied back into the file, but not by the
// commit that fills it: SQLite would copy it there, on the hub's thread, before the commit returns, and the orders
// of that turn (already synced in the log) would wait for the copy and two more syncs before being acknowledged.
// The copy is made on another thread: no commit syncs more than the log on the committing thread before the file
// has been synced elsewhere; and every row reads back.
TEST_F(HubGroupCommitTest, TheLogIsCopiedBackIntoTheFileByAnotherThreadNotByTheCommitThatFillsIt) {
  auto store = lan::LanStore::open(dir.filePath("store"), clock);
  CountingFiles& files = CountingFiles::instance();
  const std::thread::id here = std::this_thread::get_id();
  std::atomic<int> mine{0};
  std::atomic<int> elsewhere{0};
  files.onSync = [&] {
    if (std::this_thread::get_id() == here)
      ++mine;
    else
      ++elsewhere;
  };
  const Json big = {{"note", std::string(200 * 1024, 'x')}};  // about fifty pages of the log
  constexpr int kCommits = 60;                                 // about three thousand pages: past the length, thrice
  int firstCopyHere = -1;     // the first commit that synced more than the log on this thread
  int elsewhereBefore = -1;   // the syncs made elsewhere by then
  for (int i = 0; i < kCommits; ++i) {
    mine = 0;
    store->inOne([&] { store->writeOrder(QStringLiteral("big-%1").arg(i), big); });
    if (mine > 1 && firstCopyHere < 0) {
      firstCopyHere = i;
      elsewhereBefore = elsewhere;
    }
  }
  if (firstCopyHere >= 0) {
    EXPECT_GT(elsewhereBefore, 0) << "commit " << firstCopyHere << " copied the log itself";
  }
  EXPECT_TRUE(waitUntil([&] { return elsewhere > 0; }, 20000));
  EXPECT_EQ(store->since(0).size(), std::size_t(kCommits));
  store.reset();  // its checkpointer has stopped before the hook goes
  files.onSync = nullptr;
}

}  // namespace
