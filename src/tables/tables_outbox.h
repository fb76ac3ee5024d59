#pragma once
// The order outbox of the table store.
//
// Every order leaves through `queueOrder`: numbered when nobody else will number it, written to the device
// database as one row (committed before the caller hears back), offered to the shop hub first (`offerToHub`) and
// posted to the records when no hub takes it, retried on a growing delay until it is delivered or refused for good
// (then kept as a dead letter). Beside it: the alert staff see about what did not leave, how each order left
// (`orderRoad`), the numbers the hub gave, and this till's orders the day's list does not show yet. Changes of
// orders the records hold already go through the action queue (tables_actions.h).

#include "core/domain/json.h"
#include "core/domain/order.h"
#include "core/domain/order_payload.h"
#include "tables/domain/table_tab.h"
#include "tables/tables_context.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>
#include <QCoro/QCoroTask>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace tavrin {

class ReadyOrders;
class TableBook;
class TableDrafts;
class TablesLink;

class TablesOutbox : public TablesPart {
  Q_OBJECT

 public:
  // The hub-not-taken warning.
  static const QString kHubAlert;
  // The kind of the device database's queue rows that hold orders.
  static const QString kQueueKind;

  // `readTables` reads the records' tables again (after an order left or was set aside).
  TablesOutbox(TablesContext& context, TableBook& book, TablesLink& link, TableDrafts& drafts, ReadyOrders& ready,
               std::function<QCoro::Task<>()> readTables);

  // --- queueing and draining -------------------------------------------------------------------------------------
  // The payload as it was queued (numbered and stamped).
  QCoro::Task<OrderPayload> queueOrder(OrderPayload payload);
  QCoro::Task<> drainOutbox();
  // Reads the orders the device database still holds (start-up); one this till's journal does not list yet (queued
  // with its sale, and the till stopped before the order went further) is added to it.
  void loadOutbox();
  // Writes the rows that could not be written yet (a row the order has on disk already, written with its sale, is
  // written over with the order as it was queued).
  void persistOutbox();
  // The device's shop changed: the queue is forgotten (its rows went with the database).
  void clear();
  int count() const { return int(outbox_.size()); }
  // Whether an order is in the queue.
  bool holds(const QString& clientOrderId) const;
  bool empty() const { return outbox_.empty(); }
  const std::vector<OrderPayload>& entries() const { return outbox_; }
  bool draining() const { return draining_; }
  // Ends once an order has left the queue (delivered, handed to the hub, set aside or forgotten), or after `most`.
  QCoro::Task<> untilOneLeft(std::chrono::milliseconds most);
  // The retry timer's delay while it is armed; 0 when it is not.
  int retryIntervalMs() const;
  // The paid counter sales the book still holds go to the queue (once the hub is there).
  QCoro::Task<> rescueCounterSales();

  // --- the hub -----------------------------------------------------------------------------------------------------
  // Hands the order to the hub this till runs, else over the hub link; true when it was taken.
  QCoro::Task<bool> offerToHub(OrderPayload payload);
  // Whether an order left through the hub this till runs (which prints it itself).
  bool takenByHubHere(const QString& clientOrderId) const { return hubHereTook_.contains(clientOrderId); }
  // The number the hub gave the order; taken out, or looked at.
  QString takeHubCallout(const QString& clientOrderId) { return hubCallouts_.take(clientOrderId); }
  QString hubCallout(const QString& clientOrderId) const { return hubCallouts_.value(clientOrderId); }
  // How each order left: "lan", "hub" or "cloud".
  const QHash<QString, QString>& orderRoad() const { return orderRoad_; }
  // The order was posted to the records (the hub server when it is in use, else the cloud).
  void notePosted(const QString& clientOrderId);
  // What waits for the hub while a hub-only till has no link to it.
  int heldForHub() const;

  // --- this till's orders not listed yet --------------------------------------------------------------------------
  // A round queued straight out (its tab has no document here), shown until the day's orders list it.
  void noteDirectRound(OrderPayload queued, std::int64_t atMs) { directRounds_.push_back({std::move(queued), atMs}); }
  QList<Order> pendingLocalOrders();

  // --- alerts and dead letters -------------------------------------------------------------------------------------
  const std::optional<QString>& alert() const { return outboxAlert_; }
  void setAlert(std::optional<QString> text) { outboxAlert_ = std::move(text); }
  void clearAlert();
  // Clears the hub alert once nothing waits for the hub.
  void refreshHubAlert();
  // Orders queued or rounds of local tabs not delivered yet.
  bool hasUnsentRounds() const;
  // Keeps a refused order, round or table session in the dead letters.
  void bury(const QString& kind, const QString& ref, int status, const QString& message, const Json& row, bool queued);

 Q_SIGNALS:
  // An order left the queue: delivered, handed to the hub, set aside for good, or the queue was forgotten.
  void orderLeft();

 private:
  void dropQueued(int status, const QString& why);
  QCoro::Task<> drainLoop();
  void leftQueue(const QString& cid);
  void retrySoonIfWaiting();
  QCoro::Task<> rescueStuck();

  TableBook& book_;
  TablesLink& link_;
  TableDrafts& drafts_;
  ReadyOrders& ready_;
  std::function<QCoro::Task<>()> readTables_;

  std::vector<OrderPayload> outbox_;
  QSet<QString> unsaved_;  // queued orders whose row could not be written yet
  bool draining_ = false;
  QHash<QString, int> hubRefusals_;
  bool hubAbsent_ = false;
  bool saidWaitingForHub_ = false;
  std::optional<QString> outboxAlert_;
  QTimer retryTimer_;
  int retryStep_ = 0;
  QHash<QString, QString> orderRoad_;
  QHash<QString, QString> hubCallouts_;
  QSet<QString> hubHereTook_;
  struct DirectRound {
    OrderPayload payload;
    std::int64_t atMs = 0;  // when it was queued
  };
  std::vector<DirectRound> directRounds_;
  bool rescuing_ = false;
};

}  // namespace tavrin
