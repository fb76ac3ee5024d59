#pragma once
// Stand-alone mode: one till is the whole shop. Switching it on installs the signed-in account's local shop in
// the process (its store, first-run content, loopback picture server, card-terminal client and own device API,
// handed to the application-wide HTTP client) and pairs the device with the shop's local device token, so that
// the device session, the role gate and the till work as they do against the cloud. Switching it off unpairs the
// device and takes the shop down again; its data stays on disk. At every start the mode is put back before the
// device session loads, so a stand-alone till comes up paired with its own shop.
//
// The installed shop is this object's, one for the whole process. Taking it down lets go of its store: a request
// still running keeps the store until it ends, and nothing waits for it.

#include "core/platform/task_scope.h"
#include "core/platform/clock.h"
#include "services/api_bases.h"
#include "solin/solin_account.h"

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <stdexcept>

namespace tavrin {

class DevLog;
class DeviceSession;
class DojoLocal;
class LocalShop;
class Preferences;
class SecureStore;
class ShopDb;
class ShopRandom;
class SolinSession;
class StaffPin;
class ZoneClient;

// A step of the stand-alone set-up that cannot be taken in this state; the message is for the screen.
class SolinStateError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct SolinModeServices {
  ZoneClient& zone;
  const Clock& clock;
  DevLog& log;
  Preferences& prefs;
  SecureStore& secrets;
  const StaffPin& pins;
  ShopRandom& random;
  // The application-support folder; each account's shop has its folder under it.
  QString appSupport;
  // The device API's bases: requests to their hosts are the installed shop's.
  ApiBases bases;
  // The shop's card-terminal client for an account; none: the shop has no card terminals.
  std::function<std::shared_ptr<DojoLocal>(const QString& accountId)> dojo;
  // Stops the back office's remote-job poll (switching the mode off).
  std::function<void()> stopRemoteJobs;
};

class SolinMode : public QObject {
  Q_OBJECT

 public:
  static constexpr QLatin1StringView kTokenPrefix{"tavrin_solin_"};

  explicit SolinMode(SolinModeServices services, QObject* parent = nullptr);
  ~SolinMode() override;

  // A local device token: one that begins with "tavrin_solin_".
  static bool isSolinToken(const std::optional<QString>& token);

  // Installs the signed-in account's shop and pairs the device with it. Throws SolinStateError ("Sign in to your
  // shop first.", "This shop has no till on this device."), or what installing or pairing threw.
  QCoro::Task<> activate(SolinSession& session, DeviceSession& device);
  // Unpairs a locally paired device and uninstalls the shop.
  QCoro::Task<> deactivate(DeviceSession& device);
  // At start, after the stand-alone session has loaded and before the device session does: puts the shop of a
  // stand-alone till back, or removes a stored local token that no installed shop takes. Never throws.
  QCoro::Task<> prepareAtLaunch(SolinSession& session);

  // Installs the account's shop (nothing when it is installed already); true when a new shop was set up. Throws
  // when the store cannot be opened or set up; nothing stays installed then.
  bool install(SolinSession& session, const SolinAccount& account);
  // Clears the HTTP client's local handler first, then takes the shop down; its store closes once no request
  // holds it any more.
  void uninstall();

  // The installed shop, or none.
  LocalShop* shop() const { return shop_.get(); }
  std::shared_ptr<ShopDb> db() const;
  // The installed shop's card-terminal client, or none.
  std::shared_ptr<DojoLocal> dojo() const;
  const QString& accountId() const { return accountId_; }
  // Opens an account's store for a short while (the caller closes it). Throws on failure.
  std::shared_ptr<ShopDb> openDb(const QString& accountId) const;
  QString folderFor(const QString& accountId) const;
  ShopRandom& random() { return s_.random; }

  // Makes the two starting PINs of this installation when they are not set (a boss's six digits, the staff's
  // four, from the secure random source): the owner of a new shop signs in with the boss's.
  void ensureStartingPins();

  // What backups hear of the mode (each none until set):
  struct BackupHooks {
    // a trading day was closed on the installed shop (a new cash-up stored)
    std::function<void()> dayClosed;
    // activation set a new shop up
    std::function<void()> setUpEnded;
    // a launch put a stand-alone till's shop back
    std::function<void()> putBackAtLaunch;
  };
  void setBackupHooks(BackupHooks hooks) { hooks_ = std::move(hooks); }

 private:
  SolinModeServices s_;
  std::unique_ptr<LocalShop> shop_;
  QString accountId_;
  BackupHooks hooks_;
  TaskScope scope_;
};

}  // namespace tavrin
