/*
 * Keeps a QML engine's services as dynamic properties on the engine itself, so each engine has its
 * own set and no global is needed. `elementsOf` tries the attached elements first, then stops the
 * program if the engine was marked by `requireServices`, and otherwise builds a `Detached` set.
 * `attachBrand` and `brandOf` work the same way but have no fallback.
 */
#include "ui/qml_services.h"

#include "core/domain/brand.h"
#include "core/platform/clock.h"
#include "core/platform/dev_log.h"
#include "core/platform/native_channel.h"
#include "core/platform/preferences.h"
#include "ui/shared_elements.h"
#include "net/http_client.h"

#include <QDir>
#include <QPointer>
#include <QQmlEngine>
#include <QTemporaryDir>

namespace tavrin::qml_services {

namespace {

constexpr const char* kBrand = "tavrinBrandState";
constexpr const char* kElements = "tavrinSharedElements";
constexpr const char* kRequired = "tavrinRequiresServices";

// A client for an engine without the application: every request fails as if there were no network.
class NoNetwork : public HttpClient {
 public:
  QCoro::Task<HttpResponse> send(HttpRequest) override {
    throw HttpError("there is no network for this screen");
    // Never reached, but it makes this a coroutine, so the error arrives when the task is awaited
    // instead of at the call.
    co_return HttpResponse{};
  }
};

// The services and elements of an engine that nothing was attached to.
class Detached : public QObject {
 public:
  explicit Detached(QQmlEngine& engine)
      : QObject(&engine),
        prefs(QDir(dir.path()).filePath(QStringLiteral("preferences.json"))),
        log(prefs, clock, QString()),
        elements(ElementServices{prefs, log, clock, http, channels, ownBrand}, {}) {}

  // Members are built in this order and destroyed in reverse: the directory must exist before the
  // preferences file is placed in it, and `elements` comes last because it is given the others.
  QTemporaryDir dir;
  Clock clock;
  Preferences prefs;
  DevLog log;
  NoNetwork http;
  NativeChannels channels;
  BrandState ownBrand;
  SharedElements elements;
};

}  // namespace

void attachBrand(QQmlEngine& engine, BrandState& brand) {
  // Stored as a QPointer, so the property reads as null once the object is destroyed.
  engine.setProperty(kBrand, QVariant::fromValue(QPointer<QObject>(&brand)));
}

BrandState* brandOf(QQmlEngine* engine) {
  if (!engine) return nullptr;
  return qobject_cast<BrandState*>(engine->property(kBrand).value<QPointer<QObject>>().data());
}

void attachElements(QQmlEngine& engine, SharedElements& elements) {
  engine.setProperty(kElements, QVariant::fromValue(QPointer<QObject>(&elements)));
}

void requireServices(QQmlEngine& engine) { engine.setProperty(kRequired, true); }

SharedElements& elementsOf(QQmlEngine& engine) {
  if (auto* e = qobject_cast<SharedElements*>(engine.property(kElements).value<QPointer<QObject>>().data())) return *e;
  if (engine.property(kRequired).toBool())
    qFatal("tavrin: a screen asked for the application's services before they were attached to its QML engine; "
           "it would have run on a throwaway preferences file without a network");
  auto* detached = new Detached(engine);
  // Attached so that later calls find this same set instead of building another.
  attachElements(engine, detached->elements);
  return detached->elements;
}

}  // namespace tavrin::qml_services
