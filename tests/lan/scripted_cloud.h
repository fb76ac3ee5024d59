#pragma once
// A cloud for the hub's outbox whose answers the test decides.

#include "lan/lan_outbox.h"

#include <QTimer>
#include <qcoro/qcorotimer.h>

#include <functional>
#include <vector>

namespace tavrin::test {

using lan::SendOutcome;

// A cloud whose answers the test decides, recording every request.
class ScriptedCloud : public lan::LanCloud {
 public:
  std::vector<QString> calls;  // "order o1", "status c-o1 ready", "item i1 off"
  std::function<SendOutcome(const QString& call)> answer = [](const QString& call) {
    if (call.startsWith("order ")) return SendOutcome::delivered("c-" + call.mid(6));
    return SendOutcome::delivered();
  };
  int hold = 0;  // answers wait this long (ms), so that a pass is still running

  QCoro::Task<SendOutcome> sendOrder(QString cid, Json payload) override { co_return co_await respond("order " + cid); }
  QCoro::Task<SendOutcome> sendStatus(QString, QString cloudId, QString status) override {
    co_return co_await respond("status " + cloudId + " " + status);
  }
  QCoro::Task<SendOutcome> sendDisabled(QString id, bool off) override {
    co_return co_await respond("item " + id + (off ? " off" : " on"));
  }

 private:
  QCoro::Task<SendOutcome> respond(QString call) {
    calls.push_back(call);
    if (hold > 0) {
      QTimer timer;
      timer.setSingleShot(true);
      timer.start(hold);
      co_await timer;
    }
    co_return answer(call);
  }
};

}  // namespace tavrin::test
