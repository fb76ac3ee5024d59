#pragma once
// Waiting for coroutines in tests. QCoro::waitFor alone waits for ever on a task that throws, so these capture
// what the task threw and hand it on.

#include "core/platform/tasks.h"

#include <QCoro/QCoroTask>
#include <exception>
#include <optional>
#include <utility>

namespace tavrin::test {

// What a task threw, if anything.
struct Failure {
  std::exception_ptr error;
  explicit operator bool() const { return bool(error); }
};

inline QCoro::Task<Failure> failureOf(QCoro::Task<> task) {
  const Kept<void> kept = co_await keepingFailure(std::move(task));
  co_return Failure{kept.failure};
}

// Runs a task to its end and returns its value, or rethrows what it threw.
template <typename T>
T await(QCoro::Task<T> task) {
  Kept<T> kept = QCoro::waitFor(keepingFailure(std::move(task)));
  kept.rethrow();
  return std::move(*kept.value);
}

// Runs a task without a value to its end, or rethrows what it threw.
inline void await(QCoro::Task<> task) {
  const Kept<void> kept = QCoro::waitFor(keepingFailure(std::move(task)));
  kept.rethrow();
}

}  // namespace tavrin::test
