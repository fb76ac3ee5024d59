// tavrin_app: keeps one instance per user session, opens the window and starts the application in it.

#include "app_main.h"
#include "runner/arguments.h"
#include "runner/engine_window.h"
#include "runner/raw_printer_channel.h"
#include "runner/single_instance.h"

#include <QGuiApplication>
#include <QQuickView>
#include <memory>

using namespace tavrin::runner;

int main(int argc, char** argv) {
  const int originalArgc = argc;
  std::vector<const char*> originalArgv(argv, argv + argc);
  QGuiApplication app(argc, argv);
  QGuiApplication::setApplicationName(QStringLiteral("Tavrin"));
  QGuiApplication::setOrganizationName(QStringLiteral("Tavrin"));
  QGuiApplication::setApplicationVersion(QStringLiteral(TAVRIN_VERSION "+" TAVRIN_BUILD_NUMBER));

  SingleInstance instance(SingleInstance::sessionKey());
#ifdef Q_OS_WIN
  if (windowsOtherInstanceRuns()) {
    // Windows lets only the foreground process hand the foreground on: allow the first instance to take it.
    instance.acquire();
    windowsAllowForeground(instance.holderPid());
    instance.raiseOther();
    platformTearDown();
    return 0;
  }
#endif
  if (!instance.acquire()) {
    // Another instance of this session runs: bring it forward; this one ends either way.
    instance.raiseOther();
    return 0;
  }
  instance.listen();

  platformSetUp();

  // Declared before the window: the application's objects, which the window owns, may use the channels to the end.
  tavrin::NativeChannels channels;
  installRawPrinterChannel(channels);
  EngineWindow window;
  QObject::connect(&instance, &SingleInstance::raiseRequested, &window, &EngineWindow::bringToFront);


  // The arguments without the program path.
  const std::vector<std::string> args = entryArguments(originalArgc, originalArgv.data());
  std::vector<const char*> argp;
  for (const auto& a : args) argp.push_back(a.c_str());

  if (!window.open(QStringLiteral("tavrin_app"), QPoint(10, 10), QSize(1280, 720))) return 1;
  // Closing the main window ends the program, whatever other windows (a customer display) are open.
  window.setQuitOnClose(true);
  if (tavrin_app_start(window.view(), &channels, static_cast<int>(argp.size()), argp.data()) != 0) return 1;
  window.showOnFirstFrame();

  const int code = app.exec();
  platformTearDown();
  return code;
}
