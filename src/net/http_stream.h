#pragma once
// A streamed HTTP answer: the status and headers first, then the body piece by piece as it arrives. The cloud's
// event stream reads its events this way; the local shop backend answers with the same type, either whole or as a
// stream it holds open.

#include "net/http_client.h"

#include <QObject>
#include <QPointer>
#include <coroutine>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;

namespace tavrin {

namespace detail {

// One waiting reader, woken from the event loop once per wait however often the source signals meanwhile. (An
// awaited signal would queue one resumption per emission, and the second would find its awaiter gone.)
class Wake {
 public:
  explicit Wake(QObject* context) : context_(context) {}
  auto wait() {
    struct Awaiter {
      Wake& wake;
      bool await_ready() const noexcept { return false; }
      void await_suspend(std::coroutine_handle<> h) noexcept { wake.waiter_ = h; }
      void await_resume() const noexcept {}
    };
    return Awaiter{*this};
  }
  // Resumes the waiting reader on the next turn of the event loop; nothing when none waits. A resumption that is
  // still pending when the context object goes is dropped with it.
  void notify();

 private:
  QObject* context_;
  std::coroutine_handle<> waiter_;
};

}  // namespace detail

class HttpStream {
 public:
  virtual ~HttpStream() = default;

  int status() const { return status_; }
  const HttpHeaders& headers() const { return headers_; }
  std::optional<QByteArray> header(QByteArrayView name) const;

  // The next piece of the body, as soon as there is one; nullopt once the body has ended or the stream was
  // cancelled. Throws HttpError when the connection breaks before the end. One reader at a time.
  virtual QCoro::Task<std::optional<QByteArray>> next() = 0;
  // Stops reading and lets the connection go; a waiting `next` ends with nullopt.
  virtual void cancel() = 0;

 protected:
  int status_ = 0;
  HttpHeaders headers_;  // names in lower case
};

// Reads what is left of a stream into one answer.
QCoro::Task<HttpResponse> readWhole(std::unique_ptr<HttpStream> stream);

// An answer made inside this process: whole (`finish` called at once) or held open and fed piece by piece.
class BufferedHttpStream : public QObject, public HttpStream {
  Q_OBJECT

 public:
  BufferedHttpStream(int status, HttpHeaders headers);
  static std::unique_ptr<BufferedHttpStream> whole(const HttpResponse& response);

  void append(QByteArray chunk);
  void finish();
  bool cancelled() const { return cancelled_; }
  // Called once when the reader cancels (the local backend forgets its open event streams this way).
  void setOnCancel(std::function<void()> onCancel) { onCancel_ = std::move(onCancel); }

  QCoro::Task<std::optional<QByteArray>> next() override;
  void cancel() override;

 Q_SIGNALS:
  void progressed();

 private:
  detail::Wake wake_{this};
  std::deque<QByteArray> chunks_;
  bool finished_ = false;
  bool cancelled_ = false;
  std::function<void()> onCancel_;
};

// An answer from the network, read as it arrives.
class NetworkHttpStream : public QObject, public HttpStream {
  Q_OBJECT

 public:
  // Sends the request and waits for the answer's head; `timeoutMs` bounds that wait only, so a quiet stream is
  // not cut off afterwards. Throws HttpError when no head came.
  static QCoro::Task<std::unique_ptr<HttpStream>> open(QNetworkAccessManager& manager, HttpRequest request);
  ~NetworkHttpStream() override;

  QCoro::Task<std::optional<QByteArray>> next() override;
  void cancel() override;

 Q_SIGNALS:
  void progressed();

 private:
  explicit NetworkHttpStream(QNetworkReply* reply);
  bool headArrived() const;
  void takeHead();

  detail::Wake wake_{this};
  QPointer<QNetworkReply> reply_;
  bool cancelled_ = false;
  bool timedOut_ = false;
};

}  // namespace tavrin
