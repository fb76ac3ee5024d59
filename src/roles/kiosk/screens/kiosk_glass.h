#pragma once
// Where the kiosk's dialogs and sheets stand (`KioskGlass`, attached). The frame lays its pages out 820 wide,
// scales them up as a whole on wider glass and lowers them on request; a popup left to the window's overlay would
// sit centred on the whole window at design size. So the frame names, on its scaled layout, the item popups take as
// parent and the factor the layout is scaled by:
//
//   Item {                                    // the frame's scaled, lowerable layout
//       KioskGlass.popupLayer: popupLayer
//       KioskGlass.factor: scaled ? factor : 1
//       …
//       Item { id: popupLayer; anchors.fill: parent }
//   }
//
// and every kiosk popup takes its place with one line:
//
//   Popup { KioskGlass.fitted: true; … }
//
// Each time such a popup is about to show it looks up the nearest layout above the item it was declared in (through
// the items' parents, then the objects' owners, so that a popup made by a Loader or a page on a StackView finds it
// too); a popup made with no frame above it (say, given the window's overlay as its parent) takes the frame shown
// in its own window. It takes that layout's popup layer as its parent (its x, y and size bindings then read the layout's 820-wide
// measures) and the layout's factor as its scale from the top-left corner; it follows a change of either while it
// is open. Outside a frame (a screen on its own) it stands on the window's content item, unscaled.

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class QQuickItem;
class QQuickWindow;

namespace tavrin {

class KioskGlass : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("KioskGlass is only attached")
  QML_ATTACHED(KioskGlass)
  // Set by the frame: the item popups take as parent, and the layout's scale.
  Q_PROPERTY(QQuickItem* popupLayer READ popupLayer WRITE setPopupLayer NOTIFY popupLayerChanged)
  Q_PROPERTY(double factor READ factor WRITE setFactor NOTIFY factorChanged)
  // Set by a popup: it stands in the nearest frame's popup layer.
  Q_PROPERTY(bool fitted READ fitted WRITE setFitted NOTIFY fittedChanged)

 public:
  explicit KioskGlass(QObject* attachee);
  ~KioskGlass() override;
  static KioskGlass* qmlAttachedProperties(QObject* attachee);

  QQuickItem* popupLayer() const;
  void setPopupLayer(QQuickItem* layer);
  double factor() const { return factor_; }
  void setFactor(double factor);
  bool fitted() const { return fitted_; }
  void setFitted(bool fitted);

  // The nearest object above `from` (itself included) whose attached glass names a popup layer; null when none.
  static KioskGlass* hostAbove(QObject* from);
  // The frame whose popup layer is shown in `window` (the latest named when there are several); null when none.
  static KioskGlass* hostIn(const QQuickWindow* window);

  // Takes the popup's place now (done by itself each time the popup is about to show).
  Q_INVOKABLE void place();

 private Q_SLOTS:
  void keepPlace();

 Q_SIGNALS:
  void popupLayerChanged();
  void factorChanged();
  void fittedChanged();

 private:
  void follow(KioskGlass* host);

  QObject* attachee_;
  QPointer<QQuickItem> layer_;
  double factor_ = 1.0;
  bool fitted_ = false;
  QPointer<KioskGlass> host_;
  QMetaObject::Connection showing_;
  QMetaObject::Connection moved_;
  QMetaObject::Connection hostLayer_;
  QMetaObject::Connection hostFactor_;
};

}  // namespace tavrin
