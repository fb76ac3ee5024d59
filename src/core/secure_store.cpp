/*
 * Reads, writes and removes secrets through coroutines, either in the system keychain or in a hash
 * in memory. `instance` hands out the one store in `slot`, making a keychain store if none is
 * there. Each keychain method sets up a job and leaves starting, awaiting and logging to `finish`;
 * the memory store answers without waiting.
 */
#include "core/secure_store.h"

#include "core/dev_log.h"

#include <QCoroSignal>
#include <qt6keychain/keychain.h>

namespace tavrin {

namespace {
const QString kService = QStringLiteral("Tavrin");

std::unique_ptr<SecureStore>& slot() {
  static std::unique_ptr<SecureStore> s;
  return s;
}

// Waits for a keychain job; true when it ended without error. The job deletes itself afterwards.
QCoro::Task<bool> finish(QKeychain::Job* job, QString what) {
  // The job would otherwise delete itself once finished, before its error and, in `read`, its text
  // are taken.
  job->setAutoDelete(false);
  job->start();
  co_await qCoro(job, &QKeychain::Job::finished);
  const bool ok = job->error() == QKeychain::NoError;
  // A missing entry is an ordinary answer: it gives false but no log line.
  if (!ok && job->error() != QKeychain::EntryNotFound)
    // The key name only, never the secret.
    DevLog::add(QStringLiteral("app"), QStringLiteral("The secure store could not ") + what + QStringLiteral("."),
                job->errorString(), LogLevel::warn);
  // Deletion waits for the event loop, so `read` can still take the text when it resumes.
  job->deleteLater();
  co_return ok;
}
}  // namespace

SecureStore& SecureStore::instance() {
  auto& s = slot();
  if (!s) s = std::make_unique<KeychainSecureStore>();
  return *s;
}

// Destroys the store held before, so references from `instance` end here. Installing null makes
// the next `instance` create a keychain store.
void SecureStore::install(std::unique_ptr<SecureStore> store) { slot() = std::move(store); }

QCoro::Task<std::optional<QString>> KeychainSecureStore::read(QString key) {
  auto* job = new QKeychain::ReadPasswordJob(kService);
  job->setKey(key);
  const bool ok = co_await finish(job, QStringLiteral("read ") + key);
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

QCoro::Task<std::optional<QString>> MemorySecureStore::read(QString key) {
  auto it = values_.constFind(key);
  if (it == values_.constEnd()) co_return std::nullopt;
  co_return *it;
}

QCoro::Task<bool> MemorySecureStore::write(QString key, QString value) {
  values_.insert(key, value);
  co_return true;
}

// True even when the key was not there.
QCoro::Task<bool> MemorySecureStore::remove(QString key) {
  values_.remove(key);
  co_return true;
}

}  // namespace tavrin
