/*
 * Hands out callout numbers from a counter tied to the trading day. The constructor resumes a
 * stored counter, issue() takes the next number, and follow() moves the counter past numbers given
 * elsewhere. Both write the new position back through the store.
 */
#include "lan/lan_callout.h"

#include "core/domain/trading_day.h"
#include "core/platform/clock.h"
#include "lan/lan_store.h"
#include "lan/lan_wire.h"

#include <algorithm>

namespace tavrin::lan {

LanCallout::LanCallout(LanStore& store, const Clock& clock) : store_(store), clock_(clock) {
  day_ = dayKey(clock_.now());
  if (auto stored = store_.readCallout(); stored && stored->first == day_)
    next_ = std::clamp(stored->second, kFirst, kLast);
}

QString LanCallout::issue() {
  // Both bounds start at 0, so the first call works out the day; a clock set back before the
  // cached start does so again.
  if (const std::int64_t ms = clock_.nowMs(); ms < dayFromMs_ || ms >= dayToMs_) {
    const QDateTime local = clock_.now().toLocalTime();
    const QString key = dayKey(local);
    dayFromMs_ = trading_day::dayStart(local, kDayStartHour).toMSecsSinceEpoch();
    dayToMs_ = trading_day::dayEnd(local, kDayStartHour).toMSecsSinceEpoch();
    // follow() may already have moved day_ without touching the cached bounds, so next_ restarts
    // only when the key really differs.
    if (key != day_) {
      day_ = key;
      next_ = kFirst;
    }
  }
  const int n = next_;
  next_ = n < kLast ? n + 1 : kFirst;
  store_.writeCallout(day_, next_);
  return QString::number(n);
}

void LanCallout::follow(int callout) {
  if (callout < kFirst || callout > kLast) return;
  const QString key = dayKey(clock_.now());
  if (key != day_) {
    day_ = key;
    next_ = kFirst;
  }
  if (callout < next_) return;
  next_ = callout < kLast ? callout + 1 : kFirst;
  store_.writeCallout(day_, next_);
}

QString LanCallout::dayKey(const QDateTime& localMoment) {
  return trading_day::dayKey(localMoment.toLocalTime(), kDayStartHour);
}

std::int64_t LanCallout::tradingDayStart(const QDateTime& now) {
  return trading_day::dayStart(now.toLocalTime(), kDayStartHour).toMSecsSinceEpoch();
}

std::int64_t LanCallout::tradingDayStart() const { return tradingDayStart(clock_.now()); }

}  // namespace tavrin::lan
