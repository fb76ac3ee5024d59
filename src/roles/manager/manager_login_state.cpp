/*
 * Runs the manager sign-in and keeps what its screen shows. The form and the branch choice both
 * lead to one start step, which lets a single attempt run at a time. An attempt ends in success,
 * an error text or a list of branches to choose from, and a chosen branch repeats the sign-in with
 * the texts still held.
 */
#include "roles/manager/manager_login_state.h"

#include "core/platform/tasks.h"
#include "roles/manager/manager_session.h"

#include <QVariantMap>

namespace tavrin {

ManagerLoginState::ManagerLoginState(QObject* parent) : QObject(parent) {}

QObject* ManagerLoginState::sessionObject() const { return session_.data(); }
// An object of another type casts to null, which leaves no session and makes start() do nothing.
void ManagerLoginState::setSessionObject(QObject* session) { setSession(qobject_cast<ManagerSession*>(session)); }
void ManagerLoginState::setSession(ManagerSession* session) {
  if (session == session_) return;
  session_ = session;
  Q_EMIT changed();
}

void ManagerLoginState::setTexts(const QString& email, const QString& password) {
  email_ = email;
  password_ = password;
  Q_EMIT changed();
}

void ManagerLoginState::submit() { start(std::nullopt); }

void ManagerLoginState::pickBranch(int index) {
  if (index < 0 || index >= branches_.size()) return;
  start(branches_[index].toMap().value(QStringLiteral("subdomain")).toString());
}

void ManagerLoginState::back() {
  if (!choosing_) return;
  choosing_ = false;
  branches_.clear();
  Q_EMIT changed();
}

void ManagerLoginState::start(std::optional<QString> subdomain) {
  if (busy_ || !session_) return;
  busy_ = true;
  error_.clear();
  Q_EMIT changed();
  // The texts are passed as copies, so typing during the attempt does not change it.
  run(session_, email_, password_, std::move(subdomain));
}

QCoro::Task<> ManagerLoginState::run(QPointer<ManagerSession> session, QString email, QString password,
                                     std::optional<QString> subdomain) {
  const Kept<void> outcome = co_await scope_(keepingFailure(session->signIn(email, password, subdomain)));
  busy_ = false;
  // Tested before the general failure, because several branches lead to a choice and not to an
  // error text. Any other failure leaves an open choice in place, so another branch can be tried.
  if (const std::optional<MultipleBranches> several = outcome.failureAs<MultipleBranches>()) {
    QVariantList list;
    for (const Branch& b : several->branches())
      list << QVariantMap{{QStringLiteral("name"), b.name}, {QStringLiteral("subdomain"), b.subdomain}};
    branches_ = list;
    choosing_ = true;
  } else if (outcome.failed()) {
    error_ = ManagerSession::screenText(outcome.failure);
  }
  Q_EMIT changed();
  // Emitted last, when busy_ is already down and changed() has gone out, so a handler that closes
  // the screen finds the state settled.
  if (!outcome.failed()) Q_EMIT signedIn();
}

}  // namespace tavrin
