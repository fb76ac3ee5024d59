#pragma once
// What the live order feed plugs into in other parts of the application, each behind a small interface so that
// the feed runs (and is tested) whether or not that part is there. Absent links are simply gone without:
//  - the bell, the lamp and the alarm tone;
//  - the cloud's event stream (made by a factory, since the stream needs the application's streaming client);
//  - the device agent's slot for print jobs from the back office;
//  - the shop hub's process-wide registry (the hub link started last, the hub this till runs);
//  - what the shop hub needs when this till hosts it (its journal folder, its senders to the cloud, this device's
//    own roll and the spooler's queues).

#include "core/domain/json.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

namespace tavrin {

class Bell;
class CloudEvents;
class DeviceAgent;
class RawPrinter;
class ReceiptPrinter;

namespace lan {
class LanCloud;
class LanRegistry;
}

// The new-order bell, the red lamp and the alarm tone. Never fail.
class FeedBell {
 public:
  virtual ~FeedBell() = default;
  // `times` rings 900 ms apart, or five quick ones when `urgent`.
  virtual QCoro::Task<> ring(int times = 1, bool urgent = false) = 0;
  virtual QCoro::Task<> wrong() = 0;
  virtual QCoro::Task<> lamp() = 0;
};

// A bell that makes no sound (a device without one).
class SilentBell : public FeedBell {
 public:
  QCoro::Task<> ring(int, bool) override { co_return; }
  QCoro::Task<> wrong() override { co_return; }
  QCoro::Task<> lamp() override { co_return; }
};

// The application's bell of the shared screen elements.
class AppBell : public FeedBell {
 public:
  explicit AppBell(Bell& bell);
  QCoro::Task<> ring(int times, bool urgent) override;
  QCoro::Task<> wrong() override;
  QCoro::Task<> lamp() override;

 private:
  QPointer<Bell> bell_;
};

using EventCallback = std::function<void(const Json&)>;
using ConnectionCallback = std::function<void(bool)>;
// Makes the cloud event stream with its two callbacks; the feed owns what it makes.
using EventStreamMaker = std::function<std::unique_ptr<CloudEvents>(EventCallback, ConnectionCallback)>;

// What the hub this till may host takes from the application. All of it outlives the feed and the hub's last
// delivery to the cloud (a pass of the hub's outbox may end after the feed has gone).
struct FeedHubHost {
  QString storeDirectory;                    // the application-support folder followed by "/room"; empty: no hub
  lan::LanCloud* cloud = nullptr;            // the hub outbox's senders; none: no hub
  const ReceiptPrinter* ownRoll = nullptr;   // the hub's tickets on this device's roll, and its probe
  const RawPrinter* spooler = nullptr;       // the system printers named in the printers report
};

struct FeedLinks {
  FeedBell* bell = nullptr;
  EventStreamMaker events{};
  DeviceAgent* agent = nullptr;
  lan::LanRegistry* lan = nullptr;
  FeedHubHost hubHost{};
};

}  // namespace tavrin
