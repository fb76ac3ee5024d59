#pragma once
// The payments this till reports to the shop hub's day book as "taken" messages. Each is kept (in the device
// database, else in memory) until the hub's list of takings shows its id: the hub answers every payment with the
// day's list, and the till asks for the list of the payment's days as well. A message the hub has not shown yet is
// sent again while the link is up and after a restart, so a payment sent just before a crash, or finished while the
// hub was away, still reaches its takings. The hub keeps one taking per id, so a message sent twice counts once.

#include "core/domain/json.h"

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <deque>
#include <vector>

namespace tavrin {

class DevLog;
class LocalStore;

namespace lan {
class HubDay;
class LanRegistry;
class MasterClient;
}

struct HubTakingsOptions {
  int retryMs = 5000;  // how often a message the hub has not shown yet is offered again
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
  // Sends the payment now when the link is up; false when it did not go. Nothing is kept: for what the hub may
  // miss without harm (a share reported while the bill is still open).
  bool sendNow(const Json& payment);
  // Keeps the payment until the hub shows it, and offers it now when the link is up.
  void send(const Json& payment);
  // The payments already kept in the device database (in one transaction with their sale) are offered now.
  void kept();
  // Offers every kept message the hub has not shown yet (those offered on this link within the retry time are left
  // to their answer); the number still waiting.
  int flush();
  // The messages the hub has not shown yet.
  int waiting() const;

  static Json message(const Json& payment) { return Json{{"type", "taken"}, {"payment", payment}}; }

 Q_SIGNALS:
  // The hub showed these kept payments; they are no longer kept.
  void confirmed(const QStringList& ids);

 private:
  void arm();
  // The day of the hub this till runs itself, when it runs one: its own payments are booked there directly.
  lan::HubDay* ownDay() const;
  // Books the kept payments in this till's own hub's day and lets them go; false when it runs no hub.
  bool bookHere(const std::vector<Json>& payments);
  void watch(lan::MasterClient* client);
  void heard(const Json& message);
  std::vector<Json> keptPayments() const;

  struct Offered {
    const void* link = nullptr;
    qint64 atMs = 0;
  };

  LocalStore* store_;
  lan::LanRegistry& registry_;
  QPointer<DevLog> log_;
  Options options_;
  std::deque<Json> memory_;  // waiting here when there is no device database
  QHash<QString, Offered> offered_;  // id → when and on which link it was last offered
  QPointer<lan::MasterClient> watched_;
  QMetaObject::Connection watching_;
  QElapsedTimer monotonic_;
  QTimer retry_;
};

}  // namespace tavrin
