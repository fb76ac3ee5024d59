#pragma once
// The rules of the booking and walk-in form and of the pickers it is made of, as plain functions:
//  - the form's body (its keys in their order), whether the tables changed, its checks, read-back line, title and
//    save words, the client reference made once per opening and the day a new booking opens on;
//  - the walk-in's table tiles: the free tables and those a booking about to start keeps;
//  - the tables that other bookings keep over a booking's time (the table picker), the clock picker's start and
//    hour order, the day strip's days and words, the month calendar's grid.

#include "core/domain/json.h"
#include "roles/terminal/bookings/reservation.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace tavrin::bookings {

// One table of the floor plan as the pickers read it.
struct TableDef {
  QString number;
  QString name;
  QString room;
  std::optional<int> seats;

  // "number" (else "name") as text; "seats" as a whole number when it is one.
  static TableDef fromJson(const Json& json);
};

// What the form holds when it saves.
struct FormValues {
  bool walkIn = false;
  std::optional<Reservation> edit;  // the booking changed; none for a new booking or a walk-in
  int guests = 2;
  QString name, phone, occasion, allergies, note;
  std::optional<QDateTime> at;      // a booking's start
  QStringList tables;               // a booking's tables
  std::optional<QString> seat;      // a walk-in's table; none: the waiting list
  QString clientRef;
};

// The chosen tables differ from `current` (counts differ, or a chosen one is not among them); order does not count.
bool tablesChanged(const QStringList& chosen, const QStringList& current);
// Why a booking cannot be saved yet ("Choose a time.", "Write the name."); none for a walk-in or a booking ready.
std::optional<QString> formProblem(const FormValues& v);
// The body sent: "guestCount", "name" (when given), "phone", "occasion", "allergies", "staffNote", then for a walk-in
// "source", "seat", "tableNumbers" (when seated), for a booking "reserveDate" (UTC, milliseconds and Z) and
// "tableNumbers" (when changed), then "clientRef" (without `edit`).
Json formBody(const FormValues& v);
// The form's line that reads its choices back.
QString readBack(const FormValues& v);
QString formTitle(bool walkIn, bool editing);
QString saveWords(bool walkIn, bool saving, const std::optional<QString>& seat);
// "till-<microseconds>-<random in base 36>", the random below 2^30.
QString clientRefOf(std::int64_t micros, std::uint32_t random);
// The day a new booking opens on: the book's day, or today when the book shows a day before today.
QDate bookDay(const QString& bookDayKey, const QDate& today);

// One tile of a walk-in's table row.
struct WalkInTile {
  QString number;
  QString sub;   // "Kept 19:30", "4 seats" or empty
  bool kept = false;
};
// The free tables (no tab open at them, compared in upper case) in the plan's order, marked as kept by the bookings
// of `book` that are pending, confirmed or arrived and start from 30 minutes ago to 90 minutes ahead (whole minutes,
// towards zero); a later booking's mark on a table wins.
QList<WalkInTile> walkInTiles(const QList<TableDef>& defs, const QStringList& tabTables,
                              const QList<Reservation>& book, const QDateTime& now);

// The tables that other bookings holding their place keep over [start, end): bookings that only touch do not
// overlap; `ownId`'s booking keeps nothing. Nothing is kept without both a start and an end.
QSet<QString> keptTables(const QList<Reservation>& book, const std::optional<QDateTime>& start,
                         const std::optional<QDateTime>& end, const std::optional<QString>& ownId);

// The clock picker's first choice: the start's hour and its minute rounded down to 5, or 12:00.
struct ClockChoice {
  int hour = 12;
  int minute = 0;
};
ClockChoice clockStart(const std::optional<QDateTime>& at);
// The hours in the picker's order: 06 … 23, 00 … 05.
QList<int> clockHours();

// The day strip: today and the next six days, after `chosen` when it is none of them.
QList<QDate> stripDays(const QDate& today, const QDate& chosen);
// A strip tile's words: "Today", "Tomorrow" or the weekday; and its second line, "14 Mar".
QString stripWords(const QDate& day, const QDate& today);
QString stripSub(const QDate& day);

// The month calendar from its first day: blank cells (none) before the 1st so that weeks start on Monday, the days,
// then blanks to the end of the last week.
QList<std::optional<QDate>> monthGrid(const QDate& anyDayOfMonth);
// Every day of that month, in order.
QList<QDate> monthDays(const QDate& anyDayOfMonth);

}  // namespace tavrin::bookings
