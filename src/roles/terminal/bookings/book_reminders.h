#pragma once
// The reminders part of the bookings book: today's bookings, the reminder keys seen and reached, the reminders due
// and the example reminder. Plain state, worked on by the book on the UI thread; the moment is always handed in.
//
// A booking present at the first take of a day has its reminders fire; one that appears later inside a reminder
// window skips that window and gets only the next, smaller one. A booking whose start moves gets a new key, so its
// reminders run again. Everything starts afresh when the day's key changes.

#include "roles/terminal/bookings/reservation.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace tavrin::bookings {

class BookReminders {
 public:
  // The first and the second lead time in minutes; 0 switches one off.
  QList<int> lead{30, 15};

  // Takes today's bookings (`key` the day they belong to) at `now`.
  void takeToday(const QList<Reservation>& list, const QString& key, const QDateTime& now);
  // Fires the reminders whose time has come; true when one fired.
  bool check(const QDateTime& now);
  // The due reminders in order: the example first, then today's bookings whose key is due, still pending or
  // confirmed, and starting later than 600 s ago.
  QList<Reservation> due(const QDateTime& now) const;
  // A reminder of a real booking is due.
  bool anyDue() const { return !due_.isEmpty(); }
  // Every due reminder acknowledged, the example dropped.
  void seen();
  // The example booking "Example guest", at the first lead time above 0 (30 when both are off) from `now`.
  void showSample(const QDateTime& now);
  const std::optional<Reservation>& sample() const { return sample_; }
  // A saved booking takes the place of every entry of today with its id (it is not added when absent).
  void replace(const Reservation& saved);

  const QList<Reservation>& today() const { return today_; }
  const QString& todayKey() const { return todayKey_; }

 private:
  QList<Reservation> today_;
  // Each of today's starts in milliseconds since the epoch, beside `today_`: the 15 s check compares numbers, not
  // local times.
  std::vector<std::int64_t> startsMs_;
  QString todayKey_;
  bool primed_ = false;
  QSet<QString> ids_;
  QHash<QString, int> reminded_;
  QSet<QString> due_;
  std::optional<Reservation> sample_;
};

}  // namespace tavrin::bookings
