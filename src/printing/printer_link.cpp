#include "printing/printer_link.h"

#include "printing/tcp_wait.h"

#include <QElapsedTimer>
#include <QTcpSocket>

#include <algorithm>
#include <optional>

namespace tavrin {

namespace {

const QByteArray kPaperQuery = QByteArray::fromHex("100404");   // DLE EOT 4: roll paper sensor
const QByteArray kStatusQuery = QByteArray::fromHex("100401");  // DLE EOT 1: printer status

// A TCP port that can be connected to; anything else would wrap around when narrowed to 16 bits.
bool sendablePort(int port) { return port >= 1 && port <= 65535; }

// Writes a status query; false when it could not be handed to the socket.
bool ask(QTcpSocket* s, const QByteArray& query) {
  if (s->write(query) != query.size()) return false;
  s->flush();
  return true;
}

// Whether a byte has the fixed bits of a real-time status reply (DLE EOT n): bit 0 clear, bit 1 set, bit 4 set,
// bit 7 clear. The bytes of an automatic status back block have other fixed bits, and so has a stray null.
bool statusShaped(quint8 b) { return (b & 0x93) == 0x12; }

// The answer to a status query: the first byte within `answerMs`, then whatever follows it with no more than
// `settleMs` between bytes (and no more than `answerMs` after the first). The status is the last byte; none when
// nothing came. The answer ends as soon as its last byte has the shape of a status reply; anything else before it
// (a stray byte, a status back block) is waited past. The wait also ends when the printer closes the connection
// or fails.
QCoro::Task<std::optional<quint8>> statusAnswer(QTcpSocket* s, int answerMs, int settleMs) {
  QByteArray got = s->readAll();
  if (got.isEmpty()) {
    co_await tcp::wait(s, {.readyRead = true}, answerMs);
    got = s->readAll();
  }
  if (got.isEmpty()) co_return std::nullopt;
  QElapsedTimer sinceFirst;
  sinceFirst.start();
  while (!statusShaped(quint8(got.back()))) {
    const int wait = int(std::min<qint64>(settleMs, answerMs - sinceFirst.elapsed()));
    if (wait <= 0) break;
    const tcp::Event e = co_await tcp::wait(s, {.readyRead = true}, wait);
    got += s->readAll();
    if (e != tcp::Event::readyRead) break;  // settled, closed or failed
  }
  co_return quint8(got.back());
}

}  // namespace

QCoro::Task<> PrinterLink::sendRaw(QString host, int port, QByteArray bytes) const {
  if (!sendablePort(port)) throw PrinterError(QStringLiteral("port %1 is out of range").arg(port).toStdString());
  const PrinterTimeouts t = timeouts_;
  tcp::Owned<QTcpSocket> socket(new QTcpSocket);
  QTcpSocket* s = socket.get();
  s->connectToHost(host, quint16(port));
  if (s->state() != QAbstractSocket::ConnectedState) {
    const tcp::Event e = co_await tcp::wait(s, {.connected = true}, t.connectMs);
    if (e == tcp::Event::timedOut) {
      s->abort();
      throw PrinterError("connection timed out");
    }
    if (e != tcp::Event::connected) {
      const QString why = s->errorString();
      s->abort();
      throw PrinterError(why.toStdString());
    }
  }
  s->write(bytes);
  s->flush();
  // All the bytes must reach the printer; one that stops taking them, or hangs up, fails the send instead of
  // holding it or passing for printed.
  while (s->bytesToWrite() > 0) {
    const tcp::Event e = co_await tcp::wait(s, {.bytesWritten = true}, t.writeMs);
    if (e == tcp::Event::bytesWritten) continue;
    const QString why = e == tcp::Event::timedOut ? QStringLiteral("the printer stopped taking data") : s->errorString();
    s->abort();
    throw PrinterError(why.toStdString());
  }
  s->disconnectFromHost();
  if (s->state() != QAbstractSocket::UnconnectedState) co_await tcp::wait(s, {}, t.writeMs);
  s->abort();
}

QCoro::Task<bool> PrinterLink::ready(QString host, int port) const {
  if (!sendablePort(port)) co_return false;
  const PrinterTimeouts t = timeouts_;
  tcp::Owned<QTcpSocket> socket(new QTcpSocket);
  QTcpSocket* s = socket.get();
  s->connectToHost(host, quint16(port));
  if (s->state() != QAbstractSocket::ConnectedState) {
    const tcp::Event e = co_await tcp::wait(s, {.connected = true}, t.statusConnectMs);
    if (e != tcp::Event::connected) {
      s->abort();
      co_return false;
    }
  }

  if (!ask(s, kPaperQuery)) {
    s->abort();
    co_return false;
  }
  const std::optional<quint8> paper = co_await statusAnswer(s, t.paperAnswerMs, t.settleMs);
  if (!paper) {
    // A printer that does not answer status queries is taken to be ready.
    s->abort();
    co_return true;
  }
  const bool paperEnd = (*paper & 0x60) == 0x60;

  // The printer status is read only from bytes that arrive after DLE EOT 1 went out.
  s->readAll();
  if (s->state() != QAbstractSocket::ConnectedState || !ask(s, kStatusQuery)) {
    s->abort();
    co_return false;
  }
  const std::optional<quint8> status = co_await statusAnswer(s, t.statusAnswerMs, t.settleMs);
  s->abort();
  const bool offline = status && (*status & 0x08) != 0;
  co_return !paperEnd && !offline;
}

}  // namespace tavrin
