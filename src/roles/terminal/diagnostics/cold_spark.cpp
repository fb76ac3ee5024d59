#include "roles/terminal/diagnostics/cold_spark.h"

#include "roles/terminal/diagnostics/cold_rules.h"

#include <QPainter>
#include <QPolygonF>

namespace tavrin {

ColdSpark::ColdSpark(QQuickItem* parent) : QQuickPaintedItem(parent) { setAntialiasing(true); }

void ColdSpark::setValues(const QList<qreal>& values) {
  if (values == values_) return;
  values_ = values;
  Q_EMIT valuesChanged();
  update();
}

void ColdSpark::setLimit(qreal limit) {
  if (limit == limit_) return;
  limit_ = limit;
  Q_EMIT valuesChanged();
  update();
}

void ColdSpark::setColour(const QColor& colour) {
  if (colour == colour_) return;
  colour_ = colour;
  Q_EMIT colourChanged();
  update();
}

void ColdSpark::setAlarm(const QColor& alarm) {
  if (alarm == alarm_) return;
  alarm_ = alarm;
  Q_EMIT colourChanged();
  update();
}

void ColdSpark::paint(QPainter* painter) {
  const cold_rules::SparkGeometry g =
      cold_rules::spark(std::vector<double>(values_.begin(), values_.end()), limit_, width(), height());
  if (!g.drawn) return;
  painter->setRenderHint(QPainter::Antialiasing, true);
  QColor dash = alarm_;
  dash.setAlphaF(0.35f);
  painter->setPen(QPen(dash, 1));
  for (const QLineF& d : g.dashes) painter->drawLine(d);

  // The line's 1.8 px weight as two 1 px strokes 0.8 px apart: the thin pen's own rasteriser draws a few hundred
  // points some twenty times faster than a stroked path does, so every graph in view paints within one frame.
  QPolygonF line(qsizetype(g.points.size()));
  QPen thin(colour_, 1);
  thin.setCosmetic(true);
  thin.setCapStyle(Qt::RoundCap);
  thin.setJoinStyle(Qt::RoundJoin);
  painter->setPen(thin);
  for (const double dy : {-0.4, 0.4}) {
    for (std::size_t i = 0; i < g.points.size(); ++i) line[qsizetype(i)] = g.points[i] + QPointF(0, dy);
    painter->drawPolyline(line);
  }

  painter->setPen(Qt::NoPen);
  painter->setBrush(colour_);
  painter->drawEllipse(g.dot, 2.4, 2.4);
}

}  // namespace tavrin
