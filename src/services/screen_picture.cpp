#include "services/screen_picture.h"

#include <QBuffer>
#include <QQuickWindow>
#include <cmath>

namespace tavrin {

WindowPicture::WindowPicture() = default;
WindowPicture::WindowPicture(QQuickWindow* window) : window_(window) {}
WindowPicture::~WindowPicture() = default;
void WindowPicture::setWindow(QQuickWindow* window) { window_ = window; }

std::optional<QImage> WindowPicture::take(double pixelRatio) {
  if (!window_ || !(pixelRatio > 0) || window_->width() <= 0 || window_->height() <= 0) return std::nullopt;
  QImage grabbed = window_->grabWindow();
  if (grabbed.isNull()) return std::nullopt;
  const QSize target(std::max(1, int(std::lround(window_->width() * pixelRatio))),
                     std::max(1, int(std::lround(window_->height() * pixelRatio))));
  QImage image = grabbed.size() == target
                     ? std::move(grabbed)
                     : grabbed.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  image.setDevicePixelRatio(pixelRatio);
  return image;
}

std::optional<QString> pngDataUrl(const QImage& image) {
  if (image.isNull()) return std::nullopt;
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  if (!image.save(&buffer, "PNG") || png.isEmpty()) return std::nullopt;
  return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64());
}

}  // namespace tavrin
