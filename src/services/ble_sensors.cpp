#include "services/ble_sensors.h"

#include "core/platform/clock.h"

#include <QPointer>

namespace tavrin {

std::vector<std::pair<BleWatch, BleReading>> dueReports(const std::vector<BleWatch>& watch,
                                                        const QList<BleReading>& readings,
                                                        const QHash<QString, QDateTime>& lastReported,
                                                        const QDateTime& now) {
  std::vector<std::pair<BleWatch, BleReading>> due;
  for (const BleWatch& entry : watch) {
    auto last = lastReported.constFind(entry.mac);
    if (last != lastReported.constEnd() && last->secsTo(now) < entry.everySeconds) continue;
    for (const BleReading& r : readings) {
      if (r.mac == entry.mac) {
        due.emplace_back(entry, r);
        break;
      }
    }
  }
  return due;
}

BleSensorService::BleSensorService(const Clock& clock, QObject* parent) : QObject(parent), clock_(clock) {
  scanTimer_.setSingleShot(true);
}

BleSensorService::~BleSensorService() = default;

void BleSensorService::start(bool enabled, bool now) {
  // No scanner here: whatever is asked, a scan that runs is ended and nothing new starts.
  Q_UNUSED(enabled);
  Q_UNUSED(now);
  if (!scanning_) return;
  scanning_ = false;
  scanTimer_.stop();
  readings_.clear();
  Q_EMIT changed();
}

void BleSensorService::serve(bool enabled, bool scanNow, std::vector<BleWatch> watch) {
  serveTasks(enabled, scanNow, std::move(watch));
}

QCoro::Task<> BleSensorService::serveTasks(bool enabled, bool scanNow, std::vector<BleWatch> watch) {
  if (disposed_) co_return;
  start(enabled, scanNow);
  if (!scanning_ || watch.empty()) co_return;
  // A scanner would be listening now: report the watched sensors that are due, one after another. This platform
  // has no way to send a reading, so a due report only marks the sensor reported.
  const QDateTime now = clock_.now();
  for (const auto& [entry, reading] : dueReports(watch, readings_, lastReported_, now))
    lastReported_.insert(entry.mac, now);
}

void BleSensorService::dispose() {
  disposed_ = true;
  scanTimer_.stop();
}

QCoro::Task<QList<BleReading>> BleSensorService::listen() { co_return QList<BleReading>{}; }

}  // namespace tavrin
