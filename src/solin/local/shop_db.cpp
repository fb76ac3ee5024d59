/*
 * Keeps a shop's records in one SQLite file: JSON documents by collection and id in one table, and
 * text settings by key in another. Calls on an open ShopDb share one connection, a cache of
 * prepared statements and a flag for the running transaction, so a query must be finished before
 * the same SQL is asked for again. Documents are found by id, by a field inside their JSON or by
 * the time of their last write. openIn must succeed first, and after close the database calls
 * throw. The static readers open the file through a connection of their own and use none of that
 * shared state.
 */
#include "solin/local/shop_db.h"

#include <SQLiteCpp/Transaction.h>

#include "core/platform/clock.h"

#include <QDateTime>
#include <QDir>

namespace tavrin {

// --- random source -----------------------------------------------------------------------------------------------

ShopRandom::ShopRandom() = default;

// Both halves of the seed are folded into 32 bits: 0x0000000100000002 becomes 2 xor 1, that is 3.
// The same seed gives the same sequence of values again.
ShopRandom::ShopRandom(quint64 seed) : seeded_(QRandomGenerator(static_cast<quint32>(seed ^ (seed >> 32)))) {}

void ShopRandom::fill(void* out, qsizetype bytes) {
  auto* p = static_cast<unsigned char*>(out);
  // Without a seed the bytes come from the operating system's generator.
  QRandomGenerator& g = seeded_ ? *seeded_ : *QRandomGenerator::system();
  for (qsizetype i = 0; i < bytes; ++i) p[i] = static_cast<unsigned char>(g.bounded(256));
}

// Gives two lower-case digits per byte, and an empty string for zero or a negative count. The
// buffer can start uninitialized because fill writes all of it.
QString ShopRandom::hex(int bytes) {
  QByteArray raw(qMax(0, bytes), Qt::Uninitialized);
  fill(raw.data(), raw.size());
  return QString::fromLatin1(raw.toHex());
}

// Starts at a random place on first use and then goes up by one, so ids made within the same
// second differ in their counter. After 16777215 it returns to 0, which keeps it within the six
// hexadecimal digits newId gives it.
quint32 ShopRandom::nextCounter() {
  constexpr quint32 kModulo = 1u << 24;
  if (!counter_) {
    QRandomGenerator& g = seeded_ ? *seeded_ : *QRandomGenerator::system();
    counter_ = g.bounded(kModulo - 1);
  }
  counter_ = (*counter_ + 1) % kModulo;
  return *counter_;
}

// --- opening -----------------------------------------------------------------------------------------------------

namespace {

// Run at each opening, so its statements must do no harm to tables that exist already. The docs
// table keeps SQLite's own rowid, which the reads below use as the order in which documents were
// first written.
const char* const kSchema = R"sql(
CREATE TABLE IF NOT EXISTS docs (
  coll TEXT NOT NULL,
  id TEXT NOT NULL,
  updatedAt INTEGER NOT NULL,
  json TEXT NOT NULL,
  PRIMARY KEY (coll, id)
);
CREATE TABLE IF NOT EXISTS meta (
  key TEXT PRIMARY KEY,
  value TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS docs_touched ON docs(coll, updatedAt);
)sql";

// The expression must stay the same as in the index made by openIn, or SQLite reads the whole
// collection instead. The field is pasted in unchecked, so it has to come from indexedFields.
std::string byField(const char* field) {
  return std::string("SELECT json FROM docs WHERE coll = ? AND json_extract(json, '$.") + field +
         "') = ? ORDER BY rowid";
}

std::string dump(const Json& j) { return j.dump(-1, ' ', false, Json::error_handler_t::replace); }

// Parsing is told not to throw: broken text and JSON that is not a map both come back as nothing,
// and callers treat such a row as absent.
std::optional<Json> objectOf(const std::string& text) {
  Json j = Json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.is_object()) return std::nullopt;
  return j;
}

}  // namespace

// A name added here gets its index the next time a shop is opened. Removing one does not drop the
// index from files that have it.
const std::vector<const char*>& ShopDb::indexedFields() {
  // Field names are fixed here, never taken from a request: each one's index and query are written out in full so
  // that SQLite can use the index (it cannot for a path given as a parameter).
  static const std::vector<const char*> fields{"clientOrderId", "orderNumber", "sessionId",
                                               "clientSessionId", "status", "key", "at"};
  return fields;
}

// The result is a single folder name, as dots and slashes become underscores too: "../x" gives
// "___x".
QString ShopDb::safeName(const QString& accountId) {
  QString out;
  out.reserve(accountId.size());
  for (QChar c : accountId) {
    const char16_t u = c.unicode();
    const bool ok = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '_' ||
                    u == '-';
    out += ok ? c : QLatin1Char('_');
  }
  return out.isEmpty() ? QStringLiteral("shop") : out;
}

QString ShopDb::folderFor(const QString& appSupport, const QString& accountId) {
  return QDir(QDir(appSupport).filePath(QStringLiteral("solin"))).filePath(safeName(accountId));
}

std::shared_ptr<ShopDb> ShopDb::openFor(const QString& appSupport, const QString& accountId, const Clock& clock,
                                        ShopRandom& random) {
  return openIn(folderFor(appSupport, accountId), clock, random);
}

ShopDb::ShopDb(QString folder, const Clock& clock, ShopRandom& random)
    : folder_(std::move(folder)), clock_(clock), random_(random) {}

// Makes the folder when needed, opens or creates the file, and then sets it up in order:
// connection settings, tables, indexes. When a step throws, the half-opened shop is closed as its
// pointer goes away.
std::shared_ptr<ShopDb> ShopDb::openIn(const QString& folder, const Clock& clock, ShopRandom& random) {
  if (!QDir().mkpath(folder)) throw ShopDbError("the shop's folder could not be made");
  std::shared_ptr<ShopDb> shop(new ShopDb(folder, clock, random));
  const std::string path = QDir(folder).filePath(QString::fromLatin1(kFileName)).toStdString();
  shop->db_ = std::make_unique<SQLite::Database>(path, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
  // Waits up to five seconds for another connection's lock before a statement fails as busy.
  shop->db_->setBusyTimeout(5000);
  // With a write-ahead log, the separate read-only connections can read while this one writes.
  shop->db_->exec("PRAGMA journal_mode = WAL");
  // Each commit is synced to disk before it returns, so a committed sale survives a power cut, at
  // the price of slower writes.
  shop->db_->exec("PRAGMA synchronous = FULL");
  // The reads that touch many pages (the day's orders, a report) go through the whole table once, more than any
  // cache would keep; the pages read again soon (the schema, the indexes' upper levels, today's last orders) fit
  // in a small one. The system's file cache keeps the rest at hand.
  shop->db_->exec("PRAGMA cache_size = -512");
  shop->db_->exec(kSchema);
  // The tables must exist by now, as these indexes are built on docs.
  for (const char* field : indexedFields())
    shop->db_->exec(std::string("CREATE INDEX IF NOT EXISTS docs_by_") + field + " ON docs(coll, json_extract(json, '$." +
                    field + "'))");
  return shop;
}

ShopDb::~ShopDb() { close(); }

void ShopDb::close() {
  // Statements go before the connection, because SQLite cannot fully close a connection that still
  // has prepared statements. A transaction still open is lost with it. Calling close twice does
  // nothing more, which the destructor relies on.
  statements_.clear();
  db_.reset();
  inTx_ = false;
}

QString ShopDb::imagesDir() const { return QDir(folder_).filePath(QString::fromLatin1(kImagesFolder)); }

// The common way to the connection, so that use after close gives a clear error and not a null
// pointer.
SQLite::Database& ShopDb::db() {
  if (!db_) throw ShopDbError("the shop's records are closed");
  return *db_;
}

// Prepares each SQL text once and hands out the same statement afterwards. Resetting it ends an
// earlier run, and clearing the bindings keeps old values from slipping into a new query. Asking
// for the same text while its rows are still being read would restart that read.
SQLite::Statement& ShopDb::statement(const std::string& sql) {
  auto it = statements_.find(sql);
  if (it == statements_.end()) it = statements_.emplace(sql, std::make_unique<SQLite::Statement>(db(), sql)).first;
  SQLite::Statement& st = *it->second;
  st.reset();
  st.clearBindings();
  return st;
}

namespace {

// Resets a kept statement when the caller is done with it, so that no read stays open between calls.
struct Done {
  SQLite::Statement& st;
  // Errors are swallowed because an exception leaving a destructor would end the program.
  ~Done() {
    try {
      st.reset();
    } catch (...) {
      // A failed step reports its error again on reset; the caller has it already.
    }
  }
};

}  // namespace

std::string ShopDb::nowIso() const {
  return QDateTime::fromMSecsSinceEpoch(clock_.nowMs(), Qt::UTC).toString(Qt::ISODateWithMs).toStdString();
}

// --- transactions ------------------------------------------------------------------------------------------------

void ShopDb::begin() {
  // SQLite has no nested BEGIN, so a second one is refused before it reaches the database.
  if (inTx_) throw ShopDbError("a transaction cannot run inside another");
  // Takes the write lock at once, so any wait for another writer happens here and not halfway
  // through the work. The flag is set afterwards, so a failed BEGIN leaves no transaction marked
  // as open.
  db().exec("BEGIN IMMEDIATE");
  inTx_ = true;
}

// When COMMIT throws, the flag stays set, so that rollback still has something to undo.
void ShopDb::commit() {
  db().exec("COMMIT");
  inTx_ = false;
}

void ShopDb::rollback() {
  if (!inTx_) return;
  // Cleared before the attempt, so that a failed ROLLBACK does not leave the flag set for good.
  inTx_ = false;
  try {
    if (db_) db_->exec("ROLLBACK");
  } catch (...) {
    // The failure that led here is the one worth reporting.
  }
}

// --- documents ---------------------------------------------------------------------------------------------------

std::vector<Json> ShopDb::docsOf(SQLite::Statement& st) {
  // Callers bind the values first; this runs the statement, skips rows that do not hold a JSON
  // map, and resets it at the end, also when a step throws.
  Done done{st};
  std::vector<Json> out;
  while (st.executeStep())
    if (auto doc = objectOf(st.getColumn(0).getString())) out.push_back(std::move(*doc));
  return out;
}

// Nothing is returned both for a missing row and for one whose text is not a JSON map.
std::optional<Json> ShopDb::get(const QString& coll, const QString& id) {
  SQLite::Statement& st = statement("SELECT json FROM docs WHERE coll = ? AND id = ?");
  Done done{st};
  st.bind(1, coll.toStdString());
  st.bind(2, id.toStdString());
  if (!st.executeStep()) return std::nullopt;
  return objectOf(st.getColumn(0).getString());
}

// The row's id comes from the document's own _id in text form. A value that is not a map, or has
// no _id or an empty one, is refused before anything is written.
void ShopDb::put(const QString& coll, const Json& doc) {
  const Json* id = doc.is_object() ? jr::field(doc, "_id") : nullptr;
  const QString key = id ? jr::textOf(*id) : QString();
  if (key.isEmpty()) throw ShopDbError("a document needs an _id");
  putText(coll, key, dump(doc));
}

// An existing row is updated in place, not deleted and inserted again, so it keeps its rowid and
// with it its place in the lists. The id is taken as given and is not compared with the _id inside
// the text.
void ShopDb::putText(const QString& coll, const QString& id, const std::string& json) {
  if (id.isEmpty()) throw ShopDbError("a document needs an _id");
  SQLite::Statement& st = statement(
      "INSERT INTO docs (coll, id, updatedAt, json) VALUES (?, ?, ?, ?) ON CONFLICT(coll, id) DO UPDATE SET "
      "updatedAt = excluded.updatedAt, json = excluded.json");
  Done done{st};
  st.bind(1, coll.toStdString());
  st.bind(2, id.toStdString());
  // The time of this write, not a date from the document; the touched-since reads go by it.
  st.bind(3, static_cast<int64_t>(clock_.nowMs()));
  // Bound without a copy: the text outlives the statement's step.
  st.bindNoCopy(4, json);
  st.exec();
}

// Removing a document that is not there is no error.
void ShopDb::remove(const QString& coll, const QString& id) {
  SQLite::Statement& st = statement("DELETE FROM docs WHERE coll = ? AND id = ?");
  Done done{st};
  st.bind(1, coll.toStdString());
  st.bind(2, id.toStdString());
  st.exec();
}

std::vector<Json> ShopDb::all(const QString& coll) {
  SQLite::Statement& st = statement("SELECT json FROM docs WHERE coll = ? ORDER BY rowid");
  st.bind(1, coll.toStdString());
  return docsOf(st);
}

// COUNT gives one row even for an unknown collection, so the result is then 0. Rows that the other
// reads would skip are counted as well.
std::int64_t ShopDb::count(const QString& coll) {
  SQLite::Statement& st = statement("SELECT COUNT(*) AS c FROM docs WHERE coll = ?");
  Done done{st};
  st.bind(1, coll.toStdString());
  st.executeStep();
  return st.getColumn(0).getInt64();
}

// The value is compared as text, so {"orderNumber": "12"} is found by "12" but {"orderNumber": 12}
// is not. Known fields use their index; others give the same kind of result by going through the
// collection.
std::vector<Json> ShopDb::where(const QString& coll, const QString& field, const QString& value) {
  for (const char* known : indexedFields()) {
    if (field != QLatin1String(known)) continue;
    SQLite::Statement& st = statement(byField(known));
    st.bind(1, coll.toStdString());
    st.bind(2, value.toStdString());
    return docsOf(st);
  }
  SQLite::Statement& st =
      statement("SELECT json FROM docs WHERE coll = ? AND json_extract(json, ?) = ? ORDER BY rowid");
  st.bind(1, coll.toStdString());
  // The path is bound as a value, not pasted into the SQL. A dot in the field name leads into a
  // nested map.
  st.bind(2, "$." + field.toStdString());
  st.bind(3, value.toStdString());
  return docsOf(st);
}

std::vector<Json> ShopDb::touchedSince(const QString& coll, std::int64_t ms) {
  // The limit is inclusive: a document written exactly at ms is returned.
  SQLite::Statement& st = statement("SELECT json FROM docs WHERE coll = ? AND updatedAt >= ? ORDER BY rowid");
  st.bind(1, coll.toStdString());
  st.bind(2, static_cast<int64_t>(ms));
  return docsOf(st);
}

// Reads the orders collection, newest first by when each was first written; a later change does
// not move an order up. SQLite takes a negative limit as no limit.
std::vector<Json> ShopDb::latest(std::int64_t limit) {
  SQLite::Statement& st = statement("SELECT json FROM docs WHERE coll = ? ORDER BY rowid DESC LIMIT ?");
  st.bind(1, "orders");
  st.bind(2, static_cast<int64_t>(limit));
  return docsOf(st);
}

namespace {

// The SELECT list for stored documents: the text and each field's value. Field names come from the caller's code
// and are checked to be plain names, so the statement text never carries outside input.
std::string storedColumns(const std::vector<const char*>& fields, bool withJson) {
  // Fixes the column layout storedOf depends on: the text in column 0, the fields from column 1,
  // the rowid last. A NULL stands in for unwanted text so that the positions stay the same.
  std::string sql = withJson ? "SELECT json" : "SELECT NULL";
  for (const char* f : fields) {
    for (const char* c = f; *c; ++c)
      if (!((*c >= 'A' && *c <= 'Z') || (*c >= 'a' && *c <= 'z') || *c == '_'))
        throw ShopDbError("a field name must be letters only");
    sql += std::string(", json_extract(json, '$.") + f + "')";
  }
  return sql + ", rowid";
}

// JSON true and false arrive as the integers 1 and 0, and a nested map or list as its JSON text,
// because that is how json_extract returns them.
Json valueOf(const SQLite::Column& c) {
  if (c.isNull()) return nullptr;
  if (c.isInteger()) return c.getInt64();
  if (c.isFloat()) return c.getDouble();
  return c.getString();
}

}  // namespace

// Hands over one document at a time, so a long read need not be held in memory. The statement is
// still open during the callback, which must therefore not run the same query.
void ShopDb::storedOf(SQLite::Statement& st, const std::vector<const char*>& fields, const EachStored& each) {
  Done done{st};
  while (st.executeStep()) {
    Stored doc;
    doc.json = st.getColumn(0).getString();
    for (std::size_t i = 0; i < fields.size(); ++i) {
      Json v = valueOf(st.getColumn(int(i) + 1));
      // A missing field and a stored null look alike here: neither gets an entry in fields.
      if (!v.is_null()) doc.fields[fields[i]] = std::move(v);
    }
    doc.rowid = st.getColumn(int(fields.size()) + 1).getInt64();
    each(doc);
  }
}

// orderBy is pasted into the SQL, so it must be a fixed text from this code. The map check is done
// by SQLite because the document is not parsed here.
void ShopDb::storedTouchedIn(const char* orderBy, const QString& coll, std::int64_t ms,
                             const std::vector<const char*>& fields, bool withJson, const EachStored& each) {
  SQLite::Statement& st = statement(storedColumns(fields, withJson) +
                                    " FROM docs WHERE coll = ? AND updatedAt >= ? AND json_type(json) = 'object' "
                                    "ORDER BY " + orderBy);
  st.bind(1, coll.toStdString());
  st.bind(2, static_cast<int64_t>(ms));
  storedOf(st, fields, each);
}

void ShopDb::storedTouchedSince(const QString& coll, std::int64_t ms, const std::vector<const char*>& fields,
                                bool withJson, const EachStored& each) {
  storedTouchedIn("rowid", coll, ms, fields, withJson, each);
}

void ShopDb::storedTouchedSinceByTime(const QString& coll, std::int64_t ms, const std::vector<const char*>& fields,
                                      bool withJson, const EachStored& each) {
  // The write-time index holds (coll, updatedAt, rowid): read in that order, SQLite walks it and keeps no rows.
  storedTouchedIn("updatedAt, rowid", coll, ms, fields, withJson, each);
}

void ShopDb::storedWhere(const QString& coll, const char* field, const QString& value,
                         const std::vector<const char*>& fields, bool withJson, const EachStored& each) {
  for (const char* known : indexedFields()) {
    // The string_view makes this compare the characters; two plain pointers would compare
    // addresses.
    if (std::string_view(field) != known) continue;
    SQLite::Statement& st = statement(storedColumns(fields, withJson) +
                                      " FROM docs WHERE coll = ? AND json_extract(json, '$." +
                                      known + "') = ? AND json_type(json) = 'object' ORDER BY rowid");
    st.bind(1, coll.toStdString());
    st.bind(2, value.toStdString());
    storedOf(st, fields, each);
    return;
  }
  // Unlike where, this does not fall back to a slow search, so a field without an index shows up
  // at once as an error.
  throw ShopDbError("stored documents are looked up by an indexed field only");
}

std::vector<ShopDb::Stored> ShopDb::storedTouchedSince(const QString& coll, std::int64_t ms,
                                                       const std::vector<const char*>& fields, bool withJson) {
  std::vector<Stored> out;
  // Each row has a Stored of its own, so the callback may move it away.
  storedTouchedSince(coll, ms, fields, withJson, [&](Stored& doc) { out.push_back(std::move(doc)); });
  return out;
}

std::vector<ShopDb::Stored> ShopDb::storedWhere(const QString& coll, const char* field, const QString& value,
                                                const std::vector<const char*>& fields, bool withJson) {
  std::vector<Stored> out;
  storedWhere(coll, field, value, fields, withJson, [&](Stored& doc) { out.push_back(std::move(doc)); });
  return out;
}

std::vector<std::string> ShopDb::readTouchedSince(const QString& folder, const QString& coll, std::int64_t ms) {
  // Opened read-only, so a missing file is an error and no empty one is made.
  SQLite::Database db(QDir(folder).filePath(QString::fromLatin1(kFileName)).toStdString(), SQLite::OPEN_READONLY);
  db.setBusyTimeout(5000);
  SQLite::Statement st(db, "SELECT json FROM docs WHERE coll = ? AND updatedAt >= ? AND json_type(json) = 'object' "
                           "ORDER BY rowid");
  st.bind(1, coll.toStdString());
  st.bind(2, static_cast<int64_t>(ms));
  std::vector<std::string> out;
  while (st.executeStep()) out.push_back(st.getColumn(0).getString());
  return out;
}

// --- meta --------------------------------------------------------------------------------------------------------

std::optional<QString> ShopDb::meta(const QString& key) {
  SQLite::Statement& st = statement("SELECT value FROM meta WHERE key = ?");
  Done done{st};
  st.bind(1, key.toStdString());
  if (!st.executeStep()) return std::nullopt;
  return QString::fromStdString(st.getColumn(0).getString());
}

// A missing entry, text that is not a whole number and a number too large for 64 bits all read as
// 0, the same as a stored 0.
std::int64_t ShopDb::metaInt(const QString& key) {
  const auto text = meta(key);
  if (!text) return 0;
  bool ok = false;
  const qlonglong n = text->trimmed().toLongLong(&ok);
  return ok ? n : 0;
}

Json ShopDb::metaJson(const QString& key) {
  const auto text = meta(key);
  if (!text) return Json::object();
  auto j = objectOf(text->toStdString());
  return j ? *j : Json::object();
}

void ShopDb::setMeta(const QString& key, const QString& value) {
  SQLite::Statement& st =
      statement("INSERT INTO meta (key, value) VALUES (?, ?) ON CONFLICT(key) DO UPDATE SET value = excluded.value");
  Done done{st};
  st.bind(1, key.toStdString());
  st.bind(2, value.toStdString());
  st.exec();
}

void ShopDb::setMetaJson(const QString& key, const Json& map) { setMeta(key, QString::fromStdString(dump(map))); }

// Removes the single entry imagePort; the other settings stay.
void ShopDb::deleteMeta() {
  SQLite::Statement& st = statement("DELETE FROM meta WHERE key = ?");
  Done done{st};
  st.bind(1, "imagePort");
  st.exec();
}

// A stored number outside 0 to the largest serial counts as 0, so nextSerial starts again from 1.
std::int64_t ShopDb::serial(const QString& key) {
  const std::int64_t n = metaInt(key);
  return n >= 0 && n <= kLargestSerial ? n : 0;
}

std::int64_t ShopDb::nextSerial(const QString& key) {
  // The remainder is taken before adding one, so the largest serial is followed by 1 and the
  // result is never 0. Reading and writing are two statements; inside a transaction they are
  // undone together.
  const std::int64_t next = serial(key) % kLargestSerial + 1;
  setMeta(key, QString::number(next));
  return next;
}

void ShopDb::bumpMenu(bool images) {
  nextSerial(QStringLiteral("menuSerial"));
  setMeta(QStringLiteral("menuAt"), QString::number(clock_.nowMs()));
  // The image serial moves only on request, so a change to the menu's text leaves it as it was.
  if (images) nextSerial(QStringLiteral("imageSerial"));
}

// Builds 24 hexadecimal digits: 8 for the seconds, 10 for five random bytes and 6 for the counter.
// Padding keeps the parts in place: 255 seconds become "000000ff", so ids sort by the second they
// were made in.
QString ShopDb::newId() {
  const quint32 counter = random_.nextCounter();
  const qint64 seconds = clock_.nowMs() / 1000;
  return QString::number(seconds, 16).rightJustified(8, QLatin1Char('0')) + random_.hex(5) +
         QString::number(counter, 16).rightJustified(6, QLatin1Char('0'));
}

// --- export and import -------------------------------------------------------------------------------------------

Json ShopDb::exportAll() {
  Json collections = Json::object();
  {
    SQLite::Statement& st = statement("SELECT coll, json FROM docs ORDER BY coll, rowid");
    Done done{st};
    while (st.executeStep()) {
      auto doc = objectOf(st.getColumn(1).getString());
      if (!doc) continue;
      Json& list = collections[st.getColumn(0).getString()];
      if (list.is_null()) list = Json::array();
      list.push_back(std::move(*doc));
    }
  }
  // Settings are exported as the text they are stored as, JSON ones included, so importAll can put
  // them back unchanged.
  Json meta = Json::object();
  {
    SQLite::Statement& st = statement("SELECT key, value FROM meta ORDER BY key");
    Done done{st};
    while (st.executeStep()) meta[st.getColumn(0).getString()] = st.getColumn(1).getString();
  }
  Json out = Json::object();
  out["format"] = kExportFormat;
  out["exportedAt"] = nowIso();
  out["meta"] = std::move(meta);
  out["collections"] = std::move(collections);
  return out;
}

void ShopDb::checkImportable(const Json& map) {
  // The map check comes first, so the later lookups of meta and collections work on a real map.
  const Json* format = map.is_object() ? jr::field(map, "format") : nullptr;
  if (!format || !format->is_string() || format->get_ref<const std::string&>() != kExportFormat)
    throw ShopFormatError("This is not a Tavrin Solin backup.");
  const Json* meta = jr::field(map, "meta");
  const Json* collections = jr::field(map, "collections");
  if (!meta || !meta->is_object() || !collections || !collections->is_object())
    throw ShopFormatError("The backup is incomplete.");
}

void ShopDb::importAll(const Json& map, const std::function<void()>& alsoInside) {
  // Checked before anything is deleted, so a wrong file leaves the shop as it was.
  checkImportable(map);
  const Json* meta = jr::field(map, "meta");
  const Json* collections = jr::field(map, "collections");
  tx([&] {
    // Emptying and refilling share one transaction: when a document fails to go in, the old
    // records come back.
    db().exec("DELETE FROM docs");
    db().exec("DELETE FROM meta");
    for (const auto& [key, value] : meta->items()) setMeta(QString::fromStdString(key), jr::textOf(value));
    for (const auto& [coll, docs] : collections->items()) {
      if (!docs.is_array()) continue;
      const QString name = QString::fromStdString(coll);
      for (const Json& doc : docs) {
        if (!doc.is_object()) continue;
        const Json* id = jr::field(doc, "_id");
        // Entries without a usable _id are passed over, since put would throw and undo the whole
        // import.
        if (!id || jr::textOf(*id).isEmpty()) continue;
        // put stamps the current time, so imported documents count as just written. Going in list
        // order gives them rowids in the order they were exported.
        put(name, doc);
      }
    }
    // Runs before the commit, so an exception from it undoes the import too. It must not start a
    // transaction of its own.
    if (alsoInside) alsoInside();
  });
}

// Writes the same layout as exportAll straight into a string, copying each document's stored text
// without parsing it.
std::string ShopDb::exportTextFrom(const QString& folder, const QString& exportedAt, const ExportReader& reader) {
  SQLite::Database db(QDir(folder).filePath(QString::fromLatin1(kFileName)).toStdString(), SQLite::OPEN_READONLY);
  db.setBusyTimeout(5000);
  SQLite::Transaction snapshot(db);  // one read transaction: both reads see the same moment
  std::string out;
  out += "{\"format\":";
  out += Json(kExportFormat).dump();
  out += ",\"exportedAt\":";
  out += Json(exportedAt.toStdString()).dump();
  out += ",\"meta\":{";
  {
    SQLite::Statement st(db, "SELECT key, value FROM meta ORDER BY key");
    bool first = true;
    while (st.executeStep()) {
      const std::string key = st.getColumn(0).getString();
      const std::string value = st.getColumn(1).getString();
      // The reader may leave a setting out by returning false. This comes before the comma, so
      // leaving out the first one does not leave a stray comma.
      if (reader.meta && !reader.meta(key, value)) continue;
      if (!first) out += ',';
      first = false;
      out += Json(key).dump();
      out += ':';
      out += Json(value).dump();
    }
  }
  out += "},\"collections\":{";
  {
    // Documents whose text is not a JSON object are left out, as the export leaves them out.
    SQLite::Statement st(db, "SELECT coll, json FROM docs WHERE CASE WHEN json_valid(json) THEN json_type(json) END "
                             "= 'object' ORDER BY coll, rowid");
    std::string current;
    bool any = false;
    while (st.executeStep()) {
      std::string coll = st.getColumn(0).getString();
      const char* json = st.getColumn(1).getText();
      // Rows arrive sorted by collection, so a change of name closes one list and opens the next:
      // a, a, b gives "a":[x,y],"b":[z]. The any flag opens the first list even if its name is
      // empty, as current is at the start.
      if (!any || coll != current) {
        if (any) out += "],";
        out += Json(coll).dump();
        out += ":[";
        current = std::move(coll);
        any = true;
      } else {
        out += ',';
      }
      out += json;
      // The pointer belongs to the current row and is valid until the next step, so a reader that
      // wants to keep the text must copy it.
      if (reader.document) reader.document(current, json);
    }
    if (any) out += ']';
  }
  out += "}}";
  // Nothing was written; this just ends the read.
  snapshot.commit();
  return out;
}

}  // namespace tavrin
