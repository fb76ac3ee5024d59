/*
 * Runs a small HTTP/1.1 server on the loopback address that records what it is asked and answers
 * from scripts. Bytes from each socket collect in its Connection; `process` cuts complete requests
 * out of them, records each one, gets its answer from `answerFor` and writes it with `sendAnswer`.
 * The `busy` flag holds a connection to one answer at a time, so pipelined requests are answered
 * in order. Streams keep their connection busy until they are closed. Everything is driven by Qt
 * signals and timers, so nothing is served unless the event loop runs. Deferred work holds only
 * weak pointers, so a dropped connection turns it into a no-op.
 */
#include "support/fake_http_server.h"

#include "support/test_env.h"

#include <QFile>
#include <QHostAddress>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrlQuery>

namespace tavrin::test {

namespace {

// Applied only while the end of the head has not arrived yet.
constexpr qsizetype kMaxHead = 64 * 1024;
constexpr qint64 kMaxBody = 64LL * 1024 * 1024;

QByteArray reasonPhrase(int status) {
  switch (status) {
    case 100: return "Continue";
    case 200: return "OK";
    case 201: return "Created";
    case 202: return "Accepted";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 304: return "Not Modified";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 409: return "Conflict";
    case 410: return "Gone";
    case 413: return "Payload Too Large";
    case 422: return "Unprocessable Entity";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    default: return "Status";
  }
}

// HTTP ends these answers with the head. Bytes written after it would be read as the start of the
// next answer.
bool hasNoBody(int status) { return (status >= 100 && status < 200) || status == 204 || status == 304; }

// The method matches in any case, but the path must match exactly as sent: still percent-encoded
// and without its query.
QString routeKey(const QString& method, const QString& path) { return method.toUpper() + u' ' + path; }

}  // namespace

// ---- RecordedRequest ----

QString RecordedRequest::decodedPath() const { return QUrl::fromPercentEncoding(path.toUtf8()); }

// `process` stores the names in lower case. A missing header gives an empty value, as an empty one
// does; `hasHeader` tells them apart.
QByteArray RecordedRequest::header(const QByteArray& name) const { return headers.value(name.toLower()); }

bool RecordedRequest::hasHeader(const QByteArray& name) const { return headers.contains(name.toLower()); }

// An empty or malformed body gives null instead of throwing, which looks the same as a body that
// says `null`.
Json RecordedRequest::json() const {
  if (body.isEmpty()) return Json();
  try {
    return Json::parse(body.constBegin(), body.constEnd());
  } catch (const std::exception&) {
    return Json();
  }
}

// ---- ScriptedResponse ----

ScriptedResponse& ScriptedResponse::header(const QByteArray& name, const QByteArray& value) {
  // Appends rather than replaces, so setting a name twice sends two header lines.
  headers.append(QPair<QByteArray, QByteArray>(name, value));
  return *this;
}

ScriptedResponse& ScriptedResponse::delay(int ms) {
  delayMs = ms;
  return *this;
}

ScriptedResponse ScriptedResponse::make(int status, QByteArray body, QByteArray contentType) {
  ScriptedResponse r;
  r.status = status;
  r.body = std::move(body);
  if (!contentType.isEmpty()) r.headers.append(QPair<QByteArray, QByteArray>("Content-Type", contentType));
  return r;
}

ScriptedResponse ScriptedResponse::json(const Json& value, int status) {
  return make(status, QByteArray::fromStdString(value.dump()), "application/json");
}

ScriptedResponse ScriptedResponse::text(const QString& text, int status) {
  return make(status, text.toUtf8(), "text/plain; charset=utf-8");
}

// The body is left empty, so at first only the head goes out; the events follow through `push`.
ScriptedResponse ScriptedResponse::eventStream(int status) {
  ScriptedResponse r = make(status, {}, "text/event-stream");
  r.headers.append(QPair<QByteArray, QByteArray>("Cache-Control", "no-cache"));
  r.stream = true;
  return r;
}

QByteArray sseEvent(const QByteArray& data, const QByteArray& event, const QByteArray& id) {
  QByteArray out;
  if (!id.isEmpty()) out += "id: " + id + '\n';
  if (!event.isEmpty()) out += "event: " + event + '\n';
  // A line break cannot stand inside a data field, so each line gets its own: "a\nb" becomes
  // "data: a" and "data: b", which the client joins again. The blank line after them is what makes
  // the client deliver the event.
  for (const QByteArray& line : data.split('\n')) out += "data: " + line + '\n';
  out += '\n';
  return out;
}

// ---- FakeHttpServer ----

struct FakeHttpServer::Connection {
  // Turns null when the socket is deleted, hence the checks before each deferred use.
  QPointer<QTcpSocket> socket;
  // Bytes received but not consumed yet: part of a request, or several requests at once.
  QByteArray buffer;
  bool busy = false;       // an answer is pending or streaming: later requests wait
  bool streaming = false;  // holding a chunked body open
  // Whether the connection serves further requests once its stream is closed.
  bool streamKeepAlive = false;
  // Keeps the interim answer to one per request, however many pieces the body arrives in.
  bool continueSent = false;
  // Nothing more is read or answered here, though the socket may still be sending its last bytes.
  bool closed = false;
};

FakeHttpServer::FakeHttpServer(QObject* parent) : FakeHttpServer(plain, parent) {}

FakeHttpServer::FakeHttpServer(Transport transport, QObject* parent) : QObject(parent), transport_(transport) {
  if (transport == tls) {
    // Comes before the default configuration is copied below, and lets clients in this process
    // accept the server's certificate.
    trustTestAuthority();
    auto secure = std::make_unique<QSslServer>();
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    const QString dir = QStringLiteral(TAVRIN_TEST_TLS_DIR);
    QFile cert(dir + QStringLiteral("/server.pem"));
    QFile key(dir + QStringLiteral("/server.key"));
    cert.open(QIODevice::ReadOnly);
    key.open(QIODevice::ReadOnly);
    config.setLocalCertificate(QSslCertificate(cert.readAll(), QSsl::Pem));
    config.setPrivateKey(QSslKey(key.readAll(), QSsl::Rsa, QSsl::Pem));
    // Clients are not asked for a certificate of their own. This does not affect their check of
    // the server's.
    config.setPeerVerifyMode(QSslSocket::VerifyNone);
    secure->setSslConfiguration(config);
    server_ = std::move(secure);
    // A TLS connection is offered once its handshake is done.
    connect(server_.get(), &QTcpServer::pendingConnectionAvailable, this, &FakeHttpServer::onNewConnection);
  } else {
    server_ = std::make_unique<QTcpServer>();
    connect(server_.get(), &QTcpServer::newConnection, this, &FakeHttpServer::onNewConnection);
  }
  // Port 0 lets the system pick a free port, so several servers can run side by side.
  server_->listen(QHostAddress::LocalHost, 0);
}

QString FakeHttpServer::testAuthorityFile() { return QStringLiteral(TAVRIN_TEST_TLS_DIR) + QStringLiteral("/ca.pem"); }

// Changes the default for the whole process, so it is done once. A configuration copied from the
// default earlier does not gain the authority.
void FakeHttpServer::trustTestAuthority() {
  static bool done = false;
  if (done) return;
  done = true;
  QSslConfiguration config = QSslConfiguration::defaultConfiguration();
  config.addCaCertificates(testAuthorityFile(), QSsl::Pem);
  QSslConfiguration::setDefaultConfiguration(config);
}

FakeHttpServer::~FakeHttpServer() {
  // The copy keeps the connections alive through the loop. Each socket is disconnected from this
  // object before `abort`, which would otherwise run the disconnected handler during destruction.
  const auto all = connectionsList_;
  connectionsList_.clear();
  for (const auto& c : all) {
    c->closed = true;
    if (c->socket) {
      c->socket->disconnect(this);
      c->socket->abort();
      delete c->socket.data();
    }
  }
  server_->close();
}

QString FakeHttpServer::baseUrl() const {
  return (transport_ == tls ? QStringLiteral("https://127.0.0.1:%1") : QStringLiteral("http://127.0.0.1:%1")).arg(port());
}

QUrl FakeHttpServer::url(const QString& pathAndQuery) const { return QUrl(baseUrl() + pathAndQuery); }

// Stays in place for every later request to the route, but gives way to answers queued for it. A
// second call replaces the first.
void FakeHttpServer::respond(const QString& method, const QString& path, ScriptedResponse answer) {
  routes_[routeKey(method, path)].standing = std::move(answer);
}

void FakeHttpServer::queue(const QString& method, const QString& path, ScriptedResponse answer) {
  routes_[routeKey(method, path)].once.append(std::move(answer));
}

void FakeHttpServer::queue(ScriptedResponse answer) { anyQueue_.append(std::move(answer)); }

void FakeHttpServer::setResponder(std::function<std::optional<ScriptedResponse>(const RecordedRequest&)> responder) {
  responder_ = std::move(responder);
}

// Recorded requests and open connections are left as they are.
void FakeHttpServer::clearScripts() {
  routes_.clear();
  anyQueue_.clear();
  responder_ = nullptr;
}

QList<RecordedRequest> FakeHttpServer::requestsTo(const QString& method, const QString& path) const {
  QList<RecordedRequest> out;
  for (const auto& r : requests_)
    if (r.method.compare(method, Qt::CaseInsensitive) == 0 && r.path == path) out.append(r);
  return out;
}

RecordedRequest FakeHttpServer::lastRequest() const { return requests_.isEmpty() ? RecordedRequest() : requests_.last(); }

bool FakeHttpServer::waitForRequests(int count, int timeoutMs) const {
  return waitUntil([&] { return requestCount() >= count; }, timeoutMs);
}

// Returns a copy that shares ownership, because aborting a socket can remove its connection from
// the list while a caller is still looping.
QList<std::shared_ptr<FakeHttpServer::Connection>> FakeHttpServer::openStreams() const {
  QList<std::shared_ptr<Connection>> out;
  for (const auto& c : connectionsList_)
    if (c->streaming && !c->closed && c->socket) out.append(c);
  return out;
}

int FakeHttpServer::openStreamCount() const { return int(openStreams().size()); }

bool FakeHttpServer::waitForStreams(int count, int timeoutMs) const {
  return waitUntil([&] { return openStreamCount() >= count; }, timeoutMs);
}

// The size is written in hexadecimal: 26 bytes of data start with "1a".
static QByteArray chunk(const QByteArray& data) {
  return QByteArray::number(data.size(), 16) + "\r\n" + data + "\r\n";
}

void FakeHttpServer::push(const QByteArray& data) {
  if (data.isEmpty()) return;  // an empty chunk would end the stream
  for (const auto& c : openStreams()) c->socket->write(chunk(data));
}

// The index counts the streams open now, in the order their connections arrived, so it shifts when
// an earlier stream closes.
void FakeHttpServer::push(int index, const QByteArray& data) {
  const auto streams = openStreams();
  if (data.isEmpty() || index < 0 || index >= streams.size()) return;
  streams[index]->socket->write(chunk(data));
}

void FakeHttpServer::closeStreams() {
  for (const auto& c : openStreams()) {
    // The zero-length chunk tells the client that the body is complete.
    c->socket->write("0\r\n\r\n");
    c->streaming = false;
    if (!c->streamKeepAlive) {
      c->socket->disconnectFromHost();
      continue;
    }
    c->busy = false;
    // Requests that arrived behind the stream are answered now.
    QTimer::singleShot(0, this, [this, weak = std::weak_ptr<Connection>(c)] {
      if (auto c = weak.lock(); c && !c->closed) process(c);
    });
  }
}

// No final chunk is sent, so the client sees a body cut short rather than a normal end.
void FakeHttpServer::abortStreams() {
  for (const auto& c : openStreams()) {
    c->streaming = false;
    c->socket->flush();  // what was pushed goes out first; then the connection drops
    c->socket->abort();
  }
}

void FakeHttpServer::onNewConnection() {
  // One signal may stand for several waiting connections, so all of them are taken.
  while (QTcpSocket* socket = server_->nextPendingConnection()) {
    ++connections_;
    auto c = std::make_shared<Connection>();
    c->socket = socket;
    connectionsList_.append(c);
    const std::weak_ptr<Connection> weak = c;
    connect(socket, &QTcpSocket::readyRead, this, [this, weak] {
      auto c = weak.lock();
      if (!c || c->closed || !c->socket) return;
      c->buffer += c->socket->readAll();
      process(c);
    });
    connect(socket, &QTcpSocket::disconnected, this, [this, weak] {
      auto c = weak.lock();
      if (!c) return;
      c->closed = true;
      c->streaming = false;
      connectionsList_.removeAll(c);
      // Deleted later because this runs inside the socket's own signal.
      if (c->socket) c->socket->deleteLater();
    });
    // Data that arrived before `readyRead` was connected has had its signal already, and a client
    // waiting for its answer may send nothing more.
    if (socket->bytesAvailable() > 0) {
      c->buffer += socket->readAll();
      process(c);
    }
  }
}

// Called whenever bytes arrive or a connection becomes free again. An incomplete request is left
// in the buffer and parsed afresh on the next call, so nothing is recorded until the whole body is
// there.
void FakeHttpServer::process(const std::shared_ptr<Connection>& c) {
  while (!c->busy && !c->closed && c->socket) {
    const qsizetype headEnd = c->buffer.indexOf("\r\n\r\n");
    if (headEnd < 0) {
      if (c->buffer.size() > kMaxHead) {
        c->socket->write("HTTP/1.1 431 Request Header Fields Too Large\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        c->socket->disconnectFromHost();
        c->closed = true;
      }
      return;
    }
    // Splitting at the line feed leaves a carriage return on each line, which `trimmed` removes.
    const QList<QByteArray> lines = c->buffer.left(headEnd).split('\n');
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    RecordedRequest request;
    bool bad = requestLine.size() != 3;
    request.method = QString::fromLatin1(requestLine.value(0));
    const QByteArray target = requestLine.value(1);
    const QByteArray version = requestLine.value(2);
    const qsizetype q = target.indexOf('?');
    request.path = QString::fromLatin1(q < 0 ? target : target.left(q));
    if (q >= 0) {
      request.rawQuery = QString::fromLatin1(target.mid(q + 1));
      const auto items = QUrlQuery(request.rawQuery).queryItems(QUrl::FullyDecoded);
      for (const auto& [key, value] : items)
        if (!request.query.contains(key)) request.query.insert(key, value);
    }
    for (qsizetype i = 1; i < lines.size(); ++i) {
      const QByteArray line = lines[i].trimmed();
      if (line.isEmpty()) continue;
      const qsizetype colon = line.indexOf(':');
      // A line with no colon, or with nothing before it, makes the whole request bad.
      if (colon <= 0) {
        bad = true;
        continue;
      }
      const QByteArray name = line.left(colon).trimmed().toLower();
      const QByteArray value = line.mid(colon + 1).trimmed();
      request.headerList.append({name, value});
      auto it = request.headers.find(name);
      if (it == request.headers.end())
        request.headers.insert(name, value);
      else
        *it += ", " + value;
    }
    qint64 length = 0;
    if (request.hasHeader("content-length")) {
      bool ok = false;
      length = request.header("content-length").toLongLong(&ok);
      if (!ok || length < 0 || length > kMaxBody) bad = true;
    }
    if (request.header("transfer-encoding").toLower().contains("chunked")) bad = true;  // not spoken here
    if (bad) {
      c->socket->write("HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
      c->socket->disconnectFromHost();
      c->closed = true;
      return;
    }
    // The 4 is the blank line that ends the head: with `headEnd` 100 and a length of 20, the
    // request takes 124 bytes.
    const qint64 total = headEnd + 4 + length;
    if (c->buffer.size() < total) {
      // A client that sent this header may hold its body back until it gets the interim answer.
      if (!c->continueSent && request.header("expect").toLower() == "100-continue") {
        c->continueSent = true;
        c->socket->write("HTTP/1.1 100 Continue\r\n\r\n");
      }
      return;
    }
    request.body = c->buffer.mid(headEnd + 4, length);
    // Removes this request only; what remains is the start of the next one.
    c->buffer.remove(0, total);
    c->continueSent = false;

    const QByteArray connectionHeader = request.header("connection").toLower();
    // HTTP/1.0 closes unless keep-alive is asked for; later versions stay open unless told to
    // close.
    const bool keepAlive = version == "HTTP/1.0" ? connectionHeader.contains("keep-alive")
                                                 : !connectionHeader.contains("close");
    // Recorded before the signal and the responder run, so both find this request already in the
    // list.
    requests_.append(request);
    emit requestReceived(request);
    const ScriptedResponse answer = answerFor(request);
    c->busy = true;
    if (answer.delayMs > 0) {
      QTimer::singleShot(answer.delayMs, this, [this, weak = std::weak_ptr<Connection>(c), request, answer, keepAlive] {
        auto c = weak.lock();
        if (!c || c->closed || !c->socket) return;
        sendAnswer(c, request, answer, keepAlive);
        // Takes up the requests that arrived during the delay.
        process(c);
      });
      return;
    }
    sendAnswer(c, request, answer, keepAlive);
  }
}

// Asks the responder first, then the route's queued answers, its standing answer and the general
// queue. With two 500s queued on a route whose standing answer is 200, three requests get 500, 500
// and 200.
ScriptedResponse FakeHttpServer::answerFor(const RecordedRequest& request) {
  if (responder_)
    if (auto answer = responder_(request)) return *answer;
  auto it = routes_.find(routeKey(request.method, request.path));
  if (it != routes_.end()) {
    if (!it->once.isEmpty()) return it->once.takeFirst();
    if (it->standing) return *it->standing;
  }
  if (!anyQueue_.isEmpty()) return anyQueue_.takeFirst();
  return ScriptedResponse::text(QStringLiteral("no answer scripted for %1 %2").arg(request.method, request.path), 404);
}

void FakeHttpServer::sendAnswer(const std::shared_ptr<Connection>& c, const RecordedRequest& request,
                                const ScriptedResponse& answer, bool keepAlive) {
  QByteArray out = "HTTP/1.1 " + QByteArray::number(answer.status) + ' ' + reasonPhrase(answer.status) + "\r\n";
  bool scriptedConnection = false;
  for (const auto& [name, value] : answer.headers) {
    const QByteArray lower = name.toLower();
    if (lower == "content-length" || lower == "transfer-encoding") continue;  // framing is the server's
    if (lower == "connection") {
      scriptedConnection = true;
      // A scripted "close" also closes the connection for real, so the header and the behaviour
      // agree.
      if (value.toLower().contains("close")) keepAlive = false;
    }
    out += name + ": " + value + "\r\n";
  }
  const bool head = request.method.compare(QLatin1String("HEAD"), Qt::CaseInsensitive) == 0;
  if (answer.stream) {
    out += "Transfer-Encoding: chunked\r\n";
  } else if (!hasNoBody(answer.status)) {
    // An answer to HEAD states the length its body would have, though the body is not written
    // below.
    out += "Content-Length: " + QByteArray::number(answer.body.size()) + "\r\n";
  }
  if (!scriptedConnection) out += keepAlive ? "Connection: keep-alive\r\n" : "Connection: close\r\n";
  out += "\r\n";
  if (answer.stream) {
    if (!answer.body.isEmpty()) out += chunk(answer.body);
    c->socket->write(out);
    c->streaming = true;
    c->streamKeepAlive = keepAlive;
    emit streamOpened();
    return;  // the connection stays busy until the stream is closed
  }
  if (!head && !hasNoBody(answer.status)) out += answer.body;
  c->socket->write(out);
  if (!keepAlive) {
    // Stops `process` from answering anything still buffered. The disconnect waits until the
    // written bytes have gone out.
    c->closed = true;
    c->socket->disconnectFromHost();
    return;
  }
  // Lets the loop in `process` go on to the next buffered request.
  c->busy = false;
}

}  // namespace tavrin::test
