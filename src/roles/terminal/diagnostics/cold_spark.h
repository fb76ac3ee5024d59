#pragma once
// The small graph of a sensor's recent temperatures on its Cold tile (QML: `ColdSpark`): it draws the geometry
// that `cold_rules::spark` works out for its size (the dashed limit, the line of the values, the dot at the last
// one), and repaints when its values or its colour change.

#include <QColor>
#include <QList>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace tavrin {

class ColdSpark : public QQuickPaintedItem {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QList<qreal> values READ values WRITE setValues NOTIFY valuesChanged)
  Q_PROPERTY(qreal limit READ limit WRITE setLimit NOTIFY valuesChanged)
  // The line and the dot: the colour of the sensor's state.
  Q_PROPERTY(QColor colour READ colour WRITE setColour NOTIFY colourChanged)
  // The dashed limit line: the alarm colour, drawn at 35 % opacity.
  Q_PROPERTY(QColor alarm READ alarm WRITE setAlarm NOTIFY colourChanged)

 public:
  explicit ColdSpark(QQuickItem* parent = nullptr);

  const QList<qreal>& values() const { return values_; }
  void setValues(const QList<qreal>& values);
  qreal limit() const { return limit_; }
  void setLimit(qreal limit);
  QColor colour() const { return colour_; }
  void setColour(const QColor& colour);
  QColor alarm() const { return alarm_; }
  void setAlarm(const QColor& alarm);

  void paint(QPainter* painter) override;

 Q_SIGNALS:
  void valuesChanged();
  void colourChanged();

 private:
  QList<qreal> values_;
  qreal limit_ = 5;
  QColor colour_ = Qt::green;
  QColor alarm_ = Qt::red;
};

}  // namespace tavrin
