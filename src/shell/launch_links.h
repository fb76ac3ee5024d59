#pragma once
// What the shell needs of services that other parts of the application provide: small interfaces, each with a
// default that does nothing, so that the shell runs (and is tested) before those services exist and whatever is
// absent is simply skipped.
//
// The application connects the real services where it creates them (src/app).

#include <QMap>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class QQmlEngine;
class QQuickItem;

namespace tavrin {

// The failure report of the remote-support agent: each failure that is news, with its kind ("zone" for errors
// that escaped asynchronous work, `FailureHooks::kDrawKind` for screens that failed). Never waited for; a report
// that fails is the agent's to swallow.
class FailureReport {
 public:
  virtual ~FailureReport() = default;
  virtual void report(const QString& error, const QString& kind, const std::optional<QString>& stack) = 0;
};

// What the remote-support agent is started with.
struct SupportAgentConfig {
  QString baseUrl;                                   // the support service's HTTPS address
  QString app = QStringLiteral("tavrin");
  std::function<QString()> device;                   // the device id, read each time the agent asks
  std::function<QString()> customer;                 // the branch subdomain, read each time the agent asks
  QString version = QStringLiteral("unknown");       // the build number as text
  std::optional<QString> model;                      // absent
  QString os = QStringLiteral("windows");
  std::optional<QString> extraDiag;                  // absent
  std::function<QStringList()> logs;                 // every device log line, oldest first: "HH:MM:SS tag: message"
  std::function<QQuickItem*()> root;                 // the item around the whole application (screen pictures)
  // Actions the support service may ask for, by name; each answers a text.
  QMap<QString, std::function<QCoro::Task<QString>()>> actions;
  int pollEverySeconds = 20;
  std::function<void(const QString& what, const QString& why)> log;  // where a failure of the agent is told
};

class SupportAgent {
 public:
  virtual ~SupportAgent() = default;
  // Starts the agent (its command poll); not waited for.
  virtual void start(SupportAgentConfig config) = 0;
};

// The Bluetooth sensor service, started once with the device session's scan switch.
class SensorStarter {
 public:
  virtual ~SensorStarter() = default;
  virtual void start(bool bleScan) = 0;
};

// The hub client's two process-wide values: whether it may dial (evaluated at each call) and the device id as
// loaded at start.
class HubClientValues {
 public:
  virtual ~HubClientValues() = default;
  virtual void set(std::function<bool()> pairedCheck, QString deviceId) = 0;
};

// The on-screen number pad for numeric fields, installed once on the engine that shows the screens.
class NumberPadInstaller {
 public:
  virtual ~NumberPadInstaller() = default;
  virtual void install(QQmlEngine& engine) = 0;
};

// The kiosk screen lock. Without one nothing is ever locked. While it is locked the gate puts the escape corner
// (`KioskEscape`) over the role's screens.
class KioskLockControl {
 public:
  virtual ~KioskLockControl() = default;
  // Settles whether the platform offers a lock.
  virtual QCoro::Task<> init() { co_return; }
  virtual QCoro::Task<> engage() { co_return; }
  virtual QCoro::Task<> release() { co_return; }
  virtual bool locked() const { return false; }
};

// Sharing this device's printer on the network; starts or stops only when the wanted state differs.
class PrinterSharing {
 public:
  virtual ~PrinterSharing() = default;
  virtual void apply(bool share) = 0;
};

// The system chrome: system bars and screen orientation. A desktop has neither; the requests are made all the
// same and the default only remembers the last of each.
class SystemChrome {
 public:
  virtual ~SystemChrome() = default;
  // Full screen: bars hidden (sticky immersive); otherwise shown edge to edge.
  virtual void setImmersive(bool fullScreen) { immersive_ = fullScreen; }
  virtual void portraitOnly() { portrait_ = true; }
  virtual void allOrientations() { portrait_ = false; }
  std::optional<bool> immersive() const { return immersive_; }
  bool portrait() const { return portrait_; }

 private:
  std::optional<bool> immersive_;
  bool portrait_ = false;
};

// The services of this kind that the application hands to the shell; each may be absent.
struct LaunchLinks {
  FailureReport* failureReport = nullptr;
  SupportAgent* supportAgent = nullptr;
  SensorStarter* sensors = nullptr;
  HubClientValues* hubClient = nullptr;
  NumberPadInstaller* numberPad = nullptr;
  KioskLockControl* kioskLock = nullptr;
  PrinterSharing* printerSharing = nullptr;
  SystemChrome* chrome = nullptr;
  // The device agent's restart, offered to the support service as its "restart" action.
  std::function<QCoro::Task<QString>()> restartSelf;
};

}  // namespace tavrin
