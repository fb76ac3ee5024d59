/*
 * Turns the sensors' JSON into sorted values and works out the texts and graph geometry shown for
 * them. `answerFrom` reads each sensor with `sensorFrom` and sorts the result; the other functions
 * work on those values or on plain numbers. Nothing is kept between calls, and the current time is
 * always passed in.
 */
#include "roles/terminal/diagnostics/cold_rules.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace tavrin::cold_rules {

namespace {

// The lower rank is shown first.
int stateRank(const ColdSensor& s) {
  if (s.bad()) return 0;
  if (s.quiet()) return 1;
  return 2;
}

}  // namespace

ColdSensor sensorFrom(const Json& map) {
  ColdSensor s;
  s.mac = jr::textOr(map, {"mac"}).toLower().remove(QLatin1Char(':'));
  s.name = jr::textOr(map, {"name"});
  s.kind = jr::textOr(map, {"kind"}, QStringLiteral("fridge"));
  s.temperature = jr::number(map, {"temperature"});
  s.humidity = jr::number(map, {"humidity"});
  s.battery = jr::number(map, {"battery"});
  s.state = jr::textOr(map, {"state"}, QStringLiteral("unknown"));
  if (const Json* history = jr::list(map, {"history"})) {
    s.history.reserve(history->size());
    for (const Json& v : *history) {
      // One such value ends the whole read, since `answerFrom` does not catch it.
      if (!v.is_number()) throw JsonError("a history value is not a number");
      s.history.push_back(v.get<double>());
    }
  }
  s.at = jr::time(map, {"at"});
  return s;
}

ColdAnswer answerFrom(const Json& body) {
  if (!body.is_object()) throw JsonError("the sensors' answer is not a map");
  ColdAnswer a;
  a.configured = jr::unlessFalse(body, {"configured"});
  a.error = jr::text(body, {"error"});
  if (const Json* sensors = jr::list(body, {"sensors"})) {
    a.sensors.reserve(sensors->size());
    for (const Json& s : *sensors)
      if (s.is_object()) a.sensors.push_back(sensorFrom(s));
  }
  sortSensors(a.sensors);
  return a;
}

void sortSensors(std::vector<ColdSensor>& sensors) {
  // Each name lower-cased once.
  struct Keyed {
    int rank;
    QString name;
    std::size_t index;
  };
  // Light keys are sorted instead of the sensors, so each sensor is moved just once, at the end.
  // Each index occurs once, so no sensor is moved from twice.
  std::vector<Keyed> keys;
  keys.reserve(sensors.size());
  for (std::size_t i = 0; i < sensors.size(); ++i) keys.push_back({stateRank(sensors[i]), sensors[i].name.toLower(), i});
  std::stable_sort(keys.begin(), keys.end(), [](const Keyed& a, const Keyed& b) {
    if (a.rank != b.rank) return a.rank < b.rank;
    return a.name < b.name;
  });
  std::vector<ColdSensor> sorted;
  sorted.reserve(sensors.size());
  for (const Keyed& k : keys) sorted.push_back(std::move(sensors[k.index]));
  sensors = std::move(sorted);
}

std::vector<ColdSensor> withoutHeard(std::vector<ColdSensor> sensors, const QSet<QString>& heardMacs) {
  if (heardMacs.isEmpty()) return sensors;
  // A sensor without a mac cannot be matched, so it is kept.
  std::erase_if(sensors, [&](const ColdSensor& s) { return !s.mac.isEmpty() && heardMacs.contains(s.mac); });
  return sensors;
}

// One out and two quiet give "1 box is out of range · 2 not reporting"; a count of zero leaves its
// part out.
QString banner(int out, int quiet) {
  if (out == 0 && quiet == 0) return QStringLiteral("Everything is within range.");
  QStringList parts;
  if (out > 0)
    parts << QString::number(out) + QLatin1Char(' ') + (out == 1 ? QStringLiteral("box is") : QStringLiteral("boxes are")) +
                 QStringLiteral(" out of range");
  if (quiet > 0) parts << QString::number(quiet) + QStringLiteral(" not reporting");
  return parts.join(QStringLiteral(" · "));
}

QString ago(const std::optional<QDateTime>& at, const QDateTime& now) {
  if (!at) return {};
  // Negative for a time in the future, which the first test then catches.
  const qint64 secs = at->secsTo(now);
  if (secs < 60) return QStringLiteral("just now");
  const qint64 minutes = secs / 60;
  if (minutes < 60) return QString::number(minutes) + QStringLiteral(" min ago");
  const qint64 hours = secs / 3600;
  if (hours < 24) return hours == 1 ? QStringLiteral("1 hour ago") : QString::number(hours) + QStringLiteral(" hours ago");
  // Whole days of 24 hours, not calendar days: 36 hours is 129600 / 86400 = 1, so "yesterday".
  const qint64 days = secs / 86400;
  return days == 1 ? QStringLiteral("yesterday") : QString::number(days) + QStringLiteral(" days ago");
}

bool stale(const std::optional<QDateTime>& at, const QDateTime& now) {
  if (!at) return true;
  // 1799 seconds is 29 whole minutes and still fresh; 1800 is 30 and stale.
  return at->secsTo(now) / 60 >= 30;
}

QString temp(const ColdSensor& sensor) {
  if (!sensor.temperature || !std::isfinite(*sensor.temperature)) return QStringLiteral("—");
  return QString::number(*sensor.temperature, 'f', 1) + QStringLiteral("°");
}

QString range(const ColdSensor& sensor) {
  return sensor.freezer() ? QStringLiteral("should be −15° or colder") : QStringLiteral("should be 1° to 5°");
}

// Only the warm end has a line; the 1° in a fridge's range text is not drawn.
double limitOf(bool freezer) { return freezer ? -15.0 : 5.0; }

// For values 2 and 4 with limit 5, `lo` is 1, `hi` 2.5 and `span` 1.5. The limit then lies at y =
// 0 (the top), 2 at y = h and 4 at h / 3.
SparkGeometry spark(const std::vector<double>& values, double limit, double w, double h) {
  SparkGeometry g;
  std::vector<double> finite;
  finite.reserve(values.size());
  for (double v : values)
    if (std::isfinite(v)) finite.push_back(v);
  // Written as `!(w > 0)` so that a NaN size is refused too. At least two values also keep `n - 1`
  // below from being zero.
  if (finite.size() < 2 || !std::isfinite(limit) || !(w > 0) || !(h > 0)) return g;
  // Worked in halves, so that neither the span nor a value's distance from the bottom can overflow.
  const auto [lowest, highest] = std::minmax_element(finite.begin(), finite.end());
  const double lo = std::min(*lowest, limit) / 2;
  const double hi = std::max(*highest, limit) / 2;
  // 0.25 in halves is 0.5 in degrees; it keeps the division from being by zero when all values
  // equal the limit.
  const double span = std::max(hi - lo, 0.25);
  const auto y = [&](double v) { return h - std::clamp((v / 2 - lo) / span, 0.0, 1.0) * h; };

  g.drawn = true;
  g.limitY = y(limit);
  // The last dash is cut at the edge: a width of 20 ends with one from 18 to 20.
  for (double x = 0; x < w; x += 6) g.dashes.emplace_back(x, g.limitY, std::min(x + 3, w), g.limitY);
  const std::size_t n = finite.size();
  g.points.reserve(n);
  // Evenly spaced by position, not by time: three values in a width of 60 lie at 0, 30 and 60.
  for (std::size_t i = 0; i < n; ++i) g.points.emplace_back(double(i) / double(n - 1) * w, y(finite[i]));
  g.dot = g.points.back();
  return g;
}

}  // namespace tavrin::cold_rules
