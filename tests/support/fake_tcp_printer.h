#pragma once
// A network printer for tests: listens on a loopback address with an ephemeral port, records every byte of each
// connection, answers the status queries DLE EOT 4 (paper) and DLE EOT 1 (printer) as scripted, and can stop
// reading to play a printer that took the connection and then stalled.

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QTcpServer>

#include <chrono>
#include <utility>
#include <vector>

class QTcpSocket;

namespace tavrin::test {

class FakeTcpPrinter : public QObject {
  Q_OBJECT

 public:
  enum class Status {
    ready,     // 0x12 to both queries
    paperEnd,  // 0x7E to DLE EOT 4 (paper end), 0x12 to DLE EOT 1
    offline,   // 0x12 to DLE EOT 4, 0x1A to DLE EOT 1 (off line)
    paperLow,  // 0x1E to DLE EOT 4 (paper near its end, still printing), 0x12 to DLE EOT 1
    silent     // no answer at all
  };

  explicit FakeTcpPrinter(QHostAddress address = QHostAddress::LocalHost, quint16 port = 0,
                          QObject* parent = nullptr);
  ~FakeTcpPrinter() override;

  bool listening() const { return server_.isListening(); }
  QString host() const { return address_.toString(); }
  quint16 port() const { return server_.serverPort(); }

  void setStatus(Status status) { status_ = status; }
  // From now on the answer to DLE EOT 4 comes in two writes: `stray` at once (a stray byte, or a status back
  // block), then the real answer `pauseMs` later. The answer to DLE EOT 1 still goes out as soon as its query arrives.
  void setSplitPaperAnswer(QByteArray stray, int pauseMs = 15) {
    splitPaper_ = true;
    stray_ = std::move(stray);
    splitPauseMs_ = pauseMs;
  }
  // From now on, connections are taken and nothing is read from them: the listener takes a small receive buffer,
  // which a sender soon fills.
  void setStalled(bool stalled);
  // From now on, a connection is cut (reset) as soon as it has brought at least `bytes` bytes, without an answer:
  // a printer that hangs up in the middle of a status query or of a job. 0: never.
  void setHangUpAfter(int bytes) { hangUpAfter_ = bytes; }

  // Every connection's bytes as received, in the order the connections were taken.
  QList<QByteArray> connections() const;
  // The connections that carried more than status queries: the jobs that would print.
  QList<QByteArray> jobs() const;
  // Connections that the peer has closed.
  int finished() const { return finished_; }
  // Runs the event loop until `count` connections have been closed by their peers.
  bool waitForFinished(int count, int timeoutMs = 5000) const;
  // Runs the event loop until every connection made to this printer before the call has been taken, and each one
  // taken while reading (not stalled) has been closed by its peer with all its bytes read. A connection of the
  // printer's own marks the end of the listener's queue and is not recorded. After it, `jobs()` holds every job
  // sent before the call.
  bool settle(int timeoutMs = 10000);
  // When the last byte of the connection at `index` arrived.
  std::chrono::steady_clock::time_point lastByteAt(int index) const;

  static bool onlyStatusQueries(const QByteArray& bytes);

 Q_SIGNALS:
  // A connection was taken from the listener, before any of its bytes were read.
  void connectionTaken(int index);
  void connectionFinished(int index);

 private:
  struct Connection {
    QTcpSocket* socket = nullptr;
    QByteArray bytes{};
    int scanned = 0;  // bytes already looked at for status queries
    bool closed = false;
    bool stalled = false;  // taken while stalled: never read, never waited for
    std::chrono::steady_clock::time_point lastByte{};
  };
  void take();
  void readFrom(int index);
  void answer(Connection& c);

  QHostAddress address_;
  QTcpServer server_;
  Status status_ = Status::ready;
  bool splitPaper_ = false;
  QByteArray stray_;
  int splitPauseMs_ = 15;
  bool stalled_ = false;
  int hangUpAfter_ = 0;
  std::vector<Connection> connections_;
  int finished_ = 0;
  QList<quint16> markPorts_;  // local ports of `settle`'s own connections not yet taken
};

}  // namespace tavrin::test
