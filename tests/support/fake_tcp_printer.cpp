#include "support/fake_tcp_printer.h"

#include "support/test_env.h"

#include <QElapsedTimer>
#include <QTcpSocket>
#include <QTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tavrin::test {

FakeTcpPrinter::FakeTcpPrinter(QHostAddress address, quint16 port, QObject* parent)
    : QObject(parent), address_(std::move(address)) {
  connect(&server_, &QTcpServer::newConnection, this, &FakeTcpPrinter::take);
  server_.listen(address_, port);
}

FakeTcpPrinter::~FakeTcpPrinter() {
  server_.close();
  for (auto& c : connections_)
    if (c.socket) {
      c.socket->disconnect(this);
      c.socket->abort();
    }
}

void FakeTcpPrinter::setStalled(bool stalled) {
  stalled_ = stalled;
  if (!stalled || !server_.isListening()) return;
  // Accepted sockets inherit the listener's receive buffer, and with it a small window from the start. The listener
  // is given a small one where it stands: closed and opened again, its port could be taken by another program.
  const int small = 4096;
  ::setsockopt(int(server_.socketDescriptor()), SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
}

void FakeTcpPrinter::take() {
  while (QTcpSocket* socket = server_.nextPendingConnection()) {
    if (markPorts_.removeOne(socket->peerPort())) {  // settle's own mark: the queue before it is taken
      socket->abort();
      socket->deleteLater();
      continue;
    }
    const int index = int(connections_.size());
    connections_.push_back(Connection{socket});
    connections_.back().stalled = stalled_;
    socket->setParent(this);
    Q_EMIT connectionTaken(index);
    if (stalled_) {
      // Keep the kernel's buffer small and never read, so that a sender soon has nowhere to put its bytes.
      socket->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 4096);
      socket->setReadBufferSize(1);
      continue;
    }
    connect(socket, &QIODevice::readyRead, this, [this, index] { readFrom(index); });
    connect(socket, &QAbstractSocket::disconnected, this, [this, index] {
      readFrom(index);
      if (connections_[size_t(index)].closed) return;
      connections_[size_t(index)].closed = true;
      ++finished_;
      Q_EMIT connectionFinished(index);
    });
    readFrom(index);
  }
}

void FakeTcpPrinter::readFrom(int index) {
  Connection& c = connections_[size_t(index)];
  const QByteArray got = c.socket->readAll();
  if (got.isEmpty()) return;
  c.bytes += got;
  c.lastByte = std::chrono::steady_clock::now();
  if (hangUpAfter_ > 0 && c.bytes.size() >= hangUpAfter_) {
    // Cut on the next turn of the event loop: the socket is not destroyed inside its own signal.
    QTimer::singleShot(0, c.socket, [socket = c.socket] { socket->abort(); });
    return;
  }
  answer(c);
}

void FakeTcpPrinter::answer(Connection& c) {
  // Each DLE EOT n seen in the stream is answered with one status byte.
  while (c.scanned + 3 <= c.bytes.size()) {
    const int i = c.bytes.indexOf(QByteArray("\x10\x04", 2), c.scanned);
    if (i < 0 || i + 3 > c.bytes.size()) {
      c.scanned = i < 0 ? qMax(c.scanned, int(c.bytes.size()) - 1) : i;
      return;
    }
    const char n = c.bytes.at(i + 2);
    c.scanned = i + 3;
    char reply = 0;
    switch (status_) {
      case Status::ready: reply = 0x12; break;
      case Status::paperEnd: reply = n == 4 ? 0x7E : 0x12; break;
      case Status::offline: reply = n == 1 ? 0x1A : 0x12; break;
      case Status::paperLow: reply = n == 4 ? 0x1E : 0x12; break;
      case Status::silent: continue;
    }
    if (n == 4 && splitPaper_) {
      // A stray byte first; the real answer follows in a write of its own after a pause.
      c.socket->write(stray_);
      c.socket->flush();
      QTimer::singleShot(splitPauseMs_, c.socket, [socket = c.socket, reply] {
        if (socket->state() == QAbstractSocket::ConnectedState) socket->write(&reply, 1);
      });
      continue;
    }
    c.socket->write(&reply, 1);
  }
}

QList<QByteArray> FakeTcpPrinter::connections() const {
  QList<QByteArray> out;
  for (const auto& c : connections_) out.push_back(c.bytes);
  return out;
}

bool FakeTcpPrinter::onlyStatusQueries(const QByteArray& bytes) {
  if (bytes.size() % 3 != 0) return false;
  for (int i = 0; i < bytes.size(); i += 3)
    if (bytes.at(i) != 0x10 || bytes.at(i + 1) != 0x04) return false;
  return true;
}

QList<QByteArray> FakeTcpPrinter::jobs() const {
  QList<QByteArray> out;
  for (const auto& c : connections_)
    if (!c.bytes.isEmpty() && !onlyStatusQueries(c.bytes)) out.push_back(c.bytes);
  return out;
}

bool FakeTcpPrinter::waitForFinished(int count, int timeoutMs) const {
  return waitUntil([this, count] { return finished_ >= count; }, timeoutMs);
}

bool FakeTcpPrinter::settle(int timeoutMs) {
  QElapsedTimer timer;
  timer.start();
  if (!server_.isListening() || address_.protocol() != QAbstractSocket::IPv4Protocol) return false;
  // A blocking connect on loopback is queued behind every connection made before it: once the listener hands it
  // over, the earlier ones have been handed over too.
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return false;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(server_.serverPort());
  addr.sin_addr.s_addr = htonl(address_.toIPv4Address());
  sockaddr_in local{};
  socklen_t len = sizeof local;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &len) != 0) {
    ::close(fd);
    return false;
  }
  const quint16 mark = ntohs(local.sin_port);
  markPorts_.push_back(mark);
  const bool taken = waitUntil([&] { return !markPorts_.contains(mark); }, timeoutMs);
  ::close(fd);
  if (!taken) {
    markPorts_.removeOne(mark);
    return false;
  }
  const int left = int(qMax<qint64>(0, timeoutMs - timer.elapsed()));
  return waitUntil(
      [this] {
        for (const auto& c : connections_)
          if (!c.stalled && !c.closed) return false;
        return true;
      },
      left);
}

std::chrono::steady_clock::time_point FakeTcpPrinter::lastByteAt(int index) const {
  return connections_.at(size_t(index)).lastByte;
}

}  // namespace tavrin::test
