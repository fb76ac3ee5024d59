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
    QList<Order> board;
    qsizetype at = 0;
    std::shared_ptr<const Order> own;
    int rank = 0;  // its status rank
    qint64 day = 0;
    const Order& order() const { return own ? *own : board.at(at); }
    void standIn(const QList<Order>& list, qsizetype i) {
      board = list;
      at = i;
      own.reset();
    }
  };

  FeedCore& c_;
  FeedServices& s_;
  const FeedOptions& options_;
  QDateTime startedAt_;
  bool primed_ = false;
  bool catchUp_ = false;   // the first list may print what came in while no feed ran
  QDateTime cancelFloor_;  // cancellations after this print a ticket
  QHash<QString, KeptCopy> newestCopy_;
  qint64 prunedDay_ = 0;
  QList<Order> webArrivals_;
};

}  // namespace tavrin
