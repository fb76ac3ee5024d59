// The bookings book's records read from the device API's JSON, the results of writes, and the day and reminder keys.
#include "roles/terminal/bookings/reservation.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <limits>

namespace tavrin::bookings {

namespace {

// `fromJson` overwrites the struct's default name with whatever the JSON gives, so an empty result
// has to be turned back into this by hand.
const QString kGuest = QStringLiteral("Guest");

// The text form of a key's value; the empty text when it is missing or null.
QString textAt(const Json& obj, std::string_view key) {
  // Asking here lets callers pass any JSON kind: a list or a number reads as having no keys.
  if (!obj.is_object()) return {};
  auto it = obj.find(key);
  if (it == obj.end() || it->is_null()) return {};
  return jr::textOf(*it);
}

// A number truncated into the integer range; `fallback` for a value that is not a number.
int wholeAt(const Json& obj, std::string_view key, int fallback) {
  if (!obj.is_object()) return fallback;
  auto it = obj.find(key);
  if (it == obj.end() || !it->is_number()) return fallback;
  // The fraction is cut toward zero, so 2.9 reads as 2 and -2.9 as -2.
  return jr::clampToInt(std::trunc(it->get<double>()));
}

// A static, because `fromJson` keeps a reference to the result; a temporary would be gone before
// the fields are read from it.
const Json& emptyObject() {
  static const Json empty = Json::object();
  return empty;
}

}  // namespace

std::optional<Reservation> Reservation::fromJson(const Json& json) {
  if (!json.is_object()) return std::nullopt;
  Reservation r;
  r.id = textAt(json, "_id");
  if (r.id.isEmpty()) return std::nullopt;
  auto date = json.find("reserveDate");
  if (date == json.end() || date->is_null()) return std::nullopt;
  const std::optional<QDateTime> at = jr::parseTime(jr::textOf(*date));
  if (!at || !at->isValid()) return std::nullopt;
  // Kept in local time because day keys, the hour groups of the form and the shown times all read
  // the clock from it.
  r.at = at->toLocalTime();

  auto details = json.find("customerDetails");
  const Json& customer = details != json.end() && details->is_object() ? *details : emptyObject();
  r.name = textAt(customer, "name");
  if (r.name.isEmpty()) r.name = kGuest;
  r.phone = textAt(customer, "phone");
  r.email = textAt(customer, "email");

  r.guestCount = wholeAt(json, "guestCount", 1);
  r.status = textAt(json, "status");
  r.durationMinutes = wholeAt(json, "durationMinutes", 90);

  if (auto tables = json.find("tableNumbers"); tables != json.end() && tables->is_array())
    for (const Json& t : *tables) r.tables << (t.is_null() ? QString() : jr::textOf(t));
  // The single "tableNumber" counts only when the list gave nothing: it was missing, not a list,
  // or empty.
  if (r.tables.isEmpty()) {
    const QString one = textAt(json, "tableNumber");
    if (!one.isEmpty()) r.tables << one;
  }
  r.occasion = textAt(json, "occasion");
  r.comment = textAt(json, "comment");
  r.staffNote = textAt(json, "staffNote");
  r.allergies = textAt(json, "allergies");
  r.source = textAt(json, "source");
  // An absent source leaves an empty text here, not the struct's default, so the default is set
  // again.
  if (r.source.isEmpty()) r.source = QStringLiteral("web");
  return r;
}

QList<Reservation> Reservation::listOf(const Json& json) {
  QList<Reservation> out;
  if (!json.is_array()) return out;
  out.reserve(qsizetype(json.size()));
  for (const Json& entry : json)
    if (auto r = fromJson(entry)) out.push_back(std::move(*r));
  return out;
}

// `DayCount::of` builds on this, so a status added here also enters the day's totals.
bool Reservation::holds() const {
  return status == QLatin1String("pending") || status == QLatin1String("confirmed") ||
         status == QLatin1String("arrived") || status == QLatin1String("seated");
}

bool Reservation::remindable() const {
  return status == QLatin1String("pending") || status == QLatin1String("confirmed");
}

// Widened before the multiplication, since a duration above 35,791,394 minutes times 60 would
// overflow an int. A 19:00 start with 90 minutes ends at 20:30.
QDateTime Reservation::until() const { return at.addSecs(std::int64_t(durationMinutes) * 60); }

// The codes are compared exactly. A refusal without a code cannot be forced, nor can `offline()`,
// whose code is not one of these three.
bool BookResult::canForce() const {
  return code && (*code == QLatin1String("full") || *code == QLatin1String("closed") ||
                  *code == QLatin1String("table_taken"));
}

BookResult BookResult::offline() {
  return BookResult{std::nullopt,
                    QStringLiteral("Not saved: the till cannot reach the internet. Try again when it is back."),
                    QStringLiteral("offline")};
}

BookResult BookResult::unsupported() {
  return BookResult{std::nullopt,
                    QStringLiteral("The server does not take bookings from a till yet. Nothing can be saved until it "
                                   "is updated."),
                    std::nullopt};
}

BookResult writeResult(int status, const std::optional<Json>& body) {
  if (status == 200 || status == 201) {
    BookResult saved;
    // A 200 or 201 is a success even when its body is missing or does not read as a booking:
    // `ok()` looks only at the message. Whoever needs the booking must test `reservation`
    // separately.
    if (body) saved.reservation = Reservation::fromJson(*body);
    return saved;
  }
  std::optional<QString> message;
  std::optional<QString> code;
  if (body && body->is_object()) {
    if (auto m = body->find("message"); m != body->end() && !m->is_null()) message = jr::textOf(*m);
    if (auto c = body->find("code"); c != body->end() && !c->is_null()) code = jr::textOf(*c);
  }
  // A 404 without a message, or with exactly "Not found.", is taken to mean that the server has no
  // such route. A 404 with other words, say "No such booking.", stays an ordinary refusal and
  // shows those words.
  if (status == 404 && (!message || *message == QLatin1String("Not found."))) return BookResult::unsupported();
  BookResult refused;
  // A message is set on every path here, which is what makes `ok()` false. A 500 without a body
  // gives "Not saved (500).".
  refused.message = message.value_or(QStringLiteral("Not saved (%1).").arg(status));
  refused.code = code;
  return refused;
}

// Summed in 64 bits and clamped once at the end, so large guest counts cannot wrap on the way. A
// pending booking for 4 and a completed one for 3 give 2 bookings and 7 guests; a status outside
// both groups adds nothing.
DayCount DayCount::of(const QList<Reservation>& list) {
  std::int64_t bookings = 0;
  std::int64_t guests = 0;
  for (const Reservation& r : list) {
    if (!r.holds() && r.status != QLatin1String("completed")) continue;
    ++bookings;
    guests += r.guestCount;
  }
  const auto clamp = [](std::int64_t v) {
    return int(std::clamp<std::int64_t>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
  };
  return DayCount{clamp(bookings), clamp(guests)};
}

std::optional<QList<BookSlot>> slotsOf(const Json& answer) {
  if (!answer.is_object()) return std::nullopt;
  QList<BookSlot> out;
  auto times = answer.find("slots");
  // No "slots" is an answer with no times, while a "slots" of the wrong kind is an unreadable
  // answer; the form words the two differently.
  if (times == answer.end() || times->is_null()) return out;
  if (!times->is_array()) return std::nullopt;
  for (const Json& s : *times) {
    if (!s.is_object()) continue;
    auto time = s.find("time");
    if (time == s.end() || time->is_null()) continue;
    const std::optional<QDateTime> t = jr::parseTime(jr::textOf(*time));
    if (!t || !t->isValid()) continue;
    auto available = s.find("available");
    // Only a JSON true makes a slot available; a missing value, 1 or "true" leaves it shown as
    // full.
    out.push_back(BookSlot{t->toLocalTime(), available != s.end() && available->is_boolean() && available->get<bool>()});
  }
  return out;
}

DayAnswer readDay(const Json& answer) {
  DayAnswer out;
  if (!answer.is_object()) return out;
  out.object = true;
  if (auto d = answer.find("date"); d != answer.end() && !d->is_null()) out.date = jr::textOf(*d);
  if (auto list = answer.find("reservations"); list != answer.end() && list->is_array()) {
    out.hasList = true;
    out.list = Reservation::listOf(*list);
    // Set only together with `hasList`, so a missing count means no list came, while a count of
    // zero means a list with nothing to count.
    out.count = DayCount::of(out.list);
  }
  out.waiting = wholeAt(answer, "waiting", 0);
  if (auto on = answer.find("waitingOn"); on != answer.end() && !on->is_null()) out.waitingOn = jr::textOf(*on);
  if (auto arrivals = answer.find("arrivals"); arrivals != answer.end()) out.arrivals = Reservation::listOf(*arrivals);
  return out;
}

DayAnswer readDayText(const QByteArray& body) {
  const std::optional<Json> json =
      jr::parse(std::string_view(body.constData(), std::size_t(body.size())), jr::kPeerLimits);
  // Leaves `json` false. A text such as "[]" gets past this with `json` true and `object` still
  // false, so the two failures can be told apart.
  if (!json) return {};
  DayAnswer day = readDay(*json);
  day.json = true;
  return day;
}

// Month and day are padded to two digits, so keys with four-digit years sort as text in date
// order.
QString dayKeyOf(const QDate& date) {
  return QStringLiteral("%1-%2-%3")
      .arg(date.year())
      .arg(date.month(), 2, 10, QLatin1Char('0'))
      .arg(date.day(), 2, 10, QLatin1Char('0'));
}

// Converted first, because a moment held in UTC can fall on a different date locally.
QString dayOf(const QDateTime& time) { return dayKeyOf(time.toLocalTime().date()); }

bool isDayKey(const QString& text) {
  static const QRegularExpression shape(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
  // Both tests are needed: the shape alone accepts "2024-02-30", and `dateOfKey` alone accepts
  // "2024-3-7".
  return shape.match(text).hasMatch() && dateOfKey(text).isValid();
}

QDate dateOfKey(const QString& key) {
  const QStringList parts = key.split(QLatin1Char('-'));
  if (parts.size() != 3) return {};
  bool y = false, m = false, d = false;
  const QDate date(parts[0].toInt(&y), parts[1].toInt(&m), parts[2].toInt(&d));
  return y && m && d ? date : QDate();
}

// The start is part of the key, so a booking moved to another time gets a new key, while a changed
// name or party size keeps the old one.
QString reminderKey(const Reservation& r) { return r.id + QLatin1Char('@') + QString::number(r.at.toMSecsSinceEpoch()); }

std::optional<int> threshold(const Reservation& r, const QDateTime& now, const QList<int>& leadMinutes) {
  return thresholdAt(now.msecsTo(r.at), leadMinutes);
}

// The order of the lead times does not matter. With 15, 60 and 120 and a start 40 minutes away, 15
// does not reach it, 60 and 120 do, and the result is 60. At exactly 15 minutes it becomes 15, and
// it stays so down to the start itself.
std::optional<int> thresholdAt(std::int64_t d, const QList<int>& leadMinutes) {
  if (d < 0) return std::nullopt;
  std::optional<int> best;
  for (int m : leadMinutes) {
    // The product is taken in 64 bits because 35,792 minutes in milliseconds already exceed an
    // int.
    if (m <= 0 || std::int64_t(m) * 60'000 < d) continue;
    if (!best || m < *best) best = m;
  }
  return best;
}

QDateTime localMoment(const QDate& date, int hour, int minute) {
  const QDateTime direct(date, QTime(hour, minute));
  // A skipped clock time may come back either invalid or moved to another time, so both are
  // tested.
  if (direct.isValid() && direct.time() == QTime(hour, minute)) return direct;
  // In the gap: the wall-clock reading at the offset that held the day before.
  const QDateTime before(date.addDays(-1), QTime(hour, minute));
  // UTC serves only to turn the wall reading into a number; taking off the previous day's offset
  // gives the real moment. With clocks going from +1 to +2 at 02:00, 02:30 less one hour is 01:30
  // UTC, which the local clock shows as 03:30.
  const QDateTime wall(date, QTime(hour, minute), Qt::UTC);
  return QDateTime::fromMSecsSinceEpoch(wall.toMSecsSinceEpoch() - std::int64_t(before.offsetFromUtc()) * 1000);
}

}  // namespace tavrin::bookings
