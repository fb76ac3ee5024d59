#pragma once
// The floor plan's tiles as an item model: one row per grid entry with what its tile draws. `apply` brings the rows
// in line with a new grid by their keys, changing only the rows whose tile changed, so that an unchanged redraw
// touches nothing.

#include "roles/terminal/floor/floor_rules.h"

#include <QAbstractListModel>
#include <QList>
#include <QString>

#include <optional>

namespace tavrin::floorplan {

struct TileRow {
  QString key;  // unique in the grid
  QString number;
  QString name;
  std::optional<TableTab> shown;  // the tab the tile shows
  TileLook look;

  bool operator==(const TileRow& other) const {
    return key == other.key && number == other.number && name == other.name && shownId() == other.shownId() &&
           look == other.look;
  }
  QString shownId() const { return shown ? shown->id : QString(); }
};

class FloorGrid : public QAbstractListModel {
  Q_OBJECT
  Q_PROPERTY(int count READ rowCount NOTIFY countChanged)

 public:
  enum Role {
    NumberRole = Qt::UserRole + 1,
    TitleRole,
    OpenRole,
    MarkRole,  // 0 none, 1 selected, 2 not selected, 3 paid
    ChipRole,
    Line1Role,
    Line1ColourRole,
    Line1LargeRole,
    Line2Role,
    Line2ColourRole,
    SinceRole,
    PayingRole,
    AccentRole,
    GroundRole,
    BorderRole,
    BorderWidthRole,
    RadiusRole,
    ChipColourRole,
    TabIdRole,
  };

  using QAbstractListModel::QAbstractListModel;

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;

  // Takes the new rows; returns how many rows changed, came or went.
  int apply(QList<TileRow> rows);
  const QList<TileRow>& rows() const { return rows_; }
  const TileRow* row(int i) const { return i >= 0 && i < rows_.size() ? &rows_[i] : nullptr; }

 Q_SIGNALS:
  void countChanged();

 private:
  QList<TileRow> rows_;
};

}  // namespace tavrin::floorplan
