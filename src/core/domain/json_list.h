#pragma once
// A JSON list read one entry at a time, so that a long list (a busy day's orders) never stands decoded whole.

#include "core/domain/json.h"

#include <cstddef>
#include <functional>
#include <string_view>

namespace tavrin::jr {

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
// The refusal as `refusalText` words it.
QString refusalText(const ListParsed& parsed);

}  // namespace tavrin::jr
