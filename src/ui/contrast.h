#pragma once
// Colour rules of the touch look: the contrast of two colours as the accessibility guidelines measure it, and the
// text colours that keep a ratio on a given background.

#include <QColor>

namespace tavrin::contrast {

// The smallest ratio of text on its background the screens keep.
inline constexpr double kMinimum = 4.5;

// Relative luminance (0 black .. 1 white) of an opaque colour.
double luminance(const QColor& colour);
// Contrast ratio from 1 (same) to 21 (black on white); the alpha of either colour is ignored.
double ratio(const QColor& a, const QColor& b);
// `top` drawn with its alpha over the opaque `bottom`.
QColor over(const QColor& top, const QColor& bottom);
// `text` when it keeps `minimum` on `background`; otherwise the nearest colour of the same hue and saturation,
// lighter on a dark background and darker on a light one, that does (white or black at the end).
QColor readableOn(const QColor& text, const QColor& background, double minimum = kMinimum);
// The label colour for a filled `background`: white when it keeps the minimum, otherwise whichever of white and
// near-black contrasts more.
QColor labelOn(const QColor& background);

}  // namespace tavrin::contrast
