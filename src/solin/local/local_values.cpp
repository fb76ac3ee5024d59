/*
 * A request body goes through setBody, which keeps both the value and its map form; handlers then
 * read fields with at, turn them into text, numbers or lists, and answer with a Res built here.
 * The readers give null, zero or something empty for the wrong type, while keepable and money
 * throw when an amount is too large. listAt and mapAt change the document they are given.
 */
#include "solin/local/local_values.h"

#include <cmath>

namespace tavrin::local {

void Req::setBody(Json value) {
  // The map is taken before the move below, which leaves value without usable content.
  mapped = mapOf(value);
  body = std::move(value);
}

namespace {

// Text that is not valid UTF-8 gets replacement characters; the default handler would throw.
std::string dump(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

}  // namespace

Res Res::json(int status, const Json& value) { return jsonText(status, QByteArray::fromStdString(dump(value))); }

Res Res::jsonText(int status, QByteArray text) {
  Res r;
  r.status = status;
  r.body = std::move(text);
  r.headers.append({QByteArrayLiteral("content-type"), QByteArrayLiteral("application/json; charset=utf-8")});
  r.headers.append({QByteArrayLiteral("content-length"), QByteArray::number(r.body.size())});
  return r;
}

Res Res::bytes(QByteArray bytes, const QByteArray& contentType) {
  Res r;
  r.status = 200;
  r.body = std::move(bytes);
  r.headers.append({QByteArrayLiteral("content-type"), contentType});
  r.headers.append({QByteArrayLiteral("content-length"), QByteArray::number(r.body.size())});
  return r;
}

Res Res::empty() {
  Res r;
  r.status = 204;
  r.headers.append({QByteArrayLiteral("content-length"), QByteArrayLiteral("0")});
  return r;
}

Res Res::streamed(std::unique_ptr<BufferedHttpStream> stream) {
  Res r;
  r.status = 200;
  r.stream = std::move(stream);
  r.headers.append({QByteArrayLiteral("content-type"), QByteArrayLiteral("text/event-stream; charset=utf-8")});
  r.headers.append({QByteArrayLiteral("cache-control"), QByteArrayLiteral("no-cache")});
  return r;
}

Res Res::bad(const QString& message, int status) { return json(status, Json{{"message", message.toStdString()}}); }

Res Res::ok() { return json(200, Json{{"ok", true}}); }

const Json& at(const Json& obj, std::string_view key) {
  // One null value for the whole program, so a reference to it stays valid after the call.
  static const Json none;
  if (!obj.is_object()) return none;
  auto it = obj.find(key);
  return it == obj.end() ? none : *it;
}

bool has(const Json& obj, std::string_view key) { return obj.is_object() && obj.contains(key); }

QString s(const Json& v) { return v.is_null() ? QString() : jr::textOf(v).trimmed(); }

double n(const Json& v) {
  double d = 0;
  if (v.is_number()) {
    d = v.get<double>();
  } else {
    bool ok = false;
    d = s(v).toDouble(&ok);
    if (!ok) d = 0;
  }
  return std::isfinite(d) ? d : 0;
}

std::int64_t whole(double v) { return jr::clampToInt64(v); }

Json mapOf(const Json& v) { return v.is_object() ? v : Json::object(); }

std::vector<Json> mapsOf(const Json& v) {
  std::vector<Json> out;
  if (!v.is_array()) return out;
  for (const Json& e : v)
    if (e.is_object()) out.push_back(e);
  return out;
}

bool isTrue(const Json& v) { return v.is_boolean() && v.get<bool>(); }
bool isFalse(const Json& v) { return v.is_boolean() && !v.get<bool>(); }
bool isBool(const Json& v) { return v.is_boolean(); }

double keepable(double v) {
  // 1e307 is finite but its pence, 1e309, overflow to infinity, so it throws.
  if (!std::isfinite(v * 100)) throw NotMoney();
  return v;
}

// 0.125 becomes 12.5 pence, which rounds to 13 and gives 0.13.
double money(double v) { return std::round(keepable(v) * 100) / 100; }

double shownMoney(double v) { return std::isfinite(v * 100) ? std::round(v * 100) / 100 : 0; }

Json& listAt(Json& doc, const char* key) {
  // The lookup inserts a null for a missing key, which then becomes a list; a value of another
  // type is lost.
  if (!doc[key].is_array()) doc[key] = Json::array();
  return doc[key];
}

Json& mapAt(Json& doc, const char* key) {
  if (!doc[key].is_object()) doc[key] = Json::object();
  return doc[key];
}

}  // namespace tavrin::local
