#pragma once
// A list a screen shows as cards or blocks, each row a key and the plain map its delegate reads (`row`, with
// `rowKey` beside it), as a list model. The rows keep who they are from one list to the next (`syncRows`), so a
// card that stays keeps its delegate and only a row whose map changed is redrawn; a list given again unchanged
// tells the views nothing.

#include "ui/keyed_rows.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <vector>

namespace tavrin {

class MapRowsModel : public KeyedRowsModel {
  Q_OBJECT

 public:
  enum Role { KeyRole = Qt::UserRole + 1, RowRole };
  struct Row {
    QString key;
    QVariantMap row;
    bool operator==(const Row&) const = default;
  };

  using KeyedRowsModel::KeyedRowsModel;
  int count() const override { return int(rows_.size()); }
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;

  // Moves the model to `next`, row by row.
  void sync(std::vector<Row> next);
  const std::vector<Row>& rows() const { return rows_; }
  // The map at `row`; empty past the end.
  Q_INVOKABLE QVariantMap get(int row) const;
  // The keys in row order.
  Q_INVOKABLE QStringList keys() const;
  // The map of the row with this key; empty when none.
  Q_INVOKABLE QVariantMap rowOf(const QString& key) const;

 private:
  std::vector<Row> rows_;
};

}  // namespace tavrin
