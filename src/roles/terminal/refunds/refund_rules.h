#pragma once
// The rules of card refunds without a screen or a network: what a refund that did not go through tells staff (by
// the card machine's outcome), the reader's money and time texts, an amount typed by staff read strictly into
// pence, the printed refund slip, the day-book record of a reader refund and the hub's "takingRefunded" message.

#include "core/domain/json.h"
#include "payments/terminal_sale.h"
#include "printing/receipt.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>

namespace tavrin::refunds {

// The failure dialog of a card-machine refund that was not approved.
struct RefundFailure {
  QString title;
  QString text;
  // The till cannot tell whether the money went: "Record as refunded" is offered and the icon is amber.
  bool unconfirmed = false;
};
RefundFailure failureOf(TerminalOutcome outcome, const QString& message);

// "£" and the pence as pounds with two decimals, whatever the shop's currency (the reader's own texts).
QString zettleMoney(std::int64_t pence);
// "Today 14:05" for a time on today's date, else "02/03 14:05".
QString zettleWhen(const QDateTime& time, const QDateTime& now);

// An amount typed by staff: every "," read as ".", trimmed, a plain decimal number (digits with at most one point,
// no sign, no exponent, at most 12 characters); the pence rounded half away from zero. None for anything else: no
// number, NaN, infinity, a sign, an absurd length.
std::optional<std::int64_t> readPence(const QString& typed);
// "Refund between £0.01 and £12.50."
QString outOfRangeText(std::int64_t refundableMinor);

// The reader refund's slip.
struct RefundSlipFacts {
  QString brandName;   // the brand's name on paper
  QString branchName;  // may be empty
  QString label;       // may be empty
  QDateTime now;
  std::int64_t refundedMinor = 0;
  QString card;  // may be empty
  std::int64_t paidMinor = 0;
  QDateTime paidAt;
  QString reason;  // may be empty
  QString staff;   // may be empty
};
Receipt refundSlip(const RefundSlipFacts& facts);

// The sale day book's record of a reader refund: "ref", "at", "refund", "refundOf", "reason", "label", "staff",
// "total", "payments", "items", in that order.
Json readerRefundRecord(const QString& ref, const QDateTime& at, const QString& zettleRef, const QString& reason,
                        const QString& label, const QString& staff, std::int64_t pence);

// What the hub is told of one refund. `refundId` names the refund once, so the hub books a message sent again
// only once.
struct RefundNote {
  QString refundId;
  QString paymentId;    // the hub's id of the payment (a card-machine refund)
  QString providerRef;  // the card provider's reference (a card-machine refund)
  QString zettleRef;    // the reader's reference (a reader refund)
  double amount = 0;
  QString reason;  // empty: not sent
  QString by;
  bool operator==(const RefundNote&) const = default;
};
// {"type": "takingRefunded", "refundId", then "id" and "providerRef" (a machine refund) or "zettleRef", "amount",
// "reason" (when given), "by"}.
Json takingRefundedMessage(const RefundNote& note);

}  // namespace tavrin::refunds
