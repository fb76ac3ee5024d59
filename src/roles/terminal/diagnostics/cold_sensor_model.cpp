/*
 * Serves the sensors to the view as rows and tells it as little as each update allows. `set`
 * compares the new list with the old: the same sensors in the same places are overwritten,
 * anything else resets the model. The texts are worked out on request in `data`, with ages counted
 * to `now_`, which only `set` and `age` move.
 */
#include "roles/terminal/diagnostics/cold_sensor_model.h"

namespace tavrin {

// A flat list: a row has no children.
int ColdSensorModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : count(); }

QVariant ColdSensorModel::data(const QModelIndex& index, int role) const {
  if (index.row() < 0 || index.row() >= count()) return {};
  const cold_rules::ColdSensor& s = sensors_[std::size_t(index.row())];
  switch (role) {
    case NameRole:
    case Qt::DisplayRole:
      return s.name;
    case FreezerRole:
      return s.freezer();
    case LevelRole:
      return s.bad() ? QStringLiteral("warn") : s.quiet() ? QStringLiteral("unknown") : QStringLiteral("ok");
    case TempRole:
      return cold_rules::temp(s);
    case NoteRole:
      return s.quiet() ? QStringLiteral("no reading") : cold_rules::range(s);
    case HasTimeRole:
      return s.at.has_value();
    case AgoRole:
      return cold_rules::ago(s.at, now_);
    case StaleRole:
      return cold_rules::stale(s.at, now_);
    case LowBatteryRole:
      return s.lowBattery();
    case HistoryRole:
      // The list type that the `values` property of `ColdSpark` takes.
      return QVariant::fromValue(QList<qreal>(s.history.begin(), s.history.end()));
    case LimitRole:
      return cold_rules::limitOf(s.freezer());
    default:
      return {};
  }
}

QHash<int, QByteArray> ColdSensorModel::roleNames() const {
  return {{NameRole, "name"},       {FreezerRole, "freezer"}, {LevelRole, "level"},
          {TempRole, "temp"},       {NoteRole, "note"},       {HasTimeRole, "hasTime"},
          {AgoRole, "ago"},         {StaleRole, "stale"},     {LowBatteryRole, "lowBattery"},
          {HistoryRole, "history"}, {LimitRole, "limit"}};
}

void ColdSensorModel::set(std::vector<cold_rules::ColdSensor> sensors, const QDateTime& now) {
  now_ = now;
  // Compared place by place on mac and name, so the same sensors in another order count as another
  // list. This happens when a state change moves a sensor up.
  bool sameSensors = sensors.size() == sensors_.size();
  for (std::size_t i = 0; sameSensors && i < sensors.size(); ++i)
    sameSensors = sensors[i].mac == sensors_[i].mac && sensors[i].name == sensors_[i].name;
  if (!sameSensors) {
    const int before = count();
    beginResetModel();
    sensors_ = std::move(sensors);
    endResetModel();
    if (count() != before) Q_EMIT countChanged();
    return;
  }
  // The same tiles: changed in place, each telling its delegate once.
  bool anyChanged = false;
  for (std::size_t i = 0; i < sensors.size(); ++i) {
    // Compared before the move on the next line empties the new sensor.
    anyChanged = anyChanged || !(sensors[i] == sensors_[i]);
    sensors_[i] = std::move(sensors[i]);
  }
  // With no rows, `index(count() - 1)` would not be a valid index to announce.
  if (count() == 0) return;
  if (anyChanged)
    Q_EMIT dataChanged(index(0), index(count() - 1));
  else
    Q_EMIT dataChanged(index(0), index(count() - 1), {AgoRole, StaleRole});
}

void ColdSensorModel::age(const QDateTime& now) {
  now_ = now;
  // Only these two roles depend on `now_`.
  if (count() > 0) Q_EMIT dataChanged(index(0), index(count() - 1), {AgoRole, StaleRole});
}

}  // namespace tavrin
