/*
 * Ties a `CdState` to the life of the role app: starting creates and loads it, session changes are
 * passed on to it, and stopping disposes of it. The factory function at the end builds one such
 * app, with its own services, each time the role is asked for.
 */
#include "roles/status_board/board_role_app.h"

#include "core/platform/dev_log.h"
#include "core/platform/tasks.h"
#include "session/device_session.h"

namespace tavrin {

BoardRoleApp::BoardRoleApp(BoardRoleServices services, DeviceSession& session, QString key, RoleEntry entry,
                           QObject* parent)
    : RoleApp(session, std::move(key), std::move(entry), parent), s_(std::move(services)) {}

// Stopping twice does no harm: after the first stop there is neither a connection nor a state left
// to act on.
BoardRoleApp::~BoardRoleApp() { onStop(); }

QObject* BoardRoleApp::boardObject() const { return state_.get(); }

void BoardRoleApp::onStart() {
  if (state_) return;
  DeviceSession& session = this->session();
  state_ = std::make_unique<CdState>(CdServices{s_.http, s_.clock, s_.log, s_.lan, s_.channels}, s_.timings);
  runDetached(state_->load(session), QPointer<DevLog>(&s_.log), QStringLiteral("board"),
              QStringLiteral("loading the order board"));
  sessionChanged_ = connect(&session, &DeviceSession::changed, this, [this] {
    if (state_) state_->applySession(this->session());
  });
}

void BoardRoleApp::onStop() {
  // The connection goes first, so no session change can reach the state while it is being disposed
  // of.
  if (sessionChanged_) disconnect(sessionChanged_);
  sessionChanged_ = {};
  if (state_) state_->dispose();
  state_.reset();
}

bool BoardRoleApp::unpairNeedsCode() {
  const bool code = !session().fields().kioskUnlockHash.isEmpty();
  s_.log.add(QStringLiteral("shell"),
             code ? QStringLiteral("the board's unpair asks for the venue code")
                  : QStringLiteral("the board's unpair opened"));
  return code;
}

void registerBoardRoleApp(RoleAppFactory& factory, std::function<BoardRoleServices(DeviceSession&)> services) {
  factory.set(QStringLiteral("BoardRoleApp"),
              [services](DeviceSession& session, const QString& key, const RoleEntry& entry) -> std::unique_ptr<RoleApp> {
                return std::make_unique<BoardRoleApp>(services(session), session, key, entry);
              });
}

}  // namespace tavrin
