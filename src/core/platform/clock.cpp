/*
 * Reads the system clock for wall time and an elapsed timer for waits.
 */
#include "core/platform/clock.h"

#include <QElapsedTimer>
#include <chrono>

namespace tavrin {

QDateTime Clock::now() const { return QDateTime::currentDateTime(); }
std::int64_t Clock::nowMs() const { return QDateTime::currentMSecsSinceEpoch(); }
std::int64_t Clock::nowMicros() const {
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}
std::int64_t Clock::monotonicMs() const {
  // Started by the first call, which therefore reads about zero; only differences between readings
  // mean anything.
  static QElapsedTimer t = [] {
    QElapsedTimer e;
    e.start();
    return e;
  }();
  return t.elapsed();
}

// now_ is declared before nowMs_, so it is already set here.
FakeClock::FakeClock(QDateTime start) : now_(std::move(start)), nowMs_(now_.toMSecsSinceEpoch()) {}

}  // namespace tavrin
