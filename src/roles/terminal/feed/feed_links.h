#pragma once
// What the live order feed plugs into in other parts of the application, each behind a small interface so that
// the feed runs (and is tested) whether or not that part is there. Absent links are simply gone without:
//  - the bell, the lamp and the alarm tone;
//  - the cloud's event stream (made by a factory, since the stream needs the application's streaming client);
//  - the device agent's slot for print jobs from the back office;
//  - the shop hub's process-wide registry (the hub link started last, the hub this till runs).

#include "core/domain/json.h"

#include <QCoro/QCoroTask>
#include <QPointer>

#include <functional>
#include <memory>

namespace tavrin {

class Bell;
class CloudEvents;
class DeviceAgent;

namespace lan {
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

struct FeedLinks {
  FeedBell* bell = nullptr;
  EventStreamMaker events{};
  DeviceAgent* agent = nullptr;
  lan::LanRegistry* lan = nullptr;
};

}  // namespace tavrin
