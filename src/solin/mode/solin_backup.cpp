/*
 * Makes a shop's backup, sends it to the account service and restores a shop from one. A send
 * waits its turn behind the one running, builds the gzip file on a worker, posts it, and then
 * uploads the photographs the answer asks for. A restore checks and imports the file on a worker
 * and then fetches the photographs one by one. The turn (`running_`) and the checksums already
 * worked out (`hashes_`) are the state that sends share. The backup may go while a coroutine
 * waits, so most waits and the late changes to that state pass through `scope_`.
 */
#include "solin/mode/solin_backup.h"

#include "core/platform/clock.h"
#include "core/platform/dev_log.h"
#include "core/platform/owed_answer.h"
#include "solin/gzip.h"
#include "solin/mode/backup_file.h"
#include "solin/local/shop_db.h"
#include "solin/local/solin_image_server.h"
#include "solin/mode/backup_summary.h"
#include "solin/mode/solin_mode.h"
#include "solin/solin_session.h"

#include <QCoroFuture>
#include <QCoroSignal>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSaveFile>
#include <QtConcurrent/QtConcurrentRun>
#include <cmath>
#include <functional>

namespace tavrin {

namespace {

const QString kSolin = QStringLiteral("solin");
constexpr std::string_view kRef = "solinimg/";
constexpr std::array<std::string_view, 4> kExtensions{"jpg", "jpeg", "png", "webp"};

// The characters `SolinImageServer::isSafeFile` allows before the dot; the two must agree, or
// `photoOf` would drop names that `photoNames` finds.
bool nameChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

QString sha256Of(const QByteArray& bytes) {
  return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// An order or a taking decoded only as far as the summary reads it: the top-level fields of a payment and the
// payments themselves, without building the rest of the document.
Json summaryFieldsOf(const std::string& text, bool wholeTop) {
  // Follows the last top-level key, which the parser reports at depth 1. Under a key other than
  // "payments" both the key and its value are refused, so {"note":"x","payments":[{"amount":5}]}
  // comes out as {"payments":[{"amount":5}]}. A taking is itself a payment with its fields at the
  // top, so `wholeTop` keeps it all.
  bool keep = true;
  auto cb = [&keep, wholeTop](int depth, Json::parse_event_t event, Json& parsed) {
    if (wholeTop) return true;
    if (depth == 1 && event == Json::parse_event_t::key) keep = parsed == "payments";
    if (depth >= 1 && !keep) return event == Json::parse_event_t::key ? false : depth > 1;
    return true;
  };
  // Parsed without exceptions: a broken text comes back as null, which `addOrder` and `addTaking`
  // pass over, so one bad document does not stop the backup.
  Json j = Json::parse(text, cb, false);
  return j.is_discarded() ? Json() : j;
}

}  // namespace

Json BackupPhoto::toJson() const {
  Json j = Json::object();
  j["name"] = name.toStdString();
  j["sha256"] = sha256.toStdString();
  j["size"] = size;
  return j;
}

// --- the running send ----------------------------------------------------------------------------------------------

class SolinBackup::Running : public QObject {
  Q_OBJECT
 public:
  // Lets a send that comes to wait after the signal has gone out see that, instead of waiting for
  // a signal that will not come again.
  bool done = false;
  // Tells those waiting behind the send, once.
  void finish() {
    // A send that ends normally gets here twice, from its own last steps and from the destructor
    // of `TellFinished`.
    if (done) return;
    done = true;
    Q_EMIT finished();
  }
 Q_SIGNALS:
  void finished();
};

SolinBackup::SolinBackup(SolinBackupServices services, QObject* parent) : QObject(parent), s_(std::move(services)) {}

SolinBackup::~SolinBackup() = default;

SolinApi SolinBackup::api() const { return SolinApi(s_.http, s_.cloudBase, s_.apiOptions); }

QCoro::Task<BackupOutcome> SolinBackup::sendNow(QString trigger) {
  // The caller is owed an outcome: a backup that goes meanwhile answers failed.
  const BackupOutcome gone = BackupOutcome::failed;
  auto sending = sendInTurn(std::move(trigger));
  const BackupOutcome outcome = co_await answeredWhenGone(std::move(sending), gone);
  co_return outcome;
}

QCoro::Task<BackupOutcome> SolinBackup::sendInTurn(QString trigger) {
  // A loop, not a single wait: several sends may wait for the same one, and when it ends the first
  // to go on takes `running_`, so the others must wait again. `before` keeps the object alive
  // while its signal is awaited.
  while (running_) {
    std::shared_ptr<Running> before = running_;
    ++waiting_;
    if (!before->done) co_await scope_(qCoro(before.get(), &Running::finished));
    --waiting_;
  }
  auto mine = std::make_shared<Running>();
  running_ = mine;
  // However this send ends, the next may go and those waiting behind it are told, also when the backup goes
  // meanwhile (their waits, through the same scope, then end with it; the backup itself is then left alone).
  struct TellFinished {
    std::function<void()> release;
    std::shared_ptr<Running> running;
    ~TellFinished() {
      release();
      running->finish();
    }
  } tell{scope_.guard([this, mine] {
           // By the time this runs the next send may have put its own object here, and clearing
           // that would let a third run beside it.
           if (running_ == mine) running_.reset();
         }),
         mine};
  auto sending = send(trigger);
  const BackupOutcome outcome = co_await scope_(std::move(sending));
  // Freed before `finish`: a waiting send that wakes must not find this finished one still in
  // `running_`, or its loop would go round without waiting.
  if (running_ == mine) running_.reset();
  mine->finish();
  Q_EMIT sent(outcome);
  co_return outcome;
}

QCoro::Task<BackupOutcome> SolinBackup::whenOwed(QString trigger) {
  // Sends only when a backup is owed, so it can be called at any occasion without making needless
  // ones.
  if (!s_.session.backup().dueSince) co_return BackupOutcome::notDue;
  auto sending = sendNow(trigger);
  const BackupOutcome outcome = co_await std::move(sending);
  co_return outcome;
}

QCoro::Task<BackupOutcome> SolinBackup::dayClosed() {
  // Marked before the send, so the debt stands if the send fails before the service has answered;
  // `send` reports to the session only after an answer.
  s_.session.markBackupDue(s_.clock.now());
  auto sending = sendNow(QStringLiteral("close"));
  const BackupOutcome outcome = co_await std::move(sending);
  co_return outcome;
}

// Only notes the debt; the sending is left to a later call.
void SolinBackup::setUpEnded() { s_.session.markBackupDue(s_.clock.now()); }

QCoro::Task<BackupOutcome> SolinBackup::send(QString trigger) {
  SolinSession& session = s_.session;
  const std::shared_ptr<ShopDb> store = s_.mode.db();
  if (!session.signedIn() || !session.account() || !store || !store->isOpen()) co_return BackupOutcome::noShop;
  const QString accountId = session.account()->id;
  // The store, the mode and the session must agree on the account, or one account's shop could go
  // up under another's token. A store that names no account yet is taken as this one's.
  std::optional<QString> storeAccount;
  try {
    storeAccount = store->meta(QStringLiteral("accountId"));
  } catch (const std::exception&) {
    co_return BackupOutcome::noShop;
  }
  if (storeAccount.value_or(accountId) != accountId || s_.mode.accountId() != accountId) co_return BackupOutcome::noShop;

  const QString token = *session.token();
  // What the later steps need is copied out before the first wait, because the session and the
  // open shop may change while the worker or the network is busy.
  const QString folder = store->folder();
  const QString images = store->imagesDir();
  const QDateTime startedAt = s_.clock.now();
  bool apiFailed = false;
  QString failure;
  try {
    auto building = build(folder, trigger, startedAt);
    const BuiltBackup built = co_await scope_(std::move(building));
    const SolinApi client = api();
    auto sending = client.backup(token, built.bytes);
    const SolinBackupAnswer answer = co_await scope_(std::move(sending));
    // Another account may have signed in during the upload, and the answer is not its own. This
    // comes before the photographs, so trouble with them does not take back that the file arrived.
    if (session.accountId() == accountId) session.backupSent(answer, s_.clock.now(), startedAt);
    s_.log.add(kSolin, QStringLiteral("the backup went to Tavrin"),
               QStringLiteral("%1, %2 KB, %3 photographs to send")
                   .arg(trigger)
                   .arg(qRound64(double(built.bytes.size()) / 1024.0))
                   .arg(answer.missingPhotos.size()));
    if (!answer.missingPhotos.isEmpty()) {
      auto uploading = sendPhotos(client, token, images, answer.missingPhotos);
      co_await scope_(std::move(uploading));
    }
  } catch (const SolinApiException& e) {
    apiFailed = true;
    failure = e.code() + QStringLiteral(": ") + e.message();
  } catch (const std::exception& e) {
    failure = QString::fromUtf8(e.what());
  }
  // An answer or failure of the service is a warning, as a later send may pass; a failure on the
  // till's own side is logged as an error.
  if (apiFailed) {
    s_.log.add(kSolin, QStringLiteral("the backup did not go; it goes at the next launch or close"), failure,
               LogLevel::warn);
    co_return BackupOutcome::failed;
  }
  if (!failure.isEmpty()) {
    s_.log.add(kSolin, QStringLiteral("the backup could not be made"), failure, LogLevel::error);
    co_return BackupOutcome::failed;
  }
  co_return BackupOutcome::sent;
}

// --- the file ------------------------------------------------------------------------------------------------------

QStringList SolinBackup::photoNames(std::string_view text) {
  QStringList names;
  QSet<QString> seen;
  std::size_t at = 0;
  while ((at = text.find(kRef, at)) != std::string_view::npos) {
    // `at` moves past the prefix here, so the next search makes progress also when this reference
    // is turned down. For "solinimg/abc123.jpg" `at` becomes 9 and `end` 15: six characters, then
    // the dot, and the name taken is the 10 characters "abc123.jpg".
    std::size_t end = at += kRef.size();
    while (end < text.size() && nameChar(text[end])) ++end;
    const std::size_t length = end - at;
    if (length < 6 || length > 64 || end >= text.size() || text[end] != '.') continue;
    const std::string_view rest = text.substr(end + 1);
    for (std::string_view ext : kExtensions) {
      // What follows the ending is not looked at, so "abc123.jpg?v=2" still gives "abc123.jpg". No
      // ending in the list begins another, so their order does not matter.
      if (rest.substr(0, ext.size()) != ext) continue;
      const QString name = QString::fromLatin1(text.data() + at, qsizetype(length + 1 + ext.size()));
      if (!seen.contains(name)) {
        seen.insert(name);
        names << name;
      }
      break;
    }
  }
  return names;
}

std::optional<BackupPhoto> SolinBackup::photoOf(const QString& folder, const QString& name, PhotoHashes& hashes) {
  // Checked before the name is joined to the folder, so no separator or ".." gets into the path.
  if (!SolinImageServer::isSafeFile(name)) return std::nullopt;
  const QFileInfo file(QDir(folder).filePath(name));
  if (!file.isFile()) return std::nullopt;
  const qint64 size = file.size();
  if (size < 1 || size > kLargestPhoto) return std::nullopt;
  // A checksum is reused while name and size stay the same, which spares reading each picture
  // again at every backup. It relies on a picture's bytes not changing under its name; a changed
  // size, as from "abc123.jpg:2048" to "abc123.jpg:4096", makes a new key.
  const QString key = name + QLatin1Char(':') + QString::number(size);
  BackupPhoto photo{name, hashes.value(key), size};
  if (photo.sha256.isEmpty()) {
    QFile f(file.filePath());
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // Reads the file through the hash piece by piece, without holding the picture in memory; a
    // read that fails leaves the photograph out of the list.
    if (!hash.addData(&f)) return std::nullopt;
    photo.sha256 = QString::fromLatin1(hash.result().toHex());
    hashes.insert(key, photo.sha256);
  }
  return photo;
}

BuiltBackup SolinBackup::buildIn(const QString& folder, const QString& trigger, const QDateTime& startedAt,
                                 PhotoHashes& hashes) {
  // This runs on a worker and touches nothing but its arguments; the counters and the summary are
  // filled by the callbacks below while the export is being written.
  BackupSummary summary(startedAt);
  std::int64_t items = 0;
  std::int64_t orders = 0;
  // Stays an empty map when the shop has no such meta; otherwise it becomes the stored text, which
  // `noteDojoMeta` decodes.
  Json dojo = Json::object();
  ShopDb::ExportReader reader;
  // The device's token and the branch key are this till's secrets: a backup never carries them.
  reader.meta = [&dojo](const std::string& key, const std::string& value) {
    if (key == "dojo") dojo = value;
    return key != "deviceToken" && key != "branchKey";
  };
  reader.document = [&](const std::string& coll, const std::string& json) {
    if (coll == "orders") {
      ++orders;
      summary.addOrder(summaryFieldsOf(json, false));
    } else if (coll == "takings") {
      summary.addTaking(summaryFieldsOf(json, true));
    } else if (coll == "fooditems") {
      ++items;
    }
  };
  const QString exportedAt = startedAt.toUTC().toString(Qt::ISODateWithMs);
  // The callbacks run inside this call, so the counts, the summary and `dojo` are complete only
  // after it.
  const std::string shop = ShopDb::exportTextFrom(folder, exportedAt, reader);
  summary.noteDojoMeta(dojo);

  const QString images = QDir(folder).filePath(QString::fromLatin1(ShopDb::kImagesFolder));
  // Lists only pictures that are referred to and present in the folder within the size limits; a
  // reference without a usable file is left out silently.
  Json photos = Json::array();
  for (const QString& name : photoNames(shop))
    if (auto photo = photoOf(images, name, hashes)) photos.push_back(photo->toJson());

  // The outer map is put together by hand because the shop is already JSON text, which goes in as
  // it stands without being decoded again. The small parts come from `dump`, which does the
  // quoting and escaping.
  gzip::Writer file;
  file.add("{\"format\":");
  file.add(Json(kFormat).dump());
  file.add(",\"trigger\":");
  file.add(Json(trigger.toStdString()).dump());
  file.add(",\"summary\":");
  file.add(summary.toJson(items, orders).dump());
  file.add(",\"photos\":");
  file.add(photos.dump());
  file.add(",\"shop\":");
  file.add(shop);
  file.add("}");
  return BuiltBackup{file.finish(), int(photos.size())};
}

QCoro::Task<BuiltBackup> SolinBackup::build(QString folder, QString trigger, QDateTime startedAt) {
  // The file is the caller's whatever becomes of the backup; the checksums learnt are kept while it is here.
  auto keep = scope_.guard([this](const PhotoHashes& learnt) {
    for (auto it = learnt.cbegin(); it != learnt.cend(); ++it) hashes_.insert(it.key(), it.value());
  });
  struct Made {
    BuiltBackup built;
    PhotoHashes hashes;
    std::optional<QString> failure;
  };
  // The worker gets its own copy of the checksums, so `hashes_` is not shared between threads, and
  // no exception leaves the lambda: a failure comes back as text.
  auto working = QtConcurrent::run([folder, trigger, startedAt, hashes = hashes_]() mutable {
    Made m;
    try {
      m.built = buildIn(folder, trigger, startedAt, hashes);
    } catch (const std::exception& e) {
      m.failure = QString::fromUtf8(e.what());
    }
    m.hashes = std::move(hashes);
    return m;
  });
  auto made = co_await std::move(working);
  // Thrown before `keep`, so checksums learnt by a build that failed are not kept.
  if (made.failure) throw std::runtime_error(made.failure->toStdString());
  keep(made.hashes);
  co_return std::move(made.built);
}

QCoro::Task<int> SolinBackup::sendPhotos(SolinApi api, QString token, QString folder, QStringList names) {
  // Holds its own values and the log: nothing of the backup is read after the first wait.
  QPointer<DevLog> log(&s_.log);
  int went = 0;
  for (const QString& name : names) {
    if (!SolinImageServer::isSafeFile(name)) continue;
    QFile file(QDir(folder).filePath(name));
    // A picture that has since gone or is out of bounds is passed over without being counted or
    // logged.
    if (!file.exists() || file.size() < 1 || file.size() > kLargestPhoto) continue;
    if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("a photograph could not be read");
    QByteArray bytes = file.readAll();
    file.close();
    const QString lower = name.toLower();
    // By the ending in any case, JPEG for the rest; `SolinImageServer::contentTypeOf` describes
    // the same choice for the pictures it serves.
    const QString type = lower.endsWith(QLatin1String(".png"))    ? QStringLiteral("image/png")
                         : lower.endsWith(QLatin1String(".webp")) ? QStringLiteral("image/webp")
                                                                  : QStringLiteral("image/jpeg");
    std::optional<SolinApiException> refused;
    try {
      auto putting = api.putPhoto(token, name, bytes, type);
      co_await std::move(putting);
      ++went;
    } catch (const SolinApiException& e) {
      refused = e;
    }
    // Tested straight after the wait, before the log is used: the pointer is null once the log has
    // gone, and the upload then stops with the count so far.
    if (!log) co_return went;
    if (refused) {
      log->add(kSolin, QStringLiteral("a photograph did not go with the backup"),
               name + QStringLiteral(": ") + refused->message(), LogLevel::warn);
      // These codes would very likely meet the next photograph too, so the loop ends; after
      // another refusal it goes on. With five names and a timeout on the third, the last two are
      // not tried.
      const QString code = refused->code();
      if (code == QLatin1String("network") || code == QLatin1String("timeout") || code == QLatin1String("too_many"))
        break;
    }
  }
  if (went > 0 && log) log->add(kSolin, QString::number(went) + QStringLiteral(" photographs went with the backup"));
  co_return went;
}

// --- what the screens show -------------------------------------------------------------------------------------------

QString SolinBackup::statusLine(const SolinBackupState& state) {
  // Two facts make four texts: whether a backup has ever gone and whether one is owed. The time
  // shown is the till's local time.
  if (!state.lastBackupAt) {
    return state.dueSince ? QStringLiteral("Not backed up yet. It goes the next time the till is online.")
                          : QStringLiteral("Backed up to Tavrin when you close the day.");
  }
  const QDateTime at = state.lastBackupAt->toLocalTime();
  const QString when = at.toString(QStringLiteral("dd/MM/")) + QString::number(at.date().year()) +
                       QStringLiteral(" at ") + at.toString(QStringLiteral("HH:mm"));
  if (state.dueSince)
    return QStringLiteral("Last backup ") + when + QStringLiteral(". The latest one goes the next time the till is online.");
  return QStringLiteral("Last backup ") + when + QLatin1Char('.');
}

bool SolinBackup::serverQuietTooLong(const SolinBackupState& state, const QDateTime& now) {
  // Thirty days in milliseconds, in 64 bits as it passes a 32-bit int. Exactly thirty days counts
  // as too long; a service never reached does not.
  return state.lastReachedAt && state.lastReachedAt->msecsTo(now) >= std::int64_t(2592000) * 1000;
}

bool SolinBackup::isEmptyShop(ShopDb& store) {
  // All three must hold: a shop that has a creation time but no items or orders is not empty.
  return !store.meta(QStringLiteral("createdAt")) && store.count(QStringLiteral("fooditems")) == 0 &&
         store.count(QStringLiteral("orders")) == 0;
}

bool SolinBackup::shopIsEmpty(const QString& accountId) {
  try {
    auto store = s_.mode.openDb(accountId);
    const bool empty = isEmptyShop(*store);
    store->close();
    return empty;
  } catch (...) {
    // A store that cannot be opened or read is answered as not empty, so a failure is not mistaken
    // for a shop with nothing in it.
    return false;
  }
}

// --- restore ---------------------------------------------------------------------------------------------------------

namespace {

struct Imported {
  // What stopped the import: a file that is no backup (nothing written), or another failure.
  std::optional<QString> notBackup;
  std::optional<QString> failure;
  bool hadCardMachine = false;
  struct Photo {
    QString name;
    QString sha256;
  };
  std::vector<Photo> photos;
};

// Everything of a restore that touches the file and the store, on a worker: nothing is written before the whole
// file has been read and checked; the import and this till's keys go in one transaction. The shop's documents are
// read from the file one at a time as they are written.
Imported importBackup(const QByteArray& bytes, std::int64_t largest, const QString& folder, const Clock& clock,
                      ShopRandom& random, const QString& accountId, const QString& deviceId,
                      const QString& deviceToken, const QString& branchKey) {
  // The file is read twice. This pass only checks it and keeps the small parts, so a file damaged
  // near its end is refused before the store is opened; the second pass, inside the import, writes
  // the documents.
  const backup_file::Checked check = backup_file::check(bytes, largest);
  if (!check.format || *check.format != SolinBackup::kFormat || !check.shopIsObject)
    throw ShopFormatError("This is not a Tavrin Solin backup.");
  // The shop without its documents, which are streamed in below: the store's own check of an export.
  Json shop = Json::object();
  if (check.shopFormat) shop["format"] = *check.shopFormat;
  if (check.meta) shop["meta"] = std::move(*check.meta);
  // An empty map stands in for the collections, enough to show they were there; the documents
  // themselves follow through `putText`.
  if (check.collectionsIsObject) shop["collections"] = Json::object();
  ShopDb::checkImportable(shop);

  Imported out;
  for (const backup_file::Photo& p : check.photos) out.photos.push_back({p.name, p.sha256});

  auto store = ShopDb::openIn(folder, clock, random);
  store->importAll(shop, [&] {
    backup_file::readDocuments(bytes, largest, [&store](const std::string& collection, const QString& id,
                                                        const std::string& text) {
      store->putText(QString::fromStdString(collection), id, text);
    });
    // Written after the documents, in the same transaction. `buildIn` leaves out only the token
    // and the branch key, so the account and device ids in the file may be those of the till that
    // made it.
    store->setMeta(QStringLiteral("accountId"), accountId);
    store->setMeta(QStringLiteral("deviceId"), deviceId);
    store->setMeta(QStringLiteral("deviceToken"), deviceToken);
    // Fills the key only where there is none or an empty one.
    if (store->meta(QStringLiteral("branchKey")).value_or(QString()).isEmpty())
      store->setMeta(QStringLiteral("branchKey"), branchKey);
    store->deleteMeta();
    store->bumpMenu(true);
  });
  const Json dojo = store->metaJson(QStringLiteral("dojo"));
  if (const Json* terminal = jr::field(dojo, "terminalId")) out.hadCardMachine = !jr::textOf(*terminal).isEmpty();
  store->close();
  return out;
}

}  // namespace

QCoro::Task<RestoreResult> SolinBackup::restore(SolinLatestBackup latest, SolinApi api) {
  // The caller is owed an answer: a backup that goes meanwhile fails the restore.
  auto restoring = restoreHere(std::move(latest), std::move(api));
  Kept<RestoreResult> kept = co_await keepingFailure(std::move(restoring));
  // Both failures are dealt with before `kept.value` is read, as there is a result only when the
  // restore ran to its end.
  if (kept.ownerGone()) throw std::runtime_error("the restore was left");
  kept.rethrow();
  co_return std::move(*kept.value);
}

QCoro::Task<RestoreResult> SolinBackup::restoreHere(SolinLatestBackup latest, SolinApi api) {
  SolinSession& session = s_.session;
  if (!session.signedIn() || !session.account()) throw SolinStateError("Sign in to your shop first.");
  const QString accountId = session.account()->id;
  const QString token = *session.token();
  const QString deviceId = session.deviceId();
  // Made anew for each restore, since a backup does not carry the token of the till it came from.
  const QString deviceToken = QString::fromLatin1(SolinMode::kTokenPrefix) + s_.mode.random().hex(16);
  const QString branchKey = s_.mode.random().hex(24);
  // No shop may answer from a store that is being replaced.
  if (s_.mode.accountId() == accountId) s_.mode.uninstall();
  const QString folder = s_.mode.folderFor(accountId);
  const QString images = QDir(folder).filePath(QString::fromLatin1(ShopDb::kImagesFolder));
  // The worker holds the clock and the random source by reference, so both must live until it
  // ends, even if the backup itself goes first; its other values are its own copies.
  const Clock& clock = s_.clock;
  ShopRandom& random = s_.mode.random();

  // Failures come back as values: only the plain result crosses from the worker.
  auto importing = QtConcurrent::run([bytes = std::move(latest.bytes), largest = s_.largestRestore, folder, &clock,
                                      &random, accountId, deviceId, deviceToken, branchKey] {
    // The particular failures are caught before the general one: a file that is no usable backup
    // sets `notBackup`, anything else sets `failure`.
    try {
      return importBackup(bytes, largest, folder, clock, random, accountId, deviceId, deviceToken, branchKey);
    } catch (const ShopFormatError& e) {
      Imported refused;
      refused.notBackup = QString::fromUtf8(e.what());
      return refused;
    } catch (const gzip::GzipError& e) {
      Imported refused;
      refused.notBackup = QString::fromUtf8(e.what());
      return refused;
    } catch (const std::exception& e) {
      Imported failed;
      failed.failure = QString::fromUtf8(e.what());
      return failed;
    }
  });
  const Imported imported = co_await scope_(std::move(importing));
  // A damaged gzip and a wrong format both come out as ShopFormatError here, so the caller can
  // tell a bad file from a failure of the store by the type alone.
  if (imported.notBackup) throw ShopFormatError(imported.notBackup->toStdString());
  if (imported.failure) throw std::runtime_error(imported.failure->toStdString());

  RestoreResult result{0, imported.hadCardMachine};
  int restored = 0;
  if (!imported.photos.empty() && !QDir().mkpath(images)) throw std::runtime_error("the pictures folder could not be made");
  for (const Imported::Photo& photo : imported.photos) {
    // A name that does not pass is skipped without counting as missing.
    if (!SolinImageServer::isSafeFile(photo.name)) continue;
    QByteArray bytes;
    bool fetched = true;
    try {
      auto fetching = api.photo(token, photo.name);
      bytes = co_await scope_(std::move(fetching));
    } catch (const SolinApiException&) {
      // The shop itself is already imported, so a photograph that cannot be fetched is only
      // counted and the restore goes on.
      fetched = false;
    }
    // An entry without a checksum is taken as it comes. The comparison is exact, and `sha256Of`
    // gives lower-case hex. Of ten photographs, two not fetched and one with other bytes make 3
    // missing and 7 restored.
    if (!fetched || (!photo.sha256.isEmpty() && photo.sha256 != sha256Of(bytes))) {
      ++result.missing;
      continue;
    }
    // Written under a temporary name and renamed into place.
    QSaveFile out(QDir(images).filePath(photo.name));
    // A short write or a failed rename ends the restore; without `commit` the temporary file is
    // discarded and an existing picture stays as it was.
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
      throw std::runtime_error("a photograph could not be written");
    ++restored;
  }

  // Reached only when the import and the photographs are through. `latest.bytes` was moved into
  // the worker above, but `backupAt` is still intact.
  session.restoredFrom(latest.backupAt, s_.clock.now());
  s_.log.add(kSolin, QStringLiteral("the shop was restored from its last backup"),
             QStringLiteral("%1 photographs, %2 missing").arg(restored).arg(result.missing));
  co_return result;
}

}  // namespace tavrin

#include "solin_backup.moc"
