#include "lan/lan_store.h"

#include "core/platform/clock.h"

#include <QDateTime>
#include <QDir>
#include <SQLiteCpp/Exception.h>
#include <sqlite3.h>

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

#include <stdexcept>
#include <vector>

namespace tavrin::lan {

namespace {

using jr::qs;
using jr::ss;

constexpr const char* kSchema = R"SQL(
PRAGMA journal_mode = WAL;
PRAGMA synchronous = FULL;
CREATE TABLE IF NOT EXISTS journal (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  at TEXT NOT NULL,
  ms INTEGER NOT NULL,
  cid TEXT NOT NULL,
  payload TEXT,
  meta TEXT
);
CREATE TABLE IF NOT EXISTS statuses (
  cid TEXT PRIMARY KEY,
  status TEXT NOT NULL,
  at TEXT NOT NULL,
  done INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE IF NOT EXISTS creates (
  cid TEXT PRIMARY KEY,
  at TEXT NOT NULL,
  why TEXT,
  done INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE IF NOT EXISTS callout (
  id INTEGER PRIMARY KEY CHECK (id = 1),
  day TEXT NOT NULL,
  next INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS tabs (
  id TEXT PRIMARY KEY,
  at TEXT NOT NULL,
  json TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS menu (
  id INTEGER PRIMARY KEY CHECK (id = 1),
  version TEXT NOT NULL,
  images TEXT NOT NULL,
  json TEXT NOT NULL,
  at TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS disabled (
  id TEXT PRIMARY KEY,
  at TEXT NOT NULL,
  off INTEGER NOT NULL,
  done INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE IF NOT EXISTS pays (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  cid TEXT NOT NULL,
  at TEXT NOT NULL,
  pay TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS takings (
  id TEXT PRIMARY KEY,
  ms INTEGER NOT NULL,
  json TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS journal_ms ON journal(ms);
CREATE INDEX IF NOT EXISTS journal_cid ON journal(cid);
)SQL";

std::string dump(const Json& j) { return j.dump(-1, ' ', false, Json::error_handler_t::replace); }

std::optional<Json> decode(const SQLite::Column& column) {
  if (column.isNull()) return std::nullopt;
  auto parsed = jr::parse(column.getString());
  if (!parsed) return std::nullopt;
  return std::move(*parsed);
}

QString text(const SQLite::Column& column) { return QString::fromStdString(column.getString()); }

// The first column of every row a statement gives, as texts.
std::vector<QString> firstColumn(SQLite::Statement& st) {
  std::vector<QString> out;
  while (st.executeStep()) out.push_back(text(st.getColumn(0)));
  return out;
}

}  // namespace

std::unique_ptr<LanStore> LanStore::open(const QString& directory, const Clock& clock) {
  if (!QDir().mkpath(directory)) throw std::runtime_error("could not create the folder " + ss(directory));
  return std::unique_ptr<LanStore>(new LanStore(QDir(directory).filePath(QString::fromLatin1(kFileName)), clock));
}

namespace {

// The write-ahead log's length, in pages, at which it is copied back into the file.
constexpr int kCheckpointPages = 1000;
// The log's length written out at opening: room past the checkpoint's length for the commits made while it is copied.
constexpr int kLogPages = kCheckpointPages + 500;
// The length past which a commit waits for a copy under way rather than write further (room left for one more turn).
constexpr int kMostPages = kLogPages - 100;

}  // namespace

// Copies the write-ahead log back into the file on a thread of its own, through a connection of its own, when the
// log has reached the checkpoint's length. SQLite would otherwise do it inside the commit that crosses that length,
// on the hub's thread and before that commit returns: the orders of that turn, already synced in the log, would wait
// for the whole copy and two more syncs (tens of milliseconds on a long log) before they are acknowledged, and every
// link's next order behind them. The copy is SQLite's passive checkpoint, which runs beside the hub's own commits
// and readers, never blocks them and is safe to be killed in. The log starts over from its head only once all of
// it has been copied: what the commits wrote while a pass ran is copied by another pass (a few pages, in the pause
// after a turn), and when commits have kept coming through three passes, by the hub's own connection at the next
// commit (see `onLogWritten`), a few pages and not the whole log. Only when a pass falls so far behind that the log
// nears the length written out at opening does a commit wait for it.
class LanStore::Checkpointer {
 public:
  explicit Checkpointer(std::string path) : path_(std::move(path)), thread_([this] { run(); }) {}
  ~Checkpointer() {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    wake_.notify_one();
    done_.notify_all();
    thread_.join();
  }
  Checkpointer(const Checkpointer&) = delete;
  Checkpointer& operator=(const Checkpointer&) = delete;

  // Called inside a commit on the hub's thread: it only wakes the thread.
  void due() {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      due_ = true;
    }
    wake_.notify_one();
  }
  // Woken and not done yet.
  bool busy() {
    const std::lock_guard<std::mutex> lock(mutex_);
    return due_ || running_;
  }
  // Until the pass asked for or under way is done.
  void waitDone() {
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [this] { return stop_ || (!due_ && !running_); });
  }

 private:
  void run() {
    std::unique_ptr<SQLite::Database> db;
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      wake_.wait(lock, [this] { return stop_ || due_; });
      if (stop_) return;
      due_ = false;
      running_ = true;
      lock.unlock();
      try {
        if (!db) {
          db = std::make_unique<SQLite::Database>(path_, SQLite::OPEN_READWRITE, 5000);
          db->exec("PRAGMA synchronous = FULL");  // the log is synced before its pages are copied, the file after
        }
        sqlite3_wal_checkpoint_v2(db->getHandle(), "main", SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
      } catch (...) {
        // The log stays as it is, as long as it must: the next commit past the length wakes this again.
        db.reset();
      }
      lock.lock();
      running_ = false;
      if (!due_) done_.notify_all();
    }
  }

  const std::string path_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable done_;
  bool due_ = false;
  bool running_ = false;
  bool stop_ = false;
  std::thread thread_;  // last: it runs once everything above is made
};

LanStore::LanStore(const QString& path, const Clock& clock)
    : path_(path), clock_(clock), db_(ss(path), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE, 5000) {
  db_.exec(kSchema);
  writeOutWal();
  // In place of SQLite's own checkpoint at the end of a commit (a hook of the log replaces it).
  checkpointer_ = std::make_unique<Checkpointer>(ss(path));
  sqlite3_wal_hook(db_.getHandle(), &LanStore::onLogWritten, this);
}

int LanStore::onLogWritten(void* self, sqlite3* db, const char* name, int pages) {
  auto* store = static_cast<LanStore*>(self);
  if (pages < kCheckpointPages) {
    store->wakes_ = 0;  // the log has started over
    return SQLITE_OK;
  }
  Checkpointer& checkpointer = *store->checkpointer_;
  if (checkpointer.busy()) {
    if (pages < kMostPages) return SQLITE_OK;
    // The copy has fallen this far behind the commits (the machine is loaded): this commit waits for it and copies
    // what the commits wrote meanwhile itself, as SQLite's own checkpoint would, so that the log never outgrows the
    // length written out at opening.
    checkpointer.waitDone();
    store->wakes_ = 0;
    sqlite3_wal_checkpoint_v2(db, name, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    return SQLITE_OK;
  }
  // Commits came in while each pass ran, so the log could not start over: what is left of it is what they wrote,
  // which this connection copies now (a few pages, not the whole log), so that the log never grows without end.
  constexpr int kPasses = 3;
  if (store->wakes_ >= kPasses) {
    store->wakes_ = 0;
    sqlite3_wal_checkpoint_v2(db, name, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    return SQLITE_OK;
  }
  ++store->wakes_;
  checkpointer.due();
  return SQLITE_OK;
}

// Every order is acknowledged only once its commit is synced, so the sync is most of what a till waits for. While
// the write-ahead log grows, each sync also has to put the file's new length and blocks in the file system's own
// journal, which makes it markedly slower than a sync of blocks already written (about half as much again on an
// ext4 disk); once the log has been checkpointed and starts over from its head, commits only overwrite. So the log
// is given its working length in zeros at opening, through SQLite's own handle on it and under the write lock: the
// log reads only as far as its last valid frame, and zeros past it are nothing to a reader or to recovery, just like
// the old frames left behind each time the log starts over. A failure here only costs speed.
void LanStore::writeOutWal() {
  constexpr sqlite3_int64 kFrames = kLogPages;
  try {
    const sqlite3_int64 page = db_.execAndGet("PRAGMA page_size").getInt64();
    const sqlite3_int64 length = 32 + kFrames * (24 + page);
    db_.exec("BEGIN IMMEDIATE");
    sqlite3_file* wal = nullptr;
    sqlite3_int64 size = 0;
    if (sqlite3_file_control(db_.getHandle(), "main", SQLITE_FCNTL_JOURNAL_POINTER, &wal) == SQLITE_OK && wal &&
        wal->pMethods && wal->pMethods->xFileSize(wal, &size) == SQLITE_OK && size < length) {
      const std::vector<char> zeros(64 * 1024, 0);
      bool written = true;
      for (sqlite3_int64 at = size; at < length && written;) {
        const int n = static_cast<int>(std::min<sqlite3_int64>(sqlite3_int64(zeros.size()), length - at));
        written = wal->pMethods->xWrite(wal, zeros.data(), n, at) == SQLITE_OK;
        at += n;
      }
      if (written) wal->pMethods->xSync(wal, SQLITE_SYNC_NORMAL);
    }
    db_.exec("COMMIT");
  } catch (const SQLite::Exception&) {
    if (!db_.getHandle() || sqlite3_get_autocommit(db_.getHandle())) return;
    try {
      db_.exec("ROLLBACK");
    } catch (const SQLite::Exception&) {
      // Nothing was written in this transaction; the connection goes on either way.
    }
  }
}

LanStore::~LanStore() {
  // No commit wakes the checkpointer while it stops; the connection's close copies the rest of the log back.
  sqlite3_wal_hook(db_.getHandle(), nullptr, nullptr);
  checkpointer_.reset();
}

SQLite::Statement& LanStore::cached(std::unique_ptr<SQLite::Statement>& slot, const char* sql) {
  if (!slot) slot = std::make_unique<SQLite::Statement>(db_, sql);
  slot->tryReset();
  slot->clearBindings();
  return *slot;
}

namespace {

std::int64_t floorMs(std::int64_t micros) { return micros >= 0 ? micros / 1000 : (micros - 999) / 1000; }

QString localMsText(std::int64_t ms) {
  return QDateTime::fromMSecsSinceEpoch(ms).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

QString withMicros(QString text, std::int64_t below) {
  if (below != 0) text += QStringLiteral("%1").arg(below, 3, 10, QLatin1Char('0'));
  return text;
}

}  // namespace

QString LanStore::nowText() const { return textAt(clock_.nowMicros()); }

QString LanStore::textAt(std::int64_t micros) const {
  // The writes of one order fall in the same millisecond: its local time is worked out once.
  const std::int64_t ms = floorMs(micros);
  if (ms != textMs_) {
    textOfMs_ = localMsText(ms);
    textMs_ = ms;
  }
  return withMicros(textOfMs_, micros - ms * 1000);
}

QString LanStore::textOfMicros(std::int64_t micros) {
  const std::int64_t ms = floorMs(micros);
  return withMicros(localMsText(ms), micros - ms * 1000);
}

std::int64_t LanStore::msOf(const QString& at) const {
  if (auto t = jr::parseTime(at)) return t->toMSecsSinceEpoch();
  return clock_.nowMs();
}

void LanStore::appendJournal(const QString& cid, const Json* payload, const Json* meta) {
  const std::string payloadText = payload ? dump(*payload) : std::string();
  const std::string metaText = meta ? dump(*meta) : std::string();
  appendRow(cid, payload ? &payloadText : nullptr, meta ? &metaText : nullptr);
}

void LanStore::appendRow(const QString& cid, const std::string* payload, const std::string* meta) {
  auto& st = cached(insertJournal_, "INSERT INTO journal (at, ms, cid, payload, meta) VALUES (?, ?, ?, ?, ?)");
  const std::int64_t micros = clock_.nowMicros();
  const std::int64_t ms = floorMs(micros);
  st.bind(1, ss(textAt(micros)));
  st.bind(2, static_cast<std::int64_t>(ms));
  st.bind(3, ss(cid));
  // Bound as text without a copy: the texts outlive the statement's step.
  if (payload)
    st.bindNoCopy(4, *payload);
  else
    st.bind(4);
  if (meta)
    st.bindNoCopy(5, *meta);
  else
    st.bind(5);
  st.exec();
  st.tryReset();
}

void LanStore::writeOrder(const QString& cid, const Json& order) { appendJournal(cid, &order, nullptr); }
void LanStore::writeOrder(const QString& cid, const Json& order, const Json& facts) {
  appendJournal(cid, &order, &facts);
}
void LanStore::writeMeta(const QString& cid, const Json& facts) { appendJournal(cid, nullptr, &facts); }

std::vector<JournalRow> LanStore::since(std::int64_t fromMs) {
  SQLite::Statement st(db_, "SELECT at, cid, payload, meta, ms FROM journal WHERE ms >= ? ORDER BY id");
  st.bind(1, static_cast<std::int64_t>(fromMs));
  std::vector<JournalRow> rows;
  while (st.executeStep()) {
    rows.push_back(JournalRow{text(st.getColumn(0)), text(st.getColumn(1)), decode(st.getColumn(2)),
                              decode(st.getColumn(3)), st.getColumn(4).getInt64()});
  }
  return rows;
}

bool LanStore::hasOrder(const QString& cid) {
  auto& st = cached(hasOrder_, "SELECT 1 FROM journal WHERE cid = ? AND payload IS NOT NULL LIMIT 1");
  st.bind(1, ss(cid));
  const bool found = st.executeStep();
  st.tryReset();
  return found;
}

std::optional<Json> LanStore::payloadOf(const QString& cid) {
  SQLite::Statement st(db_, "SELECT payload FROM journal WHERE cid = ? AND payload IS NOT NULL ORDER BY id");
  st.bind(1, ss(cid));
  while (st.executeStep()) {
    auto p = decode(st.getColumn(0));
    if (p && p->is_object()) return p;
  }
  return std::nullopt;
}

std::optional<QString> LanStore::lastMeta(const QString& cid, std::string_view key) {
  SQLite::Statement st(db_, "SELECT meta FROM journal WHERE cid = ? AND meta IS NOT NULL ORDER BY id");
  st.bind(1, ss(cid));
  std::optional<QString> value;
  while (st.executeStep()) {
    auto m = decode(st.getColumn(0));
    if (m && m->is_object())
      if (const Json* v = jr::field(*m, key)) value = jr::textOf(*v);
  }
  return value;
}

std::optional<QString> LanStore::cloudIdOf(const QString& cid) { return lastMeta(cid, "cloudId"); }

std::optional<QString> LanStore::calloutOf(const QString& cid) { return lastMeta(cid, "callout"); }

void LanStore::queueCreate(const QString& cid) {
  auto& st = cached(upsertCreate_,
                    "INSERT INTO creates (cid, at, why, done) VALUES (?, ?, NULL, 0) "
                    "ON CONFLICT(cid) DO UPDATE SET at = excluded.at, why = NULL, done = 0");
  st.bind(1, ss(cid));
  st.bind(2, ss(nowText()));
  st.exec();
  st.tryReset();
}

void LanStore::queueStatus(const QString& cid, const QString& status) {
  auto& st = cached(upsertStatus_,
                    "INSERT INTO statuses (cid, status, at, done) VALUES (?, ?, ?, 0) "
                    "ON CONFLICT(cid) DO UPDATE SET status = excluded.status, at = excluded.at, done = 0");
  st.bind(1, ss(cid));
  st.bind(2, ss(status));
  st.bind(3, ss(nowText()));
  st.exec();
  st.tryReset();
}

std::vector<QString> LanStore::openCreates() {
  SQLite::Statement st(db_, "SELECT cid FROM creates WHERE done = 0 ORDER BY at, rowid");
  return firstColumn(st);
}

std::vector<QString> LanStore::openCreates(int limit, int offset) {
  SQLite::Statement st(db_, "SELECT cid FROM creates WHERE done = 0 ORDER BY at, rowid LIMIT ? OFFSET ?");
  st.bind(1, limit);
  st.bind(2, offset);
  return firstColumn(st);
}

std::vector<std::pair<QString, QString>> LanStore::openStatuses() {
  SQLite::Statement st(db_, "SELECT cid, status FROM statuses WHERE done = 0 ORDER BY at, rowid");
  std::vector<std::pair<QString, QString>> out;
  while (st.executeStep()) out.emplace_back(text(st.getColumn(0)), text(st.getColumn(1)));
  return out;
}

std::optional<QString> LanStore::openStatus(const QString& cid) {
  SQLite::Statement st(db_, "SELECT status FROM statuses WHERE cid = ? AND done = 0");
  st.bind(1, ss(cid));
  if (!st.executeStep()) return std::nullopt;
  return text(st.getColumn(0));
}

std::vector<std::pair<QString, bool>> LanStore::openDisabled() {
  SQLite::Statement st(db_, "SELECT id, off FROM disabled WHERE done = 0 ORDER BY at, rowid");
  std::vector<std::pair<QString, bool>> out;
  while (st.executeStep()) out.emplace_back(text(st.getColumn(0)), st.getColumn(1).getInt() == 1);
  return out;
}

namespace {
void runWithKey(SQLite::Database& db, const char* sql, const QString& key) {
  SQLite::Statement st(db, sql);
  st.bind(1, ss(key));
  st.exec();
}
}  // namespace

void LanStore::markCreateDone(const QString& cid) { runWithKey(db_, "UPDATE creates SET done = 1 WHERE cid = ?", cid); }
void LanStore::markStatusDone(const QString& cid, const QString& status) {
  SQLite::Statement st(db_, "UPDATE statuses SET done = 1 WHERE cid = ? AND status = ? AND done = 0");
  st.bind(1, ss(cid));
  st.bind(2, ss(status));
  st.exec();
}
void LanStore::markDisabledDone(const QString& id) { runWithKey(db_, "UPDATE disabled SET done = 1 WHERE id = ?", id); }
void LanStore::setAsideStatus(const QString& cid) {
  runWithKey(db_, "UPDATE statuses SET done = 2 WHERE cid = ?", cid);
}
void LanStore::setAsideDisabled(const QString& id) { runWithKey(db_, "UPDATE disabled SET done = 2 WHERE id = ?", id); }

void LanStore::setAsideCreate(const QString& cid, const QString& why) {
  SQLite::Statement st(db_, "UPDATE creates SET done = 2, why = ? WHERE cid = ?");
  st.bind(1, ss(why));
  st.bind(2, ss(cid));
  st.exec();
}

std::optional<QString> LanStore::createWhy(const QString& cid) {
  SQLite::Statement st(db_, "SELECT why FROM creates WHERE cid = ?");
  st.bind(1, ss(cid));
  if (!st.executeStep() || st.getColumn(0).isNull()) return std::nullopt;
  return text(st.getColumn(0));
}

std::optional<std::pair<QString, int>> LanStore::readCallout() {
  SQLite::Statement st(db_, "SELECT day, next FROM callout WHERE id = 1");
  if (!st.executeStep()) return std::nullopt;
  return std::make_pair(text(st.getColumn(0)), st.getColumn(1).getInt());
}

void LanStore::writeCallout(const QString& day, int next) {
  auto& st = cached(upsertCallout_,
                    "INSERT INTO callout (id, day, next) VALUES (1, ?, ?) "
                    "ON CONFLICT(id) DO UPDATE SET day = excluded.day, next = excluded.next");
  st.bind(1, ss(day));
  st.bind(2, next);
  st.exec();
  st.tryReset();
}

void LanStore::saveTab(const QString& id, const Json& tab) {
  SQLite::Statement st(db_,
                       "INSERT INTO tabs (id, at, json) VALUES (?, ?, ?) "
                       "ON CONFLICT(id) DO UPDATE SET at = excluded.at, json = excluded.json");
  st.bind(1, ss(id));
  st.bind(2, ss(nowText()));
  st.bind(3, dump(tab));
  st.exec();
}

void LanStore::dropTab(const QString& id) { runWithKey(db_, "DELETE FROM tabs WHERE id = ?", id); }

std::vector<std::pair<QString, Json>> LanStore::allTabs() {
  SQLite::Statement st(db_, "SELECT id, json FROM tabs ORDER BY at, rowid");
  std::vector<std::pair<QString, Json>> out;
  while (st.executeStep()) {
    auto doc = decode(st.getColumn(1));
    out.emplace_back(text(st.getColumn(0)), doc ? std::move(*doc) : Json());
  }
  return out;
}

void LanStore::writeTaking(const QString& id, std::int64_t ms, const Json& line) {
  SQLite::Statement st(db_,
                       "INSERT INTO takings (id, ms, json) VALUES (?, ?, ?) "
                       "ON CONFLICT(id) DO UPDATE SET json = excluded.json");
  st.bind(1, ss(id));
  st.bind(2, static_cast<std::int64_t>(ms));
  st.bind(3, dump(line));
  st.exec();
}

std::vector<Json> LanStore::takings(std::int64_t fromMs, std::int64_t toMs) {
  SQLite::Statement st(db_, "SELECT json FROM takings WHERE ms >= ? AND ms < ? ORDER BY ms DESC, rowid DESC");
  st.bind(1, static_cast<std::int64_t>(fromMs));
  st.bind(2, static_cast<std::int64_t>(toMs));
  std::vector<Json> out;
  while (st.executeStep()) {
    auto doc = decode(st.getColumn(0));
    if (doc && doc->is_object()) out.push_back(std::move(*doc));
  }
  return out;
}

std::optional<Json> LanStore::taking(const QString& id) {
  SQLite::Statement st(db_, "SELECT json FROM takings WHERE id = ?");
  st.bind(1, ss(id));
  if (!st.executeStep()) return std::nullopt;
  auto doc = decode(st.getColumn(0));
  if (doc && doc->is_object()) return doc;
  return std::nullopt;
}

void LanStore::setDisabled(const QString& id, bool off) {
  SQLite::Statement st(db_,
                       "INSERT INTO disabled (id, at, off, done) VALUES (?, ?, ?, 0) "
                       "ON CONFLICT(id) DO UPDATE SET at = excluded.at, off = excluded.off, done = 0");
  st.bind(1, ss(id));
  st.bind(2, ss(nowText()));
  st.bind(3, off ? 1 : 0);
  st.exec();
}

std::vector<QString> LanStore::disabledItems() {
  SQLite::Statement st(db_, "SELECT id FROM disabled WHERE off = 1 ORDER BY at, rowid");
  return firstColumn(st);
}

std::optional<StoredMenu> LanStore::readMenu() {
  SQLite::Statement st(db_, "SELECT version, images, json FROM menu WHERE id = 1");
  if (!st.executeStep()) return std::nullopt;
  auto menu = decode(st.getColumn(2));
  return StoredMenu{text(st.getColumn(0)), text(st.getColumn(1)), menu ? std::move(*menu) : Json()};
}

void LanStore::writeMenu(const QString& version, const QString& images, const Json& menu) {
  SQLite::Statement st(db_,
                       "INSERT INTO menu (id, version, images, json, at) VALUES (1, ?, ?, ?, ?) "
                       "ON CONFLICT(id) DO UPDATE SET version = excluded.version, images = excluded.images, "
                       "json = excluded.json, at = excluded.at");
  st.bind(1, ss(version));
  st.bind(2, ss(images));
  st.bind(3, dump(menu));
  st.bind(4, ss(nowText()));
  st.exec();
}

void LanStore::syncAgain() {
  if (!unsynced_) return;
  db_.exec("PRAGMA synchronous = FULL");
  unsynced_ = false;
}

void LanStore::inOne(const std::function<void()>& action) {
  syncAgain();
  db_.exec("BEGIN IMMEDIATE");
  try {
    action();
    db_.exec("COMMIT");
  } catch (...) {
    try {
      db_.exec("ROLLBACK");
    } catch (...) {
      // The first failure is the one worth reporting.
    }
    throw;
  }
}

void LanStore::inOneEach(const std::vector<std::function<void()>>& actions,
                         std::vector<std::optional<QString>>& failures) {
  failures.assign(actions.size(), std::nullopt);
  if (actions.size() == 1) {
    // One action needs no savepoint: when it fails, the whole transaction goes back.
    bool acted = false;
    try {
      inOne([&] {
        actions[0]();
        acted = true;
      });
    } catch (const std::exception& e) {
      if (acted) throw;  // the commit failed
      failures[0] = QString::fromUtf8(e.what());
    }
    return;
  }
  syncAgain();
  savepointsInOne(actions, failures);
}

void LanStore::savepointsInOne(const std::vector<std::function<void()>>& actions,
                               std::vector<std::optional<QString>>& failures) {
  // The savepoint statements are made once: each order of a turn steps them again instead of reading their SQL.
  const auto step = [this](std::unique_ptr<SQLite::Statement>& slot, const char* sql) {
    SQLite::Statement& st = cached(slot, sql);
    st.exec();
    st.tryReset();
  };
  db_.exec("BEGIN IMMEDIATE");
  try {
    for (std::size_t i = 0; i < actions.size(); ++i) {
      step(savepoint_, "SAVEPOINT one");
      try {
        actions[i]();
        step(release_, "RELEASE one");
      } catch (const std::exception& e) {
        failures[i] = QString::fromUtf8(e.what());
        step(rollbackTo_, "ROLLBACK TO one");
        step(release_, "RELEASE one");
      }
    }
    db_.exec("COMMIT");
  } catch (...) {
    try {
      db_.exec("ROLLBACK");
    } catch (...) {
    }
    throw;
  }
}

void LanStore::inOneEachUnsynced(const std::vector<std::function<void()>>& actions,
                                 std::vector<std::optional<QString>>& failures) {
  syncAgain();
  db_.exec("PRAGMA synchronous = NORMAL");
  unsynced_ = true;
  std::exception_ptr failure;
  try {
    // In write-ahead mode a commit at NORMAL is only written, not synced; the next synced commit syncs the log
    // with it, so it is never on disk after a later one.
    failures.assign(actions.size(), std::nullopt);
    savepointsInOne(actions, failures);
  } catch (...) {
    failure = std::current_exception();
  }
  syncAgain();
  if (failure) std::rethrow_exception(failure);
}

}  // namespace tavrin::lan
