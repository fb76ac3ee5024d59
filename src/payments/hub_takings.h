#pragma once
// The payments this till reports to the shop hub's day book as "taken" messages. A message that cannot go now (no
// hub link, or the link is not greeted yet) is kept in the device database and sent when the link is back, so a
// sale finished while the hub is away still reaches its takings. The hub keeps one taking per id, so a message
// sent twice counts once.

#include "core/domain/json.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <deque>
#include <vector>

namespace tavrin {

class DevLog;
class LocalStore;

namespace lan {
class LanRegistry;
}

struct HubTakingsOptions {
  int retryMs = 5000;  // how often kept messages are offered again while some wait
};

class HubTakings : public QObject {
  Q_OBJECT

 public:
  static constexpr const char* kQueueKind = "taken";
  using Options = HubTakingsOptions;

  // `store` may be absent (the device database could not be opened): messages then wait in memory only.
  HubTakings(LocalStore* store, lan::LanRegistry& registry, DevLog& log, Options options = {},
             QObject* parent = nullptr);
  ~HubTakings() override;

  // Whether the device's hub link is open and greeted, so that what is sent now reaches the hub.
  bool connected() const;
  // Sends the payment now when the link is up; false when it did not go (nothing is kept).
  bool sendNow(const Json& payment);
  // Sends the payment now when the link is up, else keeps it until it is.
  void send(const Json& payment);
  // The payments already kept in the device database (in one transaction with their sale) are offered now.
  void kept();
  // Offers every kept message to the link; the number still waiting.
  int flush();
  int waiting() const;

  static Json message(const Json& payment) { return Json{{"type", "taken"}, {"payment", payment}}; }

 private:
  void arm();

  LocalStore* store_;
  lan::LanRegistry& registry_;
  QPointer<DevLog> log_;
  Options options_;
  std::deque<Json> memory_;  // waiting here when there is no device database
  QTimer retry_;
};

}  // namespace tavrin
