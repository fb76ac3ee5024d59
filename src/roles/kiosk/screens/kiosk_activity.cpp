/*
 * Ties one counter object to a QML engine: attach() leaves a guarded pointer to it in a dynamic
 * property of the engine, and create() picks that up when QML asks for the singleton.
 */
#include "roles/kiosk/screens/kiosk_activity.h"

#include "ui/qml_services.h"

#include <QPointer>
#include <QQmlEngine>

#include <limits>

namespace tavrin {

namespace {
const char* const kPulse = "tavrin.kioskActivity";
}

void KioskActivity::attach(QQmlEngine& engine, KioskActivity& pulse) {
  engine.setProperty(kPulse, QVariant::fromValue(QPointer<QObject>(&pulse)));
}

KioskActivity* KioskActivity::create(QQmlEngine* engine, QJSEngine*) {
  auto* pulse = qobject_cast<KioskActivity*>(engine->property(kPulse).value<QPointer<QObject>>().data());
  // A pulse destroyed since attach() reads as null through the QPointer and is replaced here.
  if (!pulse) {
    pulse = new KioskActivity(engine);
    attach(*engine, *pulse);
  }
  return qml_services::forQml(pulse, engine);
}

int KioskActivity::poke() {
  const int before = pulse_;
  // Wraps round rather than overflowing; only the change is read.
  pulse_ = pulse_ == std::numeric_limits<int>::max() ? 0 : pulse_ + 1;
  Q_EMIT pulseChanged();
  return before;
}

}  // namespace tavrin
