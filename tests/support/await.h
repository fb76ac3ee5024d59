#pragma once
// Waiting for coroutines in tests. QCoro::waitFor alone waits for ever on a task that throws, so these capture
// what the task threw and hand it on.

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
  try {
    co_await std::move(task);
  } catch (...) {
    co_return Failure{std::current_exception()};
  }
  co_return Failure{};
}

template <typename T>
QCoro::Task<std::pair<std::optional<T>, std::exception_ptr>> captured(QCoro::Task<T> task) {
  try {
    co_return std::pair<std::optional<T>, std::exception_ptr>{co_await std::move(task), nullptr};
  } catch (...) {
    co_return std::pair<std::optional<T>, std::exception_ptr>{std::nullopt, std::current_exception()};
  }
}

// Runs a task to its end and returns its value, or rethrows what it threw.
template <typename T>
T await(QCoro::Task<T> task) {
  auto [value, error] = QCoro::waitFor(captured(std::move(task)));
  if (error) std::rethrow_exception(error);
  return std::move(*value);
}

// Runs a task without a value to its end, or rethrows what it threw.
inline void await(QCoro::Task<> task) {
  Failure failure = QCoro::waitFor(failureOf(std::move(task)));
  if (failure) std::rethrow_exception(failure.error);
}

}  // namespace tavrin::test
