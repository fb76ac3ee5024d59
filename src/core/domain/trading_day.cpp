/*
 * Maps a moment to its trading day by stepping back one calendar date before the start hour, and
 * rests the key, both bounds and the today test on that one rule.
 */
#include "core/domain/trading_day.h"

namespace tavrin::trading_day {

QDate dayOf(const QDateTime& t, int startHour) {
  const QDateTime local = t.toLocalTime();
  // With start hour 4, 03:59 on the 10th gives the 9th and 04:00 gives the 10th.
  return local.time().hour() < startHour ? local.date().addDays(-1) : local.date();
}

QString keyOf(const QDate& d) {
  auto padded = [](int v, int width) { return QString::number(v).rightJustified(width, QLatin1Char('0')); };
  // Four digits for the year, as every reader of a day key (ISO 8601) expects: "0224-02-29" reads back as it was.
  return padded(d.year(), 4) + QLatin1Char('-') + padded(d.month(), 2) + QLatin1Char('-') + padded(d.day(), 2);
}

QString dayKey(const QDateTime& now, int startHour) { return keyOf(dayOf(now, startHour)); }

QDateTime dayStart(const QDateTime& now, int startHour) { return QDateTime(dayOf(now, startHour), QTime(startHour, 0)); }

QDateTime dayEnd(const QDateTime& now, int startHour) {
  return QDateTime(dayOf(now, startHour).addDays(1), QTime(startHour, 0));
}

bool isToday(const std::optional<QDateTime>& t, const QDateTime& now, int startHour) {
  if (!t || !t->isValid()) return false;
  // The end is excluded, so a time exactly on the next start hour belongs to the next day only.
  return *t >= dayStart(now, startHour) && *t < dayEnd(now, startHour);
}

}  // namespace tavrin::trading_day
