// Orders of many links that arrive together are written down in one synced commit, and each is acknowledged only
// after that sync. The syncs are counted by a file layer under SQLite that counts every sync it is asked for.

#include "room_fixture.h"

#include <QTimer>
#include <sqlite3.h>

#include <atomic>
#include <cstring>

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

}  // namespace
