#pragma once
// A refund, in part or in full, of a card payment taken on the in-app card reader (`refundZettleCard`): the amount
// and a reason, a confirmation, a manager's PIN, then the reader's refund. A refund that went is written to the
// reader's ledger, to the sale day book as a negative sale, to the refund book for the shop hub (kept until its
// book shows it) and onto a printed slip. Amounts are whole pence; its money texts are the reader's own
// (`zettleMoney`).
//
// No screen offers it yet: the Hub tab's Payments view names the device that took a reader payment instead.

#include "roles/terminal/refunds/refund_asks.h"

#include <QDateTime>
#include <QString>
#include <qcoro/qcorotask.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace tavrin {

class Clock;
class DevLog;
class LocalStore;
class PaymentGateway;
class ReceiptPrinter;
class StationPrinters;
class ZettleLedger;

namespace refunds {

class RefundBook;

struct ReaderRefundServices {
  const Clock& clock;
  DevLog& log;
  PaymentGateway* gateway = nullptr;  // none: nothing is refunded
  ZettleLedger* ledger = nullptr;
  LocalStore* store = nullptr;  // the sale day book; none: not written
  RefundBook* book = nullptr;   // the hub's side; none: the hub is not told
  ReceiptPrinter* ownRoll = nullptr;
  StationPrinters* printers = nullptr;
  std::function<QString()> staffName{};
  std::function<QString()> brandName{};   // the brand's name on paper
  std::function<QString()> branchName{};
};

struct ReaderPayment {
  std::int64_t paidMinor = 0;
  QDateTime paidAt;  // the caller gives now when the payment has no time
  QString card;
  QString label;
  std::int64_t refundableMinor = 0;
  QString zettleRef;
};

// The pence refunded, or none when nothing was.
QCoro::Task<std::optional<std::int64_t>> refundZettleCard(std::shared_ptr<ReaderRefundServices> services,
                                                          std::shared_ptr<RefundAsks> asks, ReaderPayment payment);

// Prints the refund slip: the device's own roll, else the counter's printers; logged on "print" either way.
QCoro::Task<bool> printRefundSlip(std::shared_ptr<ReaderRefundServices> services, RefundSlipFacts facts);

}  // namespace refunds
}  // namespace tavrin
