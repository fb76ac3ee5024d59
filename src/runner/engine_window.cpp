#include "runner/engine_window.h"

#include <QEvent>
#include <QGuiApplication>
#include <QQuickView>
#include <QScreen>
#include <QImage>
#include <QQmlEngine>
#include <QtDebug>

namespace tavrin::runner {

#ifndef Q_OS_WIN
void platformSetUp() {
  // No console to attach and no COM to start on this platform.
}
void platformTearDown() {}
void applyTitleBarTheme(QQuickView*) {
  // The window manager draws the title bar here; nothing to follow.
}
#endif

EngineWindow::EngineWindow(QObject* parent) : QObject(parent) {}

EngineWindow::~EngineWindow() {
  // The view takes its engine with it (see `open`); an engine that never had a view goes here.
  delete view_;
  delete engine_;
}

QQmlEngine* EngineWindow::engine() {
  if (!engine_) engine_ = new QQmlEngine();
  return engine_;
}

QRect EngineWindow::deviceRect(QPoint origin, QSize size, double ratio) {
  return QRect(static_cast<int>(origin.x() * ratio), static_cast<int>(origin.y() * ratio),
               static_cast<int>(size.width() * ratio), static_cast<int>(size.height() * ratio));
}

bool EngineWindow::open(const QString& title, QPoint origin, QSize size) {
  // A window opened again keeps the engine.
  if (view_ && engine_ && engine_->parent() == view_) engine_->setParent(nullptr);
  delete view_;
  view_ = new QQuickView(engine(), nullptr);
  // The view owns its engine, as a view that makes its own does: the engine goes when the view's children go, before
  // the application's objects the view holds, which were given to the view after it.
  engine_->setParent(view_);
  view_->setTitle(title);
  QScreen* screen = QGuiApplication::screenAt(origin);
  if (!screen) screen = QGuiApplication::primaryScreen();
  if (!screen) return false;
  view_->setScreen(screen);
  // Qt places windows in logical pixels and scales them by the screen's ratio itself.
  view_->setGeometry(QRect(origin, size));
  const QRect device = deviceRect(origin, size, screen->devicePixelRatio());
  qDebug().noquote() << QStringLiteral("window: %1x%2 at (%3, %4) device pixels")
                            .arg(device.width())
                            .arg(device.height())
                            .arg(device.x())
                            .arg(device.y());
  view_->installEventFilter(this);
  applyTitleBarTheme(view_);
  return true;
}

bool EngineWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == view_ && event->type() == QEvent::Close && quitOnClose_)
    QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
  return QObject::eventFilter(watched, event);
}

void EngineWindow::showOnFirstFrame() {
  if (!view_) return;
  // The first frame is drawn while the window is still hidden (Qt renders a hidden window offscreen for a grab),
  // and the window is shown only then: nobody ever sees an empty or half-built frame.
  view_->create();
  const QImage first = view_->grabWindow();
  firstFrame_ = true;
  if (first.isNull()) qWarning("window: the first frame could not be drawn before showing");
  view_->show();
  Q_EMIT firstFrameDrawn();
}

void EngineWindow::showReady() {
  if (view_) view_->show();
}

void EngineWindow::bringToFront() {
  if (!view_) return;
  if (view_->windowStates() & Qt::WindowMinimized) view_->setWindowStates(view_->windowStates() & ~Qt::WindowMinimized);
  view_->show();
  view_->raise();
  view_->requestActivate();
}

}  // namespace tavrin::runner
