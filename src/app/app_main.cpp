#include "app_main.h"

#include "app/app_context.h"
#include "core/platform/dev_log.h"
#include "core/platform/native_channel.h"
#include "core/ui/qml_services.h"
#include "core/ui/touch_keyboard.h"
#include "services/screen_picture.h"

#include <QCoroTask>
#include <QQmlEngine>
#include <QQuickView>
#include <QStringList>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(Tavrin_CorePlugin)
Q_IMPORT_QML_PLUGIN(Tavrin_PrintingPlugin)
Q_IMPORT_QML_PLUGIN(Tavrin_ScreensPlugin)
Q_IMPORT_QML_PLUGIN(Tavrin_SessionPlugin)

using namespace tavrin;

namespace {

// Keeps the application's services alive exactly as long as the window that shows them.
class AppHost : public QObject {
 public:
  AppHost(QObject* parent, NativeChannels& channels)
      : QObject(parent), context(std::make_unique<AppContext>(Paths::system(), channels)) {}
  ~AppHost() override = default;
  std::unique_ptr<AppContext> context;
};

QCoro::Task<> openTheRest(QPointer<AppHost> host) {
  try {
    co_await host->context->openSecrets();
    if (!host) co_return;
    co_await host->context->openSession();
  } catch (const std::exception& e) {
    if (host)
      host->context->log().add(QStringLiteral("app"), QStringLiteral("Start-up failed."), QString::fromUtf8(e.what()),
                               LogLevel::error);
  }
}

}  // namespace

extern "C" int tavrin_app_start(void* quick_view, void* native_channels, int argc, const char* const* argv) {
  auto* view = static_cast<QQuickView*>(quick_view);
  auto* channels = static_cast<NativeChannels*>(native_channels);
  if (!view || !channels) return 1;
  QStringList args;
  for (int i = 0; i < argc; ++i) args << QString::fromUtf8(argv[i]);

  auto* host = new AppHost(view, *channels);
  AppContext& app = *host->context;
  app.open();
  app.log().add(QStringLiteral("app"), QStringLiteral("Application started."),
                args.isEmpty() ? std::nullopt : std::optional<QString>(args.join(QLatin1Char(' '))));

  // Screenshots for remote jobs and support take the whole window.
  app.screen().setWindow(view);
  QQmlEngine* engine = view->engine();
  qml_services::attachBrand(*engine, app.brand());
  qml_services::attachElements(*engine, app.elements());
  // Number fields open the application's own keypad from now on.
  TouchKeyboard::of(*engine).installOwnNumberPad();
  engine->addImportPath(QStringLiteral("qrc:/"));
  view->setResizeMode(QQuickView::SizeRootObjectToView);
  view->setSource(QUrl(QStringLiteral("qrc:/Tavrin/Screens/Main.qml")));
  if (view->status() != QQuickView::Ready || !view->rootObject()) {
    for (const auto& e : view->errors())
      app.log().add(QStringLiteral("app"), QStringLiteral("The root page could not be created."), e.toString(),
                    LogLevel::error);
    return 1;
  }
  openTheRest(host);
  return 0;
}
