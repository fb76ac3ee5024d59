#pragma once
// The tasks of an owner that go on only while their owner lives.
//
// An owner (a state object, a part of one, a service) keeps one `TaskScope` as a member and lets each of its
// coroutines wait through it:
//
//     QCoro::Task<> ReportState::load() {
//       const HttpResponse answer = co_await scope_(http.send(request));
//       status_ = answer.status;   // only ever reached while the state object is still here
//     }
//
// When the owner goes (its scope with it), or closes the scope itself (`close()`, an owner disposed of before it is
// destroyed), every task waiting through the scope ends when its wait does, without running another line of its
// own: the wait throws `OwnerGone` into it, so it unwinds (its locals are let go, its own
// `catch (const std::exception&)` handlers pass it by) and ends. So no line after a `co_await scope_(…)` needs to
// ask whether its owner is still here.
//
// What those who started or awaited the task get:
//  - a task nobody awaits (`runDetached`, `runCaught`) ends in silence: an owner going is no failure;
//  - a screen's question (`QmlAnswer`) answers undefined, as a failed one does, without a line in the device log;
//  - a task of the same owner that awaits it through the same scope ends with it;
//  - a task of an owner still here that awaits it through its own scope gets `WorkStopped`, a failure like any
//    other, for its handlers to put right;
//  - any other caller gets `OwnerGone` thrown from its wait (`keepingFailure` keeps it: `ownerGone()`).
// Rules:
//  - await through the scope wherever the task would stop at once if its owner were gone; a task that must finish
//    without its owner (a write that has to land) does not wait through it;
//  - a `catch (...)` around such a wait lets `OwnerGone` through (`catch (const OwnerGone&) { throw; }` first);
//  - a local whose destructor reaches into the owner must not live across such a wait;
//  - the scope is the owner's last member, so it closes before the owner's other members go;
//  - work that must finish without its owner (a write whose answer its caller is owed) runs in a step that holds
//    its own values; the owner's part of it, if any, is a plain callback handed to that step through `guard`, which
//    runs it only while the scope is open.
// A scope belongs to one thread, the owner's.

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>

namespace tavrin {

// Thrown into a task whose owner went while it waited. Not a std::exception, on purpose: the task's handlers of
// failures, which go on with the owner, are not for it.
struct OwnerGone {};

// What a wait through an open scope ends with when the work it waited for ended because that work's own owner went
// (a service closed under it): the waiting task's owner is still here and deals with it as with any failure.
class WorkStopped : public std::runtime_error {
 public:
  WorkStopped() : std::runtime_error("stopped: what it waited for has closed") {}
};

namespace task_scope_detail {

// An awaiter that lives elsewhere (the awaitable is its own awaiter), used in place.
template <typename A>
struct Borrowed {
  A* awaiter;
  bool await_ready() { return awaiter->await_ready(); }
  template <typename Handle>
  decltype(auto) await_suspend(Handle handle) {
    return awaiter->await_suspend(handle);
  }
  decltype(auto) await_resume() { return awaiter->await_resume(); }
};

// The awaiter a QCoro task would get for `a`: its operator co_await, itself, or QCoro's awaiter for Qt's types.
template <typename A>
auto awaiterOf(A& a) {
  if constexpr (requires { a.operator co_await(); }) {
    return a.operator co_await();
  } else if constexpr (requires { operator co_await(a); }) {
    return operator co_await(a);
  } else if constexpr (requires { a.await_ready(); }) {
    return Borrowed<A>{&a};
  } else {
    return QCoro::detail::awaiter_type_t<std::remove_cvref_t<A>>{a};
  }
}

}  // namespace task_scope_detail

// One wait through a scope: the awaitable's own result (or failure) while the scope is open when the wait ends,
// `OwnerGone` thrown otherwise. Made by `TaskScope::operator()` for one `co_await`; it may be moved (the compiler
// moves it into the coroutine's frame) until the wait begins, when its awaiter is made in place.
template <typename A>
class [[nodiscard]] ScopedWait {
  using Inner = decltype(task_scope_detail::awaiterOf(std::declval<std::remove_reference_t<A>&>()));

 public:
  ScopedWait(std::shared_ptr<const bool> open, A&& awaitable)
      : open_(std::move(open)), awaitable_(std::forward<A>(awaitable)) {}
  ScopedWait(ScopedWait&& other) noexcept(std::is_nothrow_move_constructible_v<A>)
      : open_(std::move(other.open_)), awaitable_(std::forward<A>(other.awaitable_)) {}
  ScopedWait(const ScopedWait&) = delete;
  ScopedWait& operator=(const ScopedWait&) = delete;
  ScopedWait& operator=(ScopedWait&&) = delete;

  // A closed scope does not wait at all.
  bool await_ready() {
    if (!*open_) return true;
    inner_.emplace(task_scope_detail::awaiterOf(awaitable_));
    return inner_->await_ready();
  }
  template <typename Handle>
  decltype(auto) await_suspend(Handle handle) {
    return inner_->await_suspend(handle);
  }
  decltype(auto) await_resume() {
    if (!*open_) throw OwnerGone{};
    try {
      return inner_->await_resume();
    } catch (const OwnerGone&) {
      // Not this owner: the one of the work awaited (this owner's own tasks end at the check above).
      throw WorkStopped();
    }
  }

 private:
  std::shared_ptr<const bool> open_;
  A awaitable_;  // the awaitable itself when handed over, a reference to it when it is the caller's
  std::optional<Inner> inner_;
};

class TaskScope {
 public:
  TaskScope() = default;
  ~TaskScope() { close(); }
  TaskScope(const TaskScope&) = delete;
  TaskScope& operator=(const TaskScope&) = delete;

  // `co_await scope(awaitable)`: waits for `awaitable` (a task, a future, any of QCoro's awaitables) and goes on
  // only while the scope is open.
  template <typename A>
  ScopedWait<A> operator()(A&& awaitable) const {
    return ScopedWait<A>(open_, std::forward<A>(awaitable));
  }

  // A plain callback that calls `f` (with the callback's arguments) while the scope is open and does nothing once it
  // has closed: the owner's part of work that goes on without it.
  template <typename F>
  auto guard(F f) const {
    return [open = std::shared_ptr<const bool>(open_), f = std::move(f)](auto&&... args) {
      if (*open) f(std::forward<decltype(args)>(args)...);
    };
  }

  // Ends the scope before its owner goes: every wait through it, under way or to come, ends its task.
  void close() { *open_ = false; }
  bool isOpen() const { return *open_; }

 private:
  std::shared_ptr<bool> open_ = std::make_shared<bool>(true);
};

}  // namespace tavrin
