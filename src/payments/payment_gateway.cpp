/*
 * Passes a card charge to the one registered reader and turns whatever goes wrong into a
 * `PaymentResult`. Registering a provider does not activate it: until `activate` is called,
 * `charge` answers that no terminal is set up. The provider here is never ready, so a charge
 * through the gateway ends at the readiness check.
 */
#include "payments/payment_gateway.h"

#include "ui/screen_text.h"

#include <exception>

namespace tavrin {

PaymentResult PaymentResult::fail(QString message) {
  PaymentResult r;
  r.message = std::move(message);
  return r;
}

PaymentResult PaymentResult::cancelledOnReader() {
  PaymentResult r;
  // `ok` stays false and there is no message, so callers must look at `cancelled` to tell this
  // from a failure.
  r.cancelled = true;
  return r;
}

QCoro::Task<bool> ZettleProvider::ensureReady() { co_return false; }

QCoro::Task<PaymentResult> ZettleProvider::charge(std::int64_t, QString) {
  co_return PaymentResult::fail(QStringLiteral("There is no card reader in this build."));
}

QCoro::Task<PaymentResult> ZettleProvider::refund(std::int64_t, QString) {
  // Without a reader nothing is signed in; a reader would refund here.
  co_return PaymentResult::fail(QStringLiteral("Zettle is not signed in on this device."));
}

// None means "cannot tell", unlike a `ZettleLookup` without a payment, which means nothing was
// taken. The recovery of interrupted payments asks the staff on the first and closes the taking on
// the second.
QCoro::Task<std::optional<ZettleLookup>> ZettleProvider::lookup(QString) { co_return std::nullopt; }

QCoro::Task<> ZettleProvider::openSettings() { co_return; }

PaymentGateway::PaymentGateway(QObject* parent) : QObject(parent) {}
PaymentGateway::~PaymentGateway() = default;

void PaymentGateway::registerProvider(std::unique_ptr<PaymentProvider> provider) {
  const QString key = QString::fromLatin1(ZettleProvider::kName);
  // Must come before the insert, which may destroy the old provider and leave `active_` dangling.
  // The new provider needs its own `activate`.
  if (active_ && active_ == this->provider()) active_ = nullptr;
  providers_.insert(key, std::shared_ptr<PaymentProvider>(std::move(provider)));
}

PaymentProvider* PaymentGateway::provider() const {
  const auto it = providers_.constFind(QString::fromLatin1(ZettleProvider::kName));
  return it == providers_.cend() ? nullptr : it->get();
}

QString PaymentGateway::activeName() const { return active_ ? active_->displayName() : QString(); }

void PaymentGateway::activate() {
  active_ = provider();
  Q_EMIT changed();
}

QCoro::Task<PaymentResult> PaymentGateway::charge(std::int64_t amountMinor, QString reference) {
  if (!active_) co_return PaymentResult::fail(QStringLiteral("No card terminal is set up."));
  // Held for the whole charge, so a provider replaced meanwhile stays alive until it answers.
  std::shared_ptr<PaymentProvider> p = providers_.value(QString::fromLatin1(ZettleProvider::kName));
  // Only the activated provider is charged, not one that merely sits under the same name.
  if (!p || p.get() != active_) co_return PaymentResult::fail(QStringLiteral("No card terminal is set up."));
  try {
    const bool ready = co_await p->ensureReady();
    if (!ready) co_return PaymentResult::fail(QStringLiteral("Zettle isn't ready — sign in or pair a reader in settings."));
    PaymentResult r = co_await p->charge(amountMinor, std::move(reference));
    co_return r;
  } catch (const std::exception& e) {
    co_return PaymentResult::fail(screenTextOf(e));
  }
}

QCoro::Task<> PaymentGateway::openSettings() {
  if (!active_) co_return;
  // Held across the wait, as in `charge`.
  std::shared_ptr<PaymentProvider> p = providers_.value(QString::fromLatin1(ZettleProvider::kName));
  if (p) co_await p->openSettings();
}

namespace payment_config {

std::unique_ptr<PaymentGateway> build(QObject* parent) {
  auto gateway = std::make_unique<PaymentGateway>(parent);
  gateway->registerProvider(std::make_unique<ZettleProvider>());
  return gateway;
}

}  // namespace payment_config
}  // namespace tavrin
