#pragma once
// Where the stand-alone shop's Dojo API key lives: in the device's secure store only, one entry per stand-alone
// account ("solin.dojoKey." and the account id made safe as the shop's folder is), never in the preferences, the
// shop's database, a backup, the log or an error text.
//
//   SecureDojoKeyStore keys(secrets);
//   co_await keys.write(accountId, key);       // throws when the store did not keep it
//   co_await DojoKeys::forget(keys, accountId); // at sign-out; never throws

#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

namespace tavrin {

class SecureStore;

class DojoKeyStore {
 public:
  virtual ~DojoKeyStore() = default;
  // The account's key; none when there is no entry or it is empty. Throws when the store cannot be read.
  virtual QCoro::Task<std::optional<QString>> read(QString accountId) = 0;
  // Throws when the key could not be kept.
  virtual QCoro::Task<> write(QString accountId, QString key) = 0;
  // Throws when the entry could not be deleted.
  virtual QCoro::Task<> remove(QString accountId) = 0;
};

class SecureDojoKeyStore : public DojoKeyStore {
 public:
  explicit SecureDojoKeyStore(SecureStore& store) : store_(store) {}
  // "solin.dojoKey." followed by the safe form of the account id.
  static QString name(const QString& accountId);

  QCoro::Task<std::optional<QString>> read(QString accountId) override;
  QCoro::Task<> write(QString accountId, QString key) override;
  QCoro::Task<> remove(QString accountId) override;

 private:
  SecureStore& store_;
};

namespace DojoKeys {
// Deletes the account's key; nothing for an empty account id, and a failure is passed over.
QCoro::Task<> forget(DojoKeyStore& store, QString accountId);
}  // namespace DojoKeys

}  // namespace tavrin
