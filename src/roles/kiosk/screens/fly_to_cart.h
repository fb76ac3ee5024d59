#pragma once
// The flight of an added item's picture to the basket (QML: `FlyToCart`). The basket bar's icon carries the one key
// `FlyToCart.cartKey` (`FlyToCart.carry(FlyToCart.cartKey, icon)`); `FlyToCart.run(from, image, overlay)` starts
// one flight of 700 ms from the rectangle `from` (scene coordinates) to wherever that icon is on each frame, drawn
// in `overlay`. A flight is decoration only: it owns its item in the overlay and takes it away when it lands, and
// nothing waits for it. Several may fly at once.

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QRectF>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace tavrin {

class FlyToCart : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON
  Q_PROPERTY(QString cartKey READ cartKey CONSTANT)
  Q_PROPERTY(int inFlight READ inFlight NOTIFY inFlightChanged)

 public:
  explicit FlyToCart(QObject* parent = nullptr) : QObject(parent) {}
  static FlyToCart* create(QQmlEngine* engine, QJSEngine*);

  static QString cartKey() { return QStringLiteral("kiosk.cart"); }
  int inFlight() const { return inFlight_; }

  // `item` carries `key` until it goes or another item takes the key.
  Q_INVOKABLE void carry(const QString& key, QQuickItem* item);
  // Lets the key go when `item` still carries it.
  Q_INVOKABLE void release(const QString& key, QQuickItem* item);
  // The rectangle in scene coordinates of what carries `key`; null when nothing does, it is not in a window, or it
  // has no size yet.
  Q_INVOKABLE QVariant rectOf(const QString& key) const;
  // The flying square at `v` (0 … 1) from `from` towards `to` (a rectangle, or null for the fall-back point):
  // {x, y, width, height, opacity, radius}.
  Q_INVOKABLE QVariantMap frame(double v, const QRectF& from, const QVariant& to) const;
  // Starts one flight; nothing when `image` is empty, `from` is null or has no size, or there is no overlay.
  Q_INVOKABLE void run(const QVariant& from, const QString& image, QQuickItem* overlay);

 Q_SIGNALS:
  void inFlightChanged();

 private:
  QHash<QString, QPointer<QQuickItem>> carriers_;
  int inFlight_ = 0;
};

}  // namespace tavrin
