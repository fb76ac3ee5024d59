/*
 * Flattens one reservation into a map of finished texts, colours and flags, so that QML needs no
 * rules of its own. `groupedRows` calls it for each booking row, and the rows model compares the
 * maps to decide whether a row changed, so a value added here also takes part in that comparison.
 * The clock enters only through "late", and the day key through "when" and the next step.
 */
#include "roles/terminal/bookings/booking_maps.h"

#include "roles/terminal/bookings/booking_words.h"

#include <QColor>

namespace tavrin::bookings {

QVariantMap bookingMap(const Reservation& r, const QDateTime& now, const QString& todayKey) {
  // Compared as text with `todayKey`, so both must be keys of the same form.
  const QString day = dayOf(r.at);
  const QString time = hhmm(r.at);
  // Parts are collected and then joined, so a missing phone leaves the name alone with no stray
  // separator; the notes work the same way.
  QStringList contact{r.name};
  if (!r.phone.isEmpty()) contact << r.phone;
  QStringList notes;
  if (!r.occasion.isEmpty()) notes << r.occasion;
  if (!r.comment.isEmpty()) notes << r.comment;
  // May be none, as for a seated booking. The label is then empty and the colour transparent, the
  // same fallbacks as in `BookingKeysState`.
  const auto step = nextStep(r, todayKey);
  // `seatNow` builds the same wording for the table picker; change the two together.
  QString hint = guestWords(r.guestCount);
  if (!r.allergies.isEmpty()) hint += QStringLiteral(". Allergy: ") + r.allergies;
  return QVariantMap{
      {QStringLiteral("id"), r.id},
      {QStringLiteral("name"), r.name},
      {QStringLiteral("guestCount"), r.guestCount},
      {QStringLiteral("guests"), guestWords(r.guestCount)},
      {QStringLiteral("time"), time},
      {QStringLiteral("until"), hhmm(r.until())},
      {QStringLiteral("day"), day},
      {QStringLiteral("dayWords"), dayWords(r.at.toLocalTime().date())},
      {QStringLiteral("when"), (day == todayKey ? QStringLiteral("Today") : dayWords(r.at.toLocalTime().date())) +
                                   QStringLiteral(", ") + time + QStringLiteral(" · ") + guestWords(r.guestCount)},
      {QStringLiteral("status"), r.status},
      {QStringLiteral("statusWords"), statusWords(r.status)},
      {QStringLiteral("statusColor"), QColor::fromRgba(statusColor(r.status))},
      {QStringLiteral("source"), r.source},
      {QStringLiteral("sourceLabel"), sourceLabel(r.source)},
      {QStringLiteral("sourceColor"), QColor::fromRgba(sourceColor(r.source))},
      {QStringLiteral("tables"), r.tables},
      {QStringLiteral("tablesWords"), tablesWords(r.tables)},
      {QStringLiteral("hasTables"), !r.tables.isEmpty()},
      {QStringLiteral("phone"), r.phone},
      {QStringLiteral("email"), r.email},
      {QStringLiteral("occasion"), r.occasion},
      {QStringLiteral("comment"), r.comment},
      {QStringLiteral("staffNote"), r.staffNote},
      {QStringLiteral("allergies"), r.allergies},
      {QStringLiteral("contact"), contact.join(QStringLiteral(" · "))},
      {QStringLiteral("notes"), notes.join(QStringLiteral(" · "))},
      {QStringLiteral("pending"), r.isPending()},
      {QStringLiteral("holds"), r.holds()},
      {QStringLiteral("late"), isLate(r, now)},
      {QStringLiteral("webPending"), r.isPending() && r.source == QLatin1String("web")},
      {QStringLiteral("stepLabel"), step ? step->label : QString()},
      {QStringLiteral("stepColor"), step ? QColor::fromRgba(step->color) : QColor(Qt::transparent)},
      {QStringLiteral("hint"), hint},
  };
}

}  // namespace tavrin::bookings
