/*
 * Holds the wording, money formats and messages of refunds as functions that keep no state between
 * calls. Typed amounts become whole pence through `readPence`, and the texts and the slip print
 * pence through `zettleMoney`; the JSON carries amounts as decimal numbers instead. `failureOf`
 * picks what the failure dialog says, and `takingRefundedMessage` builds the message that offers a
 * refund to the hub.
 */
#include "roles/terminal/refunds/refund_rules.h"

#include <QRegularExpression>

#include <cmath>

namespace tavrin::refunds {

using jr::ss;

namespace {
const QString kNothing = QStringLiteral("Nothing was refunded.");

QString two(int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); }
QString hm(const QDateTime& t) { return two(t.time().hour()) + QLatin1Char(':') + two(t.time().minute()); }
}  // namespace

// `unconfirmed` is true only for a timeout or a network error, where the money may have gone, so
// that text does not say that nothing was refunded. The given `message` is shown for offline, for
// a refund that did not start and in the general case at the end.
RefundFailure failureOf(TerminalOutcome outcome, const QString& message) {
  const QString withMessage = message + QStringLiteral("\n\n") + kNothing;
  switch (outcome) {
    case TerminalOutcome::cancelled:
      return {QStringLiteral("Refund cancelled"), QStringLiteral("Cancelled on the card machine. Nothing was refunded."),
              false};
    case TerminalOutcome::declined:
      return {QStringLiteral("Refund declined"),
              QStringLiteral("The card machine declined the refund. Nothing was refunded."), false};
    case TerminalOutcome::offline:
      return {QStringLiteral("The card machine is off the network"), withMessage, false};
    case TerminalOutcome::wouldNotStart:
      return {QStringLiteral("The refund did not start"), withMessage, false};
    case TerminalOutcome::timedOut:
    case TerminalOutcome::networkError:
      return {QStringLiteral("Refund result cannot be confirmed"),
              QStringLiteral("The till could not confirm whether the refund went through.\n\n"
                             "Please check the card machine screen for the result before choosing."),
              true};
    // Named one by one without a `default`, so that the compiler can warn when a new outcome has
    // no case here.
    case TerminalOutcome::approved:
    case TerminalOutcome::expired:
    case TerminalOutcome::notPaired:
      break;
  }
  return {QStringLiteral("Refund not made"), withMessage, false};
}

QString zettleMoney(std::int64_t pence) {
  const bool negative = pence < 0;
  // One is added before the sign is turned and given back after, because the lowest 64-bit value
  // has no positive counterpart. For -250 this is 249 + 1 = 250, printed as £-2.50.
  const std::uint64_t whole = negative ? std::uint64_t(-(pence + 1)) + 1 : std::uint64_t(pence);
  return QStringLiteral("£") + (negative ? QStringLiteral("-") : QString()) + QString::number(whole / 100) +
         QLatin1Char('.') + two(int(whole % 100));
}

QString zettleWhen(const QDateTime& time, const QDateTime& now) {
  const QDateTime t = time.toLocalTime();
  // The two are compared as local dates. Another day is shown as day and month without the year,
  // such as 05/03 14:05.
  if (t.date() == now.toLocalTime().date()) return QStringLiteral("Today ") + hm(t);
  return two(t.date().day()) + QLatin1Char('/') + two(t.date().month()) + QLatin1Char(' ') + hm(t);
}

std::optional<std::int64_t> readPence(const QString& typed) {
  QString text = typed;
  // Each comma becomes a point, so 12,5 reads as 1250 pence, while 1,234.50 ends up with two
  // points and is refused.
  text.replace(QLatin1Char(','), QLatin1Char('.'));
  text = text.trimmed();
  static const QRegularExpression plain(QStringLiteral("^(\\d+(\\.\\d*)?|\\.\\d+)$"));
  if (text.isEmpty() || text.size() > 12 || !plain.match(text).hasMatch()) return std::nullopt;
  bool ok = false;
  const double value = text.toDouble(&ok);
  if (!ok || !std::isfinite(value)) return std::nullopt;
  // Rounded, not cut: 1.15 times 100 comes out just under 115 and would lose a penny. The range is
  // not checked here, so 0 is a possible answer.
  return std::int64_t(std::round(value * 100));
}

QString outOfRangeText(std::int64_t refundableMinor) {
  return QStringLiteral("Refund between £0.01 and ") + zettleMoney(refundableMinor) + QLatin1Char('.');
}

// Branch, label, card, reason and staff get a line only when they are filled in, so the slip has
// no empty rows or bare headings.
Receipt refundSlip(const RefundSlipFacts& f) {
  std::vector<ReceiptLine> lines;
  lines.push_back({.text = f.brandName, .align = LineAlign::center, .bold = true, .scale = 2});
  if (!f.branchName.isEmpty()) lines.push_back({.text = f.branchName, .align = LineAlign::center});
  lines.push_back(ReceiptLine::rule());
  lines.push_back({.text = QStringLiteral("REFUND"), .align = LineAlign::center, .bold = true, .scale = 2, .boxed = true});
  if (!f.label.isEmpty()) lines.push_back({.text = f.label, .align = LineAlign::center, .bold = true});
  const QDateTime now = f.now.toLocalTime();
  lines.push_back({.text = now.toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral("  ") + hm(now),
                   .align = LineAlign::center});
  lines.push_back(ReceiptLine::rule());
  lines.push_back({.text = QStringLiteral("Refunded to card"), .bold = true, .scale = 2, .right = zettleMoney(f.refundedMinor)});
  if (!f.card.isEmpty()) lines.push_back({.text = QStringLiteral("Card"), .right = f.card});
  lines.push_back({.text = QStringLiteral("Original payment"),
                   .right = zettleMoney(f.paidMinor) + QStringLiteral("  ") + zettleWhen(f.paidAt, f.now)});
  if (!f.reason.isEmpty()) lines.push_back({.text = QStringLiteral("Reason: ") + f.reason});
  if (!f.staff.isEmpty()) lines.push_back({.text = QStringLiteral("Refunded by: ") + f.staff});
  lines.push_back(ReceiptLine::rule());
  lines.push_back({.text = QStringLiteral("The money goes back to the card it was paid with. Banks usually show it "
                                          "within 3-5 working days."),
                   .align = LineAlign::center});
  lines.push_back({.feed = 3});
  return Receipt(std::move(lines));
}

Json readerRefundRecord(const QString& ref, const QDateTime& at, const QString& zettleRef, const QString& reason,
                        const QString& label, const QString& staff, std::int64_t pence) {
  // The record carries the refund as negative money: 250 pence gives -2.5, both as the total and
  // as its single card payment.
  const double amount = -double(pence) / 100.0;
  Json record = Json::object();
  record["ref"] = ss(ref);
  record["at"] = ss(at.toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")));
  record["refund"] = true;
  record["refundOf"] = ss(zettleRef);
  record["reason"] = ss(reason);
  record["label"] = ss(label);
  record["staff"] = ss(staff);
  record["total"] = amount;
  record["payments"] = Json::array({Json{{"method", "card"}, {"amount", amount}}});
  record["items"] = Json::array();
  return record;
}

Json takingRefundedMessage(const RefundNote& n) {
  Json m = Json::object();
  m["type"] = "takingRefunded";
  m["refundId"] = ss(n.refundId);
  // A filled `zettleRef` decides the form: the payment is then named by it alone, without `id` and
  // `providerRef`, and the reason is sent even when empty. The amount goes out as the note has it,
  // with no change of sign.
  if (!n.zettleRef.isEmpty()) {
    m["zettleRef"] = ss(n.zettleRef);
    m["amount"] = n.amount;
    m["reason"] = ss(n.reason);
  } else {
    m["id"] = ss(n.paymentId);
    m["providerRef"] = ss(n.providerRef);
    m["amount"] = n.amount;
    if (!n.reason.isEmpty()) m["reason"] = ss(n.reason);
  }
  m["by"] = ss(n.by);
  return m;
}

}  // namespace tavrin::refunds
