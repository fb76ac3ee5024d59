#pragma once
// The floor plan's tiles as an item model: one row per grid entry with what its tile draws. `apply` brings the rows
// in line with a new grid by their keys, changing only the rows whose tile changed, so that an unchanged redraw
// touches nothing.

#include "floor/floor_rules.h"

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QString>

#include <cstdint>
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

// The tiles' looks of the last build by row key: a tile whose inputs (its minutes open among them) are as they
// were keeps its look, without working it out and formatting its texts again.
class TileLooks {
 public:
  // The look of `in` for the row `key`, `nowMs` being `in.now` in milliseconds since the epoch.
  TileLook lookOf(const QString& key, const TileInput& in, std::int64_t nowMs);
  // Ends a build: looks of rows not asked for are let go.
  void endBuild();

 private:
  // Everything of a tile's input the look is made from.
  struct Inputs {
    QString number;
    QString name;
    bool open = false;
    std::int64_t openedMs = 0;
    int minutes = 0;
    double due = 0;
    double paid = 0;
    QString tabNumber;
    QString currency;
    std::optional<QString> payingStaff;
    bool compact = false;
    bool mergeMode = false;
    bool selected = false;
    QStringList group;
    Argb groupColour = 0;
    bool operator==(const Inputs&) const = default;
  };
  struct Held {
    Inputs inputs;
    TileLook look;
  };
  // A tab's opening time in milliseconds. A local time is converted on every reading: the last build's reading
  // of each tab is kept with the wall time it was made from.
  std::int64_t openedMs(const TableTab& tab);

  struct Reading {
    std::int64_t wall = 0;
    std::int64_t ms = 0;
  };
  QHash<QString, Held> last_;
  QHash<QString, Held> next_;
  QHash<QString, Reading> opened_;
  QHash<QString, Reading> nextOpened_;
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
