/*
 * Reads and writes preference values as JSON text; a stored value that is not a string is handed
 * back as it is, without parsing.
 */
#include "tables/stored_json.h"

#include "core/platform/preferences.h"

namespace tavrin::tables {

std::optional<Json> readStored(const Preferences& prefs, std::string_view key) {
  const Json* raw = prefs.value(key);
  if (!raw) return std::nullopt;
  if (raw->is_string()) return jr::parse(raw->get_ref<const std::string&>());
  return *raw;
}

void writeStored(Preferences& prefs, std::string_view key, const Json& value) {
  prefs.setString(key, QString::fromStdString(value.dump()));
}

}  // namespace tavrin::tables
