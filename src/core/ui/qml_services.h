#pragma once
// How the QML singletons of the shared screen elements find the application's services: the application attaches
// its objects to the QML engine that shows its screens, and each singleton looks them up on its own engine. An
// engine with nothing attached (a test that needs no service) gets objects of its own with default contents.

class QQmlEngine;

namespace tavrin {

class BrandState;

namespace qml_services {

void attachBrand(QQmlEngine& engine, BrandState& brand);
// The brand attached to the engine; none when nothing was attached.
BrandState* brandOf(QQmlEngine* engine);

}  // namespace qml_services

}  // namespace tavrin
