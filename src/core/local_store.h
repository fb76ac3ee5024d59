#pragma once
// The device's own SQLite database, tavrin.db in the application-support folder:
//  - queue: orders rung up here and not delivered yet (the table store's outbox);
//  - book:  one row per open table ("tab") and per table close still to be told ("close");
//  - sales: the till's own day book, one row per settled bill, kept for 72 hours.
// The store keeps the JSON it is given and does not interpret it.

#include "core/json.h"

#include <QString>
#include <SQLiteCpp/Database.h>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace tavrin {

class LocalStore {
 public:
  static constexpr const char* kFileName = "tavrin.db";
  static constexpr std::int64_t kSalesKeepMs = 259'200'000;  // 72 hours

  // The one store, opened on first use. Throws when the folder or the file cannot be opened.
  static LocalStore& instance();
  static void resetInstance();

  // Opens (or creates) the database at `path`. A file that is not a usable database is moved aside with a
  // stamp, logged, and replaced by a fresh one.
  explicit LocalStore(const QString& path);

  SQLite::Database& db() { return *db_; }
  const QString& path() const { return path_; }

  // Queue
  std::vector<Json> pending(const QString& kind);
  // Queues one row; a second row with the same kind and reference keeps the first. True when a row was added.
  bool enqueue(const QString& kind, const QString& ref, const Json& payload);
  void dequeue(const QString& kind, const QString& ref);
  // Moves the old preference outbox ("app.orderOutbox") into the queue; the number of rows adopted.
  int adopt();

  // Book
  void putAll(const QString& kind, const std::vector<std::pair<QString, Json>>& rows);
  std::vector<Json> read(const QString& kind);
  int adoptBook(const QString& kind, std::string_view key, const std::function<QString(const Json&)>& refOf);

  // Sales day book
  void logSale(const QString& ref, std::int64_t atMs, const Json& sale);
  void pruneSales();
  std::vector<Json> sales(std::int64_t fromMs, std::int64_t toMs);

  // Empties all three tables; the number of queue rows there were.
  int clearAll();
  // A copy of the database in the external storage folder; nullopt where there is none.
  std::optional<QString> exportBook();

 private:
  void openAndPrepare();
  std::vector<Json> jsonRows(const char* sql, const std::function<void(SQLite::Statement&)>& bind);

  QString path_;
  std::unique_ptr<SQLite::Database> db_;
};

}  // namespace tavrin
