#pragma once
// The kiosk's activity pulse (QML: `KioskActivity.poke()`, `KioskActivity.pulse`): one counter for the whole
// process that the frame raises on every touch and on accepted scans, and that idle timers follow. Only its
// changes mean anything. It outlives every kiosk role app and is never reset.
//
// A page listens with `Connections { target: KioskActivity; function onPulseChanged() { … } }`, which leaves with
// the page; C++ listeners connect with a context object of their own for the same reason.

#include <QObject>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace tavrin {

class KioskActivity : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON
  Q_PROPERTY(int pulse READ pulse NOTIFY pulseChanged)

 public:
  // The one pulse of the process, made on first use.
  static KioskActivity& instance();
  static KioskActivity* create(QQmlEngine* engine, QJSEngine*);

  int pulse() const { return pulse_; }
  // Adds 1 and tells the listeners; answers the value before.
  Q_INVOKABLE int poke();

 Q_SIGNALS:
  void pulseChanged();

 private:
  using QObject::QObject;
  int pulse_ = 0;
};

}  // namespace tavrin
