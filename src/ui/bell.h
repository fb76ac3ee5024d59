#pragma once
// The bell, the red lamp and the alarm: a device calls for attention through the native channel "tavrin/printer"
// ("bell", "redLamp", "alarmTone", "alarmVolume", "setAlarmVolume") and, when nothing answers there, through the
// system's alert sound and vibration. No file of this system answers that channel here, so the fallbacks are what
// happens.
//
// The pauses between rings go through `Waits`, so that tests run them on a fake clock.

#include "core/platform/task_scope.h"
#include "ui/qml_answer.h"

#include <QObject>
#include <QVariant>
#include <QPointer>
#include <optional>
#include <utility>
#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

class QQmlEngine;
class QJSEngine;

namespace tavrin {

class DevLog;

class NativeChannels;

// Waiting a number of milliseconds.
class Waits {
 public:
  virtual ~Waits() = default;
  virtual QCoro::Task<> wait(int ms) = 0;
};

// On the event loop's timers.
class TimerWaits : public Waits {
 public:
  QCoro::Task<> wait(int ms) override;
};

// The system's own alert: a sound and a vibration. Devices without either do nothing for it.
class SystemAlert {
 public:
  virtual ~SystemAlert() = default;
  virtual void sound();
  virtual void vibrate();
};

class Bell : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON

 public:
  static constexpr const char* kChannel = "tavrin/printer";
  static constexpr int kUrgentRings = 5;
  static constexpr int kUrgentGapMs = 320;
  static constexpr int kGapMs = 900;
  static constexpr int kBuzzes = 3;
  static constexpr int kBuzzGapMs = 550;

  Bell(const NativeChannels& channels, Waits& waits, SystemAlert& alert, QObject* parent = nullptr,
       DevLog* log = nullptr);
  static Bell* create(QQmlEngine* engine, QJSEngine*);

  // None of these throws.
  // Rings `times` times 900 ms apart, or, when urgent, 5 times 320 ms apart; completes after the last ring.
  QCoro::Task<> ring(int times = 1, bool urgent = false);
  // Lights the red lamp for 5 seconds; failures are ignored.
  QCoro::Task<> lamp();
  // The alarm tone, or the urgent ring when there is none.
  QCoro::Task<> wrong();
  // The alarm's (level, max), or none.
  QCoro::Task<std::optional<std::pair<int, int>>> volume();
  // The channel's answer, or none.
  QCoro::Task<std::optional<int>> setVolume(int level);

  // For screens: `Bell.ringNow(3, false)`, `Bell.volumeNow().then(v => ...)` ({level, max} or undefined),
  // `Bell.setVolumeNow(4).then(...)`.
  Q_INVOKABLE void ringNow(int times = 1, bool urgent = false);
  Q_INVOKABLE QmlAnswer* volumeNow();
  Q_INVOKABLE QmlAnswer* setVolumeNow(int level);

 private:
  bool call(const QString& method, const QVariant& argument = {}) const;
  QCoro::Task<> buzz();

  const NativeChannels& channels_;
  Waits& waits_;
  SystemAlert& alert_;
  QPointer<DevLog> log_;  // where a ring that fails is told
  // What its tasks wait through; the last member, so that it closes before the others go.
  TaskScope scope_;
};

}  // namespace tavrin
