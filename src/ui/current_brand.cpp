#include "ui/current_brand.h"

#include "ui/qml_services.h"

#include <QQmlEngine>

namespace tavrin {

CurrentBrand::CurrentBrand(BrandState* state, QObject* parent) : QObject(parent), state_(state) {
  if (!state_) state_ = new BrandState(this);
  connect(state_, &BrandState::changed, this, &CurrentBrand::changed);
}

CurrentBrand* CurrentBrand::create(QQmlEngine* engine, QJSEngine*) {
  // The engine owns the singleton; the state it shows belongs to the application.
  return new CurrentBrand(qml_services::brandOf(engine));
}

}  // namespace tavrin
