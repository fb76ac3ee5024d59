#pragma once
// The window manager and the display enumerator as the shell uses them, and their Qt implementation over the
// application's one window.
//
// Start-up gives the window its options (title "Tavrin", no title bar, full screen) before it is shown; the
// customer display spreads it over two monitors or puts it back to full screen.

#include <QList>
#include <QPointer>
#include <QRectF>
#include <optional>

#include <QQuickWindow>

namespace tavrin {

class WindowManager {
 public:
  virtual ~WindowManager() = default;
  // Each answers false when the request could not be made.
  virtual bool fullScreen() = 0;
  virtual bool leaveFullScreen() = 0;
  virtual bool frameless() = 0;
  virtual bool setBounds(const QRectF& bounds) = 0;
};

class DisplayEnumerator {
 public:
  virtual ~DisplayEnumerator() = default;
  // Every display's rectangle (position and full size, logical pixels) in the platform's order; none on failure.
  virtual std::optional<QList<QRectF>> displays() = 0;
  virtual std::optional<QRectF> primary() = 0;
};

// Both over one Qt window and the screens Qt knows.
class QtWindowControl : public WindowManager, public DisplayEnumerator {
 public:
  explicit QtWindowControl(QQuickWindow* window) : window_(window) {}

  // The start-up options: title "Tavrin", no title bar, full screen from the moment it is shown, the focus once
  // it is shown.
  void applyStartOptions();

  bool fullScreen() override;
  bool leaveFullScreen() override;
  bool frameless() override;
  bool setBounds(const QRectF& bounds) override;
  std::optional<QList<QRectF>> displays() override;
  std::optional<QRectF> primary() override;

 private:
  QPointer<QQuickWindow> window_;
};

}  // namespace tavrin
