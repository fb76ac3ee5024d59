#pragma once
// This device's paper choices ("prints", "invoice") on their way to the console. A choice made on the device holds
// here at once and its key stays pending (device profiles do not overwrite it) until the console has taken it: the
// settings send it when it is made, and every profile read that succeeds sends again what is still pending.
//
// One send at a time: a send asked for while one runs waits for it, and reads the values when its own turn comes,
// so the last send always carries the newest choice. A 200 ends the pending state of each key whose value is still
// the one that was sent (a choice made while the send was under way stays pending for the next one).

#include "session/session_core.h"

#include <QStringList>

namespace tavrin {

class SessionPapers : public SessionPart {
  Q_OBJECT

 public:
  static constexpr int kTimeoutMs = 12000;

  explicit SessionPapers(SessionCore& core);
  ~SessionPapers() override;

  // POST "/api/device/me/papers" on the write base with the current values of `keys` (in the order "prints",
  // "invoice"; other names are left out). The answer's status; 0 when no answer came. Never throws.
  QCoro::Task<int> send(QStringList keys);
  // Sends what is still pending, unless such a send is already waiting for its turn. Never fails.
  void resendPending();
  // Whether a send is under way (tests).
  bool sending() const { return busy_; }

 Q_SIGNALS:
  void idle();

 private:
  QCoro::Task<int> post(QStringList keys);
  QCoro::Task<> resend();

  bool busy_ = false;
  bool resendWaiting_ = false;
  bool refusalLogged_ = false;
};

}  // namespace tavrin
