#pragma once
// A checkout's questions answered as staff who only confirm would: every question is dismissed and every sale
// summary confirmed as soon as it shows ("Confirm"). Header only: the tests that use it link the checkout.

#include "checkout/checkout_dialogs.h"
#include "checkout/checkout_services.h"

#include <QPointer>
#include <QStringList>
#include <QTimer>

namespace tavrin::test {

class ConfirmingAsker : public checkout::CheckoutAsker {
 public:
  QStringList asked;
  QCoro::Task<std::optional<QVariant>> ask(checkout::Question q) override {
    asked << q.kind;
    co_return std::nullopt;
  }
  void show(const QString&, QObject* live) override {
    QPointer<checkout::SaleSummary> summary = qobject_cast<checkout::SaleSummary*>(live);
    if (!summary) return;
    QTimer::singleShot(0, summary, [summary] {
      if (summary) summary->confirm();
    });
  }
  void hide(const QString&) override {}
  void dismiss(const QString&) override {}
  void dismissAll() override {}
};

}  // namespace tavrin::test
