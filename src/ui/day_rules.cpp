/*
 * Turns a moment and a starting hour into a trading day, and a day into the words shown for it.
 * The label measures its distance from that same trading day, so before the starting hour "Today"
 * still means the previous calendar date.
 */
#include "ui/day_rules.h"

#include "core/domain/trading_day.h"

#include <algorithm>

namespace tavrin::day_rules {

namespace {
const char* const kWeekdays[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
}  // namespace

QDate todayOf(const QDateTime& now, int startHour) {
  // Keeps the hour within a day: 24 becomes 23 and -1 becomes 0.
  return trading_day::dayOf(now, std::clamp(startHour, 0, 23));
}

int daysBack(const QDate& day, const QDate& today) {
  if (!day.isValid() || !today.isValid()) return 0;
  return int(day.daysTo(today));
}

QString label(const std::optional<QDate>& day, const QDateTime& now, int startHour) {
  if (!day || !day->isValid()) return QStringLiteral("Today");
  const int back = daysBack(*day, todayOf(now, startHour));
  if (back <= 0) return QStringLiteral("Today");
  if (back == 1) return QStringLiteral("Yesterday");
  return QStringLiteral("%1 %2 %3")
      .arg(QLatin1String(kWeekdays[day->dayOfWeek() - 1]))
      .arg(day->day())
      .arg(QLatin1String(kMonths[day->month() - 1]));
}

}  // namespace tavrin::day_rules
