/*
 * Moves the restore page from one stage to the next: look() asks the account service for the
 * latest backup, a backup that is found is kept in latest_, and restore() hands a copy of it to
 * the backup service. The stage string is also the gate, since look() does nothing while
 * "restoring" and restore() starts only from "found". Both hand their work to static coroutines
 * that wait through scope_. With no backup, or after a restore that worked, control goes to
 * carryOn(), which leaves the screen.
 */
#include "solin/screens/restore_screen.h"

#include "core/platform/dev_log.h"
#include "core/platform/tasks.h"
#include "solin/mode/solin_backup.h"
#include "solin/screens/setup_summary.h"
#include "solin/screens/solin_link.h"
#include "solin/screens/solin_request.h"
#include "solin/solin_session.h"

#include <QQmlEngine>

namespace tavrin {

namespace {
const QString kSolin = QStringLiteral("solin");

// The restore runs to its end, and a failure of it is logged, whatever becomes of the screen meanwhile.
QCoro::Task<Kept<RestoreResult>> restoreLogged(QCoro::Task<RestoreResult> restoring, QPointer<DevLog> log) {
  // The failure is held as a value, so it can be logged here and still be handed back to the
  // caller.
  Kept<RestoreResult> r = co_await keepingFailure(std::move(restoring));
  if (r.failed() && log) log->add(kSolin, QStringLiteral("the restore did not finish"), r.text(), LogLevel::error);
  co_return r;
}
}  // namespace

SolinRestoreState::SolinRestoreState(QObject* parent) : QObject(parent) {}

void SolinRestoreState::componentComplete() {
  if (!link_) link_ = SolinLink::of(qmlEngine(this));
}

void SolinRestoreState::setStage(const QString& stage, const QString& error) {
  // Callers that pass no error clear the last one, so an old message does not outlive its stage.
  stage_ = stage;
  error_ = error;
  Q_EMIT changed();
}

QString SolinRestoreState::lead() const {
  QString text = QStringLiteral("Your shop was backed up");
  if (latest_ && latest_->backupAt) {
    // The time is shown on the device's own clock: 14:05 UTC reads 15:05 during British summer
    // time.
    const QDateTime at = latest_->backupAt->toLocalTime();
    text += QStringLiteral(" from ") + at.toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral(" at ") +
            at.toString(QStringLiteral("HH:mm"));
  }
  return text + QStringLiteral(". Restoring brings its menu, staff, tables, settings and sales to this device, and "
                               "this device becomes your till.");
}

void SolinRestoreState::look() {
  if (stage_ == QLatin1String("restoring") || !link_ || !link_->ready()) return;
  setStage(QStringLiteral("looking"));
  const SolinApi api = link_->api();
  const QString token = link_->services().session->token().value_or(QString());
  solinRunRequest(link_, runLook(this, api, token), QStringLiteral("looking for a backup"));
}

QCoro::Task<> SolinRestoreState::runLook(SolinRestoreState* self, SolinApi api, QString token) {
  std::optional<SolinLatestBackup> latest;
  std::optional<SolinApiException> refused;
  try {
    auto asking = api.latestBackup(token);
    latest = co_await self->scope_(std::move(asking));
  } catch (const SolinApiException& e) {
    refused = e;
  }
  if (refused) {
    self->setStage(QStringLiteral("failed"), refused->message());
    co_return;
  }
  // Having no backup is not an error: the user goes straight on, and "failed" is kept for a
  // refusal by the service.
  if (!latest) {
    self->carryOn();
    co_return;
  }
  self->latest_ = std::move(latest);
  self->setStage(QStringLiteral("found"));
}

void SolinRestoreState::restore() {
  if (stage_ != QLatin1String("found") || !latest_ || !link_ || !link_->ready()) return;
  setStage(QStringLiteral("restoring"));
  const SolinApi api = link_->api();
  solinRunRequest(link_, runRestore(this, link_, api, *latest_), QStringLiteral("restoring the shop"));
}

QCoro::Task<> SolinRestoreState::runRestore(SolinRestoreState* self, QPointer<SolinLink> link, SolinApi api,
                                            SolinLatestBackup latest) {
  if (!link) co_return;
  // The logging wrapper goes inside scope_, which makes it part of the restore itself and not of
  // the screen's wait for it.
  auto restoring = restoreLogged(link->services().backup->restore(latest, api), QPointer<DevLog>(link->services().log));
  const Kept<RestoreResult> r = co_await self->scope_(std::move(restoring));
  if (r.failed()) {
    const auto refused = r.failureAs<SolinApiException>();
    // The stage returns to "found", not "failed": latest_ is still held and restore() accepts only
    // "found", so the user can try again without another look.
    self->setStage(QStringLiteral("found"), refused ? refused->message()
                                                    : QStringLiteral("The backup could not be restored. Please try again."));
    co_return;
  }
  QStringList parts{QStringLiteral("Your shop is back on this device.")};
  if (r.value->missing >= 1)
    parts << QString::number(r.value->missing) +
                 QStringLiteral(" photographs could not be brought back; add them again in the menu.");
  if (r.value->hadCardMachine)
    parts << QStringLiteral("Add your Dojo key again in Card machine: it is never kept in a backup.");
  // The notice goes out before carryOn(), whose signals end this screen.
  Q_EMIT self->notice(parts.join(QLatin1Char(' ')), kNoticeMs);
  self->carryOn();
}

void SolinRestoreState::carryOn() {
  if (!link_ || !link_->ready() || !link_->services().session->account()) {
    Q_EMIT closeRequested();
    return;
  }
  SolinSession& session = *link_->services().session;
  Q_EMIT readyRequested(SolinSetupSummary::signedIn(session.account(), session.menuChoice()).forScreen());
}

}  // namespace tavrin
