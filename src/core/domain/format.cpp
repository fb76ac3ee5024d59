/*
 * Turns amounts, times, payment codes and device names into the text that people read. Money takes
 * one path: the digits are written backwards into a stack buffer, then the currency symbol is put
 * in front. Rounding is done in integers on the bits of the double, so the result depends on the
 * exact stored value, and `money` and `decimals2` agree on the digits. Nothing here keeps state
 * between calls.
 */
#include "core/domain/format.h"

#include <QStringList>

#include <bit>
#include <charconv>
#include <cmath>

namespace tavrin::format {

namespace {

const QString kPound = QStringLiteral("£");
const QString kEuro = QStringLiteral("€");
const QString kDollar = QStringLiteral("$");

// Writes `v` in decimal at `end`, going backwards; returns the new start.
char* _writeUnsigned(char* end, std::uint64_t v) {
  // The body runs at least once so that 0 is written as "0", not as nothing.
  do {
    *--end = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v);
  return end;
}

// The magnitude of `x` in hundredths, rounded half away from zero on the exact binary value. False when the value
// is too large for the fast path (it is then a whole number of at least 2^53).
bool _hundredths(double x, std::uint64_t& out) {
  // Takes the IEEE 754 double apart: 11 exponent bits and 52 fraction bits. A biased exponent of 0
  // marks zero and subnormals, which lack the implicit leading bit; 1075 is the bias 1023 plus the
  // 52 fraction bits.
  const auto bits = std::bit_cast<std::uint64_t>(x);
  const int biased = static_cast<int>((bits >> 52) & 0x7FF);
  const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
  std::uint64_t mantissa;
  int exponent;  // |x| = mantissa * 2^exponent
  if (biased == 0) {
    mantissa = fraction;
    exponent = -1074;
  } else {
    mantissa = fraction | (std::uint64_t{1} << 52);
    exponent = biased - 1075;
  }
  if (exponent >= 0) {
    // A whole number; 2^53 * 2^3 * 100 still fits in 64 bits.
    if (exponent > 3) return false;
    out = (mantissa << exponent) * 100;
    return true;
  }
  const unsigned shift = static_cast<unsigned>(-exponent);
  const std::uint64_t scaled = mantissa * 100;  // below 2^60
  if (shift > 60) {
    out = 0;  // below half a hundredth: scaled < 2^60 <= 2^(shift - 1)
    return true;
  }
  // The shift divides by a power of two and `rest` is what it cut off. For 0.125 the quotient is
  // 12 and the rest exactly half, so the result is 13 and prints "0.13". 1.005 is stored slightly
  // below its written value and gives 100.
  const std::uint64_t whole = scaled >> shift;
  const std::uint64_t rest = scaled - (whole << shift);
  const std::uint64_t half = std::uint64_t{1} << (shift - 1);
  out = whole + (rest >= half ? 1 : 0);
  return true;
}

// The sign belongs to the digits, so a negative amount reads "£-5.00", with the symbol first.
QString _withSymbol(const QString& code, const char* digits, std::size_t length) {
  const QString symbol = currencySymbol(code);
  QString out;
  out.reserve(symbol.size() + static_cast<qsizetype>(length));
  out += symbol;
  out += QLatin1String(digits, static_cast<qsizetype>(length));
  return out;
}

}  // namespace

QString currencySymbol(const QString& code) {
  if (code.size() == 3) {
    if (code.compare(QLatin1String("GBP"), Qt::CaseInsensitive) == 0) return kPound;
    if (code.compare(QLatin1String("EUR"), Qt::CaseInsensitive) == 0) return kEuro;
    if (code.compare(QLatin1String("USD"), Qt::CaseInsensitive) == 0) return kDollar;
  }
  // An unlisted code stands in for its symbol, spelt as given: "CHF 5.00".
  return code + QLatin1Char(' ');
}

namespace {

// Writes the amount with exactly two decimals into `buf` (400 bytes); returns its start and end.
std::pair<const char*, const char*> _twoDecimals(char (&buf)[400], double amount) {
  // The fast path fills the buffer from its end, so the text rarely starts at `buf`. Callers must
  // use the returned pair while their buffer still lives.
  char* const end = buf + sizeof buf;
  // Infinities and NaN have no hundredths; they are written as words such as "inf".
  if (!std::isfinite(amount)) {
    auto res = std::to_chars(buf, end, amount);
    return {buf, res.ptr};
  }
  std::uint64_t cents = 0;
  if (_hundredths(amount, cents)) {
    char* p = end;
    const std::uint64_t part = cents % 100;
    *--p = static_cast<char>('0' + part % 10);
    *--p = static_cast<char>('0' + part / 10);
    *--p = '.';
    p = _writeUnsigned(p, cents / 100);
    if (amount < 0) *--p = '-';
    return {p, end};
  }
  // Whole numbers of 2^56 and above: the fixed form is exact.
  auto res = std::to_chars(buf, end, amount, std::chars_format::fixed, 2);
  return {buf, res.ptr};
}

}  // namespace

QString money(double amount, const QString& code) {
  char buf[400];
  const auto [from, to] = _twoDecimals(buf, amount);
  return _withSymbol(code, from, static_cast<std::size_t>(to - from));
}

QString decimals2(double amount) {
  char buf[400];
  const auto [from, to] = _twoDecimals(buf, amount);
  return QString::fromLatin1(from, to - from);
}

QString moneyWhole(std::int64_t amount, const QString& code) {
  char buf[32];
  char* const end = buf + sizeof buf;
  char* p = end;
  *--p = '0';
  *--p = '0';
  *--p = '.';
  // Negated as unsigned because the lowest 64-bit value has no positive counterpart in the signed
  // type.
  const std::uint64_t magnitude =
      amount < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(amount) : static_cast<std::uint64_t>(amount);
  p = _writeUnsigned(p, magnitude);
  if (amount < 0) *--p = '-';
  return _withSymbol(code, p, static_cast<std::size_t>(end - p));
}

QString hhmm(const QDateTime& time) {
  // An invalid time gives empty text rather than a false "00:00".
  if (!time.isValid()) return {};
  const QTime t = time.toLocalTime().time();
  const int h = t.hour();
  const int m = t.minute();
  const QChar text[5] = {QLatin1Char(static_cast<char>('0' + h / 10)), QLatin1Char(static_cast<char>('0' + h % 10)),
                         QLatin1Char(':'), QLatin1Char(static_cast<char>('0' + m / 10)),
                         QLatin1Char(static_cast<char>('0' + m % 10))};
  return QString(text, 5);
}

QString paymentLabel(const QString& raw) {
  const QString code = raw.trimmed().toLower();
  if (code.isEmpty()) return {};
  if (code == QLatin1String("card") || code == QLatin1String("card_online") || code == QLatin1String("card_at_door"))
    return QStringLiteral("Card");
  if (code == QLatin1String("cash")) return QStringLiteral("Cash");
  if (code == QLatin1String("split") || code == QLatin1String("cash + card") || code == QLatin1String("card + cash"))
    return QStringLiteral("Cash + Card");
  if (code == QLatin1String("pay_at_counter")) return QStringLiteral("At the counter");
  // Unknown codes are made readable: "gift_card" becomes "Gift Card". Empty pieces stay empty, so
  // a doubled underscore leaves two blanks.
  const QStringList pieces = code.split(QLatin1Char('_'));
  QStringList words;
  words.reserve(pieces.size());
  for (const QString& piece : pieces) words.push_back(piece.isEmpty() ? piece : piece.left(1).toUpper() + piece.mid(1));
  return words.join(QLatin1Char(' '));
}

// Each character is swapped in place for one other, so the length stays the same. "12.50" gets
// Arabic-Indic digits and the Arabic decimal separator; signs, symbols and letters pass unchanged.
QString arabicDigits(const QString& text) {
  QString out = text;
  for (QChar& c : out) {
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
      c = QChar(static_cast<char16_t>(0x0660 + (u - u'0')));
    else if (u == u'.')
      c = QChar(static_cast<char16_t>(0x066B));
  }
  return out;
}

// Drops the branch name that a device name begins with, along with the separators after it: "Leeds
// - Till 2" in branch "Leeds" becomes "Till 2".
QString shortDeviceName(const QString& rawName, const QString& rawBranch) {
  const QString name = rawName.trimmed();
  const QString branch = rawBranch.trimmed();
  // A branch as long as the name or longer would leave nothing to show, so the name stays whole.
  if (branch.isEmpty() || branch.size() >= name.size()) return name;
  if (!name.startsWith(branch, Qt::CaseInsensitive)) return name;
  qsizetype i = branch.size();
  while (i < name.size()) {
    const QChar c = name.at(i);
    if (c.isSpace() || c == QLatin1Char('-') || c == QChar(0x2014) || c == QChar(0x00B7) || c == QLatin1Char(':'))
      ++i;
    else
      break;
  }
  // When only separators follow the branch, as in "Leeds -", the full name is returned instead of
  // an empty one.
  return i < name.size() ? name.mid(i) : name;
}

}  // namespace tavrin::format
