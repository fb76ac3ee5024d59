#pragma once
// The two paper widths of receipt printers, in dots of their print heads, and what follows from them.

namespace tavrin::paper {

// 80 mm paper: a 576-dot head.
inline constexpr int kWideDots = 576;
// 58 mm paper: a 384-dot head. It is also the unit of the raster's lengths.
inline constexpr int kNarrowDots = 384;

// The head's width for a printer that is wide (80 mm) or not (58 mm).
constexpr int dotsFor(bool wide) { return wide ? kWideDots : kNarrowDots; }

// Characters on a line in character mode: 48 from the wide head's width, 32 below it.
constexpr int columnsFor(int dots) { return dots < kWideDots ? 32 : 48; }

}  // namespace tavrin::paper
