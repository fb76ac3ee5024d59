#pragma once
// The two hooks that keep a failure in one place from taking the application down, and tell about it.
//
// - Screens: every error the QML engine reports while it builds, binds or lays out a screen. Qt's own output of
//   the error stays in place (the handler that was there before), whether it is news or not.
// - Work that nobody awaits: a coroutine started with `runCaught` hands whatever it throws to the hooks instead of
//   losing it; the process carries on.
// A failure that is news (`FailureRecord`) is written to the device log and handed to the failure report.
// The screen element that failed to build is replaced by `BrokenScreen` where it is loaded (`ScreenLoader`).

#include "core/platform/dev_log.h"
#include "shell/failure_record.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

class QQmlEngine;

namespace tavrin {

class Clock;
class DevLog;
class FailureReport;

class FailureHooks : public QObject {
  Q_OBJECT

 public:
  // The kind word sent with screens that failed to draw, and with errors that escaped asynchronous work.
  static constexpr const char* kDrawKind = "draw";
  static constexpr const char* kZoneKind = "zone";

  explicit FailureHooks(const Clock& clock, QObject* parent = nullptr);

  // The device log exists only once the preferences file has been rescued; until then failures go to the console.
  void attachLog(DevLog& log) { log_ = &log; }
  void setReport(FailureReport* report) { report_ = report; }

  // Watches what the engine reports about its screens.
  void watch(QQmlEngine& engine);

  // A screen element failed to build or draw.
  void screenFailed(const QString& error, const std::optional<QString>& stack);
  // An error escaped work that nobody awaited.
  void escaped(const QString& error, const std::optional<QString>& stack = std::nullopt);

  FailureRecord& record() { return record_; }

  // The first six lines of a stack joined with " | "; none without a stack.
  static std::optional<QString> detailOf(const std::optional<QString>& stack);

 private:
  void tell(const QString& message, const QString& error, const std::optional<QString>& stack, const char* kind);

  FailureRecord record_;
  QPointer<DevLog> log_;
  FailureReport* report_ = nullptr;
};

// Runs a task that nobody awaits. Whatever it throws reaches `hooks->escaped` (when the hooks still exist) and
// goes no further.
void runCaught(QCoro::Task<> task, QPointer<FailureHooks> hooks);

}  // namespace tavrin
