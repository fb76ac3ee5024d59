#pragma once
// The feed's status changes: each one logged, shown at once to the screens of the hub this till runs, sent to the
// hub (held while its link is down), and queued for the cloud in a queue that survives restarts, and crashes too:
// until the preferences file holds a change it stands in the status journal, which the next start reads back. A
// change the cloud refuses for good, or after five tries, is set aside as a dead letter so the rest can go.

#include "core/platform/task_scope.h"
#include "feed/feed_core.h"
#include "feed/status_journal.h"

#include <QObject>

#include <vector>

namespace tavrin {

class FeedStatus : public QObject {
 public:
  explicit FeedStatus(FeedCore& core);
  ~FeedStatus() override;

  // At load: the stored queue, dead letters and the changes held for the hub.
  void load();

  QCoro::Task<> setStatus(Order order, QString status, StatusChange change);
  QCoro::Task<> drainStatusQueue();
  // Sends the changes held for the hub once its link has greeted.
  void flushHubPending();

  const std::vector<Json>& statusQueue() const { return statusQueue_; }
  const std::vector<Json>& deadLetters() const { return deadLetters_; }
  const std::vector<Json>& hubStatusQueue() const { return hubPending_; }
  bool statusDraining() const { return statusDraining_; }

 private:
  // Sends the queue's changes in order until one has to wait.
  QCoro::Task<> sendQueued();
  void saveStatusQueue();
  // The journal's lines up to `mark` go once the preferences write under way or next has finished.
  void settleJournal(std::uint64_t mark);
  void quarantine(Json entry, int httpStatus);
  void sendToHub(const Order& order, const QString& status, const StatusChange& change);
  void saveHubPending();
  // Drops held hub changes older than yesterday's trading day and keeps the newest `kHubPendingLimit`.
  void pruneHubPending();
  // The cloud id a queued change goes to: a "lan-" id is replaced by the cloud's id of the same order once the
  // cloud lists it; none while the cloud does not know the order yet.
  std::optional<QString> cloudIdFor(const Json& entry) const;

  FeedCore& c_;
  FeedServices& s_;
  const FeedOptions& options_;
  std::vector<Json> statusQueue_;
  std::vector<Json> deadLetters_;
  std::vector<Json> hubPending_;
  bool statusDraining_ = false;
  StatusJournal journal_;
  bool journalFailed_ = false;
  TaskScope scope_;
};

}  // namespace tavrin
