/*
 * Turns each button press into one request: the text is checked, `solinRequestMayGo` sets the busy
 * flag, and a coroutine goes to `solinRunRequest`, which nobody awaits. The coroutines take what
 * they send by value and touch the form again only after a wait through its `scope_`. A
 * `SolinApiException` becomes the error line. Another failure is rethrown once the form is free
 * again, so that it ends in the device log. The reset form uses `resetId_` as its stage: `start`
 * fills it, `finish` needs it and `back` drops it.
 */
#include "solin/screens/sign_in.h"

#include "core/platform/tasks.h"
#include "solin/mode/solin_backup.h"
#include "solin/screens/register_flow.h"
#include "solin/screens/setup_summary.h"
#include "solin/screens/solin_link.h"
#include "solin/screens/solin_request.h"
#include "solin/solin_session.h"

#include <QQmlEngine>

namespace tavrin {

// --- sign-in ---------------------------------------------------------------------------------------------------

SolinSignInState::SolinSignInState(QObject* parent) : QObject(parent) {}

// A link given through `setLink` before this point wins over the engine's. With neither, `link_`
// stays null and `solinRequestMayGo` lets nothing go.
void SolinSignInState::componentComplete() {
  if (!link_) link_ = SolinLink::of(qmlEngine(this));
}

void SolinSignInState::signIn() {
  // Only the e-mail is trimmed; a password of spaces counts as typed and is sent as it is.
  const QString problem =
      email_.trimmed().isEmpty() || password_.isEmpty() ? QStringLiteral("Enter your e-mail and password.") : QString();
  // A sign-in that goes takes the notice away with the error.
  if (!solinRequestMayGo(busy_, error_, link_, problem, [this] {
        // This callback runs for a refused press as well. `busy_` is already set when the request
        // goes, so with a typing problem the notice stays beside the error.
        if (busy_) notice_.clear();
        Q_EMIT changed();
      }))
    return;
  const SolinApi api = link_->api();
  const QString deviceId = link_->services().session->deviceId();
  solinRunRequest(link_, run(this, link_, api, email_.trimmed(), password_, deviceId),
                  QStringLiteral("signing the shop in"));
}

namespace {

// What a sign-in came to: the account service's answer and whether the shop it opened is empty.
struct SignedIn {
  // Holds either the value or the kept failure, so `run` can clear the busy flag before it deals
  // with a failure.
  Kept<SolinAuth> answer;
  bool empty = false;
};

// Signs the shop in: once the account service said yes, the till's session takes the account whatever becomes of
// the page meanwhile. It holds what it needs itself.
QCoro::Task<SignedIn> signInShop(QPointer<SolinLink> link, SolinApi api, QString email, QString password,
                                 QString deviceId) {
  auto asking = keepingFailure(api.signIn(email, password, deviceId));
  SignedIn out;
  out.answer = co_await std::move(asking);
  const Kept<SolinAuth>& r = out.answer;
  // The link may have gone during the wait, so it is looked at again here, and once more after the
  // session's own sign-in. When it is gone, `empty` stays false.
  if (r.value && link && link->ready()) {
    auto signingIn = link->services().session->signIn(r.value->token, r.value->account, r.value->dojoIds);
    co_await std::move(signingIn);
    if (link) out.empty = link->services().backup->shopIsEmpty(r.value->account.id);
  }
  co_return out;
}

}  // namespace

QCoro::Task<> SolinSignInState::run(SolinSignInState* self, QPointer<SolinLink> link, SolinApi api, QString email,
                                    QString password, QString deviceId) {
  // `signInShop` is not given `self`; only the wait for it belongs to the form's scope.
  auto signing = signInShop(link, std::move(api), std::move(email), std::move(password), std::move(deviceId));
  const SignedIn done = co_await self->scope_(std::move(signing));
  const Kept<SolinAuth>& r = done.answer;
  const std::optional<SolinApiException> refused = r.failureAs<SolinApiException>();
  // The flag falls before the outcomes part, so none of the ways out below leaves the form locked.
  self->busy_ = false;
  if (refused) self->error_ = refused->message();
  Q_EMIT self->changed();
  // Time-outs and an unreachable service also arrive as `SolinApiException` and have shown their
  // text by now. What is rethrown here left the error line empty.
  if (!r.value) {
    if (!refused) r.rethrow();
    co_return;
  }
  if (done.empty) {
    Q_EMIT self->restoreRequested();
    co_return;
  }
  const QString menu = link ? link->services().session->menuChoice() : QString();
  Q_EMIT self->readyRequested(SolinSetupSummary::signedIn(r.value->account, menu).forScreen());
}

// The e-mail stays, so only the new password has to be typed. The notice set here lasts until the
// next sign-in that goes.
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

// Sending again from the code stage leaves the held id in place until a new answer replaces it, so
// a failed attempt does not throw the user back.
void SolinResetState::start() {
  const QString problem =
      solinEmailLooksRight(email_) ? QString() : QStringLiteral("Enter the e-mail address you registered with.");
  if (!solinRequestMayGo(busy_, error_, link_, problem, [this] { Q_EMIT changed(); })) return;
  solinRunRequest(link_, runStart(this, link_->api(), email_.trimmed()), QStringLiteral("asking for a reset code"));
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
    // What was typed belonged to the earlier request, so the field empties with each new id.
    self->code_.clear();
  }
  Q_EMIT self->changed();
  if (!r.value && !refused) r.rethrow();
}

// The code is checked before the password and only the first problem shows: with "12345" and a
// password of 7 characters, the line speaks of the code.
void SolinResetState::finish() {
  if (!resetId_) return;
  const QString problem = !solinSixDigits(code_)      ? QStringLiteral("Enter the 6-digit code from the e-mail.")
                          : newPassword_.size() < 8 ? QStringLiteral("The new password needs at least 8 characters.")
                                                    : QString();
  if (!solinRequestMayGo(busy_, error_, link_, problem, [this] { Q_EMIT changed(); })) return;
  solinRunRequest(link_, runFinish(this, link_->api(), *resetId_, code_, newPassword_),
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

// Ignored while a request runs; otherwise the answer to `start` could set `resetId_` after the
// user had left the code stage.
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
