#pragma once
// The waiter's type scale: every font size of the waiter's screens, scaled by the factor of the handset's shortest
// side (`waiter::textFactor`). `WaiterSized` tells it the side; this is the one place where the factor enters.

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace tavrin {

class WaiterType : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON
  Q_PROPERTY(double factor READ factor NOTIFY factorChanged)
  Q_PROPERTY(double title READ title NOTIFY factorChanged)
  Q_PROPERTY(double cardTitle READ cardTitle NOTIFY factorChanged)
  Q_PROPERTY(double body READ body NOTIFY factorChanged)
  Q_PROPERTY(double small READ small NOTIFY factorChanged)
  Q_PROPERTY(double heading READ heading NOTIFY factorChanged)
  Q_PROPERTY(double icon READ icon NOTIFY factorChanged)

 public:
  using QObject::QObject;
  double factor() const { return factor_; }
  double title() const { return size(19); }
  double cardTitle() const { return size(18); }
  double body() const { return size(16); }
  double small() const { return size(14); }
  double heading() const { return size(26); }
  double icon() const { return size(28); }
  // A size of the scale drawn with the factor.
  Q_INVOKABLE double size(double points) const;
  // The screen's shortest side in logical pixels.
  Q_INVOKABLE void fit(double shortestSide);

 Q_SIGNALS:
  void factorChanged();

 private:
  double factor_ = 1.0;
};

}  // namespace tavrin
