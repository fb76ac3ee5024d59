#pragma once
// The Bluetooth sensor service: fridge and freezer thermometers that a device can be asked to listen for, and
// the readings of chosen sensors reported at set intervals. This platform has no Bluetooth scanner: the service is
// present, keeps its state and stops cleanly, but never starts a scan, and `listen` answers an empty list.

#include "session/device_fields.h"
#include "session/session_links.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>
#include <qcoro/qcorotask.h>
#include <vector>

namespace tavrin {

class Clock;

// One reading heard from a sensor.
struct BleReading {
  QString mac;  // lower-case hexadecimal without colons
  double celsius = 0;
  int rssi = 0;
  QDateTime heardAt;
};

// The watch entries due for a report at `now`, each with the reading to report, in watch order: an entry is due
// when a reading of its sensor is held and it was never reported or at least `everySeconds` whole seconds ago.
std::vector<std::pair<BleWatch, BleReading>> dueReports(const std::vector<BleWatch>& watch,
                                                        const QList<BleReading>& readings,
                                                        const QHash<QString, QDateTime>& lastReported,
                                                        const QDateTime& now);

class BleSensorService : public QObject, public SensorService {
  Q_OBJECT
  Q_PROPERTY(bool scanning READ scanning NOTIFY changed)

 public:
  explicit BleSensorService(const Clock& clock, QObject* parent = nullptr);
  ~BleSensorService() override;

  // Whether this device should listen (`enabled`) and whether to listen once at once (`now`). Without a scanner
  // it only ends a scan that runs.
  void start(bool enabled, bool now = false);
  // Applies the sensor tasks of the device profile.
  void serve(bool enabled, bool scanNow, std::vector<BleWatch> watch) override;
  QCoro::Task<> serveTasks(bool enabled, bool scanNow, std::vector<BleWatch> watch);
  void dispose();

  // The readings heard on this device; none on this platform.
  QCoro::Task<QList<BleReading>> listen();

  bool scanning() const { return scanning_; }
  const QList<BleReading>& readings() const { return readings_; }
  const QHash<QString, QDateTime>& lastReported() const { return lastReported_; }

 Q_SIGNALS:
  void changed();

 private:
  const Clock& clock_;
  QTimer scanTimer_;
  bool scanning_ = false;
  bool disposed_ = false;
  QList<BleReading> readings_;
  QHash<QString, QDateTime> lastReported_;
};

}  // namespace tavrin
