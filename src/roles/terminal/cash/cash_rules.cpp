/*
 * Turns what staff type into amounts and what the drawer holds into texts and rows for the screen.
 * The functions keep no state and touch neither the drawer nor a printer, so they can be called in
 * any order. Typed text passes through `readAmount`, and the field's refusal is derived from that
 * same reading, so the message and the action cannot disagree. Outgoing figures go through the
 * shop's currency format, with the sign placed in front by this code.
 */
#include "roles/terminal/cash/cash_rules.h"

#include "core/domain/format.h"
#include "register/rules/amount_entry.h"

#include <cmath>

namespace tavrin::cash {

std::optional<double> readAmount(const QString& text) {
  const reg::TypedAmount typed = reg::readTypedAmount(text);
  // The finite check has to be there on its own, because NaN compares false with everything and
  // would slip past `< 0`.
  if (typed.kind != reg::TypedAmount::Kind::amount || !std::isfinite(typed.value) || typed.value < 0)
    return std::nullopt;
  // Only digits and a point are typed here: a comma or a sign is no amount of this field.
  for (const QChar c : text.trimmed())
    if (!c.isDigit() && c != QLatin1Char('.')) return std::nullopt;
  // Negative zero also compares equal to 0, so either zero leaves as plain 0.0.
  return typed.value == 0 ? 0.0 : typed.value;
}

QString amountProblem(const QString& text) { return readAmount(text) ? QString() : QStringLiteral("Type an amount"); }

QString reasonProblem(const QString& text, bool needed) {
  return needed && text.trimmed().isEmpty() ? QStringLiteral("Say what it was for") : QString();
}

QString tabMoney(double amount, const QString& currency) {
  // The amount is negated before formatting so that the sign comes once, in front of the currency
  // text: -12.5 becomes "−" and then 12.5 as money.
  if (amount < 0) return QStringLiteral("\u2212") + format::money(-amount, currency);
  return format::money(amount, currency);
}

QString amountPrefix(const QString& currency) {
  return currency == QLatin1String("GBP") ? QStringLiteral("£ ") : QString();
}

QVariantMap countQuestion(double expected, double counted, const QString& currency) {
  // Positive means more was counted than expected. With 100 expected and 97.5 counted the variance
  // is -2.5 and the title reads "Short by" 2.5; a gap under half a penny counts as balanced.
  const double variance = counted - expected;
  QString title = QStringLiteral("Balanced");
  if (variance >= 0.005) title = QStringLiteral("Over by ") + tabMoney(variance, currency);
  else if (variance <= -0.005) title = QStringLiteral("Short by ") + tabMoney(std::abs(variance), currency);
  const QString text = QStringLiteral("Should be ") + tabMoney(expected, currency) + QStringLiteral(", counted ") +
                       tabMoney(counted, currency) + QStringLiteral(".\n\nClosing ends the shift and prints the cash-up.");
  return {{QStringLiteral("title"), title}, {QStringLiteral("text"), text}};
}

QString hhmm(const QDateTime& t) { return t.isValid() ? t.toLocalTime().toString(QStringLiteral("HH:mm")) : QString(); }

QVariantMap shiftRow(const CashEntry& e, const QString& currency) {
  // Indexed by the number of the kind, so the order must stay that of `CashMove`. A kind added to
  // the enum needs its icon at the same place, or the lookup reads the wrong name or past the end.
  static const char* icons[] = {"float", "sale", "payout", "payin", "drop", "noSale"};
  QStringList subtitle;
  // Time, staff and reason in that order; empty parts are dropped first, so no stray " · " appears
  // between them.
  for (const QString& part : {hhmm(e.at), e.staff, e.reason})
    if (!part.isEmpty()) subtitle << part;
  QString value;
  if (e.kind != CashMove::noSale)
    value = (signOf(e.kind) < 0 ? QStringLiteral("\u2212") : QString()) + format::money(e.amount, currency);
  return {{QStringLiteral("kind"), nameOf(e.kind)},
          {QStringLiteral("icon"), QString::fromLatin1(icons[int(e.kind)])},
          {QStringLiteral("title"), labelOf(e.kind)},
          {QStringLiteral("subtitle"), subtitle.join(QStringLiteral(" · "))},
          {QStringLiteral("value"), value}};
}

}  // namespace tavrin::cash
