#include "roles/kiosk/screens/kiosk_activity.h"

#include <QJSEngine>

#include <limits>

namespace tavrin {

KioskActivity& KioskActivity::instance() {
  static KioskActivity* pulse = new KioskActivity;  // lives as long as the process
  return *pulse;
}

KioskActivity* KioskActivity::create(QQmlEngine*, QJSEngine*) {
  QJSEngine::setObjectOwnership(&instance(), QJSEngine::CppOwnership);
  return &instance();
}

int KioskActivity::poke() {
  const int before = pulse_;
  // Wraps round rather than overflowing; only the change is read.
  pulse_ = pulse_ == std::numeric_limits<int>::max() ? 0 : pulse_ + 1;
  Q_EMIT pulseChanged();
  return before;
}

}  // namespace tavrin
