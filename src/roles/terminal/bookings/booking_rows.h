#pragma once
// The bookings list of one day as rows: a heading per group of statuses ("To confirm", "Here, waiting for a
// table", "Coming", "Seated", "Over") followed by its bookings in the book's order, each group only when it has
// any. `BookingRowsModel` follows a new list row by row (rows that stay are changed in place, others inserted,
// moved or removed), so a refresh never remakes the list a screen shows.

#include "roles/terminal/bookings/reservation.h"

#include <QAbstractListModel>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <vector>

namespace tavrin::bookings {

struct BookingRow {
  QString key;      // "h:<heading>" or "b:<id>"
  QString heading;  // "To confirm (3)"; empty on a booking's row
  QVariantMap booking;
  bool operator==(const BookingRow&) const = default;
};

// The rows of `list` at `now`.
std::vector<BookingRow> groupedRows(const QList<Reservation>& list, const QDateTime& now, const QString& todayKey);

class BookingRowsModel : public QAbstractListModel {
  Q_OBJECT
  Q_PROPERTY(int count READ count NOTIFY countChanged)

 public:
  enum Role { KeyRole = Qt::UserRole + 1, HeadingRole, BookingRole, IsHeadingRole };

  using QAbstractListModel::QAbstractListModel;
  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;
  int count() const { return int(rows_.size()); }
  const std::vector<BookingRow>& rows() const { return rows_; }

  // Follows `next`: removes the rows it lacks, moves and inserts the others into its order, changes those whose
  // content differs.
  void apply(std::vector<BookingRow> next);

 Q_SIGNALS:
  void countChanged();

 private:
  std::vector<BookingRow> rows_;
};

}  // namespace tavrin::bookings
