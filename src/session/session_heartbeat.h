#pragma once
// While the device is paired: the heartbeat (profile refresh, build check, branding, log shipping every minute),
// the count of refused answers that unpairs the device at the third, the profile read of the periodic refreshes,
// the shop's look, the build offered by the hub, and the device's reports to the cloud (kitchen prints, cash-ups).

#include "session/session_core.h"

#include <QTimer>

namespace tavrin {

class SessionHeartbeat : public SessionPart {
 public:
  explicit SessionHeartbeat(SessionCore& core);
  ~SessionHeartbeat() override;

  void startHeartbeat();
  void stop() { heartbeat_.stop(); }
  bool running() const { return heartbeat_.isActive(); }
  void beat();
  QCoro::Task<> shipLog();
  QCoro::Task<> maybeAskForBuild();
  void offerBuild();

  // Counts a refusal (401), unpairing at the third in a row; any other status resets the count. True for a refusal.
  QCoro::Task<bool> noteAuth(int status);
  void clearRejections();
  // The profile from the cloud for the periodic refreshes: the answer when it is a 200 for the token still held;
  // none otherwise (no answer, a refusal, which is counted, or a device unpaired or paired again meanwhile).
  QCoro::Task<std::optional<HttpResponse>> profileFromCloud(int timeoutMs);
  QCoro::Task<> refreshBranding();

  QCoro::Task<> reportOrderPrint(QString orderId, QString station, QString status, std::optional<QString> printer,
                                 std::optional<QString> error);
  QCoro::Task<> postCashSession(Json record);

 private:
  QTimer heartbeat_;
};

}  // namespace tavrin
