/*
 * Looks up fields of decoded JSON values and turns them into Qt text, numbers, flags and times,
 * and guards the parsing of raw text. Most field readers go through one lookup that skips missing
 * and null keys, then differ in how they treat a value of the wrong kind: render it, ignore it or
 * throw. Times are first brought to one spelling and then read by Qt. Raw text passes the size and
 * depth bounds before the parser sees it, and failures there come back as a refusal value instead
 * of an exception.
 */
#include "core/domain/json.h"
#include "core/domain/json_list.h"

#include <QRegularExpression>

#include <charconv>
#include <cmath>
#include <limits>

namespace tavrin::jr {

const Json* first(const Json& obj, Keys keys) {
  if (!obj.is_object()) return nullptr;
  for (auto key : keys) {
    auto it = obj.find(key);
    // A null under an earlier key does not hide a later one: for keys a, b and {"a":null,"b":5}
    // the result points at 5. The pointer leads into `obj` and must not outlive it.
    if (it != obj.end() && !it->is_null()) return &*it;
  }
  return nullptr;
}

// Error messages name the first key asked for, even when the offending value was found under a
// later one.
static std::string keyName(Keys keys) { return keys.size() ? std::string(*keys.begin()) : std::string(); }

QString floatText(double d) {
  // The shortest digits that read back as the same number, written out in full (no exponent, however large or
  // small) with at least one decimal. That is at most 309 digits before the point, or 324 places after it.
  char buf[400];
  // Infinity and NaN have no digits to write out, so they take the general form and get no ".0"
  // below.
  const bool fixed = std::isfinite(d);
  auto res = fixed ? std::to_chars(buf, buf + sizeof buf, d, std::chars_format::fixed)
                   : std::to_chars(buf, buf + sizeof buf, d);
  std::string text(buf, res.ptr);
  if (fixed && text.find('.') == std::string::npos) text += ".0";
  return QString::fromStdString(text);
}

QString textOf(const Json& v) {
  switch (v.type()) {
    case Json::value_t::null: return {};
    case Json::value_t::string: return QString::fromStdString(v.get_ref<const std::string&>());
    case Json::value_t::boolean: return v.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
    case Json::value_t::number_float: return floatText(v.get<double>());
    // Whole numbers land here and come out as plain digits, lists and maps as compact JSON.
    default: return QString::fromStdString(v.dump());
  }
}

std::optional<QString> text(const Json& obj, Keys keys) {
  const Json* v = first(obj, keys);
  if (!v) return std::nullopt;
  return textOf(*v);
}

QString textOr(const Json& obj, Keys keys, const QString& fallback) {
  auto t = text(obj, keys);
  // The fallback is for an absent field only; a present empty string is returned as the empty
  // text.
  return t ? *t : fallback;
}

// Walks the keys itself instead of using `first`, so that the error can name the very key that
// held the wrong kind. The returned pointer refers to the string inside `obj`.
const std::string* strictString(const Json& obj, Keys keys) {
  if (!obj.is_object()) return nullptr;
  for (auto key : keys) {
    auto it = obj.find(key);
    if (it == obj.end() || it->is_null()) continue;
    if (!it->is_string()) throw JsonError("\"" + std::string(key) + "\" is not text");
    return &it->get_ref<const std::string&>();
  }
  return nullptr;
}

std::optional<QString> strictText(const Json& obj, Keys keys) {
  const std::string* s = strictString(obj, keys);
  if (!s) return std::nullopt;
  return QString::fromStdString(*s);
}

std::optional<double> number(const Json& obj, Keys keys) {
  const Json* v = first(obj, keys);
  if (!v) return std::nullopt;
  if (!v->is_number()) throw JsonError("\"" + keyName(keys) + "\" is not a number");
  return v->get<double>();
}

double numberOr(const Json& obj, Keys keys, double fallback) {
  auto n = number(obj, keys);
  return n ? *n : fallback;
}

std::optional<double> numberLoose(const Json& obj, Keys keys) {
  const Json* v = first(obj, keys);
  if (!v) return std::nullopt;
  if (v->is_number()) return v->get<double>();
  if (v->is_string()) {
    bool ok = false;
    double d = QString::fromStdString(v->get_ref<const std::string&>()).trimmed().toDouble(&ok);
    // Qt also converts words such as "inf" and "nan"; the finite check makes those count as
    // absent.
    if (ok && std::isfinite(d)) return d;
    return std::nullopt;
  }
  throw JsonError("\"" + keyName(keys) + "\" is not a number");
}

std::int64_t clampToInt64(double v) {
  if (std::isnan(v)) return 0;
  // Casting a double outside the 64-bit range is undefined, so the ends are cut off before the
  // cast. Doubles just below 2^63 lie 1024 apart, which makes this bound 2^63 - 1024; it and all
  // above it give the maximum, its negative and all below give the minimum.
  constexpr double hi = 9223372036854774784.0;  // largest double below 2^63
  if (v >= hi) return std::numeric_limits<std::int64_t>::max();
  if (v <= -hi) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(v);
}

int clampToInt(double v) {
  if (std::isnan(v)) return 0;
  // Both limits are exact as doubles, so 2147483646.9 still passes to the cast and becomes
  // 2147483646, while 3e9 gives 2147483647.
  if (v >= 2147483647.0) return std::numeric_limits<int>::max();
  if (v <= -2147483648.0) return std::numeric_limits<int>::min();
  return static_cast<int>(v);
}

std::optional<std::int64_t> integer(const Json& obj, Keys keys) {
  const Json* v = first(obj, keys);
  if (!v) return std::nullopt;
  if (v->is_number_integer()) {
    // The parser stores non-negative whole numbers as unsigned, so a value above the signed
    // maximum is possible here and is capped instead of turning negative.
    if (v->is_number_unsigned()) {
      auto u = v->get<std::uint64_t>();
      return u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
                 ? std::numeric_limits<std::int64_t>::max()
                 : static_cast<std::int64_t>(u);
    }
    return v->get<std::int64_t>();
  }
  if (v->is_number_float()) return clampToInt64(v->get<double>());
  throw JsonError("\"" + keyName(keys) + "\" is not a number");
}

std::int64_t integerOr(const Json& obj, Keys keys, std::int64_t fallback) {
  auto n = integer(obj, keys);
  return n ? *n : fallback;
}

std::optional<bool> boolean(const Json& obj, Keys keys) {
  const Json* v = first(obj, keys);
  if (!v) return std::nullopt;
  if (!v->is_boolean()) throw JsonError("\"" + keyName(keys) + "\" is not a boolean");
  return v->get<bool>();
}

bool trueOnly(const Json& obj, Keys keys) {
  const Json* v = first(obj, keys);
  // A value of another kind, such as 1 or "true", reads as false and does not throw.
  return v && v->is_boolean() && v->get<bool>();
}

bool unlessFalse(const Json& obj, Keys keys) {
  const Json* v = first(obj, keys);
  // Absent, null and non-boolean values all leave the flag on.
  return !(v && v->is_boolean() && !v->get<bool>());
}

const Json* list(const Json& obj, Keys keys) {
  const Json* v = first(obj, keys);
  if (v && !v->is_array()) throw JsonError("\"" + keyName(keys) + "\" is not a list");
  return v;
}

const Json* map(const Json& obj, Keys keys) {
  const Json* v = first(obj, keys);
  if (v && !v->is_object()) throw JsonError("\"" + keyName(keys) + "\" is not a map");
  return v;
}

// The basic format ("20250307T100000Z", "20250307T1000+0100", "20250307") written in the extended one that Qt reads.
static std::optional<QString> extendedFromBasic(const QString& s) {
  // The whole text must match, so an extended text with dashes in its date falls through
  // unchanged. Seconds, fraction, zone and the entire time part are optional.
  static const QRegularExpression basic(QStringLiteral(
      R"(^(\d{4})(\d{2})(\d{2})(?:T(\d{2})(\d{2})(\d{2})?([.,]\d+)?)?(Z|[+-]\d{2}(?::?\d{2})?)?$)"));
  const QRegularExpressionMatch m = basic.match(s);
  if (!m.hasMatch()) return std::nullopt;
  QString out = m.captured(1) + QLatin1Char('-') + m.captured(2) + QLatin1Char('-') + m.captured(3);
  if (m.hasCaptured(4)) {
    out += QLatin1Char('T') + m.captured(4) + QLatin1Char(':') + m.captured(5);
    if (m.hasCaptured(6)) out += QLatin1Char(':') + m.captured(6);
    // The fraction may come with a comma; its first character is dropped and a point written, so
    // ",250" becomes ".250".
    if (m.hasCaptured(7)) out += QLatin1Char('.') + m.captured(7).mid(1);
  }
  QString zone = m.captured(8);
  // Only the four-digit offset is five characters long; "Z", "+01" and "+01:00" pass as they are.
  if (zone.size() == 5) zone.insert(3, QLatin1Char(':'));  // +0100 -> +01:00
  return out + zone;
}

// A time text in the extended format Qt reads: trimmed, the basic format written out, a blank between date and time
// taken as the "T" separator.
static QString isoText(const QString& raw) {
  QString s = raw.trimmed();
  if (auto extended = extendedFromBasic(s)) s = *extended;
  // Index 10 is the place right after "2025-03-07", so a blank elsewhere is left alone.
  if (s.size() > 10 && s.at(10) == QLatin1Char(' ')) s[10] = QLatin1Char('T');
  return s;
}

std::optional<QDateTime> parseWallTime(const QString& raw) {
  const QString s = isoText(raw);
  if (s.isEmpty()) return std::nullopt;
  // Only a text without a zone still reads once one is added.
  const QDateTime wall = QDateTime::fromString(s + QLatin1Char('Z'), Qt::ISODateWithMs);
  if (!wall.isValid()) return std::nullopt;
  return wall;
}

std::optional<QDateTime> parseTime(const QString& raw) {
  const QString s = isoText(raw);
  if (s.isEmpty()) return std::nullopt;
  QDateTime dt = QDateTime::fromString(s, Qt::ISODateWithMs);
  if (dt.isValid()) return dt;
  // A local time (no zone) in the hour skipped when the clocks go forward does not exist: it is read as a wall
  // clock would show it, the same distance past the change, at the offset that held before it.
  const std::optional<QDateTime> wall = parseWallTime(s);
  // A text that carries a zone and still failed above fails here too, since a second zone is added
  // to it.
  if (!wall) return std::nullopt;
  // The offset in force a day earlier stands for the one before the change. In London on 30 March
  // 2025, 01:30 does not exist; the day before has offset 0, so the moment is 01:30 UTC, which the
  // local clock shows as 02:30.
  const QDateTime dayBefore(wall->date().addDays(-1), wall->time());
  if (!dayBefore.isValid()) return std::nullopt;
  const QDateTime moment =
      QDateTime::fromMSecsSinceEpoch(wall->toMSecsSinceEpoch() - qint64(dayBefore.offsetFromUtc()) * 1000);
  if (!moment.isValid()) return std::nullopt;
  return moment;
}

// The text of a time field, or none when the field is absent or not a text.
static std::optional<QString> timeText(const Json& obj, Keys keys) {
  const Json* v = first(obj, keys);
  if (!v || !v->is_string()) return std::nullopt;
  return QString::fromStdString(v->get_ref<const std::string&>());
}

std::optional<QDateTime> time(const Json& obj, Keys keys) {
  const std::optional<QString> text = timeText(obj, keys);
  return text ? parseTime(*text) : std::nullopt;
}

std::optional<QDateTime> wallTime(const Json& obj, Keys keys) {
  const std::optional<QString> text = timeText(obj, keys);
  return text ? parseWallTime(*text) : std::nullopt;
}

// Counts brackets in one pass without building anything or recursing, so deep input cannot exhaust
// the stack here. Brackets inside strings are skipped: [{"a":"]"}] gives 2.
int nestingDepth(std::string_view text, int stopAt) {
  int depth = 0;
  int deepest = 0;
  bool inString = false;
  bool escaped = false;
  for (char c : text) {
    if (inString) {
      // The character after a backslash is consumed unseen, so an escaped quote does not end the
      // string and a doubled backslash does not escape what follows.
      if (escaped)
        escaped = false;
      else if (c == '\\')
        escaped = true;
      else if (c == '"')
        inString = false;
      continue;
    }
    switch (c) {
      case '"': inString = true; break;
      case '[':
      case '{':
        if (++depth > deepest) {
          deepest = depth;
          // On an early exit the result is `stopAt` + 1, enough for the caller to see that the
          // limit was passed.
          if (deepest > stopAt) return deepest;
        }
        break;
      case ']':
      case '}':
        // Surplus closing brackets do not take the depth below zero; whether brackets pair up is
        // left to the parser.
        if (depth > 0) --depth;
        break;
      default: break;
    }
  }
  return deepest;
}

Refusal boundsRefusal(std::string_view text, ParseLimits limits) {
  // Size comes first because it is known at once: an oversized text is refused without being
  // scanned.
  if (text.size() > limits.maxBytes) return Refusal::tooBig;
  if (nestingDepth(text, limits.maxDepth) > limits.maxDepth) return Refusal::tooDeep;
  return Refusal::none;
}

Parsed read(std::string_view text, ParseLimits limits) {
  Parsed out;
  out.bytes = text.size();
  out.refusal = boundsRefusal(text, limits);
  if (out.refusal != Refusal::none) return out;
  // The last argument turns parser exceptions off; malformed text yields a discarded value, which
  // must be tested before use.
  Json j = Json::parse(text.begin(), text.end(), nullptr, false);
  if (j.is_discarded()) {
    out.refusal = Refusal::notJson;
    return out;
  }
  out.json = std::move(j);
  return out;
}

std::optional<Json> parse(std::string_view text, ParseLimits limits) { return std::move(read(text, limits).json); }

int nestingDepth(const QByteArray& utf8, int stopAt) {
  return nestingDepth(std::string_view(utf8.constData(), size_t(utf8.size())), stopAt);
}

QString refusalText(const Parsed& parsed) {
  switch (parsed.refusal) {
    case Refusal::tooBig:
      return QStringLiteral("larger than this device reads (%1 bytes)").arg(qulonglong(parsed.bytes));
    case Refusal::tooDeep: return QStringLiteral("nested deeper than this device reads");
    case Refusal::notJson: return QStringLiteral("not JSON");
    case Refusal::none: break;
  }
  // Reached when nothing was refused; the text is then empty.
  return QString();
}

}  // namespace tavrin::jr
