/*
 * Supplies wall-clock time and a monotonic count through Clock::get(), which hands out the
 * installed clock if there is one.
 */
#include "core/clock.h"

#include <QElapsedTimer>
#include <chrono>

namespace tavrin {

namespace {
const Clock* g_installed = nullptr;
Clock g_system;
}  // namespace

QDateTime Clock::now() const { return QDateTime::currentDateTime(); }
std::int64_t Clock::nowMs() const { return QDateTime::currentMSecsSinceEpoch(); }
std::int64_t Clock::nowMicros() const {
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}
std::int64_t Clock::monotonicMs() const {
  // Counts from the first call, so only the difference between two readings has a meaning.
  static QElapsedTimer t = [] {
    QElapsedTimer e;
    e.start();
    return e;
  }();
  return t.elapsed();
}

const Clock& Clock::get() { return g_installed ? *g_installed : g_system; }
// Only the pointer is kept, so the clock must outlive its use; null brings back the system clock.
void Clock::install(const Clock* clock) { g_installed = clock; }

FakeClock::FakeClock(QDateTime start) : now_(std::move(start)) {}

}  // namespace tavrin
