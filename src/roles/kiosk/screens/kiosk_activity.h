#pragma once
// The kiosk's activity pulse (QML: `KioskActivity.poke()`, `KioskActivity.pulse`): one counter for the whole
// process that the frame raises on every touch and on accepted scans, and that idle timers follow. Only its
// changes mean anything. The application makes it, attaches it to the engine that shows its screens and hands it
// to the kiosk role app; it outlives every kiosk role app and is never reset. An engine with none attached (a
// test's) gets one of its own.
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
  explicit KioskActivity(QObject* parent = nullptr) : QObject(parent) {}
  // The pulse the screens of `engine` read; attach it before the first kiosk screen is made.
  static void attach(QQmlEngine& engine, KioskActivity& pulse);
  static KioskActivity* create(QQmlEngine* engine, QJSEngine*);

  int pulse() const { return pulse_; }
  // Adds 1 and tells the listeners; answers the value before.
  Q_INVOKABLE int poke();

 Q_SIGNALS:
  void pulseChanged();

 private:
  int pulse_ = 0;
};

}  // namespace tavrin
