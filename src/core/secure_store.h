#pragma once
// Where secrets live (device token, branch key, bearer tokens, card-terminal keys): never in the preferences file,
// the log, a backup or an error text. The system keychain backs it in the application; tests install the
// in-memory store.

#include <QCoro/QCoroTask>
#include <QHash>
#include <QString>
#include <memory>
#include <optional>

namespace tavrin {

class SecureStore {
 public:
  virtual ~SecureStore() = default;
  virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
  // False when the secret could not be stored.
  virtual QCoro::Task<bool> write(QString key, QString value) = 0;
  virtual QCoro::Task<bool> remove(QString key) = 0;

  // The process-wide store: the keychain unless another was installed.
  static SecureStore& instance();
  static void install(std::unique_ptr<SecureStore> store);
};

// The system keychain (Secret Service, Windows Credential Manager), service "Tavrin".
class KeychainSecureStore : public SecureStore {
 public:
  QCoro::Task<std::optional<QString>> read(QString key) override;
  QCoro::Task<bool> write(QString key, QString value) override;
  QCoro::Task<bool> remove(QString key) override;
};

class MemorySecureStore : public SecureStore {
 public:
  QCoro::Task<std::optional<QString>> read(QString key) override;
  QCoro::Task<bool> write(QString key, QString value) override;
  QCoro::Task<bool> remove(QString key) override;

 private:
  QHash<QString, QString> values_;
};

}  // namespace tavrin
