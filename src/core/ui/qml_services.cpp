/*
 * Keeps a guarded pointer to the brand state in a dynamic property of the QML engine, so a lookup
 * after that object's destruction gives null.
 */
#include "core/ui/qml_services.h"

#include "core/domain/brand.h"

#include <QPointer>
#include <QQmlEngine>

namespace tavrin::qml_services {

namespace {
constexpr const char* kBrand = "tavrinBrandState";
}

void attachBrand(QQmlEngine& engine, BrandState& brand) {
  engine.setProperty(kBrand, QVariant::fromValue(QPointer<QObject>(&brand)));
}

BrandState* brandOf(QQmlEngine* engine) {
  if (!engine) return nullptr;
  return qobject_cast<BrandState*>(engine->property(kBrand).value<QPointer<QObject>>().data());
}

}  // namespace tavrin::qml_services
