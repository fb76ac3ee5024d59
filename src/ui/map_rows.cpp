// The card and block lists' model.
#include "ui/map_rows.h"

namespace tavrin {

QVariant MapRowsModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() < 0 || index.row() >= count()) return {};
  const Row& r = rows_[std::size_t(index.row())];
  switch (role) {
    case KeyRole: return r.key;
    case RowRole: return r.row;
    default: return {};
  }
}

QHash<int, QByteArray> MapRowsModel::roleNames() const { return {{KeyRole, "rowKey"}, {RowRole, "row"}}; }

// Rows are matched by key, so a matched pair can differ in its map alone; that is why `RowRole` is
// the one role reported as changed.
void MapRowsModel::sync(std::vector<Row> next) {
  syncRows(rows_, std::move(next), [](const Row& r) { return r.key; },
           [](const Row&, const Row&) { return QList<int>{RowRole}; });
}

// Checks both ends of the range, so a caller may pass -1 and get an empty map.
QVariantMap MapRowsModel::get(int row) const {
  return row >= 0 && row < count() ? rows_[std::size_t(row)].row : QVariantMap();
}

QStringList MapRowsModel::keys() const {
  QStringList out;
  out.reserve(count());
  for (const Row& r : rows_) out << r.key;
  return out;
}

// Scans from the top, so the first row wins should a key occur twice.
QVariantMap MapRowsModel::rowOf(const QString& key) const {
  for (const Row& r : rows_)
    if (r.key == key) return r.row;
  return {};
}

}  // namespace tavrin
