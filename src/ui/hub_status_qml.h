#pragma once
// The hub status badge's state for screens: the device session's side (`lanOnly`, the hub's address), the form to
// show for a table store's state, the symbol's cycling colour and outline, and the status sheet.

#include <QColor>
#include <QObject>
#include <QQuickItem>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;


namespace tavrin {

class SharedElements;

class HubStatus : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON
  Q_PROPERTY(bool lanOnly READ lanOnly NOTIFY changed)
  // The hub's "ws://host:port", or "" when there is none.
  Q_PROPERTY(QString masterUrl READ masterUrl NOTIFY changed)

 public:
  explicit HubStatus(SharedElements& elements, QObject* parent = nullptr);
  static HubStatus* create(QQmlEngine* engine, QJSEngine*);

  bool lanOnly() const;
  QString masterUrl() const;
  // {"form": "alarm" | "local" | "cloud", "text": the alarm's words}; screens pass `lanOnly` so that their binding
  // follows it.
  Q_INVOKABLE QVariantMap look(bool connected, int waiting, bool lanOnly) const;
  Q_INVOKABLE QColor colourAt(double v) const;
  // The symbol's outline on a square of side w, as points.
  Q_INVOKABLE QVariantList starOutline(double w) const;
  // The table store of the screen tree above `item`, or null.
  Q_INVOKABLE QObject* tableStoreOf(QQuickItem* item) const;
  // Opens the status sheet over the window of `item`.
  Q_INVOKABLE void showSheet(QQuickItem* item, bool connected);

 Q_SIGNALS:
  void changed();

 private:
  SharedElements& elements_;
};

}  // namespace tavrin
