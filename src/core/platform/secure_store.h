#pragma once
// Where secrets live (device token, branch key, bearer tokens, card-terminal keys): never in the preferences file,
// the log, a backup or an error text.
//
// The system keychain backs it where there is one. A till often runs without a desktop keyring (a kiosk session,
// a fresh install with no Secret Service): there the secrets go to an owner-only file of their own in the
// application-support folder, separate from the preferences and never copied into backups or exports, so a
// paired till stays paired across a restart. `openSecureStore` decides once at start and logs which it uses.

#include <QCoro/QCoroTask>
#include <QHash>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace QKeychain {
class Job;
}

namespace tavrin {

class DevLog;

class SecureStore {
 public:
  virtual ~SecureStore() = default;
  virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
  // False when the secret could not be stored.
  virtual QCoro::Task<bool> write(QString key, QString value) = 0;
  virtual QCoro::Task<bool> remove(QString key) = 0;
};

// The system keychain (Secret Service, Windows Credential Manager), service "Tavrin". Each call gives up after
// `timeoutMs` (a keyring that never answers must not hold the till).
class KeychainSecureStore : public SecureStore {
 public:
  explicit KeychainSecureStore(DevLog& log, int timeoutMs = 5000) : log_(log), timeoutMs_(timeoutMs) {}
  QCoro::Task<std::optional<QString>> read(QString key) override;
  QCoro::Task<bool> write(QString key, QString value) override;
  QCoro::Task<bool> remove(QString key) override;

 private:
  QCoro::Task<bool> finish(QKeychain::Job* job, QString what);
  DevLog& log_;
  int timeoutMs_;
};

// One JSON object file of key to secret, readable and writable by the owner only (0600), written through a
// temporary file that is flushed and renamed.
class FileSecureStore : public SecureStore {
 public:
  static constexpr const char* kFileName = "secure-store.json";

  FileSecureStore(QString path, DevLog& log);
  QCoro::Task<std::optional<QString>> read(QString key) override;
  QCoro::Task<bool> write(QString key, QString value) override;
  QCoro::Task<bool> remove(QString key) override;

  const QString& path() const { return path_; }
  // Every secret of the file (moving them into the keychain).
  QHash<QString, QString> all();

 private:
  void load();
  bool save(const QHash<QString, QString>& values);

  QString path_;
  DevLog& log_;
  bool loaded_ = false;
  QHash<QString, QString> values_;
};

class MemorySecureStore : public SecureStore {
 public:
  QCoro::Task<std::optional<QString>> read(QString key) override;
  QCoro::Task<bool> write(QString key, QString value) override;
  QCoro::Task<bool> remove(QString key) override;

 private:
  QHash<QString, QString> values_;
};

// The secure store of this device: `keychain` when it can keep and give back a probe secret, else the owner-only
// file at `filePath`. Secrets a keyring-less run left in the file move into the keychain once it works. Logs on
// "app" which one is in use.
QCoro::Task<std::unique_ptr<SecureStore>> openSecureStore(std::unique_ptr<SecureStore> keychain, QString filePath,
                                                          DevLog& log);

}  // namespace tavrin
