// Today's bookings and their reminders.
#include "roles/terminal/bookings/book_reminders.h"

namespace tavrin::bookings {

// Tracks which of today's bookings need a reminder and which reminders await acknowledgement.
// takeToday() loads the day, check() compares starts with the clock and adds keys to due_, due()
// turns those keys back into bookings, and seen() clears them. startsMs_ runs parallel to today_,
// so both must change together.
void BookReminders::takeToday(const QList<Reservation>& list, const QString& key, const QDateTime& now) {
  if (key != todayKey_) {
    todayKey_ = key;
    primed_ = false;
    ids_.clear();
    reminded_.clear();
    due_.clear();
  }
  today_ = list;
  startsMs_.clear();
  startsMs_.reserve(std::size_t(today_.size()));
  for (const Reservation& r : today_) startsMs_.push_back(r.at.toMSecsSinceEpoch());
  for (const Reservation& r : today_) {
    const bool seen = ids_.contains(r.id);
    ids_.insert(r.id);
    if (seen || !primed_) continue;
    // Appeared during the day: the window it appeared in counts as reached.
    if (const auto t = threshold(r, now, lead)) reminded_.insert(reminderKey(r), *t);
  }
  primed_ = true;
}

bool BookReminders::check(const QDateTime& now) {
  bool fired = false;
  const std::int64_t nowMs = now.toMSecsSinceEpoch();
  for (qsizetype i = 0; i < today_.size(); ++i) {
    const Reservation& r = today_[i];
    if (!r.remindable()) continue;
    const auto t = thresholdAt(startsMs_[std::size_t(i)] - nowMs, lead);
    if (!t) continue;
    const QString key = reminderKey(r);
    // reminded_ holds the lead time last reached for a key: with 30 stored, another 30 is passed
    // over, while 15 fires and replaces it.
    if (auto reached = reminded_.find(key); reached != reminded_.end() && *reached <= *t) continue;
    reminded_.insert(key, *t);
    due_.insert(key);
    fired = true;
  }
  return fired;
}

QList<Reservation> BookReminders::due(const QDateTime& now) const {
  QList<Reservation> out;
  if (sample_) out << *sample_;
  if (due_.isEmpty()) return out;
  // Ten minutes in milliseconds: a 19:00 booking drops out at 19:10 exactly, as the comparison
  // below is strict.
  const std::int64_t cutoff = now.toMSecsSinceEpoch() - 600'000;
  for (qsizetype i = 0; i < today_.size(); ++i) {
    const Reservation& r = today_[i];
    if (r.remindable() && startsMs_[std::size_t(i)] > cutoff && due_.contains(reminderKey(r))) out << r;
  }
  return out;
}

// reminded_ is kept, so an acknowledged reminder does not fire again at the next check.
void BookReminders::seen() {
  sample_.reset();
  due_.clear();
}

void BookReminders::showSample(const QDateTime& now) {
  int m = 30;
  // Leads of 0 and 15 give 15.
  for (int minutes : lead)
    if (minutes > 0) {
      m = minutes;
      break;
    }
  Reservation r;
  r.id = QStringLiteral("sample");
  r.name = QStringLiteral("Example guest");
  r.guestCount = 4;
  r.at = now.addSecs(std::int64_t(m) * 60);
  r.status = QStringLiteral("confirmed");
  r.durationMinutes = 90;
  r.phone = QStringLiteral("07700 900123");
  r.tables = QStringList{QStringLiteral("5")};
  r.source = QStringLiteral("web");
  sample_ = r;
}

// There is no early exit, so duplicate ids are all replaced.
void BookReminders::replace(const Reservation& saved) {
  for (qsizetype i = 0; i < today_.size(); ++i) {
    if (today_[i].id != saved.id) continue;
    today_[i] = saved;
    startsMs_[std::size_t(i)] = saved.at.toMSecsSinceEpoch();
  }
}

}  // namespace tavrin::bookings
