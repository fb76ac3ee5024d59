#include "core/storage/callout.h"

#include "core/domain/trading_day.h"
#include "core/platform/clock.h"
#include "core/platform/dev_log.h"
#include "core/platform/preferences.h"

#include <exception>

namespace tavrin {

// Reads the next number and stores its successor in one go. Nothing here yields to the event loop between the read
// and the write, so overlapping issues are served strictly one after the other.
std::optional<QString> Callout::next(bool standby) {
  const char* dayKeyName = standby ? kStandbyDayKey : kDayKey;
  const char* nextKeyName = standby ? kStandbyNextKey : kNextKey;
  const int lowest = standby ? kStandbyLowest : kLowest;
  const int highest = standby ? kStandbyHighest : kHighest;
  try {
    const QString today = trading_day::dayKey(clock_.now());
    std::int64_t number = lowest;
    if (prefs_.getString(dayKeyName) == today) number = prefs_.getInt(nextKeyName).value_or(lowest);
    if (number < lowest || number > highest) number = lowest;
    prefs_.setString(dayKeyName, today);
    prefs_.setInt(nextKeyName, number == highest ? lowest : number + 1);
    return QString::number(number);
  } catch (const std::exception& e) {
    log_.add(QStringLiteral("order"), QStringLiteral("Callout number could not be stored"), QString::fromUtf8(e.what()),
             LogLevel::warn);
    return std::nullopt;
  }
}

QCoro::Task<std::optional<QString>> Callout::issue(bool standby) {
  const std::optional<QString> number = next(standby);
  if (!number) co_return std::nullopt;
  // The successor must be on disk before the number is handed out, or a restart could hand it out again.
  Preferences& prefs = prefs_;
  QPointer<DevLog> log(&log_);
  const bool kept = co_await prefs.written();
  if (!kept) {
    if (log) log->add(QStringLiteral("order"), QStringLiteral("Callout number could not be stored"), std::nullopt,
            LogLevel::warn);
    co_return std::nullopt;
  }
  co_return number;
}

}  // namespace tavrin
