#pragma once
// The device's own SQLite database, tavrin.db in the application-support folder:
//  - queue: orders rung up here and not delivered yet (the table store's outbox);
//  - book:  one row per open table ("tab") and per table close still to be told ("close");
//  - sales: the till's own day book, one row per settled bill, kept for 72 hours.
//  - dead:  what was set aside for good (orders the records refused, rounds given up), with the answer's status
//           and message, kept for 30 days and never sent again.
// The store keeps the JSON it is given and does not interpret it.

#include "core/domain/json.h"

#include <QString>
#include <SQLiteCpp/Database.h>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace tavrin {

class Clock;
class DevLog;
class Preferences;

class LocalStore {
 public:
  static constexpr const char* kFileName = "tavrin.db";
  static constexpr std::int64_t kSalesKeepMs = 259'200'000;  // 72 hours
  static constexpr std::int64_t kDeadKeepMs = 2'592'000'000;  // 30 days

  // When the file is opened: at once (the constructor throws when it cannot be), or at the first call that reads
  // or writes it (or `open`), so that making the store costs nothing.
  enum class Opening { now, atFirstUse };

  // The store of the database at `path`. Opening it creates the file when there is none and brings its schema up
  // to this build's version. A file that is not a usable database is moved aside whole with a stamp and replaced
  // by a fresh one, into which every row that can still be read is copied (queued orders first); the log says how
  // many were saved and lost.
  LocalStore(QString path, Preferences& prefs, DevLog& log, const Clock& clock, Opening opening = Opening::now);
  // Opens the database unless it is open; throws when the file cannot be opened at all (every later call tries
  // again, and throws the same way).
  void open();
  bool isOpen() const { return db_ != nullptr; }
  SQLite::Database& db();
  // PRAGMA user_version: the number of schema steps applied.
  int schemaVersion();
  // What the last salvage of a damaged file saved, and lost where that could be counted.
  struct Salvage {
    int saved = 0;
    std::optional<int> lost;
  };
  const std::optional<Salvage>& lastSalvage() const { return lastSalvage_; }
  // Where exports go; a desktop has none.
  void setExternalFolder(std::optional<QString> folder) { externalFolder_ = std::move(folder); }
  const QString& path() const { return path_; }

  // Queue
  // One row of the queue: its kind, its reference (unique within the kind) and what it holds.
  struct QueueRow {
    QString kind;
    QString ref;
    Json payload;
  };
  std::vector<Json> pending(const QString& kind);
  // Queues one row; a second row with the same kind and reference keeps the first. True when a row was added.
  bool enqueue(const QString& kind, const QString& ref, const Json& payload);
  // Writes what a row already queued holds, in its place in the queue; false when there is no such row (it left
  // the queue), which stays so.
  bool rewriteQueued(const QString& kind, const QString& ref, const Json& payload);
  void dequeue(const QString& kind, const QString& ref);
  // Moves the old preference outbox ("app.orderOutbox") into the queue; the number of rows adopted.
  int adopt();

  // Dead letters. `bury` keeps a row set aside for good and, with `queueKind`, removes its queue row in the same
  // transaction. Throws when the database refuses.
  struct DeadLetter {
    QString ref;
    std::int64_t at = 0;
    int status = 0;
    QString message;
    Json row;
  };
  void bury(const QString& kind, const QString& ref, int status, const QString& message, const Json& row,
            std::optional<QString> queueKind = std::nullopt);
  std::vector<DeadLetter> deadLetters(const QString& kind);

  // Book
  void putAll(const QString& kind, const std::vector<std::pair<QString, Json>>& rows);
  std::vector<Json> read(const QString& kind);
  int adoptBook(const QString& kind, std::string_view key, const std::function<QString(const Json&)>& refOf);

  // Sales day book
  void logSale(const QString& ref, std::int64_t atMs, const Json& sale);
  // Writes a sale row (a row with the same reference is kept, never rewritten) and queues the messages that tell
  // others of it, and `alsoQueued` (rows of other kinds that go with the sale, such as the order it becomes), in
  // one transaction: either all are on disk or none is. A queued row whose kind and reference are there already is
  // kept as it is. Throws when it could not be written.
  void recordSale(const QString& ref, std::int64_t atMs, const Json& sale, const QString& kind,
                  const std::vector<std::pair<QString, Json>>& queued, const std::vector<QueueRow>& alsoQueued = {});
  bool hasSale(const QString& ref);
  void pruneSales();
  std::vector<Json> sales(std::int64_t fromMs, std::int64_t toMs);
  // The same rows' stored texts, oldest first, read through a read-only connection of its own to the database at
  // `path`, so that a worker can read a busy day while the store goes on here. Throws when it cannot be read.
  static std::vector<std::string> readSaleTexts(const QString& path, std::int64_t fromMs, std::int64_t toMs);

  // Empties all three tables; the number of queue rows there were.
  int clearAll();
  // A copy of the database in the external storage folder; nullopt where there is none or it could not be written
  // (logged). It holds the calling thread for the whole copy: a screen copies through `bookCopyPath` and
  // `copyBook` on a worker instead.
  std::optional<QString> exportBook();
  // Where a copy made now goes ("<folder>/tavrin-book-<stamp>.db"); nullopt where there is no external folder.
  std::optional<QString> bookCopyPath() const;
  // Copies the database at `path` whole to `target` through a read-only connection of its own, so that a worker
  // can copy while the store goes on here. Throws when it cannot.
  static void copyBook(const QString& path, const QString& target);

 private:
  void openAndPrepare();
  void migrate();
  void salvage(const QString& damaged);
  std::vector<Json> jsonRows(const char* sql, const std::function<void(SQLite::Statement&)>& bind);

  QString path_;
  Preferences& prefs_;
  DevLog& log_;
  const Clock& clock_;
  std::unique_ptr<SQLite::Database> db_;
  std::optional<QString> externalFolder_;
  std::optional<Salvage> lastSalvage_;
};

}  // namespace tavrin
