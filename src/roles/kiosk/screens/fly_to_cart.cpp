/*
 * Remembers which item stands for each key and starts picture flights in an overlay. carry and
 * release keep the map of guarded pointers, rectOf turns an entry into a scene rectangle at the
 * moment of the call, and frame hands such a rectangle to flightFrame, so a target that moves or
 * goes away shows up in the next call. run builds the flying item and counts it in inFlight_ until
 * it is destroyed.
 */
#include "roles/kiosk/screens/fly_to_cart.h"

#include "roles/kiosk/screens/screen_rules.h"

#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickWindow>

#include <optional>

namespace tavrin {

FlyToCart* FlyToCart::create(QQmlEngine*, QJSEngine*) { return new FlyToCart; }

void FlyToCart::carry(const QString& key, QQuickItem* item) {
  if (item) carriers_.insert(key, item);
}

void FlyToCart::release(const QString& key, QQuickItem* item) {
  const auto it = carriers_.constFind(key);
  // Another item may have taken the key in the meantime; the comparison keeps a late release by
  // the old one from removing the newcomer.
  if (it != carriers_.constEnd() && it->data() == item) carriers_.remove(key);
}

QVariant FlyToCart::rectOf(const QString& key) const {
  const QQuickItem* item = carriers_.value(key).data();
  if (!item || !item->window() || item->width() <= 0 || item->height() <= 0) return {};
  return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

QVariantMap FlyToCart::frame(double v, const QRectF& from, const QVariant& to) const {
  std::optional<QRectF> dest;
  if (to.canConvert<QRectF>() && !to.isNull()) {
    const QRectF r = to.toRectF();
    // A null or sizeless target leaves dest unset, so flightFrame gets no destination instead of
    // an empty rectangle.
    if (r.width() > 0 && r.height() > 0) dest = r;
  }
  const auto f = kiosk_screens::flightFrame(v, from, dest);
  return {{QStringLiteral("x"), f.rect.x()},          {QStringLiteral("y"), f.rect.y()},
          {QStringLiteral("width"), f.rect.width()},  {QStringLiteral("height"), f.rect.height()},
          {QStringLiteral("opacity"), f.opacity},     {QStringLiteral("radius"), f.radius}};
}

void FlyToCart::run(const QVariant& from, const QString& image, QQuickItem* overlay) {
  if (image.trimmed().isEmpty() || !overlay || from.isNull() || !from.canConvert<QRectF>()) return;
  const QRectF start = from.toRectF();
  if (start.width() <= 0 || start.height() <= 0) return;
  // The window's own overlay (`Overlay.overlay`) was not made by QML: the engine of this singleton, or of the
  // window's pages, makes the flight there.
  QQmlEngine* engine = qmlEngine(overlay);
  if (!engine) engine = qmlEngine(this);
  if (!engine && overlay->window()) {
    for (QQuickItem* item : overlay->window()->contentItem()->childItems())
      if ((engine = qmlEngine(item))) break;
  }
  if (!engine) return;
  QQmlComponent component(engine, QUrl(QStringLiteral("qrc:/Tavrin/Kiosk/FlightPicture.qml")));
  // beginCreate stops before completion, so from and image are already set when completeCreate
  // runs the completion handlers.
  QObject* made = component.beginCreate(engine->rootContext());
  auto* flight = qobject_cast<QQuickItem*>(made);
  if (!flight) {
    delete made;
    return;
  }
  flight->setProperty("from", start);
  flight->setProperty("image", image);
  flight->setParentItem(overlay);
  // The overlay owns it until it lands; then it is taken away.
  flight->setParent(overlay);
  QQmlEngine::setObjectOwnership(flight, QQmlEngine::CppOwnership);
  connect(flight, SIGNAL(landed()), flight, SLOT(deleteLater()));
  component.completeCreate();
  ++inFlight_;
  // Counting down on destroyed instead of landed also covers an overlay deleted in mid-flight.
  // With this as context the connection ends if the singleton goes first.
  connect(flight, &QObject::destroyed, this, [this] {
    --inFlight_;
    Q_EMIT inFlightChanged();
  });
  Q_EMIT inFlightChanged();
}

}  // namespace tavrin
