#pragma once
// Pairing the device with a six-digit code or a device token, enrolling a mobile till for a signed-in manager,
// unpairing, the per-install identifier, and the branch key (fetched once, kept in the secure store, handed to the
// hub link). A pairing that fails puts back everything it changed: fields, preferences, secrets, heartbeat.

#include "session/profile_reader.h"
#include "session/session_core.h"

namespace tavrin {

class SessionPairing : public SessionPart {
 public:
  explicit SessionPairing(SessionCore& core);
  ~SessionPairing() override;

  QCoro::Task<> ensureBranchKey();
  QCoro::Task<> rememberBranchKey(QString key);

  QString installId();
  QCoro::Task<> pair(QString code);
  QCoro::Task<> enrolMobileTill(HttpHeaders managerHeaders, QString name);
  QCoro::Task<> unpair();
  UnpairQuestion unpairQuestion() const;

 private:
  QCoro::Task<> pairWithToken(QString token);
  // The token kept and the profile applied; what fails is put back by `pairWithToken`.
  QCoro::Task<> takeProfile(QString token, QString role, QString name, QString deviceId, QString branchName,
                            profile::FullProfile full);

  bool branchKeyBusy_ = false;  // a branch key fetch is under way; another one would fetch the same key
};

}  // namespace tavrin
