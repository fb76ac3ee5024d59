#include "app_main.h"

#include "app/app_context.h"
#include "app/app_roles.h"
#include "roles/manager/manager_session.h"
#include "app/hub_wiring.h"
#include "lan/lan_cloud.h"
#include "net/zone_client.h"

#include <QHostAddress>
#include "core/platform/dev_log.h"
#include "core/platform/native_channel.h"
#include "core/platform/task_scope.h"
#include "core/storage/printed_registry.h"
#include "ui/app_look.h"
#include "roles/kiosk/screens/kiosk_activity.h"
#include "ui/kiosk_lock.h"
#include "ui/qml_services.h"
#include "ui/shared_elements.h"
#include "ui/touch_keyboard.h"
#include "printing/printer_share.h"
#include "feed/feed_memory.h"
#include "services/cloud_events.h"
#include "services/picture_files.h"
#include "session/device_session.h"
#include "session/self_update.h"
#include "shell/customer_display.h"
#include "shell/failure_hooks.h"
#include "shell/launch_links.h"
#include "app/services_links.h"
#include "services/device_agent.h"
#include "services/screen_picture.h"
#include "shell/launch_services.h"
#include "shell/picture_cache.h"
#include "shell/role_gate.h"
#include "shell/root_questions.h"
#include "shell/shell.h"
#include "shell/side_sessions.h"
#include "solin/mode/solin_stack.h"
#include "solin/screens/solin_link.h"
#include "shell/window_control.h"

#include <QCoroSignal>
#include <QCoroTask>
#include <QCoroTimer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QStringList>
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>

using namespace tavrin;

namespace {

// The role gate's printer sharing: this device's printer share.
class ShareLink : public PrinterSharing {
 public:
  explicit ShareLink(PrinterShare& share) : share_(share) {}
  void apply(bool share) override { share_.apply(share); }

 private:
  PrinterShare& share_;
};

// The application's own number pad for every numeric field.
class NumberPadLink : public NumberPadInstaller {
 public:
  void install(QQmlEngine& engine) override { TouchKeyboard::of(engine).installOwnNumberPad(); }
};

// The role gate's kiosk lock: the shared elements' lock over the "tavrin/app" channel.
class KioskLockLink : public KioskLockControl {
 public:
  explicit KioskLockLink(KioskLock& lock) : lock_(&lock) {}
  QCoro::Task<> init() override {
    if (lock_) co_await lock_->init();
  }
  QCoro::Task<> engage() override {
    if (lock_) co_await lock_->engage();
  }
  QCoro::Task<> release() override {
    if (lock_) co_await lock_->release();
  }
  bool locked() const override { return lock_ && lock_->locked(); }

 private:
  QPointer<KioskLock> lock_;
};

// The hub client's two process-wide values, kept in the shop hub's registry.
class RegistryHubValues : public HubClientValues {
 public:
  explicit RegistryHubValues(lan::LanRegistry& registry) : registry_(registry) {}
  void set(std::function<bool()> pairedCheck, QString deviceId) override {
    registry_.mayDial = std::move(pairedCheck);
    registry_.deviceId = std::move(deviceId);
  }

 private:
  lan::LanRegistry& registry_;
};


// Keeps the application's services and the shell's objects alive exactly as long as the window that shows them.
class AppHost : public QObject {
 public:
  AppHost(QQuickView* view, NativeChannels& channels)
      : QObject(view),
        view(view),
        context(std::make_unique<AppContext>(Paths::system(), channels)),
        window(view),
        shell(nullptr) {}
  ~AppHost() override {
    // Start-up stops where it waits.
    scope.close();
    // The screens go before the objects they show.
    gate.reset();
    customerDisplay.reset();
  }

  QQuickView* view;
  std::unique_ptr<AppContext> context;
  QtWindowControl window;
  // What other parts of the application provide to the shell; absent ones are skipped.
  LaunchLinks links;
  std::unique_ptr<ShareLink> share;
  std::unique_ptr<RegistryHubValues> hubValues;
  NumberPadLink numberPad;
  std::unique_ptr<KioskLockLink> kioskLock;
  std::unique_ptr<SupportAgentLink> support;
  std::unique_ptr<SensorLink> sensors;
  RoleAppFactory roleApps;
  std::unique_ptr<RoleGate> gate;
  std::unique_ptr<CustomerDisplay> customerDisplay;
  RootQuestions questions;
  Shell shell;
  // The stand-alone set-up screens' way to the stand-alone shop.
  SolinLink solin{nullptr};
  // The first screen's files, loading on the engine's own thread until the first frame has been drawn.
  QPointer<QQmlComponent> firstPage;
  // What start-up waits through (last).
  TaskScope scope;
};

// Where the services of other areas meet the shell. Each absent one is skipped where it would be used:
//   links.failureReport  the remote-support agent's failure report (screens that fail, errors that escape)
//   links.supportAgent   the remote-support agent, started at launch with `supportConfig`
//   links.restartSelf    the device agent's restart, offered to the support service as "restart"
//   links.sensors        the Bluetooth sensor service, started at launch with the session's scan switch
//   links.hubClient      the hub client's pairing check and device id, set at launch (the shop hub's registry)
//   links.numberPad      the on-screen number pad, installed at launch on the screens' engine (connected below)
//   links.kioskLock      the kiosk screen lock (connected below; this platform offers none, so it never locks)
//   links.chrome         system bars and orientation (none: the desktop's, which only remembers the requests)
//   links.printerSharing this device's printer share (connected below)
void connectServices(AppHost& host) {
  host.share = std::make_unique<ShareLink>(host.context->printerShare());
  host.links.printerSharing = host.share.get();
  host.support = std::make_unique<SupportAgentLink>(host.context->support());
  host.links.supportAgent = host.support.get();
  host.links.failureReport = host.support.get();
  host.sensors = std::make_unique<SensorLink>(host.context->sensors());
  host.links.sensors = host.sensors.get();
  host.links.restartSelf = [agent = &host.context->agent()] { return agent->restartSelf(); };
  // Remote jobs take their screenshots of the root item around the whole application, else of the window.
  QPointer<QQuickView> view(host.view);
  host.context->screen().setWindow(host.view);
  host.context->screen().setRoot([view]() -> QQuickItem* {
    if (!view || !view->rootObject()) return nullptr;
    return view->rootObject()->findChild<QQuickItem*>(QStringLiteral("tavrin-root"));
  });
  host.links.numberPad = &host.numberPad;
  registerRoleApps(host.roleApps, RoleWiring{*host.context, host.customerDisplay});
  if (KioskLock* lock = host.context->elements().kioskLock()) {
    host.kioskLock = std::make_unique<KioskLockLink>(*lock);
    host.links.kioskLock = host.kioskLock.get();
  }
}

// The first screen made ready before the root view asks for it: its fonts are made here, one at a time so that
// the engine's thread gets its answers from this one in between, while its files finish loading there (the page
// guessed when the preferences were opened, if that is the one the role gate shows). The root view then makes the
// screen without waiting for the engine's thread or making a font.
QCoro::Task<> prepareFirstPage(QPointer<AppHost> host, QUrl page) {
  for (const FirstFrameFont& f : firstFrameFonts(page)) {
    f.make();
    co_await host->scope(QCoro::sleepFor(std::chrono::milliseconds(0)));
  }
  while (host && host->firstPage && host->firstPage->url() == page && host->firstPage->isLoading())
    co_await host->scope(qCoro(host->firstPage.data(), &QQmlComponent::statusChanged));
}

// The part of start-up that waits: the sessions, their loads, the launch-time services and the root view. An
// error stops it here: the hooks log and report it, and the root view is not shown.
QCoro::Task<> startUp(QPointer<AppHost> host) {
  AppContext& app = *host->context;
  co_await host->scope(app.openSecrets());

  // The three sessions that live as long as the process, and the shell's objects over them.
  app.makeSessions();
  DeviceSession& session = *app.session();
  if (app.hub() && !host->links.hubClient) {
    host->hubValues = std::make_unique<RegistryHubValues>(app.hub()->registry);
    host->links.hubClient = host->hubValues.get();
  }
  host->customerDisplay = std::make_unique<CustomerDisplay>(app.prefs(), &host->window, &host->window);
  host->gate = std::make_unique<RoleGate>(
      session, app.log(), host->roleApps,
      GateEffects{host->links.kioskLock, host->links.printerSharing, host->links.chrome}, &app.hooks());
  // An unlock on the escape sheet takes the corner away at once.
  if (KioskLock* lock = app.elements().kioskLock())
    QObject::connect(lock, &KioskLock::changed, host->gate.get(), &RoleGate::lockChanged);
  host->shell.setParts(Shell::Parts{&session, app.manager(), app.solin(), host->gate.get(),
                                    host->customerDisplay.get(), &host->questions, &app.log()});
  SolinStack& solin = *app.solinStack();
  SolinScreenServices solinScreens{&solin.session, &solin.mode, &solin.backup, &session, &app.prefs(),
                                   &app.clock(), &app.log(), [&solin](const QString& accountId) {
                                     return std::shared_ptr<DojoLocal>(solin.makeDojo(accountId));
                                   }};
  solinScreens.printers = PrinterSearchParts{&app.star(), &app.printerScan()};
  host->solin.setServices(std::move(solinScreens));

  // The manager and stand-alone sessions load (the device log is loaded already).
  co_await host->scope(app.manager()->load());
  co_await host->scope(app.solin()->load());
  // Stand-alone mode puts a stand-alone till's shop back, or takes a stored stand-alone device token and role
  // away, before the device session reads them.
  co_await host->scope(app.solinStack()->mode.prepareAtLaunch(*app.solin()));
  co_await host->scope(session.load());

  // Launch-time services.
  QPointer<QQuickView> view(host->view);
  LaunchContext launch(session, host->customerDisplay.get());
  launch.links = host->links;
  launch.supportConfig = [host, &app, &session, view] {
    return supportConfigFor(session, app.log(), app.selfUpdate().appBuild(), app.supportBase(),
                            [view]() -> QQuickItem* {
                              if (!view || !view->rootObject()) return nullptr;
                              return view->rootObject()->findChild<QQuickItem*>(QStringLiteral("tavrin-root"));
                            },
                            host->links.restartSelf);
  };
  launch.engine = host->view->engine();
  co_await host->scope(runLaunchServices(std::move(launch)));

  // The root view, once its first screen is ready.
  co_await host->scope(prepareFirstPage(host, firstPageOf(session.isPaired(), session.role())));
  host->shell.markStarted();
}

// A start-up still waiting after this long (a keychain that does not answer) shows the dark root page meanwhile.
constexpr int kShowAtTheLatestMs = 1500;
// The stand-alone shop's answers wait for the first frame at most this long.
constexpr int kAnswerLocallyAtTheLatestMs = 5000;

// Start-up, then the window with its first screen (the root view, or the dark root page when start-up stopped),
// then, once that has been drawn, what start-up left for after it.
QCoro::Task<> startAndShow(QPointer<AppHost> host, std::function<void()> onScreen) {
  if (onScreen) {
    // Shown once, whichever comes first.
    auto once = std::make_shared<std::function<void()>>(std::move(onScreen));
    onScreen = [once] {
      if (!*once) return;
      const auto show = std::move(*once);
      *once = nullptr;
      show();
    };
    QTimer::singleShot(kShowAtTheLatestMs, host.data(), onScreen);
  }
  std::exception_ptr failure;
  try {
    co_await startUp(host);
  } catch (...) {
    failure = std::current_exception();
  }
  if (host) {
    QObject::connect(
        host->view, &QQuickWindow::frameSwapped, host.data(),
        [host] {
          if (!host) return;
          host->context->afterFirstFrame();
          delete host->firstPage;
        },
        Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
    if (onScreen) onScreen();
  }
  if (failure) std::rethrow_exception(failure);
}

const char* const kRootPage = "qrc:/Tavrin/Screens/Main.qml";

// The root page loading in the background from `tavrin_app_begin` until the window is given it.
QPointer<QQmlComponent>& rootPageLoading() {
  static QPointer<QQmlComponent> loading;
  return loading;
}

void addModuleRoot(QQmlEngine& engine) {
  const QString root = QStringLiteral("qrc:/");
  if (!engine.importPathList().contains(root)) engine.addImportPath(root);
}

}  // namespace

extern "C" void tavrin_app_begin(void* qml_engine) {
  auto* engine = static_cast<QQmlEngine*>(qml_engine);
  if (!engine || rootPageLoading()) return;
  // The style before anything that imports the controls is read.
  installAppStyle();
  addModuleRoot(*engine);
  rootPageLoading() =
      new QQmlComponent(engine, QUrl(QString::fromLatin1(kRootPage)), QQmlComponent::Asynchronous, engine);
}

extern "C" void tavrin_app_prepare(void) { installAppLook(); }

extern "C" int tavrin_app_start(void* quick_view, void* native_channels, int argc, const char* const* argv,
                                void (*on_screen)(void* context), void* context) {
  auto* view = static_cast<QQuickView*>(quick_view);
  auto* channels = static_cast<NativeChannels*>(native_channels);
  if (!view || !channels) return 1;
  QStringList args;
  for (int i = 0; i < argc; ++i) args << QString::fromUtf8(argv[i]);

  auto* host = new AppHost(view, *channels);
  AppContext& app = *host->context;
  QQmlEngine* engine = view->engine();

  // The failure hooks, before any screen is built; they write to the console until the device log is open.
  app.hooks().watch(*engine);
  // The preferences rescue, the preferences, the device log and the build number.
  app.open();
  // The stand-alone shop on this device answers the requests of start-up and of the first screen once that screen
  // is drawn, as the network's answers come to a till online: the first frame waits for none of them, and is not
  // made to wait for the work they start. A window that is never drawn (never exposed) holds them a while only.
  app.zone().holdLocalAnswers();
  const auto answerLocally = [host] { host->context->zone().releaseLocalAnswers(); };
  QObject::connect(view, &QQuickWindow::frameSwapped, host, answerLocally,
                   Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
  QTimer::singleShot(kAnswerLocallyAtTheLatestMs, host, answerLocally);
  connectServices(*host);
  app.hooks().setReport(host->links.failureReport);
  // The files of the screen the role gate will most likely show first begin loading on the engine's own thread,
  // once the root page's have, while start-up goes on here: the first screen's types are then ready, or nearly,
  // when the root view asks for them.
  if (const QUrl first = likelyFirstPage(app.prefs()); first.isValid())
    host->firstPage = new QQmlComponent(engine, first, QQmlComponent::Asynchronous, host);
  app.log().add(QStringLiteral("app"), QStringLiteral("Application started."),
                args.isEmpty() ? std::nullopt : std::optional<QString>(args.join(QLatin1Char(' '))));
  // The window: title "Tavrin", no title bar, full screen from the moment the runner shows it.
  host->window.applyStartOptions();
  // The picture cache, bounded for the whole process.
  engine->addImageProvider(
      QString::fromLatin1(PictureProvider::kId),
      new PictureProvider(app.pictureClient(), PictureCache::kMaxBytes, PictureCache::kMaxPictures));

  // The controls style, palette and font, before the first screen is loaded (once; the runner installs them before
  // it makes the window).
  installAppLook();
  qml_services::requireServices(*engine);
  qml_services::attachBrand(*engine, app.brand());
  qml_services::attachElements(*engine, app.elements());
  KioskActivity::attach(*engine, app.kioskActivity());
  Shell::attach(*engine, host->shell);
  SolinLink::attach(*engine, host->solin);
  addModuleRoot(*engine);
  view->setResizeMode(QQuickView::SizeRootObjectToView);
  // The root page (loading since the runner began it); the window is shown once start-up has put the root view in it.
  view->setSource(QUrl(QString::fromLatin1(kRootPage)));
  delete rootPageLoading();
  if (view->status() != QQuickView::Ready || !view->rootObject()) {
    for (const auto& e : view->errors())
      app.log().add(QStringLiteral("app"), QStringLiteral("The root page could not be created."), e.toString(),
                    LogLevel::error);
    return 1;
  }
  std::function<void()> onScreen;
  if (on_screen) onScreen = [on_screen, context] { on_screen(context); };
  runCaught(startAndShow(host, std::move(onScreen)), &app.hooks());
  return 0;
}
