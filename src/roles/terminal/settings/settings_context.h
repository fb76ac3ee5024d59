#pragma once
// What every part of the till settings works with: the till's and the application's objects (`SettingsServices`,
// gathered once when a settings screen opens) and, per screen, its questions and its notices (`SettingsContext`).
//
// The till's own objects (feed, table store, menu, card reader) are held weakly: they end with the till, which may
// go before the screens over it. Everything the process keeps (the device session, the manager session, the
// stand-alone account, the customer display, the shared elements) outlives every screen.

#include "roles/terminal/settings/settings_asks.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace tavrin {

class Clock;
class CustomerDisplay;
class DevLog;
class DeviceSession;
class HttpClient;
class LocalStore;
class ManagerSession;
class MenuArrange;
class MenuRepo;
class MenuRepoLink;
class PaymentGateway;
class Preferences;
class SolinBackup;
class SolinSession;
class StaffPin;
class TablesState;
class TerminalState;
class TillCustomise;

// How long each request of the settings may take; tests shorten them.
struct SettingsTimings {
  int pinChangeMs = 15000;
  int sensorKeyMs = 12000;
  int floorLoadMs = 20000;
};

struct SettingsServices {
  SettingsServices(DeviceSession& session, HttpClient& http, DevLog& log, Preferences& prefs, const Clock& clock)
      : session(session), http(http), log(log), prefs(prefs), clock(clock) {}

  DeviceSession& session;
  HttpClient& http;
  DevLog& log;
  Preferences& prefs;
  const Clock& clock;
  QPointer<ManagerSession> manager;
  QPointer<TerminalState> feed;
  QPointer<TablesState> tables;
  QPointer<MenuRepo> menu;
  QPointer<MenuRepoLink> menuLink;  // the staff list as the PIN sheet reads it
  QPointer<PaymentGateway> gateway;
  QPointer<SolinSession> solin;
  QPointer<SolinBackup> backup;
  QPointer<CustomerDisplay> customerDisplay;
  QPointer<TillCustomise> customise;
  QPointer<MenuArrange> arrange;
  StaffPin* pins = nullptr;
  LocalStore* store = nullptr;
  // This machine's address on the shop's network, asked once per screen.
  std::function<std::optional<QString>()> lanAddress;
  int build = 0;
  SettingsTimings timings = {};
};

using SettingsServicesPtr = std::shared_ptr<const SettingsServices>;

// One screen's questions and notices.
class SettingsContext : public QObject {
  Q_OBJECT

 public:
  static constexpr int kErrorMs = 4000;
  static constexpr int kCopiedMs = 1400;

  SettingsContext(SettingsServicesPtr services, SettingsAsks* asks, QObject* parent = nullptr);

  const SettingsServices& s() const { return *services_; }
  const SettingsServicesPtr& services() const { return services_; }
  // None once the screen that answers them has gone.
  SettingsAsks* asks() const { return asks_; }
  void setAsks(SettingsAsks* asks) { asks_ = asks; }

  // A manager is signed in (the manager API's token is held).
  bool managerSignedIn() const;
  // A signed-in manager; otherwise the red notice "Sign in as manager first — Settings › Staff › Manager".
  bool needManager();
  // A notice at the bottom of the screen for `ms`.
  void say(const QString& text, int ms);
  // A red notice of a failure's text (without a leading "Exception: ").
  void sayError(const QString& text);
  // Puts `text` on the clipboard and says `label` + " copied" for 1.4 s.
  void copy(const QString& label, const QString& text);
  // The text of an exception, for the screen.
  static QString failureText(std::exception_ptr error);

  // This machine's address on the shop's network, once it is known (the screen asks once when it opens).
  const std::optional<QString>& lanAddress() const { return lanAddress_; }
  void setLanAddress(std::optional<QString> address);

 Q_SIGNALS:
  void notice(const QString& text, int ms, bool error);
  void lanAddressChanged();

 private:
  SettingsServicesPtr services_;
  SettingsAsks* asks_;
  std::optional<QString> lanAddress_;
};

}  // namespace tavrin
