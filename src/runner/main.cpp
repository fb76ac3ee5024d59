// tavrin_app: keeps one instance per user session, opens the window and starts the application in it.

#include "app_main.h"
#include "core/platform/memory.h"
#include "runner/arguments.h"
#include "runner/engine_window.h"
#include "runner/raw_printer_channel.h"
#include "runner/single_instance.h"

#include <QFile>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QQuickView>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>

#ifdef TAVRIN_FONTCONFIG
#include <fontconfig/fontconfig.h>
#endif

#ifndef Q_OS_WIN
#include <dlfcn.h>
#endif

using namespace tavrin::runner;

namespace {

QtMessageHandler g_previousHandler = nullptr;

// While the GUI application is being made: a platform that cannot start (no display to connect to) ends the
// program with 1, where Qt would abort.
void startUpHandler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (type == QtFatalMsg) {
    std::fprintf(stderr, "tavrin_app: the window system could not be started: %s\n", qPrintable(message));
    std::fflush(stderr);
    std::_Exit(1);
  }
  if (g_previousHandler) g_previousHandler(type, context, message);
}

// Fontconfig reads its configuration (some sixty files) and its font caches the first time a font is asked for, on
// the way to the first screen. They are read on a thread of their own from the start instead, while the GUI
// application starts. Fontconfig does not wait for a read under way: a font asked for before it ends reads
// everything a second time. So the application's fonts are registered once this read has ended; it is read once,
// and the wait is never longer than the second read would have been.
class FontConfigurationRead {
 public:
  FontConfigurationRead() {
#ifdef TAVRIN_FONTCONFIG
    thread_ = std::thread([] { FcInit(); });
#endif
  }
  ~FontConfigurationRead() { awaitEnd(); }
  void awaitEnd() {
#ifdef TAVRIN_FONTCONFIG
    if (thread_.joinable()) thread_.join();
#endif
  }

 private:
#ifdef TAVRIN_FONTCONFIG
  std::thread thread_;
#endif
};

// The libraries of the controls modules, which every first screen imports, are mapped and bound on a thread of
// their own while the window and the application are made: the engine's thread, which loads them when the first
// screen is read, finds them loaded and only asks them for their types. Nothing is registered here; a library
// that is not found is simply left to the engine, which reports it as it always does.
class ControlsLibrariesLoad {
 public:
  ControlsLibrariesLoad() {
#ifndef Q_OS_WIN
    const QString root = QLibraryInfo::path(QLibraryInfo::QmlImportsPath);
    std::vector<QByteArray> files;
    for (const char* file : {"/QtQuick/Templates/libqtquicktemplates2plugin.so",
                             "/QtQuick/Controls/libqtquickcontrols2plugin.so",
                             "/QtQuick/Controls/impl/libqtquickcontrols2implplugin.so",
                             "/QtQuick/Controls/Basic/libqtquickcontrols2basicstyleplugin.so"})
      files.push_back(QFile::encodeName(root + QLatin1String(file)));
    thread_ = std::thread([files = std::move(files)] {
      // Never closed: the engine keeps them for the life of the process as well.
      for (const QByteArray& file : files) (void)dlopen(file.constData(), RTLD_LAZY);
    });
#endif
  }
  ~ControlsLibrariesLoad() {
    if (thread_.joinable()) thread_.join();
  }

 private:
  std::thread thread_;
};

}  // namespace

int main(int argc, char** argv) {
  tavrin::keepLargeBuffersApart();
  const int originalArgc = argc;
  std::vector<const char*> originalArgv(argv, argv + argc);

  // One instance per session is decided before anything of the window system is touched, so a second start
  // ends with 0 even where no display can be reached.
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

  FontConfigurationRead fontConfiguration;

  g_previousHandler = qInstallMessageHandler(startUpHandler);
  QGuiApplication app(argc, argv);
  qInstallMessageHandler(g_previousHandler);
  ControlsLibrariesLoad controlsLibraries;
  QGuiApplication::setApplicationName(QStringLiteral("Tavrin"));
  QGuiApplication::setOrganizationName(QStringLiteral("Tavrin"));
  QGuiApplication::setApplicationVersion(QStringLiteral(TAVRIN_VERSION "+" TAVRIN_BUILD_NUMBER));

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

  // The QML engine, and the root page's files loading on the engine's own thread, while the font configuration is
  // still being read.
  tavrin_app_begin(window.engine());
  // The application's look and fonts before the window: a font registered once a window exists makes it load all
  // its fonts again at its first frame. The fonts are registered once the font configuration has been read.
  fontConfiguration.awaitEnd();
  tavrin_app_prepare();
  if (!window.open(QStringLiteral("tavrin_app"), QPoint(10, 10), QSize(1280, 720))) return 1;
  // A second start is heard from once the first frame is on screen (until then it keeps trying): after what the
  // application does on that frame, which it was told of later.
  QObject::connect(
      window.view(), &QQuickWindow::frameSwapped, &instance,
      [&instance] { QMetaObject::invokeMethod(&instance, [&instance] { instance.listen(); }, Qt::QueuedConnection); },
      Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
  // Closing the main window ends the program, whatever other windows (a customer display) are open.
  window.setQuitOnClose(true);
  // The window is shown when the application has its first screen in it, and draws that screen first.
  const auto show = [](void* w) { static_cast<EngineWindow*>(w)->showReady(); };
  if (tavrin_app_start(window.view(), &channels, static_cast<int>(argp.size()), argp.data(), show, &window) != 0)
    return 1;

  const int code = app.exec();
  platformTearDown();
  return code;
}
