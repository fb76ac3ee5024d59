#pragma once
// The till's slot for an in-app card reader (a reader driven from inside the application, as opposed to the network
// card machine that the device API drives). The gateway holds the reader providers by name, knows the active one
// and passes charges to it. The only provider is the Zettle reader, and this build has no reader to drive: it is
// never ready, its charge answers "There is no card reader in this build.", every refund that it is not signed in
// and every look-up that it cannot tell. The slot is wired all the same, so that a reader plugs in without changes
// elsewhere.
//
// Nothing here throws: every failure is a `PaymentResult` that is not ok, a look-up of none or a false readiness.

#include <QHash>
#include <QObject>
#include <QString>
#include <qcoro/qcorotask.h>

#include <cstdint>
#include <memory>
#include <optional>

namespace tavrin {

struct PaymentResult {
  bool ok = false;
  std::optional<QString> transactionId;
  std::optional<QString> cardType;
  std::optional<QString> maskedPan;
  std::optional<QString> paymentRef;  // the reference the till asked under
  std::optional<QString> message;     // why it failed, for staff
  bool cancelled = false;             // cancelled on the reader: not a failure to report
  std::optional<QString> applicationName;
  std::optional<QString> entryMode;
  std::optional<QString> aid;
  std::optional<QString> tvr;
  std::optional<QString> authCode;
  std::optional<QString> cardReference;

  static PaymentResult fail(QString message);
  static PaymentResult cancelledOnReader();
};

// What the reader's records hold under a reference: a completed payment, or nothing (`payment` none).
struct ZettleLookup {
  std::optional<PaymentResult> payment;
};

class PaymentProvider {
 public:
  virtual ~PaymentProvider() = default;
  virtual QString name() const = 0;
  virtual QString displayName() const = 0;
  // Whether the reader can take a payment now (signed in, paired).
  virtual QCoro::Task<bool> ensureReady() = 0;
  virtual QCoro::Task<PaymentResult> charge(std::int64_t amountMinor, QString reference) = 0;
  virtual QCoro::Task<PaymentResult> refund(std::int64_t amountMinor, QString reference) = 0;
  // None when the reader cannot tell.
  virtual QCoro::Task<std::optional<ZettleLookup>> lookup(QString reference) = 0;
  virtual QCoro::Task<> openSettings() = 0;
};

// The Zettle reader of this build: never ready.
class ZettleProvider : public PaymentProvider {
 public:
  static constexpr const char* kName = "zettle";
  QString name() const override { return QString::fromLatin1(kName); }
  QString displayName() const override { return QStringLiteral("Zettle"); }
  QCoro::Task<bool> ensureReady() override;
  QCoro::Task<PaymentResult> charge(std::int64_t amountMinor, QString reference) override;
  QCoro::Task<PaymentResult> refund(std::int64_t amountMinor, QString reference) override;
  QCoro::Task<std::optional<ZettleLookup>> lookup(QString reference) override;
  QCoro::Task<> openSettings() override;
};

class PaymentGateway : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString activeName READ activeName NOTIFY changed)

 public:
  explicit PaymentGateway(QObject* parent = nullptr);
  ~PaymentGateway() override;

  // Registers a provider under "zettle" (the one name a reader goes by), replacing the one there.
  void registerProvider(std::unique_ptr<PaymentProvider> provider);
  // The provider under "zettle", or none.
  PaymentProvider* provider() const;
  PaymentProvider* active() const { return active_; }
  QString activeName() const;
  // Makes the provider under "zettle" the active one and notifies.
  void activate();
  // Never fails.
  QCoro::Task<PaymentResult> charge(std::int64_t amountMinor, QString reference);
  QCoro::Task<> openSettings();

 Q_SIGNALS:
  void changed();

 private:
  QHash<QString, std::shared_ptr<PaymentProvider>> providers_;
  PaymentProvider* active_ = nullptr;
};

namespace payment_config {
// A new gateway with a new Zettle provider registered and nothing active.
std::unique_ptr<PaymentGateway> build(QObject* parent = nullptr);
}  // namespace payment_config

}  // namespace tavrin
