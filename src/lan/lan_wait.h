#pragma once
// Small awaitables for the hub link: a one-shot answer that a coroutine waits for with a time-out, and the wait for
// a WebSocket to open. Both resume their coroutine from the event loop and never block it.

#include <QAbstractSocket>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWebSocket>

#include <coroutine>
#include <memory>
#include <optional>
#include <utility>

namespace tavrin::lan {

// Objects let go from inside one of their own signals are deleted on the next turn of the loop.
struct DeleteLaterPtr {
  void operator()(QObject* object) const {
    if (!object) return;
    object->disconnect();
    object->deleteLater();
  }
};

// One answer, given once; the first of the answer and the time-out wins.
template <typename T>
class OneShot {
  struct State {
    std::optional<T> value;
    bool closed = false;  // answered or timed out: later answers are ignored
    std::coroutine_handle<> waiter;
    std::unique_ptr<QTimer, DeleteLaterPtr> timer;
  };

 public:
  OneShot() : state_(std::make_shared<State>()) {}

  // Gives the answer; true when it was taken (nobody answered before and the wait had not timed out).
  bool give(T value) const {
    if (state_->closed) return false;
    state_->closed = true;
    state_->value = std::move(value);
    finish(*state_);
    return true;
  }
  // Ends the wait with no answer, as its time-out would; false when it had ended already.
  bool close() const {
    if (state_->closed) return false;
    state_->closed = true;
    finish(*state_);
    return true;
  }
  bool open() const { return !state_->closed; }
  bool same(const OneShot& other) const { return state_ == other.state_; }

  struct Awaiter {
    std::shared_ptr<State> state;
    int timeoutMs;
    bool await_ready() const noexcept { return state->closed; }
    void await_suspend(std::coroutine_handle<> handle) {
      state->waiter = handle;
      state->timer.reset(new QTimer());
      state->timer->setSingleShot(true);
      std::weak_ptr<State> weak = state;
      QObject::connect(state->timer.get(), &QTimer::timeout, [weak] {
        if (auto s = weak.lock(); s && !s->closed) {
          s->closed = true;
          finish(*s);
        }
      });
      state->timer->start(timeoutMs);
    }
    std::optional<T> await_resume() const { return state->value; }
  };
  // co_await shot.wait(ms): the answer, or none when the time ran out first.
  Awaiter wait(int timeoutMs) const { return Awaiter{state_, timeoutMs}; }

 private:
  static void finish(State& s) {
    s.timer.reset();
    if (auto handle = std::exchange(s.waiter, {})) handle.resume();
  }
  std::shared_ptr<State> state_;
};

// co_await OpenWait(socket, ms): true when the socket connected in time; false when it failed, was destroyed or the
// time ran out. The caller has already asked the socket to open.
class OpenWait {
  struct State {
    bool done = false;
    bool ok = false;
    std::coroutine_handle<> handle;
    std::unique_ptr<QObject, DeleteLaterPtr> context;
  };

 public:
  OpenWait(QWebSocket* socket, int timeoutMs)
      : socket_(socket), timeoutMs_(timeoutMs), state_(std::make_shared<State>()) {}
  bool await_ready() const noexcept { return !socket_ || socket_->state() == QAbstractSocket::ConnectedState; }
  void await_suspend(std::coroutine_handle<> handle) {
    state_->handle = handle;
    state_->context.reset(new QObject());
    QObject* ctx = state_->context.get();
    std::weak_ptr<State> weak = state_;
    auto end = [weak](bool ok) {
      if (auto s = weak.lock()) finish(*s, ok);
    };
    QObject::connect(socket_.data(), &QWebSocket::connected, ctx, [end] { end(true); });
    QObject::connect(socket_.data(), &QWebSocket::disconnected, ctx, [end] { end(false); });
    QObject::connect(socket_.data(), qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), ctx,
                     [end](QAbstractSocket::SocketError) { end(false); });
    QObject::connect(socket_.data(), &QObject::destroyed, ctx, [end] { end(false); });
    QTimer::singleShot(timeoutMs_, ctx, [end] { end(false); });
  }
  bool await_resume() const noexcept {
    return state_->ok || (socket_ && socket_->state() == QAbstractSocket::ConnectedState);
  }

 private:
  static void finish(State& s, bool ok) {
    if (s.done) return;
    s.done = true;
    s.ok = ok;
    s.context.reset();
    if (auto h = std::exchange(s.handle, {})) h.resume();
  }
  QPointer<QWebSocket> socket_;
  int timeoutMs_;
  std::shared_ptr<State> state_;
};

}  // namespace tavrin::lan
