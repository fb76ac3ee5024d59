#include "core/domain/json_list.h"

#include <optional>

namespace tavrin::jr {

namespace {

// Reads `text` and hands every entry of one list to `each`: the top list (no `key`), or the list under `key` of the
// top map. The rest of the text is built as usual and goes to `rest`.
ListParsed readEntries(std::string_view text, std::optional<std::string_view> key,
                       const std::function<void(Json&&)>& each, Json* rest, ParseLimits limits) {
  ListParsed out;
  out.bytes = text.size();
  out.refusal = boundsRefusal(text, limits);
  if (out.refusal != Refusal::none) return out;
  // The entries sit one level below their list: the top list's at depth 1, those of a list in the top map at 2.
  const int entryDepth = key ? 2 : 1;
  bool list = false;     // the list was found
  bool inList = false;   // the parser is inside it
  bool underKey = false;  // the top map's current key is `key`
  const Json::parser_callback_t entries = [&](int depth, Json::parse_event_t event, Json& parsed) {
    using Event = Json::parse_event_t;
    if (key && depth == 1 && event == Event::key)
      underKey = parsed.is_string() && parsed.get_ref<const std::string&>() == *key;
    if (depth == entryDepth - 1) {
      if (event == Event::array_start && (!key || underKey))
        list = inList = true;
      else if (event == Event::array_end && inList)
        inList = false;
      return true;
    }
    if (!inList || depth != entryDepth) return true;
    if (event != Event::object_end && event != Event::array_end && event != Event::value) return true;
    // A finished entry goes to the caller and is left out of the list being built, which stays empty.
    each(std::move(parsed));
    return false;
  };
  Json top = Json::parse(text.begin(), text.end(), entries, false);
  if (top.is_discarded()) {
    out.refusal = Refusal::notJson;
    return out;
  }
  out.list = list && (key ? top.is_object() : top.is_array());
  if (rest) *rest = std::move(top);
  return out;
}

}  // namespace

ListParsed readList(std::string_view text, const std::function<void(Json&&)>& each, ParseLimits limits) {
  return readEntries(text, std::nullopt, each, nullptr, limits);
}

ListParsed readListIn(std::string_view text, std::string_view key, const std::function<void(Json&&)>& each,
                      Json& rest, ParseLimits limits) {
  return readEntries(text, key, each, &rest, limits);
}

QString refusalText(const ListParsed& parsed) {
  Parsed as;
  as.refusal = parsed.refusal;
  as.bytes = parsed.bytes;
  return refusalText(as);
}

}  // namespace tavrin::jr
