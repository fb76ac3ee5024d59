/*
 * Stores secrets by key behind one asynchronous interface, in the system keychain, in a private
 * JSON file or in memory. Keychain calls build a job and hand it to `finish`, which bounds the
 * wait and turns the outcome into a bool. The file store works from a map filled on first use; a
 * change is saved to disk as a whole new map before the one in memory is replaced. At start
 * `openSecureStore` tests the keychain with a round trip, picks the store to return and carries
 * secrets over from the file when the keychain passes.
 */
#include "core/platform/secure_store.h"

#include "core/domain/json.h"
#include "core/platform/dev_log.h"

#include <QCoroSignal>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <qt6keychain/keychain.h>

namespace tavrin {

namespace {
const QString kService = QStringLiteral("Tavrin");
const QString kProbeKey = QStringLiteral("tavrin.keychainProbe");
constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
}  // namespace

// Waits for a keychain job, at most the time-out; true when it ended without error.
QCoro::Task<bool> KeychainSecureStore::finish(QKeychain::Job* job, QString what) {
  // Without this the job could delete itself once finished, before its error and text are read
  // here and in `read`.
  job->setAutoDelete(false);
  job->start();
  const auto ended = co_await qCoro(job, &QKeychain::Job::finished, std::chrono::milliseconds(timeoutMs_));
  // An empty result means the time-out passed first.
  if (!ended) {
    log_.add(QStringLiteral("app"), QStringLiteral("The secure store did not answer."), what, LogLevel::warn);
    job->deleteLater();
    co_return false;
  }
  // A missing entry returns false like other errors, but is not logged, since asking for an unset
  // key is normal.
  const bool ok = job->error() == QKeychain::NoError;
  if (!ok && job->error() != QKeychain::EntryNotFound)
    // The key name only, never the secret.
    log_.add(QStringLiteral("app"), QStringLiteral("The secure store could not ") + what + QStringLiteral("."),
             job->errorString(), LogLevel::warn);
  // Deletion waits for the event loop, so `read` can still take the text from the job after this
  // returns.
  job->deleteLater();
  co_return ok;
}

QCoro::Task<std::optional<QString>> KeychainSecureStore::read(QString key) {
  auto* job = new QKeychain::ReadPasswordJob(kService);
  job->setKey(key);
  const bool ok = co_await finish(job, QStringLiteral("read ") + key);
  // Absent, failed and timed out all look the same to the caller: no value.
  if (!ok) co_return std::nullopt;
  co_return job->textData();
}

QCoro::Task<bool> KeychainSecureStore::write(QString key, QString value) {
  auto* job = new QKeychain::WritePasswordJob(kService);
  job->setKey(key);
  job->setTextData(value);
  co_return co_await finish(job, QStringLiteral("write ") + key);
}

QCoro::Task<bool> KeychainSecureStore::remove(QString key) {
  auto* job = new QKeychain::DeletePasswordJob(kService);
  job->setKey(key);
  co_return co_await finish(job, QStringLiteral("remove ") + key);
}

FileSecureStore::FileSecureStore(QString path, DevLog& log) : path_(std::move(path)), log_(log) {}

void FileSecureStore::load() {
  if (loaded_) return;
  // Set before the file is looked at, so the disk is read once per object; later calls work from
  // `values_`.
  loaded_ = true;
  QFile f(path_);
  if (!f.exists()) return;
  // Whatever made the file, it is the owner's alone from here on.
  if (f.permissions() != kOwnerOnly && !f.setPermissions(kOwnerOnly))
    log_.add(QStringLiteral("app"), QStringLiteral("The secure store's file could not be made private."), QString(),
             LogLevel::warn);
  if (!f.open(QIODevice::ReadOnly)) {
    log_.add(QStringLiteral("app"), QStringLiteral("The secure store's file could not be read."), f.errorString(),
             LogLevel::error);
    return;
  }
  const QByteArray bytes = f.readAll();
  auto parsed = jr::parse(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
  if (!parsed || !parsed->is_object()) {
    log_.add(QStringLiteral("app"), QStringLiteral("The secure store's file is damaged."), QString(), LogLevel::error);
    return;
  }
  for (const auto& [k, v] : parsed->items()) {
    // Only string members are taken: {"a":"x","b":5} gives just "a".
    if (v.is_string()) values_.insert(QString::fromStdString(k), QString::fromStdString(v.get<std::string>()));
  }
}

// Takes the map to write as an argument, so callers can try a change without touching `values_`.
bool FileSecureStore::save(const QHash<QString, QString>& values) {
  Json j = Json::object();
  for (auto it = values.constBegin(); it != values.constEnd(); ++it) j[it.key().toStdString()] = it.value().toStdString();
  const QByteArray bytes = QByteArray::fromStdString(j.dump());
  QDir().mkpath(QFileInfo(path_).absolutePath());
  QSaveFile f(path_);
  // The temporary file is private before the first secret reaches it.
  if (!f.open(QIODevice::WriteOnly) || !f.setPermissions(kOwnerOnly) || f.write(bytes) != bytes.size()) {
    f.cancelWriting();
    log_.add(QStringLiteral("app"), QStringLiteral("The secure store's file could not be written."), QString(),
             LogLevel::error);
    return false;
  }
  // The old file stays in place until commit renames the new one over it.
  if (!f.commit()) {
    log_.add(QStringLiteral("app"), QStringLiteral("The secure store's file could not be written."), QString(),
             LogLevel::error);
    return false;
  }
  return true;
}

QCoro::Task<std::optional<QString>> FileSecureStore::read(QString key) {
  load();
  auto it = values_.constFind(key);
  if (it == values_.constEnd()) co_return std::nullopt;
  co_return *it;
}

QCoro::Task<bool> FileSecureStore::write(QString key, QString value) {
  load();
  // The change is made on a copy: if saving fails, `values_` still matches the old file.
  QHash<QString, QString> next = values_;
  next.insert(key, value);
  if (!save(next)) co_return false;
  values_ = std::move(next);
  co_return true;
}

QCoro::Task<bool> FileSecureStore::remove(QString key) {
  load();
  // An absent key is already removed, so this succeeds without writing the file.
  if (!values_.contains(key)) co_return true;
  QHash<QString, QString> next = values_;
  next.remove(key);
  if (!save(next)) co_return false;
  values_ = std::move(next);
  co_return true;
}

QHash<QString, QString> FileSecureStore::all() {
  load();
  return values_;
}

QCoro::Task<std::optional<QString>> MemorySecureStore::read(QString key) {
  auto it = values_.constFind(key);
  if (it == values_.constEnd()) co_return std::nullopt;
  co_return *it;
}

QCoro::Task<bool> MemorySecureStore::write(QString key, QString value) {
  values_.insert(key, value);
  co_return true;
}

QCoro::Task<bool> MemorySecureStore::remove(QString key) {
  values_.remove(key);
  co_return true;
}

QCoro::Task<std::unique_ptr<SecureStore>> openSecureStore(std::unique_ptr<SecureStore> keychain, QString filePath,
                                                          DevLog& log) {
  auto file = std::make_unique<FileSecureStore>(filePath, log);
  bool keychainWorks = false;
  if (keychain) {
    // A keychain that takes a secret but cannot give it back (no Secret Service behind it) is no store at all.
    const QString probe = QString::number(QDateTime::currentMSecsSinceEpoch());
    if (co_await keychain->write(kProbeKey, probe)) {
      // The probe is the current time in milliseconds, so a value left by an earlier run does not
      // match; a failed read gives no value and does not match either.
      keychainWorks = (co_await keychain->read(kProbeKey)) == std::optional<QString>(probe);
      co_await keychain->remove(kProbeKey);
    }
  }
  if (!keychainWorks) {
    log.add(QStringLiteral("app"), QStringLiteral("Secrets are kept in this device's own private file."),
            QStringLiteral("no system keychain"));
    co_return file;
  }
  // Secrets that a run without a keyring kept in the file move into the keychain; the file goes once all have.
  if (QFile::exists(filePath)) {
    bool moved = true;
    const auto values = file->all();
    // The write stands left of `&&`, so it runs even after a failure. If the second of three
    // fails, the third is still moved, `moved` ends false and the file stays for the next start.
    for (auto it = values.constBegin(); it != values.constEnd(); ++it)
      moved = (co_await keychain->write(it.key(), it.value())) && moved;
    if (moved) QFile::remove(filePath);
  }
  log.add(QStringLiteral("app"), QStringLiteral("Secrets are kept in the system keychain."));
  co_return keychain;
}

}  // namespace tavrin
