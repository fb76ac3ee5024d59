#include "qml_test_services.h"

#include "core/ui/qml_services.h"

#include <QQmlContext>
#include <QQmlEngine>

namespace tavrin::test {

void attachTestServices(QQmlEngine& engine) {
  auto* brand = new TestBrand(&engine);
  qml_services::attachBrand(engine, brand->state);
  engine.rootContext()->setContextProperty(QStringLiteral("TestBrand"), brand);
}

}  // namespace tavrin::test
