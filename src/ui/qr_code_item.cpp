/*
 * Encodes the text once when it changes and keeps the modules, so that `paint` only turns them
 * into black rectangles. Both setters ignore an equal value and otherwise ask for a repaint.
 */
#include "ui/qr_code_item.h"

#include <QPainter>

#include <algorithm>

namespace tavrin {

QrCode::QrCode(QQuickItem* parent) : QQuickPaintedItem(parent) { setAntialiasing(false); }

void QrCode::setData(const QString& data) {
  if (data == data_) return;
  data_ = data;
  code_ = qr::encode(data_);
  Q_EMIT dataChanged();
  update();
}

void QrCode::setOverlap(double overlap) {
  if (overlap == overlap_) return;
  overlap_ = overlap;
  Q_EMIT overlapChanged();
  update();
}

QList<QRectF> QrCode::squares(const QrModules& code, double size, double overlap) {
  QList<QRectF> out;
  const int modules = int(code.size());
  if (modules == 0) return out;
  // With 21 modules, size 210 and overlap 0.35, a share is 10: row 2, column 3 gives a 10.35
  // square at (30, 20).
  const double s = size / modules;
  for (int r = 0; r < modules; ++r)
    for (int c = 0; c < modules; ++c)
      if (code[std::size_t(r)][std::size_t(c)]) out.push_back(QRectF(c * s, r * s, s + overlap, s + overlap));
  return out;
}

void QrCode::paint(QPainter* painter) {
  if (!code_ || code_->empty()) return;
  painter->setPen(Qt::NoPen);
  painter->setBrush(Qt::black);
  for (const QRectF& square : squares(*code_, std::min(width(), height()), overlap_)) painter->drawRect(square);
}

}  // namespace tavrin
