#pragma once
// The printed day list of bookings for the floor staff: every booking that still holds its place, in time order,
// with its table, contact, source, status, allergies and notes, and the day's totals.

#include "printing/receipt.h"
#include "roles/terminal/bookings/reservation.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

namespace tavrin::bookings {

// `bookings` in any order and of any status; `day` the day named in the heading; `shopName` may be empty; `now`
// the moment of the "Printed" line.
Receipt reservationsSlip(const QList<Reservation>& bookings, const QDate& day, const QString& shopName,
                         const QDateTime& now);

}  // namespace tavrin::bookings
