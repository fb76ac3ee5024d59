#pragma once
// A booking as the screens draw it: every text and colour worked out once, as plain values for QML.

#include "roles/terminal/bookings/reservation.h"

#include <QDateTime>
#include <QString>
#include <QVariantMap>

namespace tavrin::bookings {

// "id", "name", "guestCount", "guests" ("4 guests"), "time" and "until" (hh:mm), "day" (key), "dayWords", "when"
// ("Today" or the day's words, ", ", the time, " · ", the guests), "status", "statusWords", "statusColor",
// "source", "sourceLabel", "sourceColor", "tables", "tablesWords", "hasTables", "phone", "email", "occasion",
// "comment", "staffNote", "allergies", "contact" (name · phone), "notes" (occasion · comment), "pending", "holds",
// "late", "webPending" (a pending web booking: the guest is not told), "stepLabel" and "stepColor" (the next step,
// empty when there is none), "hint" (the guests and any allergy, for the table picker).
QVariantMap bookingMap(const Reservation& r, const QDateTime& now, const QString& todayKey);

}  // namespace tavrin::bookings
