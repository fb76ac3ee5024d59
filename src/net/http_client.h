#pragma once
// The HTTP client that every cloud request of the application goes through. A request carries its own time-out;
// the answer comes back whole, whatever its status, and only a request that got no answer at all (refused, timed
// out, aborted, a certificate that does not check out) throws.

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QPair>
#include <QUrl>
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <stdexcept>

class QNetworkAccessManager;
class QNetworkReply;

namespace tavrin {

using HttpHeaders = QList<QPair<QByteArray, QByteArray>>;

struct HttpRequest {
  QByteArray method = "GET";
  QUrl url;
  HttpHeaders headers;  // sent in this order
  QByteArray body;
  int timeoutMs = 30000;

  std::optional<QByteArray> header(QByteArrayView name) const;
};

struct HttpResponse {
  int status = 0;
  HttpHeaders headers;  // names in lower case, in the order they came
  QByteArray body;

  std::optional<QByteArray> header(QByteArrayView name) const;
  bool ok() const { return status >= 200 && status < 300; }
};

// No answer at all.
class HttpError : public std::runtime_error {
 public:
  explicit HttpError(const std::string& what, bool timedOut = false) : std::runtime_error(what), timedOut_(timedOut) {}
  bool timedOut() const { return timedOut_; }

 private:
  bool timedOut_;
};

class HttpClient {
 public:
  virtual ~HttpClient() = default;
  // The whole answer, any status. Throws HttpError when no answer came.
  virtual QCoro::Task<HttpResponse> send(HttpRequest request) = 0;
};

// Straight to the network through a QNetworkAccessManager of its own. Server certificates are validated.
// Ends a reply that is still under way. A reply that has already failed (its end not delivered yet) or finished is
// left alone: aborting it would fail it a second time, which the network layer refuses with a warning.
void abortUnderWay(QNetworkReply* reply);

class NetworkHttpClient : public HttpClient {
 public:
  NetworkHttpClient();
  ~NetworkHttpClient() override;
  QCoro::Task<HttpResponse> send(HttpRequest request) override;
  QNetworkAccessManager& manager() { return *manager_; }
  // Requests sent and not answered yet (diagnostics; tests wait for it to reach 0).
  int underWay() const { return underWay_; }

 private:
  int underWay_ = 0;  // before the manager: its replies may still finish while it goes
  std::unique_ptr<QNetworkAccessManager> manager_;
};

}  // namespace tavrin
