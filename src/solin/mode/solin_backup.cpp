#include "solin/mode/solin_backup.h"

#include "core/platform/clock.h"
#include "core/platform/dev_log.h"
#include "solin/gzip.h"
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

namespace tavrin {

namespace {

const QString kSolin = QStringLiteral("solin");
constexpr std::string_view kRef = "solinimg/";
constexpr std::array<std::string_view, 4> kExtensions{"jpg", "jpeg", "png", "webp"};
// A backup's JSON nests a few levels beyond the documents'; anything deeper is not a backup.
constexpr int kDeepestBackup = 96;

bool nameChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

QString sha256Of(const QByteArray& bytes) {
  return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// An order or a taking decoded only as far as the summary reads it: the top-level fields of a payment and the
// payments themselves, without building the rest of the document.
Json summaryFieldsOf(const std::string& text, bool wholeTop) {
  bool keep = true;
  auto cb = [&keep, wholeTop](int depth, Json::parse_event_t event, Json& parsed) {
    if (wholeTop) return true;
    if (depth == 1 && event == Json::parse_event_t::key) keep = parsed == "payments";
    if (depth >= 1 && !keep) return event == Json::parse_event_t::key ? false : depth > 1;
    return true;
  };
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
  bool done = false;
  void finish() {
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
  QPointer<SolinBackup> self(this);
  while (self && running_) {
    std::shared_ptr<Running> before = running_;
    ++waiting_;
    if (!before->done) co_await qCoro(before.get(), &Running::finished);
    if (self) --waiting_;
  }
  if (!self) co_return BackupOutcome::failed;
  auto mine = std::make_shared<Running>();
  running_ = mine;
  auto sending = send(trigger);
  const BackupOutcome outcome = co_await std::move(sending);
  if (self && running_ == mine) running_.reset();
  mine->finish();
  if (self) Q_EMIT sent(outcome);
  co_return outcome;
}

QCoro::Task<BackupOutcome> SolinBackup::whenOwed(QString trigger) {
  if (!s_.session.backup().dueSince) co_return BackupOutcome::notDue;
  auto sending = sendNow(trigger);
  const BackupOutcome outcome = co_await std::move(sending);
  co_return outcome;
}

QCoro::Task<BackupOutcome> SolinBackup::dayClosed() {
  s_.session.markBackupDue(s_.clock.now());
  auto sending = sendNow(QStringLiteral("close"));
  const BackupOutcome outcome = co_await std::move(sending);
  co_return outcome;
}

void SolinBackup::setUpEnded() { s_.session.markBackupDue(s_.clock.now()); }

QCoro::Task<BackupOutcome> SolinBackup::send(QString trigger) {
  QPointer<SolinBackup> self(this);
  SolinSession& session = s_.session;
  const std::shared_ptr<ShopDb> store = s_.mode.db();
  if (!session.signedIn() || !session.account() || !store || !store->isOpen()) co_return BackupOutcome::noShop;
  const QString accountId = session.account()->id;
  std::optional<QString> storeAccount;
  try {
    storeAccount = store->meta(QStringLiteral("accountId"));
  } catch (const std::exception&) {
    co_return BackupOutcome::noShop;
  }
  if (storeAccount.value_or(accountId) != accountId || s_.mode.accountId() != accountId) co_return BackupOutcome::noShop;

  const QString token = *session.token();
  const QString folder = store->folder();
  const QString images = store->imagesDir();
  const QDateTime startedAt = s_.clock.now();
  bool apiFailed = false;
  QString failure;
  try {
    auto building = build(folder, trigger, startedAt);
    const BuiltBackup built = co_await std::move(building);
    if (!self) co_return BackupOutcome::failed;
    const SolinApi client = api();
    auto sending = client.backup(token, built.bytes);
    const SolinBackupAnswer answer = co_await std::move(sending);
    if (!self) co_return BackupOutcome::failed;
    if (session.accountId() == accountId) session.backupSent(answer, s_.clock.now(), startedAt);
    s_.log.add(kSolin, QStringLiteral("the backup went to Tavrin"),
               QStringLiteral("%1, %2 KB, %3 photographs to send")
                   .arg(trigger)
                   .arg(qRound64(double(built.bytes.size()) / 1024.0))
                   .arg(answer.missingPhotos.size()));
    if (!answer.missingPhotos.isEmpty()) {
      auto uploading = sendPhotos(client, token, images, answer.missingPhotos);
      co_await std::move(uploading);
    }
  } catch (const SolinApiException& e) {
    apiFailed = true;
    failure = e.code() + QStringLiteral(": ") + e.message();
  } catch (const std::exception& e) {
    failure = QString::fromUtf8(e.what());
  }
  if (!self) co_return BackupOutcome::failed;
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
    std::size_t end = at += kRef.size();
    while (end < text.size() && nameChar(text[end])) ++end;
    const std::size_t length = end - at;
    if (length < 6 || length > 64 || end >= text.size() || text[end] != '.') continue;
    const std::string_view rest = text.substr(end + 1);
    for (std::string_view ext : kExtensions) {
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
  if (!SolinImageServer::isSafeFile(name)) return std::nullopt;
  const QFileInfo file(QDir(folder).filePath(name));
  if (!file.isFile()) return std::nullopt;
  const qint64 size = file.size();
  if (size < 1 || size > kLargestPhoto) return std::nullopt;
  const QString key = name + QLatin1Char(':') + QString::number(size);
  BackupPhoto photo{name, hashes.value(key), size};
  if (photo.sha256.isEmpty()) {
    QFile f(file.filePath());
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&f)) return std::nullopt;
    photo.sha256 = QString::fromLatin1(hash.result().toHex());
    hashes.insert(key, photo.sha256);
  }
  return photo;
}

BuiltBackup SolinBackup::buildIn(const QString& folder, const QString& trigger, const QDateTime& startedAt,
                                 PhotoHashes& hashes) {
  BackupSummary summary(startedAt);
  std::int64_t items = 0;
  std::int64_t orders = 0;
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
  const std::string shop = ShopDb::exportTextFrom(folder, exportedAt, reader);
  summary.noteDojoMeta(dojo);

  const QString images = QDir(folder).filePath(QString::fromLatin1(ShopDb::kImagesFolder));
  Json photos = Json::array();
  for (const QString& name : photoNames(shop))
    if (auto photo = photoOf(images, name, hashes)) photos.push_back(photo->toJson());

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
  QPointer<SolinBackup> self(this);
  struct Made {
    BuiltBackup built;
    PhotoHashes hashes;
    std::optional<QString> failure;
  };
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
  if (made.failure) throw std::runtime_error(made.failure->toStdString());
  if (self)
    for (auto it = made.hashes.cbegin(); it != made.hashes.cend(); ++it) hashes_.insert(it.key(), it.value());
  co_return std::move(made.built);
}

QCoro::Task<int> SolinBackup::sendPhotos(SolinApi api, QString token, QString folder, QStringList names) {
  QPointer<SolinBackup> self(this);
  QPointer<DevLog> log(&s_.log);
  int went = 0;
  for (const QString& name : names) {
    if (!SolinImageServer::isSafeFile(name)) continue;
    QFile file(QDir(folder).filePath(name));
    if (!file.exists() || file.size() < 1 || file.size() > kLargestPhoto) continue;
    if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("a photograph could not be read");
    QByteArray bytes = file.readAll();
    file.close();
    const QString lower = name.toLower();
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
    if (!log) co_return went;
    if (refused) {
      log->add(kSolin, QStringLiteral("a photograph did not go with the backup"),
               name + QStringLiteral(": ") + refused->message(), LogLevel::warn);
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
  return state.lastReachedAt && state.lastReachedAt->msecsTo(now) >= std::int64_t(2592000) * 1000;
}

bool SolinBackup::isEmptyShop(ShopDb& store) {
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

// One JSON value built from parser events (a document, a meta value, a photograph's entry).
class Tree {
 public:
  bool building() const { return building_; }
  void start() {
    building_ = true;
    stack_.clear();
    root_ = Json();
  }
  // Each returns true when the value is complete.
  bool value(Json v) {
    if (stack_.empty()) {
      root_ = std::move(v);
      building_ = false;
      return true;
    }
    Json& top = *stack_.back();
    if (top.is_array()) top.push_back(std::move(v));
    else top[key_] = std::move(v);
    return false;
  }
  void open(Json empty) {
    if (stack_.empty()) {
      root_ = std::move(empty);
      stack_.push_back(&root_);
      return;
    }
    Json& top = *stack_.back();
    if (top.is_array()) {
      top.push_back(std::move(empty));
      stack_.push_back(&top.back());
    } else {
      top[key_] = std::move(empty);
      stack_.push_back(&top[key_]);
    }
  }
  void key(const std::string& k) { key_ = k; }
  bool close() {
    stack_.pop_back();
    if (!stack_.empty()) return false;
    building_ = false;
    return true;
  }
  Json take() { return std::move(root_); }

 private:
  bool building_ = false;
  Json root_;
  std::vector<Json*> stack_;
  std::string key_;
};

// Reads a backup file's text as a stream of parser events, so that a shop of any size is never held decoded at
// once: checking it gives its format, the shop's format, meta values and photographs (all small); importing it
// hands each document of the shop's collections to `onDocument`, one at a time.
class BackupReader : public nlohmann::json_sax<Json> {
 public:
  enum class Pass { check, import };
  explicit BackupReader(Pass pass) : pass_(pass) {}

  std::optional<std::string> format, shopFormat;
  bool shopIsObject = false;
  std::optional<Json> meta;         // when the shop's "meta" is an object
  bool collectionsIsObject = false;
  std::optional<Json> photos;       // when "photos" is a list
  std::function<void(const std::string& collection, Json doc)> onDocument;

  bool null() override { return scalar(Json(nullptr)); }
  bool boolean(bool v) override { return scalar(Json(v)); }
  bool number_integer(number_integer_t v) override { return scalar(Json(v)); }
  bool number_unsigned(number_unsigned_t v) override { return scalar(Json(v)); }
  bool number_float(number_float_t v, const string_t&) override { return scalar(Json(v)); }
  bool string(string_t& v) override { return scalar(Json(v)); }
  bool binary(binary_t&) override { return false; }
  bool start_object(std::size_t) override { return open(Json::object()); }
  bool start_array(std::size_t) override { return open(Json::array()); }
  bool key(string_t& k) override {
    if (tree_.building()) tree_.key(k);
    else if (!frames_.empty()) frames_.back().key = k;
    return true;
  }
  bool end_object() override { return close(); }
  bool end_array() override { return close(); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

 private:
  enum class Spot { none, format, photos, photo, shop, shopFormat, meta, metaValue, collections, collection, document };
  struct Frame {
    Spot spot;
    std::string key;
  };

  // Where a value that starts now stands.
  Spot spot() const {
    const std::size_t depth = frames_.size();
    if (depth == 1) {
      const std::string& k = frames_[0].key;
      return k == "format" ? Spot::format : k == "photos" ? Spot::photos : k == "shop" ? Spot::shop : Spot::none;
    }
    const Spot parent = frames_.back().spot;
    const std::string& k = frames_.back().key;
    switch (parent) {
      case Spot::photos: return Spot::photo;
      case Spot::shop: return k == "format" ? Spot::shopFormat : k == "meta" ? Spot::meta
                                                                  : k == "collections" ? Spot::collections : Spot::none;
      case Spot::meta: return Spot::metaValue;
      case Spot::collections: return Spot::collection;
      case Spot::collection: return Spot::document;
      default: return Spot::none;
    }
  }
  bool wanted(Spot s) const {
    if (pass_ == Pass::import) return s == Spot::document;
    return s == Spot::photo || s == Spot::metaValue;
  }
  bool scalar(Json v) {
    if (tree_.building()) {
      if (tree_.value(std::move(v))) finish();
      return true;
    }
    if (frames_.empty()) return true;  // a file that is no object: the check finds it out
    const Spot s = spot();
    if (wanted(s)) {
      captured_ = s;
      tree_.start();
      if (tree_.value(std::move(v))) finish();
      return true;
    }
    if (pass_ == Pass::check && v.is_string()) {
      if (s == Spot::format) format = v.get<std::string>();
      if (s == Spot::shopFormat) shopFormat = v.get<std::string>();
    }
    return true;
  }
  bool open(Json empty) {
    if (tree_.building()) {
      tree_.open(std::move(empty));
      return true;
    }
    const Spot s = frames_.empty() ? Spot::none : spot();
    if (wanted(s)) {
      captured_ = s;
      tree_.start();
      tree_.open(std::move(empty));
      return true;
    }
    if (pass_ == Pass::check) {
      if (s == Spot::shop && empty.is_object()) shopIsObject = true;
      if (s == Spot::meta && empty.is_object()) meta = Json::object();
      if (s == Spot::collections && empty.is_object()) collectionsIsObject = true;
      if (s == Spot::photos && empty.is_array()) photos = Json::array();
    }
    // Only the places a backup defines count: the same key in a place of another kind leads nowhere.
    const bool fits = (s == Spot::shop || s == Spot::meta || s == Spot::collections) ? empty.is_object()
                      : (s == Spot::photos || s == Spot::collection)              ? empty.is_array()
                                                                                  : true;
    frames_.push_back(Frame{frames_.empty() ? Spot::none : (fits ? s : Spot::none), std::string()});
    return true;
  }
  bool close() {
    if (tree_.building()) {
      if (tree_.close()) finish();
      return true;
    }
    if (!frames_.empty()) frames_.pop_back();
    return true;
  }
  void finish() {
    Json value = tree_.take();
    switch (captured_) {
      case Spot::photo:
        if (photos) photos->push_back(std::move(value));
        break;
      case Spot::metaValue:
        if (meta) (*meta)[frames_.back().key] = std::move(value);
        break;
      case Spot::document:
        if (onDocument) onDocument(frames_[frames_.size() - 2].key, std::move(value));
        break;
      default: break;
    }
  }

  Pass pass_;
  std::vector<Frame> frames_;
  Tree tree_;
  Spot captured_ = Spot::none;
};

// Everything of a restore that touches the file and the store, on a worker: nothing is written before the whole
// file has been read and checked; the import and this till's keys go in one transaction. The shop's documents are
// read from the file one at a time as they are written.
Imported importBackup(const QByteArray& bytes, std::int64_t largest, const QString& folder, const Clock& clock,
                      ShopRandom& random, const QString& accountId, const QString& deviceId,
                      const QString& deviceToken, const QString& branchKey) {
  const QByteArray text = gzip::decompress(bytes, largest);
  const std::string notBackup = "This is not a Tavrin Solin backup.";
  if (jr::nestingDepth(text, kDeepestBackup + 1) > kDeepestBackup) throw ShopFormatError(notBackup);
  const std::string_view json(text.constData(), std::size_t(text.size()));
  BackupReader check(BackupReader::Pass::check);
  if (!Json::sax_parse(json, &check) || !check.format || *check.format != SolinBackup::kFormat || !check.shopIsObject)
    throw ShopFormatError(notBackup);
  // The shop without its documents, which are streamed in below: the store's own check of an export.
  Json shop = Json::object();
  if (check.shopFormat) shop["format"] = *check.shopFormat;
  if (check.meta) shop["meta"] = *check.meta;
  if (check.collectionsIsObject) shop["collections"] = Json::object();
  ShopDb::checkImportable(shop);

  Imported out;
  if (check.photos) {
    for (const Json& p : *check.photos) {
      if (!p.is_object()) continue;
      const Json* name = jr::field(p, "name");
      const Json* sha = jr::field(p, "sha256");
      out.photos.push_back({name ? jr::textOf(*name) : QString(), sha ? jr::textOf(*sha) : QString()});
    }
  }

  auto store = ShopDb::openIn(folder, clock, random);
  store->importAll(shop, [&] {
    BackupReader documents(BackupReader::Pass::import);
    documents.onDocument = [&store](const std::string& collection, Json doc) {
      if (!doc.is_object()) return;
      const Json* id = jr::field(doc, "_id");
      if (!id || jr::textOf(*id).isEmpty()) return;
      store->put(QString::fromStdString(collection), doc);
    };
    if (!Json::sax_parse(json, &documents)) throw ShopFormatError(notBackup);
    store->setMeta(QStringLiteral("accountId"), accountId);
    store->setMeta(QStringLiteral("deviceId"), deviceId);
    store->setMeta(QStringLiteral("deviceToken"), deviceToken);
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
  QPointer<SolinBackup> self(this);
  SolinSession& session = s_.session;
  if (!session.signedIn() || !session.account()) throw SolinStateError("Sign in to your shop first.");
  const QString accountId = session.account()->id;
  const QString token = *session.token();
  const QString deviceId = session.deviceId();
  const QString deviceToken = QString::fromLatin1(SolinMode::kTokenPrefix) + s_.mode.random().hex(16);
  const QString branchKey = s_.mode.random().hex(24);
  // No shop may answer from a store that is being replaced.
  if (s_.mode.accountId() == accountId) s_.mode.uninstall();
  const QString folder = s_.mode.folderFor(accountId);
  const QString images = QDir(folder).filePath(QString::fromLatin1(ShopDb::kImagesFolder));
  const Clock& clock = s_.clock;
  ShopRandom& random = s_.mode.random();

  // Failures come back as values: only the plain result crosses from the worker.
  auto importing = QtConcurrent::run([bytes = std::move(latest.bytes), largest = s_.largestRestore, folder, &clock,
                                      &random, accountId, deviceId, deviceToken, branchKey] {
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
  const Imported imported = co_await std::move(importing);
  if (imported.notBackup) throw ShopFormatError(imported.notBackup->toStdString());
  if (imported.failure) throw std::runtime_error(imported.failure->toStdString());
  if (!self) throw std::runtime_error("the restore was left");

  RestoreResult result{0, imported.hadCardMachine};
  int restored = 0;
  if (!imported.photos.empty() && !QDir().mkpath(images)) throw std::runtime_error("the pictures folder could not be made");
  for (const Imported::Photo& photo : imported.photos) {
    if (!SolinImageServer::isSafeFile(photo.name)) continue;
    QByteArray bytes;
    bool fetched = true;
    try {
      auto fetching = api.photo(token, photo.name);
      bytes = co_await std::move(fetching);
    } catch (const SolinApiException&) {
      fetched = false;
    }
    if (!self) throw std::runtime_error("the restore was left");
    if (!fetched || (!photo.sha256.isEmpty() && photo.sha256 != sha256Of(bytes))) {
      ++result.missing;
      continue;
    }
    // Written under a temporary name and renamed into place.
    QSaveFile out(QDir(images).filePath(photo.name));
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
      throw std::runtime_error("a photograph could not be written");
    ++restored;
  }

  session.restoredFrom(latest.backupAt, s_.clock.now());
  s_.log.add(kSolin, QStringLiteral("the shop was restored from its last backup"),
             QStringLiteral("%1 photographs, %2 missing").arg(restored).arg(result.missing));
  co_return result;
}

}  // namespace tavrin

#include "solin_backup.moc"
