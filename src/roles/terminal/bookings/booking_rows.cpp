/*
 * Sorts a day's bookings into headed groups and feeds them to a list model that moves from the old
 * rows to the new ones in small steps. `groupedRows` makes the complete wanted list, and `apply`
 * compares it with the rows held, by key first and then by content. Keys must therefore be unique
 * and stay the same between refreshes, or rows would be remade instead of updated.
 */
#include "roles/terminal/bookings/booking_rows.h"

#include "roles/terminal/bookings/booking_maps.h"

#include <QSet>

namespace tavrin::bookings {

namespace {

struct Group {
  const char* heading;
  const char* status;  // none: every booking that does not hold
};

// The order here is the order on screen. The last group takes what `holds()` rejects, so `holds()`
// must be true for the four named statuses; otherwise a booking would appear twice under one key.
constexpr Group kGroups[] = {{"To confirm", "pending"},
                             {"Here, waiting for a table", "arrived"},
                             {"Coming", "confirmed"},
                             {"Seated", "seated"},
                             {"Over", nullptr}};

}  // namespace

// One pending and two seated bookings give five rows: "To confirm (1)", its booking, "Seated (2)",
// and its two bookings.
std::vector<BookingRow> groupedRows(const QList<Reservation>& list, const QDateTime& now, const QString& todayKey) {
  std::vector<BookingRow> rows;
  rows.reserve(std::size_t(list.size()) + 5);
  for (const Group& g : kGroups) {
    // Points into `list`, which stays unchanged for the whole function.
    QList<const Reservation*> members;
    for (const Reservation& r : list)
      if (g.status ? r.status == QLatin1String(g.status) : !r.holds()) members << &r;
    if (members.isEmpty()) continue;
    const QString heading = QString::fromLatin1(g.heading);
    // The key leaves the count out, so going from "(2)" to "(3)" changes the heading in place
    // instead of replacing its row.
    rows.push_back(BookingRow{QStringLiteral("h:") + heading,
                              heading + QStringLiteral(" (") + QString::number(members.size()) + QLatin1Char(')'),
                              {}});
    for (const Reservation* r : members)
      rows.push_back(BookingRow{QStringLiteral("b:") + r->id, {}, bookingMap(*r, now, todayKey)});
  }
  return rows;
}

int BookingRowsModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : int(rows_.size());
}

QVariant BookingRowsModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() < 0 || std::size_t(index.row()) >= rows_.size()) return {};
  const BookingRow& row = rows_[std::size_t(index.row())];
  switch (role) {
    case KeyRole: return row.key;
    case HeadingRole: return row.heading;
    case BookingRole: return row.booking;
    case IsHeadingRole: return !row.heading.isEmpty();
    default: return {};
  }
}

QHash<int, QByteArray> BookingRowsModel::roleNames() const {
  return {{KeyRole, "rowKey"}, {HeadingRole, "heading"}, {BookingRole, "booking"}, {IsHeadingRole, "isHeading"}};
}

// With rows A, B, C and a wanted C, A, D: B is removed, C moves from place 1 to 0, A already fits,
// and D is inserted at 2.
void BookingRowsModel::apply(std::vector<BookingRow> next) {
  const int before = int(rows_.size());
  QSet<QString> wanted;
  // Collected up front, because the second loop moves rows out of `next`.
  for (const BookingRow& r : next) wanted.insert(r.key);
  // Rows the new list lacks go first, in runs from the end.
  for (int i = int(rows_.size()) - 1; i >= 0;) {
    if (wanted.contains(rows_[std::size_t(i)].key)) {
      --i;
      continue;
    }
    int first = i;
    while (first > 0 && !wanted.contains(rows_[std::size_t(first - 1)].key)) --first;
    // The model call takes the last row inclusively while `erase` takes an exclusive end, hence `i
    // + 1` below. Working from the end leaves the indexes still to be visited unchanged.
    beginRemoveRows({}, first, i);
    rows_.erase(rows_.begin() + first, rows_.begin() + i + 1);
    endRemoveRows();
    i = first - 1;
  }
  // Then, place by place, the row that belongs there: kept (changed when it differs), moved up, or inserted.
  for (std::size_t i = 0; i < next.size(); ++i) {
    BookingRow& wantedRow = next[i];
    if (i < rows_.size() && rows_[i].key == wantedRow.key) {
      if (!(rows_[i] == wantedRow)) {
        rows_[i] = std::move(wantedRow);
        const QModelIndex at = index(int(i));
        Q_EMIT dataChanged(at, at);
      }
      continue;
    }
    // Places before `i` are settled, so the search starts after it.
    std::size_t found = i + 1;
    while (found < rows_.size() && rows_[found].key != wantedRow.key) ++found;
    if (found < rows_.size()) {
      // A row only ever moves up, so the target `i` needs no shift for the row taken out.
      beginMoveRows({}, int(found), int(found), {}, int(i));
      BookingRow moved = std::move(rows_[found]);
      rows_.erase(rows_.begin() + std::ptrdiff_t(found));
      rows_.insert(rows_.begin() + std::ptrdiff_t(i), std::move(moved));
      endMoveRows();
      // A move reports only the new place; changed content needs its own signal.
      if (!(rows_[i] == wantedRow)) {
        rows_[i] = std::move(wantedRow);
        const QModelIndex at = index(int(i));
        Q_EMIT dataChanged(at, at);
      }
    } else {
      beginInsertRows({}, int(i), int(i));
      rows_.insert(rows_.begin() + std::ptrdiff_t(i), std::move(wantedRow));
      endInsertRows();
    }
  }
  // Compares the sizes before and after, so a removal balanced by an insertion sends no signal.
  if (int(rows_.size()) != before) Q_EMIT countChanged();
}

}  // namespace tavrin::bookings
