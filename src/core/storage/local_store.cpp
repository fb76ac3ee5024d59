/*
 * Keeps queued messages, book rows, sales and dead letters in one SQLite file, with the payloads
 * as JSON text. Most methods reach the connection through `db()`, which opens the file on first
 * use; `open` creates or migrates the tables, checks the pages and, on corruption, moves the file
 * aside, starts a new one and lets `salvage` copy over what can still be read. Changes that belong
 * together, such as a sale and its messages, share one transaction. `adopt` and `adoptBook` bring
 * in lists once kept in the preferences, and the static-style readers taking a path use a
 * connection of their own.
 */
#include "core/storage/local_store.h"

#include "core/platform/clock.h"
#include "core/platform/dev_log.h"
#include "core/platform/preferences.h"
#include "core/platform/prefs_rescue.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <limits>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>
#include <sqlite3.h>

namespace tavrin {

namespace {

// The schema, one step per version: step i takes a database from user_version i to i + 1. A database made before
// versions were kept (user_version 0) already has the tables of the first step, which it creates only where they
// are missing.
constexpr const char* kMigrations[] = {
    "CREATE TABLE IF NOT EXISTS queue ("
    " id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " kind TEXT NOT NULL,"
    " ref TEXT NOT NULL,"
    " at INTEGER NOT NULL,"
    " json TEXT NOT NULL"
    ");"
    "CREATE INDEX IF NOT EXISTS queue_kind ON queue(kind, id);"
    "CREATE UNIQUE INDEX IF NOT EXISTS queue_ref ON queue(kind, ref);"
    "CREATE TABLE IF NOT EXISTS book ("
    " kind TEXT NOT NULL,"
    " ref TEXT NOT NULL,"
    " at INTEGER NOT NULL,"
    " json TEXT NOT NULL,"
    " PRIMARY KEY (kind, ref)"
    ");"
    "CREATE TABLE IF NOT EXISTS sales ("
    " ref TEXT PRIMARY KEY,"
    " at INTEGER NOT NULL,"
    " json TEXT NOT NULL"
    ");"
    "CREATE INDEX IF NOT EXISTS sales_at ON sales(at);",
    // What was set aside for good (an order the records refused, a round given up): kept with the answer that
    // set it aside, never sent again.
    "CREATE TABLE IF NOT EXISTS dead ("
    " id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " kind TEXT NOT NULL,"
    " ref TEXT NOT NULL,"
    " at INTEGER NOT NULL,"
    " status INTEGER NOT NULL,"
    " message TEXT NOT NULL,"
    " json TEXT NOT NULL"
    ");"
    "CREATE INDEX IF NOT EXISTS dead_at ON dead(at);",
};

// The tables a damaged file is salvaged from, most precious first (unsent orders), with the columns copied.
struct SalvagedTable {
  const char* name;
  // Used for both the SELECT and the INSERT in `salvage`, so the order matters only in that it is
  // the same for both. `id` is among them where the table has one, which keeps the queue in its
  // old order.
  const char* columns;
  bool older = false;  // a file from before this table was added does not have it
};
constexpr SalvagedTable kSalvaged[] = {
    {"queue", "id, kind, ref, at, json"},
    {"book", "kind, ref, at, json"},
    {"sales", "ref, at, json"},
    {"dead", "id, kind, ref, at, status, message, json", true},
};

// Binds a value read from one database to a statement of another, keeping its kind.
void bindCopy(SQLite::Statement& q, int index, const SQLite::Column& v) {
  // The type is that of the value in this row, not of the column: SQLite lets them differ, and a
  // conversion here would alter a salvaged row.
  switch (v.getType()) {
    case SQLITE_INTEGER: q.bind(index, static_cast<int64_t>(v.getInt64())); break;
    case SQLITE_FLOAT: q.bind(index, v.getDouble()); break;
    case SQLITE_TEXT: q.bind(index, v.getString()); break;
    case SQLITE_BLOB: q.bind(index, v.getBlob(), v.getBytes()); break;
    // SQLITE_NULL ends here; binding without a value stores NULL.
    default: q.bind(index); break;
  }
}

// An extended code carries the primary one in its low byte: 779 (SQLITE_CORRUPT_INDEX) & 0xff is
// 11, SQLITE_CORRUPT.
bool isCorruption(int code) {
  const int primary = code & 0xff;
  return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

// Decoded JSON list entries of a legacy preference key, objects only; nullopt when the key is missing or empty.
std::optional<std::vector<Json>> legacyObjects(Preferences& prefs, std::string_view key) {
  const Json* raw = prefs.value(key);
  if (!raw) return std::nullopt;
  Json list;
  // The list may be stored as JSON text inside a string or as a JSON list directly; both end up in
  // `list`.
  if (raw->is_string()) {
    const auto& text = raw->get_ref<const std::string&>();
    if (text.empty()) return std::nullopt;
    list = Json::parse(text);  // throws on malformed text: the caller returns 0 and keeps the key
  } else {
    list = *raw;
  }
  if (!list.is_array()) throw JsonError("not a list");
  // An empty list differs from nullopt: the callers go on and remove the key, whereas nullopt
  // makes them return at once.
  if (list.empty()) return std::vector<Json>{};
  std::vector<Json> out;
  for (auto& e : list)
    if (e.is_object()) out.push_back(std::move(e));
  return out;
}

}  // namespace

// With `Opening::now` a file that cannot be opened throws from the constructor; otherwise the
// error comes from the first method that needs the database.
LocalStore::LocalStore(QString path, Preferences& prefs, DevLog& log, const Clock& clock, Opening opening)
    : path_(std::move(path)), prefs_(prefs), log_(log), clock_(clock) {
  if (opening == Opening::now) open();
}

SQLite::Database& LocalStore::db() {
  open();
  return *db_;
}

void LocalStore::open() {
  if (db_) return;
  QDir().mkpath(QFileInfo(path_).absolutePath());
  try {
    try {
      openAndPrepare();
    } catch (const SQLite::Exception& e) {
      // Only corruption leads to a new file. Other errors, such as a locked database, say nothing
      // against the data and go to the caller with the file left in place.
      if (!isCorruption(e.getExtendedErrorCode()) && !isCorruption(e.getErrorCode())) throw;
      // The connection has to be closed before its files are renamed.
      db_.reset();
      // The damaged file goes aside whole, with its write-ahead log (which may hold the newest rows).
      const QString aside = path_ + QStringLiteral(".corrupt-") + PrefsRescue::stampNow(clock_);
      QFile::rename(path_, aside);
      for (const char* suffix : {"-wal", "-shm"}) {
        const QString from = path_ + QString::fromLatin1(suffix);
        // SQLite finds a write-ahead log by the name of its database, so the suffix goes after the
        // new name: "x.db-wal" becomes "x.db.corrupt-<stamp>-wal". One that cannot be moved is
        // removed, so that the new database does not start beside a log that belongs to the old
        // one.
        if (QFile::exists(from) && !QFile::rename(from, aside + QString::fromLatin1(suffix))) QFile::remove(from);
      }
      log_.add(QStringLiteral("app"),
               QStringLiteral("The device database was damaged; it was moved aside and a fresh one started."),
               QFileInfo(aside).fileName() + QStringLiteral(": ") + QString::fromUtf8(e.what()), LogLevel::error);
      // Runs outside the inner try, so a second failure is not treated as damage again but leaves
      // through the outer catch.
      openAndPrepare();
      salvage(aside);
    }
  } catch (...) {
    // Not open: the next call tries again.
    db_.reset();
    throw;
  }
}

void LocalStore::openAndPrepare() {
  // `db_` must be set before `migrate` runs: `schemaVersion` calls `db()`, and `open` returns at
  // once only when `db_` is there.
  db_ = std::make_unique<SQLite::Database>(path_.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
  // Waits up to two seconds for another connection's lock before a statement fails as busy.
  db_->setBusyTimeout(2000);
  // With a write-ahead log, readers on other connections, such as `readSaleTexts`, do not block
  // writes here, nor writes them.
  db_->exec("PRAGMA journal_mode = WAL");
  migrate();
  // A file that opens but whose pages are damaged is found here, not on a later write in the middle of a sale.
  SQLite::Statement check(*db_, "PRAGMA quick_check");
  // A sound file gives the single row "ok", a damaged one a description of what is wrong. Thrown
  // with SQLITE_CORRUPT, it takes the same path in `open` as damage SQLite reports itself.
  if (check.executeStep() && check.getColumn(0).getString() != "ok")
    throw SQLite::Exception("database disk image is malformed", SQLITE_CORRUPT);
}

int LocalStore::schemaVersion() {
  SQLite::Statement q(db(), "PRAGMA user_version");
  return q.executeStep() ? q.getColumn(0).getInt() : 0;
}

// The version is the index of the next step, so a new step goes at the end of `kMigrations` and
// existing ones keep their place. A file at version 1 runs only `kMigrations[1]` and becomes
// version 2; a new file starts at 0 and runs them all.
void LocalStore::migrate() {
  const int known = static_cast<int>(std::size(kMigrations));
  int version = schemaVersion();
  if (version > known) {
    // A newer build wrote this file; its tables are a superset of ours.
    log_.add(QStringLiteral("app"), QStringLiteral("The device database is newer than this build."),
             QStringLiteral("version ") + QString::number(version), LogLevel::warn);
    return;
  }
  for (; version < known; ++version) {
    // The step and its version number commit together. If one were stored without the other, a
    // later start would repeat a step or skip it.
    SQLite::Transaction tx(*db_, SQLite::TransactionBehavior::IMMEDIATE);
    db_->exec(kMigrations[version]);
    db_->exec("PRAGMA user_version = " + std::to_string(version + 1));
    tx.commit();
  }
}

void LocalStore::salvage(const QString& damaged) {
  // Row by row, each table in its own pass, so that a damaged page loses only the rows on it. A read that fails
  // steps past the rowid it failed at, one at a time at first, then in growing strides. Each table's rows go into
  // the new file in one transaction: one sync per table, not one per row.
  int saved = 0;
  int failures = 0;
  // Turns to nullopt, unknown, as soon as one table's rows cannot be counted, and stays so.
  std::optional<int> lost = 0;
  try {
    SQLite::Database from(damaged.toStdString(), SQLite::OPEN_READONLY);
    for (const auto& table : kSalvaged) {
      const std::string cols = table.columns;
      const std::string name = table.name;
      std::optional<int> total;
      try {
        SQLite::Statement count(from, "SELECT COUNT(*) FROM " + name);
        if (count.executeStep()) total = count.getColumn(0).getInt();
      } catch (const SQLite::Exception&) {
      }
      // An older file without this table has lost nothing, so it neither counts as a failure nor
      // makes the loss unknown.
      if (!total && table.older) continue;
      int tableSaved = 0;
      // Starts below every possible rowid, negative ones included.
      std::int64_t after = std::numeric_limits<std::int64_t>::min();
      int run = 0;  // failures in a row
      std::string placeholders = "?";
      // One placeholder per column, counted by the commas: "ref, at, json" has two, so two are
      // added to the first and make "?, ?, ?".
      for (int i = 1; i < static_cast<int>(std::count(cols.begin(), cols.end(), ',')) + 1; ++i) placeholders += ", ?";
      // OR IGNORE passes over a row that breaks a unique key, so a repeated entry in the damaged
      // file does not stop the copying.
      SQLite::Statement insert(*db_, "INSERT OR IGNORE INTO " + name + " (" + cols + ") VALUES (" + placeholders + ")");
      // One row per query, found by rowid, so that after a failure the search can start again
      // beyond the damaged place.
      const std::string sql = "SELECT rowid, " + cols + " FROM " + name + " WHERE rowid > ? ORDER BY rowid LIMIT 1";
      SQLite::Transaction copying(*db_);
      std::optional<SQLite::Statement> next;
      for (;;) {
        try {
          // Made once, and again after a read failed (the failure may have spoiled it).
          if (next)
            next->reset();
          else
            next.emplace(from, sql);
        } catch (const SQLite::Exception&) {
          // Not even the table's description can be read: nothing more of it will be.
          ++failures;
          break;
        }
        try {
          next->bind(1, static_cast<int64_t>(after));
          if (!next->executeStep()) break;
          after = next->getColumn(0).getInt64();
          insert.reset();
          // Column 0 is the rowid, used only to move on; the copied columns start at 1, which is
          // also the number of the first placeholder.
          for (int c = 1; c < next->getColumnCount(); ++c) bindCopy(insert, c, next->getColumn(c));
          if (insert.exec() > 0) ++tableSaved;
          run = 0;
        } catch (const SQLite::Exception&) {
          next.reset();
          ++failures;
          ++run;
          // If nothing was read yet, stepping starts at 0; from the lowest 64-bit value the
          // strides would first have to cross all the negative numbers.
          if (after == std::numeric_limits<std::int64_t>::min()) after = 0;
          // The first 64 failures in a row step by 1, the 65th by 2, the 66th by 4, up to 2^62. A
          // long unreadable stretch is thus crossed in a bounded number of reads, at the price of
          // rows skipped within a stride.
          const std::int64_t stride = run <= 64 ? 1 : (std::int64_t{1} << std::min(run - 64, 62));
          // Tested before the addition, which would otherwise overflow; beyond this point no rowid
          // is left to try.
          if (after > std::numeric_limits<std::int64_t>::max() - stride) break;
          after += stride;
        }
      }
      // Reached also when the loop gave up early, so the rows copied until then are kept.
      copying.commit();
      saved += tableSaved;
      // With 10 rows counted and 7 copied, 3 are lost. The count and the copying read the file
      // separately and may disagree on a damaged one, hence the floor of 0.
      if (lost && total) *lost += std::max(0, *total - tableSaved);
      else lost.reset();
    }
  } catch (const std::exception& e) {
    log_.add(QStringLiteral("app"), QStringLiteral("Nothing could be read from the damaged device database."),
             QString::fromUtf8(e.what()), LogLevel::error);
    return;
  }
  log_.add(QStringLiteral("app"), QStringLiteral("Rows were saved from the damaged device database."),
           QStringLiteral("%1 saved, %2 lost, %3 unreadable reads")
               .arg(saved)
               .arg(lost ? QString::number(*lost) : QStringLiteral("unknown"))
               .arg(failures),
           (lost && *lost == 0) ? LogLevel::info : LogLevel::warn);
  lastSalvage_ = Salvage{saved, lost};
}

// The query must give the JSON text as its first column. Rows that do not parse to an object are
// left out of the result but stay in the table.
std::vector<Json> LocalStore::jsonRows(const char* sql, const std::function<void(SQLite::Statement&)>& bind) {
  SQLite::Statement q(db(), sql);
  bind(q);
  std::vector<Json> out;
  while (q.executeStep()) {
    const char* text = q.getColumn(0).getText();
    auto parsed = jr::parse(text ? std::string_view(text) : std::string_view());
    if (parsed && parsed->is_object()) out.push_back(std::move(*parsed));
  }
  return out;
}

// Oldest first: ids grow with each insert, so this is the order of queuing.
std::vector<Json> LocalStore::pending(const QString& kind) {
  const std::string k = kind.toStdString();
  return jsonRows("SELECT json FROM queue WHERE kind = ? ORDER BY id", [&](SQLite::Statement& q) { q.bind(1, k); });
}

// The unique index on kind and ref makes a second call with the same pair do nothing: the first
// payload stays and the result is false.
bool LocalStore::enqueue(const QString& kind, const QString& ref, const Json& payload) {
  SQLite::Statement q(db(), "INSERT OR IGNORE INTO queue (kind, ref, at, json) VALUES (?, ?, ?, ?)");
  q.bind(1, kind.toStdString());
  q.bind(2, ref.toStdString());
  q.bind(3, static_cast<int64_t>(clock_.nowMs()));
  q.bind(4, payload.dump());
  return q.exec() > 0;
}

// Changes the payload only, so the row keeps its id and its place in the queue. False when no such
// row is queued.
bool LocalStore::rewriteQueued(const QString& kind, const QString& ref, const Json& payload) {
  SQLite::Statement q(db(), "UPDATE queue SET json = ? WHERE kind = ? AND ref = ?");
  q.bind(1, payload.dump());
  q.bind(2, kind.toStdString());
  q.bind(3, ref.toStdString());
  return q.exec() > 0;
}

void LocalStore::dequeue(const QString& kind, const QString& ref) {
  SQLite::Statement q(db(), "DELETE FROM queue WHERE kind = ? AND ref = ?");
  q.bind(1, kind.toStdString());
  q.bind(2, ref.toStdString());
  q.exec();
}

int LocalStore::adopt() {
  try {
    auto entries = legacyObjects(prefs_, "app.orderOutbox");
    if (!entries) return 0;
    int count = 0;
    for (const auto& e : *entries) {
      const QString id = jr::textOr(e, {"clientOrderId"});
      if (id.isEmpty()) continue;
      if (enqueue(QStringLiteral("order"), id, e)) ++count;
    }
    // Removed only after the entries are in the database. Should the run stop before this, the
    // next one goes through the list again, and `enqueue` ignores those already moved, which are
    // then not counted either.
    prefs_.remove("app.orderOutbox");
    if (count > 0)
      log_.add(QStringLiteral("app"), QStringLiteral("Queued orders were moved from the preferences into the device database."),
               QString::number(count));
    return count;
  } catch (const std::exception& e) {
    // The key stays, so the next start tries again.
    log_.add(QStringLiteral("app"), QStringLiteral("Queued orders in the preferences could not be moved."),
             QString::fromUtf8(e.what()), LogLevel::warn);
    return 0;
  }
}

// Replaces all rows of the kind, so an empty `rows` clears it. Readers see either the old set or
// the new one, and on an error the old one stays.
void LocalStore::putAll(const QString& kind, const std::vector<std::pair<QString, Json>>& rows) {
  // One time for the whole set, so `read`, which sorts by time first, orders these rows by
  // reference.
  const int64_t at = clock_.nowMs();
  const std::string k = kind.toStdString();
  // Takes the write lock at the start, so a busy database shows itself before anything is deleted.
  db().exec("BEGIN IMMEDIATE");
  try {
    SQLite::Statement del(db(), "DELETE FROM book WHERE kind = ?");
    del.bind(1, k);
    del.exec();
    // When a reference occurs twice in `rows`, the later row replaces the earlier one.
    SQLite::Statement ins(db(), "INSERT OR REPLACE INTO book (kind, ref, at, json) VALUES (?, ?, ?, ?)");
    for (const auto& [ref, row] : rows) {
      ins.reset();
      ins.bind(1, k);
      ins.bind(2, ref.toStdString());
      ins.bind(3, at);
      ins.bind(4, row.dump());
      ins.exec();
    }
    db().exec("COMMIT");
  } catch (...) {
    try {
      db().exec("ROLLBACK");
    } catch (...) {
      // SQLite has already rolled back a transaction whose statement failed badly; the first error is the one
      // the caller needs.
    }
    throw;
  }
}

std::vector<Json> LocalStore::read(const QString& kind) {
  const std::string k = kind.toStdString();
  // References compare as text, so "row-10" comes before "row-2".
  return jsonRows("SELECT json FROM book WHERE kind = ? ORDER BY at, ref", [&](SQLite::Statement& q) { q.bind(1, k); });
}

int LocalStore::adoptBook(const QString& kind, std::string_view key, const std::function<QString(const Json&)>& refOf) {
  try {
    auto entries = legacyObjects(prefs_, key);
    if (!entries) return 0;
    std::vector<std::pair<QString, Json>> rows;
    rows.reserve(entries->size());
    for (size_t i = 0; i < entries->size(); ++i) {
      QString ref;
      try {
        ref = refOf((*entries)[i]);
      } catch (const std::exception&) {
        ref.clear();  // a row without a readable reference keeps its place under a made-up one
      }
      if (ref.isEmpty()) ref = QStringLiteral("row-") + QString::number(i);
      rows.emplace_back(ref, (*entries)[i]);
    }
    // `putAll` would clear the kind when given no rows; with an empty list the book is left alone
    // and only the key goes.
    if (!rows.empty()) putAll(kind, rows);
    prefs_.remove(key);
    if (!rows.empty())
      log_.add(QStringLiteral("app"), QStringLiteral("Rows were moved from the preferences into the device database."),
               kind + QStringLiteral(": ") + QString::number(rows.size()));
    return static_cast<int>(rows.size());
  } catch (const std::exception& e) {
    log_.add(QStringLiteral("app"), QStringLiteral("Rows in the preferences could not be moved."),
             kind + QStringLiteral(": ") + QString::fromUtf8(e.what()), LogLevel::warn);
    return 0;
  }
}

// Writes the dead row and deletes the queued one in a single transaction, so a message cannot end
// up in both tables or in neither. Without `queueKind` the queue is not touched; it is separate
// from `kind` because the two tables may name the kind differently.
void LocalStore::bury(const QString& kind, const QString& ref, int status, const QString& message, const Json& row,
                      std::optional<QString> queueKind) {
  const int64_t at = clock_.nowMs();
  SQLite::Transaction tx(db(), SQLite::TransactionBehavior::IMMEDIATE);
  SQLite::Statement ins(db(), "INSERT INTO dead (kind, ref, at, status, message, json) VALUES (?, ?, ?, ?, ?, ?)");
  ins.bind(1, kind.toStdString());
  ins.bind(2, ref.toStdString());
  ins.bind(3, at);
  ins.bind(4, status);
  ins.bind(5, message.toStdString());
  ins.bind(6, row.dump());
  ins.exec();
  if (queueKind) {
    SQLite::Statement del(db(), "DELETE FROM queue WHERE kind = ? AND ref = ?");
    del.bind(1, queueKind->toStdString());
    del.bind(2, ref.toStdString());
    del.exec();
  }
  // Expired dead rows are cleared on this occasion, in the same transaction; the new row carries
  // `at` itself and so stays.
  SQLite::Statement prune(db(), "DELETE FROM dead WHERE at < ?");
  prune.bind(1, at - kDeadKeepMs);
  prune.exec();
  tx.commit();
}

std::vector<LocalStore::DeadLetter> LocalStore::deadLetters(const QString& kind) {
  SQLite::Statement q(db(), "SELECT ref, at, status, message, json FROM dead WHERE kind = ? ORDER BY id");
  q.bind(1, kind.toStdString());
  std::vector<DeadLetter> out;
  while (q.executeStep()) {
    DeadLetter d;
    d.ref = QString::fromStdString(q.getColumn(0).getString());
    d.at = q.getColumn(1).getInt64();
    d.status = q.getColumn(2).getInt();
    d.message = QString::fromStdString(q.getColumn(3).getString());
    const std::string text = q.getColumn(4).getString();
    // An unreadable payload becomes a null Json, and the entry is still listed with its status and
    // message, unlike in `jsonRows`, which drops such rows.
    d.row = jr::parse(text).value_or(Json());
    out.push_back(std::move(d));
  }
  return out;
}

// A failure is only logged, so the caller goes on as if the sale had been written. A reference
// already in the table keeps its first record.
void LocalStore::logSale(const QString& ref, std::int64_t atMs, const Json& sale) {
  try {
    SQLite::Statement q(db(), "INSERT OR IGNORE INTO sales (ref, at, json) VALUES (?, ?, ?)");
    q.bind(1, ref.toStdString());
    q.bind(2, static_cast<int64_t>(atMs));
    q.bind(3, sale.dump());
    q.exec();
  } catch (const std::exception& e) {
    log_.add(QStringLiteral("till"), QStringLiteral("A sale could not be written to the day book."),
             QString::fromUtf8(e.what()), LogLevel::warn);
  }
}

// Stores the sale and the messages it gives rise to together. Any error goes to the caller, and
// the transaction's destructor then rolls everything back, so no sale is kept without its messages
// or the reverse. Calling again with the same references adds nothing.
void LocalStore::recordSale(const QString& ref, std::int64_t atMs, const Json& sale, const QString& kind,
                            const std::vector<std::pair<QString, Json>>& queued,
                            const std::vector<QueueRow>& alsoQueued) {
  SQLite::Transaction tx(db(), SQLite::TransactionBehavior::IMMEDIATE);
  SQLite::Statement row(db(), "INSERT OR IGNORE INTO sales (ref, at, json) VALUES (?, ?, ?)");
  row.bind(1, ref.toStdString());
  row.bind(2, static_cast<int64_t>(atMs));
  row.bind(3, sale.dump());
  row.exec();
  const std::string k = kind.toStdString();
  for (const auto& [messageRef, payload] : queued) {
    SQLite::Statement q(db(), "INSERT OR IGNORE INTO queue (kind, ref, at, json) VALUES (?, ?, ?, ?)");
    q.bind(1, k);
    q.bind(2, messageRef.toStdString());
    q.bind(3, static_cast<int64_t>(clock_.nowMs()));
    q.bind(4, payload.dump());
    q.exec();
  }
  // These rows each bring their own kind, where those in `queued` share `kind`.
  for (const QueueRow& r : alsoQueued) {
    SQLite::Statement q(db(), "INSERT OR IGNORE INTO queue (kind, ref, at, json) VALUES (?, ?, ?, ?)");
    q.bind(1, r.kind.toStdString());
    q.bind(2, r.ref.toStdString());
    q.bind(3, static_cast<int64_t>(clock_.nowMs()));
    q.bind(4, r.payload.dump());
    q.exec();
  }
  tx.commit();
}

bool LocalStore::hasSale(const QString& ref) {
  SQLite::Statement q(db(), "SELECT 1 FROM sales WHERE ref = ?");
  q.bind(1, ref.toStdString());
  return q.executeStep();
}

void LocalStore::pruneSales() {
  try {
    SQLite::Statement q(db(), "DELETE FROM sales WHERE at < ?");
    q.bind(1, static_cast<int64_t>(clock_.nowMs() - kSalesKeepMs));
    q.exec();
  } catch (const std::exception& e) {
    log_.add(QStringLiteral("till"), QStringLiteral("Old sales could not be removed from the day book."),
             QString::fromUtf8(e.what()), LogLevel::warn);
  }
}

// The start belongs to the range and the end does not: 1000 to 2000 takes a sale at 1000 but not
// one at 2000, so adjoining ranges count each sale once.
std::vector<Json> LocalStore::sales(std::int64_t fromMs, std::int64_t toMs) {
  return jsonRows("SELECT json FROM sales WHERE at >= ? AND at < ? ORDER BY at", [&](SQLite::Statement& q) {
    q.bind(1, static_cast<int64_t>(fromMs));
    q.bind(2, static_cast<int64_t>(toMs));
  });
}

// Opens its own read-only connection and uses no member of the store. The texts come back as
// stored, without parsing, so unlike `sales` it also returns those that are not valid JSON
// objects.
std::vector<std::string> LocalStore::readSaleTexts(const QString& path, std::int64_t fromMs, std::int64_t toMs) {
  SQLite::Database db(path.toStdString(), SQLite::OPEN_READONLY);
  // Waits up to five seconds for a lock, longer than the store's own connection does.
  db.setBusyTimeout(5000);
  SQLite::Statement q(db, "SELECT json FROM sales WHERE at >= ? AND at < ? ORDER BY at");
  q.bind(1, static_cast<int64_t>(fromMs));
  q.bind(2, static_cast<int64_t>(toMs));
  std::vector<std::string> out;
  while (q.executeStep()) out.push_back(q.getColumn(0).getString());
  return out;
}

// Returns how many queued messages were thrown away, which has to be counted before the delete.
// Dead letters are not cleared.
int LocalStore::clearAll() {
  SQLite::Statement count(db(), "SELECT COUNT(*) c FROM queue");
  int n = 0;
  if (count.executeStep()) n = count.getColumn(0).getInt();
  SQLite::Transaction tx(db(), SQLite::TransactionBehavior::IMMEDIATE);
  db().exec("DELETE FROM queue");
  db().exec("DELETE FROM book");
  db().exec("DELETE FROM sales");
  tx.commit();
  return n;
}

std::optional<QString> LocalStore::bookCopyPath() const {
  if (!externalFolder_) return std::nullopt;
  // The first 19 characters end at the seconds, and the colons, which Windows does not allow in
  // file names, become dashes: 12:34:56.789 ends up as 12-34-56.
  QString stamp = clock_.now().toString(Qt::ISODateWithMs).left(19);
  stamp.replace(QLatin1Char(':'), QLatin1Char('-')).replace(QLatin1Char('.'), QLatin1Char('-'));
  return *externalFolder_ + QStringLiteral("/tavrin-book-") + stamp + QStringLiteral(".db");
}

void LocalStore::copyBook(const QString& path, const QString& target) {
  SQLite::Database db(path.toStdString(), SQLite::OPEN_READONLY);
  db.setBusyTimeout(5000);
  // VACUUM INTO writes a compact copy of one consistent state, including rows still in the
  // write-ahead log, which copying the file alone could miss. It refuses a target that already has
  // content.
  SQLite::Statement q(db, "VACUUM INTO ?");
  q.bind(1, target.toStdString());
  q.exec();
}

// Gives the path of the copy, or none when no external folder is set or the copying fails; only
// the failure is logged. It runs on the store's own connection, where `copyBook` opens another and
// lets its errors through.
std::optional<QString> LocalStore::exportBook() {
  try {
    const std::optional<QString> target = bookCopyPath();
    if (!target) return std::nullopt;
    SQLite::Statement q(db(), "VACUUM INTO ?");
    q.bind(1, target->toStdString());
    q.exec();
    return target;
  } catch (const std::exception& e) {
    log_.add(QStringLiteral("app"), QStringLiteral("The device database could not be exported."),
             QString::fromUtf8(e.what()), LogLevel::warn);
    return std::nullopt;
  }
}

}  // namespace tavrin
