#pragma once
// The bookings book's plain records and the rules that read them, without a screen or a network:
//  - `Reservation`: one booking as the device API sends it (`Reservation::fromJson` never throws: a value of the
//    wrong kind gives the field's fallback, and a booking without an id or a readable start is dropped);
//  - `BookResult`: what a write came to, with the two fixed results (offline, unsupported) and `writeResult`, which
//    turns an answer into one;
//  - `DayCount` and `BookSlot`; `DayAnswer`, one day's answer read whole (on a worker for a large one);
//  - the day key (`dayOf`, `isDayKey`), the reminder key and a booking's reminder threshold.

#include "core/domain/json.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace tavrin::bookings {

struct Reservation {
  QString id;
  QString name = QStringLiteral("Guest");
  int guestCount = 1;
  QDateTime at;  // local time
  QString status;
  int durationMinutes = 90;
  QString phone;
  QString email;
  QStringList tables;
  QString occasion;
  QString comment;
  QString staffNote;
  QString allergies;
  QString source = QStringLiteral("web");

  // None when `json` is not an object, has no "_id" (or an empty one) or no "reserveDate" that reads as a time.
  static std::optional<Reservation> fromJson(const Json& json);
  // The bookings of a JSON list, those that do not read left out; empty when `json` is not a list.
  static QList<Reservation> listOf(const Json& json);

  // "pending", "confirmed", "arrived" or "seated".
  bool holds() const;
  bool isPending() const { return status == QLatin1String("pending"); }
  // "pending" or "confirmed": a booking whose reminders run.
  bool remindable() const;
  // The start plus the duration.
  QDateTime until() const;
  bool operator==(const Reservation&) const = default;
};

struct BookResult {
  std::optional<Reservation> reservation;
  std::optional<QString> message;  // none: the write succeeded
  std::optional<QString> code;

  bool ok() const { return !message.has_value(); }
  // A refusal the till may override by sending the write again with "force": true.
  bool canForce() const;
  static BookResult offline();
  static BookResult unsupported();
};

// The result of a write answered with `status` and `body` (the answer's JSON; none when it had no body or the body
// was not JSON).
BookResult writeResult(int status, const std::optional<Json>& body);

struct DayCount {
  int bookings = 0;
  int guests = 0;
  // The bookings that hold or are "completed", and their guests (the sum kept within the integer range).
  static DayCount of(const QList<Reservation>& list);
  bool operator==(const DayCount&) const = default;
};

struct BookSlot {
  QDateTime time;  // local time
  bool available = false;
  bool operator==(const BookSlot&) const = default;
};

// The bookable times of a "slots" answer: none when the answer is not an object or its "slots" is not a list (a
// missing or null "slots" is an empty list); elements that are not objects with a readable "time" are left out.
std::optional<QList<BookSlot>> slotsOf(const Json& answer);

// One day's answer, read whole.
struct DayAnswer {
  bool json = false;       // the answer was JSON at all
  bool object = false;     // the answer was a JSON object
  bool hasList = false;    // its "reservations" was a list
  std::optional<QString> date;  // "date"
  QList<Reservation> list;
  int waiting = 0;
  std::optional<QString> waitingOn;  // as sent; none when missing or null
  QList<Reservation> arrivals;
  std::optional<DayCount> count;  // of `list`, when it was a list
};
DayAnswer readDay(const Json& answer);
// The text as JSON (bounded as a peer's answer may be), read as a day; a text that is not JSON is not an object.
DayAnswer readDayText(const QByteArray& body);

// The day key of a moment's local date: "2024-03-07".
QString dayOf(const QDateTime& time);
QString dayKeyOf(const QDate& date);
// Whether `text` is a day key: four digits, "-", two, "-", two, naming a real date.
bool isDayKey(const QString& text);
// The local date of a day key; an invalid date for a text that is not one.
QDate dateOfKey(const QString& key);

// "<id>@<start in whole milliseconds since the epoch>".
QString reminderKey(const Reservation& r);
// The smallest lead time above 0 whose minutes reach the start from `now`; none when the start has passed or no
// lead time reaches it.
std::optional<int> threshold(const Reservation& r, const QDateTime& now, const QList<int>& leadMinutes);
// The same for a start `msAway` milliseconds from now.
std::optional<int> thresholdAt(std::int64_t msAway, const QList<int>& leadMinutes);

// A local moment on `date` at `hour`:`minute`. A clock time the spring change skips is read as a wall clock shows
// it, that far past the change (02:30 on that night is 03:30), so the moment and its words always agree.
QDateTime localMoment(const QDate& date, int hour, int minute);

}  // namespace tavrin::bookings
