#pragma once
// The shell's test bench: a device session over a temporary data folder, an in-memory secure store and a fake
// cloud on 127.0.0.1, the manager session over that cloud with its sign-in, the stand-alone shop (its session, mode switch and backups), a role gate with recording effects, a
// customer display over a fake window, the root's questions, and the `Shell` object that screens find them in.
// GoogleTest programs and the QML tests (attached to their engine) use the same bench.

#include "core/platform/clock.h"
#include "core/platform/dev_log.h"
#include "core/platform/preferences.h"
#include "core/platform/secure_store.h"
#include "roles/manager/manager_entry.h"
#include "roles/manager/manager_session.h"
#include "session/device_session.h"
#include "shell/customer_display.h"
#include "shell/launch_links.h"
#include "shell/role_gate.h"
#include "shell/root_questions.h"
#include "shell/shell.h"
#include "shell/side_sessions.h"
#include "solin/mode/solin_stack.h"
#include "solin/screens/solin_link.h"
#include "ui/staff_pin.h"
#include "shell/window_control.h"
#include "support/fake_http_server.h"
#include "support/graph/service_graph.h"
#include "support/test_env.h"

#include <QObject>
#include <QStringList>
#include <memory>

class QQmlEngine;

namespace tavrin::test {

// A token long enough to be taken as one.
inline const QString kBenchToken = QStringLiteral("dev_tok_0123456789abcdef");

// A window and its displays as the test sets them; every request is recorded.
class FakeWindow : public WindowManager, public DisplayEnumerator {
 public:
  QList<QRectF> screens{QRectF(0, 0, 1920, 1080)};
  QRectF primaryScreen{0, 0, 1920, 1080};
  bool enumeratorFails = false;
  bool boundsFail = false;
  QStringList calls;  // "fullScreen", "leaveFullScreen", "frameless", "bounds x,y wxh"

  bool fullScreen() override;
  bool leaveFullScreen() override;
  bool frameless() override;
  bool setBounds(const QRectF& bounds) override;
  std::optional<QList<QRectF>> displays() override;
  std::optional<QRectF> primary() override;
};

class RecordingLock : public KioskLockControl {
 public:
  bool available = false;
  int inits = 0, engages = 0, releases = 0;
  QCoro::Task<> init() override;
  QCoro::Task<> engage() override;
  QCoro::Task<> release() override;
  bool locked() const override { return locked_; }

 private:
  bool locked_ = false;
};

class RecordingSharing : public PrinterSharing {
 public:
  QList<bool> calls;
  bool running = false;
  int starts = 0, stops = 0;
  void apply(bool share) override;
};

class RecordingChrome : public SystemChrome {
 public:
  QStringList calls;  // "immersive", "edgeToEdge", "portrait", "allOrientations"
  void setImmersive(bool fullScreen) override;
  void portraitOnly() override;
  void allOrientations() override;
};

class ShellBench : public QObject {
  Q_OBJECT

 public:
  // `thanksMs`: the customer display's thank-you (short in tests).
  explicit ShellBench(int thanksMs = CustomerDisplay::kThanksMs, QObject* parent = nullptr);
  ~ShellBench() override;

  // Loads the device session (as start-up does) and starts the gate.
  void load();

  // Pairs the device with a device token against the fake cloud, which answers a profile with `role`, the hub
  // flag and the realtime mode. Waits until the pairing has finished; false when it failed.
  Q_INVOKABLE bool pairAs(const QString& role, bool isMaster = false, const QString& realtime = QStringLiteral("client"));
  // The profile refresh brings another role, hub flag, realtime mode or lock setting (`sharePrinter` only reaches
  // the device at pairing).
  Q_INVOKABLE bool applyProfile(const QString& role, bool isMaster = false,
                                const QString& realtime = QStringLiteral("client"), bool kioskLock = false,
                                bool sharePrinter = false);
  // Answers the cloud's next pairing requests with this role (for screens that pair themselves).
  Q_INVOKABLE void answerPairingAs(const QString& role);
  Q_INVOKABLE void unpair();
  Q_INVOKABLE int requestCount(const QString& path) const;
  // The customer display as the till drives it: `lines` is a list of {qty, name, options: [..], price}.
  Q_INVOKABLE void showCart(const QVariantList& lines, const QString& currency, double total);
  Q_INVOKABLE void payment(double amount, const QString& currency) { customerDisplay->payment(amount, currency); }
  Q_INVOKABLE void paid() { customerDisplay->paid(); }
  // Two monitors side by side (1920 x 1080, then 1024 x 768 to its right) and the display switched on or off.
  Q_INVOKABLE void twoMonitors(bool on);
  // The platform offers a screen lock (the recording lock then locks when engaged).
  Q_INVOKABLE void offerScreenLock(bool on) { lock.available = on; }
  // The fake cloud's standing answer for one route: `body` is JSON text (or any text with `raw`).
  Q_INVOKABLE void answer(const QString& method, const QString& path, int status, const QString& body,
                          int delayMs = 0);
  // The bodies of the requests that reached one route, as JSON texts, oldest first.
  Q_INVOKABLE QStringList bodiesTo(const QString& method, const QString& path) const;
  // Signs the manager in against the fake cloud (a staff login of "Ada Lovelace" at "the-crown").
  Q_INVOKABLE bool signInManager();
  Q_INVOKABLE bool managerSignedIn() const { return manager->signedIn(); }

  // The stand-alone shop: signs an account in (held in set-up unless `released`), or out (the shop goes too).
  Q_INVOKABLE bool solinSignIn(const QString& accountJson, bool released = false);
  Q_INVOKABLE void solinSignOut();
  // An account's shop on this device with one menu item (not empty any more).
  Q_INVOKABLE void solinSeedShop(const QString& accountId);
  // Nothing can open an account's shop on this device (its database is a folder).
  Q_INVOKABLE void solinBlockShop(const QString& accountId);
  // The fake account service's latest backup: the gzip of `fileJson`, made at `backupAt` (ISO 8601, or "").
  Q_INVOKABLE void answerLatestBackup(const QString& fileJson, const QString& backupAt);
  Q_INVOKABLE void advanceClock(double ms) { clock.advance(qint64(ms)); }
  // Sends a backup of the installed shop now; whether it went.
  Q_INVOKABLE bool solinBackupNow();
  // Forgets every scripted answer and recorded request of the fake cloud.
  Q_INVOKABLE void resetCloud();

  // What start-up does once the launch-time services have started: the root page shows the root view.
  Q_INVOKABLE void showRootView() { shell.markStarted(); }

  // Makes the bench the engine's shell and gives screens `TestShell`.
  void attach(QQmlEngine& engine);

  static QByteArray profileOf(const QString& role, bool isMaster, const QString& realtime, bool kioskLock,
                              bool sharePrinter);

  TempDataDir data;
  FakeClock clock;
  // Dojo's API base for the card-machine set-up's own clients (a fake provider on 127.0.0.1); empty: none.
  QString dojoBase;
  FakeHttpServer cloud;
  std::unique_ptr<Preferences> prefs;
  std::unique_ptr<DevLog> log;
  MemorySecureStore secrets;
  ServiceGraph graph{GraphRoots{clock, secrets, [this]() -> Preferences& { return *prefs; },
                                [this]() -> DevLog& { return *log; }}};
  std::unique_ptr<DeviceSession> session;
  std::unique_ptr<ManagerSession> manager;
  std::unique_ptr<ManagerLogin> managerLogin;
  std::unique_ptr<StaffPin> pins;
  std::unique_ptr<SolinStack> solinStack;
  SolinSession* solin = nullptr;
  SolinLink solinLink{nullptr};
  RoleAppFactory roleApps;
  RecordingLock lock;
  RecordingSharing sharing;
  RecordingChrome chrome;
  std::unique_ptr<RoleGate> gate;
  FakeWindow window;
  std::unique_ptr<CustomerDisplay> customerDisplay;
  RootQuestions questions;
  Shell shell{nullptr};
};

}  // namespace tavrin::test
