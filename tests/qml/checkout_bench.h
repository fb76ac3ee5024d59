#pragma once
// Checkouts for the QML tests (QML: `TestCheckout.open(inputs, device)`), over services of their own in a temporary
// folder: a device database, the pending file, the reader's ledger, the hub takings and the sale book. Its card
// machine keeps a sale running until staff cancel it; its card-machine list for a mobile till is remembered, so
// the picker opens without a request. The checkout's dialogs are its screen's own.

#include <QObject>
#include <QVariantMap>

#include <memory>

namespace tavrin::test {

class CheckoutBench : public QObject {
  Q_OBJECT

 public:
  explicit CheckoutBench(QObject* parent = nullptr);
  ~CheckoutBench() override;

  // `inputs` as CheckoutHost.openFor takes them; `device`: "role", "terminal", "tenders" (list), "serviceRate",
  // "branch", "discountRules" (list of {name, percent}).
  Q_INVOKABLE QObject* open(const QVariantMap& inputs, const QVariantMap& device = {});
  // Lets every open checkout go.
  Q_INVOKABLE void closeAll();

 private:
  struct Services;
  std::unique_ptr<Services> s_;
};

}  // namespace tavrin::test
