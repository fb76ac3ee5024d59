/*
 * Keeps the pending takings as a JSON array on disk and changes them by rewriting the whole array.
 * Reading, putting and dropping follow one path: a job on the pool reads the file afresh, edits
 * and writes the list where needed, and returns an Outcome, which the waiting coroutine passes on
 * to the log. No list is cached between calls, so the file is the one record of the entries. Holds
 * live in memory and are not touched by the jobs.
 */
#include "payments/pending_takings.h"

#include "core/platform/dev_log.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QTimeZone>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

#include <cmath>

namespace tavrin {

namespace {

const QString kTill = QStringLiteral("till");

// Whole minor units from a JSON number, fractions dropped toward zero.
std::int64_t wholeOf(const Json& m, const char* key) {
  // A missing or non-numeric field counts as 0. The value passes through a double, so 1250.9
  // becomes 1250 and -3.7 becomes -3.
  const Json* v = jr::field(m, key);
  if (!v || !v->is_number()) return 0;
  return jr::clampToInt64(std::trunc(v->get<double>()));
}

struct ReadResult {
  QList<PendingTaking> list;
  std::optional<QString> movedAside;
  QStringList leftOut;
};

// Reads the file on the worker. A file that exists but is not a JSON array of entries is moved aside whole.
ReadResult readFile(const QString& path) {
  ReadResult out;
  QFile f(path);
  if (!f.exists()) return out;
  // Stays false when the file cannot be opened, does not parse or is not an array; all three lead
  // to the rename below. A bad element inside a good array does not.
  bool readable = false;
  if (f.open(QIODevice::ReadOnly)) {
    const QByteArray bytes = f.readAll();
    f.close();
    if (auto doc = jr::parse(std::string_view(bytes.constData(), std::size_t(bytes.size())));
        doc && doc->is_array()) {
      readable = true;
      for (const Json& e : *doc) {
        if (!e.is_object()) continue;
        std::optional<PendingTaking> t;
        try {
          t = PendingTaking::fromJson(e);
        } catch (const std::exception&) {
          // an element of the wrong shape is left out as well
        }
        if (t)
          out.list.push_back(std::move(*t));
        else
          out.leftOut << QStringLiteral("id \"%1\", at \"%2\"").arg(jr::textOr(e, {"id"}), jr::textOr(e, {"at"}));
      }
    }
  }
  if (!readable) {
    // The UTC time down to the millisecond keeps the names apart, since QFile::rename refuses a
    // name that is already taken.
    const QString aside =
        path + QStringLiteral(".unreadable-") + QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddHHmmsszzz"));
    if (QFile::rename(path, aside)) out.movedAside = aside;
  }
  return out;
}

std::optional<QString> writeFile(const QString& path, const QList<PendingTaking>& list) {
  Json array = Json::array();
  for (const PendingTaking& t : list) array.push_back(t.toJson());
  const std::string text = array.dump();
  QSaveFile f(path);
  if (!f.open(QIODevice::WriteOnly)) return f.errorString();
  if (f.write(text.data(), qint64(text.size())) != qint64(text.size())) {
    f.cancelWriting();
    return f.errorString();
  }
  if (!f.commit()) return f.errorString();
  return std::nullopt;
}

}  // namespace

QString PendingTaking::utcText(const QDateTime& at) {
  return at.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + QLatin1Char('Z');
}

Json PendingTaking::toJson() const {
  Json m = Json::object();
  m["id"] = jr::ss(id);
  m["method"] = jr::ss(method);
  m["amountMinor"] = amountMinor;
  m["at"] = jr::ss(utcText(at));
  m["label"] = jr::ss(label);
  m["table"] = jr::ss(table);
  m["staff"] = jr::ss(staff);
  Json list = Json::array();
  for (const QString& o : orders) list.push_back(jr::ss(o));
  m["orders"] = std::move(list);
  m["what"] = jr::ss(what);
  if (sale) m["sale"] = jr::ss(*sale);
  return m;
}

std::optional<PendingTaking> PendingTaking::fromJson(const Json& m) {
  if (!m.is_object()) return std::nullopt;
  const std::optional<QDateTime> at = jr::parseTime(jr::textOr(m, {"at"}));
  const QString id = jr::textOr(m, {"id"});
  // The time is written out and parsed again, and must come back as the same instant. An offset is
  // no obstacle: 12:00+01:00 is written as 11:00Z, and the two compare equal.
  if (!at || id.isEmpty() || jr::parseTime(utcText(*at)) != at) return std::nullopt;
  PendingTaking t;
  t.id = id;
  if (const Json* method = jr::field(m, "method")) t.method = jr::textOf(*method);
  t.amountMinor = wholeOf(m, "amountMinor");
  t.at = at->toLocalTime();
  t.label = jr::textOr(m, {"label"});
  t.table = jr::textOr(m, {"table"});
  t.staff = jr::textOr(m, {"staff"});
  if (const Json* orders = jr::field(m, "orders"); orders && orders->is_array())
    for (const Json& o : *orders) t.orders.push_back(jr::textOf(o));
  t.what = jr::textOr(m, {"what"});
  if (const Json* sale = jr::field(m, "sale")) t.sale = jr::textOf(*sale);
  return t;
}

PendingTakings::PendingTakings(QString folder, DevLog* log) : folder_(std::move(folder)), log_(log) {
  pool_.setMaxThreadCount(1);
  pool_.setExpiryTimeout(-1);
}

PendingTakings::~PendingTakings() {
  // The scope closes first so that no report reaches an object being destroyed. The wait then lets
  // the queued jobs finish; they hold their own copies of the path and the entry, not this object.
  scope_.close();
  pool_.waitForDone();
}

QString PendingTakings::filePath() const { return QDir(folder_).filePath(QString::fromLatin1(kFileName)); }

void PendingTakings::report(const Outcome& o) {
  if (!log_) return;
  if (o.movedAside)
    log_->add(kTill, QStringLiteral("The file of payments being taken could not be read — kept aside"), *o.movedAside,
              LogLevel::error);
  if (o.writeError)
    log_->add(kTill, QStringLiteral("The file of payments being taken could not be written"), *o.writeError,
              LogLevel::error);
  for (const QString& entry : o.leftOut) {
    // An unreadable entry turns up again at each read until a put or drop rewrites the file
    // without it, hence the check before logging.
    if (toldLeftOut_.contains(entry)) continue;
    toldLeftOut_.insert(entry);
    log_->add(kTill, QStringLiteral("A payment being taken could not be read — left out of the file"), entry,
              LogLevel::error);
  }
}

QCoro::Task<QList<PendingTaking>> PendingTakings::all() {
  const QString path = filePath();
  QFuture<Outcome> f = QtConcurrent::run(&pool_, [path] {
    ReadResult r = readFile(path);
    return Outcome{std::move(r.list), r.movedAside, std::nullopt, std::move(r.leftOut)};
  });
  // The guard is made before the wait, while this object still exists. After the wait the
  // coroutine uses only its own locals.
  const auto told = scope_.guard([this](const Outcome& o) { report(o); });
  const Outcome o = co_await f;
  told(o);
  co_return o.list;
}

QCoro::Task<> PendingTakings::put(PendingTaking taking) {
  const QString path = filePath();
  const QString folder = folder_;
  QFuture<Outcome> f = QtConcurrent::run(&pool_, [path, folder, taking = std::move(taking)] {
    ReadResult r = readFile(path);
    QList<PendingTaking> list;
    // Every entry with the id goes, duplicates included: putting A into [A, B, A] gives [B, A].
    for (PendingTaking& t : r.list)
      if (t.id != taking.id) list.push_back(std::move(t));
    list.push_back(taking);
    // QSaveFile does not create missing folders, so a first put into a folder that is not there
    // yet needs this.
    QDir().mkpath(folder);
    std::optional<QString> error = writeFile(path, list);
    return Outcome{std::move(list), r.movedAside, std::move(error), std::move(r.leftOut)};
  });
  const auto told = scope_.guard([this](const Outcome& o) { report(o); });
  const Outcome o = co_await f;
  told(o);
}

QCoro::Task<> PendingTakings::drop(QString id) {
  // Must come before the id is moved into the job, after which the string here can no longer serve
  // as the key.
  held_.remove(id);
  const QString path = filePath();
  QFuture<Outcome> f = QtConcurrent::run(&pool_, [path, id = std::move(id)] {
    ReadResult r = readFile(path);
    QList<PendingTaking> list;
    for (PendingTaking& t : r.list)
      if (t.id != id) list.push_back(std::move(t));
    std::optional<QString> error;
    // Moving entries out of r.list does not shorten it, so the sizes differ exactly when an entry
    // matched: dropping A from [A, B] compares 1 with 2.
    if (list.size() != r.list.size()) error = writeFile(path, list);
    return Outcome{std::move(list), r.movedAside, std::move(error), std::move(r.leftOut)};
  });
  const auto told = scope_.guard([this](const Outcome& o) { report(o); });
  const Outcome o = co_await f;
  told(o);
}

}  // namespace tavrin
