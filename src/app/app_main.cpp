#include "app_main.h"

#include "core/dev_log.h"
#include "core/local_store.h"
#include "core/prefs_rescue.h"

#include <QQmlEngine>
#include <QQuickView>
#include <QStringList>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(Tavrin_CorePlugin)
Q_IMPORT_QML_PLUGIN(Tavrin_PrintingPlugin)
Q_IMPORT_QML_PLUGIN(Tavrin_ScreensPlugin)

using namespace tavrin;

extern "C" int tavrin_app_start(void* quick_view, int argc, const char* const* argv) {
  auto* view = static_cast<QQuickView*>(quick_view);
  if (!view) return 1;
  QStringList args;
  for (int i = 0; i < argc; ++i) args << QString::fromUtf8(argv[i]);

  // The preferences file must be readable before anything opens it.
  PrefsRescue::settingsMustBeReadable();
  DevLog::instance().load();
  DevLog::add(QStringLiteral("app"), QStringLiteral("Application started."),
              args.isEmpty() ? std::nullopt : std::optional<QString>(args.join(QLatin1Char(' '))));

  // Opening the device database here means a damaged file is moved aside at start, not in the middle of a sale.
  try {
    LocalStore::instance();
  } catch (const std::exception& e) {
    DevLog::add(QStringLiteral("app"), QStringLiteral("The device database could not be opened."),
                QString::fromUtf8(e.what()), LogLevel::error);
  }

  view->engine()->addImportPath(QStringLiteral("qrc:/"));
  view->setResizeMode(QQuickView::SizeRootObjectToView);
  view->setSource(QUrl(QStringLiteral("qrc:/Tavrin/Screens/Main.qml")));
  if (view->status() != QQuickView::Ready || !view->rootObject()) {
    for (const auto& e : view->errors()) qWarning("%s", qPrintable(e.toString()));
    return 1;
  }
  return 0;
}
