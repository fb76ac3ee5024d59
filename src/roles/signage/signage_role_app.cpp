/*
 * Ties the signage state's life to the role app's start and stop. onStart creates the state,
 * begins loading it and subscribes it to session changes; onStop undoes this in reverse, and the
 * registered factory function builds one app per request.
 */
#include "roles/signage/signage_role_app.h"

#include "core/platform/dev_log.h"
#include "core/platform/tasks.h"
#include "session/device_session.h"

namespace tavrin {

SignageRoleApp::SignageRoleApp(SignageServices services, SignageOptions options, DeviceSession& session, QString key,
                               RoleEntry entry, QObject* parent)
    : RoleApp(session, std::move(key), std::move(entry), parent), s_(services), o_(std::move(options)) {}

// Covers an app destroyed without a stop. A second onStop does no harm: the connection is already
// cut and state_ is null.
SignageRoleApp::~SignageRoleApp() { onStop(); }

QObject* SignageRoleApp::stateObject() const { return state_.get(); }

void SignageRoleApp::onStart() {
  // A repeated start keeps the running state and adds no second subscription.
  if (state_) return;
  DeviceSession& session = this->session();
  state_ = std::make_unique<SignageState>(s_, o_);
  runDetached(state_->load(session), &s_.log, QStringLiteral("signage"), QStringLiteral("loading signage"));
  // The state is the connection's context object, so Qt also drops the connection when the state
  // is destroyed.
  follow_ = connect(&session, &DeviceSession::changed, state_.get(), [this] {
    if (state_) state_->applySession(this->session());
  });
}

void SignageRoleApp::onStop() {
  // Disconnecting comes first so that no session change reaches a state being disposed.
  QObject::disconnect(follow_);
  if (state_) state_->dispose();
  state_.reset();
}

void registerSignageRoleApp(RoleAppFactory& factory, std::function<SignageServices(DeviceSession&)> services,
                            SignageOptions options) {
  factory.set(QStringLiteral("SignageRoleApp"),
              [services, options](DeviceSession& session, const QString& key,
                                  const RoleEntry& entry) -> std::unique_ptr<RoleApp> {
                // services is called for each app, with that app's own session.
                return std::make_unique<SignageRoleApp>(services(session), options, session, key, entry);
              });
}

}  // namespace tavrin
