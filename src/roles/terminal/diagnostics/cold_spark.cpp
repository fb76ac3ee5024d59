#include "roles/terminal/diagnostics/cold_spark.h"

#include "roles/terminal/diagnostics/cold_rules.h"

#include <QPainter>
#include <QPainterPath>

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

  QPainterPath line;
  line.moveTo(g.points.front());
  for (std::size_t i = 1; i < g.points.size(); ++i) line.lineTo(g.points[i]);
  painter->setPen(QPen(colour_, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  painter->setBrush(Qt::NoBrush);
  painter->drawPath(line);

  painter->setPen(Qt::NoPen);
  painter->setBrush(colour_);
  painter->drawEllipse(g.dot, 2.4, 2.4);
}

}  // namespace tavrin
