/*
 * Turns typed text into a kind and a value, leaving at the first check that fails, and words the
 * refusal for the two kinds that have one.
 */
#include "register/rules/amount_entry.h"

#include "core/domain/format.h"

#include <QRegularExpression>

#include <cmath>

namespace tavrin::reg {

TypedAmount readTypedAmount(const QString& text) {
  QString t = text;
  t.replace(QLatin1Char(','), QLatin1Char('.'));
  t = t.trimmed();
  if (t.isEmpty()) return {};
  static const QRegularExpression decimal(QStringLiteral("^(-?)(\\d*)(?:\\.(\\d*))?$"));
  const QRegularExpressionMatch m = decimal.match(t);
  // Both digit parts may be empty in the pattern, so "-" and "." match it and are refused here,
  // while "5." and ".5" pass.
  if (!m.hasMatch() || (m.captured(2).isEmpty() && m.captured(3).isEmpty()))
    return {TypedAmount::Kind::notAmount, 0};
  // Leading zeros aside, more than six whole digits is above the cap whatever follows.
  QString whole = m.captured(2);
  while (whole.size() > 1 && whole.front() == QLatin1Char('0')) whole.remove(0, 1);
  if (whole.size() > 6) return {TypedAmount::Kind::tooLarge, 0};
  // At most 30 decimals are read: more change nothing a till can hold.
  const QString text30 = m.captured(1) + (whole.isEmpty() ? QStringLiteral("0") : whole) + QLatin1Char('.') +
                         m.captured(3).left(30) + QLatin1Char('0');
  bool ok = false;
  // The rebuilt text has digits on both sides of the point: ",5" is read as "0.50" and "7" as
  // "7.0".
  const double value = text30.toDouble(&ok);
  if (!ok || !std::isfinite(value)) return {TypedAmount::Kind::notAmount, 0};
  // 100000 has six whole digits and passes the length check, so it is caught here; the size is
  // compared without its sign, so -100000 is too large as well.
  if (std::fabs(value) > kMaxTypedAmount) return {TypedAmount::Kind::tooLarge, 0};
  return {TypedAmount::Kind::amount, value};
}

QString amountRefusal(const TypedAmount& amount, const QString& text, const QString& currency) {
  switch (amount.kind) {
    case TypedAmount::Kind::notAmount:
      return QStringLiteral("“") + text.trimmed().left(40) + QStringLiteral("” is not an amount — type it as 4.50");
    case TypedAmount::Kind::tooLarge:
      return QStringLiteral("Amounts above ") + format::money(kMaxTypedAmount, currency) +
             QStringLiteral(" cannot be rung up here");
    default: return {};
  }
}

}  // namespace tavrin::reg
