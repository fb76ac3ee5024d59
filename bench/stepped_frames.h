#pragma once
// Frames of a screen drawn offscreen and stepped frame by frame: an animation driver that moves every
// animation by exactly the step it is told, the measure of each frame's work (the animation step, then polish,
// synchronisation and drawing, from the window's update request to the frame swapped) and the counters a frame
// benchmark reports (p50, p99, worst, frames over 16 ms). The basic render loop draws on the UI thread, so each
// frame's work is all on it: a benchmark including this header asks for it before any window is made.

#include "support/test_env.h"

#include <QAnimationDriver>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace tavrin::bench {

// Frames are drawn on the UI thread, one whenever the benchmark asks, so that a frame's work is measured whole.
[[maybe_unused]] inline const bool kBasicLoop = [] {
  qputenv("QSG_RENDER_LOOP", "basic");
  return true;
}();

// The nearest-rank percentile.
inline double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const auto at = std::size_t(std::clamp(std::ceil(p * double(v.size())) - 1, 0.0, double(v.size() - 1)));
  return v[at];
}
inline double worst(const std::vector<double>& v) { return v.empty() ? 0 : *std::max_element(v.begin(), v.end()); }
inline double msSince(const QElapsedTimer& t) { return double(t.nsecsElapsed()) / 1e6; }

// Advances every animation by exactly the step it is told, and only then.
class SteppedAnimations : public QAnimationDriver {
 public:
  void step(int ms) {
    elapsed_ += ms;
    advance();
  }
  qint64 elapsed() const override { return elapsed_; }

 private:
  qint64 elapsed_ = 0;
};

// Each frame's work: the animation step, and the window's frame from its update request to the frame swapped.
class FrameWork : public QObject {
 public:
  explicit FrameWork(QQuickWindow& window) : window_(window) {
    window.installEventFilter(this);
    swapped_ = QObject::connect(&window, &QQuickWindow::frameSwapped, &window, [this] {
      if (frame_.isValid()) lastFrame_ = msSince(frame_);
      frame_.invalidate();
      drawn_ = true;
    }, Qt::DirectConnection);
  }
  ~FrameWork() override {
    QObject::disconnect(swapped_);
    window_.removeEventFilter(this);
  }
  // One step of `ms` and the frame it draws; false when no frame came.
  bool step(SteppedAnimations& driver, int ms, bool record = true) {
    drawn_ = false;
    QElapsedTimer t;
    t.start();
    driver.step(ms);
    const double stepMs = msSince(t);
    window_.update();
    if (!test::waitUntil([&] { return drawn_; }, 10000)) return false;
    // The benchmark turns the event loop by hand, outside any running loop: what was let go (a landed flight, a
    // closed sheet) goes now, as the application's loop would take it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (record) frames.push_back(stepMs + lastFrame_);
    return true;
  }
  std::vector<double> frames;

 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::UpdateRequest) frame_.start();
    return false;
  }

 private:
  QQuickWindow& window_;
  QMetaObject::Connection swapped_;
  QElapsedTimer frame_;
  double lastFrame_ = 0;
  bool drawn_ = false;
};

inline void frameCounters(benchmark::State& state, const std::vector<double>& frames, QQuickWindow& window) {
  state.counters["frames"] = double(frames.size());
  state.counters["frame_ms_p50"] = percentile(frames, 0.50);
  state.counters["frame_ms_p99"] = percentile(frames, 0.99);
  state.counters["frame_ms_worst"] = worst(frames);
  state.counters["frames_over_16ms"] =
      double(std::count_if(frames.begin(), frames.end(), [](double f) { return f > 16; }));
  state.counters["graphics_api"] = double(window.rendererInterface()->graphicsApi());
}

}  // namespace tavrin::bench
