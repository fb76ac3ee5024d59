#pragma once
// The table store's preferences hold JSON values as text (as older builds wrote them); a value stored as JSON
// itself is read as well.

#include "core/domain/json.h"

#include <optional>
#include <string_view>

namespace tavrin {

class Preferences;

namespace tables {

// The decoded value, or none when the key is absent or its text is not JSON.
std::optional<Json> readStored(const Preferences& prefs, std::string_view key);
// Stores the value as JSON text.
void writeStored(Preferences& prefs, std::string_view key, const Json& value);

}  // namespace tables
}  // namespace tavrin
