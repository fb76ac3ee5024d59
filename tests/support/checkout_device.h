#pragma once
// What a checkout reads of the device session, as plain fields: for the checkout's tests, its benchmarks and the
// headless till. The device API's base is `base` (a closed port on 127.0.0.1 unless set); the card machines chosen
// on it are listed in `chosen`.

#include "checkout/checkout_services.h"

#include <QStringList>

namespace tavrin::test {

class FieldsCheckoutDevice : public checkout::CheckoutDevice {
 public:
  DeviceFields f;
  QString base = QStringLiteral("http://127.0.0.1:9");
  QStringList chosen;

  const DeviceFields& fields() const override { return f; }
  void chooseTerminal(const QString& id) override {
    chosen << id;
    f.terminalId = id.trimmed();
  }
  QString writeBase() const override { return base; }
  QString apiBase() const override { return base; }
  QString cloudBase() const override { return base; }
  HttpHeaders headers() const override { return {{"x-device-token", f.deviceToken.value_or(QString()).toUtf8()}}; }
  QCoro::Task<> refreshProfile() override { co_return; }
  QString nameOnPaper() const override { return QStringLiteral("Cafe Nova"); }
};

}  // namespace tavrin::test
