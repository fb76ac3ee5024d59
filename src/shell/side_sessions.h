#pragma once
// The manager session as the shell and its screens read it. It lives for the whole process beside the device
// session and is available to every screen; it is the manager console's (`ManagerSession`, src/roles/manager).
// The stand-alone shop's session (`SolinSession`, src/solin) is handed to the shell as it is.

#include "net/http_client.h"

#include <QObject>
#include <QString>
#include <qcoro/qcorotask.h>

namespace tavrin {

// A manager's sign-in on this device.
class ManagerSessionLink : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool signedIn READ signedIn NOTIFY changed)
  Q_PROPERTY(QString name READ name NOTIFY changed)

 public:
  using QObject::QObject;
  // A bearer token is held.
  virtual bool signedIn() const = 0;
  // The signed-in manager's display name; empty when unknown.
  virtual QString name() const = 0;
  // The manager API's request headers of the signed-in manager.
  virtual HttpHeaders headers() const = 0;
  // Reads the stored sign-in; never fails.
  virtual QCoro::Task<> load() = 0;

 Q_SIGNALS:
  void changed();
};

}  // namespace tavrin
