// The booking form's and the pickers' rules.
#include "roles/terminal/bookings/booking_form_rules.h"

#include "roles/terminal/bookings/booking_words.h"

#include <cmath>

namespace tavrin::bookings {

// Turns table data, form choices and the book's bookings into the values the booking screens show
// and send. The functions keep no state: the day or moment comes in as an argument, so equal input
// gives equal output. A form is checked by formProblem(), described by readBack() and turned into
// its request by formBody(), while the remaining helpers feed the table, clock and day pickers.
TableDef TableDef::fromJson(const Json& json) {
  TableDef d;
  if (!json.is_object()) return d;
  const auto text = [&](std::string_view key) {
    auto it = json.find(key);
    return it == json.end() || it->is_null() ? QString() : jr::textOf(*it);
  };
  d.name = text("name");
  d.number = text("number");
  if (d.number.isEmpty()) d.number = d.name;
  d.room = text("room");
  // Fractions are cut, so 4.7 becomes 4; a value that is not a number leaves seats empty, and the
  // tile then shows no seat count.
  if (auto s = json.find("seats"); s != json.end() && s->is_number()) d.seats = jr::clampToInt(std::trunc(s->get<double>()));
  return d;
}

bool tablesChanged(const QStringList& chosen, const QStringList& current) {
  if (chosen.size() != current.size()) return true;
  for (const QString& t : chosen)
    if (!current.contains(t)) return true;
  return false;
}

// The time is checked before the name, so a form missing both asks for the time first.
std::optional<QString> formProblem(const FormValues& v) {
  if (v.walkIn) return std::nullopt;
  if (!v.at) return QStringLiteral("Choose a time.");
  if (v.name.trimmed().isEmpty()) return QStringLiteral("Write the name.");
  return std::nullopt;
}

Json formBody(const FormValues& v) {
  Json body = Json::object();
  body["guestCount"] = v.guests;
  // A blank name is left out, whereas the fields below are sent even when empty, so clearing a
  // phone or note in an edit is part of the body.
  if (const QString name = v.name.trimmed(); !name.isEmpty()) body["name"] = jr::ss(name);
  body["phone"] = jr::ss(v.phone.trimmed());
  body["occasion"] = jr::ss(v.occasion.trimmed());
  body["allergies"] = jr::ss(v.allergies.trimmed());
  body["staffNote"] = jr::ss(v.note.trimmed());
  if (v.walkIn) {
    body["source"] = "walk_in";
    body["seat"] = v.seat.has_value();
    if (v.seat) body["tableNumbers"] = Json::array({jr::ss(*v.seat)});
  } else {
    // The conversion to UTC must come before the literal Z is added: 19:30 at an offset of +1 hour
    // is sent as 18:30:00.000Z.
    if (v.at) body["reserveDate"] = jr::ss(v.at->toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + 'Z');
    const QStringList current = v.edit ? v.edit->tables : QStringList();
    // A new booking compares with an empty list, so it sends tables only when some are chosen. An
    // edit that removes them all sends an empty array.
    if (tablesChanged(v.tables, current)) {
      Json tables = Json::array();
      for (const QString& t : v.tables) tables.push_back(jr::ss(t));
      body["tableNumbers"] = std::move(tables);
    }
  }
  if (!v.edit) body["clientRef"] = jr::ss(v.clientRef);
  return body;
}

QString readBack(const FormValues& v) {
  QStringList parts;
  if (!v.walkIn) parts << (v.at ? dayWords(v.at->toLocalTime().date()) + QStringLiteral(", ") + hhmm(*v.at)
                                : QStringLiteral("Choose a time"));
  parts << guestWords(v.guests);
  if (const QString name = v.name.trimmed(); !name.isEmpty()) parts << name;
  if (v.walkIn)
    parts << (v.seat ? QStringLiteral("Table ") + *v.seat : QStringLiteral("On the list"));
  else if (!v.tables.isEmpty())
    parts << QStringLiteral("Table ") + v.tables.join(QStringLiteral(" + "));
  return parts.join(QStringLiteral(" · "));
}

QString formTitle(bool walkIn, bool editing) {
  if (walkIn) return QStringLiteral("Walk-in");
  return editing ? QStringLiteral("Change booking") : QStringLiteral("New booking");
}

// Saving takes precedence over the other words, whichever kind of form is open.
QString saveWords(bool walkIn, bool saving, const std::optional<QString>& seat) {
  if (saving) return QStringLiteral("Saving");
  if (!walkIn) return QStringLiteral("Save booking");
  return seat ? QStringLiteral("Seat at ") + *seat : QStringLiteral("Add to the list");
}

QString clientRefOf(std::int64_t micros, std::uint32_t random) {
  return QStringLiteral("till-") + QString::number(micros) + QLatin1Char('-') +
         QString::number(random % (1u << 30), 36);
}

QDate bookDay(const QString& bookDayKey, const QDate& today) {
  const QDate day = dateOfKey(bookDayKey);
  // A key that gives no valid date also falls back to today.
  if (!day.isValid() || day < today) return today;
  return day;
}

QList<WalkInTile> walkInTiles(const QList<TableDef>& defs, const QStringList& tabTables,
                              const QList<Reservation>& book, const QDateTime& now) {
  QSet<QString> taken;
  for (const QString& t : tabTables) taken.insert(t.toUpper());
  QMap<QString, QDateTime> kept;
  for (const Reservation& r : book) {
    if (r.status != QLatin1String("pending") && r.status != QLatin1String("confirmed") &&
        r.status != QLatin1String("arrived"))
      continue;
    // Whole minutes, towards zero.
    const std::int64_t minutes = now.msecsTo(r.at) / 60'000;
    // Because the division drops part minutes, a start 30 min 59 s ago still counts as -30 and one
    // 90 min 59 s ahead as 90; both are kept.
    if (minutes < -30 || minutes > 90) continue;
    // insert() overwrites, so when two bookings share a table the one further down the list sets
    // the time shown. Keys are upper case here and in the lookup below, so "a1" and "A1" match.
    for (const QString& t : r.tables) kept.insert(t.toUpper(), r.at);
  }
  QList<WalkInTile> tiles;
  for (const TableDef& d : defs) {
    const QString key = d.number.toUpper();
    if (taken.contains(key)) continue;
    WalkInTile tile{d.number, {}, false};
    if (auto k = kept.find(key); k != kept.end()) {
      tile.kept = true;
      tile.sub = QStringLiteral("Kept ") + hhmm(*k);
    } else if (d.seats) {
      tile.sub = QString::number(*d.seats) + QStringLiteral(" seats");
    }
    tiles << tile;
  }
  return tiles;
}

QSet<QString> keptTables(const QList<Reservation>& book, const std::optional<QDateTime>& start,
                         const std::optional<QDateTime>& end, const std::optional<QString>& ownId) {
  QSet<QString> kept;
  if (!start || !end) return kept;
  for (const Reservation& r : book) {
    if (ownId && r.id == *ownId) continue;
    if (!r.holds()) continue;
    // Strict comparisons let bookings touch: one from 18:00 to 19:30 does not keep its table from
    // another starting at 19:30.
    if (r.at < *end && r.until() > *start)
      for (const QString& t : r.tables) kept.insert(t);
  }
  return kept;
}

ClockChoice clockStart(const std::optional<QDateTime>& at) {
  if (!at) return {};
  const QTime t = at->toLocalTime().time();
  // Integer division rounds the minute down to a step of five: 19:43 gives 43 / 5 * 5 = 40.
  return ClockChoice{t.hour(), t.minute() / 5 * 5};
}

QList<int> clockHours() {
  QList<int> hours;
  // The remainder wraps past midnight: i = 17 gives 23 and i = 18 gives 0.
  for (int i = 0; i < 24; ++i) hours << (6 + i) % 24;
  return hours;
}

QList<QDate> stripDays(const QDate& today, const QDate& chosen) {
  QList<QDate> days;
  // The strip ends at today plus 6, so a chosen day outside it goes in front as an eighth tile. A
  // day within it is not added twice.
  if (chosen.isValid() && (chosen < today || chosen > today.addDays(6))) days << chosen;
  for (int i = 0; i < 7; ++i) days << today.addDays(i);
  return days;
}

QString stripWords(const QDate& day, const QDate& today) {
  if (day == today) return QStringLiteral("Today");
  if (day == today.addDays(1)) return QStringLiteral("Tomorrow");
  // Takes the first word of dayWords(), and stripSub() takes the next two, so both depend on its
  // word order and single spaces.
  return dayWords(day).section(QLatin1Char(' '), 0, 0);
}

QString stripSub(const QDate& day) { return dayWords(day).section(QLatin1Char(' '), 1, 2); }

QList<std::optional<QDate>> monthGrid(const QDate& anyDayOfMonth) {
  QList<std::optional<QDate>> cells;
  const QDate first(anyDayOfMonth.year(), anyDayOfMonth.month(), 1);
  // dayOfWeek() is 1 for Monday, so a month starting on Wednesday (3) gets two blanks. With 31
  // days that makes 33 cells, and the padding below brings it to 35.
  for (int i = 1; i < first.dayOfWeek(); ++i) cells << std::nullopt;
  for (const QDate& d : monthDays(first)) cells << d;
  while (cells.size() % 7 != 0) cells << std::nullopt;
  return cells;
}

// Any day of the month gives the same list. An invalid date yields no days, as daysInMonth() is
// then 0, and monthGrid() stays empty too.
QList<QDate> monthDays(const QDate& anyDayOfMonth) {
  QList<QDate> days;
  const QDate first(anyDayOfMonth.year(), anyDayOfMonth.month(), 1);
  for (int i = 0; i < first.daysInMonth(); ++i) days << first.addDays(i);
  return days;
}

}  // namespace tavrin::bookings
