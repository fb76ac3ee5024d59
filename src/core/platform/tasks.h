#pragma once
// The two ways the application lets a coroutine run without handing its failure to the caller as it happens:
//  - `runDetached`: a task nobody awaits. What it throws is reported (a line in the device log, or the caller's
//    own report) and goes no further, so no exception ever leaves the event loop.
//  - `keepingFailure`: a task awaited whose failure is kept instead of thrown, so the caller can put things right
//    first (clear a busy flag, undo a change, show a message) and throw it again after, or not at all.
// A task that ended because its owner went (`OwnerGone`, task_scope.h) is no failure to report: `runDetached` ends
// it in silence, `keepingFailure` keeps it like any other (`ownerGone()`).

#include "core/platform/dev_log.h"
#include "core/platform/task_scope.h"

#include <QPointer>
#include <QString>
#include <QCoro/QCoroTask>

#include <exception>
#include <functional>
#include <optional>
#include <utility>

namespace tavrin {

// How the failure of a task nobody awaits is reported: on `channel` of the device log, "a background step failed"
// with the detail "<what>: <the failure's text>" at `level`; without a log (none, or gone), as a Qt warning.
// Failures that `expected` accepts are passed over without a word: they are shown or handled elsewhere.
struct DetachedReport {
  QPointer<DevLog> log;
  QString channel;
  QString what;
  LogLevel level = LogLevel::error;
  std::function<bool(const std::exception&)> expected{};
};

// Runs `task` to its end without anyone waiting for it; its failure is reported as `report` says (an owner gone is
// not reported).
void runDetached(QCoro::Task<> task, DetachedReport report);
// The same with the common report: `what` failed, on `channel`, at `level`.
void runDetached(QCoro::Task<> task, QPointer<DevLog> log, QString channel, QString what,
                 LogLevel level = LogLevel::error);
// The same with a report of the caller's own, given the failure's text ("unknown error" when it carries none).
void runDetached(QCoro::Task<> task, std::function<void(const QString& failure)> report);

// What an awaited task threw, kept.
struct KeptFailure {
  std::exception_ptr failure;

  bool failed() const { return failure != nullptr; }
  // Throws the kept failure again; does nothing when there is none.
  void rethrow() const {
    if (failure) std::rethrow_exception(failure);
  }
  // Whether the task ended because its owner went.
  bool ownerGone() const { return failedWith<OwnerGone>(); }
  // Whether the kept failure is an `E`.
  template <typename E>
  bool failedWith() const {
    return failureAs<E>().has_value();
  }
  // A copy of the kept failure when it is an `E`.
  template <typename E>
  std::optional<E> failureAs() const {
    if (!failure) return std::nullopt;
    try {
      std::rethrow_exception(failure);
    } catch (const E& e) {
      return e;
    } catch (...) {
      return std::nullopt;  // a failure of another kind
    }
  }
  // The kept failure's text ("unknown error" when it carries none, "stopped: its owner has gone" for an owner gone);
  // empty when there is none.
  QString text() const;
};

// The end of an awaited task: its value, or the failure it threw.
template <typename T>
struct Kept : KeptFailure {
  std::optional<T> value;
};

template <>
struct Kept<void> : KeptFailure {};

// Awaits `task` and keeps what it threw instead of throwing it.
template <typename T>
QCoro::Task<Kept<T>> keepingFailure(QCoro::Task<T> task) {
  Kept<T> out;
  try {
    T value = co_await std::move(task);
    out.value.emplace(std::move(value));
  } catch (...) {
    out.failure = std::current_exception();
  }
  co_return out;
}

QCoro::Task<Kept<void>> keepingFailure(QCoro::Task<> task);

}  // namespace tavrin
