#pragma once
// The rows the Orders tab's lists show (a lane's tiles, the list layout's rows, today's history) as one kind of
// list model: each row a key and one value per role, in the order of the model's role names. The model keeps its
// rows from one list to the next (`KeyedRowsModel::syncRows`), so a new list inserts, removes and changes only the
// rows that differ and the views keep every delegate that still shows.

#include "ui/keyed_rows.h"

#include <QByteArrayList>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <vector>

namespace tavrin::board {

struct BoardRow {
  QString key;
  QVariantList values;
  bool operator==(const BoardRow&) const = default;
};

class BoardRowsModel : public KeyedRowsModel {
  Q_OBJECT

 public:
  BoardRowsModel(QByteArrayList roles, QObject* parent = nullptr);

  int count() const override { return int(rows_.size()); }
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;

  // Moves the model to `next`, row by row.
  void sync(std::vector<BoardRow> next);
  const std::vector<BoardRow>& rows() const { return rows_; }
  // A row's values by role name (tests and the details stand-in).
  Q_INVOKABLE QVariantMap get(int row) const;
  // The value of `role` in `row`; an invalid value for a row or a role the model does not have.
  QVariant value(int row, const QByteArray& role) const;
  int roleOf(const QByteArray& name) const;

 private:
  QByteArrayList roles_;
  std::vector<BoardRow> rows_;
};

}  // namespace tavrin::board
