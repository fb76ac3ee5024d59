/*
 * Serves the picture files of one folder over HTTP on the loopback address. Each accepted socket
 * gets a Connection, a child of the server, which collects the request head, answers it once and
 * then closes. Everything runs on event-loop signals: arriving bytes drive the reading, written
 * bytes drive the next file blocks. The child list doubles as the register of open connections, so
 * both the limit and the shutdown rely on that parentage.
 */
#include "solin/local/solin_image_server.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <stdexcept>

namespace tavrin {

// One client connection: its request head, then the answer, then the end of the connection.
class SolinImageServer::Connection : public QObject {
 public:
  Connection(QTcpSocket* socket, const QString& folder, int headTimeoutMs, QObject* parent)
      : QObject(parent), socket_(socket), folder_(folder) {
    // The socket came from the server object; as a child of the connection it is destroyed
    // together with it.
    socket_->setParent(this);
    connect(socket_, &QTcpSocket::readyRead, this, &Connection::read);
    connect(socket_, &QTcpSocket::bytesWritten, this, &Connection::pump);
    connect(socket_, &QTcpSocket::disconnected, this, &QObject::deleteLater);
    connect(socket_, &QTcpSocket::errorOccurred, this, [this] { drop(); });
    deadline_.setSingleShot(true);
    connect(&deadline_, &QTimer::timeout, this, [this] {
      if (!answered_) drop();
    });
    deadline_.start(headTimeoutMs);
    // Bytes that arrived before the signals were connected may not raise readyRead again, so they
    // are read here.
    read();
  }

  // Ends the connection at once without a word to anyone (the server is stopping).
  void shutDown() {
    // Cutting the signals first keeps the abort from scheduling a deleteLater, since stop()
    // deletes this object itself.
    socket_->disconnect(this);
    socket_->abort();
  }

  void drop() {
    if (socket_->state() != QAbstractSocket::UnconnectedState) socket_->abort();
    deleteLater();
  }

 private:
  void read() {
    if (answered_) {
      socket_->readAll();  // no request body is expected; what follows the head is not read
      return;
    }
    // Reads at most one byte past the limit: a head of exactly kHeadLimit bytes may still wait for
    // more, and one byte more without the blank line drops the connection.
    head_ += socket_->read(kHeadLimit + 1 - head_.size());
    const qsizetype end = head_.indexOf("\r\n\r\n");
    if (end < 0) {
      if (head_.size() > kHeadLimit) drop();
      return;
    }
    // The deadline covers the head only; sending a picture to a slow client is not timed.
    deadline_.stop();
    answered_ = true;
    answer(head_.left(end));
    head_.clear();
  }

  // Takes "GET /solinimg/menu_01.png?v=2 HTTP/1.1" as three words, cuts the target at "?" and
  // splits the rest into "solinimg" and "menu_01.png". Any other shape gets 404.
  void answer(const QByteArray& head) {
    const QList<QByteArray> words = head.left(head.indexOf("\r\n") < 0 ? head.size() : head.indexOf("\r\n")).split(' ');
    if (words.size() != 3) return finish(404);
    const QByteArray method = words[0];
    if (method != "GET" && method != "HEAD") return finish(404);
    QByteArray target = words[1];
    if (target.startsWith("http://") || target.startsWith("https://")) {
      const qsizetype slash = target.indexOf('/', target.indexOf("//") + 2);
      target = slash < 0 ? QByteArray("/") : target.mid(slash);
    }
    if (const qsizetype q = target.indexOf('?'); q >= 0) target.truncate(q);
    if (const qsizetype f = target.indexOf('#'); f >= 0) target.truncate(f);
    if (!target.startsWith('/')) return finish(404);
    const QList<QByteArray> segments = target.mid(1).split('/');
    if (segments.size() != 2 || segments[0] != "solinimg") return finish(404);
    // Decoded only after the split, so an encoded slash stays inside the name, where isSafeFile
    // refuses it.
    const QString name = QUrl::fromPercentEncoding(segments[1]);
    if (!isSafeFile(name)) return finish(404);
    const QString path = QDir(folder_).filePath(name);
    if (!QFileInfo(path).isFile()) return finish(404);
    file_ = std::make_unique<QFile>(path);
    if (!file_->open(QIODevice::ReadOnly)) return finish(500);
    QByteArray out = "HTTP/1.1 200 OK\r\nContent-Type: " + contentTypeOf(name).toLatin1() +
                     "\r\nCache-Control: public, max-age=604800\r\nContent-Length: " +
                     QByteArray::number(file_->size()) + "\r\nConnection: close\r\n\r\n";
    socket_->write(out);
    // HEAD needs the file only for its Content-Length; without it pump() goes straight to closing.
    if (method == "HEAD") file_.reset();
    pump();
  }

  void finish(int status) {
    const QByteArray reason = status == 404 ? "Not Found" : "Internal Server Error";
    socket_->write("HTTP/1.1 " + QByteArray::number(status) + ' ' + reason +
                   "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    close();
  }

  // Writes the next blocks of the file while little is waiting to go out, then ends the connection.
  void pump() {
    if (!answered_) return;
    // Holds the unsent data below about two blocks, whatever the file's size; bytesWritten calls
    // back for more.
    while (file_ && socket_->bytesToWrite() < kBlock) {
      const QByteArray block = file_->read(kBlock);
      if (block.isEmpty()) {
        file_.reset();
        break;
      }
      socket_->write(block);
    }
    if (!file_) close();
  }

  void close() {
    // bytesWritten keeps calling pump() while the last bytes drain, so this is reached repeatedly.
    if (closing_) return;
    closing_ = true;
    socket_->disconnectFromHost();
    // A socket that is already unconnected sends no further disconnected signal to trigger the
    // deletion.
    if (socket_->state() == QAbstractSocket::UnconnectedState) deleteLater();
  }

  QTcpSocket* socket_;
  QString folder_;
  QTimer deadline_;
  QByteArray head_;
  std::unique_ptr<QFile> file_;
  bool answered_ = false;
  bool closing_ = false;
};

SolinImageServer::SolinImageServer(QString folder, Options options)
    : folder_(std::move(folder)), options_(options) {
  server_.setMaxPendingConnections(kMostConnections);
  // A screen full of pictures asks for them all at once: a short queue of connections waiting to be accepted would
  // make the rest try again a second later.
  server_.setListenBacklogSize(kMostConnections);
  connect(&server_, &QTcpServer::newConnection, this, &SolinImageServer::accept);
}

SolinImageServer::~SolinImageServer() { stop(); }

std::unique_ptr<SolinImageServer> SolinImageServer::start(const QString& folder, int port, Options options) {
  QDir().mkpath(folder);
  std::unique_ptr<SolinImageServer> s(new SolinImageServer(folder, options));
  // An out-of-range or occupied port falls through to port 0, where the system picks a free one;
  // base() then gives the actual address.
  const bool fixed = port >= 1 && port <= 65535 && s->server_.listen(QHostAddress::LocalHost, quint16(port));
  if (!fixed && !s->server_.listen(QHostAddress::LocalHost, 0))
    throw std::runtime_error("the picture server could not listen: " + s->server_.errorString().toStdString());
  return s;
}

QString SolinImageServer::base() const { return QStringLiteral("http://127.0.0.1:") + QString::number(port()); }

void SolinImageServer::stop() {
  server_.close();
  // The list is a copy, so deleting children while walking it is fine.
  for (Connection* c : findChildren<Connection*>(Qt::FindDirectChildrenOnly)) {
    c->shutDown();
    delete c;
  }
}

// Counts a finished connection too until its deferred deletion has run.
int SolinImageServer::openConnections() const {
  return int(findChildren<Connection*>(Qt::FindDirectChildrenOnly).size());
}

void SolinImageServer::accept() {
  // A few at a time, the rest on the next turn of the event loop, so that a burst does not hold the screen.
  for (int taken = 0; taken < 16; ++taken) {
    QTcpSocket* socket = server_.nextPendingConnection();
    if (!socket) return;
    if (openConnections() >= kMostConnections) {
      socket->abort();
      socket->deleteLater();
      continue;
    }
    new Connection(socket, folder_, options_.headTimeoutMs, this);
  }
  // Sockets already queued may bring no new signal, so the next batch has to be requested here.
  if (server_.hasPendingConnections()) QMetaObject::invokeMethod(this, &SolinImageServer::accept, Qt::QueuedConnection);
}

bool SolinImageServer::isSafeFile(const QString& name) {
  // The whole name must match: "menu_01.png" passes, while "abc12.png" (five characters before the
  // dot) and "menu_01.PNG" do not.
  static const QRegularExpression pattern(
      QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z0-9_-]{6,64}\\.(jpg|jpeg|png|webp)")));
  return pattern.match(name).hasMatch();
}

QString SolinImageServer::contentTypeOf(const QString& name) {
  const QString lower = name.toLower();
  if (lower.endsWith(QLatin1String(".png"))) return QStringLiteral("image/png");
  if (lower.endsWith(QLatin1String(".webp"))) return QStringLiteral("image/webp");
  return QStringLiteral("image/jpeg");
}

}  // namespace tavrin
