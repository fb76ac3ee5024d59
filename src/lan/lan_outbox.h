#pragma once
// The hub's outbox to the cloud: carries the orders the hub took, their status changes and the sold-out marks to
// the cloud from the queues of the hub's store, every 20 s, once when it starts, and whenever the hub asks (after
// each order taken and each sold-out mark that changed something).
//
// The requests themselves are made by a `LanCloud` the hub's owner hands in. An answer of the cloud that refuses
// an entry (a 4xx other than 401, 403, 408 and 429) does not hold up the entries behind it: the entry keeps its
// row and is tried again on later passes, and after `kMaxRefusals` refusals it is set aside (logged). No answer at
// all, or an answer that says the cloud cannot take anything now, stops the pass; the next one starts again from
// the oldest open entry. Nothing is ever lost: everything that waits is in the store.

#include "core/domain/json.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

class QTimer;

namespace tavrin {

class Clock;

namespace lan {

class LanStore;

// What became of one request to the cloud.
struct SendOutcome {
  enum class Kind {
    delivered,   // the cloud has it (a 404 for a status or an item counts: there is nothing more to tell)
    refused,     // the cloud answered and will not take this entry as it is
    unreachable  // no answer, or an answer that says it cannot take anything now
  };
  Kind kind = Kind::unreachable;
  std::optional<QString> cloudId;  // for an order: the cloud's id
  int status = 0;                  // the HTTP status, 0 when there was no answer
  QString error;                   // what went wrong, for the log

  static SendOutcome delivered(std::optional<QString> cloudId = std::nullopt, int status = 200);
  static SendOutcome refused(int status, QString error = {});
  static SendOutcome unreachable(QString error, int status = 0);
  // The outcome an HTTP status gives: 2xx delivered, 401/403/408/429/5xx unreachable, any other refused.
  static SendOutcome ofStatus(int status);
};

// The three senders the outbox uses. The live order feed owns them on the hub till; `LanCloudSenders` is the
// implementation over the application's HTTP client.
class LanCloud {
 public:
  virtual ~LanCloud() = default;
  virtual QCoro::Task<SendOutcome> sendOrder(QString clientOrderId, Json payload) = 0;
  virtual QCoro::Task<SendOutcome> sendStatus(QString clientOrderId, QString cloudId, QString status) = 0;
  virtual QCoro::Task<SendOutcome> sendDisabled(QString itemId, bool off) = 0;
};

class LanOutbox : public QObject, public std::enable_shared_from_this<LanOutbox> {
  Q_OBJECT

 public:
  static constexpr int kIntervalMs = 20000;
  static constexpr int kMaxRefusals = 8;
  using Log = std::function<void(const QString&)>;

  // The outbox keeps the store open for as long as a pass runs, even after the hub has let it go.
  static std::shared_ptr<LanOutbox> create(std::shared_ptr<LanStore> store, const Clock& clock, Log log,
                                           LanCloud& cloud, int intervalMs = kIntervalMs);
  ~LanOutbox() override;

  // Restores the cloud ids of today's orders, arms the repeating timer and drains once.
  void start();
  // Cancels the timer; a pass under way finishes.
  void stop();
  // One pass over the three queues; returns at once when a pass is already running. A store failure is thrown.
  QCoro::Task<> drain();
  // Starts a pass without waiting for it; a failure is logged.
  void drainSoon();
  // Starts one pass `ms` from the first call: the orders of a burst go up together, and the pass does not stand
  // between a screen's order and the next one.
  void drainAfter(int ms);

  bool busy() const { return busy_; }
  bool running() const;
  const QHash<QString, QString>& cloudIds() const { return cloudIds_; }

 private:
  LanOutbox(std::shared_ptr<LanStore> store, const Clock& clock, Log log, LanCloud& cloud, int intervalMs);
  enum class Step { done, stays, stop };
  QCoro::Task<bool> drainOrders();
  QCoro::Task<Step> drainOrder(QString cid);
  QCoro::Task<> drainStatuses();
  QCoro::Task<> drainDisabled();
  std::optional<QString> cloudIdOf(const QString& cid);
  // Counts a refusal of an entry; true when it has now been refused often enough to be set aside.
  bool refusedOnce(QHash<QString, int>& counts, const QString& key);
  void say(const QString& text) const;
  // Whether this is the first time the cloud could not be reached since it last took something: the outage is
  // logged once, not on every pass.
  bool firstSilence();

  std::shared_ptr<LanStore> store_;
  const Clock& clock_;
  Log log_;
  LanCloud& cloud_;
  QTimer* timer_ = nullptr;
  QTimer* after_ = nullptr;
  QHash<QString, QString> cloudIds_;
  QHash<QString, int> createRefusals_, statusRefusals_, disabledRefusals_;
  bool busy_ = false;
  bool silent_ = false;
};

}  // namespace lan
}  // namespace tavrin
