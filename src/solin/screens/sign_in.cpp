#include "solin/screens/sign_in.h"

#include "core/platform/tasks.h"
#include "solin/mode/solin_backup.h"
#include "solin/screens/register_flow.h"
#include "solin/screens/setup_summary.h"
#include "solin/screens/solin_link.h"
#include "solin/solin_session.h"

#include <QQmlEngine>

namespace tavrin {

// --- sign-in ---------------------------------------------------------------------------------------------------

SolinSignInState::SolinSignInState(QObject* parent) : QObject(parent) {}

void SolinSignInState::componentComplete() {
  if (!link_) link_ = SolinLink::of(qmlEngine(this));
}

void SolinSignInState::signIn() {
  if (busy_) return;
  if (email_.trimmed().isEmpty() || password_.isEmpty()) {
    error_ = QStringLiteral("Enter your e-mail and password.");
    Q_EMIT changed();
    return;
  }
  if (!link_ || !link_->ready()) return;
  busy_ = true;
  error_.clear();
  notice_.clear();
  Q_EMIT changed();
  const SolinApi api = link_->api();
  const QString deviceId = link_->services().session->deviceId();
  runDetached(run(this, link_, api, email_.trimmed(), password_, deviceId), solinLogOf(link_), QStringLiteral("solin"),
              QStringLiteral("signing the shop in"));
}

QCoro::Task<> SolinSignInState::run(QPointer<SolinSignInState> self, QPointer<SolinLink> link, SolinApi api,
                                    QString email, QString password, QString deviceId) {
  auto asking = keepingFailure(api.signIn(email, password, deviceId));
  const Kept<SolinAuth> r = co_await std::move(asking);
  const std::optional<SolinApiException> refused = r.failureAs<SolinApiException>();
  bool empty = false;
  if (r.value && link && link->ready()) {
    auto signingIn = link->services().session->signIn(r.value->token, r.value->account, r.value->dojoIds);
    co_await std::move(signingIn);
    if (link) empty = link->services().backup->shopIsEmpty(r.value->account.id);
  }
  if (!self) co_return;
  self->busy_ = false;
  if (refused) self->error_ = refused->message();
  Q_EMIT self->changed();
  if (!r.value) {
    if (!refused) r.rethrow();
    co_return;
  }
  if (empty) {
    Q_EMIT self->restoreRequested();
    co_return;
  }
  const QString menu = link ? link->services().session->menuChoice() : QString();
  Q_EMIT self->readyRequested(SolinSetupSummary::signedIn(r.value->account, menu).forScreen());
}

void SolinSignInState::passwordChanged() {
  password_.clear();
  error_.clear();
  notice_ = QStringLiteral("Password changed. Sign in with the new one.");
  Q_EMIT changed();
}

// --- password reset --------------------------------------------------------------------------------------------

SolinResetState::SolinResetState(QObject* parent) : QObject(parent) {}

void SolinResetState::componentComplete() {
  if (!link_) link_ = SolinLink::of(qmlEngine(this));
}

void SolinResetState::start() {
  if (busy_) return;
  if (!solinEmailLooksRight(email_)) {
    error_ = QStringLiteral("Enter the e-mail address you registered with.");
    Q_EMIT changed();
    return;
  }
  if (!link_ || !link_->ready()) return;
  busy_ = true;
  error_.clear();
  Q_EMIT changed();
  const SolinApi api = link_->api();
  runDetached(runStart(this, api, email_.trimmed()), solinLogOf(link_), QStringLiteral("solin"),
              QStringLiteral("asking for a reset code"));
}

QCoro::Task<> SolinResetState::runStart(SolinResetState* self, SolinApi api, QString email) {
  auto asking = keepingFailure(api.resetStart(email));
  const Kept<QString> r = co_await self->scope_(std::move(asking));
  const std::optional<SolinApiException> refused = r.failureAs<SolinApiException>();
  self->busy_ = false;
  if (refused) self->error_ = refused->message();
  // The service does not say whether the address has an account: the code stage follows even without an id.
  if (r.value) {
    self->resetId_ = *r.value;
    self->code_.clear();
  }
  Q_EMIT self->changed();
  if (!r.value && !refused) r.rethrow();
}

void SolinResetState::finish() {
  if (!resetId_ || busy_) return;
  if (!solinSixDigits(code_)) {
    error_ = QStringLiteral("Enter the 6-digit code from the e-mail.");
    Q_EMIT changed();
    return;
  }
  if (newPassword_.size() < 8) {
    error_ = QStringLiteral("The new password needs at least 8 characters.");
    Q_EMIT changed();
    return;
  }
  if (!link_ || !link_->ready()) return;
  busy_ = true;
  error_.clear();
  Q_EMIT changed();
  const SolinApi api = link_->api();
  runDetached(runFinish(this, api, *resetId_, code_, newPassword_), solinLogOf(link_), QStringLiteral("solin"),
              QStringLiteral("changing the password"));
}

QCoro::Task<> SolinResetState::runFinish(SolinResetState* self, SolinApi api, QString resetId, QString code,
                                         QString password) {
  auto changing = keepingFailure(api.resetFinish(resetId, code, password));
  const Kept<void> r = co_await self->scope_(std::move(changing));
  const std::optional<SolinApiException> refused = r.failureAs<SolinApiException>();
  if (!r.failed()) {
    Q_EMIT self->done();  // busy stays until the screen has gone
    co_return;
  }
  self->busy_ = false;
  if (refused) self->error_ = refused->message();
  Q_EMIT self->changed();
  if (!refused) r.rethrow();
}

void SolinResetState::back() {
  if (busy_) return;
  if (resetId_) {
    resetId_.reset();
    error_.clear();
    Q_EMIT changed();
    return;
  }
  Q_EMIT closeRequested();
}

}  // namespace tavrin
