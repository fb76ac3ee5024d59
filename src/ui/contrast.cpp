/*
 * Measures colour contrast and picks text colours that reach a wanted ratio. Everything builds on
 * relative luminance: the ratio compares two luminances, and both text pickers test their
 * candidates with that ratio. Colours are converted to RGB before their channels are read.
 */
#include "ui/contrast.h"

#include "ui/app_palette.h"

#include <algorithm>
#include <cmath>

namespace tavrin::contrast {

namespace {

double channel(double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }

const QColor kNearBlack = QColor::fromRgba(palette::gray900);

}  // namespace

double luminance(const QColor& colour) {
  const QColor c = colour.toRgb();
  return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

double ratio(const QColor& a, const QColor& b) {
  const double la = luminance(a), lb = luminance(b);
  // Putting the lighter on top makes the argument order irrelevant; white and black give 1.05 /
  // 0.05 = 21.
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor over(const QColor& top, const QColor& bottom) {
  const QColor t = top.toRgb(), b = bottom.toRgb();
  const double a = t.alphaF();
  return QColor::fromRgbF(float(t.redF() * a + b.redF() * (1 - a)), float(t.greenF() * a + b.greenF() * (1 - a)),
                          float(t.blueF() * a + b.blueF() * (1 - a)));
}

QColor readableOn(const QColor& text, const QColor& background, double minimum) {
  const QColor bg = background.toRgb();
  QColor fg = text.toRgb();
  fg.setAlphaF(1);
  if (ratio(fg, bg) >= minimum) return fg;
  // Lighter text on a background darker than the middle, darker text on a lighter one.
  const bool lighter = ratio(Qt::white, bg) >= ratio(Qt::black, bg);
  float h = 0, s = 0, l = 0, a = 1;
  fg.toHsl().getHslF(&h, &s, &l, &a);
  for (int step = 1; step <= 100; ++step) {
    // Each step counts from the original lightness, so hue and saturation stay put: from 0.30,
    // going lighter, step 70 reaches 1.0 and the search ends.
    const float next = std::clamp(lighter ? l + 0.01f * float(step) : l - 0.01f * float(step), 0.0f, 1.0f);
    // Whole 8-bit channels, as every colour the screens draw.
    const QColor moved = QColor::fromRgb(QColor::fromHslF(h, s, next).rgb());
    if (ratio(moved, bg) >= minimum) return moved;
    if (next <= 0.0f || next >= 1.0f) break;
  }
  return lighter ? QColor(Qt::white) : QColor(Qt::black);
}

QColor labelOn(const QColor& background) {
  const QColor white(Qt::white);
  // White wins as soon as it is readable, even where near-black would contrast more.
  if (ratio(white, background) >= kMinimum) return white;
  return ratio(white, background) >= ratio(kNearBlack, background) ? white : kNearBlack;
}

}  // namespace tavrin::contrast
