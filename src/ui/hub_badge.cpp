/*
 * Works out the badge's look, colour and symbol shape from its arguments alone. The alarm is
 * tested before the other forms, the colour runs through three blends that end where they began,
 * and the outline is built ray by ray around the square's centre.
 */
#include "ui/hub_badge.h"

#include "ui/app_palette.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tavrin::hub_badge {

Look lookOf(bool connected, int waiting, bool lanOnly) {
  // Held orders raise the alarm even with the link up: connected with 3 waiting reads "NOT SENDING
  // · 3 waiting". A missing link alone does so only on a LAN-only device.
  if ((lanOnly && !connected) || waiting > 0) {
    return {Form::alarm, waiting < 1 ? QStringLiteral("NO HUB")
                                     : QStringLiteral("NOT SENDING · %1 waiting").arg(waiting)};
  }
  return {connected ? Form::local : Form::cloud, {}};
}

namespace {

QColor lerp(QColor a, QColor b, double t) {
  t = std::clamp(t, 0.0, 1.0);
  return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t), float(a.greenF() + (b.greenF() - a.greenF()) * t),
                          float(a.blueF() + (b.blueF() - a.blueF()) * t), float(a.alphaF() + (b.alphaF() - a.alphaF()) * t));
}

}  // namespace

QColor cycleColour(double v) {
  const QColor red = QColor::fromRgba(palette::signalRed);
  const QColor white(Qt::white);
  const QColor green = QColor::fromRgba(palette::signalGreen);
  // NaN would fail both comparisons below and reach the last blend, so it starts the cycle at red
  // instead.
  if (!std::isfinite(v)) v = 0;
  if (v < 0.33) return lerp(red, white, v / 0.33);
  if (v < 0.66) return lerp(white, green, (v - 0.33) / 0.33);
  // Slightly wider than the other two so that it ends at exactly 1; 0.83 lies halfway between
  // green and red.
  return lerp(green, red, (v - 0.66) / 0.34);
}

QList<QPointF> starOutline(double w) {
  constexpr int kRays = 21;
  const double step = 2 * std::numbers::pi / kRays;
  // Less than half a step, which leaves a gap between neighbouring rays: about 6.6 degrees each
  // side of a 17.1 degree step.
  const double half = step / 2.6;
  const QPointF c(w / 2, w / 2);
  const auto at = [&](double angle, double r) {
    // Angle 0 points straight up; angles grow clockwise on screen.
    return QPointF(c.x() + r * std::sin(angle), c.y() - r * std::cos(angle));
  };
  QList<QPointF> out;
  out.reserve(kRays * 3 + 1);
  for (int i = 0; i < kRays; ++i) {
    const double a = i * step;
    out << at(a - half, 0.28 * w) << at(a, 0.5 * w) << at(a + half, 0.28 * w);
  }
  // Repeats the first point to close the outline, making 64 points.
  out << out.first();
  return out;
}

}  // namespace tavrin::hub_badge
