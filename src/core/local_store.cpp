/*
 * Stores JSON rows in three tables of one SQLite file: an outbox, a snapshot that is replaced per
 * kind, and a log of sales. Opening runs the schema and a page check; if either reports damage,
 * the file is set aside and the same steps run on a new one. Reads go through jsonRows, which
 * leaves out rows that are not JSON objects. The two adopting methods bring in lists from the
 * preferences and remove the preference key only after the rows are stored, so a failure leaves
 * the source there for another try.
 */
#include "core/local_store.h"

#include "core/clock.h"
#include "core/dev_log.h"
#include "core/paths.h"
#include "core/preferences.h"
#include "core/prefs_rescue.h"

#include <QDir>
#include <QFile>
#include <QtDebug>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>
#include <sqlite3.h>

namespace tavrin {

namespace {

// Stays empty until instance() has built a store completely, so a constructor that throws leaves
// nothing behind and the next call tries again.
std::unique_ptr<LocalStore>& slot() {
  static std::unique_ptr<LocalStore> s;
  return s;
}

// Runs on every open, so each statement has to be harmless on a database that already holds data.
// The unique index on (kind, ref) is what makes enqueue keep the first row of a pair.
constexpr const char* kSchema =
    "PRAGMA journal_mode = WAL;"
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
    "CREATE INDEX IF NOT EXISTS sales_at ON sales(at);";

bool isCorruption(int code) {
  // Extended SQLite codes carry the primary code in their low byte: 267 & 0xff is 11, which is
  // SQLITE_CORRUPT.
  const int primary = code & 0xff;
  return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

// Decoded JSON list entries of a legacy preference key, objects only; nullopt when the key is missing or empty.
std::optional<std::vector<Json>> legacyObjects(std::string_view key) {
  auto& prefs = Preferences::instance();
  const Json* raw = prefs.value(key);
  if (!raw) return std::nullopt;
  Json list;
  if (raw->is_string()) {
    const auto& text = raw->get_ref<const std::string&>();
    if (text.empty()) return std::nullopt;
    list = Json::parse(text);  // throws on malformed text: the caller returns 0 and keeps the key
  } else {
    // A copy, so that moving entries out of the list below leaves the stored preference whole.
    list = *raw;
  }
  // The throw ends in the adopting method's catch, before the key is removed.
  if (!list.is_array()) throw JsonError("not a list");
  // An empty list is not the same as nullopt: the caller carries on and removes the key.
  if (list.empty()) return std::vector<Json>{};
  std::vector<Json> out;
  for (auto& e : list)
    if (e.is_object()) out.push_back(std::move(e));
  return out;
}

}  // namespace

LocalStore& LocalStore::instance() {
  auto& s = slot();
  if (!s) {
    const QString folder = Paths::appSupport();
    if (folder.isEmpty() || !QDir().mkpath(folder)) throw std::runtime_error("no application-support folder");
    s = std::make_unique<LocalStore>(QDir(folder).filePath(QString::fromLatin1(kFileName)));
  }
  return *s;
}

void LocalStore::resetInstance() { slot().reset(); }

LocalStore::LocalStore(const QString& path) : path_(path) {
  try {
    openAndPrepare();
  } catch (const SQLite::Exception& e) {
    // Only damage leads to a fresh file. Other errors, such as a locked database, go to the caller
    // with the file left in place.
    if (!isCorruption(e.getExtendedErrorCode()) && !isCorruption(e.getErrorCode())) throw;
    // The connection has to be closed before its file is renamed and the side files are deleted.
    db_.reset();
    const QString aside = path_ + QStringLiteral(".corrupt-") + PrefsRescue::stampNow();
    QFile::rename(path_, aside);
    // The write-ahead log belongs to the old file; left here, it would sit beside the new database
    // of the same name.
    QFile::remove(path_ + QStringLiteral("-wal"));
    QFile::remove(path_ + QStringLiteral("-shm"));
    DevLog::add(QStringLiteral("app"), QStringLiteral("The device database was damaged; it was moved aside and a fresh one started."),
                QFileInfo(aside).fileName() + QStringLiteral(": ") + QString::fromUtf8(e.what()), LogLevel::error);
    openAndPrepare();
  }
}

void LocalStore::openAndPrepare() {
  db_ = std::make_unique<SQLite::Database>(path_.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
  // Wait up to two seconds for another connection's lock before reporting the database as busy.
  db_->setBusyTimeout(2000);
  db_->exec(kSchema);
  // A file that opens but whose pages are damaged is found here, not on a later write in the middle of a sale.
  SQLite::Statement check(*db_, "PRAGMA quick_check");
  // Sound pages give the single row "ok". Other text is raised as SQLITE_CORRUPT, so the
  // constructor handles it like a file SQLite refuses to read.
  if (check.executeStep() && check.getColumn(0).getString() != "ok")
    throw SQLite::Exception("database disk image is malformed", SQLITE_CORRUPT);
}

// The query must select the JSON text as its first column. A null column is parsed as empty text,
// and a row that does not parse to an object is skipped without failing the read.
std::vector<Json> LocalStore::jsonRows(const char* sql, const std::function<void(SQLite::Statement&)>& bind) {
  SQLite::Statement q(*db_, sql);
  bind(q);
  std::vector<Json> out;
  while (q.executeStep()) {
    const char* text = q.getColumn(0).getText();
    auto parsed = jr::parse(text ? std::string_view(text) : std::string_view());
    if (parsed && parsed->is_object()) out.push_back(std::move(*parsed));
  }
  return out;
}

std::vector<Json> LocalStore::pending(const QString& kind) {
  const std::string k = kind.toStdString();
  // The ids grow with each insert, so rows come back in the order they were queued.
  return jsonRows("SELECT json FROM queue WHERE kind = ? ORDER BY id", [&](SQLite::Statement& q) { q.bind(1, k); });
}

bool LocalStore::enqueue(const QString& kind, const QString& ref, const Json& payload) {
  SQLite::Statement q(*db_, "INSERT OR IGNORE INTO queue (kind, ref, at, json) VALUES (?, ?, ?, ?)");
  q.bind(1, kind.toStdString());
  q.bind(2, ref.toStdString());
  q.bind(3, static_cast<int64_t>(Clock::get().nowMs()));
  q.bind(4, payload.dump());
  // The number of changed rows is 0 when the insert was ignored as a duplicate.
  return q.exec() > 0;
}

void LocalStore::dequeue(const QString& kind, const QString& ref) {
  SQLite::Statement q(*db_, "DELETE FROM queue WHERE kind = ? AND ref = ?");
  q.bind(1, kind.toStdString());
  q.bind(2, ref.toStdString());
  q.exec();
}

int LocalStore::adopt() {
  try {
    auto entries = legacyObjects("app.orderOutbox");
    if (!entries) return 0;
    int count = 0;
    for (const auto& e : *entries) {
      const QString id = jr::textOr(e, {"clientOrderId"});
      if (id.isEmpty()) continue;
      // The rows are not queued in one transaction. If a later one fails, the next run meets the
      // earlier ones as duplicates, which are neither added nor counted again.
      if (enqueue(QStringLiteral("order"), id, e)) ++count;
    }
    Preferences::instance().remove("app.orderOutbox");
    if (count > 0) qDebug().noquote() << QStringLiteral("local store: adopted %1 order row(s) from preferences").arg(count);
    return count;
  } catch (...) {
    return 0;
  }
}

void LocalStore::putAll(const QString& kind, const std::vector<std::pair<QString, Json>>& rows) {
  // One time for the whole batch, so read() effectively sorts a kind by ref, as text: "10" comes
  // before "9".
  const int64_t at = Clock::get().nowMs();
  const std::string k = kind.toStdString();
  // Takes the write lock at the start. The delete and the inserts then take effect together or not
  // at all, and an empty list simply empties the kind.
  db_->exec("BEGIN IMMEDIATE");
  try {
    SQLite::Statement del(*db_, "DELETE FROM book WHERE kind = ?");
    del.bind(1, k);
    del.exec();
    SQLite::Statement ins(*db_, "INSERT OR REPLACE INTO book (kind, ref, at, json) VALUES (?, ?, ?, ?)");
    for (const auto& [ref, row] : rows) {
      // A statement that has been stepped must be reset before new values can be bound to it. A
      // ref that occurs twice keeps the later row.
      ins.reset();
      ins.bind(1, k);
      ins.bind(2, ref.toStdString());
      ins.bind(3, at);
      ins.bind(4, row.dump());
      ins.exec();
    }
    db_->exec("COMMIT");
  } catch (...) {
    // A failing rollback must not hide the error that caused it, which is rethrown below.
    try {
      db_->exec("ROLLBACK");
    } catch (...) {
    }
    throw;
  }
}

std::vector<Json> LocalStore::read(const QString& kind) {
  const std::string k = kind.toStdString();
  return jsonRows("SELECT json FROM book WHERE kind = ? ORDER BY at, ref", [&](SQLite::Statement& q) { q.bind(1, k); });
}

int LocalStore::adoptBook(const QString& kind, std::string_view key, const std::function<QString(const Json&)>& refOf) {
  try {
    auto entries = legacyObjects(key);
    if (!entries) return 0;
    std::vector<std::pair<QString, Json>> rows;
    rows.reserve(entries->size());
    for (size_t i = 0; i < entries->size(); ++i) {
      QString ref;
      try {
        ref = refOf((*entries)[i]);
      } catch (...) {
        ref.clear();
      }
      // The position counts objects only, from zero: the third one without a usable ref becomes
      // "row-2".
      if (ref.isEmpty()) ref = QStringLiteral("row-") + QString::number(i);
      rows.emplace_back(ref, (*entries)[i]);
    }
    // putAll deletes the kind's rows first, so calling it with nothing to adopt would wipe what
    // the book already holds.
    if (!rows.empty()) putAll(kind, rows);
    Preferences::instance().remove(key);
    if (!rows.empty())
      qDebug().noquote()
          << QStringLiteral("local store: adopted %1 %2 row(s) from preferences").arg(rows.size()).arg(kind);
    return static_cast<int>(rows.size());
  } catch (...) {
    return 0;
  }
}

// A repeated ref keeps the sale logged first. Failures go to the device log instead of the caller.
void LocalStore::logSale(const QString& ref, std::int64_t atMs, const Json& sale) {
  try {
    SQLite::Statement q(*db_, "INSERT OR IGNORE INTO sales (ref, at, json) VALUES (?, ?, ?)");
    q.bind(1, ref.toStdString());
    q.bind(2, static_cast<int64_t>(atMs));
    q.bind(3, sale.dump());
    q.exec();
  } catch (const std::exception& e) {
    DevLog::add(QStringLiteral("till"), QStringLiteral("A sale could not be written to the day book."),
                QString::fromUtf8(e.what()), LogLevel::warn);
  }
}

void LocalStore::pruneSales() {
  try {
    SQLite::Statement q(*db_, "DELETE FROM sales WHERE at < ?");
    q.bind(1, static_cast<int64_t>(Clock::get().nowMs() - kSalesKeepMs));
    q.exec();
  } catch (...) {
  }
}

std::vector<Json> LocalStore::sales(std::int64_t fromMs, std::int64_t toMs) {
  // The start is included and the end is not, so a sale on the border of two adjoining ranges is
  // returned by only one of them.
  return jsonRows("SELECT json FROM sales WHERE at >= ? AND at < ? ORDER BY at", [&](SQLite::Statement& q) {
    q.bind(1, static_cast<int64_t>(fromMs));
    q.bind(2, static_cast<int64_t>(toMs));
  });
}

int LocalStore::clearAll() {
  // Counted before the delete, since the result tells how many queued rows were thrown away.
  SQLite::Statement count(*db_, "SELECT COUNT(*) c FROM queue");
  int n = 0;
  if (count.executeStep()) n = count.getColumn(0).getInt();
  db_->exec("DELETE FROM queue");
  db_->exec("DELETE FROM book");
  try {
    db_->exec("DELETE FROM sales");
  } catch (...) {
  }
  return n;
}

std::optional<QString> LocalStore::exportBook() {
  try {
    auto folder = Paths::externalStorage();
    if (!folder) return std::nullopt;
    // The first 19 characters end at the seconds; with the colons replaced, 12:00:05 on 15 January
    // 2026 gives "2026-01-15T12-00-05".
    QString stamp = Clock::get().now().toString(Qt::ISODateWithMs).left(19);
    stamp.replace(QLatin1Char(':'), QLatin1Char('-')).replace(QLatin1Char('.'), QLatin1Char('-'));
    const QString path = *folder + QStringLiteral("/tavrin-book-") + stamp + QStringLiteral(".db");
    // Writes a consistent copy, including changes that are still in the write-ahead log.
    SQLite::Statement q(*db_, "VACUUM INTO ?");
    q.bind(1, path.toStdString());
    q.exec();
    return path;
  } catch (...) {
    return std::nullopt;
  }
}

}  // namespace tavrin
