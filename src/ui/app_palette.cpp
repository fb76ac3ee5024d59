/*
 * Expands the header's colour table into name and value pairs, built on the first call.
 */
#include "ui/app_palette.h"

namespace tavrin {

const std::vector<std::pair<const char*, QRgb>>& AppPalette::table() {
#define TAVRIN_PALETTE_ROW(name, argb) {#name, argb},
  static const std::vector<std::pair<const char*, QRgb>> rows = {TAVRIN_PALETTE(TAVRIN_PALETTE_ROW)};
#undef TAVRIN_PALETTE_ROW
  return rows;
}

}  // namespace tavrin
