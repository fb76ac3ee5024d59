/*
 * Holds the named values of a ticket and shapes text and numbers for printing. A template goes
 * through `fill`, which looks each placeholder up in a `FieldSet`; `namesOnlyEmpty` scans with the
 * same pattern, so the two agree on what counts as a placeholder. Both wrappers split text with
 * `words`, and `rateText` writes its number through `fixedDecimals`. Nothing is shared between
 * calls except compiled patterns and one constant character.
 */
#include "printing/tickets/ticket_text.h"

#include <QRegularExpression>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

namespace tavrin {

// Replaces the value in place when the name exists, so names stay unique and keep their first
// position. Order matters because `==` compares the entries in sequence.
void FieldSet::set(const QString& name, const QString& value) {
  for (auto& entry : entries_) {
    if (entry.first == name) {
      entry.second = value;
      return;
    }
  }
  entries_.push_back({name, value});
}

QString FieldSet::get(const QString& name) const {
  for (const auto& entry : entries_)
    if (entry.first == name) return entry.second;
  return {};
}

bool FieldSet::has(const QString& name) const {
  for (const auto& entry : entries_)
    if (entry.first == name) return true;
  return false;
}

namespace ticket_text {

namespace {

const QRegularExpression& fieldPattern() {
  static const QRegularExpression re(QStringLiteral("\\{\\{([A-Za-z0-9_]+)\\}\\}"));
  return re;
}

QStringList words(const QString& text) {
  static const QRegularExpression space(QStringLiteral("\\s+"));
  return text.trimmed().split(space, Qt::SkipEmptyParts);
}

}  // namespace

QString shortName(const std::optional<QString>& name) {
  const QStringList parts = words(name.value_or(QString()));
  if (parts.isEmpty()) return {};
  if (parts.size() == 1) return parts.front();
  const QString& last = parts.back();
  // The first character, kept whole when it is a pair of surrogates.
  const qsizetype firstLength = last.size() > 1 && last.at(0).isHighSurrogate() ? 2 : 1;
  return parts.front() + QLatin1Char(' ') + last.left(firstLength).toUpper() + QLatin1Char('.');
}

// Runs of blanks collapse once the text is wrapped. "Grilled chicken burger" at width 16 gives
// "Grilled chicken" and "   burger"; the three blanks count towards the width of the second line.
QStringList wrapTo(const QString& text, int width) {
  if (width <= 5 || width >= text.size()) return {text};
  const QStringList list = words(text);
  if (list.isEmpty()) return {text};
  QStringList out;
  QString current;
  for (const QString& word : list) {
    const QString candidate = current.isEmpty() ? word : current + QLatin1Char(' ') + word;
    // Without the test for an empty `current`, a first word longer than the width would push an
    // empty line before itself.
    if (candidate.size() > width && !current.isEmpty()) {
      out.push_back(current);
      current = QStringLiteral("   ") + word;
    } else {
      current = candidate;
    }
  }
  if (!current.trimmed().isEmpty()) out.push_back(current);
  return out;
}

QStringList wrapIndented(const QString& text, int width) {
  if (width < 8 || width >= text.size()) return {text};
  qsizetype start = 0;
  while (start < text.size() && text.at(start).isSpace()) ++start;
  const QString indent = text.left(start);
  const QStringList list = words(text.mid(start));
  QStringList out;
  QString line = indent;
  // `line` starts as the indent, so its being non-empty does not show that a word is on it. At
  // width 12, "  + extra cheese" gives "  + extra" and "    cheese".
  bool hasWord = false;
  for (const QString& word : list) {
    const QString next = hasWord ? line + QLatin1Char(' ') + word : line + word;
    if (next.size() > width && hasWord) {
      out.push_back(line);
      line = indent + QStringLiteral("  ") + word;
    } else {
      line = next;
    }
    hasWord = true;
  }
  if (!line.trimmed().isEmpty()) out.push_back(line);
  // Text made only of blanks and longer than the width has no words, so it comes back as it was.
  if (out.isEmpty()) return {text};
  return out;
}

// Works in one pass over the template: inserted values are not scanned again, so braces inside a
// field's value print literally. "{{ total }}" with inner blanks does not match and stays as
// written.
QString fill(const QString& templ, const FieldSet& fields) {
  if (!templ.contains(QLatin1String("{{"))) return templ;
  QString out;
  out.reserve(templ.size());
  qsizetype at = 0;
  auto it = fieldPattern().globalMatch(templ);
  while (it.hasNext()) {
    const auto m = it.next();
    out += QStringView(templ).mid(at, m.capturedStart() - at);
    out += fields.get(m.captured(1));
    at = m.capturedEnd();
  }
  out += QStringView(templ).mid(at);
  return out;
}

// Fixed text does not count: "Table {{table}}" with no table gives true, while a template without
// placeholders gives false.
bool namesOnlyEmpty(const QString& templ, const FieldSet& fields) {
  bool named = false;
  auto it = fieldPattern().globalMatch(templ);
  while (it.hasNext()) {
    named = true;
    if (!fields.get(it.next().captured(1)).trimmed().isEmpty()) return false;
  }
  return named;
}

bool isSeatLabel(const QString& text) {
  static const QRegularExpression seat(QStringLiteral("^Person [0-9]+$"));
  return seat.match(text).hasMatch();
}

// The sign is a single UTF-16 unit, so `mid(1)` removes exactly it. A label with a blank before
// the sign is not a note.
QString noteOfLabels(const QStringList& optionLabels) {
  static const QChar pencil(0x270E);
  QStringList notes;
  for (const QString& label : optionLabels) {
    if (!label.startsWith(pencil)) continue;
    const QString note = label.mid(1).trimmed();
    if (!note.isEmpty()) notes.push_back(note);
  }
  return notes.join(QStringLiteral(" · "));
}

QString upperJoin(const QStringList& texts) { return texts.join(QStringLiteral(", ")).toUpper(); }

QStringList distinctIgnoringCase(const QStringList& texts) {
  QStringList out;
  QStringList seen;
  for (const QString& text : texts) {
    const QString key = text.toLower();
    if (seen.contains(key)) continue;
    seen.push_back(key);
    out.push_back(text);
  }
  return out;
}

ReceiptLine stars() { return centred(QString(24, QLatin1Char('*'))); }

ReceiptLine centred(const QString& text, bool bold, int scale) {
  return ReceiptLine{.text = text, .align = LineAlign::center, .bold = bold, .scale = scale};
}

ReceiptLine space(int lines) { return ReceiptLine{.feed = lines}; }

double roundPence(double amount) { return std::round(amount * 100) / 100; }

QString fixedDecimals(double value, int decimals) {
  if (!std::isfinite(value)) return QStringLiteral("0");
  decimals = std::clamp(decimals, 0, 6);
  // Enough digits that every halfway case shows as a 5 followed by zeros; the rounding below then works on the
  // digits of the exact binary value.
  const int precision = decimals + 40;
  // Room for the largest double: 309 whole digits, the point and at most 46 decimals.
  char buffer[400];
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value),
                                          std::chars_format::fixed, precision);
  if (error != std::errc()) return QStringLiteral("0");
  std::string digits(buffer, end);
  const std::size_t point = digits.find('.');
  std::string whole = digits.substr(0, point);
  std::string frac = digits.substr(point + 1);
  // The first dropped digit decides alone: 0.125 at two decimals has a 5 there and becomes "0.13".
  const bool up = frac[static_cast<std::size_t>(decimals)] >= '5';
  std::string kept = whole + frac.substr(0, static_cast<std::size_t>(decimals));
  if (up) {
    std::size_t i = kept.size();
    // Carries leftwards through nines. 9.96 at one decimal keeps "99", which turns into "00" and
    // gains a leading 1; "100" is then split again as "10.0", which is why the whole part's length
    // is measured after the carry.
    while (i > 0) {
      --i;
      if (kept[i] == '9') {
        kept[i] = '0';
      } else {
        ++kept[i];
        break;
      }
      if (i == 0) kept.insert(kept.begin(), '1');
    }
  }
  const std::size_t wholeLength = kept.size() - static_cast<std::size_t>(decimals);
  std::string out = kept.substr(0, wholeLength);
  if (decimals > 0) out += '.' + kept.substr(wholeLength);
  // Keeps a small negative from printing as minus zero: -0.001 at two decimals gives "0.00".
  const bool zero = out.find_first_not_of("0.") == std::string::npos;
  if (std::signbit(value) && !zero) out.insert(out.begin(), '-');
  return QString::fromStdString(out);
}

// The test for a whole rate is exact, so 19.99 still takes one decimal and prints as "20.0".
QString rateText(double rate) {
  return fixedDecimals(rate, std::isfinite(rate) && rate == std::floor(rate) ? 0 : 1);
}

}  // namespace ticket_text
}  // namespace tavrin
