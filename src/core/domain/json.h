#pragma once
// Reading JSON that comes from the cloud, the hub or the local backend.
//
// Every reader goes through these helpers, so the conventions live in one place:
//  - a key counts only when present and not null;
//  - where several keys name one field, the first present key wins;
//  - "as text" renders whole numbers as digits, fractional numbers in their shortest form with at least one
//    decimal, booleans as true/false;
//  - true-only flags are on only for the literal true, unless-false flags are off only for the literal false;
//  - times are ISO 8601 texts (no zone = local time); a text that does not parse counts as absent;
//  - a present value of the wrong kind where a number, list, map or boolean is required throws JsonError, which
//    fails the record being read; the caller catches it.

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string_view>

namespace tavrin {

using Json = nlohmann::ordered_json;

class JsonError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

using Keys = std::initializer_list<std::string_view>;

namespace jr {

// The value under the first of `keys` that is present and not null, or nullptr. A non-object `obj` has no keys.
const Json* first(const Json& obj, Keys keys);
inline const Json* field(const Json& obj, std::string_view key) { return first(obj, {key}); }
inline bool has(const Json& obj, Keys keys) { return first(obj, keys) != nullptr; }

// The text form of any value: strings as they are, numbers and booleans as described above, lists and maps as
// compact JSON, null as the empty text.
QString textOf(const Json& v);
// A fractional number's text: shortest round-trip digits, in full, with at least one decimal ("12.0", "0.00001").
QString floatText(double d);
std::optional<QString> text(const Json& obj, Keys keys);
QString textOr(const Json& obj, Keys keys, const QString& fallback = {});

// Fields that must be text when present: a present value of another kind throws.
const std::string* strictString(const Json& obj, Keys keys);
std::optional<QString> strictText(const Json& obj, Keys keys);

// Numbers: a present value that is not a number throws.
std::optional<double> number(const Json& obj, Keys keys);
double numberOr(const Json& obj, Keys keys, double fallback);
// Numbers that may also arrive as numeric text ("12.50"); text that is not a number counts as absent.
std::optional<double> numberLoose(const Json& obj, Keys keys);

// Whole numbers: a fractional value is truncated towards zero after clamping into range.
std::optional<std::int64_t> integer(const Json& obj, Keys keys);
std::int64_t integerOr(const Json& obj, Keys keys, std::int64_t fallback);
std::int64_t clampToInt64(double v);
int clampToInt(double v);

// Booleans: `boolean` throws on a present non-boolean.
std::optional<bool> boolean(const Json& obj, Keys keys);
bool trueOnly(const Json& obj, Keys keys);
bool unlessFalse(const Json& obj, Keys keys);

// Lists and maps: a present value of another kind throws; absent gives nullptr.
const Json* list(const Json& obj, Keys keys);
const Json* map(const Json& obj, Keys keys);

// Times. A non-text or unparseable value is absent.
std::optional<QDateTime> time(const Json& obj, Keys keys);
std::optional<QDateTime> parseTime(const QString& text);
// A time written without a zone, as written: its date and clock time in a QDateTime of UTC, which no zone's rules
// move (a local time in the hour the clocks skip keeps its hour). None for a time with a zone, or one that does not
// parse.
std::optional<QDateTime> wallTime(const Json& obj, Keys keys);
std::optional<QDateTime> parseWallTime(const QString& text);

// Conversions between Qt text and the JSON library's UTF-8 strings.
inline QString qs(const std::string& s) { return QString::fromStdString(s); }
inline std::string ss(const QString& s) { return s.toStdString(); }

// Reading JSON text with bounds: a text larger than `maxBytes` or nested deeper than `maxDepth` is refused before
// the reader builds anything, so a hostile or broken peer costs a scan of its bytes, never the memory or the time
// of building what it sent.
struct ParseLimits {
  std::size_t maxBytes;
  int maxDepth;
};
// Answers and messages of peers (cloud, hub, support service, card terminals): a few KB in use.
inline constexpr ParseLimits kPeerLimits{8u * 1024 * 1024, 64};
// Bulk bodies read on a worker (menus and bootstraps, order lists, day books) and the device's own files.
inline constexpr ParseLimits kFileLimits{256u * 1024 * 1024, 64};

enum class Refusal { none, tooBig, tooDeep, notJson };
struct Parsed {
  std::optional<Json> json;
  Refusal refusal = Refusal::none;  // why `json` is empty
  std::size_t bytes = 0;
};
// Parses text as JSON within the limits; never throws. The answers of peers are read with kPeerLimits; the
// default is for the device's own files and bulk bodies.
Parsed read(std::string_view text, ParseLimits limits = kFileLimits);
// The same without the reason: malformed or refused input gives nullopt.
std::optional<Json> parse(std::string_view text, ParseLimits limits = kFileLimits);
// "larger than this device reads (N bytes)", "nested deeper than this device reads", "not JSON".
QString refusalText(const Parsed& parsed);
// The deepest nesting of lists and maps in a JSON text (strings skipped); stops counting past `stopAt`.
int nestingDepth(std::string_view text, int stopAt);
int nestingDepth(const QByteArray& utf8, int stopAt);

}  // namespace jr
}  // namespace tavrin
