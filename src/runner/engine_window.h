#pragma once
// The one top-level window, hosting the QML engine's view. It opens hidden at a logical origin and size (scaled
// to device pixels by the display's ratio) and is shown only once the application has its first screen in it.

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QSize>

class QQmlEngine;
class QQuickView;

namespace tavrin::runner {

// Per-process set-up and tear-down of the platform: console attachment and COM on Windows, nothing elsewhere.
void platformSetUp();
void platformTearDown();
#ifdef Q_OS_WIN
// True when another instance of this user session holds the session-local mutex.
bool windowsOtherInstanceRuns();
// Lets the process `pid` bring its window to the front.
void windowsAllowForeground(qint64 pid);
#endif

class EngineWindow : public QObject {
  Q_OBJECT

 public:
  explicit EngineWindow(QObject* parent = nullptr);
  ~EngineWindow() override;

  // The window's rectangle in device pixels for a logical origin and size on a display of the given ratio,
  // each value truncated towards zero (at 1.5: (10, 10) 1280 x 720 becomes (15, 15) 1920 x 1080).
  static QRect deviceRect(QPoint origin, QSize size, double ratio);

  // The QML engine the window's view is given, made at the first call, before the window itself, so that screens
  // can begin loading while the window is not there yet. Once the window is open, its view owns it.
  QQmlEngine* engine();
  // Creates the hidden window over `engine()`; false when it cannot be created.
  bool open(const QString& title, QPoint origin, QSize size);
  QQuickView* view() const { return view_; }
  // Draws the first frame while the window is hidden, then shows the window.
  void showOnFirstFrame();
  // Shows the window once its first screen is in place: its first frame is that screen, drawn once.
  void showReady();
  bool hasDrawnFirstFrame() const { return firstFrame_; }
  // When set, closing the window ends the event loop.
  void setQuitOnClose(bool quit) { quitOnClose_ = quit; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 public Q_SLOTS:
  void bringToFront();

 Q_SIGNALS:
  void firstFrameDrawn();

 private:
  QPointer<QQmlEngine> engine_;
  QQuickView* view_ = nullptr;
  bool firstFrame_ = false;
  bool quitOnClose_ = false;
};

// The dark or light title bar that follows the user's app theme; a no-op where the platform draws none.
void applyTitleBarTheme(QQuickView* view);

}  // namespace tavrin::runner
