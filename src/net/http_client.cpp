#include "net/http_client.h"

#include "net/tls_settings.h"

#include <QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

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

QCoro::Task<HttpResponse> NetworkHttpClient::send(HttpRequest request) {
  tls::applyBefore(request.url);
  QNetworkRequest r(request.url);
  for (const auto& [name, value] : request.headers) r.setRawHeader(name, value);
  r.setTransferTimeout(request.timeoutMs);
  struct UnderWay {
    int& count;
    explicit UnderWay(int& c) : count(c) { ++count; }
    ~UnderWay() { --count; }
  } underWay(underWay_);
  QPointer<QNetworkReply> reply =
      request.body.isEmpty() && (request.method == "GET" || request.method == "HEAD" || request.method == "DELETE")
          ? manager_->sendCustomRequest(r, request.method)
          : manager_->sendCustomRequest(r, request.method, request.body);
  co_await qCoro(reply.data()).waitForFinished();
  if (!reply) throw HttpError("the request was dropped");
  reply->deleteLater();
  const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  if (!status.isValid()) {
    const bool timedOut = reply->error() == QNetworkReply::OperationCanceledError ||
                          reply->error() == QNetworkReply::TimeoutError;
    throw HttpError(reply->errorString().toStdString(), timedOut);
  }
  HttpResponse response;
  response.status = status.toInt();
  for (const auto& [name, value] : reply->rawHeaderPairs()) response.headers.append({name.toLower(), value});
  response.body = reply->readAll();
  co_return response;
}

}  // namespace tavrin
