#pragma once
// The longest the UI thread was held while `run` ran, in ms: a 1 ms probe timer's largest gap, less the 1 ms.

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <algorithm>

namespace tavrin::bench {

template <typename Run>
double heldWhile(Run run) {
  QElapsedTimer clock;
  qint64 last = 0, longest = 0;
  QTimer probe;
  probe.setTimerType(Qt::PreciseTimer);
  QObject::connect(&probe, &QTimer::timeout, [&] {
    const qint64 now = clock.nsecsElapsed();
    longest = std::max(longest, now - last);
    last = now;
  });
  clock.start();
  probe.start(1);
  run();
  probe.stop();
  return std::max(0.0, double(longest) / 1e6 - 1.0);
}

}  // namespace tavrin::bench
