/*
 * Reads, writes and deletes look at the test's switches first and otherwise go on to `inner`,
 * which a test can also fill or inspect directly.
 */
#include "support/test_secrets.h"

#include <QCoroSignal>
#include <stdexcept>

namespace tavrin::test {

QCoro::Task<std::optional<QString>> TestSecrets::read(QString key) {
  // Counted before the switches are looked at, so silent and failing reads count too.
  ++reads;
  if (silent) {
    co_await qCoro(&never_, &QObject::destroyed);
    co_return std::nullopt;
  }
  if (failReads) throw std::runtime_error("the keyring is locked");
  co_return co_await inner.read(key);
}

QCoro::Task<bool> TestSecrets::write(QString key, QString value) {
  if (refuseWrites) co_return false;
  co_return co_await inner.write(key, value);
}

QCoro::Task<bool> TestSecrets::remove(QString key) {
  if (refuseRemoves) co_return false;
  co_return co_await inner.remove(key);
}

}  // namespace tavrin::test
