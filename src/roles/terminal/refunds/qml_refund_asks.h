#pragma once
// The refund questions answered on screen, over the page item that asks: this module's dialogs (the progress, the
// signature check, the failure, the card reader's refund), the shared confirmation, the manager's PIN sheet and a
// short notice. A question whose page has gone answers as dismissed; the progress dialog closes when its refund
// ends, whoever is on screen by then.

#include "roles/terminal/refunds/refund_asks.h"

#include <QPointer>
#include <QQuickItem>

namespace tavrin::refunds {

class QmlRefundAsks : public RefundAsks {
 public:
  explicit QmlRefundAsks(QQuickItem* screen) : screen_(screen) {}

  bool shown() const override;
  QCoro::Task<bool> confirm(QString title, QString text, QString no, QString yes, bool danger) override;
  QCoro::Task<bool> askManager(QString reason) override;
  void notice(QString text, bool failure) override;
  void showProgress(RefundProgress* progress) override;
  QCoro::Task<std::optional<bool>> signature() override;
  QCoro::Task<QString> failure(RefundFailure failure) override;
  QCoro::Task<std::optional<ReaderRefundAnswer>> readerRefund(ReaderRefundQuestion question) override;

 private:
  QPointer<QQuickItem> screen_;
};

}  // namespace tavrin::refunds
