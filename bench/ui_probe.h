#pragma once
// A probe of how long the UI thread went without turning, for the benchmarks that measure what a step holds it.

#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>

namespace tavrin::test {

// The longest the UI thread went without turning while it lives, by a 1 ms timer, less that 1 ms.
class UiProbe {
 public:
  UiProbe() {
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      const qint64 now = clock_.nsecsElapsed();
      gap_ = std::max(gap_, now - last_);
      last_ = now;
    });
    clock_.start();
    timer_.start(1);
  }
  double heldMs() const { return std::max(0.0, double(gap_) / 1e6 - 1.0); }

 private:
  QElapsedTimer clock_;
  QTimer timer_;
  qint64 last_ = 0, gap_ = 0;
};

}  // namespace tavrin::test
