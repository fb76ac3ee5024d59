#pragma once
// A kiosk page's timer read on the application's clock (QML: `KioskDeadline { intervalMs: 45000; onExpired: … }`):
// the event loop's timer only says when to look, and the deadline is passed when the clock's monotonic reading has
// reached it. Tests move a fake clock and call `check()` (or wait for the condition with short intervals), so no
// test waits for the kiosk's 45 seconds.
//
// `start()` (and `restart()`) sets the deadline `intervalMs` from now; `stop()` cancels it. A repeating deadline
// sets the next one each time it expires; a one-shot one stops. `elapsedMs` is the time since the last start.

#include <QObject>
#include <QQmlParserStatus>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <cstdint>

namespace tavrin {

class Clock;

class KioskDeadline : public QObject, public QQmlParserStatus {
  Q_OBJECT
  Q_INTERFACES(QQmlParserStatus)
  QML_ELEMENT
  Q_PROPERTY(int intervalMs READ intervalMs WRITE setIntervalMs NOTIFY intervalMsChanged)
  Q_PROPERTY(bool repeat READ repeat WRITE setRepeat NOTIFY repeatChanged)
  Q_PROPERTY(bool active READ active NOTIFY activeChanged)

 public:
  explicit KioskDeadline(QObject* parent = nullptr);
  // For C++ owners and tests: the clock to read (the QML engine's clock is used otherwise).
  KioskDeadline(const Clock& clock, int intervalMs, QObject* parent = nullptr);

  int intervalMs() const { return intervalMs_; }
  void setIntervalMs(int ms);
  bool repeat() const { return repeat_; }
  void setRepeat(bool repeat);
  bool active() const { return active_; }

  Q_INVOKABLE void start();
  Q_INVOKABLE void restart() { start(); }
  Q_INVOKABLE void stop();
  // The timer's body: expires when the clock has reached the deadline, else looks again when it will have.
  Q_INVOKABLE void check();
  Q_INVOKABLE qint64 elapsedMs() const;
  Q_INVOKABLE qint64 remainingMs() const;

  void classBegin() override {}
  void componentComplete() override;

 Q_SIGNALS:
  void expired();
  void intervalMsChanged();
  void repeatChanged();
  void activeChanged();

 private:
  const Clock& clock();
  void arm();
  void setActive(bool active);

  const Clock* clock_ = nullptr;
  QTimer timer_;
  int intervalMs_ = 1000;
  bool repeat_ = false;
  bool active_ = false;
  std::int64_t startedAt_ = 0;
  std::int64_t deadline_ = 0;
};

}  // namespace tavrin
