/*
 * Holds keyed rows for a view and brings them to a wanted list in place, telling the view of each
 * removal, move, insert and changed value as it happens. The rows are altered in apply alone; data
 * and rowOf read what it left, and its tally of changes starts again at every call.
 */
#include "roles/terminal/hubday/hub_rows_model.h"

#include <QSet>

namespace tavrin::hubday {

HubRowsModel::HubRowsModel(QObject* parent) : QAbstractListModel(parent) {}

int HubRowsModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(rows_.size()); }

QVariant HubRowsModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() < 0 || index.row() >= rows_.size()) return {};
  const KeyedRow& r = rows_[index.row()];
  if (role == KeyRole) return r.key;
  if (role == RowRole) return r.row;
  return {};
}

QHash<int, QByteArray> HubRowsModel::roleNames() const { return {{KeyRole, "key"}, {RowRole, "row"}}; }

QVariantMap HubRowsModel::rowOf(const QString& key) const {
  for (const KeyedRow& r : rows_)
    if (r.key == key) return r.row;
  return {};
}

void HubRowsModel::apply(QList<KeyedRow> wanted) {
  last_ = {};
  // A repeated key keeps its first row.
  QSet<QString> keys;
  keys.reserve(wanted.size());
  // After a removal i stays put, because the next row has slid into its place. The matching below
  // rests on keys being unique.
  for (qsizetype i = 0; i < wanted.size();) {
    if (keys.contains(wanted[i].key)) {
      wanted.removeAt(i);
    } else {
      keys.insert(wanted[i].key);
      ++i;
    }
  }
  const int before = int(rows_.size());
  // Rows whose key went.
  for (int i = int(rows_.size()) - 1; i >= 0; --i) {
    if (keys.contains(rows_[i].key)) continue;
    // Neighbouring rows that went leave as one run, from the end so that lower indexes stay good:
    // A, B, C, D without B and C is one removal of 1 to 2.
    int first = i;
    while (first > 0 && !keys.contains(rows_[first - 1].key)) --first;
    beginRemoveRows({}, first, i);
    rows_.erase(rows_.begin() + first, rows_.begin() + i + 1);
    endRemoveRows();
    last_.removed += i - first + 1;
    i = first;
  }
  // Then row by row: the same key in place is changed when it differs; one further down moves up; a new one is
  // inserted.
  for (int i = 0; i < wanted.size(); ++i) {
    KeyedRow& w = wanted[i];
    if (i < rows_.size() && rows_[i].key == w.key) {
      if (rows_[i].row != w.row) {
        rows_[i].row = std::move(w.row);
        const QModelIndex at = index(i);
        Q_EMIT dataChanged(at, at, {RowRole});
        ++last_.changed;
      }
      continue;
    }
    int found = -1;
    // Rows before i are already final, so the search starts after it. A, B, C becoming C, A, B
    // takes a single move.
    for (int j = i + 1; j < rows_.size(); ++j)
      if (rows_[j].key == w.key) {
        found = j;
        break;
      }
    if (found >= 0) {
      beginMoveRows({}, found, found, {}, i);
      rows_.move(found, i);
      endMoveRows();
      ++last_.moved;
      if (rows_[i].row != w.row) {
        rows_[i].row = std::move(w.row);
        const QModelIndex at = index(i);
        Q_EMIT dataChanged(at, at, {RowRole});
        ++last_.changed;
      }
    } else {
      beginInsertRows({}, i, i);
      rows_.insert(i, std::move(w));
      endInsertRows();
      ++last_.inserted;
    }
  }
  if (int(rows_.size()) != before) Q_EMIT countChanged();
}

}  // namespace tavrin::hubday
