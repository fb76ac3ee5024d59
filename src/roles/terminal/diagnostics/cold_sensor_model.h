#pragma once
// The Cold tab's tiles as a list: one row per sensor in the order they are shown, with what its tile says. A new
// read of the same sensors in the same order changes the rows in place; another list replaces them. The ages of
// the readings are worked out against the time given with each update.

#include "roles/terminal/diagnostics/cold_rules.h"

#include <QAbstractListModel>
#include <QDateTime>

#include <vector>

namespace tavrin {

class ColdSensorModel : public QAbstractListModel {
  Q_OBJECT
  Q_PROPERTY(int count READ count NOTIFY countChanged)

 public:
  enum Role {
    NameRole = Qt::UserRole + 1,
    FreezerRole,
    LevelRole,       // "warn", "unknown" or "ok": the tile's colour
    TempRole,        // cold_rules::temp
    NoteRole,        // "no reading" when not reporting, else the range
    HasTimeRole,
    AgoRole,
    StaleRole,
    LowBatteryRole,
    HistoryRole,     // the values, for the graph (drawn with 2 or more)
    LimitRole,
  };

  using QAbstractListModel::QAbstractListModel;

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;

  int count() const { return int(sensors_.size()); }
  const std::vector<cold_rules::ColdSensor>& sensors() const { return sensors_; }
  // The sensors to show, and the time their ages are counted to.
  void set(std::vector<cold_rules::ColdSensor> sensors, const QDateTime& now);
  // The ages again, to `now`.
  void age(const QDateTime& now);

 Q_SIGNALS:
  void countChanged();

 private:
  std::vector<cold_rules::ColdSensor> sensors_;
  QDateTime now_;
};

}  // namespace tavrin
