#include "core/callout.h"

#include "core/clock.h"
#include "core/dev_log.h"
#include "core/preferences.h"

#include <exception>

namespace tavrin {

namespace {

QDate _tradingDate() {
  const QDateTime now = Clock::get().now().toLocalTime();
  // Before 04:00 the night still belongs to the previous trading day. The previous calendar date is taken, not
  // the moment 24 hours back: on the night the clocks go forward those differ, and the numbering would start
  // again part-way through the night.
  return now.time().hour() < Callout::kDayStartHour ? now.date().addDays(-1) : now.date();
}

QString _twoDigits(int v) { return QString::number(v).rightJustified(2, QLatin1Char('0')); }

// Reads the next number and stores its successor in one go. Nothing here yields to the event loop between the read
// and the write, so overlapping issues are served strictly one after the other.
std::optional<QString> _issue(bool standby) {
  const char* dayKeyName = standby ? Callout::kStandbyDayKey : Callout::kDayKey;
  const char* nextKeyName = standby ? Callout::kStandbyNextKey : Callout::kNextKey;
  const int lowest = standby ? Callout::kStandbyLowest : Callout::kLowest;
  const int highest = standby ? Callout::kStandbyHighest : Callout::kHighest;
  try {
    const QString today = Callout::dayKey();
    Preferences& prefs = Preferences::instance();
    std::int64_t number = lowest;
    if (prefs.getString(dayKeyName) == today) number = prefs.getInt(nextKeyName).value_or(lowest);
    if (number < lowest || number > highest) number = lowest;
    prefs.setString(dayKeyName, today);
    prefs.setInt(nextKeyName, number == highest ? lowest : number + 1);
    // The successor must be on disk before the number is handed out, or a restart could hand it out again.
    if (!prefs.flush()) {
      DevLog::add(QStringLiteral("order"), QStringLiteral("Callout number could not be stored"), std::nullopt,
                  LogLevel::warn);
      return std::nullopt;
    }
    return QString::number(number);
  } catch (const std::exception& e) {
    DevLog::add(QStringLiteral("order"), QStringLiteral("Callout number could not be stored"),
                QString::fromUtf8(e.what()), LogLevel::warn);
    return std::nullopt;
  }
}

}  // namespace

QCoro::Task<std::optional<QString>> Callout::issue(bool standby) { co_return _issue(standby); }

QString Callout::dayKey() {
  const QDate d = _tradingDate();
  return QString::number(d.year()) + QLatin1Char('-') + _twoDigits(d.month()) + QLatin1Char('-') + _twoDigits(d.day());
}

QDateTime Callout::dayStart() { return QDateTime(_tradingDate(), QTime(kDayStartHour, 0)); }

bool Callout::isToday(const std::optional<QDateTime>& time) {
  if (!time || !time->isValid()) return false;
  const QDateTime start = dayStart();
  return *time >= start && *time < start.addSecs(24 * 3600);
}

}  // namespace tavrin
