#pragma once
// The hub's callout numbers: 100 to 999 and round again, starting afresh at 100 each trading day (04:00 local
// time, whatever the shop's own day-start setting), kept in the hub's database so that a hub restarted mid-service
// goes on from where it stopped instead of calling 100 a second time.

#include <QDateTime>
#include <QString>

#include <cstdint>

namespace tavrin {

class Clock;

namespace lan {

class LanStore;

class LanCallout {
 public:
  static constexpr int kFirst = 100;
  static constexpr int kLast = 999;

  // A counter for today, restored from the store when the stored day is today (its next held in 100..999).
  LanCallout(LanStore& store, const Clock& clock);

  // The next number as decimal text; writes the counter. The counter moves before the write, so a number whose
  // write failed (and was rolled back with the order) is never handed out again by this counter. Throws what the
  // store throws.
  QString issue();
  // Another hub of the shop gave `callout` today (the acting hub, whose orders a standby is told of): the next
  // number here comes after it, so that a hub that takes over gives no number of the day a second time. A number
  // outside 100..999, or one before the next, changes nothing. Throws what the store throws.
  void follow(int callout);

  // The trading-day key (YYYY-MM-DD) of a local moment: before 04:00 it belongs to the day before.
  static QString dayKey(const QDateTime& localMoment);
  // The start of the trading day that holds `now`, in epoch milliseconds.
  static std::int64_t tradingDayStart(const QDateTime& now);
  std::int64_t tradingDayStart() const;

 private:
  LanStore& store_;
  const Clock& clock_;
  QString day_;
  int next_ = kFirst;
  // The stretch of time, in epoch milliseconds, that the trading day last worked out covers: a number issued
  // within it needs no reading of the local time.
  std::int64_t dayFromMs_ = 0;
  std::int64_t dayToMs_ = 0;
};

}  // namespace lan
}  // namespace tavrin
