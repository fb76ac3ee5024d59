/*
 * Runs a deadline held in the clock's monotonic milliseconds, with a single-shot QTimer as the
 * wake-up call. start() fixes the deadline and arm() sets the timer for what is left; each timeout
 * lands in check(), which arms again when it came early and otherwise expires.
 */
#include "roles/kiosk/screens/kiosk_deadline.h"

#include "core/platform/clock.h"
#include "ui/qml_services.h"
#include "ui/shared_elements.h"

#include <QQmlEngine>

#include <algorithm>

namespace tavrin {

KioskDeadline::KioskDeadline(QObject* parent) : QObject(parent) {
  timer_.setSingleShot(true);
  connect(&timer_, &QTimer::timeout, this, &KioskDeadline::check);
}

KioskDeadline::KioskDeadline(const Clock& clock, int intervalMs, QObject* parent) : KioskDeadline(parent) {
  clock_ = &clock;
  intervalMs_ = std::max(0, intervalMs);
}

// Finds the clock early, because elapsedMs() and remainingMs() are const and cannot look it up;
// they answer 0 until it is known.
void KioskDeadline::componentComplete() { (void)clock(); }

const Clock& KioskDeadline::clock() {
  if (!clock_) {
    if (auto* engine = qmlEngine(this)) clock_ = &qml_services::elementsOf(*engine).clock();
  }
  if (!clock_) {
    static const Clock system;
    clock_ = &system;
  }
  return *clock_;
}

void KioskDeadline::setIntervalMs(int ms) {
  ms = std::max(0, ms);
  if (ms == intervalMs_) return;
  // A running deadline keeps its time; the new interval counts from the next start or repeat.
  intervalMs_ = ms;
  Q_EMIT intervalMsChanged();
}

void KioskDeadline::setRepeat(bool repeat) {
  if (repeat == repeat_) return;
  repeat_ = repeat;
  Q_EMIT repeatChanged();
}

void KioskDeadline::setActive(bool active) {
  if (active == active_) return;
  active_ = active;
  Q_EMIT activeChanged();
}

void KioskDeadline::start() {
  startedAt_ = clock().monotonicMs();
  deadline_ = startedAt_ + intervalMs_;
  setActive(true);
  arm();
}

void KioskDeadline::stop() {
  timer_.stop();
  setActive(false);
}

qint64 KioskDeadline::elapsedMs() const {
  if (!clock_) return 0;
  return clock_->monotonicMs() - startedAt_;
}

qint64 KioskDeadline::remainingMs() const {
  if (!active_ || !clock_) return 0;
  return std::max<std::int64_t>(0, deadline_ - clock_->monotonicMs());
}

void KioskDeadline::arm() {
  const std::int64_t left = std::max<std::int64_t>(0, deadline_ - clock().monotonicMs());
  // A fake clock that stands still is looked at again at the same pace, never in a busy loop.
  timer_.start(static_cast<int>(std::clamp<std::int64_t>(left, 1, 24LL * 3600 * 1000)));
}

void KioskDeadline::check() {
  if (!active_) return;
  const std::int64_t now = clock().monotonicMs();
  if (now < deadline_) {
    arm();
    return;
  }
  if (repeat_) {
    // Counted from now, not from the missed deadline: with an interval of 1000, a deadline of 5000
    // noticed at 5300 is followed by 6300.
    startedAt_ = now;
    deadline_ = now + intervalMs_;
    arm();
  } else {
    timer_.stop();
    setActive(false);
  }
  // Sent last, when the state is settled, so a handler that calls start() or stop() has the final
  // word.
  Q_EMIT expired();
}

}  // namespace tavrin
