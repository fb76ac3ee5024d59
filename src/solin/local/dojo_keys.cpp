#include "solin/local/dojo_keys.h"

#include "core/platform/secure_store.h"
#include "solin/local/shop_db.h"

#include <stdexcept>

namespace tavrin {

QString SecureDojoKeyStore::name(const QString& accountId) {
  return QStringLiteral("solin.dojoKey.") + ShopDb::safeName(accountId);
}

QCoro::Task<std::optional<QString>> SecureDojoKeyStore::read(QString accountId) {
  std::optional<QString> key = co_await store_.read(name(accountId));
  if (key && key->isEmpty()) key.reset();
  co_return key;
}

QCoro::Task<> SecureDojoKeyStore::write(QString accountId, QString key) {
  const bool kept = co_await store_.write(name(accountId), key);
  // The message names the entry, never the key.
  if (!kept) throw std::runtime_error("the secure store did not keep " + name(accountId).toStdString());
}

QCoro::Task<> SecureDojoKeyStore::remove(QString accountId) {
  const bool removed = co_await store_.remove(name(accountId));
  if (!removed) throw std::runtime_error("the secure store did not delete " + name(accountId).toStdString());
}

namespace DojoKeys {

QCoro::Task<> forget(DojoKeyStore& store, QString accountId) {
  if (accountId.isEmpty()) co_return;
  try {
    co_await store.remove(accountId);
  } catch (...) {
    // The key is forgotten by the account's sign-out whatever the store did.
  }
}

}  // namespace DojoKeys

}  // namespace tavrin
