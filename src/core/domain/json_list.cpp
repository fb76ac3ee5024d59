#include "core/domain/json_list.h"

#include <initializer_list>
#include <optional>

namespace tavrin::jr {

namespace {

// One list whose entries go to a caller instead of into the value being built: the top list (no `key`), or the
// list under `key` of the top map.
struct ListSink {
  std::optional<std::string_view> key;
  const std::function<void(Json&&)>* each;
};

// Reads `text` and hands every entry of the lists named in `sinks` to their callers. The rest of the text is built
// as usual and goes to `rest`. `list` says whether the first sink's list was found.
ListParsed readEntries(std::string_view text, std::initializer_list<ListSink> sinks, Json* rest, ParseLimits limits) {
  ListParsed out;
  out.bytes = text.size();
  out.refusal = boundsRefusal(text, limits);
  if (out.refusal != Refusal::none) return out;
  const bool inMap = sinks.begin()->key.has_value();
  // The entries sit one level below their list: the top list's at depth 1, those of a list in the top map at 2.
  const int entryDepth = inMap ? 2 : 1;
  bool list = false;                  // the first sink's list was found
  const ListSink* under = inMap ? nullptr : sinks.begin();  // the sink of the top map's current key
  const ListSink* inList = nullptr;  // the sink whose list the parser is inside
  const Json::parser_callback_t entries = [&](int depth, Json::parse_event_t event, Json& parsed) {
    using Event = Json::parse_event_t;
    if (inMap && depth == 1 && event == Event::key) {
      under = nullptr;
      if (parsed.is_string())
        for (const ListSink& s : sinks)
          if (parsed.get_ref<const std::string&>() == *s.key) under = &s;
    }
    if (depth == entryDepth - 1) {
      if (event == Event::array_start && under) {
        inList = under;
        if (under == sinks.begin()) list = true;
      } else if (event == Event::array_end && inList) {
        inList = nullptr;
      }
      return true;
    }
    if (!inList || depth != entryDepth) return true;
    if (event != Event::object_end && event != Event::array_end && event != Event::value) return true;
    // A finished entry goes to the caller and is left out of the list being built, which stays empty.
    (*inList->each)(std::move(parsed));
    return false;
  };
  Json top = Json::parse(text.begin(), text.end(), entries, false);
  if (top.is_discarded()) {
    out.refusal = Refusal::notJson;
    return out;
  }
  out.list = list && (inMap ? top.is_object() : top.is_array());
  if (rest) *rest = std::move(top);
  return out;
}

}  // namespace

ListParsed readList(std::string_view text, const std::function<void(Json&&)>& each, ParseLimits limits) {
  return readEntries(text, {ListSink{std::nullopt, &each}}, nullptr, limits);
}

ListParsed readListIn(std::string_view text, std::string_view key, const std::function<void(Json&&)>& each,
                      Json& rest, ParseLimits limits) {
  return readEntries(text, {ListSink{key, &each}}, &rest, limits);
}

ListParsed readListsIn(std::string_view text, std::string_view key, const std::function<void(Json&&)>& each,
                       std::string_view otherKey, const std::function<void(Json&&)>& eachOther, Json& rest,
                       ParseLimits limits) {
  return readEntries(text, {ListSink{key, &each}, ListSink{otherKey, &eachOther}}, &rest, limits);
}

QString refusalText(const ListParsed& parsed) {
  Parsed as;
  as.refusal = parsed.refusal;
  as.bytes = parsed.bytes;
  return refusalText(as);
}

}  // namespace tavrin::jr
