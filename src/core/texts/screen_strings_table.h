#pragma once
// The screen-text table: one row per key, with its text in each of the six languages in the order of the
// language list (English, Arabic, German, French, Spanish, Turkish). A null entry means the language lacks the
// key, and the lookup falls back to English.

#include <cstddef>

namespace tavrin::strings_table {

inline constexpr std::size_t kLanguageCount = 6;

struct Row {
  const char* key;
  const char* text[kLanguageCount];  // UTF-8
};

// The rows in table order.
const Row* rows();
std::size_t rowCount();

}  // namespace tavrin::strings_table
