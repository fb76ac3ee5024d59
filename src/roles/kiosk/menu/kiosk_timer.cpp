/*
 * Runs the kiosk's waits on a single-shot QTimer, whose timeout calls the function last given to
 * start().
 */
#include "roles/kiosk/menu/kiosk_timer.h"

#include <QTimer>

namespace tavrin {
namespace {

class LoopTimer : public KioskTimer {
 public:
  LoopTimer() {
    timer_.setSingleShot(true);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      if (fire_) fire_();
    });
  }
  void start(int ms, std::function<void()> fire) override {
    // Replaced before the timer starts again, so a wait cut short does not run its old function.
    fire_ = std::move(fire);
    timer_.start(ms);
  }
  void stop() override { timer_.stop(); }
  bool active() const override { return timer_.isActive(); }

 private:
  QTimer timer_;
  std::function<void()> fire_;
};

}  // namespace

std::unique_ptr<KioskTimer> eventLoopTimer() { return std::make_unique<LoopTimer>(); }

}  // namespace tavrin
