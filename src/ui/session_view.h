#pragma once
// The device session as the shared elements read it. Until the application has made the session, it reads as an
// unpaired device with nothing set.

#include "ui/screen_links.h"

#include <QPointer>
#include "session/device_session.h"

namespace tavrin {

class DeviceSession;

class DeviceSessionView : public SessionView {
  Q_OBJECT

 public:
  explicit DeviceSessionView(QObject* parent = nullptr);
  void setSession(DeviceSession* session);
  DeviceSession* session() const { return session_; }

  QString deviceToken() const override;
  QString branchSubdomain() const override;
  QString kioskUnlockHash() const override;
  bool lanOnly() const override;
  std::optional<QString> masterUrl() const override;
  QString writeBase() const override;
  pictures::HubServer hubServer() const override;

 private:
  QPointer<DeviceSession> session_;
};

}  // namespace tavrin
