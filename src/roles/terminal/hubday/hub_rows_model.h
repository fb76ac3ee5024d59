#pragma once
// A list of rows for a screen, each a map of plain values under a key of its own. A new list is applied row by
// row: rows that stayed are changed only when their values differ, rows that went are removed, new ones inserted
// and moved ones moved, so that the screen keeps every delegate that still stands for the same row.
//
// Roles: "key" and "row" (the map); QML reads `model.row.<field>`.

#include <QAbstractListModel>
#include <QList>
#include <QString>
#include <QVariantMap>

namespace tavrin::hubday {

struct KeyedRow {
  QString key;
  QVariantMap row;
};

class HubRowsModel : public QAbstractListModel {
  Q_OBJECT
  Q_PROPERTY(int count READ count NOTIFY countChanged)

 public:
  enum Role { KeyRole = Qt::UserRole + 1, RowRole };

  explicit HubRowsModel(QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;

  int count() const { return int(rows_.size()); }
  const QList<KeyedRow>& rows() const { return rows_; }
  // The row of a key; empty when none.
  Q_INVOKABLE QVariantMap rowOf(const QString& key) const;
  // The changes applied by the last `apply`: rows changed, inserted, removed and moved.
  struct Changes {
    int changed = 0, inserted = 0, removed = 0, moved = 0;
  };
  const Changes& lastChanges() const { return last_; }

  // Makes the list `rows` (keys unique; a repeated key keeps its first row).
  void apply(QList<KeyedRow> rows);

 Q_SIGNALS:
  void countChanged();

 private:
  QList<KeyedRow> rows_;
  Changes last_;
};

}  // namespace tavrin::hubday
