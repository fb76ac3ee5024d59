#pragma once
// Waiting on a TCP socket inside a coroutine without blocking the event loop: until one of the wanted events
// happens on the socket or a time-out passes. Every network step of the printer code has its own time-out.

#include <QAbstractSocket>
#include <QPointer>
#include <QTimer>

#include <coroutine>
#include <memory>

namespace tavrin::tcp {

enum class Event { connected, readyRead, bytesWritten, disconnected, error, timedOut, gone };

// The events a wait ends on.
struct Wanted {
  bool connected = false;
  bool readyRead = false;
  bool bytesWritten = false;
  // A wait always ends when the socket disconnects, fails or is destroyed.
};

// co_await tcp::wait(socket, {.readyRead = true}, 700) -> Event
class Wait {
 public:
  Wait(QAbstractSocket* socket, Wanted wanted, int timeoutMs);
  // Moved only before it is awaited.
  Wait(Wait&& other) noexcept
      : socket_(other.socket_), wanted_(other.wanted_), timeoutMs_(other.timeoutMs_) {}
  Wait(const Wait&) = delete;
  Wait& operator=(const Wait&) = delete;
  ~Wait();

  bool await_ready() const noexcept;
  void await_suspend(std::coroutine_handle<> handle);
  Event await_resume() const noexcept;

 private:
  void finish(Event event);

  QPointer<QAbstractSocket> socket_;
  Wanted wanted_;
  int timeoutMs_;
  Event result_ = Event::timedOut;
  bool done_ = false;
  std::coroutine_handle<> handle_;
  std::unique_ptr<QObject, void (*)(QObject*)> context_{nullptr, nullptr};  // connections and timer of one wait
};

inline Wait wait(QAbstractSocket* socket, Wanted wanted, int timeoutMs) { return Wait(socket, wanted, timeoutMs); }

// Deletes a socket on the next turn of the event loop, so that a socket is never deleted inside its own signal.
struct DeleteLater {
  void operator()(QObject* object) const {
    if (object) object->deleteLater();
  }
};
template <typename T>
using Owned = std::unique_ptr<T, DeleteLater>;

}  // namespace tavrin::tcp
