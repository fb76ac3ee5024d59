#include "solin/screens/sign_in.h"

#include "core/platform/tasks.h"
#include "solin/mode/solin_backup.h"
#include "solin/screens/register_flow.h"
#include "solin/screens/setup_summary.h"
#include "solin/screens/solin_link.h"
#include "solin/solin_session.h"

#include <QQmlEngine>
#include <QRegularExpression>

namespace tavrin {

namespace {

// A request's end: its value, the account service's refusal, or another failure's text.
template <typename T>
struct Outcome {
  std::optional<T> value;
  std::optional<SolinApiException> refused;
  QString failure;
};

template <typename T>
QCoro::Task<Outcome<T>> outcomeOf(QCoro::Task<T> task) {
  Outcome<T> out;
  try {
    T value = co_await std::move(task);
    out.value.emplace(std::move(value));
  } catch (const SolinApiException& e) {
    out.refused = e;
  } catch (const std::exception& e) {
    out.failure = QString::fromUtf8(e.what());
  }
  co_return out;
}

QCoro::Task<bool> doneOf(QCoro::Task<> task) {
  co_await std::move(task);
  co_return true;
}

DevLog* logOf(const QPointer<SolinLink>& link) { return link ? link->services().log : nullptr; }

}  // namespace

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
  runDetached(run(this, link_, api, email_.trimmed(), password_, deviceId), logOf(link_), QStringLiteral("solin"),
              QStringLiteral("signing the shop in"));
}

QCoro::Task<> SolinSignInState::run(QPointer<SolinSignInState> self, QPointer<SolinLink> link, SolinApi api,
                                    QString email, QString password, QString deviceId) {
  auto asking = outcomeOf(api.signIn(email, password, deviceId));
  const Outcome<SolinAuth> r = co_await std::move(asking);
  bool empty = false;
  if (r.value && link && link->ready()) {
    auto signingIn = link->services().session->signIn(r.value->token, r.value->account, r.value->dojoIds);
    co_await std::move(signingIn);
    if (link) empty = link->services().backup->shopIsEmpty(r.value->account.id);
  }
  if (!self) co_return;
  self->busy_ = false;
  if (r.refused) self->error_ = r.refused->message();
  Q_EMIT self->changed();
  if (!r.value) {
    if (!r.refused) throw std::runtime_error(r.failure.toStdString());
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
  static const QRegularExpression email(QStringLiteral("^[^@\\s]+@[^@\\s]+\\.[^@\\s]+$"));
  if (!email.match(email_.trimmed()).hasMatch()) {
    error_ = QStringLiteral("Enter the e-mail address you registered with.");
    Q_EMIT changed();
    return;
  }
  if (!link_ || !link_->ready()) return;
  busy_ = true;
  error_.clear();
  Q_EMIT changed();
  const SolinApi api = link_->api();
  runDetached(runStart(this, api, email_.trimmed()), logOf(link_), QStringLiteral("solin"),
              QStringLiteral("asking for a reset code"));
}

QCoro::Task<> SolinResetState::runStart(QPointer<SolinResetState> self, SolinApi api, QString email) {
  auto asking = outcomeOf(api.resetStart(email));
  const Outcome<QString> r = co_await std::move(asking);
  if (!self) co_return;
  self->busy_ = false;
  if (r.refused) self->error_ = r.refused->message();
  // The service does not say whether the address has an account: the code stage follows even without an id.
  if (r.value) {
    self->resetId_ = *r.value;
    self->code_.clear();
  }
  Q_EMIT self->changed();
  if (!r.value && !r.refused) throw std::runtime_error(r.failure.toStdString());
}

void SolinResetState::finish() {
  if (!resetId_ || busy_) return;
  static const QRegularExpression six(QStringLiteral("^[0-9]{6}$"));
  if (!six.match(code_).hasMatch()) {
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
  runDetached(runFinish(this, api, *resetId_, code_, newPassword_), logOf(link_), QStringLiteral("solin"),
              QStringLiteral("changing the password"));
}

QCoro::Task<> SolinResetState::runFinish(QPointer<SolinResetState> self, SolinApi api, QString resetId, QString code,
                                         QString password) {
  auto changing = outcomeOf(doneOf(api.resetFinish(resetId, code, password)));
  const Outcome<bool> r = co_await std::move(changing);
  if (!self) co_return;
  if (r.value) {
    Q_EMIT self->done();  // busy stays until the screen has gone
    co_return;
  }
  self->busy_ = false;
  if (r.refused) self->error_ = r.refused->message();
  Q_EMIT self->changed();
  if (!r.refused) throw std::runtime_error(r.failure.toStdString());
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
