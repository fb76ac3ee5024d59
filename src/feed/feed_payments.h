#pragma once
// Settling, moving and refunding the feed's orders in the cloud: a payment, a move between table and takeaway, a
// card refund recorded by hand, and a card refund run on the card machine and followed until it answers (one at a
// time per order). Each reads the board again once the cloud took the change.

#include "payments/terminal_sale.h"
#include "feed/feed_core.h"

#include <QObject>
#include <QSet>

#include <functional>
#include <memory>

namespace tavrin {

class FeedPayments : public QObject {
 public:
  using SignatureQuestion = std::function<QCoro::Task<std::optional<bool>>()>;

  explicit FeedPayments(FeedCore& core);
  ~FeedPayments() override;

  QCoro::Task<> payOrder(Order order, QString method, std::optional<QString> discountReason, double discount,
                         double serviceCharge);
  QCoro::Task<std::optional<Order>> changeService(Order order, std::optional<QString> by, bool toTable,
                                                  QString tableNumber, std::optional<QString> reason);
  QCoro::Task<> recordRefundByHand(QString orderId, double amount);
  QCoro::Task<TerminalResult> refundCardById(QString orderId, QString orderRef, std::function<bool()> cancelRequested,
                                             std::function<void(const QString&)> onStatus,
                                             SignatureQuestion askSignature, double amount);

 private:
  FeedCore& c_;
  FeedServices& s_;
  const FeedOptions& options_;
  // Orders whose card refund is running, shared with the refunds under way.
  std::shared_ptr<QSet<QString>> refunding_ = std::make_shared<QSet<QString>>();
};

}  // namespace tavrin
