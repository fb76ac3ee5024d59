#include "net/http_client.h"

#include "net/http_stream.h"
#include "net/reply_end.h"
#include "net/tls_settings.h"

#include <QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>

namespace tavrin {

namespace {

std::optional<QByteArray> find(const HttpHeaders& headers, QByteArrayView name) {
  for (const auto& [key, value] : headers)
    if (QByteArrayView(key).compare(name, Qt::CaseInsensitive) == 0) return value;
  return std::nullopt;
}

}  // namespace

std::optional<QByteArray> HttpRequest::header(QByteArrayView name) const { return find(headers, name); }
std::optional<QByteArray> HttpResponse::header(QByteArrayView name) const { return find(headers, name); }

NetworkHttpClient::NetworkHttpClient() : manager_(std::make_unique<QNetworkAccessManager>()) {
  // Every call sets its own time-out; redirects are the server's to make, but never from HTTPS down to HTTP.
  manager_->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
}

NetworkHttpClient::~NetworkHttpClient() = default;

void abortUnderWay(QNetworkReply* reply) {
  if (!reply || reply->isFinished() || reply->error() != QNetworkReply::NoError) return;
  reply->abort();
}

void letGo(QNetworkReply* reply) {
  if (!reply) return;
  abortUnderWay(reply);
  delete reply;
}

QCoro::Task<HttpResponse> NetworkHttpClient::send(HttpRequest request) {
  tls::applyBefore(request.url);
  QNetworkRequest r(request.url);
  for (const auto& [name, value] : request.headers) r.setRawHeader(name, value);
  // Counted off when the request ends, or at once when its reply goes with the client: this request then wakes
  // on a later turn, when the client may be gone.
  struct UnderWay {
    int* count;
    explicit UnderWay(int& c) : count(&c) { ++*count; }
    void end() {
      if (count) --*count;
      count = nullptr;
    }
    ~UnderWay() { end(); }
  } underWay(underWay_);
  QPointer<QNetworkReply> reply =
      request.body.isEmpty() && (request.method == "GET" || request.method == "HEAD" || request.method == "DELETE")
          ? manager_->sendCustomRequest(r, request.method)
          : manager_->sendCustomRequest(r, request.method, request.body);
  // The time-out is this client's own: the longest the request may go without moving, as the network layer's
  // transfer time-out counts it. That one aborts the reply and keeps it, and an abort that meets the answer on
  // its way in (its failure, a 404 say, already sent over from the network thread) fails the reply a second
  // time. A request that runs out of time is let go instead.
  QObject waiting;  // the watch over the reply ends with it, and a wake still pending with it
  detail::Wake wake(&waiting);
  QTimer quiet;
  quiet.setSingleShot(true);
  const auto notify = [&wake] { wake.notify(); };
  QObject::connect(reply, &QNetworkReply::finished, &waiting, notify);
  QObject::connect(reply, &QObject::destroyed, &waiting, [&underWay, &wake] {
    underWay.end();
    wake.notify();
  });
  QObject::connect(&quiet, &QTimer::timeout, &waiting, notify);
  const bool bounded = request.timeoutMs > 0;
  if (bounded) {
    const auto moved = [&quiet] { quiet.start(); };
    QObject::connect(reply, &QNetworkReply::metaDataChanged, &waiting, moved);
    QObject::connect(reply, &QNetworkReply::uploadProgress, &waiting, moved);
    QObject::connect(reply, &QNetworkReply::downloadProgress, &waiting, moved);
    quiet.start(request.timeoutMs);
  }
  while (reply && !reply->isFinished() && (!bounded || quiet.isActive())) co_await wake.wait();
  const bool timedOut = reply && !reply->isFinished();
  if (timedOut) {
    letGo(reply);
    throw HttpError("the server did not answer in time", true);
  }
  if (!reply) throw HttpError("the request was dropped");
  reply->deleteLater();
  const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  if (!status.isValid()) {
    const bool cancelled = reply->error() == QNetworkReply::OperationCanceledError ||
                           reply->error() == QNetworkReply::TimeoutError;
    throw HttpError(reply->errorString().toStdString(), cancelled);
  }
  HttpResponse response;
  response.status = status.toInt();
  for (const auto& [name, value] : reply->rawHeaderPairs()) response.headers.append({name.toLower(), value});
  response.body = reply->readAll();
  co_return response;
}

}  // namespace tavrin
