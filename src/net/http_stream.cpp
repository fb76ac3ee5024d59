/*
 * Delivers HTTP answers as a status and headers followed by body pieces, from two sources: chunks
 * queued inside the process, and a QNetworkReply. In both, a change of state emits `progressed`,
 * which wakes the one coroutine suspended in `next`; it then loops and looks at the state again.
 * The signal carries no data, so a wake-up that finds nothing new just leads to another wait. A
 * network stream is handed out only after `open` has taken its head, and the body is then read
 * from the same reply.
 */
#include "net/http_stream.h"

#include "net/reply_end.h"
#include "net/tls_settings.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

namespace tavrin {

// The handle is taken out before the resumption is queued, so three signals in a row give one
// resumption. A signal that finds no waiter is not remembered, which is why readers test their
// state before each wait.
void detail::Wake::notify() {
  if (!waiter_) return;
  const std::coroutine_handle<> h = std::exchange(waiter_, {});
  // Queued, so the reader never runs inside the emitter's call: a reader that drops the stream on
  // waking would otherwise delete the reply from within its own signal.
  QMetaObject::invokeMethod(context_, [h] { h.resume(); }, Qt::QueuedConnection);
}

std::optional<QByteArray> HttpStream::header(QByteArrayView name) const {
  for (const auto& [key, value] : headers_)
    if (QByteArrayView(key).compare(name, Qt::CaseInsensitive) == 0) return value;
  return std::nullopt;
}

// The stream is held by value in the coroutine's frame, so it outlives the waits and goes when the
// reading ends or throws.
QCoro::Task<HttpResponse> readWhole(std::unique_ptr<HttpStream> stream) {
  HttpResponse response;
  response.status = stream->status();
  response.headers = stream->headers();
  while (auto chunk = co_await stream->next()) response.body += *chunk;
  co_return response;
}

// ---------------------------------------------------------------------------------------------------------------

BufferedHttpStream::BufferedHttpStream(int status, HttpHeaders headers) {
  connect(this, &BufferedHttpStream::progressed, this, [this] { wake_.notify(); });
  status_ = status;
  for (auto& [name, value] : headers) headers_.append({name.toLower(), value});
}

// Both signals fire before a reader exists and wake nobody; the first `next` finds the body
// already queued, or the end if it is empty.
std::unique_ptr<BufferedHttpStream> BufferedHttpStream::whole(const HttpResponse& response) {
  auto s = std::make_unique<BufferedHttpStream>(response.status, response.headers);
  if (!response.body.isEmpty()) s->append(response.body);
  s->finish();
  return s;
}

void BufferedHttpStream::append(QByteArray chunk) {
  if (finished_ || cancelled_ || chunk.isEmpty()) return;
  chunks_.push_back(std::move(chunk));
  Q_EMIT progressed();
}

void BufferedHttpStream::finish() {
  if (finished_) return;
  finished_ = true;
  Q_EMIT progressed();
}

// A reader's wait is resumed through the stream itself (`detail::Wake`), so it goes on only while the stream is
// here: no line after it asks.
QCoro::Task<std::optional<QByteArray>> BufferedHttpStream::next() {
  for (;;) {
    if (cancelled_) co_return std::nullopt;
    // Queued pieces go out before `finished_` is looked at: after "a", "b" and `finish`, three
    // reads give "a", "b" and nullopt.
    if (!chunks_.empty()) {
      QByteArray chunk = std::move(chunks_.front());
      chunks_.pop_front();
      co_return chunk;
    }
    if (finished_) co_return std::nullopt;
    co_await wake_.wait();
  }
}

void BufferedHttpStream::cancel() {
  if (cancelled_) return;
  cancelled_ = true;
  chunks_.clear();
  // The flag is already set, so a callback that cancels again returns at once.
  if (auto f = std::move(onCancel_)) f();
  Q_EMIT progressed();
}

// ---------------------------------------------------------------------------------------------------------------

namespace {

// A failure of the connection itself, as opposed to an answer whose status is an error.
bool brokenConnection(QNetworkReply::NetworkError e) {
  // Qt numbers connection and proxy errors below 200, content errors from 201 and server errors
  // from 401. A refused connection (1) is therefore broken, while a 404 (203) or a 500 (401) is an
  // answer.
  if (e == QNetworkReply::NoError) return false;
  const int code = int(e);
  return code < 200 || code == QNetworkReply::ProtocolFailure || code == QNetworkReply::ProtocolUnknownError ||
         code == QNetworkReply::ProtocolInvalidOperationError;
}

}  // namespace

NetworkHttpStream::NetworkHttpStream(QNetworkReply* reply) : reply_(reply) {
  connect(reply, &QNetworkReply::metaDataChanged, this, &NetworkHttpStream::progressed);
  connect(reply, &QNetworkReply::readyRead, this, &NetworkHttpStream::progressed);
  connect(reply, &QNetworkReply::finished, this, &NetworkHttpStream::progressed);
  // Without this a reader would wait forever once the reply is deleted elsewhere, for example with
  // its manager.
  connect(reply, &QObject::destroyed, this, &NetworkHttpStream::progressed);
  connect(this, &NetworkHttpStream::progressed, this, [this] { wake_.notify(); });
}

NetworkHttpStream::~NetworkHttpStream() {
  if (reply_) {
    // Disconnected first, so nothing the reply emits while it is ended reaches a stream being
    // destroyed.
    reply_->disconnect(this);
    letGo(reply_);
  }
}

bool NetworkHttpStream::headArrived() const {
  return reply_ && reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
}

void NetworkHttpStream::takeHead() {
  status_ = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  headers_.clear();
  for (const auto& [name, value] : reply_->rawHeaderPairs()) headers_.append({name.toLower(), value});
}

QCoro::Task<std::unique_ptr<HttpStream>> NetworkHttpStream::open(QNetworkAccessManager& manager,
                                                                 HttpRequest request) {
  tls::applyBefore(request.url);
  QNetworkRequest r(request.url);
  for (const auto& [name, value] : request.headers) r.setRawHeader(name, value);
  QNetworkReply* reply =
      request.body.isEmpty() && (request.method == "GET" || request.method == "HEAD" || request.method == "DELETE")
          ? manager.sendCustomRequest(r, request.method)
          : manager.sendCustomRequest(r, request.method, request.body);
  // From here the stream owns the reply, so every throw below also ends the transfer.
  std::unique_ptr<NetworkHttpStream> stream(new NetworkHttpStream(reply));
  QPointer<NetworkHttpStream> s(stream.get());

  QTimer headTimer;
  headTimer.setSingleShot(true);
  QObject::connect(&headTimer, &QTimer::timeout, stream.get(), [s] {
    if (!s || !s->reply_) return;
    s->timedOut_ = true;
    Q_EMIT s->progressed();  // the wait below ends; the stream, and with it the reply, goes with the error
  });
  // Zero or a negative time-out means waiting for the head without a limit.
  if (request.timeoutMs > 0) headTimer.start(request.timeoutMs);

  while (s->reply_ && !s->headArrived() && !s->reply_->isFinished() && !s->timedOut_) co_await s->wake_.wait();
  headTimer.stop();

  if (!s->reply_) throw HttpError("the request was dropped");
  // The head is looked at before the time-out: the wake-up is queued, so both may have happened by
  // now, and then the answer wins.
  if (!s->headArrived()) {
    if (s->timedOut_) throw HttpError("the server did not answer in time", true);
    throw HttpError(s->reply_->errorString().toStdString(),
                    s->reply_->error() == QNetworkReply::TimeoutError);
  }
  s->takeHead();
  co_return stream;
}

// As above: the wait is resumed through the stream itself.
QCoro::Task<std::optional<QByteArray>> NetworkHttpStream::next() {
  for (;;) {
    if (cancelled_ || !reply_) co_return std::nullopt;
    // Bytes that came before a break are handed out first; the error is thrown by a later call.
    if (reply_->bytesAvailable() > 0) co_return reply_->readAll();
    if (reply_->isFinished()) {
      // Qt reports an answer of 400 as an invalid operation, and a redirect without a usable Location as an
      // unknown protocol: both are whole answers with their status.
      const QNetworkReply::NetworkError error = reply_->error();
      // `brokenConnection` counts this code as a failure, so the status decides: with 400 the body
      // simply ends, with 200 it throws.
      const bool answered400 = error == QNetworkReply::ProtocolInvalidOperationError && status_ == 400;
      const bool unfollowed = error == QNetworkReply::ProtocolUnknownError && status_ >= 300 && status_ <= 399;
      if (brokenConnection(error) && !answered400 && !unfollowed) throw HttpError(reply_->errorString().toStdString());
      co_return std::nullopt;
    }
    co_await wake_.wait();
  }
}

void NetworkHttpStream::cancel() {
  if (cancelled_) return;
  cancelled_ = true;
  if (reply_) {
    reply_->disconnect(this);
    letGo(reply_);
    reply_ = nullptr;
  }
  // The reply can no longer signal, so a waiting reader is woken from here.
  Q_EMIT progressed();
}

}  // namespace tavrin
