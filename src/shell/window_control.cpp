/*
 * Turns the shell's window requests into calls on one QQuickWindow and reads screen rectangles
 * from QGuiApplication. The window is held through a QPointer, so each request checks it first and
 * does nothing once the window is destroyed. A true answer says that the request was handed to Qt,
 * not that the window has already changed.
 */
#include "shell/window_control.h"

#include <QGuiApplication>
#include <QQuickWindow>
#include <QScreen>

namespace tavrin {

void QtWindowControl::applyStartOptions() {
  if (!window_) return;
  window_->setTitle(QStringLiteral("Tavrin"));
  window_->setFlags(window_->flags() | Qt::FramelessWindowHint);
  // Full screen is a state of the window: it takes effect when the window is shown, and from then on.
  window_->setWindowStates(Qt::WindowFullScreen);
  QObject::connect(window_, &QWindow::visibleChanged, window_, [w = window_](bool visible) {
    if (visible && w) w->requestActivate();
  });
}

bool QtWindowControl::fullScreen() {
  if (!window_) return false;
  // On a hidden window showFullScreen would also show it, so there only the state is set.
  if (window_->isVisible()) {
    window_->showFullScreen();
  } else {
    window_->setWindowStates(Qt::WindowFullScreen);
  }
  return true;
}

bool QtWindowControl::leaveFullScreen() {
  if (!window_) return false;
  window_->setWindowStates(window_->windowStates() & ~Qt::WindowFullScreen);
  return true;
}

bool QtWindowControl::frameless() {
  if (!window_) return false;
  window_->setFlags(window_->flags() | Qt::FramelessWindowHint);
  return true;
}

bool QtWindowControl::setBounds(const QRectF& bounds) {
  if (!window_ || !bounds.isValid()) return false;
  // Rounds outwards to whole pixels: x 0.5 with width 100 becomes x 0 with width 101.
  window_->setGeometry(bounds.toAlignedRect());
  return true;
}

std::optional<QList<QRectF>> QtWindowControl::displays() {
  QList<QRectF> out;
  for (QScreen* s : QGuiApplication::screens())
    if (s) out.append(QRectF(s->geometry()));
  return out;
}

std::optional<QRectF> QtWindowControl::primary() {
  QScreen* s = QGuiApplication::primaryScreen();
  if (!s) return std::nullopt;
  return QRectF(s->geometry());
}

}  // namespace tavrin
