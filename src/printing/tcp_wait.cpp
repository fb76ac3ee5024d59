#include "printing/tcp_wait.h"

namespace tavrin::tcp {

Wait::Wait(QAbstractSocket* socket, Wanted wanted, int timeoutMs)
    : socket_(socket), wanted_(wanted), timeoutMs_(timeoutMs) {}

Wait::~Wait() = default;

bool Wait::await_ready() const noexcept {
  // A socket that is gone or closed has nothing more to wait for.
  return !socket_ || socket_->state() == QAbstractSocket::UnconnectedState;
}

Event Wait::await_resume() const noexcept {
  if (done_) return result_;
  return socket_ ? Event::disconnected : Event::gone;
}

void Wait::await_suspend(std::coroutine_handle<> handle) {
  handle_ = handle;
  // The context may be let go while one of its own signals runs (the coroutine resumes from there), so it is
  // deleted on a later turn of the event loop.
  context_ = std::unique_ptr<QObject, void (*)(QObject*)>(new QObject, [](QObject* o) { o->deleteLater(); });
  QObject* ctx = context_.get();
  QAbstractSocket* s = socket_.data();
  if (wanted_.connected)
    QObject::connect(s, &QAbstractSocket::connected, ctx, [this] { finish(Event::connected); });
  if (wanted_.readyRead) QObject::connect(s, &QIODevice::readyRead, ctx, [this] { finish(Event::readyRead); });
  if (wanted_.bytesWritten)
    QObject::connect(s, &QIODevice::bytesWritten, ctx, [this] { finish(Event::bytesWritten); });
  QObject::connect(s, &QAbstractSocket::disconnected, ctx, [this] { finish(Event::disconnected); });
  QObject::connect(s, &QAbstractSocket::errorOccurred, ctx, [this] { finish(Event::error); });
  QObject::connect(s, &QObject::destroyed, ctx, [this] { finish(Event::gone); });
  auto* timer = new QTimer(ctx);
  timer->setSingleShot(true);
  QObject::connect(timer, &QTimer::timeout, ctx, [this] { finish(Event::timedOut); });
  timer->start(timeoutMs_ < 0 ? 0 : timeoutMs_);
}

void Wait::finish(Event event) {
  if (done_) return;
  done_ = true;
  result_ = event;
  // No more events for this wait; the context itself goes with the awaiter once the coroutine moves on.
  context_->disconnect();
  if (socket_) QObject::disconnect(socket_.data(), nullptr, context_.get(), nullptr);
  for (auto* timer : context_->findChildren<QTimer*>()) timer->stop();
  // Resuming is the last thing done here: the coroutine may end and destroy this awaiter.
  handle_.resume();
}

}  // namespace tavrin::tcp
