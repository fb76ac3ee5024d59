// The shop cloud's connections: request heads and bodies within their bounds, refusals at the head, answers in
// order on each connection, held-open event streams, and the connection cap.

#include "tools/shop_cloud/shop_cloud.h"

#include "core/platform/tasks.h"

#include <QPointer>
#include <QTcpSocket>
#include <QUrl>
#include <QUrlQuery>

#ifdef Q_OS_WIN
#include <winsock2.h>
#else
#include <sys/socket.h>
#endif

namespace tavrin::shopcloud {

namespace {

// A status without a phrase here, such as the 202 of a card sale, goes out as "HTTP/1.1 202
// Answer". Clients go by the number.
QByteArray reason(int status) {
  switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 404: return "Not Found";
    case 409: return "Conflict";
    case 411: return "Length Required";
    case 413: return "Payload Too Large";
    case 500: return "Internal Server Error";
    default: return "Answer";
  }
}

// The message goes into the JSON unescaped, so it must hold no quote, backslash or control
// character.
ShopCloud::Answer refused(int status, const char* message) {
  ShopCloud::Answer a;
  a.status = status;
  a.body = QByteArray("{\"message\":\"") + message + "\"}";
  return a;
}

// What an event stream may have waiting for a reader that does not read before it is closed.
constexpr qint64 kStreamBacklog = 1024 * 1024;

}  // namespace

class ShopCloud::Connection : public QObject {
 public:
  Connection(QTcpSocket* socket, ShopCloud& cloud) : QObject(&cloud), socket_(socket), cloud_(cloud) {
    socket_->setParent(this);
    socket_->setReadBufferSize(kReadChunk);
    // By the time destroyed is emitted the Connection part is gone, so connectionEnded() may only
    // compare this pointer, never use it.
    connect(this, &QObject::destroyed, &cloud, [&cloud, this] { cloud.connectionEnded(this); });
    connect(socket_, &QTcpSocket::readyRead, this, [this] { read(); });
    connect(socket_, &QTcpSocket::bytesWritten, this, [this] { written(); });
    connect(socket_, &QTcpSocket::disconnected, this, [this] { end(); });
    for (QTimer* timer : {&timer_, &headTimer_}) {
      timer->setSingleShot(true);
      connect(timer, &QTimer::timeout, this, [this] { end(); });
    }
    timer_.start(cloud_.options_.requestTimeoutMs);
    waitForHead();
    // Bytes or a disconnect that came before the signals were connected would raise no signal
    // again, so they are looked for once here. Queued, so that accept() has put the connection
    // into held_ first.
    QMetaObject::invokeMethod(
        this,
        [this] {
          if (socket_->bytesAvailable() > 0) read();
          if (socket_->state() == QAbstractSocket::UnconnectedState) end();
        },
        Qt::QueuedConnection);
  }

  // An answer still being sent counts as work, so makeRoom() cannot cut it off. Half a head does
  // not count.
  bool waitingForHead() const { return waiting_ && !busy_ && !ended_ && !streaming_ && socket_->bytesToWrite() == 0; }
  bool streaming() const { return streaming_ && !ended_; }

  void end() {
    if (ended_) return;
    // Set before abort(), which emits disconnected and so calls end() again.
    ended_ = true;
    scope_.close();
    timer_.stop();
    headTimer_.stop();
    socket_->abort();
    // Deleted later, because end() runs inside signals of the socket and timers and inside this
    // object's own methods.
    deleteLater();
  }

  void event(const QByteArray& frame) {
    if (!streaming() ) return;
    // A reader that lets its stream fill up is dropped; it reconnects with its last position.
    if (socket_->bytesToWrite() > kStreamBacklog) return end();
    // The backlog is checked before the write, so it can pass its bound by one frame.
    socket_->write(frame);
  }

 private:
  void write(const Answer& a, bool keepAlive) {
    QByteArray out = "HTTP/1.1 " + QByteArray::number(a.status) + " " + reason(a.status) + "\r\n";
    out += "content-type: " + a.contentType + "\r\n";
    out += "content-length: " + QByteArray::number(a.body.size()) + "\r\n";
    out += keepAlive ? "connection: keep-alive\r\n\r\n" : "connection: close\r\n\r\n";
    socket_->write(out);
    socket_->write(a.body);
    // Restarts the deadline for the client to take this answer and for the next request to be
    // answered.
    timer_.start(cloud_.options_.requestTimeoutMs);
  }
  // The last answer on this connection: what the client still sends is dropped up to `allowance` bytes, so that
  // it reads its answer rather than a reset.
  void finish(const Answer& a, qint64 allowance) {
    write(a, false);
    closing_ = true;
    waiting_ = false;
    headTimer_.stop();
    head_.reset();
    allowance_ = allowance;
    // What had already arrived unread counts against the allowance too.
    dropped_ = buffer_.size();
    buffer_ = QByteArray();
    written();
  }
  // Closes only the sending side: the client sees the end of its answer while read() goes on
  // dropping what it sends. The linger timer starts first, so the connection also ends when there
  // is no descriptor.
  void halfClose() {
    halfClosed_ = true;
    timer_.start(cloud_.options_.lingerMs);
    const auto descriptor = socket_->socketDescriptor();
    if (descriptor == -1) return;
#ifdef Q_OS_WIN
    ::shutdown(SOCKET(descriptor), SD_SEND);
#else
    ::shutdown(int(descriptor), SHUT_WR);
#endif
    if (dropped_ > allowance_) end();
  }
  void waitForHead() {
    waiting_ = true;
    written();
  }
  // Runs after each write to the socket and whenever the state changes. It acts only once nothing
  // is left to send, so the wait for the next head starts when the last answer has gone out.
  void written() {
    if (ended_ || socket_->bytesToWrite() > 0) return;
    if (closing_) {
      if (!halfClosed_) halfClose();
    } else if (waiting_ && !busy_ && !streaming_ && !headTimer_.isActive()) {
      // A running head timer is left alone, so a head that trickles in gains no time. The
      // connection can now be closed for room, so accept() looks again at pending sockets; queued,
      // since this also runs in the constructor.
      headTimer_.start(cloud_.options_.headTimeoutMs);
      QMetaObject::invokeMethod(&cloud_, [cloud = QPointer<ShopCloud>(&cloud_)] { if (cloud) cloud->accept(); },
                                Qt::QueuedConnection);
    }
  }

  void read() {
    if (ended_) return;
    if (closing_ || streaming_) {
      const qint64 taken = socket_->readAll().size();
      cloud_.holding(taken);
      dropped_ += taken;
      // Before the half-close the answer may be partly unsent, and end() would discard it.
      // halfClose() makes the same check for bytes counted earlier.
      if (closing_ && dropped_ > allowance_ && halfClosed_) end();
      // Nothing is asked on an event stream; a client that sends there anyway is dropped past a bound.
      if (streaming_ && dropped_ > kDropAtLeast) end();
      return;
    }
    buffer_ += socket_->readAll();
    cloud_.holding(buffer_.size());
    take();
  }

  // Takes the next request from what has arrived, unless one is being answered.
  void take() {
    // busy_ holds the loop until serve() has written its answer, which keeps the answers in the
    // order of the requests.
    while (!ended_ && !closing_ && !busy_ && !streaming_) {
      if (!head_) {
        const qsizetype end = buffer_.indexOf("\r\n\r\n");
        if (end < 0) {
          if (buffer_.size() > kHeadLimit) finish(refused(400, "The request is too large."), kDropAtLeast);
          return;
        }
        // The check above catches a head with no end yet; this one catches a head whose end came
        // in the same read.
        if (end > kHeadLimit) return finish(refused(400, "The request is too large."), kDropAtLeast);
        Request r;
        const QList<QByteArray> lines = buffer_.left(end).split('\n');
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        if (first.size() != 3 || !first[2].startsWith("HTTP/1.") || !first[1].startsWith('/'))
          return finish(refused(400, "That is not HTTP."), kDropAtLeast);
        r.method = first[0];
        r.target = first[1];
        r.path = QUrl::fromPercentEncoding(first[1].split('?').value(0));
        for (qsizetype i = 1; i < lines.size(); ++i) {
          const QByteArray line = lines[i].trimmed();
          const qsizetype colon = line.indexOf(':');
          if (colon > 0) r.headers.insert(line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed());
        }
        buffer_.remove(0, end + 4);
        // The body is measured by content-length alone, so chunks would otherwise be read as the
        // next request.
        if (r.headers.contains("transfer-encoding"))
          return finish(refused(411, "Send the body with its length."), kDropAtLeast);
        bool ok = true;
        length_ = r.headers.value("content-length", "0").toLongLong(&ok);
        if (!ok || length_ < 0) return finish(refused(400, "The length of the body cannot be read."), kDropAtLeast);
        const qint64 largest = cloud_.options_.largestBody;
        // A body over the bound is still read and dropped, up to a few times the bound, so that its sender reads
        // the refusal rather than a reset.
        const qint64 allowance = std::max(kDropAtLeast, std::min(length_, 4 * largest));
        // With a largestBody of 4096 and a length of 99999999, the allowance is 16384 or
        // kDropAtLeast, whichever is larger. Length is judged before the token, so an unknown
        // sender gets 413 here, not 401.
        if (length_ > largest) return finish(refused(413, "That is more than this service takes."), allowance);
        device_ = cloud_.deviceOf(r);
        // The body of a request that could not be answered anyway is never read.
        if (device_ < 0 && !ShopCloud::open(r)) return finish(refused(401, "Unknown device."), allowance);
        // The head is kept across reads until its body is complete; from here only timer_ limits
        // the wait.
        head_ = std::move(r);
        waiting_ = false;
        headTimer_.stop();
      }
      if (head_->method == "GET" && head_->path == QLatin1String("/api/device/events")) {
        const QString since = QUrlQuery(QUrl(QString::fromLatin1(head_->target))).queryItemValue(QStringLiteral("since"));
        head_.reset();
        return openStream(since);
      }
      // With a length of 100 and only 5 bytes here, head_ stays set and the next read() resumes at
      // this point.
      if (buffer_.size() < length_) return;
      head_->body = buffer_.left(length_);
      buffer_.remove(0, length_);
      keepAlive_ = head_->headers.value("connection").toLower() != "close";
      Request request = std::move(*head_);
      head_.reset();
      // Set before serve() starts, since serve() clears it and may finish before runDetached()
      // returns.
      busy_ = true;
      runDetached(serve(std::move(request), device_), [](const QString&) {});
    }
  }

  // The request is taken by value because the coroutine can outlive the call that started it.
  QCoro::Task<> serve(Request request, int device) {
    Answer a;
    try {
      a = co_await scope_(cloud_.answer(std::move(request), device));
    } catch (const OwnerGone&) {
      throw;
    } catch (const std::exception& e) {
      a = refused(500, "The shop could not answer.");
      cloud_.say(QStringLiteral("A request failed: ") + QString::fromUtf8(e.what()));
    }
    // Cleared first, since written() and take() do nothing for a waiting connection while it is
    // busy.
    busy_ = false;
    if (!keepAlive_) co_return finish(a, kDropAtLeast);
    write(a, true);
    waitForHead();
    // A request that arrived behind this one is taken now.
    take();
  }

  void openStream(const QString& since) {
    streaming_ = true;
    dropped_ = buffer_.size();
    buffer_ = QByteArray();
    // A stream has no deadline; it lasts until the client leaves, its backlog fills or it is
    // ended.
    timer_.stop();
    headTimer_.stop();
    // There is no content-length, as the body runs until the connection closes. The line starting
    // with a colon is a comment that event readers ignore.
    socket_->write(
        "HTTP/1.1 200 OK\r\ncontent-type: text/event-stream; charset=utf-8\r\ncache-control: no-cache\r\n"
        "connection: close\r\n\r\n: connected\n\n");
    for (const QByteArray& frame : cloud_.eventsSince(since)) socket_->write(frame);
  }

  QTcpSocket* socket_;
  ShopCloud& cloud_;
  QTimer timer_;
  QTimer headTimer_;
  QByteArray buffer_;
  std::optional<Request> head_;
  qint64 length_ = 0;
  int device_ = -1;
  bool keepAlive_ = true;
  bool waiting_ = false;
  bool busy_ = false;
  bool streaming_ = false;
  bool closing_ = false;
  bool halfClosed_ = false;
  bool ended_ = false;
  qint64 allowance_ = 0;
  // Bytes read and thrown away, held against allowance_ when closing and against kDropAtLeast on a
  // stream.
  qint64 dropped_ = 0;
  TaskScope scope_;
};

// Takes pending sockets up to the cap, closing the oldest waiting connection for each one beyond
// it: with a cap of 4, twelve idle clients leave the last four. A nested call returns, leaving the
// work to the running loop.
void ShopCloud::accept() {
  if (accepting_) return;
  accepting_ = true;
  while (server_.hasPendingConnections()) {
    if (int(held_.size()) >= options_.mostConnections && !makeRoom()) break;
    held_.append(new Connection(server_.nextPendingConnection(), *this));
  }
  accepting_ = false;
  const bool room = int(held_.size()) < options_.mostConnections ||
                    std::any_of(held_.cbegin(), held_.cend(), [](const Connection* c) { return c->waitingForHead(); });
  if (room)
    server_.resumeAccepting();
  else
    server_.pauseAccepting();
}

bool ShopCloud::makeRoom() {
  const auto oldest = std::find_if(held_.begin(), held_.end(), [](const Connection* c) { return c->waitingForHead(); });
  if (oldest == held_.end()) return false;
  Connection* connection = *oldest;
  // Removed now, as deletion comes later and the count must drop at once. connectionEnded() then
  // finds nothing and returns.
  held_.erase(oldest);
  connection->end();
  return true;
}

void ShopCloud::connectionEnded(const Connection* connection) {
  if (!held_.removeOne(connection)) return;
  accept();
}

int ShopCloud::openEventStreams() const {
  return int(std::count_if(held_.cbegin(), held_.cend(), [](const Connection* c) { return c->streaming(); }));
}

void ShopCloud::streamWrite(Connection* connection, const QByteArray& frame) { connection->event(frame); }

// Deletes at once, so held_ is updated before this returns. It must not be called from within that
// connection's own methods.
void ShopCloud::endConnection(Connection* connection) {
  connection->end();
  delete connection;
}

}  // namespace tavrin::shopcloud
