// The words, colours and steps of bookings.
#include "roles/terminal/bookings/booking_words.h"

#include "core/domain/format.h"

#include <algorithm>
#include <set>

namespace tavrin::bookings {

namespace {

struct StatusRow {
  const char* status;
  const char* words;
  std::uint32_t color;
};

constexpr StatusRow kStatuses[] = {
    {"pending", "Waiting for you", colour::amber}, {"confirmed", "Confirmed", colour::blue},
    {"arrived", "Here, not seated", colour::violet}, {"seated", "Seated", colour::green},
    {"completed", "Finished", colour::grey},        {"cancelled", "Cancelled", colour::red},
    {"no_show", "Did not come", colour::red},
};

// Null for a status not in the table; the callers then show the raw status in grey.
const StatusRow* rowOf(const QString& status) {
  for (const StatusRow& row : kStatuses)
    if (status == QLatin1String(row.status)) return &row;
  return nullptr;
}

// Qt counts weekdays from 1 for Monday and months from 1, so both are looked up with one
// subtracted. The names are fixed English, whatever the system's locale.
const char* const kWeekdays[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char* const kMonthNames[] = {"January", "February", "March",     "April",   "May",      "June",
                                   "July",    "August",   "September", "October", "November", "December"};

// Minutes before the booking; 0 stands for "Off".
constexpr int kChoices[] = {0, 5, 10, 15, 20, 30, 45, 60, 90, 120};

}  // namespace

QString statusWords(const QString& status) {
  const StatusRow* row = rowOf(status);
  return row ? QString::fromLatin1(row->words) : status;
}

std::uint32_t statusColor(const QString& status) {
  const StatusRow* row = rowOf(status);
  return row ? row->color : colour::grey;
}

// A phone booking gets no label at all, and a source not named here, "web" included, reads
// "Online".
QString sourceLabel(const QString& source) {
  if (source == QLatin1String("opentable")) return QStringLiteral("OpenTable");
  if (source == QLatin1String("walk_in")) return QStringLiteral("Walk-in");
  if (source == QLatin1String("phone")) return {};
  return QStringLiteral("Online");
}

std::uint32_t sourceColor(const QString& source) {
  return source == QLatin1String("opentable") ? colour::openTable : colour::grey;
}

QString guestWords(int n) { return n == 1 ? QStringLiteral("1 guest") : QString::number(n) + QStringLiteral(" guests"); }

QString bookingWords(int n) {
  return n == 1 ? QStringLiteral("1 booking") : QString::number(n) + QStringLiteral(" bookings");
}

// Turned into local time first, so a time held in UTC shows as the till's wall clock.
QString hhmm(const QDateTime& time) { return format::hhmm(time.toLocalTime()); }

// Gives words like "Fri 7 Mar". An invalid date must leave early: its weekday and month are 0 and
// would index before the arrays.
QString dayWords(const QDate& date) {
  if (!date.isValid()) return {};
  return QStringLiteral("%1 %2 %3")
      .arg(QLatin1String(kWeekdays[date.dayOfWeek() - 1]))
      .arg(date.day())
      .arg(QLatin1String(kMonths[date.month() - 1]));
}

QString monthWords(const QDate& date) {
  return date.isValid() ? QString::fromLatin1(kMonthNames[date.month() - 1]) : QString();
}

QString tablesWords(const QStringList& tables) {
  if (tables.isEmpty()) return QStringLiteral("No table yet");
  return QStringLiteral("Table ") + tables.join(QStringLiteral(" + "));
}

// The set sorts from longest to shortest and drops repeats, and zero or negative values are
// skipped: 15, 60, 0, 15 becomes "60 and 15 min", and a lone 0 gives "off".
QString reminderShort(const QList<int>& leadMinutes) {
  std::set<int, std::greater<>> on;
  for (int m : leadMinutes)
    if (m > 0) on.insert(m);
  if (on.empty()) return QStringLiteral("off");
  QStringList parts;
  for (int m : on) parts << QString::number(m);
  return parts.join(QStringLiteral(" and ")) + QStringLiteral(" min");
}

// The current value is added so that a setting outside the standard choices can still be shown as
// selected: 25 lands between 20 and 30, while 30 adds nothing.
QList<int> reminderChoices(int current) {
  std::set<int> values(std::begin(kChoices), std::end(kChoices));
  values.insert(current);
  return QList<int>(values.begin(), values.end());
}

QString reminderChoiceWords(int minutes) {
  return minutes == 0 ? QStringLiteral("Off") : QString::number(minutes) + QStringLiteral(" minutes before");
}

QString startsIn(const QDateTime& start, const QDateTime& now) {
  // Whole seconds (towards zero), then minutes rounded up.
  const std::int64_t seconds = now.msecsTo(start) / 1000;
  // Adding 59 rounds up: 60 seconds gives 119 / 60 = 1 minute, 61 gives 120 / 60 = 2. A start
  // already past comes out as zero or less and reads "now", as does one less than a second away.
  const std::int64_t minutes = seconds > 0 ? (seconds + 59) / 60 : -((-seconds) / 60);
  if (minutes < 1) return QStringLiteral("now");
  if (minutes == 1) return QStringLiteral("in 1 minute");
  return QStringLiteral("in %1 minutes").arg(minutes);
}

// `first` should be the earliest start of the `count` bookings, as the text says: "3 reservations,
// the first in 5 minutes".
QString reminderTitle(int count, const QDateTime& first, const QDateTime& now) {
  if (count == 1) return QStringLiteral("Reservation ") + startsIn(first, now);
  return QStringLiteral("%1 reservations, the first ").arg(count) + startsIn(first, now);
}

// Strictly more than ten minutes: at exactly 10:00 past the start a booking is not late yet. Once
// it is marked arrived it no longer counts as late.
bool isLate(const Reservation& r, const QDateTime& now) {
  return r.status == QLatin1String("confirmed") && r.at.msecsTo(now) > 10 * 60'000;
}

// A confirmed booking has a step only on its own day, so tomorrow's shows none. Seated bookings
// and those that are over have none either; their moves are among `detailKeys`.
std::optional<Step> nextStep(const Reservation& r, const QString& todayKey) {
  if (r.status == QLatin1String("pending"))
    return Step{QStringLiteral("Confirm"), colour::amber, StepAction::write, QStringLiteral("confirmed")};
  if (r.status == QLatin1String("confirmed") && dayOf(r.at) == todayKey)
    return Step{QStringLiteral("They are here"), colour::blue, StepAction::write, QStringLiteral("arrived")};
  // The status stays empty because `seatNow` writes "seated" itself, together with the tables.
  if (r.status == QLatin1String("arrived")) return Step{QStringLiteral("Seat"), colour::green, StepAction::seat, {}};
  return std::nullopt;
}

namespace {

// `status` matters to the write and sure actions, and `question` to sure alone; the others leave
// them empty.
DetailKey keyOf(const char* label, StepAction action, const char* status = "", bool danger = false,
                const char* question = "", bool wide = false) {
  DetailKey k;
  k.label = QString::fromUtf8(label);
  k.action = action;
  k.status = QString::fromLatin1(status);
  k.danger = danger;
  k.question = QString::fromUtf8(question);
  k.wide = wide;
  return k;
}

}  // namespace

// The order of these lines is the order of the buttons and of their indexes: "confirmed" gives
// Seat now, Table, Edit, Did not come, Cancel booking as 0 to 4. A status not named here gives an
// empty list.
QList<DetailKey> detailKeys(const QString& status) {
  const auto is = [&](std::initializer_list<const char*> statuses) {
    for (const char* s : statuses)
      if (status == QLatin1String(s)) return true;
    return false;
  };
  QList<DetailKey> keys;
  if (is({"seated"})) keys << keyOf("They have left", StepAction::write, "completed", false, "", true);
  if (is({"pending", "confirmed", "no_show"})) keys << keyOf("Seat now", StepAction::seat);
  if (is({"pending", "confirmed", "arrived", "seated"})) {
    keys << keyOf("Table", StepAction::chooseTables);
    keys << keyOf("Edit", StepAction::edit);
  }
  // This and the next three lines are the ways back from a step taken too early or by mistake.
  if (is({"arrived"})) keys << keyOf("Not here yet", StepAction::write, "confirmed");
  if (is({"seated"})) keys << keyOf("Not seated", StepAction::write, "arrived");
  if (is({"completed"})) keys << keyOf("Still here", StepAction::write, "seated");
  // The status held before is not remembered, so a declined pending booking also comes back as
  // "confirmed".
  if (is({"cancelled", "no_show"})) keys << keyOf("Put it back", StepAction::write, "confirmed");
  if (is({"confirmed", "arrived"}))
    keys << keyOf("Did not come", StepAction::sure, "no_show", true, "Mark as did not come?");
  // Declining and cancelling write the same status; only the label and the question differ. Both
  // go through `sureNow`, which writes nothing until the question is confirmed.
  if (is({"pending"})) keys << keyOf("Decline", StepAction::sure, "cancelled", true, "Decline this booking?");
  if (is({"confirmed", "arrived"}))
    keys << keyOf("Cancel booking", StepAction::sure, "cancelled", true, "Cancel this booking?");
  return keys;
}

}  // namespace tavrin::bookings
