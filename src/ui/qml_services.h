#pragma once
// How the QML singletons of the shared screen elements find the application's services: the application attaches
// its objects to the QML engine that shows its screens, and each singleton looks them up on its own engine. An
// engine with nothing attached (a test that needs no service) gets objects of its own with default contents.

#include <QJSEngine>

class QQmlEngine;

namespace tavrin {

class BrandState;
class SharedElements;

namespace qml_services {

void attachBrand(QQmlEngine& engine, BrandState& brand);
// The brand attached to the engine; none when nothing was attached.
BrandState* brandOf(QQmlEngine* engine);

// The shared elements' state objects; attach them before the first screen is created.
void attachElements(QQmlEngine& engine, SharedElements& elements);
// The elements attached to the engine. An engine with none gets a set of its own, made on first use and owned by
// the engine: temporary preferences, no network, no native channels (a test's engine). The application's engine
// is marked with `requireServices`: there, a screen that finds nothing attached stops the application with the
// reason, instead of running on a throwaway file without a network.
SharedElements& elementsOf(QQmlEngine& engine);
void requireServices(QQmlEngine& engine);

// An application object handed to QML as a singleton: it stays the application's.
template <typename T>
T* forQml(T* object, QQmlEngine* engine) {
  QJSEngine::setObjectOwnership(object, QJSEngine::CppOwnership);
  (void)engine;
  return object;
}

}  // namespace qml_services

}  // namespace tavrin
