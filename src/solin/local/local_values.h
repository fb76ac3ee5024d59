#pragma once
// The request and answer of one local device API call as the route handlers see them, and the small readers every
// handler shares: values are read the same forgiving way on every route (text trimmed, numbers from numbers or
// numeric text, maps and lists only when they are maps and lists), and money is rounded to pence.

#include "core/domain/json.h"
#include "net/http_client.h"
#include "net/http_stream.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace tavrin::local {

// One request as the handlers see it. Request headers are never read.
struct Req {
  QString method;             // upper case
  QStringList segments;       // decoded path segments, empty ones left out; the first is "api"
  QMap<QString, QString> query;
  std::optional<Json> body;   // none for an empty body, a body that is not UTF-8 or not JSON, or nested too deep
  QMap<QString, QString> params;
  Json mapped = Json::object();

  // The body as a map (an empty one when it is not a map).
  const Json& map() const { return mapped; }
  // Sets the body and its map.
  void setBody(Json value);
  QString param(const char* name) const { return params.value(QString::fromLatin1(name)); }
  QString q(const char* name) const { return query.value(QString::fromLatin1(name)); }
  bool hasQ(const char* name) const { return query.contains(QString::fromLatin1(name)); }
};

// One answer: whole bytes, or a stream held open.
struct Res {
  int status = 200;
  HttpHeaders headers;
  QByteArray body;
  std::unique_ptr<BufferedHttpStream> stream;

  static Res json(int status, const Json& value);
  // JSON text made elsewhere (documents passed on as they are stored).
  static Res jsonText(int status, QByteArray text);
  static Res bytes(QByteArray bytes, const QByteArray& contentType);
  static Res empty();
  static Res streamed(std::unique_ptr<BufferedHttpStream> stream);
  // {"message": message} with the status (400 unless given).
  static Res bad(const QString& message, int status = 400);
  static Res ok();
};

// --- readers (a missing key, a null and a value that is not a map all read as absent) --------------------------

// The value under `key`, or a null value.
const Json& at(const Json& obj, std::string_view key);
// Whether `key` is present at all (null included).
bool has(const Json& obj, std::string_view key);
// The text form of a value, trimmed; "" for null.
QString s(const Json& v);
inline QString s(const Json& obj, std::string_view key) { return s(at(obj, key)); }
// A number: numbers as they are, any other value's text parsed; 0 when that fails or the number is not finite.
double n(const Json& v);
inline double n(const Json& obj, std::string_view key) { return n(at(obj, key)); }
// A whole number from a number, clamped before it is cut toward zero.
std::int64_t whole(double v);
// A copy of the value when it is a map, else an empty map.
Json mapOf(const Json& v);
// The maps of a list, in order; an empty list otherwise.
std::vector<Json> mapsOf(const Json& v);
bool isTrue(const Json& v);
bool isFalse(const Json& v);
bool isBool(const Json& v);
// An amount too large to be kept in pence: its request is refused with a 400 and nothing of it is stored.
class NotMoney : public std::runtime_error {
 public:
  NotMoney() : std::runtime_error("That amount is too large.") {}
};
// The amount as it is, when its pence are finite; throws NotMoney otherwise.
double keepable(double v);
inline double keepable(const Json& obj, std::string_view key) { return keepable(n(obj, key)); }
// Money rounded to pence (half away from zero on the binary value); throws NotMoney when the pence are not finite.
double money(double v);
// The same for a figure an answer only shows (a sum of what is stored): 0 when the pence are not finite.
double shownMoney(double v);

inline std::string u8(const QString& s) { return s.toStdString(); }
inline Json text(const QString& s) { return Json(s.toStdString()); }

// The list (map) under `key` of a document, made one when it is something else.
Json& listAt(Json& doc, const char* key);
Json& mapAt(Json& doc, const char* key);

}  // namespace tavrin::local
