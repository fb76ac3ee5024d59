#pragma once
// A list of the kitchen display (the cards on screen, the staff roster) as a list model: each row is a key and a
// plain map of what its delegate shows. Rows keep who they are from one list to the next, so a card that stays
// keeps its delegate (and its place in a lane) and only a card whose map changed is redrawn.

#include "ui/keyed_rows.h"

#include <QString>
#include <QVariantMap>

#include <vector>

namespace tavrin {

class KdsRowsModel : public KeyedRowsModel {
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

  void sync(std::vector<Row> next);
  const std::vector<Row>& rows() const { return rows_; }
  // The keys in row order (tests, diagnostics).
  Q_INVOKABLE QStringList keys() const;
  // The map of the row with this key; empty when none.
  Q_INVOKABLE QVariantMap rowOf(const QString& key) const;

 private:
  std::vector<Row> rows_;
};

}  // namespace tavrin
