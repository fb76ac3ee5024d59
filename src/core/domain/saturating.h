#pragma once
// Sums of whole numbers that come from outside (quantities, pence): they stop at the ends of the range instead of
// wrapping round, so an absurd value read from a peer or a file never makes the arithmetic undefined.

#include <cstdint>
#include <limits>

namespace tavrin {

inline std::int64_t saturatingAdd(std::int64_t a, std::int64_t b) {
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  if (b > 0 && a > kMax - b) return kMax;
  if (b < 0 && a < kMin - b) return kMin;
  return a + b;
}

}  // namespace tavrin
