/*
 * Turns typed text, bill lines and money values into the amounts, choices and labels a checkout
 * shows, through free functions that share no state. Typed text becomes a number through
 * parseAmount, on which both the pad's keys and the change line build. Rounding up to notes and
 * coins is done in whole pence and then brought back to pounds. Comparisons in pounds allow a
 * fraction of a penny, because a double holds an amount such as 0.10 only approximately.
 */
#include "checkout/checkout_rules.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <limits>

namespace tavrin::checkout {

namespace {
constexpr int kPadMax = 12;

// The smallest multiple of `step` (pence) that is not below `p`.
std::int64_t ceilTo(std::int64_t p, std::int64_t step) {
  // Division cuts towards zero, which for a negative sum is already upwards: -250 with step 100
  // gives -200. Above zero, step - 1 is added first: 1230 with step 500 gives 1729 / 500 = 3, so
  // 1500.
  if (p <= 0) return (p / step) * step;
  return ((p + step - 1) / step) * step;
}
}  // namespace

double round2(double x) {
  if (!std::isfinite(x)) return 0;
  return std::round(x * 100.0) / 100.0;
}

std::int64_t pence(double x) {
  if (std::isnan(x)) return 0;
  const double scaled = std::round(x * 100.0);
  constexpr double kLimit = 9.0e15;  // well inside the range of a 64-bit whole number
  // Casting a double that the whole-number type cannot hold is undefined in C++, so the size is
  // limited before the cast; infinity ends at the limit too.
  if (scaled >= kLimit) return std::int64_t(kLimit);
  if (scaled <= -kLimit) return -std::int64_t(kLimit);
  return std::int64_t(scaled);
}

std::optional<double> parseAmount(const QString& raw) {
  QString text = raw.trimmed();
  // A comma is the decimal point, not a thousands separator: "1,50" is 1.50, while "1,234.50" ends
  // up with two points and is refused by the pattern.
  text.replace(QLatin1Char(','), QLatin1Char('.'));
  if (text.isEmpty() || text.size() > kMaxAmountText) return std::nullopt;
  static const QRegularExpression shape(QStringLiteral("^-?(\\d+\\.?\\d*|\\.\\d+)$"));
  if (!shape.match(text).hasMatch()) return std::nullopt;
  if (text.endsWith(QLatin1Char('.'))) text += QLatin1Char('0');
  bool ok = false;
  const double v = text.toDouble(&ok);
  if (!ok || !std::isfinite(v) || std::fabs(v) > kMaxAmount) return std::nullopt;
  return v;
}

QString padPress(const QString& pad, const QString& key) {
  if (key == QLatin1String("<")) return pad.isEmpty() ? pad : pad.left(pad.size() - 1);
  if (key == QLatin1String("C")) return QString();
  QString next;
  if (key == QLatin1String(".")) {
    if (pad.contains(QLatin1Char('.'))) return pad;
    next = pad.isEmpty() ? QStringLiteral("0.") : pad + QLatin1Char('.');
  } else if (key.size() == 1 && key.at(0).isDigit()) {
    next = (pad == QLatin1String("0") ? QString() : pad) + key;
  } else {
    return pad;
  }
  if (next.size() > kPadMax) return pad;
  if (const auto v = parseAmount(next); v && *v > kMaxAmount) return pad;
  // The new text must itself read as an amount: a 0 after "1000000" would pass the limit, so the
  // pad stays as it was.
  if (!parseAmount(next)) return pad;
  return next;
}

QString scanAppend(const QString& buffer, const QString& text) {
  // Enter, Tab and Backspace have codes below 32 and must not land in the scanned code.
  if (text.isEmpty() || text.at(0).unicode() < 32) return buffer;
  QString out = buffer;
  for (const QChar c : text) {
    if (out.size() >= kScanBufferMax) break;
    out += c;
  }
  return out;
}

QList<double> quickAmounts(double due) {
  QList<double> out{due};
  const std::int64_t dueP = pence(due);
  // A due of 12.30 gives 15, 20, 20 and 50; the second 20 is dropped below, where sorting has put
  // equal values side by side.
  for (std::int64_t note : {500, 1000, 2000, 5000}) {
    const double up = double(ceilTo(dueP, note)) / 100.0;
    if (up > due + 0.004) out.push_back(up);
  }
  std::sort(out.begin(), out.end());
  QList<double> unique;
  for (double v : out)
    if (unique.isEmpty() || std::fabs(unique.last() - v) > 0.0001) unique.push_back(v);
  return unique;
}

QList<TipChoice> tipChoices(double base, double typed, const std::function<QString(double)>& money) {
  QList<TipChoice> out;
  const std::int64_t baseP = pence(base);
  // A base of 12.30 gives tips of 0.70, 2.70 and 7.70. For 9.60 all three targets are 10.00, so
  // just the first 0.40 is kept.
  for (std::int64_t step : {100, 500, 1000}) {
    const double target = double(ceilTo(baseP, step)) / 100.0;
    const double amount = round2(target - base);
    if (amount <= 0.004) continue;
    bool near = false;
    for (const TipChoice& c : out)
      if (std::fabs(c.amount - amount) <= 0.005) near = true;
    if (!near) out.push_back({QStringLiteral("Round up to ") + money(target), amount});
  }
  for (double p : {10.0, 12.5, 15.0}) {
    // Pounds times percent is already pence, so this rounds to the penny: 20.00 at 12.5 is 250, or
    // 2.50.
    const double amount = std::isfinite(base) ? std::round(base * p) / 100.0 : 0;
    out.push_back({percentText(p) + QLatin1Char('%'), amount});
  }
  if (typed > 0.004) out.push_back({money(typed) + QStringLiteral(" as the tip"), typed});
  return out;
}

TenderKinds tenderKinds(const QStringList& tenders) {
  if (tenders.isEmpty()) return {true, true};
  TenderKinds k;
  k.cash = tenders.contains(QStringLiteral("cash"));
  for (const char* name : {"card_manual", "dojo", "zettle", "stripe"})
    if (tenders.contains(QString::fromLatin1(name))) k.card = true;
  return k;
}

// Equal shares can miss the total by pennies: 10.00 between 3 is 3.33 each, 9.99 together. Three
// people get a slack of 0.021, one or none 0.011.
double pennySlack(int people) { return std::max(people - 1, 1) * 0.01 + 0.001; }

bool isPartPayment(double typed, double balance, int people) {
  return typed > 0.001 && typed < balance - pennySlack(people);
}

QString saleRefFor(const QStringList& orderIds, std::int64_t micros) {
  const QString first = orderIds.isEmpty() ? QString() : orderIds.first().trimmed();
  if (!first.isEmpty()) return QStringLiteral("sale-") + first + QLatin1Char('-') + QString::number(micros);
  return QStringLiteral("sale-till-") + QString::number(micros);
}

QString linesSummary(const QList<BillLine>& lines) {
  QStringList parts;
  for (int i = 0; i < lines.size() && i < 4; ++i)
    parts << QString::number(lines[i].qty) + QStringLiteral("× ") + lines[i].name;
  QString out = parts.join(QStringLiteral(", "));
  if (lines.size() > 4) out += QStringLiteral("+") + QString::number(lines.size() - 4) + QStringLiteral(" more");
  return out;
}

QString methodLabel(const QString& code) {
  if (code == QLatin1String("cash")) return QStringLiteral("Cash");
  if (code == QLatin1String("card") || code == QLatin1String("card_online")) return QStringLiteral("Card");
  if (code == QLatin1String("online")) return QStringLiteral("Online");
  if (code.isEmpty()) return QStringLiteral("Payment");
  return code;
}

// Options are read first, so a note that repeats an option is the one dropped. The trimmed form
// serves for comparing; the text goes out as it was written.
QStringList wordsOf(const BillLine& line) {
  QStringList out;
  QStringList seen;
  for (const QStringList* list : {&line.options, &line.notes}) {
    for (const QString& t : *list) {
      const QString key = t.trimmed();
      if (seen.contains(key)) continue;
      seen << key;
      out << t;
    }
  }
  return out;
}

QString chosenOn(const BillLine& line) {
  QStringList parts;
  for (const QString& o : line.options) {
    if (o.trimmed().isEmpty() || o.startsWith(QStringLiteral("✎"))) continue;
    parts << o;
  }
  return parts.join(QStringLiteral(" · "));
}

QString unitName(const BillLine& line, int unit) {
  if (line.qty < 2) return line.name;
  return QStringLiteral("%1 (%2 of %3)").arg(line.name).arg(unit + 1).arg(line.qty);
}

QString percentText(double pct) {
  // The tolerance lets a computed percent such as 9.9999999999 still print as "10".
  if (std::fabs(pct - std::round(pct)) < 1e-9) return QString::number(qint64(std::round(pct)));
  return QString::number(pct, 'f', 1);
}

QString wholePercent(double pct) { return QString::number(qint64(std::round(pct))); }

ChangeLine changeLine(const QString& typed, double due, const std::function<QString(double)>& money) {
  const std::optional<double> v = parseAmount(typed);
  if (!v) return {QStringLiteral("Change: —"), false};
  // A sum up to 0.004 under the due counts as enough, and max keeps that gap from showing as
  // negative change. 20.00 on 17.50 gives 2.50.
  if (*v - due >= -0.004) return {QStringLiteral("Change: ") + money(std::max(*v - due, 0.0)), false};
  return {QStringLiteral("Short by ") + money(due - *v) + QStringLiteral(" — the rest stays to pay"), true};
}

int peopleChips(double width) {
  // A row of 400 gives 276 / 52, so 5; a row too narrow for one chip still gets 1.
  const int k = int(std::floor((width - 62 - 62) / 52));
  return std::clamp(k, 1, 7);
}

}  // namespace tavrin::checkout
