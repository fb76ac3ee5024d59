#pragma once
// A picture of the whole application window, for the remote jobs and the remote-support agent.

#include <QByteArray>
#include <QImage>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <functional>
#include <QString>
#include <optional>

namespace tavrin {

class ScreenPicture {
 public:
  virtual ~ScreenPicture() = default;
  // The window drawn at `pixelRatio` device pixels per logical pixel; none when there is no window yet or
  // nothing could be drawn.
  virtual std::optional<QImage> take(double pixelRatio) = 0;
};

// The application's window, or the item around the whole application when one is named. The scene is rendered
// whether or not the window is on a screen (the offscreen platform included), so a kiosk behind another window
// still answers.
class WindowPicture : public ScreenPicture {
 public:
  WindowPicture();
  explicit WindowPicture(QQuickWindow* window);
  ~WindowPicture() override;
  void setWindow(QQuickWindow* window);
  // The item the picture shows (the application's root); none, or none found: the whole window.
  void setRoot(std::function<QQuickItem*()> root) { root_ = std::move(root); }
  std::optional<QImage> take(double pixelRatio) override;

 private:
  QPointer<QQuickWindow> window_;
  std::function<QQuickItem*()> root_;
};

// An item of a window drawn at `pixelRatio` device pixels per logical pixel; none when it is not in a window or
// nothing could be drawn.
std::optional<QImage> pictureOf(QQuickItem* item, double pixelRatio);

// "data:image/png;base64," followed by the picture as PNG in Base64; none when it cannot be encoded.
std::optional<QString> pngDataUrl(const QImage& image);

}  // namespace tavrin
