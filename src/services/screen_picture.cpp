/*
 * Renders a Qt Quick window, or one item in it, to an image and encodes images as PNG data URLs.
 * Both kinds of picture go through drawn, which grabs the entire window, cuts out the wanted area
 * and scales it to the requested ratio.
 */
#include "services/screen_picture.h"

#include <QBuffer>
#include <QQuickWindow>
#include <cmath>

namespace tavrin {

WindowPicture::WindowPicture() = default;
WindowPicture::WindowPicture(QQuickWindow* window) : window_(window) {}
WindowPicture::~WindowPicture() = default;
void WindowPicture::setWindow(QQuickWindow* window) { window_ = window; }

namespace {

// `area` (logical pixels) of the window's picture, at `pixelRatio`.
std::optional<QImage> drawn(QQuickWindow* window, const QRectF& area, double pixelRatio) {
  // Written as a negation so that a NaN ratio is refused as well.
  if (!window || !(pixelRatio > 0) || area.width() < 1 || area.height() < 1) return std::nullopt;
  QImage grabbed = window->grabWindow();
  if (grabbed.isNull()) return std::nullopt;
  // The grab is in device pixels; the area in logical ones.
  const double dpr = grabbed.width() / std::max(1.0, double(window->width()));
  const QRect inGrab = QRectF(area.x() * dpr, area.y() * dpr, area.width() * dpr, area.height() * dpr)
                           .toAlignedRect()
                           .intersected(grabbed.rect());
  if (inGrab.isEmpty()) return std::nullopt;
  if (inGrab != grabbed.rect()) grabbed = grabbed.copy(inGrab);
  // The ratio sets the final size whatever the screen's own: 800 logical pixels at 0.5 become 400.
  const QSize target(std::max(1, int(std::lround(area.width() * pixelRatio))),
                     std::max(1, int(std::lround(area.height() * pixelRatio))));
  QImage image = grabbed.size() == target
                     ? std::move(grabbed)
                     : grabbed.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  image.setDevicePixelRatio(pixelRatio);
  return image;
}

}  // namespace

std::optional<QImage> pictureOf(QQuickItem* item, double pixelRatio) {
  if (!item || !item->window()) return std::nullopt;
  return drawn(item->window(), item->mapRectToScene(QRectF(0, 0, item->width(), item->height())), pixelRatio);
}

std::optional<QImage> WindowPicture::take(double pixelRatio) {
  if (root_) {
    // The root is looked up at each call. Once an item is found its result stands, even none; the
    // window is used only when there is no item.
    if (QQuickItem* item = root_()) return pictureOf(item, pixelRatio);
  }
  // The QPointer turns null when the window is destroyed, so this covers that case too.
  if (!window_) return std::nullopt;
  return drawn(window_, QRectF(0, 0, window_->width(), window_->height()), pixelRatio);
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
