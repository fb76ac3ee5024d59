#pragma once
// One column of the order-status board as a list model: a row per call number, whether it has just become ready
// and whether it is the hero (the first number of the ready column). Rows keep who they are from one list to the
// next, so a number that stays keeps its chip (and its animation).

#include "ui/keyed_rows.h"

#include <QString>

#include <vector>

namespace tavrin {

class BoardNumbersModel : public KeyedRowsModel {
  Q_OBJECT

 public:
  enum Role { NumberRole = Qt::UserRole + 1, FreshRole, HeroRole };
  struct Row {
    QString number;
    bool fresh = false;
    bool hero = false;
    bool operator==(const Row&) const = default;
  };

  using KeyedRowsModel::KeyedRowsModel;
  int count() const override { return int(rows_.size()); }
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;

  void sync(std::vector<Row> next);
  const std::vector<Row>& rows() const { return rows_; }
  // The call numbers in row order (tests, diagnostics).
  Q_INVOKABLE QStringList numbers() const;

 private:
  std::vector<Row> rows_;
};

}  // namespace tavrin
