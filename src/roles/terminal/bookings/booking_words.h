#pragma once
// The words and colours every booking screen shares, and the steps a booking's status allows:
//  - status words and colours, the source label and its colour, party sizes, clock times, days and months;
//  - the one-line form of the reminder lead times, the lead times on offer and their words, a reminder's time
//    words ("in 5 minutes");
//  - the next step of a booking (the row's and the detail's big button) and the detail's buttons for a status.

#include "roles/terminal/bookings/reservation.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

namespace tavrin::bookings {

namespace colour {
inline constexpr std::uint32_t amber = 0xFFB45309;
inline constexpr std::uint32_t blue = 0xFF1D4ED8;
inline constexpr std::uint32_t violet = 0xFF7C3AED;
inline constexpr std::uint32_t green = 0xFF2E7D32;
inline constexpr std::uint32_t grey = 0xFF6B7280;
inline constexpr std::uint32_t red = 0xFFB91C1C;
inline constexpr std::uint32_t danger = 0xFFDC2626;
inline constexpr std::uint32_t openTable = 0xFFDA3743;
}  // namespace colour

QString statusWords(const QString& status);
std::uint32_t statusColor(const QString& status);
// "OpenTable", "Walk-in", "" for a phone booking, else "Online".
QString sourceLabel(const QString& source);
std::uint32_t sourceColor(const QString& source);

// "1 guest", else the number and " guests".
QString guestWords(int n);
// "1 booking", else the number and " bookings".
QString bookingWords(int n);
// The local hour and minute, two digits each: "09:05".
QString hhmm(const QDateTime& time);
// "Mon 14 Mar".
QString dayWords(const QDate& date);
// "March".
QString monthWords(const QDate& date);
// "Table 4 + 5", or "No table yet".
QString tablesWords(const QStringList& tables);

// The lead times above 0, each once, largest first, joined by " and ", then " min"; "off" when none is above 0.
QString reminderShort(const QList<int>& leadMinutes);
// The lead times a reminder field offers: 0, 5, 10, 15, 20, 30, 45, 60, 90, 120 and `current` (once each), ascending.
QList<int> reminderChoices(int current);
// "Off", or "<m> minutes before".
QString reminderChoiceWords(int minutes);
// A due reminder's time words: "now", "in 1 minute", "in <n> minutes" (the whole seconds to the start, in minutes
// rounded up).
QString startsIn(const QDateTime& start, const QDateTime& now);
// The reminder card's title for `count` due bookings, the first starting at `first`.
QString reminderTitle(int count, const QDateTime& first, const QDateTime& now);

// A confirmed booking more than 10 minutes past its start.
bool isLate(const Reservation& r, const QDateTime& now);

// What a step button does.
enum class StepAction { write, seat, chooseTables, edit, sure };

struct Step {
  QString label;
  std::uint32_t color = 0;
  StepAction action = StepAction::write;
  QString status;  // the status written (write, sure)
};
// The step that moves the booking on: "Confirm" (pending), "They are here" (confirmed, on today's day), "Seat"
// (arrived); none otherwise.
std::optional<Step> nextStep(const Reservation& r, const QString& todayKey);

// A button of the booking detail.
struct DetailKey {
  QString label;
  StepAction action = StepAction::write;
  QString status;    // written (write, sure)
  bool danger = false;
  QString question;  // the question of a harmful step (sure)
  bool wide = false; // full width ("They have left")
};
// The detail's buttons below the next step, in their order, for a booking's status.
QList<DetailKey> detailKeys(const QString& status);

}  // namespace tavrin::bookings
