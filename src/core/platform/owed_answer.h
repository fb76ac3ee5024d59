#pragma once
// Answers owed to a caller by an owner's task that waits through the owner's scope (task_scope.h): when the owner
// goes while the task waits, the caller still gets an answer, the one a failed task gives, instead of `OwnerGone`.
//
//     QCoro::Task<DojoAnswer> DojoClient::sale(…) {
//       const DojoAnswer closed = gone();
//       DojoAnswer a = co_await answeredWhenGone(saleHere(…), closed);
//       co_return a;
//     }

#include "core/platform/tasks.h"

#include <QCoro/QCoroTask>

#include <utility>

namespace tavrin {

// What `task` gives, or `whenGone` when it ended because its owner went; any other failure is thrown on. The answer
// is handed in as a named value.
template <typename T>
QCoro::Task<T> answeredWhenGone(QCoro::Task<T> task, T whenGone) {
  Kept<T> kept = co_await keepingFailure(std::move(task));
  if (kept.ownerGone()) co_return whenGone;
  kept.rethrow();
  co_return std::move(*kept.value);
}

// The same for a task without a value: an owner gone ends it quietly, any other failure is thrown on.
inline QCoro::Task<> quietWhenGone(QCoro::Task<> task) {
  const Kept<void> kept = co_await keepingFailure(std::move(task));
  if (!kept.ownerGone()) kept.rethrow();
}

}  // namespace tavrin
