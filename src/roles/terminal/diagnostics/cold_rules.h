#pragma once
// The Cold tab's rules as plain functions: a sensor as the sensor service sends it, the answer around the sensors,
// their order, the banner, the ages of readings, the temperature and range texts, and the geometry of a sensor's
// small graph (which the painter only draws).

#include "core/domain/json.h"

#include <QDateTime>
#include <QLineF>
#include <QPointF>
#include <QSet>
#include <QString>

#include <optional>
#include <vector>

namespace tavrin::cold_rules {

// One sensor, read from a map of the answer.
struct ColdSensor {
  QString mac;   // lower case, without ":"; "" when absent
  QString name;
  QString kind = QStringLiteral("fridge");  // "freezer" marks a freezer; anything else is judged as a fridge
  std::optional<double> temperature;
  std::optional<double> humidity;  // read, not shown
  std::optional<double> battery;   // percent
  QString state = QStringLiteral("unknown");  // "warn": out of range; "unknown": not reporting
  std::vector<double> history;     // recent temperatures, oldest first
  std::optional<QDateTime> at;     // the reading's time

  bool freezer() const { return kind == QLatin1String("freezer"); }
  bool quiet() const { return state == QLatin1String("unknown"); }
  bool bad() const { return state == QLatin1String("warn"); }
  // A battery of 20 or below (a missing one counts as 100).
  bool lowBattery() const { return battery.value_or(100) <= 20; }

  bool operator==(const ColdSensor&) const = default;
};

// Throws JsonError when a value has the wrong kind (a temperature, humidity, battery or history value that is not
// a number, a history that is not a list).
ColdSensor sensorFrom(const Json& map);

// The answer of the sensor service.
struct ColdAnswer {
  bool configured = true;        // false only for a literal false: the shop has no sensor key
  std::optional<QString> error;  // a text to show
  std::vector<ColdSensor> sensors;
};
// The answer, its sensors in `sorted` order (elements of "sensors" that are not maps are skipped). Throws
// JsonError for an answer that is not a map, "sensors" that is not a list, or a sensor with a value of the wrong
// kind: one bad sensor fails the whole read.
ColdAnswer answerFrom(const Json& body);

// By state ("warn", then "unknown", then the others), then by name in lower case; stable.
void sortSensors(std::vector<ColdSensor>& sensors);
// The sensors less those whose mac this device heard itself (a sensor without a mac stays).
std::vector<ColdSensor> withoutHeard(std::vector<ColdSensor> sensors, const QSet<QString>& heardMacs);

// "Everything is within range.", or "2 boxes are out of range · 1 not reporting".
QString banner(int out, int quiet);
// "just now", "12 min ago", "1 hour ago", "5 hours ago", "yesterday", "3 days ago"; "" without a time. A time
// in the future is "just now".
QString ago(const std::optional<QDateTime>& at, const QDateTime& now);
// No time, or 30 whole minutes old or more.
bool stale(const std::optional<QDateTime>& at, const QDateTime& now);
// "3.5°", or "—" without a temperature (or one that is not finite).
QString temp(const ColdSensor& sensor);
// "should be −15° or colder" for a freezer, "should be 1° to 5°" otherwise.
QString range(const ColdSensor& sensor);
// The limit line: −15 for a freezer, 5 for a fridge.
double limitOf(bool freezer);

// The graph in an area of `w` by `h`: the dashed limit line and the history's line with a dot at its last value.
// Values that are not finite are left out; with fewer than 2 values left nothing is drawn. The span runs from the
// lower of the smallest value and the limit to the higher of the largest value and the limit, at least 0.5, and
// is worked out so that it stays finite however large the values are.
struct SparkGeometry {
  bool drawn = false;
  double limitY = 0;
  std::vector<QLineF> dashes;  // 3 px long, one every 6 px from x = 0
  std::vector<QPointF> points;
  QPointF dot;
};
SparkGeometry spark(const std::vector<double>& values, double limit, double w, double h);

}  // namespace tavrin::cold_rules
