/*
 * Turns a window size and a display size into a drawing scale, with the QML rule turning the free
 * function's empty answer into 1.
 */
#include "shell/desktop_scale.h"

#include <algorithm>
#include <cmath>

namespace tavrin {

namespace desktop_scale {

std::optional<double> factor(QSizeF window, std::optional<QSizeF> display) {
  if (!display) return std::nullopt;
  const double w = window.width(), h = window.height(), dw = display->width(), dh = display->height();
  for (double v : {w, h, dw, dh})
    if (!std::isfinite(v) || v <= 0) return std::nullopt;
  // The tighter side decides: a 960 x 1080 window on a 1920 x 1080 display gives min(0.5, 1) =
  // 0.5.
  const double s = std::clamp(std::min(w / dw, h / dh), kMinScale, kMaxScale);
  if (s > kUnchangedAbove) return std::nullopt;
  return s;
}

}  // namespace desktop_scale

double ScaleRule::factor(double width, double height, double displayWidth, double displayHeight) const {
  return desktop_scale::factor(QSizeF(width, height), QSizeF(displayWidth, displayHeight)).value_or(1.0);
}

}  // namespace tavrin
