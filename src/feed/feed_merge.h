#pragma once
// Every order list the feed takes, whatever its source: for each order the copy with the higher status kept, the
// bell and the lamp for new kitchen orders and the alarm tone for cancellations, the new web orders for the
// banner, and which kitchen and cancellation tickets go to `FeedKitchen`. Everything a list announces is marked
// before anything waits, so two applies that overlap never announce one order twice.

#include "feed/feed_core.h"

#include <QHash>
#include <QObject>

#include <memory>

namespace tavrin {

class FeedMerge : public QObject {
 public:
  explicit FeedMerge(FeedCore& core);
  ~FeedMerge() override;

  // At load: whether this feed takes over from one that ran a moment ago (its first list then announces what came
  // in meanwhile).
  void load();

  // Marks what the list announces before any wait; returns once the list is shown (tickets print afterwards).
  QCoro::Task<> applyOrders(QList<Order> list);
  // For every order, the copy with the higher status rank of those met so far.
  QList<Order> keepTheNewerStatus(const QList<Order>& list);
  void webArrivalsSeen();

  bool primed() const { return primed_; }
  const QDateTime& startedAt() const { return startedAt_; }
  const QList<Order>& webArrivals() const { return webArrivals_; }
  int newestCopyCount() const { return int(newestCopy_.size()); }

 private:
  // The newest copy met of one order. While the order is on the board the feed last applied, the copy is that
  // board's entry (the board shared, not copied); once it leaves the board, a copy of its own.
  struct KeptCopy {
    std::shared_ptr<const Order> copy;
    int rank = 0;  // its status rank
    bool onBoard = false;
    qint64 day = 0;
    const Order& order() const { return *copy; }
  };
  // Points `kept` at entry `i` of `list`, which becomes the board the copies point into.
  void standIn(KeptCopy& kept, const QList<Order>& list, qsizetype i);

  FeedCore& c_;
  FeedServices& s_;
  const FeedOptions& options_;
  QDateTime startedAt_;
  bool primed_ = false;
  bool catchUp_ = false;   // the first list may print what came in while no feed ran
  QDateTime cancelFloor_;  // cancellations after this print a ticket
  QHash<QString, KeptCopy> newestCopy_;
  std::shared_ptr<const QList<Order>> board_;  // the list the copies on the board point into
  qint64 prunedDay_ = 0;
  QList<Order> webArrivals_;
};

}  // namespace tavrin
