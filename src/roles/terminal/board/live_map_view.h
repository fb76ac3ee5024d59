#pragma once
// The live room map drawn: the hub, the card machine and the cloud as boxes, the kiosks in a column on the left and
// the other screens in a row along the bottom (a dropped one struck through with its drop time), the links between
// them and the pulses along them. Everything stands where the map's rules put it (live_map_rules.h); it draws
// again on every frame of its state's ticker. What stands still (the background, links, boxes, the chips not
// flashing and the captions) is drawn once into a picture of its own, drawn again only when the room, the boxes'
// texts, the size or the set of flashing chips change; a frame puts that picture down and draws the flashing chips
// and the pulses over it.

#include "roles/terminal/board/live_map_state.h"

#include <QImage>
#include <QPointer>
#include <QQuickPaintedItem>
#include <QString>

#include <optional>
#include <vector>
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
  // One chip as drawn: its name, whether it is live, its drop time's caption and whether it flashes now.
  struct ChipKey {
    QString name;
    bool live = true;
    QString dropped;
    bool flashing = false;
    bool operator==(const ChipKey&) const = default;
  };
  // What the still picture was drawn from.
  struct Still {
    double w = 0, h = 0, dpr = 1;
    std::vector<ChipKey> kiosks, screens;
    QString cardTitle, cardSubtitle;
    bool reachable = false, cloudOnly = false;
    bool operator==(const Still&) const = default;
  };

  QPointer<LiveMapState> state_;
  std::optional<Still> stillOf_;
  QImage still_;
  QMetaObject::Connection frame_;
};

}  // namespace tavrin::board
