#include "roles/kiosk/screens/kiosk_glass.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml/qqml.h>

#include <QList>

#include <cmath>

namespace tavrin {

namespace {

// The frames that name a popup layer, in the order they named it; each leaves when it names none or goes.
QList<KioskGlass*>& frames() {
  static QList<KioskGlass*> all;
  return all;
}

}  // namespace

KioskGlass::KioskGlass(QObject* attachee) : QObject(attachee), attachee_(attachee) {}

KioskGlass::~KioskGlass() { frames().removeAll(this); }

KioskGlass* KioskGlass::qmlAttachedProperties(QObject* attachee) { return new KioskGlass(attachee); }

QQuickItem* KioskGlass::popupLayer() const { return layer_.data(); }

void KioskGlass::setPopupLayer(QQuickItem* layer) {
  if (layer_ == layer) return;
  layer_ = layer;
  frames().removeAll(this);
  if (layer != nullptr) frames().append(this);
  Q_EMIT popupLayerChanged();
}

void KioskGlass::setFactor(double factor) {
  // A factor that is not a positive number would fold the popup away: it counts as unscaled.
  if (!std::isfinite(factor) || factor <= 0) factor = 1.0;
  if (factor_ == factor) return;
  factor_ = factor;
  Q_EMIT factorChanged();
}

void KioskGlass::setFitted(bool fitted) {
  if (fitted_ == fitted) return;
  fitted_ = fitted;
  QObject::disconnect(showing_);
  QObject::disconnect(moved_);
  if (fitted_) {
    // A popup says it is about to show by this signal; anything else attached here has no place to take.
    if (attachee_->metaObject()->indexOfSignal("aboutToShow()") >= 0) {
      showing_ = connect(attachee_, SIGNAL(aboutToShow()), this, SLOT(place()));
      // Given another parent while it shows (a notice shown again): back to the layer at once.
      moved_ = connect(attachee_, SIGNAL(parentChanged()), this, SLOT(keepPlace()));
    }
  } else {
    follow(nullptr);
  }
  Q_EMIT fittedChanged();
}

KioskGlass* KioskGlass::hostAbove(QObject* from) {
  for (QObject* o = from; o != nullptr;) {
    auto* glass = qobject_cast<KioskGlass*>(qmlAttachedPropertiesObject<KioskGlass>(o, false));
    if (glass != nullptr && glass->layer_ != nullptr) return glass;
    auto* item = qobject_cast<QQuickItem*>(o);
    o = item != nullptr && item->parentItem() != nullptr ? item->parentItem() : o->parent();
  }
  return nullptr;
}

KioskGlass* KioskGlass::hostIn(const QQuickWindow* window) {
  if (window == nullptr) return nullptr;
  const QList<KioskGlass*>& all = frames();
  for (auto it = all.crbegin(); it != all.crend(); ++it)
    if ((*it)->layer_ != nullptr && (*it)->layer_->window() == window && (*it)->layer_->isVisible()) return *it;
  return nullptr;
}

void KioskGlass::place() {
  if (!fitted_) return;
  // Looked up from where the popup was declared, not from its present parent, which may be a layer already.
  QObject* from = attachee_->parent();
  if (from == nullptr) from = attachee_->property("parent").value<QQuickItem*>();
  KioskGlass* host = hostAbove(from);
  auto* declared = qobject_cast<QQuickItem*>(from);
  if (declared == nullptr) declared = attachee_->property("parent").value<QQuickItem*>();
  if (host == nullptr && declared != nullptr) host = hostIn(declared->window());
  follow(host);
  QQuickItem* target = host != nullptr ? host->layer_.data() : nullptr;
  if (target == nullptr) {
    // Outside a frame: the window's own content, unscaled.
    if (declared != nullptr && declared->window() != nullptr) target = declared->window()->contentItem();
  }
  if (target != nullptr && attachee_->property("parent").value<QQuickItem*>() != target)
    attachee_->setProperty("parent", QVariant::fromValue(target));
  attachee_->setProperty("transformOrigin", QVariant::fromValue(QQuickItem::TopLeft));
  attachee_->setProperty("scale", host != nullptr ? host->factor_ : 1.0);
}

void KioskGlass::keepPlace() {
  if (attachee_->property("visible").toBool()) place();
}

void KioskGlass::follow(KioskGlass* host) {
  if (host_ == host) return;
  QObject::disconnect(hostLayer_);
  QObject::disconnect(hostFactor_);
  host_ = host;
  if (host == nullptr) return;
  // While open, a new factor (the window resized) or a new layer is taken at once.
  hostFactor_ = connect(host, &KioskGlass::factorChanged, this, [this] {
    if (host_ != nullptr) attachee_->setProperty("scale", host_->factor_);
  });
  hostLayer_ = connect(host, &KioskGlass::popupLayerChanged, this, &KioskGlass::place);
}

}  // namespace tavrin
