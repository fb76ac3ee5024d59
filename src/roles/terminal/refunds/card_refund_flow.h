#pragma once
// A card refund on this till's network card machine from start to finish (`runCardRefund`): the progress dialog
// while the live order feed starts the refund and follows it, cancel and the signature check, and, when it did not
// go through, the failure dialog with "Try the refund again", "Record as refunded" (only when the till cannot tell
// whether the money went) and "Close". It answers true when the money was refunded (approved on the machine, or
// recorded by hand) and false otherwise. It asks for no approval itself: its callers ask a manager first.
//
// The refund of one payment of the hub's book (`refundHubPayment`): the question, the manager's PIN (every time),
// the refund written down in the till's refund book before the machine is asked, the flow, and the refund kept
// for the hub until its book shows it.
//
// The card machine is reached through `CardRefundMachine` (the live order feed's, `FeedRefundMachine`), the
// dialogs through `RefundAsks`. Both are shared with the flow, which may outlive the screen that started it.

#include "core/domain/json.h"
#include "net/http_client.h"
#include "payments/terminal_sale.h"
#include "roles/terminal/refunds/refund_asks.h"

#include <QDateTime>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace tavrin {

class Clock;
class DevLog;
class TerminalState;

namespace refunds {

class RefundBook;

class CardRefundMachine {
 public:
  using SignatureQuestion = std::function<QCoro::Task<std::optional<bool>>()>;
  virtual ~CardRefundMachine() = default;
  virtual QCoro::Task<TerminalResult> refund(QString orderId, QString orderRef, std::function<bool()> cancelRequested,
                                             std::function<void(const QString&)> onStatus,
                                             SignatureQuestion askSignature, double amount) = 0;
  // Fails with the server's words.
  virtual QCoro::Task<> recordByHand(QString orderId, double amount) = 0;
};

// The live order feed's card refunds. A feed that has gone answers a refund that would not start.
class FeedRefundMachine : public CardRefundMachine {
 public:
  explicit FeedRefundMachine(TerminalState* feed);
  ~FeedRefundMachine() override;
  QCoro::Task<TerminalResult> refund(QString orderId, QString orderRef, std::function<bool()> cancelRequested,
                                     std::function<void(const QString&)> onStatus, SignatureQuestion askSignature,
                                     double amount) override;
  QCoro::Task<> recordByHand(QString orderId, double amount) override;

 private:
  QPointer<TerminalState> feed_;
};

QCoro::Task<bool> runCardRefund(std::shared_ptr<CardRefundMachine> machine, std::shared_ptr<RefundAsks> asks,
                                DevLog& log, QString orderId, QString amountText, QString orderRef, double amount);

// One payment of the hub's book, as its refund needs it.
struct HubPaymentRefund {
  QString paymentId;
  QString providerRef;
  QString label;
  QStringList orders;
  std::optional<QDateTime> paidAt;
  double refundable = 0;  // the amount less every refund known here
  QString amountText;     // `refundable` as money in the shop's currency
  QString by;             // this device's name
};
// True when the money went back to the card; the refund is then kept for the hub.
QCoro::Task<bool> refundHubPayment(RefundBook& book, std::shared_ptr<CardRefundMachine> machine,
                                   std::shared_ptr<RefundAsks> asks, DevLog& log, HubPaymentRefund payment);

// The card machine's last word on the refund of an order, for refunds a restart interrupted: the order's terminal
// status asked every `pollMs` until it is final (true when approved, false otherwise) or `deadlineMs` passed; none
// when the device API does not know it (404) or never said.
struct FollowUpServices {
  HttpClient& http;
  const Clock& clock;
  std::function<QString()> apiBase;
  std::function<HttpHeaders()> headers;
  int pollMs = 1000;
  int requestTimeoutMs = 10000;
  int deadlineMs = 180000;
};
QCoro::Task<std::optional<bool>> followCardRefund(FollowUpServices services, QString orderId);

}  // namespace refunds
}  // namespace tavrin
