#pragma once
// The stand-alone shop's process-wide objects, made and wired once: the account's session, the mode switch that
// installs the shop (with its Dojo card-terminal client over the secure store's key), and its backups, with the
// shop's own random source. Signing out deletes the account's Dojo key. A cash-up on the installed shop sends
// the day's backup, a new shop owes one, and a launch that put the shop back sends the one still owed.
//
//   SolinStack solin({prefs, secrets, clock, log, zone, pins, appSupport, bases, installId, cloudBase});
//   co_await solin.session.load();
//   co_await solin.mode.prepareAtLaunch(solin.session);   // before the device session loads

#include "solin/local/dojo_client.h"
#include "solin/local/dojo_keys.h"
#include "solin/local/shop_db.h"
#include "solin/mode/solin_backup.h"
#include "solin/mode/solin_mode.h"
#include "solin/solin_session.h"

#include <memory>

namespace tavrin {

struct SolinStackServices {
  Preferences& prefs;
  SecureStore& secrets;
  const Clock& clock;
  DevLog& log;
  ZoneClient& zone;
  const StaffPin& pins;
  QString appSupport;
  ApiBases bases;
  std::function<QString()> installId;
  // The cloud base of the account service, read at each request.
  std::function<QString()> cloudBase;
  std::function<void()> stopRemoteJobs = {};
  // None: the system's secure source.
  std::optional<quint64> randomSeed = std::nullopt;
  SolinApiOptions apiOptions = {};
  SolinSessionOptions sessionOptions = {};
  std::int64_t largestRestore = std::int64_t(1) << 30;
  // Dojo's card-terminal API ("https://" and its host, `dojo::apiBase`); none: the shop has no card terminals.
  std::optional<QString> dojoBase = std::nullopt;
  DojoTimings dojoTimings = {};
};

class SolinStack {
 public:
  explicit SolinStack(SolinStackServices services);
  ~SolinStack();
  SolinStack(const SolinStack&) = delete;
  SolinStack& operator=(const SolinStack&) = delete;

  ShopRandom random;
  SecureDojoKeyStore dojoKeys;
  SolinSession session;
  SolinMode mode;
  SolinBackup backup;

  // A card-terminal client for the account (its Dojo ids read from the session at each request); none without a
  // Dojo base.
  std::shared_ptr<DojoClient> makeDojo(const QString& accountId);

 private:
  ZoneClient& zone_;
  const Clock& clock_;
  DevLog& log_;
  std::optional<QString> dojoBase_;
  DojoTimings dojoTimings_;
};

}  // namespace tavrin
