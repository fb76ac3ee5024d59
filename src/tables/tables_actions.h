#pragma once
// The action queue of the table store ("app.actionQueue"): status and payment changes of orders the records
// already hold (a takeaway paid, an order handed over), kept until the records answer them and sent again after
// every fault. Only those two kinds of change are taken, read back or sent. A change the records refuse for good
// raises the action alert and is kept as a dead letter.

#include "core/domain/json.h"
#include "tables/tables_context.h"

#include <QString>
#include <QCoro/QCoroTask>

#include <functional>
#include <optional>
#include <vector>

namespace tavrin {

class TablesOutbox;

class TablesActions : public TablesPart {
  Q_OBJECT

 public:
  static constexpr const char* kActionQueueKey = "app.actionQueue";

  // `readTables` reads the records' tables again once the queue has been sent.
  TablesActions(TablesContext& context, TablesOutbox& outbox, std::function<QCoro::Task<>()> readTables);

  // Reads the queue kept (start-up).
  void load();
  // Queues a change of `path` ("/api/device/orders/<id>/status" or "…/payment") and sends the queue.
  QCoro::Task<> queueAction(QString path, Json body);
  // One change to queue: its path, body, and what a refusal is logged with (the order and its amount).
  struct Queued {
    QString path;
    Json body;
    QString note;
  };
  // Queues several changes in one step (one write of the queue: all of them are kept, or none), then sends the
  // queue. A refused payment is logged at error level with its note. False when one is no status or payment (then
  // nothing is queued).
  bool queueActions(std::vector<Queued> changes);
  // Once the queue as it stands is on disk; false when the write failed (the queue still holds it and sends it).
  QCoro::Task<bool> kept();
  // A payment change of that order waits in the queue.
  bool paymentQueued(const QString& orderSegment) const;
  QCoro::Task<> drainActions();
  std::vector<Json> actions() const { return actions_; }
  bool draining() const { return draining_; }
  const std::optional<QString>& alert() const { return alert_; }
  void clearAlert();

 private:
  void save();
  static bool replayable(const QString& path);

  TablesOutbox& outbox_;
  std::function<QCoro::Task<>()> readTables_;
  std::vector<Json> actions_;
  bool draining_ = false;
  std::optional<QString> alert_;
};

}  // namespace tavrin
