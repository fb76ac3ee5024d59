#pragma once
// The device profile (the cloud's answer to "/api/device/me") applied to the session: whole at pairing and at
// start-up, where a change of branch clears what the old branch left behind; in part by the periodic refresh,
// which applies the change-tracked settings only when one of them changed. Also the stored settings that come
// with the profile: the signage and the own roll's printer settings.

#include "session/profile_reader.h"
#include "session/session_core.h"

namespace tavrin {

class SessionProfile : public SessionPart {
 public:
  explicit SessionProfile(SessionCore& core);
  ~SessionProfile() override;

  // Applies a whole profile. Throws JsonError for a profile with a value of the wrong kind; nothing is applied then.
  QCoro::Task<> applyMe(Json profile);
  QCoro::Task<> applyFull(profile::FullProfile p);
  // The profile read at start-up; never fails.
  QCoro::Task<> refreshMe();
  // The periodic refresh of what can change while the device runs; never fails.
  QCoro::Task<> refreshMaster();

  void applyBrand(const QString& text);
  void readSignage(const QString& text);
  // The own roll's settings as stored.
  void loadOwnRoll();

 private:
  // The branch's money and service rules, in the two groups the full apply reads them in.
  void applyRulesFirst(const profile::BranchPolicy& p);
  void applyRulesSecond(const profile::BranchPolicy& p, bool refresh);
  void applyContact(const profile::ContactDetails& c);
  void applyOwnHead(const profile::OwnHead& head);
  void applySensorTasks(const profile::SensorTasks& t);
  void applyBellFromConsole(bool bell);
  bool applyMaster(const profile::PeerAddress& a);
  bool applyStandby(const profile::PeerAddress& a);
  void storeSignage();
  void branchChange(const QString& old, const QString& now);
};

}  // namespace tavrin
