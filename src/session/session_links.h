#pragma once
// What the device session calls in the subsystems that are built around it. Each is a small interface that the
// subsystem fills in; where it is absent (that subsystem is not running on this device, or not there yet) the
// session simply goes without it.

#include "core/domain/json.h"
#include "net/http_client.h"
#include "session/device_fields.h"

#include <QString>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>
#include <vector>

namespace tavrin {

// The device headers as they are at the moment of each call.
using HeadersProvider = std::function<HttpHeaders()>;

// The remote-job poll of the back office (every 10 s).
class RemoteJobs {
 public:
  virtual ~RemoteJobs() = default;
  // (Re)starts the poll; every poll asks `headers` for the device headers.
  virtual void start(HeadersProvider headers) = 0;
  virtual void stop() = 0;
};

// The menu repository's process-wide side.
class MenuCache {
 public:
  virtual ~MenuCache() = default;
  // The menu version any repository last took; empty when none.
  virtual QString currentVersion() const = 0;
  // Deletes the cached menu (unpairing).
  virtual QCoro::Task<> forgetCache() = 0;
};

// The Bluetooth sensor service.
class SensorService {
 public:
  virtual ~SensorService() = default;
  virtual void serve(bool enabled, bool scanNow, std::vector<BleWatch> watch) = 0;
};

// The ticket designs that the office sends.
class TicketDesigns {
 public:
  virtual ~TicketDesigns() = default;
  // Reads the stored designs.
  virtual QCoro::Task<> load() = 0;
  // Fetches the designs with the device token; never fails.
  virtual QCoro::Task<> refresh(QString token) = 0;
};

// The device's own roll printer's settings. An absent value leaves the printer's own default.
struct OwnRollValues {
  std::optional<int> dots;
  std::optional<int> density;
  std::optional<QString> method;
  std::optional<int> shift;
  bool operator==(const OwnRollValues&) const = default;
};

class OwnRollSettings {
 public:
  virtual ~OwnRollSettings() = default;
  virtual void apply(const OwnRollValues& values) = 0;
};

// The running list of this device's printers (registered by the role app that keeps one).
class StationPrinterList {
 public:
  virtual ~StationPrinterList() = default;
  // Merges the branch's printer list from the device profile.
  virtual QCoro::Task<> applyServer(Json list) = 0;
};

// This device's client link to the shop hub (registered while one runs).
class HubClientLink {
 public:
  virtual ~HubClientLink() = default;
  // An empty value leaves the previous one.
  virtual void setBranch(const QString& branchKey, const QString& branchId) = 0;
};

// The process-wide ones, handed to the session when it is made. Not owned; each may be absent.
struct SessionLinks {
  RemoteJobs* remoteJobs = nullptr;
  MenuCache* menu = nullptr;
  SensorService* sensors = nullptr;
  TicketDesigns* designs = nullptr;
  OwnRollSettings* ownRoll = nullptr;
};

}  // namespace tavrin
