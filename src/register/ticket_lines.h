#pragma once
// The ticket's lines as the screens show them, as item models that follow the ticket line by line: a tap that adds
// a line inserts its row, a tap that adds one more changes that row alone, and the other rows (and their delegates)
// stay as they are.
//  - `TicketLinesModel`: the lines of one group, each kept by the identity of its line on the ticket;
//  - `TicketGroupsModel`: the groups of the ticket (one "flat" group at the counter; at a table one per person in
//    seat order, and the lines to take away), each with its title, summary and its own lines model.

#include "ui/keyed_rows.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <vector>

namespace tavrin {

struct RegisterCore;

// One line of the ticket as its row shows it.
struct TicketLineRow {
  quint64 id = 0;      // the line's identity on the ticket
  int line = 0;        // its position on the ticket, for the steppers and the edit
  QString name;
  int qty = 1;
  QString options;     // "+ Bacon, Large"
  QString note;        // "✎ no salt", or ""
  QStringList removed;
  QString description;
  QString total;
  QString unit;        // the unit price from two on, else ""
  bool togo = false;   // at a table: taken away
  bool operator==(const TicketLineRow&) const = default;
};

class TicketLinesModel : public KeyedRowsModel {
  Q_OBJECT

 public:
  enum Role { LineRole = Qt::UserRole + 1, NameRole, QtyRole, OptionsRole, NoteRole, RemovedRole, DescriptionRole,
              TotalRole, UnitRole, TogoRole };

  using KeyedRowsModel::KeyedRowsModel;
  int count() const override { return int(rows_.size()); }
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;
  void set(std::vector<TicketLineRow> rows);
  const std::vector<TicketLineRow>& rows() const { return rows_; }

 private:
  std::vector<TicketLineRow> rows_;
};

struct TicketGroupRow {
  QString key;      // "flat", "seat:<n>", "togo"
  QString kind;     // "flat", "seat", "togo"
  QString title;
  QString summary;  // "3 · £12.50"
  TicketLinesModel* lines = nullptr;
  bool operator==(const TicketGroupRow&) const = default;
};

class TicketGroupsModel : public KeyedRowsModel {
  Q_OBJECT

 public:
  enum Role { KindRole = Qt::UserRole + 1, TitleRole, SummaryRole, LinesRole };

  using KeyedRowsModel::KeyedRowsModel;
  int count() const override { return int(rows_.size()); }
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;
  const std::vector<TicketGroupRow>& rows() const { return rows_; }
  // Follows the ticket as it is now.
  void refresh(const RegisterCore& core);

 private:
  std::vector<TicketGroupRow> rows_;
  QHash<QString, TicketLinesModel*> lines_;
};

}  // namespace tavrin
