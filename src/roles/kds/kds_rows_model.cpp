/*
 * Feeds keyed rows to view delegates: `sync` hands a new list to the base class's row matching,
 * and the delegates read each row back through its role.
 */
#include "roles/kds/kds_rows_model.h"

namespace tavrin {

QVariant KdsRowsModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() < 0 || index.row() >= count()) return {};
  const Row& r = rows_[std::size_t(index.row())];
  switch (role) {
    case KeyRole: return r.key;
    case RowRole: return r.row;
    default: return {};
  }
}

QHash<int, QByteArray> KdsRowsModel::roleNames() const { return {{KeyRole, "rowKey"}, {RowRole, "row"}}; }

void KdsRowsModel::sync(std::vector<Row> next) {
  // Rows are matched by key, so a kept row can differ only in its map and reports RowRole alone.
  syncRows(rows_, std::move(next), [](const Row& r) { return r.key; },
           [](const Row&, const Row&) { return QList<int>{RowRole}; });
}

QStringList KdsRowsModel::keys() const {
  QStringList out;
  for (const Row& r : rows_) out << r.key;
  return out;
}

QVariantMap KdsRowsModel::rowOf(const QString& key) const {
  for (const Row& r : rows_)
    if (r.key == key) return r.row;
  return {};
}

}  // namespace tavrin
