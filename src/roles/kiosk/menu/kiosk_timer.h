#pragma once
// A one-shot timer for the kiosk's waits that tests must not sit through: the application's runs on the event loop;
// a test hands in one it fires itself when its fake clock reaches the due time.

#include <functional>
#include <memory>

namespace tavrin {

class KioskTimer {
 public:
  virtual ~KioskTimer() = default;
  // Starts (or starts again, forgetting the wait under way) a wait of `ms`; `fire` runs once when it ends.
  virtual void start(int ms, std::function<void()> fire) = 0;
  virtual void stop() = 0;
  virtual bool active() const = 0;
};

using KioskTimerMaker = std::function<std::unique_ptr<KioskTimer>()>;

// A timer of the event loop.
std::unique_ptr<KioskTimer> eventLoopTimer();

}  // namespace tavrin
