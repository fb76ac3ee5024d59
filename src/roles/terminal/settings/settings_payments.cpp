/*
 * Shows how this till takes cards and how the stand-alone shop's backup stands, and runs the
 * dialogs behind those rows. The getters read the session, the gateway and the account on each
 * call. Actions hand a coroutine to run, and the coroutines keep weak pointers to objects that may
 * go during a wait. The backup tile is a section of its own on the same context, owned by the
 * payments section.
 */
#include "roles/terminal/settings/settings_payments.h"

#include "core/platform/clock.h"
#include "core/platform/preferences.h"
#include "feed/terminal_state.h"
#include "payments/payment_gateway.h"
#include "payments/terminal_picker.h"
#include "roles/manager/manager_session.h"
#include "roles/terminal/settings/settings_rules.h"
#include "services/menu_repo.h"
#include "session/device_session.h"
#include "shell/customer_display.h"
#include "solin/mode/solin_backup.h"
#include "solin/solin_session.h"
#include "tables/tables_state.h"
#include "ui/menu_arrange.h"
#include "ui/till_customise.h"

namespace tavrin {

// --- the backup tile -----------------------------------------------------------------------------------------------

BackupTile::BackupTile(SettingsContext& context, QObject* parent) : SettingsSection(context, parent) {
  follow(s().solin);
}

bool BackupTile::shown() const { return s().solin && s().solin->signedIn(); }

bool BackupTile::warning() const {
  // shown() has to come first: it establishes that solin is not null before it is dereferenced.
  return shown() && SolinBackup::serverQuietTooLong(s().solin->backup(), s().clock.now());
}

QString BackupTile::subtitle() const {
  if (!shown()) return {};
  const SolinBackupState& state = s().solin->backup();
  return settings_rules::backupLines(warning(), state.notice.value_or(QString()), SolinBackup::statusLine(state))
      .join(QLatin1Char('\n'));
}

void BackupTile::backUp() {
  // Tested here so that no task is started for nothing, and again in backUpNow, which can be
  // called directly.
  if (!busy_) run(backUpNow(), QStringLiteral("backup"));
}

QCoro::Task<> BackupTile::backUpNow() {
  QPointer<SolinSession> solin = s().solin;
  QPointer<SolinBackup> backup = s().backup;
  if (!solin || !solin->signedIn() || busy_) co_return;
  busy_ = true;
  Q_EMIT changed();
  // Marked as due before sending, so a backup that fails, or that has no SolinBackup to send it,
  // is still owed afterwards.
  solin->markBackupDue(s().clock.now());
  // Starts as failed, so a till without a SolinBackup tells the user that the backup did not go.
  BackupOutcome outcome = BackupOutcome::failed;
  if (backup) outcome = co_await scope_(backup->sendNow(QStringLiteral("manual")));
  busy_ = false;
  Q_EMIT changed();
  // Only sent counts as success; every other outcome gets the second notice.
  ctx_.say(outcome == BackupOutcome::sent ? QStringLiteral("Backed up to Tavrin.")
                                          : QStringLiteral("The backup did not go. It goes the next time the till is online."),
           kNoticeMs);
}

// --- the section ---------------------------------------------------------------------------------------------------

SettingsPayments::SettingsPayments(SettingsContext& context, QObject* parent)
    : SettingsSection(context, parent), backup_(context, this) {
  follow(&s().session);
  follow(s().gateway);
  follow(s().solin);
}

bool SettingsPayments::mobile() const { return s().session.isMobileTill(); }
bool SettingsPayments::solin() const { return s().session.isSolin(); }

QString SettingsPayments::offeredFirst() const {
  const QString id = terminal();
  return id.isEmpty() ? QStringLiteral("None chosen yet") : id;
}

QString SettingsPayments::solinCardLine() const {
  // No account and an account without a card provider look the same to the rule: both give an
  // empty provider.
  QString provider;
  if (s().solin && s().solin->account()) provider = s().solin->account()->cardProvider.value_or(QString());
  return settings_rules::solinCardLine(provider, terminal());
}

QString SettingsPayments::cardRow() const { return settings_rules::cardRow(readerActive(), solin(), terminal()); }
QString SettingsPayments::terminal() const { return s().session.terminalId(); }
// A gateway alone is not enough, it must have an active provider; openReaderNow makes the same
// test before it starts the reader.
bool SettingsPayments::readerActive() const { return s().gateway && s().gateway->active(); }

void SettingsPayments::pickMachine() { run(pickMachineNow(), QStringLiteral("card machine picker")); }
void SettingsPayments::openCardMachine() { run(openCardMachineNow(), QStringLiteral("card machine set-up")); }
void SettingsPayments::openReader() { run(openReaderNow(), QStringLiteral("card reader settings")); }

QCoro::Task<> SettingsPayments::pickMachineNow() {
  SettingsAsks* asks = ctx_.asks();
  if (!asks) co_return;
  DeviceSession* session = &s().session;
  QPointer<DeviceSession> device(session);
  // The picker gets callbacks instead of copied values, so each call reads the session as it is at
  // that moment. Once the session has gone they give empty values.
  PickerDevice pickerDevice;
  pickerDevice.branch = [device] { return device ? device->branchSubdomain() : QString(); };
  pickerDevice.terminalId = [device] { return device ? device->terminalId() : QString(); };
  pickerDevice.cloudBase = [device] { return device ? device->config().cloudBase() : QString(); };
  pickerDevice.headers = [device] { return device ? device->headers() : HttpHeaders{}; };
  // The dialog receives only a raw pointer to the picker, so the picker and the card-machine list
  // are kept in this coroutine while it waits for the answer.
  auto machines = std::make_shared<CardMachines>(s().prefs);
  auto picker = std::make_unique<TerminalPicker>(
      TerminalPicker::Services{s().http, s().log, *machines, std::move(pickerDevice)}, std::nullopt);
  const TerminalPick pick = co_await scope_(asks->pickTerminal(picker.get()));
  // A cancelled pick, or one that names no tpi, leaves the terminal chosen earlier in place.
  if (pick.cancelled || !pick.tpi) co_return;
  session->settings().chooseTerminal(*pick.tpi);
}

QCoro::Task<> SettingsPayments::openCardMachineNow() {
  DeviceSession& session = s().session;
  // Without a screen to ask, the set-up is skipped but the profile is still read again.
  if (SettingsAsks* asks = ctx_.asks()) co_await scope_(asks->cardMachine());
  // The set-up may have chosen another machine: the profile names it.
  co_await scope_(session.refreshMaster());
  Q_EMIT changed();
}

QCoro::Task<> SettingsPayments::openReaderNow() {
  QPointer<PaymentGateway> gateway = s().gateway;
  PaymentProvider* provider = gateway ? gateway->active() : nullptr;
  if (!provider) co_return;
  // The provider has to be ready before its settings open; if it cannot start, the user gets a red
  // notice instead.
  const bool ready = co_await scope_(provider->ensureReady());
  // The gateway may have gone with the till while the reader was starting; then there is nothing
  // to open and no notice is shown.
  if (!gateway) co_return;
  if (ready)
    co_await gateway->openSettings();
  else
    ctx_.sayError(QStringLiteral("Zettle could not start on this device."));
}

}  // namespace tavrin
