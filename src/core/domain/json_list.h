#pragma once
// A JSON list read one entry at a time, so that a long list (a busy day's orders) never stands decoded whole.

#include "core/domain/json.h"

#include <cstddef>
#include <functional>
#include <string_view>

namespace tavrin::jr {

// Why a text would be refused before it is read (`none`: within the limits): larger than `maxBytes`, or nested
// deeper than `maxDepth`. Every bounded reader checks this first.
Refusal boundsRefusal(std::string_view text, ParseLimits limits);

// What `readList` found: why the text was refused, whether it was a list, and its size.
struct ListParsed {
  Refusal refusal = Refusal::none;
  bool list = false;  // the text was a JSON list, and every entry of it went to the caller
  std::size_t bytes = 0;
};

// Parses a JSON list within the limits, handing every entry of it to `each` as soon as that entry is decoded and
// dropping it before the next. Never throws (but what `each` throws). A text that is JSON but no list hands nothing
// on and says so (`list` false); a text that breaks off may have handed on the entries before the break.
ListParsed readList(std::string_view text, const std::function<void(Json&& entry)>& each,
                    ParseLimits limits = kFileLimits);
// The same for the list under `key` of a top-level map: its entries go to `each`, the map's other fields to `rest`
// (with an empty list under `key`). `list` is false unless the text is a map holding a list under `key`.
ListParsed readListIn(std::string_view text, std::string_view key, const std::function<void(Json&& entry)>& each,
                      Json& rest, ParseLimits limits = kFileLimits);
// The same for two lists of the top map: the entries under `key` go to `each`, those under `otherKey` to
// `eachOther` (both left empty in `rest`); `list` is about the list under `key`.
ListParsed readListsIn(std::string_view text, std::string_view key, const std::function<void(Json&& entry)>& each,
                       std::string_view otherKey, const std::function<void(Json&& entry)>& eachOther, Json& rest,
                       ParseLimits limits = kFileLimits);
// The refusal as `refusalText` words it.
QString refusalText(const ListParsed& parsed);

}  // namespace tavrin::jr
