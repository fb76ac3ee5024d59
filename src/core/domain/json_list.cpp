#include "core/domain/json_list.h"

namespace tavrin::jr {

ListParsed readList(std::string_view text, const std::function<void(Json&&)>& each, ParseLimits limits) {
  ListParsed out;
  out.bytes = text.size();
  if (text.size() > limits.maxBytes) {
    out.refusal = Refusal::tooBig;
    return out;
  }
  if (nestingDepth(text, limits.maxDepth) > limits.maxDepth) {
    out.refusal = Refusal::tooDeep;
    return out;
  }
  // Every entry of the top list, once complete (a map or list closed, or a plain value), goes to `each` and is
  // left out of the list being built, which therefore stays empty.
  bool list = false;
  const Json::parser_callback_t entries = [&](int depth, Json::parse_event_t event, Json& parsed) {
    using Event = Json::parse_event_t;
    if (depth == 0 && event == Event::array_start) list = true;
    if (!list || depth != 1) return true;
    if (event != Event::object_end && event != Event::array_end && event != Event::value) return true;
    each(std::move(parsed));
    return false;
  };
  const Json top = Json::parse(text.begin(), text.end(), entries, false);
  if (top.is_discarded()) {
    out.refusal = Refusal::notJson;
    return out;
  }
  out.list = list && top.is_array();
  return out;
}

QString refusalText(const ListParsed& parsed) {
  Parsed as;
  as.refusal = parsed.refusal;
  as.bytes = parsed.bytes;
  return refusalText(as);
}

}  // namespace tavrin::jr
