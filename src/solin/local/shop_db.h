#pragma once
// The stand-alone shop's document store: shop.db in the account's own folder under the application-support
// folder, with the shop's menu pictures in "images" beside it. Documents are JSON objects filed by collection and
// "_id" (staffs, fooditems, foodcategories, foodoptions, menu_overrides, tabledefs, tablesessions, orders,
// takings, cashsessions, card_attempts), kept in the order they were first written; a few named texts about the
// shop sit beside them (meta).
//
// SQLite in WAL mode with synchronous FULL: a committed write is on disk before the call returns, so an order the
// backend answered survives a crash. Every value travels as a bound parameter. Every SQLite error is thrown to the
// caller; inside `tx` the transaction is rolled back first.
//
// The store is shared: the installed shop and any request still running hold it by `std::shared_ptr`, and the
// connection closes when the last holder lets go (or on `close`).

#include "core/domain/json.h"

#include <QRandomGenerator>
#include <QString>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <vector>

namespace QCoro {
template <typename T>
class Task;
}  // namespace QCoro

namespace tavrin {

class Clock;

// The secure random source of the stand-alone shop (ids, keys, tokens) and the counter that makes ids unique
// within a second. One lives for the whole process; tests and benchmarks use a seeded one so that their answers
// repeat.
class ShopRandom {
 public:
  // The system's cryptographically secure source.
  ShopRandom();
  // A repeatable source; never for a real shop.
  explicit ShopRandom(quint64 seed);

  void fill(void* out, qsizetype bytes);
  // `bytes` random bytes as 2 × `bytes` lower-case hexadecimal digits.
  QString hex(int bytes);
  // The id counter after one step (modulo 2^24); it starts at a random value at its first use.
  quint32 nextCounter();

 private:
  std::optional<QRandomGenerator> seeded_;
  std::optional<quint32> counter_;
};

class ShopDbError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The shop export map could not be imported.
class ShopFormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

namespace detail {
template <typename T>
struct IsTask : std::false_type {};
template <typename T>
struct IsTask<QCoro::Task<T>> : std::true_type {};
}  // namespace detail

class ShopDb {
 public:
  static constexpr const char* kFileName = "shop.db";
  static constexpr const char* kImagesFolder = "images";
  static constexpr const char* kExportFormat = "tavrin-solin-shop.v1";

  // The account id with every character outside A-Z, a-z, 0-9, "_" and "-" replaced by "_"; "shop" when empty.
  static QString safeName(const QString& accountId);
  // <appSupport>/solin/<safeName(accountId)>. Nothing is created.
  static QString folderFor(const QString& appSupport, const QString& accountId);
  static std::shared_ptr<ShopDb> openFor(const QString& appSupport, const QString& accountId, const Clock& clock,
                                         ShopRandom& random);
  // Creates the folder and its parents, opens (or creates) shop.db in it and runs the schema script. Throws on a
  // file-system or SQLite failure.
  static std::shared_ptr<ShopDb> openIn(const QString& folder, const Clock& clock, ShopRandom& random);

  ~ShopDb();
  ShopDb(const ShopDb&) = delete;
  ShopDb& operator=(const ShopDb&) = delete;

  // Releases the connection now; every later call throws.
  void close();
  bool isOpen() const { return db_ != nullptr; }
  const QString& folder() const { return folder_; }
  // The pictures folder (not created here).
  QString imagesDir() const;
  const Clock& clock() const { return clock_; }

  // Runs `fn` in one transaction and gives its result; rolls back and throws on when it throws. `fn` is a plain
  // function: a transaction cannot span a wait, and a transaction inside a transaction throws.
  template <typename F>
  auto tx(F&& fn) -> std::invoke_result_t<F&> {
    using R = std::invoke_result_t<F&>;
    static_assert(!detail::IsTask<std::decay_t<R>>::value, "a transaction cannot span a wait");
    begin();
    try {
      if constexpr (std::is_void_v<R>) {
        fn();
        commit();
      } else {
        R result = fn();
        commit();
        return result;
      }
    } catch (...) {
      rollback();
      throw;
    }
  }
  bool inTransaction() const { return inTx_; }

  // Documents.
  std::optional<Json> get(const QString& coll, const QString& id);
  // Inserts or replaces by the document's "_id" (its text form), keeping a replaced row's place. Throws on a
  // document without "_id".
  void put(const QString& coll, const Json& doc);
  // The same for a document's text as it is, under `id`: for text already read as a JSON map (a backup's).
  void putText(const QString& coll, const QString& id, const std::string& json);
  void remove(const QString& coll, const QString& id);
  std::vector<Json> all(const QString& coll);
  std::int64_t count(const QString& coll);
  // The documents whose `field` equals the text `value`, in insertion order.
  std::vector<Json> where(const QString& coll, const QString& field, const QString& value);
  // The documents written at or after `ms` (epoch milliseconds), in insertion order.
  std::vector<Json> touchedSince(const QString& coll, std::int64_t ms);
  // The newest orders first, at most `limit`.
  std::vector<Json> latest(std::int64_t limit);

  // A document as stored (its JSON text, not decoded) with a few of its top-level fields read by SQLite, for
  // answers that pass whole documents on unchanged: decoding and encoding them again is the costly part.
  struct Stored {
    std::string json;
    Json fields = Json::object();  // each asked-for field that is present, by name
    std::int64_t rowid = 0;        // its place in insertion order (a replaced document keeps its place)
  };
  // `touchedSince` and `where` of that kind. The field names are the caller's own constants (letters only). Without
  // `withJson` only the fields are read (`json` stays empty).
  std::vector<Stored> storedTouchedSince(const QString& coll, std::int64_t ms, const std::vector<const char*>& fields,
                                         bool withJson = true);
  std::vector<Stored> storedWhere(const QString& coll, const char* field, const QString& value,
                                  const std::vector<const char*>& fields, bool withJson = true);
  // The same handed to `each` one document at a time, none of them kept: a busy day's list is never held whole.
  // `each` must not use this store.
  using EachStored = std::function<void(Stored&)>;
  void storedTouchedSince(const QString& coll, std::int64_t ms, const std::vector<const char*>& fields, bool withJson,
                          const EachStored& each);
  void storedWhere(const QString& coll, const char* field, const QString& value, const std::vector<const char*>& fields,
                   bool withJson, const EachStored& each);
  // `storedTouchedSince` in the order of the write-time index (the time of each document's last write, then
  // insertion order): the rows come straight off the index, none of them held back for a sort. A caller that wants
  // insertion order sorts by `Stored::rowid` what it keeps.
  void storedTouchedSinceByTime(const QString& coll, std::int64_t ms, const std::vector<const char*>& fields,
                                bool withJson, const EachStored& each);
  // The JSON texts of a collection written at or after `ms`, read through a connection of its own to the store in
  // `folder`: for work on a worker thread, which must not touch the store's own connection. Throws on failure.
  static std::vector<std::string> readTouchedSince(const QString& folder, const QString& coll, std::int64_t ms);

  // Named texts.
  std::optional<QString> meta(const QString& key);
  // 0 when missing or not a decimal integer.
  std::int64_t metaInt(const QString& key);
  // An empty map when missing, not JSON or not an object.
  Json metaJson(const QString& key);
  void setMeta(const QString& key, const QString& value);
  void setMetaJson(const QString& key, const Json& map);
  // Forgets "imagePort", so that the picture server picks a port afresh.
  void deleteMeta();

  // A counter kept in meta ("menuSerial", "imageSerial", "orderSeq"): a whole number from 0 to `kLargestSerial`.
  // Any other text (out of range, negative, not a whole number; a restored backup can hold anything) reads as 0,
  // so that the next one is 1 and a version made of it still changes.
  static constexpr std::int64_t kLargestSerial = (std::int64_t(1) << 53) - 1;
  std::int64_t serial(const QString& key);
  // Raises that counter by one (from `kLargestSerial` it goes round to 1), writes it and gives it.
  std::int64_t nextSerial(const QString& key);
  // Raises the menu serial (and the picture serial when `images`) and stamps the change's time.
  void bumpMenu(bool images = false);

  // 24 lower-case hexadecimal digits: the seconds since the epoch, 5 random bytes and the id counter.
  QString newId();
  QString randomHex(int bytes) { return random_.hex(bytes); }

  // The whole shop as the export map of format "tavrin-solin-shop.v1".
  Json exportAll();
  // Throws ShopFormatError for a map that `importAll` refuses: another format, or no "meta" and "collections".
  static void checkImportable(const Json& map);
  // Replaces the whole content by an export map in one transaction. Throws ShopFormatError before touching
  // anything for a map of another format or without "meta" and "collections". `alsoInside` runs in the same
  // transaction after the import (a failure there rolls the import back too).
  void importAll(const Json& map, const std::function<void()>& alsoInside = {});
  // What reading an export hands out as it goes: each meta value (false leaves it out of the text) and each
  // document as its stored text.
  struct ExportReader {
    std::function<bool(const std::string& key, const std::string& value)> meta;
    std::function<void(const std::string& collection, const std::string& json)> document;
  };
  // The export map as JSON text, the same text `exportAll().dump()` gives (with `exportedAt` as its time), read
  // through a connection of its own to the store in `folder` in one read transaction, so that it sees one moment
  // of a store that goes on being written: for a worker thread. Stored documents are passed on as their stored
  // text without being decoded. Throws on failure.
  static std::string exportTextFrom(const QString& folder, const QString& exportedAt,
                                    const ExportReader& reader = {});

  // The fields that documents are looked up by; each has an index on its value.
  static const std::vector<const char*>& indexedFields();

 private:
  ShopDb(QString folder, const Clock& clock, ShopRandom& random);
  void begin();
  void commit();
  void rollback();
  SQLite::Database& db();
  // A prepared statement kept for reuse, reset and ready for new bindings.
  SQLite::Statement& statement(const std::string& sql);
  std::vector<Json> docsOf(SQLite::Statement& st);
  void storedOf(SQLite::Statement& st, const std::vector<const char*>& fields, const EachStored& each);
  // The documents of `coll` written at `ms` or later, in the order `orderBy` names.
  void storedTouchedIn(const char* orderBy, const QString& coll, std::int64_t ms, const std::vector<const char*>& fields,
                       bool withJson, const EachStored& each);
  std::string nowIso() const;

  QString folder_;
  const Clock& clock_;
  ShopRandom& random_;
  std::unique_ptr<SQLite::Database> db_;
  std::map<std::string, std::unique_ptr<SQLite::Statement>> statements_;
  bool inTx_ = false;
};

}  // namespace tavrin
