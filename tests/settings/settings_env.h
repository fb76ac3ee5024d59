#pragma once
// The till settings' bench: a till paired against the fake cloud (the till's own bench), the settings' services
// gathered from it as the screen gathers them, and their questions answered from a script.

#include "till_env.h"

#include "support/held_port.h"

#include "roles/terminal/settings/settings_asks.h"
#include "roles/terminal/settings/settings_context.h"
#include "roles/terminal/settings/settings_screen_state.h"

#include <deque>
#include <functional>
#include <memory>

namespace tavrin::test {

// Every question answered from what the test put here; each call is recorded.
class ScriptedAsks : public SettingsAsks {
 public:
  std::deque<std::optional<int>> choices;  // taken in order; none left: dismissed
  QStringList chooseTitles;
  QList<QVariantList> chooseEntries;
  std::optional<PinChangeAnswer> pin;
  QList<QPair<QString, int>> pinAsked;
  std::optional<QString> sensor;
  std::optional<QString> text_;
  QStringList textAsked;  // "title|initial"
  std::optional<TableEditAnswer> edit;
  QList<QVariantMap> editAsked;
  std::optional<TableRunAnswer> run;
  QStringList runRooms;
  std::deque<std::optional<NewPersonAnswer>> people;
  QStringList personAsked;  // "bossPin|staffPin"
  bool confirmAnswer = true;
  QStringList confirmAsked;  // "title|text|confirm"
  int unpairAsked = 0;
  int signInAsked = 0;
  std::function<void()> onSignIn;  // what the sign-in screen does (nothing: backed out)
  bool approve = false;
  QStringList managerAsked;
  std::optional<QString> managerPinAnswer;
  QStringList pinSheetFor;
  int managerModeAsked = 0;
  int cardMachineOpened = 0;

  QCoro::Task<std::optional<int>> choose(QString title, QVariantList entries) override;
  QCoro::Task<std::optional<PinChangeAnswer>> changePin(QString name, int digits) override;
  QCoro::Task<std::optional<QString>> sensorKey() override;
  QCoro::Task<std::optional<QString>> text(QString title, QString hint, QString initial) override;
  QCoro::Task<std::optional<TableEditAnswer>> editTable(QVariantMap table, QStringList rooms) override;
  QCoro::Task<std::optional<TableRunAnswer>> addTables(QStringList rooms) override;
  QCoro::Task<std::optional<NewPersonAnswer>> addPerson(QString bossPin, QString staffPin) override;
  QCoro::Task<bool> confirm(QString title, QString text, QString confirm) override;
  QCoro::Task<bool> confirmUnpair() override;
  QCoro::Task<> managerSignIn() override;
  QCoro::Task<bool> askManager(QString reason) override;
  QCoro::Task<std::optional<QString>> managerPin(StaffMember manager,
                                                 std::function<void(const QString&)> onNewHash) override;
  QCoro::Task<> managerMode() override;
  QCoro::Task<> cardMachine() override;
  QCoro::Task<TerminalPick> pickTerminal(TerminalPicker* picker) override;
};

class SettingsTest : public TillTest {
 protected:
  SettingsTest();
  ~SettingsTest() override;

  // A manager, an owner and a waiter; Bo (the owner) has a PIN of his own.
  static Json defaultStaff();
  // Pairs the till with `profile`, starts it and serves it a menu with `staff`.
  void open(const Json& profile = tillProfile(), const Json& staff = defaultStaff());
  // A new roster, as the next bootstrap brings it.
  void serveStaff(const Json& staff);
  // The services the settings screen gathers from the till.
  SettingsServicesPtr services();
  // A settings screen over the till, its notices recorded.
  SettingsScreenState& screen();
  // Signs the manager in against the fake cloud.
  void signInManager();
  // Notices as they were shown: the text, with "! " in front of a red one.
  void record(SettingsPageState& page);
  // The cloud's address set on the device to a port nobody listens on (the cloud is down), and back.
  void cloudDown();
  void cloudUp();
  // Whether a text reached the device log (message or detail).
  bool inLog(const QString& text);

  HeldPort downPort;  // the port of the cloud that is down

  std::unique_ptr<TerminalRoleApp> till;
  ScriptedAsks asks;
  SettingsTimings timings;
  // This machine's address as the screen learns it.
  QString lanAddress = QStringLiteral("192.168.1.57");
  QStringList notices;
  std::unique_ptr<SettingsScreenState> screen_;
};

}  // namespace tavrin::test
