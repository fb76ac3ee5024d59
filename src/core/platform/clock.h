#pragma once
// The one source of "now", handed to every object that reads the time. The base class reads the system clock;
// tests hand in a FakeClock so that trading days, ages and silences run in milliseconds.

#include <QDateTime>
#include <cstdint>

namespace tavrin {

class Clock {
 public:
  virtual ~Clock() = default;
  // Local wall time.
  virtual QDateTime now() const;
  // Milliseconds since the Unix epoch.
  virtual std::int64_t nowMs() const;
  // Microseconds since the Unix epoch (the device log keeps them).
  virtual std::int64_t nowMicros() const;
  // A monotonic reading in milliseconds, for measuring waits.
  virtual std::int64_t monotonicMs() const;
};

class FakeClock : public Clock {
 public:
  explicit FakeClock(QDateTime start = QDateTime(QDate(2026, 1, 15), QTime(12, 0)));
  QDateTime now() const override { return now_; }
  // Read as the system clock is, without converting a local time on every reading.
  std::int64_t nowMs() const override { return nowMs_; }
  std::int64_t nowMicros() const override { return nowMs_ * 1000 + micros_; }
  std::int64_t monotonicMs() const override { return mono_; }
  void set(const QDateTime& t, int micros = 0) {
    now_ = t;
    nowMs_ = t.toMSecsSinceEpoch();
    micros_ = micros;
  }
  void advance(std::int64_t ms) {
    now_ = now_.addMSecs(ms);
    nowMs_ = now_.toMSecsSinceEpoch();
    mono_ += ms;
  }

 private:
  QDateTime now_;
  std::int64_t nowMs_ = 0;
  int micros_ = 0;  // below the millisecond
  std::int64_t mono_ = 1'000'000;
};

}  // namespace tavrin
