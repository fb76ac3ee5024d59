#pragma once
// The hub till's LAN order queue: every order the hub this till runs takes is put on the board at once, kept in a
// queue that survives restarts ("terminal.lanForwardQueue"), told to the standby hubs, and delivered to the cloud
// in order at the cadence the branch's cloud sync asks for. The hub's own outbox delivers the same order under the
// same client order id; the cloud takes them as one.

#include "core/platform/task_scope.h"
#include "feed/feed_core.h"

#include <QObject>
#include <QSet>

#include <optional>
#include <vector>

namespace tavrin {

class FeedLanQueue : public QObject {
 public:
  static constexpr const char* kDrainedAtKey = "app.lanDrainedAt";

  explicit FeedLanQueue(FeedCore& core);
  ~FeedLanQueue() override;

  // Reads the stored queue (text that is not a list gives an empty queue).
  void load();
  // The hub here took an order: a board copy, a queue entry, the standbys told, a delivery started.
  void onLanOrder(const Json& payload, const QString& clientOrderId);
  // Delivers the queue from its head; `force` skips the cadence. One at a time: a call while one runs does
  // nothing.
  QCoro::Task<> drain(bool force = false);
  // Appends an entry unless its client order id is queued already; true when it was added. Not saved.
  bool append(const QString& clientOrderId, const Json& payload);
  void save();

  bool holds(const QString& clientOrderId) const { return cids_.contains(clientOrderId); }
  const std::vector<Json>& entries() const { return queue_; }
  const QSet<QString>& cids() const { return cids_; }
  bool draining() const { return draining_; }
  std::optional<QDateTime> drainedAt();

 private:
  void removeHead();
  QString deliveryBase() const;

  FeedCore& c_;
  FeedServices& s_;
  const FeedOptions& options_;
  std::vector<Json> queue_;
  QSet<QString> cids_;
  bool draining_ = false;
  std::optional<QDateTime> drainedAt_;
  bool drainedAtRead_ = false;
  TaskScope scope_;
};

}  // namespace tavrin
