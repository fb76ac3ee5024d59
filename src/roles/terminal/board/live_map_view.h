#pragma once
// The live room map drawn: the hub, the card machine and the cloud as boxes, the kiosks in a column on the left and
// the other screens in a row along the bottom (a dropped one struck through with its drop time), the links between
// them and the pulses along them. Everything stands where the map's rules put it (live_map_rules.h); it draws
// again on every frame of its state's ticker.

#include "roles/terminal/board/live_map_state.h"

#include <QPointer>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace tavrin::board {

class LiveMapView : public QQuickPaintedItem {
  Q_OBJECT
  QML_NAMED_ELEMENT(LiveMapView)
  Q_PROPERTY(QObject* mapState READ mapState WRITE setMapState NOTIFY mapStateChanged)

 public:
  explicit LiveMapView(QQuickItem* parent = nullptr);

  QObject* mapState() const { return state_; }
  void setMapState(QObject* state);
  void paint(QPainter* painter) override;

 Q_SIGNALS:
  void mapStateChanged();

 private:
  QPointer<LiveMapState> state_;
  QMetaObject::Connection frame_;
};

}  // namespace tavrin::board
