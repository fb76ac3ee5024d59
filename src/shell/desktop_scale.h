#pragma once
// Desktop scaling: the application is laid out for the size of the whole display and drawn shrunk when its
// window is smaller than the display.
//
// With W x H the window and Dw x Dh the display (logical pixels): s = min(W / Dw, H / Dh), clamped to 0.4 .. 1.0.
// Above 0.98 (and whenever a size is unknown, zero or negative) the application is drawn unchanged; otherwise it
// is laid out in a box of W / s by H / s and drawn scaled by s from the top-left corner, filling the window.

#include <QObject>
#include <QSizeF>
#include <QtQml/qqmlregistration.h>
#include <optional>

namespace tavrin {

namespace desktop_scale {

inline constexpr double kMinScale = 0.4;
inline constexpr double kMaxScale = 1.0;
inline constexpr double kUnchangedAbove = 0.98;

// The scale to draw at; none when the application is drawn unchanged.
std::optional<double> factor(QSizeF window, std::optional<QSizeF> display);

}  // namespace desktop_scale

// The rule for QML: `ScaleRule.factor(w, h, dw, dh)` gives the scale, 1 for "unchanged".
class ScaleRule : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON

 public:
  using QObject::QObject;
  Q_INVOKABLE double factor(double width, double height, double displayWidth, double displayHeight) const;
};

}  // namespace tavrin
