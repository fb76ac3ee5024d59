#include "session/json_of.h"

namespace tavrin {

Json jsonOf(const HttpResponse& response) {
  // The bounds are checked on the bytes as they came, before anything is built from them.
  jr::Parsed raw = jr::read(std::string_view(response.body.constData(), size_t(response.body.size())), jr::kPeerLimits);
  if (raw.json) return std::move(*raw.json);
  if (raw.refusal != jr::Refusal::notJson) throw JsonError("the answer is " + jr::refusalText(raw).toStdString());
  // Again through QString, so that malformed UTF-8 becomes U+FFFD instead of failing the whole answer.
  auto json = jr::parse(QString::fromUtf8(response.body).toStdString(), jr::kPeerLimits);
  if (!json) throw JsonError("the answer is not JSON");
  return std::move(*json);
}

QString messageOf(const HttpResponse& response, const QString& fallback) {
  if (response.body.size() > qsizetype(jr::kPeerLimits.maxBytes)) return fallback;
  auto json = jr::parse(QString::fromUtf8(response.body).toStdString(), jr::kPeerLimits);
  if (json && json->is_object()) {
    auto it = json->find("message");
    if (it != json->end() && it->is_string()) return jr::qs(it->get_ref<const std::string&>());
  }
  return fallback;
}

}  // namespace tavrin
