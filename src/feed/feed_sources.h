#pragma once
// Where the feed's lists come from: the poll timer and what each working tick runs, the cloud read of the order
// board (decoded and read on a worker, applied here), and the cloud's event stream, whose bursts give one read.
// The hub's lists come through `FeedHosting`.

#include "core/platform/task_scope.h"
#include "feed/feed_core.h"

#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>

namespace tavrin {

class CloudEvents;

class FeedSources : public QObject {
 public:
  explicit FeedSources(FeedCore& core);
  ~FeedSources() override;

  void startPolling();
  // One tick of the poll timer: every `tickDivisor()`th is a working tick.
  void onTick();
  int tickDivisor() const;
  // Reads the order board from the cloud when the rules allow it and applies it. Throws the refusal's text, or
  // the transport's error.
  QCoro::Task<> refresh();

  void startCloudEvents();
  void onCloudEvent(const Json& event);
  void onCloudConnection(bool live);
  void setReservationsHook(std::function<void()> hook) { reservationsHook_ = std::move(hook); }
  void setMenuChangedHook(std::function<void()> hook) { menuChangedHook_ = std::move(hook); }
  void setActiveListHook(std::function<void(const QList<Order>&)> hook) { activeListHook_ = std::move(hook); }

  // Stops the timers and the event stream.
  void stop();

  int ticks() const { return ticks_; }
  int lastLiveCount() const { return lastLiveCount_; }
  bool cloudLive() const { return cloudLive_; }

 private:
  QCoro::Task<> workTick();
  // The read and its apply; false when the answer was left unapplied because the hub's list stands.
  QCoro::Task<bool> readBoard();
  // Whether the next read may ask only for what changed: a read of the active board, applied here last, into a list
  // that nothing has replaced since, on a till whose board is its order list (no shop hub, no station filter).
  bool cursorUsable(const QString& view) const;
  // Forgets the cursor: the next read is a whole one.
  void dropCursor();

  FeedCore& c_;
  FeedServices& s_;
  const FeedOptions& options_;
  std::unique_ptr<CloudEvents> cloudEvents_;
  bool cloudLive_ = false;
  QTimer eventsTimer_;
  QTimer pollTimer_;
  int ticks_ = 0;
  int lastLiveCount_ = -1;
  // The cursor of the last read and the list it was applied into (shared with the feed's list, not a copy).
  std::optional<qint64> cursor_;
  QList<Order> cursorBase_;
  std::function<void()> reservationsHook_;
  std::function<void()> menuChangedHook_;
  std::function<void(const QList<Order>&)> activeListHook_;
  TaskScope scope_;
};

}  // namespace tavrin
