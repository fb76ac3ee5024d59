/*
 * Answers each read from the current `DeviceSession`, or with a fixed fallback while there is
 * none, and passes on the change signals of the session, its hub link and its config as one
 * `changed`.
 */
#include "ui/session_view.h"

#include "session/device_session.h"


namespace tavrin {

DeviceSessionView::DeviceSessionView(QObject* parent) : SessionView(parent) {}

void DeviceSessionView::setSession(DeviceSession* session) {
  if (session_ == session) return;
  // The former session may live on, and without this it would still raise `changed` here.
  // `disconnect(this)` drops only its connections to this view.
  if (session_) {
    session_->disconnect(this);
    session_->hubLink().disconnect(this);
    session_->config().disconnect(this);
  }
  session_ = session;
  if (session_) {
    connect(session_, &DeviceSession::changed, this, &SessionView::changed);
    connect(&session_->hubLink(), &HubLink::changed, this, &SessionView::changed);
    connect(&session_->config(), &Config::changed, this, &SessionView::changed);
  }
  // Sent for a null session too, since the reads then switch to their fallbacks.
  Q_EMIT changed();
}

QString DeviceSessionView::deviceToken() const {
  return session_ ? session_->fields().deviceToken.value_or(QString()) : QString();
}

QString DeviceSessionView::branchSubdomain() const { return session_ ? session_->branchSubdomain() : QString(); }

QString DeviceSessionView::kioskUnlockHash() const {
  return session_ ? session_->fields().kioskUnlockHash : QString();
}

bool DeviceSessionView::lanOnly() const { return session_ && session_->lanOnly(); }

std::optional<QString> DeviceSessionView::masterUrl() const {
  return session_ ? session_->masterUrl() : std::nullopt;
}

// Without a session this gives the built-in cloud base, not "" as the other texts do.
QString DeviceSessionView::writeBase() const {
  return session_ ? session_->config().writeBase() : QString::fromLatin1(Config::kBuiltInCloudBase);
}

pictures::HubServer DeviceSessionView::hubServer() const {
  if (!session_) return {};
  const HubLink& hub = session_->hubLink();
  return pictures::HubServer{hub.live(), hub.host().value_or(QString()), hub.port()};
}

}  // namespace tavrin
