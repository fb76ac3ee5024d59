#pragma once
// The manager session and the stand-alone shop's session as the shell and its screens read them. Both live for
// the whole process beside the device session and are available to every screen.
//
// The manager session is the manager console's (`ManagerSession`, src/roles/manager). The stand-alone shop is built
// later; until then the placeholder below stands in: no stand-alone shop ever shows its till.

#include "net/http_client.h"

#include <QObject>
#include <QString>
#include <qcoro/qcorotask.h>

namespace tavrin {

class DevLog;
class Preferences;
class SecureStore;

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

// The stand-alone shop account.
class SolinSessionLink : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool showsTill READ showsTill NOTIFY changed)

 public:
  using QObject::QObject;
  // A stand-alone shop is signed in here and no sign-in or registration flow holds the screen.
  virtual bool showsTill() const = 0;
  // Reads the account's stored state; never fails.
  virtual QCoro::Task<> load() = 0;
  // Run once at start-up after `load` and before the device session loads: a stored stand-alone device token
  // that its shop cannot take back is removed with the stored role, so the device starts unpaired. Never fails.
  virtual QCoro::Task<> prepareAtLaunch() = 0;

 Q_SIGNALS:
  void changed();
};

// No stand-alone shop can be signed in yet, so a stored stand-alone device token can never be kept.
class PlaceholderSolinSession : public SolinSessionLink {
  Q_OBJECT

 public:
  PlaceholderSolinSession(SecureStore& secrets, Preferences& prefs, QObject* parent = nullptr)
      : SolinSessionLink(parent), secrets_(secrets), prefs_(prefs) {}
  bool showsTill() const override { return false; }
  QCoro::Task<> load() override { co_return; }
  QCoro::Task<> prepareAtLaunch() override;

 private:
  SecureStore& secrets_;
  Preferences& prefs_;
};

}  // namespace tavrin
