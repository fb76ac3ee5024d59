// The Orders tab's list model.
#include "roles/terminal/board/board_rows.h"

#include <algorithm>

namespace tavrin::board {

// The order of `roles` fixes the columns: the role at place i is Qt::UserRole + i and reads
// values[i] of a row.
BoardRowsModel::BoardRowsModel(QByteArrayList roles, QObject* parent)
    : KeyedRowsModel(parent), roles_(std::move(roles)) {}

QVariant BoardRowsModel::data(const QModelIndex& index, int role) const {
  // Qt's built-in roles lie below Qt::UserRole, so they give a negative column and an invalid
  // value.
  const int column = role - Qt::UserRole;
  if (!index.isValid() || index.row() < 0 || index.row() >= count() || column < 0) return {};
  const QVariantList& values = rows_[std::size_t(index.row())].values;
  return column < values.size() ? values[column] : QVariant();
}

QHash<int, QByteArray> BoardRowsModel::roleNames() const {
  QHash<int, QByteArray> names;
  for (int i = 0; i < roles_.size(); ++i) names.insert(Qt::UserRole + i, roles_[i]);
  return names;
}

void BoardRowsModel::sync(std::vector<BoardRow> next) {
  // A kept row tells the roles whose values moved (the tick moves a tile's wait and heat only).
  auto rolesOf = [](const BoardRow& before, const BoardRow& after) {
    QList<int> roles;
    // The longer of the two rows sets the range, so a value that appears or vanishes counts as
    // changed: going from 3 values to 4 reports Qt::UserRole + 3.
    const qsizetype n = std::max(before.values.size(), after.values.size());
    for (qsizetype i = 0; i < n; ++i)
      if (i >= before.values.size() || i >= after.values.size() || before.values[i] != after.values[i])
        roles.push_back(Qt::UserRole + int(i));
    return roles;
  };
  syncRows(rows_, std::move(next), [](const BoardRow& r) { return r.key; }, rolesOf);
}

QVariantMap BoardRowsModel::get(int row) const {
  QVariantMap out;
  if (row < 0 || row >= count()) return out;
  const QVariantList& values = rows_[std::size_t(row)].values;
  // A row shorter than the role list leaves the remaining names out of the map.
  for (int i = 0; i < roles_.size() && i < values.size(); ++i) out.insert(QString::fromLatin1(roles_[i]), values[i]);
  return out;
}

// An unknown name gives -1, which value() relies on to answer with an invalid value.
int BoardRowsModel::roleOf(const QByteArray& name) const { return int(roles_.indexOf(name)); }

QVariant BoardRowsModel::value(int row, const QByteArray& role) const {
  const int column = roleOf(role);
  if (row < 0 || row >= count() || column < 0) return {};
  const QVariantList& values = rows_[std::size_t(row)].values;
  return column < values.size() ? values[column] : QVariant();
}

}  // namespace tavrin::board
